"""The LV2 bundle in the hosts users have: lilv's tools and Debian's ffmpeg.

- The bundle validates: every Turtle file parses (serdi) and keeps the LV2
  schemas (lv2_validate), lv2ls lists both
  effects, lv2info shows every port, the latency port and the presets.
- lv2apply renders through each effect: with frame-preserving settings the
  output is the input one frame late; with each method and a windowed overlap
  mode it is tovrask-render's output through the VST 2 library for the same
  settings, sample for sample. Neither lv2apply nor ffmpeg compensates the
  latency, so the tool renders with --no-latency-compensation.
- ffmpeg's lv2 filter gives the same samples as lv2apply. The two hosts run
  the effect in different block sizes (lv2apply one sample per call, ffmpeg a
  decoded packet per call); the effect's output does not depend on them.
- The bundle's presets are the tool's presets: the same names, and lv2apply
  with a preset's port values gives tovrask-render --preset's samples.
- `cmake --install` puts the bundle in PREFIX/lib/lv2, where lilv finds it.
- Unknown plug-in URIs and unknown port symbols fail with an error.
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
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
from wav_files import read_wav, test_signal, write_wav  # noqa: E402

ARGS = None
WORK = None
FRAMES = (4096, 1024)
SIGNAL = test_signal(2 * 44100 + 777, 2)
FFT_ORDER = {4096: 12, 1024: 10}


def uri(frame):
    return f"urn:tovrask:{frame}"


def ratio_shape(v):
    """The shaping ratio a normalised Ratio value gives, rounded as the effect rounds."""
    s = np.float32(float(np.float32(v)) + 0.99)
    t = np.float32(s * s)
    return float(np.float32(t * t))


def number(value):
    # The shortest text that reads back as the same 32-bit value.
    return repr(float(np.float32(value)))


# The same settings for both front ends: normalised values by index for the
# VST 2 library, port values by symbol for the LV2 effect.
def method_cases(frame):
    return {
        "Combined (2) both": (
            {0: 0.3, 1: 0.3, 4: 1.0, 9: 0.25, 11: 0.49},
            {"d_threshold": 0.3, "s_threshold": 0.3, "deterministic": 0, "method": 0, "overlap": 3}),
        "Fourier (4) ip": (
            {0: 0.3, 1: 0.3, 5: 1.0, 9: 0.5, 11: 0.65},
            {"d_threshold": 0.3, "s_threshold": 0.3, "stochastic": 0, "method": 1, "overlap": 4}),
        "Wavelet (2) op, Daub 4, ratio, levels": (
            {0: 0.2, 1: 0.4, 2: 0.5, 4: 1.0, 5: 0.5, 6: 0.5, 7: 0.5, 8: 0.0, 9: 0.75, 10: 0.835,
             11: 0.33, 12: 0.4},
            {"d_threshold": 0.2, "s_threshold": 0.4, "thresh_mult": 2.5, "deterministic": 0,
             "stochastic": -6.0205999, "scale": FFT_ORDER[frame] // 2, "ratio": ratio_shape(0.5),
             "level_sense": 0, "method": 2, "wavelet": 1, "overlap": 2, "param_1": 4}),
    }


KEEP = ({3: 1.0}, {"original": 0})


def run(words, lv2_path=None, **kwargs):
    return subprocess.run(words, capture_output=True, text=True, timeout=300,
                          env={**os.environ, "LV2_PATH": lv2_path or os.path.dirname(ARGS.bundle)},
                          **kwargs)


def input_file():
    path = os.path.join(WORK, "input.wav")
    if not os.path.exists(path):
        write_wav(path, SIGNAL)
    return path


def lv2apply(frame, ports, name="lv2apply.wav"):
    output = os.path.join(WORK, name)
    words = ["lv2apply", "-i", input_file(), "-o", output]
    for symbol, value in ports.items():
        words += ["-c", symbol, number(value)]
    result = run(words + [uri(frame)])
    if result.returncode != 0:
        raise AssertionError(f"lv2apply failed: {result.stderr}")
    return read_wav(output)[0].astype(np.float32)


def ffmpeg_filter(frame, ports):
    controls = "|".join(f"{symbol}={number(value)}" for symbol, value in ports.items())
    text = "lv2=p=" + uri(frame).replace(":", "\\\\:")
    return text + (":c=" + controls if controls else "")


def ffmpeg(frame, ports):
    output = os.path.join(WORK, "ffmpeg.wav")
    result = run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i",
                  input_file(), "-af", ffmpeg_filter(frame, ports), "-c:a", "pcm_f32le", output])
    if result.returncode != 0:
        raise AssertionError(f"ffmpeg failed: {result.stderr}")
    return read_wav(output)[0].astype(np.float32)


def tool_render(frame, values, options=()):
    output = os.path.join(WORK, "tool.wav")
    words = [ARGS.tool, "--no-latency-compensation", *options]
    for index, value in values.items():
        words += ["--set", f"{index}={number(value)}"]
    library = os.path.join(ARGS.plugins, f"Tovrask-{frame}.so")
    subprocess.run(words + [library, input_file(), output], check=True, capture_output=True,
                   timeout=300)
    return read_wav(output)[0].astype(np.float32)


def tool_presets(frame):
    """The names of the tool's presets that suit the frame size."""
    listing = subprocess.run([ARGS.tool, "--list-presets"], check=True, capture_output=True,
                             text=True).stdout
    return [line.split()[0] for line in listing.splitlines() if line.split()[0].endswith(str(frame))]


