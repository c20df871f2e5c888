/*
 * Keeps an exact sum of 8-bit RGB images in three float planes and later writes their truncated
 * mean back as an image. Callers add each image with BitmapAddRGBtoFloat and then call
 * BitmapRestoreRGBSummeFromFloat with the number of images added.
 */
#include "imaging/twoimage/BildZweiFloat.h"

#include <cstdint>

#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"

namespace {

// The planes must be ie32f and cover the image.
int PlanesPruefen(const TIEBitmap& image, const TIEBitmap& r, const TIEBitmap& g,
                  const TIEBitmap& b) {
    // Formats are checked before sizes. The planes may be larger than the image, and only its area
    // is read or written.
    for (const TIEBitmap* p : {&r, &g, &b})
        if (p->PixelFormat() != ie32f) return ERR_PIXELFORMATFALSCH;
    for (const TIEBitmap* p : {&r, &g, &b})
        if (p->Width() < image.Width() || p->Height() < image.Height())
            return ERR_DIMENSIONENDIFFERENT;
    return 0;
}

}  // namespace

int BitmapAddRGBtoFloat(const TIEBitmap& source, TIEBitmap& redPlane, TIEBitmap& greenPlane,
                        TIEBitmap& bluePlane) {
    if (source.PixelFormat() != ie24RGB) return ERR_PIXELFORMATFALSCH;
    if (int e = PlanesPruefen(source, redPlane, greenPlane, bluePlane)) return e;
    const int w = source.Width(), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.ScanLine(y);
        float* r = redPlane.Row<float>(y);
        float* g = greenPlane.Row<float>(y);
        float* b = bluePlane.Row<float>(y);
        for (int x = 0; x < w; ++x, s += 3) {
            // Source bytes are B, G, R, so byte 2 goes to the red plane.
            r[x] += static_cast<float>(s[2]);
            g[x] += static_cast<float>(s[1]);
            b[x] += static_cast<float>(s[0]);
        }
        BildFilterProgress(y, h);
    }
    return 0;
}

int BitmapRestoreRGBSummeFromFloat(TIEBitmap& destination, const TIEBitmap& redPlane,
                                   const TIEBitmap& greenPlane, const TIEBitmap& bluePlane,
                                   int count) {
    // The fill runs before any check, so the destination is cleared even when an error is
    // returned.
    destination.Fill(0.0);
    if (destination.PixelFormat() != ie24RGB) return ERR_PIXELFORMATFALSCH;
    if (int e = PlanesPruefen(destination, redPlane, greenPlane, bluePlane)) return e;
    // A count below 1 is refused before any division.
    if (count < 1) return ERR_ZUWENIGEBILDER;
    const float n = static_cast<float>(count);
    const int w = destination.Width(), h = destination.Height();
    for (int y = 0; y < h; ++y) {
        uint8_t* d = destination.ScanLine(y);
        const float* r = redPlane.Row<float>(y);
        const float* g = greenPlane.Row<float>(y);
        const float* b = bluePlane.Row<float>(y);
        for (int x = 0; x < w; ++x, d += 3) {
            // The quotient is truncated; e.g. red 765 after three images gives 255. A quotient
            // above 255 wraps modulo 256 in the byte conversion.
            d[2] = static_cast<uint8_t>(static_cast<int>(r[x] / n));
            d[1] = static_cast<uint8_t>(static_cast<int>(g[x] / n));
            d[0] = static_cast<uint8_t>(static_cast<int>(b[x] / n));
        }
        BildFilterProgress(y, h);
    }
    return 0;
}
