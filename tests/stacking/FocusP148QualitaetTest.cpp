// How close the pyramid stack comes to the sharp truth of a synthetic focus series, beside
// the inputs and the simple stack.
#include <algorithm>
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "P1Testreihe.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/ReworkKern.h"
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

// A white disc on a sharp texture, its edge blurred by another width in each frame, saved as
// PNG (exact white) or JPEG (optionally with sensor noise) and decoded as the stack decodes it: the
// blown part comes out white and even in every final result and in the rework's composition, and
// the rework lifts exactly the pixels the stack lifts.
TEST(FocusP148Qualitaet, ABlownHighlightOfDecodedFramesComesOutWhite) {
    constexpr int w = 480, h = 360, n = 5;
    constexpr double cx = 240, cy = 180, radius = 100;
    const Ebenen textur = Textur(w, h, 5);
    struct Reihe {
        const char* name;
        int qualitaet;    // JPEG quality; 0: PNG
        double rauschen;  // sigma of the noise, in levels of 255
        int innenMin;     // bound for the darkest sample of the blown part in EMA .. EMC
    };
    for (const Reihe reihe : {Reihe{"png", 0, 0.0, 255}, Reihe{"jpeg 92", 92, 0.0, 255},
                              Reihe{"noisy jpeg 95", 95, 2.5, 250}}) {
        SCOPED_TRACE(reihe.name);
        brivel_test::TempDir dir;
        std::vector<std::string> files;
        std::mt19937 rng(7);
        std::normal_distribution<double> rauschen(0.0, std::max(reihe.rauschen, 1e-9));
        // Per pixel the darkest decoded sample over the frames.
        std::vector<int> minimum(static_cast<size_t>(w) * h, 255);
        for (int i = 0; i < n; ++i) {
            const double sigma = 1.0 + 1.5 * i;  // edge blur of this frame
            Ebenen f = textur;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double r = std::hypot(x - cx, y - cy);
                    const double a = 0.5 * std::erfc((r - radius) / (std::sqrt(2.0) * sigma));
                    for (int k = 0; k < 3; ++k) {
                        double v = a * 255 + (1 - a) * f.at(k, x, y);
                        if (reihe.rauschen > 0) v += rauschen(rng);
                        f.at(k, x, y) = v;
                    }
                }
            const fs::path p =
                dir / ("f" + std::to_string(i) + (reihe.qualitaet ? ".jpg" : ".png"));
            std::string err;
            SaveOptions opt;
            opt.jpegQuality = reihe.qualitaet;
            ASSERT_TRUE(SaveImageFile(p, AlsBild(f), err, opt)) << err;
            files.push_back(p.string());
            TIEBitmap decodiert;
            ASSERT_TRUE(LoadImageFile(p, decodiert, err)) << err;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* s = decodiert.ScanLine(y) + 3 * x;
                    int& m = minimum[static_cast<size_t>(y) * w + x];
                    m = std::min({m, int{s[0]}, int{s[1]}, int{s[2]}});
                }
        }
        auto innen = [&](int x, int y) { return std::hypot(x - cx, y - cy) < radius - 25; };
        // The blown part decodes near white; from JPEG not all of it to 255.
        int innenTiefst = 255, innenVoll = 0, innenAnzahl = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (innen(x, y)) {
                    const int m = minimum[static_cast<size_t>(y) * w + x];
                    innenTiefst = std::min(innenTiefst, m);
                    innenVoll += m == 255;
                    ++innenAnzahl;
                }
        std::printf("%s: blown part decodes to %d .. 255, %d of %d pixels 255 in every frame\n",
                    reihe.name, innenTiefst, innenVoll, innenAnzahl);
        ASSERT_GE(innenTiefst, 240);
        if (reihe.qualitaet) {
            ASSERT_LT(innenVoll, innenAnzahl);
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
            int tiefst = 255;
            double summe = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (innen(x, y))
                        for (int k = 0; k < 3; ++k) {
                            tiefst = std::min(tiefst, int{b.ScanLine(y)[3 * x + k]});
                            summe += b.ScanLine(y)[3 * x + k];
                        }
            std::printf("%s %s: blown part darkest %d, mean %.2f\n", reihe.name, name, tiefst,
                        summe / (3.0 * innenAnzahl));
            EXPECT_GE(tiefst, reihe.innenMin) << name;
        }

        // The rework from the project files, at the sliders' defaults, with and without the
        // highlight map.
        const fs::path wf = dir / "brivel" / "workingfiles";
        auto komponiert = [&] {
            TReworkKern k;
            k.VorbereitenP1();
            k.DateiBasis = (wf / "Pyramid_MapMittel148P1.tif").string();
            for (int i = 0; i < 7; ++i)
                k.DateiBand[i] = (wf / ("PyramidSUDiff" + std::to_string(i) + "P1.tif")).string();
            const auto o = k.Oeffnen();
            EXPECT_TRUE(o.ok) << o.fehler;
            return k.Komponiere(ReworkRegler{});
        };
        const TIEBitmap gehoben = komponiert();
        std::error_code ec;
        fs::rename(wf / "Pyramid_LichterP1.tif", wf / "weg.tif", ec);
        EXPECT_FALSE(ec) << ec.message();
        const TIEBitmap roh = komponiert();
        ASSERT_EQ(gehoben.Width(), w);
        ASSERT_EQ(roh.Width(), w);
        int reworkTiefst = 65535, nichtWeiss = 0, anders = 0, dunkler = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int m = minimum[static_cast<size_t>(y) * w + x];
                for (int k = 0; k < 3; ++k) {
                    const int g = gehoben.Row<uint16_t>(y)[3 * x + k];
                    const int r = roh.Row<uint16_t>(y)[3 * x + k];
                    if (innen(x, y)) reworkTiefst = std::min(reworkTiefst, g);
                    if (m >= 247) nichtWeiss += g != 65535;
                    if (m <= 235) anders += g != r;
                    dunkler += g < r;
                }
            }
        std::printf("%s rework: blown part darkest %d of 65535\n", reihe.name, reworkTiefst);
        EXPECT_EQ(nichtWeiss, 0);  // blown in every frame: white, as in the stack's results
        EXPECT_EQ(anders, 0);      // below the band: unchanged
        EXPECT_EQ(dunkler, 0);
    }
}
