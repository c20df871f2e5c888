#pragma once
// Whole-pixel shift search between two images: the shift that, applied to the first image,
// makes it match the second. Every candidate lets the windows process pending messages, so
// these run on the GUI thread only. The inputs are not changed.
#include "imaging/align/AusrichtenDifferenzi.h"
#include "imaging/bitmap/TIEBitmap.h"

// Exhaustive search over [x0, x1] x [y0, y1] (y outer, x inner), scored by the differing
// bits (getdiffNumber1g11) of B and A shifted with BitmapVerschiebeneinfach; the first
// candidate in scan order with the lowest score wins. Unless x0 < x1 or y0 < y1 nothing is
// searched: {0.0, 0, 0}. Errors: -200002 sizes, -200001 formats.
TDifferenzi BitmapsGetMTBShiftvoll(const TIEBitmap& a, const TIEBitmap& b, int x0, int x1, int y0,
                                   int y1);
// The same on grey images (ie24RGB, ie8g; else -200013), scored by BitmapsPixelDifferenz01
// with t = 0.01.
TDifferenzi BitmapsGetShiftvoll(const TIEBitmap& a, const TIEBitmap& b, int x0, int x1, int y0,
                                int y1);

// Five-level pyramid: max clamped to [5, 90], coarse search over -max..max at 1/16 size,
// then refinements around twice the previous result. Errors: -200001 formats, -200000 when A
// is narrower or lower than 80 pixels, -200002 sizes.
TDifferenzi BitmapsGetMTBShiftPyr(const TIEBitmap& a, const TIEBitmap& b, int max);
// The same on 8-bit grey copies (BitmapToie8g), with a wider second level.
TDifferenzi BitmapsGetShiftPyr(const TIEBitmap& a, const TIEBitmap& b, int max);
// Median-threshold bitmaps of both, then BitmapsGetMTBShiftPyr (formats may differ).
TDifferenzi BitmapsGetShiftPyrMTB(const TIEBitmap& a, const TIEBitmap& b, int max);

// Half-size level used by the pyramid searches: max(1, side / 2) on each axis.
void PyramidHalbieren(TIEBitmap& image, TResampleFilter filter);