def bundle_presets(frame):
    """{preset name: {port symbol: value}} as the bundle's Turtle gives them."""
    triples = run(["serdi", "-i", "turtle", "-o", "ntriples",
                   os.path.join(ARGS.bundle, f"presets-{frame}.ttl")]).stdout
    pattern = re.compile(r'(\S+) <([^>]+)> (".*?"(?:\^\^<[^>]+>)?|\S+) \.')
    facts = {}
    for subject, predicate, obj in pattern.findall(triples):
        facts.setdefault(subject, []).append((predicate.rsplit("#", 1)[-1], obj))
    presets = {}
    for subject, pairs in facts.items():
        labels = [o for p, o in pairs if p == "label"]
        if not labels:
            continue
        ports = {}
        for node in (o for p, o in pairs if p == "port"):
            port = dict(facts[node])
            ports[port["symbol"].split('"')[1]] = float(port["value"].split('"')[1])
        presets[labels[0].split('"')[1]] = ports
    return presets


def delayed(samples, frame):
    out = np.zeros_like(samples)
    out[frame:] = samples[:-frame]
    return out


def setUpModule():
    global WORK
    WORK = tempfile.mkdtemp(prefix="lv2-hosts-")


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


class Bundle(unittest.TestCase):
    def test_every_turtle_file_parses(self):
        files = sorted(f for f in os.listdir(ARGS.bundle) if f.endswith(".ttl"))
        self.assertIn("manifest.ttl", files)
        for name in files:
            with self.subTest(file=name):
                result = run(["serdi", "-i", "turtle", "-o", "ntriples",
                              os.path.join(ARGS.bundle, name)])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")

    def test_the_description_keeps_the_lv2_schemas(self):
        # lv2_validate (lv2-dev, with sord_validate from sordi) checks every
        # property against the LV2 vocabularies: types, ranges, cardinalities.
        files = [os.path.join(ARGS.bundle, f) for f in sorted(os.listdir(ARGS.bundle))
                 if f.endswith(".ttl")]
        result = run(["lv2_validate", *files])
        self.assertIn("Found 0 errors", result.stdout + result.stderr, result.stdout + result.stderr)

    def test_lv2ls_lists_both_effects(self):
        result = run(["lv2ls"])
        self.assertEqual(sorted(result.stdout.split()), sorted(uri(f) for f in FRAMES))

    def test_lv2info_shows_every_port(self):
        for frame in FRAMES:
            with self.subTest(frame=frame):
                info = run(["lv2info", uri(frame)]).stdout
                self.assertIn(f"Name:              Tovrask-{frame}", info)
                self.assertIn("Has latency:       yes, reported by port 14", info)
                symbols = re.findall(r"Symbol:\s+(\S+)", info)
                self.assertEqual(symbols, [
                    "d_threshold", "s_threshold", "thresh_mult", "original", "deterministic",
                    "stochastic", "scale", "ratio", "level_sense", "method", "wavelet", "overlap",
                    "param_1", "param_2", "latency", "in_l", "in_r", "out_l", "out_r"])
                for label in ("Combined", "Fourier", "Wavelet", "Haar", "SplneD", "(4) both",
                              "Shift", "Hard", "-inf"):
                    self.assertIn(f'= "{label}"', info)
                self.assertRegex(info, rf"Symbol:\s+scale\s+Name:\s+Scale\s+Minimum:\s+1\.0+\s+"
                                       rf"Maximum:\s+{FFT_ORDER[frame]}\.0+")
                listed = re.search(r"Presets:(.*?)\n\n", info, re.S).group(1).split()
                self.assertEqual(sorted(listed), sorted(tool_presets(frame)))

    def test_cmake_install_puts_the_bundle_in_lib_lv2(self):
        prefix = os.path.join(WORK, "prefix")
        result = run(["cmake", "--install", ARGS.build, "--prefix", prefix, "--component", "lv2"])
        self.assertEqual(result.returncode, 0, result.stderr)
        installed = os.path.join(prefix, "lib", "lv2")
        self.assertEqual(sorted(os.listdir(os.path.join(installed, "tovrask.lv2"))),
                         sorted(os.listdir(ARGS.bundle)))
        listed = run(["lv2ls"], lv2_path=installed).stdout.split()
        self.assertEqual(sorted(listed), sorted(uri(f) for f in FRAMES))
        output = os.path.join(WORK, "installed.wav")
        result = run(["lv2apply", "-i", input_file(), "-o", output, "-c", "original", "0",
                      uri(1024)], lv2_path=installed)
        self.assertEqual(result.returncode, 0, result.stderr)
        np.testing.assert_array_equal(read_wav(output)[0].astype(np.float32), delayed(SIGNAL, 1024))

    def test_unknown_uris_and_ports_are_errors(self):
        self.assertNotEqual(run(["lv2info", "urn:tovrask:2048"]).returncode, 0)
        result = run(["lv2apply", "-i", input_file(), "-o", os.path.join(WORK, "x.wav"),
                      "urn:tovrask:2048"])
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not found", result.stderr)
        result = run(["lv2apply", "-i", input_file(), "-o", os.path.join(WORK, "x.wav"),
                      "-c", "no_such_port", "1", uri(1024)])
        self.assertNotEqual(result.returncode, 0)
        with self.assertRaises(AssertionError):
            ffmpeg(2048, {})


