#include "resample.h"

#include "scaler_library.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace pixraw {

namespace {

using pixhdr::ExitStatus;
using pixhdr::Refusal;

std::size_t pixels_in(Size size)
{
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
}

Source frame_of(const Source& source, Size size)
{
    Source frame;
    frame.width = size.width;
    frame.height = size.height;
    frame.hordpi = source.hordpi;
    frame.verdpi = source.verdpi;
    return frame;
}

bool any_transparency(const std::vector<std::uint8_t>& rgba)
{
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 0xFF)
            return true;
    return false;
}

// The pixel of `length` whose centre is nearest to the centre of pixel `i` of `scaled`.
int nearest_pixel(int i, int length, int scaled)
{
    return static_cast<int>((std::int64_t{2} * i + 1) * length / (std::int64_t{2} * scaled));
}

// Each pixel from the nearest one of the part taken, so that every colour (and for an
// indexed picture every index) is one the picture had. A crop alone copies the part exactly.
Source nearest(const Source& source, const Plan& plan)
{
    Source scaled = frame_of(source, plan.to);
    std::vector<std::size_t> columns;
    columns.reserve(static_cast<std::size_t>(plan.to.width));
    for (int x = 0; x < plan.to.width; ++x)
        columns.push_back(static_cast<std::size_t>(plan.from.x) +
                          static_cast<std::size_t>(nearest_pixel(x, plan.from.width, plan.to.width)));
    scaled.rgba.reserve(pixels_in(plan.to) * 4);
    if (source.indexed) {
        scaled.indexed = Indexed{source.indexed->palette, {}};
        scaled.indexed->indices.reserve(pixels_in(plan.to));
    }
    const auto row_length = static_cast<std::size_t>(source.width);
    for (int y = 0; y < plan.to.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(plan.from.y) +
                                static_cast<std::size_t>(nearest_pixel(y, plan.from.height, plan.to.height));
        for (const std::size_t column : columns) {
            const std::size_t pixel = row * row_length + column;
            scaled.rgba.insert(scaled.rgba.end(), source.rgba.begin() + static_cast<std::ptrdiff_t>(pixel * 4),
                               source.rgba.begin() + static_cast<std::ptrdiff_t>(pixel * 4 + 4));
            if (source.indexed)
                scaled.indexed->indices.push_back(source.indexed->indices[pixel]);
        }
    }
    scaled.has_transparency = source.has_transparency && any_transparency(scaled.rgba);
    return scaled;
}

// sRGB to linear light and back, at 16 bits.
double linear_of(double srgb)
{
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

const std::array<std::uint16_t, 256>& linear_table()
{
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> values{};
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::uint16_t>(std::lround(linear_of(static_cast<double>(i) / 255) * 65535));
        return values;
    }();
    return table;
}

const std::vector<std::uint8_t>& srgb_table()
{
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> values(65536);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double linear = static_cast<double>(i) / 65535;
            const double srgb = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            values[i] = static_cast<std::uint8_t>(std::lround(srgb * 255));
        }
        return values;
    }();
    return table;
}

// Rows of 16-bit planes in libswscale's planar order (green, blue, red, then alpha), in
// memory from av_mallocz: aligned, padded past the last row and cleared, as its vector code
// reads past the end of a short row.
class Planes {
public:
    Planes(const Scaler& sws, Size size, std::size_t count) : free_(sws.free)
    {
        constexpr std::size_t alignment = 64;
        const std::size_t bytes = (static_cast<std::size_t>(size.width) * 2 + alignment - 1) / alignment * alignment;
        const auto rows = static_cast<std::size_t>(size.height);
        strides_.fill(static_cast<int>(bytes));
        for (std::size_t p = 0; p < count; ++p) {
            planes_[p] = static_cast<std::uint8_t*>(sws.mallocz(bytes * (rows + 1)));
            if (planes_[p] == nullptr) {
                release();
                throw std::bad_alloc();
            }
        }
    }
    ~Planes() { release(); }
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
    Planes(Planes&&) = delete;
    Planes& operator=(Planes&&) = delete;

    [[nodiscard]] std::uint16_t* row(std::size_t plane, int y) const
    {
        const auto stride = static_cast<std::size_t>(strides_[0]);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): libswscale's planes are bytes
        return reinterpret_cast<std::uint16_t*>(planes_[plane] + static_cast<std::size_t>(y) * stride);
    }
    [[nodiscard]] const std::array<std::uint8_t*, 4>& pointers() const { return planes_; }
    [[nodiscard]] const std::array<int, 4>& strides() const { return strides_; }

