#pragma once
// Small images built in code and sample access for every pixel format, for tests.
//
// Samples are in memory order: sample i of a row is channel i % 3 of pixel i / 3 in ie24RGB and
// ie48RGB (ie24RGB holds blue first), pixel i in ie8g, ie16g and ie32f. ie8g and ie24RGB hold
// bytes, ie16g and ie48RGB 16-bit words, ie32f floats; other formats have no sample access here.
#include <cstdint>

#include "imaging/bitmap/TIEBitmap.h"

namespace brivel_test {

// Samples per pixel: 3 for ie24RGB and ie48RGB, else 1.
inline int Kanaele(TIEPixelFormat f) { return (f == ie24RGB || f == ie48RGB) ? 3 : 1; }

// Sample i of row y as a double; -1 for a format without sample access.
inline double Probe(const TIEBitmap& b, int i, int y) {
    switch (b.PixelFormat()) {
        case ie8g:
        case ie24RGB:
            return b.Row<uint8_t>(y)[i];
        case ie16g:
        case ie48RGB:
            return b.Row<uint16_t>(y)[i];
        case ie32f:
            return b.Row<float>(y)[i];
        default:
            return -1;
    }
}

// Stores v as sample i of row y: integer formats take the low bits of the value truncated to a
// 64-bit integer, ie32f the float nearest v.
inline void ProbeSetzen(TIEBitmap& b, int i, int y, double v) {
    switch (b.PixelFormat()) {
        case ie8g:
        case ie24RGB:
            b.Row<uint8_t>(y)[i] = static_cast<uint8_t>(static_cast<int64_t>(v));
            break;
        case ie16g:
        case ie48RGB:
            b.Row<uint16_t>(y)[i] = static_cast<uint16_t>(static_cast<int64_t>(v));
            break;
        case ie32f:
            b.Row<float>(y)[i] = static_cast<float>(v);
            break;
        default:
            break;
    }
}

// Sample c (memory order) of pixel (x, y).
inline double Wert(const TIEBitmap& b, int x, int y = 0, int c = 0) {
    return Probe(b, x * Kanaele(b.PixelFormat()) + c, y);
}

inline void Setze(TIEBitmap& b, int x, int y, int c, double v) {
    ProbeSetzen(b, x * Kanaele(b.PixelFormat()) + c, y, v);
}

// A w x h image of the format with every sample v.
inline TIEBitmap Flach(int w, int h, TIEPixelFormat f, double v) {
    TIEBitmap b(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * Kanaele(f); ++i) ProbeSetzen(b, i, y, v);
    return b;
}

// An independent copy (bitmaps are move-only).
inline TIEBitmap Kopie(const TIEBitmap& b) {
    TIEBitmap c;
    c.Assign(b);
    return c;
}

}  // namespace brivel_test
