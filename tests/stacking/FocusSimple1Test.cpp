/*
 * Tests the simple focus stack FocusSimple1 and the stack frame under it. Each test builds a
 * series on disk: synthetic frames that are sharp in one third, copies of the pcb JPEGs, or
 * shifted windows of one texture. It then runs the stack with the fixture's HeadlessHost, which
 * SetUp installs after calling LaufzustandZuruecksetzen. Checks cover the written Simple1.TIF and
 * its TIFF compression tag, its sharpness against every input, the log text, backups and the
 * host's recorded progress. One test calls the series scaling helpers directly, and one drives
 * StackRahmenAusfuehren with a failing StackArbeit.
 */
#include "stacking/FocusSimple1.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/align/AusrichtenTestHilfen.h"
#include "imaging/io/BildDatei.h"
#include "stacking/StackRahmen.h"
#include "support/HeadlessHost.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// Sharpness of an image's less sharp quarter: the image is reduced to grey at half size
// (which keeps JPEG noise out), cut into tiles, and the lower quartile of the tiles' mean
// squared neighbour differences is returned. A focus stack lifts exactly this: every region
// is about as sharp as in the input that is sharpest there.
double LowerQuartileSharpness(const TIEBitmap& b, int tile) {
    TIEBitmap g0;
    g0.Assign(b);
    // Converting to 8-bit grey makes each pixel one byte, which the ScanLine indexing below relies
    // on.
    g0.SetPixelFormat(ie8g);
    // Each half-size pixel is the mean of a 2 x 2 block, and an odd last row or column is dropped.
    // For example, 96 x 84 becomes 48 x 42.
    const int w = g0.Width() / 2, h = g0.Height() / 2;
    std::vector<int> g(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g[y * w + x] = (g0.ScanLine(2 * y)[2 * x] + g0.ScanLine(2 * y)[2 * x + 1] +
                            g0.ScanLine(2 * y + 1)[2 * x] + g0.ScanLine(2 * y + 1)[2 * x + 1]) /
                           4;
    std::vector<double> tiles;
    // The strict "< h" and "< w" leave at least one row and column beyond every tile, so the x + 1
    // and y + 1 neighbours read below stay inside g. With 48 x 42 and tile 8 this gives 5 x 5
    // tiles.
    for (int ty = 0; ty + tile < h; ty += tile)
        for (int tx = 0; tx + tile < w; tx += tile) {
            double s = 0;
            for (int y = ty; y < ty + tile; ++y)
                for (int x = tx; x < tx + tile; ++x) {
                    const double dx = g[y * w + x + 1] - g[y * w + x];
                    const double dy = g[(y + 1) * w + x] - g[y * w + x];
                    s += dx * dx + dy * dy;
                }
            // Dividing by the pixel count makes values from different tile sizes comparable as
            // per-pixel means.
            tiles.push_back(s / (tile * tile));
        }
    std::sort(tiles.begin(), tiles.end());
    // After the ascending sort, index size / 4 is the lower quartile. With 25 tiles that is the
    // seventh smallest (index 6).
    return tiles[tiles.size() / 4];
}

// A textured colour image; columns outside [sharpFrom, sharpTo) are box-blurred.
TIEBitmap Frame(int w, int h, int sharpFrom, int sharpTo, TIEPixelFormat format) {
    TIEBitmap tex(w, h, ie24RGB);
    // Random 4 x 4 blocks: sharp edges that a blur visibly softens.
    std::mt19937 rng(7);
    // There is one entry per 4 x 4 block and channel, and the +1 covers partial blocks at the
    // right and bottom edges.
    std::vector<uint8_t> blocks(static_cast<size_t>((w / 4 + 1) * (h / 4 + 1) * 3));
    // Values stay below 200, so adding 20 * c (at most 40) below never wraps a byte.
    for (auto& v : blocks) v = static_cast<uint8_t>(rng() % 200);
    for (int y = 0; y < h; ++y) {
        uint8_t* r = tex.ScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                r[3 * x + c] =
                    static_cast<uint8_t>(blocks[((y / 4) * (w / 4 + 1) + x / 4) * 3 + c] + 20 * c);
    }
    TIEBitmap out;
    // The blur writes into a copy and reads only tex, so already blurred pixels never feed into
    // their neighbours' means.
    out.Assign(tex);
    const int rad = 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x >= sharpFrom && x < sharpTo) continue;
            for (int c = 0; c < 3; ++c) {
                int s = 0, n = 0;
                // This is a 7 x 7 box clipped at the borders. n counts only the pixels inside, so
                // a corner pixel averages 16 values.
                for (int yy = std::max(0, y - rad); yy <= std::min(h - 1, y + rad); ++yy)
                    for (int xx = std::max(0, x - rad); xx <= std::min(w - 1, x + rad); ++xx) {
                        s += tex.ScanLine(yy)[3 * xx + c];
                        ++n;
                    }
                out.ScanLine(y)[3 * x + c] = static_cast<uint8_t>(s / n);
            }
        }
    // Other formats, such as ie48RGB, are made by converting the finished 8-bit picture.
    if (format != ie24RGB) out.SetPixelFormat(format);
    return out;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Compression tag of the first IFD of a little-endian TIFF (0 when not found).
