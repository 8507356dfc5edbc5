"""tovrask.split: whole arrays into their deterministic and stochastic parts."""
from __future__ import annotations

import warnings
from typing import Any, NamedTuple, Optional

import numpy as np

from ._audio import as_planar
from ._engines import engine
from ._settings import check_rate_and_block, choose_frame_size, engine_call, to_requests


class Stems(NamedTuple):
    """The parts of a split, each of the input's shape, float32.

    ``deterministic`` and ``stochastic`` are the two parts alone (each with
    the other gains at 0); ``original`` is the input as the effect passes it
    with the same method, thresholds and overlap, the reference the other two
    add up to. With overlap "off" it is the input itself. All three are at
    the input's level: the constant gain of the overlap mode's windows (2 for
    "(4) ip" and "(4) op", 1.5 for "(4) both") is divided out, as
    ``tovrask-render --stems`` does; "(2) both" ripples at the frame rate and
    warns.
    """
    deterministic: np.ndarray
    stochastic: np.ndarray
    original: np.ndarray


def split(audio: Any, frame_size: Optional[int] = None, preset: Optional[str] = None, *,
          sample_rate: float = 44100.0, block_size: int = 1024, **settings: Any) -> Stems:
    """Splits audio into its deterministic (tonal) and stochastic (noise) parts.

    ``audio`` is 1-D (mono) or ``(channels, samples)``, float32 or float64.
    Channels go through the effect in pairs, an odd last one alone (fed to
    both inputs, as a mono file is). Each result lines up with the input and
    has its length: the effect's latency is compensated and its tail flushed.

    ``frame_size`` picks the engine, 4096 or 1024 samples; by default the
    preset's when it suits only one, else 4096. ``preset`` names one of
    :func:`tovrask.presets`. ``settings`` follow it in the order given, by
    parameter name in Python's spelling (``d_threshold=0.05``,
    ``method="fourier"``, ``overlap="(4) both"``, ``level_sense=False``): a
    number is a normalised value from 0 to 1, a string a display text (letter
    case ignored when nothing matches exactly). The gains Original,
    Deterministic and Stochastic are then set per stem, as
    ``tovrask-render --stems`` does; the results are sample for sample what
    that tool writes for the same settings and file.

    Stems are brought to the input's level (see :class:`Stems`); a setting
    whose level ripples gives a UserWarning.

    ``sample_rate`` is what the host reports to the effect; the engine assumes
    44100 Hz for its frequency estimates whatever it is told, so it changes no
    sample. ``block_size`` is the frames per process call (the tool's default,
    1024); the result does not depend on it.

    NaN or infinite input samples are processed as the plug-in processes them;
    output samples that are not finite are set to 0 with a RuntimeWarning,
    as the tool writes them.

    Raises TypeError for non-float samples, ValueError for a wrong shape or
    argument, and tovrask.ParameterError (a ValueError) for an unknown name,
    display text or preset (with a suggestion).
    """
    planar, was_mono = as_planar(audio)
    size = choose_frame_size(frame_size, preset)
    rate, block = check_rate_and_block(sample_rate, block_size)
    requests = to_requests(settings, size)
    deterministic, stochastic, original, non_finite, ripple = engine_call(
        engine(size).split, planar, preset, requests, rate, block)
    if ripple:
        warnings.warn(ripple, UserWarning, stacklevel=2)
    if non_finite:
        warnings.warn(f"the effect produced {non_finite} output samples that are not finite "
                      "numbers; they were set to 0", RuntimeWarning, stacklevel=2)
    parts = (deterministic, stochastic, original)
    if was_mono:
        parts = tuple(part[0] for part in parts)
    return Stems(*parts)
