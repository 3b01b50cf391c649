#pragma once
// Where a picture's pixels live.
//
// A picture of the view (640x640 pixels of 4 bytes, 1.6 MB) is touched page by page the first time
// it is written, and every 4 KiB page then costs the kernel a fault of its own: about 400 of them
// per picture, each some microseconds, and far more in a virtual machine. Start-up makes several
// such pictures (the frame, the backgrounds, the info page) before the first paint, so their
// faults are a large part of what the window adds to a bare one.
//
// A buffer of PixelMemoryHugeFrom bytes or more is therefore given memory of its own, aligned to
// and rounded up to whole 2 MiB blocks, which the kernel is asked to back with huge pages
// (transparent huge pages, MADV_HUGEPAGE): one fault per 2 MiB. Where the kernel declines (huge
// pages turned off, or none free) the block falls back to ordinary pages and nothing else changes.
// Smaller buffers, builds without these kernel calls (WebAssembly, other systems) and sanitizer
// builds (whose checks cover the heap's buffers only) take the ordinary heap.

#include <cstddef>
#include <new>

// The size of a huge page on x86-64 and on 64-bit Arm with 4 KiB pages [bytes].
inline constexpr std::size_t PixelMemoryHugePage = std::size_t{2} << 20;
// Buffers from this size on get huge pages [bytes]: below it the rounding up to 2 MiB would more
// than double the memory for a few faults saved.
inline constexpr std::size_t PixelMemoryHugeFrom = std::size_t{1} << 20;

// Whether this build asks for huge pages at all.
bool pixelMemoryUsesHugePages();
// `bytes` of memory, from PixelMemoryHugeFrom on in whole huge pages (see above); throws
// std::bad_alloc when there is none. Release with releasePixelMemory and the same size.
void* allocatePixelMemory(std::size_t bytes);
void releasePixelMemory(void* memory, std::size_t bytes) noexcept;

// The allocator of the pixel buffers (RgbImage).
template <class T> struct PixelAllocator {
    using value_type = T;

    PixelAllocator() = default;
    template <class U> explicit PixelAllocator(const PixelAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocatePixelMemory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { releasePixelMemory(p, n * sizeof(T)); }

    template <class U> bool operator==(const PixelAllocator<U>& /*other*/) const { return true; }
};
