#!/usr/bin/python3
"""Independent model of the three decomposition methods, built on NumPy and
PyWavelets, for comparing the engine against.

Usage: decomposition_model.py DIR

DIR/request.txt holds the frame size on its first line, then one case a line:

    id method shape level window og dg sg family p1 p2 levels seed dq sq

method is fourier, wavelet or combined; shape 0 (Shift), 16 (Hard) or a ratio;
level 0 or 1; window 1-4; og, dg, sg the gains; family, p1, p2, levels the wavelet
settings; seed picks the random frame; dq and sq (0..1) say where among the
values the D and S thresholds should fall.

For each case the model makes a frame (and, for the combined method, its
derivative), picks D and S settings near the requested places such that no
decision of the method lies close to its threshold, and writes:

    DIR/<id>.settings   D S Td Ts as hexadecimal floats, then the margin
    DIR/<id>.<array>.f32   little-endian float32 arrays: frame, derivative (inputs),
                           output and the method's intermediate buffers

When no frame close to the request gives well-separated decisions, the case is
reported on standard error and the script exits with status 1.

Arithmetic follows the engine's single-precision steps wherever a rounding can
decide a comparison; transforms are computed in double and rounded once, which
is as exact as the engine's single-precision transforms or more.
"""

import math
import sys
from pathlib import Path

import numpy as np
import pywt

f32 = np.float32
RATE = f32(44100.0)
PI = f32(3.14159274)
TWO_PI = f32(6.28318548)
RATE_OVER_PI = f32(14037.4658)
TWICE_RATE = f32(88200.0)
SILENT = f32(1e-12)

# How far apart a value and its threshold must be, in units of the value's
# uncertainty (the rounding of single-precision transforms).
SAFETY = 4.0
ATTEMPTS = 40


def wavelet_name(family, p1, p2):
    if family == 1:
        return "haar"
    if family == 2:
        return f"db{p1}"
    if family == 3:
        return "haar" if p1 == 1 else f"sym{p1}"
    if family == 4:
        return f"coif{p1}"
    if family == 6:
        return f"bior{p1}.{p2}"
    if family == 7:
        return f"rbio{p1}.{p2}"
    raise ValueError(f"no model for wavelet family {family}")


class Wavelet:
    def __init__(self, family, p1, p2, levels):
        self.name = wavelet_name(family, p1, p2)
        self.levels = levels

    def decompose(self, x):
        coefficients = pywt.wavedec(x.astype(np.float64), self.name, mode="periodization",
                                    level=self.levels)
        self.lengths = [len(c) for c in coefficients]
        return np.concatenate(coefficients).astype(f32)

    def reconstruct(self, c):
        parts = np.split(c.astype(np.float64), np.cumsum(self.lengths)[:-1])
        return pywt.waverec(parts, self.name, mode="periodization").astype(f32)


def hann_window(n):
    k = np.arange(n)
    folded = np.where(2 * k <= n, k, n - k)
    return (0.5 - 0.5 * np.cos(2.0 * math.pi * folded / n)).astype(f32)


def mean_abs(x):
    return f32(np.mean(np.abs(x).astype(np.float64)))


def forward(x):
    spectrum = np.fft.rfft(x.astype(np.float64))
    return np.abs(spectrum).astype(f32), np.angle(spectrum).astype(f32)


def inverse(magnitudes, phases, n):
    m = magnitudes.astype(np.float64)
    p = phases.astype(np.float64)
    return np.fft.irfft(m * np.cos(p) + 1j * m * np.sin(p), n).astype(f32)


def shape_below(c, t, s):
    positive = t - (t - c) * s
    positive = np.where(positive < 0, f32(0), positive)
    negative = (c + t) * s - t
    negative = np.where(negative >= 0, f32(0), negative)
    return np.where(c >= 0, positive, negative).astype(f32)


def shape_above(c, t, s):
    positive = t - (c - t) * s
    positive = np.where(positive < 0, f32(0), positive)
    negative = (-t - c) * s - t
    negative = np.where(negative >= 0, f32(0), negative)
    return np.where(c >= 0, positive, negative).astype(f32)


def shrink(c, t):
    return np.where(c > 0, c - t, c + t).astype(f32)


