// The bytes of files saved with metadata are pinned: every save that writes metadata (and the
// plain TIFF save) must produce exactly the file it produced before, whatever way the encoded
// image reaches the disk. The checksums were taken from files written by the encoder to disk and
// changed there by exiv2. They belong to the library versions the install script brings
// (libtiff, libdeflate, libjpeg-turbo, libpng, exiv2): after an update of one of them, take
// them again from a build of the code before the change under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "imaging/io/DateiFormate.h"
#include "imaging/io/MetadatenListe.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// 203 x 301: the 48-bit image fills two strips, the last one short, and its rows are padded in
// the bitmap. Rows of 202 pixels of 16 or 48 bits are not.
constexpr int kBreite = 203, kHoehe = 301;

// Fills a test image the same way on every run, writing samples, not pixels: 16-bit words for
// ie48RGB and ie16g, bytes for every other format, so the saved bytes can be pinned.
TIEBitmap muster(TIEPixelFormat f, int breite = kBreite) {
    TIEBitmap b(breite, kHoehe, f);
    const bool wort = f == ie48RGB || f == ie16g;
    // For 203 pixels of 48 bits: (203 * 48 + 7) / 8 = 1218 bytes, halved to 609 words, three per
    // pixel; for ie1g, (203 + 7) / 8 = 26 bytes, the last one holding three used bits.
    const int n = (breite * BitsPerPixel(f) + 7) / 8 / (wort ? 2 : 1);  // samples of a row
    for (int y = 0; y < kHoehe; ++y)
        for (int x = 0; x < n; ++x) {
            // A gradient with a little noise: the ZIP strips shrink, but not to nothing.
            const uint32_t rausch = (static_cast<uint32_t>(x * 7919 + y * 104729) * 40503u) >> 27;
            if (wort)
                b.Row<uint16_t>(y)[x] = static_cast<uint16_t>((x * 5 + y * 3) * 9 + (rausch & 3));
            else
                b.ScanLine(y)[x] = static_cast<uint8_t>((x / 5 + y / 3) * 3 + (rausch & 7));
        }
    return b;
}

// The fixed values include non-ASCII letters, a newline and a backslash, so the pinned bytes also
// cover how each format stores these.
BildMetadaten felder() {
    BildMetadaten md;
    md.dateTimeOriginal = "2024:05:06 07:08:09";
    md.dateTime = "2024:05:06 10:11:12";
    md.artist = "A. Fotograf";
    md.xpAuthor = "Jürgen Öztürk";
    md.copyright = "(c) 2024";
    md.software = "\\brivel";
    md.imageDescription = "Stack of 7";
    md.xpTitle = "Käfer";
    md.iptcTitle = "Leiterplatte";
    md.iptcKeywords = {"macro", "pcb"};
    md.iptcCaption = "first\nsecond";
    return md;
}

