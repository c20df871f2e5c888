#pragma once
// EXIF and IPTC text fields of image files (through exiv2).
//
// Every write is atomic (temporary file + rename); a JPEG gets its metadata segments
// rewritten without re-encoding the image. The saves encode the image and set its metadata
// in memory and write the file once. Texts are UTF-8. Nothing here throws.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/BildDatei.h"

struct BildMetadaten {
    // EXIF
    std::string dateTimeOriginal;  // Exif.Photo.DateTimeOriginal, "yyyy:mm:dd hh:mm:ss"
    std::string dateTime;          // Exif.Image.DateTime
    std::string artist;            // Exif.Image.Artist
    std::string xpAuthor;          // Exif.Image.XPAuthor (stored as UCS-2)
    std::string copyright;         // Exif.Image.Copyright
    std::string software;          // Exif.Image.Software
    std::string imageDescription;  // Exif.Image.ImageDescription
    std::string xpTitle;           // Exif.Image.XPTitle (stored as UCS-2)
    // IPTC (record 2)
    std::string iptcTitle;                  // 2:5 Object Name
    std::vector<std::string> iptcKeywords;  // 2:25 Keywords
    std::string iptcAuthor;                 // 2:80 By-line
    std::string iptcCopyright;              // 2:116 Copyright Notice
    std::string iptcCaption;                // 2:120 Caption/Abstract
};

enum class MetadatenArt { Exif, Iptc };

// Reads the fields; absent fields stay empty. A file without metadata is not an error.
bool ReadMetadata(const std::filesystem::path& file, BildMetadaten& md, std::string& error);

// Sets every field of md in the file (an empty field removes it); other metadata of the
// file is kept.
bool WriteMetadata(const std::filesystem::path& file, const BildMetadaten& md, std::string& error);

// Whether the file's format can hold that kind of metadata (false for unreadable files).
bool MetadataSupported(const std::filesystem::path& file, MetadatenArt art);

// Copies all EXIF, IPTC and XMP metadata of source into target (size tags follow the
// target's image; thumbnails and image-structure tags are not copied).
bool CopyMetadata(const std::filesystem::path& source, const std::filesystem::path& target,
                  std::string& error);

// Saves the image (as SaveImageFile) with the fields of md written into the new file, in
// one atomic step.
bool SaveImageFileWithMetadata(const std::filesystem::path& file, const TIEBitmap& src,
                               const BildMetadaten& md, std::string& error,
                               const SaveOptions& options = {});
// Saves as above and lets go of src (resets it) as soon as it is encoded, before the metadata
// and the file are written, or on the first failure (see SaveImageFile).
bool SaveImageFileWithMetadata(const std::filesystem::path& file,
                               std::shared_ptr<const TIEBitmap> src, const BildMetadaten& md,
                               std::string& error, const SaveOptions& options = {});

// Saves the image (as SaveImageFile) and carries over the metadata of metadataSource, which
// may be the file being replaced. A source without readable metadata saves the image alone.
bool SaveImageFileKeepMetadata(const std::filesystem::path& file, const TIEBitmap& src,
                               const std::filesystem::path& metadataSource, std::string& error,
                               const SaveOptions& options = {});
