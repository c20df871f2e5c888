#pragma once
// Box mean: every sample becomes the plain mean of n samples along the row (X), the column
// (Y) or both (rows first, then columns: an n x n box). The window covers the offsets
// -n/2 .. n - 1 - n/2, so an even n reaches one sample further left (up). Integer formats
// store the floor of the mean, ie32f the float sum divided by n. Region and mirror rules
// as in FilterSeparabel.h. n < 3, an empty region or another format give a copy.
#include "imaging/bitmap/TIEBitmap.h"

void BitmapFilterMittelwertX(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0,
                             int x1, int y1, int n);
void BitmapFilterMittelwertX(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapFilterMittelwertY(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0,
                             int x1, int y1, int n);
void BitmapFilterMittelwertY(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapFilterMittelwert(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                            int y1, int n);
void BitmapFilterMittelwert(const TIEBitmap& source, TIEBitmap& destination, int n);
// In place; n < 3 does nothing.
void BitmapFilterMittelwertS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n);
void BitmapFilterMittelwertS(TIEBitmap& image, int n);
