#pragma once
// Exact running mean of ie24RGB images in three float planes (ie32f, one per channel).
#include "imaging/bitmap/TIEBitmap.h"

// Adds the source's channels to the planes. 0 or ERR_PIXELFORMATFALSCH / ERR_DIMENSIONENDIFFERENT.
int BitmapAddRGBtoFloat(const TIEBitmap& source, TIEBitmap& redPlane, TIEBitmap& greenPlane,
                        TIEBitmap& bluePlane);
// Writes trunc(plane / count) into the destination, which is first filled with 0.
// 0, ERR_PIXELFORMATFALSCH, ERR_DIMENSIONENDIFFERENT, or ERR_ZUWENIGEBILDER for count < 1.
int BitmapRestoreRGBSummeFromFloat(TIEBitmap& destination, const TIEBitmap& redPlane,
                                   const TIEBitmap& greenPlane, const TIEBitmap& bluePlane,
                                   int count);
