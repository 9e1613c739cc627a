#include "conversion.h"

namespace pixhdr {

std::optional<PictureHead> read_picture_head(std::FILE* in, std::optional<std::uint64_t> input_size)
{
    PictureHead head;
    head.header = read_header(in);
    if (!has_raw_magic(head.header) || !has_usable_dimensions(head.header))
        return std::nullopt;
    if (input_size && *input_size < complete_file_size(head.header))
        return std::nullopt;
    if (!read_palette(in, head.header.colors, head.palette))
        return std::nullopt;
    return head;
}

RowsResult convert_rows(std::FILE* in, const RawHeader& header, HeaderWriter& writer)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(header.width));
    for (int y = 0; y < header.height; ++y) {
        if (!read_row(in, row))
            return RowsResult::input_ended;
        writer.write_row(row, y + 1 == header.height);
        if (writer.failed())
            return RowsResult::write_failed;
    }
    return RowsResult::written;
}

}  // namespace pixhdr
