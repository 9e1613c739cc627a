#include "scoped_environment.h"

#include <cstdlib>

// A variable that cannot be set (no memory) only loses the time it would have saved.
ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name)
{
    if (const char* old = std::getenv(name); old != nullptr)
        previous_ = old;
    static_cast<void>(::setenv(name, value, 1));
}

ScopedVariable::~ScopedVariable()
{
    if (previous_)
        static_cast<void>(::setenv(name_, previous_->c_str(), 1));
    else
        static_cast<void>(::unsetenv(name_));
}
