"""The compiled engines, one per frame size, loaded on first use."""
from __future__ import annotations

import importlib
from types import ModuleType

FRAME_SIZES = (4096, 1024)
DEFAULT_FRAME_SIZE = 4096


def engine(frame_size: int) -> ModuleType:
    """The compiled engine of a frame size; ValueError for any other size."""
    if isinstance(frame_size, bool) or frame_size not in FRAME_SIZES:
        raise ValueError(f"frame_size must be 4096 or 1024, not {frame_size!r}")
    return importlib.import_module(f"tovrask._engine_{int(frame_size)}")
