#pragma once
// PNG reading and writing through libpng.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/io/BildDateiTypen.h"
#include "imaging/io/DateiGemeinsam.h"

// Reads the header into info and, when dst is set, decodes the pixels into it.
// 1-bit grey -> ie1g, other grey -> ie8g / ie16g, colour and palette -> ie24RGB / ie48RGB;
// alpha and a transparency table are dropped (info.notLossless says so).
bool PngDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                   std::string& reason);

// Encodes ie1g, ie8g, ie16g, ie24RGB or ie48RGB into bytes; a resolution above 0 is recorded.
bool PngKodieren(const TIEBitmap& src, const SaveOptions& options, DateiBytes& bytes,
                 std::string& reason);
