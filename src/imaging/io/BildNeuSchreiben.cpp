/*
 * Reads an image file into a BildDateiStand that keeps its raw bytes, the estimated JPEG quality
 * and subsampling, and any reason a rewrite would lose data. It then re-encodes a changed bitmap
 * in the type the target's extension names and writes it atomically, carrying the source's EXIF,
 * IPTC, XMP and ICC profile over from the kept bytes. BildDateiLaden or BildDateiStandLesen must
 * fill the stand before BildDateiNeuSchreiben uses it. JPEG pixels go through TurboJPEG and
 * metadata through Exiv2, both on in-memory data. JpegVerlustfreiBerechnen builds a losslessly
 * turned JPEG by splicing the source's APPn and COM segments onto the transformed data.
 */
#include "imaging/io/BildNeuSchreiben.h"

#include <turbojpeg.h>
#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiFormate.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/ExifStruktur.h"
#include "imaging/io/ExivGemeinsam.h"
#include "imaging/io/JpegSegmente.h"

namespace fs = std::filesystem;

namespace {

// Sum of the IJG-scaled standard luminance table at quality q (baseline entries 1 .. 255).
long ijgSumme(int q) {
    static const int kLuma[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                  58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                  22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                  77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                  103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
    // Scaling factor in percent. For example, q=25 gives 5000/25=200 (entries doubled), q=50 gives
    // 100 (the table itself) and q=100 gives 0.
    const int s = q < 50 ? 5000 / q : 200 - 2 * q;
    long sum = 0;
    for (int v : kLuma) {
        // Rounded, then clamped to 1..255. At q=100 every entry rounds to 0 and counts as 1, so
        // the sum is 64.
        long e = (static_cast<long>(v) * s + 50) / 100;
        sum += e < 1 ? 1 : (e > 255 ? 255 : e);
    }
    return sum;
}

// Pages, CMYK/CIELab photometry and extra samples of a classic TIFF, from its IFDs.
std::string tiffNichtTragbar(const std::vector<uint8_t>& b) {
    if (b.size() < 8) return {};
    // 'I' marks little-endian order; any other first byte is read as big-endian.
    const bool le = b[0] == 'I';
    auto u16 = [&](size_t p) -> uint32_t {
        // Reads past the end yield 0, so a truncated header gives zero entries or tags that match
        // nothing.
        if (p + 2 > b.size()) return 0;
        return le ? (b[p] | (b[p + 1] << 8)) : ((b[p] << 8) | b[p + 1]);
    };
    auto u32 = [&](size_t p) -> uint32_t {
        if (p + 4 > b.size()) return 0;
        return le ? (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16) |
                     (static_cast<uint32_t>(b[p + 3]) << 24))
                  : ((static_cast<uint32_t>(b[p]) << 24) | (b[p + 1] << 16) | (b[p + 2] << 8) |
                     b[p + 3]);
    };
    if (u16(2) != 42) return {};  // BigTIFF and others: nothing known
    const uint32_t ifd = u32(4);
    // Only the first IFD is scanned. Each entry is 12 bytes: tag, type, count, then a 4-byte value
    // field.
    const uint32_t n = u16(ifd);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * static_cast<size_t>(i);
        const uint32_t tag = u16(e), typ = u16(e + 2);
        // Type 3 (SHORT) keeps its value in the field's first two bytes; other types are read as
        // 32 bits.
        const uint32_t wert = typ == 3 ? u16(e + 8) : u32(e + 8);
        // Tag 262 is the photometric interpretation: 5 is separated (CMYK), and 8, 9 and 10 are
        // Lab variants.
        if (tag == 262 && (wert == 5 || wert == 8 || wert == 9 || wert == 10))
            return wert == 5 ? "CMYK data" : "CIELab data";
        if (tag == 338) return "an alpha or extra channel";
    }
    // The offset after the last entry links the next IFD. A non-zero offset inside the file means
    // a second page.
    const uint32_t naechste = u32(ifd + 2 + 12 * static_cast<size_t>(n));
    if (naechste != 0 && naechste < b.size()) return "more than one page";
    return {};
}

