#include "imaging/io/BildDatei.h"

#include <vector>

#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiFormate.h"
#include "imaging/io/DateiGemeinsam.h"

namespace fs = std::filesystem;

namespace {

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
        return format->dekodieren(data, size, dst, info, reason);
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

std::string ImageFileTypeForExtension(const fs::path& file) {
    const DateiFormat* f = DateiFormatNachEndung(file);
    return f ? std::string(f->typ) : std::string();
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
    const DateiFormat* format = DateiFormatNachEndung(file);
    if (!format)
        return fehler("unknown file type \"" + file.extension().string() + "\" (use " +
                      DateiFormatEndungListe() + ")");
    if (src.IsEmpty()) return fehler("the image is empty");
    const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& reason) {
        return format->schreiben(temp, src, options, reason);
    };
    std::string reason;
    if (!DateiAtomarSchreiben(file, write, reason)) return fehler(reason);
    return true;
}
