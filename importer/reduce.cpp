#include "reduce.h"

#include "dac_fit.h"
#include "quantiser_memory.h"
#include "vga_hardware.h"

#include "quantiser_library.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace pixraw {

namespace {

struct Reduction {
    std::vector<Picture> pictures;  // one for each source, in order, all with the same palette
    std::string failure;            // why there are none
};

constexpr std::uint8_t half_opaque = 128;
constexpr int quantiser_speed = 4;  // slower speeds gave no better pictures (bench/pixraw_bench.py)

std::uint32_t key_of(const Colour& colour)
{
    return std::uint32_t{colour[0]} << 16 | std::uint32_t{colour[1]} << 8 | colour[2];
}

Colour shown_colour(const Colour& colour)
{
    return {vga_hardware::shown(colour[0]), vga_hardware::shown(colour[1]), vga_hardware::shown(colour[2])};
}

int distance(const Colour& a, const Colour& b)
{
    int sum = 0;
    for (std::size_t c = 0; c < 3; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

Picture frame_of(const Source& source)
{
    Picture picture;
    picture.width = source.width;
    picture.height = source.height;
    picture.hordpi = source.hordpi;
    picture.verdpi = source.verdpi;
    return picture;
}

std::size_t pixel_count(const Source& source)
{
    return static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height);
}

// A source's pixels made ready for the palette: each composited onto the background and
// opaque, except the holes of --transparent (less than half opaque), which become fully
// transparent black. An opaque source is ready as it is, and its own pixels are used, not
// a copy: at 4096 x 4096 that copy would be 64 MiB. The source must outlive what is made
// of it.
class Prepared {
public:
    explicit Prepared(const Source& source) : rgba_(source.rgba.data()) {}
    explicit Prepared(std::vector<std::uint8_t> composited)
        : composited_(std::move(composited)), rgba_(composited_.data())
    {
    }
    // Moving keeps the composited pixels where they are; a copy would point at the old ones.
    Prepared(Prepared&&) noexcept = default;
    Prepared& operator=(Prepared&&) noexcept = default;
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() = default;

    [[nodiscard]] const std::uint8_t* rgba() const { return rgba_; }
    [[nodiscard]] bool is_hole(std::size_t pixel) const { return rgba_[pixel * 4 + 3] == 0; }
    [[nodiscard]] Colour colour(std::size_t pixel) const
    {
        return {rgba_[pixel * 4], rgba_[pixel * 4 + 1], rgba_[pixel * 4 + 2]};
    }

private:
    std::vector<std::uint8_t> composited_;  // empty where the source is used as it is
    const std::uint8_t* rgba_;
};

Prepared prepare(const Source& source, const Colour& background, bool transparent)
{
    // Every pixel opaque: compositing leaves each as it is ((c * 255 + 127) / 255 == c), and
    // none is a hole.
    if (!source.has_transparency)
        return Prepared(source);
    std::vector<std::uint8_t> rgba(source.rgba.size(), 0);
    for (std::size_t i = 0; i < source.rgba.size(); i += 4) {
        const int alpha = source.rgba[i + 3];
        if (transparent && alpha < half_opaque)
            continue;
        for (std::size_t c = 0; c < 3; ++c)
            rgba[i + c] =
                static_cast<std::uint8_t>((source.rgba[i + c] * alpha + background[c] * (255 - alpha) + 127) / 255);
        rgba[i + 3] = 0xFF;
    }
    return Prepared(std::move(rgba));
}

Reduction share(std::vector<Picture> pictures, const std::vector<Colour>& palette)
{
    for (Picture& picture : pictures)
        picture.palette = palette;
    return {std::move(pictures), {}};
}

// Indexed PNGs that fit keep their palette and indices exactly; several must all have the
// same palette.
std::optional<Reduction> keep_indexed(const std::vector<Source>& sources, const Settings& settings)
{
    if (settings.transparent)
        return std::nullopt;
    for (const Source& source : sources)
        if (!source.indexed || source.has_transparency || source.indexed->palette != sources[0].indexed->palette ||
            static_cast<int>(source.indexed->palette.size()) > settings.colours)
            return std::nullopt;
    std::vector<Picture> pictures;
    for (const Source& source : sources) {
        pictures.push_back(frame_of(source));
        pictures.back().pixels = source.indexed->indices;
    }
    return share(std::move(pictures), sources[0].indexed->palette);
}

// Pictures whose colours (with the background, where it is fixed) fit the palette keep them
// exactly, in the order they first appear.
std::optional<Reduction> keep_colours(const std::vector<Source>& sources, const std::vector<Prepared>& prepared,
                                      const Settings& settings, const std::optional<Colour>& fixed_background)
{
    std::vector<Colour> palette;
    std::unordered_map<std::uint32_t, std::uint8_t> index_of;
    if (fixed_background) {
        palette.push_back(*fixed_background);
        if (!settings.transparent)
            index_of.emplace(key_of(*fixed_background), std::uint8_t{0});
    }
    std::vector<Picture> pictures;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        Picture picture = frame_of(sources[s]);
        picture.pixels.reserve(pixel_count(sources[s]));
        for (std::size_t i = 0; i < pixel_count(sources[s]); ++i) {
            if (prepared[s].is_hole(i)) {
                picture.pixels.push_back(0);
                continue;
            }
            const Colour colour = prepared[s].colour(i);
            auto found = index_of.find(key_of(colour));
            if (found == index_of.end()) {
                if (static_cast<int>(palette.size()) == settings.colours)
                    return std::nullopt;
                found = index_of.emplace(key_of(colour), static_cast<std::uint8_t>(palette.size())).first;
                palette.push_back(colour);
            }
            picture.pixels.push_back(found->second);
        }
        pictures.push_back(std::move(picture));
    }
    return share(std::move(pictures), palette);
}

// One colour: the background where it is fixed, else the mean colour, as near as the DAC
// shows it.
Reduction one_colour(const std::vector<Source>& sources, const std::vector<Prepared>& prepared,
                     const std::optional<Colour>& fixed_background)
{
    std::vector<Picture> pictures;
    for (const Source& source : sources) {
        pictures.push_back(frame_of(source));
        pictures.back().pixels.assign(pixel_count(source), 0);
    }
    if (fixed_background)
        return share(std::move(pictures), {*fixed_background});

    std::array<double, 3> sum{};
    double count = 0;
    for (std::size_t s = 0; s < sources.size(); ++s)
        for (std::size_t i = 0; i < pixel_count(sources[s]); ++i) {
            const Colour colour = prepared[s].colour(i);
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += colour[c];
            ++count;
        }
    Colour mean{};
    for (std::size_t c = 0; c < 3; ++c)
        mean[c] = vga_hardware::shown(static_cast<std::uint8_t>(std::lround(sum[c] / count)));
    return share(std::move(pictures), {mean});
}

struct LiqDeleter {
    void operator()(liq_attr* attr) const { loaded_quantiser().attr_destroy(attr); }
    void operator()(liq_image* image) const { loaded_quantiser().image_destroy(image); }
    void operator()(liq_histogram* histogram) const { loaded_quantiser().histogram_destroy(histogram); }
    void operator()(liq_result* result) const { loaded_quantiser().result_destroy(result); }
};
template <typename T>
using Liq = std::unique_ptr<T, LiqDeleter>;

// libimagequant's palette for all the pictures and each picture remapped onto it, with
// dithering where asked for. The fixed colours are always among the palette's entries.
struct Quantised {
    std::vector<liq_color> palette;
    std::vector<std::vector<std::uint8_t>> indices;  // one for each picture
    std::string failure;
};

// Why libimagequant gave no palette or pixels: memory, or an error of its own.
Quantised failed(liq_error error)
{
    if (quantiser_ran_short() || error == LIQ_OUT_OF_MEMORY)
        return {{}, {}, out_of_memory};
    return {{}, {}, "libimagequant could not reduce the colours (its error " + std::to_string(error) + ")"};
}

// The picture remapped into `indices`, row by row through pointers of our own:
// liq_write_remapped_image() allocates them itself and uses them unchecked.
liq_error write_indices(liq_result* result, liq_image* image, int width, std::vector<std::uint8_t>& indices)
{
    const auto row_length = static_cast<std::size_t>(width);
    std::vector<unsigned char*> rows(indices.size() / row_length);
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = indices.data() + y * row_length;
    return loaded_quantiser().write_remapped_image_rows(result, image, rows.data());
}

// The palette of several pictures from one histogram of them all. libimagequant keeps it
// fixed while it remaps each picture, so that they all get the same one.
liq_error quantise_together(liq_attr* attr, const std::vector<Liq<liq_image>>& images,
                            const std::vector<liq_color>& fixed, liq_result** result)
{
    const Quantiser& liq = loaded_quantiser();
    const Liq<liq_histogram> histogram(liq.histogram_create(attr));
    if (!histogram)
        return LIQ_OUT_OF_MEMORY;
    for (const Liq<liq_image>& image : images)
        if (const liq_error added = liq.histogram_add_image(histogram.get(), attr, image.get());
            added != LIQ_OK || quantiser_ran_short())
            return added;
    for (const liq_color& colour : fixed)
        if (const liq_error added = liq.histogram_add_fixed_color(histogram.get(), colour, 0); added != LIQ_OK)
            return added;
    return liq.histogram_quantize(histogram.get(), attr, result);
}

// The palette of one picture, quantised as an image: libimagequant then refines it once
// more on the picture's own pixels while it remaps them, its last k-means step. On a sheet
// of sprites on black, that step is what makes the black entry black: from the histogram
// alone it stayed (4, 4, 4), and so did the whole background.
liq_error quantise_alone(liq_attr* attr, liq_image* image, const std::vector<liq_color>& fixed, liq_result** result)
{
    for (const liq_color& colour : fixed)
        if (const liq_error added = loaded_quantiser().image_add_fixed_color(image, colour); added != LIQ_OK)
            return added;
    return loaded_quantiser().image_quantize(image, attr, result);
}

// libimagequant works in 8 bits, with no posterization: setting its output to the DAC's
// 6 bits also makes it keep a histogram of 6-bit colours and stop refining its palette
// sooner, which gave coarser gradients and photos. The palette is brought to the DAC's
// levels afterwards (reduce_colours()).
Quantised quantise(const std::vector<Source>& sources, const std::vector<Prepared>& prepared, int colours,
                   const std::vector<liq_color>& fixed, bool dither)
{
    std::string error;
    const Quantiser* loaded = quantiser(error);
    if (loaded == nullptr)
        return {{}, {}, "libimagequant, which reduces the colours, cannot be loaded: " + error};
    const Quantiser& liq = *loaded;
    // On pictures the size of a VGA screen, libimagequant's OpenMP threads cost more time
    // than they save (bench/pixraw_bench.py measures it): one thread, unless the user asks
    // for more in OpenMP's own way.
    if (std::getenv("OMP_NUM_THREADS") == nullptr)
        liq.set_num_threads(1);
    Quantised quantised;
    const Liq<liq_attr> attr(create_quantiser_attributes());
    if (!attr)
        return failed(LIQ_OUT_OF_MEMORY);
    liq_error status = liq.set_max_colors(attr.get(), colours);
    if (status == LIQ_OK)
        status = liq.set_speed(attr.get(), quantiser_speed);
    if (status != LIQ_OK)
        return failed(status);
    std::vector<Liq<liq_image>> images;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        images.emplace_back(liq.image_create_rgba(attr.get(), prepared[s].rgba(), sources[s].width,
                                                  sources[s].height, 0));
        if (!images.back())
            return failed(LIQ_OUT_OF_MEMORY);
    }
    liq_result* raw_result = nullptr;
    if (const liq_error made = images.size() == 1 ? quantise_alone(attr.get(), images[0].get(), fixed, &raw_result)
                                                  : quantise_together(attr.get(), images, fixed, &raw_result);
        made != LIQ_OK || quantiser_ran_short()) {
        if (raw_result != nullptr)
            liq.result_destroy(raw_result);
        return failed(made);
    }
    const Liq<liq_result> result(raw_result);
    stop_when_short(result.get());
    liq.set_dithering_level(result.get(), dither ? 1.0F : 0.0F);
    // Asked for before the remapping, the palette is rounded to the 8-bit colours it will
    // have, and the remapping (its dithering too) then works with those very colours.
    if (liq.get_palette(result.get()) == nullptr)
        return failed(LIQ_INVALID_POINTER);
    for (std::size_t s = 0; s < sources.size(); ++s) {
        std::vector<std::uint8_t> indices(pixel_count(sources[s]));
        if (const liq_error written = write_indices(result.get(), images[s].get(), sources[s].width, indices);
            written != LIQ_OK || quantiser_ran_short())
            return failed(written);
        quantised.indices.push_back(std::move(indices));
    }
    const liq_palette* palette = liq.get_palette(result.get());
    quantised.palette.assign(palette->entries, palette->entries + palette->count);
    return quantised;
}

