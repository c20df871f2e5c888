/*
 * Blends an ie24RGB source into the ie24RGB destination with weights taken from mask values. Drei
 * serves the three-image forms, where one ie16g mask value gives both weights. Vier serves the
 * four-image forms: it checks formats and sizes in a fixed order and returns an error code on the
 * first failure, then calls a rule for each pixel with the source-mask value a and a reference to
 * the destination-mask value b. Each rule picks mean, copy, a weighted mix, or no change for the
 * pixel and may rewrite b, so destinationMask is changed along with destination. Masks are ie16g
 * or ie32f, and success returns 0.
 */
#include "imaging/twoimage/BildZweiMaske.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/twoimage/BildZweiBasis.h"

namespace {

// One ie24RGB pixel pair and the outcomes a rule can choose.
struct Px {
    // s points at three source bytes, d at the three destination bytes, which are written in
    // place.
    const uint8_t* s;
    uint8_t* d;
    void mean() const {
        // Integer mean per channel, rounding down: 100 and 201 give 150.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((d[c] + s[c]) >> 1);
    }
    void copy() const {
        for (int c = 0; c < 3; ++c) d[c] = s[c];
    }
    // floor((d wd + s ws) / (ws + wd)) in float, at most 255; a weight sum of zero or less
    // (or no number) keeps the pixel.
    void mix(float ws, float wd) const {
        // Example: d = 100, s = 200, ws = 3, wd = 1 gives (100 + 600) / 4 = 175.
        const float n = ws + wd;
        if (!(n > 0.0f)) return;
        for (int c = 0; c < 3; ++c)
            d[c] = BildZweiSampleAus<uint8_t>(
                std::floor((static_cast<float>(d[c]) * wd + static_cast<float>(s[c]) * ws) / n));
    }
    // The same in unsigned integers, truncating.
    void imix(uint64_t ws, uint64_t wd) const {
        const uint64_t n = ws + wd;
        if (n == 0) return;
        // Example: s = 200, d = 100, ws = 1, wd = 3 gives (200 + 300) / 4 = 125; a zero sum leaves
        // the pixel unchanged.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * ws + d[c] * wd) / n);
    }
};

// Exact product of mask values rounded to float.
inline float F(double v) { return static_cast<float>(v); }

// Percentage growth capped at 65535: 40000 at 105 gives 42000, and 65000 at 105 gives 68250, which
// becomes 65535.
inline uint16_t Grow(int64_t m, int64_t k) {
    return static_cast<uint16_t>(std::min<int64_t>(65535, m * k / 100));
}
inline uint16_t Sat(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535)); }

// Threshold p x 65535 as an int, floored or truncated.
inline float Schwelle(float p) { return std::clamp(p * 65535.0f, -2.0e9f, 2.0e9f); }
// The clamp keeps the value inside int range. p = 0.1 gives 6553 both ways, but p = -0.1 gives
// -6554 floored and -6553 truncated.
inline int SchwelleFloor(float p) { return static_cast<int>(std::floor(Schwelle(p))); }
inline int SchwelleTrunc(float p) { return static_cast<int>(Schwelle(p)); }

