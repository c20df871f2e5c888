// Hostile files: each is refused with a message naming the file and the cause, and the
// layer's own limits do not stop legitimate large files.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/stat.h>

#include "imaging/io/BildDateiJpegVerlustfrei.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/FeindlicheDateien.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

// Each case built by feindlich::erzeugen from the sample pcb_001.jpg gives a file name, the
// alsNutzer flag for laden and an expected cause; the load must fail, and the file name and the
// cause are looked for as two separate substrings, so their order and the wording around them are
// free.
TEST(FeindlicheDateien, EveryHostileFileIsRefusedWithItsCause) {
    TempDir dir;
    const auto faelle =
        feindlich::erzeugen(dir.path(), brivel_test::dataDir() / "pcb" / "pcb_001.jpg");
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const auto [ok, err] = feindlich::laden(dir / f.name, f.alsNutzer);
        EXPECT_FALSE(ok);
        EXPECT_NE(err.find(f.name), std::string::npos) << err;
        EXPECT_NE(err.find(f.erwartet), std::string::npos) << err;
    }
}

// Opening a FIFO for reading blocks until a writer opens it, and none ever does here, so any of
// the three calls that opened the file before checking its type would hang the test instead of
// failing it.
TEST(FeindlicheDateien, MetadataAndHeaderReadsDoNotWaitOnAPipe) {
    TempDir dir;
    const fs::path fifo = dir / "pipe.jpg";
    // mkfifo returns 0 on success; without the pipe the remaining checks would mean nothing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string err;
    BildMetadaten md;
    EXPECT_FALSE(ReadMetadata(fifo, md, err));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    // MetadataSupported gives no message, so only its false answer, and that it returns at all, is
    // checked.
    EXPECT_FALSE(MetadataSupported(fifo, MetadatenArt::Exif));
    ImageFileInfo info;
    EXPECT_FALSE(ReadImageInfo(fifo, info, err));
    EXPECT_NE(err.find("pipe.jpg"), std::string::npos) << err;
}

TEST(FeindlicheDateien, DamagedJpegIsNotRewrittenByALosslessTurn) {
    TempDir dir;
    // The damaged bytes are kept in memory so the file can be compared with them after the failed
    // transform.
    const auto bytes = feindlich::halbMitEnde(feindlich::jpeg(320, 240));
    feindlich::schreiben(dir / "d.jpg", bytes);
    std::string err;
    EXPECT_FALSE(JpegLosslessTransform(dir / "d.jpg", JpegTransform::Rotate90, err));
    EXPECT_NE(err.find("d.jpg"), std::string::npos) << err;
    // Byte equality shows the refused rotation left the file as it was, neither rewritten nor
    // truncated.
    EXPECT_EQ(feindlich::lesen(dir / "d.jpg"), bytes);
}

TEST(FeindlicheDateien, ALargeSingleStripTiffLoadsRowByRow) {
    // One compressed strip of 67 MB: beyond the layer's piece size, so read a row at a time.
    TempDir dir;
    // At 16 bits a sample, a row is 11,600 bytes and the image 67,280,000 bytes; ROWSPERSTRIP = h
    // puts all of it into one strip.
    const uint32_t w = 5800, h = 5800;
    const fs::path p = dir / "big.tif";
    TIFF* t = TIFFOpen(p.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint16_t> row(w);
    // The cast wraps at 16 bits, so the values vary over the whole image: at (5799, 5799), 5799 *
    // 18 = 104,382 becomes 104,382 - 65,536 = 38,846.
    auto value = [](uint32_t x, uint32_t y) { return static_cast<uint16_t>(x * 11 + y * 7); };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) row[x] = value(x, y);
        // TIFFWriteScanline returns 1 per written row and -1 on an error.
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
    }
    TIFFClose(t);

    TIEBitmap b;
    std::string err;
    ASSERT_TRUE(LoadImageFile(p, b, err)) << err;
    ASSERT_EQ(b.PixelFormat(), ie16g);
    int wrong = 0;
    // Steps of 97 rows and 89 columns check 60 x 66 = 3,960 samples across the image; neither step
    // lands on row or column 5799, hence the separate check of the last sample.
    for (uint32_t y = 0; y < h; y += 97)
        for (uint32_t x = 0; x < w; x += 89) wrong += b.Row<uint16_t>(y)[x] != value(x, y);
    EXPECT_EQ(b.Row<uint16_t>(h - 1)[w - 1], value(w - 1, h - 1));
    EXPECT_EQ(wrong, 0);
}

