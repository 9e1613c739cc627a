// How the tools refuse what they are given: the exit statuses that tell the kinds of refusal
// apart (pixhdr's, pixraw's and pixview's alike), and for pixraw and pixview one line that
// names the file and says what is wrong.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pixhdr {

enum class ExitStatus : int {
    done = 0,
    wrong_arguments = 1,  // an unknown option, a bad value, names missing or too many (pixhdr: no name)
    cannot_open = 2,      // an input or the palette file cannot be opened or read
    cannot_convert = 3,   // an input that is not a picture (or palette) that can be used
    cannot_write = 4,     // an output that cannot be written
};

struct Refusal {
    ExitStatus status = ExitStatus::done;
    std::string message;  // one line, without the program's name or a line end
};

// What a step gives: its value, or the refusal that stands in its place. Either converts
// to it, so that a step returns what it has.
template <typename T>
class Refusable {
public:
    // cppcheck-suppress noExplicitConstructor
    Refusable(T value) : value_(std::move(value)) {}              // NOLINT(google-explicit-constructor)
    // cppcheck-suppress noExplicitConstructor
    Refusable(Refusal refusal) : refusal_(std::move(refusal)) {}  // NOLINT(google-explicit-constructor)

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const Refusal& refusal() const { return refusal_; }

private:
    std::optional<T> value_;
    Refusal refusal_;
};

// "<program>: <message>" on standard error; the refusal's status, for main to return.
int report(const char* program, const Refusal& refusal);

}  // namespace pixhdr
