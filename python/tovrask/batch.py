"""Splits every sound file under a folder into stems, on this machine's cores
or across a dask.distributed cluster.

    python3 -m tovrask.batch INPUT_FOLDER OUTPUT_FOLDER [--preset NAME]
        [--set NAME=VALUE ...] [--scheduler ADDRESS] [--workers N]

Each file becomes OUTPUT_FOLDER/<its folder under INPUT_FOLDER>/NAME-deterministic.EXT,
NAME-stochastic.EXT and NAME-original.EXT, rendered exactly as
``tovrask-render --stems`` renders them. A task reads one file, splits it
and writes its stems, so only file names travel between machines: every
worker must see INPUT_FOLDER and OUTPUT_FOLDER at the same paths. Stems are
written beside their final names and renamed when complete, so a stem that
exists is complete and a rerun skips it; a file that fails is reported and
the others go on. The exit status is 0 when every file is complete, 1 when
any failed (or the scheduler cannot be reached), 2 for a usage error.
"""
from __future__ import annotations

import argparse
import glob
import logging
import os
import sys
import time
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple

from ._files import STEMS, split_file, stem_path
from ._settings import ParameterError

# What libsndfile reads, by extension.
AUDIO_EXTENSIONS = frozenset({".wav", ".wave", ".flac", ".aif", ".aiff", ".aifc", ".ogg", ".oga",
                              ".opus", ".mp3", ".caf", ".w64", ".rf64", ".au", ".snd"})


@dataclass(frozen=True)
class Job:
    """One input, the folder its stems go to and the stems it still needs."""
    input: str
    folder: str
    stems: Tuple[str, ...]

    def path(self, stem: str, fmt: Optional[str]) -> str:
        return stem_path(self.input, self.folder + "/", stem, fmt)


@dataclass
class Settings:
    """What every task applies, in order: the preset, then the settings."""
    frame_size: Optional[int] = None
    preset: Optional[str] = None
    settings: Tuple[Tuple[str, Any], ...] = ()
    block_size: int = 1024
    format: Optional[str] = None
    encoding: Optional[str] = None


@dataclass
class Report:
    split: List[Dict[str, Any]] = field(default_factory=list)
    skipped: List[str] = field(default_factory=list)      # every stem already complete
    failed: List[Tuple[str, str]] = field(default_factory=list)  # (input, reason)
    seconds: float = 0.0  # wall time of the run

    @property
    def audio_seconds(self) -> float:
        return sum(r["frames"] / r["sample_rate"] for r in self.split if r.get("sample_rate"))

    def summary(self) -> str:
        audio = self.audio_seconds
        line = (f"{len(self.split)} files split, {len(self.skipped)} already complete, "
                f"{len(self.failed)} failed")
        if self.split and self.seconds > 0:
            line += (f"; {audio / 3600:.3f} h of audio in {self.seconds:.1f} s: "
                     f"{audio / self.seconds:.0f}x real time, "
                     f"{len(self.split) * 3600 / self.seconds:.0f} files and "
                     f"{audio / self.seconds:.0f} h of audio per hour")
        return line


def _is_partial(name: str) -> bool:
    return ".partial-" in name


def find_inputs(input_folder: str, output_folder: str) -> List[str]:
    """Sound files under input_folder by extension, sorted, hidden files and
    anything inside output_folder left out (so a rerun never splits stems)."""
    root = os.path.realpath(input_folder)
    skip = os.path.realpath(output_folder)
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(".")
                               and os.path.realpath(os.path.join(folder, d)) != skip)
        for name in files:
            if name.startswith(".") or _is_partial(name):
                continue
            if os.path.splitext(name)[1].lower() in AUDIO_EXTENSIONS:
                found.append(os.path.join(folder, name))
    return sorted(found)


def plan(input_folder: str, output_folder: str, fmt: Optional[str] = None,
         force: bool = False) -> Tuple[List[Job], List[str]]:
    """The jobs still to do and the inputs whose stems are all complete."""
    root = os.path.realpath(input_folder)
    jobs, complete = [], []
    for path in find_inputs(input_folder, output_folder):
        folder = os.path.normpath(
            os.path.join(output_folder, os.path.relpath(os.path.dirname(path), root)))
        job = Job(path, folder, STEMS)
        missing = tuple(s for s in STEMS if force or not os.path.isfile(job.path(s, fmt)))
        if missing:
            jobs.append(Job(path, folder, missing))
        else:
            complete.append(path)
    return jobs, complete


