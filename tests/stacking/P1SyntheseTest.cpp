/*
 * Runs the whole P1 synthesis stage on a 40 x 30 fixture against a headless host and a temporary
 * project tree, then checks what it leaves behind: each file's name, depth and EXIF fields, the
 * log text, the progress meter and the view. Further cases block a target path with a directory,
 * cancel through the host's pump callback, lift highlights with a P1Lichter map, or plant symlinks
 * at target paths. Globals set in SetUp or by a test steer the stage. SetUp resets the run state
 * and TearDown unregisters the host and clears the cancel flag, so no case leaks into the next.
 */
#include "stacking/P1Synthese.h"

#include <cmath>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "focus/TFokusparaBild.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "stacking/P1Lichter.h"
#include "support/HeadlessHost.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// Every written image is checked against these sizes.
constexpr int W = 40, H = 30;

// A smooth colour gradient as the mean, and bands with a ripple of their own per level.
std::shared_ptr<TIEBitmap> Mittel() {
    auto b = std::make_shared<TIEBitmap>(W, H, ie48RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint16_t* p = b->Row<uint16_t>(y) + 3 * x;
            // R rises to 47000 across x, G to 44800 down y, and B spans 21300 to 41700, so no
            // channel wraps in 16 bits.
            p[0] = static_cast<uint16_t>(8000 + 1000 * x);
            p[1] = static_cast<uint16_t>(10000 + 1200 * y);
            p[2] = static_cast<uint16_t>(30000 + 300 * (x - y));
        }
    return b;
}

std::shared_ptr<TIEBitmap> Band(int level, int amplitude) {
    auto b = std::make_shared<TIEBitmap>(W, H, ie48RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                // Detail rides on 0x7FFF, which a band with amplitude 0 keeps flat. The divisor 1
                // + level stretches the ripple on coarser levels, and amplitude 3000 keeps samples
                // within 29767 to 35767.
                const double v = amplitude * std::sin((x + 2 * y + c) / (1.0 + level));
                b->Row<uint16_t>(y)[3 * x + c] = static_cast<uint16_t>(0x7FFF + std::lround(v));
            }
    return b;
}

// The log is read back as plain text from the rich-edit document, and ImLog looks for a substring
// anywhere in it.
std::string Log() { return RichEd0Dokument().PlainText(); }
bool ImLog(const std::string& s) { return Log().find(s) != std::string::npos; }

class P1SyntheseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host is registered before any run. Sharpness and structure 50 produce the suffix
        // Sh050St050 in every expected name, and denoise 20 lies below the smoothing range, so
        // band 0 is written as built.
        setBrivelHost(&host);
        brivel_test::LaufzustandZuruecksetzen();
        gb_StackSchaerfe = 50;
        gb_StackStruktur = 50;
        gb_StackRauschRed = 20;
        gb_Autor = "A. Author";
        gb_Copyright = "(c) Someone";
        // The stage writes into the working folder, so it has to exist before a run.
        fs::create_directories(arbeit());
    }
    void TearDown() override {
        // Cancel tests raise flagb_abbruch from the pump callback; clearing it here keeps it out
        // of the next case.
        setBrivelHost(nullptr);
        flagb_abbruch = false;
    }
    // Final images land in the project folder; maps and variants go in its working folder.
    fs::path projekt() const { return dir.path() / "brivel"; }
    fs::path arbeit() const { return projekt() / "workingfiles"; }

    // Runs the stage on the fixture; amplitude 0 gives bands without any detail.
    bool Laufen(int amplitude = 3000, std::shared_ptr<const P1Lichter> lichter = nullptr) {
        // A constant weight plane; it comes back as the float file Pyramid_nnXWP1.tif.
        auto gewicht = std::make_shared<TIEBitmap>(W, H, ie32f);
        gewicht->Fill(2.5);
        std::array<std::shared_ptr<TIEBitmap>, 7> baender;
        for (int l = 0; l < 7; ++l) baender[l] = Band(l, amplitude);
        P1SyntheseDaten d{host,     para,    fokus,   projekt(), arbeit(),
                          Mittel(), gewicht, baender, 90,        std::move(lichter)};
        // Keeps the band handed to the stage, so the denoise case can compare it with the written
        // map after the run.
        band0 = d.baender[0];
        return P1Synthese(d);
    }

    TIEBitmap Laden(const fs::path& p) {
        TIEBitmap b;
        std::string err;
        // A failed load only marks the case failed and returns an empty bitmap, so callers go on
        // to their own checks.
        EXPECT_TRUE(LoadImageFile(p, b, err)) << err;
        return b;
    }

    TempDir dir;
    HeadlessHost host;
    TparaBild para;
    TFokusparaBild fokus;
    std::shared_ptr<TIEBitmap> band0;
};

