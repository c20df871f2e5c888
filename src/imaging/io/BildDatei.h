#pragma once
// Image files: load by content, save by extension.
//
// Load: JPEG (grey, RGB, CMYK converted to RGB), PNG (1/8/16-bit grey or colour; palette
// expanded, alpha dropped), TIFF (1/8/16-bit grey, 24/48-bit RGB, 32-bit float grey; strips
// or tiles; any compression libtiff decodes; other variants through libtiff's RGBA reader
// as 24-bit), BMP. The bitmap gets the file's native format: 16-bit colour -> ie48RGB,
// 8-bit colour -> ie24RGB, grey -> ie8g / ie16g, 1-bit -> ie1g, float -> ie32f.
//
// Save: .jpg/.jpeg, .png, .tif/.tiff, .bmp (any letter case), written to a temporary file
// beside the target and renamed over it, so a failed save never leaves a half-written file
// and keeps the old one.
//
// A load reads the header first and refuses an image whose decode would take more memory than
// the process may still use (the bitmap and the decoder's own buffers, held against
// SpeicherReichtFuer: a small decode against a reading of the last moment, a large one against
// a new reading), "not enough memory for the image (<w> x <h>: about <n> needed, <m>
// available)".
//
// Nothing here throws; failures return false with an English message naming the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDateiTypen.h"

// Loads by content (never by extension). On failure returns false, sets error to a message
// naming the file and the reason, and leaves dst untouched.
bool LoadImageFile(const std::filesystem::path& file, TIEBitmap& dst, std::string& error,
                   ImageFileInfo* info = nullptr);

// Whether a load's error says the memory for the image could not be had (the up-front check
// refused it, or an allocation of the decode failed): the message then reads
// "Cannot load \"<file>\": not enough memory ...".
bool LadeFehlerSpeicher(const std::string& error);

// Reads size, format and type without decoding the pixels, and no more of the file than
// its header needs (a TIFF's first directory, the first bytes of the other types).
bool ReadImageInfo(const std::filesystem::path& file, ImageFileInfo& info, std::string& error);

// Loads like LoadImageFile, but only a file whose header gives width x height: a file of
// another size is refused once its header is read, before any pixel memory is taken (false,
// dst untouched, sizeDiffers set, error naming the file and both sizes). Runs load their
// later files so, against the first one's size.
bool LoadImageFileSized(const std::filesystem::path& file, int width, int height, TIEBitmap& dst,
                        std::string& error, bool& sizeDiffers, ImageFileInfo* info = nullptr);

// Saves by extension (.jpg/.jpeg, .png, .tif/.tiff, .bmp), atomically. An unknown extension
// or a pixel format the file type cannot hold gives false and an error; the target is then
// unchanged. A link at the target is saved through, unless options.eigeneDatei: then the link
// itself is replaced by the new file (and a folder or special file there is refused).
//   JPEG: ie24RGB, ie8g; ie48RGB and ie16g are reduced to 8 bits (high byte), ie1g to grey.
//   PNG:  ie1g (1-bit grey), ie8g, ie16g, ie24RGB, ie48RGB.
//   TIFF: ie1g, ie8g, ie16g, ie24RGB, ie48RGB, ie32f; ZIP (deflate) or uncompressed.
//   BMP:  ie24RGB, ie8g (stored as 24-bit), ie1g (as grey); 16-bit reduced to 8 bits.
bool SaveImageFile(const std::filesystem::path& file, const TIEBitmap& src, std::string& error,
                   const SaveOptions& options = {});
// Saves as above and lets go of src (resets it) as soon as its bytes are in the temporary file,
// before the flush to disk, or on the first failure: a writer that owns the image frees it
// while the disk catches up. The pixels are freed there unless others share them.
bool SaveImageFile(const std::filesystem::path& file, std::shared_ptr<const TIEBitmap> src,
                   std::string& error, const SaveOptions& options = {});

// Decodes an image held in memory (format by content). name is used in messages only.
bool LoadImageMemory(const uint8_t* data, size_t size, TIEBitmap& dst, std::string& error,
                     ImageFileInfo* info = nullptr, const std::string& name = "<memory>");
bool ReadImageInfoMemory(const uint8_t* data, size_t size, ImageFileInfo& info, std::string& error,
                         const std::string& name = "<memory>");

// The file type a save to this path writes ("JPEG", "PNG", "TIFF", "BMP"), or "" when the
// extension is unknown.
std::string ImageFileTypeForExtension(const std::filesystem::path& file);
