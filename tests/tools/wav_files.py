"""WAV files and test signals for the tovrask-render tests."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from wav_io import read_wav, write_wav  # noqa: E402,F401  (re-exported for the tests)


def test_signal(frames, channels, seed=1):
    """Tonal and noisy content, different on every channel."""
    rng = np.random.default_rng(seed)
    t = np.arange(frames) / 44100.0
    columns = []
    for c in range(channels):
        tones = sum(0.2 / (k + 1) * np.sin(2 * np.pi * (220.0 * (c + 1) * (k + 1)) * t + k)
                    for k in range(4))
        noise = 0.05 * rng.standard_normal(frames)
        columns.append(tones + noise)
    return np.stack(columns, axis=1).astype(np.float32)
