// TparaBild: pixelwise combinations of two images and the running mask-weighted mean.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "focus/TparaBild.h"
#include "focus/TparaBildHilfe.h"
#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"

// The row loops below only vectorise with the full cost model. They are exact integer sums and
// element-wise float operations (no reassociation, no contraction), so the bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

// ---------------------------------------------------------------------------------------------
// Two-image operations

// op(a, d) combines one pixel: a points to src's C samples, d to dst's (read, then written).
template <TIEPixelFormat F, class Op>
void TparaBild::ZweiZeile(int row, Op&& op) {
    using T = typename PixelTraits<F>::Sample;
    constexpr int C = PixelTraits<F>::channels;
    // Row pointers come from Quelle_ and Ziel_, which ZweiBilder sets before the parallel loop;
    // the width is taken from Ziel_, which matches src because ZweiBilder has checked both sizes.
    const T* a = Quelle_->Row<T>(row);
    T* d = Ziel_->Row<T>(row);
    const int W = Ziel_->Width();
    // Both pointers step by C samples per pixel, so op always sees one whole pixel of each image.
    for (int x = 0; x < W; ++x) op(a + x * C, d + x * C);
}

template <TIEPixelFormat F>
void TparaBild::BitmapsMittelnEvent(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    ZweiZeile<F>(row, [](const T* a, T* d) {
        for (int c = 0; c < PixelTraits<F>::channels; ++c)
            d[c] = static_cast<T>((static_cast<int>(d[c]) + a[c]) >> 1);
    });
}

template <TIEPixelFormat F>
void TparaBild::BitmapsMittelnEx0Event(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    if constexpr (F == ie24RGB) {
        // Selects instead of branches, so that the row loop vectorises.
        ZweiZeile<F>(row, [](const T* a, T* d) {
            const int a0 = a[0], a1 = a[1], a2 = a[2], d0 = d[0], d1 = d[1], d2 = d[2];
            // An RGB pixel counts as black only when all three channels are zero.
            const bool aSchwarz = a0 + a1 + a2 == 0, dSchwarz = d0 + d1 + d2 == 0;
            auto wert = [&](int av, int dv) {
                // A black src pixel leaves dst as it is and a black dst pixel takes src, e.g. a =
                // (0,0,0), d = (10,20,30) keeps d; otherwise each channel is averaged.
                return static_cast<T>(aSchwarz ? dv : dSchwarz ? av : (dv + av) >> 1);
            };
            d[0] = wert(a0, d0);
            d[1] = wert(a1, d1);
            d[2] = wert(a2, d2);
        });
    } else {
        ZweiZeile<F>(row, [](const T* a, T* d) {
            const int av = a[0], dv = d[0];
            // In the grey formats a zero on either side gives zero rather than taking the other
            // value.
            d[0] = static_cast<T>(dv == 0 || av == 0 ? 0 : (dv + av) >> 1);
        });
    }
}

template <TIEPixelFormat F>
void TparaBild::BitmapsMultiEvent(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    ZweiZeile<F>(row, [](const T* a, T* d) {
        for (int c = 0; c < PixelTraits<F>::channels; ++c) {
            const T av = a[c], dv = d[c];
            // Zero on either side yields zero without the square root.
            if (av == 0 || dv == 0) {
                d[c] = 0;
                continue;
            }
            // The product is formed in double because 65535 * 65535 does not fit in int; it is
            // rounded to float before the root, which is truncated, e.g. d = 4, a = 9 gives
            // sqrt(36) = 6.
            const float p = static_cast<float>(static_cast<double>(dv) * av);
            d[c] = static_cast<T>(std::sqrt(p));
        }
    });
}

template <TIEPixelFormat F>
void TparaBild::BitmapsMittelnZFaktorEvent(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    // Copies of the members set by BitmapsParMittelnZFaktor; the result is (d * z + a) / (z + 1),
    // truncated, e.g. z = 3, d = 100, a = 200 gives 500 / 4 = 125.
    const float z = ZFaktor, nenner = ZFaktorNenner;
    ZweiZeile<F>(row, [z, nenner](const T* a, T* d) {
        for (int c = 0; c < PixelTraits<F>::channels; ++c)
            d[c] =
                static_cast<T>((static_cast<float>(d[c]) * z + static_cast<float>(a[c])) / nenner);
    });
}

int TparaBild::ZweiBilder(const TIEBitmap& src, TIEBitmap& dst, Zwei art) {
    // The size check comes first, so a size mismatch is reported even when the formats also
    // differ.
    if (src.Height() != dst.Height() || src.Width() != dst.Width()) return ERR_DIMENSIONENDIFFERENT;
    if (src.PixelFormat() != dst.PixelFormat()) {
        // Mitteln and Ex0 refuse differing formats; Multi and ZFaktor first convert dst to src's
        // format.
        if (art == Zwei::Mitteln || art == Zwei::Ex0) return ERR_PIXELFORMATDIFFERENT;
        dst.SetPixelFormat(src.PixelFormat());
    }
    std::function<void(int)> event;
    auto waehle = [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        switch (art) {
            case Zwei::Mitteln:
                event = [this](int r) { BitmapsMittelnEvent<F>(nullptr, r); };
                break;
            case Zwei::Ex0:
                event = [this](int r) { BitmapsMittelnEx0Event<F>(nullptr, r); };
                break;
            case Zwei::Multi:
                event = [this](int r) { BitmapsMultiEvent<F>(nullptr, r); };
                break;
            case Zwei::ZFaktor:
                event = [this](int r) { BitmapsMittelnZFaktorEvent<F>(nullptr, r); };
                break;
        }
    };
    // For formats outside ie24RGB, ie16g and ie8g this returns 0, and dst keeps its samples apart
    // from any conversion above.
    if (!parabild_detail::Nach24_16_8(src.PixelFormat(), waehle)) return 0;
    // Each pixel of dst depends on itself and the same pixel of src only, so the events work
    // on dst in place (src may be dst).
    const int H = dst.Height();
    // The events read their images only through these members, so they must be set before the loop
    // and are cleared after it.
    Quelle_ = &src;
    Ziel_ = &dst;
    // Rows 0 .. H - 1 inclusive are handed out.
    TParallel::For((H - 1) / 8, 0, H - 1, event, Pool.get());
    Quelle_ = nullptr;
    Ziel_ = nullptr;
    return 0;
}