int TiffKompression(const fs::path& p) {
    const std::string s = ReadAll(p);
    // Only files starting with 'I' (little-endian byte order) are parsed. Anything shorter than a
    // header or in another byte order gives 0.
    if (s.size() < 8 || s[0] != 'I') return 0;
    auto u16 = [&](size_t o) {
        return static_cast<int>(static_cast<uint8_t>(s[o]) | (static_cast<uint8_t>(s[o + 1]) << 8));
    };
    uint32_t ifd;
    // Bytes 4 to 7 of the header hold the offset of the first IFD.
    std::memcpy(&ifd, s.data() + 4, 4);
    const int n = u16(ifd);
    for (int i = 0; i < n; ++i) {
        // IFD entries are 12 bytes each and follow the 2-byte entry count. Tag 259 is Compression,
        // and its SHORT value sits at byte 8 of the entry.
        const size_t e = ifd + 2 + 12 * static_cast<size_t>(i);
        if (u16(e) == 259) return u16(e + 8);
    }
    return 0;
}

class FocusSimple1Test : public ::testing::Test {
protected:
    // The host must be installed before any stack call, because the run reports progress, messages
    // and views through it.
    void SetUp() override {
        setBrivelHost(&host);
        brivel_test::LaufzustandZuruecksetzen();
    }
    // Unhooking the host keeps later code from reaching this fixture's host after it is destroyed.
    void TearDown() override { setBrivelHost(nullptr); }

    // Writes a three-image series, each sharp in another third.
    std::vector<std::string> Series(const fs::path& dir, const std::string& ext, TIEPixelFormat f,
                                    int w = 96, int h = 84) {
        // Frame i is sharp in columns [i * w / 3, (i + 1) * w / 3). With w = 96 these are [0, 32),
        // [32, 64) and [64, 96). The names img0 to img2 are what the log checks look for.
        std::vector<std::string> files;
        for (int i = 0; i < 3; ++i) {
            const fs::path p = dir / ("img" + std::to_string(i) + ext);
            std::string err;
            EXPECT_TRUE(SaveImageFile(p, Frame(w, h, i * w / 3, (i + 1) * w / 3, f), err)) << err;
            files.push_back(p.string());
        }
        return files;
    }

    HeadlessHost host;
};

}  // namespace

