// unpack_far (kit/unpack/unpack_far.S) as 16-bit code, for unpack_far_cpu_test.py: a flat
// image loaded at offset 100h of one segment (CS = DS = ES = SS), whose entry far_entry
// calls unpack_far with the arguments in `arguments`, leaves its result in `result` and
// halts.
#include "unpack_far.h"

extern "C" {

uint32_t arguments[5];  // source, packed_bytes, target, wanted, capacity
int result;

void far_unpack()
{
    result = unpack_far(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4]) ? 1 : 0;
}

}  // extern "C"

asm(".section .text.entries\n"
    ".globl far_entry\n"
    "far_entry:\n"
    "  calll far_unpack\n"
    "  hlt\n"
    ".text\n");
