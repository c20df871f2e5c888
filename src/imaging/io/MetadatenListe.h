#pragma once
// Every EXIF, IPTC and XMP entry of an image file as text (through exiv2), for display and
// editing, and a save that writes the entries (with the user's edits) into the new file.
//
// Texts are UTF-8. Nothing here throws.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/BildDatei.h"

struct MetadatenEintrag {
    std::string gruppe;       // "EXIF", "IPTC" or "XMP"
    std::string schluessel;   // exiv2 key, e.g. "Exif.Image.Artist"
    std::string name;         // the tag's label
    std::string wert;         // the value as text
    bool editierbar = false;  // EXIF and IPTC entries of text type
};

// The metadata of one file: the entries for display and the data they were read from.
struct MetadatenListe {
    std::vector<MetadatenEintrag> eintraege;
    // The file's metadata as read; shared between copies, never changed after reading.
    std::shared_ptr<const struct MetadatenRoh> roh;

    bool empty() const { return eintraege.empty(); }
    void clear() {
        eintraege.clear();
        roh.reset();
    }
    // The entry with this key, or nullptr.
    MetadatenEintrag* finde(const std::string& schluessel);
    const MetadatenEintrag* finde(const std::string& schluessel) const;
};

// Reads every entry of the file (EXIF, then IPTC, then XMP, each in file order). A file
// without metadata gives an empty list and true; false with a message for an unreadable file.
bool ReadAllMetadata(const std::filesystem::path& file, MetadatenListe& liste, std::string& error);

// Saves the image (as SaveImageFile, atomically) with the list's metadata in the new file:
// the data read, with every editable entry set to its current text (an empty text removes
// it). Image-structure and thumbnail entries come from the new file. Formats that cannot hold
// a kind of metadata save without it.
bool SaveImageFileWithMetadataList(const std::filesystem::path& file, const TIEBitmap& src,
                                   const MetadatenListe& liste, std::string& error,
                                   const SaveOptions& options = {});
