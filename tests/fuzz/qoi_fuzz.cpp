// Any bytes as a QOI for pixraw, after a first byte that picks the settings: see image_fuzz.h.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return image_fuzz::check("QOI", data, size);
}
