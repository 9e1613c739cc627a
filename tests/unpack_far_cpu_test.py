#!/usr/bin/env python3
"""The DOS kit's fast unpacker (kit/unpack/unpack_far.S) on an emulated 386 in real mode
(Unicorn), against unpack.h's unpacker (unpack_reference, on this machine): for every stream
of the unpacker's fuzz corpus, the blocks of unpack_test.cpp, good and damaged, and blocks
that liblz4 packs (long runs, patterns one to three bytes long, literals and matches over
64 KiB, matches from over 32 KiB back) and the first of those with a byte changed or cut
short, the same result and the same target bytes; for good
blocks cut at `wanted` (nothing, a byte, a row, within a match, within literals), the same
first bytes and success. Each case runs with the packed bytes and the target across 64 KiB
boundaries, the target also at an address that is not a paragraph's, and every memory access
is checked: reads only from the packed bytes, the target's bytes and the harness's segment,
writes only to the target's first `wanted` bytes and the harness's segment.

    unpack_far_cpu_test.py --image unpack_far_cpu.bin --elf unpack_far_cpu.elf
                           --reference unpack_reference --corpus tests/fuzz/corpus/unpack
"""
import os
import random
import struct
import subprocess
import sys

import lz4.block
from unicorn import UC_ARCH_X86, UC_HOOK_MEM_READ, UC_HOOK_MEM_WRITE, UC_MODE_16, Uc
from unicorn.x86_const import UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_ESP, UC_X86_REG_SS

from screen_support import check, run_test

SEGMENT = 0x1000  # the harness: code, data and stack
FILL = 0xA5       # the target's bytes before the unpacking, and the guards around it
GUARD = 64
# (packed bytes, target): both across a 64 KiB boundary, the target on a paragraph (as
# display memory and the off-screen frame are) and not.
PLACES = [(0x2FFF8, 0x4FFF0), (0x3FFFD, 0x6FFF9)]
PAGE = 4096
STEPS = 200_000_000  # far more than any case takes: a loop that never ends fails


class Cpu:
    def __init__(self, image, symbols):
        self.cpu = Uc(UC_ARCH_X86, UC_MODE_16)
        self.cpu.mem_map(0, 0x100000)
        self.cpu.mem_write(SEGMENT * 16 + 0x100, image)
        self.symbols = symbols
        self.allowed = []  # (first, end, "r" or "rw")
        self.faults = []
        self.cpu.hook_add(UC_HOOK_MEM_READ, self.access, "read")
        self.cpu.hook_add(UC_HOOK_MEM_WRITE, self.access, "write")

    def access(self, uc, access, address, size, value, kind):
        # An access across a 4 KiB page's edge reaches the hook as the two aligned accesses
        # on either side of it: of those, only the bytes at the edge are sure to be the
        # instruction's.
        if size > 1 and address % size == 0:
            if (address + size) % PAGE == 0:
                address, size = address + size - 1, 1
            elif address % PAGE == 0:
                size = 1
        for first, end, modes in self.allowed:
            if first <= address and address + size <= end and (kind == "read" or "w" in modes):
                return
        if len(self.faults) < 5:
            self.faults.append("%s of %d bytes at %05Xh" % (kind, size, address))

    def unpack(self, block, source, target, wanted, capacity):
        """unpack_far's result and the target's first `capacity` bytes."""
        cpu = self.cpu
        cpu.mem_write(source, bytes(block) + bytes([FILL]) * GUARD)
        cpu.mem_write(target - GUARD, bytes([FILL]) * (GUARD + capacity + GUARD))
        base = SEGMENT * 16
        cpu.mem_write(base + self.symbols["arguments"], struct.pack("<5I", source, len(block), target, wanted,
                                                                    capacity))
        cpu.mem_write(base + self.symbols["result"], struct.pack("<i", -1))
        for register in (UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS):
            cpu.reg_write(register, SEGMENT)
        cpu.reg_write(UC_X86_REG_ESP, 0xFFFC)
        self.allowed = [(base, base + 0x10000, "rw"), (source, source + len(block), "r"),
                        (target, target + wanted, "rw"), (target, target + capacity, "r")]
        self.faults = []
        start = base + self.symbols["far_entry"]
        cpu.emu_start(start, start + 6, count=STEPS)  # the calll (6 bytes), then the hlt
        check(cpu.reg_read(UC_X86_REG_CS) == SEGMENT and cpu.reg_read(UC_X86_REG_DS) == SEGMENT and
              cpu.reg_read(UC_X86_REG_ES) == SEGMENT and cpu.reg_read(UC_X86_REG_ESP) == 0xFFFC,
              "the segment registers or the stack are not given back")
        result = struct.unpack("<i", cpu.mem_read(base + self.symbols["result"], 4))[0]
        check(result in (0, 1), "unpack_far did not return (result %d)" % result)
        check(cpu.mem_read(target - GUARD, GUARD) == bytes([FILL]) * GUARD and
              cpu.mem_read(target + capacity, GUARD) == bytes([FILL]) * GUARD, "a guard was written")
        return result == 1, bytes(cpu.mem_read(target, capacity))


