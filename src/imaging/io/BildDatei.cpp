#include "imaging/io/BildDatei.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <vector>

#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiBmp.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/DateiJpeg.h"
#include "imaging/io/DateiPng.h"
#include "imaging/io/DateiSchreiben.h"
#include "imaging/io/DateiTiff.h"

namespace fs = std::filesystem;

namespace {

std::atomic<uint64_t> pixelLimit{uint64_t{1} << 30};

enum class Typ { Unbekannt, Jpeg, Png, Tiff, Bmp };

Typ typNachInhalt(const uint8_t* d, size_t n) {
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Typ::Jpeg;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return Typ::Png;
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0 ||
                   std::memcmp(d, "II+\0", 4) == 0 || std::memcmp(d, "MM\0+", 4) == 0))
        return Typ::Tiff;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Typ::Bmp;
    return Typ::Unbekannt;
}

bool dekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                std::string& reason) {
    if (!data || size == 0) {
        reason = "the file is empty";
        return false;
    }
    try {
        switch (typNachInhalt(data, size)) {
            case Typ::Jpeg:
                return JpegDekodieren(data, size, dst, info, reason);
            case Typ::Png:
                return PngDekodieren(data, size, dst, info, reason);
            case Typ::Tiff:
                return TiffDekodieren(data, size, dst, info, reason);
            case Typ::Bmp:
                return BmpDekodieren(data, size, dst, info, reason);
            default:
                reason = "not an image file of a known format (JPEG, PNG, TIFF, BMP)";
                return false;
        }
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

std::string kleinErweiterung(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

void SetImageFilePixelLimit(uint64_t pixels) { pixelLimit = pixels; }
uint64_t ImageFilePixelLimit() { return pixelLimit; }

std::string ImageFileTypeForExtension(const fs::path& file) {
    const std::string ext = kleinErweiterung(file);
    if (ext == ".jpg" || ext == ".jpeg") return "JPEG";
    if (ext == ".png") return "PNG";
    if (ext == ".tif" || ext == ".tiff") return "TIFF";
    if (ext == ".bmp") return "BMP";
    return "";
}

bool LoadImageMemory(const uint8_t* data, size_t size, TIEBitmap& dst, std::string& error,
                     ImageFileInfo* info, const std::string& name) {
    ImageFileInfo local;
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
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!DateiLesen(file, bytes, reason)) {
        error = ladeFehler(file.string(), reason);
        return false;
    }
    return ReadImageInfoMemory(bytes.data(), bytes.size(), info, error, file.string());
}

bool SaveImageFile(const fs::path& file, const TIEBitmap& src, std::string& error,
                   const SaveOptions& options) {
    auto fehler = [&](const std::string& reason) {
        error = "Cannot save \"" + file.string() + "\": " + reason;
        return false;
    };
    const std::string typ = ImageFileTypeForExtension(file);
    if (typ.empty())
        return fehler("unknown file type \"" + file.extension().string() +
                      "\" (use .jpg, .png, .tif or .bmp)");
    if (src.IsEmpty()) return fehler("the image is empty");
    const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& reason) {
        return DateiBildSchreiben(temp, typ, src, options, reason);
    };
    std::string reason;
    if (!DateiAtomarSchreiben(file, write, reason)) return fehler(reason);
    return true;
}