TEST(StackRahmenRechnung, ScaleOfEachImageFollowsTheSeriesTotal) {
    // Nine images and (3, 0): nothing zeroed, fx = 1/3.
    SerienSkalierung s = SerienSkalierungBerechnen(3, 0, 9);
    EXPECT_FALSE(s.umgekehrt);
    // These are the per-image values pinned for nine images and the pair (3, 0).
    const int expected[] = {0, 0, 0, 0, 0, 2, 2, 2, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(SkalierungFuerBild(s.fx, i, 9, s.umgekehrt), expected[i]) << i;

    // Twenty images and (1, -5): 1 < 20 / 10 is zeroed, the negative pair flips.
    s = SerienSkalierungBerechnen(1, -5, 20);
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(s.dy, -5);
    EXPECT_TRUE(s.umgekehrt);
    // With the flipped pair, the first image gets the full 5 and the last gets 0.
    EXPECT_EQ(SkalierungFuerBild(s.fy, 0, 20, true), 5);
    EXPECT_EQ(SkalierungFuerBild(s.fy, 19, 20, true), 0);

    // Halves go away from zero.
    EXPECT_EQ(SkalierungFuerBild(0.5f, 5, 10, false), 3);
    EXPECT_EQ(SkalierungFuerBild(0.5f, 3, 10, false), 2);
    EXPECT_EQ(SkalierungFuerBild(-0.5f, 5, 10, false), -3);
}

TEST_F(FocusSimple1Test, EmptyListDoesNothing) {
    TempDir dir;
    // No brivel folder appears and the log stays empty, so an empty list returns before any output
    // is set up.
    EXPECT_FALSE(FocusSimple1({}, dir.path().string(), "S1-S55a"));
    EXPECT_FALSE(fs::exists(dir / "brivel"));
    EXPECT_TRUE(RichEd0Dokument().IsEmpty());
}

TEST_F(FocusSimple1Test, StacksAnEightBitSeriesIntoASharperZipTiff) {
    TempDir dir;
    auto files = Series(dir.path(), ".png", ie24RGB);
    // Here the folder is passed with a trailing "/" and elsewhere without one. Both must put the
    // result under dir/brivel.
    ASSERT_TRUE(FocusSimple1(files, dir.path().string() + "/", "S1-S55a"));

    const fs::path result = dir / "brivel" / "Simple1.TIF";
    ASSERT_TRUE(fs::exists(result));
    // Compression value 8 is Deflate ("ZIP") in TIFF.
    EXPECT_EQ(TiffKompression(result), 8);
    TIEBitmap out;
    std::string err;
    ASSERT_TRUE(LoadImageFile(result, out, err)) << err;
    EXPECT_EQ(out.PixelFormat(), ie24RGB);
    EXPECT_EQ(out.Width(), 96);
    // Tile 8 on the 48 x 42 half-size image gives 25 tiles.
    const double e = LowerQuartileSharpness(out, 8);
    for (const auto& f : files) {
        TIEBitmap in;
        ASSERT_TRUE(LoadImageFile(f, in, err));
        // Each input is blurred in two of its three column bands, so its lower quartile is low.
        // The stack must beat every one of them.
        EXPECT_GT(e, LowerQuartileSharpness(in, 8)) << f;
    }

    const fs::path work = dir / "brivel" / "workingfiles";
    EXPECT_TRUE(fs::exists(work / "log.rtf"));
    // The log is kept as RTF only, and no text log is left behind.
    EXPECT_FALSE(fs::exists(work / "log.txt"));
    const std::string log = RichEd0Dokument().PlainText();
    EXPECT_NE(log.find("Folder " + dir.path().string() + ": Simple Stack 1"), std::string::npos);
    EXPECT_NE(log.find("Simple stack 1 - processing image 3 of 3 (img2.png)"), std::string::npos);
    EXPECT_NE(log.find("Simple stack 1 done;  Duration: "), std::string::npos);
    // Progress ends reset to 0.
    EXPECT_EQ(host.fortschritt.back(), 0);
    EXPECT_EQ(host.speicherOrdnerRechts, (dir / "brivel").string());
    // A null log handle shows the run closed its log file.
    EXPECT_EQ(gb_LogDatei, nullptr);
}

TEST_F(FocusSimple1Test, PcbSeriesGivesASharperResultThanEveryInput) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "pcb_00" + std::to_string(i) + ".jpg";
        // Copying into the temp folder keeps backups and results out of the shared test data.
        fs::copy_file(brivel_test::dataDir() / "pcb" / name, dir / name);
        files.push_back((dir / name).string());
    }
    // With automatic backup on, originals are copied into dir/backup.
    gflag_AutomaticBackup = true;
    ASSERT_TRUE(FocusSimple1(files, dir.path().string(), "S1-S55a"));
    const fs::path result = dir / "brivel" / "Simple1.TIF";
    EXPECT_EQ(TiffKompression(result), 8);
    TIEBitmap out;
    std::string err;
    ASSERT_TRUE(LoadImageFile(result, out, err)) << err;
    EXPECT_EQ(out.PixelFormat(), ie24RGB);
    EXPECT_EQ(out.Width(), 2048);
    EXPECT_EQ(out.Height(), 1536);
    // Tile 64 on the 1024 x 768 half-size image gives 15 x 11 tiles.
    const double e = LowerQuartileSharpness(out, 64);
    for (const auto& f : files) {
        TIEBitmap in;
        ASSERT_TRUE(LoadImageFile(f, in, err));
        EXPECT_GT(e, LowerQuartileSharpness(in, 64)) << f;
        // Every input is backed up once, unchanged.
        EXPECT_EQ(ReadAll(dir / "backup" / fs::path(f).filename()), ReadAll(f));
    }
    EXPECT_TRUE(fs::exists(dir / "brivel" / "workingfiles" / "log.rtf"));
    EXPECT_FALSE(fs::exists(dir / "brivel" / "workingfiles" / "log.txt"));
}

