#include "picture_source.h"

#include "packing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace pixhdr {

namespace {

constexpr std::size_t flush_size = std::size_t{1} << 20;
constexpr int paragraph = 16;                 // bytes: where a DOS program's frame starts
constexpr std::size_t values_per_line = 30;  // in the C++ source's lists, as pixhdr writes them
constexpr int palette_entries_per_line = 5;

// Text gathered in a large buffer and handed to the stream in big blocks; a failed write is
// remembered, and nothing more is written after it.
class Text {
public:
    explicit Text(std::FILE* out) : out_(out) { text_.reserve(flush_size + 4096); }
    // Text kept in `into` rather than written.
    explicit Text(std::string& into) : into_(&into) { text_.reserve(flush_size + 4096); }

    Text& operator<<(std::string_view part)
    {
        text_.append(part);
        if (text_.size() >= flush_size)
            drain();
        return *this;
    }
    Text& operator<<(long long value)
    {
        std::array<char, 24> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        return *this << std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
    }
    Text& operator<<(int value) { return *this << static_cast<long long>(value); }

    std::string& buffer() { return text_; }
    void maybe_drain()
    {
        if (text_.size() >= flush_size)
            drain();
    }
    bool finish()
    {
        drain();
        if (!failed_ && out_ != nullptr && std::fflush(out_) != 0)
            failed_ = true;
        return !failed_;
    }

private:
    void drain()
    {
        if (into_ != nullptr)
            into_->append(text_);
        else if (!failed_ && !text_.empty() && std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size())
            failed_ = true;
        text_.clear();
    }

