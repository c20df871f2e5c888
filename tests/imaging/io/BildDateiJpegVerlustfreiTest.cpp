/*
 * Tests JpegLosslessTransform on a saved 32 x 16 grey JPEG. Each rotation and flip must give the
 * expected size and move the bright 8 x 8 block to the expected place. The artist and IPTC
 * keywords written beforehand must survive. Two half turns must decode to exactly the original
 * pixels, and a PNG or a missing file must be refused with any existing file left as it was.
 */
#include "imaging/io/BildDateiJpegVerlustfrei.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// 32 x 16 (two 16 x 16 blocks): left half dark, right half bright, a bright top-left block.
TIEBitmap zweiFelder() {
    TIEBitmap b(32, 16, ie8g);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) b.ScanLine(y)[x] = x >= 16 ? 220 : (x < 8 && y < 8 ? 160 : 30);
    return b;
}

}  // namespace

TEST(BildDateiJpegVerlustfrei, TurnsAndFlipsWithoutLossAndKeepsMetadata) {
    TempDir dir;
    const fs::path f = dir / "t.jpg";
    std::string err;
    ASSERT_TRUE(SaveImageFile(f, zweiFelder(), err));
    BildMetadaten md;
    md.artist = "Keeper";
    md.iptcKeywords = {"kept"};
    ASSERT_TRUE(WriteMetadata(f, md, err)) << err;
    TIEBitmap original;
    ASSERT_TRUE(LoadImageFile(f, original, err));

    struct Case {
        JpegTransform t;
        int w, h;
        int x, y;
    };  // where the bright top-left block lands
    // The points are the moved block centres. For Rotate90 the centre (3.5, 3.5) goes to (15 -
    // 3.5, 3.5), which is about (12, 4) in the 16 x 32 result.
    const Case cases[] = {{JpegTransform::Rotate90, 16, 32, 12, 4},
                          {JpegTransform::Rotate270, 16, 32, 4, 28},
                          {JpegTransform::Rotate180, 32, 16, 28, 12},
                          {JpegTransform::FlipHorizontal, 32, 16, 28, 4},
                          {JpegTransform::FlipVertical, 32, 16, 4, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.t));
        // Each case starts from a freshly written file so that transforms do not pile up.
        ASSERT_TRUE(SaveImageFile(f, zweiFelder(), err));
        ASSERT_TRUE(WriteMetadata(f, md, err)) << err;
        ASSERT_TRUE(JpegLosslessTransform(f, c.t, err)) << err;
        TIEBitmap b;
        ASSERT_TRUE(LoadImageFile(f, b, err)) << err;
        ASSERT_EQ(b.Width(), c.w);
        ASSERT_EQ(b.Height(), c.h);
        // The margin allows for the loss of the first JPEG encode around the block.
        EXPECT_NEAR(b.ScanLine(c.y)[c.x], 160, 12);
        BildMetadaten back;
        ASSERT_TRUE(ReadMetadata(f, back, err)) << err;
        EXPECT_EQ(back.artist, "Keeper");
        EXPECT_EQ(back.iptcKeywords, md.iptcKeywords);
    }

    // Two half turns give back the very same decoded pixels: nothing was re-encoded.
    ASSERT_TRUE(SaveImageFile(f, zweiFelder(), err));
    ASSERT_TRUE(LoadImageFile(f, original, err));
    ASSERT_TRUE(JpegLosslessTransform(f, JpegTransform::Rotate180, err));
    ASSERT_TRUE(JpegLosslessTransform(f, JpegTransform::Rotate180, err));
    TIEBitmap twice;
    ASSERT_TRUE(LoadImageFile(f, twice, err));
    EXPECT_EQ(std::memcmp(original.ScanLine(0), twice.ScanLine(0), original.ByteSize()), 0);
}

TEST(BildDateiJpegVerlustfrei, RefusesOtherFilesUnchanged) {
    TempDir dir;
    std::string err;
    ASSERT_TRUE(SaveImageFile(dir / "p.png", zweiFelder(), err));
    const auto size = fs::file_size(dir / "p.png");
    EXPECT_FALSE(JpegLosslessTransform(dir / "p.png", JpegTransform::Rotate90, err));
    // The error message must name the refused file.
    EXPECT_NE(err.find("p.png"), std::string::npos) << err;
    EXPECT_EQ(fs::file_size(dir / "p.png"), size);
    // A missing file is refused as well.
    EXPECT_FALSE(JpegLosslessTransform(dir / "none.jpg", JpegTransform::Rotate90, err));
}
