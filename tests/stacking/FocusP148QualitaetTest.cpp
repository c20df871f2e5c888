// How close the pyramid stack comes to the sharp truth of a synthetic focus series, beside
// the inputs and the simple stack.
#include <cstdio>

#include <gtest/gtest.h>

#include "P1Testreihe.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "support/HeadlessHost.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace p1_test;

TEST(FocusP148Qualitaet, ResultsComeCloserToTheTruthThanEveryFrameAndS1) {
    constexpr int w = 240, h = 180, n = 6, rand = 8;
    const Ebenen wahr = Textur(w, h, 11);
    const std::vector<double> tiefe = Tiefe(w, h, n);
    brivel_test::TempDir dir;
    std::vector<std::string> files;
    std::vector<Ebenen> frames;
    for (int i = 0; i < n; ++i) {
        frames.push_back(Aufnahme(wahr, tiefe, i, 1.5));
        const fs::path p = dir / ("f" + std::to_string(i) + ".png");
        std::string err;
        ASSERT_TRUE(SaveImageFile(p, AlsBild(frames.back()), err)) << err;
        files.push_back(p.string());
    }

    HeadlessHost host;
    setBrivelHost(&host);
    gflag_StackScaleSE = gflag_StackScaleSI = gflag_StackShiftSI = false;
    gflag_AutomaticBackup = gflag_DateTimeFiles = gflag_16BitRGB = false;
    flagb_abbruch = false;
    gb_StackSchaerfe = 50;
    gb_StackStruktur = 50;
    gb_StackRauschRed = 20;
    gb_LogDateiNameRTF.clear();
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
    ASSERT_TRUE(FocusSimple1(files, dir.path().string(), "S1-S55a"));
    setBrivelHost(nullptr);

    auto messen = [&](const Ebenen& e) {
        const Ebenen a = Angepasst(e, wahr, rand);
        return std::pair<double, double>{Psnr(a, wahr, rand), Ssim(a, wahr, rand)};
    };
    auto laden = [&](const fs::path& p) {
        TIEBitmap b;
        std::string err;
        EXPECT_TRUE(LoadImageFile(p, b, err)) << err;
        return AusBild(b);
    };

    double besteAufnahme = 0;
    std::printf("%-12s %8s %8s\n", "image", "PSNR dB", "SSIM");
    for (int i = 0; i < n; ++i) {
        const auto [p, s] = messen(AusBild(AlsBild(frames[i])));
        std::printf("frame %-6d %8.2f %8.4f\n", i, p, s);
        besteAufnahme = std::max(besteAufnahme, p);
    }
    const auto [s1, s1s] = messen(laden(dir / "brivel" / "Simple1.TIF"));
    std::printf("%-12s %8.2f %8.4f\n", "S1", s1, s1s);
    for (const char* name : {"EMA", "EMB", "EMC"}) {
        const auto [p, s] =
            messen(laden(dir / "brivel" / (std::string("Pyramid") + name + ".TIF")));
        std::printf("%-12s %8.2f %8.4f\n", name, p, s);
        EXPECT_GT(p, besteAufnahme) << name;
        EXPECT_GT(p, s1) << name;
    }
}
