// The resampling libraries that Debian packages, side by side on one task: an 8-bit sRGB
// RGBA picture (raw, no header) scaled to another size in linear light with premultiplied
// alpha, written back as 8-bit sRGB RGBA. bench/resample_bench.py --candidates runs it on its
// photos and scores each library against its Lanczos reference; it was used to choose
// pixraw's resampler and is not part of the build:
//
//   g++ -std=c++20 -O2 bench/resample_candidates.cpp -o resample_candidates $(pkg-config
//       --cflags --libs stb pixman-1 vips libswscale libavutil)
//
// (Debian: libstb-dev, libpixman-1-dev, libvips-dev, libswscale-dev.)
//
//   resample_candidates <library> <in.rgba> <width> <height> <out.rgba> <width> <height>
//
// prints the milliseconds the resampling took, the conversions into and out of linear light
// included where the library does not do them itself. Libraries: stb (stb_image_resize's
// default downsampling filter, Mitchell), stb-catmullrom, pixman (Lanczos-3), vips
// (Lanczos-3; VIPS_CONCURRENCY sets its threads), swscale (Lanczos, one pass),
// swscale-two-passes (as pixraw does it).
#include <stb_image_resize.h>
#include <pixman.h>
#include <vips/vips.h>
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Task {
    const Bytes* in;
    int width, height;
    int out_width, out_height;
};

double to_linear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::uint8_t to_srgb(double linear)
{
    linear = linear < 0 ? 0 : linear > 1 ? 1 : linear;
    const double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(v * 255));
}

const std::array<float, 256>& linear_table()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<float>(to_linear(i / 255.0));
        return t;
    }();
    return table;
}

// Premultiplied linear RGBA in [0, 1] to straight 8-bit sRGB RGBA.
void store(const float* premultiplied, std::uint8_t* out)
{
    const float alpha = premultiplied[3];
    for (int c = 0; c < 3; ++c)
        out[c] = alpha > 0 ? to_srgb(premultiplied[c] / alpha) : 0;
    out[3] = static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(alpha, 0.0F), 1.0F) * 255));
}

Bytes with_stb(const Task& task, stbir_filter filter)
{
    Bytes out(static_cast<std::size_t>(task.out_width) * static_cast<std::size_t>(task.out_height) * 4);
    // sRGB colour space: linear light inside; alpha channel 3 weights the colours.
    stbir_resize_uint8_generic(task.in->data(), task.width, task.height, 0, out.data(), task.out_width,
                               task.out_height, 0, 4, 3, 0, STBIR_EDGE_CLAMP, filter, STBIR_COLORSPACE_SRGB,
                               nullptr);
    return out;
}

Bytes with_pixman(const Task& task)
{
    // The whole picture in linear premultiplied float: pixman has no sRGB float path.
    const std::size_t pixels = static_cast<std::size_t>(task.width) * static_cast<std::size_t>(task.height);
    std::vector<float> in(pixels * 4);
    const auto& linear = linear_table();
    for (std::size_t i = 0; i < pixels; ++i) {
        const float alpha = (*task.in)[i * 4 + 3] / 255.0F;
        for (std::size_t c = 0; c < 3; ++c)
            in[i * 4 + c] = linear[(*task.in)[i * 4 + c]] * alpha;
        in[i * 4 + 3] = alpha;
    }
    std::vector<float> scaled(static_cast<std::size_t>(task.out_width) * static_cast<std::size_t>(task.out_height) * 4);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_rgba_float, task.width, task.height,
                                                      reinterpret_cast<std::uint32_t*>(in.data()), task.width * 16);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_rgba_float, task.out_width, task.out_height,
                                                      reinterpret_cast<std::uint32_t*>(scaled.data()),
                                                      task.out_width * 16);
    const double sx = static_cast<double>(task.width) / task.out_width;
    const double sy = static_cast<double>(task.height) / task.out_height;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    pixman_image_set_transform(source, &transform);
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_LANCZOS3, 4, 4);
    pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
    std::free(params);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, task.out_width,
                             task.out_height);
    pixman_image_unref(source);
    pixman_image_unref(target);
    Bytes out(scaled.size());
    for (std::size_t i = 0; i < scaled.size(); i += 4)
        store(&scaled[i], &out[i]);
    return out;
}