TEST(FeindlicheDateien, FlatImagesAsLibtiffPacksThemLoad) {
    // A flat image packs as densely as a codec can: libtiff's own encoders, default settings.
    // Strips written last to first lie in the file in the reverse order of the table.
    const struct {
        const char* name;
        uint16_t compression, bps, spp;
        uint32_t w, h, rowsPerStrip;
        bool rueckwaerts;
        uint32_t tag = 0;  // a codec option and its value
        int wert = 0;
    } faelle[] = {
        {"lzw_rgb8.tif", COMPRESSION_LZW, 8, 3, 6000, 4000, 4000, false},
        {"lzw_grey8_reversed.tif", COMPRESSION_LZW, 8, 1, 6000, 4000, 1000, true},
        {"deflate_grey16.tif", COMPRESSION_ADOBE_DEFLATE, 16, 1, 6000, 4000, 4000, false},
        {"zstd_grey8.tif", COMPRESSION_ZSTD, 8, 1, 6000, 4000, 4000, false},
        {"lzma_rgb16.tif", COMPRESSION_LZMA, 16, 3, 3000, 2000, 2000, false},
        {"webp_lossless_rgb8.tif", COMPRESSION_WEBP, 8, 3, 3000, 2000, 2000, false,
         TIFFTAG_WEBP_LOSSLESS, 1},
        {"g4_blank.tif", COMPRESSION_CCITTFAX4, 1, 1, 6000, 4000, 4000, false},
        {"g3_2d_blank.tif", COMPRESSION_CCITTFAX3, 1, 1, 32000, 4000, 4000, false,
         TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING},
        {"jbig_blank.tif", COMPRESSION_JBIG, 1, 1, 6000, 4000, 4000, false},
    };
    TempDir dir;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // Codecs not built into libtiff are skipped, so on such a build the case passes without
        // having run.
        if (!TIFFIsCODECConfigured(f.compression)) continue;
        const fs::path p = dir / f.name;
        TIFF* t = TIFFOpen(p.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, f.w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, f.h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, f.bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, f.spp);
        // Three samples are RGB; one sample of one bit is min-is-white, which makes the all-zero
        // strip entirely white; every other case is min-is-black.
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     f.spp == 3    ? PHOTOMETRIC_RGB
                     : f.bps == 1 ? PHOTOMETRIC_MINISWHITE
                                  : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, f.compression);
        if (f.tag) TIFFSetField(t, f.tag, f.wert);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip);
        const uint8_t wert = f.bps == 1 ? 0 : 0x5A;
        const std::vector<uint8_t> strip(
            static_cast<size_t>(TIFFScanlineSize(t)) * f.rowsPerStrip, wert);
        const uint32_t n = TIFFNumberOfStrips(t);
        for (uint32_t i = 0; i < n; ++i) {
            // With rueckwaerts and n = 4 the strips are written as 3, 2, 1, 0, so strip 0 lies
            // last in the file although it comes first in the offset table.
            const uint32_t s = f.rueckwaerts ? n - 1 - i : i;
            ASSERT_GE(TIFFWriteEncodedStrip(t, s, const_cast<uint8_t*>(strip.data()),
                                            static_cast<tmsize_t>(strip.size())),
                      0);
        }
        TIFFClose(t);

        TIEBitmap b;
        std::string err;
        ASSERT_TRUE(LoadImageFile(p, b, err)) << err;
        ASSERT_EQ(b.Width(), static_cast<int>(f.w));
        ASSERT_EQ(b.Height(), static_cast<int>(f.h));
        const uint8_t erwartet = f.bps == 1 ? 0xFF : wert;  // min-is-white zeros are white
        // The top, middle and bottom rows fall into different strips of the reversed case, so a
        // lost or misplaced strip shows.
        for (int y : {0, static_cast<int>(f.h) / 2, static_cast<int>(f.h) - 1})
            EXPECT_EQ(b.ScanLine(y)[0], erwartet) << y;
        // Removing each file right after its check keeps at most one of these large files in the
        // temporary directory.
        fs::remove(p);
    }
}
