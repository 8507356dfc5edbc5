"""Mixtures whose tonal and noise parts are known, for scoring splits.

Each mixture is (name, tonal, noise): mono float32 arrays at 44100 Hz whose
sum is what a splitter gets. Synthetic parts are generated from a fixed seed;
recorded parts come from the Debian package sonic-pi-samples (CC0).
"""
import os
import subprocess

import numpy as np

RATE = 44100
SAMPLES = "/usr/share/sonic-pi/samples"


def pink_noise(frames, rng):
    """Noise with a 1/f power spectrum (the spectrum's magnitudes ~ 1/sqrt(f))."""
    spectrum = np.fft.rfft(rng.standard_normal(frames))
    f = np.fft.rfftfreq(frames, 1.0 / RATE)
    spectrum[1:] /= np.sqrt(f[1:] / f[1])
    spectrum[0] = 0.0
    noise = np.fft.irfft(spectrum, frames)
    return noise / np.sqrt(np.mean(noise ** 2))


def harmonic_note(frames, start, length, pitch, rng, vibrato=True, decay=1.2):
    """A note of eight partials (1/k amplitudes) with vibrato and a decay."""
    t = np.arange(length) / RATE
    rate = 5.0 + rng.uniform(-0.5, 0.5)
    depth = 0.006 if vibrato else 0.0
    frequency = pitch * (1.0 + depth * np.sin(2 * np.pi * rate * t))
    phase = 2 * np.pi * np.cumsum(frequency) / RATE
    envelope = np.minimum(t / 0.01, 1.0) * (np.exp(-t / decay) if decay else 1.0)
    note = sum(np.sin(k * phase + rng.uniform(0, 2 * np.pi)) / k for k in range(1, 9)
               if k * pitch < 0.45 * RATE)
    out = np.zeros(frames)
    end = min(frames, start + length)
    out[start:end] = (envelope * note)[: end - start]
    return out


def rms(x):
    return float(np.sqrt(np.mean(np.square(x, dtype=np.float64))))


def at_level(part, reference, decibels):
    """`part` scaled to `decibels` relative to the level of `reference`."""
    return part * (rms(reference) / max(rms(part), 1e-12) * 10 ** (decibels / 20))


def tones_with_vibrato(seconds, rng):
    frames = int(seconds * RATE)
    tonal = np.zeros(frames)
    pitches = [220.0, 277.2, 329.6, 440.0, 246.9, 392.0]
    for i, pitch in enumerate(pitches):
        start = int(i * 0.6 * RATE * seconds / 4)
        tonal += harmonic_note(frames, start, int(1.8 * RATE), pitch, rng)
    return tonal


def chord_with_bursts(seconds, rng):
    frames = int(seconds * RATE)
    tonal = sum(harmonic_note(frames, 0, frames, p, rng, vibrato=False, decay=None)
                for p in (261.6, 329.6, 392.0))
    noise = np.zeros(frames)
    burst = int(0.1 * RATE)
    for start in range(int(0.25 * RATE), frames - burst, int(0.5 * RATE)):
        noise[start:start + burst] = rng.standard_normal(burst) * np.hanning(burst)
    return tonal, noise


def recording(name, seconds):
    """A sample file as mono float64, cut or looped to `seconds`."""
    path = os.path.join(SAMPLES, name + ".flac")
    raw = subprocess.run(["sox", path, "-t", "f32", "-c", "1", "-r", str(RATE), "-"],
                         capture_output=True, check=True).stdout
    x = np.frombuffer(raw, dtype=np.float32).astype(np.float64)
    frames = int(seconds * RATE)
    return np.resize(x, frames) if len(x) < frames else x[:frames]


def mixtures(quick=False):
    """The scoring set; `quick` keeps one short mixture of each kind."""
    rng = np.random.default_rng(20261212)
    seconds = 2.0 if quick else 5.0
    out = []
    tones = tones_with_vibrato(seconds, rng)
    levels = (0,) if quick else (-10, 0, 10)
    for decibels in levels:
        noise = at_level(pink_noise(len(tones), rng), tones, decibels)
        out.append((f"tones + pink noise {decibels:+d} dB", tones, noise))
    tonal, noise = chord_with_bursts(seconds, rng)
    out.append(("chord + noise bursts", tonal, at_level(noise, tonal, 0)))
    if not quick:
        guitar = recording("guit_em9", seconds)
        out.append(("guitar + cymbal (recorded)", guitar,
                    at_level(recording("drum_cymbal_open", seconds), guitar, -6)))
        hum = recording("ambi_glass_hum", seconds)
        out.append(("glass hum + sauna (recorded)", hum,
                    at_level(recording("ambi_sauna", seconds), hum, 0)))
    # A common peak level, well inside full scale.
    scaled = []
    for name, tonal, noise in out:
        peak = np.max(np.abs(tonal + noise))
        scaled.append((name, (0.5 * tonal / peak).astype(np.float32),
                       (0.5 * noise / peak).astype(np.float32)))
    return scaled
