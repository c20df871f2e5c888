/*
 * Adds 8-bit RGB images into a 16-bit-per-channel running sum, either as they are or weighted by a
 * factor, by tables indexed by each pixel's brightness, or by focus and used planes. Each public
 * form checks sizes and formats through Pruefen and the tables through TabellePruefen, and only
 * then writes. Schleife walks the rows and hands each pixel and its brightness to a lambda, and
 * AddierePixel adds that lambda's addend channel by channel. Addiere then saturates each channel
 * to 0..65535. The used plane is state shared across calls: it holds the weight already added at
 * each pixel, so repeated calls add only the increase.
 */
#include "imaging/twoimage/BildZweiAkku.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"

namespace {

// Size and format checks in their fixed order; planes in argument order (focus, then used).
int Pruefen(const TIEBitmap& source, const TIEBitmap& sum, const TIEBitmap* focus,
            const TIEBitmap* used) {
    // All size checks run before any format check, so a plane that has both the wrong size and the
    // wrong format reports ERR_DIMENSIONENDIFFERENT.
    if (source.Height() != sum.Height() || source.Width() != sum.Width())
        return ERR_DIMENSIONENDIFFERENT;
    for (const TIEBitmap* plane : {focus, used})
        if (plane && (plane->Height() != source.Height() || plane->Width() != source.Width()))
            return ERR_DIMENSIONENDIFFERENT;
    if (source.PixelFormat() != ie24RGB) return ERR_PIXELFORMATFALSCH;
    if (sum.PixelFormat() != ie48RGB) return ERR_PIXELFORMATFALSCH;
    // The used plane's format is tested before the focus plane's, the reverse of the size loop's
    // order.
    if (used && used->PixelFormat() != ie32f) return ERR_PIXELFORMATFALSCH;
    if (focus && focus->PixelFormat() != ie32f) return ERR_PIXELFORMATFALSCH;
    return 0;
}

// Tables are read at brightness 0..255.
int TabellePruefen(const std::vector<float>& table) {
    return table.size() < 256 ? ERR_FILTERARRAYDIMENSIONFALSCH : 0;
}

// sum := clamp(sum + a, 0, 65535); a may be any float-derived int.
inline uint16_t Addiere(uint16_t sum, int64_t a) {
    // The sum is widened to 64 bits first so a negative or large addend cannot wrap; e.g. 65000 +
    // 1000 gives 65535 and 10 + (-20) gives 0.
    const int64_t v = static_cast<int64_t>(sum) + a;
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

// A float addend converted to an integer; values beyond any sum saturate, NaN adds nothing.
inline int64_t Ganz(float v) {
    // Only NaN compares unequal to itself.
    if (!(v == v)) return 0;
    // Clamping before the cast keeps the conversion defined for huge or infinite values. Any
    // magnitude past 131072 saturates the sum the same way, so the clamp leaves results unchanged.
    return static_cast<int64_t>(std::clamp(v, -131072.0f, 131072.0f));
}

// Runs pixel(x, y, s, sumPixel, brightness) over every pixel; s is B, G, R bytes, the sum
// pixel R, G, B words.
template <class Pixel>
int Schleife(const TIEBitmap& source, TIEBitmap& sum, Pixel pixel) {
    const int w = source.Width(), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint16_t* d = sum.Row<uint16_t>(y);
        // Helligkeit takes R, G, B, so the B, G, R bytes are passed reversed.
        for (int x = 0; x < w; ++x, s += 3, d += 3) pixel(x, y, s, d, Helligkeit(s[2], s[1], s[0]));
        BildFilterProgress(y, h, 200);
    }
    // Every row is always processed, so the result is always 0.
    return 0;
}

// Adds addend(channel byte) to the three channels, matched by colour.
template <class Addend>
inline void AddierePixel(const uint8_t* s, uint16_t* d, Addend addend) {
    // Sum channel 0 is red and takes source byte 2; blue is the reverse.
    d[0] = Addiere(d[0], addend(s[2]));
    d[1] = Addiere(d[1], addend(s[1]));
    d[2] = Addiere(d[2], addend(s[0]));
}

float TabellenMax(const std::vector<float>& table) {
    // Starting at 0 means a table with no positive entry gives a maximum of 0, so the focus term
    // then drops out.
    float m = 0.0f;
    for (float v : table) m = std::max(m, v);
    return m;
}

}  // namespace

int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum) {
    if (int e = Pruefen(source, sum, nullptr, nullptr)) return e;
    const int w = source.Width(), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint16_t* d = sum.Row<uint16_t>(y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            // Each total is at most 65535 + 255 in unsigned arithmetic, so a single comparison is
            // enough to saturate it.
            const unsigned r = d[0] + s[2u], g = d[1] + s[1u], b = d[2] + s[0u];
            d[0] = static_cast<uint16_t>(r > 65535u ? 65535u : r);
            d[1] = static_cast<uint16_t>(g > 65535u ? 65535u : g);
            d[2] = static_cast<uint16_t>(b > 65535u ? 65535u : b);
        }
        BildFilterProgress(y, h, 200);
    }
    return 0;
}