// Common frame of the four-image members: checks in their order, then the rule at every
// pixel. rule(a, b, px) may change the pixel and the destination-mask value b.
template <class M, class Rule>
int Vier(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& sourceMask,
         TIEBitmap& destinationMask, Rule rule, bool exactMaskSize = false) {
    // A float M needs ie32f masks, anything else needs ie16g.
    constexpr TIEPixelFormat maskFormat = std::is_floating_point_v<M> ? ie32f : ie16g;
    if (sourceMask.PixelFormat() != maskFormat) return ERR_QUELLMASKEPIXELFORMATFALSCH;
    if (destinationMask.PixelFormat() != maskFormat) return ERR_ZIELMASKEPIXELFORMATFALSCH;
    if (source.PixelFormat() != ie24RGB) return ERR_QUELLPIXELFORMATFALSCH;
    if (destination.PixelFormat() != ie24RGB) return ERR_ZIELPIXELFORMATFALSCH;
    if (source.Width() != destination.Width() || source.Height() != destination.Height())
        return ERR_DIMENSIONENDIFFERENT;
    const int w = source.Width(), h = source.Height();
    // With exactMaskSize, each mask must match the destination's size exactly; otherwise
    // BildZweiDeckt must accept it for w × h.
    for (const TIEBitmap* m : {&sourceMask, static_cast<const TIEBitmap*>(&destinationMask)}) {
        const bool fits = exactMaskSize ? (m->Width() == destination.Width() &&
                                           m->Height() == destination.Height())
                                        : BildZweiDeckt(*m, w, h);
        if (!fits) return ERR_MASKEDIMENSIONENDIFFERENT;
    }
    // One mask for both roles: the source values are read from a copy.
    TIEBitmap copy;
    const TIEBitmap* sm = &sourceMask;
    // When one bitmap serves as both masks, a is read from a copy taken before the loop, so the
    // rule sees that mask's values as they were before this call.
    if (&sourceMask == &destinationMask) {
        copy.Assign(sourceMask);
        sm = &copy;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        const M* a = sm->Row<M>(y);
        M* b = destinationMask.Row<M>(y);
        // a is passed by value and b by reference, so only the destination mask is written.
        for (int x = 0; x < w; ++x) rule(a[x], b[x], Px{s + 3 * x, d + 3 * x});
        BildFilterProgress(y, h);
    }
    return 0;
}

using U16 = uint16_t;

// Three-image form: the mask's weights for source and destination.
template <class Weights>
int Drei(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& mask, Weights weights) {
    // Checks run in this order, and the first failure decides the error code.
    if (source.PixelFormat() != ie24RGB || destination.PixelFormat() != ie24RGB)
        return ERR_PIXELFORMATFALSCH;
    if (source.Width() != destination.Width() || source.Height() != destination.Height())
        return ERR_DIMENSIONENDIFFERENT;
    if (mask.Width() != destination.Width() || mask.Height() != destination.Height())
        return ERR_MASKEDIMENSIONENDIFFERENT;
    TIEBitmap copy;
    const TIEBitmap* m = &mask;
    // A mask in another format, or one that is the destination itself, is used through an ie16g
    // copy, so pixel writes cannot change the weights still to be read.
    if (mask.PixelFormat() != ie16g || &mask == &destination) {
        copy.Assign(mask);
        if (copy.PixelFormat() != ie16g) copy.SetPixelFormat(ie16g);
        // The conversion has to succeed and the copy has to cover the source size, or
        // ERR_MASKEPIXELFORMATFALSCH is returned.
        if (copy.PixelFormat() != ie16g || !BildZweiDeckt(copy, source.Width(), source.Height()))
            return ERR_MASKEPIXELFORMATFALSCH;
        m = &copy;
    }
    const int w = source.Width(), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        const U16* mv = m->Row<U16>(y);
        for (int x = 0; x < w; ++x) {
            float ws, wd;
            // The weights come from this pixel's mask value only; mix keeps the pixel when their
            // sum is not positive.
            weights(mv[x], ws, wd);
            Px{s + 3 * x, d + 3 * x}.mix(ws, wd);
        }
        BildFilterProgress(y, h);
    }
    return 0;
}

}  // namespace

int BitmapsMittelnMaskeQ2(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& mask) {
    // ws = m², wd = 65535 − m: m = 0 keeps the destination, m = 65535 takes the source, and m =
    // 256 gives 65536 against 65279, close to an even blend.
    return Drei(source, destination, mask, [](U16 m, float& ws, float& wd) {
        ws = F(static_cast<double>(m) * m);
        wd = static_cast<float>(65535 - m);
    });
}

int BitmapsMittelnMaskeZ2(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& mask) {
    // Mirror of Q2: m = 0 takes the source and m = 65535 keeps the destination.
    return Drei(source, destination, mask, [](U16 m, float& ws, float& wd) {
        ws = static_cast<float>(65535 - m);
        wd = F(static_cast<double>(m) * m);
    });
}

