// Pairwise merges of one image into a running result.
#include "focus/PaarMitteln.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/point/BildRaender.h"
#include "imaging/point/PunktBasis.h"

namespace {

// Width of the mirrored border on the copies used for sharpness. Schaerfe reaches one pixel and
// one row beyond the centre, and the border supplies those at the image edges.
constexpr int kRand = 5;

bool GleicheGroesse(const TIEBitmap& a, const TIEBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// Row-wise walk over A and B of one format: fn(a, b) for every sample.
template <class Tag, class Fn>
void JedesSample(const TIEBitmap& A, TIEBitmap& B, Fn&& fn) {
    using S = typename Tag::Sample;
    // n counts samples, not pixels, so fn sees each channel of a pixel separately.
    const int n = A.Width() * Tag::Traits::channels;
    // Only A's size is walked. Every caller checks first that B has the same size and format.
    for (int y = 0; y < A.Height(); ++y) {
        const S* a = A.template Row<S>(y);
        S* b = B.template Row<S>(y);
        for (int i = 0; i < n; ++i) b[i] = fn(a[i], b[i]);
    }
}

// B = f(a, b) computed in float; integer formats store it truncated.
template <class Fn>
void MittelnFloat(const TIEBitmap& A, TIEBitmap& B, Fn&& f) {
    DispatchWorkFormat(A.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        JedesSample<Tag>(A, B, [&](S a, S b) {
            const float v = f(static_cast<float>(a), static_cast<float>(b));
            // Float formats keep v as computed. Integer formats are limited to 0 .. maxValue
            // before storing.
            if constexpr (std::is_floating_point_v<S>)
                return v;
            else
                return static_cast<S>(punkt::ClampTrunc(v, 0, Tag::Traits::maxValue));
        });
    });
}

// Sharpness of the pixel at column x of the middle row of three ie24RGB rows.
inline int Schaerfe(const uint8_t* oben, const uint8_t* mitte, const uint8_t* unten, int x) {
    // Byte offset of pixel x in a 24-bit row. The ±3 offsets below reach the left and right
    // neighbours.
    const int c = 3 * x;
    int q = 0;
    for (int k = 0; k < 3; ++k) {
        const int m = mitte[c + k];
        const int n[8] = {oben[c - 3 + k],  oben[c + k],      oben[c + 3 + k], mitte[c - 3 + k],
                          mitte[c + 3 + k], unten[c - 3 + k], unten[c + k],    unten[c + 3 + k]};
        // Example: a centre of 100 with all eight neighbours at 90 in each channel gives 3 × 8 ×
        // 100 = 2400. The maximum is 3 × 8 × 255² = 1,560,600, which fits in int.
        for (int v : n) q += (m - v) * (m - v);
    }
    return q;
}

// fn(a, b, qa, qb) for every pixel of B (row pointers to ie24RGB pixels); QB is read from a
// bordered copy of B only when asked for.
template <class Fn>
void MitSchaerfe(const TIEBitmap& A, TIEBitmap& B, bool mitB, Fn&& fn) {
    TIEBitmap K;
    // Sharpness is read from this bordered copy, so pixel (x, y) of A sits at (x + kRand, y +
    // kRand) in K.
    BitmapAddSpiegelRand(A, K, kRand);
    TIEBitmap L;
    // L is built only when qb is needed; otherwise qb is 0. Because L is taken before the loop,
    // writes to B do not change later qb values.
    if (mitB) BitmapAddSpiegelRand(B, L, kRand);
    for (int y = 0; y < B.Height(); ++y) {
        const int r = y + kRand;
        const uint8_t* a = A.Row<uint8_t>(y);
        uint8_t* b = B.Row<uint8_t>(y);
        for (int x = 0; x < B.Width(); ++x) {
            const int xr = x + kRand;
            const int qa =
                Schaerfe(K.Row<uint8_t>(r - 1), K.Row<uint8_t>(r), K.Row<uint8_t>(r + 1), xr);
            const int qb =
                mitB ? Schaerfe(L.Row<uint8_t>(r - 1), L.Row<uint8_t>(r), L.Row<uint8_t>(r + 1), xr)
                     : 0;
            // fn gets pointers into the real A and B, not the copies, so its writes land in B
            // directly.
            fn(a + 3 * x, b + 3 * x, qa, qb);
        }
    }
}

// The order of these tests decides which error code is returned when several checks fail.
int PruefeMasken(const TIEBitmap& A, const TIEBitmap& B, const TIEBitmap& mA, const TIEBitmap& mB) {
    if (mA.PixelFormat() != ie16g) return ERR_QUELLMASKEPIXELFORMATFALSCH;
    if (mB.PixelFormat() != ie16g) return ERR_ZIELMASKEPIXELFORMATFALSCH;
    if (A.PixelFormat() != ie24RGB) return ERR_QUELLPIXELFORMATFALSCH;
    if (B.PixelFormat() != ie24RGB) return ERR_ZIELPIXELFORMATFALSCH;
    if (!GleicheGroesse(A, B)) return ERR_DIMENSIONENDIFFERENT;
    if (!GleicheGroesse(mA, A) || !GleicheGroesse(mB, A)) return ERR_MASKEDIMENSIONENDIFFERENT;
    return 0;
}

// A table weight taken to an int that cannot overflow the weighted sums.
inline int64_t Gewicht(float v) {
    constexpr float grenze = 1.0e9f;
    // NaN fails this comparison and maps to the lower bound. The bounds keep a * 255 + b * 255 far
    // inside int64.
    if (!(v > -grenze)) return static_cast<int64_t>(-grenze);
    if (v > grenze) return static_cast<int64_t>(grenze);
    return static_cast<int64_t>(v);
}

}  // namespace

