/*
 * Opens a picture by one of two routes and hands both back in the same form: a header, a palette
 * and a source of rows. The file's first bytes choose the route. An HSI Raw file keeps its stream
 * open and its pixels are read row by row on demand, while any other picture is converted whole
 * and its rows are copied from memory. Rows come in order and once only, so a caller cannot go
 * back to an earlier one.
 */
#include "picture_input.h"

#include "conversion.h"
#include "files.h"
#include "hsi_raw_reader.h"
#include "other_pictures.h"
#include "screen_note.h"
#include "vga_hardware.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pixhdr {

namespace {

constexpr const char* cannot_be_read = "it cannot be read";

class RawRows final : public PictureRows {
public:
    explicit RawRows(InputFile file) : file_(std::move(file)) {}
    bool next(std::span<std::uint8_t> row) override
    {
        return read_raw_row(file_.get(), row) == ReadResult::complete;
    }

private:
    InputFile file_;
};

class HeldRows final : public PictureRows {
public:
    explicit HeldRows(std::vector<std::uint8_t> pixels) : pixels_(std::move(pixels)) {}
    bool next(std::span<std::uint8_t> row) override
    {
        // The subtraction cannot wrap, since at_ advances only after this check. With 10 pixels
        // and rows of 4, the third call finds 2 left and fails without moving on.
        if (pixels_.size() - at_ < row.size())
            return false;
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(at_), row.size(), row.begin());
        at_ += row.size();
        return true;
    }

private:
    std::vector<std::uint8_t> pixels_;
    std::size_t at_ = 0;
};

Refusal refused(const char* reason)
{
    return {ExitStatus::cannot_convert, reason};
}

// An HSI Raw file's first bytes are its magic. A file that cannot be opened or read, or is
// empty, counts as one too: the HSI Raw reading then says what is wrong with it.
bool looks_hsi_raw(const std::string& path)
{
    Refusable<InputFile> opened = open_input(path);
    if (!opened)
        return true;
    std::array<std::uint8_t, raw_magic.size()> start{};
    const std::size_t got = std::fread(start.data(), 1, start.size(), opened->get());
    if (std::ferror(opened->get()) != 0 || got == 0)
        return true;
    // Only the bytes actually read are compared, as a file may be shorter than the magic.
    return starts_with_raw_magic(std::span(start).first(got));
}

Refusable<OpenedPicture> open_hsi_raw(const std::string& path)
{
    Refusable<InputFile> opened = open_input(path);
    if (!opened)
        return refused(cannot_be_read);
    std::FILE* in = opened->get();
    std::optional<PictureHead> head = read_picture_head(in, regular_file_size(path.c_str()));
    if (!head)
        return refused(not_whole_hsi_raw);
    OpenedPicture picture;
    picture.picture = {head->header, std::move(head->palette)};
    picture.hsi_raw = true;
    // The stream moves with its position, so the head must have been read from it before this, and
    // the rows carry on from there.
    picture.rows = std::make_unique<RawRows>(std::move(*opened));
    return picture;
}

}  // namespace

Refusable<OpenedPicture> open_picture(const std::string& path, const std::vector<std::string>& options)
{
    if (looks_hsi_raw(path))
        return open_hsi_raw(path);
    Refusable<ConvertedPicture> converted = convert_other_picture(path, options);
    if (!converted)
        return converted.refusal();
    OpenedPicture picture;
    // Three bytes make a colour, so 768 bytes give 256; counted before the palette is moved from
    // below.
    const int colours = static_cast<int>(converted->palette.size() / 3);
    picture.picture.header = make_raw_header(converted->width, converted->height, colours, converted->hordpi,
                                             converted->verdpi);
    picture.picture.palette = std::move(converted->palette);
    std::ranges::transform(picture.picture.palette, picture.picture.palette.begin(), vga_hardware::to_dac);
    picture.rows = std::make_unique<HeldRows>(std::move(converted->pixels));
    return picture;
}

std::optional<std::string> larger_than_screen_note(const std::string& path, const OpenedPicture& opened)
{
    const RawHeader& header = opened.picture.header;
    // Three arguments select the overload that works from the size alone, not this function again.
    const auto note = pixhdr::larger_than_screen_note(
        header.width, header.height,
        std::string("FIT 320x200 scales it to fit") + (opened.hsi_raw ? " (FIT takes a PNG, not an HSI Raw picture)" : ""));
    if (!note)
        return std::nullopt;
    return path + " " + *note;
}

}  // namespace pixhdr