def split_job(job: Job, settings: Settings) -> Dict[str, Any]:
    """One task, run on a worker: the file's missing stems written in one
    pass. Failures come back as {"error": reason} so that the others go on."""
    started = time.perf_counter()
    try:
        os.makedirs(job.folder, exist_ok=True)
        # Another attempt (after a lost worker) may have finished some.
        missing = [s for s in job.stems if not os.path.isfile(job.path(s, settings.format))]
        result: Dict[str, Any] = {"written": {}, "frames": 0, "sample_rate": 0, "clipped": {}}
        if missing:
            result = split_file(job.input, job.folder + "/", settings.frame_size,
                                settings.preset, stems=missing, format=settings.format,
                                encoding=settings.encoding, block_size=settings.block_size,
                                **dict(settings.settings))
        return {"input": job.input, "written": result["written"], "frames": result["frames"],
                "sample_rate": result["sample_rate"], "clipped": result.get("clipped", {}),
                "seconds": time.perf_counter() - started}
    except (OSError, ValueError, TypeError) as error:
        return {"input": job.input, "error": str(error) or type(error).__name__}


def sweep_partials(jobs: Sequence[Job], fmt: Optional[str]) -> int:
    """Removes what a lost worker left beside stems that are now complete."""
    removed = 0
    for job in jobs:
        for stem in job.stems:
            path = job.path(stem, fmt)
            if not os.path.isfile(path):
                continue
            for leftover in glob.glob(glob.escape(path) + ".partial-*"):
                try:
                    os.unlink(leftover)
                    removed += 1
                except OSError:
                    pass
    return removed


def run(input_folder: str, output_folder: str, client: Any, settings: Settings = Settings(),
        force: bool = False, on_message: Optional[Callable[[str, str], None]] = None,
        on_progress: Optional[Callable[[Report, int], None]] = None) -> Report:
    """Splits the files still to do on the dask client's workers and answers
    what happened. A task whose workers keep dying is reported as failed.
    ``on_message(path, text)`` hears of each failure as it comes, and of
    stems whose integer encoding clipped samples; ``on_progress(report,
    total)`` of each file done."""
    from distributed import as_completed

    if os.path.realpath(input_folder) == os.path.realpath(output_folder):
        raise ValueError("the output folder must not be the input folder: its stems would be "
                         "split again on the next run")
    started = time.perf_counter()
    jobs, complete = plan(input_folder, output_folder, settings.format, force)
    report = Report(skipped=complete)
    futures = client.map(split_job, jobs, settings=settings, pure=False)
    owner = {future.key: job for future, job in zip(futures, jobs)}
    for future in as_completed(futures):
        job = owner[future.key]
        try:
            result = future.result()
        except Exception as error:  # the task never finished: KilledWorker, a lost scheduler
            result = {"input": job.input,
                      "error": f"{type(error).__name__}: {error}".rstrip(": ")}
        if "error" in result:
            report.failed.append((job.input, result["error"]))
            if on_message is not None:
                on_message(job.input, result["error"])
        else:
            report.split.append(result)
            for stem, count in result["clipped"].items():
                if on_message is not None:
                    on_message(job.input, f"warning: {count} samples of the {stem} stem clipped; "
                                          "write float (--encoding float) or lower the gains")
        report.seconds = time.perf_counter() - started
        if on_progress is not None:
            on_progress(report, len(jobs))
    sweep_partials(jobs, settings.format)
    report.seconds = time.perf_counter() - started
    return report


def parse_setting(text: str, always_text: bool) -> Tuple[str, Any]:
    """NAME=VALUE as tovrask-render reads it: a number is a normalised value,
    anything else a display text (--set-text: always a display text)."""
    name, equals, value = text.partition("=")
    if not equals or not name:
        raise argparse.ArgumentTypeError(f"{text!r} is not of the form NAME=VALUE")
    if not always_text:
        try:
            return name, float(value)
        except ValueError:
            pass
    return name, value


