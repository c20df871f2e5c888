#pragma once
// Texts about the image model: error codes, pixel formats and channel depths.
#include <string>

#include "imaging/bitmap/TIEBitmap.h"

// Text of an image-library error code: "" for -99998 and above (0 included), the fixed
// English text for each known code, "Unbekannter Fehler" for any other code.
std::string getBildFilterError(int code);

// Display text (UTF-8) of the image's pixel format; "unbekannt oder ungültig" for none.
std::string getPixelFormatString(const TIEBitmap& image);
std::string getPixelFormatString(TIEPixelFormat format);

// Bits per channel of the image's format (0 for none or an unknown value).
int KanalBits(const TIEBitmap& image);