private:
    void release()
    {
        for (std::uint8_t*& plane : planes_) {
            free_(plane);
            plane = nullptr;
        }
    }

    decltype(&av_free) free_;
    std::array<std::uint8_t*, 4> planes_{};
    std::array<int, 4> strides_{};
};

struct ContextDeleter {
    decltype(&sws_freeContext) free;
    void operator()(SwsContext* context) const { free(context); }
};
using Context = std::unique_ptr<SwsContext, ContextDeleter>;

constexpr int slice_rows = 16;
constexpr int lanczos = SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

// libswscale's planar RGB is green, blue, red (then alpha).
std::size_t plane_of_channel(std::size_t channel)
{
    return (channel + 2) % 3;  // red 2, green 0, blue 1
}

// One slice of the part taken, rows [y, y + rows) of it, into `planes`: linear light at 16
// bits, premultiplied by alpha where there is one.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the first row and the count, as sws_scale takes them
void linear_slice(const Source& source, const Region& from, int y, int rows, bool alpha, const Planes& planes)
{
    const auto& linear = linear_table();
    const auto width = static_cast<std::size_t>(from.width);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* first = source.rgba.data() + (static_cast<std::size_t>(from.y + y + r) *
                                                               static_cast<std::size_t>(source.width) +
                                                           static_cast<std::size_t>(from.x)) * 4;
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint16_t* out = planes.row(plane_of_channel(c), r);
            for (std::size_t i = 0; i < width; ++i) {
                const std::uint32_t light = linear[first[i * 4 + c]];
                out[i] = static_cast<std::uint16_t>(alpha ? (light * first[i * 4 + 3] + 127) / 255 : light);
            }
        }
        if (alpha) {
            std::uint16_t* out = planes.row(3, r);
            for (std::size_t i = 0; i < width; ++i)
                out[i] = static_cast<std::uint16_t>(first[i * 4 + 3] * 257);
        }
    }
}

// The scaled planes back into 8-bit sRGB RGBA, the alpha taken out of the colours again.
void srgb_pixels(const Planes& planes, Size size, bool alpha, std::vector<std::uint8_t>& rgba)
{
    const auto& srgb = srgb_table();
    const auto width = static_cast<std::size_t>(size.width);
    rgba.assign(pixels_in(size) * 4, 0);
    std::vector<std::uint32_t> opacity(width, 65535);
    for (int y = 0; y < size.height; ++y) {
        std::uint8_t* first = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        if (alpha) {
            const std::uint16_t* in = planes.row(3, y);
            for (std::size_t i = 0; i < width; ++i)
                opacity[i] = in[i];
        }
        for (std::size_t i = 0; i < width; ++i)
            first[i * 4 + 3] = static_cast<std::uint8_t>((opacity[i] * 255 + 32767) / 65535);
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint16_t* in = planes.row(plane_of_channel(c), y);
            for (std::size_t i = 0; i < width; ++i) {
                const std::uint32_t light = in[i];
                if (opacity[i] != 0)
                    first[i * 4 + c] =
                        srgb[std::min<std::uint32_t>(65535, alpha ? (light * 65535 + opacity[i] / 2) / opacity[i] : light)];
            }
        }
    }
}

Refusal not_scaled(const std::string& name)
{
    return {ExitStatus::cannot_convert, name + ": libswscale could not scale it"};
}

// The most one pass of libswscale reduces a side. Its longer filters break it: a reduction of
// 40 times or more can crash it or leave some of its output unwritten (libswscale 6.7).
constexpr int most_reduction = 24;

// The lengths that a side goes through, from `from` to `to`, each pass reducing it at most
// most_reduction times (an enlargement is one pass).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): from and to, as the names say
std::vector<int> passes(int from, int to)
{
    std::vector<int> lengths;
    for (int length = from; length > to * most_reduction;) {
        length = (length + most_reduction - 1) / most_reduction;
        if (length > to)
            lengths.push_back(length);
    }
    lengths.push_back(to);
    return lengths;
}

