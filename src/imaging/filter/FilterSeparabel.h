#pragma once
// Separable kernel filters: one-dimensional correlation along the rows (X), the columns (Y)
// or both (XY: columns first), inside a filter region (x0, y0, x1, y1).
//
// Region: (0, 0, 0, 0) is the whole image; x1 and y1 are exclusive and a bound of W (H) or
// more becomes W - 1 (H - 1), so the last column (row) is filtered only with x1 = 0
// (y1 = 0). Pixels outside the region keep the source's values; pixels inside read their
// neighbours from the whole source, mirrored at the edges (edge not repeated).
//
// Kernel element k weights offset k - count / 2. The sums are divided by the kernel sum (1
// when it is 0). Integer kernels on integer formats: 32-bit int sums, the quotient truncated
// and stored as its low 8 or 16 bits. Float kernels: single-precision sums; the horizontal
// pass rounds (halves away from zero), the vertical pass floors for ie48RGB and rounds for
// the other integer formats. ie32f keeps the quotient.
// Formats: ie48RGB, ie24RGB, ie16g, ie8g, ie32f. Other formats, a kernel of fewer than 3
// elements or an empty region leave the destination a copy of the source.
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

void BitmapFilterXLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                         int y1, const std::vector<int>& kernel);
void BitmapFilterYLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                         int y1, const std::vector<int>& kernel);
void BitmapFilterXYLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                          int y1, const std::vector<int>& kernel);
void BitmapFilterXYLinInt(const TIEBitmap& source, TIEBitmap& destination,
                          const std::vector<int>& kernel);
void BitmapFilterXYLinIntS(TIEBitmap& image, int x0, int y0, int x1, int y1,
                           const std::vector<int>& kernel);
void BitmapFilterXYLinIntS(TIEBitmap& image, const std::vector<int>& kernel);
// XY integer filter, then the destination becomes its 8-bit grey conversion.
void BitmapFilterXYLinIntBG(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                            int y1, const std::vector<int>& kernel);
void BitmapFilterXYLinIntBG(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<int>& kernel);

void BitmapFilterXLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                           int y1, const std::vector<float>& kernel);
void BitmapFilterYLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                           int y1, const std::vector<float>& kernel);
void BitmapFilterXYLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                            int y1, const std::vector<float>& kernel);
void BitmapFilterXYLinFloat(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<float>& kernel);
void BitmapFilterXYLinFloatS(TIEBitmap& image, int x0, int y0, int x1, int y1,
                             const std::vector<float>& kernel);
void BitmapFilterXYLinFloatS(TIEBitmap& image, const std::vector<float>& kernel);
