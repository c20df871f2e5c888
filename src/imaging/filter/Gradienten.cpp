/*
 * Computes one-dimensional window measures along the rows or columns of 8-bit images, the
 * half-resolution gradient and background maps built from them, and a background neutralisation.
 * Each public line or column function goes through Linienmass, which copies one channel of a line
 * into a buffer and evaluates Messe at every position with mirrored reads. Halbiert reduces the
 * image by 2 x 2, runs a row and a column measure on the reduction, combines them and enlarges the
 * result back to the source size. BitmapHGneutralisieren turns the background map into a smoothed
 * threshold mask that mixes the source with a derived tone.
 */
#include "imaging/filter/Gradienten.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/Skalierung.h"
#include "imaging/filter/FilterBox.h"
#include "imaging/filter/FilterPass.h"
#include "imaging/point/BildRaender.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/twoimage/BildZweiLogik.h"
#include "imaging/twoimage/BildZweiMaske.h"
#include "imaging/twoimage/BildZweiSummen.h"

using filter_detail::Spiegel;

namespace {

enum class Mass { DiffEnd, Gradient1, Gradient2, HG };

// Measure at position x of a line whose values are read through line(i) (mirrored).
template <class Line>
int Messe(Mass m, const Line& I, int x, int f) {
    // b is the window length: n = 5 gives f = 2 and b = 5.
    const int b = 2 * f + 1;
    switch (m) {
        case Mass::DiffEnd:
            return std::abs(I(x - f) - I(x + f));
        case Mass::Gradient1:
            return std::min(255, std::abs(I(x - f) - I(x + f + 1)));
        case Mass::Gradient2: {
            // Linienmass admits only n > 2, so f is at least 1 and b - 2 at least 1; with n = 5
            // the end difference is divided by 3. Steps of size t or more are left out of the sum.
            const int t = std::abs(I(x - f) - I(x + f)) / (b - 2);
            int sum = 0;
            for (int k = x - f; k <= x + f; ++k) {
                const int d = I(k) - I(k + 1);
                if (std::abs(d) < t) sum += d;
            }
            return std::min(255, std::abs(sum));
        }
        case Mass::HG: {
            int sum = 0;
            for (int k = x - f; k <= x + f; ++k) sum += I(k);
            // Integer mean, truncated. Samples lie in 0..255, so the mean absolute deviation is at
            // most 255 and the result stays in 0..255.
            const int mean = sum / b;
            int dev = 0;
            for (int k = x - f; k <= x + f; ++k) dev += std::abs(mean - I(k));
            return 255 - dev / b;
        }
    }
    return 0;
}

void Linienmass(const TIEBitmap& src, TIEBitmap& dst, int n, Mass m, bool zeilen) {
    // Copy first: unsupported formats and n <= 2 return with this copy.
    dst.Assign(src);
    const TIEPixelFormat fmt = src.PixelFormat();
    if (n <= 2 || (fmt != ie8g && fmt != ie24RGB)) return;
    const int f = n / 2, C = fmt == ie24RGB ? 3 : 1;
    const int W = src.Width(), H = src.Height();
    const int laenge = zeilen ? W : H, linien = zeilen ? H : W;
    const int rand = 2 * f + 1 + 5;
    std::vector<int> werte(static_cast<size_t>(laenge));
    // Only steps whose l lies in 0..linien - 1 touch pixels; the 2 * rand steps outside that range
    // only advance the progress count.
    for (int r = 0; r < linien + 2 * rand; ++r) {
        const int l = r - rand;
        if (l >= 0 && l < linien) {
            for (int c = 0; c < C; ++c) {
                // One channel of the line goes into werte, where the mirrored reads of Messe need
                // no bounds checks; for a column the sample comes from row i at column l.
                for (int i = 0; i < laenge; ++i)
                    werte[static_cast<size_t>(i)] =
                        zeilen ? src.ScanLine(l)[i * C + c] : src.ScanLine(i)[l * C + c];
                auto I = [&](int i) { return werte[static_cast<size_t>(Spiegel(i, laenge))]; };
                for (int i = 0; i < laenge; ++i) {
                    const auto v = static_cast<uint8_t>(Messe(m, I, i, f));
                    if (zeilen)
                        dst.ScanLine(l)[i * C + c] = v;
                    else
                        dst.ScanLine(i)[l * C + c] = v;
                }
            }
        }
        BildFilterProgress(r, linien + 2 * rand);
    }
}

using Einzel = void (*)(const TIEBitmap&, TIEBitmap&, int);

void Halbiert(const TIEBitmap& source, TIEBitmap& destination, int n, Einzel zeile, Einzel spalte,
              bool geometrisch) {
    // A side of fewer than two pixels cannot be halved, so the source is returned as it is.
    if (n <= 2 || source.Width() < 2 || source.Height() < 2) {
        if (&source != &destination) destination.Assign(source);
        return;
    }
    TIEBitmap q, R, C;
    // Both measures run on the same reduction q; R holds their combination afterwards, since its
    // enlargement is what gets stored.
    BitmapEin04tel(source, q);
    zeile(q, R, n);
    spalte(q, C, n);
    if (geometrisch)
        BitmapsMulti1(C, R);
    else
        BitmapsAdd(C, R);
    // Read before destination is written, since source and destination may be the same bitmap.
    const int W = source.Width(), H = source.Height();
    Bitmap04fachEinfach(R, destination);
    // An odd side loses one pixel in the halving: width 7 gives 3, enlarged to 6, and one added
    // mirrored column makes 7.
    if (destination.Width() < W) BitmapAddSpiegelRandrS(destination, 1);
    if (destination.Height() < H) BitmapAddSpiegelRanduS(destination, 1);
}

}  // namespace