def expand(c, t, limit):
    if limit < 0:
        return np.zeros_like(c)
    moved = np.where(c < 0, c - t, c + t)
    return np.where(limit < np.abs(c), f32(0), moved).astype(f32)


def mix(frame, det, sto, gains):
    og, dg, sg = (f32(g) for g in gains)
    det = (det * dg).astype(f32)
    sto = (sto * sg).astype(f32)
    frame = (frame * og).astype(f32)
    sto = (sto + det).astype(f32)
    return (frame + sto).astype(f32)


class Margins:
    """The closest any decision came to its threshold, in units of uncertainty."""

    def __init__(self):
        self.worst = math.inf
        self.where = ""
        # Peak-search decisions too close to call, by bin (combined method only).
        self.fragile = set()

    def note(self, distance, where):
        if distance < self.worst:
            self.worst = distance
            self.where = where

    def compare(self, values, threshold, uncertainty, where):
        values = np.asarray(values, dtype=np.float64)
        if values.size == 0 or not math.isfinite(float(threshold)):
            return
        distance = np.abs(values - float(threshold)) / np.maximum(uncertainty, 1e-30)
        i = int(np.argmin(distance))
        if distance[i] < self.worst:
            self.worst = float(distance[i])
            self.where = f"{where} (value {values[i]!r}, threshold {float(threshold)!r})"


def spectral_uncertainty(m):
    """How far a single-precision transform's magnitudes may stray: a few ulps of
    the frame's energy spread over log2(N) passes, plus the magnitude's own."""
    m64 = m.astype(np.float64)
    n = 2 * (m.size - 1)
    energy = (m64[0] ** 2 + m64[-1] ** 2 + 2 * np.sum(m64[1:-1] ** 2)) / n
    return 4e-7 * math.sqrt(math.log2(n)) * math.sqrt(energy) + 2e-7 * np.abs(m64)


def coefficient_uncertainty(c, scale=1e-6):
    return scale * float(np.max(np.abs(c))) + 2e-7 * np.abs(c.astype(np.float64))


# ---------------------------------------------------------------- thresholds


def level_thresholds(frame, d, s, level, method):
    d, s = f32(d), f32(s)
    if method == "fourier":
        if level:
            mean = mean_abs(frame)
            e = f32(f32(mean * d) * f32(20))
            base = f32(mean * f32(20)) if d == 0 else f32(e / d)
            return e, f32(f32(base * s) * f32(20))
        return f32(d * f32(20)), f32(s * f32(20))
    if method == "wavelet":
        if level:
            mean = mean_abs(frame)
            e = f32(mean * d)
            base = mean if d == 0 else f32(e / d)
            return e, f32(base * s)
        return d, s
    # combined: only the S threshold
    if level:
        mean = mean_abs(frame)
        e = f32(f32(mean * d) * f32(20))
        base = f32(mean * f32(20)) if d == 0 else f32(e / d)
        return f32(0), f32(f32(base * f32(0.005)) * s)
    return f32(0), f32(s * f32(0.1))


def setting_for(target, frame, level, method, which, other):
    """The float setting whose effective threshold is closest to target."""
    factor = {"fourier": 20.0, "wavelet": 1.0, "combined": 0.1}[method]
    if level:
        mean = float(mean_abs(frame))
        factor = {"fourier": (20.0 if which == "d" else 400.0), "wavelet": 1.0,
                  "combined": 0.1}[method] * mean
    guess = f32(target / factor) if factor > 0 else f32(0)
    best, best_error = guess, math.inf
    candidate = guess
    for _ in range(8):
        d, s = (candidate, other) if which == "d" else (other, candidate)
        td, ts = level_thresholds(frame, d, s, level, method)
        got = float(td if which == "d" else ts)
        error = abs(got - target)
        if error < best_error:
            best, best_error = candidate, error
        if got == 0:
            break
        candidate = f32(float(candidate) * target / got)
    return best


def gap_near(values, quantile):
    """A threshold midway in a wide gap between sorted values, near the quantile."""
    v = np.sort(np.asarray(values, dtype=np.float64))
    v = v[np.isfinite(v)]
    if v.size < 2:
        return float(v[0]) * 0.5 if v.size else 1.0
    centre = int(quantile * (v.size - 1))
    lo, hi = max(0, centre - 20), min(v.size - 1, centre + 20)
    gaps = (v[lo + 1:hi + 1] - v[lo:hi]) / np.maximum(np.abs(v[lo + 1:hi + 1]), 1e-30)
    i = lo + int(np.argmax(gaps))
    return 0.5 * (v[i] + v[i + 1])


