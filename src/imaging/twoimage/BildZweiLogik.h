#pragma once
// Maximum, minimum, products and bitwise logic of two images. All forms coerce the
// destination (or, in three-image forms, the second image) to the source's height, width
// and pixel format first; none reports an error.
#include "imaging/bitmap/TIEBitmap.h"

// Brighter / darker pixel (colour: brightness index; grey: sample; ie1g: OR / AND).
void BitmapsMax(const TIEBitmap& source, TIEBitmap& destination);
void BitmapsMin(const TIEBitmap& source, TIEBitmap& destination);
// Geometric mean trunc(sqrt(s * d)) per sample, 0 where either is 0.
void BitmapsMulti1(const TIEBitmap& source, TIEBitmap& destination);
void BitmapsMulti1(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result);
void BitmapsMulti(const TIEBitmap& source, TIEBitmap& destination);
void BitmapsMulti(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result);
// Saturated product min(s * d, M).
void BitmapsMulti2(const TIEBitmap& source, TIEBitmap& destination);
// Normalised product a * b / (a + b + 1) into an ie48RGB result; first and second unchanged.
void BitmapsMulti3(const TIEBitmap& first, const TIEBitmap& second, TIEBitmap& result);
// Bitwise logic on every sample (ie1g: every byte of the row).
void BitmapsOr(const TIEBitmap& source, TIEBitmap& destination);
void BitmapsAnd(const TIEBitmap& source, TIEBitmap& destination);
void BitmapsXor(const TIEBitmap& source, TIEBitmap& destination);
// Brightness difference of two ie24RGB images painted as red, green or blue.
void BitmapsDeltaRGB(const TIEBitmap& source, TIEBitmap& destination);