// The seven level maps and the S map. They are always 48-bit RGB and are written without EXIF
// fields.
const char* const kKarten[] = {
    "PyramidSUDiff0P1.tif", "PyramidSUDiff1P1.tif", "PyramidSUDiff2P1.tif", "PyramidSUDiff3P1.tif",
    "PyramidSUDiff4P1.tif", "PyramidSUDiff5P1.tif", "PyramidSUDiff6P1.tif", "PyramidSUDiffSP1.tif"};

}  // namespace

TEST_F(P1SyntheseTest, WritesEveryFileInItsDepthWithTheExifFields) {
    // Covers both output depths: only some files follow gflag_16BitRGB, and the rest are always
    // 48-bit RGB.
    for (bool tief16 : {false, true}) {
        SCOPED_TRACE(tief16);
        gflag_16BitRGB = tief16;
        // Each pass starts from an empty tree, so the file count below covers that pass alone.
        fs::remove_all(projekt());
        fs::create_directories(arbeit());
        ASSERT_TRUE(Laufen());
        const TIEPixelFormat wahl = tief16 ? ie48RGB : ie24RGB;
        struct Datei {
            fs::path pfad;
            TIEPixelFormat format;
            bool exif;
        };
        // EM13, EM15, EM16 and the mean map stay 48-bit, while EM19, EM21 and the three final
        // images follow the chosen depth. EM10, EM11 and EM20 leave no file, as the count proves.
        std::vector<Datei> dateien = {
            {arbeit() / "PyramidEM13_Sh050St050.TIF", ie48RGB, true},
            {arbeit() / "PyramidEM15_Sh050St050.TIF", ie48RGB, true},
            {arbeit() / "PyramidEM16_Sh050St050.TIF", ie48RGB, true},
            {arbeit() / "PyramidEM19_Sh050St050.TIF", wahl, true},
            {arbeit() / "PyramidEM21_Sh050St050.TIF", wahl, true},
            {arbeit() / "Pyramid_MapMittel148P1.tif", ie48RGB, true},
            {arbeit() / "Pyramid_nnXWP1.tif", ie32f, true},
            {projekt() / "PyramidEMA.TIF", wahl, true},
            {projekt() / "PyramidEMB.TIF", wahl, true},
            {projekt() / "PyramidEMC.TIF", wahl, true},
        };
        for (const char* k : kKarten) dateien.push_back({arbeit() / k, ie48RGB, false});
        for (const Datei& d : dateien) {
            SCOPED_TRACE(d.pfad.string());
            ImageFileInfo info;
            std::string err;
            ASSERT_TRUE(ReadImageInfo(d.pfad, info, err)) << err;
            EXPECT_EQ(info.pixelFormat, d.format);
            EXPECT_EQ(info.width, W);
            EXPECT_EQ(info.height, H);
            BildMetadaten md;
            ASSERT_TRUE(ReadMetadata(d.pfad, md, err)) << err;
            if (d.exif) {
                EXPECT_EQ(md.artist, "A. Author");
                EXPECT_EQ(md.xpAuthor, "A. Author");
                EXPECT_EQ(md.copyright, "(c) Someone");
                EXPECT_EQ(md.software, "\\brivel");
                // This is the EXIF date layout with the four-digit year first; the original date
                // must equal it.
                EXPECT_TRUE(
                    std::regex_match(md.dateTime, std::regex(R"(\d{4}:\d\d:\d\d \d\d:\d\d:\d\d)")))
                    << md.dateTime;
                EXPECT_EQ(md.dateTimeOriginal, md.dateTime);
            } else {
                EXPECT_TRUE(md.artist.empty());
            }
        }
        // Nothing else was written.
        int n = 0;
        // Any file beyond the list pushes this count past the expected size.
        for (const auto& e : fs::recursive_directory_iterator(projekt()))
            if (e.is_regular_file()) ++n;
        EXPECT_EQ(n, static_cast<int>(dateien.size()));
    }
    // The log gathers both passes. EMC is written yet never logged as saved, unlike EMB.
    EXPECT_TRUE(ImLog("Saved: " + (arbeit() / "PyramidEM13_Sh050St050.TIF").string()));
    EXPECT_TRUE(ImLog("Saved: " + (projekt() / "PyramidEMB.TIF").string()));
    EXPECT_FALSE(ImLog("Saved: " + (projekt() / "PyramidEMC.TIF").string()));
    EXPECT_TRUE(ImLog("All images were analyzed. Now we create the stacked image."));
    // The meter halves its way to 100 four times; the view shows the five-image mean.
    EXPECT_EQ(host.fortschritt, (std::vector<int>{95, 97, 98, 99, 95, 97, 98, 99}));
    EXPECT_EQ(host.rechts.IEBitmap().Width(), W);
}

