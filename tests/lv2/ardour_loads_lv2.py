"""Ardour 7, headless, loads the LV2 effect natively by its URI and exports
what tovrask-render gives through the VST 2 library, as the VST 2 comparison
(tests/tools/ardour_matches_render.py) checks it:

- frame-preserving settings: the export is the input, sample for sample (Ardour
  compensates the latency the LV2 port reports);
- each method with a windowed overlap mode, the stochastic part alone: the
  export agrees with the tool's render in level and octave bands within that
  comparison's tolerances (Ardour's frame grid starts during its pre-roll, so
  the frames may fall on other samples than the tool's).

To keep the run short, the long frames are checked with every method and the
short frames with one; the port conversions themselves are checked sample for
sample by lv2_hosts_test.py.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from ardour_matches_render import deviation, level_db, within  # noqa: E402
from ardour_render import ArdourHost  # noqa: E402
from wav_files import read_wav, test_signal, write_wav  # noqa: E402

ARGS = None
WORK = None
HOST = None
SIGNAL = test_signal(3 * 44100, 2)

# Port values by index (ports 0-13 are the parameters), and the tool's
# normalised values for the same settings.
FLOOR_DB = -90.0
METHOD_ROWS = {"Combined": 0, "Fourier": 1, "Wavelet": 2}
METHOD_VALUES = {"Combined": 0.25, "Fourier": 0.5, "Wavelet": 0.75}
OVERLAP_ROWS = {"(2) both": 3, "(4) ip": 4, "(2) op": 2}
OVERLAP_VALUES = {"(2) both": 0.49, "(4) ip": 0.65, "(2) op": 0.33}
CHECKED = {4096: {"Combined": "(2) both", "Fourier": "(4) ip", "Wavelet": "(2) op"},
           1024: {"Fourier": "(4) ip"}}


def log(text):
    print(text, file=sys.stderr, flush=True)


def stochastic_part(method, overlap):
    ports = [(0, 0.3), (1, 0.3), (3, FLOOR_DB), (4, FLOOR_DB), (5, 0.0),
             (9, METHOD_ROWS[method]), (11, OVERLAP_ROWS[overlap])]
    values = [(0, 0.3), (1, 0.3), (3, 0.0), (4, 0.0), (5, 1.0),
              (9, METHOD_VALUES[method]), (11, OVERLAP_VALUES[overlap])]
    return ports, values


def tool_render(frame, values):
    source = os.path.join(WORK, "input.wav")
    if not os.path.exists(source):
        write_wav(source, SIGNAL)
    output = os.path.join(WORK, "tool.wav")
    words = [ARGS.tool]
    for index, value in values:
        words += ["--set", f"{index}={float(np.float32(value))!r}"]
    library = os.path.join(ARGS.plugins, f"Tovrask-{frame}.so")
    subprocess.run(words + [library, source, output], check=True, capture_output=True, timeout=120)
    return read_wav(output)[0]


def export(frame, ports):
    exported, read_back = HOST.render(f"urn:tovrask:{frame}", SIGNAL, ports, expect_sound=True,
                                      plugin_type="LV2", shown_name=f"Tovrask-{frame}")
    # Ardour holds the port values that were set.
    for index, value in ports:
        assert read_back[index] == np.float32(value), (index, value, read_back[index])
    return exported


def setUpModule():
    global HOST, WORK
    WORK = tempfile.mkdtemp(prefix="ardour-lv2-")
    HOST = ArdourHost(os.path.join(WORK, "ardour"), log=log)
    HOST.add_lv2_bundle(ARGS.bundle)


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


class ArdourLoadsLv2(unittest.TestCase):
    def check(self, frame):
        exported = export(frame, [(3, 0.0)])
        np.testing.assert_array_equal(exported, SIGNAL)
        np.testing.assert_array_equal(exported, tool_render(frame, [(3, 1.0)]))
        for method, overlap in CHECKED[frame].items():
            with self.subTest(frame=frame, method=method, overlap=overlap):
                ports, values = stochastic_part(method, overlap)
                exported = export(frame, ports)
                rendered = tool_render(frame, values)
                dev = deviation(rendered, exported)
                log(f"LV2 Tovrask-{frame} {method} {overlap} stochastic: level "
                    f"{level_db(rendered):.1f} dB; Ardour differs by {dev[0]:.3f} dB, "
                    f"bands {dev[1]:.2f} dB")
                self.assertGreater(level_db(rendered), -80.0, "the part is silent")
                self.assertTrue(within(dev), f"Ardour and the tool differ: {dev}")

    def test_long_frames(self):
        self.check(4096)

    def test_short_frames(self):
        self.check(1024)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--plugins", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.bundle = os.path.abspath(ARGS.bundle)
    if shutil.which("ardour7-lua") is None:
        print("Ardour 7 is not installed (ardour7-lua); scripts/setup.sh installs it", file=sys.stderr)
        sys.exit(1)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
