"""tovrask-render as users run it: exit codes, one-line errors, the files a run
leaves behind, formats, stems and the progress bar."""
import argparse
import glob
import json
import os
import pty
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_files import read_wav, test_signal, write_wav  # noqa: E402

ARGS = None
FIXTURE_LATENCY = 300


def fixture(name):
    return os.path.join(ARGS.fixtures, name + ".so")


def tovrask(frame):
    return os.path.join(ARGS.plugins, f"Tovrask-{frame}.so")


def run(*words):
    return subprocess.run([ARGS.tool, *words], capture_output=True, text=True, timeout=120,
                          stdin=subprocess.DEVNULL)


def sound_format(path):
    """(container, encoding, channels, rate) as sox reports them."""
    info = {}
    for line in subprocess.run(["soxi", path], capture_output=True, text=True).stdout.splitlines():
        if ":" in line:
            key, value = line.split(":", 1)
            info[key.strip()] = value.strip()
    return info.get("Sample Encoding"), int(info["Channels"]), int(info["Sample Rate"])


class Scratch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tovrask-render-cli-")
        self.input = self.path("in.wav")
        self.signal = test_signal(6000, 2)
        write_wav(self.input, self.signal)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def assert_no_partial_files(self):
        self.assertEqual(glob.glob(self.path("**/*.partial-*"), recursive=True), [])


class Errors(Scratch):
    """Every failure: one line on standard error, a non-zero exit, no output."""

    def test_each_error_is_one_line_and_leaves_no_output(self):
        with open(self.path("text.wav"), "w") as f:
            f.write("not a sound file")
        with open(self.path("text.so"), "w") as f:
            f.write("not a library")
        os.mkdir(self.path("folder.wav"))
        out = self.path("out.wav")
        gain = fixture("fixture_gain_delay")
        cases = [
            # (what, words, exit code, part of the message)
            ("missing input", [gain, self.path("missing.wav"), out], 1, "No such file"),
            ("unreadable input", [gain, self.path("text.wav"), out], 1, "cannot be read"),
            ("input is a folder without sound files", [gain, self.path("folder.wav"), out], 1,
             "no sound files to render"),
            ("missing plug-in", [self.path("missing.so"), self.input, out], 1, "No such file"),
            ("not a library", [self.path("text.so"), self.input, out], 1, "cannot be loaded"),
            ("library without the entry", [fixture("fixture_no_entry"), self.input, out], 1,
             "exports neither VSTPluginMain nor main"),
            ("entry makes no effect", [fixture("fixture_null_entry"), self.input, out], 1,
             "refused to start"),
            ("unknown parameter", ["--set", "Volume=0.5", gain, self.input, out], 1,
             "unknown parameter 'Volume'"),
            ("unknown index", ["--set", "17=0.5", gain, self.input, out], 1, "out of range"),
            ("unknown text", ["--set", "Polarity=Sideways", gain, self.input, out], 1,
             "no value of 'Polarity' (parameter 3) shows the text 'Sideways'"),
            ("value above the range", ["--set", "Original=1.5", gain, self.input, out], 1,
             "shows: numbers from 0.000 to 1.000 x"),
            ("value below the range", ["--set", "Original=-0.01", gain, self.input, out], 1,
             "shows: numbers from 0.000 to 1.000 x"),
            ("value not a number", ["--set", "Original=nan", gain, self.input, out], 1,
             "is not a number"),
            ("misspelt parameter", ["--set", "Polarty=Inverted", gain, self.input, out], 1,
             "did you mean 'Polarity'?"),
            ("extension of no format", [gain, self.input, self.path("out.xyz")], 2,
             "the formats written are wav, flac"),
            ("stems to standard output", ["--stems", gain, self.input, "-"], 1,
             "OUTPUT must be a file name or a folder"),
            ("unknown preset", ["--preset", "fourier", tovrask(4096), self.input, out], 1,
             "unknown preset 'fourier'"),
            ("preset of the other frame size", ["--preset", "fourier-tonal-1024", tovrask(4096),
                                                self.input, out], 1, "is not made for 4096"),
            ("preset for another plug-in", ["--preset", "fourier-tonal-4096", gain, self.input,
                                            out], 1, "is another effect"),
            ("missing output folder", [gain, self.input, self.path("nowhere/out.wav")], 1,
             "cannot be written"),
            ("output is the input", [gain, self.input, self.input], 1, "is the input file"),
            ("too many channels", ["--channels", "3", gain, self.input, out], 1, "cannot write 3"),
            ("unknown option", ["--bogus", gain, self.input, out], 2, "unknown option '--bogus'"),
            ("missing operand", [gain, self.input], 2, "expected PLUGIN INPUT OUTPUT"),
            ("bad block size", ["--block-size", "0", gain, self.input, out], 2, "--block-size"),
            ("unknown format", ["--format", "mp4", gain, self.input, out], 2, "unknown format"),
        ]
        for what, words, code, message in cases:
            with self.subTest(what):
                result = run(*words)
                self.assertEqual(result.returncode, code, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("tovrask-render: "), lines[0])
                self.assertIn(message, lines[0])
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(out))
                self.assertFalse(os.path.exists(self.path("out.xyz")))
                self.assertFalse(os.path.exists(self.path("nowhere")))
                self.assert_no_partial_files()

    def test_a_failed_run_keeps_an_earlier_output(self):
        out = self.path("out.wav")
        with open(out, "w") as f:
            f.write("earlier result")
        result = run("--set", "Volume=1", fixture("fixture_gain_delay"), self.input, out)
        self.assertEqual(result.returncode, 1)
        with open(out) as f:
            self.assertEqual(f.read(), "earlier result")
        self.assert_no_partial_files()

    def test_a_plugin_that_crashes_leaves_no_file(self):
        # The fixture crashes after 20000 frames, well into the render.
        write_wav(self.input, test_signal(60000, 2))
        for words in ([], ["--stems"]):
            with self.subTest(words=words):
                out = self.path("out.wav")
                result = run(*words, fixture("fixture_crash"), self.input, out)
                self.assertEqual(result.returncode, -signal.SIGSEGV, result.stderr)
                self.assertIn("crashed", result.stderr)
                self.assertEqual(sorted(os.listdir(self.folder)), ["in.wav"])


