/*
 * Turns a source image into a float weight map: a 16-bit RGB copy is blurred, each pixel (or its 3
 * x 3 mean) is reduced to a luminance index 0 .. 255, and that index picks a weight from a table
 * that getTrapez1_float fills from w, c and f. Both entry points clamp w, c and f and build the
 * table before checking for an empty source.
 */
#include "imaging/measure/Helligkeit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterGauss.h"
#include "imaging/point/BildRaender.h"

namespace {

// The weights 11, 59 and 30 add up to 100, so 65535 in every word gives 6553500, which divided by
// 25600 is index 255. 32768 in every word gives index 128. The sum stays well inside int.
int Gewichtet(const uint16_t* p) { return 11 * p[0] + 59 * p[1] + 30 * p[2]; }

// ie48RGB copy of the source, with an optional mirror border, blurred by the 5-tap Gauss.
TIEBitmap Geglaettet(const TIEBitmap& src, int rand) {
    TIEBitmap kopie;
    kopie.Assign(src);
    kopie.SetPixelFormat(ie48RGB);
    if (rand > 0) BitmapAddSpiegelRandS(kopie, rand);
    TIEBitmap blur;
    BitmapFilterGauss(kopie, blur, 5);
    return blur;
}

}  // namespace

void mittlereHelligkeit1_f(const TIEBitmap& source, TIEBitmap& destination, float w, float c,
                           float f) {
    w = std::clamp(w, 0.0f, 1.0f);
    c = std::clamp(c, 0.0f, 1.0f);
    f = std::clamp(f, 0.0f, 1.0f);
    std::vector<float> tabelle;
    getTrapez1_float(tabelle, 257, w, c, f, f / 3.0f);
    if (source.IsEmpty()) {
        destination.Allocate(0, 0, ie32f);
        return;
    }
    const TIEBitmap blur = Geglaettet(source, 0);
    TIEBitmap out(blur.Width(), blur.Height(), ie32f);
    const int W = blur.Width(), H = blur.Height();
    for (int y = 0; y < H; ++y) {
        const uint16_t* s = blur.Row<uint16_t>(y);
        float* d = out.Row<float>(y);
        for (int x = 0; x < W; ++x)
            d[x] = tabelle[static_cast<size_t>(Gewichtet(s + 3 * x) / 25600)];
        BildFilterProgress(y, H);
    }
    destination = std::move(out);
}

void mittlereHelligkeit_f(const TIEBitmap& source, TIEBitmap& destination, float w, float c,
                          float f) {
    w = std::clamp(w, 0.0f, 1.0f);
    c = std::clamp(c, 0.0f, 1.0f);
    f = std::clamp(f, 0.0f, 1.0f);
    std::vector<float> tabelle;
    getTrapez1_float(tabelle, 256, w, c, f, 3.0f * f * 0.5f);
    if (source.IsEmpty()) {
        destination.Allocate(0, 0, ie32f);
        return;
    }
    constexpr int rand = 2;
    const TIEBitmap blur = Geglaettet(source, rand);
    const int Wb = blur.Width(), Hb = blur.Height();
    TIEBitmap out(Wb, Hb, ie32f);
    // Only rows and columns 1 .. bordered size - 3 are written. Removing the 2-pixel border at the
    // end brings the map back to the blurred copy's inner area.
    for (int y = 1; y <= Hb - 3; ++y) {
        const uint16_t* z[3] = {blur.Row<uint16_t>(y - 1), blur.Row<uint16_t>(y),
                                blur.Row<uint16_t>(y + 1)};
        float* d = out.Row<float>(y);
        for (int x = 1; x <= Wb - 3; ++x) {
            int summe = 0;
            for (const uint16_t* r : z)
                for (int k = -1; k <= 1; ++k) summe += Gewichtet(r + 3 * (x + k));
            // The nine weighted sums are divided by 9 x 25600 = 230400, so the index is the
            // truncated mean luminance of the neighbourhood and is still at most 255.
            d[x] = tabelle[static_cast<size_t>(summe / 230400)];
        }
        BildFilterProgress(y, Hb);
    }
    BitmapRemoveRandS(out, rand);
    destination = std::move(out);
}
