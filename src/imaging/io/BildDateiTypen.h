#pragma once
// Plain types of the image file layer, shared by the layer's front (BildDatei.h) and its codecs,
// and the load limit. Holds nothing that depends on a codec.
#include <cstdint>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"

struct ImageFileInfo {
    int width = 0, height = 0;
    TIEPixelFormat pixelFormat = ienull;  // format LoadImageFile gives the bitmap
    std::string fileType;                 // "JPEG", "TIFF", "PNG", "BMP"
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    double dpiX = 0, dpiY = 0;
    // Why the bitmap a load gives does not hold the file whole (samples converted, widened
    // or narrowed, channels or pages left out); "" when it does. A file with a reason here
    // must not be rewritten from its loaded bitmap.
    std::string notLossless;
};

enum class TiffCompression { None, Zip };

struct SaveOptions {
    int jpegQuality = 90;  // 1 .. 100
    TiffCompression tiffCompression = TiffCompression::Zip;
    double dpiX = 0, dpiY = 0;  // resolution to record (JPEG, PNG, TIFF); 0 = none
    // A file of the program's own folders: a link at its name is replaced by the new file,
    // never written through (a user's image is saved through a link).
    bool eigeneDatei = false;
};

// Largest image (width x height) a load accepts; larger headers are refused before any
// pixel memory is taken. Default: 1 << 30 pixels.
void SetImageFilePixelLimit(uint64_t pixels);
uint64_t ImageFilePixelLimit();

// Largest file a load reads (it is read whole); larger files are refused before reading.
// Default: 2 GiB.
void SetImageFileSizeLimit(uint64_t bytes);
uint64_t ImageFileSizeLimit();