// One pass of libswscale over `in`, of `from` pixels, all at once, into new planes of `to`.
std::unique_ptr<Planes> pass(const Scaler& sws, const Planes& in, Size from, Size to, AVPixelFormat format,
                             std::size_t count)
{
    const Context context(sws.get_context(from.width, from.height, format, to.width, to.height, format, lanczos, nullptr,
                                          nullptr, nullptr),
                          ContextDeleter{sws.free_context});
    if (!context)
        return nullptr;
    auto out = std::make_unique<Planes>(sws, to, count);
    if (sws.scale(context.get(), in.pointers().data(), in.strides().data(), 0, from.height, out->pointers().data(),
                  out->strides().data()) != to.height)
        return nullptr;
    return out;
}

// Lanczos-3 in linear light, a side at a time: across, fed a few rows at a time, so that only
// a slice of the picture is ever held in 16 bits, then down, over the narrow result whole;
// long reductions in several passes. (libswscale's own slices crash it when its vertical
// filter is long, and so would one pass down a tall picture fed in slices.)
pixhdr::Refusable<Source> smooth(const Source& source, const Plan& plan, const std::string& name)
{
    std::string error;
    const Scaler* loaded = scaler(error);
    if (loaded == nullptr)
        return Refusal{ExitStatus::cannot_convert, name + ": libswscale, which scales it, cannot be loaded: " + error};
    const Scaler& sws = *loaded;
    const Region& from = plan.from;
    const Size to = plan.to;
    const bool alpha = source.has_transparency;
    const AVPixelFormat format = alpha ? AV_PIX_FMT_GBRAP16 : AV_PIX_FMT_GBRP16;
    const std::size_t count = alpha ? 4 : 3;
    const std::vector<int> widths = passes(from.width, to.width);
    const std::vector<int> heights = passes(from.height, to.height);

    const Context across(sws.get_context(from.width, from.height, format, widths.front(), from.height, format, lanczos,
                                         nullptr, nullptr, nullptr),
                         ContextDeleter{sws.free_context});
    if (!across)
        return not_scaled(name);
    Size made{widths.front(), from.height};
    auto scaled = std::make_unique<Planes>(sws, made, count);
    {
        const Planes slice(sws, {from.width, slice_rows}, count);
        int rows_made = 0;
        for (int y = 0; y < from.height; y += slice_rows) {
            const int rows = std::min(slice_rows, from.height - y);
            linear_slice(source, from, y, rows, alpha, slice);
            rows_made += sws.scale(across.get(), slice.pointers().data(), slice.strides().data(), y, rows,
                                   scaled->pointers().data(), scaled->strides().data());
        }
        if (rows_made != from.height)
            return not_scaled(name);
    }
    std::vector<Size> sizes;
    for (std::size_t i = 1; i < widths.size(); ++i)
        sizes.push_back({widths[i], from.height});
    for (const int height : heights)
        sizes.push_back({to.width, height});
    for (const Size next : sizes) {
        scaled = pass(sws, *scaled, made, next, format, count);
        if (!scaled)
            return not_scaled(name);
        made = next;
    }

    Source result = frame_of(source, to);
    srgb_pixels(*scaled, to, alpha, result.rgba);
    result.has_transparency = alpha && any_transparency(result.rgba);
    return result;
}

}  // namespace

pixhdr::Refusable<Source> scale_source(Source source, const Scaling& scaling, const std::string& name)
{
    if (!scaling.crop && !scaling.box)
        return source;
    const pixhdr::Refusable<Plan> plan = plan_scaling({source.width, source.height}, scaling);
    if (!plan)
        return Refusal{plan.refusal().status, name + ": " + plan.refusal().message};
    if (*plan == Plan{{0, 0, source.width, source.height}, {source.width, source.height}})
        return source;

    const Region& from = plan->from;
    const Size to = plan->to;
    const bool as_pixels = scaling.filter == Filter::nearest ||
                           (scaling.filter == Filter::automatic && source.indexed.has_value());
    if (as_pixels || (to.width == from.width && to.height == from.height))
        return nearest(source, *plan);
    if (std::int64_t{to.width} > std::int64_t{from.width} * most_enlargement ||
        std::int64_t{to.height} > std::int64_t{from.height} * most_enlargement)
        return Refusal{ExitStatus::cannot_convert,
                       name + ": " + std::to_string(from.width) + " x " + std::to_string(from.height) +
                           " pixels scaled to " + std::to_string(to.width) + " x " + std::to_string(to.height) +
                           " would be enlarged more than " + std::to_string(most_enlargement) +
                           " times on a side, more than smooth scaling does: give --filter nearest"};
    return smooth(source, *plan, name);
}

}  // namespace pixraw
