/*
 * Fills one table of libjpeg functions, by direct address in a fuzzing build and otherwise by name
 * from the shared library, and hands it out through libjpeg().
 */
#include "jpeg_library.h"

#include "shared_library.h"

namespace pixraw {

namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION

bool load(Libjpeg& library, std::string& /*error*/)
{
    // Filled by position, so the order must follow Libjpeg's fields: start and finish have the
    // same type, and swapping them would still compile.
    library = {jpeg_std_error,        jpeg_CreateDecompress, jpeg_mem_src,           jpeg_read_header,
               jpeg_start_decompress, jpeg_read_scanlines,   jpeg_finish_decompress, jpeg_destroy_decompress};
    return true;
}

#else

// The library libjpeg's -dev package links. It stays loaded until the program ends.
bool load(Libjpeg& library, std::string& error)
{
    void* handle = open_library("libjpeg.so.62", error);
    if (handle == nullptr)
        return false;
    const auto find = [&](const char* name, auto& function) {
        return find_function(handle, name, "libjpeg", function, error);
    };
    // The chain stops at the first lookup that fails, leaving later fields unfilled, so the table
    // is usable only when this returns true.
    return find("jpeg_std_error", library.std_error) &&
           find("jpeg_CreateDecompress", library.create_decompress) &&
           find("jpeg_mem_src", library.mem_src) &&
           find("jpeg_read_header", library.read_header) &&
           find("jpeg_start_decompress", library.start_decompress) &&
           find("jpeg_read_scanlines", library.read_scanlines) &&
           find("jpeg_finish_decompress", library.finish_decompress) &&
           find("jpeg_destroy_decompress", library.destroy_decompress);
}

#endif

}  // namespace

const Libjpeg* libjpeg(std::string& error)
{
    return loaded_once<Libjpeg, load>(error);
}

}  // namespace pixraw
