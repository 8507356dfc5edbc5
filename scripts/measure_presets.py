"""Chooses and checks Tovrask's presets by measurement.

Builds mixtures whose tonal and noise parts are known (scripts/split_mixtures.py),
splits them with tovrask-render --stems under candidate settings, and scores
each stem against its true part by scale-invariant SDR (dB; higher is better).
The median-filter harmonic/percussive split (scripts/hpss_split.py) is scored
on the same mixtures as the peer.

    /usr/bin/python3 scripts/measure_presets.py --tool build/bin/tovrask-render \\
        --plugins build/vst [--search] [--quick] [--table out.md]

Without --search it scores the presets as they are; with it, it searches each
method and frame size for the best settings (a coordinate search over the
thresholds, level sensing, wavelet family and depth, shape and overlap) and
prints them as preset rows.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hpss_split import hpss  # noqa: E402
from split_mixtures import RATE, mixtures  # noqa: E402
from wav_io import read_wav, write_wav  # noqa: E402

PRESET = "--preset"  # a settings entry that names a preset instead of a parameter
GAP = RATE  # a second of silence between mixtures: no frame spans two of them
FLOOR = -20.0  # a stem that is silent or unrelated counts as this many dB

# Normalised values of the stepped choices.
METHODS = {"combined": 0.25, "fourier": 0.5, "wavelet": 0.75}
FAMILIES = {"haar": 1.0, "daub": 0.835, "symlet": 0.668, "coifman": 0.501}
ORDERS = {"haar": 0.0, "daub": 0.4, "symlet": 0.4, "coifman": 0.2}  # Param 1: orders 4, 4, 2
OVERLAPS = {"(2) op": 0.33, "(4) op": 0.81, "(4) both": 1.0}
OVERLAP_GAIN = {"(2) op": 1.0, "(4) op": 2.0, "(4) both": 1.5}
SHAPES = {"hard": 1.0, "shift": 0.0, "ratio 4": 0.42}  # (v + 0.99)^4: 0.42 gives 4.1


def si_sdr(estimate, reference):
    reference = reference.astype(np.float64)
    estimate = estimate.astype(np.float64)
    energy = np.dot(reference, reference)
    if energy == 0.0 or not np.any(estimate):
        return FLOOR
    target = (np.dot(estimate, reference) / energy) * reference
    error = estimate - target
    value = 10 * np.log10(max(np.dot(target, target), 1e-30) / max(np.dot(error, error), 1e-30))
    return max(value, FLOOR)


class Corpus:
    """The mixtures laid end to end in one file, a second of silence apart."""

    def __init__(self, quick, folder):
        self.parts = mixtures(quick)
        pieces, self.spans = [], []
        position = GAP
        pieces.append(np.zeros(GAP, np.float32))
        for _, tonal, noise in self.parts:
            pieces += [tonal + noise, np.zeros(GAP, np.float32)]
            self.spans.append((position, position + len(tonal)))
            position += len(tonal) + GAP
        self.signal = np.concatenate(pieces)
        self.path = os.path.join(folder, "corpus.wav")
        write_wav(self.path, self.signal, RATE)

    def score(self, tonal_estimate, noise_estimate):
        """Per mixture: (tonal SI-SDR, noise SI-SDR)."""
        rows = []
        for (_, tonal, noise), (start, end) in zip(self.parts, self.spans):
            rows.append((si_sdr(tonal_estimate[start:end], tonal),
                         si_sdr(noise_estimate[start:end], noise)))
        return rows


def overall(rows):
    return float(np.mean([(a + b) / 2 for a, b in rows]))


class Renderer:
    def __init__(self, tool, plugins, corpus, folder):
        self.tool, self.plugins, self.corpus, self.folder = tool, plugins, corpus, folder
        self.count = 0

    def stems(self, frame, settings):
        """(deterministic, stochastic) of the corpus under `settings` ([(name, value)])."""
        self.count += 1
        out = tempfile.mkdtemp(dir=self.folder)
        words = [self.tool, "-q", "--stems"]
        for name, value in settings:
            words += ["--preset", value] if name == PRESET else ["--set", f"{name}={value}"]
        words += [os.path.join(self.plugins, f"Tovrask-{frame}.so"), self.corpus.path, out + "/"]
        subprocess.run(words, check=True, capture_output=True)
        parts = [read_wav(os.path.join(out, f"corpus-{p}.wav"))[0][:, 0]
                 for p in ("deterministic", "stochastic")]
        for name in os.listdir(out):
            os.remove(os.path.join(out, name))
        os.rmdir(out)
        return parts

    def score(self, frame, settings):
        return self.corpus.score(*self.stems(frame, settings))


def as_settings(c):
    """Candidate dict -> the --set list, in the order a preset applies them."""
    m = 10.0 * c["mult"] ** 2
    settings = [("Method", METHODS["wavelet"]), ("Wavelet", FAMILIES[c["family"]]),
                ("Param 1", ORDERS[c["family"]]), ("Param 2", 0.0), ("Method", METHODS[c["method"]]),
                ("Overlap", OVERLAPS[c["overlap"]]), ("Scale", c["scale"]),
                ("Ratio", SHAPES[c["shape"]]), ("Level Sense", 1.0 if c["sense"] else 0.0),
                ("Thresh Mult", c["mult"]), ("D Threshold", min(c["d"] / m, 1.0)),
                ("S Threshold", min(c["s"] / m, 1.0))]
    return [(name, f"{value:.8g}") for name, value in settings]


def search(renderer, method, frame, log, complementary=False):
    """Coordinate search from a neutral start; answers (candidate, rows).
    `complementary` keeps the Fourier and Wavelet splits to equal thresholds
    with hard removal, whose two parts add up to the original."""
    base = {"method": method, "family": "haar", "overlap": "(4) both",
            "scale": 0.5, "shape": "hard", "sense": False, "mult": 1.0, "d": 0.1, "s": 0.1}
    cache = {}

    def evaluate(c):
        key = json.dumps(c, sort_keys=True)
        if key not in cache:
            cache[key] = renderer.score(frame, as_settings(c))
            log(f"  {method}-{frame} {overall(cache[key]):7.2f}  {key}")
        return cache[key]

    thresholds = [0.001, 0.003, 0.01, 0.03, 0.1, 0.3, 1.0, 3.0, 10.0]
    axes = [("sense", [False, True])]
    if method == "combined":
        axes += [("d", [0.0] + thresholds), ("s", [0.0] + thresholds)]
    elif complementary:
        # Third-octave steps around where the coarse search found the splits.
        axes += [("d", [round(10 ** (k / 6), 4) for k in range(-12, 7)])]
    else:
        axes += [("d", thresholds), ("s", thresholds)]
    if method != "fourier":
        axes += [("family", list(FAMILIES)), ("scale", [0.25, 0.5, 0.75, 1.0])]
    if method != "combined" and not complementary:
        axes += [("shape", list(SHAPES))]
    axes += [("overlap", list(OVERLAPS))]

    best = dict(base)
    best_rows = evaluate(best)
    for _ in range(2):  # two sweeps: the thresholds depend on the other choices
        for axis, values in axes:
            if axis == "d" and method != "combined" and best["d"] == best["s"]:
                # Equal thresholds split each value one way or the other.
                trials = [dict(best, d=v, s=v) for v in values]
            else:
                trials = [dict(best, **{axis: v}) for v in values]
            for trial in trials:
                rows = evaluate(trial)
                if overall(rows) > overall(best_rows) + 1e-9:
                    best, best_rows = trial, rows
    return best, best_rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--search", action="store_true")
    parser.add_argument("--quick", action="store_true", help="one short mixture of each kind")
    parser.add_argument("--complementary", action="store_true",
                        help="search Fourier and Wavelet splits whose parts add up to the input")
    parser.add_argument("--methods", default="fourier,wavelet,combined")
    parser.add_argument("--expect", help="a --json file of earlier scores: fail when a split "
                        "moved by more than --tolerance dB, or a preset is missing")
    parser.add_argument("--tolerance", type=float, default=0.2)
    parser.add_argument("--table", help="write the Markdown table here")
    parser.add_argument("--json", help="write every score here")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tovrask-presets-") as folder:
        corpus = Corpus(args.quick, folder)
        renderer = Renderer(args.tool, args.plugins, corpus, folder)
        results = {}
        log = lambda text: print(text, file=sys.stderr, flush=True)  # noqa: E731

        harmonic, percussive = hpss(corpus.signal.astype(np.float64))
        results["median-filter HPSS (NumPy/SciPy)"] = {"rows": corpus.score(harmonic, percussive)}

        if args.search:
            jobs = [(m, f) for m in args.methods.split(",") for f in (4096, 1024)]
            with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
                found = pool.map(lambda job: (job, search(renderer, *job, log, args.complementary)),
                                 jobs)
                for (method, frame), (best, rows) in found:
                    results[f"{method}-tonal-{frame}"] = {"rows": rows, "settings": best}
        else:
            for name in preset_names(args.tool):
                frame = int(name.rsplit("-", 1)[1])
                results[name] = {"rows": renderer.score(frame, [(PRESET, name)])}
        log(f"{renderer.count} renders")

        names = [name for name, _, _ in corpus.parts]
        table = ["| Split | " + " | ".join(names) + " | Mean |",
                 "|---" * (len(names) + 2) + "|"]
        for label, result in results.items():
            cells = [f"{a:.1f} / {b:.1f}" for a, b in result["rows"]]
            table.append(f"| {label} | " + " | ".join(cells) + f" | {overall(result['rows']):.1f} |")
        text = "\n".join(table)
        print(text)
        if args.table:
            with open(args.table, "w") as out:
                out.write(text + "\n")
        if args.json:
            with open(args.json, "w") as out:
                json.dump(results, out, indent=1)
        if args.expect:
            sys.exit(compare(results, args.expect, args.tolerance))


def compare(results, path, tolerance):
    """0 when every split of `path` scored as it did there, else 1 (with reasons)."""
    with open(path) as f:
        expected = json.load(f)
    problems = []
    for name in sorted(set(expected) | set(results)):
        if name not in results or name not in expected:
            problems.append(f"{name}: {'no longer measured' if name not in results else 'new'}")
            continue
        for (a, b), (c, d) in zip(results[name]["rows"], expected[name]["rows"]):
            if abs(a - c) > tolerance or abs(b - d) > tolerance:
                problems.append(f"{name}: {a:.2f} / {b:.2f} dB, was {c:.2f} / {d:.2f}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


def preset_names(tool):
    listing = subprocess.run([tool, "--list-presets"], capture_output=True, text=True, check=True)
    return [line.split()[0] for line in listing.stdout.splitlines() if line.strip()]


if __name__ == "__main__":
    main()