int BitmapsMittelnMaskeB00(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        // Both zero would make imix a no-op, so the plain mean is used. Otherwise a = 3000, b =
        // 1000 gives (3s + d) / 4, and b becomes the larger value.
        if (a + b == 0) return p.mean();
        p.imix(a, b);
        b = std::max(a, b);
    });
}

int BitmapsMittelnMaskeA0(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        // The same blend as B00, but b is always set to the source-mask value.
        if (a + b == 0) return p.mean();
        p.imix(a, b);
        b = a;
    });
}

int BitmapsMittelnMaskeA1(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        if (a + b == 0) return p.mean();
        // An empty destination mask takes the source pixel and a unchanged.
        if (b == 0) {
            p.copy();
            b = a;
        } else if (b < a) {
            p.mix(a, b);
            // Example: a = 40000, b = 30000 gives b = 50000, saturated at 65535.
            b = Sat(2 * a - b);
        } else {
            // With b ≥ a the source weight falls as b − a grows: a = 1000, b = 1100 gives about
            // 9.9 against 2100; a = b gives an even blend and leaves b as it was.
            p.mix(F(static_cast<double>(a) / (b - a + 1)), F(b + 10.0 * (b - a)));
            b = Sat(2 * b - a);
        }
    });
}

int BitmapsMittelnMaskeB00_f1(const TIEBitmap& source, TIEBitmap& destination,
                              const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    // Its own checks come before any conversion: mask formats, image size, then mask coverage.
    if (sourceMask.PixelFormat() != ie32f) return ERR_QUELLMASKEPIXELFORMATFALSCH;
    if (destinationMask.PixelFormat() != ie32f) return ERR_ZIELMASKEPIXELFORMATFALSCH;
    if (source.Width() != destination.Width() || source.Height() != destination.Height())
        return ERR_DIMENSIONENDIFFERENT;
    if (!BildZweiDeckt(sourceMask, source.Width(), source.Height()) ||
        !BildZweiDeckt(destinationMask, source.Width(), source.Height()))
        return ERR_MASKEDIMENSIONENDIFFERENT;
    // Other image formats are worked on as ie24RGB: a copy of the source, the destination itself.
    TIEBitmap copy;
    const TIEBitmap* src = &source;
    // A non-ie24RGB source is converted in a copy, while the destination itself is converted, so
    // the caller's destination can change format.
    if (source.PixelFormat() != ie24RGB) {
        copy.Assign(source);
        copy.SetPixelFormat(ie24RGB);
        src = &copy;
    }
    if (destination.PixelFormat() != ie24RGB) destination.SetPixelFormat(ie24RGB);
    return Vier<float>(*src, destination, sourceMask, destinationMask, [](float a, float& b, Px p) {
        const float ws = 96.0f * a * a, wd = 104.0f * b * b;
        if (ws + wd > 0.0f) {
            p.mix(ws, wd);
            // b grows from both values and is capped at 1: a = b = 0.5 gives min(1, 0.15 + 0.55) ×
            // 1.02 = 0.714.
            b = static_cast<float>(std::min(1.0, std::min(1.0, 0.3 * static_cast<double>(a) + 1.1 * static_cast<double>(b)) * 1.02));
        } else {
            p.mean();
            // Zero weights on both sides give the mean, and b still grows by 2%, capped at 1.
            b = static_cast<float>(std::min(1.0, 1.02 * static_cast<double>(b)));
        }
    });
}

int BitmapsMittelnMaskeB00_f2(const TIEBitmap& source, TIEBitmap& destination,
                              const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<float>(source, destination, sourceMask, destinationMask,
                       [](float a, float& b, Px p) {
                           float wd = static_cast<float>(1.04 * static_cast<double>(b * b));
                           const float ws = static_cast<float>(0.96 * static_cast<double>(a * a));
                           // When the destination outweighs the source, its weight is scaled up
                           // again by (wd − ws + 1); a = 0, b = 1 gives wd = 1.04 × 2.04 = 2.1216.
                           if (wd > ws) wd = wd * (wd - ws + 1.0f);
                           if (ws + wd > 0.0f) {
                               p.mix(ws, wd);
                               b = static_cast<float>(std::min(1.0, static_cast<double>(b) + 0.3 * static_cast<double>(a)));
                           } else {
                               // With zero weights the mean is written and b is left unchanged.
                               p.mean();
                           }
                       });
}

