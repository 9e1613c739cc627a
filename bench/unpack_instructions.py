#!/usr/bin/python3
"""The instructions the kit's unpacker runs as 16-bit code, beside copying the same pixels.

The unpacker (kit/unpack/unpack.h) is built as the DOS kit builds it (the flags of
kit/dos/flags.cmake, the kit's memcpy) with bench/unpack_cpu.cpp into a flat image, which
runs on an emulated 386 in real mode (Unicorn) that counts every instruction, each repeat of
a rep movsb among them, as DOSBox's cycles count them. For each picture (the top 100 rows
of pictures made as bench/pack_bench.py makes them, packed whole as a PACK picture is) it
gives the instructions of unpacking it into a work area and of copying its rows a row at a
time, four bytes a move, which is how the kit draws unpacked rows into display memory; a packed
picture drawn through a work area takes both, so (unpack + copy) / copy is what drawing it
packed costs against drawing it unpacked.

Then the same for the DOS kit's fast unpacker (kit/unpack/unpack_far.S), on the whole
picture: its packed bytes (packed whole) at 30000h unpacked straight into display memory
(A0000h), beside copying its unpacked pixels from 30000h into display memory a row at a
time, four bytes a move (rep movsl), as the kit draws an unpacked picture: fast / copy is
what drawing it packed costs against drawing it unpacked where its rows are the screen's,
(fast + copy) / copy where they go through a work area.

With --dos-kit (the DOS build's kit/dos folder, whose libpixhdr_dos.a and libpixhdr_vga.a
it links), the same blocks timed in DOSBox too (core=normal, at fixed cycles, on Xvfb, as
bench/dos_speed_bench.py runs DOSBox): UNPACK.EXE (bench/unpack_dosbox.cpp) unpacks each
into display memory 50 times, timed with vga_milliseconds, beside a rep movsd of 64,000
bytes into display memory 200 times, the yardstick of bench/dos_speed_bench.py.

Runs with Debian's Python (python3-unicorn, python3-numpy, python3-skimage), ImageMagick,
kobodeluxe-data, g++ (with liblz4-dev) and binutils, and for --dos-kit DOSBox and Xvfb:

    bench/unpack_instructions.py --pixraw build/release/importer/pixraw
                                 [--dos-kit build/release/dos/build/kit/dos [--cycles 10000]]
"""
import argparse
import os
import re
import struct
import subprocess
import tempfile

from unicorn import UC_ARCH_X86, UC_HOOK_CODE, UC_MODE_16, Uc
from unicorn.x86_const import UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_ESP, UC_X86_REG_SS

import pack_bench
from pixraw_bench import DATA, KOBO, make_picture, run

ROOT = pack_bench.ROOT
ROWS = 100  # the harness holds the packed bytes and the work area in one 64 KiB segment
SEGMENT = 0x1000

# name, how it is made (pixraw_bench's recipes), pixraw's options
PICTURES = [
    ("sprite sheet (Kobo Deluxe's blasts), 32 colours, flat",
     ("sheet", [KOBO + "/" + name + ".png" for name in ("explo3e", "ring", "bolt", "bomb", "bullet5b", "shinyrock")],
      "+0+0", 3, 1), ["--colors", "32", "--no-dither"]),
    ("sprite sheet (its ships), see-through", ("sheet", [KOBO + "/" + name + ".png" for name in
                                                      ("fighter", "missile", "bmr-green", "player")], "+0+0", 2, 1),
     ["--transparent"]),
    ("illustration (ImageMagick's wizard), 32 colours, flat", ("scale", "wizard:"), ["--colors", "32", "--no-dither"]),
    ("photo (coffee), 256 colours, dithered", ("scale", DATA + "/coffee.png"), []),
    ("photo (coffee), 16 colours, dithered", ("scale", DATA + "/coffee.png"), ["--colors", "16"]),
    ("gradient, 256 colours, dithered", ("draw", ["-define", "gradient:angle=135", "gradient:#1a2a6c-#fdbb2d"]), []),
]


def dos_flags():
    """PIXHDR_DOS_FLAGS and PIXHDR_DOS_CXX_FLAGS, as kit/dos/flags.cmake sets them."""
    text = open(os.path.join(ROOT, "kit/dos/flags.cmake")).read()
    flags = []
    for name in ("PIXHDR_DOS_FLAGS", "PIXHDR_DOS_CXX_FLAGS"):
        body = re.search(r"set\(%s\s(.*?)\)" % name, text, re.S).group(1)
        flags += re.sub(r"#.*", "", body).split()
    return flags


