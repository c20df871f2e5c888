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

TEST(FeindlicheDateien, MetadataAndHeaderReadsDoNotWaitOnAPipe) {
    TempDir dir;
    const fs::path fifo = dir / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string err;
    BildMetadaten md;
    EXPECT_FALSE(ReadMetadata(fifo, md, err));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    EXPECT_FALSE(MetadataSupported(fifo, MetadatenArt::Exif));
    ImageFileInfo info;
    EXPECT_FALSE(ReadImageInfo(fifo, info, err));
    EXPECT_NE(err.find("pipe.jpg"), std::string::npos) << err;
}

TEST(FeindlicheDateien, DamagedJpegIsNotRewrittenByALosslessTurn) {
    TempDir dir;
    const auto bytes = feindlich::halbMitEnde(feindlich::jpeg(320, 240));
    feindlich::schreiben(dir / "d.jpg", bytes);
    std::string err;
    EXPECT_FALSE(JpegLosslessTransform(dir / "d.jpg", JpegTransform::Rotate90, err));
    EXPECT_NE(err.find("d.jpg"), std::string::npos) << err;
    EXPECT_EQ(feindlich::lesen(dir / "d.jpg"), bytes);
}

TEST(FeindlicheDateien, ALargeSingleStripTiffLoadsRowByRow) {
    // One compressed strip of 67 MB: beyond the layer's piece size, so read a row at a time.
    TempDir dir;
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
    auto value = [](uint32_t x, uint32_t y) { return static_cast<uint16_t>(x * 11 + y * 7); };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) row[x] = value(x, y);
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
    }
    TIFFClose(t);

    TIEBitmap b;
    std::string err;
    ASSERT_TRUE(LoadImageFile(p, b, err)) << err;
    ASSERT_EQ(b.PixelFormat(), ie16g);
    int wrong = 0;
    for (uint32_t y = 0; y < h; y += 97)
        for (uint32_t x = 0; x < w; x += 89) wrong += b.Row<uint16_t>(y)[x] != value(x, y);
    EXPECT_EQ(b.Row<uint16_t>(h - 1)[w - 1], value(w - 1, h - 1));
    EXPECT_EQ(wrong, 0);
}
