// The one place that calls pixraw's library: read, scale and reduce, as pixraw does for a
// picture named alone.
#include "other_pictures.h"

#include "command_line.h"
#include "inputs.h"
#include "reduce.h"
#include "resample.h"

#include <new>

namespace pixhdr {

Refusable<ConvertedPicture> convert_other_picture(const std::string& path, const std::vector<std::string>& options)
{
    try {
        const Refusable<pixraw::CommandLine> line = pixraw::parse_options(options, "pixhdr(1)");
        if (!line)
            return line.refusal();
        const Refusable<pixraw::Settings> settings = pixraw::settings_of(*line);
        if (!settings)
            return settings.refusal();
        Refusable<pixraw::Source> source = pixraw::read_picture_file(path);
        if (!source)
            return source.refusal();
        Refusable<pixraw::Source> scaled = pixraw::scale_source(std::move(*source), line->scaling, path);
        if (!scaled)
            return scaled.refusal();
        std::vector<pixraw::Source> sources;
        sources.push_back(std::move(*scaled));
        Refusable<std::vector<pixraw::Picture>> reduced = pixraw::reduce(sources, *settings);
        if (!reduced)
            return reduced.refusal();
        pixraw::Picture& picture = reduced->front();
        ConvertedPicture converted{picture.width, picture.height, picture.hordpi, picture.verdpi, {}, {}};
        for (const pixraw::Colour& colour : picture.palette)
            converted.palette.insert(converted.palette.end(), colour.begin(), colour.end());
        converted.pixels = std::move(picture.pixels);
        return converted;
    } catch (const std::bad_alloc&) {
        return Refusal{ExitStatus::cannot_convert, pixraw::out_of_memory};
    }
}

}  // namespace pixhdr
