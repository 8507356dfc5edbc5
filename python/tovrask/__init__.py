"""Tovrask in Python: split audio into its deterministic (tonal) and
stochastic (noise) parts with the same engine, hosting and presets as the
Tovrask plug-in and ``tovrask-render``.

    >>> import numpy as np, tovrask
    >>> audio = np.random.default_rng(0).standard_normal((2, 44100)).astype(np.float32)
    >>> stems = tovrask.split(audio, preset="fourier-tonal-4096")
    >>> stems.deterministic.shape
    (2, 44100)

``tovrask.split`` takes whole arrays, ``tovrask.Effect`` streams block by
block, ``tovrask.split_file`` streams a sound file into stem files, and
``python3 -m tovrask.batch`` splits folders of files on this machine's cores
or a dask.distributed cluster.
"""
from ._effect import Effect, Parameter
from ._files import read, split_file, stem_path
from ._settings import ParameterError, Preset, presets
from ._split import Stems, split

__all__ = ["Effect", "Parameter", "ParameterError", "Preset", "Stems", "presets", "read",
           "split", "split_file", "stem_path"]
__version__ = "1.0"
