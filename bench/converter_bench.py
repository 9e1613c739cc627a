#!/usr/bin/env python3
"""Converter speed and memory, side by side in one run.

For each picture size, makes two HSI Raw pictures with 256 colours (random pixels, and a
flat one-colour picture), then times, repeated and interleaved:
  pixhdr   converting the picture;
  xxd -i   embedding the same file as a C array, the tool people usually reach for;
  cat      copying pixhdr's own output into a new file: the floor no converter can beat.
Every run writes a new file (the old one is removed first, outside the timing). Prints the
medians, the ratios pixhdr / cat and xxd / pixhdr, and pixhdr's peak resident memory.

    converter_bench.py --pixhdr build/release/converter/pixhdr [--sizes 1024,4096,8192] [--repeat 5]
"""
import argparse
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import time

MEMORY_BASELINE_SIZE = 64


def write_picture(path, side, flat):
    header = b"mhwanh" + struct.pack(">7H", 4, side, side, 256, 72, 72, 100) + bytes(12)
    palette = bytes(random.Random(1).randrange(256) for _ in range(768))
    with open(path, "wb") as out:
        out.write(header + palette)
        row_block = bytes(side * min(side, 256)) if flat else None
        rows_left = side
        while rows_left:
            rows = min(rows_left, 256)
            out.write(row_block[: side * rows] if flat else os.urandom(side * rows))
            rows_left -= rows


def timed_run(command, output_path, stdout_to_output=False):
    """Seconds of one run that writes a new output file."""
    if os.path.exists(output_path):
        os.remove(output_path)
    stdout = open(output_path, "wb") if stdout_to_output else subprocess.DEVNULL
    start = time.perf_counter()
    status = subprocess.call(command, stdout=stdout, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if stdout_to_output:
        stdout.close()
    if status != 0:
        sys.exit("failed: %s" % " ".join(command))
    return elapsed


def peak_memory_kib(command):
    """Peak resident memory of a command, measured by GNU time. A child of this script
    would inherit the script's own high-water mark across exec; one of time's does not."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.check_call(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def measure(pixhdr, folder, side, flat, repeat):
    raw = os.path.join(folder, "picture.raw")
    header = os.path.join(folder, "picture.h")
    write_picture(raw, side, flat)
    times = {"pixhdr": [], "xxd": [], "cat": []}
    for _ in range(repeat):
        times["pixhdr"].append(timed_run([pixhdr, raw, header], header))
        times["xxd"].append(timed_run(["xxd", "-i", raw], header + ".xxd", stdout_to_output=True))
        times["cat"].append(timed_run(["cat", header], header + ".copy", stdout_to_output=True))
    peak_kib = peak_memory_kib([pixhdr, raw, header])
    text_bytes = os.path.getsize(header)
    for name in (raw, header, header + ".xxd", header + ".copy"):
        os.remove(name)
    medians = {name: statistics.median(values) for name, values in times.items()}
    return medians, peak_kib, text_bytes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pixhdr", required=True)
    parser.add_argument("--sizes", default="1024,4096,8192", help="picture sides, comma-separated")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--dir", help="where the pictures are made (default: a temporary folder)")
    args = parser.parse_args()
    sides = [int(s) for s in args.sizes.split(",")]

    with tempfile.TemporaryDirectory(dir=args.dir) as folder:
        _, baseline_kib, _ = measure(args.pixhdr, folder, MEMORY_BASELINE_SIZE, False, 1)
        print("pixhdr peak memory at %d x %d: %d KiB" % (MEMORY_BASELINE_SIZE, MEMORY_BASELINE_SIZE, baseline_kib))
        print()
        print("%-18s %8s %10s %8s %10s %11s %11s %9s %12s" % (
            "picture", "text MB", "pixhdr ms", "cat ms", "xxd -i ms", "pixhdr/cat", "xxd/pixhdr",
            "peak KiB", "over 64x64"))
        for side in sides:
            for flat in (False, True):
                medians, peak_kib, text_bytes = measure(args.pixhdr, folder, side, flat, args.repeat)
                print("%-18s %8.1f %10.1f %8.1f %10.1f %11.2f %11.1f %9d %+12d" % (
                    "%d x %d %s" % (side, side, "flat" if flat else "random"), text_bytes / 1e6,
                    medians["pixhdr"] * 1e3, medians["cat"] * 1e3, medians["xxd"] * 1e3,
                    medians["pixhdr"] / medians["cat"], medians["xxd"] / medians["pixhdr"], peak_kib,
                    peak_kib - baseline_kib))
                sys.stdout.flush()
        print()
        print("medians of %d runs each, interleaved; peak memory of one more pixhdr run" % args.repeat)


if __name__ == "__main__":
    main()
