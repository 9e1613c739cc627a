// The one place that calls pixraw's library: its one front door, convert(), which reads,
// scales and reduces a picture as pixraw does for a picture named alone.
#include "other_pictures.h"

#include "pixraw.h"
#include "reduce.h"

#include <new>
#include <utility>

namespace pixhdr {

Refusable<ConvertedPicture> convert_other_picture(const std::string& path, const std::vector<std::string>& options)
{
    try {
        const Refusable<pixraw::CommandLine> line = pixraw::parse_options(options, "pixhdr(1)");
        if (!line)
            return line.refusal();
        Refusable<pixraw::OpenedPicture> opened = pixraw::open_picture(path);
        if (!opened)
            return opened.refusal();
        Refusable<pixraw::Converted> converted = pixraw::convert(std::move(*opened), *line);
        if (!converted)
            return converted.refusal();
        pixraw::Picture& picture = converted->picture;
        ConvertedPicture result{picture.width, picture.height, picture.hordpi, picture.verdpi, {}, {}};
        for (const pixraw::Colour& colour : picture.palette)
            result.palette.insert(result.palette.end(), colour.begin(), colour.end());
        result.pixels = std::move(picture.pixels);
        return result;
    } catch (const std::bad_alloc&) {
        return Refusal{ExitStatus::cannot_convert, pixraw::out_of_memory};
    }
}

}  // namespace pixhdr