int BFMitteln00(const TIEBitmap& A, TIEBitmap& B) {
    // Unlike the other merges, size is tested before format here.
    if (A.Height() != B.Height() || A.Width() != B.Width()) return ERR_DIMENSIONENDIFFERENT;
    if (A.PixelFormat() != B.PixelFormat()) return ERR_PIXELFORMATDIFFERENT;
    DispatchWorkFormat(A.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        JedesSample<Tag>(A, B, [](S a, S b) {
            if constexpr (std::is_floating_point_v<S>)
                return static_cast<S>((a + b) * 0.5f);
            else
                return static_cast<S>((static_cast<int>(a) + static_cast<int>(b)) >> 1);
        });
    });
    return 0;
}

int BFMitteln00Zf(const TIEBitmap& A, TIEBitmap& B, float z) {
    if (A.PixelFormat() != B.PixelFormat()) return ERR_PIXELFORMATDIFFERENT;
    if (!GleicheGroesse(A, B)) return ERR_DIMENSIONENDIFFERENT;
    // Negative or NaN z counts as 0, so n >= 1 and the division is always defined. z = 0 copies A,
    // and z = 3 gives (3 B + A) / 4.
    const float zf = z > 0.0f ? z : 0.0f;
    const float n = 1.0f + zf;
    MittelnFloat(A, B, [zf, n](float a, float b) { return (b * zf + a) / n; });
    return 0;
}

int BFMitteln00Qf(const TIEBitmap& A, TIEBitmap& B, float q) {
    if (A.PixelFormat() != B.PixelFormat()) return ERR_PIXELFORMATDIFFERENT;
    if (!GleicheGroesse(A, B)) return ERR_DIMENSIONENDIFFERENT;
    // Same guard as the running mean, but the weight is on A: q = 1 gives a plain float average.
    const float qf = q > 0.0f ? q : 0.0f;
    const float n = 1.0f + qf;
    MittelnFloat(A, B, [qf, n](float a, float b) { return (b + a * qf) / n; });
    return 0;
}

int BFMitteln10(const TIEBitmap& A, TIEBitmap& B) {
    if (A.PixelFormat() != B.PixelFormat()) return ERR_PIXELFORMATDIFFERENT;
    if (!GleicheGroesse(A, B)) return ERR_DIMENSIONENDIFFERENT;
    // Other formats and empty images return 0 only after the format and size checks have passed,
    // and B is left unchanged.
    if (A.PixelFormat() != ie24RGB || A.IsEmpty()) return 0;
    MitSchaerfe(A, B, false, [](const uint8_t* a, uint8_t* b, int qa, int) {
        // Integer division: qa below 10 gives N = 0 and keeps B. Example: qa = 2400 gives N = 240
        // and B = (10 B + 240 A) / 250.
        const float N = static_cast<float>(qa / 10);
        for (int k = 0; k < 3; ++k)
            b[k] = static_cast<uint8_t>((10.0f * b[k] + N * a[k]) / (N + 10.0f));
    });
    return 0;
}

