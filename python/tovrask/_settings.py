"""Parameter names and values as Python spells them, turned into the settings
tovrask-render takes, so that both mean exactly the same thing."""
from __future__ import annotations

import difflib
import math
import numbers
import re
from typing import Any, Dict, List, Mapping, NamedTuple, Optional, Tuple

from ._engines import DEFAULT_FRAME_SIZE, FRAME_SIZES, engine


class ParameterError(ValueError):
    """A parameter name, value, display text or preset the engine does not know."""


# (name as the engine spells it, value as text, value is a display text only)
Request = Tuple[str, str, bool]


def python_name(name: str) -> str:
    """"D Threshold" -> "d_threshold", "Param 1" -> "param_1"."""
    return re.sub(r"[^0-9a-z]+", "_", name.lower()).strip("_")


class Names(NamedTuple):
    engine: Tuple[str, ...]   # as the engine names its parameters, by index
    python: Tuple[str, ...]   # the same in Python's spelling


_names: Dict[int, Names] = {}


def names(frame_size: int = DEFAULT_FRAME_SIZE) -> Names:
    if frame_size not in _names:
        probe = engine(frame_size).StreamingEffect(None, [], 44100.0, 1024)
        spelled = tuple(probe.parameter_name(i) for i in range(probe.parameter_count))
        _names[frame_size] = Names(spelled, tuple(python_name(n) for n in spelled))
    return _names[frame_size]


def resolve_name(key: Any, frame_size: int = DEFAULT_FRAME_SIZE) -> str:
    """The engine's name for a key: a Python spelling ("d_threshold"), the
    engine's own name in any letter case ("D Threshold"), or an index."""
    table = names(frame_size)
    if isinstance(key, numbers.Integral) and not isinstance(key, bool):
        if 0 <= key < len(table.engine):
            return table.engine[int(key)]
        raise ParameterError(f"parameter index {key} is out of range 0 to {len(table.engine) - 1}")
    if not isinstance(key, str):
        raise TypeError(f"a parameter is named by a string or an index, not {type(key).__name__}")
    spelled = python_name(key)
    if spelled in table.python:
        return table.engine[table.python.index(spelled)]
    guess = difflib.get_close_matches(spelled, table.python, n=1, cutoff=0.6)
    hint = f"; did you mean {guess[0]!r}?" if guess else ""
    raise ParameterError(f"unknown parameter {key!r}{hint} (parameters: {', '.join(table.python)})")


def to_request(key: Any, value: Any, frame_size: int = DEFAULT_FRAME_SIZE) -> Request:
    """A number is a normalised value from 0 to 1, a string a display text
    (matched as tovrask-render --set-text matches it), True/False "On"/"Off"."""
    name = resolve_name(key, frame_size)
    if isinstance(value, bool):
        return (name, "On" if value else "Off", True)
    if isinstance(value, numbers.Real):
        number = float(value)
        if not math.isfinite(number) or not 0.0 <= number <= 1.0:
            raise ParameterError(
                f"value {value!r} for {python_name(name)!r} is outside 0 to 1 "
                "(pass a display text as a string)")
        return (name, repr(number), False)
    if isinstance(value, str):
        return (name, value, True)
    raise TypeError(f"{python_name(name)!r} takes a number from 0 to 1 or a display text, "
                    f"not {type(value).__name__}")


def to_requests(settings: Mapping[str, Any], frame_size: int) -> List[Request]:
    return [to_request(key, value, frame_size) for key, value in settings.items()]


class Preset(NamedTuple):
    """A named setting that splits well, shared with tovrask-render --preset."""
    name: str
    description: str
    frame_sizes: Tuple[int, ...]


def presets() -> List[Preset]:
    """Every preset, in the order tovrask-render lists them."""
    return [Preset(name, description, tuple(sizes))
            for name, description, sizes in engine(DEFAULT_FRAME_SIZE).presets()]


def choose_frame_size(frame_size: Optional[int], preset: Optional[str]) -> int:
    """The frame size asked for; else the preset's, when it suits only one;
    else 4096. A preset that does not exist is reported here, with a guess."""
    if preset is not None:
        if not isinstance(preset, str):
            raise TypeError(f"preset is a name, not {type(preset).__name__}")
        known = {p.name: p for p in presets()}
        if preset not in known:
            guess = difflib.get_close_matches(preset, list(known), n=1, cutoff=0.5)
            hint = f"; did you mean {guess[0]!r}?" if guess else ""
            raise ParameterError(f"unknown preset {preset!r}{hint} (see tovrask.presets())")
        if frame_size is None and len(known[preset].frame_sizes) == 1:
            frame_size = known[preset].frame_sizes[0]
    if frame_size is None:
        return DEFAULT_FRAME_SIZE
    if isinstance(frame_size, bool) or frame_size not in FRAME_SIZES:
        raise ValueError(f"frame_size must be 4096 or 1024, not {frame_size!r}")
    return int(frame_size)


def engine_call(function, *args):
    """Calls into the engine, its refusals raised as ParameterError."""
    try:
        return function(*args)
    except ValueError as error:
        if type(error).__module__.startswith("tovrask._engine_"):
            raise ParameterError(str(error)) from None
        raise


def check_rate_and_block(sample_rate: float, block_size: int) -> Tuple[float, int]:
    if isinstance(sample_rate, bool) or not isinstance(sample_rate, numbers.Real) \
            or not math.isfinite(sample_rate) or sample_rate <= 0:
        raise ValueError(f"sample_rate must be a positive number of hertz, not {sample_rate!r}")
    if isinstance(block_size, bool) or not isinstance(block_size, numbers.Integral) \
            or not 1 <= block_size <= 65536:
        raise ValueError(f"block_size must be a whole number from 1 to 65536, not {block_size!r}")
    return float(sample_rate), int(block_size)
