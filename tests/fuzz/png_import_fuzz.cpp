// Any bytes as a PNG for pixraw: refused with a reason, or read into a picture whose size,
// samples and indices agree, which then reduces (the first byte picks the settings) into an
// HSI Raw file whose header says what it holds and whose every index is in its palette.
// Run with a memory limit (-rss_limit_mb=512 -malloc_limit_mb=512): a header that claims a
// large picture must not make the reader allocate for it.
//
// The fuzz build's libpng ignores CRCs and Adler-32 checksums, which mutations break, so the
// inputs reach the decoder. Other builds check them: after a -merge=1 into the saved corpus,
// fix_png_crcs.py gives its chunks their CRCs, so that every build's replay goes as far.
#include "image_fuzz.h"
#include "png_import.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
    if (in == nullptr)
        return 0;
    const pixhdr::Refusable<pixraw::Source> imported = pixraw::import_png({}, in, "fuzz.png");
    std::fclose(in);
    return image_fuzz::check_imported(imported, "fuzz.png", data[0]);
}
