#pragma once
// Helpers shared by the image file readers and writers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DateiLesen.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDateiTypen.h"

// Checks a header's size against the load limit (and the bitmap's int row length).
bool DateiGroesseErlaubt(int64_t width, int64_t height, std::string& reason);

// The errno of a failed write worth naming (disk full, permission, ...), else 0.
int DateiSchreibErrno(int err);

// Whether compressedBytes of image data can plausibly decode to decodedBytes when the codec
// packs at most maxRatio decoded bytes into one; false with a reason naming the claimed size.
// Checked before the full image is allocated, so a tiny file cannot claim gigabytes.
bool DateiDatenPlausibel(int64_t width, int64_t height, uint64_t decodedBytes,
                         uint64_t compressedBytes, uint64_t maxRatio, std::string& reason);

// Reads a whole regular file under DateiLesenBis's rules up to ImageFileSizeLimit; an empty
// file is refused too. False with a reason when it cannot be opened or read.
bool DateiLesen(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                std::string& reason);

// Memory of a whole encoded file: from 1 MB on a mapping of its own with huge pages requested
// (a fresh buffer of a camera-size file then costs a few page faults, not thousands, and the
// heap the codecs and exiv2 reuse stays as it was); smaller sizes come from the heap. Holen
// gives nullptr when the memory is not there.
void* DateiSpeicherHolen(size_t size);
void DateiSpeicherFreigeben(void* data, size_t size);

// Allocator over DateiSpeicherHolen. resize() leaves new bytes unset (they are written next).
template <class T>
struct DateiAllokator {
    using value_type = T;
    DateiAllokator() = default;
    template <class U>
    DateiAllokator(const DateiAllokator<U>&) noexcept {}
    T* allocate(size_t n) {
        void* p = n > SIZE_MAX / sizeof(T) ? nullptr : DateiSpeicherHolen(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept { DateiSpeicherFreigeben(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const DateiAllokator<U>&) const noexcept {
        return true;
    }
};

// The bytes of a whole encoded file.
using DateiBytes = std::vector<uint8_t, DateiAllokator<uint8_t>>;

// Writes bytes to an existing (temporary) file, replacing its content.
bool DateiBytesSchreiben(const std::filesystem::path& file, const uint8_t* data, size_t size,
                         std::string& reason);

// An 8-bit copy for writers without 16-bit or 1-bit support: colour formats become ie24RGB,
// grey formats ie8g (16-bit samples keep their high byte, 1-bit pixels become 0 / 255).
// false for formats without an 8-bit form (ie32f and the rest).
bool DateiAls8Bit(const TIEBitmap& src, TIEBitmap& dst);

// Text of a pixel format for messages.
std::string DateiFormatName(TIEPixelFormat format);
