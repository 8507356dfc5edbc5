"""python3 -m tovrask.batch: planning, a local dask cluster of two worker
processes, failures, reruns and a worker killed mid-run."""
import glob
import logging
import os
import signal as signals
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import tovrask
from tovrask import batch

distributed = pytest.importorskip("distributed")
STEMS = ("deterministic", "stochastic", "original")
SETTINGS = batch.Settings(preset="combined-tonal-1024", settings=(("Overlap", "(4) both"),))


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=":0", silence_logs=logging.ERROR)
    with distributed.Client(cluster) as connection:
        yield connection
    cluster.close()


@pytest.fixture
def corpus(tmp_path, signal, wav):
    """Stereo and mono files in nested folders, one that is not audio."""
    inputs = [wav(f"in/take{i}.wav", signal(2, 20000 + 1000 * i, seed=i)) for i in range(4)]
    inputs.append(wav("in/deeper/voice.wav", signal(1, 15000, seed=9)[0]))
    (tmp_path / "in" / "broken.flac").write_bytes(b"fLaC not really")
    (tmp_path / "in" / "notes.txt").write_text("not a sound file")
    return str(tmp_path / "in"), str(tmp_path / "out"), inputs


def reference(path, folder):
    """The stems of one file split in this process."""
    return tovrask.split_file(path, folder + "/", SETTINGS.frame_size, SETTINGS.preset,
                              **dict(SETTINGS.settings))["written"]


def stem_files(output):
    return sorted(os.path.relpath(p, output) for p in glob.glob(os.path.join(output, "**", "*"),
                                                                recursive=True)
                  if os.path.isfile(p))


def expected_names(inputs, root):
    names = []
    for path in inputs:
        base = os.path.splitext(os.path.relpath(path, root))[0]
        names += [f"{base}-{stem}.wav" for stem in STEMS]
    return sorted(names)


def test_plan_finds_sound_files_and_skips_the_output_and_hidden_files(tmp_path, wav, signal):
    audio = signal(1, 100)[0]
    wanted = [wav("in/a.wav", audio), wav("in/sub/b.WAV", audio), wav("in/c.flac.wav", audio)]
    wav("in/.hidden.wav", audio)
    wav("in/.cache/d.wav", audio)
    wav("in/out/a-original.wav", audio)  # an earlier run's stems inside the input
    wav("in/e.wav.partial-abc123", audio)
    (tmp_path / "in" / "f.txt").write_text("")
    assert batch.find_inputs(str(tmp_path / "in"), str(tmp_path / "in" / "out")) == sorted(wanted)
    jobs, complete = batch.plan(str(tmp_path / "in"), str(tmp_path / "in" / "out"), fmt="flac")
    assert complete == [] and [job.stems for job in jobs] == [STEMS] * 3
    assert jobs[1].path("original", "flac") == str(tmp_path / "in" / "out" / "c.flac-original.flac")
    assert jobs[2].folder == str(tmp_path / "in" / "out" / "sub")
    with pytest.raises(ValueError, match="must not be the input folder"):
        batch.run(str(tmp_path / "in"), str(tmp_path / "in" / "sub" / ".."), client=None)


def test_two_worker_processes_write_what_one_process_writes(client, corpus, tmp_path):
    source, output, inputs = corpus
    failures = []
    report = batch.run(source, output, client, SETTINGS,
                       on_message=lambda path, why: failures.append((path, why)))
    assert [path for path, _ in report.failed] == [os.path.join(source, "broken.flac")]
    assert failures == report.failed and "broken.flac" in failures[0][1]
    assert len(report.split) == 5 and report.audio_seconds == pytest.approx(101000 / 44100)
    assert stem_files(output) == expected_names(inputs, source)
    for path in inputs:
        folder = os.path.join(str(tmp_path / "single"), os.path.relpath(os.path.dirname(path), source))
        for stem, single in reference(path, folder).items():
            batched = os.path.join(output, os.path.relpath(single, str(tmp_path / "single")))
            np.testing.assert_array_equal(tovrask.read(batched)[0], tovrask.read(single)[0])

    # A rerun skips every complete stem and writes only what is missing.
    removed = os.path.join(output, "take2-stochastic.wav")
    os.unlink(removed)
    before = {p: os.stat(os.path.join(output, p)).st_mtime_ns for p in stem_files(output)}
    again = batch.run(source, output, client, SETTINGS)
    assert len(again.skipped) == 4 and len(again.failed) == 1
    assert [r["written"] for r in again.split] == [{"stochastic": removed}]
    assert all(os.stat(os.path.join(output, p)).st_mtime_ns == t for p, t in before.items())


