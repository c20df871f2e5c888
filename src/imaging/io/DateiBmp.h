#pragma once
// BMP reading and writing through stb_image / stb_image_write.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/io/BildDateiTypen.h"
#include "imaging/io/DateiGemeinsam.h"

// Reads the header into info and, when dst is set, decodes the pixels into it (ie24RGB).
bool BmpDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                   std::string& reason);

// Encodes src as a 24-bit BMP (grey and 16-bit images through an 8-bit colour copy).
bool BmpKodieren(const TIEBitmap& src, const SaveOptions& options, DateiBytes& bytes,
                 std::string& reason);
