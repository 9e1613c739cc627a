// Any bytes as a PNG for pixraw: refused with a reason, or read into a picture whose size,
// samples and indices agree, which then reduces (the first byte picks the settings) into an
// HSI Raw file whose header says what it holds and whose every index is in its palette.
// Run with a memory limit (-rss_limit_mb=512 -malloc_limit_mb=512): a header that claims a
// large picture must not make the reader allocate for it.
//
// The fuzz build's libpng ignores CRCs and Adler-32 checksums, which mutations break, so the
// inputs reach the decoder. Other builds check them: after a -merge=1 into the saved corpus,
// fix_png_crcs.py gives its chunks their CRCs, so that every build's replay goes as far.
#include "hsi_raw.h"
#include "png_import.h"
#include "reduce.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
    if (in == nullptr)
        return 0;
    const pixhdr::Refusable<pixraw::Source> imported = pixraw::import_png(in, "fuzz.png");
    std::fclose(in);
    if (!imported) {
        require(imported.refusal().status == pixhdr::ExitStatus::cannot_convert &&
                imported.refusal().message.starts_with("fuzz.png: "));
        return 0;
    }
    const pixraw::Source& source = *imported;
    require(source.width >= 1 && source.width <= 32767 && source.height >= 1 && source.height <= 32767);
    const auto pixels = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height);
    require(source.rgba.size() == pixels * 4);
    if (source.indexed) {
        require(source.indexed->indices.size() == pixels);
        for (const std::uint8_t index : source.indexed->indices)
            require(index < source.indexed->palette.size());
    }
    if (pixels > 4096)  // the reduction of large pictures is slow, and they add nothing here
        return 0;

    pixraw::Settings settings;
    settings.colours = 1 + (choice & 0x3F) * 4 % 256;
    settings.dither = (choice & 0x40) != 0;
    settings.transparent = (choice & 0x80) != 0 && settings.colours >= 2;
    const pixhdr::Refusable<std::vector<pixraw::Picture>> reduced = pixraw::reduce({source}, settings);
    if (!reduced)
        return 0;
    const pixraw::Picture& picture = reduced->front();
    require(picture.width == source.width && picture.height == source.height);
    require(!picture.palette.empty() && picture.palette.size() <= static_cast<std::size_t>(settings.colours));
    require(picture.pixels.size() == pixels);
    for (const std::uint8_t index : picture.pixels)
        require(index < picture.palette.size());

    const std::vector<std::uint8_t> file = pixraw::hsi_raw_file(picture);
    const pixhdr::RawHeader header = pixhdr::parse_raw_header(file);
    require(pixhdr::has_raw_magic(header) && pixhdr::has_usable_dimensions(header));
    require(pixhdr::complete_file_size(header) == file.size());
    return 0;
}