int TparaBild::BitmapsParMitteln(const TIEBitmap& src, TIEBitmap& dst) {
    return ZweiBilder(src, dst, Zwei::Mitteln);
}

int TparaBild::BitmapsParMittelnEx0(const TIEBitmap& src, TIEBitmap& dst) {
    return ZweiBilder(src, dst, Zwei::Ex0);
}

int TparaBild::BitmapsParMulti(const TIEBitmap& src, TIEBitmap& dst) {
    return ZweiBilder(src, dst, Zwei::Multi);
}

int TparaBild::BitmapsParMittelnZFaktor(const TIEBitmap& src, TIEBitmap& dst, float z) {
    // A negative weight would divide by zero at -1 and leave the sample range elsewhere.
    ZFaktor = std::max(z, 0.0f);
    // With ZFaktor clamped to 0 or more, the divisor is at least 1.
    ZFaktorNenner = ZFaktor + 1.0f;
    return ZweiBilder(src, dst, Zwei::ZFaktor);
}

// ---------------------------------------------------------------------------------------------
// Masked mean

void TparaBild::BitmapsMittelnMaskeB14Event24(void*, int row) {
    const uint8_t* a = Quelle_->Row<uint8_t>(row);
    uint8_t* d = Ziel_->Row<uint8_t>(row);
    const uint16_t* ms = MaskeQuelle_->Row<uint16_t>(row);
    uint16_t* md = MaskeZiel_->Row<uint16_t>(row);
    const int W = Ziel_->Width();
    for (int x = 0; x < W; ++x, a += 3, d += 3) {
        const int s = ms[x], m = md[x];
        // Equal mask values give the plain truncated average, as in BitmapsMittelnEvent.
        if (s == m) {
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((d[c] + a[c]) >> 1);
            continue;
        }
        // h is a double so that h * s * s (up to about 65535^3) cannot overflow.
        const double h = std::abs(s - m);
        float wa, wd;
        // The side with the larger mask value weighs h times its squared mask value and the other
        // side only its squared value; e.g. s = 200, m = 100 gives wa = 4,000,000 and wd = 10,000,
        // so d moves almost all the way to a and md becomes 200.
        if (s > m) {
            wa = static_cast<float>(h * s * s);
            wd = static_cast<float>(static_cast<double>(m) * m);
            md[x] = static_cast<uint16_t>(s);
        } else {
            wa = static_cast<float>(static_cast<double>(s) * s);
            wd = static_cast<float>(h * m * m);
            // When dst's mask wins, its mask value grows by 3 %, truncated and capped at 65535,
            // e.g. 200 becomes 206.
            md[x] = static_cast<uint16_t>(std::min(65535, m * 103 / 100));
        }
        // s != m here, so the larger weight is positive and summe is never zero.
        const float summe = wa + wd;
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>(
                (static_cast<float>(a[c]) * wa + static_cast<float>(d[c]) * wd) / summe);
    }
}

int TparaBild::BitmapsParMittelnMaskeB14(const TIEBitmap& src, TIEBitmap& dst,
                                         const TIEBitmap& maskSrc, TIEBitmap& maskDst) {
    // The checks run in this order, and the code of the first one that fails is returned.
    if (maskSrc.PixelFormat() != ie16g) return ERR_QUELLMASKEPIXELFORMATFALSCH;
    if (maskDst.PixelFormat() != ie16g) return ERR_ZIELMASKEPIXELFORMATFALSCH;
    if (src.PixelFormat() != ie24RGB) return ERR_QUELLPIXELFORMATFALSCH;
    if (dst.PixelFormat() != ie24RGB) return ERR_ZIELPIXELFORMATFALSCH;
    if (src.Width() != dst.Width() || src.Height() != dst.Height()) return ERR_DIMENSIONENDIFFERENT;
    // The events read and write the masks at every image pixel.
    for (const TIEBitmap* m : {&maskSrc, static_cast<const TIEBitmap*>(&maskDst)})
        if (m->Width() != src.Width() || m->Height() != src.Height())
            return ERR_MASKEDIMENSIONENDIFFERENT;

    // Per pixel in place, like the two-image operations.
    const int H = dst.Height();
    Quelle_ = &src;
    Ziel_ = &dst;
    MaskeQuelle_ = &maskSrc;
    MaskeZiel_ = &maskDst;
    // Unlike ZweiBilder, this passes nullptr rather than Pool, so the loop runs on the default
    // pool.
    TParallel::For((H - 1) / 8, 0, H - 1,
                   [this](int r) { BitmapsMittelnMaskeB14Event24(nullptr, r); },
                   nullptr);  // the default pool
    Quelle_ = nullptr;
    Ziel_ = nullptr;
    MaskeQuelle_ = nullptr;
    MaskeZiel_ = nullptr;
    return 0;
}
