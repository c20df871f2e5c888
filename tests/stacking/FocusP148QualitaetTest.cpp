// How close the pyramid stack comes to the sharp truth of a synthetic focus series, beside
// the inputs and the simple stack.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "P1Testreihe.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/P1Lichter.h"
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

// Frame i of a series with a white disc of `radius` at (cx, cy) on the texture, its edge
// blurred by 1 + 1.5 i; rauschen() is added to every sample.
template <class Rauschen>
Ebenen Scheibe(const Ebenen& textur, int i, double cx, double cy, double radius,
               Rauschen&& rauschen) {
    const double sigma = 1.0 + 1.5 * i;
    Ebenen f = textur;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            const double a = 0.5 * std::erfc((r - radius) / (std::sqrt(2.0) * sigma));
            for (int k = 0; k < 3; ++k)
                f.at(k, x, y) = a * 255 + (1 - a) * f.at(k, x, y) + rauschen();
        }
    return f;
}

// The P1 result name ("EMA", "EMB", "EMC") of a run in dir.
TIEBitmap P1Ergebnis(const fs::path& dir, const char* name) {
    TIEBitmap b;
    std::string err;
    EXPECT_TRUE(LoadImageFile(dir / "brivel" / (std::string("Pyramid") + name + ".TIF"), b, err))
        << err;
    return b;
}

// Saves bild as p (a JPEG of quality qualitaet, else by p's extension), adds it to files and
// takes the darkest channel of each decoded pixel into minimum (w x h, row by row).
void SpeichernUndMinimum(const fs::path& p, const TIEBitmap& bild, int qualitaet,
                         std::vector<std::string>& files, std::vector<int>& minimum) {
    std::string err;
    SaveOptions opt;
    opt.jpegQuality = qualitaet;
    ASSERT_TRUE(SaveImageFile(p, bild, err, opt)) << err;
    files.push_back(p.string());
    TIEBitmap decodiert;
    ASSERT_TRUE(LoadImageFile(p, decodiert, err)) << err;
    const int w = decodiert.Width();
    for (int y = 0; y < decodiert.Height(); ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = decodiert.ScanLine(y) + 3 * x;
            int& m = minimum[static_cast<size_t>(y) * w + x];
            m = std::min({m, int{s[0]}, int{s[1]}, int{s[2]}});
        }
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
// blown part comes out even and at least at the level every frame shows it in every final result
// and in the rework's composition, and the rework lifts exactly the pixels the stack lifts.
TEST(FocusP148Qualitaet, ABlownHighlightOfDecodedFramesComesOutAtItsOwnLevel) {
    constexpr int w = 480, h = 360, n = 5;
    constexpr double cx = 240, cy = 180, radius = 100;
    const Ebenen textur = Textur(w, h, 5);
    struct Reihe {
        const char* name;
        int qualitaet;    // JPEG quality; 0: PNG
        double rauschen;  // sigma of the noise, in levels of 255
        int innenMin;     // bound for the darkest sample of the blown part in EMA .. EMC
    };
    for (const Reihe reihe : {Reihe{"png", 0, 0.0, 255}, Reihe{"jpeg 92", 92, 0.0, 253},
                              Reihe{"noisy jpeg 95", 95, 2.5, 248}}) {
        SCOPED_TRACE(reihe.name);
        brivel_test::TempDir dir;
        std::vector<std::string> files;
        std::mt19937 rng(7);
        std::normal_distribution<double> rauschen(0.0, std::max(reihe.rauschen, 1e-9));
        // Per pixel the darkest decoded sample over the frames.
        std::vector<int> minimum(static_cast<size_t>(w) * h, 255);
        for (int i = 0; i < n; ++i) {
            const Ebenen f = Scheibe(textur, i, cx, cy, radius,
                                     [&] { return reihe.rauschen > 0 ? rauschen(rng) : 0.0; });
            const fs::path p =
                dir / ("f" + std::to_string(i) + (reihe.qualitaet ? ".jpg" : ".png"));
            ASSERT_NO_FATAL_FAILURE(
                SpeichernUndMinimum(p, AlsBild(f), reihe.qualitaet, files, minimum));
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
            const TIEBitmap b = P1Ergebnis(dir.path(), name);
            ASSERT_FALSE(b.IsEmpty()) << name;
            int tiefst = 255, unterKarte = 0;
            double summe = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int m = minimum[static_cast<size_t>(y) * w + x];
                    for (int k = 0; k < 3; ++k) {
                        const int v = b.ScanLine(y)[3 * x + k];
                        if (m >= 247) unterKarte += v < m;
                        if (innen(x, y)) {
                            tiefst = std::min(tiefst, v);
                            summe += v;
                        }
                    }
                }
            std::printf("%s %s: blown part darkest %d, mean %.2f\n", reihe.name, name, tiefst,
                        summe / (3.0 * innenAnzahl));
            EXPECT_GE(tiefst, reihe.innenMin) << name;
            // Blown in every frame: never darker than every frame shows it.
            EXPECT_EQ(unterKarte, 0) << name;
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
        int reworkTiefst = 65535, unterKarte = 0, anders = 0, dunkler = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int m = minimum[static_cast<size_t>(y) * w + x];
                for (int k = 0; k < 3; ++k) {
                    const int g = gehoben.Row<uint16_t>(y)[3 * x + k];
                    const int r = roh.Row<uint16_t>(y)[3 * x + k];
                    if (innen(x, y)) reworkTiefst = std::min(reworkTiefst, g);
                    if (m >= 247) unterKarte += g < 257 * m;
                    if (m <= 235) anders += g != r;
                    dunkler += g < r;
                }
            }
        std::printf("%s rework: blown part darkest %d of 65535\n", reihe.name, reworkTiefst);
        EXPECT_EQ(unterKarte, 0);  // blown in every frame: at least its level, as in the results
        EXPECT_EQ(anders, 0);      // below the band: unchanged
        EXPECT_EQ(dunkler, 0);
    }
}