void BitmapLineDiffEndpunkte(const TIEBitmap& s, TIEBitmap& d, int n) {
    filter_detail::OhneAlias(
        s, d, [n](const TIEBitmap& a, TIEBitmap& b) { Linienmass(a, b, n, Mass::DiffEnd, true); });
}
void BitmapColDiffEndpunkte(const TIEBitmap& s, TIEBitmap& d, int n) {
    filter_detail::OhneAlias(
        s, d, [n](const TIEBitmap& a, TIEBitmap& b) { Linienmass(a, b, n, Mass::DiffEnd, false); });
}
void BitmapLineGradient1(const TIEBitmap& s, TIEBitmap& d, int n) {
    filter_detail::OhneAlias(s, d, [n](const TIEBitmap& a, TIEBitmap& b) {
        Linienmass(a, b, n, Mass::Gradient1, true);
    });
}
void BitmapColGradient1(const TIEBitmap& s, TIEBitmap& d, int n) {
    filter_detail::OhneAlias(s, d, [n](const TIEBitmap& a, TIEBitmap& b) {
        Linienmass(a, b, n, Mass::Gradient1, false);
    });
}
void BitmapLineGradient2(const TIEBitmap& s, TIEBitmap& d, int n) {
    filter_detail::OhneAlias(s, d, [n](const TIEBitmap& a, TIEBitmap& b) {
        Linienmass(a, b, n, Mass::Gradient2, true);
    });
}
void BitmapColGradient2(const TIEBitmap& s, TIEBitmap& d, int n) {
    filter_detail::OhneAlias(s, d, [n](const TIEBitmap& a, TIEBitmap& b) {
        Linienmass(a, b, n, Mass::Gradient2, false);
    });
}
void BitmapLineHG(const TIEBitmap& s, TIEBitmap& d, int n) {
    filter_detail::OhneAlias(
        s, d, [n](const TIEBitmap& a, TIEBitmap& b) { Linienmass(a, b, n, Mass::HG, true); });
}
void BitmapColHG(const TIEBitmap& s, TIEBitmap& d, int n) {
    filter_detail::OhneAlias(
        s, d, [n](const TIEBitmap& a, TIEBitmap& b) { Linienmass(a, b, n, Mass::HG, false); });
}

void BitmapGradient1(const TIEBitmap& s, TIEBitmap& d, int n) {
    Halbiert(s, d, n, BitmapLineGradient1, BitmapColGradient1, false);
}
void BitmapGradient2(const TIEBitmap& s, TIEBitmap& d, int n) {
    Halbiert(s, d, n, BitmapLineGradient2, BitmapColGradient2, false);
}
void BitmapDiffEndpunkte(const TIEBitmap& s, TIEBitmap& d, int n) {
    Halbiert(s, d, n, BitmapLineDiffEndpunkte, BitmapColDiffEndpunkte, false);
}
void BitmapHintergrund(const TIEBitmap& s, TIEBitmap& d, int n) {
    Halbiert(s, d, n, BitmapLineHG, BitmapColHG, true);
}

void BitmapHGneutralisieren(const TIEBitmap& source, TIEBitmap& destination, int a, int b, int c,
                            int d) {
    TIEBitmap G, temp;
    // G becomes the mask: the window-11 background map, contrast-stretched, thresholded at d and
    // smoothed by an 11 mean.
    BitmapHintergrund(source, G, 11);
    BitmapContrast(G, temp, 1.0f);
    BitmapTrennen(temp, G, static_cast<float>(d));
    BitmapFilterMittelwertS(G, 11);
    TIEBitmap ton, inv;
    BitmapInvert(source, inv);
    // ton is the product of the source and its inverse, the flattened tone.
    BitmapsMulti1(source, inv, ton);
    // The image is tinted only when any of a, b or c is non-zero; temp is reused as the tint's
    // output.
    if (std::abs(a) + std::abs(b) + std::abs(c) > 0) {
        BitmapEinfaerben(ton, temp, a, b, c);
        ton = std::move(temp);
    }
    // The source and ton are mixed under the mask G; ton then holds the result that is returned.
    BitmapsMittelnMaskeZ2(source, ton, G);
    destination = std::move(ton);
}

void BitmapHGneutralisierenS(TIEBitmap& image, int a, int b, int c, int d) {
    // The result goes through temp, so the image is never both source and destination of the call.
    TIEBitmap temp;
    BitmapHGneutralisieren(image, temp, a, b, c, d);
    image = std::move(temp);
}
