/*
 * Turns image-library error codes, pixel formats and channel depths into texts or numbers through
 * plain switches. No state is kept, so the functions can be called in any order.
 */
#include "imaging/bitmap/BildFehler.h"

#include "foundation/Konstanten.h"

std::string getBildFilterError(int code) {
    // Only codes of -99999 and below count as errors here. Anything from -99998 upward, 0
    // included, returns the empty string before the switch is reached.
    if (code >= -99998) return "";
    switch (code) {
        case ERR_BILDZUKLEIN:
            return ERR_BILDZUKLEINS;
        case ERR_PIXELFORMATDIFFERENT:
            return ERR_PIXELFORMATDIFFERENTS;
        case ERR_DIMENSIONENDIFFERENT:
            return ERR_DIMENSIONENDIFFERENTS;
        case ERR_PIXELFORMATFALSCH:
            return ERR_PIXELFORMATFALSCHS;
        case ERR_QUELLPIXELFORMATFALSCH:
            return ERR_QUELLPIXELFORMATFALSCHS;
        case ERR_ZIELPIXELFORMATFALSCH:
            return ERR_ZIELPIXELFORMATFALSCHS;
        case ERR_HMAPPIXELFORMATFALSCH:
            return ERR_HMAPPIXELFORMATFALSCHS;
        case ERR_ZUWENIGEBILDER:
            return ERR_ZUWENIGEBILDERS;
        case ERR_MASKEFEHLT:
            return ERR_MASKEFEHLTS;
        case ERR_MASKEPIXELFORMATFALSCH:
            return ERR_MASKEPIXELFORMATFALSCHS;
        case ERR_QUELLMASKEPIXELFORMATFALSCH:
            return ERR_QUELLMASKEPIXELFORMATFALSCHS;
        case ERR_ZIELMASKEPIXELFORMATFALSCH:
            return ERR_ZIELMASKEPIXELFORMATFALSCHS;
        case ERR_MASKEDIMENSIONENDIFFERENT:
            return ERR_MASKEDIMENSIONENDIFFERENTS;
        case ERR_FILTERARRAYDIMENSIONFALSCH:
            return ERR_FILTERARRAYDIMENSIONFALSCHS;
        default:
            return "Unbekannter Fehler";
    }
}

std::string getPixelFormatString(const TIEBitmap& image) {
    // Delegates to the format overload, so an image and its format always give the same text.
    return getPixelFormatString(image.PixelFormat());
}

std::string getPixelFormatString(TIEPixelFormat format) {
    switch (format) {
        case ie1g:
            return "1Bit Schwarweiß";
        case ie8p:
            return "Farbe mit Palette, 8Bit";
        case ie8g:
            return "8Bit grau";
        case ie16g:
            return "16Bit grau";
        case ie24RGB:
            return "24BitRGB";
        case ie32f:
            return "32Bit float grau";
        case ieCMYK:
            return "32Bit CMYK";
        case ie48RGB:
            return "48Bit RGB (16 Bit pro Kanal)";
        case ieCIELab:
            return "24Bit CIELab";
        case ie32RGB:
            return "32Bit RGBA";
        default:
            return "unbekannt oder ungültig";
    }
}

// Counts bits per channel, not per pixel. ie24RGB, ie32RGB, ieCMYK and the palette index of ie8p
// all give 8, and ie48RGB and ie16g give 16. Any format not listed gives 0.
int KanalBits(const TIEBitmap& image) {
    switch (image.PixelFormat()) {
        case ie1g:
            return 1;
        case ie8p:
        case ie8g:
        case ie24RGB:
        case ieCMYK:
        case ieCIELab:
        case ie32RGB:
            return 8;
        case ie16g:
        case ie48RGB:
            return 16;
        case ie32f:
            return 32;
        default:
            return 0;
    }
}
