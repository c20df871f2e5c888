#pragma once
// Images on the clipboard: a bitmap goes there as a QImage (16-bit formats keep 16 bits), and
// a pasted QImage becomes a bitmap of the nearest format (ie8g, ie16g, ie24RGB, ie48RGB).
#include <QImage>

class TIEBitmap;

// The bitmap as a QImage that keeps its depth (ie48RGB -> RGBX64, ie16g -> Grayscale16; every
// other format as bitmapToQImage draws it).
QImage bitmapToClipboardImage(const TIEBitmap& bitmap);
// A QImage as a bitmap: grey 8 and 16 bit as ie8g and ie16g, 64-bit colour as ie48RGB,
// anything else as ie24RGB (alpha dropped). A null image, or one there is no memory for,
// gives false and leaves the bitmap as it was.
bool qImageToBitmap(const QImage& image, TIEBitmap& bitmap);

// Copies the bitmap to the clipboard; false for an empty bitmap.
bool BildInZwischenablage(const TIEBitmap& bitmap);
// True when the clipboard holds an image.
bool ZwischenablageHatBild();
// Replaces bitmap by the clipboard's image; false (bitmap unchanged) when there is none.
bool BildAusZwischenablage(TIEBitmap& bitmap);
