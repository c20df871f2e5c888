/*
 * Gaussian blur entry points that build a one-dimensional kernel and hand it to the separable
 * two-pass filters. BitmapFilterGauss uses an integer kernel from getGauss1_int, while
 * BitmapFilterGaussFlo uses the float kernel from getGauss1_float. The shorter overloads fill in
 * the all-zero region and the width 1.0. The S forms pass one bitmap as both source and
 * destination.
 */
#include "imaging/filter/FilterGauss.h"

#include <vector>

#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterSeparabel.h"

void BitmapFilterGauss(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                       int y1, int n, float w) {
    // Below length 3 there is no blur: a separate destination receives a copy, and the same bitmap
    // is left untouched.
    if (n < 3) {
        if (&source != &destination) destination.Assign(source);
        return;
    }
    std::vector<int> kernel;
    // 1000 is the value the integer kernel is scaled up to.
    getGauss1_int(kernel, n, w, 1000);
    BitmapFilterXYLinInt(source, destination, x0, y0, x1, y1, kernel);  // vertical, then horizontal
}

void BitmapFilterGauss(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                       int y1, int n) {
    BitmapFilterGauss(source, destination, x0, y0, x1, y1, n, 1.0f);
}

void BitmapFilterGauss(const TIEBitmap& source, TIEBitmap& destination, int n) {
    BitmapFilterGauss(source, destination, 0, 0, 0, 0, n, 1.0f);
}

void BitmapFilterGauss(const TIEBitmap& source, TIEBitmap& destination, int n, float w) {
    BitmapFilterGauss(source, destination, 0, 0, 0, 0, n, w);
}

void BitmapFilterGaussS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n, float w) {
    // Returning here skips the call entirely; the copy branch in BitmapFilterGauss would not run
    // anyway, since source and destination are the same object.
    if (n < 3) return;
    BitmapFilterGauss(image, image, x0, y0, x1, y1, n, w);
}

void BitmapFilterGaussS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n) {
    BitmapFilterGaussS(image, x0, y0, x1, y1, n, 1.0f);
}

void BitmapFilterGaussS(TIEBitmap& image, int n) { BitmapFilterGaussS(image, 0, 0, 0, 0, n, 1.0f); }

void BitmapFilterGaussS(TIEBitmap& image, int n, float w) {
    BitmapFilterGaussS(image, 0, 0, 0, 0, n, w);
}

void BitmapFilterGaussFlo(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                          int y1, int n, float w) {
    if (n < 3) {
        if (&source != &destination) destination.Assign(source);
        return;
    }
    std::vector<float> kernel;
    getGauss1_float(kernel, n, w);
    // The float kernel goes to the float pass unscaled, unlike the 0..1000 integer kernel.
    BitmapFilterXYLinFloat(source, destination, x0, y0, x1, y1, kernel);
}

void BitmapFilterGaussFlo(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                          int y1, int n) {
    BitmapFilterGaussFlo(source, destination, x0, y0, x1, y1, n, 1.0f);
}

void BitmapFilterGaussFlo(const TIEBitmap& source, TIEBitmap& destination, int n) {
    BitmapFilterGaussFlo(source, destination, 0, 0, 0, 0, n, 1.0f);
}

void BitmapFilterGaussFlo(const TIEBitmap& source, TIEBitmap& destination, int n, float w) {
    BitmapFilterGaussFlo(source, destination, 0, 0, 0, 0, n, w);
}

void BitmapFilterGaussFloS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n, float w) {
    // Same early return as in BitmapFilterGaussS, for the float version.
    if (n < 3) return;
    BitmapFilterGaussFlo(image, image, x0, y0, x1, y1, n, w);
}

void BitmapFilterGaussFloS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n) {
    BitmapFilterGaussFloS(image, x0, y0, x1, y1, n, 1.0f);
}

void BitmapFilterGaussFloS(TIEBitmap& image, int n) {
    BitmapFilterGaussFloS(image, 0, 0, 0, 0, n, 1.0f);
}

void BitmapFilterGaussFloS(TIEBitmap& image, int n, float w) {
    BitmapFilterGaussFloS(image, 0, 0, 0, 0, n, w);
}
