#pragma once
// Exact comparison of two bitmaps for tests.
#include <cstring>

#include "imaging/bitmap/TIEBitmap.h"

namespace brivel_test {

// Same size, same pixel format and the same bytes in every row's pixels (row padding is not
// compared).
inline bool BitmapsGleich(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    const size_t n = (static_cast<size_t>(a.Width()) * BitsPerPixel(a.PixelFormat()) + 7) / 8;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), n) != 0) return false;
    return true;
}

}  // namespace brivel_test