    std::FILE* out_ = nullptr;
    std::string* into_ = nullptr;
    std::string text_;
    bool failed_ = false;
};

std::string upper_case(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// A byte of a string literal: a printable character as itself, but for " and \, and ?,
// which could start a trigraph; any other as a three-digit octal escape, which no digit
// after it can lengthen (a \x escape would take every hex digit that follows).
struct LiteralByte {
    std::array<char, 4> text;
    std::size_t length;
};

constexpr std::array<LiteralByte, 256> make_literal_bytes()
{
    std::array<LiteralByte, 256> bytes{};
    for (int value = 0; value < 256; ++value) {
        LiteralByte& byte = bytes[static_cast<std::size_t>(value)];
        if (value >= 0x20 && value < 0x7f && value != '"' && value != '\\' && value != '?') {
            byte.text = {static_cast<char>(value), 0, 0, 0};
            byte.length = 1;
        } else {
            byte.text = {'\\', static_cast<char>('0' + value / 64), static_cast<char>('0' + value / 8 % 8),
                         static_cast<char>('0' + value % 8)};
            byte.length = 4;
        }
    }
    return bytes;
}

constexpr std::array<LiteralByte, 256> literal_bytes = make_literal_bytes();

// "<the bytes>", for a C source.
void put_literal(Text& text, std::span<const std::uint8_t> bytes)
{
    std::string& out = text.buffer();
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * 4 + 2);
    char* cursor = out.data() + start;
    *cursor++ = '"';
    for (const std::uint8_t value : bytes) {
        const LiteralByte& byte = literal_bytes[value];
        std::memcpy(cursor, byte.text.data(), 4);
        cursor += byte.length;
    }
    *cursor++ = '"';
    out.resize(static_cast<std::size_t>(cursor - out.data()));
}

// The bytes as "<value>," in lines of at most 30, for a C++ source.
void put_values(Text& text, std::span<const std::uint8_t> bytes)
{
    std::string& out = text.buffer();
    std::size_t in_line = 0;
    std::array<char, 4> digits{};
    for (const std::uint8_t value : bytes) {
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
        out.push_back(',');
        if (++in_line == values_per_line) {
            out.push_back('\n');
            in_line = 0;
        }
    }
    if (in_line > 0)
        out.push_back('\n');
}

// A row of pixels in the source's language: a literal with a comma, or lines of values.
void put_row(Text& text, SourceLanguage language, std::span<const std::uint8_t> row)
{
    if (language == SourceLanguage::c) {
        put_literal(text, row);
        text << ",\n";
    } else {
        put_values(text, row);
    }
    text.maybe_drain();
}

void put_palette(Text& text, const std::string& name, const SourcePicture& picture)
{
    text << "const unsigned char " << name << "_PALDATA[" << static_cast<int>(picture.palette.size()) << "] = {\n";
    const std::size_t entries = picture.palette.size() / 3;
    for (std::size_t entry = 0; entry < entries; ++entry) {
        text << picture.palette[entry * 3] << "," << picture.palette[entry * 3 + 1] << "," << picture.palette[entry * 3 + 2];
        if (entry + 1 == entries)
            text << " };\n";
        else if ((entry + 1) % palette_entries_per_line == 0)
            text << ",\n";
        else
            text << ", ";
    }
}

// What the pixels' definition asks of the compiler's warnings: a row literal with no room
// for a NUL is what it is meant to be (GCC 15 and recent clang warn of it under -Wextra),
// and a list that leaves out the braces of rows or frames is meant so too.
void put_warnings(Text& text, SourceLanguage language, bool elided_braces)
{
    if (language == SourceLanguage::c)
        text << "#if defined(__clang__)\n"
                "#if __has_warning(\"-Wunterminated-string-initialization\")\n"
                "#pragma clang diagnostic ignored \"-Wunterminated-string-initialization\"\n"
                "#endif\n"
                "#elif defined(__GNUC__) && __GNUC__ >= 15\n"
                "#pragma GCC diagnostic ignored \"-Wunterminated-string-initialization\"  /* rows fill their arrays */\n"
                "#endif\n";
    if (elided_braces)
        text << "#if defined(__GNUC__)\n"
                "#pragma GCC diagnostic ignored \"-Wmissing-braces\"  /* the rows come as one list */\n"
                "#pragma GCC diagnostic ignored \"-Wmissing-field-initializers\"  /* a DOS frame's padding: zeros */\n"
                "#endif\n";
}

// The runs of opaque pixels (any index but 0) of a picture's rows, as struct pixhdr_picture's
// `runs` lays them out: a start for each row and one more, counted in numbers from the
// first, then each run's first column and length. None for a picture whose numbers do not
// all fit in 16 bits; its keyed drawing goes pixel by pixel.
class Runs {
public:
    void add_row(std::span<const std::uint8_t> row)
    {
        ends_.push_back(runs_.size());
        if (row.size() > 0xFFFF)
            fits_ = false;
        for (std::size_t x = 0; x < row.size() && fits_;) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const std::size_t first = x;
            while (x < row.size() && row[x] != 0)
                ++x;
            runs_.push_back(static_cast<std::uint16_t>(first));
            runs_.push_back(static_cast<std::uint16_t>(x - first));
        }
    }

    // The numbers, empty when they do not fit.
    [[nodiscard]] std::vector<std::uint16_t> numbers() const
    {
        const std::size_t starts = ends_.size() + 1;
        if (!fits_ || starts + runs_.size() > 0xFFFF)
            return {};
        std::vector<std::uint16_t> all;
        all.reserve(starts + runs_.size());
        for (const std::size_t end : ends_)
            all.push_back(static_cast<std::uint16_t>(starts + end));
        all.push_back(static_cast<std::uint16_t>(starts + runs_.size()));
        all.insert(all.end(), runs_.begin(), runs_.end());
        return all;
    }

private:
    std::vector<std::size_t> ends_;  // where each row's runs start among runs_
    std::vector<std::uint16_t> runs_;
    bool fits_ = true;
};

