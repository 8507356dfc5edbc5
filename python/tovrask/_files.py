"""Sound files into stem files, streamed through the same file code as
tovrask-render (libsndfile inside the compiled engine)."""
from __future__ import annotations

import os
from typing import Any, Dict, Iterable, Optional, Tuple

import numpy as np

from ._engines import DEFAULT_FRAME_SIZE, engine
from ._settings import check_rate_and_block, choose_frame_size, engine_call, to_requests

STEMS = ("deterministic", "stochastic", "original")


def read(path: str) -> Tuple[np.ndarray, int]:
    """A sound file (WAV, FLAC, AIFF, OGG, ... as libsndfile reads them) as
    ((channels, samples) float32, sample rate). OSError if it cannot be read."""
    return engine(DEFAULT_FRAME_SIZE).read_file(os.fspath(path))


def _split_extension(name: str) -> Tuple[str, str]:
    stem, extension = os.path.splitext(name)
    return (name, "") if not stem else (stem, extension)


def stem_path(input_path: str, output: str, stem: str, format: Optional[str] = None) -> str:
    """Where a stem goes, named as tovrask-render --stems names it: into a
    folder (one that exists, or a path ending in '/') as INPUT-STEM.EXT,
    else beside OUTPUT as OUTPUT-STEM.EXT."""
    input_path, output = os.fspath(input_path), os.fspath(output)
    if output.endswith("/") or os.path.isdir(output):
        base, extension = _split_extension(os.path.basename(input_path))
        return os.path.join(output, f"{base}-{stem}{'.' + format if format else extension}")
    base, extension = _split_extension(output)
    return f"{base}-{stem}{extension}"


def split_file(input: str, output: str, frame_size: Optional[int] = None,
               preset: Optional[str] = None, *, stems: Iterable[str] = STEMS,
               format: Optional[str] = None, encoding: Optional[str] = None,
               block_size: int = 1024, skip_existing: bool = False,
               **settings: Any) -> Dict[str, Any]:
    """Streams a mono or stereo sound file into stem files, block by block,
    exactly as ``tovrask-render --stems`` renders it (same settings, same
    samples, same names; see :func:`stem_path`). An output ending in '/' is
    a folder, made if missing. Each stem is written beside
    its final name and renamed only when complete, so a stem that exists is
    complete; ``skip_existing`` leaves those alone and writes only the others.

    The container comes from ``format`` (wav, flac, aiff, ogg), else the
    output's extension, else the input's; the encoding from ``encoding``
    (pcm16, pcm24, pcm32, float, double, vorbis), else the input's.

    Answers {"written": {stem: path}, "skipped": {stem: path}, "frames",
    "sample_rate", "channels"}. Raises OSError when a file cannot be read or
    written (nothing incomplete is left under a final name) and
    tovrask.ParameterError for settings the engine refuses.
    """
    size = choose_frame_size(frame_size, preset)
    _, block = check_rate_and_block(44100.0, block_size)
    requests = to_requests(settings, size)
    wanted = list(stems)
    for stem in wanted:
        if stem not in STEMS:
            raise ValueError(f"unknown stem {stem!r} (deterministic, stochastic or original)")
    paths = {stem: stem_path(input, output, stem, format) for stem in wanted}
    skipped = {s: p for s, p in paths.items() if skip_existing and os.path.isfile(p)}
    if os.fspath(output).endswith("/"):
        os.makedirs(output, exist_ok=True)
    todo = [(s, p) for s, p in paths.items() if s not in skipped]
    summary: Dict[str, Any] = {"written": {}, "skipped": skipped}
    if todo:
        summary.update(engine_call(engine(size).split_file, os.fspath(input), todo, preset,
                                   requests, block, format, encoding))
        summary["written"] = dict(todo)
    return summary