class Lv2apply(unittest.TestCase):
    def test_frame_preserving_settings_delay_by_the_frame(self):
        for frame in FRAMES:
            with self.subTest(frame=frame):
                rendered = lv2apply(frame, KEEP[1])
                np.testing.assert_array_equal(rendered, delayed(SIGNAL, frame))
                np.testing.assert_array_equal(rendered, tool_render(frame, KEEP[0]))

    def test_each_method_gives_the_vst2_librarys_samples(self):
        for frame in FRAMES:
            for name, (values, ports) in method_cases(frame).items():
                with self.subTest(frame=frame, case=name):
                    rendered = lv2apply(frame, ports)
                    self.assertGreater(np.abs(rendered).max(), 1e-3, "the output is silent")
                    np.testing.assert_array_equal(rendered, tool_render(frame, values))


    def test_the_bundles_presets_give_the_tools_presets_samples(self):
        for frame in FRAMES:
            presets = bundle_presets(frame)
            self.assertEqual(sorted(presets), sorted(tool_presets(frame)))
            for name, ports in presets.items():
                with self.subTest(frame=frame, preset=name):
                    self.assertEqual(len(ports), 14)
                    rendered = lv2apply(frame, ports)
                    self.assertGreater(np.abs(rendered).max(), 1e-3, "the output is silent")
                    np.testing.assert_array_equal(rendered, tool_render(frame, {}, ["--preset", name]))


class Ffmpeg(unittest.TestCase):
    def test_the_lv2_filter_gives_the_same_samples(self):
        if shutil.which("ffmpeg") is None:
            self.fail("ffmpeg is not installed; scripts/setup.sh installs it")
        for frame in FRAMES:
            cases = {"frame-preserving": KEEP, **method_cases(frame)}
            for name, (values, ports) in cases.items():
                with self.subTest(frame=frame, case=name):
                    filtered = ffmpeg(frame, ports)
                    self.assertEqual(filtered.shape, SIGNAL.shape)
                    np.testing.assert_array_equal(filtered, tool_render(frame, values))
            np.testing.assert_array_equal(ffmpeg(frame, KEEP[1]), delayed(SIGNAL, frame))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True, help="the built tovrask.lv2 folder")
    parser.add_argument("--tool", required=True, help="tovrask-render")
    parser.add_argument("--plugins", required=True, help="the folder of the VST 2 libraries")
    parser.add_argument("--build", required=True, help="the build folder, to install from")
    ARGS, rest = parser.parse_known_args()
    ARGS.bundle = os.path.abspath(ARGS.bundle)
    for tool in ("serdi", "lv2ls", "lv2info", "lv2apply", "lv2_validate", "sord_validate"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed; scripts/setup.sh installs it", file=sys.stderr)
            sys.exit(1)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
