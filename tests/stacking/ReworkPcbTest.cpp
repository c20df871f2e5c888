// Rework on real stack results: S2 or P1 runs on a copy of the pcb series, then the rework
// state opens its project through the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "imaging/io/BildDatei.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple2.h"
#include "stacking/ReworkEintritt.h"
#include "stacking/ReworkKern.h"
#include "support/BitmapVergleich.h"
#include "support/HeadlessHost.h"
#include "support/TestBilder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The main window's S2 hand-over: the stack's images go into the rework state, which opens in
// memory for the series folder.
class UebergabeHost : public HeadlessHost {
public:
    std::string ordner;
    void reworkS2Uebergeben(const TIEBitmap& basis, const TIEBitmap& band0,
                            const TIEBitmap& band1) override {
        ++reworkAufrufe;
        ReworkDaten.UebergabeS2(basis, band0, band1);
        ReworkS2(ordner, true);
    }
};

TIEBitmap Laden(const fs::path& p) {
    TIEBitmap b;
    std::string err;
    EXPECT_TRUE(LoadImageFile(p, b, err)) << err;
    return b;
}

using brivel_test::Kopie;

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

// Mean of dx^2 + dy^2 of the 16-bit samples.
double Gradientenergie(const TIEBitmap& b) {
    double s = 0;
    for (int y = 0; y + 1 < b.Height(); ++y) {
        const uint16_t* z = b.Row<uint16_t>(y);
        const uint16_t* u = b.Row<uint16_t>(y + 1);
        for (int x = 0; x + 3 < b.Width() * 3; ++x) {
            const double dx = z[x + 3] - z[x], dy = u[x] - z[x];
            s += dx * dx + dy * dy;
        }
    }
    return s / (static_cast<double>(b.Width() - 1) * (b.Height() - 1) * 3);
}

// Largest sample difference and mean absolute difference of two ie48RGB images.
struct Abstand {
    int max = 0;
    double mittel = 0;
};
Abstand Vergleich(const TIEBitmap& a, const TIEBitmap& b) {
    Abstand d;
    double s = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 3; ++x) {
            const int v = std::abs(a.Row<uint16_t>(y)[x] - b.Row<uint16_t>(y)[x]);
            d.max = std::max(d.max, v);
            s += v;
        }
    d.mittel = s / (static_cast<double>(a.Width()) * a.Height() * 3);
    return d;
}

class ReworkPcbTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.ordner = dir.path().string();
        setBrivelHost(&host);
        gflag_StackScaleSE = gflag_StackScaleSI = gflag_StackShiftSI = false;
        gflag_AutomaticBackup = gflag_DateTimeFiles = gflag_16BitRGB = false;
        gflag_InitialEinpassen = false;
        flagb_abbruch = flagb_commander = false;
        gb_StackSchaerfe = 50;
        gb_StackStruktur = 50;
        gb_StackRauschRed = 40;
        gb_LogDateiNameRTF.clear();
        for (int i = 1; i <= 7; ++i) {
            const std::string name = "pcb_00" + std::to_string(i) + ".jpg";
            fs::copy_file(brivel_test::dataDir() / "pcb" / name, dir.path() / name);
            files.push_back((dir.path() / name).string());
        }
    }
    void TearDown() override { setBrivelHost(nullptr); }

    fs::path projekt() const { return dir.path() / "brivel"; }

    brivel_test::TempDir dir;
    UebergabeHost host;
    std::vector<std::string> files;
};

}  // namespace

TEST_F(ReworkPcbTest, S2HandsOverAndItsProjectReworksFromFiles) {
    ASSERT_TRUE(FocusSimple2(files, dir.path().string(), "S2-S55a"));
    EXPECT_EQ(host.reworkAufrufe, 1);
    ASSERT_EQ(host.reworkModi.size(), 1u);
    EXPECT_FALSE(host.reworkModi[0]);
    const TIEBitmap fenster = Kopie(ReworkDaten.View.IEBitmap());
    const TIEBitmap ergebnis = Kopie(ReworkDaten.BildErgebnis);
    ASSERT_EQ(fenster.PixelFormat(), ie48RGB);
    ASSERT_EQ(fenster.Width(), 2048);
    ASSERT_EQ(fenster.Height(), 1536);
    // The window showed its composition, which adds detail to the base.
    EXPECT_TRUE(Gleich(fenster, ergebnis));
    EXPECT_TRUE(std::isfinite(ReworkDaten.FaktorS2));
    EXPECT_GT(ReworkDaten.FaktorS2, 0.0f);
    EXPECT_GT(Gradientenergie(ergebnis), 1.5 * Gradientenergie(ReworkDaten.BildBasis));

    // Simple2 is the handed-back image, smoothed on its way into the right view.
    TIEBitmap erwartet = Kopie(fenster);
    pBild0->BitmapParFilterGaussFloS(erwartet, 3);
    const TIEBitmap simple2 = Laden(projekt() / "Simple2.TIF");
    if (simple2.PixelFormat() != ie48RGB) erwartet.SetPixelFormat(simple2.PixelFormat());
    EXPECT_TRUE(Gleich(simple2, erwartet));

    // "Rework S2" on the project: the files hold the unreduced base, which normalises to the
    // handed-over one up to rounding, so the composition is nearly the same.
    host.meldungen.clear();
    ReworkS2(dir.path().string(), false);
    ASSERT_TRUE(host.meldungen.empty()) << host.meldungen[0].text;
    EXPECT_FALSE(ReworkDaten.flag_imSpeicher);
    const TIEBitmap& bild = host.rechts.IEBitmap();
    ASSERT_EQ(bild.Width(), 2048);
    ASSERT_EQ(bild.PixelFormat(), ie48RGB);
    EXPECT_TRUE(Gleich(bild, ReworkDaten.BildErgebnis));
    const Abstand d = Vergleich(bild, ergebnis);
    EXPECT_LT(d.mittel, 300.0) << d.max;
    EXPECT_GT(Gradientenergie(bild), 1.5 * Gradientenergie(ReworkDaten.BildBasis));
}

TEST_F(ReworkPcbTest, ReworkP1ComposesTheP1Project) {
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
    for (int i = 0; i < 7; ++i) ReworkDaten.BildBand[i].Clear();
    ReworkP1(projekt().string(), false);
    ASSERT_TRUE(host.meldungen.empty()) << host.meldungen[0].text;
    EXPECT_TRUE(ReworkDaten.flag_P1);
    EXPECT_EQ(host.reworkModi, std::vector<bool>{true});
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ReworkDaten.BildBand[i].Width(), 2048) << i;
        EXPECT_EQ(ReworkDaten.BildBand[i].PixelFormat(), ie48RGB) << i;
    }
    EXPECT_TRUE(std::isfinite(ReworkDaten.FaktorP1));
    EXPECT_GT(ReworkDaten.FaktorP1, 0.0f);
    const TIEBitmap& bild = host.rechts.IEBitmap();
    ASSERT_EQ(bild.Width(), 2048);
    EXPECT_TRUE(Gleich(bild, ReworkDaten.BildErgebnis));
    // More band weight gives more detail; bands at 0 leave (almost) the adjusted base.
    ReworkRegler voll, null;
    voll.Band.fill(100);
    null.Band.fill(0);
    const double e = Gradientenergie(bild);
    EXPECT_GT(Gradientenergie(ReworkDaten.Komponiere(voll)), e);
    EXPECT_GT(e, 1.5 * Gradientenergie(ReworkDaten.Komponiere(null)));
}
