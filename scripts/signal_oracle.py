#!/usr/bin/python3
"""Reference values for the signal layer's tests, from NumPy and PyWavelets.

Usage: /usr/bin/python3 scripts/signal_oracle.py JOBS
JOBS is a text file with one job a line; the test writes the inputs, runs this
script once for all of them and reads the outputs. Inputs are raw little-endian
float32 arrays (complex values as (re, im) pairs), outputs raw float64 arrays.
Every computation is made in float64 on the float32 inputs, so the outputs are the
exact answers that the float32 results are measured against.

  rfft N IN OUT           numpy.fft.rfft(x): N/2+1 (re, im) pairs
  irfft N IN OUT          numpy.fft.irfft(X, N) of N/2+1 pairs: N values
  polar IN OUT            n magnitudes (numpy.hypot), then n phases (numpy.arctan2)
  cart MAG PHASE OUT      m*cos(p), m*sin(p) as n (re, im) pairs
  wavedec FAMILY P1 P2 LEVELS IN OUT BOUND
                          numpy.concatenate(pywt.wavedec(x, name, 'periodization',
                          LEVELS)), and the same cascade with the filters' absolute
                          values applied to |x| (the scale of rounding errors)

FAMILY is the transform's family code: 1 haar, 2 db{P1}, 3 sym{P1} (1 = haar),
4 coif{P1}, 5 Vaidyanathan's 24-tap filter, 6 bior{P1}.{P2}, 7 rbio{P1}.{P2}.
"""
import os
import sys
import warnings

import numpy as np
import pywt

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate_wavelet_filters import VAIDYANATHAN_REC_LO, orthogonal_bank  # noqa: E402


def read32(path):
    return np.fromfile(path, dtype="<f4").astype(np.float64)


def write64(path, values):
    np.asarray(values, dtype="<f8").tofile(path)


def wavelet(family, p1, p2):
    if family == 1:
        return pywt.Wavelet("haar")
    if family == 2:
        return pywt.Wavelet(f"db{p1}")
    if family == 3:
        return pywt.Wavelet("haar" if p1 == 1 else f"sym{p1}")
    if family == 4:
        return pywt.Wavelet(f"coif{p1}")
    if family == 5:
        return pywt.Wavelet("vaid", filter_bank=orthogonal_bank(VAIDYANATHAN_REC_LO))
    if family == 6:
        return pywt.Wavelet(f"bior{p1}.{p2}")
    if family == 7:
        return pywt.Wavelet(f"rbio{p1}.{p2}")
    raise ValueError(f"unknown family {family}")


def run(job):
    kind, *args = job.split()
    if kind == "rfft":
        n, source, target = int(args[0]), args[1], args[2]
        spectrum = np.fft.rfft(read32(source)[:n])
        write64(target, np.column_stack([spectrum.real, spectrum.imag]).ravel())
    elif kind == "irfft":
        n, source, target = int(args[0]), args[1], args[2]
        pairs = read32(source).reshape(-1, 2)
        write64(target, np.fft.irfft(pairs[:, 0] + 1j * pairs[:, 1], n))
    elif kind == "polar":
        source, target = args
        pairs = read32(source).reshape(-1, 2)
        write64(target, np.concatenate([np.hypot(pairs[:, 0], pairs[:, 1]),
                                        np.arctan2(pairs[:, 1], pairs[:, 0])]))
    elif kind == "cart":
        magnitudes, phases, target = read32(args[0]), read32(args[1]), args[2]
        write64(target, np.column_stack([magnitudes * np.cos(phases),
                                         magnitudes * np.sin(phases)]).ravel())
    elif kind == "wavedec":
        family, p1, p2, levels = (int(a) for a in args[:4])
        source, target, bound = args[4:]
        w = wavelet(family, p1, p2)
        magnitude = pywt.Wavelet("magnitude", filter_bank=[np.abs(f) for f in w.filter_bank])
        x = read32(source)
        with warnings.catch_warnings():
            # Levels beyond pywt.dwt_max_level are fine with periodization.
            warnings.simplefilter("ignore")
            write64(target, np.concatenate(pywt.wavedec(x, w, mode="periodization", level=levels)))
            write64(bound, np.concatenate(pywt.wavedec(np.abs(x), magnitude, mode="periodization",
                                                       level=levels)))
    else:
        raise ValueError(f"unknown job {kind}")


def main():
    with open(sys.argv[1]) as jobs:
        for line in jobs:
            if line.strip():
                run(line)


if __name__ == "__main__":
    main()
