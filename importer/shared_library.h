// Shared libraries that pixraw opens when a picture first needs them, not at its start: a
// library linked in is loaded, with everything it links, for every picture, even a 4 x 4 PNG
// that needs none of it.
#pragma once

#include <mutex>
#include <string>

namespace pixraw {

// The library of that name (its soname), opened for the rest of the program, or nullptr and
// the loader's reason in `error`.
void* open_library(const char* soname, std::string& error);

// The address of `name` in the library or in one it brought in, or nullptr and a reason
// that names `library` in `error`.
void* find_symbol(void* handle, const char* name, const char* library, std::string& error);

// `function` found by name, as find_symbol finds it; false where it is not there.
template <typename Function>
bool find_function(void* handle, const char* name, const char* library, Function& function, std::string& error)
{
    // dlsym gives an object pointer; POSIX promises it converts to the function's.
    function = reinterpret_cast<Function>(  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        find_symbol(handle, name, library, error));
    return function != nullptr;
}

// The functions that `load` fills from their library, loaded once for the whole program at
// the first call, from any thread: the functions, or nullptr and the reason the one try
// failed in `error`.
template <typename Functions, bool (*load)(Functions&, std::string&)>
const Functions* loaded_once(std::string& error)
{
    static Functions functions{};
    static bool loaded = false;
    static std::string reason;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(functions, reason); });
    error = reason;
    return loaded ? &functions : nullptr;
}

}  // namespace pixraw