class SpecialFiles(Scratch):
    """Outputs that are not regular files are written through, never replaced;
    inputs that are streams are read until their data ends."""

    def render(self, source, out, **options):
        return subprocess.run([ARGS.tool, fixture("fixture_gain_delay"), source, out],
                              capture_output=True, timeout=120, **options)

    def null_device(self):
        # As root, a device node of our own (a twin of /dev/null): a fault
        # here must not replace the system's. Others cannot replace /dev/null.
        if os.geteuid() != 0:
            return "/dev/null"
        path = self.path("null")
        try:
            os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            with open(path, "wb"):
                pass
        except OSError as error:  # a container that forbids device nodes
            self.skipTest(f"no device node of our own: {error}")
        return path

    def assert_is_signal(self, wav_bytes):
        path = self.path("received.wav")
        with open(path, "wb") as f:
            f.write(wav_bytes)
        np.testing.assert_array_equal(read_wav(path)[0], self.signal)

    def test_outputs_that_are_not_regular_files(self):
        def device():
            node = self.null_device()
            result = self.render(self.input, node)
            self.assertTrue(stat.S_ISCHR(os.stat(node).st_mode))
            return result

        def fifo():
            path = self.path("fifo")
            os.mkfifo(path)
            received = []
            reader = threading.Thread(target=lambda: received.append(open(path, "rb").read()))
            reader.start()
            result = self.render(self.input, path)
            reader.join(60)
            self.assertTrue(stat.S_ISFIFO(os.stat(path).st_mode))
            self.assert_is_signal(received[0])
            return result

        def link(target_exists):
            def case():
                target = self.path("target.wav")
                if target_exists:
                    with open(target, "w") as f:
                        f.write("earlier")
                os.symlink("target.wav", self.path("link.wav"))
                result = self.render(self.input, self.path("link.wav"))
                self.assertEqual(os.readlink(self.path("link.wav")), "target.wav")
                np.testing.assert_array_equal(read_wav(target)[0], self.signal)
                return result
            return case

        def standard_output():
            result = self.render(self.input, "-")
            self.assert_is_signal(result.stdout)
            return result

        def socket_file():
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.bind(self.path("socket"))
            try:
                result = self.render(self.input, self.path("socket"))
            finally:
                server.close()
            self.assertIn(b"is a socket", result.stderr)
            self.assertTrue(stat.S_ISSOCK(os.stat(self.path("socket")).st_mode))
            return result

        def terminal():
            # Sound-file bytes on a terminal help nobody: - is refused there.
            leader, follower = pty.openpty()
            try:
                result = subprocess.run([ARGS.tool, fixture("fixture_gain_delay"), self.input, "-"],
                                        stdout=follower, stderr=subprocess.PIPE, timeout=60)
            finally:
                os.close(follower)
                os.close(leader)
            self.assertIn(b"standard output is a terminal", result.stderr)
            return result

        cases = [
            # (what, case, exit status)
            ("character device", device, 0),
            ("- on a terminal", terminal, 1),
            ("FIFO", fifo, 0),
            ("link to a file", link(True), 0),
            ("link to nothing yet", link(False), 0),
            ("- as output", standard_output, 0),
            ("socket", socket_file, 1),
        ]
        for what, case, code in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                result = case()
                self.assertEqual(result.returncode, code, result.stderr)
                self.assert_no_partial_files()

    def streamed_bytes(self):
        """The input as a program that cannot know its length streams it (sox
        -t wav - from a generator): the sizes in the header are placeholders."""
        with open(self.input, "rb") as f:
            data = bytearray(f.read())
        placeholder = 0x7FFFF000
        data[4:8] = struct.pack("<I", placeholder + 36)
        position = data.index(b"data")
        data[position + 4:position + 8] = struct.pack("<I", placeholder)
        return bytes(data)

    def test_inputs_that_are_streams(self):
        def standard_input():
            with open(self.input, "rb") as source:
                return self.render("-", self.path("out.wav"), stdin=source)

        def streamed_wav():
            result = subprocess.run([ARGS.tool, fixture("fixture_gain_delay"), "-",
                                     self.path("out.wav")], input=self.streamed_bytes(),
                                    capture_output=True, timeout=120)
            return result

        def fifo():
            path = self.path("fifo")
            os.mkfifo(path)

            def write_stream():
                with open(path, "wb") as f:
                    f.write(self.streamed_bytes())
            writer = threading.Thread(target=write_stream)
            writer.start()
            result = self.render(path, self.path("out.wav"))
            writer.join(60)
            return result

        for what, case in [("- as input", standard_input), ("WAV streamed through a pipe", streamed_wav),
                           ("FIFO", fifo)]:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                result = case()
                self.assertEqual(result.returncode, 0, result.stderr)
                np.testing.assert_array_equal(read_wav(self.path("out.wav"))[0], self.signal)

        # A format read by seeking is refused on a pipe, with a reason.
        out = self.path("out.wav")
        os.remove(out)
        flac = subprocess.Popen(["sox", self.input, "-t", "flac", "-"], stdout=subprocess.PIPE)
        result = self.render("-", out, stdin=flac.stdout)
        flac.wait()
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"cannot be read from a pipe", result.stderr)
        self.assertFalse(os.path.exists(out))


