// Crops and scales a picture as it is read, before its colours are reduced (--crop, --fit,
// --fill, --filter). Smooth scaling is libswscale's Lanczos filter in linear light with
// premultiplied alpha; nearest neighbour keeps an indexed picture's palette and indices.
#pragma once

#include "geometry.h"
#include "pictures.h"
#include "refusal.h"

#include <string>

namespace pixraw {

// The most a side is enlarged by smooth scaling (libswscale makes no filter past about
// 6900 times); nearest neighbour has no such limit.
inline constexpr int most_enlargement = 4096;

// `source` as `scaling` makes it; `name` names it in a refusal (a --crop that does not lie
// within the picture, status wrong_arguments; an enlargement past most_enlargement,
// cannot_convert). A picture that `scaling` leaves as it is comes back unchanged, and the
// large original is given back before the caller goes on.
pixhdr::Refusable<Source> scale_source(Source source, const Scaling& scaling, const std::string& name);

}  // namespace pixraw