// `<name>_RUNS`, kept with the pixels: the numbers of each block (a picture's, or each
// frame's) one after another. Gives the place of each block from the first number, -1 for
// one that has none.
std::vector<long long> put_runs(Text& text, const std::string& name, const std::vector<Runs>& blocks)
{
    std::vector<long long> places;
    std::vector<std::vector<std::uint16_t>> numbers;
    long long total = 0;
    for (const Runs& block : blocks) {
        numbers.push_back(block.numbers());
        places.push_back(numbers.back().empty() ? -1 : total);
        total += static_cast<long long>(numbers.back().size());
    }
    if (total == 0)
        return places;
    text << "/* The runs of opaque pixels, for vga_draw_keyed with key 0. */\n";
    text << "PIXHDR_PIXELS const unsigned short " << name << "_RUNS[" << total << "] = {";
    long long written = 0;
    for (const auto& block : numbers)
        for (const std::uint16_t n : block)
            text << (written++ % 16 == 0 ? "\n    " : " ") << static_cast<int>(n) << ",";
    text << "\n};\n\n";
    return places;
}

std::string runs_field(const std::string& name, long long place)
{
    if (place < 0)
        return "0";
    return place == 0 ? name + "_RUNS" : name + "_RUNS + " + std::to_string(place);
}

std::string palette_name(const SourceRequest& request)
{
    return (request.kind == SourceKind::member ? request.group : request.name) + "_PALDATA";
}

bool write_picture(Text& text, const SourceRequest& request, const SourcePicture& picture, PictureRows& rows,
                   bool& rows_ended)
{
    const std::string& name = request.name;
    const std::string upper = upper_case(name);
    text << "PIXHDR_PIXELS const unsigned char " << name << "_PICDATA[" << picture.header.height << "]["
         << picture.header.width << "] = {\n";
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.header.width));
    std::vector<Runs> runs(request.runs ? 1 : 0);
    for (int y = 0; y < picture.header.height; ++y) {
        if (!rows.next(row)) {
            rows_ended = true;
            return false;
        }
        put_row(text, request.language, row);
        if (request.runs)
            runs[0].add_row(row);
    }
    text << "};\n\n";
    const std::vector<long long> places = put_runs(text, name, runs);
    text << "const struct pixhdr_picture " << name << "_picture = {\n    " << upper << "_WIDTH, " << upper << "_HEIGHT, "
         << upper << "_COLORS, " << palette_name(request) << ", " << name << "_PICDATA, "
         << runs_field(name, places.empty() ? -1 : places[0]) << ", 0};\n";
    return true;
}

// What gcc and clang are given for a sheet in C: the frames as one array of bytes, a literal a
// frame that the compiler joins into one, under the declared type by an alias, and the
// table of frame pictures as data for the assembler, one loop of it. An initialiser a row
// or an entry costs a compiler time and memory by the hundred thousand; one literal costs
// little more than its bytes. The array itself is local: a DOS program's link tells its
// pictures by their global names, and this one's is <name>_PICDATA. The layout of the
// table's entries (three ints, then two pointers and the packed count, each as large as a
// pointer, on their alignment) is checked by the compiler. A DOS program's frames padded to
// paragraphs take the other form.
std::string fast_sheet_condition(bool padded)
{
    return std::string("#if defined(__GNUC__) && defined(__ELF__) && __SIZEOF_INT__ == 4 && ") +
           "(__SIZEOF_POINTER__ == 4 || __SIZEOF_POINTER__ == 8)" + (padded ? " && !defined(PIXHDR_DOS)" : "") + "\n";
}

