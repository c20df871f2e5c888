#pragma once
// Brightness-band maps: every pixel gets a weight 0 .. 1 from its smoothed brightness.
//
// w (plateau width), c (centre) and f (flank) are fractions of the brightness scale 0 .. 255,
// each clamped to 0 .. 1; the table comes from getTrapez1_float. The source is copied and
// converted to ie48RGB and blurred with the 5-tap BitmapFilterGauss; the luminance index of
// a pixel is L = (11 R + 59 G + 30 B) / 25600 of its 16-bit words (0 .. 255).
//   mittlereHelligkeit1_f  table of 257 entries, smoothing f / 3; dst = table[L] of the
//                          blurred pixel. Progress: row * 100 / height.
//   mittlereHelligkeit_f   table of 256 (made 257) entries, smoothing 1.5 f; the copy gets a
//                          2-pixel mirror border before the blur and the index is the 3 x 3
//                          mean (sum of the nine 11 R + 59 G + 30 B) / 230400. Progress over
//                          the bordered rows.
// dst is ie32f of the source's size; the source is never changed. An empty source gives an
// empty map.
#include "imaging/bitmap/TIEBitmap.h"

void mittlereHelligkeit1_f(const TIEBitmap& source, TIEBitmap& destination, float w, float c,
                           float f);
void mittlereHelligkeit_f(const TIEBitmap& source, TIEBitmap& destination, float w, float c,
                          float f);
