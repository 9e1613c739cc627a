#!/usr/bin/python3
"""pixraw --fit beside ImageMagick's -resize: time, peak memory and PSNR against a reference.

Makes photos from pictures that Debian packages ship (four of scikit-image's photos in a 2 x 2
mosaic, cut to each size and scaled up with ImageMagick, with a fine grain so that there is
detail for a resampler to keep or to alias), and scales each into a box (320 x 200) at the size
`pixraw --fit` chooses. The reference is ImageMagick's Lanczos-3 in linear light, kept at
16 bits (`-colorspace RGB -filter Lanczos -define filter:blur=1 -resize WxH! -colorspace sRGB
-depth 16`). Scored:

- pixraw --fit: the time and peak memory of the whole run on the colour photo (reading,
  resampling, reducing to 256 colours, writing); the PSNR of its resampling alone, from the
  photo's red, green and blue each alone (the other two a flat grey), which pixraw resamples
  as in the photo and keeps exactly (256 colours at most), put together again;
- ImageMagick `convert photo.png -resize WxH! out.png`, as one would scale a picture for
  pixraw today (in sRGB, its default filter), and the same in linear light at 8 bits;
- with --candidates, the resampling libraries of bench/resample_candidates.cpp on the photo's
  raw RGBA, their own time (resampling and linear-light conversions only, no PNG) and peak.

Times are medians of --repeat runs, interleaved. Runs with Debian's Python (python3-numpy)
and ImageMagick:

    bench/resample_bench.py --pixraw build/release/importer/pixraw [--repeat 5]
                            [--photos 1920x1080,4096x4096] [--box 320x200] [--candidates PROGRAM]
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

from pixraw_bench import peak_memory_kib, read_hsi_raw  # the HSI Raw reader and /usr/bin/time, shared

DATA = "/usr/lib/python3/dist-packages/skimage/data"  # python3-skimage's photos
MOSAIC = ["astronaut.png", "coffee.png", "chelsea.png", "motorcycle_left.png"]
CANDIDATES = ["stb", "stb-catmullrom", "pixman", "vips", "vips-1-thread", "swscale", "swscale-two-passes"]
PIXEL_ASPECT = (6, 5)  # mode 13h's pixels on a 4:3 monitor: 1.2 times as tall as wide


def run(command, env=None):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env).stdout


def fit_size(width, height, box_width, box_height):
    """The size pixraw --fit chooses: the largest inside the box that looks like the picture
    on a 4:3 monitor, each side rounded to the nearest (halves up), at least 1."""
    tall, wide = PIXEL_ASPECT
    if height * box_width * wide <= box_height * width * tall:
        return box_width, max(1, (2 * height * box_width * wide + width * tall) // (2 * width * tall))
    return max(1, (2 * width * box_height * tall + height * wide) // (2 * height * wide)), box_height


def make_photos(folder, sizes):
    mosaic = os.path.join(folder, "mosaic.png")
    tiles = []
    for name in MOSAIC:
        tile = os.path.join(folder, "tile-" + name)
        run(["convert", os.path.join(DATA, name), "-resize", "512x512^", "-gravity", "center",
             "-extent", "512x512", tile])
        tiles.append(tile)
    run(["convert", "(", tiles[0], tiles[1], "+append", ")", "(", tiles[2], tiles[3], "+append", ")",
         "-append", "+repage", mosaic])
    photos = []
    for width, height in sizes:
        path = os.path.join(folder, "photo-%dx%d.png" % (width, height))
        run(["convert", mosaic, "-filter", "Lanczos", "-resize", "%dx%d^" % (width, height), "-gravity",
             "center", "-extent", "%dx%d" % (width, height), "-seed", "1", "-attenuate", "0.4",
             "+noise", "Gaussian", "+repage", path])
        photos.append((path, width, height))
    return photos


def read_rgb(path, width, height):
    """A picture's RGB as floats on the 8-bit scale, from 8 or 16 bits."""
    data = run(["convert", path, "-depth", "16", "-endian", "MSB", "rgb:-"])
    return numpy.frombuffer(data, ">u2").reshape(height, width, 3).astype(float) / 257


def psnr(reference, result):
    error = numpy.mean((reference - result) ** 2)
    return 99.0 if error == 0 else min(99.0, 10 * math.log10(255 ** 2 / error))


