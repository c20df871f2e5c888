#pragma once
// The one table of image file formats: how a file is recognised (signature bytes), which
// extensions save to it, and its decoder and encoder. Every lookup by content, by extension
// or by type name goes through it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/io/BildDateiTypen.h"
#include "imaging/io/DateiGemeinsam.h"

// Reads the header into info and, when dst is set, decodes the pixels into it.
using DateiDekodierer = bool (*)(const uint8_t* data, size_t size, TIEBitmap* dst,
                                 ImageFileInfo& info, std::string& reason);
// Encodes src into bytes (emptied on failure).
using DateiSpeicherKodierer = bool (*)(const TIEBitmap& src, const SaveOptions& options,
                                       DateiBytes& bytes, std::string& reason);
// Encodes src into file (an existing, empty file is replaced): the same bytes as the
// DateiSpeicherKodierer of the format.
using DateiKodierer = bool (*)(const std::filesystem::path& file, const TIEBitmap& src,
                               const SaveOptions& options, std::string& reason);

// Reads the header of an open regular file of size bytes into info, reading no more of the
// file than the header needs (the descriptor stays open and its offset is not used).
using DateiKopfLeser = bool (*)(int fd, uint64_t size, ImageFileInfo& info, std::string& reason);

struct DateiFormat {
    std::string_view typ;                          // "JPEG", "PNG", "TIFF", "BMP"
    std::span<const std::string_view> signaturen;  // a file starting with any of these bytes
    std::span<const std::string_view> endungen;    // lower-case extensions, with the dot
    DateiDekodierer dekodieren;
    DateiSpeicherKodierer kodieren;
    // TIFF streams to the file a strip at a time; the others encode into memory and write
    // the bytes at once.
    DateiKodierer schreiben;
    // nullptr: the header lies in the file's first bytes (dekodieren on them finds it).
    DateiKopfLeser kopfAusDatei = nullptr;
};

std::span<const DateiFormat> DateiFormate();

// The format whose signature the data starts with, or nullptr.
const DateiFormat* DateiFormatNachInhalt(const uint8_t* data, size_t size);
// The format the file's extension (any letter case) saves to, or nullptr.
const DateiFormat* DateiFormatNachEndung(const std::filesystem::path& file);
// The format of that type name, or nullptr.
const DateiFormat* DateiFormatNachTyp(std::string_view typ);

// "JPEG, PNG, TIFF, BMP" and ".jpg, .png, .tif or .bmp" for messages.
std::string DateiFormatTypListe();
std::string DateiFormatEndungListe();

// Encodes src into bytes as the given type: the bytes the format's file writer writes. The
// savers with metadata encode this way and write the file once.
bool DateiBildKodieren(std::string_view typ, const TIEBitmap& src, const SaveOptions& options,
                       DateiBytes& bytes, std::string& reason);