int BFMitteln15(const TIEBitmap& A, TIEBitmap& B) {
    if (A.PixelFormat() != B.PixelFormat()) return ERR_PIXELFORMATDIFFERENT;
    if (!GleicheGroesse(A, B)) return ERR_DIMENSIONENDIFFERENT;
    if (A.PixelFormat() != ie24RGB || A.IsEmpty()) return 0;
    MitSchaerfe(A, B, true, [](const uint8_t* a, uint8_t* b, int qai, int qbi) {
        const float qa = static_cast<float>(qai), qb = static_cast<float>(qbi);
        // Example: qa = 100 and qb = 300 give k = 20, wB = 6000 and wA = 100, so B dominates.
        // Equal Q gives k = 0, so wA = 0 and B is kept.
        const float k = std::fabs(qb - qa) / 10.0f;
        const float wB = qa < qb ? k * qb : qb;
        const float wA = qa < qb ? qa : k * qa;
        // Both sharpness values 0 give a zero sum; that pixel is skipped to avoid dividing by 0.
        if (!(wA + wB > 0.0f)) return;
        for (int c = 0; c < 3; ++c)
            b[c] = static_cast<uint8_t>((b[c] * wB + a[c] * wA) / (wA + wB));
    });
    return 0;
}

int BFMitteln30(const TIEBitmap& A, TIEBitmap& B, const TIEBitmap& mA, TIEBitmap& mB) {
    if (const int e = PruefeMasken(A, B, mA, mB)) return e;
    for (int y = 0; y < A.Height(); ++y) {
        const uint8_t* a = A.Row<uint8_t>(y);
        uint8_t* b = B.Row<uint8_t>(y);
        const uint16_t* ma = mA.Row<uint16_t>(y);
        uint16_t* mb = mB.Row<uint16_t>(y);
        for (int x = 0; x < A.Width(); ++x, a += 3, b += 3) {
            const int d = ma[x], c = mb[x];
            if (d + c != 0) {
                for (int k = 0; k < 3; ++k)
                    b[k] = static_cast<uint8_t>((d * a[k] + c * b[k]) / (d + c));
                // mB keeps the larger sharpness seen so far, so later merges compare against the
                // best image at that pixel.
                mb[x] = static_cast<uint16_t>(std::max(c, d));
            } else {
                for (int k = 0; k < 3; ++k) b[k] = static_cast<uint8_t>((a[k] + b[k]) >> 1);
            }
        }
    }
    return 0;
}

int BFMitteln31(const TIEBitmap& A, TIEBitmap& B, const TIEBitmap& mA, TIEBitmap& mB,
                const std::vector<float>& table) {
    if (const int e = PruefeMasken(A, B, mA, mB)) return e;
    if (table.size() < 65536) return ERR_FILTERARRAYDIMENSIONFALSCH;
    // T is indexed directly by 16-bit mask values, which is why 65536 entries are required.
    const std::vector<float> T = filter1Transformyf(table, 10.0f, table[65535] / 1000.0f);
    TIEBitmap M;
    M.Assign(mA);  // mA and mB may be one bitmap
    for (int y = 0; y < A.Height(); ++y) {
        const uint8_t* pa = A.Row<uint8_t>(y);
        uint8_t* pb = B.Row<uint8_t>(y);
        const uint16_t* m = M.Row<uint16_t>(y);
        uint16_t* mb = mB.Row<uint16_t>(y);
        for (int x = 0; x < A.Width(); ++x, pa += 3, pb += 3) {
            // b is read from mB before this pixel's mask is overwritten below.
            const int64_t a = Gewicht(T[m[x]]), b = Gewicht(T[mb[x]]);
            // Ties do not skip: on equal weights A is blended in and its mask value replaces mB.
            if (a < b) continue;
            // A zero sum, such as a = b = 0, skips the blend but still copies the mask value.
            if (a + b != 0)
                for (int k = 0; k < 3; ++k) {
                    const int64_t v = (a * pa[k] + b * pb[k]) / (a + b);
                    // Weights can be negative, which puts the quotient outside 0 .. 255, hence the
                    // clamp.
                    pb[k] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
                }
            mb[x] = m[x];
        }
    }
    return 0;
}

int BFMitteln31(const TIEBitmap& A, TIEBitmap& B, const TIEBitmap& mA, TIEBitmap& mB) {
    std::vector<float> table;
    // 65538 entries passes the 65536 minimum of the table form.
    getQuadrat_float(table, 65538, 0.005f);
    return BFMitteln31(A, B, mA, mB, table);
}