Bytes with_vips(const Task& task)
{
    if (VIPS_INIT("resample_candidates") != 0)
        vips_error_exit(nullptr);
    // vips's own pipeline, computed in strips as the output asks for them: sRGB to linear
    // (scRGB), premultiplied, Lanczos-3, and back.
    VipsImage* in = vips_image_new_from_memory(task.in->data(), task.in->size(), task.width, task.height, 4,
                                               VIPS_FORMAT_UCHAR);
    VipsImage* linear = nullptr;
    VipsImage* premultiplied = nullptr;
    VipsImage* scaled = nullptr;
    VipsImage* straight = nullptr;
    VipsImage* srgb = nullptr;
    VipsImage* bytes = nullptr;
    const double h = static_cast<double>(task.out_width) / task.width;
    const double v = static_cast<double>(task.out_height) / task.height;
    if (vips_colourspace(in, &linear, VIPS_INTERPRETATION_scRGB, nullptr) != 0 ||
        vips_premultiply(linear, &premultiplied, nullptr) != 0 ||
        vips_resize(premultiplied, &scaled, h, "vscale", v, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0 ||
        vips_unpremultiply(scaled, &straight, nullptr) != 0 ||
        vips_colourspace(straight, &srgb, VIPS_INTERPRETATION_sRGB, nullptr) != 0 ||
        vips_cast_uchar(srgb, &bytes, nullptr) != 0)
        vips_error_exit(nullptr);
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(bytes, &size);
    if (vips_image_get_width(bytes) != task.out_width || vips_image_get_height(bytes) != task.out_height)
        std::fprintf(stderr, "vips made %d x %d\n", vips_image_get_width(bytes), vips_image_get_height(bytes));
    Bytes out(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
    g_free(memory);
    for (VipsImage* image : {in, linear, premultiplied, scaled, straight, srgb, bytes})
        g_object_unref(image);
    return out;
}

// 16-bit planar GBRA, premultiplied linear, fed to swscale a slice of rows at a time: in one
// pass (its own slices crash it once its vertical filter is long, past about 30 times), or as
// pixraw does it, across on the slices and then down over the narrow result whole.
Bytes with_swscale(const Task& task, bool two_passes)
{
    constexpr int slice = 16;
    constexpr int flags = SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    const int first_height = two_passes ? task.height : task.out_height;
    SwsContext* first = sws_getContext(task.width, task.height, AV_PIX_FMT_GBRAP16LE, task.out_width, first_height,
                                       AV_PIX_FMT_GBRAP16LE, flags, nullptr, nullptr, nullptr);
    SwsContext* down = two_passes ? sws_getContext(task.out_width, task.height, AV_PIX_FMT_GBRAP16LE, task.out_width,
                                                   task.out_height, AV_PIX_FMT_GBRAP16LE, flags, nullptr, nullptr,
                                                   nullptr)
                                  : nullptr;
    const auto& linear = linear_table();
    const std::size_t row = static_cast<std::size_t>(task.width);
    const std::size_t out_row = static_cast<std::size_t>(task.out_width);
    using Plane = std::vector<std::uint16_t>;
    std::array<Plane, 4> in;
    std::array<Plane, 4> narrow;
    std::array<Plane, 4> scaled;
    for (std::size_t p = 0; p < 4; ++p) {
        in[p].resize(row * (slice + 1));
        narrow[p].resize(two_passes ? out_row * static_cast<std::size_t>(task.height + 1) : 0);
        scaled[p].resize(out_row * static_cast<std::size_t>(task.out_height + 1));
    }
    const int in_stride = static_cast<int>(row * 2);
    const int out_stride = static_cast<int>(out_row * 2);
    const std::array<int, 4> in_strides{in_stride, in_stride, in_stride, in_stride};
    const std::array<int, 4> out_strides{out_stride, out_stride, out_stride, out_stride};
    const auto pointers = [](std::array<Plane, 4>& planes) {
        std::array<std::uint8_t*, 4> result{};
        for (std::size_t p = 0; p < 4; ++p)
            result[p] = reinterpret_cast<std::uint8_t*>(planes[p].data());
        return result;
    };
    const std::array<std::uint8_t*, 4> first_out = pointers(two_passes ? narrow : scaled);
    constexpr std::array<std::size_t, 3> plane_of{2, 0, 1};  // R, G, B into G, B, R planes
    for (int y = 0; y < task.height; y += slice) {
        const int rows = std::min(slice, task.height - y);
        for (std::size_t i = 0; i < row * static_cast<std::size_t>(rows); ++i) {
            const std::uint8_t* pixel = task.in->data() + (static_cast<std::size_t>(y) * row + i) * 4;
            const float alpha = pixel[3] / 255.0F;
            for (std::size_t c = 0; c < 3; ++c)
                in[plane_of[c]][i] = static_cast<std::uint16_t>(std::lround(linear[pixel[c]] * alpha * 65535));
            in[3][i] = static_cast<std::uint16_t>(pixel[3] * 257);
        }
        const std::array<std::uint8_t*, 4> planes = pointers(in);
        const std::array<const std::uint8_t*, 4> source{planes[0], planes[1], planes[2], planes[3]};
        sws_scale(first, source.data(), in_strides.data(), y, rows, first_out.data(), out_strides.data());
    }
    if (two_passes) {
        const std::array<std::uint8_t*, 4> planes = pointers(narrow);
        const std::array<const std::uint8_t*, 4> source{planes[0], planes[1], planes[2], planes[3]};
        sws_scale(down, source.data(), out_strides.data(), 0, task.height, pointers(scaled).data(), out_strides.data());
        sws_freeContext(down);
    }
    sws_freeContext(first);
    Bytes out(out_row * static_cast<std::size_t>(task.out_height) * 4);
    for (std::size_t i = 0; i < out_row * static_cast<std::size_t>(task.out_height); ++i) {
        const std::array<float, 4> pixel{scaled[2][i] / 65535.0F, scaled[0][i] / 65535.0F, scaled[1][i] / 65535.0F,
                                         scaled[3][i] / 65535.0F};
        store(pixel.data(), &out[i * 4]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: resample_candidates <library> <in.rgba> <w> <h> <out.rgba> <w> <h>\n");
        return 1;
    }
    const std::string library = argv[1];
    Task task{nullptr, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[6]), std::atoi(argv[7])};
    Bytes in(static_cast<std::size_t>(task.width) * static_cast<std::size_t>(task.height) * 4);
    std::FILE* file = std::fopen(argv[2], "rb");
    if (file == nullptr || std::fread(in.data(), 1, in.size(), file) != in.size()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::fclose(file);
    task.in = &in;

    const auto start = std::chrono::steady_clock::now();
    Bytes out;
    if (library == "stb")
        out = with_stb(task, STBIR_FILTER_DEFAULT);
    else if (library == "stb-catmullrom")
        out = with_stb(task, STBIR_FILTER_CATMULLROM);
    else if (library == "pixman")
        out = with_pixman(task);
    else if (library == "vips")
        out = with_vips(task);
    else if (library == "swscale")
        out = with_swscale(task, false);
    else if (library == "swscale-two-passes")
        out = with_swscale(task, true);
    else {
        std::fprintf(stderr, "unknown library %s\n", library.c_str());
        return 1;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", took.count());

    file = std::fopen(argv[5], "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
