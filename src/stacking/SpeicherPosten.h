#pragma once
// A stack's working set as a short list of the buffers it holds at its peak, each named, so that
// an estimate reads like the code it covers:
//   return SpeicherSumme({{"the four float sums", Bilder(4, w, h, ie32f)},
//                         {"the result", Bilder(1, w, h, tiefe)}});
// Sizes are the bitmaps' own (RowLenFor x rows); a negative size counts as 0.
#include <cstdint>
#include <initializer_list>

#include "imaging/bitmap/TIEBitmap.h"

struct SpeicherPosten {
    const char* was;  // what the stack holds: "the two band accumulators"
    uint64_t bytes;
};

inline uint64_t SpeicherSumme(std::initializer_list<SpeicherPosten> posten) {
    uint64_t summe = 0;
    for (const SpeicherPosten& p : posten) summe += p.bytes;
    return summe;
}

// The bytes of n bitmaps of w x h pixels in format.
inline uint64_t Bilder(int n, int w, int h, TIEPixelFormat format) {
    if (n <= 0 || w <= 0 || h <= 0) return 0;
    return static_cast<uint64_t>(n) * static_cast<uint64_t>(RowLenFor(w, format)) *
           static_cast<uint64_t>(h);
}
