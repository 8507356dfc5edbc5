"""The arrays split and Effect accept: 1-D mono, or (channels, samples)."""
from __future__ import annotations

from typing import Tuple

import numpy as np

# More channels than this is taken for a (samples, channels) array by mistake.
MOST_CHANNELS = 256


def as_planar(audio, what: str = "audio") -> Tuple[np.ndarray, bool]:
    """(channels, samples) float32, C-contiguous, and whether the input was
    1-D. TypeError for anything but real floating-point samples, ValueError
    for a shape other than (samples,) or (channels, samples)."""
    array = np.asarray(audio)
    if array.dtype.kind in "iub":
        raise TypeError(f"{what} must hold float32 or float64 samples, not {array.dtype}; "
                        "scale integer samples to -1..1 first (e.g. x / 32768)")
    if array.dtype not in (np.float32, np.float64):
        raise TypeError(f"{what} must hold float32 or float64 samples, not {array.dtype}")
    if array.ndim == 1:
        return np.ascontiguousarray(array[np.newaxis, :], dtype=np.float32), True
    if array.ndim != 2:
        raise ValueError(f"{what} must be 1-D (mono) or 2-D (channels, samples), "
                         f"not of shape {array.shape}")
    channels, samples = array.shape
    if channels == 0:
        raise ValueError(f"{what} has no channels (shape {array.shape})")
    if channels > MOST_CHANNELS:
        hint = " (samples, channels)? pass its transpose, audio.T" if samples <= MOST_CHANNELS else ""
        raise ValueError(f"{what} has {channels} channels: arrays are (channels, samples){hint}")
    return np.ascontiguousarray(array, dtype=np.float32), False
