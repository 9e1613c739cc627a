#!/usr/bin/python3
"""pixraw's picture quality and speed beside pngquant and ImageMagick's -colors, in one run.

Rebuilds a set of pictures of several kinds from pictures that Debian packages ship
(scikit-image's bundled photos and drawings, ImageMagick's built-in pictures, gradients
drawn by ImageMagick, Kobo Deluxe's sprite sheets), each fitted into 320 x 200. For each
picture and colour count it runs pixraw, pngquant (`pngquant N`, on the picture flattened
onto black) and ImageMagick (`convert in.png -background black -flatten -colors N`) and
scores what a VGA shows: every palette byte written as v >> 2 and shown as
(v << 2) | (v >> 4), compared pixel by pixel with the original composited onto black.
Prints PSNR (dB, 99 for a picture shown exactly) and SSIM per picture and their means,
the pictures where pixraw is behind pngquant, then the medians of the time each tool takes
on a 320 x 200 photo, pixraw and pngquant with one thread and with all, and their peak
memory.

Runs with Debian's Python (python3-numpy, python3-skimage), ImageMagick, pngquant and
kobodeluxe-data:

    bench/pixraw_bench.py --pixraw build/release/importer/pixraw [--size 320x200] [--repeat 5]

`--keep FOLDER` keeps the pictures and every tool's output there, so that two builds of
pixraw can be compared file by file.
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy
import skimage
from skimage.metrics import structural_similarity

DATA = os.path.join(os.path.dirname(skimage.__file__), "data")
KOBO = "/usr/share/kobo-deluxe/gfx"  # kobodeluxe-data: the game's sprite sheets, with alpha

# The small items of a sheet of ImageMagick's built-in pictures: each made by ImageMagick's
# commands, the white around the drawings keyed out.
KEYED = ["-fuzz", "8%", "-transparent", "white", "-trim"]
BUILT_IN_ITEMS = [
    ["wizard:"] + KEYED,
    ["logo:"] + KEYED,
    ["rose:"],
    ["netscape:", "-crop", "72x72+0+0"],
    ["granite:", "-crop", "48x48+0+0"],
    ["wizard:", "-flop", "-modulate", "100,140,150"] + KEYED,
    ["rose:", "-modulate", "110,130,250"],
    ["logo:", "-flop", "-modulate", "100,120,60"] + KEYED,
]

# name, kind, how it is made: ("scale", source) resizes smoothly to fit; ("draw", commands)
# has ImageMagick draw it at the full size; ("blocks", source, commands) makes pixel art with
# ImageMagick's commands and enlarges it by whole pixels; ("sheet", items, geometry, columns)
# lays items (files, or ImageMagick's commands for one) out as a game's tile sheet does, in
# cells of `geometry` on black, and keeps the box's worth from its top left corner.
PICTURES = [
    ("astronaut", "photo", ("scale", DATA + "/astronaut.png")),
    ("chelsea", "photo", ("scale", DATA + "/chelsea.png")),
    ("coffee", "photo", ("scale", DATA + "/coffee.png")),
    ("rocket", "photo", ("scale", DATA + "/rocket.jpg")),
    ("motorcycle", "photo", ("scale", DATA + "/motorcycle_left.png")),
    ("hubble", "photo", ("scale", DATA + "/hubble_deep_field.jpg")),
    ("ihc", "photo", ("scale", DATA + "/ihc.png")),
    ("camera", "photo, grey", ("scale", DATA + "/camera.png")),
    ("rose", "photo", ("scale", "rose:")),
    ("colour wheel", "gradient", ("scale", DATA + "/color.png")),
    ("sunset", "gradient", ("draw", ["-define", "gradient:angle=135", "gradient:#1a2a6c-#fdbb2d"])),
    ("radial", "gradient", ("draw", ["radial-gradient:#ffffff-#203080"])),
    ("scikit-image logo", "logo, alpha", ("scale", DATA + "/logo.png")),
    ("horse", "logo, alpha", ("scale", DATA + "/horse.png")),
    ("green palette", "flat colours", ("scale", DATA + "/green_palette.png")),
    ("phantom", "flat colours", ("scale", DATA + "/phantom.png")),
    ("wizard", "illustration", ("scale", "wizard:")),
    ("magick logo", "illustration", ("scale", "logo:")),
    ("granite", "texture", ("scale", "granite:")),
    ("no time for that", "pixel art", ("blocks", DATA + "/no_time_for_that_tiny.gif[0]", [])),
    ("wizard sprite", "pixel art", ("blocks", "wizard:", ["-resize", "64x80", "+dither", "-colors", "24"])),
    ("rose sprite", "pixel art", ("blocks", "rose:", ["-resize", "64x40", "+dither", "-colors", "48"])),
    ("kobo tiles", "tile sheet", ("sheet", [KOBO + "/tiles-green.png", KOBO + "/tiles-metal.png"], "+0+0", 2, 1)),
    ("kobo ships", "tile sheet", ("sheet", [KOBO + "/" + name + ".png" for name in
                                            ("fighter", "missile", "bmr-green", "player")], "+0+0", 2, 1)),
    ("kobo blasts", "tile sheet", ("sheet", [KOBO + "/" + name + ".png" for name in
                                             ("explo3e", "ring", "bolt", "bomb", "bullet5b", "shinyrock")],
                                   "+0+0", 3, 1)),
    ("built-in sprites", "tile sheet", ("sheet", BUILT_IN_ITEMS, "32x32+2+2", 9, 5)),
]
TIMED_PICTURE = DATA + "/coffee.png"  # cut to fill the box exactly


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kwargs)


def make_picture(recipe, path, width, height):
    if recipe[0] == "scale":
        run(["convert", recipe[1], "-resize", "%dx%d" % (width, height), path])
        return
    if recipe[0] == "draw":
        run(["convert", "-size", "%dx%d" % (width, height)] + recipe[1] + [path])
        return
    if recipe[0] == "sheet":
        _, items, geometry, columns, repeat = recipe
        files, made = [], []
        for item in items:
            if isinstance(item, str):
                files.append(item)
                continue
            made.append("%s.item%d.png" % (path, len(made)))
            run(["convert"] + item + ["+repage", made[-1]])
            files.append(made[-1])
        run(["montage"] + files * repeat + ["-geometry", geometry, "-tile", "%dx" % columns, "-background",
                                            "black", "-depth", "8", path])
        run(["convert", path, "-background", "black", "-alpha", "remove", "-alpha", "off", "-gravity",
             "northwest", "-crop", "%dx%d+0+0" % (width, height), "+repage", path])
        for item in made:
            os.remove(item)
        return
    _, source, commands = recipe
    small = path + ".small.png"
    run(["convert", source] + commands + [small])
    w, h = (int(v) for v in subprocess.check_output(["identify", "-format", "%w %h", small]).split())
    scale = max(1, min(width // w, height // h))
    run(["convert", small, "-filter", "point", "-resize", "%d%%" % (scale * 100), path])
    os.remove(small)


def read_rgba(path):
    """A picture's pixels as 8-bit RGBA, decoded by ImageMagick."""
    w, h = (int(v) for v in subprocess.check_output(["identify", "-format", "%w %h", path + "[0]"]).split())
    data = subprocess.check_output(["convert", path + "[0]", "-depth", "8", "rgba:-"])
    return numpy.frombuffer(data, numpy.uint8).reshape(h, w, 4)