def separating_gap(values):
    v = np.sort(np.asarray(values, dtype=np.float64))
    v = v[v > 0]
    if v.size < 2:
        return f32(0)
    upper = v[v.size // 2:]
    ratios = upper[1:] / upper[:-1]
    i = int(np.argmax(ratios))
    return f32(math.sqrt(upper[i] * upper[i + 1]))


# ---------------------------------------------------------------- Fourier


def fourier(frame, case, d, s, margins):
    n = frame.size
    window = hann_window(n)
    if case["window"] in (2, 4):
        frame = (frame * window).astype(f32)
    td, ts = level_thresholds(frame, d, s, case["level"], "fourier")
    m, phase = forward(frame)
    q = m.copy()
    u = spectral_uncertainty(m)
    shape = f32(case["shape"])
    if shape == 0:
        limit = f32(np.max(q) - ts)
        margins.compare(m, td, u + 1e-6 * float(td), "fourier deterministic")
        margins.compare(q, limit, u + 1e-6 * float(ts) + u.max(), "fourier stochastic limit")
        m = np.where(m < td, f32(0), m - td).astype(f32)
        q = np.where(q > limit, f32(0), q + ts).astype(f32)
    elif shape == 16:
        margins.compare(m, td, u + 1e-6 * float(td), "fourier deterministic")
        margins.compare(q, ts, u + 1e-6 * float(ts), "fourier stochastic")
        m = np.where(m < td, f32(0), m).astype(f32)
        q = np.where(q > ts, f32(0), q).astype(f32)
    else:
        margins.compare(m, td, u + 1e-6 * float(td), "fourier deterministic")
        margins.compare(q, ts, u + 1e-6 * float(ts), "fourier stochastic")
        m = np.where(m < td, shape_below(m, td, shape), m).astype(f32)
        q = np.where(q > ts, shape_above(q, ts, shape), q).astype(f32)
    det = inverse(m, phase, n)
    sto = inverse(q, phase, n)
    out = mix(frame, det, sto, case["gains"])
    if case["window"] in (3, 4):
        out = (out * window).astype(f32)
    return out, td, ts, {"magnitude": m, "stochastic_magnitude": q}


def fourier_values(frame, case):
    """What the thresholds are compared with: magnitudes (and for Shift, M - m)."""
    f = frame
    if case["window"] in (2, 4):
        f = (frame * hann_window(frame.size)).astype(f32)
    m, _ = forward(f)
    return m, float(np.max(m)) - m


# ---------------------------------------------------------------- wavelet


def wavelet(frame, case, d, s, margins):
    n = frame.size
    window = hann_window(n)
    if case["window"] in (2, 4):
        frame = (frame * window).astype(f32)
    transform = Wavelet(*case["wavelet"])
    c = transform.decompose(frame)
    q = c.copy()
    td, ts = level_thresholds(frame, d, s, case["level"], "wavelet")
    u = coefficient_uncertainty(c)
    a = np.abs(c)
    shape = f32(case["shape"])
    if shape == 0:
        limit = f32(np.max(q) - ts)
        margins.compare(a, td, u + 1e-6 * float(td), "wavelet deterministic")
        margins.compare(a, limit, u + 1e-6 * float(ts) + u.max(), "wavelet stochastic limit")
        margins.compare([limit], 0.0, u.max() + 1e-6 * float(ts), "wavelet limit sign")
        c = np.where(a < td, f32(0), shrink(c, td)).astype(f32)
        q = expand(q, ts, limit)
    elif shape == 16:
        margins.compare(a, td, u + 1e-6 * float(td), "wavelet deterministic")
        margins.compare(a, ts, u + 1e-6 * float(ts), "wavelet stochastic")
        c = np.where(a < td, f32(0), c).astype(f32)
        q = np.where(a > ts, f32(0), q).astype(f32)
    else:
        margins.compare(a, td, u + 1e-6 * float(td), "wavelet deterministic")
        margins.compare(a, ts, u + 1e-6 * float(ts), "wavelet stochastic")
        c = np.where(a < td, shape_below(c, td, shape), c).astype(f32)
        q = np.where(a > ts, shape_above(q, ts, shape), q).astype(f32)
    det = transform.reconstruct(c)
    sto = transform.reconstruct(q)
    out = mix(frame, det, sto, case["gains"])
    if case["window"] in (3, 4):
        out = (out * window).astype(f32)
    return out, td, ts, {"coefficient": c, "stochastic_coefficient": q}


def wavelet_values(frame, case):
    f = frame
    if case["window"] in (2, 4):
        f = (frame * hann_window(frame.size)).astype(f32)
    c = Wavelet(*case["wavelet"]).decompose(f)
    return np.abs(c), float(np.max(c)) - np.abs(c)


# ---------------------------------------------------------------- combined


class PeakModel:
    def __init__(self, n, d, margins, ux, udx):
        self.bin_width = f32(RATE / f32(n))
        self.bins_per_hertz = f32(f32(n) / RATE)
        self.half_bin_width = f32(RATE / f32(2 * n))
        self.d = f32(d)
        self.margins = margins
        self.ux = ux
        self.udx = udx
        # How far each written frequency estimate may stray with the rounding of
        # its inputs; infinite where it may even come out NaN or not be written.
        # Only the frequency array (never the sound) depends on these.
        self.spread = np.zeros(len(ux), f32)

    @staticmethod
    def lobe(distance):
        distance = f32(distance)
        if distance == 0:
            return f32(1)
        squared = f32(distance * distance)
        edge = f32(f32(1) - squared)
        if edge == 0:
            return f32(0.5)
        if math.isinf(squared):
            return f32(0)
        angle = f32(PI * distance)
        sine = f32(math.sin(float(angle)))
        denominator = f32(f32(TWO_PI * distance) * edge)
        return f32(f32(2) * f32(sine / denominator))

    def estimate(self, x, dx, k):
        if x[k] == 0:
            x[k] = SILENT
        ratio = f32(dx[k] / x[k])
        r = f32(ratio / TWICE_RATE)
        y = f32(math.asin(float(r))) if r <= 1 else f32(math.nan)
        return f32(y * RATE_OVER_PI)

    def estimate_spread(self, x, dx, k):
        """How far the estimate can move with its inputs' rounding (double)."""
        def freq(xv, dv):
            r = dv / xv / 88200.0
            return math.asin(r) * 44100.0 / math.pi if r <= 1 else math.nan
        xk, dk = float(x[k]), float(dx[k])
        low = freq(xk + self.ux[k], max(dk - self.udx[k], 0.0))
        high = freq(max(xk - self.ux[k], 1e-30), dk + self.udx[k])
        if math.isnan(high) and not math.isnan(low):
            return math.inf  # the arcsine's edge is within reach
        if math.isnan(low):
            return 0.0
        return abs(high - low) + 1e-3

    def amplitude(self, f, x, k):
        position = f32(f * self.bins_per_hertz)
        distance = f32(position - f32(math.trunc(float(position))))
        if distance > f32(0.5):
            distance = f32(f32(1) - distance)
        a = f32(x[k] / self.lobe(distance))
        return a

    def lobe_amplitude(self, f, a, j):
        distance = f32(abs(float(f) * float(self.bins_per_hertz) - float(j)))
        return f32(abs(f32(self.lobe(distance) * a)))

    def pick(self, x, dx, amplitudes, frequencies):
        bins = x.size
        for k in range(2, bins - 2):
            peak = x[k]
            others = (k - 1, k + 1, k + 2, k - 2)
            # The test is an "and" of four comparisons: it is settled by any one that
            # is clearly false, or else needs all four clearly true.
            gaps = [(float(peak) - float(x[j])) / (self.ux[k] + self.ux[j]) for j in others]
            if min(gaps) < SAFETY and not any(g <= -SAFETY for g in gaps):
                self.margins.fragile.add(k)
            if not all(peak > x[j] for j in others):
                continue
            f = self.estimate(x, dx, k)
            centre = f32(f32(k) * self.bin_width)
            lo = f32(centre - self.half_bin_width)
            hi = f32(centre + self.half_bin_width)
            spread = self.estimate_spread(x, dx, k)
            if spread == math.inf or (not math.isnan(float(f)) and
                                      min(abs(float(f) - float(lo)),
                                          abs(float(f) - float(hi))) < SAFETY * spread):
                self.margins.fragile.add(k)
            if not (lo < f < hi):
                continue
            for j in (k - 2, k - 1, k + 1, k + 2):
                frequencies[j] = self.estimate(x, dx, j)
                self.spread[j] = self.estimate_spread(x, dx, j)
            frequencies[k] = f
            self.spread[k] = spread
            a = self.amplitude(f, x, k)
            # The amplitude moves with the estimate through the lobe.
            # It can move no further than the lobe's range, 1 down to 0.8488.
            ua = float(a) * min(2e-7 + 0.2 * spread * float(self.bins_per_hertz), 0.18) + self.ux[k]
            self.margins.compare([a], self.d, ua, f"amplitude {k}")
            a = f32(0) if a < self.d else a
            amplitudes[k] = a
            for j in (k - 1, k + 1, k - 2, k + 2):
                r = self.lobe_amplitude(f, a, j)
                self.margins.compare([r], self.d, ua + 1e-5 * float(a), f"lobe {j}")
                amplitudes[j] = f32(0) if r < self.d else r
        self.settle_fragile(x, amplitudes)
        return amplitudes, frequencies

    def settle_fragile(self, x, amplitudes):
        """A peak-search decision too close to call matters to the sound only if
        the peak could reach D, or if its bins could overwrite a kept peak's."""
        bins = x.size
        for k in sorted(self.margins.fragile):
            could_reach_d = float(x[k]) / 0.8488 >= 0.999 * float(self.d)
            near_kept = any(amplitudes[j] != 0 for j in range(max(0, k - 4), min(bins, k + 5)))
            if could_reach_d or near_kept:
                self.margins.note(0.0, f"peak search at bin {k}")
            self.spread[max(0, k - 2):min(bins, k + 3)] = math.inf
        self.margins.fragile.clear()


def combined(frame, derivative, case, d, s, margins, values=None):
    n = frame.size
    window = hann_window(n)
    if case["window"] in (2, 4):
        frame = (frame * window).astype(f32)
        derivative = (derivative * window).astype(f32)
    _, ts = level_thresholds(frame, d, s, case["level"], "combined")
    x, phase = forward(frame)
    dx, _ = forward(derivative)
    bins = x.size
    model = PeakModel(n, d, margins, spectral_uncertainty(x), spectral_uncertainty(dx))
    a, f = model.pick(x, dx, np.zeros(bins, f32), np.zeros(bins, f32))
    if values is not None:
        # Every amplitude the model compares with D, before any is removed.
        free = PeakModel(n, 0.0, Margins(), model.ux, model.udx)
        x0, _ = forward(frame)
        a0, _ = free.pick(x0, dx, np.zeros(bins, f32), np.zeros(bins, f32))
        values["amplitudes"] = a0[a0 > 0]
    residual = (x - a).astype(f32)
    det = inverse(a, phase, n)
    sto = inverse(residual, phase, n)
    transform = Wavelet(*case["wavelet"])
    c = transform.decompose(sto)
    if values is not None:
        values["coefficients"] = np.abs(c)
    # The residual carries the model's own rounding into every coefficient.
    margins.compare(np.abs(c), ts, coefficient_uncertainty(c, 2e-5) + 1e-6 * float(ts),
                    "residual coefficient")
    c = np.where(np.abs(c) < ts, f32(0), shrink(c, ts)).astype(f32)
    sto = transform.reconstruct(c)
    out = mix(frame, det, sto, case["gains"])
    if case["window"] in (3, 4):
        out = (out * window).astype(f32)
    return out, f32(0), ts, {"magnitude": residual, "model": a, "frequency": f,
                             "frequency_spread": model.spread,
                             "coefficient": c, "windowed_derivative": derivative}


# ---------------------------------------------------------------- cases


def make_frame(n, method, seed):
    rng = np.random.default_rng(seed)
    t = np.arange(-1, n)
    if method == "combined":
        # Sinusoids near bin centres, so that even unwindowed frames are nearly
        # periodic and their peaks pass the estimate's test, over a low-passed
        # noise floor. High frequencies are kept weak: the derivative's spectrum
        # grows with frequency, and its rounding is shared by every bin, which
        # would make the estimates of the low bins too uncertain to compare.
        signal = np.convolve(rng.normal(0.0, 0.1, n + 4), np.full(4, 0.25), "valid")
        count, amplitudes, top = 5, (0.3, 0.6), 6000.0
    else:
        signal = rng.uniform(-0.5, 0.5, n + 1)
        count, amplitudes, top = 3, (0.1, 0.4), 15000.0
    for _ in range(count):
        hz = rng.uniform(200.0, top)
        if method == "combined":
            hz = (round(hz * n / 44100.0) + rng.uniform(-0.2, 0.2)) * 44100.0 / n
        signal += rng.uniform(*amplitudes) * np.sin(2 * math.pi * hz * t / 44100.0 +
                                                  rng.uniform(0, 2 * math.pi))
    samples = signal.astype(f32)
    # The scheduler's derivative: the first difference times the fixed rate.
    derivative = ((samples[1:] - samples[:-1]).astype(f32) * RATE).astype(f32)
    return samples[1:], derivative


def run_case(n, case):
    method = case["method"]
    for attempt in range(ATTEMPTS):
        frame, derivative = make_frame(n, method, case["seed"] * 1000 + attempt)
        windowed = frame
        if case["window"] in (2, 4):
            windowed = (frame * hann_window(n)).astype(f32)
        if method == "fourier":
            magnitudes, below_max = fourier_values(frame, case)
            td_target = gap_near(magnitudes, case["dq"])
            ts_target = (gap_near(below_max, 1.0 - case["sq"]) if case["shape"] == 0
                         else gap_near(magnitudes, case["sq"]))
        elif method == "wavelet":
            sizes, below_max = wavelet_values(frame, case)
            td_target = gap_near(sizes, case["dq"])
            ts_target = (gap_near(below_max, 1.0 - case["sq"]) if case["shape"] == 0
                         else gap_near(sizes, case["sq"]))
        if method in ("fourier", "wavelet"):
            d = setting_for(td_target, windowed, case["level"], method, "d", f32(1))
            s = setting_for(ts_target, windowed, case["level"], method, "s", d)
            margins = Margins()
            runner = fourier if method == "fourier" else wavelet
            out, td, ts, buffers = runner(frame, case, d, s, margins)
        else:
            values = {}
            combined(frame, derivative, case, f32(0), f32(1), Margins(), values)
            # D goes into the widest gap (by ratio) in the upper half of the
            # amplitudes, between the noise floor's peaks and the sinusoids; dq
            # is not used. Inside the noise floor the search's close calls would
            # decide what is kept.
            d = separating_gap(values["amplitudes"])
            values = {}
            combined(frame, derivative, case, d, f32(1), Margins(), values)
            s = setting_for(gap_near(values["coefficients"], case["sq"]), windowed,
                            case["level"], "combined", "s", d)
            margins = Margins()
            out, td, ts, buffers = combined(frame, derivative, case, d, s, margins)
        if margins.worst >= SAFETY:
            buffers["frame"] = frame
            buffers["derivative"] = derivative
            buffers["output"] = out
            return d, s, td, ts, margins.worst, buffers
    raise RuntimeError(f"case {case['id']}: no well-separated frame; closest: {margins.where}")


def parse(line):
    fields = line.split()
    return {
        "id": fields[0],
        "method": fields[1],
        "shape": float(fields[2]),
        "level": int(fields[3]) != 0,
        "window": int(fields[4]),
        "gains": tuple(float(v) for v in fields[5:8]),
        "wavelet": tuple(int(v) for v in fields[8:12]),
        "seed": int(fields[12]),
        "dq": float(fields[13]),
        "sq": float(fields[14]),
    }


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = Path(sys.argv[1])
    lines = (folder / "request.txt").read_text().split("\n")
    n = int(lines[0])
    failed = False
    for line in lines[1:]:
        if not line.strip():
            continue
        case = parse(line)
        try:
            d, s, td, ts, margin, buffers = run_case(n, case)
        except (RuntimeError, ValueError) as error:
            print(error, file=sys.stderr)
            failed = True
            continue
        with open(folder / f"{case['id']}.settings", "w") as out:
            out.write(" ".join(float(v).hex() for v in (d, s, td, ts)) + f" {margin:.3g}\n")
        for name, values in buffers.items():
            np.asarray(values, dtype="<f4").tofile(folder / f"{case['id']}.{name}.f32")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