void put_fast_sheet(Text& text, const SourceRequest& request, const SourcePicture& picture,
                    std::span<const std::uint8_t> pixels, int frames)
{
    const std::string& name = request.name;
    const std::string upper = upper_case(name);
    const std::string bytes = name + "_pixhdr_bytes";
    const auto size = static_cast<std::size_t>(request.frames->width) * static_cast<std::size_t>(request.frames->height);
    text << "#pragma GCC diagnostic ignored \"-Woverlength-strings\"  /* gcc and clang take it */\n";
    text << "static PIXHDR_PIXELS const unsigned char " << bytes << "[" << static_cast<long long>(frames) * static_cast<long long>(size)
         << "] __attribute__((used)) =\n";
    for (int frame = 0; frame < frames; ++frame) {
        put_literal(text, pixels.subspan(static_cast<std::size_t>(frame) * size, size));
        text << "\n";
        text.maybe_drain();
    }
    text << ";\nextern PIXHDR_PIXELS const unsigned char " << name << "_PICDATA[" << upper << "_FRAMES][" << upper
         << "_HEIGHT][" << upper << "_WIDTH] __attribute__((alias(\"" << bytes << "\")));\n";
    const std::string counter = name + "_pixhdr_frame";
    for (const int pointer : {8, 4}) {
        text << (pointer == 8 ? "#if __SIZEOF_POINTER__ == 8\n" : "#else\n");
        text << "typedef char " << name << "_pixhdr_entry[sizeof(struct pixhdr_picture) == " << (pointer == 8 ? 48 : 28)
             << " ? 1 : -1];  /* the layout of the table's entries below */\n";
        text << "__asm__(\".pushsection .data.rel.ro, \\\"aw\\\"\\n.balign " << pointer << "\\n.globl " << name
             << "_picture\\n.type " << name << "_picture, \\\"object\\\"\\n" << name << "_picture:\\n.set " << counter
             << ", 0\\n.rept " << frames << "\\n.long " << request.frames->width << ", " << request.frames->height << ", "
             << picture.header.colors << (pointer == 8 ? "\\n.balign 8" : "") << "\\n.dc.a " << palette_name(request)
             << "\\n.dc.a " << name << "_PICDATA + " << counter << " * " << static_cast<long long>(size) << "\\n.dc.a 0\\n.dc.a 0\\n.set " << counter << ", " << counter
             << " + 1\\n.endr\\n.size " << name << "_picture, . - " << name << "_picture\\n.popsection\\n\");\n";
    }
    text << "#endif\n";
}

// The sheet's frames for any compiler, a literal (or a list of numbers) a row. In a DOS
// program a frame that is not whole paragraphs is followed by zeros up to the next one: in C
// a struct of the frame's rows and the padding, in C++ a flat array of the padded size.
void put_portable_sheet(Text& text, const SourceRequest& request, const SourcePicture& picture,
                        std::span<const std::uint8_t> pixels, int frames, long long padded, const std::vector<Runs>& runs)
{
    const std::string& name = request.name;
    const std::string upper = upper_case(name);
    const FrameCut& cut = *request.frames;
    const auto width = static_cast<std::size_t>(cut.width);
    const auto height = static_cast<std::size_t>(cut.height);
    const long long size = static_cast<long long>(width * height);
    const bool in_c = request.language == SourceLanguage::c;
    const std::string linux_form = "PIXHDR_PIXELS const unsigned char " + name + "_PICDATA[" + upper + "_FRAMES][" +
                                   upper + "_HEIGHT][" + upper + "_WIDTH] = {\n";
    if (padded == size) {
        text << linux_form;
    } else {
        text << "#if defined(PIXHDR_DOS)\n";
        if (in_c)
            text << "PIXHDR_PIXELS const struct {\n    unsigned char rows[" << upper << "_HEIGHT][" << upper
                 << "_WIDTH];\n    unsigned char padding[" << padded - size << "];\n} " << name << "_PICDATA["
                 << upper << "_FRAMES] = {\n";
        else
            text << "PIXHDR_PIXELS const unsigned char " << name << "_PICDATA[" << upper << "_FRAMES][" << padded
                 << "] = {\n";
        text << "#else\n" << linux_form << "#endif\n";
    }
    for (int frame = 0; frame < frames; ++frame) {
        const auto frame_pixels = pixels.subspan(static_cast<std::size_t>(frame) * width * height, width * height);
        text << (in_c ? "{" : "{\n");
        for (std::size_t r = 0; r < height; ++r) {
            const auto frame_row = frame_pixels.subspan(r * width, width);
            if (in_c) {
                put_literal(text, frame_row);
                text << ",";
            } else {
                put_values(text, frame_row);
            }
        }
        text << "},\n";
        text.maybe_drain();
    }
    text << "};\n\n";
    const std::vector<long long> places = put_runs(text, name, runs);

    // The table gives the frames' sizes as numbers: a sheet may have hundreds of thousands.
    text << "/* Each frame a picture: " << upper << "_WIDTH, " << upper << "_HEIGHT, " << upper << "_COLORS, the "
         << "palette and the frame's pixels. */\n";
    text << "const struct pixhdr_picture " << name << "_picture[" << upper << "_FRAMES] = {\n";
    const std::string entry = "    {" + std::to_string(cut.width) + ", " + std::to_string(cut.height) + ", " +
                              std::to_string(picture.header.colors) + ", " + palette_name(request) + ", &" + name +
                              "_PICDATA[";
    for (int frame = 0; frame < frames; ++frame) {
        text << entry << frame << "], "
             << runs_field(name, places.empty() ? -1 : places[static_cast<std::size_t>(frame)]) << ", 0},\n";
        text.maybe_drain();
    }
    text << "};\n";
}