std::string nichtTragbarErmitteln(const BildDateiStand& s) {
    const auto& b = s.bytes;
    if (s.info.fileType == "JPEG") {
        std::string grund;
        jpegSegmente(b.data(), b.size(), [&](uint8_t m, const uint8_t* seg, size_t len) {
            // seg[5] is the frame's component count, and four components are taken as CMYK.
            // Returning false once a reason is set ends the walk.
            if (istSof(m) && len >= 6 && seg[5] == 4) grund = "CMYK data";
            return grund.empty();
        });
        return grund;
    }
    if (s.info.fileType == "TIFF") {
        // The classic header's own reasons first; the load's reasons cover BigTIFF too.
        std::string grund = tiffNichtTragbar(b);
        return grund.empty() ? s.info.notLossless : grund;
    }
    // A BMP with four samples per pixel has alpha that the rewrite would drop.
    if (s.info.fileType == "BMP" && s.info.samplesPerPixel == 4) return "an alpha channel";
    return s.info.notLossless;
}

bool standAusBytes(const fs::path& file, BildDateiStand& stand) {
    stand.datei = file;
    // Defaults for every non-JPEG source, so jpegKodieren later uses quality 90 and 4:2:0 for
    // them.
    stand.jpegQualitaet = 0;
    stand.unterabtastung = JpegUnterabtastung::S420;
    if (stand.info.fileType == "JPEG") {
        stand.jpegQualitaet = JpegQualitaetSchaetzen(stand.bytes.data(), stand.bytes.size());
        stand.unterabtastung = JpegUnterabtastungLesen(stand.bytes.data(), stand.bytes.size());
    }
    stand.nichtTragbar = nichtTragbarErmitteln(stand);
    return true;
}

int tjSamp(JpegUnterabtastung u) {
    switch (u) {
        case JpegUnterabtastung::S444:
            return TJSAMP_444;
        case JpegUnterabtastung::S422:
            return TJSAMP_422;
        case JpegUnterabtastung::S420:
            return TJSAMP_420;
        case JpegUnterabtastung::S440:
            return TJSAMP_440;
        case JpegUnterabtastung::S411:
            return TJSAMP_411;
        case JpegUnterabtastung::Grau:
            return TJSAMP_GRAY;
    }
    // Reached only for a value outside the enumerators.
    return TJSAMP_420;
}

bool jpegKodieren(const BildDateiStand& stand, const TIEBitmap& image, DateiBytes& bytes,
                  std::string& why) {
    TIEBitmap acht;
    const TIEBitmap* src = &image;
    // TurboJPEG is fed 24-bit BGR or 8-bit grey. Any other format goes through DateiAls8Bit first,
    // and one it cannot convert fails the save.
    if (image.PixelFormat() != ie24RGB && image.PixelFormat() != ie8g) {
        if (!DateiAls8Bit(image, acht)) {
            why = "the pixel format " + DateiFormatName(image.PixelFormat()) +
                  " cannot be saved as JPEG";
            return false;
        }
        src = &acht;
    }
    const bool grau = src->PixelFormat() == ie8g;
    int samp = grau ? TJSAMP_GRAY : tjSamp(stand.unterabtastung);
    // A grey source JPEG leaves Grau in the stand; a colour image cannot use grey subsampling, so
    // it gets 4:2:0.
    if (!grau && samp == TJSAMP_GRAY) samp = TJSAMP_420;
    const int qualitaet = stand.jpegQualitaet > 0 ? stand.jpegQualitaet : 90;
    std::unique_ptr<void, int (*)(tjhandle)> h(tjInitCompress(), tjDestroy);
    if (!h) {
        why = "cannot start the JPEG encoder";
        return false;
    }
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // RowLen is passed as the pitch, the byte distance between scan lines.
    const int rc = tjCompress2(h.get(), src->ScanLine(0), src->Width(), src->RowLen(),
                               src->Height(), grau ? TJPF_GRAY : TJPF_BGR, &out, &outSize, samp,
                               qualitaet, TJFLAG_ACCURATEDCT);
    // Frees the encoder's buffer on every return below, after bytes has taken its copy.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> guard(
        out, [](unsigned char* p) { tjFree(p); });
    if (rc != 0 || !out) {
        const char* s = tjGetErrorStr2(h.get());
        why = std::string("JPEG error: ") + (s ? s : "unknown");
        return false;
    }
    // JFIF density from the source's resolution.
    const double dx = stand.info.dpiX, dy = stand.info.dpiY;
    // TurboJPEG's output is SOI, then APP0 "JFIF" with units at byte 13 and X and Y density
    // big-endian at 14-15 and 16-17. The patch is made only when that layout is there and both
    // resolutions fit 16 bits.
    if (dx > 0 && dy > 0 && dx < 65536 && dy < 65536 && outSize > 18 && out[2] == 0xFF &&
        out[3] == 0xE0 && std::memcmp(out + 6, "JFIF\0", 5) == 0) {
        // Unit 1 is dots per inch. For example, 300 dpi is stored as 0x01 0x2C.
        out[13] = 1;
        const int x = static_cast<int>(std::lround(dx)), y = static_cast<int>(std::lround(dy));
        out[14] = static_cast<uint8_t>(x >> 8);
        out[15] = static_cast<uint8_t>(x);
        out[16] = static_cast<uint8_t>(y >> 8);
        out[17] = static_cast<uint8_t>(y);
    }
    bytes.assign(out, out + outSize);
    return true;
}

