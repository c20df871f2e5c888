/*
 * Implements saturating, offset and absolute sums and differences of two images, plus detail and
 * colour transfers. The void operations build a per-format lambda that BildZweiSampleOp runs once
 * BildZweiAngleichen or BildDreiAngleichen has matched the images. The int operations instead
 * return GroessenPruefen's error. Where UeberArbeitskopien is used, both images are converted to
 * ie24RGB, the pixel operation is applied, and the destination is converted back. Depending on the
 * operation, integer results are either clamped through Klemme or wrap modulo the sample width.
 */
#include "imaging/twoimage/BildZweiSummen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "foundation/Konstanten.h"
#include "imaging/twoimage/BildZweiBasis.h"

namespace {

// Largest sample and middle value of the offset differences per format.
template <class Tag>
constexpr int MaxWert() {
    return Tag::Traits::maxValue;
}
template <class Tag>
constexpr int MitteWert() {
    // This offset is added to signed differences so that equal samples map to the middle value:
    // 127 for 8-bit formats and 32767 for any other maxValue.
    return Tag::Traits::maxValue == 255 ? 127 : 32767;
}

template <class T>
inline T Klemme(int v, int hi) {
    // Clamps v to 0..hi before narrowing, so the cast receives an in-range value.
    return static_cast<T>(v < 0 ? 0 : (v > hi ? hi : v));
}

void Add(const TIEBitmap& a, const TIEBitmap& b, TIEBitmap& out) {
    BildZweiSampleOp(a, b, out, [](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        // Sums are taken in int and capped at the format maximum, so 200 + 100 gives 255 for 8-bit
        // samples. Float sums are capped at 1.0 only.
        return [](T s, T d) -> T {
            if constexpr (std::is_floating_point_v<T>)
                return std::min(s + d, 1.0f);
            else
                return static_cast<T>(std::min<int>(d + s, MaxWert<Tag>()));
        };
    });
}

void DiffPlus(const TIEBitmap& a, const TIEBitmap& b, TIEBitmap& out) {
    BildZweiSampleOp(a, b, out, [](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        return [](T s, T d) -> T {
            if constexpr (std::is_floating_point_v<T>) {
                const float x =
                    static_cast<float>(static_cast<double>(s) + 0.5 - static_cast<double>(d));
                return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
            } else {
                // For 8-bit samples, s = 10 and d = 50 give -40 + 127 = 87, and any result outside
                // 0..255 is clamped. The float branch uses 0.5 as the middle value and computes in
                // double.
                return Klemme<T>(static_cast<int>(s) - d + MitteWert<Tag>(), MaxWert<Tag>());
            }
        };
    });
}

// The four checking operations: equal sizes required (heights first).
int GroessenPruefen(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Height() != b.Height()) return ERR_DIMENSIONENDIFFERENT;
    if (a.Width() != b.Width()) return ERR_DIMENSIONENDIFFERENT;
    return 0;
}

// Runs op(p, q) over every ie24RGB pixel pair of ie24RGB working copies of detail/source (P)
// and destination (Q), then gives the destination the result in its own format.
template <class PixelOp>
int UeberArbeitskopien(const TIEBitmap& source, TIEBitmap& destination, PixelOp op) {
    if (int e = GroessenPruefen(source, destination)) return e;
    TIEBitmap pCopy, qCopy;
    const TIEBitmap* p = &source;
    // A working copy is made only for an image that is not already ie24RGB, so an ie24RGB
    // destination is changed in place.
    if (source.PixelFormat() != ie24RGB) {
        pCopy.Assign(source);
        pCopy.SetPixelFormat(ie24RGB);
        p = &pCopy;
    }
    const TIEPixelFormat destFormat = destination.PixelFormat();
    TIEBitmap* q = &destination;
    if (destFormat != ie24RGB) {
        qCopy.Assign(destination);
        qCopy.SetPixelFormat(ie24RGB);
        q = &qCopy;
    }
    const int w = q->Width(), h = q->Height();
    // The pixel pass runs only if both images ended up as ie24RGB with equal sizes. Otherwise the
    // pixel values are left alone apart from the format round trip, and 0 is still returned.
    if (p->PixelFormat() == ie24RGB && q->PixelFormat() == ie24RGB && p->Width() == w &&
        p->Height() == h) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* t = p->ScanLine(y);
            uint8_t* r = q->ScanLine(y);
            for (int x = 0; x < w; ++x, t += 3, r += 3) op(t, r);
            BildFilterProgress(y, h, 200);
        }
    }
    // Because the copy is converted back to the original format, a deeper destination keeps only
    // the 8-bit precision of the ie24RGB result.
    if (q != &destination) {
        qCopy.SetPixelFormat(destFormat);
        destination.Assign(qCopy);
    }
    return 0;
}

}  // namespace