int BitmapsMittelnMaskeB01(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p) {
    const int t = SchwelleFloor(p);
    return Vier<U16>(source, destination, sourceMask, destinationMask, [t](U16 a, U16& b, Px px) {
        // e is how far the mask difference exceeds the threshold; at or below it the pixel becomes
        // the mean.
        const double e = std::abs(a - b) - static_cast<double>(t);
        if (e <= 0) return px.mean();
        if (a > b) {
            // The side with the larger mask gets e times its value. With t = 6553, a = 20000 and b
            // = 10000, e = 3447 and ws ≈ 6.9e7 against 10001, so the source almost replaces the
            // pixel and b becomes a.
            px.mix(F(e * a + 1), static_cast<float>(b + 1));
            b = a;
        } else {
            px.mix(static_cast<float>(a + 1), F(e * b + 1));
        }
    });
}

int BitmapsMittelnMaskeB02(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p) {
    const int t = SchwelleFloor(p);
    return Vier<U16>(source, destination, sourceMask, destinationMask, [t](U16 a, U16& b, Px px) {
        const double e = std::abs(a - b) - static_cast<double>(t);
        // Unlike B01, a difference at or below the threshold leaves the pixel and b unchanged.
        if (e <= 0) return;
        if (a > b) {
            // The weight of the larger side grows with e², independent of the mask value itself.
            px.mix(F(e * e + 1), static_cast<float>(b + 1));
            b = a;
        } else {
            px.mix(static_cast<float>(a + 1), F(e * e + 1));
        }
    });
}

int BitmapsMittelnMaskeB03(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        const double dd = std::abs(a - b);
        if (b == 0 || a == b) {
            // An empty or equal destination mask takes five sixths of the source, truncated: s =
            // 240, d = 0 gives 200; b becomes a.
            for (int c = 0; c < 3; ++c) p.d[c] = static_cast<uint8_t>((5 * p.s[c] + p.d[c]) / 6);
            b = a;
        } else if (a > b) {
            // The larger side weighs dd² + 1 against the other mask value + 1; b changes only when
            // the source mask is larger.
            p.mix(F(dd * dd + 1), static_cast<float>(b + 1));
            b = a;
        } else {
            p.mix(static_cast<float>(a + 1), F(dd * dd + 1));
        }
    });
}

int BitmapsMittelnMaskeB04(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p) {
    const int t = SchwelleFloor(p);
    return Vier<U16>(source, destination, sourceMask, destinationMask, [t](U16 a, U16& b, Px px) {
        const double e = std::abs(a - b) - static_cast<double>(t);
        if (e <= 0) return;
        if (a > b) {
            // Like B01, except the destination weight is multiplied by 17 on both sides and small
            // differences leave the pixel unchanged.
            px.mix(F(e * a + 1), static_cast<float>(17 * b + 1));
            b = a;
        } else {
            px.mix(static_cast<float>(a + 1), F(17.0 * b * e + 1));
        }
    });
}

int BitmapsMittelnMaskeB05(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        const double dd = std::abs(a - b);
        // Equal masks, including both zero, give the mean.
        if (a + b == 0 || a == b) return p.mean();
        if (b > a) {
            p.mix(a, F(dd * b));
            // The destination mask grows by 0.1%, truncated, so 50000 becomes 50050 while any
            // value below 1000 stays the same.
            b = Sat(static_cast<int64_t>(b) * 1001 / 1000);
        } else {
            p.mix(F(dd * a), b);
            b = a;
        }
    });
}