// Carries the source's metadata blocks and colour profile into dst, the freshly encoded file
// (not yet written).
void metadatenUebertragen(const BildDateiStand& stand, Exiv2::Image& src, Exiv2::Image& dst,
                          const TIEBitmap& image, bool aufrecht) {
    if (dst.supportsMetadata(Exiv2::mdExif) && !src.exifData().empty()) {
        Exiv2::ExifData exif = src.exifData();
        ExifStrukturEntfernen(exif);
        exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(image.Width());
        exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(image.Height());
        const auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        // Orientation becomes 1 only when the pixels were turned upright and the tag exists;
        // otherwise it is left as it was.
        if (aufrecht && o != exif.end()) *o = static_cast<uint16_t>(1);
        Exiv2::ExifData merged = dst.exifData();  // the writer's own structure tags
        // Overlays the source's tags on the encoder's by key, so on a clash the source's value
        // wins.
        for (const auto& d : exif) merged[d.key()] = d.value();
        dst.setExifData(merged);
    }
    // IPTC and XMP replace whatever dst held, even when the source's are empty.
    if (dst.supportsMetadata(Exiv2::mdIptc)) dst.setIptcData(src.iptcData());
    if (dst.supportsMetadata(Exiv2::mdXmp)) dst.setXmpData(src.xmpData());
    if (src.iccProfileDefined() && stand.info.fileType != "TIFF") {
        Exiv2::DataBuf icc(src.iccProfile()->pData_, src.iccProfile()->size_);
        dst.setIccProfile(icc, false);
    }
}

// Writes the encoded file into temp with the source's metadata carried over (a source exiv2
// does not know has none to carry).
bool mitMetadatenSchreiben(const BildDateiStand& stand, DateiBytes& bytes, const fs::path& temp,
                           const TIEBitmap& image, bool aufrecht, std::string& why) {
    auto src = Exiv2::ImageFactory::open(stand.bytes.data(), static_cast<long>(stand.bytes.size()));
    // With no Exiv2 image for the source, the encoded bytes are written as they are.
    if (!src.get()) return DateiBytesSchreiben(temp, bytes.data(), bytes.size(), why);
    // May throw; the catch in BildDateiNeuSchreiben turns that into the message.
    src->readMetadata();
    return exivBytesSchreiben(
        temp, bytes.data(), bytes.size(),
        [&](Exiv2::Image& dst) { metadatenUebertragen(stand, *src, dst, image, aufrecht); }, why);
}

}  // namespace

int JpegQualitaetSchaetzen(const uint8_t* data, size_t size) {
    long summe = -1;
    jpegSegmente(data, size, [&](uint8_t m, const uint8_t* seg, size_t len) {
        // Only DQT segments count. One segment may hold several tables, each a byte with precision
        // (high nibble) and id (low nibble), then 64 entries of 8 or 16 bits.
        if (m != 0xDB) return true;
        size_t p = 0;
        while (p < len) {
            const int praezision = seg[p] >> 4, tabelle = seg[p] & 15;
            const size_t n = praezision ? 128 : 64;
            // A table running past its segment ends the walk with summe still -1, so the result is
            // 0.
            if (p + 1 + n > len) return false;
            // Table 0 is summed and ends the walk; other tables are stepped over, in this segment
            // and later ones.
            if (tabelle == 0) {
                summe = 0;
                for (int i = 0; i < 64; ++i)
                    summe += praezision ? be16(seg + p + 1 + 2 * i) : seg[p + 1 + i];
                return false;
            }
            p += 1 + n;
        }
        return true;
    });
    if (summe < 0) return 0;
    int beste = 1;
    long abstand = -1;
    for (int q = 100; q >= 1; --q) {  // ties: the highest quality
        const long d = std::labs(ijgSumme(q) - summe);
        // Keeps the q whose scaled standard-table sum lies nearest. For example, a file made at
        // q=50 with the standard table matches ijgSumme(50) with distance 0.
        if (abstand < 0 || d < abstand) {
            abstand = d;
            beste = q;
        }
    }
    return beste;
}