// A bright texture that no frame clips (238 .. 254 of 255), sharp in one frame of six and
// blurred in the others, in 8 and in 16 bits: the final results keep the sharp frame's level
// and do not turn its highlights white.
TEST(FocusP148Qualitaet, ABrightUnclippedTextureKeepsItsLevel) {
    constexpr int w = 240, h = 180, n = 6, scharf = 2, rand = 8;
    // Soft grey blocks with a slight tint, stretched to 238 .. 254: the darkest channel
    // follows the texture.
    Ebenen textur = Gauss(Textur(w, h, 17), 2.0);
    const auto [tief, hoch] = std::minmax_element(textur.c[0].begin(), textur.c[0].end());
    const double t0 = *tief, t1 = *hoch;
    for (size_t i = 0; i < textur.c[0].size(); ++i) {
        const double grau = 238.0 + (textur.c[0][i] - t0) * 16.0 / (t1 - t0);
        for (int k = 0; k < 3; ++k) textur.c[k][i] = grau + (textur.c[k][i] - 128.0) / 200.0;
    }
    struct Tiefe {
        const char* name;
        bool sechzehn;
    };
    for (const Tiefe tiefe : {Tiefe{"8-bit png", false}, Tiefe{"16-bit tiff", true}}) {
        SCOPED_TRACE(tiefe.name);
        const int voll = tiefe.sechzehn ? 65535 : 255;
        const double stufe = tiefe.sechzehn ? 257.0 : 1.0;  // one level of 255
        auto bild = [&](const Ebenen& e) {
            if (!tiefe.sechzehn) return AlsBild(e);
            TIEBitmap b(e.w, e.h, ie48RGB);
            for (int y = 0; y < e.h; ++y)
                for (int x = 0; x < e.w; ++x)
                    for (int k = 0; k < 3; ++k)
                        b.Row<uint16_t>(y)[3 * x + k] =
                            static_cast<uint16_t>(std::lround(e.at(k, x, y) * 257.0));
            return b;
        };
        // Mean (in levels of 255) and share of full-scale samples inside the border.
        auto messen = [&](const TIEBitmap& b) {
            TIEBitmap t;
            t.Assign(b);
            t.SetPixelFormat(tiefe.sechzehn ? ie48RGB : ie24RGB);
            double summe = 0, anzahl = 0, anVoll = 0;
            for (int y = rand; y < h - rand; ++y)
                for (int k = 3 * rand; k < 3 * (w - rand); ++k) {
                    const int v =
                        tiefe.sechzehn ? int{t.Row<uint16_t>(y)[k]} : int{t.ScanLine(y)[k]};
                    summe += v / stufe;
                    anVoll += v == voll;
                    anzahl += 1;
                }
            return std::pair<double, double>{summe / anzahl, 100.0 * anVoll / anzahl};
        };

        brivel_test::TempDir dir;
        std::vector<std::string> files;
        TIEBitmap scharfesBild;
        for (int i = 0; i < n; ++i) {
            const TIEBitmap b = bild(Gauss(textur, 1.2 * std::abs(i - scharf)));
            if (i == scharf) scharfesBild.Assign(b);
            const fs::path p = dir / ("f" + std::to_string(i) + (tiefe.sechzehn ? ".tif" : ".png"));
            std::string err;
            ASSERT_TRUE(SaveImageFile(p, b, err)) << err;
            files.push_back(p.string());
        }
        HeadlessHost host;
        setBrivelHost(&host);
        StackParameter(40);
        gflag_16BitRGB = tiefe.sechzehn;
        ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
        setBrivelHost(nullptr);
        gflag_16BitRGB = false;

        const auto [scharfMittel, scharfVoll] = messen(scharfesBild);
        std::printf("%s: sharp frame mean %.2f, %.2f %% at full scale\n", tiefe.name, scharfMittel,
                    scharfVoll);
        // EMB and EMC clip a fifth of this texture by their own detail gain before any lift
        // (17 .. 19 %); a lift toward white took every result to a quarter to three fifths.
        const std::pair<const char*, double> ergebnisse[] = {
            {"EMA", 5.0}, {"EMB", 25.0}, {"EMC", 25.0}};
        for (const auto& [name, vollMax] : ergebnisse) {
            const TIEBitmap b = P1Ergebnis(dir.path(), name);
            ASSERT_FALSE(b.IsEmpty()) << name;
            const auto [mittel, anVoll] = messen(b);
            std::printf("%s %s: mean %.2f, %.2f %% at full scale\n", tiefe.name, name, mittel,
                        anVoll);
            // Not brighter than the sharp frame; without the lift the results lie 40 .. 55
            // levels below it.
            EXPECT_LE(mittel, scharfMittel + 0.5) << name;
            EXPECT_GE(mittel, scharfMittel - 10.0) << name;
            EXPECT_LE(anVoll, vollMax) << name;
        }
    }
}

