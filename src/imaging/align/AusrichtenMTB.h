#pragma once
// Median-threshold images and the difference measures of the alignment searches.
// None of them changes its input images.
#include "imaging/align/AusrichtenDifferenzi.h"
#include "imaging/bitmap/TIEBitmap.h"

// 1-bit median-threshold bitmap: with m the first grey level (0..254) whose running
// histogram sum exceeds (W * H) / 2 (255 when none does), a bit is 1 where grey > m + 1.
// Any format the bitmap can convert to ie8g is accepted.
void BitmapMTBBinaer(const TIEBitmap& source, TIEBitmap& destination);
void BitmapMTBBinaerS(TIEBitmap& image);

// 8-bit median-threshold image (0 or 255, where grey > m); a median of 253 or more, or of 2
// or less, is replaced by the mid-range (lo + hi) / 2.
void BitmapMTBGrau(const TIEBitmap& source, TIEBitmap& destination);
void BitmapMTBGrauS(TIEBitmap& image);

// Locally thresholded 8-bit image: 0 below `lower`, 255 above `upper`, otherwise 255 where
// the median of the n x n neighbourhood is <= the pixel. n < 3 gives a copy.
void BitmapMTBGraulokal(const TIEBitmap& source, TIEBitmap& destination, int lower, int upper,
                        int n);

// Number of differing bits of two 1-bit images (others are converted to ie1g first) in rows
// [3H/100, 97H/100) and bytes [3R/100, 97R/100) of the packed rows (R = RowLen).
int getdiffNumber1g11(const TIEBitmap& a, const TIEBitmap& b);
// The same on every fourth row and every fourth byte of those ranges.
int getdiffNumber1g14(const TIEBitmap& a, const TIEBitmap& b);

// Sum of the per-pixel absolute differences (channel sums) above round(t * max) over the
// inner area (a margin of min(W, H) / 5 on each axis where more than 4 pixels remain), in
// single precision. Errors as negative values: -200002 sizes, -200001 formats, -200013 format
// other than ie48RGB, ie24RGB, ie16g, ie8g.
float BitmapsPixelDifferenz01(const TIEBitmap& a, const TIEBitmap& b, float t);
// The same on every fourth row and column of the area.
float BitmapsPixelDifferenz04(const TIEBitmap& a, const TIEBitmap& b, float t);

// getdiffNumber1g11 / 1g14 of 1-bit copies as a float; -200002 sizes, -200001 formats.
float BitmapsPixelMTBDifferenz01(const TIEBitmap& a, const TIEBitmap& b);
float BitmapsPixelMTBDifferenz04(const TIEBitmap& a, const TIEBitmap& b);
