"""Median-filter harmonic/percussive split (Fitzgerald 2010), the split most
users reach for: STFT 2048/512 with a Hann window, 31-frame and 31-bin median
filters, soft (Wiener, power 2) masks. Used as the peer in the preset table.

    /usr/bin/python3 scripts/hpss_split.py INPUT.wav HARMONIC.wav PERCUSSIVE.wav
"""
import sys

import numpy as np
from scipy import ndimage, signal

WINDOW = 2048
HOP = 512
KERNEL = 31


def hpss(x, rate=44100):
    """(harmonic, percussive) of a mono float array, each as long as x."""
    _, _, spectrum = signal.stft(x, fs=rate, window="hann", nperseg=WINDOW,
                                 noverlap=WINDOW - HOP, boundary="zeros", padded=True)
    magnitude = np.abs(spectrum)
    harmonic = ndimage.median_filter(magnitude, size=(1, KERNEL), mode="reflect")
    percussive = ndimage.median_filter(magnitude, size=(KERNEL, 1), mode="reflect")
    h2, p2 = harmonic ** 2, percussive ** 2
    total = h2 + p2
    total[total == 0] = 1.0
    parts = []
    for mask in (h2 / total, p2 / total):
        _, y = signal.istft(spectrum * mask, fs=rate, window="hann", nperseg=WINDOW,
                            noverlap=WINDOW - HOP, boundary=True)
        parts.append(y[: len(x)].astype(np.float32))
    return parts


def main():
    sys.path.insert(0, __file__.rsplit("/", 1)[0])
    from wav_io import read_wav, write_wav
    samples, rate = read_wav(sys.argv[1])
    parts = [hpss(samples[:, c], rate) for c in range(samples.shape[1])]
    write_wav(sys.argv[2], np.stack([h for h, _ in parts], axis=1), rate)
    write_wav(sys.argv[3], np.stack([p for _, p in parts], axis=1), rate)


if __name__ == "__main__":
    main()
