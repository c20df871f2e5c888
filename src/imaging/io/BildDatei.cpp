/*
 * Loads, inspects and saves image files through a table of formats, chosen by file content for
 * reading and by extension for writing. Loading reads the whole file into memory and passes it to
 * dekodieren. dekodieren first decodes the header, estimates the full decode's memory with
 * LadeBedarf and refuses the image before decoding when the budget is too small. ReadImageInfo
 * reads only the first 256 KB where that suffices. Every load failure reads Cannot load "name":
 * reason, a form that LadeFehlerSpeicher recognises for memory failures.
 */
#include "imaging/io/BildDatei.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "foundation/Speicherbudget.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiFormate.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/JpegSegmente.h"

namespace fs = std::filesystem;

namespace {

// Whether a JPEG keeps every coefficient until its last scan (progressive and lossless
// frames; libjpeg then holds two bytes per sample of the whole image).
bool JpegAlleKoeffizienten(const uint8_t* data, size_t size) {
    bool ja = false;
    // Walks the segments up to the first SOF marker; 0xC0, 0xC1 and 0xC9 are the sequential frame
    // types and any other SOF counts. A stream without a SOF marker gives false.
    jpegSegmente(data, size, [&](uint8_t marker, const uint8_t*, size_t) {
        if (!istSof(marker)) return true;
        ja = marker != 0xC0 && marker != 0xC1 && marker != 0xC9;
        return false;
    });
    return ja;
}

// What decoding the image of the header kopf takes at most besides the file's bytes.
uint64_t LadeBedarf(const ImageFileInfo& kopf, const uint8_t* data, size_t size) {
    // Example: a 1000 x 1000 progressive three-channel JPEG needs the bitmap's rows plus 2 * 3 *
    // 1,000,000 bytes for its coefficients.
    const uint64_t pixel = static_cast<uint64_t>(kopf.width) * static_cast<uint64_t>(kopf.height);
    const uint64_t bitmap =
        static_cast<uint64_t>(RowLenFor(kopf.width, kopf.pixelFormat)) * kopf.height;
    // A sample count below 1 counts as one channel.
    const uint64_t kanaele = static_cast<uint64_t>(std::max(kopf.samplesPerPixel, 1));
    if (kopf.fileType == "JPEG") {
        uint64_t bedarf = bitmap;
        if (kanaele == 4) bedarf += 4 * pixel;  // CMYK, converted after the decode
        if (JpegAlleKoeffizienten(data, size)) bedarf += 2 * kanaele * pixel;
        return bedarf;
    }
    if (kopf.fileType == "BMP") return bitmap + 3 * pixel;  // the reader's own copy
    if (kopf.fileType == "TIFF")  // strips, tiles or bands of at most 256 MB
        return bitmap + std::min<uint64_t>(bitmap, uint64_t{256} << 20);
    return bitmap;
}

bool dekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                std::string& reason) {
    if (!data || size == 0) {
        reason = "the file is empty";
        return false;
    }
    const DateiFormat* format = DateiFormatNachInhalt(data, size);
    if (!format) {
        reason = "not an image file of a known format (" + DateiFormatTypListe() + ")";
        return false;
    }
    try {
        if (dst) {
            // The header first: an image the memory cannot hold is refused before its decode.
            ImageFileInfo kopf;
            // The same decoder called with nullptr reads only the header into kopf.
            if (!format->dekodieren(data, size, nullptr, kopf, reason)) return false;
            const uint64_t bedarf = LadeBedarf(kopf, data, size);
            uint64_t verfuegbar = 0;
            if (!SpeicherReichtFuer(bedarf, verfuegbar)) {
                // This refusal and the bad_alloc text below both begin with "not enough memory",
                // which is what LadeFehlerSpeicher looks for.
                reason = "not enough memory for the image (" + std::to_string(kopf.width) + " x " +
                         std::to_string(kopf.height) + ": " +
                         SpeicherZahlenText(bedarf, verfuegbar) + ")";
                return false;
            }
        }
        return format->dekodieren(data, size, dst, info, reason);
    } catch (const TIEBitmapKeinSpeicher& e) {
        reason = e.what();
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the image";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return false;
}

std::string ladeFehler(const std::string& name, const std::string& reason) {
    return "Cannot load \"" + name + "\": " + reason;
}

}  // namespace

bool LadeFehlerSpeicher(const std::string& error) {
    // Matches only the form ladeFehler builds: the prefix at position 0, then a closing quote
    // followed by the memory reason.
    return error.rfind("Cannot load \"", 0) == 0 &&
           error.find("\": not enough memory") != std::string::npos;
}

std::string ImageFileTypeForExtension(const fs::path& file) {
    const DateiFormat* f = DateiFormatNachEndung(file);
    return f ? std::string(f->typ) : std::string();
}

bool LoadImageMemory(const uint8_t* data, size_t size, TIEBitmap& dst, std::string& error,
                     ImageFileInfo* info, const std::string& name) {
    ImageFileInfo local;
    // The decode goes into a local bitmap, so dst and *info stay untouched when loading fails.
    TIEBitmap bmp;
    std::string reason;
    if (!dekodieren(data, size, &bmp, local, reason)) {
        error = ladeFehler(name, reason);
        return false;
    }
    dst = std::move(bmp);
    if (info) *info = local;
    return true;
}

