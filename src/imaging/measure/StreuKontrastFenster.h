#pragma once
// Scatter contrasts over a square window, frame as in StreuKontrast.h. The work copy is
// taken to 8 bits first (ie48RGB to ie24RGB, ie16g to ie8g); ie24RGB and ie8g are measured,
// every other format gives the zero map and {0, 65535, 0}.
//
//   4  mean absolute deviation from the window mean with a gain for dark windows.
//      h = size >> 1 and a = size * size when size > 3, else h = 1 and a = 9; the window is
//      the (2h + 1) x (2h + 1) square (size 4: a 5 x 5 window with a = 16). Rows and columns
//      h .. bordered size - h - 1 are computed (for h > 10 an outer band of the result
//      stays 0). Channel means m = window sum / a; s = the sum of the channel means (the
//      grey mean); g = 1 when s > 34, else (37 - s) / 9 + 1 (single precision). Deviation =
//      sum over the window and channels of |m - v| (g = 1) or |trunc(m g) - trunc(v g)|;
//      N = 85 deviation / n (255 for ie8g), n below 1 counts as 1; written N - w when
//      N > w, else 0, w = trunc(min(t, 1) * 65535), at most 65535. Progress divides by
//      Hb - h.
//   5  3 x 3 standard deviation: per channel m = (sum of the nine) / 9, Q = sum over the
//      channels and the nine of (m - v)^2 (accumulated in single precision); written
//      floor(sqrt(Q)) (at most 1325). Progress divides by Hb - 1.
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/measure/MittelMinMax.h"

TMittelMinMax BitmapStreuKontrast4(const TIEBitmap& source, TIEBitmap& destination, int size, int n,
                                   float t);
TMittelMinMax BitmapStreuKontrast4(const TIEBitmap& source, TIEBitmap& destination, int size);
TMittelMinMax BitmapStreuKontrast5(const TIEBitmap& source, TIEBitmap& destination);

TMittelMinMax BitmapStreuKontrast4S(TIEBitmap& image, int size, int n, float t);
TMittelMinMax BitmapStreuKontrast4S(TIEBitmap& image, int size);
TMittelMinMax BitmapStreuKontrast5S(TIEBitmap& image);
