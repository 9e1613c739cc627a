#!/usr/bin/env python3
"""Writes an indexed PNG sprite sheet whose every pixel tells where it came from:
    make_sheet.py <width> <height> <output.png>
Pixel (x, y) is palette entry (x * 7 + y * 13) % 251 (251 is prime, so a frame or a row
taken from the wrong place shows), and entry i is the 6-bit DAC colour
(i % 64, i // 4 % 64, 63 - i % 64) in 8 bits: 251 colours that no two entries share.
check_sheets.c computes the same."""
import struct
import sys
import zlib

ENTRIES = 251


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main():
    width, height, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    palette = b"".join(bytes(v << 2 for v in (i % 64, i // 4 % 64, 63 - i % 64)) for i in range(ENTRIES))
    rows = b"".join(b"\0" + bytes((x * 7 + y * 13) % ENTRIES for x in range(width)) for y in range(height))
    with open(output, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n")
        png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)))
        png.write(chunk(b"PLTE", palette))
        png.write(chunk(b"IDAT", zlib.compress(rows)))
        png.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