TEST_F(P1SyntheseTest, DatesJoinTheNamesWithTheirOwnSeparators) {
    gflag_DateTimeFiles = true;
    ASSERT_TRUE(Laufen());
    int em = 0, ende = 0;
    for (const auto& e : fs::recursive_directory_iterator(projekt())) {
        const std::string n = e.path().filename().string();
        // Variants put a hyphen before the two eight-digit date groups and keep their settings
        // suffix. Final images use an underscore and no suffix, and the weight plane keeps its
        // plain name.
        if (std::regex_match(n, std::regex(R"(PyramidEM1[3569]-\d{8}_\d{8}_Sh050St050\.TIF)")) ||
            std::regex_match(n, std::regex(R"(PyramidEM21-\d{8}_\d{8}_Sh050St050\.TIF)")))
            ++em;
        if (std::regex_match(n, std::regex(R"(PyramidEM[ABC]_\d{8}_\d{8}\.TIF)"))) ++ende;
    }
    EXPECT_EQ(em, 5);
    EXPECT_EQ(ende, 3);
    EXPECT_TRUE(fs::exists(arbeit() / "Pyramid_nnXWP1.tif"));
}

TEST_F(P1SyntheseTest, DenoiseSmoothsBandZeroBeforeItIsWritten) {
    // 35 is the last denoise value without smoothing and 36 the first with a kernel. Equality
    // against both the fresh band and the handed-over one must hold only at 35.
    for (int d : {35, 36}) {
        gb_StackRauschRed = d;
        const std::shared_ptr<TIEBitmap> vorher = Band(0, 3000);
        ASSERT_TRUE(Laufen());
        const TIEBitmap datei = Laden(arbeit() / "PyramidSUDiff0P1.tif");
        bool gleich = true;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 3 * W; ++x)
                gleich = gleich && datei.Row<uint16_t>(y)[x] == vorher->Row<uint16_t>(y)[x] &&
                         band0->Row<uint16_t>(y)[x] == datei.Row<uint16_t>(y)[x];
        EXPECT_EQ(gleich, d == 35) << d;
    }
}

