"""The radiometer's processing written with NumPy, as an amateur's script would: per block of
65 536 samples the DC offset removed and the total power taken, then Hann-windowed 4096-point
FFTs overlapping by half, averaged. Prints the throughput in MS/s on the given cu8 file.

Usage: numpy_pipeline.py <samples.cu8> [repetitions]
"""
import statistics
import sys
import time

import numpy as np

N, BLOCK = 4096, 65536


def process(iq):
    window = 0.5 * (1 - np.cos(2 * np.pi * np.arange(N) / N))
    powers, spectrum, frames = [], np.zeros(N), 0
    carry = np.zeros(0, dtype=np.complex64)
    for at in range(0, len(iq) - BLOCK + 1, BLOCK):
        x = iq[at:at + BLOCK]
        x = x - x.mean()
        powers.append(np.mean(x.real ** 2 + x.imag ** 2))
        x = np.concatenate([carry, x])
        starts = np.arange(0, len(x) - N + 1, N // 2)
        framed = np.stack([x[s:s + N] for s in starts]) * window
        spectrum += (np.abs(np.fft.fft(framed, axis=1)) ** 2).sum(axis=0)
        frames += len(starts)
        carry = x[starts[-1] + N // 2:]
    return powers, spectrum / frames


def main(path, repetitions=5):
    raw = np.fromfile(path, dtype=np.uint8).astype(np.float32) - 127.5
    iq = (raw[0::2] + 1j * raw[1::2]).astype(np.complex64)
    n = (len(iq) // BLOCK) * BLOCK
    times = []
    for _ in range(int(repetitions)):
        start = time.perf_counter()
        process(iq)
        times.append(time.perf_counter() - start)
    print("%.2f" % (n / statistics.median(times) / 1e6))


if __name__ == "__main__":
    main(*sys.argv[1:])
