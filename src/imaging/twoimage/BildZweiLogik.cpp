/*
 * Combines two images into the destination, or into a third result, in several ways: brighter or
 * darker pixel, geometric mean, saturated or normalised product, bitwise OR/AND/XOR, and a
 * brightness-difference picture. Most public functions first call BildZweiAngleichen or
 * BildDreiAngleichen and return with nothing changed when it gives false. They then pick a path by
 * pixel format: colour max/min compares brightness and copies whole pixels, grey formats go sample
 * by sample, and ie1g and the logic functions work on raw row bytes. Every pixel loop reports
 * progress through BildFilterProgress after each row.
 */
#include "imaging/twoimage/BildZweiLogik.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/twoimage/BildZweiBasis.h"

namespace {

// Colour pixels: the destination takes the whole source pixel where better(Ys, Yd).
template <class Tag, class Better>
void PixelNachHelligkeit(const TIEBitmap& source, TIEBitmap& destination, Better better) {
    using T = typename Tag::Sample;
    using P = typename Tag::Traits;
    const int w = source.Width(), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const T* s = source.Row<T>(y);
        T* d = destination.Row<T>(y);
        // Both pointers move three samples per pixel. Brightness reads the channels at P::R, P::G
        // and P::B, so the comparison sees red, green and blue whatever the storage order, while
        // the copy moves positions 0 to 2 as stored.
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const int ys = Helligkeit(s[P::R], s[P::G], s[P::B]);
            const int yd = Helligkeit(d[P::R], d[P::G], d[P::B]);
            // The comparison is strict, so on equal brightness the destination pixel stays.
            if (better(ys, yd)) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
        BildFilterProgress(y, h);
    }
}

// ie1g rows as bytes over the whole row length.
template <class Op>
void BytesJeZeile(const TIEBitmap& source, TIEBitmap& destination, int bytesPerRow, Op op) {
    const int h = source.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        // op gets (source byte, destination byte) and its result replaces the destination byte;
        // bytesPerRow decides how much of each row is touched.
        for (int i = 0; i < bytesPerRow; ++i) d[i] = op(s[i], d[i]);
        BildFilterProgress(y, h);
    }
}

template <bool Max>
void MaxMin(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    const TIEPixelFormat f = source.PixelFormat();
    // For one-bit samples, OR gives the larger bit and AND the smaller, so max and min become
    // whole-byte bitwise operations over RowLen.
    if (f == ie1g) {
        BytesJeZeile(source, destination, source.RowLen(), [](uint8_t s, uint8_t d) {
            return static_cast<uint8_t>(Max ? (d | s) : (d & s));
        });
        return;
    }
    DispatchWorkFormat(f, [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        // Three-channel formats keep whole pixels chosen by brightness; other formats choose each
        // sample on its own, with destination as both second input and output.
        if constexpr (Tag::Traits::channels == 3) {
            PixelNachHelligkeit<Tag>(source, destination,
                                     [](int ys, int yd) { return Max ? ys > yd : ys < yd; });
        } else {
            BildZweiJeSample<T>(source, destination, destination, source.Width(), [](T s, T d) {
                return (Max ? s > d : s < d) ? s : d;  // NaN compares false and keeps d
            });
        }
    });
}

// Geometric mean of two samples.
template <class T>
inline T GeoMittel(T s, T d) {
    // Floats: a zero, negative or NaN factor on either side gives 0, so sqrt never sees a negative
    // product.
    if constexpr (std::is_floating_point_v<T>) {
        return (d > 0.0f && s > 0.0f) ? std::sqrt(d * s) : 0.0f;
    } else {
        if (d == 0 || s == 0) return 0;
        // The product is formed in double, so 16-bit samples cannot overflow, then rounded to
        // float before sqrt; the cast truncates. Example: s = 100, d = 4 gives sqrt(400) = 20.
        const float p = static_cast<float>(static_cast<double>(d) * static_cast<double>(s));
        return static_cast<T>(std::sqrt(p));
    }
}

