#pragma once
// Scatter-contrast images on the 3 x 3 neighbourhood: how much a pixel differs from its
// neighbours, summed over the channels, as an ie16g map (ie8g for BitmapStreuKontrast2_8g)
// of the source's size.
//
// Frame (StreuBasis.h): a work copy with a 10-pixel mirror border (Wb x Hb); formats ie48RGB,
// ie24RGB, ie16g, ie8g, every other format gives the all-zero map and {0, 65535, 0}. The
// record follows every value written (the spreading members: every value computed); Mittel
// = trunc(double sum / (Wb Hb), times 3 for colour). Progress: after every bordered row that
// is a multiple of 100, row * 100 / source height.
//
// S = sum over the eight neighbours N (and the channels) of |C - N|, rows and columns 1 ..
// bordered size - 2. t' = min(t, 1) (a negative t raises the values); n below 1 counts as 1;
// divisions truncate toward zero. Values are limited to 0 .. 65535 (0 .. 255 for _8g).
//   1   vertical pass (rows 1 .. Hb - 2, all columns) 85 (|C-U| + |C-D| + |U-D|), then the
//       horizontal pass (all rows, columns 1 .. Wb - 2) adds 85 (|L-C| + |R-C| + |L-R|).
//   2   S / 4 (ie48RGB), 85 S (ie24RGB), S / 3 (ie16g), 85 S (ie8g).
//   2A  q = (S - 128 trunc(t' 196605)) / n, V = q | q = (S - trunc(t' 765)) / n, V = 85 q |
//       q = (S - 128 trunc(t' 65535)) / n, V = 3 q | q = 255 (S - trunc(t' 255)) / n, V = 3 q;
//       V = 0 when q <= 0.
//   2B  as 2A (ie24RGB subtracts 3 trunc(t' 765)); V spread: every sample of the 3 x 3
//       neighbourhood of a computed pixel becomes max(sample, V).
//   2C  X = S / n | 85 S / n | 3 S / n | 255 S / n; V = X - trunc(t' K) when larger, else 0,
//       K = 196605, 765, 65535, 255.
//   2D  as 2C, spread like 2B.
//   2_8g  V = (S / 255) / n (ie48RGB, ie16g) or S / n (ie24RGB, ie8g); written V - g when
//       V > g, else 0, g = 3 trunc(t' 255).
// The in-place twins (trailing S) replace the image by its map and return the record.
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/measure/MittelMinMax.h"

TMittelMinMax BitmapStreuKontrast1(const TIEBitmap& source, TIEBitmap& destination);
TMittelMinMax BitmapStreuKontrast2(const TIEBitmap& source, TIEBitmap& destination);
TMittelMinMax BitmapStreuKontrast2A(const TIEBitmap& source, TIEBitmap& destination, int n,
                                    float t);
TMittelMinMax BitmapStreuKontrast2B(const TIEBitmap& source, TIEBitmap& destination, int n,
                                    float t);
TMittelMinMax BitmapStreuKontrast2C(const TIEBitmap& source, TIEBitmap& destination, int n,
                                    float t);
TMittelMinMax BitmapStreuKontrast2D(const TIEBitmap& source, TIEBitmap& destination, int n,
                                    float t);
TMittelMinMax BitmapStreuKontrast2_8g(const TIEBitmap& source, TIEBitmap& destination, int n,
                                      float t);

TMittelMinMax BitmapStreuKontrast1S(TIEBitmap& image);
TMittelMinMax BitmapStreuKontrast2S(TIEBitmap& image);
TMittelMinMax BitmapStreuKontrast2AS(TIEBitmap& image, int n, float t);
TMittelMinMax BitmapStreuKontrast2BS(TIEBitmap& image, int n, float t);
TMittelMinMax BitmapStreuKontrast2CS(TIEBitmap& image, int n, float t);
TMittelMinMax BitmapStreuKontrast2DS(TIEBitmap& image, int n, float t);
TMittelMinMax BitmapStreuKontrast2S_8g(TIEBitmap& image, int n, float t);
