/*
 * Reads, writes and copies EXIF, IPTC and XMP metadata with exiv2, always on a copy of the file's
 * bytes in memory. Each public function first calls exivStart, reads the file whole, opens the
 * bytes with exiv2 and runs its work inside exivVersuchen, which turns failures into a message
 * naming the file. lesen and setzen map the BildMetadaten fields to fixed EXIF and IPTC keys, and
 * uebertragen moves one image's metadata into another. Every write goes through
 * DateiAtomarSchreiben with a callback that fills the temporary file, so the target is only
 * replaced once the new bytes are complete.
 */
#include "imaging/io/BildMetadaten.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/ExifStruktur.h"
#include "imaging/io/ExivGemeinsam.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // exiv2 0.27 hands out std::auto_ptr

namespace fs = std::filesystem;

namespace {

// UCS-2 / UTF-16LE of the XP tags <-> UTF-8.
std::string utf16leZuUtf8(const std::vector<uint8_t>& b) {
    std::string out;
    // Reads 16-bit little-endian units and stops at the first zero unit; an odd trailing byte is
    // ignored.
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t c = b[i] | (b[i + 1] << 8);
        if (c == 0) break;
        // A high surrogate followed by a low one is joined: bytes 3D D8 00 DE give 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600, which is written below as F0 9F 98 80. An unpaired surrogate
        // is encoded as it stands.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
            const uint32_t lo = b[i + 2] | (b[i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<uint8_t> utf8ZuUtf16le(const std::string& s) {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    // Each lead byte decides the sequence length; a truncated sequence or an invalid lead byte
    // becomes U+FFFD and consumes one byte. For example "é" (C3 A9) gives 0xE9, stored as E9 00.
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80)
            c = b;
        else if ((b >> 5) == 6 && i + 1 < s.size()) {
            c = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        } else if ((b >> 4) == 14 && i + 2 < s.size()) {
            c = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else if ((b >> 3) == 30 && i + 3 < s.size()) {
            c = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                (s[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        // Code points above the BMP are split into a surrogate pair, the reverse of the join in
        // utf16leZuUtf8.
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    // A terminating zero unit is appended, which utf16leZuUtf8 relies on as its end mark when the
    // tag is read back.
    put(0);
    return out;
}

bool nurAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string exifText(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return {};
    std::string s = it->toString();
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::string exifXp(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return {};
    std::vector<uint8_t> b(static_cast<size_t>(it->size()));
    // The raw bytes are copied in little-endian order because the XP tags hold UTF-16LE regardless
    // of the file's byte order.
    if (!b.empty()) it->copy(b.data(), Exiv2::littleEndian);
    return utf16leZuUtf8(b);
}

std::string iptcText(const Exiv2::IptcData& iptc, const char* key) {
    const auto it = iptc.findKey(Exiv2::IptcKey(key));
    return it == iptc.end() ? std::string() : it->toString();
}

void exifSetzen(Exiv2::ExifData& exif, const char* key, const std::string& value) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // Erasing first and then setting only a non-empty value is what makes an empty field remove
    // the tag.
    if (it != exif.end()) exif.erase(it);
    if (!value.empty()) exif[key] = value;
}

void exifXpSetzen(Exiv2::ExifData& exif, const char* key, const std::string& value) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) exif.erase(it);
    if (value.empty()) return;
    const std::vector<uint8_t> b = utf8ZuUtf16le(value);
    // The UTF-16LE text is stored as unsigned bytes, the type the XP tags use.
    Exiv2::DataValue v(b.data(), static_cast<long>(b.size()), Exiv2::invalidByteOrder,
                       Exiv2::unsignedByte);
    exif.add(Exiv2::ExifKey(key), &v);
}

void iptcLoeschen(Exiv2::IptcData& iptc, const char* key) {
    const Exiv2::IptcKey k(key);
    // findKey would give only the first match; IPTC datasets can repeat (keywords), so every entry
    // with the key is erased.
    for (auto it = iptc.begin(); it != iptc.end();) {
        if (it->key() == k.key())
            it = iptc.erase(it);
        else
            ++it;
    }
}

void iptcSetzen(Exiv2::IptcData& iptc, const char* key, const std::vector<std::string>& values) {
    iptcLoeschen(iptc, key);
    for (const auto& v : values) {
        // Empty values are skipped, so passing {""} removes the field entirely.
        if (v.empty()) continue;
        Exiv2::StringValue sv(v);
        iptc.add(Exiv2::IptcKey(key), &sv);
    }
}

void lesen(Exiv2::Image& img, BildMetadaten& md) {
    const Exiv2::ExifData& exif = img.exifData();
    const Exiv2::IptcData& iptc = img.iptcData();
    // md is reset first so that every field absent from the file ends up empty rather than keeping
    // an earlier value.
    md = BildMetadaten{};
    md.dateTimeOriginal = exifText(exif, "Exif.Photo.DateTimeOriginal");
    md.dateTime = exifText(exif, "Exif.Image.DateTime");
    md.artist = exifText(exif, "Exif.Image.Artist");
    md.xpAuthor = exifXp(exif, "Exif.Image.XPAuthor");
    md.copyright = exifText(exif, "Exif.Image.Copyright");
    md.software = exifText(exif, "Exif.Image.Software");
    md.imageDescription = exifText(exif, "Exif.Image.ImageDescription");
    md.xpTitle = exifXp(exif, "Exif.Image.XPTitle");
    md.iptcTitle = iptcText(iptc, "Iptc.Application2.ObjectName");
    md.iptcAuthor = iptcText(iptc, "Iptc.Application2.Byline");
    md.iptcCopyright = iptcText(iptc, "Iptc.Application2.Copyright");
    md.iptcCaption = iptcText(iptc, "Iptc.Application2.Caption");
    const Exiv2::IptcKey kw("Iptc.Application2.Keywords");
    // Keywords are a repeated dataset, so each occurrence becomes one entry, in file order.
    for (const auto& d : iptc)
        if (d.key() == kw.key()) md.iptcKeywords.push_back(d.toString());
}

// Sets the fields of md in img's metadata (not yet written).
void setzen(Exiv2::Image& img, const BildMetadaten& md) {
    // The changes are made on copies and only set back into img when its type supports that kind
    // of metadata.
    Exiv2::ExifData exif = img.exifData();
    exifSetzen(exif, "Exif.Photo.DateTimeOriginal", md.dateTimeOriginal);
    exifSetzen(exif, "Exif.Image.DateTime", md.dateTime);
    exifSetzen(exif, "Exif.Image.Artist", md.artist);
    exifXpSetzen(exif, "Exif.Image.XPAuthor", md.xpAuthor);
    exifSetzen(exif, "Exif.Image.Copyright", md.copyright);
    exifSetzen(exif, "Exif.Image.Software", md.software);
    exifSetzen(exif, "Exif.Image.ImageDescription", md.imageDescription);
    exifXpSetzen(exif, "Exif.Image.XPTitle", md.xpTitle);
    if (img.supportsMetadata(Exiv2::mdExif)) img.setExifData(exif);

    Exiv2::IptcData iptc = img.iptcData();
    iptcSetzen(iptc, "Iptc.Application2.ObjectName", {md.iptcTitle});
    iptcSetzen(iptc, "Iptc.Application2.Keywords", md.iptcKeywords);
    iptcSetzen(iptc, "Iptc.Application2.Byline", {md.iptcAuthor});
    iptcSetzen(iptc, "Iptc.Application2.Copyright", {md.iptcCopyright});
    iptcSetzen(iptc, "Iptc.Application2.Caption", {md.iptcCaption});
    // The IPTC character set entry is written only when some IPTC text is not pure ASCII; with
    // all-ASCII text any existing entry is left as it is.
    bool ascii = nurAscii(md.iptcTitle) && nurAscii(md.iptcAuthor) && nurAscii(md.iptcCopyright) &&
                 nurAscii(md.iptcCaption);
    for (const auto& k : md.iptcKeywords) ascii = ascii && nurAscii(k);
    if (!ascii) {
        iptcLoeschen(iptc, "Iptc.Envelope.CharacterSet");
        iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";  // UTF-8
    }
    if (img.supportsMetadata(Exiv2::mdIptc)) img.setIptcData(iptc);
}

// True when md has at least one non-empty field of that kind; WriteMetadata only refuses a file
// type that lacks support for a kind that is actually set.
bool braucht(const BildMetadaten& md, MetadatenArt art) {
    if (art == MetadatenArt::Exif)
        return !(md.dateTimeOriginal.empty() && md.dateTime.empty() && md.artist.empty() &&
                 md.xpAuthor.empty() && md.copyright.empty() && md.software.empty() &&
                 md.imageDescription.empty() && md.xpTitle.empty());
    return !(md.iptcTitle.empty() && md.iptcKeywords.empty() && md.iptcAuthor.empty() &&
             md.iptcCopyright.empty() && md.iptcCaption.empty());
}

// Puts source's metadata into img (not yet written).
void uebertragen(Exiv2::Image& source, Exiv2::Image& img, int width, int height) {
    if (img.supportsMetadata(Exiv2::mdExif)) {
        Exiv2::ExifData exif = source.exifData();
        // Structure tags of the source do not describe the target's image data, so they are
        // removed before the merge.
        ExifStrukturEntfernen(exif);
        for (const char* k : {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"}) {
            const auto it = exif.findKey(Exiv2::ExifKey(k));
            if (it != exif.end()) exif.erase(it);
        }
        // Pixel dimensions are written only when there is other EXIF to carry and the target's
        // size is known; a width or height of 0 leaves them out.
        if (!exif.empty() && width > 0 && height > 0) {
            exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(width);
            exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(height);
        }
        Exiv2::ExifData merged = img.exifData();  // keep what the writer put there
        // The writer's own tags stay, but any key the source also has takes the source's value.
        for (const auto& d : exif) merged[d.key()] = d.value();
        img.setExifData(merged);
    }
    // IPTC and XMP are replaced whole by the source's, not merged.
    if (img.supportsMetadata(Exiv2::mdIptc)) img.setIptcData(source.iptcData());
    if (img.supportsMetadata(Exiv2::mdXmp)) img.setXmpData(source.xmpData());
}

}  // namespace

bool ReadMetadata(const fs::path& file, BildMetadaten& md, std::string& error) {
    exivStart();
    std::vector<uint8_t> bytes;
    if (!metadatenBytes(file, "Cannot read metadata of", bytes, error)) return false;
    return exivVersuchen("Cannot read metadata of", file, error, [&] {
        auto img = exivOeffnen(bytes);
        BildMetadaten local;
        lesen(*img, local);
        // md is assigned only after lesen succeeded, so a failed read leaves the caller's md
        // unchanged.
        md = std::move(local);
        return true;
    });
}

bool MetadataSupported(const fs::path& file, MetadatenArt art) {
    exivStart();
    std::error_code ec;
    // Only regular files are opened; any exiv2 exception below also just means "not supported".
    if (!fs::is_regular_file(file, ec)) return false;  // a FIFO would block the reader
    try {
        auto img = Exiv2::ImageFactory::open(file.string());
        if (!img.get()) return false;
        return img->supportsMetadata(art == MetadatenArt::Exif ? Exiv2::mdExif : Exiv2::mdIptc);
    } catch (...) {
        return false;
    }
}

bool WriteMetadata(const fs::path& file, const BildMetadaten& md, std::string& error) {
    exivStart();
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!metadatenBytes(file, "Cannot write metadata to", bytes, error)) return false;
    return exivVersuchen("Cannot write metadata to", file, error, [&] {
        auto img = exivOeffnen(bytes);
        // Both kinds are checked before anything is changed, so an unsupported kind leaves the
        // file untouched.
        for (MetadatenArt art : {MetadatenArt::Exif, MetadatenArt::Iptc}) {
            if (braucht(md, art) &&
                !img->supportsMetadata(art == MetadatenArt::Exif ? Exiv2::mdExif : Exiv2::mdIptc)) {
                error = metadatenFehlerText("Cannot write metadata to", file,
                                            std::string("the file type cannot hold ") +
                                                (art == MetadatenArt::Exif ? "EXIF" : "IPTC") +
                                                " data");
                return false;
            }
        }
        setzen(*img, md);
        // writeMetadata rewrites the in-memory image; its io then holds the complete new file,
        // which is read back whole and written atomically.
        img->writeMetadata();
        Exiv2::BasicIo& io = img->io();
        // The failure to reopen is thrown as an exiv2 error, taking the same path as exiv2's own
        // failures inside exivVersuchen.
        if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memory");
        const Exiv2::DataBuf buf = io.read(static_cast<long>(io.size()));
        io.close();
        const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& why) {
            return DateiBytesSchreiben(temp, buf.pData_, static_cast<size_t>(buf.size_), why);
        };
        if (!DateiAtomarSchreiben(file, write, reason)) {
            error = metadatenFehlerText("Cannot write metadata to", file, reason);
            return false;
        }
        return true;
    });
}

bool CopyMetadata(const fs::path& source, const fs::path& target, std::string& error) {
    exivStart();
    std::vector<uint8_t> srcBytes, dstBytes;
    std::string reason;
    if (!metadatenBytes(source, "Cannot read metadata of", srcBytes, error)) return false;
    // Both files are read up front, so the target's bytes used for the rewrite are those of this
    // moment.
    if (!metadatenBytes(target, "Cannot write metadata to", dstBytes, error)) return false;
    return exivVersuchen("Cannot copy metadata to", target, error, [&] {
        auto src = exivOeffnen(srcBytes);
        ImageFileInfo info;
        std::string ignored;
        // Errors are ignored: an unreadable header leaves width and height at 0, and uebertragen
        // then writes no pixel dimensions.
        ReadImageInfoMemory(dstBytes.data(), dstBytes.size(), info, ignored);
        const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& why) {
            return exivBytesSchreiben(
                temp, dstBytes.data(), dstBytes.size(),
                [&](Exiv2::Image& img) { uebertragen(*src, img, info.width, info.height); }, why);
        };
        if (!DateiAtomarSchreiben(target, write, reason)) {
            error = metadatenFehlerText("Cannot write metadata to", target, reason);
            return false;
        }
        return true;
    });
}

bool SaveImageFileWithMetadata(const fs::path& file, std::shared_ptr<const TIEBitmap> src,
                               const BildMetadaten& md, std::string& error,
                               const SaveOptions& options) {
    exivStart();
    const std::string typ = ImageFileTypeForExtension(file);
    // SaveImageFile reports an unknown type and an empty image.
    if (typ.empty() || !src || src->IsEmpty())
        return SaveImageFile(file, std::move(src), error, options);
    const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& why) {
        return exivBildSchreiben(
            temp, typ, src, options, [&](Exiv2::Image& img) { setzen(img, md); }, why);
    };
    return metadatenDateiSpeichern(file, write, error, options);
}

bool SaveImageFileWithMetadata(const fs::path& file, const TIEBitmap& src, const BildMetadaten& md,
                               std::string& error, const SaveOptions& options) {
    // The reference is wrapped for the shared_ptr overload, so both overloads share one code path.
    return SaveImageFileWithMetadata(file, NichtBesessen(src), md, error, options);
}

bool SaveImageFileKeepMetadata(const fs::path& file, const TIEBitmap& src,
                               const fs::path& metadataSource, std::string& error,
                               const SaveOptions& options) {
    exivStart();
    const std::string typ = ImageFileTypeForExtension(file);
    // With an unknown extension SaveImageFile reports the error, and the metadata source is never
    // read.
    if (typ.empty()) return SaveImageFile(file, src, error, options);
    // Read the source first: it may be the file about to be replaced.
    Exiv2::Image::AutoPtr source;
    std::vector<uint8_t> bytes;
    std::string reason;
    // A source that cannot be read or parsed is not an error: the image is then saved without
    // metadata.
    if (DateiLesen(metadataSource, bytes, reason)) {
        try {
            source = exivOeffnen(bytes);
        } catch (...) {
            source.reset();
        }
    }
    if (!source.get()) return SaveImageFile(file, src, error, options);
    const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& why) {
        std::shared_ptr<const TIEBitmap> bild = NichtBesessen(src);
        return exivBildSchreiben(
            temp, typ, bild, options,
            [&](Exiv2::Image& img) { uebertragen(*source, img, src.Width(), src.Height()); }, why);
    };
    return metadatenDateiSpeichern(file, write, error, options);
}