def pixraw_resampled(pixraw, photo, fit, folder):
    """pixraw's resampling of the photo, exactly: each channel alone, the other two a flat
    grey, so that the resampled picture has 256 colours at most, which pixraw keeps as they
    are. (Not black: libswscale leaves a flat black plane a level 1 here and there; 50.196%
    is 128.)"""
    channels = []
    for index, channel in enumerate("RGB"):
        alone = os.path.join(folder, "channel-%s.png" % channel)
        out = os.path.join(folder, "channel-%s.raw" % channel)
        others = "RGB".replace(channel, "")
        run(["convert", photo, "-channel", others, "-evaluate", "set", "50.196%", "+channel", "-type", "TrueColor",
             "-depth", "8", alone])
        run([pixraw, "--fit", fit, alone, out])
        rgb, _ = read_hsi_raw(out)
        if (rgb[..., [i for i in range(3) if i != index]] != 128).any():
            sys.exit("pixraw did not keep the resampled %s channel as it is" % channel)
        channels.append(rgb[..., index].astype(float))
    return numpy.stack(channels, axis=2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--photos", default="1920x1080,4096x4096")
    parser.add_argument("--box", default="320x200")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--candidates", help="bench/resample_candidates.cpp, built")
    args = parser.parse_args()
    sizes = [tuple(int(v) for v in size.split("x")) for size in args.photos.split(",")]
    box = tuple(int(v) for v in args.box.split("x"))

    with tempfile.TemporaryDirectory(prefix="resample-bench-") as folder:
        rows = []
        for photo, width, height in make_photos(folder, sizes):
            out_width, out_height = fit_size(width, height, *box)
            exact = "%dx%d!" % (out_width, out_height)
            reference_png = os.path.join(folder, "reference.png")
            run(["convert", photo, "-colorspace", "RGB", "-filter", "Lanczos", "-define", "filter:blur=1",
                 "-resize", exact, "-colorspace", "sRGB", "-depth", "16", reference_png])
            reference = read_rgb(reference_png, out_width, out_height)

            out_raw = os.path.join(folder, "out.raw")
            out_png = os.path.join(folder, "out.png")
            tools = [
                ("pixraw --fit %s" % args.box, [args.pixraw, "--fit", args.box, photo, out_raw], None,
                 lambda: pixraw_resampled(args.pixraw, photo, args.box, folder)),
                ("ImageMagick -resize", ["convert", photo, "-resize", exact, out_png], None,
                 lambda: read_rgb(out_png, out_width, out_height)),
                ("ImageMagick -resize, linear light", ["convert", photo, "-colorspace", "RGB", "-resize", exact,
                                                       "-colorspace", "sRGB", out_png], None,
                 lambda: read_rgb(out_png, out_width, out_height)),
            ]
            if args.candidates:
                photo_rgba = os.path.join(folder, "photo.rgba")
                out_rgba = os.path.join(folder, "out.rgba")
                run(["convert", photo, "-alpha", "on", "-depth", "8", "rgba:" + photo_rgba])
                for library in CANDIDATES:
                    env = dict(os.environ)
                    if library == "vips-1-thread":
                        env["VIPS_CONCURRENCY"] = "1"
                    command = [args.candidates, library.replace("-1-thread", ""), photo_rgba, str(width),
                               str(height), out_rgba, str(out_width), str(out_height)]

                    def result(out_rgba=out_rgba):
                        data = numpy.fromfile(out_rgba, numpy.uint8).reshape(out_height, out_width, 4)
                        return data[..., :3].astype(float)
                    tools.append((library, command, env, result))

            timing = {label: [] for label, _, _, _ in tools}
            for _ in range(args.repeat):  # interleaved, so that a busy moment hits every tool alike
                for label, command, env, _ in tools:
                    start = time.perf_counter()
                    output = run(command, env)
                    took = time.perf_counter() - start
                    if label in CANDIDATES:  # the library's own time, without reading the file
                        took = float(output.split()[0]) / 1000
                    timing[label].append(took)
            for label, command, env, result in tools:
                memory = peak_memory_kib(command, env)
                quality = psnr(reference, result())
                rows.append(("%d x %d" % (width, height), "%d x %d" % (out_width, out_height), label,
                             1000 * statistics.median(timing[label]), memory, quality))

        print("Each photo scaled into %s at pixraw --fit's size; medians of %d runs; PSNR against "
              "ImageMagick's Lanczos-3 in linear light at 16 bits:\n" % (args.box, args.repeat))
        print("| photo | scaled to | tool | time | peak memory | PSNR |")
        print("|---|---|---|---|---|---|")
        for photo, size, label, took, memory, quality in rows:
            print("| %s | %s | %s | %.1f ms | %d KiB | %.2f dB |" % (photo, size, label, took, memory, quality))


if __name__ == "__main__":
    main()