Colour rgb_of(const liq_color& colour)
{
    return {colour.r, colour.g, colour.b};
}

// The index in `palette` from `first` on whose colour is nearest.
std::uint8_t nearest(const std::vector<Colour>& palette, std::size_t first, const Colour& colour)
{
    std::size_t best = first;
    for (std::size_t i = first + 1; i < palette.size(); ++i)
        if (distance(shown_colour(palette[i]), colour) < distance(shown_colour(palette[best]), colour))
            best = i;
    return static_cast<std::uint8_t>(best);
}

// Applies `final_index` (libimagequant's entry to ours) to every pixel; holes take index 0,
// and with --transparent a pixel that is not a hole never does. Fully transparent pixels
// take `clear_index`, the background's entry, whatever dithering made of them.
std::vector<Picture> remap(const std::vector<Source>& sources, const std::vector<Prepared>& prepared,
                           const Quantised& quantised, const std::vector<std::uint8_t>& final_index,
                           const std::vector<Colour>& palette, bool transparent, std::uint8_t clear_index)
{
    std::vector<Picture> pictures;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        Picture picture = frame_of(sources[s]);
        picture.pixels.reserve(pixel_count(sources[s]));
        for (std::size_t i = 0; i < pixel_count(sources[s]); ++i) {
            std::uint8_t index = final_index[quantised.indices[s][i]];
            if (prepared[s].is_hole(i))
                index = 0;
            else if (sources[s].rgba[i * 4 + 3] == 0)
                index = clear_index;
            else if (transparent && index == 0)
                index = nearest(palette, 1, prepared[s].colour(i));
            picture.pixels.push_back(index);
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

void renumber(std::vector<Picture>& pictures, const std::vector<std::uint8_t>& renumbered)
{
    for (Picture& picture : pictures)
        for (std::uint8_t& index : picture.pixels)
            index = renumbered[index];
}

// Drops the entries that no pixel uses (index 0 stays when it is the background).
void drop_unused(std::vector<Picture>& pictures, std::vector<Colour>& palette, bool keep_first)
{
    std::vector<bool> used(palette.size(), false);
    used[0] = keep_first;
    for (const Picture& picture : pictures)
        for (const std::uint8_t index : picture.pixels)
            used[index] = true;
    std::vector<std::uint8_t> renumbered(palette.size(), 0);
    std::vector<Colour> kept;
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (used[i]) {
            renumbered[i] = static_cast<std::uint8_t>(kept.size());
            kept.push_back(palette[i]);
        }
    renumber(pictures, renumbered);
    palette = std::move(kept);
}

// Entries that the DAC shows as one colour become the first of them; with `first_apart`
// (--transparent), index 0 stays apart from the others.
void merge_shown_alike(std::vector<Picture>& pictures, std::vector<Colour>& palette, bool first_apart)
{
    std::unordered_map<std::uint32_t, std::uint8_t> index_of;  // by the colour shown
    std::vector<std::uint8_t> renumbered(palette.size(), 0);
    std::vector<Colour> kept;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const bool apart = first_apart && i == 0;
        const auto found = apart ? index_of.end() : index_of.find(key_of(shown_colour(palette[i])));
        if (found != index_of.end()) {
            renumbered[i] = found->second;
            continue;
        }
        renumbered[i] = static_cast<std::uint8_t>(kept.size());
        if (!apart)
            index_of.emplace(key_of(shown_colour(palette[i])), renumbered[i]);
        kept.push_back(palette[i]);
    }
    renumber(pictures, renumbered);
    palette = std::move(kept);
}

// Each entry from `first` on moved to the DAC levels that suit the pixels using it
// (dac_fit.h); holes use no entry of their own.
void fit_to_pixels(const std::vector<Source>& sources, const std::vector<Prepared>& prepared,
                   const std::vector<Picture>& pictures, std::vector<Colour>& palette, std::size_t first)
{
    DacFit fit(palette, first);
    const auto each_pixel = [&](const auto& visit) {
        for (std::size_t s = 0; s < sources.size(); ++s)
            for (std::size_t i = 0; i < pixel_count(sources[s]); ++i)
                if (!prepared[s].is_hole(i))
                    visit(pictures[s].pixels[i], prepared[s].colour(i));
    };
    each_pixel([&](std::uint8_t entry, const Colour& pixel) { fit.add_to_mean(entry, pixel); });
    fit.propose_levels();
    each_pixel([&](std::uint8_t entry, const Colour& pixel) { fit.add_to_errors(entry, pixel); });
    palette = fit.fitted();
}

// For an opaque picture, the colour used most along the border becomes index 0, so that
// the screen around the picture (DAC register 0) matches its edge.
void border_colour_first(std::vector<Picture>& pictures, std::vector<Colour>& palette)
{
    std::vector<std::size_t> count(palette.size(), 0);
    for (const Picture& picture : pictures) {
        const auto at = [&](int x, int y) {
            return picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                  static_cast<std::size_t>(x)];
        };
        for (int x = 0; x < picture.width; ++x) {
            ++count[at(x, 0)];
            if (picture.height > 1)
                ++count[at(x, picture.height - 1)];
        }
        for (int y = 1; y + 1 < picture.height; ++y) {
            ++count[at(0, y)];
            if (picture.width > 1)
                ++count[at(picture.width - 1, y)];
        }
    }
    const auto most = static_cast<std::uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
    if (most == 0)
        return;
    std::swap(palette[0], palette[most]);
    for (Picture& picture : pictures)
        for (std::uint8_t& index : picture.pixels)
            index = index == most ? std::uint8_t{0} : index == 0 ? most : index;
}

