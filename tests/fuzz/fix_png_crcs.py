#!/usr/bin/env python3
"""Gives every whole chunk of the png_import corpus's inputs the CRC of its bytes, each input
then named by its SHA-1 as libFuzzer names them.

The fuzz build has libpng read a PNG whatever its CRCs, so what the fuzzer keeps mostly has
wrong ones. Every other build checks them, and its replay of the corpus would refuse those
inputs at their first chunk instead of taking them where the fuzzer found them to go. An
input's first byte picks the fuzz target's settings; the PNG follows it. A chunk cut short by
the end of the input is left as it is.

    tests/fuzz/fix_png_crcs.py tests/fuzz/corpus/png_import
"""
import hashlib
import os
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def fixed(data):
    data = bytearray(data)
    if data[1:9] != SIGNATURE:
        return bytes(data)
    at = 9
    while at + 12 <= len(data):
        (length,) = struct.unpack_from(">I", data, at)
        end = at + 8 + length
        if end + 4 > len(data):
            break
        struct.pack_into(">I", data, end, zlib.crc32(data[at + 4:end]))
        at = end + 4
    return bytes(data)


def main(folders):
    changed = 0
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            new = fixed(data)
            if new != data:
                os.remove(path)
                with open(os.path.join(folder, hashlib.sha1(new).hexdigest()), "wb") as f:
                    f.write(new)
                changed += 1
    print("%d inputs given their chunks' CRCs" % changed)


if __name__ == "__main__":
    main(sys.argv[1:] or [os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "png_import")])