// Reads the whole file; a path that cannot be opened gives an empty vector, which then fails the
// size check.
std::vector<uint8_t> bytesVon(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// FNV-1a, 64 bit.
uint64_t pruefsumme(const std::vector<uint8_t>& b) {
    // On an empty vector this start value comes back unchanged.
    uint64_t h = 14695981039346656037ull;
    // Unsigned multiplication wraps modulo 2^64, which the hash depends on.
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

// One pinned output: the size and the FNV-1a sum of the file that speichern writes.
struct Fall {
    const char* name;
    uint64_t summe;
    size_t groesse;
    // Writes the file under test into dir (returns its path); fails the test on an error.
    std::function<fs::path(const TempDir& dir)> speichern;
};

// Only the TIFF compression is set; every other option keeps its default.
SaveOptions tiff(TiffCompression c) {
    SaveOptions o;
    o.tiffCompression = c;
    return o;
}

// A JPEG carrying the fields, as the source of the carrying saves.
fs::path quelle(const TempDir& dir) {
    const fs::path q = dir / "quelle.jpg";
    std::string err;
    EXPECT_TRUE(SaveImageFileWithMetadata(q, muster(ie24RGB), felder(), err)) << err;
    return q;
}

fs::path mitFeldern(const TempDir& dir, const char* name, TIEPixelFormat f, SaveOptions o = {}) {
    std::string err;
    EXPECT_TRUE(SaveImageFileWithMetadata(dir / name, muster(f), felder(), err, o)) << err;
    return dir / name;
}

// The source JPEG is written into the same directory first; only the target's pixels come from
// muster.
fs::path mitQuelle(const TempDir& dir, const char* name, TIEPixelFormat f, SaveOptions o = {}) {
    std::string err;
    EXPECT_TRUE(SaveImageFileKeepMetadata(dir / name, muster(f), quelle(dir), err, o)) << err;
    return dir / name;
}

// Always uncompressed and always named plain.tif, so the plain cases can share this helper.
fs::path schlicht(const TempDir& dir, const TIEBitmap& b) {
    std::string err;
    EXPECT_TRUE(SaveImageFile(dir / "plain.tif", b, err, tiff(TiffCompression::None))) << err;
    return dir / "plain.tif";
}

// When a sum differs, the test prints the new one in the same literal form, ready to replace the
// old one here.
const Fall faelle[] = {
    {"48-bit ZIP TIFF with fields", 0x4d51a7f64b5046bfull, 332136,
     [](const TempDir& d) { return mitFeldern(d, "a.tif", ie48RGB); }},
    {"48-bit uncompressed TIFF with fields", 0xd676b80ebf4f0189ull, 367104,
     [](const TempDir& d) {
         return mitFeldern(d, "b.tiff", ie48RGB, tiff(TiffCompression::None));
     }},
    {"24-bit ZIP TIFF with fields", 0xf5341b713aadccd9ull, 88666,
     [](const TempDir& d) { return mitFeldern(d, "c.tif", ie24RGB); }},
    {"24-bit uncompressed TIFF with fields", 0x6cd3157610f78852ull, 183780,
     [](const TempDir& d) { return mitFeldern(d, "d.tif", ie24RGB, tiff(TiffCompression::None)); }},
    {"JPEG with fields", 0xdc5d2d9d015aa7b6ull, 14472,
     [](const TempDir& d) { return mitFeldern(d, "e.jpg", ie24RGB); }},
    {"48-bit PNG with fields", 0xf516485b33ad3616ull, 18741,
     [](const TempDir& d) { return mitFeldern(d, "f.png", ie48RGB); }},
    {"48-bit ZIP TIFF keeping a JPEG's metadata", 0x7e02ebd690b3c2b5ull, 332160,
     [](const TempDir& d) { return mitQuelle(d, "g.tif", ie48RGB); }},
    {"24-bit uncompressed TIFF keeping a JPEG's metadata", 0x0b806ea4478d6034ull, 183804,
     [](const TempDir& d) { return mitQuelle(d, "h.tif", ie24RGB, tiff(TiffCompression::None)); }},
    {"JPEG keeping a JPEG's metadata", 0xb6c31ae2721d72a4ull, 14496,
     [](const TempDir& d) { return mitQuelle(d, "i.jpg", ie24RGB); }},
    {"PNG keeping a JPEG's metadata", 0x5ff3422baf7474aeull, 9323,
     [](const TempDir& d) { return mitQuelle(d, "j.png", ie24RGB); }},
    {"48-bit ZIP TIFF with a metadata list", 0x02aef354479969a0ull, 332162,
     [](const TempDir& d) {
         MetadatenListe liste;
         std::string err;
         EXPECT_TRUE(ReadAllMetadata(quelle(d), liste, err)) << err;
         // If Exif.Image.Artist is missing, the list is saved unchanged and only the pinned sum
         // shows it.
         if (auto* e = liste.finde("Exif.Image.Artist")) e->wert = "Someone Else";
         EXPECT_TRUE(SaveImageFileWithMetadataList(d / "k.tif", muster(ie48RGB), liste, err))
             << err;
         return d / "k.tif";
     }},
    {"metadata copied into a TIFF", 0x1d8fc6da6f29d48bull, 88690,
     [](const TempDir& d) {
         std::string err;
         EXPECT_TRUE(SaveImageFile(d / "l.tif", muster(ie24RGB), err)) << err;
         // The TIFF is first saved without fields with default options; CopyMetadata then adds the
         // source's metadata into the finished file.
         EXPECT_TRUE(CopyMetadata(quelle(d), d / "l.tif", err)) << err;
         return d / "l.tif";
     }},
    {"TIFF rewritten with its metadata", 0x7705585fc1302e78ull, 332160,
     [](const TempDir& d) {
         std::string err;
         const fs::path f = mitFeldern(d, "m.tif", ie48RGB);
         BildDateiStand stand;
         EXPECT_TRUE(BildDateiStandLesen(f, stand, err)) << err;
         TIEBitmap anders = muster(ie48RGB);
         // Flipping bits of one sample makes the new pixels differ from those on disk, so the
         // rewrite cannot pass by leaving the file as it was.
         anders.Row<uint16_t>(7)[11] ^= 0x5A5A;
         EXPECT_TRUE(BildDateiNeuSchreiben(stand, anders, err)) << err;
         return f;
     }},
    {"JPEG rewritten with its metadata", 0x2a45d4be0ac45c84ull, 14473,
     [](const TempDir& d) {
         std::string err;
         const fs::path f = quelle(d);
         BildDateiStand stand;
         EXPECT_TRUE(BildDateiStandLesen(f, stand, err)) << err;
         // The JPEG is rewritten with the pattern it already holds; its pinned size is one byte
         // above the 14,472 of the same save before rewriting.
         EXPECT_TRUE(BildDateiNeuSchreiben(stand, muster(ie24RGB), err)) << err;
         return f;
     }},
    {"plain uncompressed 48-bit TIFF, rows without padding", 0xac153cdb3caf9a80ull, 364998,
     [](const TempDir& d) { return schlicht(d, muster(ie48RGB, 202)); }},
    {"plain uncompressed 16-bit grey TIFF, rows without padding", 0xe719bef3dd672c38ull, 121762,
     [](const TempDir& d) { return schlicht(d, muster(ie16g, 202)); }},
    {"plain uncompressed 8-bit grey TIFF", 0x75188442a1f9f1f8ull, 61262,
     [](const TempDir& d) { return schlicht(d, muster(ie8g)); }},
    {"plain uncompressed 1-bit TIFF", 0xdf29735188c4fb60ull, 7984,
     [](const TempDir& d) { return schlicht(d, muster(ie1g)); }},
    {"plain uncompressed float TIFF", 0x6b9701e14c01419dull, 244570,
     [](const TempDir& d) { return schlicht(d, muster(ie32f)); }},
    {"plain uncompressed 48-bit TIFF", 0x2a8039c388f37dc8ull, 366804,
     [](const TempDir& d) {
         std::string err;
         // Like the 48-bit plain case at width 202, but at the full 203 pixels, whose rows are
         // padded in the bitmap, and under its own name.
         EXPECT_TRUE(SaveImageFile(d / "n.tif", muster(ie48RGB), err, tiff(TiffCompression::None)))
             << err;
         return d / "n.tif";
     }},
};

}  // namespace

TEST(GespeicherteBytes, SavedFilesKeepTheirBytes) {
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // A fresh TempDir per case keeps each case's files, quelle.jpg among them, apart.
        TempDir dir;
        const std::vector<uint8_t> b = bytesVon(f.speichern(dir));
        // The printed sum needs 2 + 16 + 3 characters and the terminator, well within 32.
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llxull",
                      static_cast<unsigned long long>(pruefsumme(b)));
        // The size is checked apart from the sum, so a failure shows whether the file grew or
        // shrank.
        EXPECT_EQ(b.size(), f.groesse);
        EXPECT_EQ(pruefsumme(b), f.summe) << text;
    }
}