class Batches(Scratch):
    """Several inputs or a folder into an output folder, in parallel jobs."""

    def make_inputs(self):
        os.mkdir(self.path("in"))
        signals = {}
        for i, frames in enumerate((3000, 5000, 7000)):
            signals[f"s{i}.wav"] = test_signal(frames, 2) * (0.3 + 0.2 * i)
            write_wav(self.path(f"in/s{i}.wav"), signals[f"s{i}.wav"])
        with open(self.path("in/notes.txt"), "w") as f:
            f.write("not a sound file, and not named like one")
        return signals

    def test_inputs_and_folders_give_the_same_files_at_any_job_count(self):
        signals = self.make_inputs()
        gain = fixture("fixture_gain_delay")
        names = [self.path(f"in/{n}") for n in sorted(signals)]
        cases = [
            ("files, one job", ["-j", "1", gain, *names, self.path("a")]),
            ("folder, three jobs", ["--jobs", "3", gain, self.path("in"), self.path("b/")]),
            ("folder, default jobs", [gain, self.path("in"), self.path("c")]),
            ("one file into a folder", [gain, names[0], self.path("d/")]),
        ]
        for what, words in cases:
            with self.subTest(what):
                result = run(*words)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual((result.stdout, result.stderr), ("", ""))
                out = words[-1].rstrip("/")
                expected = sorted(signals) if "one file" not in what else ["s0.wav"]
                self.assertEqual(sorted(os.listdir(out)), expected)
                for name in expected:
                    np.testing.assert_array_equal(read_wav(os.path.join(out, name))[0],
                                                  signals[name].astype(np.float32))

    def test_a_failed_file_stops_no_other_and_sets_the_exit_status(self):
        signals = self.make_inputs()
        with open(self.path("broken.wav"), "w") as f:
            f.write("not a sound file")
        write_wav(self.path("long.wav"), test_signal(60000, 2))
        cases = [
            # (what, plug-in, extra inputs, files expected, message)
            ("unreadable file", fixture("fixture_gain_delay"), [self.path("broken.wav")],
             sorted(signals), "'" + self.path("broken.wav") + "': input"),
            ("plug-in crash", fixture("fixture_crash"), [self.path("long.wav")], sorted(signals),
             "'" + self.path("long.wav") + "': the job ended by signal 11"),
        ]
        for what, plugin, extra, expected, message in cases:
            with self.subTest(what):
                out = self.path("out-" + what.replace(" ", "-"))
                result = run("-j", "2", plugin, self.path("in"), *extra, out)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertIn(f"1 of {len(signals) + 1} files failed", result.stderr)
                self.assertEqual(sorted(os.listdir(out)), expected)
                self.assert_no_partial_files()

    def test_stems_of_a_batch_and_refusals(self):
        signals = self.make_inputs()
        result = run("--stems", "-j", "2", fixture("fixture_gain_delay"), self.path("in"),
                     self.path("stems"))
        self.assertEqual(result.returncode, 0, result.stderr)
        stems = ("deterministic", "stochastic", "original")
        expected = [self.path(f"stems/{n[:-4]}-{s}.wav") for n in sorted(signals) for s in stems]
        self.assertEqual(sorted(result.stdout.splitlines()), sorted(expected))
        os.mkdir(self.path("other"))
        write_wav(self.path("other/s0.wav"), test_signal(100, 2))
        for what, words, message in [
            ("two inputs of one name", [self.path("in/s0.wav"), self.path("other/s0.wav"),
                                        self.path("x")], "would both be written as 's0.wav'"),
            ("standard output", [self.path("in"), "-"], "need an output folder"),
            ("no sound files", [self.path("stems/nothing"), self.path("y")], None),
        ]:
            with self.subTest(what):
                result = run(fixture("fixture_gain_delay"), *words)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                if message:
                    self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.path("x")))