def test_a_worker_killed_mid_run_leaves_every_file_complete_once(client, tmp_path, signal, wav):
    # Files long enough that each task takes a while on the heaviest settings.
    source, output = str(tmp_path / "in"), str(tmp_path / "out")
    inputs = [wav(f"in/long{i}.wav", signal(2, 44100 * 8, seed=i)) for i in range(6)]
    pids = client.run(os.getpid)
    outcome = {}
    runner = threading.Thread(target=lambda: outcome.update(report=batch.run(
        source, output, client, SETTINGS)))
    runner.start()
    victim = None
    deadline = time.monotonic() + 120
    while victim is None and time.monotonic() < deadline and runner.is_alive():
        busy = [worker for worker, keys in client.processing().items() if keys]
        if busy and glob.glob(os.path.join(output, "*.partial-*")):
            victim = pids.get(busy[0])
            os.kill(victim, signals.SIGKILL)
        time.sleep(0.01)
    runner.join(300)
    assert victim is not None, "no task was caught writing"
    report = outcome["report"]
    assert report.failed == [] and len(report.split) == 6
    # Every stem exactly once, complete, and nothing left half-written.
    assert stem_files(output) == expected_names(inputs, source)
    for path in inputs:
        for stem, single in reference(path, str(tmp_path / "single")).items():
            batched = os.path.join(output, os.path.basename(single))
            np.testing.assert_array_equal(tovrask.read(batched)[0], tovrask.read(single)[0])


def test_the_command_line_reports_failures_in_its_exit_status(corpus):
    source, output, _ = corpus
    command = [sys.executable, "-m", "tovrask.batch", source, output, "--workers", "2",
               "--preset", "fourier-tonal-4096", "--set", "D Threshold=0.05",
               "--set-text", "Overlap=(2) both", "--format", "flac"]
    done = subprocess.run(command, capture_output=True, text=True, timeout=300)
    assert done.returncode == 1, done.stderr
    assert "broken.flac" in done.stderr and "5 files split" in done.stdout
    assert len(glob.glob(os.path.join(output, "**", "*.flac"), recursive=True)) == 15
    again = subprocess.run(command, capture_output=True, text=True, timeout=300)
    assert again.returncode == 1 and "0 files split, 5 already complete, 1 failed" in again.stdout


def test_a_scheduler_that_cannot_be_reached_is_one_line_and_status_1(corpus):
    source, output, _ = corpus
    environment = dict(os.environ, DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="2s")
    done = subprocess.run([sys.executable, "-m", "tovrask.batch", source, output,
                           "--scheduler", "tcp://127.0.0.1:9"], capture_output=True, text=True,
                          timeout=120, env=environment)
    assert done.returncode == 1
    assert "cannot reach the scheduler at tcp://127.0.0.1:9" in done.stderr
    assert "Traceback" not in done.stderr


@pytest.mark.parametrize("words, message", [
    (["--set", "d_treshold=0.1"], "did you mean 'd_threshold'"),
    (["--set", "nonsense"], "NAME=VALUE"),
    (["--preset", "nope"], "unknown preset"),
    (["--workers", "0"], "at least 1"),
    (["--frame-size", "2048"], "invalid choice"),
    (["--format", "wav"], "must not be the input folder"),
])
def test_the_command_line_refuses_bad_arguments_before_starting(corpus, words, message):
    source, output, _ = corpus
    if "--format" in words:  # with the input folder as the output
        output = source
    done = subprocess.run([sys.executable, "-m", "tovrask.batch", source, output, *words],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 2 and message in done.stderr
    assert output == source or not os.path.exists(output)