// Reduces the colours with libimagequant in the DAC's 6-bit space. The background, where
// it is fixed, is index 0 with exactly its own colour; entries that the DAC would show as
// one colour become one (with --transparent, index 0 stays apart from the others).
Reduction reduce_colours(const std::vector<Source>& sources, const std::vector<Prepared>& prepared,
                         const Settings& settings, const std::optional<Colour>& fixed_background)
{
    std::vector<liq_color> fixed;
    if (settings.transparent)
        fixed.push_back({0, 0, 0, 0});
    else if (fixed_background)
        fixed.push_back({(*fixed_background)[0], (*fixed_background)[1], (*fixed_background)[2], 0xFF});
    const Quantised quantised = quantise(sources, prepared, settings.colours, fixed, settings.dither);
    if (!quantised.failure.empty())
        return {{}, quantised.failure};

    std::vector<Colour> palette;
    std::unordered_map<std::uint32_t, std::uint8_t> index_of;  // by the colour shown
    std::vector<std::uint8_t> final_index(quantised.palette.size(), 0);
    std::size_t background_entry = quantised.palette.size();
    if (fixed_background) {
        palette.push_back(*fixed_background);
        if (settings.transparent) {
            for (std::size_t i = 0; i < quantised.palette.size(); ++i)
                if (quantised.palette[i].a < half_opaque)
                    background_entry = i;
        } else {
            index_of.emplace(key_of(shown_colour(*fixed_background)), std::uint8_t{0});
            const auto nearest_entry = std::min_element(
                quantised.palette.begin(), quantised.palette.end(), [&](const liq_color& a, const liq_color& b) {
                    return distance(rgb_of(a), shown_colour(*fixed_background)) <
                           distance(rgb_of(b), shown_colour(*fixed_background));
                });
            background_entry = static_cast<std::size_t>(nearest_entry - quantised.palette.begin());
        }
    }
    for (std::size_t i = 0; i < quantised.palette.size(); ++i) {
        if (i == background_entry)
            continue;
        const Colour colour = shown_colour(rgb_of(quantised.palette[i]));
        if (const auto found = index_of.find(key_of(colour)); found != index_of.end()) {
            final_index[i] = found->second;
            continue;
        }
        final_index[i] = static_cast<std::uint8_t>(palette.size());
        palette.push_back(colour);
    }

    std::vector<Picture> pictures =
        remap(sources, prepared, quantised, final_index, palette, settings.transparent, 0);
    drop_unused(pictures, palette, fixed_background.has_value());
    fit_to_pixels(sources, prepared, pictures, palette, fixed_background ? 1 : 0);
    merge_shown_alike(pictures, palette, settings.transparent);
    if (!fixed_background)
        border_colour_first(pictures, palette);
    return share(std::move(pictures), palette);
}

