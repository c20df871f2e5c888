#pragma once
// Moving the content of an image by whole pixels (dx, dy); the size and format stay.
// Output pixel (x, y) shows source pixel (x - dx, y - dy) where that lies inside the source:
// positive dx moves the content right, positive dy down. |dx| >= W or |dy| >= H gives an
// all-zero image; (0, 0) a copy. They differ in what fills the uncovered strip.
#include "imaging/bitmap/TIEBitmap.h"

// The strip keeps the source's own pixels (the moved image laid over the unmoved one).
void BitmapVerschiebeneinfach(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy);
// Row y of BitmapVerschiebeneinfach's result for an ie1g source with 0 < |dx| < W or
// 0 < |dy| < H, written to `row` (RowLen bytes), without building the whole image.
void BitmapVerschiebeneinfachZeile1g(const TIEBitmap& source, int y, int dx, int dy, uint8_t* row);
// The strip is mirror-filled from the moved content: at the left and top edge without
// repeating the edge pixel, at the right and bottom edge with it; ie1g repeats the edge.
void BitmapVerschiebenA(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy);
// Like BitmapVerschiebeneinfach, then the four seams are smoothed with a 5-box mean.
void BitmapVerschiebenB(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy);

// In place; (0, 0) leaves the image untouched.
void BitmapVerschiebeneinfachS(TIEBitmap& image, int dx, int dy);
void BitmapVerschiebenAS(TIEBitmap& image, int dx, int dy);
void BitmapVerschiebenBS(TIEBitmap& image, int dx, int dy);
