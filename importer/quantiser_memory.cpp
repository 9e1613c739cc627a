#include "quantiser_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace pixraw {

namespace {

// What a failed allocation gets instead, while there is room. The allocations libimagequant
// uses unchecked are small: its palettes (8 KiB at 256 entries) and its nearest-colour
// search (17 KiB at 256), a few of them between two progress checks; from here they hold
// until the next check stops the quantiser. Larger ones, which it checks, get nullptr. Never
// given back while the quantiser lives, which is not used again.
constexpr std::size_t reserve_size = std::size_t{1} << 20;
constexpr std::size_t alignment = 16;  // what libimagequant's own allocator gives
alignas(alignment) unsigned char reserve[reserve_size];
std::atomic<std::size_t> reserve_used{0};
std::atomic<bool> ran_short{false};  // OpenMP threads allocate too

bool in_reserve(const void* block)
{
    const auto* byte = static_cast<const unsigned char*>(block);
    return !std::less<>()(byte, reserve) && std::less<>()(byte, reserve + reserve_size);
}

void* from_reserve(std::size_t size)
{
    if (size > reserve_size)
        return nullptr;
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    std::size_t used = reserve_used.load();
    do {
        if (rounded > reserve_size - used)
            return nullptr;
    } while (!reserve_used.compare_exchange_weak(used, used + rounded));
    return reserve + used;
}

// Blocks this large (libimagequant's colour hash, histogram and maps, each a byte or more a
// pixel) are mapped from the system and unmapped when freed. From malloc, once the picture's
// own growing buffer had been freed in steps, they came from its heap, which kept what they
// left: at 4096 x 4096 the process held 160 MB for 130 MB of blocks.
constexpr std::size_t mapped_from = std::size_t{1} << 20;
// Before each block, the length of its mapping (0 for one from malloc); a whole alignment
// unit, so that the block keeps its alignment.
constexpr std::size_t header = alignment;

void* quantiser_malloc(std::size_t size)
{
    void* base = nullptr;
    std::size_t mapped = 0;
    if (size <= SIZE_MAX - header) {
        if (size >= mapped_from) {
            mapped = size + header;
            base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            base = base == MAP_FAILED ? nullptr : base;
        } else {
            base = std::malloc(size + header);  // NOLINT(cppcoreguidelines-no-malloc): libimagequant's allocator
        }
    }
    if (base != nullptr) {
        std::memcpy(base, &mapped, sizeof mapped);
        return static_cast<unsigned char*>(base) + header;
    }
    ran_short.store(true);
    return from_reserve(size);
}

void quantiser_free(void* block)
{
    // libimagequant frees nullptr too, where its own free() crashes.
    if (block == nullptr || in_reserve(block))
        return;
    void* base = static_cast<unsigned char*>(block) - header;
    std::size_t mapped = 0;
    std::memcpy(&mapped, base, sizeof mapped);
    if (mapped != 0)
        static_cast<void>(::munmap(base, mapped));
    else
        std::free(base);  // NOLINT(cppcoreguidelines-no-malloc): libimagequant's allocator
}

// libimagequant's progress callback: 0 stops it, and the call that was running returns
// LIQ_ABORTED.
int keep_going(float /*percent*/, void* /*user_info*/)
{
    return ran_short.load() ? 0 : 1;
}

}  // namespace

liq_attr* create_quantiser_attributes()
{
    ran_short.store(false);
    reserve_used.store(0);
    const Quantiser& liq = loaded_quantiser();
    liq_attr* attributes = liq.attr_create_with_allocator(quantiser_malloc, quantiser_free);
    if (attributes != nullptr)
        liq.attr_set_progress_callback(attributes, keep_going, nullptr);
    return attributes;
}

void stop_when_short(liq_result* result)
{
    loaded_quantiser().result_set_progress_callback(result, keep_going, nullptr);
}

bool quantiser_ran_short()
{
    return ran_short.load();
}

}  // namespace pixraw