int BitmapsMittelnMaskeB12(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, int k) {
    // k x k is a divisor.
    if (k < 1 || k > 46340) return ERR_FILTERARRAYDIMENSIONFALSCH;
    // k at most 46340 keeps k² below 2^31.
    const int64_t kk = static_cast<int64_t>(k) * k;
    return Vier<U16>(source, destination, sourceMask, destinationMask, [kk](U16 a, U16& b, Px p) {
        // A full destination mask locks the pixel and the mask.
        if (b == 65535) return;
        if (a == b) return p.mean();
        // A zero source mask leaves the pixel and raises b by 5%.
        if (a == 0) {
            b = Grow(b, 105);
            return;
        }
        if (b == 0) {
            p.copy();
            // b becomes a² saturated, so any a of 256 or more gives 65535.
            b = Sat(static_cast<int64_t>(a) * a);
            return;
        }
        const int64_t dd = std::abs(a - b);
        // g = 1 + floor(dd / k²). Example: k = 3, a = 900, b = 100 gives dd = 800 and g = 89.
        const int64_t g = (dd + kk) / kk;
        if (b > a) {
            p.mix(F(static_cast<double>(a) * a), F(static_cast<double>(dd) * b * b));
            b = Sat(g * b);
        } else {
            p.mix(F(static_cast<double>(dd) * a * a), F(static_cast<double>(b) * b));
            // With the numbers above, b becomes 89 × 900 / 90 = 890.
            b = Sat(g * a / 90);
        }
    });
}

int BitmapsMittelnMaskeB13(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        const double dd = std::abs(a - b);
        if (a == b) return p.mean();
        if (b > a) {
            // When b > a the weights are a² against dd × b², and b is left as it is.
            p.mix(F(static_cast<double>(a) * a), F(dd * b * b));
        } else {
            p.mix(F(dd * a * a), F(static_cast<double>(b) * b));
            b = a;
        }
    });
}

int BitmapsMittelnMaskeB14(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        if (a == b) return p.mean();
        if (a == 0) {
            // A zero source mask leaves the pixel and raises b by 1%.
            b = Grow(b, 101);
            return;
        }
        if (b == 0) {
            p.copy();
            b = Grow(a, 101);
            return;
        }
        const int dd = std::abs(a - b);
        // A difference up to 4999 blends 1 : 5 toward the larger mask.
        if (dd <= 4999) {
            if (b > a) {
                p.mix(a, 5.0f * b);
            } else {
                p.mix(5.0f * a, b);
                b = a;
            }
            return;
        }
        // The growth percentage rises with the difference and is capped at 105: dd = 5625 gives
        // trunc(25 + 76.43) = 101, and dd = 8100 gives 105.
        const int hk = std::min(
            105, static_cast<int>(std::sqrt(static_cast<double>(dd)) / 3 + 76.42977396044841));
        if (b > a) {
            p.mix(F(static_cast<double>(a) * a), F(static_cast<double>(dd) * b * b));
            b = Grow(b, hk);
        } else {
            p.mix(F(static_cast<double>(dd) * a * a), F(static_cast<double>(b) * b));
            b = Grow(a, hk);
        }
    });
}

int BitmapsMittelnMaskeB15(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p) {
    const int t = SchwelleTrunc(p);
    return Vier<U16>(source, destination, sourceMask, destinationMask, [t](U16 a, U16& b, Px px) {
        // A full destination mask locks the pixel and the mask.
        if (b == 65535) return;
        // When the sum is at most the threshold, the pixel becomes the mean and b becomes floor((a
        // + b) / 2).
        if (a + b <= t) {
            px.mean();
            b = static_cast<U16>((a + b) >> 1);
            return;
        }
        if (b == 0) {
            px.copy();
            b = a;
            return;
        }
        const int dd = std::abs(a - b);
        // Masks differing by 0 or 1 give the mean with b unchanged, so both later branches see a
        // difference of at least 2.
        if (dd < 2) return px.mean();
        // Example: a = 10, b = 4 gives dd = 6, grow = 2 and b = 20.
        const int64_t grow = std::max(1, dd / 3);
        if (b >= a + 2) {
            px.mix(F(static_cast<double>(a) * a), F(static_cast<double>(dd) * b * b));
            b = Sat(grow * b);
        } else {
            px.mix(F(static_cast<double>(dd) * a * a), F(static_cast<double>(b) * b));
            b = Sat(grow * a);
        }
    });
}

