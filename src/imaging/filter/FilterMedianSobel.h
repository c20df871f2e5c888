#pragma once
// Non-separable neighbourhood filters: 3 x 3 and N x N integer correlation, the n x n
// median, and the in-place Sobel edge filters.
//
// Kernels are rows of ints (row 0 on top), applied unflipped: element [i][j] weights the
// pixel i - c rows below and j - c columns right of the target (c = N / 2). The sum is
// divided by the kernel sum (1 when it is 0), truncated, and clamped to the sample range;
// ie32f stores the absolute quotient (3 x 3) or min(quotient, 1.0) (N x N). Region and
// mirror rules as in FilterSeparabel.h. Formats ie48RGB, ie24RGB, ie16g, ie8g, ie32f;
// other formats, a too small kernel or an empty region give a copy.
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

void BitmapFilterLinInt33(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                          int y1, const std::vector<std::vector<int>>& kernel);
void BitmapFilterLinInt33(const TIEBitmap& source, TIEBitmap& destination,
                          const std::vector<std::vector<int>>& kernel);
void BitmapFilterLinInt33S(TIEBitmap& image, int x0, int y0, int x1, int y1,
                           const std::vector<std::vector<int>>& kernel);
void BitmapFilterLinInt33S(TIEBitmap& image, const std::vector<std::vector<int>>& kernel);
// N = number of rows (at least 3); every row needs at least N elements, else a copy.
void BitmapFilterLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                        int y1, const std::vector<std::vector<int>>& kernel);
void BitmapFilterLinInt(const TIEBitmap& source, TIEBitmap& destination,
                        const std::vector<std::vector<int>>& kernel);
void BitmapFilterLinIntS(TIEBitmap& image, int x0, int y0, int x1, int y1,
                         const std::vector<std::vector<int>>& kernel);
void BitmapFilterLinIntS(TIEBitmap& image, const std::vector<std::vector<int>>& kernel);

// Per channel, the element n * n / 2 of the sorted n x n block (rows and columns from
// -n/2): the median for odd n, the upper middle value for even n. n <= 2 gives a copy; an
// unsupported format gives a zero image of the source's size and format.
void BitmapFilterMedian(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapFilterMedianS(TIEBitmap& image, int n);  // n < 3 does nothing

// In place: the 3 x 3 correlation with getSobel 0 (X) / 2 (Y) or getSobelOptimiert 0 / 2;
// integer formats keep only positive responses, ie32f the absolute response.
void BitmapFilterSobelX(TIEBitmap& image);
void BitmapFilterSobelY(TIEBitmap& image);
void BitmapFilterSobelOptX(TIEBitmap& image);
void BitmapFilterSobelOptY(TIEBitmap& image);
