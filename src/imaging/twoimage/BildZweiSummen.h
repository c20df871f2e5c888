#pragma once
// Sums and differences of two images.
// Forms without a result code coerce the destination to the source's height, width and
// pixel format first; three-image forms coerce the second image to the first and allocate
// the result with the first's size and format.
#include "imaging/bitmap/TIEBitmap.h"

// Clamped sums and differences (M = largest sample; ie32f clamps as noted).
void BitmapsAdd(const TIEBitmap& source, TIEBitmap& destination);  // min(d + s, M)
void BitmapsAdd(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result);
void BitmapsAddFaktor(const TIEBitmap& source, TIEBitmap& destination, float factor);
void BitmapsSub1m2(const TIEBitmap& source, TIEBitmap& destination);    // max(s - d, 0)
void BitmapsSub2m1(const TIEBitmap& source, TIEBitmap& destination);    // max(d - s, 0)
void BitmapsDiff_Abs(const TIEBitmap& source, TIEBitmap& destination);  // |s - d|
// s - d + mid clamped to 0..M (mid 32767 / 127 / 0.5).
void BitmapsDiff_plus(const TIEBitmap& source, TIEBitmap& destination);
void BitmapsDiff_plus(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result);

// Lossless modular pair on ie24RGB: detail byte = (s - d + 128) mod 256, and back.
int BitmapsDiff_plusA(const TIEBitmap& source, TIEBitmap& destination);
int BitmapsAdd_plusA(const TIEBitmap& detail, TIEBitmap& destination);
int BitmapsAdd_plusA(const TIEBitmap& detail, TIEBitmap& destination, int threshold);

// Colour or brightness transfer through ie24RGB working copies.
int BitmapsAddFarbe(const TIEBitmap& source, TIEBitmap& destination);
int BitmapsAddHelligkeit(const TIEBitmap& source, TIEBitmap& destination);

// result := signed difference first - second as 16-bit two's complement words (ie48RGB).
int BitmapsDiff_48U(const TIEBitmap& first, const TIEBitmap& second, TIEBitmap& result);
