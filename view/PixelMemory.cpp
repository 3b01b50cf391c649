#include "PixelMemory.h"

#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#define VELKARA_PIXEL_HUGE_PAGES 1
#else
#define VELKARA_PIXEL_HUGE_PAGES 0
#endif

#if VELKARA_PIXEL_HUGE_PAGES
namespace {

// The span a buffer of `bytes` takes: whole huge pages.
std::size_t hugeSpan(std::size_t bytes) {
    return (bytes + PixelMemoryHugePage - 1) / PixelMemoryHugePage * PixelMemoryHugePage;
}

bool takesHugePages(std::size_t bytes) {
    return bytes >= PixelMemoryHugeFrom;
}

} // namespace
#endif

bool pixelMemoryUsesHugePages() {
    return VELKARA_PIXEL_HUGE_PAGES != 0;
}

void* allocatePixelMemory(std::size_t bytes) {
#if VELKARA_PIXEL_HUGE_PAGES
    if (takesHugePages(bytes)) {
        // A huge page must start on a 2 MiB boundary: map one huge page more than the span, keep
        // the aligned span inside and give back what lies before and after it.
        const std::size_t span = hugeSpan(bytes);
        if (span < bytes || span + PixelMemoryHugePage < span)
            throw std::bad_alloc();
        const std::size_t mapped = span + PixelMemoryHugePage;
        void* const map =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            throw std::bad_alloc();
        char* const first = static_cast<char*>(map);
        const std::size_t before =
            (PixelMemoryHugePage - reinterpret_cast<std::uintptr_t>(map) % PixelMemoryHugePage) %
            PixelMemoryHugePage;
        char* const aligned = first + before;
        if (before > 0)
            munmap(first, before);
        munmap(aligned + span, PixelMemoryHugePage - before); // never empty: before < 2 MiB
        // A request, not a condition: without huge pages the span keeps its ordinary pages.
        madvise(aligned, span, MADV_HUGEPAGE);
        return aligned;
    }
#endif
    return ::operator new(bytes);
}

void releasePixelMemory(void* memory, std::size_t bytes) noexcept {
#if VELKARA_PIXEL_HUGE_PAGES
    if (takesHugePages(bytes)) {
        munmap(memory, hugeSpan(bytes));
        return;
    }
#endif
    static_cast<void>(bytes);
    ::operator delete(memory);
}
