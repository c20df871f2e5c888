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

namespace {

// The stacks as the Commander calls them, without alignment, backup or log file.
void StackParameter(int rauschRed) {
    gflag_StackScaleSE = gflag_StackScaleSI = gflag_StackShiftSI = false;
    gflag_AutomaticBackup = gflag_DateTimeFiles = gflag_16BitRGB = false;
    flagb_abbruch = false;
    gb_StackSchaerfe = 50;
    gb_StackStruktur = 50;
    gb_StackRauschRed = rauschRed;
    gb_LogDateiNameRTF.clear();
}

}  // namespace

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
    StackParameter(20);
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

// A disc that is white in every frame, its edge blurred by another width in each frame, on a
// sharp texture: the disc stays white in every final result.
TEST(FocusP148Qualitaet, AHighlightWhiteInEveryFrameStaysWhite) {
    constexpr int w = 800, h = 600, n = 6;
    constexpr double cx = 400, cy = 300, radius = 120;
    const Ebenen textur = Textur(w, h, 5);
    brivel_test::TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        const double sigma = 1.0 + 1.5 * i;  // edge blur of this frame
        Ebenen f = textur;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double r = std::hypot(x - cx, y - cy);
                const double a = 0.5 * std::erfc((r - radius) / (std::sqrt(2.0) * sigma));
                for (int k = 0; k < 3; ++k) f.at(k, x, y) = a * 255 + (1 - a) * f.at(k, x, y);
            }
        const fs::path p = dir / ("f" + std::to_string(i) + ".png");
        std::string err;
        ASSERT_TRUE(SaveImageFile(p, AlsBild(f), err)) << err;
        files.push_back(p.string());
    }

    HeadlessHost host;
    setBrivelHost(&host);
    StackParameter(40);
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
    setBrivelHost(nullptr);

    for (const char* name : {"EMA", "EMB", "EMC"}) {
        TIEBitmap b;
        std::string err;
        ASSERT_TRUE(
            LoadImageFile(dir / "brivel" / (std::string("Pyramid") + name + ".TIF"), b, err))
            << err;
        // Darkest sample of the part that is white in every frame, brightest of the rim.
        int innen = 255, rand = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double r = std::hypot(x - cx, y - cy);
                for (int k = 0; k < 3; ++k) {
                    const int v = b.ScanLine(y)[3 * x + k];
                    if (r < radius - 30) innen = std::min(innen, v);
                    if (r > radius - 30 && r < radius + 10) rand = std::max(rand, v);
                }
            }
        std::printf("%s centre %d, darkest inside %d, rim max %d\n", name,
                    b.ScanLine(static_cast<int>(cy))[3 * static_cast<int>(cx)], innen, rand);
        EXPECT_EQ(innen, 255) << name;
    }
}