def reference(program, cases):
    """unpack.h's (result, target) for each (block, capacity)."""
    data = b"".join(struct.pack("<3I", capacity, len(block), FILL) + bytes(block) for block, capacity in cases)
    out = subprocess.run([program], input=data, stdout=subprocess.PIPE, check=True).stdout
    found, at = [], 0
    for _, capacity in cases:
        found.append((out[at] == 1, out[at + 1:at + 1 + capacity]))
        at += 1 + capacity
    return found


def corpus_blocks(folder):
    """(block, capacity) of each band of each picture of the fuzz corpus whose index is sound
    (as unpack_fuzz.cpp reads them: a width and a height, then the packed picture)."""
    found = []
    for name in sorted(os.listdir(folder)):
        data = open(os.path.join(folder, name), "rb").read()
        if len(data) < 3:
            continue
        width, height, packed = 1 + data[0], 1 + data[1], data[3:]
        if len(packed) < 2 or packed[0] | packed[1] << 8 == 0:
            continue
        band_rows = packed[0] | packed[1] << 8
        bands = (height + band_rows - 1) // band_rows
        blocks = 2 + 4 * bands
        if blocks > len(packed):
            continue
        ends = [struct.unpack_from("<I", packed, 2 + 4 * i)[0] for i in range(bands)]
        for band in range(bands):
            begin = ends[band - 1] if band else 0
            if begin > ends[band] or ends[band] > len(packed) - blocks:
                continue
            rows = min(band_rows, height - band * band_rows)
            found.append((packed[blocks + begin:blocks + ends[band]], rows * width))
    return found