TEST_F(P1SyntheseTest, BandsWithoutSpreadGiveFiniteResults) {
    // Amplitude 0 leaves every band flat at 0x7FFF, so the detail sum has no spread. The stage
    // still succeeds and writes the final images.
    ASSERT_TRUE(Laufen(0));
    EXPECT_TRUE(ImLog("The detail sum has no spread"));
    // No detail reaches the variants on the reduced mean: EM13 is that mean itself.
    const TIEBitmap em13 = Laden(arbeit() / "PyramidEM13_Sh050St050.TIF");
    const TIEBitmap r = Laden(arbeit() / "Pyramid_MapMittel148P1.tif");
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 3 * W; ++x)
            ASSERT_EQ(em13.Row<uint16_t>(y)[x], r.Row<uint16_t>(y)[x]) << x << " " << y;
    EXPECT_TRUE(fs::exists(projekt() / "PyramidEMC.TIF"));
}

TEST_F(P1SyntheseTest, AFolderInEM13sPlaceSkipsTheOtherVariantsOnly) {
    // A directory at EM13's path makes its write fail. The stage returns false and writes no later
    // variant, yet the mean map, the weight plane and the final images still appear.
    fs::create_directories(arbeit() / "PyramidEM13_Sh050St050.TIF");
    EXPECT_FALSE(Laufen());
    EXPECT_TRUE(ImLog("Error writing image PyramidEM13_Sh050St050.TIF to disk"));
    for (const char* n : {"EM15", "EM16", "EM19", "EM21"})
        EXPECT_FALSE(fs::exists(arbeit() / (std::string("Pyramid") + n + "_Sh050St050.TIF"))) << n;
    EXPECT_TRUE(fs::exists(arbeit() / "Pyramid_MapMittel148P1.tif"));
    EXPECT_TRUE(fs::exists(arbeit() / "Pyramid_nnXWP1.tif"));
    for (const char* n : {"EMA", "EMB", "EMC"})
        EXPECT_TRUE(fs::exists(projekt() / (std::string("Pyramid") + n + ".TIF"))) << n;
}

TEST_F(P1SyntheseTest, AFailedMapWriteIsReportedAndClearsSuccess) {
    // A blocked level map fails the stage but leaves the other maps and the final images in place.
    fs::create_directories(arbeit() / "PyramidSUDiff4P1.tif");
    EXPECT_FALSE(Laufen());
    const std::string log = Log();
    EXPECT_NE(log.find("Error writing image PyramidSUDiff4P1.tif to disk"), std::string::npos);
    for (const char* k : kKarten)
        if (std::string(k) != "PyramidSUDiff4P1.tif") {
            EXPECT_TRUE(fs::exists(arbeit() / k)) << k;
        }
    EXPECT_TRUE(fs::exists(projekt() / "PyramidEMC.TIF"));
}

TEST_F(P1SyntheseTest, CancelStopsTheWrites) {
    // The first pump follows the preview; the stage stops at its next check.
    host.beimPumpen = [](int) { flagb_abbruch = true; };
    EXPECT_TRUE(Laufen());
    for (const auto& e : fs::recursive_directory_iterator(projekt())) {
        if (!e.is_regular_file()) continue;
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n.rfind("PyramidSUDiff", 0) == 0) << n;
        EXPECT_EQ(n.find("SUDiff0"), std::string::npos) << n;
    }
    EXPECT_TRUE(fs::exists(arbeit() / "PyramidSUDiff6P1.tif"));
}

TEST_F(P1SyntheseTest, CancelAfterTheMeansWritesNoFurtherVariantNorFinalImage) {
    // Esc at the pump that follows the means (the meter's first step).
    host.beimPumpen = [&](int) {
        // The meter's first entry (95) follows the means, so the cancel falls there. No file is
        // then logged as saved, and the meter stops at that single step.
        if (!host.fortschritt.empty()) flagb_abbruch = true;
    };
    EXPECT_TRUE(Laufen());
    for (const char* n : {"EM15", "EM16", "EM19", "EM21"})
        EXPECT_FALSE(fs::exists(arbeit() / (std::string("Pyramid") + n + "_Sh050St050.TIF"))) << n;
    for (const char* n : {"EMA", "EMB", "EMC"})
        EXPECT_FALSE(fs::exists(projekt() / (std::string("Pyramid") + n + ".TIF"))) << n;
    EXPECT_FALSE(ImLog("Saved: "));
    EXPECT_EQ(host.fortschritt, std::vector<int>{95});
}

