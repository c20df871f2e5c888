#pragma once
// Scatter contrasts over weighted pairs of the 3 x 3 window, frame as in StreuKontrast.h.
//
// P = sum over the pairs (a, b) of the list of weight x |a - b|, per channel, summed over the
// channels; rows and columns 1 .. bordered size - 2. Pair weights (colour / grey):
//
//   pair   L-C C-R L-R U-C C-D U-D UL-C C-DR UL-DR UR-C C-DL UR-DL   the nine outer pairs
//   3      2/2 2/2 2/2 1/1 1/1 1/1  1/-  1/-   1/-  1/-  1/-   1/-   1/1 each
//   6, 7   3/3 3/3 2/2 2/2 2/2 1/1  2/1  2/1   1/-  2/1  2/1   1/-   1/1 each
//
// with the outer pairs UL-U, U-UR, UL-UR, UL-L, L-DL, UL-D, UR-R, R-DR, UR-D (the bottom row
// does not pair with itself; the middle row counts twice instead).
//   3      written P / 4 (ie48RGB), 85 P (ie24RGB), P / 3 (ie16g), 255 P (ie8g), at most
//          65535. Other formats: the zero map and {0, 65535, 0}.
//   6, 7   (the same measure) M = min(P, 65535) on the bordered copy, plus the edge image E:
//          the larger of the four getSobel responses (BitmapFilterLinInt33, BitmapsMax) on
//          the bordered copy, converted to ie16g; result min(M + E, 65535). The record
//          follows M. Other formats: M stays 0, the result is E.
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/measure/MittelMinMax.h"

TMittelMinMax BitmapStreuKontrast3(const TIEBitmap& source, TIEBitmap& destination);
TMittelMinMax BitmapStreuKontrast6(const TIEBitmap& source, TIEBitmap& destination);
TMittelMinMax BitmapStreuKontrast7(const TIEBitmap& source, TIEBitmap& destination);

TMittelMinMax BitmapStreuKontrast3S(TIEBitmap& image);
TMittelMinMax BitmapStreuKontrast6S(TIEBitmap& image);
TMittelMinMax BitmapStreuKontrast7S(TIEBitmap& image);
