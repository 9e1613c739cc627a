#include "refusal.h"

#include <cstdio>

namespace pixhdr {

int report(const char* program, const Refusal& refusal)
{
    // Nothing is left to tell when standard error cannot be written.
    static_cast<void>(std::fprintf(stderr, "%s: %s\n", program, refusal.message.c_str()));
    return static_cast<int>(refusal.status);
}

}  // namespace pixhdr