// Maps the pictures onto a given palette, which is kept exactly and in its order; the
// pixels take the entries whose shown colours are nearest, with dithering where asked for.
// With --transparent, index 0 is only for the holes.
Reduction map_onto(const std::vector<Source>& sources, const Settings& settings, const std::vector<Colour>& palette)
{
    const Colour background = settings.background.value_or(palette[0]);
    std::vector<Prepared> prepared;
    prepared.reserve(sources.size());
    for (const Source& source : sources)
        prepared.push_back(prepare(source, background, settings.transparent));

    const std::size_t first = settings.transparent ? 1 : 0;
    std::vector<liq_color> targets;
    std::vector<std::uint8_t> target_index;
    std::unordered_map<std::uint32_t, std::uint8_t> seen;
    for (std::size_t i = first; i < palette.size(); ++i) {
        const Colour colour = shown_colour(palette[i]);
        if (seen.emplace(key_of(colour), static_cast<std::uint8_t>(i)).second) {
            targets.push_back({colour[0], colour[1], colour[2], 0xFF});
            target_index.push_back(static_cast<std::uint8_t>(i));
        }
    }

    Quantised quantised;
    std::vector<std::uint8_t> final_index;
    if (targets.size() == 1) {  // libimagequant makes two colours at least
        for (const Source& source : sources)
            quantised.indices.emplace_back(pixel_count(source), 0);
        final_index = {target_index[0]};
    } else {
        if (settings.transparent)
            targets.push_back({0, 0, 0, 0});
        quantised = quantise(sources, prepared, static_cast<int>(targets.size()), targets, settings.dither);
        if (!quantised.failure.empty())
            return {{}, quantised.failure};
        for (const liq_color& entry : quantised.palette) {
            if (settings.transparent && entry.a < half_opaque) {
                final_index.push_back(0);
                continue;
            }
            const auto found = seen.find(key_of(rgb_of(entry)));
            final_index.push_back(found != seen.end() ? found->second : nearest(palette, first, rgb_of(entry)));
        }
    }
    const std::uint8_t clear_index = nearest(palette, first, shown_colour(background));
    return share(remap(sources, prepared, quantised, final_index, palette, settings.transparent, clear_index),
                 palette);
}

