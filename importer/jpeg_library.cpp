#include "jpeg_library.h"

#include <dlfcn.h>

#include <mutex>

namespace pixraw {

namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION

bool load(Libjpeg& library, std::string& /*error*/)
{
    library = {jpeg_std_error,        jpeg_CreateDecompress, jpeg_mem_src,           jpeg_read_header,
               jpeg_start_decompress, jpeg_read_scanlines,   jpeg_finish_decompress, jpeg_destroy_decompress};
    return true;
}

#else

template <typename Function>
bool find(void* handle, const char* name, Function& function, std::string& error)
{
    // dlsym gives an object pointer; POSIX promises it converts to the function's.
    function = reinterpret_cast<Function>(dlsym(handle, name));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    if (function == nullptr)
        error = std::string(name) + " is not in libjpeg";
    return function != nullptr;
}

// The library libjpeg's -dev package links. It stays loaded until the program ends.
bool load(Libjpeg& library, std::string& error)
{
    void* handle = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "libjpeg.so.62 cannot be loaded";
        return false;
    }
    return find(handle, "jpeg_std_error", library.std_error, error) &&
           find(handle, "jpeg_CreateDecompress", library.create_decompress, error) &&
           find(handle, "jpeg_mem_src", library.mem_src, error) &&
           find(handle, "jpeg_read_header", library.read_header, error) &&
           find(handle, "jpeg_start_decompress", library.start_decompress, error) &&
           find(handle, "jpeg_read_scanlines", library.read_scanlines, error) &&
           find(handle, "jpeg_finish_decompress", library.finish_decompress, error) &&
           find(handle, "jpeg_destroy_decompress", library.destroy_decompress, error);
}

#endif

}  // namespace

const Libjpeg* libjpeg(std::string& error)
{
    static Libjpeg library{};
    static bool loaded = false;
    static std::string reason;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(library, reason); });
    error = reason;
    return loaded ? &library : nullptr;
}

}  // namespace pixraw
