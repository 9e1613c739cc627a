#!/usr/bin/python3
"""The packing of PACK pictures beside lz4 -12, zstd -19 and gzip -9 of the same pixels, in one run.

Makes the pictures of bench/pixraw_bench.py (scikit-image's photos and drawings, ImageMagick's
built-in pictures and gradients, pixel art enlarged by whole pixels, crops of Kobo Deluxe's
sprite sheets and tile sets on black), each fitted into 320 x 200, and converts them with
pixraw as a game would: every one at 256 colours (dithered where pixraw dithers), the drawn
ones also flat (32 colours, --no-dither), the sprite sheets and pictures with alpha also with
see-through pixels (--transparent), and the photos also at 16 colours, dithered hard.

For each picture's pixels (the HSI Raw file's, a byte a pixel) it gives the bytes of our
packer (packer/pack.cpp, liblz4's high-compression mode) whole and in bands of rows that fit
a work area of 1, 2, 4, 8 and 16 KiB (and a row to a band), each band a block of its own
behind the index; beside them lz4 -12 (its frame: 15 to 19 bytes more than the block), zstd
-19 and gzip -9 of the same pixels. Then the totals, each layout's worst picture against
lz4 -12 and how many are within 1.1 times it, and the unpacker's time on Linux for a flat
screen and a dithered photo (medians of --repeat runs, unpacking band by band through the
work area into a picture-sized target). Last, a game's worth of pixel art: 24 full screens,
each four of Kobo Deluxe's sprite sheets and tile sets laid out on black, at 32 colours
without dithering, packed whole, and what they take together.

Runs with Debian's Python (python3-numpy, python3-skimage), ImageMagick, kobodeluxe-data,
g++ with liblz4-dev (it builds bench/pack_sizes.cpp), lz4, zstd and gzip:

    bench/pack_bench.py --pixraw build/release/importer/pixraw [--size 320x200] [--repeat 201]
"""
import argparse
import os
import statistics
import subprocess
import tempfile

from pixraw_bench import KOBO, PICTURES, make_picture, run  # the same pictures, made the same way

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUDGETS = [1024, 2048, 4096, 8192, 16384]  # work areas, bytes
FLAT_KINDS = {"flat colours", "illustration", "pixel art", "tile sheet", "logo, alpha"}
SEE_THROUGH_KINDS = {"tile sheet", "logo, alpha"}


def conversions(kind):
    """The pixraw options a picture of this kind is converted with, each with a label."""
    found = [("256, dithered", [])]
    if kind in FLAT_KINDS:
        found.append(("32, flat", ["--colors", "32", "--no-dither"]))
    if kind in SEE_THROUGH_KINDS:
        found.append(("see-through", ["--transparent"]))
    if kind.startswith("photo"):
        found.append(("16, dithered", ["--colors", "16"]))
    return found


def build_pack_sizes(folder):
    program = os.path.join(folder, "pack_sizes")
    run(["g++", "-std=c++20", "-O2", "-I" + ROOT + "/packer", "-I" + ROOT + "/common", "-I" + ROOT + "/kit/unpack",
         ROOT + "/bench/pack_sizes.cpp", ROOT + "/packer/pack.cpp", "-llz4", "-o", program])
    return program


def pixels_of(raw, out):
    data = open(raw, "rb").read()
    width, height, colours = (int.from_bytes(data[i:i + 2], "big") for i in (8, 10, 12))
    with open(out, "wb") as pixels:
        pixels.write(data[32 + 3 * colours:32 + 3 * colours + width * height])
    return width, height


def packed_size(command, path):
    return len(subprocess.check_output(command + [path]))