// The write lists live on beyond a run: after a run cancelled while its lists wait, the next
// run in the same process writes every file and logs each one once.
TEST_F(P1SyntheseTest, ARunAfterACancelledOneWritesEverything) {
    // Cancels the same way as above, then makes a clean second run with the log and the tree
    // cleared.
    host.beimPumpen = [&](int) {
        if (!host.fortschritt.empty()) flagb_abbruch = true;
    };
    EXPECT_TRUE(Laufen());
    host.beimPumpen = nullptr;
    flagb_abbruch = false;
    RichEd0Dokument().Clear();
    fs::remove_all(projekt());
    fs::create_directories(arbeit());
    ASSERT_TRUE(Laufen());
    for (const char* n : {"EM13", "EM15", "EM16", "EM19", "EM21"}) {
        const std::string datei = std::string("Pyramid") + n + "_Sh050St050.TIF";
        EXPECT_TRUE(fs::exists(arbeit() / datei)) << n;
        const std::string log = Log();
        const auto erst = log.find(datei);
        EXPECT_NE(erst, std::string::npos) << n;
        // A second mention of the name means an entry from the cancelled run was written or logged
        // again.
        EXPECT_EQ(log.find(datei, erst + 1), std::string::npos) << n;
    }
    for (const char* n : {"EMA", "EMB", "EMC"})
        EXPECT_TRUE(fs::exists(projekt() / (std::string("Pyramid") + n + ".TIF"))) << n;
}

// The highlight map lies beside the project files when some pixel stayed near white in every
// frame; otherwise an earlier run's map goes, so that the rework does not lift by it.
TEST_F(P1SyntheseTest, TheHighlightMapIsWrittenOnlyWhenSomePixelIsNearWhite) {
    const fs::path datei = arbeit() / "Pyramid_LichterP1.tif";
    for (const bool hell : {true, false}) {
        SCOPED_TRACE(hell);
        {
            std::string err;
            // An empty 16-bit grey map stands for an earlier run's file, which a run without a
            // near-white pixel must remove.
            ASSERT_TRUE(SaveImageFile(datei, TIEBitmap(W, H, ie16g), err)) << err;  // earlier run
        }
        TIEBitmap bild(W, H, ie48RGB);
        for (int y = 0; y < H; ++y) std::fill_n(bild.Row<uint16_t>(y), 3 * W, uint16_t{30000});
        // Only pixel (5, 3) is near white at 64800; every other sample sits at 30000.
        if (hell) std::fill_n(bild.Row<uint16_t>(3) + 3 * 5, 3, uint16_t{64800});
        auto lichter = std::make_shared<P1Lichter>();
        lichter->Beginnen(W, H);
        lichter->Aufnehmen(bild);
        ASSERT_TRUE(Laufen(3000, lichter));
        ASSERT_EQ(fs::exists(datei), hell);
        if (!hell) continue;
        const TIEBitmap karte = Laden(datei);
        ASSERT_EQ(karte.PixelFormat(), ie16g);
        // The map carries the frame's value both at the bright pixel and at its neighbour.
        EXPECT_EQ(karte.Row<uint16_t>(3)[5], 64800);
        EXPECT_EQ(karte.Row<uint16_t>(3)[6], 30000);
        // The lifted pixel reaches its level in the final images (64800 >> 8), not white; its
        // neighbour stays far below.
        const TIEBitmap ema = Laden(projekt() / "PyramidEMA.TIF");
        EXPECT_EQ(ema.ScanLine(3)[3 * 5], 253);
        EXPECT_LT(ema.ScanLine(3)[3 * 6], 200);
    }
}

