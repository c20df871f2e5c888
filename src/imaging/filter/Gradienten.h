#pragma once
// Window measures along rows (BitmapLine...) and columns (BitmapCol...), the half-size
// gradient and background maps built from them, and the background neutralisation.
//
// f = n / 2, b = 2f + 1; I(x) is one channel at position x of the row (column), mirrored
// beyond the edges (edge not repeated). Formats ie24RGB (each channel) and ie8g; other
// formats, and n <= 2, give a copy.
//   DiffEndpunkte: |I(x - f) - I(x + f)|
//   Gradient1:     |I(x - f) - I(x + f + 1)| (the telescoped sum of the 2f + 1 steps)
//   Gradient2:     |sum of the steps I(k) - I(k + 1), k = x - f .. x + f, whose size is
//                  below t = |I(x - f) - I(x + f)| / (b - 2)|, at most 255
//   HG:            255 - (sum of |m - I(k)|) / b with m = (sum of I(k)) / b over x - f .. x + f
#include "imaging/bitmap/TIEBitmap.h"

void BitmapLineDiffEndpunkte(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapColDiffEndpunkte(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapLineGradient1(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapColGradient1(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapLineGradient2(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapColGradient2(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapLineHG(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapColHG(const TIEBitmap& source, TIEBitmap& destination, int n);

// Row plus column measure (clamped sum) of the 2 x 2 mean reduction, enlarged back by pixel
// repetition; an odd side gets its last column (row) repeated.
void BitmapGradient1(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapGradient2(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapDiffEndpunkte(const TIEBitmap& source, TIEBitmap& destination, int n);
// The same with the background profiles combined by their geometric mean.
void BitmapHintergrund(const TIEBitmap& source, TIEBitmap& destination, int n);

// Replaces the flat background of an ie24RGB image by a flattened tone sqrt(v (M - v)),
// tinted by (a, b, c) on red, green, blue when any is non-zero, through the smoothed,
// thresholded (at d) background map of window 11. Other formats get the tinted tone.
void BitmapHGneutralisieren(const TIEBitmap& source, TIEBitmap& destination, int a, int b, int c,
                            int d);
void BitmapHGneutralisierenS(TIEBitmap& image, int a, int b, int c, int d);