// A sheet's frames, read a strip of rows (a frame's height) at a time into one array, frame
// after frame; the rest of the sheet is read too, so that a picture that ends early is
// refused whole. Nothing when the rows end early.
std::optional<std::vector<std::uint8_t>> read_frames(const SourceRequest& request, const SourcePicture& picture,
                                                     PictureRows& rows, int frames)
{
    const FrameCut& cut = *request.frames;
    const auto sheet_width = static_cast<std::size_t>(picture.header.width);
    const auto width = static_cast<std::size_t>(cut.width);
    const auto height = static_cast<std::size_t>(cut.height);
    const std::size_t across = sheet_width / width;
    std::vector<std::uint8_t> strip(sheet_width * height);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(frames) * width * height);
    int kept = 0;
    int y = 0;
    while (kept < frames) {
        for (std::size_t r = 0; r < height; ++r, ++y)
            if (!rows.next(std::span(strip).subspan(r * sheet_width, sheet_width)))
                return std::nullopt;
        for (std::size_t x = 0; x < across && kept < frames; ++x, ++kept)
            for (std::size_t r = 0; r < height; ++r)
                std::memcpy(pixels.data() + (static_cast<std::size_t>(kept) * height + r) * width,
                            strip.data() + r * sheet_width + x * width, width);
    }
    for (std::vector<std::uint8_t> row(sheet_width); y < picture.header.height; ++y)
        if (!rows.next(row))
            return std::nullopt;
    return pixels;
}

// A sheet: its frames read, then written in the source's forms. In C the portable form goes
// to `portable`, the text of <name>_frames.inc, which the source includes where it is wanted:
// a preprocessor that skips a form still reads each of its literals, and the portable form
// has one for each row of each frame.
bool write_sheet(Text& text, const SourceRequest& request, const SourcePicture& picture, PictureRows& rows,
                 int frames, bool& rows_ended, std::string& portable)
{
    const FrameCut& cut = *request.frames;
    const auto width = static_cast<std::size_t>(cut.width);
    const auto height = static_cast<std::size_t>(cut.height);
    const long long size = static_cast<long long>(width * height);
    const long long padded = (size + paragraph - 1) / paragraph * paragraph;
    const std::optional<std::vector<std::uint8_t>> read = read_frames(request, picture, rows, frames);
    if (!read) {
        rows_ended = true;
        return false;
    }
    const std::vector<std::uint8_t>& pixels = *read;

    text << "/* " << frames << " frames of " << cut.width << " x " << cut.height << " pixels, cut from the sheet's "
         << picture.header.width << " x " << picture.header.height << "\n   left to right, top to bottom. In a DOS "
         << "program each frame is padded with zeros to\n   " << padded
         << " bytes, a whole number of paragraphs, so that every frame starts on one. */\n";
    // Each frame's runs, where index 0 is see-through; their table is written a frame at a
    // time, in the form any compiler takes.
    std::vector<Runs> runs(request.runs ? static_cast<std::size_t>(frames) : 0);
    for (std::size_t frame = 0; frame < runs.size(); ++frame)
        for (std::size_t r = 0; r < height; ++r)
            runs[frame].add_row(std::span(pixels).subspan((frame * height + r) * width, width));
    if (request.language == SourceLanguage::cxx) {
        put_portable_sheet(text, request, picture, pixels, frames, padded, runs);
        return true;
    }
    {
        Text included(portable);
        included << "/* " << request.name << ": made by pixhdr; the frames of " << request.name
                 << ".c for any compiler, which it includes. */\n";
        put_portable_sheet(included, request, picture, pixels, frames, padded, runs);
        included.finish();
    }
    const std::string include = "#include \"" + frames_source_name(request.name) + "\"\n";
    if (request.runs) {
        text << "/* A literal a row of a frame, for any compiler. */\n" << include;
        return true;
    }
    text << fast_sheet_condition(padded != size);
    put_fast_sheet(text, request, picture, pixels, frames);
    text << "#else\n/* Any other compiler: a literal a row of a frame. */\n" << include << "#endif\n";
    return true;
}

