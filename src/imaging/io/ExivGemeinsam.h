#pragma once
// What the metadata functions share around exiv2: its one-time set-up, opening an image held in
// memory, and the text of a failure.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // exiv2 0.27 hands out std::auto_ptr
#include <exiv2/exiv2.hpp>

// Mutes exiv2's own log and initialises its XMP parser, once per process.
void exivStart();

// Opens the image in bytes and reads its metadata. Throws Exiv2::Error when exiv2 does not know
// the content.
Exiv2::Image::AutoPtr exivOeffnen(const std::vector<uint8_t>& bytes);
#pragma GCC diagnostic pop

// what + " \"" + file + "\": " + reason.
std::string metadatenFehlerText(const char* what, const std::filesystem::path& file,
                                const std::string& reason);

// Reads the whole file into bytes. False with error = metadatenFehlerText(what, file, reason) when
// it cannot be read.
bool metadatenBytes(const std::filesystem::path& file, const char* what,
                    std::vector<uint8_t>& bytes, std::string& error);
