/*
 * Reads all the metadata of a file into text entries and writes it back into a freshly encoded
 * image. ReadAllMetadata loads the whole file into memory, opens it with exiv2 and copies EXIF,
 * IPTC and XMP into a shared MetadatenRoh, building one entry per datum as it goes.
 * SaveImageFileWithMetadataList uses that raw copy as the base, lays the editable entries over it,
 * and hands the result to exivBildSchreiben inside an atomic save. exiv2 exceptions are caught and
 * become error texts.
 */
#include "imaging/io/MetadatenListe.h"

#include <exiv2/exiv2.hpp>

#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/ExifStruktur.h"
#include "imaging/io/ExivGemeinsam.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // exiv2 0.27 hands out std::auto_ptr

namespace fs = std::filesystem;

// Keeps the full exiv2 values, so copied entries are written back with their original types, not
// as the text shown in the list.
struct MetadatenRoh {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
};

namespace {

// Only these types become editable, because the save assigns the entry's text directly to the key.
bool textTyp(Exiv2::TypeId t) {
    return t == Exiv2::asciiString || t == Exiv2::string || t == Exiv2::comment ||
           t == Exiv2::xmpText;
}

template <class Datum>
std::string wertText(const Datum& d) {
    try {
        // Values above 4096 bytes show only their size; for example, a 20000-byte value becomes
        // "(20000 bytes)". A conversion that throws gives an empty text instead of ending the
        // whole read.
        if (d.size() > 4096) return "(" + std::to_string(d.size()) + " bytes)";
        return d.toString();
    } catch (...) {
        return {};
    }
}

template <class Datum>
std::string label(const Datum& d) {
    try {
        const std::string l = d.tagLabel();
        // Falls back to the tag name when exiv2 gives no label, and to the full key when the
        // lookup throws.
        return l.empty() ? d.tagName() : l;
    } catch (...) {
        return d.key();
    }
}

}  // namespace

MetadatenEintrag* MetadatenListe::finde(const std::string& schluessel) {
    for (auto& e : eintraege)
        if (e.schluessel == schluessel) return &e;
    return nullptr;
}

const MetadatenEintrag* MetadatenListe::finde(const std::string& schluessel) const {
    for (const auto& e : eintraege)
        if (e.schluessel == schluessel) return &e;
    return nullptr;
}

bool ReadAllMetadata(const fs::path& file, MetadatenListe& liste, std::string& error) {
    exivStart();
    std::vector<uint8_t> bytes;
    if (!metadatenBytes(file, "Cannot read metadata of", bytes, error)) return false;
    return exivVersuchen("Cannot read metadata of", file, error, [&] {
        auto img = exivOeffnen(bytes);
        auto roh = std::make_shared<MetadatenRoh>();
        roh->exif = img->exifData();
        roh->iptc = img->iptcData();
        roh->xmp = img->xmpData();
        MetadatenListe neu;
        for (const auto& d : roh->exif) {
            // Thumbnail entries are left out of the list; the save does not copy them either,
            // because ExifStrukturEintrag matches that group.
            if (d.groupName() == "Thumbnail") continue;
            neu.eintraege.push_back({"EXIF", d.key(), label(d), wertText(d), textTyp(d.typeId())});
        }
        for (const auto& d : roh->iptc)
            neu.eintraege.push_back({"IPTC", d.key(), label(d), wertText(d), textTyp(d.typeId())});
        for (const auto& d : roh->xmp)
            neu.eintraege.push_back({"XMP", d.key(), label(d), wertText(d), false});
        neu.roh = std::move(roh);
        // liste is assigned only after every datum has been converted, so a throw part-way leaves
        // the caller's list as it was.
        liste = std::move(neu);
        return true;
    });
}

bool SaveImageFileWithMetadataList(const fs::path& file, const TIEBitmap& src,
                                   const MetadatenListe& liste, std::string& error,
                                   const SaveOptions& options) {
    exivStart();
    const std::string typ = ImageFileTypeForExtension(file);
    // With an unknown extension, or a list that was never read (no raw data), the image is saved
    // plainly, without the list's metadata.
    if (typ.empty() || !liste.roh) return SaveImageFile(file, src, error, options);
    const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& why) {
        const auto aendern = [&](Exiv2::Image& img) {
            if (img.supportsMetadata(Exiv2::mdExif)) {
                // Starting from what the encoder wrote keeps the new file's structure entries;
                // copied entries that are structure entries are skipped, so they cannot overwrite
                // them.
                Exiv2::ExifData exif = img.exifData();  // what the writer put there
                bool any = false;
                for (const auto& d : liste.roh->exif) {
                    if (ExifStrukturEintrag(d)) continue;
                    exif[d.key()] = d.value();
                    any = true;
                }
                // Edits are applied after the raw copy, so an edited text wins over the value
                // read. An empty text erases the key, even one just copied.
                for (const auto& e : liste.eintraege) {
                    if (e.gruppe != "EXIF" || !e.editierbar) continue;
                    const auto it = exif.findKey(Exiv2::ExifKey(e.schluessel));
                    if (e.wert.empty()) {
                        if (it != exif.end()) exif.erase(it);
                    } else {
                        exif[e.schluessel] = e.wert;
                        any = true;
                    }
                }
                // The pixel-dimension tags are structure entries and are never copied. They are
                // set from src whenever anything was added, e.g. 800 and 600 for an 800 x 600
                // bitmap.
                if (any && src.Width() > 0) {
                    exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(src.Width());
                    exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(src.Height());
                }
                img.setExifData(exif);
            }
            if (img.supportsMetadata(Exiv2::mdIptc)) {
                // IPTC starts from the data read, not from the new file. An existing key gets the
                // new text through setValue; a missing key is added.
                Exiv2::IptcData iptc = liste.roh->iptc;
                for (const auto& e : liste.eintraege) {
                    if (e.gruppe != "IPTC" || !e.editierbar) continue;
                    const auto it = iptc.findKey(Exiv2::IptcKey(e.schluessel));
                    if (e.wert.empty()) {
                        if (it != iptc.end()) iptc.erase(it);
                    } else if (it != iptc.end()) {
                        it->setValue(e.wert);
                    } else {
                        iptc[e.schluessel] = e.wert;
                    }
                }
                img.setIptcData(iptc);
            }
            // XMP is taken over unchanged, since XMP entries are never editable.
            if (img.supportsMetadata(Exiv2::mdXmp)) img.setXmpData(liste.roh->xmp);
        };
        // bild is passed on and reset by exivBildSchreiben once the encode is done.
        std::shared_ptr<const TIEBitmap> bild = NichtBesessen(src);
        // An exiv2 exception becomes false with why set, and the atomic save then reports why.
        return exivVersuchen(
            why, [&] { return exivBildSchreiben(temp, typ, bild, options, aendern, why); });
    };
    return metadatenDateiSpeichern(file, write, error, options);
}
