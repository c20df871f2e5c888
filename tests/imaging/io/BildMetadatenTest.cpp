/*
 * Exercises the metadata reader and writer on real JPEG, TIFF, PNG and BMP files written by
 * SaveImageFile into a temporary folder. Each test saves a patterned bitmap and writes or copies a
 * BildMetadaten record. It then reads the record back field by field with erwarteGleich and
 * reloads the pixels with gleichePixel to show the image data survived. Several tests install the
 * hook that runs just before the temporary file is renamed into place, either to abort the write
 * or to observe state at that moment. They reset the hook to nullptr afterwards so later saves run
 * normally.
 */
#include "imaging/io/BildMetadaten.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "imaging/io/DateiAtomar.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// Builds a 24-bit RGB bitmap whose byte at column x of row y is (x*5 + y*11) mod 256, e.g. byte 2
// of row 1 is 21, so a re-encode or a shifted row shows up as changed bytes.
TIEBitmap bild(int w, int h) {
    TIEBitmap b(w, h, ie24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(x * 5 + y * 11);
    return b;
}

// Fills every field with non-empty text, including non-ASCII letters, a backslash, CRLF and LF
// line breaks and three keywords, so a round trip checks the encoding of each field and not just
// its presence.
BildMetadaten volleDaten() {
    BildMetadaten md;
    md.dateTimeOriginal = "2024:05:06 07:08:09";
    md.dateTime = "2024:05:06 10:11:12";
    md.artist = "A. Fotograf";
    md.xpAuthor = "Jürgen Öztürk";
    md.copyright = "(c) 2024 Somebody";
    md.software = "\\brivel";
    md.imageDescription = "Line one\r\nline two";
    md.xpTitle = "Käfer auf Blatt – 50×";
    md.iptcTitle = "Leiterplatte";
    md.iptcKeywords = {"macro", "pcb", "Schärfe"};
    md.iptcAuthor = "Byline Person";
    md.iptcCopyright = "IPTC copyright";
    md.iptcCaption = "first\nsecond";
    return md;
}

// Uses EXPECT rather than ASSERT so one mismatching field still lets the others be reported.
void erwarteGleich(const BildMetadaten& a, const BildMetadaten& b) {
    EXPECT_EQ(a.dateTimeOriginal, b.dateTimeOriginal);
    EXPECT_EQ(a.dateTime, b.dateTime);
    EXPECT_EQ(a.artist, b.artist);
    EXPECT_EQ(a.xpAuthor, b.xpAuthor);
    EXPECT_EQ(a.copyright, b.copyright);
    EXPECT_EQ(a.software, b.software);
    EXPECT_EQ(a.imageDescription, b.imageDescription);
    EXPECT_EQ(a.xpTitle, b.xpTitle);
    EXPECT_EQ(a.iptcTitle, b.iptcTitle);
    EXPECT_EQ(a.iptcKeywords, b.iptcKeywords);
    EXPECT_EQ(a.iptcAuthor, b.iptcAuthor);
    EXPECT_EQ(a.iptcCopyright, b.iptcCopyright);
    EXPECT_EQ(a.iptcCaption, b.iptcCaption);
}

std::vector<uint8_t> bytesVon(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Equal only when size and pixel format match and the ByteSize bytes starting at ScanLine(0) are
// identical, so the pixel buffer is compared as one block.
bool gleichePixel(const TIEBitmap& a, const TIEBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           a.PixelFormat() == b.PixelFormat() &&
           std::memcmp(a.ScanLine(0), b.ScanLine(0), a.ByteSize()) == 0;
}

}  // namespace

TEST(BildMetadaten, WrittenFieldsReadBackAndPixelsStay) {
    TempDir dir;
    // Runs the whole cycle once per container format; SCOPED_TRACE tags any failure with the file
    // name.
    for (const char* name : {"m.jpg", "m.tif", "m.png"}) {
        SCOPED_TRACE(name);
        const fs::path f = dir / name;
        std::string err;
        ASSERT_TRUE(SaveImageFile(f, bild(40, 24), err)) << err;
        TIEBitmap before;
        // The reference pixels come from reloading the saved file, not from bild, so a lossy JPEG
        // is compared with its own decode rather than with the source pattern.
        ASSERT_TRUE(LoadImageFile(f, before, err)) << err;

        ASSERT_TRUE(WriteMetadata(f, volleDaten(), err)) << err;
        BildMetadaten back;
        ASSERT_TRUE(ReadMetadata(f, back, err)) << err;
        erwarteGleich(back, volleDaten());

        // The image itself is untouched (a JPEG is not re-encoded).
        TIEBitmap after;
        ASSERT_TRUE(LoadImageFile(f, after, err)) << err;
        EXPECT_TRUE(gleichePixel(before, after));

        // An emptied field is removed, the others stay.
        BildMetadaten changed = back;
        // Starting from what was read back, clearing artist must delete that entry on the next
        // write, and replacing the keywords must drop the old three rather than append to them.
        changed.artist.clear();
        changed.iptcKeywords = {"only"};
        ASSERT_TRUE(WriteMetadata(f, changed, err)) << err;
        ASSERT_TRUE(ReadMetadata(f, back, err)) << err;
        EXPECT_EQ(back.artist, "");
        EXPECT_EQ(back.iptcKeywords, std::vector<std::string>{"only"});
        // xpTitle was not changed, so it must survive the partial update unchanged.
        EXPECT_EQ(back.xpTitle, volleDaten().xpTitle);
    }
}

TEST(BildMetadaten, FileWithoutMetadataReadsEmpty) {
    TempDir dir;
    std::string err;
    ASSERT_TRUE(SaveImageFile(dir / "plain.jpg", bild(8, 8), err));
    // Starts from the full record so the read must overwrite each field with empty text; a reader
    // that only set the fields it finds would fail here.
    BildMetadaten md = volleDaten();
    ASSERT_TRUE(ReadMetadata(dir / "plain.jpg", md, err)) << err;
    erwarteGleich(md, BildMetadaten{});
}

TEST(BildMetadaten, FormatsThatCannotHoldTheBlockAreRefusedUnchanged) {
    TempDir dir;
    std::string err;
    const fs::path bmp = dir / "x.bmp";
    ASSERT_TRUE(SaveImageFile(bmp, bild(8, 8), err));
    const auto before = bytesVon(bmp);
    // BMP is reported as unable to hold either EXIF or IPTC data; the write then fails with the
    // file name in the error and the file's bytes unchanged.
    EXPECT_FALSE(MetadataSupported(bmp, MetadatenArt::Exif));
    EXPECT_FALSE(MetadataSupported(bmp, MetadatenArt::Iptc));
    EXPECT_FALSE(WriteMetadata(bmp, volleDaten(), err));
    EXPECT_NE(err.find("x.bmp"), std::string::npos) << err;
    EXPECT_EQ(bytesVon(bmp), before);

    ASSERT_TRUE(SaveImageFile(dir / "y.jpg", bild(8, 8), err));
    EXPECT_TRUE(MetadataSupported(dir / "y.jpg", MetadatenArt::Exif));
    EXPECT_TRUE(MetadataSupported(dir / "y.jpg", MetadatenArt::Iptc));

    BildMetadaten md;
    // A missing file fails to read and to write, and the failed write must not create it.
    EXPECT_FALSE(ReadMetadata(dir / "missing.jpg", md, err));
    EXPECT_NE(err.find("missing.jpg"), std::string::npos) << err;
    EXPECT_FALSE(WriteMetadata(dir / "missing.jpg", md, err));
    EXPECT_FALSE(fs::exists(dir / "missing.jpg"));
}

TEST(BildMetadaten, InterruptedWriteKeepsTheFile) {
    TempDir dir;
    std::string err;
    const fs::path f = dir / "k.jpg";
    ASSERT_TRUE(SaveImageFile(f, bild(16, 16), err));
    const auto before = bytesVon(f);
    // The hook runs just before the temporary file would be renamed over the target; returning
    // false aborts the write at that point.
    SetDateiVorUmbenennenHook([](const fs::path&) { return false; });
    const bool written = WriteMetadata(f, volleDaten(), err);
    SetDateiVorUmbenennenHook(nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(bytesVon(f), before);
    // Exactly one entry in the folder means the aborted write left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(BildMetadaten, CopyAndKeepCarryTheFieldsToRewrittenFiles) {
    TempDir dir;
    std::string err;
    const fs::path src = dir / "src.jpg";
    ASSERT_TRUE(SaveImageFile(src, bild(32, 20), err));
    ASSERT_TRUE(WriteMetadata(src, volleDaten(), err)) << err;

    // Copy into an independent TIFF: fields arrive, the TIFF still decodes the same.
    const fs::path tif = dir / "dst.tif";
    const TIEBitmap other = bild(10, 6);
    ASSERT_TRUE(SaveImageFile(tif, other, err));
    // The TIFF target was saved from a different, smaller bitmap, so matching pixels afterwards
    // show that the copy only added metadata.
    ASSERT_TRUE(CopyMetadata(src, tif, err)) << err;
    BildMetadaten back;
    ASSERT_TRUE(ReadMetadata(tif, back, err)) << err;
    erwarteGleich(back, volleDaten());
    TIEBitmap reread;
    ASSERT_TRUE(LoadImageFile(tif, reread, err)) << err;
    EXPECT_TRUE(gleichePixel(reread, other));

    // Rewrite the source in place with new pixels, keeping its own metadata.
    TIEBitmap flipped = bild(32, 20);
    flipped.Fill(0x102030);
    // Target and metadata source are the same file, so its metadata must be taken before the new
    // pixels replace it.
    ASSERT_TRUE(SaveImageFileKeepMetadata(src, flipped, src, err)) << err;
    ASSERT_TRUE(ReadMetadata(src, back, err)) << err;
    erwarteGleich(back, volleDaten());
    ASSERT_TRUE(LoadImageFile(src, reread, err)) << err;
    // Byte 2 of pixel 5 in row 5 should be near 0x30, the lowest byte of the fill value; the
    // tolerance of 3 allows for the lossy JPEG encode.
    EXPECT_NEAR(reread.ScanLine(5)[5 * 3 + 2], 0x30, 3);

    // A source without metadata just saves.
    ASSERT_TRUE(SaveImageFileKeepMetadata(dir / "new.png", flipped, dir / "absent.jpg", err))
        << err;
    EXPECT_TRUE(fs::exists(dir / "new.png"));
}

TEST(BildMetadaten, SaveWithMetadataWritesImageAndFieldsAtOnce) {
    TempDir dir;
    std::string err;
    BildMetadaten md;
    md.artist = "Author";
    md.xpAuthor = "Author";
    md.copyright = "Copy";
    md.software = "\\brivel";
    // dateTime and dateTimeOriginal get the same value through the chained assignment.
    md.dateTime = md.dateTimeOriginal = "2025:01:02 03:04:05";
    // A 16-bit-per-channel bitmap saved under an upper-case .TIF name must be accepted and must
    // come back with exactly the same pixels.
    TIEBitmap wide(12, 9, ie48RGB);
    wide.Fill(0x804020);
    ASSERT_TRUE(SaveImageFileWithMetadata(dir / "r.TIF", wide, md, err)) << err;
    BildMetadaten back;
    ASSERT_TRUE(ReadMetadata(dir / "r.TIF", back, err)) << err;
    erwarteGleich(back, md);
    TIEBitmap reread;
    ASSERT_TRUE(LoadImageFile(dir / "r.TIF", reread, err)) << err;
    EXPECT_TRUE(gleichePixel(reread, wide));

    // An unknown extension fails and leaves no file.
    EXPECT_FALSE(SaveImageFileWithMetadata(dir / "r.xyz", wide, md, err));
    EXPECT_FALSE(fs::exists(dir / "r.xyz"));
}

TEST(BildMetadaten, SaveWithMetadataLetsGoOfAnOwnedImageOnceEncoded) {
    // Each format is saved twice with the same data: once from a borrowed bitmap as the reference,
    // and once from a shared_ptr handed over to the function.
    for (const char* name : {"r.TIF", "r.jpg", "r.png"}) {
        SCOPED_TRACE(name);
        TempDir geliehen, besessen;
        std::string err;
        const BildMetadaten md = volleDaten();
        ASSERT_TRUE(SaveImageFileWithMetadata(geliehen / name, bild(10, 6), md, err)) << err;

        auto b = std::make_shared<const TIEBitmap>(bild(10, 6));
        const std::weak_ptr<const TIEBitmap> beobachtet = b;
        bool losgelassen = false;
        // Runs right before the rename, after encoding; an expired weak pointer at that moment
        // shows the function dropped its only reference to the bitmap once encoding was done.
        SetDateiVorUmbenennenHook([&](const fs::path&) {
            losgelassen = beobachtet.expired();
            return true;
        });
        const bool ok = SaveImageFileWithMetadata(besessen / name, std::move(b), md, err);
        SetDateiVorUmbenennenHook(nullptr);
        ASSERT_TRUE(ok) << err;
        EXPECT_TRUE(losgelassen);
        // The owning overload must produce output byte-identical to the borrowing one.
        EXPECT_EQ(bytesVon(besessen / name), bytesVon(geliehen / name));
    }
    // A save that fails after the encode has let go of the image too, and leaves nothing.
    TempDir dir;
    auto b = std::make_shared<const TIEBitmap>(bild(4, 4));
    const std::weak_ptr<const TIEBitmap> beobachtet = b;
    bool losgelassen = false;
    // Returning false aborts the save at the rename, after the encode, so the image must already
    // be released and no file may remain.
    SetDateiVorUmbenennenHook([&](const fs::path&) {
        losgelassen = beobachtet.expired();
        return false;
    });
    std::string err;
    const bool ok = SaveImageFileWithMetadata(dir / "r.TIF", std::move(b), volleDaten(), err);
    SetDateiVorUmbenennenHook(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(losgelassen);
    EXPECT_FALSE(fs::exists(dir / "r.TIF"));
    // A target inside a missing folder fails without creating that folder.
    EXPECT_FALSE(SaveImageFileWithMetadata(dir / "fehlt" / "r.TIF",
                                           std::make_shared<const TIEBitmap>(bild(4, 4)),
                                           volleDaten(), err));
    EXPECT_FALSE(fs::exists(dir / "fehlt"));
}