int BitmapsMittelnMaskeB20(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask,
                           const std::vector<float>& table) {
    // Read at every mask value.
    if (table.size() < 65536) return ERR_FILTERARRAYDIMENSIONFALSCH;
    // u is the table after filter1Transformyf with these arguments, and is read at a and at b.
    const std::vector<float> u = filter1Transformyf(table, 10.0f, table[65535] / 1000.0f);
    // Weights are clamped to ±1e12 before conversion, so the int64 cast and the weighted sums
    // below stay in range.
    auto ganz = [](float v) { return static_cast<int64_t>(std::clamp(v, -1.0e12f, 1.0e12f)); };
    return Vier<U16>(source, destination, sourceMask, destinationMask, [&](U16 a, U16& b, Px p) {
        const int64_t wa = ganz(u[a]), wb = ganz(u[b]);
        // A smaller source weight leaves both the pixel and b unchanged.
        if (wa < wb) return;
        b = a;
        const int64_t n = wa + wb;
        // b has already been set to a here, even when the weight sum then leaves the pixel
        // unchanged.
        if (n <= 0) return;
        for (int c = 0; c < 3; ++c)
            p.d[c] =
                static_cast<uint8_t>(std::clamp<int64_t>((p.s[c] * wa + p.d[c] * wb) / n, 0, 255));
    });
}

int BitmapsMittelnMaskeB21(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask,
                           const std::vector<float>& table) {
    if (table.size() < 65536) return ERR_FILTERARRAYDIMENSIONFALSCH;
    return Vier<U16>(source, destination, sourceMask, destinationMask, [&](U16 a, U16& b, Px p) {
        const float ws = table[a], wd = table[b];
        // Only an exact zero sum gives the mean; a negative or NaN sum reaches mix, which keeps
        // the pixel.
        if (ws + wd == 0.0f) return p.mean();
        p.mix(ws, wd);
        b = std::max(a, b);
    });
}

int BitmapsMittelnMaskeB22(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        // The weights are v² − 8000, floored at 0, so mask values of 89 or less count 0: a = 200,
        // b = 50 gives 32000 against 0, so the pixel becomes the source.
        if (a > 100 || b > 100)
            p.mix(F(std::max(0.0, static_cast<double>(a) * a - 8000)),
                  F(std::max(0.0, static_cast<double>(b) * b - 8000)));
        else
            p.mean();
        if (a > b) b = a;
    });
}

int BitmapsMittelnMaskeB23(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask,
                           const std::vector<float>& sourceTable,
                           const std::vector<float>& destinationTable) {
    if (sourceTable.size() < 65536 || destinationTable.size() < 65536)
        return ERR_FILTERARRAYDIMENSIONFALSCH;
    return Vier<U16>(source, destination, sourceMask, destinationMask, [&](U16 a, U16& b, Px p) {
        const float ws = sourceTable[a], wd = destinationTable[b];
        // A sum that is not positive, NaN included, gives the mean.
        if (!(ws + wd > 0.0f)) return p.mean();
        p.mix(ws, wd);
        if (a > b) b = a;
    });
}

int BitmapsMittelnMaskeB24(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask,
                           const std::vector<float>&) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        // The table is not read; a source mask at least as large as b takes the source pixel.
        if (b <= a) p.copy();
        b = std::max(a, b);
    });
}

int BitmapsMittelnMaskeB25(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        // A lead of 16385 or more takes the source outright.
        if (a - b >= 16385) {
            p.copy();
            b = a;
            return;
        }
        float ws = F(static_cast<double>(a) * a), wd = F(static_cast<double>(b) * b);
        if (ws + wd == 0.0f) return p.mean();
        // The larger side's squared weight is multiplied by the difference.
        if (a < b) wd = F(static_cast<double>(wd) * (b - a));
        if (a > b) ws = F(static_cast<double>(ws) * (a - b));
        p.mix(ws, wd);
        // b becomes the weight-averaged mask value: a = 300, b = 100 gives ws = 1.8e7, wd = 1e4,
        // and b = 299.
        b = static_cast<U16>(std::clamp((ws * a + wd * b) / (ws + wd), 0.0f, 65535.0f));
    });
}

