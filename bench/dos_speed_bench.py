#!/usr/bin/python3
"""How fast the kit draws on DOS, every case side by side in one program (bench/dos_speed,
BENCH.EXE), measured two ways in one run, and the same program built for Linux beside them:
  emulated  the program on the real-mode CPU of tests/pixview_dos_cpu_test.py, each case run
            once, its instructions counted between the lines the program writes before and
            after it (a rep movsd counts one instruction a repeat);
  DOSBox    BENCH.EXE T in DOSBox (core=normal, cycles=fixed N, on Xvfb), each case repeated
            and timed by the program with vga_milliseconds; its output redirected to a file;
  Linux     bench T, the Linux build, in a window on Xvfb (SDL's x11 driver), timed the same
            way; its frames a second beside DOSBox's at each cycles (the Linux retrace is
            emulated at the VGA's 70 Hz, so a frame that waits for one runs at the VGA's pace).
The yardstick is a rep movsd of a full-screen picture's 64,000 bytes into display memory;
each case is also given as a multiple of it (the keyed sprite also of draw_sprite), the
frame as frames a second, and the frame of 30 sprites by its parts on the emulated CPU. In
DOSBox the longest of a run of frames of 10 sprites is given in retraces too. vga_present is
timed after a full-screen vga_draw into the frame, whose figure is taken off; its time in
DOSBox includes its wait for the retrace.

Runs with Debian's Python (python3-unicorn) and DOSBox; build BENCH.EXE first with the
installed toolchain file:

    cmake -S bench/dos_speed -B build/dos_speed --toolchain <prefix>/share/pixhdr/dos-toolchain.cmake \\
          -DCMAKE_PREFIX_PATH=<prefix> && cmake --build build/dos_speed
    cmake -S bench/dos_speed -B build/dos_speed_linux -DCMAKE_PREFIX_PATH=<prefix> && cmake --build build/dos_speed_linux
    bench/dos_speed_bench.py --program build/dos_speed/BENCH.EXE [--linux build/dos_speed_linux/bench] \\
                             [--cycles 10000] [--cycles 3000]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

from pixview_dosbox_test import CONFIG  # noqa: E402
from screen_support import Session  # noqa: E402

YARDSTICK = "rep_movsd_64000"
FRAME = "frame_30_sprites"
RETRACES_A_SECOND = 70  # mode 13h's vertical retrace
RETRACE_MS = 1000 / RETRACES_A_SECOND
# Each packed full screen beside the same picture drawn unpacked.
PACKED_BESIDE = {"draw_packed_full_screen_pixel_art": "draw_full_screen_pixel_art",
                 "draw_packed_full_screen_flat_art": "draw_full_screen_flat_art",
                 "draw_packed_full_screen_photo": "draw_full_screen"}

# DOSBox as the DOSBox tests configure it, at a fixed speed: the normal core (the dynamic
# one's speed does not follow the cycles) and that many cycles a millisecond.
CPU = """\
[cpu]
core=normal
cycles=fixed {cycles}
"""


def emulated(program):
    """{case: instructions}: BENCH.EXE once on the emulated CPU."""
    from unicorn import UC_HOOK_CODE
    from unicorn.x86_const import UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DS, UC_X86_REG_DX
    from unicorn.x86_const import UC_X86_REG_EFLAGS
    from dos_keys_cpu_test import KeyboardDos
    from pixview_dos_cpu_test import PSP_SEGMENT

    class BenchDos(KeyboardDos):
        def __init__(self):
            super().__init__(program, [])
            self.pictures = [(self.pixels[0], self.pixels[1], "the pictures")]  # reads anywhere among them
            self.instructions = 0
            self.output = b""
            self.marks = []  # (line, instructions so far)

        def watch(self):
            super().watch()

            def count(uc, address, size, data):
                self.instructions += 1
            self.uc.hook_add(UC_HOOK_CODE, count)

        def interrupt(self, uc, number, data):
            ax = uc.reg_read(UC_X86_REG_AX)
            if number == 0x21 and ax >> 8 == 0x40 and uc.reg_read(UC_X86_REG_BX) == 1:
                length = uc.reg_read(UC_X86_REG_CX)
                text = bytes(uc.mem_read(uc.reg_read(UC_X86_REG_DS) * 16 + uc.reg_read(UC_X86_REG_DX), length))
                self.marks.append((text.decode().strip(), self.instructions))
                uc.reg_write(UC_X86_REG_AX, length)
                uc.reg_write(UC_X86_REG_EFLAGS, uc.reg_read(UC_X86_REG_EFLAGS) & ~1)
            elif number == 0x21 and ax >> 8 == 0x62:
                uc.reg_write(UC_X86_REG_BX, PSP_SEGMENT)
            else:
                super().interrupt(uc, number, data)

    dos = BenchDos()
    dos.run()
    if dos.faults or dos.status != 0:
        raise SystemExit("BENCH.EXE on the emulated CPU: %s, status %s" % ("; ".join(dos.faults[:3]), dos.status))
    counts = {}
    for (begin, at_begin), (end, at_end) in zip(dos.marks[::2], dos.marks[1::2]):
        counts[begin] = at_end - at_begin
    around = counts.pop("nothing", 0)
    return {case: count - around for case, count in counts.items()}


def times_of(text):
    """{case: milliseconds a repeat} of the program's "<case> <repeats> <milliseconds>" lines."""
    times = {}
    for line in text.split("\n"):
        fields = line.split()
        if len(fields) == 3:
            times[fields[0]] = int(fields[2]) / int(fields[1])
    times.pop("nothing", None)
    return times