def build_image(folder):
    compiler = ["g++"] + dos_flags() + ["-nostdinc", "-isystem", ROOT + "/kit/dos/libc", "-isystem",
                                        subprocess.check_output(["g++", "-print-file-name=include"]).decode().strip()]
    objects = []
    for source in ("bench/unpack_cpu.cpp", "kit/dos/libc/memory.cpp", "kit/unpack/unpack_far.S"):
        objects.append(os.path.join(folder, os.path.basename(source) + ".o"))
        run(compiler + ["-I" + ROOT + "/kit/unpack", "-I" + ROOT + "/common", "-c", os.path.join(ROOT, source),
                        "-o", objects[-1]])
    elf = os.path.join(folder, "unpack_cpu.elf")
    run(["ld", "-m", "elf_i386", "-N", "-Ttext=0x100", "-e", "unpack_entry", "--no-warn-rwx-segments", "-o", elf]
        + objects)
    image = os.path.join(folder, "unpack_cpu.bin")
    run(["objcopy", "-O", "binary", elf, image])
    symbols = {}
    for line in subprocess.check_output(["nm", elf]).decode().splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = int(parts[0], 16)
    return open(image, "rb").read(), symbols


def counted_run(image, symbols, entry, memory):
    """The instructions from `entry` to its hlt, with `memory` (address, bytes) written first
    beside the harness image, and the result it leaves; the CPU, to read what it wrote."""
    cpu = Uc(UC_ARCH_X86, UC_MODE_16)
    base = SEGMENT * 16
    cpu.mem_map(0, 0x100000)
    cpu.mem_write(base + 0x100, image)
    for address, data in memory:
        cpu.mem_write(address, data)
    for register in (UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS):
        cpu.reg_write(register, SEGMENT)
    cpu.reg_write(UC_X86_REG_ESP, 0xFFFC)
    count = [0]

    def counted(*_):
        count[0] += 1

    cpu.hook_add(UC_HOOK_CODE, counted)
    start = base + symbols[entry]
    cpu.emu_start(start, start + 6)  # the calll (6 bytes in 16-bit code), then the hlt
    result = struct.unpack("<i", cpu.mem_read(base + symbols["result"], 4))[0]
    return count[0] - 1, result, cpu


def instructions(image, symbols, entry, packed, width, height):
    """The instructions from `entry` to its hlt, and the work area and result it leaves."""
    base = SEGMENT * 16
    memory = [(base + symbols["packed"], packed)]
    memory += [(base + symbols[name], struct.pack("<I", value))
               for name, value in (("packed_size", len(packed)), ("width", width), ("height", height))]
    count, result, cpu = counted_run(image, symbols, entry, memory)
    return count, result, bytes(cpu.mem_read(base + symbols["work"], width * height))


PACKED_AT = 0x30000
DISPLAY = 0xA0000


def far_instructions(image, symbols, entry, data, width, height):
    """The instructions from `entry` to its hlt with `data` at PACKED_AT, and the screen."""
    far = struct.pack("<5I", PACKED_AT, len(data), DISPLAY, width, height)
    count, result, cpu = counted_run(image, symbols, entry, [(PACKED_AT, data), (SEGMENT * 16 + symbols["far"], far)])
    return count, result, bytes(cpu.mem_read(DISPLAY, width * height))