void BitmapsAdd(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    Add(source, destination, destination);
}

void BitmapsAdd(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result) {
    if (!BildDreiAngleichen(first, second, result)) return;
    Add(first, second, result);
}

void BitmapsAddFaktor(const TIEBitmap& source, TIEBitmap& destination, float factor) {
    if (!BildZweiAngleichen(source, destination)) return;
    BildZweiSampleOp(source, destination, destination, [factor](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        return [factor](T s, T d) -> T {
            if constexpr (std::is_floating_point_v<T>) {
                return std::min(s * factor + d, 1.0f);
            } else {
                const float t = static_cast<float>(s) * factor;
                // A sum taken below 0 by a negative factor is clamped at 0.
                const int ti =
                    std::isfinite(t) ? static_cast<int>(std::clamp(t, -70000.0f, 70000.0f)) : 0;
                return Klemme<T>(d + ti, MaxWert<Tag>());
            }
        };
    });
}

void BitmapsSub1m2(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    BildZweiSampleOp(source, destination, destination, [](auto tag) {
        using T = typename decltype(tag)::Sample;
        return [](T s, T d) -> T {
            if constexpr (std::is_floating_point_v<T>)
                return std::clamp(s - d, 0.0f, 1.0f);
            else
                return static_cast<T>(s > d ? s - d : 0);
        };
    });
}

void BitmapsSub2m1(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    BildZweiSampleOp(source, destination, destination, [](auto tag) {
        using T = typename decltype(tag)::Sample;
        return [](T s, T d) -> T {
            if constexpr (std::is_floating_point_v<T>)
                return std::clamp(d - s, 0.0f, 1.0f);
            else
                return static_cast<T>(d > s ? d - s : 0);
        };
    });
}

void BitmapsDiff_Abs(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    BildZweiSampleOp(source, destination, destination, [](auto tag) {
        using T = typename decltype(tag)::Sample;
        return [](T s, T d) -> T {
            if constexpr (std::is_floating_point_v<T>)
                return std::fabs(s - d);
            else
                return static_cast<T>(s > d ? s - d : d - s);
        };
    });
}

void BitmapsDiff_plus(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    DiffPlus(source, destination, destination);
}

void BitmapsDiff_plus(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result) {
    if (!BildDreiAngleichen(first, second, result)) return;
    DiffPlus(first, second, result);
}

int BitmapsDiff_plusA(const TIEBitmap& source, TIEBitmap& destination) {
    if (int e = GroessenPruefen(source, destination)) return e;
    if (source.PixelFormat() != ie24RGB) return ERR_PIXELFORMATFALSCH;
    if (destination.PixelFormat() != ie24RGB) return ERR_PIXELFORMATFALSCH;
    const int n = source.Width() * 3, h = source.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        // The byte result is taken modulo 256 with no clamping: s = 10 and d = 50 give 88, while s
        // = 200 and d = 10 give 318 - 256 = 62.
        for (int i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(s[i] - d[i] + 128);
        BildFilterProgress(y, h, 200);
    }
    return 0;
}

int BitmapsAdd_plusA(const TIEBitmap& detail, TIEBitmap& destination) {
    return UeberArbeitskopien(detail, destination, [](const uint8_t* t, uint8_t* q) {
        // This undoes BitmapsDiff_plusA modulo 256, because adding the detail s - d + 128 to d and
        // subtracting 128 gives back s; for example, 88 added to 50 restores 10.
        for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(q[c] + t[c] - 128);
    });
}

