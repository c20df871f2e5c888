#pragma once
// What the metadata functions share around exiv2: its one-time set-up, opening an image held in
// memory or a file, setting the metadata of a file held in memory and writing it, catching its
// failures, the text of a failure and the atomic save.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDateiTypen.h"
#include "imaging/io/DateiAtomar.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // exiv2 0.27 hands out std::auto_ptr
#include <exiv2/exiv2.hpp>

// Mutes exiv2's own log and initialises its XMP parser, once per process.
void exivStart();

// Opens the image in bytes (or the file) and reads its metadata. Throws Exiv2::Error when exiv2
// does not know the content.
Exiv2::Image::AutoPtr exivOeffnen(const uint8_t* data, size_t size);
Exiv2::Image::AutoPtr exivOeffnen(const std::vector<uint8_t>& bytes);
Exiv2::Image::AutoPtr exivOeffnen(const std::filesystem::path& file);
#pragma GCC diagnostic pop

// Changes the metadata of an image opened over memory (before exiv2 writes them).
using ExivAenderung = std::function<void(Exiv2::Image& img)>;

// Opens the image file held in data (exivOeffnen), lets aendern set its metadata, has exiv2
// write them in memory and writes the resulting file into temp at once (DateiBytesSchreiben).
// exiv2 may change data in place. Exceptions of exiv2 pass through; a failed write gives false
// with DateiBytesSchreiben's reason. Besides data, only exiv2's new file is held, and freed on
// return.
bool exivBytesSchreiben(const std::filesystem::path& temp, uint8_t* data, size_t size,
                        const ExivAenderung& aendern, std::string& reason);

// Encodes src as typ into memory (DateiBildKodieren) and goes on as exivBytesSchreiben: the
// file a save to disk followed by exiv2's rewrite of it gave, written once. src is let go
// (reset) once encoded, or on a failed encode; the encoded bytes are freed on return.
bool exivBildSchreiben(const std::filesystem::path& temp, std::string_view typ,
                       std::shared_ptr<const TIEBitmap>& src, const SaveOptions& options,
                       const ExivAenderung& aendern, std::string& reason);

// The text of the exception being handled: its what(), or "unknown error" for one that is not a
// std::exception. Call it only inside a catch block.
std::string exivGrund();

// Runs body (returns bool). An exception from it (exiv2 throws on content it cannot parse or
// write) becomes false with reason = exivGrund(); a false from body leaves reason as body set it.
template <class Koerper>
bool exivVersuchen(std::string& reason, Koerper&& body) {
    try {
        return body();
    } catch (...) {
        reason = exivGrund();
        return false;
    }
}

// what + " \"" + file + "\": " + reason.
std::string metadatenFehlerText(const char* what, const std::filesystem::path& file,
                                const std::string& reason);

// Writes the file atomically through write (DateiAtomarSchreiben; a link at file is replaced
// when options.eigeneDatei, else followed). False with
// error = "Cannot save \"" + file + "\": " + reason when that fails.
bool metadatenDateiSpeichern(const std::filesystem::path& file, const DateiInhaltSchreiber& write,
                             std::string& error, const SaveOptions& options);

// Reads the whole file into bytes. False with error = metadatenFehlerText(what, file, reason) when
// it cannot be read.
bool metadatenBytes(const std::filesystem::path& file, const char* what,
                    std::vector<uint8_t>& bytes, std::string& error);

// exivVersuchen whose failure text is error = metadatenFehlerText(what, file, exivGrund()).
template <class Koerper>
bool exivVersuchen(const char* what, const std::filesystem::path& file, std::string& error,
                   Koerper&& body) {
    try {
        return body();
    } catch (...) {
        error = metadatenFehlerText(what, file, exivGrund());
        return false;
    }
}
