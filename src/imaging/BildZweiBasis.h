#pragma once
// Helpers shared by the two-image operations: the destination set-ups.
#include "imaging/TIEBitmap.h"

// Coerced second operand: gives the destination the source's height, then width, then pixel
// format, each only where it differs (the format by conversion). An empty destination is
// allocated with zero pixels instead. Returns true when the destination now matches the
// source in size and format (and the source is not empty).
bool BildZweiAngleichen(const TIEBitmap& source, TIEBitmap& destination);

// True when both bitmaps have the same width, height and format and are not empty.
inline bool BildZweiGleich(const TIEBitmap& a, const TIEBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.PixelFormat() == b.PixelFormat() &&
           !a.IsEmpty();
}

// True when the bitmap covers at least width x height pixels.
inline bool BildZweiDeckt(const TIEBitmap& image, int width, int height) {
    return image.Width() >= width && image.Height() >= height;
}