bool ReadImageInfoMemory(const uint8_t* data, size_t size, ImageFileInfo& info, std::string& error,
                         const std::string& name) {
    ImageFileInfo local;
    std::string reason;
    if (!dekodieren(data, size, nullptr, local, reason)) {
        error = ladeFehler(name, reason);
        return false;
    }
    info = local;
    return true;
}

bool LoadImageFile(const fs::path& file, TIEBitmap& dst, std::string& error, ImageFileInfo* info) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!DateiLesen(file, bytes, reason)) {
        error = ladeFehler(file.string(), reason);
        return false;
    }
    return LoadImageMemory(bytes.data(), bytes.size(), dst, error, info, file.string());
}

bool ReadImageInfo(const fs::path& file, ImageFileInfo& info, std::string& error) {
    // Headers of JPEG (before the scan), PNG and BMP files lie in their first bytes.
    constexpr size_t kKopf = size_t{256} << 10;
    int fd = -1;
    uint64_t size = 0;
    std::string reason;
    if (!DateiOeffnen(file, fd, size, reason, ImageFileSizeLimit())) {
        error = ladeFehler(file.string(), reason);
        return false;
    }
    // Closes the descriptor on every return below.
    struct Schliessen {
        int fd;
        ~Schliessen() { ::close(fd); }
    } schliessen{fd};
    std::vector<uint8_t> bytes;
    if (!DateiStueckLesen(fd, 0, static_cast<size_t>(std::min<uint64_t>(size, kKopf)), bytes,
                          reason)) {
        error = ladeFehler(file.string(), reason);
        return false;
    }
    const DateiFormat* format = DateiFormatNachInhalt(bytes.data(), bytes.size());
    ImageFileInfo local;
    // A format with its own header reader takes the header from the descriptor, reading as much of
    // the file as it needs.
    if (format && format->kopfAusDatei) {
        try {
            if (!format->kopfAusDatei(fd, size, local, reason)) {
                error = ladeFehler(file.string(), reason);
                return false;
            }
        } catch (const std::exception& e) {
            error = ladeFehler(file.string(), e.what());
            return false;
        }
        info = local;
        return true;
    }
    // A file of at most 256 KB is already wholly in bytes and is parsed once below.
    if (bytes.size() < size) {
        // A header beyond the first bytes (or a damaged one): read the whole file.
        std::string e;
        // The error from this first try is discarded; only the retry on the whole file reports
        // one.
        if (ReadImageInfoMemory(bytes.data(), bytes.size(), local, e, file.string())) {
            info = local;
            return true;
        }
        if (!DateiStueckLesen(fd, 0, static_cast<size_t>(size), bytes, reason)) {
            error = ladeFehler(file.string(), reason);
            return false;
        }
    }
    return ReadImageInfoMemory(bytes.data(), bytes.size(), info, error, file.string());
}

bool LoadImageFileSized(const fs::path& file, int width, int height, TIEBitmap& dst,
                        std::string& error, bool& sizeDiffers, ImageFileInfo* info) {
    sizeDiffers = false;
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!DateiLesen(file, bytes, reason)) {
        error = ladeFehler(file.string(), reason);
        return false;
    }
    ImageFileInfo kopf;
    // The header is parsed from the bytes already in memory, so the file is read once; if this
    // fails, sizeDiffers stays false.
    if (!ReadImageInfoMemory(bytes.data(), bytes.size(), kopf, error, file.string())) return false;
    if (kopf.width != width || kopf.height != height) {
        sizeDiffers = true;
        // On a size mismatch info still receives the header, so the caller sees the real size.
        if (info) *info = kopf;
        error =
            ladeFehler(file.string(), "the image is " + std::to_string(kopf.width) + " x " +
                                          std::to_string(kopf.height) + " pixels, not " +
                                          std::to_string(width) + " x " + std::to_string(height));
        return false;
    }
    return LoadImageMemory(bytes.data(), bytes.size(), dst, error, info, file.string());
}

bool SaveImageFile(const fs::path& file, std::shared_ptr<const TIEBitmap> src, std::string& error,
                   const SaveOptions& options) {
    auto fehler = [&](const std::string& reason) {
        error = "Cannot save \"" + file.string() + "\": " + reason;
        return false;
    };
    const DateiFormat* format = DateiFormatNachEndung(file);
    if (!format)
        return fehler("unknown file type \"" + file.extension().string() + "\" (use " +
                      DateiFormatEndungListe() + ")");
    // Checked after the extension, so an unknown type is reported first.
    if (!src || src->IsEmpty()) return fehler("the image is empty");
    const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& reason) {
        const bool ok = format->schreiben(temp, *src, options, reason);
        // Drops this function's reference as soon as the image is written, so the bitmap can be
        // freed during the rest of the atomic write if no other owner holds it.
        src.reset();
        return ok;
    };
    std::string reason;
    if (!DateiAtomarSchreiben(file, write, reason,
                              options.eigeneDatei ? ZielLink::Ersetzen : ZielLink::Folgen))
        return fehler(reason);
    return true;
}

bool SaveImageFile(const fs::path& file, const TIEBitmap& src, std::string& error,
                   const SaveOptions& options) {
    // NichtBesessen wraps the reference for the shared-pointer overload, which does the work.
    return SaveImageFile(file, NichtBesessen(src), error, options);
}
