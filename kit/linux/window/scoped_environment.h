// An environment variable set for a while, then put back as it was: for what SDL and the
// libraries under it read only while they start, which the rest of the program never sees.
#pragma once

#include <optional>
#include <string>

class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();

    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ScopedVariable(ScopedVariable&&) = delete;
    ScopedVariable& operator=(ScopedVariable&&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;  // none: it was not set
};