def layouts(width, height):
    """(label, rows to a band) for each layout: whole, a row a band, and each work area."""
    found = [("whole", height), ("1 row", 1)]
    found += [("%d KiB" % (budget // 1024), max(1, min(height, budget // width))) for budget in BUDGETS]
    return found


def ours(program, pixels, width, height, repeat):
    """{rows to a band: (packed bytes, unpacking nanoseconds)}, and "copy": (0, copying nanoseconds)."""
    rows = sorted({band_rows for _, band_rows in layouts(width, height)})
    out = subprocess.check_output([program, pixels, str(width), str(height), str(repeat)] + [str(r) for r in rows])
    return {r if r == "copy" else int(r): (int(size), int(ns))
            for r, size, ns in (line.split() for line in out.decode().splitlines())}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--size", default="320x200", help="the box each picture is fitted into")
    parser.add_argument("--repeat", type=int, default=201, help="timed unpackings of each picture")
    parser.add_argument("--keep", help="a folder to keep the pictures in")
    args = parser.parse_args()
    args.width, args.height = (int(v) for v in args.size.split("x"))

    with tempfile.TemporaryDirectory(prefix="pack-bench-") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        program = build_pack_sizes(folder)
        rows = []
        for name, kind, recipe in PICTURES:
            stem = os.path.join(folder, name.replace(" ", "_"))
            make_picture(recipe, stem + ".png", args.width, args.height)
            for label, options in conversions(kind):
                raw = "%s.%s.raw" % (stem, label.replace(" ", "").replace(",", "_"))
                run([args.pixraw] + options + [stem + ".png", raw])
                pixels = raw + ".pixels"
                width, height = pixels_of(raw, pixels)
                measured = ours(program, pixels, width, height, args.repeat)
                rows.append({
                    "name": name, "kind": kind, "conversion": label, "size": (width, height),
                    "ours": dict([(lab, measured[r]) for lab, r in layouts(width, height)] +
                                 [("copy", measured["copy"])]),
                    "lz4": packed_size(["lz4", "-12", "-c"], pixels),
                    "zstd": packed_size(["zstd", "-19", "-c", "-q"], pixels),
                    "gzip": packed_size(["gzip", "-9", "-c", "-n"], pixels),
                })
        report(rows, [label for label, _ in layouts(args.width, args.height)], args.size)
        report_screens(screens(args, folder, program))


def report(rows, labels, box):
    print("Packed bytes of each picture's pixels (%s box):\n" % box.replace("x", " x "))
    print("| picture | kind | colours | size | pixels | lz4 -12 |" + "".join(" ours, %s |" % l for l in labels) +
          " zstd -19 | gzip -9 |")
    print("|" + "---|" * (8 + len(labels)))
    for row in rows:
        width, height = row["size"]
        print("| %s | %s | %s | %d x %d | %d | %d |" % (row["name"], row["kind"], row["conversion"], width, height,
                                                       width * height, row["lz4"]) +
              "".join(" %d |" % row["ours"][l][0] for l in labels) + " %d | %d |" % (row["zstd"], row["gzip"]))

    print("\nOver %d pictures: each layout's total, against lz4 -12 of the same pixels:\n" % len(rows))
    print("| layout | total bytes | total / lz4 -12 | worst picture / lz4 -12 | pictures within 1.1 x |")
    print("|---|---|---|---|---|")
    lz4_total = sum(row["lz4"] for row in rows)
    for l in labels:
        total = sum(row["ours"][l][0] for row in rows)
        ratios = [row["ours"][l][0] / row["lz4"] for row in rows]
        worst = max(range(len(rows)), key=lambda i: ratios[i])
        print("| %s | %d | %.3f | %.3f (%s, %s) | %d of %d |" % (
            l, total, total / lz4_total, ratios[worst], rows[worst]["name"], rows[worst]["conversion"],
            sum(r <= 1.1 for r in ratios), len(rows)))
    for tool in ("lz4", "zstd", "gzip"):
        print("| %s | %d | %.3f | | |" % ({"lz4": "lz4 -12", "zstd": "zstd -19", "gzip": "gzip -9"}[tool],
                                         sum(row[tool] for row in rows), sum(row[tool] for row in rows) / lz4_total))

    print("\nUnpacking a whole picture on Linux (this machine), band by band through the work area, beside "
          "copying its unpacked pixels, medians:\n")
    print("| picture | size | packed, whole | copy |" + "".join(" %s |" % l for l in labels))
    print("|" + "---|" * (4 + len(labels)))
    for row in rows:
        if (row["name"], row["conversion"]) not in TIMED:
            continue
        ours_row = row["ours"]
        print("| %s, %s | %d x %d | %d bytes | %.1f us |" % ((row["name"], row["conversion"]) + row["size"] +
                                                            (ours_row["whole"][0], ours_row["copy"][1] / 1000)) +
              "".join(" %.1f us |" % (ours_row[l][1] / 1000) for l in labels))


SCREENS = 24
PER_SCREEN = 4  # sheets on each screen, each three times


def screens(args, folder, program):
    """The packed bytes of each of the full screens of pixel art, and lz4 -12's."""
    sheets = sorted(os.path.join(KOBO, name) for name in os.listdir(KOBO)
                    if name.endswith(".png") and "font" not in name)
    found = []
    for i in range(SCREENS):
        items = [sheets[(PER_SCREEN * i + k) % len(sheets)] for k in range(PER_SCREEN)]
        stem = os.path.join(folder, "screen%02d" % i)
        make_picture(("sheet", items, "+0+0", PER_SCREEN, 3), stem + ".png", args.width, args.height)
        run(["convert", stem + ".png", "-background", "black", "-gravity", "northwest", "-extent", args.size,
             stem + ".png"])  # a whole screen, where the sheets are smaller
        run([args.pixraw, "--colors", "32", "--no-dither", stem + ".png", stem + ".raw"])
        width, height = pixels_of(stem + ".raw", stem + ".pixels")
        packed = ours(program, stem + ".pixels", width, height, 1)[height][0]
        found.append((os.path.basename(items[0]), width, height, packed,
                      packed_size(["lz4", "-12", "-c"], stem + ".pixels")))
    return found


def report_screens(found):
    print("\n%d screens of pixel art (%d sprite sheets or tile sets each, on black, 32 colours, flat), packed "
          "whole:\n" % (len(found), PER_SCREEN))
    print("| screen | first sheet | size | packed | lz4 -12 |")
    print("|---|---|---|---|---|")
    for i, (first, width, height, packed, lz4) in enumerate(found):
        print("| %d | %s | %d x %d | %d | %d |" % (i + 1, first, width, height, packed, lz4))
    sizes = [packed for _, _, _, packed, _ in found]
    pixels = sum(width * height for _, width, height, _, _ in found)
    print("\nTogether %d bytes packed (%d to %d a screen, median %d) for %d bytes of pixels." % (
        sum(sizes), min(sizes), max(sizes), statistics.median(sizes), pixels))


# A screen of flat pixel art, of sprites with see-through pixels, and two dithered photos.
TIMED = {("kobo blasts", "32, flat"), ("kobo ships", "see-through"), ("coffee", "256, dithered"),
         ("sunset", "256, dithered")}

if __name__ == "__main__":
    main()