class Rendering(Scratch):
    def test_output_lines_up_with_the_input_and_nothing_is_said(self):
        out = self.path("out.wav")
        result = run(fixture("fixture_gain_delay"), self.input, out)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
        rendered, rate = read_wav(out)
        self.assertEqual(rate, 44100)
        np.testing.assert_array_equal(rendered, self.signal)
        self.assert_no_partial_files()

    def test_without_compensation_the_delay_stays(self):
        out = self.path("out.wav")
        self.assertEqual(run("--no-latency-compensation", fixture("fixture_gain_delay"),
                             self.input, out).returncode, 0)
        rendered, _ = read_wav(out)
        np.testing.assert_array_equal(rendered[FIXTURE_LATENCY:], self.signal[:-FIXTURE_LATENCY])
        np.testing.assert_array_equal(rendered[:FIXTURE_LATENCY], 0.0)

    def test_parameters_by_index_name_and_text(self):
        cases = [
            (["--set", "3=1"], -1.0),
            (["--set", "polarity=Inverted", "--set", "Original=0.5"], -0.5),
            (["--set-text", "Original=0.250"], 0.25),
            (["--set", "Original=0.25", "--set", "Unity=on"], 1.0),
            (["--set", "Unity=on", "--set", "Original=0.25"], 0.25),
        ]
        for words, gain in cases:
            with self.subTest(words=words):
                out = self.path("out.wav")
                self.assertEqual(run(*words, fixture("fixture_gain_delay"), self.input, out).returncode, 0)
                rendered, _ = read_wav(out)
                np.testing.assert_allclose(rendered, gain * self.signal, rtol=0, atol=1e-7)

    def test_list_shows_every_parameter_after_the_settings(self):
        result = run("--list", "--set", "Polarity=Inverted", fixture("fixture_gain_delay"))
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn("FixtureGainDelay: effect TvFx, 2 in, 2 out, latency 300 samples, 6 parameters",
                      lines[0])
        self.assertEqual(lines[1].split(), ["index", "name", "value", "text", "label"])
        self.assertEqual(lines[2].split(), ["0", "Original", "1.000000", "1.000", "x"])
        self.assertEqual(lines[5].split(), ["3", "Polarity", "1.000000", "Inverted"])
        self.assertEqual(lines[6].split(), ["4", "Mode", "0.500000", "Both"])
        self.assertEqual(len(lines), 2 + 6)

    def test_formats_rates_and_channels(self):
        mono = self.path("mono.wav")
        write_wav(mono, test_signal(4000, 1), rate=48000, encoding="pcm16")
        flac = self.path("in.flac")
        subprocess.run(["sox", mono, flac], check=True)
        cases = [
            # (input, output name, extra words, expected (encoding, channels, rate))
            (mono, "a.wav", [], ("16-bit Signed Integer PCM", 1, 48000)),
            (mono, "b.wav", ["--channels", "2"], ("16-bit Signed Integer PCM", 2, 48000)),
            (flac, "c.flac", [], ("16-bit FLAC", 1, 48000)),
            (flac, "d.wav", [], ("16-bit Signed Integer PCM", 1, 48000)),
            (flac, "e.aiff", ["--encoding", "pcm24"], ("24-bit Signed Integer PCM", 1, 48000)),
            (flac, "f.ogg", [], ("Vorbis", 1, 48000)),
            (mono, "g.out", ["--format", "flac", "--encoding", "pcm24"], ("24-bit FLAC", 1, 48000)),
            (self.input, "h.wav", [], ("32-bit Floating Point PCM", 2, 44100)),
        ]
        for source, name, words, expected in cases:
            with self.subTest(name):
                out = self.path(name)
                result = run(*words, fixture("fixture_gain_delay"), source, out)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(sound_format(out), expected)
        # A mono file feeds both inputs: both outputs carry it.
        both, _ = read_wav(self.path("b.wav"))
        np.testing.assert_array_equal(both[:, 0], both[:, 1])
        original, _ = read_wav(mono)
        np.testing.assert_array_equal(both[:, 0], original[:, 0])

    def test_stems_are_three_files_with_their_paths_printed(self):
        out = self.path("song.wav")
        result = run("--stems", fixture("fixture_gain_delay"), self.input, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        names = [self.path(f"song-{stem}.wav") for stem in ("deterministic", "stochastic", "original")]
        self.assertEqual(result.stdout.splitlines(), names)
        # The fixture's parts: deterministic 0.5 x, stochastic -0.25 x, original x.
        for name, gain in zip(names, (0.5, -0.25, 1.0)):
            rendered, _ = read_wav(name)
            np.testing.assert_array_equal(rendered, (gain * self.signal).astype(np.float32))
        self.assertFalse(os.path.exists(out))

    def test_tovrask_stems_split_the_signal(self):
        # Equal thresholds with hard removal: the two parts share out the
        # spectrum, so they add up to the original.
        os.mkdir(self.path("stems"))
        write_wav(self.input, test_signal(30000, 2))
        for frame in (4096, 1024):
            with self.subTest(frame=frame):
                result = run("--stems", "--set", "Method=Fourier", "--set", "Ratio=Hard",
                             "--set", "Level Sense=Off", "--set", "Thresh Mult=1",
                             "--set", "D Threshold=0.01", "--set", "S Threshold=0.01",
                             tovrask(frame), self.input, self.path("stems"))
                self.assertEqual(result.returncode, 0, result.stderr)
                parts = {stem: read_wav(self.path(f"stems/in-{stem}.wav"))[0]
                         for stem in ("deterministic", "stochastic", "original")}
                signal_in, _ = read_wav(self.input)
                np.testing.assert_array_equal(parts["original"], signal_in)
                for stem in ("deterministic", "stochastic"):
                    self.assertGreater(np.sqrt(np.mean(parts[stem] ** 2)), 1e-3, stem)
                np.testing.assert_allclose(parts["deterministic"] + parts["stochastic"],
                                           parts["original"], rtol=0, atol=1e-4)

    def test_progress_bar_only_when_asked_off_a_terminal(self):
        out = self.path("out.wav")
        quiet = run(fixture("fixture_gain_delay"), self.input, out)
        self.assertEqual(quiet.stderr, "")
        shown = subprocess.run([ARGS.tool, "--progress", fixture("fixture_gain_delay"), self.input, out],
                               capture_output=True, timeout=120)
        self.assertEqual(shown.returncode, 0)
        # One line redrawn in place, ended once.
        self.assertTrue(shown.stderr.startswith(b"\r["), shown.stderr)
        self.assertTrue(shown.stderr.endswith(b"100%  0.1 s of 0.1 s\n"), shown.stderr)
        self.assertEqual(shown.stderr.count(b"\n"), 1)

    def test_clipping_is_counted_in_integer_outputs(self):
        loud = self.signal * 3.0  # peaks near 1.35: 1 in 3 samples beyond full scale
        write_wav(self.input, loud)
        over = int(np.sum(np.abs(loud.astype(np.float32)) > 1.0))
        peak = 20 * np.log10(np.max(np.abs(loud.astype(np.float32))))
        for words, name, warned in [(["--encoding", "pcm16"], "a.wav", True), ([], "b.flac", True),
                                    ([], "c.wav", False)]:
            with self.subTest(name):
                result = run(*words, fixture("fixture_gain_delay"), self.input, self.path(name))
                self.assertEqual(result.returncode, 0, result.stderr)
                if warned:
                    self.assertIn(f"'{self.path(name)}': {over} samples clipped (peak {peak:+.1f} dBFS)",
                                  result.stderr)
                    self.assertIn("--encoding float", result.stderr)
                else:
                    self.assertEqual(result.stderr, "")

    def test_plugins_found_by_name(self):
        # Folders of their own, so that nothing installed on the machine answers.
        folders = {name: self.path(name) for name in ("first", "second", "home")}
        for folder in folders.values():
            os.mkdir(folder)
        os.mkdir(self.path("second/bundle"))
        shutil.copy(fixture("fixture_gain_delay"), self.path("second/bundle/GainDelay.so"))
        shutil.copy(fixture("fixture_main_entry"), self.path("first/MainEntry.so"))
        environment = dict(os.environ, LXVST_PATH=folders["first"], VST_PATH=folders["second"],
                           HOME=folders["home"])
        cases = [
            # (name, exit status, what the first line of --list says or the error holds)
            ("GainDelay", 0, "FixtureGainDelay: effect TvFx, 2 in, 2 out, latency 300 samples"),
            ("GainDelay.so", 0, "latency 300 samples"),
            ("MainEntry", 0, "latency 0 samples"),
            ("GainDelai", 1, "did you mean 'GainDelay'?"),
            ("Nothing", 1, "no plug-in named 'Nothing' in " + folders["first"] + ", " +
             folders["second"]),
        ]
        for name, code, text in cases:
            with self.subTest(name):
                result = subprocess.run([ARGS.tool, "--list", name], capture_output=True, text=True,
                                        env=environment, timeout=60)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(text, (result.stdout + result.stderr).splitlines()[0])

    def test_list_as_json(self):
        result = run("--list", "--json", "--set", "Polarity=Inverted", fixture("fixture_gain_delay"))
        self.assertEqual(result.returncode, 0, result.stderr)
        listing = json.loads(result.stdout)
        self.assertEqual((listing["name"], listing["id"], listing["inputs"], listing["outputs"],
                          listing["latency"]), ("FixtureGainDelay", "TvFx", 2, 2, 300))
        parameters = listing["parameters"]
        self.assertEqual([p["index"] for p in parameters], list(range(6)))
        self.assertEqual(parameters[0]["name"], "Original")
        self.assertEqual((parameters[0]["value"], parameters[0]["text"], parameters[0]["label"]),
                         (1.0, "1.000", "x"))
        self.assertNotIn("choices", parameters[0])  # 1001 different texts: not stepped
        self.assertEqual(parameters[3]["text"], "Inverted")
        self.assertEqual(parameters[4]["choices"], [{"text": "Left", "value": 0.0},
                                                    {"text": "Both", "value": 0.334},
                                                    {"text": "Right", "value": 0.667}])

    def test_help_and_version(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("Usage: tovrask-render [OPTIONS] PLUGIN INPUT OUTPUT", result.stdout)
        self.assertTrue(run("--version").stdout.startswith("tovrask-render "))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--plugins", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