// Packed bytes as the source's language has them: in C a literal a line of 64 bytes, which
// the compiler joins and which fill the array exactly; in C++ lines of numbers.
void put_packed_bytes(Text& text, SourceLanguage language, std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t line = 64;
    if (language == SourceLanguage::cxx) {
        text << "{\n";
        put_values(text, bytes);
        text << "}";
        return;
    }
    for (std::size_t at = 0; at < bytes.size(); at += line) {
        text << "\n";
        put_literal(text, bytes.subspan(at, std::min(line, bytes.size() - at)));
        text.maybe_drain();
    }
}

// A packed picture, or a packed sheet (each frame packed alone, one after another):
// <name>_PACKED where the pixels would be, the runs as for any picture, the kit's work area
// the size of one picture, and the pictures whose packed_bytes tell the kit.
bool write_packed(Text& text, const SourceRequest& request, const SourcePicture& picture, PictureRows& rows,
                  int frames, bool& rows_ended, long long* packed_bytes)
{
    const std::string& name = request.name;
    const std::string upper = upper_case(name);
    const int width = request.frames ? request.frames->width : picture.header.width;
    const int height = request.frames ? request.frames->height : picture.header.height;
    const int count = request.frames ? frames : 1;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> pixels;
    if (request.frames) {
        std::optional<std::vector<std::uint8_t>> read = read_frames(request, picture, rows, frames);
        if (!read) {
            rows_ended = true;
            return false;
        }
        pixels = std::move(*read);
    } else {
        pixels.resize(size);
        const auto row = static_cast<std::size_t>(width);
        for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
            if (!rows.next(std::span(pixels).subspan(y * row, row))) {
                rows_ended = true;
                return false;
            }
    }
    std::vector<std::uint8_t> packed;
    std::vector<long long> places;  // where each picture's packed bytes start
    std::vector<long long> sizes;
    std::vector<Runs> runs(request.runs ? static_cast<std::size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        const auto one = std::span(pixels).subspan(static_cast<std::size_t>(i) * size, size);
        const std::optional<std::vector<std::uint8_t>> block = packed_pixels(one, width, height);
        if (!block)
            return false;
        places.push_back(static_cast<long long>(packed.size()));
        sizes.push_back(static_cast<long long>(block->size()));
        packed.insert(packed.end(), block->begin(), block->end());
        if (request.runs)
            for (int r = 0; r < height; ++r)
                runs[static_cast<std::size_t>(i)].add_row(
                    one.subspan(static_cast<std::size_t>(r) * static_cast<std::size_t>(width),
                                static_cast<std::size_t>(width)));
    }
    if (packed_bytes != nullptr)
        *packed_bytes = static_cast<long long>(packed.size());

    text << "/* The pixels packed, " << (request.frames ? "each frame alone, " : "") << "as the kit unpacks them: "
         << upper << "_PACKED_BYTES bytes. */\n";
    if (request.language == SourceLanguage::c)
        text << "#if defined(__GNUC__)\n#pragma GCC diagnostic ignored \"-Woverlength-strings\"  /* gcc and clang take it */\n"
                "#endif\n";
    text << "PIXHDR_PIXELS const unsigned char " << name << "_PACKED[" << upper << "_PACKED_BYTES] =";
    put_packed_bytes(text, request.language, packed);
    text << ";\n\n";
    const std::vector<long long> run_places = put_runs(text, name, runs);
    text << "/* The kit's work area, where a packed picture drawn in part, clipped or keyed is unpacked:\n"
         << "   each packed picture's source asks for its own size, and the linker keeps the largest. */\n"
         << "#if defined(__GNUC__)\n__asm__(\".comm pixhdr_unpack_area, " << static_cast<long long>(size)
         << ", 16\");\n#else\n#error \"a packed picture's source needs gcc or clang\"\n#endif\n\n";
    const auto entry = [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        text << "{" << width << ", " << height << ", " << picture.header.colors << ", " << palette_name(request) << ", "
             << name << "_PACKED" << (places[at] == 0 ? "" : " + " + std::to_string(places[at])) << ", "
             << runs_field(name, run_places.empty() ? -1 : run_places[at]) << ", " << sizes[at] << "}";
    };
    if (!request.frames) {
        text << "const struct pixhdr_picture " << name << "_picture = {\n    " << upper << "_WIDTH, " << upper
             << "_HEIGHT, " << upper << "_COLORS, " << palette_name(request) << ", " << name << "_PACKED, "
             << runs_field(name, run_places.empty() ? -1 : run_places[0]) << ", " << upper << "_PACKED_BYTES};\n";
        return true;
    }
    text << "const struct pixhdr_picture " << name << "_picture[" << upper << "_FRAMES] = {\n";
    for (int i = 0; i < count; ++i) {
        text << "    ";
        entry(i);
        text << ",\n";
        text.maybe_drain();
    }
    text << "};\n";
    return true;
}

}  // namespace