// A map that runs from below the band to above it: the variants and the view are the run
// without a map, lifted; the final images keep every bit below the band and reach the level
// of the map where its weight is 1.
TEST_F(P1SyntheseTest, TheLiftTouchesOnlyTheBandAndTheViewShowsItLikeTheFiles) {
    // 16-bit output keeps the final images comparable with the 16-bit map values.
    gflag_16BitRGB = true;
    constexpr int A = P1Lichter::kBandAnfang;
    TIEBitmap bild(W, H, ie48RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint16_t* p = bild.Row<uint16_t>(y) + 3 * x;
            p[0] = p[2] = 0xFFFF;
            // Red and blue stay full while green climbs 150 per column and 10 per row. It starts
            // 1500 below the band start and ends 4640 above it, so the lowest channel crosses the
            // whole band.
            p[1] = static_cast<uint16_t>(A - 1500 + 150 * x + 10 * y);
        }
    auto lichter = std::make_shared<P1Lichter>();
    lichter->Beginnen(W, H);
    lichter->Aufnehmen(bild);
    ASSERT_TRUE(lichter->Vorhanden());

    const char* const varianten[] = {"PyramidEM13_Sh050St050.TIF", "PyramidEM15_Sh050St050.TIF",
                                     "PyramidEM16_Sh050St050.TIF", "PyramidEM19_Sh050St050.TIF",
                                     "PyramidEM21_Sh050St050.TIF"};
    const char* const ende[] = {"PyramidEMA.TIF", "PyramidEMB.TIF", "PyramidEMC.TIF"};
    struct Lauf {
        std::vector<TIEBitmap> varianten, ende;
        TIEBitmap ansicht;
    };
    // Each run starts from an empty tree and keeps the variants, the final images and a copy of
    // the view.
    auto laufen = [&](std::shared_ptr<const P1Lichter> l) {
        fs::remove_all(projekt());
        fs::create_directories(arbeit());
        EXPECT_TRUE(Laufen(3000, std::move(l)));
        Lauf r;
        for (const char* n : varianten) r.varianten.push_back(Laden(arbeit() / n));
        for (const char* n : ende) r.ende.push_back(Laden(projekt() / n));
        r.ansicht.Assign(host.rechts.IEBitmap());
        return r;
    };
    const Lauf ohne = laufen(nullptr);
    const Lauf mit = laufen(lichter);

    // Reads 3 * W samples of 16 bits per row, so it fits 48-bit RGB only. The variants here are
    // 48-bit through gflag_16BitRGB or through their fixed depth.
    auto gleich = [](const TIEBitmap& a, const TIEBitmap& b) {
        if (a.Width() != b.Width() || a.Height() != b.Height() ||
            a.PixelFormat() != b.PixelFormat())
            return false;
        for (int y = 0; y < a.Height(); ++y)
            if (!std::equal(a.Row<uint16_t>(y), a.Row<uint16_t>(y) + 3 * a.Width(),
                            b.Row<uint16_t>(y)))
                return false;
        return true;
    };
    // Applies the map's lift to a copy, leaving the run's image as it was.
    auto gehoben = [&](const TIEBitmap& b) {
        TIEBitmap g;
        g.Assign(b);
        lichter->Anwenden(g);
        return g;
    };
    // Each variant made with the map must equal the same variant made without it and lifted
    // afterwards.
    for (size_t i = 0; i < std::size(varianten); ++i)
        EXPECT_TRUE(gleich(mit.varianten[i], gehoben(ohne.varianten[i]))) << varianten[i];
    ASSERT_EQ(mit.ansicht.PixelFormat(), ie48RGB);
    EXPECT_FALSE(gleich(mit.ansicht, ohne.ansicht));
    EXPECT_TRUE(gleich(mit.ansicht, gehoben(ohne.ansicht)));

    const TIEBitmap& karte = *lichter->Karte();
    for (size_t i = 0; i < std::size(ende); ++i) {
        SCOPED_TRACE(ende[i]);
        int unten = 0, voll = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint16_t m = karte.Row<uint16_t>(y)[x];
                for (int k = 3 * x; k < 3 * x + 3; ++k) {
                    const uint16_t a = ohne.ende[i].Row<uint16_t>(y)[k];
                    const uint16_t b = mit.ende[i].Row<uint16_t>(y)[k];
                    // Pixels at or below the band start must be bit-identical to the run without a
                    // map, and pixels at or above the band end must reach at least the map value.
                    // Pixels inside the band go unchecked, and the counts ensure both regions
                    // occur.
                    if (m <= A) {
                        ASSERT_EQ(b, a) << x << "," << y;
                        ++unten;
                    } else if (m >= P1Lichter::kBandEnde) {
                        ASSERT_GE(b, m) << x << "," << y;
                        ++voll;
                    }
                }
            }
        EXPECT_GT(unten, 0);
        EXPECT_GT(voll, 0);
    }
}

