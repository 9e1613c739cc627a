#!/usr/bin/env python3
"""pixstudio's speed, measured as a person meets it, beside its yardsticks in one run:

- from a change of an option on the page to its new preview drawn, in headless Chromium, on
  a 320 x 200 photo (each change asks for a new reduction: dithering on, then off), beside
  the time that pixraw of the same build takes on the same picture from the command line;
- from the start of the server to its first answer, beside `python3 -m http.server`.

    bench/studio_bench.py --pixstudio PATH --pixraw PATH [--repeat N] [--photo PNG]

Prints medians. Needs Debian's chromium, chromium-driver and python3-selenium, and
ImageMagick (to make the 320 x 200 photo from scikit-image's coffee photo, or --photo).
Ends with status 77 where the browser or Selenium is missing.
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from studio_support import SKIPPED, browser_or_skip, chromium, skimage_photo, studio, wait_for_update  # noqa: E402


def photo_320x200(scratch, given):
    photo = given if given is not None else skimage_photo()
    out = os.path.join(scratch, "photo.png")
    if photo and os.path.exists(photo):
        subprocess.run(["convert", photo, "-resize", "320x200!", out], check=True)
    else:  # a made-up photo: noise blurred into soft shapes
        subprocess.run(["convert", "-size", "320x200", "plasma:fractal", "-blur", "0x2", out], check=True)
    return out


def pixraw_times(pixraw, photo, scratch, repeat):
    times = []
    for n in range(repeat):
        options = [] if n % 2 == 0 else ["--no-dither"]
        start = time.perf_counter()
        subprocess.run([pixraw] + options + [photo, os.path.join(scratch, "out.raw")], check=True)
        times.append(time.perf_counter() - start)
    return times


def preview_times(pixstudio, photo, repeat):
    """Seconds from a click on #dither to the new preview drawn, in the page's own clock."""
    times = []
    with studio(pixstudio, [photo]) as (_, url), chromium() as driver:
        driver.get(url)
        wait_for_update(driver, 0)
        for _ in range(repeat + 1):  # the first warms the browser up
            seconds = driver.execute_async_script("""
                const done = arguments[0];
                const before = Number(document.body.dataset.drawn || 0);
                const start = performance.now();
                document.getElementById('dither').click();
                // As soon as the page says so, then once the frame with it is painted.
                new MutationObserver((changes, observer) => {
                    if (Number(document.body.dataset.drawn || 0) > before) {
                        observer.disconnect();
                        requestAnimationFrame(() => done((performance.now() - start) / 1000));
                    }
                }).observe(document.body, {attributes: true, attributeFilter: ['data-drawn']});
            """)
            times.append(seconds)
            wait_for_update(driver, 0)
    return times[1:]


def first_answer(command, port, cwd):
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while True:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/" % port, timeout=5) as answer:
                    answer.read()
                return time.perf_counter() - start
            except (ConnectionError, urllib.error.URLError):
                time.sleep(0.001)
    finally:
        process.terminate()
        process.wait()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pixstudio", required=True)
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--repeat", type=int, default=11)
    parser.add_argument("--photo")
    args = parser.parse_args()
    args.pixstudio, args.pixraw = os.path.abspath(args.pixstudio), os.path.abspath(args.pixraw)
    found, reason = browser_or_skip()
    if not found:
        print("SKIP: " + reason)
        return SKIPPED
    with tempfile.TemporaryDirectory() as scratch:
        photo = photo_320x200(scratch, args.photo)
        preview = preview_times(args.pixstudio, photo, args.repeat)
        pixraw = pixraw_times(args.pixraw, photo, scratch, args.repeat)
        studio_start = [first_answer([args.pixstudio, "--port", str(port)], port, scratch)
                        for port in (free_port() for _ in range(args.repeat))]
        python_start = [first_answer([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1"],
                                     port, scratch) for port in (free_port() for _ in range(args.repeat))]
    median = lambda times: statistics.median(times) * 1000  # noqa: E731
    print("320 x 200 photo, 256 colours, dithering on and off by turns; medians of %d, ms" % args.repeat)
    print("| measure | pixstudio | yardstick | ratio |")
    print("|---|---|---|---|")
    print("| option changed to preview drawn (Chromium) | %.1f | pixraw from the command line: %.1f | %.2f |" %
          (median(preview), median(pixraw), median(preview) / median(pixraw)))
    print("| start to first answer | %.1f | python3 -m http.server: %.1f | %.2f |" %
          (median(studio_start), median(python_start), median(studio_start) / median(python_start)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
