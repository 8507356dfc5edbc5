"""The host hears what the command line renders: the same input and settings
through Tovrask inside Ardour 7 (headless) and through tovrask-render.

- Settings that keep every frame as it was (Original 1, the other gains 0,
  overlap off): the two outputs are the same samples, and both are the input.
- Each method with a windowed overlap mode, deterministic and stochastic part
  alone: the two agree in level within LEVEL_TOLERANCE_DB and in octave-band
  spectrum within BAND_TOLERANCE_DB.

Why those tolerances. The outputs need not be identical: the plug-in's frame
grid starts when it is created, and Ardour runs two to three seconds of
silence through it before its export begins, so Ardour's frames may fall on
other samples than the tool's. Moving the grid changes which samples share a
frame, and so which transform values cross a threshold, but not the sound's
make-up. Measured over the tool's own renders with the grid moved by 333 to
3001 samples (pre-roll), for all three methods, both parts, overlaps "(2)
both" and "(4) ip" and both frame sizes, the level moved by at most 0.1 dB
and an octave band (of those within 30 dB of the strongest) by at most
1.7 dB. The tolerances are about five and about two times those figures,
while the wrong method's stochastic part misses by 3 dB in level and 6 dB in
some band, or far more. Every run checks both sides of that again: a grid
moved by 1000 samples stays within the tolerances, and the other method's
render does not.

The fixture plug-in (a delay that reports 300 samples of latency, not a
multiple of the block size) shows that both hosts compensate latency alike,
and a session whose plug-in library disappears must fail loudly rather than
export Ardour's pass-through stub.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from ardour_render import ArdourError, ArdourHost  # noqa: E402
from wav_files import read_wav, test_signal, write_wav  # noqa: E402

LEVEL_TOLERANCE_DB = 0.5
BAND_TOLERANCE_DB = 3.0
BAND_FLOOR_DB = 30.0
SHIFTED_PREROLL = 1000

# Tovrask's parameter indices.
D_THRESHOLD, S_THRESHOLD, ORIGINAL, DETERMINISTIC, STOCHASTIC, METHOD, OVERLAP = 0, 1, 3, 4, 5, 9, 11
METHODS = {"Combined": 0.25, "Fourier": 0.5, "Wavelet": 0.75}
OVERLAPS = {"off": 0.0, "(2) ip": 0.19, "(2) op": 0.33, "(2) both": 0.49, "(4) ip": 0.65}
# A windowed overlap mode for each method.
METHOD_OVERLAPS = {"Combined": "(2) both", "Fourier": "(4) ip", "Wavelet": "(2) op"}

ARGS = None
HOST = None
WORK = None
SIGNAL = test_signal(3 * 44100, 2)


def log(text):
    print(text, file=sys.stderr, flush=True)


def tool_render(library, settings, preroll=0):
    """tovrask-render with the same settings, in the same order."""
    source = os.path.join(WORK, "input.wav")
    if not os.path.exists(source):
        write_wav(source, SIGNAL)
    output = os.path.join(WORK, "tool.wav")
    words = [ARGS.tool]
    for index, value in settings:
        words += ["--set", f"{index}={float(np.float32(value))!r}"]
    words += ["--preroll", str(preroll), library, source, output]
    subprocess.run(words, check=True, capture_output=True, timeout=120)
    return read_wav(output)[0]


def tool_values(library, settings):
    """The parameter values tovrask-render's --list shows after the settings."""
    words = [ARGS.tool, "--list"]
    for index, value in settings:
        words += ["--set", f"{index}={float(np.float32(value))!r}"]
    listing = subprocess.run(words + [library], check=True, capture_output=True, text=True).stdout
    # index, name (which may hold spaces), value with six decimals, text, label
    return [float(re.match(r"\s*\d+\s+.*?\s(-?\d+\.\d{6})(\s|$)", line).group(1))
            for line in listing.splitlines()[2:]]


def level_db(samples):
    return 20 * np.log10(np.sqrt(np.mean(np.square(samples, dtype=np.float64))) + 1e-30)