Refusable<int> frames_kept(int width, int height, const FrameCut& cut, const std::string& picture)
{
    const std::string frames = "frames of " + std::to_string(cut.width) + " x " + std::to_string(cut.height);
    const std::string sheet = "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    std::string wrong;
    if (width % cut.width != 0)
        wrong = "across";
    if (height % cut.height != 0)
        wrong += wrong.empty() ? "down" : " and down";
    if (!wrong.empty())
        return Refusal{ExitStatus::cannot_convert, "cannot cut " + picture + " into " + frames + ": " + sheet +
                                                       ", not a whole number of frames " + wrong};
    // At most 32767 x 32767 frames of one pixel: an int holds them.
    const int held = (width / cut.width) * (height / cut.height);
    long long count = 0;
    const char* end = cut.count.data() + cut.count.size();
    const auto [ptr, error] = std::from_chars(cut.count.data(), end, count);
    if (error != std::errc{} || ptr != end || count < 0 || count > held)
        return Refusal{ExitStatus::cannot_convert, "cannot cut " + cut.count + " " + frames + " from " + picture + ": " +
                                                       sheet + ", which hold " + std::to_string(held)};
    return count == 0 ? held : static_cast<int>(count);
}

std::string declarations_text(const SourceRequest& request, const SourcePicture& picture, int frames,
                              long long packed_bytes)
{
    const std::string& name = request.name;
    const std::string upper = upper_case(name);
    const RawHeader& header = picture.header;
    std::string text = "/* " + name + ": made by pixhdr. */\n#ifndef PIXHDR_" + upper + "_H\n#define PIXHDR_" + upper +
                       "_H\n\n";
    const auto define = [&](std::string_view macro, long long value) {
        text += "#define ";
        text += upper;
        text += '_';
        text += macro;
        text += ' ';
        text += std::to_string(value);
        text += '\n';
    };
    if (request.kind == SourceKind::palette) {
        define("COLORS", header.colors);
    } else {
        if (request.frames)
            text += "/* A sprite sheet of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                    " pixels: " + upper + "_FRAMES frames of " + upper + "_WIDTH x " + upper + "_HEIGHT. */\n";
        define("COLORS", header.colors);
        define("HORDPI", header.hordpi);
        define("VERDPI", header.verdpi);
        define("GAMMA", header.gamma);
        define("WIDTH", request.frames ? request.frames->width : header.width);
        define("HEIGHT", request.frames ? request.frames->height : header.height);
        if (request.frames)
            define("FRAMES", frames);
        if (request.packed)
            define("PACKED_BYTES", packed_bytes);
        if (request.kind == SourceKind::member)
            text += "#include \"" + request.group + ".h\"\n";
        // The struct, and PIXHDR_PIXELS, which the pixels' declaration carries as their
        // definition does.
        text += "#include <pixhdr/picture.h>\n";
    }
    text += "\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
    if (request.kind == SourceKind::member)
        text += "/* The palette of the group " + request.group + ", linked once for all its pictures. */\n#define " +
                name + "_PALDATA " + request.group + "_PALDATA\n";
    else
        text += "extern const unsigned char " + name + "_PALDATA[" + upper + "_COLORS * 3];\n";
    if (request.kind != SourceKind::palette && request.packed) {
        text += "/* The pixels are stored packed: the kit unpacks them as it draws. */\n";
        if (request.frames)
            text += "extern const struct pixhdr_picture " + name + "_picture[" + upper + "_FRAMES];\n";
        else
            text += "extern const struct pixhdr_picture " + name + "_picture;\n";
    } else if (request.kind != SourceKind::palette) {
        text += "/* In a DOS program the pixels lie outside the data segment: the kit draws them. */\n"
                "#if !defined(PIXHDR_DOS)\n";
        if (request.frames)
            text += "extern PIXHDR_PIXELS const unsigned char " + name + "_PICDATA[" + upper + "_FRAMES][" + upper +
                    "_HEIGHT][" + upper + "_WIDTH];\n#endif\n/* Each frame a picture of its own. */\n"
                    "extern const struct pixhdr_picture " + name + "_picture[" + upper + "_FRAMES];\n";
        else
            text += "extern PIXHDR_PIXELS const unsigned char " + name + "_PICDATA[" + upper + "_HEIGHT][" + upper +
                    "_WIDTH];\n#endif\nextern const struct pixhdr_picture " + name + "_picture;\n";
    }
    text += "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
    return text;
}