// After a run with alignment on a series with a blown part, the right view shows what the
// files show there: the part at the level every aligned frame has, not a grey hole.
TEST(FocusP148Qualitaet, AfterARunWithAlignmentTheViewShowsTheBlownPartLifted) {
    constexpr int w = 320, h = 240, n = 5, dx = 4, dy = -3;
    const Ebenen textur = Textur(w, h, 9);
    brivel_test::TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        Ebenen f = Scheibe(textur, i, 160, 120, 60, [] { return 0.0; });
        if (i == 2) {  // moved: the alignment shifts it back and resamples it
            const Ebenen g = f;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < 3; ++k)
                        f.at(k, x, y) =
                            g.at(k, std::clamp(x - dx, 0, w - 1), std::clamp(y - dy, 0, h - 1));
        }
        const fs::path p = dir / ("f" + std::to_string(i) + ".jpg");
        std::string err;
        SaveOptions opt;
        opt.jpegQuality = 92;
        ASSERT_TRUE(SaveImageFile(p, AlsBild(f), err, opt)) << err;
        files.push_back(p.string());
    }
    HeadlessHost host;
    setBrivelHost(&host);
    StackParameter(40);
    gflag_StackScaleSE = gflag_StackShiftSI = true;
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
    setBrivelHost(nullptr);
    gflag_StackScaleSE = gflag_StackShiftSI = false;

    TIEBitmap karte, ansicht;
    std::string err;
    ASSERT_TRUE(
        LoadImageFile(dir / "brivel" / "workingfiles" / "Pyramid_LichterP1.tif", karte, err))
        << err;
    ansicht.Assign(host.rechts.IEBitmap());
    ASSERT_EQ(ansicht.PixelFormat(), ie24RGB);
    ASSERT_EQ(ansicht.Width(), w);
    ASSERT_EQ(karte.Width(), w);
    int blown = 0, tiefst = 255, unterKarte = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t m = karte.Row<uint16_t>(y)[x];
            if (m < P1Lichter::kBandEnde) continue;
            ++blown;
            for (int k = 3 * x; k < 3 * x + 3; ++k) {
                const int v = ansicht.ScanLine(y)[k];
                tiefst = std::min(tiefst, v);
                unterKarte += v < (m >> 8);
            }
        }
    std::printf("view: %d blown pixels, darkest %d\n", blown, tiefst);
    ASSERT_GT(blown, 5000);
    EXPECT_EQ(unterKarte, 0);
}

