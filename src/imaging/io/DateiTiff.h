#pragma once
// TIFF reading and writing through libtiff.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/io/BildDateiTypen.h"
#include "imaging/io/DateiGemeinsam.h"

// Reads the first image's header into info and, when dst is set, decodes its pixels.
// 1/8/16-bit grey -> ie1g / ie8g / ie16g, 8/16-bit RGB -> ie24RGB / ie48RGB, 32-bit float
// grey -> ie32f, everything else libtiff's RGBA reader accepts -> ie24RGB (info.notLossless
// says so, as for other sample formats, extra channels and further pages). Before any pixel
// memory is taken the strips or tiles must plausibly hold the image: the bytes of the file
// they cover (shared bytes once) times the codec's highest ratio (hoechsteRate: at least what
// libtiff reaches on a flat image; 64 for a codec not known) must reach the decoded size, and
// the RGBA reader counts 4 bytes a pixel.
bool TiffDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                    std::string& reason);

// The header of an open TIFF file of size bytes (as TiffDekodieren without dst): libtiff
// reads the first directory from the file, not the image data.
bool TiffKopfLesen(int fd, uint64_t size, ImageFileInfo& info, std::string& reason);

// Encodes ie1g, ie8g, ie16g, ie24RGB, ie48RGB or ie32f into file with the options'
// compression; a resolution above 0 is recorded in dots per inch. libtiff writes the file a
// strip at a time (strips of about 256 KB).
bool TiffSchreiben(const std::filesystem::path& file, const TIEBitmap& src,
                   const SaveOptions& options, std::string& reason);

// The same file, byte for byte, encoded into out (emptied on failure). out reserves the size
// of the uncompressed image; a ZIP file touches only the pages it fills.
bool TiffKodieren(const TIEBitmap& src, const SaveOptions& options, DateiBytes& out,
                  std::string& reason);
