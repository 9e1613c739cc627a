// JPEG: its markers walked here (the frame's size, a JFIF density, Adobe's CMYK), its pixels
// decoded by SDL2_image.
#include "format_support.h"
#include "sdl_image_library.h"

namespace pixraw {

namespace {

using namespace format_support;

constexpr std::size_t jpeg_metadata_bytes = std::size_t{16} << 20;

// A progressive JPEG's decoder goes over the whole picture for every scan, and a few bytes
// make a scan: past this many (libjpeg-turbo's own limit for its TurboJPEG programs), a file
// is refused. Encoders write about ten.
constexpr int most_jpeg_scans = 500;


struct JpegWalk {
    std::optional<ClaimedSize> size;
    unsigned components = 0;
    bool adobe = false;
    int scans = 0;
    std::size_t end = 0;  // just past the end-of-image marker
    int hordpi = default_dpi;
    int verdpi = default_dpi;
    std::string damage;
};

bool is_frame_marker(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Past the entropy-coded data from `at`: the next marker's 0xFF, or the file's end.
std::size_t past_entropy_data(Bytes b, std::size_t at)
{
    while (at + 1 < b.size()) {
        if (b[at] == 0xFF && b[at + 1] != 0 && (b[at + 1] < 0xD0 || b[at + 1] > 0xD7))
            return at;
        ++at;
    }
    return b.size();
}

void read_jfif(Bytes segment, JpegWalk& walk)
{
    if (segment.size() < 12 || !starts_with(segment, std::string_view("JFIF\0", 5)))
        return;
    const unsigned units = segment[7];
    const std::uint32_t x = be16(segment, 8);
    const std::uint32_t y = be16(segment, 10);
    if (x == 0 || y == 0 || (units != 1 && units != 2))
        return;
    const double per_inch = units == 1 ? 1.0 : 2.54;  // dots per inch, or per centimetre
    walk.hordpi = dpi_of(x * per_inch);
    walk.verdpi = dpi_of(y * per_inch);
}

// What a segment with a length says: the frame header's size and components, a JFIF
// density, Adobe's marker. False when the walk ends here.
bool read_segment(std::uint8_t marker, Bytes segment, bool header_only, JpegWalk& walk)
{
    if (is_frame_marker(marker) && !walk.size) {
        if (segment.size() < 6) {
            walk.damage = "its frame header is cut short";
            return false;
        }
        walk.size = ClaimedSize{be16(segment, 3), be16(segment, 1)};
        walk.components = segment[5];
        return !header_only;
    }
    if (marker == 0xE0)
        read_jfif(segment, walk);
    else if (marker == 0xEE && starts_with(segment, "Adobe"))
        walk.adobe = true;
    return true;
}

// The marker at `at`, which is then past it and its fill bytes; nothing where there is none.
std::optional<std::uint8_t> next_marker(Bytes b, std::size_t& at, JpegWalk& walk)
{
    if (b[at] != 0xFF) {
        walk.damage = "a marker is missing where one must be";
        return std::nullopt;
    }
    while (at < b.size() && b[at] == 0xFF)  // fill bytes
        ++at;
    if (at >= b.size())
        return std::nullopt;
    return b[at++];
}

// The markers from the start up to the end of the image, or, with `header_only`, up to the
// frame header; a scan's coded data is skipped up to the next marker.
JpegWalk walk_jpeg(Bytes b, bool header_only)
{
    JpegWalk walk;
    std::size_t at = 2;
    while (at < b.size()) {
        const std::optional<std::uint8_t> found = next_marker(b, at, walk);
        if (!found)
            return walk;
        const std::uint8_t marker = *found;
        if (marker == 0xD9) {
            walk.end = at;
            return walk;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))  // no length follows
            continue;
        const std::size_t length = at + 2 <= b.size() ? be16(b, at) : 0;
        if (at + 2 <= b.size() && length < 2)
            walk.damage = "a segment is shorter than its own length";
        if (length < 2 || b.size() - at < length || !read_segment(marker, b.subspan(at + 2, length - 2), header_only, walk))
            return walk;
        at += length;
        if (marker == 0xDA) {
            if (++walk.scans > most_jpeg_scans) {
                walk.damage = "it has more than " + std::to_string(most_jpeg_scans) + " scans";
                return walk;
            }
            at = past_entropy_data(b, at);
        }
    }
    return walk;
}

Facts jpeg_facts(Bytes b)
{
    const JpegWalk walk = walk_jpeg(b, false);
    if (!walk.damage.empty())
        return damaged(walk.damage);
    if (!walk.size || walk.scans == 0 || walk.end == 0)
        return ends_early();
    if (walk.size->height == 0)
        return damaged("its height is given after its pixels, which pixraw does not read");
    ImageFacts facts;
    facts.size = *walk.size;
    facts.decoded_bytes = walk.end;
    facts.hordpi = walk.hordpi;
    facts.verdpi = walk.verdpi;
    facts.cmyk = walk.components == 4;
    facts.cmyk_inverted = walk.adobe;
    return facts;
}

bool recognises(Bytes b)
{
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

std::optional<ClaimedSize> claimed_size(Bytes start)
{
    return walk_jpeg(start, true).size;
}

SDL_Surface* decode(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    return load_from_memory(sdl, sdl.load_jpg, file.first(facts.decoded_bytes), error);
}

}  // namespace

// A JPEG coded at its worst, and room for large profiles and thumbnails.
const PictureFormat jpeg_format = {"JPEG", recognises, false, claimed_size, 8, jpeg_metadata_bytes, jpeg_facts, decode};

}  // namespace pixraw