def octave_bands_db(samples, rate=44100):
    """Energy per octave band, 62.5 Hz to 16 kHz, of both channels together."""
    size, hop = 2048, 1024
    window = np.hanning(size)
    power = np.zeros(size // 2 + 1)
    for channel in samples.T:
        for start in range(0, len(channel) - size, hop):
            power += np.abs(np.fft.rfft(window * channel[start:start + size])) ** 2
    freqs = np.fft.rfftfreq(size, 1 / rate)
    edges = 62.5 * 2.0 ** np.arange(0, 10)
    return np.array([10 * np.log10(power[(freqs >= lo) & (freqs < hi)].sum() + 1e-30)
                     for lo, hi in zip(edges[:-1], edges[1:])])


def deviation(reference, other):
    """(level difference, largest band difference) in dB, over the bands
    within BAND_FLOOR_DB of the reference's strongest."""
    bands_ref, bands_other = octave_bands_db(reference), octave_bands_db(other)
    strong = bands_ref > bands_ref.max() - BAND_FLOOR_DB
    return (abs(level_db(reference) - level_db(other)),
            float(np.abs(bands_ref[strong] - bands_other[strong]).max()))


def within(dev):
    return dev[0] <= LEVEL_TOLERANCE_DB and dev[1] <= BAND_TOLERANCE_DB


def full_settings(method, overlap, part):
    """Every parameter that matters, in index order, as a host restores them."""
    return [(D_THRESHOLD, 0.3), (S_THRESHOLD, 0.3), (ORIGINAL, 0.0),
            (DETERMINISTIC, 1.0 if part == "deterministic" else 0.0),
            (STOCHASTIC, 1.0 if part == "stochastic" else 0.0),
            (METHOD, METHODS[method]), (OVERLAP, OVERLAPS[overlap])]


def setUpModule():
    global HOST, WORK
    WORK = tempfile.mkdtemp(prefix="ardour-matches-render-")
    HOST = ArdourHost(os.path.join(WORK, "ardour"), log=log)


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


class LatencyAndLoading(unittest.TestCase):
    def test_a_delaying_fixture_lines_up_in_both_hosts(self):
        library = os.path.join(ARGS.fixtures, "fixture_gain_delay.so")
        name = HOST.add_plugin(library)
        settings = [(0, 0.5), (3, 1.0)]  # Original 0.5, Polarity inverted
        exported, _ = HOST.render(name, SIGNAL, settings, expect_sound=True)
        rendered = tool_render(library, settings)
        np.testing.assert_array_equal(exported, rendered)
        np.testing.assert_array_equal(exported, -0.5 * SIGNAL)

    def test_a_session_whose_plugin_is_gone_fails_loudly(self):
        # A set-up of its own: no other library may stand in for the lost one.
        host = ArdourHost(os.path.join(WORK, "ardour-lost-plugin"), log=log)
        library = os.path.join(ARGS.fixtures, "fixture_gain_delay.so")
        name = host.add_plugin(library)
        with self.assertRaises(ArdourError) as raised:
            host.render(name, SIGNAL[:44100], [], before_export=lambda: host.remove_plugin(library))
        self.assertIn("not on the track", str(raised.exception))


class Tovrask(unittest.TestCase):
    def check_library(self, frame):
        library = os.path.join(ARGS.plugins, f"Tovrask-{frame}.so")
        name = HOST.add_plugin(library)

        # Frame-preserving settings: the same samples, and the input itself.
        keep = [(ORIGINAL, 1.0), (DETERMINISTIC, 0.0), (STOCHASTIC, 0.0), (OVERLAP, 0.0)]
        exported, values = HOST.render(name, SIGNAL, keep, expect_sound=True)
        np.testing.assert_allclose(values, tool_values(library, keep), rtol=0, atol=1e-6)
        np.testing.assert_array_equal(exported, tool_render(library, keep))
        np.testing.assert_array_equal(exported, SIGNAL)

        for method, overlap in METHOD_OVERLAPS.items():
            for part in ("deterministic", "stochastic"):
                with self.subTest(frame=frame, method=method, overlap=overlap, part=part):
                    settings = full_settings(method, overlap, part)
                    exported, values = HOST.render(name, SIGNAL, settings, expect_sound=True)
                    np.testing.assert_allclose(values, tool_values(library, settings), rtol=0, atol=1e-6)
                    rendered = tool_render(library, settings)
                    dev = deviation(rendered, exported)
                    shifted = deviation(rendered, tool_render(library, settings, SHIFTED_PREROLL))
                    other = dict(METHODS)
                    other.pop(method)
                    wrong = [deviation(rendered, tool_render(
                        library, full_settings(m, overlap, part))) for m in other]
                    log(f"Tovrask-{frame} {method} {overlap} {part}: level "
                        f"{level_db(rendered):.1f} dB; Ardour differs by {dev[0]:.3f} dB, bands "
                        f"{dev[1]:.2f} dB (largest sample difference "
                        f"{np.abs(rendered - exported).max():.2g}); grid moved: {shifted[0]:.3f} dB, "
                        f"{shifted[1]:.2f} dB; other methods: "
                        + ", ".join(f"{w[0]:.2f} dB, {w[1]:.2f} dB" for w in wrong))
                    self.assertGreater(level_db(rendered), -80.0, "the part is silent")
                    self.assertTrue(within(dev), f"Ardour and the tool differ: {dev}")
                    self.assertTrue(within(shifted), f"a moved frame grid exceeds the tolerance: {shifted}")
                    if part == "stochastic":
                        self.assertFalse(all(within(w) for w in wrong),
                                         "the tolerance cannot tell the methods apart")

    def test_long_frames(self):
        self.check_library(4096)

    def test_short_frames(self):
        self.check_library(1024)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--fixtures", required=True)
    ARGS, rest = parser.parse_known_args()
    if shutil.which("ardour7-lua") is None:
        print("Ardour 7 is not installed (ardour7-lua); scripts/setup.sh installs it", file=sys.stderr)
        sys.exit(1)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
