/*
 * Sets how strongly an S2 stack's two detail bands are laid over the base, and adds them. The
 * factor comes from the tonal room the base leaves free, set against the 99.5 % span of the band
 * sum that S2BandSumme builds. S2Gewicht scales the factor by a sharpness into the weight that
 * S2BaenderAuftragen hands to TFokusparaBild.
 */
#include "stacking/S2Komposition.h"

#include <cstring>

#include "focus/DetailZeilen.h"
#include "focus/Detailkarten.h"
#include "focus/TFokusparaBild.h"
#include "foundation/TThreadPool.h"
#include "imaging/point/BildStatistik.h"

int S2FreierBereich(const TIEBitmap& basis) {
    const auto r = getProzSpanne(basis, 0.995f);
    const int K = basis.PixelFormat() == ie24RGB ? 255 : 65535;
    // An ie24RGB base spanning 10 .. 240 leaves 10 + 255 - 240 = 25.
    return r[0] + K - r[1];
}

S2Faktor S2FaktorBerechnen(const TIEBitmap& basis, const TIEBitmap& bandSumme) {
    return S2FaktorBerechnen(S2FreierBereich(basis), bandSumme);
}

// freeMF 25 and a band-sum span of 5 give 25 / 5 / 20 = 0.25.
S2Faktor S2FaktorBerechnen(int freeMF, const TIEBitmap& bandSumme) {
    const auto d = getProzSpanne(bandSumme, 0.995f);
    S2Faktor f;
    f.freeMF = freeMF;
    f.span0 = static_cast<float>(d[1]) - static_cast<float>(d[0]);
    // No spread in the bands (the span of one level is -1): no detail.
    f.factor = f.span0 > 0.0f ? static_cast<float>(f.freeMF) / f.span0 / 20.0f : 0.0f;
    return f;
}

void S2BandSumme(const TIEBitmap& band0, const TIEBitmap& band1, TIEBitmap& summe) {
    const int w = band0.Width(), h = band0.Height();
    // Bands of other formats or sizes take the serial route through BFAdd48U on a copy of band1.
    if (band0.PixelFormat() != ie48RGB || band1.PixelFormat() != ie48RGB || band1.Width() != w ||
        band1.Height() != h) {
        summe.Assign(band0);
        TIEBitmap b1;
        b1.Assign(band1);
        BFAdd48U(b1, summe);
        return;
    }
    // The target is reallocated only when its size or format differs, so a matching buffer is
    // reused.
    if (summe.Width() != w || summe.Height() != h || summe.PixelFormat() != ie48RGB)
        summe.Allocate(w, h, ie48RGB);
    const size_t zeile = sizeof(uint16_t) * 3 * static_cast<size_t>(w);
    TParallel::For(h / 32, 0, h - 1, [&](int y) {
        uint16_t* s = summe.Row<uint16_t>(y);
        // band0's row must be copied first, because SummeZeile adds band1 into s in place.
        std::memcpy(s, band0.Row<uint16_t>(y), zeile);
        detail48::SummeZeile(band1.Row<uint16_t>(y), s, 3 * w);
    });
}

float S2Gewicht(float factor, float sharpness) {
    // The product is formed in float, and 0.0001 is added in double.
    return static_cast<float>(static_cast<double>(factor * sharpness) + 0.0001);
}

void S2BaenderAuftragen(TFokusparaBild& fp, const TIEBitmap& band0, const TIEBitmap& band1,
                        TIEBitmap& basis, float w) {
    if (basis.PixelFormat() == ie24RGB) {
        // band1 goes on first and band0 second, both with the weight w.
        fp.BFAdd48U24A(band1, basis, w, 1.0f);
        fp.BFAdd48U24A(band0, basis, w, 1.0f);
    } else {
        fp.BFAdd48U48A(band1, basis, w, 1.0f);
        fp.BFAdd48U48A(band0, basis, w, 1.0f);
    }
}
