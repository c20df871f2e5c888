/*
 * Picks the encoder for a file type name and writes src with the matching options.
 */
#include "imaging/io/DateiSchreiben.h"

#include "imaging/io/DateiBmp.h"
#include "imaging/io/DateiJpeg.h"
#include "imaging/io/DateiPng.h"
#include "imaging/io/DateiTiff.h"

bool DateiBildSchreiben(const std::filesystem::path& file, const std::string& type,
                        const TIEBitmap& src, const SaveOptions& options, std::string& reason) {
    // An empty bitmap is refused before any encoder runs. Any type other than the four names fails
    // with "unknown file type".
    if (src.IsEmpty()) {
        reason = "the image is empty";
        return false;
    }
    if (type == "JPEG")
        return JpegSchreiben(file, src, options.jpegQuality, options.dpiX, options.dpiY, reason);
    if (type == "PNG") return PngSchreiben(file, src, options.dpiX, options.dpiY, reason);
    if (type == "TIFF")
        return TiffSchreiben(file, src, options.tiffCompression, options.dpiX, options.dpiY,
                             reason);
    if (type == "BMP") return BmpSchreiben(file, src, reason);
    reason = "unknown file type";
    return false;
}
