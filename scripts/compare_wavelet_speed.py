#!/usr/bin/python3
"""Times one wavelet frame of 4096 samples (decomposition + reconstruction) in the
signal layer and in PyWavelets, in one run, and prints how many times faster the
layer is: every family at 12 levels (the deepest), and Haar at 1 and the spline
pair (3, 9) at 6 levels.

    /usr/bin/python3 scripts/compare_wavelet_speed.py [BENCHMARK_BINARY]

BENCHMARK_BINARY defaults to build/bench/signal_wavelet_benchmark (or the first
build*/bench/signal_wavelet_benchmark found). The layer's figure is Google
Benchmark's CPU time per frame (set-up, decompose, reconstruct, release); the
reference is pywt.wavedec + pywt.waverec with mode='periodization' on the same
kind of input (uniform noise), best of several timeit runs, with the Wavelet object
made beforehand. PyWavelets is timed on float32 input (it then computes in float32,
like the layer) and on float64 input (its usual use).
"""
import glob
import json
import os
import subprocess
import sys
import timeit
import warnings

import numpy as np
import pywt

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CASES = [  # PyWavelets name, levels (the benchmark is BM_WaveletFrame/NAME/LEVELS)
    ("haar", 1), ("haar", 12), ("db10", 12), ("sym7", 12), ("coif5", 12), ("vaid", 12),
    ("bior3.9", 6), ("bior3.9", 12), ("rbio3.9", 12),
]
SAMPLES = 4096


def find_binary():
    if len(sys.argv) > 1:
        return sys.argv[1]
    default = os.path.join(ROOT, "build", "bench", "signal_wavelet_benchmark")
    if os.path.exists(default):
        return default
    found = sorted(glob.glob(os.path.join(ROOT, "build*", "bench", "signal_wavelet_benchmark")))
    if not found:
        sys.exit("no signal_wavelet_benchmark found; build it or pass its path")
    return found[0]


def layer_times(binary):
    output = subprocess.run(
        [binary, "--benchmark_format=json", "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        times[entry["run_name"]] = entry["cpu_time"] * scale
    return times


def make_wavelet(name):
    if name != "vaid":
        return pywt.Wavelet(name)
    # Not in PyWavelets: the same 24 taps the layer's table was generated from.
    sys.path.insert(0, os.path.join(ROOT, "scripts"))
    from generate_wavelet_filters import VAIDYANATHAN_REC_LO, orthogonal_bank
    return pywt.Wavelet("vaid", filter_bank=orthogonal_bank(VAIDYANATHAN_REC_LO))


def pywt_time(name, levels, dtype):
    wavelet = make_wavelet(name)
    x = np.random.default_rng(1).uniform(-1.0, 1.0, SAMPLES).astype(dtype)

    def frame():
        coefficients = pywt.wavedec(x, wavelet, mode="periodization", level=levels)
        return pywt.waverec(coefficients, wavelet, mode="periodization")

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # levels beyond dwt_max_level are fine here
        frame()
        timer = timeit.Timer(frame)
        count, _ = timer.autorange()
        return min(timer.repeat(repeat=5, number=count)) / count


def main():
    binary = find_binary()
    ours = layer_times(binary)
    print(f"layer: {binary}")
    print(f"PyWavelets {pywt.__version__}, NumPy {np.__version__}")
    print(f"{'case':28} {'layer':>10} {'pywt f32':>10} {'pywt f64':>10} {'x f32':>7} {'x f64':>7}")
    for name, levels in CASES:
        layer = ours[f"BM_WaveletFrame/{name}/{levels}"]
        single = pywt_time(name, levels, np.float32)
        double = pywt_time(name, levels, np.float64)
        print(f"{name + ' ' + str(levels) + ' levels':28} {layer * 1e6:8.1f}us {single * 1e6:8.1f}us "
              f"{double * 1e6:8.1f}us {single / layer:6.1f}x {double / layer:6.1f}x")


if __name__ == "__main__":
    main()
