// What a C++ program of the pixhdr kit refers to without calling it: atexit, which g++
// registers destructors of function-local static objects with (-fno-use-cxa-atexit), and
// what classes with virtual functions need; and the end of a program, once main has
// returned: atexit's functions and the destructors of the other static objects.
#include <stddef.h>

namespace {

// atexit's functions, called in the reverse order of their registration once main has
// returned; the C standard asks for room for 32 at least.
constexpr int most_exit_functions = 32;
void (*exit_functions[most_exit_functions])();
int exit_function_count = 0;

}  // namespace

extern "C" {

int atexit(void (*function)())
{
    if (exit_function_count == most_exit_functions)
        return -1;
    exit_functions[exit_function_count++] = function;
    return 0;
}

// The linker script's list of g++'s destructors of static objects (and of gcc's
// __attribute__((destructor)) functions), in the order the program's objects were linked.
using Function = void (*)();
extern const Function __fini_array_start[];
extern const Function __fini_array_end[];

// Called by the startup code once main has returned: atexit's functions, then the static
// objects' destructors, last constructed first (the order a C library's exit keeps).
void __pixhdr_run_exit_functions()
{
    while (exit_function_count > 0)
        exit_functions[--exit_function_count]();
    for (const Function* function = __fini_array_end; function != __fini_array_start;)
        (*--function)();
}

// A pure virtual function called during construction or destruction: the program ends
// with status 255 (INT 21h AH=4Ch).
void __cxa_pure_virtual()
{
    asm volatile("int $0x21" : : "a"(0x4CFF));
    __builtin_unreachable();
}

}  // extern "C"

// A class with a virtual destructor refers to operator delete. There is no operator new,
// so nothing that it would be called on can exist: it does nothing.
void operator delete(void* /*object*/) noexcept {}
void operator delete(void* /*object*/, size_t /*size*/) noexcept {}