def reference(rgba):
    """The picture composited onto black, as float RGB."""
    alpha = rgba[..., 3:4].astype(float) / 255
    return rgba[..., :3].astype(float) * alpha


def shown(values):
    """What the VGA shows for 8-bit values: v >> 2 in the DAC, seen as (d << 2) | (d >> 4)."""
    dac = values.astype(numpy.int32) >> 2
    return (dac << 2 | dac >> 4).astype(float)


def read_hsi_raw(path):
    data = open(path, "rb").read()
    if data[:6] != b"mhwanh":
        sys.exit("%s: not an HSI Raw file" % path)
    width, height, colours = (int.from_bytes(data[i:i + 2], "big") for i in (8, 10, 12))
    palette = numpy.frombuffer(data, numpy.uint8, colours * 3, 32).reshape(colours, 3)
    pixels = numpy.frombuffer(data, numpy.uint8, width * height, 32 + colours * 3).reshape(height, width)
    return palette[pixels], colours


def scores(original, result):
    error = numpy.mean((original - result) ** 2)
    psnr = 99.0 if error == 0 else min(99.0, 10 * math.log10(255 ** 2 / error))
    side = min(original.shape[:2])
    window = min(7, side if side % 2 else side - 1)
    ssim = structural_similarity(original, result, channel_axis=2, data_range=255, win_size=window)
    return psnr, ssim