# unpack_test.cpp's blocks: (block, target size).
WRITTEN = [
    ([0x50] + list(b"abcde"), 5),
    ([0x40] + list(b"abcd") + [0x04, 0x00, 0x10, ord("e")], 9),
    ([0x22] + list(b"ab") + [0x02, 0x00, 0x10, ord("c")], 9),
    ([0x36] + list(b"abc") + [0x03, 0x00, 0x10, ord("!")], 14),
    ([0x1F, ord("z"), 0x01, 0x00, 20, 0x10, ord("!")], 41),
    ([0x2F] + list(b"ab") + [0x01, 0x00, 0, 0x10, ord("!")], 22),
    ([0xFF, 255, 3] + [ord("x")] * 273 + [0x01, 0x00, 255, 0, 0x10, ord("y")], 548),
    ([], 1),                                               # no bytes
    ([0x50] + list(b"ab"), 5),                             # literals cut short
    ([0x30] + list(b"abc"), 2),                            # literals past the target
    ([0xF0, 255, 255], 1000),                              # a literal length's bytes cut short
    ([0xF0, 255, 255, 255, 255, 255, 255], 1000),          # a literal length past the target
    ([0x10, ord("a"), 0x01], 5),                           # an offset cut short
    ([0x10, ord("a"), 0x00, 0x00, 0x10, ord("b")], 6),     # an offset of 0
    ([0x10, ord("a"), 0x02, 0x00, 0x10, ord("b")], 6),     # an offset before the start
    ([0x10, ord("a"), 0xFF, 0xFF, 0x10, ord("b")], 6),     # the largest offset, near the start
    ([0x20] + list(b"ab") + [0x01, 0x00, 0x10, ord("c")], 5),  # a match past the target
    ([0x1F, ord("a"), 0x01, 0x00, 255], 1000),             # a match length's bytes cut short
    ([0x1F, ord("a"), 0x01, 0x00, 255, 255, 255, 255, 0], 1000),  # a match length past the target
    ([0x20] + list(b"ab") + [0x02, 0x00], 6),              # ends after a match
    ([0x20] + list(b"ab"), 3),                             # ends short of the target
    ([0x10, ord("a"), 0x10, ord("b")], 1),                 # goes on past the target's last byte
    ([0x10, ord("a"), 0x01, 0x00, 0x00], 5),               # a match, then a last token of nothing
    # The longest sequence that the token holds, at the packed bytes' or the target's end.
    ([0xE0] + list(b"abcdefghijklmn") + [0x01], 1000),     # an offset cut short after it
    ([0xEE] + list(b"abcdefghijklmn") + [0x01, 0x00, 0x00], 32),  # filling the target
    ([0xEE] + list(b"abcdefghijklmn") + [0x01, 0x00, 0x00, 0x00, 0x00, 0x00], 31),  # one byte past it
    # Damage where the target and the packed bytes have room for the fast loop.
    ([0x40] + list(b"abcd") + [0x05, 0x00] + [0x00] * 12, 100),   # an offset 4 or more before the start
    ([0x20] + list(b"ab") + [0x03, 0x00] + [0x00] * 12, 100),     # one of 1 to 3 before it
    ([0x1F, ord("a"), 0x01, 0x00, 40, 0x0F, 0x01, 0x00, 22] + [0x00] * 300, 100),  # a long match past the target
    ([0x1F, ord("a"), 0x01, 0x00, 40, 0xF0, 30] + [ord("x")] * 45 + [0x00] * 300, 100),  # long literals past it
]