int BitmapsMittelnMaskeB26(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        const double dd = std::abs(a - b);
        // Equal masks take the else branch, and a = b = 1000 gives 1001 against 1, so the pixel
        // moves almost fully to the source.
        if (a > b) {
            p.mix(F(dd * dd + 1), static_cast<float>(b + 1));
            b = a;
        } else {
            p.mix(static_cast<float>(a + 1), F(dd * dd + 1));
        }
    });
}

int BitmapsMittelnMaskeB27(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(source, destination, sourceMask, destinationMask, [](U16 a, U16& b, Px p) {
        // e wraps in 16 bits, so a of 65531 or more gives e from 0 to 4.
        const U16 e = static_cast<U16>(a + 5);
        const int g = e - b;
        // A gap below −50000, as after such a wrap, leaves the pixel and b unchanged.
        if (g < -50000) return;
        const double gg = static_cast<double>(g) * g;
        // Example: a = b = 100 gives e = 105 and g = 5, so the weights are 26 against 101 and b
        // becomes 105.
        if (g > 0) {
            p.mix(F(gg + 1), static_cast<float>(b + 1));
            b = e;
        } else {
            p.mix(static_cast<float>(e + 1), F(gg + 1));
        }
    });
}

int BitmapsMittelnMaskeC0(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask) {
    return Vier<U16>(
        source, destination, sourceMask, destinationMask,
        [](U16 a, U16& b, Px p) {
            // This is the only rule that asks Vier for masks exactly the destination's size.
            if (b < a) {
                p.copy();
                b = a;
            }
        },
        true);
}

int BitmapsMittelnMaskeC1(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p) {
    const int t = SchwelleTrunc(p);
    return Vier<U16>(source, destination, sourceMask, destinationMask, [t](U16 a, U16& b, Px px) {
        // Within the threshold, a larger b weighs b − a; otherwise the destination weighs 1.
        // Example: a = 1000, b = 1200 gives 1000 against 200, a 5 : 1 blend toward the source.
        if (a == 0 && b == 0) return px.mean();
        const int dd = std::abs(a - b);
        if (dd <= t) {
            px.imix(a, b > a ? b - a : 1);
            b = std::max(a, b);
        } else if (a > b) {
            px.copy();
            b = a;
        }
    });
}

int BitmapsMittelnMaskeD0(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p) {
    const int t = SchwelleTrunc(p);
    return Vier<U16>(source, destination, sourceMask, destinationMask, [t](U16 a, U16& b, Px px) {
        // A source mask above the threshold copies the pixel and sets b to 65535, and after that
        // only another source above the threshold can change the pixel.
        if (a > t) {
            px.copy();
            b = 65535;
        } else if (b != 65535) {
            // Weights are at least 1, so both zero still give an even blend.
            px.imix(std::max<U16>(a, 1), std::max<U16>(b, 1));
            b = std::max(a, b);
        }
    });
}

int BitmapsMittelnMaskeD1(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p) {
    const int t = SchwelleTrunc(p);
    return Vier<U16>(source, destination, sourceMask, destinationMask, [t](U16 a, U16& b, Px px) {
        if (a <= t) {
            px.imix(std::max<U16>(a, 1), std::max<U16>(b, 1));
            b = std::max(a, b);
        } else if (b < a) {
            px.copy();
            // Copy, and b becomes 1.2 × a capped at 65535; a source above the threshold but not
            // above b gives the mean with b unchanged.
            b = Grow(a, 120);
        } else {
            px.mean();
        }
    });
}

int BitmapsMittelnMaskeD2(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p) {
    const int t = SchwelleTrunc(p);
    return Vier<U16>(source, destination, sourceMask, destinationMask, [t](U16 a, U16& b, Px px) {
        // A full destination mask locks the pixel and the mask.
        if (b == 65535) return;
        // Above the threshold a larger source copies and b becomes 1.1 × a; otherwise the pixel
        // stays and b grows by 10%.
        if (a > t) {
            if (b < a) {
                px.copy();
                b = Grow(a, 110);
            } else {
                b = Grow(b, 110);
            }
        } else if (b < t) {
            px.mean();
            b = static_cast<U16>((a + b) >> 1);
        } else {
            b = Grow(b, 105);
        }
    });
}
