"""tovrask.Effect: one effect for streaming, block by block."""
from __future__ import annotations

from typing import Any, List, NamedTuple, Optional

import numpy as np

from ._audio import as_planar
from ._engines import engine
from ._settings import (check_rate_and_block, choose_frame_size, engine_call, names,
                        python_name, resolve_name, to_request, to_requests)


class Parameter(NamedTuple):
    """One parameter as a host shows it."""
    index: int
    name: str    # the engine's name, "D Threshold"
    key: str     # Python's spelling, "d_threshold": an attribute of Effect
    value: float  # normalised, 0 to 1
    text: str    # the display text
    label: str   # the unit, if any


class Effect:
    """One Tovrask effect for streaming use, as a plug-in host runs it.

    ``process(block)`` returns the effect's output for the block, delayed by
    ``latency`` samples (one frame), exactly as the plug-in outputs it; the
    effect keeps its history between calls. ``flush()`` runs one latency of
    silence to get the rest out. Parameters are attributes in Python's
    spelling: reading one gives its normalised value, setting one takes a
    number from 0 to 1 or a display text::

        effect = tovrask.Effect(method="fourier")
        effect.d_threshold = 0.05
        effect.overlap = "(4) both"
        out = effect.process(block)        # (2, n) or 1-D
        effect.text("overlap")             # "(4) both"

    An Effect may be used from any thread, but from one at a time (a second
    thread processing it at once gets a RuntimeError): give each thread its
    own. The interpreter lock is released while it processes.
    """

    def __init__(self, frame_size: Optional[int] = None, preset: Optional[str] = None, *,
                 sample_rate: float = 44100.0, block_size: int = 1024, **settings: Any) -> None:
        size = choose_frame_size(frame_size, preset)
        rate, block = check_rate_and_block(sample_rate, block_size)
        requests = to_requests(settings, size)
        host = engine_call(engine(size).StreamingEffect, preset, requests, rate, block)
        object.__setattr__(self, "_host", host)
        object.__setattr__(self, "_frame_size", size)
        object.__setattr__(self, "_layout", (2, False))  # channels, 1-D

    @property
    def frame_size(self) -> int:
        """The engine's frame size, 4096 or 1024."""
        return self._frame_size

    @property
    def latency(self) -> int:
        """Samples by which the output lags the input (one frame)."""
        return self._host.latency

    @property
    def sample_rate(self) -> float:
        return self._host.sample_rate

    @property
    def block_size(self) -> int:
        return self._host.block_size

    def process(self, block: Any) -> np.ndarray:
        """The effect's output for one block: 1-D mono (fed to both inputs)
        or (channels, frames) with one or two channels; float32 or float64
        in, float32 out, of the block's shape. Any length, 0 included."""
        planar, was_mono = as_planar(block, "block")
        if planar.shape[0] > 2:
            raise ValueError(f"an Effect takes one or two channels, not {planar.shape[0]}; "
                             "use one Effect per pair, or tovrask.split")
        object.__setattr__(self, "_layout", (planar.shape[0], was_mono))
        out = self._host.process(planar)
        return out[0] if was_mono else out

    def flush(self) -> np.ndarray:
        """The rest of the output: one latency of silence processed, in the
        layout of the last block (stereo before any)."""
        channels, was_mono = self._layout
        out = self._host.process(np.zeros((channels, self.latency), dtype=np.float32))
        return out[0] if was_mono else out

    def reset(self) -> None:
        """Forgets the history, as a host switching the effect off and on."""
        self._host.reset()

    def set(self, **settings: Any) -> None:
        """Sets parameters in the order given, as attributes do."""
        engine_call(self._host.apply, to_requests(settings, self._frame_size))

    def apply_preset(self, name: str) -> None:
        """Applies a preset's settings (tovrask.presets()); the others stay."""
        choose_frame_size(self._frame_size, name)  # unknown names get a suggestion
        engine_call(self._host.apply_preset, name)

    def text(self, key: Any) -> str:
        """A parameter's display text."""
        return self._host.parameter_text(self._index(key))

    def parameters(self) -> List[Parameter]:
        """Every parameter: index, name, Python key, value, display text, label."""
        host = self._host
        return [Parameter(i, host.parameter_name(i), python_name(host.parameter_name(i)),
                          host.parameter(i), host.parameter_text(i), host.parameter_label(i))
                for i in range(host.parameter_count)]

    def _index(self, key: Any) -> int:
        return names(self._frame_size).engine.index(resolve_name(key, self._frame_size))

    def __getattr__(self, key: str) -> float:
        if key.startswith("_"):
            raise AttributeError(key)
        if key in names(self._frame_size).python:
            return self._host.parameter(self._index(key))
        raise AttributeError(f"'Effect' object has no attribute {key!r}")

    def __setattr__(self, key: str, value: Any) -> None:
        if key.startswith("_") or hasattr(type(self), key):
            object.__setattr__(self, key, value)
        else:  # a parameter, or ParameterError with a suggestion
            engine_call(self._host.apply, [to_request(key, value, self._frame_size)])

    def __dir__(self) -> List[str]:
        return sorted(set(super().__dir__()) | set(names(self._frame_size).python))

    def __repr__(self) -> str:
        shown = ", ".join(f"{p.key}={p.text!r}" for p in self.parameters())
        return f"Effect(frame_size={self._frame_size}, {shown})"