// For each format in DateiFormate, four pixel formats and both compressions, the file from
// schreiben must equal the bytes kodieren gives in memory.
TEST(GespeicherteBytes, EveryEncoderGivesTheSameBytesInMemoryAsInTheFile) {
    TempDir dir;
    for (const DateiFormat& f : DateiFormate())
        for (TIEPixelFormat pf : {ie24RGB, ie48RGB, ie16g, ie1g})
            for (TiffCompression c : {TiffCompression::Zip, TiffCompression::None}) {
                SCOPED_TRACE(std::string(f.typ) + " " + std::to_string(BitsPerPixel(pf)) +
                             (c == TiffCompression::Zip ? " ZIP" : ""));
                // 48-bit images are 202 pixels wide here, the width whose rows carry no padding.
                const TIEBitmap b = muster(pf, pf == ie48RGB ? 202 : kBreite);
                const fs::path datei = dir / "x";
                { std::ofstream leer(datei, std::ios::binary); }
                std::string err;
                ASSERT_TRUE(f.schreiben(datei, b, tiff(c), err)) << err;
                // Starting with three stray bytes makes the comparison fail if kodieren appends to
                // the buffer instead of filling it from empty.
                DateiBytes bytes{1, 2, 3};
                ASSERT_TRUE(f.kodieren(b, tiff(c), bytes, err)) << err;
                EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), bytesVon(datei));
            }
}
