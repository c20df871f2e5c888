#pragma once
// Blends of a source into a running destination with weights from a float table indexed by
// the source pixel's brightness, or with one constant factor.
// Tables need 65536 entries for 16-bit and 256 for 8-bit images (else
// ERR_FILTERARRAYDIMENSIONFALSCH); the dispatchers return -310000 for other formats.
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// Code of the dispatchers for a source format the table blends do not handle.
constexpr int ERR_TABELLENFORMAT = -310000;

int BitmapsMittelnMitArrayQ(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<float>& table);
int BitmapsMittelnMitArrayQ16(const TIEBitmap& source, TIEBitmap& destination,
                              const std::vector<float>& table);
int BitmapsMittelnMitArrayQ08(const TIEBitmap& source, TIEBitmap& destination,
                              const std::vector<float>& table);
int BitmapsMittelnArrayQS(TIEBitmap& image, const std::vector<float>& table);

// Running form: the weight plane (ie32f, the source's size) keeps the largest table weight.
int BitmapsMittelnMitArrayQZ(const TIEBitmap& source, TIEBitmap& destination,
                             TIEBitmap& weightPlane, const std::vector<float>& table, float factor);
int BitmapsMittelnMitArrayQZ16(const TIEBitmap& source, TIEBitmap& destination,
                               TIEBitmap& weightPlane, const std::vector<float>& table,
                               float factor);
int BitmapsMittelnMitArrayQZ08(const TIEBitmap& source, TIEBitmap& destination,
                               TIEBitmap& weightPlane, const std::vector<float>& table,
                               float factor);
int BitmapsMittelnArrayQZS(TIEBitmap& image, TIEBitmap& weightPlane,
                           const std::vector<float>& table, float factor);

// v = (d * f + s) / (1 + f) and v = (d + s * f) / (1 + f); same format and size required.
int BitmapsMittelnZFaktor(const TIEBitmap& source, TIEBitmap& destination, float f);
int BitmapsMittelnQFaktor(const TIEBitmap& source, TIEBitmap& destination, float f);