// out may be the same object as b, as in the two-image form, where the destination is both second
// input and result.
void Multi1(const TIEBitmap& a, const TIEBitmap& b, TIEBitmap& out) {
    BildZweiSampleOp(a, b, out, [](auto tag) {
        using T = typename decltype(tag)::Sample;
        return [](T s, T d) { return GeoMittel<T>(s, d); };
    });
}

template <class Op>
void Logik(const TIEBitmap& source, TIEBitmap& destination, Op op) {
    if (!BildZweiAngleichen(source, destination)) return;
    const TIEPixelFormat f = source.PixelFormat();
    int bytes = 0;
    switch (f) {
        case ie1g:
            bytes = source.RowLen();
            break;
        case ie8g:
        case ie16g:
        case ie24RGB:
        case ie48RGB:
            // ie1g uses the full RowLen; byte formats use width × bytes per pixel, e.g. ie48RGB,
            // width 10: 10 × 48 / 8 = 60 bytes. Bitwise operations on the bytes of 16-bit samples
            // equal the same operation on the samples. Any other format returns with the
            // destination unchanged.
            bytes = source.Width() * (BitsPerPixel(f) / 8);
            break;
        default:
            return;
    }
    BytesJeZeile(source, destination, bytes, op);
}

}  // namespace

void BitmapsMax(const TIEBitmap& source, TIEBitmap& destination) {
    MaxMin<true>(source, destination);
}
void BitmapsMin(const TIEBitmap& source, TIEBitmap& destination) {
    MaxMin<false>(source, destination);
}

void BitmapsMulti1(const TIEBitmap& source, TIEBitmap& destination) {
    // The destination is both second factor and result.
    if (!BildZweiAngleichen(source, destination)) return;
    Multi1(source, destination, destination);
}

void BitmapsMulti1(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result) {
    // All three images are brought into line first; result may be first or second.
    if (!BildDreiAngleichen(first, second, result)) return;
    Multi1(first, second, result);
}

void BitmapsMulti(const TIEBitmap& source, TIEBitmap& destination) {
    BitmapsMulti1(source, destination);
}
void BitmapsMulti(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result) {
    BitmapsMulti1(first, second, result);
}

void BitmapsMulti2(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    BildZweiSampleOp(source, destination, destination, [](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int M = decltype(tag)::Traits::maxValue;
        return [](T s, T d) -> T {
            if constexpr (std::is_floating_point_v<T>) {
                // Float products are capped at 1 from above only.
                return std::min(s * d, 1.0f);
            } else {
                // The product is formed in 64 bits and then capped at M; with M = 255, 20 × 20 =
                // 400 gives 255.
                const uint64_t p = static_cast<uint64_t>(s) * d;
                return static_cast<T>(p > static_cast<uint64_t>(M) ? M : p);
            }
        };
    });
}