def arguments(argv: Optional[Sequence[str]]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python3 -m tovrask.batch",
        description="Split every sound file under INPUT_FOLDER into deterministic, stochastic "
                    "and original stems in OUTPUT_FOLDER, on this machine's cores or a "
                    "dask.distributed cluster. Complete stems are skipped on a rerun.")
    parser.add_argument("input_folder")
    parser.add_argument("output_folder")
    parser.add_argument("--preset", help="a preset (see tovrask-render --list-presets)")
    parser.add_argument("-s", "--set", dest="settings", action="append", default=[],
                        metavar="NAME=VALUE", type=lambda t: ("set", t),
                        help="a parameter: a number from 0 to 1 or a display text; "
                             "applied after the preset, in order")
    parser.add_argument("-t", "--set-text", dest="settings", action="append",
                        metavar="NAME=TEXT", type=lambda t: ("text", t),
                        help="a parameter set to a display text that reads as a number")
    parser.add_argument("--frame-size", type=int, choices=(4096, 1024),
                        help="the engine (default: the preset's, else 4096)")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a dask.distributed scheduler, e.g. tcp://10.0.0.1:8786 "
                             "(default: a cluster of this machine's cores)")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: the cores)")
    parser.add_argument("--format", help="container of the stems: wav, flac, aiff or ogg "
                                         "(default: each input's)")
    parser.add_argument("--encoding", help="pcm16, pcm24, pcm32, float, double or vorbis")
    parser.add_argument("--block-size", type=int, default=1024, help="frames per process call")
    parser.add_argument("--force", action="store_true", help="write every stem again")
    parser.add_argument("-q", "--quiet", action="store_true", help="print failures only")
    args = parser.parse_args(argv)
    try:
        args.settings = tuple(parse_setting(t, kind == "text") for kind, t in args.settings)
    except argparse.ArgumentTypeError as error:
        parser.error(str(error))
    if args.workers is not None and args.workers < 1:
        parser.error("--workers must be at least 1")
    if args.workers is not None and args.scheduler:
        parser.error("--workers is for the local cluster; a scheduler has its own workers")
    if not os.path.isdir(args.input_folder):
        parser.error(f"{args.input_folder!r} is not a folder")
    if os.path.realpath(args.input_folder) == os.path.realpath(args.output_folder):
        parser.error("the output folder must not be the input folder")
    args.error = parser.error
    return args


def check_settings(settings: Settings) -> None:
    """Refuses bad settings once, before any task runs."""
    from ._effect import Effect
    Effect(settings.frame_size, settings.preset, block_size=settings.block_size,
           **dict(settings.settings))


def main(argv: Optional[Sequence[str]] = None) -> int:
    args = arguments(argv)
    settings = Settings(args.frame_size, args.preset, args.settings, args.block_size,
                        args.format, args.encoding)
    try:
        check_settings(settings)
    except (ParameterError, ValueError, TypeError) as error:
        args.error(str(error))
    os.makedirs(args.output_folder, exist_ok=True)

    from distributed import Client, LocalCluster

    # On a terminal, one line that keeps count; elsewhere (logs) nothing.
    live = sys.stderr.isatty() and not args.quiet

    def progress(report: Report, total: int) -> None:
        done = len(report.split) + len(report.failed)
        speed = report.audio_seconds / report.seconds if report.seconds > 0 else 0.0
        print(f"\r{done}/{total} files, {speed:.0f}x real time", end="\n" if done == total else "",
              file=sys.stderr, flush=True)

    def tell(path: str, reason: str) -> None:
        if live:
            print(file=sys.stderr)
        print(f"tovrask.batch: {path}: {reason}", file=sys.stderr, flush=True)

    cluster = None
    try:
        if args.scheduler:
            client = Client(args.scheduler)
        else:
            cluster = LocalCluster(n_workers=args.workers or os.cpu_count() or 1,
                                   threads_per_worker=1, processes=True, dashboard_address=":0",
                                   silence_logs=logging.ERROR)
            client = Client(cluster)
    except OSError as error:
        where = f"the scheduler at {args.scheduler}" if args.scheduler else "a local cluster"
        print(f"tovrask.batch: cannot reach {where}: {error}", file=sys.stderr)
        return 1
    try:
        report = run(args.input_folder, args.output_folder, client, settings, args.force, tell,
                     progress if live else None)
    except KeyboardInterrupt:
        print("\ntovrask.batch: interrupted; the stems written so far are complete, and a rerun "
              "carries on from there", file=sys.stderr)
        return 130
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    if not args.quiet or report.failed:
        print(report.summary())
    return 1 if report.failed else 0


if __name__ == "__main__":
    # Through the package's own module, so that the tasks the workers get
    # name tovrask.batch functions rather than this script's copies.
    from tovrask.batch import main as package_main
    sys.exit(package_main())
