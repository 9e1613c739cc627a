#!/usr/bin/python3
"""A clean build of a project with 20 pictures through pixhdr_add_picture, beside xxd -i, in one run.

Installs the build's pixhdr into a scratch prefix, makes 20 pictures of 320 x 200 (crops of
scikit-image's photos, each resized to fill the box) as PNGs and, through that pixraw, as
HSI Raw pictures, and times, interleaved and repeated, a clean configure and build of four
projects of one C program each:
  pixhdr PNG   pixhdr_add_picture(game <n>.png NAME p<n>) for each: the colours reduced,
               the data compiled;
  xxd PNG      a custom command running `xxd -i <n>.png` into a C file for each, compiled:
               the yardstick, a build that only puts each file's bytes into the program;
  pixhdr raw   pixhdr_add_picture on the HSI Raw pictures, taken as they are;
  xxd raw      xxd -i on the HSI Raw pictures.
Prints each project's median times (configure, build, both) and the ratios pixhdr / xxd.

Runs with Debian's Python (python3-skimage), ImageMagick, xxd and Ninja:

    cmake --build --preset release --target pixhdr_programs
    bench/picture_build_bench.py --build build/release [--repeat 5] [--jobs 6]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

import skimage

DATA = os.path.join(os.path.dirname(skimage.__file__), "data")
PHOTOS = ["astronaut.png", "chelsea.png", "coffee.png", "motorcycle_left.png", "rocket.jpg"]
COUNT = 20

MAIN = """#include <stdio.h>
int main(void) { puts("pictures"); return 0; }
"""


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kwargs)


def make_pictures(folder, prefix):
    pngs, raws = [], []
    pixraw = os.path.join(prefix, "bin", "pixraw")
    for n in range(COUNT):
        photo = os.path.join(DATA, PHOTOS[n % len(PHOTOS)])
        png = os.path.join(folder, "%02d.png" % n)
        # Four different crops of each photo, so that no two pictures are alike.
        crop = ["-gravity", ["center", "northwest", "southeast", "northeast"][n // len(PHOTOS)]]
        run(["convert", photo, "-resize", "400x250^"] + crop + ["-extent", "320x200", png])
        raw = os.path.join(folder, "%02d.raw" % n)
        run([pixraw, png, raw])
        pngs.append(png)
        raws.append(raw)
    return pngs, raws


def write_project(folder, pictures, kind):
    os.makedirs(folder)
    with open(os.path.join(folder, "main.c"), "w") as f:
        f.write(MAIN)
    lines = ["cmake_minimum_required(VERSION 3.25)", "project(pictures C)"]
    if kind == "pixhdr":
        lines.append("find_package(pixhdr CONFIG REQUIRED)")
        lines.append("add_executable(game main.c)")
        lines += ['pixhdr_add_picture(game "%s" NAME p%02d)' % (p, n) for n, p in enumerate(pictures)]
    else:
        sources = []
        for n, picture in enumerate(pictures):
            source = "${CMAKE_CURRENT_BINARY_DIR}/p%02d.c" % n
            lines.append('add_custom_command(OUTPUT "%s" COMMAND xxd -i -n p%02d "%s" "%s" DEPENDS "%s" VERBATIM)' %
                         (source, n, picture, source, picture))
            sources.append('"%s"' % source)
        lines.append("add_executable(game main.c %s)" % " ".join(sources))
    with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def clean_build(source, build, prefix, jobs):
    """Seconds of a configure and of a build, from an empty build folder."""
    shutil.rmtree(build, ignore_errors=True)
    start = time.monotonic()
    run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DCMAKE_PREFIX_PATH=" + prefix])
    configured = time.monotonic()
    run(["cmake", "--build", build, "--parallel", str(jobs)])
    return configured - start, time.monotonic() - configured


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="a build folder of this project with its programs built")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=6, help="the build's parallel jobs (default 6)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        run(["cmake", "--install", args.build, "--prefix", prefix])
        pictures_folder = os.path.join(scratch, "pictures")
        os.makedirs(pictures_folder)
        pngs, raws = make_pictures(pictures_folder, prefix)
        projects = [("pixhdr PNG", pngs, "pixhdr"), ("xxd PNG", pngs, "xxd"), ("pixhdr raw", raws, "pixhdr"),
                    ("xxd raw", raws, "xxd")]
        for label, pictures, kind in projects:
            write_project(os.path.join(scratch, label.replace(" ", "-")), pictures, kind)
        times = {label: [] for label, _, _ in projects}
        print("%d pictures of 320 x 200, %d cores, --parallel %d, load average %.1f at the start" %
              (COUNT, os.cpu_count(), args.jobs, os.getloadavg()[0]), flush=True)
        for _ in range(args.repeat):  # interleaved, so that a busy moment hits every project alike
            for label, _, _ in projects:
                source = os.path.join(scratch, label.replace(" ", "-"))
                times[label].append(clean_build(source, source + "-build", prefix, args.jobs))
        print("load average %.1f at the end; medians of %d clean builds:\n" % (os.getloadavg()[0], args.repeat))
        print("| project | configure | build | both |")
        print("|---|---|---|---|")
        total = {}
        for label, _, _ in projects:
            configure = statistics.median(t[0] for t in times[label])
            build = statistics.median(t[1] for t in times[label])
            total[label] = statistics.median(t[0] + t[1] for t in times[label])
            print("| %s | %.2f s | %.2f s | %.2f s |" % (label, configure, build, total[label]))
        for kind in ("PNG", "raw"):
            print("\npixhdr / xxd, %s pictures: %.2f x" % (kind, total["pixhdr " + kind] / total["xxd " + kind]))


if __name__ == "__main__":
    main()
