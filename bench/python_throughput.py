"""Throughput of the Python module as multiples of real time: one thread, two
threads splitting different arrays at once (the engine releases the
interpreter lock), and the dask batch on a local cluster of worker processes
against the same files split one after another in one process.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_throughput.py [--seconds 60]

Every figure is stereo 44.1 kHz audio split into the three stems. Figures on
a shared machine move from run to run; the ratios within one run are what
to compare.
"""
import argparse
import logging
import os
import statistics
import sys
import tempfile
import threading
import time

import numpy as np

import tovrask
from tovrask import batch

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from wav_io import write_wav  # noqa: E402

RATE = 44100


def noisy_tones(seconds, seed):
    rng = np.random.default_rng(seed)
    t = np.arange(int(seconds * RATE)) / RATE
    tones = sum(0.1 / k * np.sin(2 * np.pi * 196.0 * k * t) for k in range(1, 6))
    return np.stack([tones + 0.03 * rng.standard_normal(t.size) for _ in range(2)]).astype(np.float32)


def timed(function, repeats):
    """Median wall time and median process CPU time of the calls."""
    walls, cpus = [], []
    for _ in range(repeats):
        wall, cpu = time.perf_counter(), time.process_time()
        function()
        walls.append(time.perf_counter() - wall)
        cpus.append(time.process_time() - cpu)
    return statistics.median(walls), statistics.median(cpus)


def threads(audio, count, settings):
    def work(i):
        tovrask.split(audio[i], **settings)
    workers = [threading.Thread(target=work, args=(i,)) for i in range(count)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()


def interpreter_pauses(audio, settings):
    """While another thread splits, how long this one waits at most between
    two steps of a Python loop: about the interpreter's switch interval when
    the engine runs without the lock, the whole split if it held it."""
    done = threading.Event()
    worker = threading.Thread(target=lambda: (tovrask.split(audio, **settings), done.set()))
    start = last = time.perf_counter()
    longest = 0.0
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    worker.join()
    return time.perf_counter() - start, longest


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=60.0, help="audio per array or file")
    parser.add_argument("--files", type=int, default=8, help="files of the batch corpus")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--preset", action="append",
                        help="presets to measure (default: one per method at 4096)")
    args = parser.parse_args()
    presets = args.preset or ["fourier-tonal-4096", "wavelet-tonal-4096", "combined-tonal-4096"]
    audio = [noisy_tones(args.seconds, seed) for seed in range(2)]
    cores = os.cpu_count() or 1
    print(f"{args.seconds:g} s of stereo audio per array, {cores} cores, median of {args.repeats}; "
          "x real time by the clock, and per second of CPU time;\n"
          "busy: CPU time over wall time (two threads that really run at once double it)")
    print(f"{'preset':<22} {'1 thread':>9} {'per CPU':>8} {'busy':>5}   "
          f"{'2 threads':>9} {'per CPU':>8} {'busy':>5}   {'speed-up':>8}")
    for preset in presets:
        settings = dict(preset=preset)
        wall1, cpu1 = timed(lambda: threads(audio, 1, settings), args.repeats)
        wall2, cpu2 = timed(lambda: threads(audio, 2, settings), args.repeats)
        one, two = args.seconds / wall1, 2 * args.seconds / wall2
        print(f"{preset:<22} {one:>8.0f}x {args.seconds / cpu1:>7.0f}x {cpu1 / wall1:>5.2f}   "
              f"{two:>8.0f}x {2 * args.seconds / cpu2:>7.0f}x {cpu2 / wall2:>5.2f}   "
              f"{two / one:>7.2f}x")

    total, longest = interpreter_pauses(audio[0], dict(preset=presets[-1]))
    print(f"\nwhile one thread split {args.seconds:g} s ({total * 1000:.0f} ms), another ran Python "
          f"with pauses of at most {longest * 1000:.1f} ms (switch interval "
          f"{sys.getswitchinterval() * 1000:g} ms)")

    from distributed import Client, LocalCluster
    with tempfile.TemporaryDirectory(prefix="tovrask-bench-") as folder:
        source = os.path.join(folder, "in")
        os.makedirs(source)
        for i in range(args.files):
            _write_flac(os.path.join(source, f"take{i}.flac"), noisy_tones(args.seconds, 10 + i),
                        folder)
        audio_seconds = args.files * args.seconds
        print(f"\nbatch: {args.files} FLAC files of {args.seconds:g} s (stereo, 24-bit), "
              f"stems written as FLAC")
        for preset in presets:
            out = os.path.join(folder, "one", preset)
            start = time.perf_counter()
            for path in sorted(os.listdir(source)):
                tovrask.split_file(os.path.join(source, path), out + "/", preset=preset)
            sequential = time.perf_counter() - start
            cluster = LocalCluster(n_workers=cores, threads_per_worker=1, processes=True,
                                   dashboard_address=":0", silence_logs=logging.ERROR)
            with Client(cluster) as client:
                # Imports and Fourier plans once per worker, before the clock
                # starts: a real corpus pays them once for thousands of files.
                client.run(_warm_up, preset)
                report = batch.run(source, os.path.join(folder, "cluster", preset), client,
                                   batch.Settings(preset=preset))
            cluster.close()
            assert not report.failed, report.failed
            print(f"{preset:<22} one process {audio_seconds / sequential:>5.0f}x, "
                  f"cluster of {cores} {audio_seconds / report.seconds:>5.0f}x "
                  f"({sequential / report.seconds:.2f}x faster): "
                  f"{args.files * 3600 / report.seconds:,.0f} files and "
                  f"{audio_seconds / report.seconds:,.0f} h of audio per hour")


def _warm_up(preset):
    tovrask.split(np.zeros((2, 16), dtype=np.float32), preset=preset)


def _write_flac(path, audio, folder):
    """A FLAC file through the module's own file code: the original stem of a
    float WAV with overlap off is the input, written as 24-bit FLAC."""
    wav = os.path.join(folder, "tmp.wav")
    write_wav(wav, audio.T)
    result = tovrask.split_file(wav, os.path.join(folder, "tmp") + "/", stems=["original"],
                                format="flac", encoding="pcm24", original=1.0)
    os.replace(result["written"]["original"], path)


if __name__ == "__main__":
    main()
