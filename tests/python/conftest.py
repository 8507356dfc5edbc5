"""Shared fixtures of the Python module's tests: test signals, sound files and
where the command-line tool and the plug-in libraries are."""
import os
import shutil
import sys

import numpy as np
import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from wav_io import write_wav  # noqa: E402


def tones_and_noise(channels, frames, seed=1):
    """(channels, frames) float32: a few partials plus noise, different per
    channel, so that each method finds something on each side."""
    rng = np.random.default_rng(seed)
    t = np.arange(frames) / 44100.0
    rows = []
    for c in range(channels):
        tones = sum(0.2 / (k + 1) * np.sin(2 * np.pi * 220.0 * (c + 1) * (k + 1) * t + k)
                    for k in range(4))
        rows.append(tones + 0.05 * rng.standard_normal(frames))
    return np.asarray(rows, dtype=np.float32)


@pytest.fixture
def signal():
    return tones_and_noise


@pytest.fixture
def wav(tmp_path):
    """Writes (channels, frames) or 1-D samples as a float WAV; answers its path."""
    def write(name, samples, rate=44100):
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        write_wav(str(path), np.asarray(samples).T, rate)
        return str(path)
    return write


def _built(variable, relative):
    path = os.environ.get(variable) or os.path.join(ROOT, relative)
    return path if os.path.exists(path) else None


@pytest.fixture(scope="session")
def render_tool():
    path = _built("TOVRASK_RENDER", "build/bin/tovrask-render")
    if path is None:
        pytest.skip("tovrask-render is not built (set TOVRASK_RENDER)")
    return path


@pytest.fixture(scope="session")
def plugin_folder():
    path = _built("TOVRASK_PLUGINS", "build/vst")
    if path is None:
        pytest.skip("the plug-in libraries are not built (set TOVRASK_PLUGINS)")
    return path


@pytest.fixture(scope="session")
def sox():
    if shutil.which("sox") is None:
        pytest.skip("sox is not installed")
    return shutil.which("sox")