// While the run goes through the frames, each preview in the right view shows a part blown in
// every frame seen so far at the level those frames show there, not as a grey hole.
TEST(FocusP148Qualitaet, WhileItRunsThePreviewShowsTheBlownPartLifted) {
    constexpr int w = 240, h = 180, n = 5;
    const Ebenen textur = Textur(w, h, 5);
    brivel_test::TempDir dir;
    std::vector<std::string> files;
    // Per frame: the darkest decoded sample per pixel over the frames up to it.
    std::vector<std::vector<int>> bisher;
    std::vector<int> minimum(static_cast<size_t>(w) * h, 255);
    for (int i = 0; i < n; ++i) {
        const fs::path p = dir / ("f" + std::to_string(i) + ".jpg");
        ASSERT_NO_FATAL_FAILURE(SpeichernUndMinimum(
            p, AlsBild(Scheibe(textur, i, 120, 90, 50, [] { return 0.0; })), 92, files, minimum));
        bisher.push_back(minimum);
    }

    // Checks every preview the loop shows against the frames up to the one it shows.
    struct VorschauHost : HeadlessHost {
        std::function<void()> beiRechts;
        void repaintView(Ansicht a) override {
            if (a == Ansicht::Rechts) beiRechts();
        }
    } host;
    const std::string fortschritt = " Pyramid - processing image ";  // as the status label shows it
    int vorschauen = 0, blown = 0, unterKarte = 0, tiefst = 65535;
    host.beiRechts = [&] {
        const TIEBitmap& v = host.rechts.IEBitmap();
        if (host.infoLinks.rfind(fortschritt, 0) != 0 || v.PixelFormat() != ie48RGB) return;
        const int i = std::stoi(host.infoLinks.substr(fortschritt.size())) - 1;
        ASSERT_TRUE(i >= 0 && i < n);
        ASSERT_EQ(v.Width(), w);
        ++vorschauen;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int m = bisher[i][static_cast<size_t>(y) * w + x];
                if (m < 247) continue;
                ++blown;
                for (int k = 3 * x; k < 3 * x + 3; ++k) {
                    tiefst = std::min(tiefst, int{v.Row<uint16_t>(y)[k]});
                    unterKarte += v.Row<uint16_t>(y)[k] < 257 * m;
                }
            }
    };
    setBrivelHost(&host);
    StackParameter(40);
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
    setBrivelHost(nullptr);

    std::printf("%d previews, %d blown pixels in them, darkest %d of 65535\n", vorschauen, blown,
                tiefst);
    EXPECT_GE(vorschauen, n);
    ASSERT_GT(blown, n * 3000);
    EXPECT_EQ(unterKarte, 0);
}
