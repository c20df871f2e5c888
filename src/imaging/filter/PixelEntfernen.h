#pragma once
// Removal of isolated bright pixels. A pixel's value is its grey sample or the sum of its
// three channels; n is the sum over its eight neighbours (all channels), read from the
// source. The border rows and columns never change.
//   BitmapRemoveIsoPix1: a non-zero pixel whose neighbours are all 0 becomes 0.
//   BitmapRemoveIsoPix2: a non-zero pixel with n < 2 * value becomes 0.
// Formats ie48RGB, ie24RGB, ie16g, ie8g, ie32f; other formats and images lower than 3 rows
// come back as copies.
#include "imaging/bitmap/TIEBitmap.h"

void BitmapRemoveIsoPix1(const TIEBitmap& source, TIEBitmap& destination);
void BitmapRemoveIsoPix2(const TIEBitmap& source, TIEBitmap& destination);
void BitmapRemoveIsoPix1S(TIEBitmap& image);
void BitmapRemoveIsoPix2S(TIEBitmap& image);