TEST_F(FocusSimple1Test, SixteenBitSeriesGivesSixteenBitResultAndEightBitView) {
    TempDir dir;
    auto files = Series(dir.path(), ".tif", ie48RGB, 64, 48);
    ASSERT_TRUE(FocusSimple1(files, dir.path().string(), "S1-S33"));
    TIEBitmap out;
    std::string err;
    ASSERT_TRUE(LoadImageFile(dir / "brivel" / "Simple1.TIF", out, err)) << err;
    EXPECT_EQ(out.PixelFormat(), ie48RGB);
    // The result stays 16-bit while the right view shows an 8-bit copy.
    EXPECT_EQ(host.rechts.IEBitmap().PixelFormat(), ie24RGB);
}

TEST_F(FocusSimple1Test, EscLeavesNoResultAndKeepsAnOlderOne) {
    TempDir dir;
    auto files = Series(dir.path(), ".png", ie24RGB);
    fs::create_directories(dir / "brivel");
    { std::ofstream(dir / "brivel" / "Simple1.TIF") << "older"; }
    // The host calls beimPumpen with the pump count. Setting the cancel flag at the eighth pump
    // simulates Esc partway through the run.
    host.beimPumpen = [&](int n) {
        if (n == 8) flagb_abbruch = true;
    };
    FocusSimple1(files, dir.path().string(), "S1-S55a");
    // The older result's bytes survive, so a cancelled run neither writes nor removes Simple1.TIF.
    EXPECT_EQ(ReadAll(dir / "brivel" / "Simple1.TIF"), "older");
    EXPECT_TRUE(fs::exists(dir / "brivel" / "workingfiles" / "log.rtf"));
    EXPECT_EQ(host.fortschritt.back(), 0);
}

TEST_F(FocusSimple1Test, UnreadableAndOddSizedFilesAreSkipped) {
    TempDir dir;
    auto files = Series(dir.path(), ".png", ie24RGB);
    const fs::path broken = dir / "broken.png";
    { std::ofstream(broken) << "not an image"; }
    const fs::path small = dir / "small.png";
    std::string err;
    ASSERT_TRUE(SaveImageFile(small, Frame(40, 30, 0, 40, ie24RGB), err));
    // The broken file and the 40 x 30 file go second and third, so the run must continue past them
    // to stack the rest.
    files.insert(files.begin() + 1, broken.string());
    files.insert(files.begin() + 2, small.string());

    // The run reports failure, yet the result from the three good images is still written.
    EXPECT_FALSE(FocusSimple1(files, dir.path().string(), "S1-S55a"));  // a size mismatch
    const std::string log = RichEd0Dokument().PlainText();
    EXPECT_NE(log.find(broken.string() + ": Loading error"), std::string::npos);
    EXPECT_NE(log.find(small.string() + ": Image sizes differs"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "brivel" / "Simple1.TIF"));
}

TEST_F(FocusSimple1Test, UnreadableFirstImageWritesNothing) {
    TempDir dir;
    auto files = Series(dir.path(), ".png", ie24RGB);
    const fs::path broken = dir / "broken.jpg";
    { std::ofstream(broken) << "garbage"; }
    // The first image sets the size, so a broken first file ends the run before any log or result
    // is opened.
    files.insert(files.begin(), broken.string());
    EXPECT_FALSE(FocusSimple1(files, dir.path().string(), "S1-S55a"));
    EXPECT_FALSE(fs::exists(dir / "brivel" / "Simple1.TIF"));
    EXPECT_FALSE(host.meldungen.empty());
    EXPECT_EQ(gb_LogDatei, nullptr);
    EXPECT_FALSE(fs::exists(dir / "brivel" / "workingfiles" / "log.txt"));
}

