/*
 * Tests Dateienbeschneiden, which crops each listed image file in place to a rectangle given by
 * two inclusive corners, clamped to each image, and logs to brivel/log.rtf. A file that cannot be
 * loaded or saved keeps its bytes and makes the result false, while the other files are still
 * cropped. The file type stays the same, a TIFF is written with Adobe deflate even when it was
 * uncompressed, and automatic backups keep the state from before the first crop. Esc leaves the
 * file in work unwritten, and an empty list makes no log folder.
 */
#include "stacking/Dateienbeschneiden.h"

#include <tiffio.h>

#include "SerienStackTestHilfen.h"

using namespace serien_test;

namespace {

uint16_t TiffKompression(const fs::path& f) {
    // Returns 0 when the file cannot be opened as a TIFF; otherwise it returns the compression
    // tag, which stays 0 if the tag is absent.
    TIFF* t = TIFFOpen(f.c_str(), "r");
    if (!t) return 0;
    uint16_t c = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &c);
    TIFFClose(t);
    return c;
}

class DateienbeschneidenTest : public SerienTest {};

// Rectangles on a 6 x 4 and a 5 x 5 image: the kept part (x, y, w, h) of each, or w = 0
// when the file must stay untouched.
TEST_F(DateienbeschneidenTest, ClampsTheRectangleToEachImage) {
    struct Fall {
        const char* name;
        int x1, y1, x2, y2;
        int ax, ay, aw, ah;  // expected part of the 6 x 4 image
        int bx, by, bw, bh;  // expected part of the 5 x 5 image
    };
    // The corners are inclusive and clamped, so 1..10000 keeps columns 1 to 5 (w = 5) on width 6
    // and columns 1 to 4 on width 5. Inverted corners keep the whole image. An origin at x = 5
    // lies outside the 5-wide image, so that file is left as it was.
    const Fall faelle[] = {
        {"past the edges", 1, 1, 10000, 2, 1, 1, 5, 2, 1, 1, 4, 2},
        {"whole image", 0, 0, 5, 3, 0, 0, 6, 4, 0, 0, 5, 4},
        {"inverted", 3, 2, 1, 0, 0, 0, 6, 4, 0, 0, 5, 5},
        {"negative origin", -2, -1, 1, 1, 0, 0, 2, 2, 0, 0, 2, 2},
        {"origin outside the narrow one", 5, 0, 10000, 10000, 5, 0, 1, 4, 0, 0, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const TIEBitmap a = Szene(6, 4, 1), b = Szene(5, 5, 2);
        Schreiben(dir / "a.tif", a);
        Schreiben(dir / "b.png", b);
        // The raw bytes are kept to show that a file that should be untouched is not rewritten.
        const std::string bVorher = Bytes(dir / "b.png");
        EXPECT_TRUE(Dateienbeschneiden({pfad("a.tif"), pfad("b.png")}, dir.path().string() + "/",
                                       f.x1, f.y1, f.x2, f.y2));
        EXPECT_TRUE(Gleich(Laden(dir / "a.tif"), Ausschnitt(a, f.ax, f.ay, f.aw, f.ah)));
        if (f.bw == 0)
            EXPECT_EQ(Bytes(dir / "b.png"), bVorher);
        else
            EXPECT_TRUE(Gleich(Laden(dir / "b.png"), Ausschnitt(b, f.bx, f.by, f.bw, f.bh)));
    }
    EXPECT_TRUE(fs::exists(dir / "brivel" / "log.rtf"));
    EXPECT_FALSE(fs::exists(dir / "brivel" / "log.txt"));
    EXPECT_EQ(gb_LogDatei, nullptr);
}

TEST_F(DateienbeschneidenTest, KeepsTheFileTypeAndTheFirstBackup) {
    // With automatic backups on, each file is copied to backup/ before its first crop.
    gflag_AutomaticBackup = true;
    const TIEBitmap a = Szene(40, 30, 3);
    std::string fehler;
    SaveOptions roh;
    roh.tiffCompression = TiffCompression::None;
    ASSERT_TRUE(SaveImageFile(dir / "a.tif", a, fehler, roh));
    Schreiben(dir / "b.jpg", a);
    const std::string tifVorher = Bytes(dir / "a.tif"), jpgVorher = Bytes(dir / "b.jpg");
    const std::vector<std::string> files = {pfad("a.tif"), pfad("b.jpg")};

    // Inclusive corners 2..21 and 2..11 keep 20 x 10 pixels.
    ASSERT_TRUE(Dateienbeschneiden(files, dir.path().string(), 2, 2, 21, 11));
    ImageFileInfo info;
    ASSERT_TRUE(ReadImageInfo(dir / "b.jpg", info, fehler));
    EXPECT_EQ(info.fileType, "JPEG");
    EXPECT_EQ(info.width, 20);
    EXPECT_EQ(info.height, 10);
    EXPECT_EQ(TiffKompression(dir / "a.tif"), COMPRESSION_ADOBE_DEFLATE);
    EXPECT_TRUE(Gleich(Laden(dir / "a.tif"), Ausschnitt(a, 2, 2, 20, 10)));

    // A second run crops again but keeps the backups of the state before the first.
    ASSERT_TRUE(Dateienbeschneiden(files, dir.path().string(), 1, 1, 5, 5));
    // Corners 1..5 on the cropped image keep 5 columns.
    EXPECT_EQ(Laden(dir / "a.tif").Width(), 5);
    EXPECT_EQ(Bytes(dir / "backup" / "a.tif"), tifVorher);
    EXPECT_EQ(Bytes(dir / "backup" / "b.jpg"), jpgVorher);
}

TEST_F(DateienbeschneidenTest, SkipsFilesThatCannotBeLoadedOrSaved) {
    const TIEBitmap a = Szene(8, 8, 4);
    Schreiben(dir / "a.tif", a);
    Schreiben(dir / "c.tif", a);
    { std::ofstream(dir / "b.tif") << "not an image"; }
    // c.tif is made read-only so that saving it fails while it still loads.
    fs::permissions(dir / "c.tif", fs::perms::owner_write, fs::perm_options::remove);
    const std::string bVorher = Bytes(dir / "b.tif"), cVorher = Bytes(dir / "c.tif");

    EXPECT_FALSE(Dateienbeschneiden({pfad("a.tif"), pfad("b.tif"), pfad("c.tif")},
                                    dir.path().string(), 0, 0, 3, 3));
    // a.tif is cropped to 4 x 4 even though the later files fail.
    EXPECT_TRUE(Gleich(Laden(dir / "a.tif"), Ausschnitt(a, 0, 0, 4, 4)));
    EXPECT_EQ(Bytes(dir / "b.tif"), bVorher);
    EXPECT_EQ(Bytes(dir / "c.tif"), cVorher);
    EXPECT_NE(log().find(pfad("b.tif") + ": Loading error"), std::string::npos);
    fs::permissions(dir / "c.tif", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(DateienbeschneidenTest, EscLeavesTheFileInWorkUnwritten) {
    const TIEBitmap a = Szene(8, 8, 5);
    Schreiben(dir / "a.tif", a);
    Schreiben(dir / "b.tif", a);
    const std::string bVorher = Bytes(dir / "b.tif");
    // Loads of the first file (twice) have pumped; Esc comes while b is cropped.
    int geladen = 0;
    // Pumps count only once a left-image name is set, and the sixth counted pump sets the Esc
    // flag.
    host.beimPumpen = [&](int) {
        if (host.nameLinks.empty()) return;
        if (++geladen == 6) flagb_abbruch = true;
    };
    Dateienbeschneiden({pfad("a.tif"), pfad("b.tif")}, dir.path().string(), 0, 0, 3, 3);
    // a.tif was finished before Esc and is 4 wide, b.tif keeps its bytes, and the run still logs
    // its end.
    EXPECT_EQ(Laden(dir / "a.tif").Width(), 4);
    EXPECT_EQ(Bytes(dir / "b.tif"), bVorher);
    EXPECT_NE(log().find("Cropping done;  Duration: "), std::string::npos);
}

TEST_F(DateienbeschneidenTest, EmptyListDoesNothing) {
    EXPECT_TRUE(Dateienbeschneiden({}, dir.path().string(), 0, 0, 3, 3));
    // With no files there is nothing to log, so no brivel folder is made.
    EXPECT_FALSE(fs::exists(dir / "brivel"));
}

}  // namespace