// Links planted at the stage's files (a band map, the highlight map, the weight plane, a
// final image) are replaced by the files; what they point to outside the series stays.
TEST_F(P1SyntheseTest, LinksAtItsFilesAreReplacedNeverWrittenThrough) {
    const fs::path aussen = dir.path() / "outside";
    fs::create_directory(aussen);
    const fs::path ziele[] = {arbeit() / "PyramidSUDiff2P1.tif", arbeit() / "Pyramid_LichterP1.tif",
                              arbeit() / "Pyramid_nnXWP1.tif", projekt() / "PyramidEMA.TIF"};
    std::vector<std::string> vorher;
    for (const fs::path& z : ziele) {
        // Each link points at a file outside the series that holds known text.
        const fs::path opfer = aussen / z.filename();
        { std::ofstream(opfer) << "precious " << z.filename().string(); }
        fs::create_symlink(opfer, z);
    }
    TIEBitmap bild(W, H, ie48RGB);
    // An all-near-white frame makes the highlight map one of the stage's files, so its link is hit
    // too.
    for (int y = 0; y < H; ++y) std::fill_n(bild.Row<uint16_t>(y), 3 * W, uint16_t{64800});
    auto lichter = std::make_shared<P1Lichter>();
    lichter->Beginnen(W, H);
    lichter->Aufnehmen(bild);
    ASSERT_TRUE(Laufen(3000, lichter)) << Log();
    for (const fs::path& z : ziele) {
        SCOPED_TRACE(z.filename().string());
        std::ifstream f(aussen / z.filename());
        const std::string inhalt(std::istreambuf_iterator<char>(f), {});
        EXPECT_EQ(inhalt, "precious " + z.filename().string());
        // symlink_status looks at the path itself, which must now be a regular file rather than
        // the link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(z)));
        EXPECT_EQ(Laden(z).Width(), W);
    }
}

// The first band map fails while eight more follow it (the highlight map among them): the
// writer waits for it before the last map and logs it there, and the stage fails.
TEST_F(P1SyntheseTest, AFailedFirstMapFailsTheStageWithNineMaps) {
    // A directory blocks one level map while a near-white frame adds the highlight map to the
    // list. The stage must still report the error and return false.
    fs::create_directories(arbeit() / "PyramidSUDiff3P1.tif");
    TIEBitmap bild(W, H, ie48RGB);
    for (int y = 0; y < H; ++y) std::fill_n(bild.Row<uint16_t>(y), 3 * W, uint16_t{64800});
    auto lichter = std::make_shared<P1Lichter>();
    lichter->Beginnen(W, H);
    lichter->Aufnehmen(bild);
    EXPECT_FALSE(Laufen(3000, lichter));
    EXPECT_TRUE(ImLog("Error writing image PyramidSUDiff3P1.tif to disk")) << Log();
}
