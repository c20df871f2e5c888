#pragma once
// Exact quarter turns and flips of a bitmap, for every pixel format.
//
// Pixels are moved, never resampled: every sample of the result is a sample of the source,
// bit for bit (ie1g bits, palette indices, floats, CMYK and CIELab bytes and ie32RGB alpha
// included). A turn swaps width and height. The result has the source's format; the padding
// of its rows is zero. An empty bitmap gives an empty bitmap of the same format.
#include "imaging/bitmap/TIEBitmap.h"

enum class TVierteldrehung {
    Rechts90,    // a quarter turn clockwise: the top row becomes the right column
    Links90,     // a quarter turn counter-clockwise: the top row becomes the left column
    Um180,       // half a turn
    Horizontal,  // mirror left to right
    Vertikal,    // mirror top to bottom
};

// dst := src turned or flipped. src and dst must be different objects. Returns false (and
// leaves dst empty) only when the memory for dst cannot be had.
bool BitmapVierteldrehung(const TIEBitmap& src, TIEBitmap& dst, TVierteldrehung art);

// The same in place: the image is replaced by its turned or flipped copy. On a failed
// allocation the image stays as it was and the result is false.
bool BitmapVierteldrehungS(TIEBitmap& image, TVierteldrehung art);
