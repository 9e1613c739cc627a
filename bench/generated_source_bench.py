#!/usr/bin/env python3
"""How fast a compiler takes the picture sources that pixhdr_add_picture generates, side by
side in one run with `xxd -i` of the same bytes, the brace list people usually reach for.

Makes one HSI Raw picture of random pixels (every byte value, the worst case for the string
literals of the C source), then compiles with the host compiler, `cc -O2 -c`, repeated and
interleaved:
  picture      pixhdr-source's C source for it as one picture;
  sheet        its C source as a sprite sheet of 8 x 8 frames, with its table of frames
               (for 4096 x 4096 pixels, 262,144 frame pictures);
  xxd -i       `xxd -i` of the same pixels;
  picture C++  and sheet C++: the C++ sources (`c++ -O2 -c`), where a string literal may
               not fill its array and the pixels stay lists of numbers;
  sheet before with --baseline <another pixhdr-source>: that one's C source of the sheet, to
               set a change beside what it changes.
Prints each one's median compile time and peak memory (GNU time's %M, the compiler's own
processes included), and their ratios to xxd -i's.

    generated_source_bench.py --source build/release/generator/pixhdr-source [--side 4096] [--repeat 1]
                              [--baseline <pixhdr-source>] [--cc cc] [--cxx c++]
"""
import argparse
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KIT_INCLUDE = os.path.join(HERE, "..", "kit", "include")
FRAME = 8


def write_picture(path, side):
    header = b"mhwanh" + struct.pack(">7H", 4, side, side, 256, 72, 72, 100) + bytes(12)
    generator = random.Random(1)
    with open(path, "wb") as out:
        out.write(header + bytes(generator.randrange(256) for _ in range(768)))
        out.write(generator.randbytes(side * side))
    with open(path + ".pixels", "wb") as out:
        with open(path, "rb") as raw:
            raw.seek(32 + 768)
            out.write(raw.read())


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr))


def measured(command, cwd):
    """Seconds and peak KiB of one compile, by GNU time."""
    with tempfile.NamedTemporaryFile("r") as report:
        run(["/usr/bin/time", "-f", "%e %M", "-o", report.name] + command, cwd)
        seconds, kib = report.read().split()[-2:]
    return float(seconds), int(kib)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True, help="the pixhdr-source program")
    parser.add_argument("--side", type=int, default=4096, help="the picture's width and height (a multiple of 8)")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--cxx", default="c++")
    parser.add_argument("--baseline", help="another pixhdr-source, whose sheet is compiled beside")
    args = parser.parse_args()
    if args.side % FRAME:
        sys.exit("--side must be a multiple of %d" % FRAME)

    with tempfile.TemporaryDirectory() as folder:
        raw = os.path.join(folder, "pixels.raw")
        write_picture(raw, args.side)
        source = os.path.abspath(args.source)
        for language in ("c", "cpp"):
            run([source, "source", raw, "photo", "photo." + language], folder)
            run([source, "source", raw, "walk", "walk." + language, "frames", str(FRAME), str(FRAME), "0"], folder)
        before = os.path.join(folder, "before")
        if args.baseline:
            os.mkdir(before)
            run([os.path.abspath(args.baseline), "source", raw, "walk", os.path.join(before, "walk.c"),
                 "frames", str(FRAME), str(FRAME), "0"], folder)
        with open(os.path.join(folder, "xxd.c"), "w") as out:
            subprocess.check_call(["xxd", "-i", "pixels.raw.pixels"], cwd=folder, stdout=out)

        include = ["-I", os.path.abspath(KIT_INCLUDE), "-I", folder]
        cases = [
            ("picture", [args.cc, "-O2", "-c"] + include + ["photo.c"]),
            ("sheet", [args.cc, "-O2", "-c"] + include + ["walk.c"]),
            ("xxd -i", [args.cc, "-O2", "-c", "xxd.c"]),
            ("picture C++", [args.cxx, "-O2", "-c"] + include + ["photo.cpp"]),
            ("sheet C++", [args.cxx, "-O2", "-c"] + include + ["walk.cpp"]),
        ]
        if args.baseline:
            cases.insert(2, ("sheet before", [args.cc, "-O2", "-c", "-I", os.path.abspath(KIT_INCLUDE), "-I", before,
                                              os.path.join(before, "walk.c")]))
        # A source's text, with the files of it that it includes beside it (a sheet's frames).
        sizes = {}
        for name, command in cases:
            path = os.path.join(folder, command[-1])
            included = path[:-len(".c")] + "_frames.inc"
            sizes[name] = os.path.getsize(path) + (os.path.getsize(included) if path.endswith(".c") and
                                                    os.path.exists(included) else 0)
        times = {name: [] for name, _ in cases}
        memory = {name: [] for name, _ in cases}
        for _ in range(args.repeat):
            for name, command in cases:
                seconds, kib = measured(command + ["-o", os.path.join(folder, "out.o")], folder)
                times[name].append(seconds)
                memory[name].append(kib)

    frames = (args.side // FRAME) ** 2
    print("%d x %d pixels (%d MiB), the sheet in %d frames of %d x %d; medians of %d runs"
          % (args.side, args.side, args.side * args.side >> 20, frames, FRAME, FRAME, args.repeat))
    print("%-12s %12s %10s %14s %12s %12s" % ("source", "bytes", "time", "peak memory", "time/xxd", "memory/xxd"))
    xxd_time = statistics.median(times["xxd -i"])
    xxd_memory = statistics.median(memory["xxd -i"])
    for name, _ in cases:
        seconds = statistics.median(times[name])
        kib = statistics.median(memory[name])
        print("%-12s %12d %9.2fs %10d KiB %12.3f %12.3f"
              % (name, sizes[name], seconds, kib, seconds / max(xxd_time, 0.01), kib / xxd_memory))


if __name__ == "__main__":
    main()
