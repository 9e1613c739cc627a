// JPEG: its markers walked here (the frame's kind and size, a JFIF density, Adobe's CMYK),
// its pixels decoded by libjpeg, whose warnings refuse it: libjpeg goes on past damage with
// pixels it makes up.
#include "format_support.h"
#include "jpeg_library.h"
#include "sdl_image_library.h"

#include <csetjmp>
#include <cstdio>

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
    std::uint8_t frame = 0;      // the frame header's marker: its kind
    unsigned precision = 0;      // bits a sample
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
        walk.frame = marker;
        walk.precision = segment[0];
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

// Why a JPEG of this frame is not read, if it is not: libjpeg reads 8-bit samples of the
// baseline, extended and progressive kinds.
std::optional<std::string> kind_refusal(const JpegWalk& walk)
{
    const std::uint8_t kind = walk.frame & 0x0F;
    if (kind == 3 || kind == 7 || kind == 11 || kind == 15)
        return "it is a lossless JPEG, which pixraw does not read: save it as a baseline or progressive JPEG";
    if (kind == 5 || kind == 6 || kind == 13 || kind == 14)
        return "it is a hierarchical JPEG, which pixraw does not read: save it as a baseline or progressive JPEG";
    if (walk.precision != 8)
        return "it is a JPEG of " + std::to_string(walk.precision) +
               "-bit samples, which pixraw does not read: save it with 8-bit samples";
    return std::nullopt;
}

Facts jpeg_facts(Bytes b)
{
    const JpegWalk walk = walk_jpeg(b, false);
    if (!walk.damage.empty())
        return damaged(walk.damage);
    if (walk.size)
        if (auto reason = kind_refusal(walk))
            return *reason;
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

// libjpeg reports errors, and here warnings too, by longjmp: each function that calls into it
// while it may do so keeps only plain locals, so that the jump skips no destructor.
struct Decoding {
    const Libjpeg* jpeg = nullptr;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = "";
};

// A warning's meaning in our words; nothing for one that has none here.
const char* warning_words(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF: return "it ends before its last pixel";
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE: return "its coded pixels are corrupt";
    case JWRN_EXTRANEOUS_DATA: return "stray bytes lie between its segments";
    case JWRN_MUST_RESYNC: return "a restart marker is missing or out of order";
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL: return "its scans do not fit together";
    case JWRN_ADOBE_XFORM: return "its Adobe marker names a colour transform that does not exist";
    case JWRN_JFIF_MAJOR: return "its JFIF marker names a version that does not exist";
    default: return nullptr;
    }
}

void stop(j_common_ptr common)
{
    auto* decoding = static_cast<Decoding*>(common->client_data);
    std::longjmp(decoding->jump, 1);  // NOLINT(cert-err52-cpp): libjpeg's documented way
}

void on_error(j_common_ptr common)
{
    auto* decoding = static_cast<Decoding*>(common->client_data);
    (*common->err->format_message)(common, decoding->message);
    stop(common);
}

// libjpeg goes on past a warning with pixels it makes up: here a warning refuses the picture.
void on_message(j_common_ptr common, int level)
{
    if (level >= 0)  // traces
        return;
    auto* decoding = static_cast<Decoding*>(common->client_data);
    if (const char* words = warning_words(common->err->msg_code))
        static_cast<void>(std::snprintf(decoding->message, sizeof decoding->message, "%s", words));
    else
        (*common->err->format_message)(common, decoding->message);
    stop(common);
}

bool read_header(Decoding& d, Bytes file)
{
    if (setjmp(d.jump))  // NOLINT(cert-err52-cpp)
        return false;
    d.jpeg->create_decompress(&d.info, JPEG_LIB_VERSION, sizeof d.info);
    d.jpeg->mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
    static_cast<void>(d.jpeg->read_header(&d.info, TRUE));
    d.info.out_color_space = d.info.num_components == 4 ? JCS_CMYK : JCS_RGB;
    return d.jpeg->start_decompress(&d.info) == TRUE;
}

bool read_rows(Decoding& d, SDL_Surface& surface)
{
    if (setjmp(d.jump))  // NOLINT(cert-err52-cpp)
        return false;
    auto* pixels = static_cast<std::uint8_t*>(surface.pixels);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels + static_cast<std::ptrdiff_t>(d.info.output_scanline) * surface.pitch;
        if (d.jpeg->read_scanlines(&d.info, &row, 1) != 1)
            return false;
    }
    return d.jpeg->finish_decompress(&d.info) == TRUE;
}

// The pixels, through libjpeg: RGB (a grey picture's too), or CMYK as it is stored, four bytes
// a pixel.
SDL_Surface* decode(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    Decoding d;
    d.jpeg = libjpeg(error);
    if (d.jpeg == nullptr) {
        error = "it is a JPEG, and libjpeg, which pixraw reads it with, cannot be loaded (" + error + ")";
        return nullptr;
    }
    const auto width = static_cast<int>(facts.size.width);
    const auto height = static_cast<int>(facts.size.height);
    SDL_Surface* surface =
        new_surface(sdl, width, height, facts.cmyk ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24, error);
    if (surface == nullptr)
        return nullptr;
    d.info.err = d.jpeg->std_error(&d.errors);
    d.errors.error_exit = on_error;
    d.errors.emit_message = on_message;
    d.info.client_data = &d;
    const bool read = read_header(d, file.first(facts.decoded_bytes)) &&
                      d.info.output_width == facts.size.width && d.info.output_height == facts.size.height &&
                      d.info.output_components == (facts.cmyk ? 4 : 3) && read_rows(d, *surface);
    if (!read) {
        error = damaged(d.message[0] != '\0' ? d.message : "its frame is not what its header says");
        sdl.free_surface(surface);
        surface = nullptr;
    }
    d.jpeg->destroy_decompress(&d.info);
    return surface;
}

}  // namespace

// A JPEG coded at its worst, and room for large profiles and thumbnails.
const PictureFormat jpeg_format = {"JPEG", recognises, false, claimed_size, 8, jpeg_metadata_bytes, jpeg_facts, decode};

}  // namespace pixraw