def pictures():
    """Pictures of the kinds that matter to the unpacker, each (pixels, width)."""
    rng = random.Random(28)
    row = 320
    art = bytearray(row * 60)  # black ground, a few sprites, repeated rows: short sequences
    for y in range(60):
        for x in range(row):
            if (x // 16 + y // 12) % 3 == 0 and (x * 7 + y * 3) % 11 < 6:
                art[y * row + x] = 1 + (x // 16) % 30
    noise = bytes(rng.randrange(256) for _ in range(70_000))  # one literal run of over 64 KiB
    big = bytearray(noise)
    big += bytes([7]) * 40_000             # a run of one colour longer than a copy's piece
    big += bytes([3, 9]) * 9_000           # patterns two and three bytes long
    big += bytes([1, 2, 5]) * 6_000
    big += noise[10_000:60_000]            # a match from over 64 KiB back is no match: literals,
    big += big[-45_000:-40_000]            # then one from 45,000 bytes back
    big += bytes(rng.randrange(4) for _ in range(3_000))  # short sequences again
    return [(bytes(art), row), (bytes(big), 1280)]


def sequences(block):
    """(first byte, literals, match length, end in the block) of each sequence of a sound block."""
    found, at, out = [], 0, 0
    while at < len(block):
        token = block[at]
        at += 1
        literals = token >> 4
        if literals == 15:
            while True:
                at += 1
                literals += block[at - 1]
                if block[at - 1] != 255:
                    break
        at += literals
        if at == len(block):
            found.append((out, literals, 0, at))
            break
        at += 2
        length = token & 15
        if length == 15:
            while True:
                at += 1
                length += block[at - 1]
                if block[at - 1] != 255:
                    break
        found.append((out, literals, length + 4, at))
        out += literals + length + 4
    return found


def wanted_cuts(block, width, size):
    """The `wanted`s a good block is cut at: nothing, a byte, a row, within its longest match
    and within its longest literals, and all."""
    seqs = sequences(block)
    first, literals, length, _ = max(seqs, key=lambda s: s[2])
    within_match = first + literals + length // 2
    first, literals, _, _ = max(seqs, key=lambda s: s[1])
    within_literals = first + literals // 2
    return sorted({0, 1, min(width, size), within_match, within_literals, size})


def run(args):
    image = open(args.image, "rb").read()
    symbols = {}
    for line in subprocess.check_output(["nm", args.elf]).decode().splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = int(parts[0], 16)
    cpu = Cpu(image, symbols)

    def compare(cases, what):
        expected = reference(args.reference, cases)
        for source, target in PLACES:
            for i, ((block, capacity), (ok, pixels)) in enumerate(zip(cases, expected)):
                got_ok, got = cpu.unpack(block, source, target, capacity, capacity)
                label = "%s %d (%d bytes into %d), at %05Xh into %05Xh" % (what, i, len(block), capacity, source,
                                                                          target)
                check(not cpu.faults, "%s: %s" % (label, "; ".join(cpu.faults)))
                check(got_ok == ok, "%s: unpack_far says %s, unpack.h %s" % (label, got_ok, ok))
                check(got == pixels, "%s: the target differs from unpack.h's from byte %d on" % (
                    label, next((j for j in range(capacity) if got[j] != pixels[j]), capacity)))
        print("%s: %d blocks as unpack.h unpacks them" % (what, len(cases)))

    corpus = corpus_blocks(args.corpus)
    check(len(corpus) > 50, "only %d blocks in the corpus %s" % (len(corpus), args.corpus))
    compare(corpus, "fuzz corpus")
    compare(WRITTEN, "unpack_test.cpp's blocks")

    packed = []
    for pixels, width in pictures():
        block = lz4.block.compress(pixels, mode="high_compression", compression=12, store_size=False)
        packed.append((block, pixels, width))
    compare([(block, len(pixels)) for block, pixels, _ in packed], "liblz4's blocks")
    # The first of them damaged where the fast loop runs: a byte changed, or cut short.
    good, pixels, _ = packed[0]
    rng = random.Random(2027)
    mutants = []
    for _ in range(150):
        at = rng.randrange(len(good))
        mutants.append((good[:at] + bytes([rng.randrange(256)]) + good[at + 1:], len(pixels)))
    mutants += [(good[:rng.randrange(len(good))], len(pixels)) for _ in range(20)]
    compare(mutants, "liblz4's block damaged")
    # A block whose first sequences are sound, then damaged: sound as far as they go.
    good, pixels, width = packed[0]
    first, literals, length, end = sequences(good)[len(sequences(good)) // 2]
    damaged = good[:end] + bytes([0x0F, 0xFF, 0xFF])
    damaged_at = first + literals + length
    for source, target in PLACES:
        for block, pixels, width in packed + [(damaged, pixels, width)]:
            cuts = wanted_cuts(good if block is damaged else block, width, len(pixels))
            if block is damaged:
                cuts = [wanted for wanted in cuts if wanted < damaged_at] + [damaged_at]
            for wanted in cuts:
                ok, got = cpu.unpack(block, source, target, wanted, len(pixels))
                label = "%d of %d bytes, at %05Xh into %05Xh" % (wanted, len(pixels), source, target)
                check(not cpu.faults, "%s: %s" % (label, "; ".join(cpu.faults)))
                check(ok, "%s: refused" % label)
                check(got[:wanted] == pixels[:wanted], "%s: not the picture's bytes" % label)
                check(got[wanted:] == bytes([FILL]) * (len(pixels) - wanted), "%s: written past them" % label)
    print("good blocks cut at %s bytes and others: their first bytes" % ", ".join(
        str(wanted) for wanted in wanted_cuts(packed[0][0], packed[0][2], len(packed[0][1]))))


def arguments(parser):
    for name in ("--image", "--elf", "--reference", "--corpus"):
        parser.add_argument(name, required=True)


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
