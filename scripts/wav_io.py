"""Reading and writing WAV files with NumPy alone: for the Ardour render script
and the tests, which must not depend on an audio library of Python's."""
import struct

import numpy as np


def write_wav(path, samples, rate=44100, encoding="float"):
    """Writes frames x channels samples (or a single channel) as 32-bit float
    ("float") or 16-bit integer ("pcm16") WAV."""
    samples = np.asarray(samples, dtype=np.float64)
    if samples.ndim == 1:
        samples = samples[:, None]
    channels = samples.shape[1]
    if encoding == "float":
        tag, width, body = 3, 4, samples.astype("<f4").tobytes()
    else:
        tag, width = 1, 2
        body = np.clip(np.round(samples * 32768.0), -32768, 32767).astype("<i2").tobytes()
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * channels * width, channels * width,
                      width * 8)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"data" + struct.pack("<I", len(body)) + body)


def read_wav(path):
    """Answers (frames x channels float64 samples, rate) of a 32- or 64-bit float
    or 16- or 32-bit integer WAV file; ValueError for anything else."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAV file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        content = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", content[:16])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", content[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            body = content
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise ValueError(f"{path} is not a complete WAV file")
    tag, channels, rate, bits = fmt
    kinds = {(3, 32): ("<f4", 1.0), (3, 64): ("<f8", 1.0), (1, 16): ("<i2", 32768.0),
             (1, 32): ("<i4", 2147483648.0)}
    if (tag, bits) not in kinds:
        raise ValueError(f"{path}: only float and 16- or 32-bit integer WAV files are read")
    dtype, scale = kinds[(tag, bits)]
    samples = np.frombuffer(body, dtype).astype(np.float64) / scale
    return samples.reshape(-1, channels), rate
