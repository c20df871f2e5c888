#pragma once
// Block quantisation: the image is cut into b x b blocks from the top-left corner (b = 3
// or 5) and every pixel takes its block's centre pixel. A partial last block whose centre
// lies beyond the edge takes the pixel the right (bottom) mirror extension with the edge
// repeated puts there (column W + k reads column W - 1 - k, at least column 0). Formats
// ie48RGB, ie24RGB, ie16g, ie8g, ie32f; other formats stay unchanged.
#include "imaging/bitmap/TIEBitmap.h"

void BitmapBlocken03S(TIEBitmap& image);
void BitmapBlocken05S(TIEBitmap& image);
void BitmapBlocken03(const TIEBitmap& source, TIEBitmap& destination);
void BitmapBlocken05(const TIEBitmap& source, TIEBitmap& destination);