def pixraw_result(pixraw, picture, colours, out):
    run([pixraw, "--colors", str(colours), picture, out + ".raw"], env=one_thread())
    rgb, used = read_hsi_raw(out + ".raw")
    if used > colours:
        sys.exit("pixraw wrote %d colours for --colors %d" % (used, colours))
    return shown(rgb)


def pngquant_result(_, picture, colours, out):
    flat = out + ".flat.png"  # what the others reduce too: the picture on black
    run(["convert", picture, "-background", "black", "-flatten", flat])
    run(["pngquant", "--force", "--output", out + ".png", str(colours), flat], env=one_thread())
    os.remove(flat)
    return shown(read_rgba(out + ".png")[..., :3])


def imagemagick_result(_, picture, colours, out):
    run(["convert", picture, "-background", "black", "-flatten", "-colors", str(colours), out + ".png"])
    return shown(read_rgba(out + ".png")[..., :3])


TOOLS = [("pixraw", pixraw_result), ("pngquant", pngquant_result), ("ImageMagick", imagemagick_result)]


def one_thread():
    env = dict(os.environ)
    env.pop("OMP_NUM_THREADS", None)  # pixraw's own choice: one thread
    return env


def pngquant_one_thread():
    return dict(os.environ, OMP_NUM_THREADS="1")


def all_threads():
    return dict(os.environ, OMP_NUM_THREADS=str(os.cpu_count()))


def median_seconds(command, repeat, env=None):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run(command, env=env)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def peak_memory_kib(command, env=None):
    with tempfile.NamedTemporaryFile("r") as report:
        run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, env=env)
        return int(report.read().split()[-1])


def score_pictures(args, folder, width, height, counts):
    """Each picture's row: name, kind, size, then for each colour count {tool: (PSNR, SSIM)}."""
    rows = []
    for name, kind, recipe in PICTURES:
        if args.only and name not in args.only:
            continue
        stem = os.path.join(folder, name.replace(" ", "_"))
        make_picture(recipe, stem + ".png", width, height)
        rgba = read_rgba(stem + ".png")
        original = reference(rgba)
        row = [name, kind, "%d x %d" % rgba.shape[1::-1]]
        for colours in counts:
            row.append({tool: scores(original, result(args.pixraw, stem + ".png", colours,
                                                      "%s.%s.%d" % (stem, tool, colours)))
                        for tool, result in TOOLS})
        rows.append(row)
    return rows


