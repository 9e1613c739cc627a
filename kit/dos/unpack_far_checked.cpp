// unpack_far (unpack_far.h) by the kit's checked unpacker (unpack.h) over places that DOS
// reaches through segments: each byte of the packed bytes read through FS, literals and
// matches copied by rep movsb between segments set from their linear addresses.
//
// Built as 16-bit code by g++ (-m16), like pc_dos.cpp; g++'s code relies on ES = DS, so ES
// is put back after each copy.
#include "unpack.h"
#include "unpack_far.h"

namespace {

// The largest piece copied through one pair of segments: with offsets below 16 it never
// reaches a segment's end.
constexpr uint32_t piece_bytes = 0x8000;

// `count` bytes from linear address `from` to linear address `to`, forwards, in pieces.
void copy_linear(uint32_t from, uint32_t to, uint32_t count)
{
    while (count != 0) {
        uint32_t piece = count < piece_bytes ? count : piece_bytes;
        count -= piece;
        uint32_t source = from & 0x0F;
        uint32_t destination = to & 0x0F;
        const auto from_segment = static_cast<uint16_t>(from >> 4);
        const auto to_segment = static_cast<uint16_t>(to >> 4);
        from += piece;
        to += piece;
        asm volatile("pushw %%es\n\t"
                     "movw %w[from], %%fs\n\t"
                     "movw %w[to], %%es\n\t"
                     "rep movsb %%fs:(%%esi), %%es:(%%edi)\n\t"
                     "popw %%es"
                     : "+S"(source), "+D"(destination), "+c"(piece)
                     : [from] "r"(from_segment), [to] "r"(to_segment)
                     : "memory");
    }
}

// The packed bytes from linear address `linear` on.
struct FarBytes {
    uint32_t linear;
    uint8_t at(uint32_t i) const
    {
        const uint32_t address = linear + i;
        uint8_t value = 0;
        asm volatile("movw %w[segment], %%fs\n\t"
                     "movb %%fs:(%k[offset]), %b[value]"
                     : [value] "=q"(value)
                     : [segment] "r"(static_cast<uint16_t>(address >> 4)), [offset] "r"(address & 0x0F)
                     : "memory");
        return value;
    }
};

// The target from linear address `linear` on: literals copied in, matches repeated from its
// own bytes, as unpack::Buffer does.
struct FarTarget {
    uint32_t linear;
    void copy_in(uint32_t to, const FarBytes& packed, uint32_t from, uint32_t count)
    {
        copy_linear(packed.linear + from, linear + to, count);
    }
    void repeat(uint32_t to, uint32_t offset, uint32_t count)
    {
        const uint32_t start = linear + to;
        if (offset >= count) {
            copy_linear(start - offset, start, count);
            return;
        }
        copy_linear(start - offset, start, offset);
        for (uint32_t done = offset; done < count;) {
            const uint32_t piece = done < count - done ? done : count - done;
            copy_linear(start, start + done, piece);
            done += piece;
        }
    }
};

}  // namespace

bool unpack_far(uint32_t source, uint32_t packed_bytes, uint32_t target, uint32_t wanted, uint32_t capacity)
{
    const FarBytes packed{source};
    FarTarget into{target};
    return unpack::unpack_block_until(packed, 0, packed_bytes, into, wanted, capacity);
}
