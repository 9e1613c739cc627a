/*
 * Reads the stream once, front to back: convert_rows goes on from where a successful
 * read_picture_head stopped, and hands each row to the writer.
 */
#include "conversion.h"

#include "hsi_raw_reader.h"
#include "vga_hardware.h"

#include <algorithm>

namespace pixhdr {

std::optional<PictureHead> read_picture_head(std::FILE* in, std::optional<std::uint64_t> input_size)
{
    PictureHead head;
    // A header cut short is refused by its checks, like any other unusable one.
    static_cast<void>(read_raw_header(in, head.header));
    // The size and palette steps below work from these fields, so they are checked first.
    if (!has_raw_magic(head.header) || !has_usable_dimensions(head.header))
        return std::nullopt;
    // Without a known size, as for a pipe, missing pixels show only in convert_rows; surplus bytes
    // pass.
    if (input_size && *input_size < complete_file_size(head.header))
        return std::nullopt;
    if (read_raw_palette(in, head.header, head.palette) != ReadResult::complete)
        return std::nullopt;
    std::ranges::transform(head.palette, head.palette.begin(), vga_hardware::to_dac);
    return head;
}

RowsResult convert_rows(std::FILE* in, const RawHeader& header, HeaderWriter& writer)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(header.width));
    for (int y = 0; y < header.height; ++y) {
        switch (read_raw_row(in, row)) {
        case ReadResult::complete: break;
        case ReadResult::ended: return RowsResult::input_ended;
        case ReadResult::failed: return RowsResult::read_failed;
        }
        writer.write_row(row, y + 1 == header.height);
        // The writer buffers its text, so a failed write may show rows later, or only in the
        // caller's finish().
        if (writer.failed())
            return RowsResult::write_failed;
    }
    return RowsResult::written;
}

}  // namespace pixhdr