JpegUnterabtastung JpegUnterabtastungLesen(const uint8_t* data, size_t size) {
    JpegUnterabtastung u = JpegUnterabtastung::S420;
    jpegSegmente(data, size, [&](uint8_t m, const uint8_t* seg, size_t len) {
        // Only the first SOF counts; a frame header under 9 bytes keeps S420.
        if (!istSof(m)) return true;
        if (len < 9) return false;
        if (seg[5] == 1) {
            u = JpegUnterabtastung::Grau;
            return false;
        }
        // seg[7] packs the first component's horizontal and vertical factors. For example, 0x21
        // gives h=2, v=1, which is S422; 2x2 and any unlisted pair stay S420.
        const int h = seg[7] >> 4, v = seg[7] & 15;
        if (h == 1 && v == 1)
            u = JpegUnterabtastung::S444;
        else if (h == 2 && v == 1)
            u = JpegUnterabtastung::S422;
        else if (h == 1 && v == 2)
            u = JpegUnterabtastung::S440;
        else if (h == 4 && v == 1)
            u = JpegUnterabtastung::S411;
        return false;
    });
    return u;
}

bool BildDateiLaden(const fs::path& file, TIEBitmap& dst, BildDateiStand& stand,
                    std::string& error) {
    // Works on locals and moves them out only on success, so dst and stand are untouched on every
    // failure.
    BildDateiStand s;
    std::string reason;
    if (!DateiLesen(file, s.bytes, reason)) {
        error = "Cannot load \"" + file.string() + "\": " + reason;
        return false;
    }
    TIEBitmap bild;
    // Fills error itself on failure, and fills s.info, whose file type standAusBytes reads.
    if (!LoadImageMemory(s.bytes.data(), s.bytes.size(), bild, error, &s.info, file.string()))
        return false;
    standAusBytes(file, s);
    dst = std::move(bild);
    stand = std::move(s);
    return true;
}

bool BildDateiStandLesen(const fs::path& file, BildDateiStand& stand, std::string& error) {
    BildDateiStand s;
    std::string reason;
    if (!DateiLesen(file, s.bytes, reason)) {
        error = "Cannot read \"" + file.string() + "\": " + reason;
        return false;
    }
    // Parses only the header; the pixels are not decoded.
    if (!ReadImageInfoMemory(s.bytes.data(), s.bytes.size(), s.info, error, file.string()))
        return false;
    standAusBytes(file, s);
    stand = std::move(s);
    return true;
}

bool BildDateiNeuSchreiben(const BildDateiStand& stand, const TIEBitmap& image, std::string& error,
                           const NeuSchreibenOptionen& optionen) {
    exivStart();
    const fs::path ziel = optionen.ziel.empty() ? stand.datei : optionen.ziel;
    // The type follows the target's extension, not the source. A PNG saved to a .jpg path is
    // encoded as JPEG at quality 90.
    const std::string typ = ImageFileTypeForExtension(ziel);
    if (typ.empty()) {
        error = "Cannot save \"" + ziel.string() + "\": unknown file type";
        return false;
    }
    // Captures by reference; DateiAtomarSchreiben runs it on a temporary path before it returns.
    const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& why) {
        DateiBytes bytes;
        if (typ == "JPEG") {
            if (!jpegKodieren(stand, image, bytes, why)) return false;
        } else {
            SaveOptions o;
            o.tiffCompression = TiffCompression::Zip;
            o.dpiX = stand.info.dpiX;
            o.dpiY = stand.info.dpiY;
            if (!DateiBildKodieren(typ, image, o, bytes, why)) return false;
        }
        // Exiv2 reports errors by throwing, and these become why with a prefix naming the metadata
        // step.
        try {
            return mitMetadatenSchreiben(stand, bytes, temp, image, optionen.orientierungAufrecht,
                                         why);
        } catch (const std::exception& e) {
            why = std::string("cannot carry the metadata over: ") + e.what();
            return false;
        }
    };
    std::string reason;
    if (!DateiAtomarSchreiben(ziel, write, reason)) {
        error = "Cannot save \"" + ziel.string() + "\": " + reason;
        return false;
    }
    return true;
}

