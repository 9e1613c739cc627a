// The named sources of a picture, as pixhdr_add_picture and pixhdr_add_palette compile them:
// <name>.c (or .cpp) with the data, and <name>.h with its declarations and macros.
//
// The data source defines <name>_PALDATA and <name>_PICDATA (const unsigned char, so that
// no compiler flag is needed) and <name>_picture, the struct pixhdr_picture that the kit's
// functions draw (<pixhdr/picture.h>); in a DOS program (PIXHDR_DOS) the pixels go to a
// place of their own outside the data segment (PIXHDR_PIXELS). The declarations header
// declares them for C and C++ and has the picture's macros as <NAME>_COLORS, <NAME>_WIDTH
// and so on (<NAME> is <name> in capitals).
//
// A palette group's own source holds only its palette. A member of a group takes the
// group's palette, linked once for all its pictures: <name>_PALDATA is <group>_PALDATA. A
// sprite sheet is cut into frames, left to right, top to bottom, the first `count` kept:
// <name>_PICDATA[<NAME>_FRAMES][<NAME>_HEIGHT][<NAME>_WIDTH] and
// <name>_picture[<NAME>_FRAMES], the macros giving the frame's size. In a DOS program each
// frame is padded with zeros to whole paragraphs, so that every frame starts on one.
//
// The pixels of the C source are a string literal a row, each exactly as long as its row:
// C lets such a literal fill its array and leave out the terminating NUL, and a compiler
// takes one literal far faster than a list of numbers. C++ does not allow that, so the C++
// source keeps lists of numbers in braces. A sheet's C source gives gcc and clang its frames
// as one array and its table for the assembler; the frames for any compiler (a literal a
// row of a frame, the table in C) are in a file of their own, <name>_frames.inc beside it,
// which the source includes only where that form is taken.
//
// A packed picture (PACK) has its packed bytes in <name>_PACKED instead (a sheet's frames
// each packed alone, one after another), where the pixels would be, and each picture's
// packed_bytes field gives their count. Its source also asks for the kit's work area, where
// a packed picture drawn in part, clipped or keyed is unpacked: pixhdr_unpack_area, a common
// symbol that each packed picture's source gives its own size, so that the linker keeps one
// as large as the largest.
#pragma once

#include "hsi_raw.h"
#include "refusal.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixhdr {

enum class SourceKind {
    picture,  // a picture of its own palette
    palette,  // a palette group's palette alone
    member,   // a picture on its group's palette
};

enum class SourceLanguage { c, cxx };

// A sprite sheet's frames; `count` as it was given, "0" for all of them.
struct FrameCut {
    int width = 0;
    int height = 0;
    std::string count = "0";
};

struct SourceRequest {
    std::string name;
    SourceKind kind = SourceKind::picture;
    std::string group;  // the palette group of a member
    std::optional<FrameCut> frames;
    SourceLanguage language = SourceLanguage::c;
    // Index 0 is the see-through colour: the runs of the other pixels are written too, for
    // the kit's keyed drawing.
    bool runs = false;
    // The pixels stored packed (packing.h): <name>_PACKED with <NAME>_PACKED_BYTES of them, and
    // no <name>_PICDATA, since its bytes are not pixels.
    bool packed = false;
};

// The picture the sources are made from: its header (size, colours, resolution, gamma), its
// palette in 6-bit DAC values, colors * 3 of them.
struct SourcePicture {
    RawHeader header;
    std::vector<std::uint8_t> palette;
};

// The rows of the picture, top first, as they are read.
class PictureRows {
public:
    PictureRows() = default;
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;
    PictureRows(PictureRows&&) = delete;
    PictureRows& operator=(PictureRows&&) = delete;
    virtual ~PictureRows() = default;

    // Fills `row` (the picture's width) with the next row; false when the picture ends
    // before it or a read fails.
    virtual bool next(std::span<std::uint8_t> row) = 0;
};

// How many frames a sheet of `width` x `height` gives: every frame the cut asks for, or the
// one line that refuses it, naming `picture` (a sheet that is not whole frames across or
// down, or holds fewer than the count).
Refusable<int> frames_kept(int width, int height, const FrameCut& cut, const std::string& picture);

// The declarations header's text; `frames` is frames_kept's count for a sheet, `packed_bytes`
// the count of a packed picture's (or sheet's) packed bytes, as write_data_source gave it.
std::string declarations_text(const SourceRequest& request, const SourcePicture& picture, int frames = 0,
                              long long packed_bytes = 0);

// Whether the request's data source includes <name>_frames.inc: a sheet in C, not packed.
bool has_frames_source(const SourceRequest& request);

// The name of the file of a sheet's frames for any compiler, beside its data source.
std::string frames_source_name(const std::string& name);

// Writes the data source to `out`, reading the pixels from `rows` (none for a palette);
// `frames` is frames_kept's count for a sheet. False when the rows end early (nothing more is
// written then) or a write fails: `rows_ended` tells which. A packed picture's count of packed
// bytes goes to `packed_bytes` (where given). The text of frames_source_name(name) goes to
// `frames_text`, which must be given where has_frames_source(request); it is emptied for any
// other request.
bool write_data_source(std::FILE* out, const SourceRequest& request, const SourcePicture& picture,
                       PictureRows* rows, int frames, bool& rows_ended, long long* packed_bytes = nullptr,
                       std::string* frames_text = nullptr);

}  // namespace pixhdr