Reduction reduce_all(const std::vector<Source>& sources, const Settings& settings)
{
    if (settings.palette)
        return map_onto(sources, settings, *settings.palette);
    if (auto kept = keep_indexed(sources, settings))
        return std::move(*kept);

    const bool any_transparency =
        std::any_of(sources.begin(), sources.end(), [](const Source& source) { return source.has_transparency; });
    const Colour background = settings.background.value_or(Colour{0, 0, 0});
    std::optional<Colour> fixed_background;
    if (settings.transparent || any_transparency)
        fixed_background = background;

    std::vector<Prepared> prepared;
    prepared.reserve(sources.size());
    for (const Source& source : sources)
        prepared.push_back(prepare(source, background, settings.transparent));
    if (auto kept = keep_colours(sources, prepared, settings, fixed_background))
        return std::move(*kept);
    if (settings.colours == 1)  // libimagequant makes two colours at least
        return one_colour(sources, prepared, fixed_background);
    return reduce_colours(sources, prepared, settings, fixed_background);
}

}  // namespace

pixhdr::Refusable<std::vector<Picture>> reduce(const std::vector<Source>& sources, const Settings& settings)
{
    Reduction reduction = reduce_all(sources, settings);
    if (reduction.pictures.empty())
        return pixhdr::Refusal{pixhdr::ExitStatus::cannot_convert, std::move(reduction.failure)};
    return std::move(reduction.pictures);
}

}  // namespace pixraw
