#pragma once
// Grey-value erosion and dilation with a square (q) or round (r) element of side n (n + 1
// when even) and a threshold factor x (clamped to 0..1; threshold x * 255, x * 65535 or x
// for ie32f).
//
// Every pixel, taken as a centre in raster order, writes its value into the element
// neighbours that are brighter (erosion) or darker (dilation) in the source and whose own
// value is at most (erosion) or at least (dilation) the threshold; the last such write
// wins. Channels separately; edges mirrored. n <= 2 gives a copy. Formats: ie24RGB, ie16g,
// ie8g, ie32f, and ie48RGB for the square erosion (other formats: a copy).
//
// The result is (minimum, maximum): getStat2 of the copy for n <= 2, otherwise the extremes
// of the written integer samples starting from (65535, 0) (ie32f and other formats keep
// the start values). No caller reads it.
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/point/BildStatistik.h"

TStat2 BitmapErosionq(const TIEBitmap& source, TIEBitmap& destination, float x, int n);
TStat2 BitmapErosionr(const TIEBitmap& source, TIEBitmap& destination, float x, int n);
TStat2 BitmapDilatationq(const TIEBitmap& source, TIEBitmap& destination, float x, int n);
TStat2 BitmapDilatationr(const TIEBitmap& source, TIEBitmap& destination, float x, int n);
TStat2 BitmapErosionqS(TIEBitmap& image, float x, int n);
TStat2 BitmapDilatationqS(TIEBitmap& image, float x, int n);
TStat2 BitmapDilatationrS(TIEBitmap& image, float x, int n);
// Square erosion for n <= 3, round erosion above.
TStat2 BitmapErosionrS(TIEBitmap& image, float x, int n);
