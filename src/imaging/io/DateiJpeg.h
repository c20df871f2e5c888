#pragma once
// JPEG reading and writing through TurboJPEG.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/io/BildDateiTypen.h"
#include "imaging/io/DateiGemeinsam.h"

// Reads the header into info and, when dst is set, decodes the pixels into it
// (grey -> ie8g, colour and CMYK -> ie24RGB). false with a reason on failure.
bool JpegDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                    std::string& reason);

// Encodes src (ie24RGB or ie8g; other formats through an 8-bit copy) into bytes at the
// options' quality; a resolution above 0 goes into the JFIF header.
bool JpegKodieren(const TIEBitmap& src, const SaveOptions& options, DateiBytes& bytes,
                  std::string& reason);
