#pragma once
// Small images built in code for the point-operation tests.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"
#include "support/BitmapVergleich.h"
#include "support/TestBilder.h"

namespace punkt_test {

using RGB = std::array<int, 3>;  // R, G, B whatever the memory order

// One row of grey samples (ie8g or ie16g) or floats (ie32f).
inline TIEBitmap Grau(TIEPixelFormat f, std::initializer_list<double> values) {
    TIEBitmap b(static_cast<int>(values.size()), 1, f);
    int x = 0;
    for (double v : values) {
        if (f == ie8g)
            b.Row<uint8_t>(0)[x] = static_cast<uint8_t>(v);
        else if (f == ie16g)
            b.Row<uint16_t>(0)[x] = static_cast<uint16_t>(v);
        else
            b.Row<float>(0)[x] = static_cast<float>(v);
        ++x;
    }
    return b;
}

inline void SetRGB(TIEBitmap& b, int x, int y, RGB c) {
    if (b.PixelFormat() == ie24RGB) {
        uint8_t* p = b.ScanLine(y) + 3 * x;
        p[0] = static_cast<uint8_t>(c[2]);
        p[1] = static_cast<uint8_t>(c[1]);
        p[2] = static_cast<uint8_t>(c[0]);
    } else {
        uint16_t* p = b.Row<uint16_t>(y) + 3 * x;
        p[0] = static_cast<uint16_t>(c[0]);
        p[1] = static_cast<uint16_t>(c[1]);
        p[2] = static_cast<uint16_t>(c[2]);
    }
}

inline RGB GetRGB(const TIEBitmap& b, int x, int y) {
    if (b.PixelFormat() == ie24RGB) {
        const uint8_t* p = b.ScanLine(y) + 3 * x;
        return {p[2], p[1], p[0]};
    }
    const uint16_t* p = b.Row<uint16_t>(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// One row of colour pixels (ie24RGB or ie48RGB).
inline TIEBitmap Farbe(TIEPixelFormat f, std::initializer_list<RGB> pixels) {
    TIEBitmap b(static_cast<int>(pixels.size()), 1, f);
    int x = 0;
    for (const RGB& c : pixels) SetRGB(b, x++, 0, c);
    return b;
}

using brivel_test::Wert;  // grey sample (or float) at (x, y)

inline std::vector<double> Zeile(const TIEBitmap& b, int y = 0) {
    std::vector<double> v;
    for (int x = 0; x < b.Width(); ++x) v.push_back(Wert(b, x, y));
    return v;
}

inline std::vector<RGB> FarbZeile(const TIEBitmap& b, int y = 0) {
    std::vector<RGB> v;
    for (int x = 0; x < b.Width(); ++x) v.push_back(GetRGB(b, x, y));
    return v;
}

// Same size, format and bytes.
inline bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
    return brivel_test::BitmapsGleich(a, b);
}

using brivel_test::Kopie;

}  // namespace punkt_test
