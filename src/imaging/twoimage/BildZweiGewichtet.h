#pragma once
// Contrast-weighted merges: where a small neighbourhood of the source has more contrast than
// the destination (by the factor 1 + f), the destination takes the source there (or the mean).
// The images are worked on with a mirror border that is removed again at the end.
#include "imaging/bitmap/TIEBitmap.h"

// 2 x 2 blocks: copy (Gk, Gkv) or mean (Gm); v forms slide the block one pixel at a time.
void BitmapsMittelnGk(const TIEBitmap& source, TIEBitmap& destination, float f);
void BitmapsMittelnGkv(const TIEBitmap& source, TIEBitmap& destination, float f);
void BitmapsMittelnGm(const TIEBitmap& source, TIEBitmap& destination, float f);
// ie24RGB only: sliding mean, optionally recording value into the index map (ie16g).
int BitmapsMittelnGmv(const TIEBitmap& source, TIEBitmap& destination, float f);
int BitmapsMittelnGmvHMAP(const TIEBitmap& source, TIEBitmap& destination, TIEBitmap& indexMap,
                          float f, int value);
// ie24RGB only: stamps a cone of diameter k where the measure beats the measure map (ie16g).
int BitmapsMittelnGmcpp(const TIEBitmap& source, TIEBitmap& destination, float f, int k,
                        TIEBitmap& measureMap);
int BitmapsMittelnGmcppHMap(const TIEBitmap& source, TIEBitmap& destination, float f, int k,
                            TIEBitmap& indexMap, TIEBitmap& measureMap, int value);