namespace {

// The APPn and COM segments of a JPEG (with their markers), in file order.
std::vector<uint8_t> jpegMarkerSegmente(const std::vector<uint8_t>& b, bool& hatJfif) {
    std::vector<uint8_t> out;
    hatJfif = false;
    // Starts after SOI. Each segment is FF, a marker and a big-endian length that counts itself,
    // so it spans 2 + len bytes.
    size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF) {
        const uint8_t m = b[pos + 1];
        const size_t len = be16(b.data() + pos + 2);
        // A length under 2 or past the end stops the scan, keeping what was gathered.
        if (len < 2 || pos + 2 + len > b.size()) break;
        // APP0..APP15 and COM are copied whole, while tables and frame headers are skipped. The
        // scan stops at SOS (0xDA).
        if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
            if (m == 0xE0 && len >= 7 && std::memcmp(b.data() + pos + 4, "JFIF\0", 5) == 0)
                hatJfif = true;
            out.insert(out.end(), b.begin() + pos, b.begin() + pos + 2 + len);
        } else if (m == 0xDA) {
            break;
        }
        pos += 2 + len;
    }
    return out;
}

// Bytes after SOI of a TurboJPEG output without its own JFIF segment when one is carried.
size_t jpegNachJfif(const uint8_t* d, size_t n, bool ueberspringen) {
    size_t pos = 2;
    // Any APP0 right after SOI is taken as the encoder's JFIF. Skipping it when the source has one
    // keeps a single JFIF; for example, a length of 16 moves pos from 2 to 20.
    if (ueberspringen && n > pos + 4 && d[pos] == 0xFF && d[pos + 1] == 0xE0)
        pos += 2 + be16(d + pos + 2);
    return pos;
}

}  // namespace

bool JpegVerlustfreiBerechnen(const fs::path& file, JpegDrehung drehung, std::vector<uint8_t>& neu,
                              int& breite, int& hoehe, std::string& error) {
    exivStart();
    auto fehler = [&](const std::string& reason) {
        error = "Cannot transform \"" + file.string() + "\": " + reason;
        return false;
    };
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!DateiLesen(file, bytes, reason)) return fehler(reason);
    // The markers are spliced in below: TurboJPEG's own copy of them is many times slower
    // than the transform itself.
    std::vector<uint8_t> trans;
    if (!JpegLosslessTransformBytes(bytes, drehung, false, trans, reason)) return fehler(reason);
    const unsigned char* out = trans.data();
    const unsigned long outSize = static_cast<unsigned long>(trans.size());

    bool hatJfif = false;
    const std::vector<uint8_t> marker = jpegMarkerSegmente(bytes, hatJfif);
    // The result is SOI, then the source's APPn and COM segments in file order, then the
    // transformed data without its own SOI.
    neu = {0xFF, 0xD8};
    neu.insert(neu.end(), marker.begin(), marker.end());
    const size_t rest = jpegNachJfif(out, outSize, hatJfif);
    neu.insert(neu.end(), out + rest, out + outSize);

    ImageFileInfo info;
    // The size is read back because trimmed edge blocks can make it smaller than the source's.
    if (!ReadImageInfoMemory(neu.data(), neu.size(), info, reason, file.string()))
        return fehler(reason);
    breite = info.width;
    hoehe = info.height;
    try {  // an EXIF orientation other than 1 becomes 1: the pixels are upright now
        auto img = Exiv2::ImageFactory::open(neu.data(), static_cast<long>(neu.size()));
        if (img.get()) {
            img->readMetadata();
            Exiv2::ExifData& exif = img->exifData();
            const auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            // Only a changed orientation rewrites the buffer; otherwise the spliced bytes stay
            // exactly as built.
            if (o != exif.end() && o->toLong() != 1) {
                *o = static_cast<uint16_t>(1);
                // Rewrites the in-memory io, which is then reopened and read whole to replace neu.
                img->writeMetadata();
                Exiv2::BasicIo& io = img->io();
                // Thrown so that the catch below turns it into the message naming the file.
                if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memory");
                const Exiv2::DataBuf buf = io.read(static_cast<long>(io.size()));
                io.close();
                neu.assign(buf.pData_, buf.pData_ + buf.size_);
            }
        }
    } catch (const std::exception& e) {
        return fehler(std::string("cannot set the orientation: ") + e.what());
    }
    return true;
}

