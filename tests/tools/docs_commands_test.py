"""Every command the documentation shows runs as shown: each ```sh block of
docs/render.md and docs/splitting.md, the README's blocks that use
tovrask-render, and the manual page's examples, in a scratch folder holding the
files they name (song.flac, in.flac, album/), with the build's tool on PATH
and its libraries on LXVST_PATH."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SAMPLE = "/usr/share/sonic-pi/samples/loop_tabla.flac"


def sh_blocks(path):
    with open(path) as f:
        text = f.read()
    return re.findall(r"```sh\n(.*?)```", text, flags=re.S)


def manual_examples(path):
    with open(path) as f:
        text = f.read()
    section = text.split(".SH EXAMPLES", 1)[1]
    body = re.search(r"\.nf\n(.*?)\.fi", section, flags=re.S).group(1)
    return [body.replace("\\-", "-")]


class DocumentedCommands(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tovrask-docs-")
        run = lambda *words: subprocess.run(words, check=True, capture_output=True)  # noqa: E731
        run("sox", SAMPLE, os.path.join(self.folder, "song.flac"), "trim", "0", "3")
        run("sox", SAMPLE, "-c", "1", os.path.join(self.folder, "in.flac"), "trim", "0", "1")
        os.mkdir(os.path.join(self.folder, "album"))
        for i, start in enumerate(("0", "4")):
            run("sox", SAMPLE, os.path.join(self.folder, f"album/track{i}.flac"), "trim", start, "2")
        os.symlink(os.path.join(ARGS.source, "scripts"), os.path.join(self.folder, "scripts"))
        os.symlink(ARGS.build, os.path.join(self.folder, "build"))
        os.mkdir(os.path.join(self.folder, "home"))
        self.environment = dict(os.environ, PATH=os.path.dirname(ARGS.tool) + ":" + os.environ["PATH"],
                                LXVST_PATH=os.path.join(ARGS.build, "vst"),
                                HOME=os.path.join(self.folder, "home"))
        self.environment.pop("VST_PATH", None)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_block(self, where, block):
        result = subprocess.run(["bash", "-euo", "pipefail", "-c", block], cwd=self.folder,
                                env=self.environment, capture_output=True, text=True,
                                timeout=600, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0,
                         f"{where}:\n{block}\nstderr:\n{result.stderr[-3000:]}")
        return result

    def test_every_documented_command_runs(self):
        sources = []
        for name in ("docs/render.md", "docs/splitting.md"):
            blocks = sh_blocks(os.path.join(ARGS.source, name))
            self.assertTrue(blocks, name)
            sources += [(name, block) for block in blocks]
        sources += [("README.md", block) for block in sh_blocks(os.path.join(ARGS.source, "README.md"))
                    if "tovrask-render" in block]
        sources += [("tools/render/tovrask-render.1", block) for block in
                    manual_examples(os.path.join(ARGS.source, "tools/render/tovrask-render.1"))]
        for where, block in sources:
            with self.subTest(where=where, block=block.splitlines()[0]):
                self.run_block(where, block)
        # What the examples promise they write.
        for path in ("stems/song-deterministic.flac", "stems/song-stochastic.flac",
                     "stems/song-original.flac", "album-stems/track1-stochastic.flac",
                     "out.wav", "tonal.wav", "parameters.json"):
            self.assertTrue(os.path.isfile(os.path.join(self.folder, path)), path)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
