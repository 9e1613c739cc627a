// The picture that pixhdr-source makes its outputs from, told HSI Raw or not by its first
// bytes as the file is now: an HSI Raw file as it is, any other picture converted in this
// process as pixraw converts it (other_pictures.h).
#pragma once

#include "picture_source.h"
#include "refusal.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pixhdr {

// Why an HSI Raw picture is refused whose header, palette or pixels are not all there.
inline constexpr const char* not_whole_hsi_raw = "it is not a whole HSI Raw picture";

struct OpenedPicture {
    SourcePicture picture;
    bool hsi_raw = false;
    std::unique_ptr<PictureRows> rows;
};

// The picture at `path`, with its header and palette read and checked; its rows follow from
// `rows`. A refusal's message is the reason alone: "it cannot be read", "it is not a whole
// HSI Raw picture", or why the other picture cannot be converted. `options` are pixraw's,
// for a picture that is not HSI Raw.
Refusable<OpenedPicture> open_picture(const std::string& path, const std::vector<std::string>& options);

// The note for a picture larger than the screen, "<path> is <w> x <h> pixels, larger than
// ...", with the CMake functions' FIT; nothing for one that fits.
std::optional<std::string> larger_than_screen_note(const std::string& path, const OpenedPicture& opened);

}  // namespace pixhdr