def linux(program):
    """{case: milliseconds a repeat}: the Linux build's bench T in a window on Xvfb."""
    with tempfile.TemporaryDirectory() as scratch, Session() as session:
        env = dict(session.env, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", HOME=scratch)
        process = session.start([program, "T"], env=env, stdout=subprocess.PIPE)
        try:
            output, _ = process.communicate(timeout=300)
        except subprocess.TimeoutExpired:
            process.kill()
            raise SystemExit("the Linux bench did not end within 5 minutes")
        if process.returncode != 0:
            raise SystemExit("the Linux bench ended with status %d" % process.returncode)
        return times_of(output.decode(errors="replace"))


def dosbox(program, cycles):
    """{case: milliseconds a repeat}: BENCH.EXE T in DOSBox at fixed cycles."""
    with tempfile.TemporaryDirectory() as scratch, Session() as session:
        folder = os.path.join(scratch, "c")
        os.mkdir(folder)
        shutil.copy(program, os.path.join(folder, "BENCH.EXE"))
        config = os.path.join(scratch, "dosbox.conf")
        with open(config, "w") as out:
            out.write(CPU.format(cycles=cycles) + CONFIG.format(folder=folder, program="BENCH.EXE T > RESULT.TXT"))
        env = dict(session.env, SDL_AUDIODRIVER="dummy", HOME=scratch)
        process = session.start(["dosbox", "-conf", config], env=env, cwd=scratch)
        try:
            process.wait(timeout=300)
        except subprocess.TimeoutExpired:
            process.kill()
            raise SystemExit("DOSBox did not end within 5 minutes")
        result = os.path.join(folder, "RESULT.TXT")
        if not os.path.exists(result):
            raise SystemExit("DOSBox wrote no RESULT.TXT")
        return times_of(open(result, errors="replace").read())


def frame_parts(counts):
    """{part: instructions} of frame_30_sprites, each part from the case that draws it alone
    as the frame does (vga_present after a full-screen draw into the frame), and what is
    left: the calls of the frame itself."""
    parts = {
        "background": counts["draw_part_full_screen"],
        "30 keyed sprites": counts["draw_30_sprites"],
        "text": counts["draw_text_line"],
        "present": counts["draw_and_present_full_frame"] - counts["draw_full_screen_to_frame"],
    }
    parts["the rest"] = counts["frame_30_sprites"] - sum(parts.values())
    return parts


def table(title, figures, unit, digits):
    print(title)
    both = figures.pop("draw_and_present_full_frame", None)
    if both is not None and "draw_full_screen_to_frame" in figures:
        figures = dict(figures, present_full_frame=both - figures["draw_full_screen_to_frame"])
    base = figures.get(YARDSTICK)
    for case, value in figures.items():
        ratio = "%6.2f x %s" % (value / base, YARDSTICK) if base else ""
        if case.startswith("draw_keyed_sprite") and figures.get("draw_sprite"):
            ratio += "   %.2f x draw_sprite" % (value / figures["draw_sprite"])
        unpacked = PACKED_BESIDE.get(case)
        if unpacked and figures.get(unpacked):
            ratio += "   %.2f x %s" % (value / figures[unpacked], unpacked)
        if case.endswith("_longest"):
            ratio = "%d retraces (at %d Hz)" % (round(value / RETRACE_MS), RETRACES_A_SECOND)
        elif case.startswith("frame") and unit == "ms":
            ratio += "   %.1f frames a second" % (1000 / value)
        print("  %-34s %12.*f %s  %s" % (case, digits, value, unit, ratio))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="BENCH.EXE, built from bench/dos_speed")
    parser.add_argument("--cycles", type=int, action="append", help="DOSBox's fixed cycles (default 10000)")
    parser.add_argument("--no-dosbox", action="store_true", help="the emulated CPU only (and Linux, if given)")
    parser.add_argument("--linux", help="bench, the same program built for Linux: run in a window beside DOSBox")
    args = parser.parse_args()
    started = time.monotonic()
    counts = emulated(args.program)
    parts = frame_parts(counts)
    table("instructions on the emulated CPU, one run of each case", counts, "instructions", 0)
    print("the frame of 30 sprites by its parts, from the cases above")
    for part, value in parts.items():
        print("  %-28s %12.0f instructions  %5.1f %%" % (part, value, 100 * value / counts["frame_30_sprites"]))
    frames = {}  # where it ran: the frame's milliseconds
    if not args.no_dosbox:
        for cycles in args.cycles or [10000]:
            figures = dosbox(args.program, cycles)
            frames["DOSBox at cycles=fixed %d" % cycles] = figures.get(FRAME)
            table("DOSBox at cycles=fixed %d, milliseconds a repeat" % cycles, figures, "ms", 3)
    if args.linux:
        figures = linux(args.linux)
        frames["Linux, in a window"] = figures.get(FRAME)
        table("Linux, in a window on Xvfb, milliseconds a repeat", figures, "ms", 3)
    if args.linux and len(frames) > 1:
        print("%s, frames a second side by side" % FRAME)
        rates = {where: 1000 / milliseconds for where, milliseconds in frames.items() if milliseconds}
        on_linux = rates.get("Linux, in a window")
        for where, rate in rates.items():
            beside = "" if where.startswith("Linux") or not on_linux else "   Linux: %+.1f %%" % (
                (on_linux / rate - 1) * 100)
            print("  %-28s %8.1f a second%s" % (where, rate, beside))
    print("(%.0f s)" % (time.monotonic() - started))


if __name__ == "__main__":
    main()
