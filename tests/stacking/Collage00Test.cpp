#include "stacking/Collage00.h"

#include "SerienStackTestHilfen.h"

using namespace serien_test;

namespace {

class Collage00Test : public SerienTest {};

constexpr int W = 160, H = 128;

// Scene S of (W + 12) x (H + 5): the first image is S at (0, 5), the shifted one S at
// (12, 0), so it is measured at (+12, -5) against the first.
TEST_F(Collage00Test, GrowsTheCanvasByTheExtremeShiftsAndPastesInOrder) {
    TIEBitmap s = Szene(W + 12, H + 5, 4, ie24RGB, 16);
    Schreiben(dir / "a.png", Ausschnitt(s, 0, 5, W, H));
    // The second image differs from the first in one pixel of the overlap: it lies on top.
    s.ScanLine(40)[3 * 52] = 0;
    Schreiben(dir / "b.png", Ausschnitt(s, 12, 0, W, H));
    Schreiben(dir / "klein.png", Szene(W - 1, H, 6));
    struct Fall {
        const char* name;
        std::vector<std::string> files;
        bool ergebnis;
    };
    const Fall faelle[] = {
        {"two images", {pfad("a.png"), pfad("b.png")}, true},
        {"a skipped image in the middle", {pfad("a.png"), pfad("klein.png"), pfad("b.png")}, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Collage00(f.files, dir.path().string(), false), f.ergebnis);
        const TIEBitmap& c = host.rechts.IEBitmap();
        ASSERT_EQ(c.Width(), W + 12);
        ASSERT_EQ(c.Height(), H + 5);
        // Covered parts show the scene; the corners no image reaches stay grey.
        EXPECT_TRUE(Gleich(Ausschnitt(c, 12, 0, W, H), Ausschnitt(s, 12, 0, W, H)));
        EXPECT_TRUE(Gleich(Ausschnitt(c, 0, 5, 12, H), Ausschnitt(s, 0, 5, 12, H)));
        for (const auto& p : {std::pair{0, 0}, std::pair{11, 4}, std::pair{W + 11, H + 4}})
            for (int k = 0; k < 3; ++k) EXPECT_EQ(c.ScanLine(p.second)[3 * p.first + k], 128);
    }
    EXPECT_NE(log().find(pfad("klein.png") + ": Image sizes differs"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "brivel" / "averageproject" / "log.rtf"));
    EXPECT_EQ(gb_LogDatei, nullptr);
}

TEST_F(Collage00Test, EscInTheFirstPassStopsTheSecondAfterItsFirstLoad) {
    const TIEBitmap s = Szene(W + 20, H, 5, ie24RGB, 16);
    for (int i = 0; i < 3; ++i)
        Schreiben(dir / ("f" + std::to_string(i) + ".png"), Ausschnitt(s, 10 * i, 0, W, H));
    host.beimPumpen = [this](int) {
        if (log().find("Analyzing image 2") != std::string::npos) flagb_abbruch = true;
    };
    Collage00({pfad("f0.png"), pfad("f1.png"), pfad("f2.png")}, dir.path().string(), false);
    const std::string l = log();
    EXPECT_EQ(l.find("Analyzing image 3"), std::string::npos) << l;
    EXPECT_NE(l.find("Processing image 2 of 3 (f1.png)"), std::string::npos) << l;
    EXPECT_EQ(l.find("Processing image 3 of 3"), std::string::npos) << l;
    EXPECT_TRUE(Gleich(host.links.IEBitmap(), Laden(dir / "f1.png")));
    // Nothing was measured for the second image: the canvas is the first image.
    EXPECT_TRUE(Gleich(host.rechts.IEBitmap(), Laden(dir / "f0.png")));
}

TEST_F(Collage00Test, SingleAndGreyAndUnshiftableImages) {
    const TIEBitmap grau = Szene(W, H, 7, ie8g);
    Schreiben(dir / "g.png", grau);
    Schreiben(dir / "k1.png", Szene(40, 30, 8));
    Schreiben(dir / "k2.png", Szene(40, 30, 9));
    { std::ofstream(dir / "broken.png") << "broken"; }
    TIEBitmap grau24;
    grau24.Assign(grau);
    grau24.SetPixelFormat(ie24RGB);

    EXPECT_TRUE(Collage00({pfad("g.png")}, dir.path().string(), false));
    EXPECT_TRUE(Gleich(host.rechts.IEBitmap(), grau24));

    // Grey pastes: the same grey image twice lies on itself.
    EXPECT_TRUE(Collage00({pfad("g.png"), pfad("g.png")}, dir.path().string(), false));
    EXPECT_TRUE(Gleich(host.rechts.IEBitmap(), grau24));

    // Under 80 px the search fails: no shift, the canvas keeps its size.
    EXPECT_TRUE(Collage00({pfad("k1.png"), pfad("k2.png")}, dir.path().string(), false));
    EXPECT_TRUE(Gleich(host.rechts.IEBitmap(), Laden(dir / "k2.png")));
    EXPECT_NE(log().find("k2.png not shifted"), std::string::npos);

    host.rechts.IEBitmap().Clear();
    EXPECT_FALSE(Collage00({pfad("broken.png"), pfad("g.png")}, dir.path().string(), false));
    EXPECT_TRUE(host.rechts.IEBitmap().IsEmpty());
    EXPECT_NE(log().find(pfad("broken.png") + ": Loading error"), std::string::npos);
}

}  // namespace
