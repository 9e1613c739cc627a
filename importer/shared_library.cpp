/*
 * Wraps dlopen and dlsym, writing `error` only on failure.
 */
#include "shared_library.h"

#include <dlfcn.h>

namespace pixraw {

void* open_library(const char* soname, std::string& error)
{
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Kept in a variable, as dlerror clears its message once read.
        const char* reason = dlerror();
        error = reason != nullptr ? reason : std::string(soname) + " cannot be loaded";
    }
    return handle;
}

void* find_symbol(void* handle, const char* name, const char* library, std::string& error)
{
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr)
        error = std::string(name) + " is not in " + library;
    return symbol;
}

}  // namespace pixraw
