// Reads a PNG into what pixraw works from: its size, its resolution and its pixels as 8-bit
// RGBA, and for an indexed PNG also its palette and indices, so that they can be kept.
#pragma once

#include "picture_formats.h"
#include "pictures.h"
#include "refusal.h"

#include <cstdio>
#include <string>

namespace pixraw {

// The PNG whose first bytes are `first` (any number of them, none included) and whose rest
// `rest` reads (nullptr: `first` is the whole file); `name` names it in a refusal (status cannot_convert), which says what is wrong
// with it and what to do about it. Memory grows with the data that is there, not with the
// size its header claims.
pixhdr::Refusable<Source> import_png(Bytes first, std::FILE* rest, const std::string& name);

}  // namespace pixraw
