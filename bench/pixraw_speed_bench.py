#!/usr/bin/python3
"""pixraw's time and memory where a user waits on it, beside pngquant and ImageMagick, in one run.

Two pictures, each converted by every tool, timed by hyperfine (-N: no shell between, the
program's start included; the runs of one picture and colour count interleaved by running
the tools one after the other, round after round) and peak memory from /usr/bin/time:
  a 4 x 4 PNG of 16 colours, which pixraw keeps as they are, beside `pngquant 256`: what
      starting the program costs;
  a 320 x 200 photo (scikit-image's astronaut, resized and cut to fill the box), at 256
      and at 16 colours, beside `pngquant N` and ImageMagick's `convert +dither -colors N`
      (which does not dither), each with its default threads and with one thread
      (OMP_NUM_THREADS=1, MAGICK_THREAD_LIMIT=1; pixraw works on one unless told).
Prints each run's median, its ratio to pixraw's, and the ratios pixraw / the others.

Runs with Debian's Python (python3-skimage for the photo), hyperfine, pngquant, ImageMagick:

    bench/pixraw_speed_bench.py --pixraw build/release/importer/pixraw [--runs 30] [--rounds 3]
"""
import argparse
import json
import os
import statistics
import subprocess
import tempfile

import skimage

PHOTO = os.path.join(os.path.dirname(skimage.__file__), "data", "astronaut.png")


def make_pictures(folder):
    tiny = os.path.join(folder, "tiny.png")
    # 16 pixels of 16 colours: a truecolour PNG whose colours fit the palette as they are.
    subprocess.run(["convert", "-size", "4x4", "gradient:#102030-#f0c080", "-depth", "8", "-define",
                    "png:color-type=2", tiny], check=True)
    photo = os.path.join(folder, "photo.png")
    subprocess.run(["convert", PHOTO, "-resize", "320x200^", "-gravity", "center", "-extent", "320x200", photo],
                   check=True)
    return tiny, photo


def hyperfine_medians(commands, runs, folder):
    """{label: median seconds} of commands [(label, argv, env)], one hyperfine run over them all."""
    report = os.path.join(folder, "hyperfine.json")
    argv = ["hyperfine", "-N", "--warmup", "3", "--runs", str(runs), "--export-json", report, "--style", "none"]
    for label, command, env in commands:
        prefix = ["env"] + ["%s=%s" % item for item in env.items()] if env else []
        argv += ["--command-name", label, " ".join(prefix + command)]
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # its warnings of a busy machine
    with open(report) as f:
        results = json.load(f)["results"]
    return {result["command"]: statistics.median(result["times"]) for result in results}


def peak_memory_kib(command, env):
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, check=True,
                       env=dict(os.environ, **env), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def cases(pixraw, tiny, photo, folder):
    out = os.path.join(folder, "out")
    one = {"OMP_NUM_THREADS": "1"}
    yield "4 x 4 PNG", [
        ("pixraw", [pixraw, tiny, out + ".raw"], {}),
        ("pngquant 256", ["pngquant", "--force", "--output", out + ".png", "256", tiny], {}),
    ]
    for colours in (256, 16):
        n = str(colours)
        yield "320 x 200 photo, %d colours" % colours, [
            ("pixraw", [pixraw, "--colors", n, photo, out + ".raw"], {}),
            ("pngquant %d" % colours, ["pngquant", "--force", "--output", out + ".png", n, photo], {}),
            ("pngquant %d, one thread" % colours, ["pngquant", "--force", "--output", out + ".png", n, photo], one),
            ("convert +dither -colors %d" % colours, ["convert", photo, "+dither", "-colors", n, out + ".png"], {}),
            ("the same, one thread", ["convert", photo, "+dither", "-colors", n, out + ".png"],
             {"MAGICK_THREAD_LIMIT": "1"}),
        ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--runs", type=int, default=30, help="hyperfine's runs of each command in a round")
    parser.add_argument("--rounds", type=int, default=3, help="rounds; each command's median is over them all")
    args = parser.parse_args()
    pixraw = os.path.abspath(args.pixraw)

    print("%d cores, load average %.1f at the start" % (os.cpu_count(), os.getloadavg()[0]))
    with tempfile.TemporaryDirectory() as folder:
        tiny, photo = make_pictures(folder)
        for title, commands in cases(pixraw, tiny, photo, folder):
            rounds = [hyperfine_medians(commands, args.runs, folder) for _ in range(args.rounds)]
            print("\n%s, medians of %d x %d runs (load average %.1f after):\n" %
                  (title, args.rounds, args.runs, os.getloadavg()[0]))
            print("| tool | time | peak memory | pixraw / it, time | pixraw / it, memory |")
            print("|---|---|---|---|---|")
            memory = {label: peak_memory_kib(command, env) for label, command, env in commands}
            time = {label: statistics.median(r[label] for r in rounds) for label, _, _ in commands}
            for label, _, _ in commands:
                print("| %s | %.1f ms | %d KiB | %.2f | %.2f |" % (
                    label, 1000 * time[label], memory[label], time["pixraw"] / time[label],
                    memory["pixraw"] / memory[label]))


if __name__ == "__main__":
    main()