TEST_F(FocusSimple1Test, ShiftedImagesAreWrittenBackAfterAOneTimeBackup) {
    TempDir dir;
    // Windows of one smooth texture at different places: frames moved by known pixels.
    const TIEBitmap big = ausrichten_test::Textur(360, 280, 3);
    std::vector<std::string> files;
    const int offsets[] = {0, 4, -3};
    for (int i = 0; i < 3; ++i) {
        const fs::path p = dir / ("s" + std::to_string(i) + ".png");
        std::string err;
        ASSERT_TRUE(
            SaveImageFile(p, ausrichten_test::Ausschnitt(big, 20 + offsets[i], 20, 320, 240), err));
        files.push_back(p.string());
    }
    const std::string original1 = ReadAll(files[1]);
    // gflag_StackShiftSI makes the run align the images and write shifted images back over their
    // files.
    gflag_StackShiftSI = true;
    gflag_AutomaticBackup = true;
    ASSERT_TRUE(FocusSimple1(files, dir.path().string(), "S1-S55a"));
    const std::string log = RichEd0Dokument().PlainText();
    EXPECT_NE(log.find("s0.png not shifted"), std::string::npos);
    EXPECT_NE(log.find("s1.png shifted by 4 x pixels and 0 y pixels"), std::string::npos) << log;
    EXPECT_EQ(ReadAll(dir / "backup" / "s1.png"), original1);
    EXPECT_NE(log.find("s2.png shifted by -3 x pixels and 0 y pixels"), std::string::npos);
    // s1.png on disk now holds the shifted image, while the backup keeps the original bytes.
    EXPECT_NE(ReadAll(files[1]), original1);

    // A second run never replaces the first backup.
    ASSERT_TRUE(FocusSimple1(files, dir.path().string(), "S1-S55a"));
    EXPECT_EQ(ReadAll(dir / "backup" / "s1.png"), original1);
}

namespace {
// A stack whose work fails on its second image.
class FehlerArbeit : public StackArbeit {
public:
    // Start is a no-op, so only BildStapeln's counting matters.
    void Start(StackKontext&, const TIEBitmap&) override {}
    void BildStapeln(StackKontext&, TIEBitmap&) override {
        // The counter makes the first image succeed and the second throw.
        if (++bilder == 2) throw std::runtime_error("boom");
    }
    bool Ergebnis(StackKontext&) override { return true; }
    // Both size estimates are 0.
    uint64_t ErgebnisBytes(int, int, TIEPixelFormat) const override { return 0; }
    uint64_t SpeicherBytes(int, int, TIEPixelFormat) const override { return 0; }
    int bilder = 0;
};
}  // namespace

TEST_F(FocusSimple1Test, AnExceptionIsReportedAndTheRunStillClosesItsLog) {
    TempDir dir;
    auto files = Series(dir.path(), ".png", ie24RGB);
    // The texts are positional: the folder line suffix, the per-image prefix, the done and
    // duration lines, the no-images line and, last, the error message shown and logged.
    const StackTexte texte{"prep",
                           ": Test",
                           "Test - processing image ",
                           "Test done",
                           "Test done;  Duration: ",
                           "Test done;  No images processed",
                           "S1: Serious internal Error"};
    // The indent depth is saved so the test can check that the exception path restores it.
    const int einzug = gb_Einzugnum;
    FehlerArbeit arbeit;
    EXPECT_FALSE(StackRahmenAusfuehren(files, dir.path().string(), texte, arbeit));
    ASSERT_FALSE(host.meldungen.empty());
    EXPECT_EQ(host.meldungen.back().text, "S1: Serious internal Error");
    const std::string log = RichEd0Dokument().PlainText();
    EXPECT_NE(log.find("S1: Serious internal Error"), std::string::npos);
    // Because one image was stacked before the throw, the duration line is logged rather than the
    // no-images one.
    EXPECT_NE(log.find("Test done;  Duration: "),
              std::string::npos);  // the first image was counted
    EXPECT_EQ(gb_Einzugnum, einzug);
    EXPECT_EQ(gb_LogDatei, nullptr);
    EXPECT_TRUE(fs::exists(dir / "brivel" / "workingfiles" / "log.rtf"));
    EXPECT_FALSE(fs::exists(dir / "brivel" / "workingfiles" / "log.txt"));
}