int BitmapsAdd_plusA(const TIEBitmap& detail, TIEBitmap& destination, int threshold) {
    const int limit = 3 * threshold;
    return UeberArbeitskopien(detail, destination, [limit](const uint8_t* t, uint8_t* q) {
        const int strength = std::abs(t[0] - 128) + std::abs(t[1] - 128) + std::abs(t[2] - 128);
        // Only pixels whose summed deviation from 128 exceeds 3 * threshold are written, and each
        // is replaced by 2t - 128 (modulo 256) regardless of q. With threshold 10, t = (150, 150,
        // 128) has strength 44 > 30 and gives (172, 172, 128).
        if (strength > limit)
            for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(2 * t[c] - 128);
    });
}

int BitmapsAddFarbe(const TIEBitmap& source, TIEBitmap& destination) {
    return UeberArbeitskopien(source, destination, [](const uint8_t* p, uint8_t* q) {
        // Helligkeit receives the destination bytes in reverse memory order. Each channel then
        // loses y, gains 0.75 of the source channel truncated, and is clamped to 0..255, so y =
        // 100, q = 100 and p = 200 give 150.
        const int y = Helligkeit(q[2], q[1], q[0]);
        for (int c = 0; c < 3; ++c)
            q[c] = Klemme<uint8_t>(q[c] - y + static_cast<int>(0.75 * p[c]), 255);
    });
}

int BitmapsAddHelligkeit(const TIEBitmap& source, TIEBitmap& destination) {
    return UeberArbeitskopien(source, destination, [](const uint8_t* p, uint8_t* q) {
        const int y = Helligkeit(q[2], q[1], q[0]);
        // Unlike BitmapsAddFarbe, this result is not clamped and wraps modulo 256.
        for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(q[c] + p[c] - y);
    });
}

int BitmapsDiff_48U(const TIEBitmap& first, const TIEBitmap& second, TIEBitmap& result) {
    result.Allocate(first.Width(), first.Height(), ie48RGB);
    // result is allocated and zeroed before any check, so after an error it is an all-zero ie48RGB
    // image of first's size.
    result.Fill(0);
    if (int e = GroessenPruefen(first, second)) return e;
    if (first.PixelFormat() != second.PixelFormat()) return ERR_PIXELFORMATDIFFERENT;
    const int w = first.Width(), h = first.Height();
    const TIEPixelFormat f = first.PixelFormat();
    for (int y = 0; y < h; ++y) {
        uint16_t* r = result.Row<uint16_t>(y);
        switch (f) {
            case ie48RGB: {
                const uint16_t* a = first.Row<uint16_t>(y);
                const uint16_t* b = second.Row<uint16_t>(y);
                // Differences are stored modulo 65536, so 10 - 50 becomes 65496.
                for (int i = 0; i < 3 * w; ++i) r[i] = static_cast<uint16_t>(a[i] - b[i]);
                break;
            }
            case ie24RGB: {
                const uint8_t* a = first.ScanLine(y);
                const uint8_t* b = second.ScanLine(y);
                for (int x = 0; x < w; ++x, a += 3, b += 3, r += 3) {
                    // The channel order is reversed relative to the source bytes.
                    r[0] = static_cast<uint16_t>(a[2] - b[2]);
                    r[1] = static_cast<uint16_t>(a[1] - b[1]);
                    r[2] = static_cast<uint16_t>(a[0] - b[0]);
                }
                break;
            }
            case ie16g: {
                const uint16_t* a = first.Row<uint16_t>(y);
                const uint16_t* b = second.Row<uint16_t>(y);
                for (int x = 0; x < w; ++x, r += 3)
                    r[0] = r[1] = r[2] = static_cast<uint16_t>(a[x] - b[x]);
                break;
            }
            case ie8g: {
                const uint8_t* a = first.ScanLine(y);
                const uint8_t* b = second.ScanLine(y);
                for (int x = 0; x < w; ++x, r += 3)
                    r[0] = r[1] = r[2] = static_cast<uint16_t>(a[x] - b[x]);
                break;
            }
            default:
                // Any other format returns 0 at the first row, so result keeps only the zero fill.
                return 0;
        }
        BildFilterProgress(y, h, 200);
    }
    return 0;
}