void BitmapsMulti3(const TIEBitmap& first, const TIEBitmap& second, TIEBitmap& result) {
    // Copies are worked on, so first and second stay as given; b takes a's size and pixel format,
    // and an empty b is allocated.
    TIEBitmap a, b;
    a.Assign(first);
    b.Assign(second);
    if (b.Height() != a.Height()) b.SetHeight(a.Height());
    if (b.Width() != a.Width()) b.SetWidth(a.Width());
    if (b.IsEmpty() && !a.IsEmpty()) b.Allocate(a.Width(), a.Height(), ie48RGB);
    if (a.PixelFormat() != ie48RGB) a.SetPixelFormat(ie48RGB);
    if (b.PixelFormat() != ie48RGB) b.SetPixelFormat(ie48RGB);
    const int w = a.Width(), h = a.Height();
    // result is allocated w × h in ie48RGB before the check below, so a failed check returns with
    // result allocated but not filled.
    result.Allocate(w, h, ie48RGB);
    if (!BildZweiGleich(a, b) || a.PixelFormat() != ie48RGB) return;

    const size_t n = static_cast<size_t>(w) * 3;
    // Every product is held as a float for the whole image, because scaling needs the largest
    // value m, which is known only after the first pass.
    std::vector<float> planes(n * static_cast<size_t>(h));
    float m = 0.0f;
    for (int y = 0; y < h; ++y) {
        const uint16_t* pa = a.Row<uint16_t>(y);
        const uint16_t* pb = b.Row<uint16_t>(y);
        float* p = planes.data() + n * y;
        for (size_t i = 0; i < n; ++i) {
            const double va = pa[i], vb = pb[i];
            // The + 1 keeps the divisor positive when both samples are 0. Example: 1000 and 1000
            // give 1e6 / 2001 ≈ 499.75.
            p[i] = static_cast<float>(va * vb / (va + vb + 1.0));
            if (p[i] > m) m = p[i];
        }
        BildFilterProgress(y, h);
    }
    // k maps the largest product to 0.99 × 65535; with m = 499.75, k ≈ 129.82 and the largest
    // sample becomes about 64879.
    const float k = static_cast<float>(static_cast<double>(65535.0f / m) * 0.99);
    for (int y = 0; y < h; ++y) {
        uint16_t* r = result.Row<uint16_t>(y);
        const float* p = planes.data() + n * y;
        // When every product is 0, the rows are set to 0 and k is not used.
        if (m == 0.0f) {
            std::memset(r, 0, n * sizeof(uint16_t));
        } else {
            for (size_t i = 0; i < n; ++i) r[i] = static_cast<uint16_t>(p[i] * k);
        }
        BildFilterProgress(y, h);
    }
}

void BitmapsOr(const TIEBitmap& source, TIEBitmap& destination) {
    Logik(source, destination, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(d | s); });
}
void BitmapsAnd(const TIEBitmap& source, TIEBitmap& destination) {
    Logik(source, destination, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(d & s); });
}
void BitmapsXor(const TIEBitmap& source, TIEBitmap& destination) {
    Logik(source, destination, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(d ^ s); });
}

void BitmapsDeltaRGB(const TIEBitmap& source, TIEBitmap& destination) {
    // An ie8g image on either side returns at once; size is taken over before the source format is
    // checked, so a non-ie24RGB source still leaves the destination resized.
    if (source.PixelFormat() == ie8g || destination.PixelFormat() == ie8g) return;
    if (destination.Height() != source.Height()) destination.SetHeight(source.Height());
    if (destination.Width() != source.Width()) destination.SetWidth(source.Width());
    if (source.PixelFormat() != ie24RGB) return;
    // The destination is read and written as ie24RGB pixels: other formats are converted
    // first (an empty one is allocated), so no row is read past its end.
    if (destination.IsEmpty())
        destination.Allocate(source.Width(), source.Height(), ie24RGB);
    else if (destination.PixelFormat() != ie24RGB)
        destination.SetPixelFormat(ie24RGB);
    if (!BildZweiGleich(source, destination)) return;
    const int w = source.Width(), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            // Bytes 2, 1 and 0 are passed as the red, green and blue arguments of Helligkeit, for
            // source and destination alike.
            const int ys = Helligkeit(s[2], s[1], s[0]);
            const int yd = Helligkeit(d[2], d[1], d[0]);
            // A brighter source writes the difference to byte 0, a darker one to byte 2, and equal
            // brightness sets byte 1 to 255; the other two bytes become 0 each time.
            if (ys > yd) {
                d[2] = 0;
                d[1] = 0;
                d[0] = static_cast<uint8_t>(ys - yd);
            } else if (ys < yd) {
                d[2] = static_cast<uint8_t>(yd - ys);
                d[1] = 0;
                d[0] = 0;
            } else {
                d[2] = 0;
                d[1] = 255;
                d[0] = 0;
            }
        }
        BildFilterProgress(y, h);
    }
}
