#pragma once
// Encodes a bitmap into a file of the given type ("JPEG", "PNG", "TIFF", "BMP") without the
// atomic replacement; used on temporary files by the savers.
#include <filesystem>
#include <string>

#include "imaging/io/BildDatei.h"

bool DateiBildSchreiben(const std::filesystem::path& file, const std::string& type,
                        const TIEBitmap& src, const SaveOptions& options, std::string& reason);
