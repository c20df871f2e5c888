/*
 * Holds the table of supported image formats and answers lookups into it by leading bytes, by file
 * extension and by type name; each lookup scans the table in order and returns the first match.
 * JPEG, PNG and BMP encode into memory and are written to the file in one piece through
 * ausSpeicher, while TIFF has its own file writer and header reader.
 */
#include "imaging/io/DateiFormate.h"

#include <algorithm>
#include <cctype>

#include "imaging/io/DateiBmp.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/DateiJpeg.h"
#include "imaging/io/DateiPng.h"
#include "imaging/io/DateiTiff.h"

using namespace std::string_view_literals;

namespace {

constexpr std::string_view jpegSig[] = {"\xFF\xD8\xFF"sv};
constexpr std::string_view pngSig[] = {"\x89PNG\r\n\x1a\n"sv};
constexpr std::string_view tiffSig[] = {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv};
constexpr std::string_view bmpSig[] = {"BM"sv};

constexpr std::string_view jpegExt[] = {".jpg"sv, ".jpeg"sv};
constexpr std::string_view pngExt[] = {".png"sv};
constexpr std::string_view tiffExt[] = {".tif"sv, ".tiff"sv};
constexpr std::string_view bmpExt[] = {".bmp"sv};

// The file writer of an encoder into memory: one write of the whole file.
template <DateiSpeicherKodierer kodieren>
bool ausSpeicher(const std::filesystem::path& file, const TIEBitmap& src,
                 const SaveOptions& options, std::string& reason) {
    // DateiBytesSchreiben opens the file without creating it, so the file must already exist; it
    // is truncated and written in one pass.
    DateiBytes bytes;
    return kodieren(src, options, bytes, reason) &&
           DateiBytesSchreiben(file, bytes.data(), bytes.size(), reason);
}

// Table order decides which entry a lookup returns first and the order of names in the message
// lists.
const DateiFormat formate[] = {
    {"JPEG", jpegSig, jpegExt, JpegDekodieren, JpegKodieren, ausSpeicher<JpegKodieren>, nullptr},
    {"PNG", pngSig, pngExt, PngDekodieren, PngKodieren, ausSpeicher<PngKodieren>, nullptr},
    {"TIFF", tiffSig, tiffExt, TiffDekodieren, TiffKodieren, TiffSchreiben, TiffKopfLesen},
    {"BMP", bmpSig, bmpExt, BmpDekodieren, BmpKodieren, ausSpeicher<BmpKodieren>, nullptr},
};

// path::extension keeps the dot and is empty without one, so "Photo.JPEG" gives ".jpeg" and a name
// without an extension matches no format.
std::string kleinErweiterung(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

std::span<const DateiFormat> DateiFormate() { return formate; }

const DateiFormat* DateiFormatNachInhalt(const uint8_t* data, size_t size) {
    if (!data) return nullptr;
    // Data shorter than a signature never matches it.
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    for (const DateiFormat& f : formate)
        for (std::string_view sig : f.signaturen)
            if (head.starts_with(sig)) return &f;
    return nullptr;
}

const DateiFormat* DateiFormatNachEndung(const std::filesystem::path& file) {
    const std::string ext = kleinErweiterung(file);
    for (const DateiFormat& f : formate)
        if (std::find(f.endungen.begin(), f.endungen.end(), ext) != f.endungen.end()) return &f;
    return nullptr;
}

const DateiFormat* DateiFormatNachTyp(std::string_view typ) {
    for (const DateiFormat& f : formate)
        if (f.typ == typ) return &f;
    return nullptr;
}

std::string DateiFormatTypListe() {
    std::string s;
    for (const DateiFormat& f : formate) s += (s.empty() ? "" : ", ") + std::string(f.typ);
    return s;
}

// With the four entries the separators run "", ", ", ", ", " or ", giving ".jpg, .png, .tif or
// .bmp" from each format's first extension.
std::string DateiFormatEndungListe() {
    std::string s;
    const size_t n = std::size(formate);
    for (size_t i = 0; i < n; ++i)
        s += std::string(i == 0       ? ""
                         : i + 1 == n ? " or "
                                      : ", ") +
             std::string(formate[i].endungen.front());
    return s;
}

bool DateiBildKodieren(std::string_view typ, const TIEBitmap& src, const SaveOptions& options,
                       DateiBytes& bytes, std::string& reason) {
    // bytes is emptied first so that every failure leaves it empty.
    bytes.clear();
    if (src.IsEmpty()) {
        reason = "the image is empty";
        return false;
    }
    // The type must match exactly, including letter case.
    const DateiFormat* f = DateiFormatNachTyp(typ);
    if (!f) {
        reason = "unknown file type";
        return false;
    }
    return f->kodieren(src, options, bytes, reason);
}
