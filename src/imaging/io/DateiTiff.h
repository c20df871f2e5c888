#pragma once
// TIFF reading and writing through libtiff.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "imaging/io/BildDateiTypen.h"

// Reads the first image's header into info and, when dst is set, decodes its pixels.
// 1/8/16-bit grey -> ie1g / ie8g / ie16g, 8/16-bit RGB -> ie24RGB / ie48RGB, 32-bit float
// grey -> ie32f, everything else libtiff's RGBA reader accepts -> ie24RGB.
bool TiffDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                    std::string& reason);

// Encodes ie1g, ie8g, ie16g, ie24RGB, ie48RGB or ie32f into file with the options'
// compression; a resolution above 0 is recorded in dots per inch.
bool TiffSchreiben(const std::filesystem::path& file, const TIEBitmap& src,
                   const SaveOptions& options, std::string& reason);
