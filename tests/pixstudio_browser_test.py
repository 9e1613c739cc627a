#!/usr/bin/env python3
"""pixstudio's page in a real browser (headless Chromium driven by Selenium), as a person
uses it: a picture picked, options changed, and what the page shows and offers compared
with what pixraw and pixhdr give from the command line.

    pixstudio_browser_test.py --pixstudio PATH --pixraw PATH --pixhdr PATH --case NAME
                              [--prefix INSTALLED] [--screenshot OUT.png] [--photo PNG]
    pixstudio_browser_test.py --list-cases

Ends with status 77 (skipped) where Chromium, its driver or Selenium is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import urllib.request

from screen_support import Failure, check, read_raw, run_cases, write_png
from studio_support import (SKIPPED, browser_or_skip, canvas_pixels, chromium, rgba_of_raw, skimage_photo, studio,
                            updates, wait_for_update)


def test_png(path, width=80, height=50):
    """A picture of many colours, which 16 colours without dithering must band: a gradient
    with a disc on it."""
    def pixel(x, y):
        if (x - 30) ** 2 + (y - 25) ** 2 < 15 ** 2:
            return (230, 200 - y * 2, 40)
        return (x * 255 // (width - 1), y * 255 // (height - 1), (x * y) % 256)
    write_png(path, width, height, pixel)


def pixraw_output(args, options, picture, scratch, name="expected.raw", cwd=None):
    """The HSI Raw bytes that pixraw writes for `picture` with `options`."""
    raw = os.path.join(scratch, name)
    result = subprocess.run([args.pixraw] + options + [picture, raw], capture_output=True, cwd=cwd, timeout=60)
    check(result.returncode == 0, "pixraw %s failed: %r" % (" ".join(options), result.stderr))
    return open(raw, "rb").read(), raw


def pick(driver, path):
    before = updates(driver)
    driver.find_element("id", "picture").send_keys(path)
    wait_for_update(driver, before)


def change(driver, act):
    before = updates(driver)
    act()
    wait_for_update(driver, before)


def sixteen_colours_no_dither(driver):
    change(driver, lambda: set_text(driver, "colors", "16"))
    change(driver, lambda: driver.find_element("id", "dither").click())


def set_text(driver, element, value):
    """Types `value` over what the field holds, as a person does (Selenium's clear() sends no
    input event)."""
    from selenium.webdriver.common.keys import Keys
    field = driver.find_element("id", element)
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(value if value else Keys.BACK_SPACE)


def fetched(driver, link):
    href = driver.find_element("id", link).get_attribute("href")
    with urllib.request.urlopen(href, timeout=30) as answer:
        return answer.read()


def message(driver):
    return driver.find_element("id", "message").text


# ---------------------------------------------------------------- cases

def case_preview_and_downloads_are_pixraws(args):
    """16 colours, no dithering: the preview's every pixel is pixraw's output as the DAC
    shows it, the downloads are byte for byte what pixraw and pixhdr write, and the command
    line shown is the one that made them."""
    with tempfile.TemporaryDirectory() as scratch:
        png = os.path.join(scratch, "disc.png")
        test_png(png)
        options = ["--colors", "16", "--no-dither"]
        expected_raw, raw_path = pixraw_output(args, options + ["--save-palette", os.path.join(scratch, "disc.pal")],
                                               png, scratch)
        header_path = os.path.join(scratch, "expected.h")
        subprocess.run([args.pixhdr, raw_path, header_path], check=True, capture_output=True, timeout=60)

        with studio(args.pixstudio) as (_, url), chromium() as driver:
            driver.get(url)
            pick(driver, png)
            sixteen_colours_no_dither(driver)
            check(message(driver) == "", "a refusal for a good picture: %r" % message(driver))
            width, height, shown = canvas_pixels(driver, "preview")
            ew, eh, expected = rgba_of_raw(read_raw(raw_path))
            check((width, height) == (ew, eh), "the preview is %d x %d, pixraw's %d x %d" % (width, height, ew, eh))
            differing = sum(1 for p in range(width * height) if shown[p * 4:p * 4 + 4] != expected[p * 4:p * 4 + 4])
            check(differing == 0, "%d of %d preview pixels differ from pixraw's" % (differing, width * height))
            check(driver.find_element("id", "command-line").text == "pixraw --colors 16 --no-dither disc.png disc.raw",
                  "command line %r" % driver.find_element("id", "command-line").text)
            check(driver.find_element("id", "cmake-line").text ==
                  "pixhdr_add_picture(game disc.png NAME disc COLORS 16 NO_DITHER)",
                  "CMake line %r" % driver.find_element("id", "cmake-line").text)
            check(fetched(driver, "download-raw") == expected_raw, "the HSI Raw download is not pixraw's output")
            check(fetched(driver, "download-header") == open(header_path, "rb").read(),
                  "the header download is not pixhdr's output for pixraw's")
            check(fetched(driver, "download-palette") == open(os.path.join(scratch, "disc.pal"), "rb").read(),
                  "the .pal download is not what pixraw --save-palette writes")
            used = int(driver.find_element("id", "colours-used").text.split()[0])
            check(used == len(set(read_raw(raw_path)[3])), "colours used %d" % used)
            check(driver.find_element("id", "program-bytes").text.startswith(str(16 * 3 + 80 * 50) + " "),
                  "bytes in a DOS program: %r" % driver.find_element("id", "program-bytes").text)


def case_palette_file_from_the_page(args):
    """A palette file picked in the page: the preview is pixraw's with --palette that file,
    and the lines name it."""
    with tempfile.TemporaryDirectory() as scratch:
        png = os.path.join(scratch, "disc.png")
        test_png(png)
        gpl = os.path.join(scratch, "four.gpl")
        with open(gpl, "w") as out:
            out.write("GIMP Palette\nName: four\n#\n  0   0   0\tblack\n230 200  40\tyellow\n"
                      " 40  90 200\tblue\n250 250 250\twhite\n")
        _, raw_path = pixraw_output(args, ["--palette", gpl], png, scratch)
        with studio(args.pixstudio) as (_, url), chromium() as driver:
            driver.get(url)
            pick(driver, png)
            change(driver, lambda: driver.find_element("id", "palette").send_keys("a palette file"))
            check(driver.find_element("id", "colors").get_attribute("disabled") is not None,
                  "the colours can still be set beside a palette")
            change(driver, lambda: driver.find_element("id", "palette-file").send_keys(gpl))
            check(message(driver) == "", "#message %r" % message(driver))
            width, height, shown = canvas_pixels(driver, "preview")
            check(rgba_of_raw(read_raw(raw_path)) == (width, height, shown), "the preview is not pixraw's")
            check(driver.find_element("id", "command-line").text == "pixraw --palette four.gpl disc.png disc.raw",
                  "command line %r" % driver.find_element("id", "command-line").text)
            check(driver.find_element("id", "cmake-line").text ==
                  "pixhdr_add_picture(game disc.png NAME disc PALETTE four.gpl)",
                  "CMake line %r" % driver.find_element("id", "cmake-line").text)


def case_refusal_then_next_picture(args):
    """A damaged picture: pixraw's own line in #message, the server goes on, and the next
    good picture is shown with no message."""
    with tempfile.TemporaryDirectory() as scratch:
        good = os.path.join(scratch, "good.png")
        test_png(good)
        damaged = os.path.join(scratch, "damaged.png")
        with open(damaged, "wb") as out:
            out.write(open(good, "rb").read()[:300])
        refused = subprocess.run([args.pixraw, "damaged.png", "out.raw"], cwd=scratch, capture_output=True, text=True)
        check(refused.returncode == 3 and refused.stderr.count("\n") == 1, "pixraw: %r" % refused.stderr)

        with studio(args.pixstudio) as (process, url), chromium() as driver:
            driver.get(url)
            pick(driver, damaged)
            check(message(driver) == refused.stderr.strip(), "#message %r, pixraw said %r" %
                  (message(driver), refused.stderr.strip()))
            pick(driver, good)
            check(message(driver) == "", "#message kept %r" % message(driver))
            width, height, _ = canvas_pixels(driver, "preview")
            check((width, height) == (80, 50), "the good picture's preview is %d x %d" % (width, height))
            # A value pixraw refuses: its line, then a right one clears it.
            change(driver, lambda: driver.find_element("id", "crop").send_keys("70,0,20,20"))
            expected = subprocess.run([args.pixraw, "--crop", "70,0,20,20", "good.png", "out.raw"], cwd=scratch,
                                      capture_output=True, text=True).stderr.strip()
            check(message(driver) == expected, "#message %r for the crop, pixraw said %r" % (message(driver), expected))
            change(driver, lambda: set_text(driver, "crop", ""))
            check(message(driver) == "", "#message kept %r after the crop was cleared" % message(driver))
            check(process.poll() is None, "pixstudio ended")


def case_cmake_line_builds_the_same_picture(args):
    """The CMake line for a picture named on pixstudio's command line, pasted into a tiny
    project built against the installed package, compiles the very palette and pixels that
    the preview shows."""
    check(args.prefix is not None, "--prefix (the installed package) is needed")
    with tempfile.TemporaryDirectory() as scratch:
        project = os.path.join(scratch, "project")
        os.makedirs(os.path.join(project, "art"))
        test_png(os.path.join(project, "art", "title screen.png"), 60, 40)
        with studio(args.pixstudio, ["art/title screen.png"], cwd=project) as (_, url), chromium() as driver:
            driver.get(url)
            wait_for_update(driver, 0)
            change(driver, lambda: set_text(driver, "colors", "7"))
            change(driver, lambda: driver.find_element("id", "dither").click())
            change(driver, lambda: driver.find_element("id", "shape").send_keys("fit"))
            change(driver, lambda: set_text(driver, "size", "30x30"))
            check(message(driver) == "", "#message %r" % message(driver))
            line = driver.find_element("id", "cmake-line").text
            _, _, shown = canvas_pixels(driver, "preview")
            command = driver.find_element("id", "command-line").text
        check(line == 'pixhdr_add_picture(game "art/title screen.png" NAME title_screen COLORS 7 NO_DITHER FIT 30x30)',
              "CMake line %r" % line)
        check(command == "pixraw --colors 7 --no-dither --fit 30x30 'art/title screen.png' 'title screen.raw'",
              "command line %r" % command)
        with open(os.path.join(project, "CMakeLists.txt"), "w") as out:
            out.write(textwrap.dedent("""\
                cmake_minimum_required(VERSION 3.25)
                project(pasted C)
                find_package(pixhdr CONFIG REQUIRED)
                add_executable(game main.c)
                """) + line + "\n")
        with open(os.path.join(project, "main.c"), "w") as out:
            out.write(textwrap.dedent("""\
                #include <stdio.h>
                #include "title_screen.h"
                /* The picture as the VGA shows it: RGBA, a pixel at a time. */
                int main(void)
                {
                    for (int y = 0; y < TITLE_SCREEN_HEIGHT; ++y)
                        for (int x = 0; x < TITLE_SCREEN_WIDTH; ++x) {
                            const unsigned char* c = &title_screen_PALDATA[title_screen_PICDATA[y][x] * 3];
                            for (int i = 0; i < 3; ++i)
                                putchar((c[i] << 2) | (c[i] >> 4));
                            putchar(255);
                        }
                    return 0;
                }
                """))
        build = os.path.join(scratch, "build")
        for command in (["cmake", "-S", project, "-B", build, "-DCMAKE_PREFIX_PATH=" + args.prefix],
                        ["cmake", "--build", build]):
            result = subprocess.run(command, capture_output=True, text=True, timeout=300)
            check(result.returncode == 0, "%s failed:\n%s%s" % (" ".join(command), result.stdout, result.stderr))
        built = subprocess.run([os.path.join(build, "game")], capture_output=True, timeout=30).stdout
        check(built == shown, "the built picture (%d bytes) is not the preview (%d bytes)" % (len(built), len(shown)))
        # 60 x 40 square pixels fitted into 30 x 30 of the screen's tall ones: 30 x 17.
        check(len(shown) == 30 * 17 * 4, "the preview is %d bytes, not 30 x 17 pixels" % len(shown))


def case_screenshot(args):
    """The page as the README shows it: a photo fitted to the screen at 16 colours, named
    as a user names it where it lies."""
    check(args.screenshot is not None, "--screenshot OUT.png is needed")
    with tempfile.TemporaryDirectory() as scratch:
        photo = args.photo or skimage_photo()
        if photo is not None and os.path.exists(photo):
            shutil.copy(photo, os.path.join(scratch, os.path.basename(photo)))
        else:
            test_png(os.path.join(scratch, "disc.png"), 240, 150)
        named = os.path.basename(photo) if photo and os.path.exists(photo) else "disc.png"
        # Wide enough for both pictures at twice their size.
        with studio(args.pixstudio, [named], cwd=scratch) as (_, url), chromium(1720, 1100) as driver:
            driver.get(url)
            wait_for_update(driver, 0)
            change(driver, lambda: set_text(driver, "colors", "16"))
            change(driver, lambda: driver.find_element("id", "shape").send_keys("fit"))
            driver.execute_script("return new Promise((done) => setTimeout(done, 300))")  # the figures
            check(message(driver) == "", "#message %r" % message(driver))
            driver.save_screenshot(args.screenshot)


CASES = {
    "preview_and_downloads_are_pixraws": case_preview_and_downloads_are_pixraws,
    "palette_file_from_the_page": case_palette_file_from_the_page,
    "refusal_then_next_picture": case_refusal_then_next_picture,
    "cmake_line_builds_the_same_picture": case_cmake_line_builds_the_same_picture,
    "screenshot": case_screenshot,
}


def arguments(parser):
    parser.add_argument("--pixstudio", required=True)
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--pixhdr", required=True)
    parser.add_argument("--prefix")
    parser.add_argument("--screenshot")
    parser.add_argument("--photo")


def absolute(args):
    for name in ("pixstudio", "pixraw", "pixhdr", "prefix"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))


if __name__ == "__main__":
    if "--list-cases" not in sys.argv[1:]:
        found, reason = browser_or_skip()
        if not found:
            print("SKIP: " + reason)
            sys.exit(SKIPPED)
    sys.exit(run_cases({name: (lambda args, case=case: case(absolute(args) or args)) for name, case in CASES.items()},
                       arguments))
