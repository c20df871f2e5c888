/*
 * Tests Mitteln00, the averaging run over a list of image files, which writes brivel/average24.tif
 * and brivel/average48.tif below the folder it is given and its log to
 * brivel/averageproject/log.rtf. Each test writes inputs into the fixture's folder, runs Mitteln00
 * with shifting off or on (gflag_StackShiftSI), and compares the 48-bit result with Gestreckt's
 * expectation through Nah, or checks the log lines. Gestreckt derives what a run over two images,
 * or over one usable image after skips, must produce. Gradientenergie measures how sharp an
 * average is, to compare a shifted run with an unshifted one.
 */
#include "stacking/Mitteln00.h"

#include <cmath>

#include "SerienStackTestHilfen.h"

using namespace serien_test;

namespace {

class Mitteln00Test : public SerienTest {
protected:
    // Both results sit in the brivel folder below dir, whichever form of the folder is passed.
    fs::path a24() const { return dir / "brivel" / "average24.tif"; }
    fs::path a48() const { return dir / "brivel" / "average48.tif"; }
};

// image 2 alone, stretched so that its brightest sample becomes 65535.
TIEBitmap Gestreckt(const TIEBitmap& b8) {
    TIEBitmap out;
    out.Assign(b8);
    out.SetPixelFormat(ie24RGB);
    // Going through ie24RGB first keeps only a 16-bit source's high byte and spreads a grey one
    // over three channels, as the run counts them.
    out.SetPixelFormat(ie48RGB);  // every sample v * 257
    int m = 0;
    for (int y = 0; y < out.Height(); ++y)
        for (int i = 0; i < 3 * out.Width(); ++i)
            m = std::max<int>(m, out.Row<uint16_t>(y)[i] / 257);
    for (int y = 0; y < out.Height(); ++y)
        for (int i = 0; i < 3 * out.Width(); ++i) {
            uint16_t& v = out.Row<uint16_t>(y)[i];
            // Each sample becomes floor(v * 65535 / m); with m = 200, v = 100 gives 32767 and v =
            // 200 gives 65535.
            v = static_cast<uint16_t>(std::floor((v / 257) * 65535.0 / m));
        }
    return out;
}

// Reads every sample as uint16_t, so both images are meant to be ie48RGB; differing size or format
// fails at once.
bool Nah(const TIEBitmap& a, const TIEBitmap& b, int tol) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < 3 * a.Width(); ++i)
            if (std::abs(a.Row<uint16_t>(y)[i] - b.Row<uint16_t>(y)[i]) > tol) return false;
    return true;
}

// Two images with shift off: the result is image 2 alone, stretched; 16-bit sources count
// with their high bytes and grey ones in every channel.
TEST_F(Mitteln00Test, TwoImagesGiveTheSecondStretched) {
    struct Fall {
        const char* name;
        TIEPixelFormat format;
    };
    for (const Fall f : {Fall{"8 bit", ie24RGB}, Fall{"16 bit", ie48RGB}, Fall{"grey", ie8g}}) {
        SCOPED_TRACE(f.name);
        Schreiben(dir / "a.tif", Szene(12, 10, 1, f.format));
        const TIEBitmap b = Szene(12, 10, 2, f.format);
        Schreiben(dir / "b.tif", b);
        const std::string aVorher = Bytes(dir / "a.tif"), bVorher = Bytes(dir / "b.tif");
        // The folder goes in with a trailing slash here and without one elsewhere; both must reach
        // the same brivel folder.
        EXPECT_TRUE(Mitteln00({pfad("a.tif"), pfad("b.tif")}, dir.path().string() + "/", false));
        const TIEBitmap erwartet = Gestreckt(b);
        // A tolerance of 1 lets the run's own rounding differ by one step from Gestreckt's floor.
        EXPECT_TRUE(Nah(Laden(a48()), erwartet, 1));
        TIEBitmap e24;
        e24.Assign(erwartet);
        e24.SetPixelFormat(ie24RGB);
        const TIEBitmap r24 = Laden(a24());
        EXPECT_EQ(r24.PixelFormat(), ie24RGB);
        EXPECT_EQ(r24.Width(), 12);
        // The inputs, byte for byte, must be what they were before the run.
        EXPECT_EQ(Bytes(dir / "a.tif"), aVorher);
        EXPECT_EQ(Bytes(dir / "b.tif"), bVorher);
    }
    EXPECT_TRUE(fs::exists(dir / "brivel" / "averageproject" / "log.rtf"));
    // The log file is released once the run ends.
    EXPECT_EQ(gb_LogDatei, nullptr);
}

TEST_F(Mitteln00Test, SkipsMismatchingAndUnloadableImages) {
    Schreiben(dir / "a.tif", Szene(20, 20, 1));
    Schreiben(dir / "b.tif", Szene(24, 20, 2));
    Schreiben(dir / "c.tif", Szene(20, 20, 3, ie8g));
    { std::ofstream(dir / "d.tif") << "broken"; }
    const TIEBitmap e = Szene(20, 20, 5);
    Schreiben(dir / "e.tif", e);
    // b differs in size, c in format, d does not load; the run returns false, yet averages a and
    // e, and the result equals e alone stretched, as with two images.
    EXPECT_FALSE(
        Mitteln00({pfad("a.tif"), pfad("b.tif"), pfad("c.tif"), pfad("d.tif"), pfad("e.tif")},
                  dir.path().string(), false));
    EXPECT_TRUE(Nah(Laden(a48()), Gestreckt(e), 1));
    const std::string l = log();
    EXPECT_NE(l.find(pfad("b.tif") + ": Image sizes differs"), std::string::npos);
    EXPECT_NE(l.find(pfad("c.tif") + ": Pixel format differs"), std::string::npos);
    EXPECT_NE(l.find(pfad("d.tif") + ": Loading error"), std::string::npos);
}