int BitmapsAdd24zu48Faktor(const TIEBitmap& source, TIEBitmap& sum, float factor) {
    if (int e = Pruefen(source, sum, nullptr, nullptr)) return e;
    return Schleife(source, sum, [factor](int, int, const uint8_t* s, uint16_t* d, int) {
        // The product is truncated toward zero, not floored. A factor of 0.75 on byte 200 adds
        // 150, and a negative factor subtracts.
        AddierePixel(s, d, [factor](uint8_t v) { return Ganz(static_cast<float>(v) * factor); });
    });
}

int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum, const std::vector<float>& table) {
    if (int e = Pruefen(source, sum, nullptr, nullptr)) return e;
    if (int e = TabellePruefen(table)) return e;
    return Schleife(source, sum, [&table](int, int, const uint8_t* s, uint16_t* d, int i) {
        // One weight per pixel, chosen by brightness 0..255, scales all three channels alike. E.g.
        // weight 0.5 on byte 101 adds floor(50.5) = 50.
        const float w = table[i];
        AddierePixel(s, d, [w](uint8_t v) { return Ganz(std::floor(static_cast<float>(v) * w)); });
    });
}

int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum, const std::vector<float>& table,
                     const std::vector<float>& offsetTable) {
    if (int e = Pruefen(source, sum, nullptr, nullptr)) return e;
    if (int e = TabellePruefen(table)) return e;
    if (int e = TabellePruefen(offsetTable)) return e;
    return Schleife(source, sum, [&](int, int, const uint8_t* s, uint16_t* d, int i) {
        const float w = table[i];
        // The offset is per pixel, scaled by 128 and floored, then added to each channel after the
        // weighted byte. An offset entry of 0.25 adds 32.
        const int64_t offset = Ganz(std::floor(offsetTable[i] * 128.0f));
        AddierePixel(s, d, [w, offset](uint8_t v) {
            return Ganz(std::floor(static_cast<float>(v) * w)) + offset;
        });
    });
}

int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum, TIEBitmap& usedPlane,
                     const std::vector<float>& table) {
    if (int e = Pruefen(source, sum, nullptr, &usedPlane)) return e;
    if (int e = TabellePruefen(table)) return e;
    return Schleife(source, sum, [&](int x, int y, const uint8_t* s, uint16_t* d, int i) {
        // A reference into the used plane, so the new weight is written back into the caller's
        // bitmap.
        float& z = usedPlane.Row<float>(y)[x];
        const float t = table[i];
        const float delta = t - z;
        // A non-positive or NaN rise adds nothing and leaves the used plane as it was. This means
        // a weight can only grow.
        if (!(delta > 0.0f)) return;
        AddierePixel(
            s, d, [delta](uint8_t v) { return Ganz(std::floor(static_cast<float>(v) * delta)); });
        // The plane is updated after the sum. E.g. z = 0.5 and t = 1.0 give delta 0.5, byte 200
        // adds 100, and z becomes 1.0.
        z = t;
    });
}

int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum, const TIEBitmap& focusPlane,
                     TIEBitmap& usedPlane, const std::vector<float>& table) {
    if (int e = Pruefen(source, sum, &focusPlane, &usedPlane)) return e;
    if (int e = TabellePruefen(table)) return e;
    const float m = TabellenMax(table);
    return Schleife(source, sum, [&](int x, int y, const uint8_t* s, uint16_t* d, int i) {
        float& z = usedPlane.Row<float>(y)[x];
        const float f = focusPlane.Row<float>(y)[x];
        // The blend averages a third of the focus scaled by the table maximum with the table
        // weight. E.g. m = 2, focus 0.75 and table 1 give (0.5 + 1) / 2 = 0.75.
        const float t = (f * m / 3.0f + table[i]) * 0.5f;
        const float delta = t - z;
        if (!(delta > 0.0f)) return;
        // Here the product is truncated rather than floored. With z = 0.25 and t = 0.75, byte 100
        // adds 50.
        AddierePixel(s, d, [delta](uint8_t v) { return Ganz(static_cast<float>(v) * delta); });
        // The used plane records the plain table weight, not the blended t, so the next call's
        // rise is measured against table[i].
        z = table[i];
    });
}

int BitmapsAdd24zu48Fokus(const TIEBitmap& source, TIEBitmap& sum, const TIEBitmap& focusPlane,
                          const std::vector<float>& table) {
    if (int e = Pruefen(source, sum, &focusPlane, nullptr)) return e;
    if (int e = TabellePruefen(table)) return e;
    const float m = TabellenMax(table);
    return Schleife(source, sum, [&](int x, int y, const uint8_t* s, uint16_t* d, int i) {
        // The focus adds up to m on top of the table weight. E.g. focus 0.5, m = 2 and table 1
        // give t = 2, so byte 100 adds 200.
        const float t = focusPlane.Row<float>(y)[x] * m + table[i];
        // A non-positive or NaN total skips the pixel. Negative weights therefore never subtract
        // here.
        if (!(t > 0.0f)) return;
        AddierePixel(s, d, [t](uint8_t v) { return Ganz(std::floor(static_cast<float>(v) * t)); });
    });
}
