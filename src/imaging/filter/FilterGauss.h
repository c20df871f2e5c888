#pragma once
// Gaussian blur, whole image or inside a filter region (rules of FilterSeparabel.h).
//
// The Gaussian of length n (n + 1 when even) and relative width w (sigma = n' * w / 3,
// w <= 0 means 1.0) comes from getGauss1_float.
//   BitmapFilterGauss:    integer kernel round((g - min) * 1000 / (max - min)) (centre 1000,
//                         end taps 0), vertical then horizontal integer pass.
//   BitmapFilterGaussFlo: the float kernel itself, vertical then horizontal float pass.
// n < 3 gives a copy; the in-place twins then do nothing.
#include "imaging/bitmap/TIEBitmap.h"

void BitmapFilterGauss(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                       int y1, int n);
void BitmapFilterGauss(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapFilterGauss(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                       int y1, int n, float w);
void BitmapFilterGauss(const TIEBitmap& source, TIEBitmap& destination, int n, float w);
void BitmapFilterGaussS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n);
void BitmapFilterGaussS(TIEBitmap& image, int n);
void BitmapFilterGaussS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n, float w);
void BitmapFilterGaussS(TIEBitmap& image, int n, float w);

void BitmapFilterGaussFlo(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                          int y1, int n);
void BitmapFilterGaussFlo(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapFilterGaussFlo(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                          int y1, int n, float w);
void BitmapFilterGaussFlo(const TIEBitmap& source, TIEBitmap& destination, int n, float w);
void BitmapFilterGaussFloS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n);
void BitmapFilterGaussFloS(TIEBitmap& image, int n);
void BitmapFilterGaussFloS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n, float w);
void BitmapFilterGaussFloS(TIEBitmap& image, int n, float w);