// Runs that add nothing write nothing and keep earlier results.
TEST_F(Mitteln00Test, NothingAddedWritesNothing) {
    Schreiben(dir / "a.tif", Szene(20, 20, 1));
    Schreiben(dir / "b.tif", Szene(20, 20, 2));
    { std::ofstream(dir / "broken.tif") << "broken"; }
    fs::create_directories(dir / "brivel");
    // A placeholder in average24.tif proves no case overwrites an earlier result.
    std::ofstream(a24()) << "earlier";
    struct Fall {
        const char* name;
        std::vector<std::string> files;
        bool esc;
    };
    const Fall faelle[] = {
        {"one file", {pfad("a.tif")}, false},
        {"empty list", {}, false},
        {"first file unloadable", {pfad("broken.tif"), pfad("b.tif")}, false},
        {"Esc", {pfad("a.tif"), pfad("b.tif")}, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Reset before each case so a set abort cannot carry into the next.
        flagb_abbruch = false;
        // Sets the abort once the host shows a name other than a.tif's, that is once the run has
        // moved past its first file.
        host.beimPumpen = [&](int) {
            if (f.esc && !host.nameLinks.empty() && host.nameLinks != pfad("a.tif"))
                flagb_abbruch = true;
        };
        host.nameLinks.clear();
        // For the cases without Esc the run must return false; for Esc the expression is false
        // whatever the run returns.
        EXPECT_FALSE(Mitteln00(f.files, dir.path().string(), false) && !f.esc);
        EXPECT_EQ(Bytes(a24()), "earlier");
        EXPECT_FALSE(fs::exists(a48()));
        // The closing line is logged even when nothing was added.
        EXPECT_NE(log().find("Averaging done;  Duration: "), std::string::npos);
        EXPECT_EQ(gb_LogDatei, nullptr);
    }
}

TEST_F(Mitteln00Test, SmallImagesAreAddedUnshifted) {
    // With shifting on, 40 x 30 images are still added without a shift, and the result equals the
    // unshifted one.
    gflag_StackShiftSI = true;
    Schreiben(dir / "a.tif", Szene(40, 30, 1));
    const TIEBitmap b = Szene(40, 30, 2);
    Schreiben(dir / "b.tif", b);
    EXPECT_TRUE(Mitteln00({pfad("a.tif"), pfad("b.tif")}, dir.path().string(), false));
    EXPECT_NE(log().find("b.tif not shifted"), std::string::npos);
    EXPECT_TRUE(Nah(Laden(a48()), Gestreckt(b), 1));
}

// Mean squared neighbour difference inside a margin: what a misaligned average loses.
double Gradientenergie(const TIEBitmap& b, int rand) {
    TIEBitmap g;
    g.Assign(b);
    g.SetPixelFormat(ie8g);
    double s = 0;
    int n = 0;
    // rand must be at least 1, since x + 1 and y + 1 are read; here it is 12.
    for (int y = rand; y < g.Height() - rand; ++y)
        for (int x = rand; x < g.Width() - rand; ++x) {
            const double dx = g.ScanLine(y)[x + 1] - g.ScanLine(y)[x];
            const double dy = g.ScanLine(y + 1)[x] - g.ScanLine(y)[x];
            s += dx * dx + dy * dy;
            ++n;
        }
    return s / n;
}

TEST_F(Mitteln00Test, ShiftingMakesTheAverageSharper) {
    const TIEBitmap szene = Szene(240, 200, 9, ie24RGB, 24);
    // Five 200 x 160 crops of one scene; f1 lies (23 - 20, 18 - 20) = (3, -2) from f0, the shift
    // the log line at the end expects.
    const int versatz[][2] = {{20, 20}, {23, 18}, {16, 25}, {26, 21}, {19, 15}};
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "f" + std::to_string(i) + ".png";
        Schreiben(dir / name, Ausschnitt(szene, versatz[i][0], versatz[i][1], 200, 160));
        files.push_back(pfad(name));
    }
    // First run before the shift flag is set: the crops are averaged misaligned.
    ASSERT_TRUE(Mitteln00(files, dir.path().string(), false));
    const double ohne = Gradientenergie(Laden(a24()), 12);
    gflag_StackShiftSI = true;
    ASSERT_TRUE(Mitteln00(files, dir.path().string(), false));
    const double mit = Gradientenergie(Laden(a24()), 12);
    // The aligned average must hold more than twice the gradient energy of the misaligned one.
    EXPECT_GT(mit, 2.0 * ohne);
    EXPECT_NE(log().find("f1.png shifted by 3 x pixels and -2 y pixels"), std::string::npos);
}

}  // namespace