def dos_program(folder, blocks, kit):
    """UNPACK.EXE of bench/unpack_dosbox.cpp, with `blocks` ([(case, block, pixels)])."""
    with open(os.path.join(folder, "unpack_pictures.h"), "w") as out:
        out.write("#include <stdint.h>\n\nstruct PackedPicture {\n    const char* name;\n"
                  "    const unsigned char* bytes;\n    uint32_t size;\n    uint32_t pixels;\n};\n\n")
        for i, (_, block, _) in enumerate(blocks):
            out.write("__attribute__((section(\".pixhdr.pixels\"), aligned(16))) extern const unsigned char packed_%d[] = {\n"
                      % i)
            for at in range(0, len(block), 24):
                out.write("    " + ", ".join(str(b) for b in block[at:at + 24]) + ",\n")
            out.write("};\n")
        out.write("const PackedPicture packed_pictures[] = {\n")
        for i, (case, block, pixels) in enumerate(blocks):
            out.write('    {"%s", packed_%d, %d, %d},\n' % (case, i, len(block), pixels))
        out.write("};\n")
    compiler = ["g++"] + dos_flags() + ["-nostdinc", "-isystem", ROOT + "/kit/dos/libc", "-isystem",
                                        subprocess.check_output(["g++", "-print-file-name=include"]).decode().strip()]
    objects = os.path.join(folder, "unpack_dosbox.o")
    run(compiler + ["-Wall", "-Wextra", "-Wpedantic", "-Werror", "-I" + ROOT + "/kit/include", "-I" + ROOT + "/kit/unpack",
                    "-I" + folder, "-c", ROOT + "/bench/unpack_dosbox.cpp", "-o", objects])
    program = os.path.join(folder, "UNPACK.EXE")
    run(["sh", ROOT + "/kit/dos/link.sh", ROOT + "/kit/dos/exe.ld", os.path.join(kit, "libpixhdr_dos.a"), program,
         "g++"] + dos_flags() + [objects, os.path.join(kit, "libpixhdr_vga.a")])
    return program


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--dos-kit", help="the DOS build's kit/dos folder: time the blocks in DOSBox too")
    parser.add_argument("--cycles", type=int, action="append", help="DOSBox's fixed cycles (default 10000)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="unpack-instructions-") as folder:
        image, symbols = build_image(folder)
        program = pack_bench.build_pack_sizes(folder)
        print("Instructions on the emulated 386, the top %d rows of each picture:\n" % ROWS)
        print("| picture | size | packed | unpack | copy | unpack / copy | (unpack + copy) / copy |")
        print("|---|---|---|---|---|---|---|")
        whole = []
        for i, (name, recipe, options) in enumerate(PICTURES):
            stem = os.path.join(folder, "picture%d" % i)
            make_picture(recipe, stem + ".png", 320, 200)
            run([args.pixraw] + options + [stem + ".png", stem + ".raw"])
            width, _ = pack_bench.pixels_of(stem + ".raw", stem + ".pixels")
            run([program, stem + ".pixels", str(width), str(ROWS), "--write", stem + ".packed"])
            packed = open(stem + ".packed", "rb").read()
            unpacking, result, work = instructions(image, symbols, "unpack_entry", packed, width, ROWS)
            if result != 1 or work != open(stem + ".pixels", "rb").read()[:width * ROWS]:
                raise SystemExit("%s: the 16-bit unpacker did not give the pixels back" % name)
            copying, _, _ = instructions(image, symbols, "copy_entry", packed, width, ROWS)
            print("| %s | %d x %d | %d | %d | %d | %.2f | %.2f |" % (
                name, width, ROWS, len(packed), unpacking, copying, unpacking / copying,
                (unpacking + copying) / copying))
            whole.append((name, stem, width))

        print("\nThe fast unpacker, the whole picture into display memory:\n")
        print("| picture | size | packed | fast | copy | fast / copy | (fast + copy) / copy |")
        print("|---|---|---|---|---|---|---|")
        blocks = []
        for name, stem, width in whole:
            pixels = open(stem + ".pixels", "rb").read()
            height = len(pixels) // width
            run([program, stem + ".pixels", str(width), str(height), "--write", stem + ".whole"])
            block = open(stem + ".whole", "rb").read()[6:]  # the band rows and the one band's end
            fast, result, screen = far_instructions(image, symbols, "far_unpack_entry", block, width, height)
            if result != 1 or screen != pixels[:width * height]:
                raise SystemExit("%s: the fast unpacker did not give the pixels back" % name)
            copying, _, screen = far_instructions(image, symbols, "far_copy_entry", pixels, width, height)
            if screen != pixels[:width * height]:
                raise SystemExit("%s: the copy did not give the pixels back" % name)
            print("| %s | %d x %d | %d | %d | %d | %.2f | %.2f |" % (
                name, width, height, len(block), fast, copying, fast / copying, (fast + copying) / copying))
            blocks.append(("picture%d" % len(blocks), block, width * height, name))

        if args.dos_kit:
            from dos_speed_bench import YARDSTICK, dosbox
            program = dos_program(folder, [(case, block, pixels) for case, block, pixels, _ in blocks], args.dos_kit)
            for cycles in args.cycles or [10000]:
                times = dosbox(program, cycles)
                print("\nDOSBox at cycles=fixed %d, milliseconds a repeat: the fast unpacker, the whole picture "
                      "into display memory, beside %s (%.3f ms):\n" % (cycles, YARDSTICK, times[YARDSTICK]))
                print("| picture | unpack_far | unpack_far / %s |" % YARDSTICK)
                print("|---|---|---|")
                for case, _, _, name in blocks:
                    print("| %s | %.3f | %.2f |" % (name, times[case], times[case] / times[YARDSTICK]))


if __name__ == "__main__":
    main()