bool has_frames_source(const SourceRequest& request)
{
    return request.kind != SourceKind::palette && request.frames && request.language == SourceLanguage::c &&
           !request.packed;
}

std::string frames_source_name(const std::string& name)
{
    return name + "_frames.inc";
}

bool write_data_source(std::FILE* out, const SourceRequest& request, const SourcePicture& picture,
                       PictureRows* rows, int frames, bool& rows_ended, long long* packed_bytes,
                       std::string* frames_text)
{
    rows_ended = false;
    std::string unused;
    std::string& portable = frames_text != nullptr ? *frames_text : unused;
    portable.clear();
    Text text(out);
    text << "/* " << request.name << ": made by pixhdr; the declarations are in " << request.name << ".h. */\n";
    text << "#include \"" << request.name << ".h\"\n";
    if (request.kind != SourceKind::palette) {
        text << "#include <pixhdr/picture.h>\n";
        // Braces are left out where rows of numbers make up a frame or a picture, and
        // where C's literals fill a DOS program's padded frame.
        put_warnings(text, request.language, request.language == SourceLanguage::cxx || request.frames.has_value());
    }
    if (request.kind != SourceKind::member) {
        put_palette(text, request.name, picture);
        text << "\n";
    }
    if (request.kind != SourceKind::palette && rows != nullptr) {
        const bool whole = request.packed   ? write_packed(text, request, picture, *rows, frames, rows_ended, packed_bytes)
                           : request.frames ? write_sheet(text, request, picture, *rows, frames, rows_ended, portable)
                                            : write_picture(text, request, picture, *rows, rows_ended);
        if (!whole)
            return false;
    }
    return text.finish();
}

}  // namespace pixhdr
