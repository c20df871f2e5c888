#include "stacking/S2Komposition.h"

#include "focus/TFokusparaBild.h"
#include "imaging/point/BildStatistik.h"

S2Faktor S2FaktorBerechnen(const TIEBitmap& basis, const TIEBitmap& bandSumme) {
    const auto r = getProzSpanne(basis, 0.995f);
    const auto d = getProzSpanne(bandSumme, 0.995f);
    const int K = basis.PixelFormat() == ie24RGB ? 255 : 65535;
    S2Faktor f;
    f.freeMF = r[0] + K - r[1];
    f.span0 = static_cast<float>(d[1]) - static_cast<float>(d[0]);
    // No spread in the bands (the span of one level is -1): no detail.
    f.factor = f.span0 > 0.0f ? static_cast<float>(f.freeMF) / f.span0 / 20.0f : 0.0f;
    return f;
}

float S2Gewicht(float factor, float sharpness) {
    return static_cast<float>(static_cast<double>(factor * sharpness) + 0.0001);
}

void S2BaenderAuftragen(TFokusparaBild& fp, const TIEBitmap& band0, const TIEBitmap& band1,
                        TIEBitmap& basis, float w) {
    if (basis.PixelFormat() == ie24RGB) {
        fp.BFAdd48U24A(band1, basis, w, 1.0f);
        fp.BFAdd48U24A(band0, basis, w, 1.0f);
    } else {
        fp.BFAdd48U48A(band1, basis, w, 1.0f);
        fp.BFAdd48U48A(band0, basis, w, 1.0f);
    }
}
