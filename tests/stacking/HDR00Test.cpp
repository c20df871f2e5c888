/*
 * Builds a synthetic scene whose log radiance runs over three decades, writes five exposures of it
 * two stops apart in shuffled order, and checks what HDR00 writes under brivel. A result counts as
 * good when its worst rank correlation with the radiance, taken per half decade, beats every
 * single exposure. Further tests check that damaged or wrong-sized inputs change no result pixel,
 * that refused or cancelled runs write nothing, and that each failed background save is logged.
 * HDRPaare is checked on hand-made rows and against a serial version of its pair rule.
 */
#include "stacking/HDR00.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "SerienStackTestHilfen.h"
#include "imaging/io/DateiAtomar.h"

using namespace serien_test;

namespace {

constexpr int W = 96, H = 80;
// Ergebnisse returns one image per prefix in this order, so r[0] is the A1 result and r[3] the A0
// result.
const char* const kPraefixe[] = {"HDR_A1_", "HDR_A2_", "HDR_A3_", "HDR_A0_", "HDR_Line_"};

// log10 of the scene's radiance: a diagonal ramp over three decades plus 4 x 4 texture.
std::vector<double> LogRadianz() {
    // A fixed seed gives the same texture, and so the same exposure files, on every run.
    std::mt19937 rng(11);
    std::vector<double> tex((W / 4 + 1) * (H / 4 + 1));
    // Each texture value lies in -0.125 to 0.1225 decades, because (0..99 - 50) / 400.
    for (auto& t : tex) t = (static_cast<int>(rng() % 100) - 50) / 400.0;
    std::vector<double> u(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            u[y * W + x] = 3.0 * (x + y) / (W + H - 2) + tex[(y / 4) * (W / 4 + 1) + x / 4];
    return u;
}

// Exposure k (two stops apart): 8 bit, clipped at both ends.
TIEBitmap Belichtung(const std::vector<double>& u, int k) {
    TIEBitmap b(W, H, ie24RGB);
    // Each step of k multiplies t by 4, which is two stops: k = 0 gives 0.2, and k = 4 gives 51.2.
    // For u = 1 and k = 2, R = 10 * 3.2 = 32, G = 25.6 rounds to 26, and B = 19.2 rounds to 19.
    const double t = 0.2 * std::pow(4.0, k);
    const double farbe[3] = {0.6, 0.8, 1.0};  // B, G, R in memory
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                b.ScanLine(y)[3 * x + c] = static_cast<uint8_t>(
                    std::clamp(std::lround(std::pow(10.0, u[y * W + x]) * t * farbe[c]), 0L, 255L));
    return b;
}

// Gives 0-based ranks, with tied values sharing the mean of their positions. For {5, 3, 5} the 3
// gets rank 0 and both 5s get (1 + 2) / 2 = 1.5.
std::vector<double> Raenge(const std::vector<double>& v) {
    std::vector<int> i(v.size());
    std::iota(i.begin(), i.end(), 0);
    std::sort(i.begin(), i.end(), [&](int a, int b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (size_t a = 0; a < i.size();) {
        size_t b = a;
        while (b + 1 < i.size() && v[i[b + 1]] == v[i[a]]) ++b;
        for (size_t k = a; k <= b; ++k) r[i[k]] = (a + b) / 2.0;
        a = b + 1;
    }
    return r;
}

// This is Pearson's correlation on the ranks. The mean rank is (n - 1) / 2 because averaged ties
// keep the rank sum at n(n - 1) / 2. It returns 0 when either side is constant, for example a band
// clipped to one value, and also for an empty band.
double Spearman(const std::vector<double>& x, const std::vector<double>& y) {
    const std::vector<double> a = Raenge(x), b = Raenge(y);
    const double m = (a.size() - 1) / 2.0;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - m) * (b[i] - m);
        saa += (a[i] - m) * (a[i] - m);
        sbb += (b[i] - m) * (b[i] - m);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

// How well an image's luminance follows the true radiance: the rank correlation inside each
// half decade of radiance, the worst one counting (a clipped end ranks nothing).
double Rangkorrelation(const TIEBitmap& bild, const std::vector<double>& u) {
    TIEBitmap g;
    g.Assign(bild);
    // Converting to 8-bit gray leaves one luminance value per pixel to rank.
    g.SetPixelFormat(ie8g);
    double schlechteste = 1.0;
    // The six bands cover u in [0, 3). Pixels that the texture pushes below 0 or up to 3 fall in
    // no band.
    for (int d = 0; d < 6; ++d) {
        std::vector<double> l, r;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (u[y * W + x] >= d / 2.0 && u[y * W + x] < (d + 1) / 2.0) {
                    l.push_back(g.ScanLine(y)[x]);
                    r.push_back(u[y * W + x]);
                }
        // Taking the minimum lets a single clipped band, which scores near 0, decide the whole
        // score.
        schlechteste = std::min(schlechteste, Spearman(l, r));
    }
    return schlechteste;
}

class HDR00Test : public SerienTest {
protected:
    void SetUp() override {
        SerienTest::SetUp();
        u = LogRadianz();
        for (int k : {3, 0, 4, 1, 2}) {  // shuffled
            const std::string name = "e" + std::to_string(k) + ".png";
            Schreiben(dir / name, Belichtung(u, k));
            files.push_back(pfad(name));
        }
    }
    // The result of each prefix; fails when a prefix has not exactly one file.
    std::vector<TIEBitmap> Ergebnisse() {
        std::vector<TIEBitmap> r;
        for (const char* p : kPraefixe) {
            std::vector<fs::path> treffer;
            for (const auto& e : fs::directory_iterator(dir / "brivel"))
                if (e.path().filename().string().rfind(p, 0) == 0) treffer.push_back(e.path());
            // EXPECT rather than ASSERT: a prefix with no match yields an empty bitmap and the
            // other prefixes are still loaded.
            EXPECT_EQ(treffer.size(), 1u) << p;
            r.push_back(treffer.empty() ? TIEBitmap() : Laden(treffer[0]));
        }
        return r;
    }
    size_t Anzahl() {
        size_t n = 0;
        if (fs::exists(dir / "brivel"))
            for (const auto& e : fs::directory_iterator(dir / "brivel")) n += e.is_regular_file();
        return n;
    }

    std::vector<double> u;
    std::vector<std::string> files;
};

TEST_F(HDR00Test, FollowsTheRadianceBetterThanEveryExposure) {
    ASSERT_TRUE(HDR00(files, dir.path().string() + "/", 49, 100, 1.0f, false));
    const std::vector<TIEBitmap> r = Ergebnisse();
    for (const TIEBitmap& b : r) {
        EXPECT_EQ(b.PixelFormat(), ie24RGB);
        EXPECT_EQ(b.Width(), W);
    }
    double besteEinzelne = -1;
    for (int k = 0; k < 5; ++k)
        besteEinzelne = std::max(besteEinzelne, Rangkorrelation(Belichtung(u, k), u));
    // A single exposure can follow the radiance only where it is neither clipped nor flat, so it
    // cannot win in every band.
    EXPECT_GT(Rangkorrelation(r[0], u), besteEinzelne);  // A1
    EXPECT_GT(Rangkorrelation(r[3], u), besteEinzelne);  // A0
    EXPECT_TRUE(fs::exists(dir / "brivel" / "HDRproject" / "log.rtf"));
    EXPECT_EQ(gb_LogDatei, nullptr);
}

TEST_F(HDR00Test, SkippedFilesChangeNoResultPixel) {
    ASSERT_TRUE(HDR00(files, dir.path().string(), 49, 100, 1.0f, false));
    const std::vector<TIEBitmap> vorher = Ergebnisse();
    fs::remove_all(dir / "brivel");
    { std::ofstream(dir / "broken.png") << "broken"; }
    Schreiben(dir / "klein.png", Szene(W - 2, H, 3));
    std::vector<std::string> mehr = files;
    // The broken file and the narrower file are put between good ones. The run reports false, yet
    // every result must match the earlier run pixel for pixel.
    mehr.insert(mehr.begin() + 2, pfad("broken.png"));
    mehr.insert(mehr.begin() + 4, pfad("klein.png"));
    EXPECT_FALSE(HDR00(mehr, dir.path().string(), 49, 100, 1.0f, false));
    const std::vector<TIEBitmap> nachher = Ergebnisse();
    for (size_t i = 0; i < vorher.size(); ++i) EXPECT_TRUE(Gleich(vorher[i], nachher[i])) << i;
    EXPECT_NE(log().find(pfad("broken.png") + ": Loading error"), std::string::npos);
    EXPECT_NE(log().find(pfad("klein.png") + ": Image sizes differs"), std::string::npos);
}

TEST_F(HDR00Test, RunsThatWriteNothing) {
    // Twelve entries exceed the limit of 11, so the run stops at a message box before creating
    // brivel.
    std::vector<std::string> zwoelf(12, files[0]);
    EXPECT_FALSE(HDR00(zwoelf, dir.path().string(), 49, 100, 1.0f, false));
    ASSERT_EQ(host.meldungen.size(), 1u);
    EXPECT_EQ(host.meldungen[0].text, "A maximum of 11 images ist possible");
    EXPECT_FALSE(fs::exists(dir / "brivel"));

    // A single file is refused with a second message box and no output.
    EXPECT_FALSE(HDR00({files[0]}, dir.path().string(), 49, 100, 1.0f, false));
    EXPECT_EQ(host.meldungen.size(), 2u);
    EXPECT_EQ(Anzahl(), 0u);

    // Esc while the third image is read.
    host.beimPumpen = [&](int) {
        // files[2] is e4.png, the third entry in list order; setting the flag here simulates Esc
        // at that point.
        if (host.nameLinks == files[2]) flagb_abbruch = true;
    };
    EXPECT_FALSE(HDR00(files, dir.path().string(), 49, 100, 1.0f, false));
    EXPECT_EQ(Anzahl(), 0u);
    // Even a cancelled run writes its closing duration line and closes the log file.
    EXPECT_NE(log().find("HDR stack done;  duration: "), std::string::npos);
    EXPECT_EQ(gb_LogDatei, nullptr);
}

// Writes run in the background: each failure still gets its own line and the run goes on.
TEST_F(HDR00Test, EveryFailedWriteIsLogged) {
    // Every save fails before it is put in place.
    SetDateiVorUmbenennenHook([](const fs::path&) { return false; });
    const bool r = HDR00(files, dir.path().string(), 49, 100, 1.0f, false);
    SetDateiVorUmbenennenHook(nullptr);
    EXPECT_FALSE(r);
    const std::string l = log(), zeile = "Error writing image " + pfad("brivel");
    size_t zeilen = 0;
    // Searching again from p + 1 counts each occurrence of the line once.
    for (size_t p = l.find(zeile); p != std::string::npos; p = l.find(zeile, p + 1)) ++zeilen;
    // One line for each failed save, with all five in bold.
    EXPECT_EQ(zeilen, 5u);
    for (const auto& r : ProtokollRichEd().Runs()) {
        if (r.text.find(zeile) != std::string::npos) {
            EXPECT_TRUE(r.styles & fsBold);
        }
    }
    EXPECT_EQ(gb_LogDatei, nullptr);
}

// Pair rule on single-pixel rows: luminances per image (already sorted dark to bright).
TEST(HDRPaareTest, LastRisingPairWinsAndIsCarriedAcrossRowEnds) {
    struct Fall {
        const char* name;
        std::vector<std::vector<int>> lum;  // [image][pixel], image 3 x 2 pixels
        std::vector<uint8_t> paare;
    };
    const Fall faelle[] = {
        {"all rising: the last pair",
         {{10, 10, 10, 10, 10, 10}, {20, 20, 20, 20, 20, 20}, {30, 30, 30, 30, 30, 30}},
         {1, 1, 1, 1, 1, 1}},
        {"equal counts as rising",
         {{10, 50, 10, 10, 10, 10}, {10, 40, 20, 20, 20, 20}, {5, 40, 9, 9, 9, 9}},
         {0, 1, 0, 0, 0, 0}},
        {"no pair at the first pixel: (0, 1); then carried over the row end",
         {{90, 90, 10, 90, 90, 90}, {50, 50, 60, 50, 50, 50}, {20, 20, 5, 20, 20, 20}},
         {0, 0, 0, 0, 0, 0}},
        {"carried from the end of row 0 into row 1",
         {{90, 10, 90, 90, 90, 90}, {50, 30, 50, 50, 50, 50}, {20, 80, 20, 20, 20, 20}},
         {0, 1, 1, 1, 1, 1}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        std::vector<TIEBitmap> b;
        for (const auto& l : f.lum) {
            // In a 3 x 2 image pixel i sits at row i / 3 and column i % 3, and all three channels
            // get its luminance.
            b.emplace_back(3, 2, ie24RGB);
            for (int i = 0; i < 6; ++i)
                std::fill_n(b.back().ScanLine(i / 3) + 3 * (i % 3), 3, static_cast<uint8_t>(l[i]));
        }
        // Case two traced: pixel 0 (10, 10, 5) rises only at pair 0, giving 0; pixel 1 (50, 40,
        // 40) rises only at pair 1, because equal counts, giving 1.
        EXPECT_EQ(HDRPaare({&b[0], &b[1], &b[2]}), f.paare);
    }
}

// The parallel scan against the plain serial scan, on rows that fall everywhere (the pair is
// carried through whole rows, the first ones included) mixed with random rows.
TEST(HDRPaareTest, ParallelScanEqualsTheSerialScan) {
    const int w = 23, h = 211, n = 5;
    std::mt19937 rng(5);
    std::vector<TIEBitmap> b;
    for (int j = 0; j < n; ++j) b.emplace_back(w, h, ie24RGB);
    for (int y = 0; y < h; ++y) {
        // Falling rows hold 200, 160, ..., 40 in images 0..4, so no pair rises. Rows 0..2 then
        // keep the starting 0, and later falling rows keep the pair from the row above.
        const bool faellt = y < 3 || y % 7 == 0 || y % 7 == 1;
        for (int x = 0; x < w; ++x)
            for (int j = 0; j < n; ++j)
                std::fill_n(b[j].ScanLine(y) + 3 * x, 3,
                            static_cast<uint8_t>(faellt ? 200 - 40 * j : rng() % 256));
    }
    std::vector<uint8_t> seriell;
    // j0 is shared across pixels and rows, so a pixel with no rising pair inherits its
    // predecessor's value.
    int j0 = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (int j = 0; j + 1 < n; ++j)
                if (b[j + 1].ScanLine(y)[3 * x] >= b[j].ScanLine(y)[3 * x]) j0 = j;
            seriell.push_back(static_cast<uint8_t>(j0));
        }
    EXPECT_EQ(HDRPaare({&b[0], &b[1], &b[2], &b[3], &b[4]}), seriell);
}

}  // namespace