def print_scores(rows, counts):
    names = [tool for tool, _ in TOOLS]
    print("PSNR dB / SSIM through the VGA DAC, per picture:\n")
    print("| picture | kind | size |" + "".join(" %s %d |" % (tool, c) for c in counts for tool in names))
    print("|" + "---|" * (3 + len(names) * len(counts)))
    for row in rows:
        cells = "".join(" %.2f / %.4f |" % cell[tool] for cell in row[3:] for tool in names)
        print("| %s | %s | %s |%s" % (row[0], row[1], row[2], cells))

    print("\nMeans over %d pictures:\n" % len(rows))
    print("| colours |" + "".join(" %s PSNR |" % tool for tool in names) + " pixraw - pngquant |" +
          "".join(" %s SSIM |" % tool for tool in names))
    print("|" + "---|" * (2 + 2 * len(names)))
    for i, colours in enumerate(counts):
        means = {tool: [statistics.mean(row[3 + i][tool][k] for row in rows) for k in (0, 1)] for tool in names}
        print("| %d |" % colours + "".join(" %.2f dB |" % means[tool][0] for tool in names) +
              " %+.2f dB |" % (means["pixraw"][0] - means["pngquant"][0]) +
              "".join(" %.4f |" % means[tool][1] for tool in names))

    behind = ["%s at %d: %.2f / %.4f against %.2f / %.4f" % ((row[0], colours) + row[3 + i]["pixraw"] +
                                                             row[3 + i]["pngquant"])
              for row in rows for i, colours in enumerate(counts)
              if row[3 + i]["pixraw"][0] < row[3 + i]["pngquant"][0] or
              row[3 + i]["pixraw"][1] < row[3 + i]["pngquant"][1]]
    print("\nWhere pixraw is behind pngquant (PSNR or SSIM): %s" % ("; ".join(behind) if behind else "nowhere"))


def print_timing(args, folder, width, height):
    timed = os.path.join(folder, "timed.png")
    run(["convert", TIMED_PICTURE, "-resize", "%dx%d^" % (width, height), "-gravity", "center",
         "-extent", "%dx%d" % (width, height), timed])
    out_raw = os.path.join(folder, "timed.raw")
    out_png = os.path.join(folder, "timed-out.png")
    pngquant = ["pngquant", "--force", "--output", out_png, "256", timed]
    commands = [
        ("pixraw, one thread (its choice)", [args.pixraw, timed, out_raw], one_thread()),
        ("pixraw, %d threads" % os.cpu_count(), [args.pixraw, timed, out_raw], all_threads()),
        ("pngquant 256, one thread", pngquant, pngquant_one_thread()),
        ("pngquant 256, %d threads" % os.cpu_count(), pngquant, all_threads()),
        ("ImageMagick -colors 256", ["convert", timed, "-colors", "256", out_png], None),
        ("ImageMagick -colors 256, one thread", ["convert", timed, "-colors", "256", out_png],
         dict(os.environ, MAGICK_THREAD_LIMIT="1")),
    ]
    timing = {label: [] for label, _, _ in commands}
    for _ in range(args.repeat):  # interleaved, so that a busy moment hits every tool alike
        for label, command, env in commands:
            timing[label].append(median_seconds(command, 1, env))
    print("\nOne %d x %d photo (coffee), 256 colours, medians of %d runs:\n" % (width, height, args.repeat))
    print("| tool | time | peak memory |")
    print("|---|---|---|")
    for label, command, env in commands:
        print("| %s | %.1f ms | %d KiB |" % (
            label, 1000 * statistics.median(timing[label]), peak_memory_kib(command, env)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--size", default="320x200", help="the box each picture is fitted into")
    parser.add_argument("--colors", default="256,16")
    parser.add_argument("--repeat", type=int, default=5, help="timed runs of each tool; 0 times none")
    parser.add_argument("--only", type=lambda text: text.split(","), help="these pictures alone, by name")
    parser.add_argument("--keep", help="a folder to keep the pictures and the outputs in")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    counts = [int(v) for v in args.colors.split(",")]

    with tempfile.TemporaryDirectory(prefix="pixraw-bench-") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        print_scores(score_pictures(args, folder, width, height, counts), counts)
        if args.repeat > 0:
            print_timing(args, folder, width, height)


if __name__ == "__main__":
    main()
