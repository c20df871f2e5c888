/*
 * Tests TReworkKern, which loads a base image and its detail bands, derives a band factor and
 * composes them by the settings in ReworkRegler. An opening is set up by VorbereitenP1 or
 * VorbereitenS2 and the Datei paths. Oeffnen then returns ok with an optional note, or an error
 * naming the bad file and why. Komponiere builds an image from the settings, and Uebernehmen puts
 * it into the view. The tests cover the base normalisation and factor, failure reporting, the
 * clearing of images left from earlier openings, flat bands, and the highlight map beside a P1
 * base.
 */
#include "stacking/ReworkKern.h"

#include <fstream>

#include <gtest/gtest.h>

#include "imaging/point/BildStatistik.h"
#include "imaging/point/Punktoperationen.h"
#include "stacking/ReworkTestHilfen.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace rework_test;

namespace {

// Points the base path and all seven band paths at the files of mode m that Projekt wrote into wf.
void Dateien(TReworkKern& k, const fs::path& wf, const std::string& m) {
    k.DateiBasis = (wf / ("Pyramid_MapMittel148" + m + ".tif")).string();
    for (int i = 0; i < 7; ++i)
        k.DateiBand[i] = (wf / ("PyramidSUDiff" + std::to_string(i) + m + ".tif")).string();
}

}  // namespace

TEST(ReworkKern, OpensAP1ProjectFromFiles) {
    brivel_test::TempDir dir;
    const auto wf = Projekt(dir.path(), "P1");
    TReworkKern k;
    k.VorbereitenP1();
    Dateien(k, wf, "P1");
    const auto o = k.Oeffnen();
    ASSERT_TRUE(o.ok) << o.fehler;
    EXPECT_TRUE(o.hinweis.empty());
    EXPECT_TRUE(k.Geoeffnet());
    // The band sum is only needed to derive FaktorP1, and is released once the factor exists.
    EXPECT_TRUE(k.BildBandSumme.IsEmpty());  // freed after the factor

    // The base is normalised to 5 % .. 95 %; the factor follows from it and the band sum.
    TIEBitmap basis = Basis();
    // Builds the expected base by applying the same 5 % .. 95 % normalisation to a fresh copy.
    BitmapTransformS(basis, 0.05f, 0.95f);
    EXPECT_EQ(k.BildBasis.Row<uint16_t>(1)[4], basis.Row<uint16_t>(1)[4]);
    // Sum of the bands with weights 3, 3, 2, 2, 1, 1, 1: +-(100 (3 + 6 + 6 + 8 + 5 + 6 + 7)).
    TIEBitmap summe(kW, kH, ie48RGB);
    // Builds the expected band sum as a checkerboard by the parity of pixel plus row, alternating
    // 0x7FFF + 4100 and 0x7FFF - 4100.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 3; ++x)
            summe.Row<uint16_t>(y)[x] =
                static_cast<uint16_t>(0x7FFF + ((x / 3 + y) % 2 ? 4100 : -4100));
    const auto b = getProzSpanne(basis, 0.995f);
    const auto s = getProzSpanne(summe, 0.995f);
    // The factor is the base's smaller headroom within its 99.5 % span, either b[0] below or 65535
    // - b[1] above. That headroom is divided by the width of the sum's span and then by 3.
    EXPECT_FLOAT_EQ(k.FaktorP1, static_cast<float>(std::min(b[0], 65535 - b[1])) /
                                    static_cast<float>(s[1] - s[0]) / 3.0f);

    // Composes with default settings and hands the result to the view, which then shows
    // BildErgebnis.
    k.Uebernehmen(k.Komponiere(ReworkRegler{}));
    EXPECT_EQ(k.View.IEBitmap().Width(), kW);
    EXPECT_EQ(k.BildErgebnis.Row<uint16_t>(2)[5], k.View.IEBitmap().Row<uint16_t>(2)[5]);

    // A second opening reloads the base, so the normalisation is not applied twice.
    const uint16_t vorher = k.BildBasis.Row<uint16_t>(0)[0];
    ASSERT_TRUE(k.Oeffnen().ok);
    EXPECT_EQ(k.BildBasis.Row<uint16_t>(0)[0], vorher);
}

TEST(ReworkKern, S2InMemoryUsesTheHandedOverImages) {
    TReworkKern k;
    // In-memory S2 reads no files, so the nonexistent DateiBasis set below is never opened.
    k.VorbereitenS2(true);
    TIEBitmap basis24 = Basis();
    // A 24-bit base is handed over, and Oeffnen turns it into ie48RGB.
    basis24.SetPixelFormat(ie24RGB);
    k.UebergabeS2(basis24, Band(0), Band(1));
    k.DateiBasis = "/nonexistent/base.tif";
    const auto o = k.Oeffnen();
    ASSERT_TRUE(o.ok) << o.fehler;
    EXPECT_EQ(k.BildBasis.PixelFormat(), ie48RGB);
    EXPECT_GT(k.FaktorS2, 0.0f);
}

TEST(ReworkKern, BadProjectFilesEndTheOpeningWithTheirNameAndReason) {
    struct Fall {
        const char* name;
        int band;
        std::function<void(const fs::path&)> verderben;
        const char* grund;  // part of the message
    };
    // Each case damages one band. For missing and truncated files only the file name is required,
    // since the empty reason matches any message. A wider band reports both sizes, and a 24-bit
    // band is refused by format.
    const Fall faelle[] = {
        {"missing", 3, [](const fs::path& p) { fs::remove(p); }, ""},
        {"truncated", 2, [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, ""},
        {"one pixel wider", 5, [](const fs::path& p) { Schreiben(p, Band(5, kW + 1, kH)); },
         "7 x 4 pixels, the base image has 6 x 4"},
        // Refused on its header: the damaged pixel data is never decoded.
        {"wider and damaged", 4,
         [](const fs::path& p) {
             Schreiben(p, Band(4, kW + 1, kH));
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // Overwrites eight bytes from offset 8 with 0xFF, so pixel data decoded from this
             // file would be damaged.
             f.seekp(8);
             f.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
         },
         "7 x 4 pixels, the base image has 6 x 4"},
        {"8-bit", 0,
         [](const fs::path& p) {
             TIEBitmap b = Band(0);
             b.SetPixelFormat(ie24RGB);
             Schreiben(p, b);
         },
         "not a 48-bit detail map"},
    };
    for (const Fall& f : faelle) {
        brivel_test::TempDir dir;
        const auto wf = Projekt(dir.path(), "P1");
        TReworkKern k;
        // An earlier project's images must not survive a failed opening.
        k.BildBasis = Basis();
        k.VorbereitenP1();
        Dateien(k, wf, "P1");
        f.verderben(k.DateiBand[f.band]);
        const auto o = k.Oeffnen();
        EXPECT_FALSE(o.ok) << f.name;
        // After any failure Geoeffnet is false, even though a base from before was present.
        EXPECT_FALSE(k.Geoeffnet());
        // The error names the damaged band's file.
        EXPECT_NE(o.fehler.find("PyramidSUDiff" + std::to_string(f.band) + "P1"), std::string::npos)
            << f.name << ": " << o.fehler;
        EXPECT_NE(o.fehler.find(f.grund), std::string::npos) << o.fehler;
    }
    // A missing base in S2: base cleared, no composition possible.
    brivel_test::TempDir dir;
    const auto wf = Projekt(dir.path(), "S2");
    TReworkKern k;
    k.VorbereitenS2(false);
    Dateien(k, wf, "S2");
    // Without its base file an S2 opening fails and also clears the base that was set before.
    fs::remove(k.DateiBasis);
    k.BildBasis = Basis();
    EXPECT_FALSE(k.Oeffnen().ok);
    EXPECT_TRUE(k.BildBasis.IsEmpty());
}

TEST(ReworkKern, FlatBandsGiveFactorZeroAndANote) {
    for (const std::string m : {"S2", "P1"}) {
        brivel_test::TempDir dir;
        // Projekt with true writes flat bands. Oeffnen must still succeed, set the mode's factor
        // to 0 and give a note.
        const auto wf = Projekt(dir.path(), m, true);
        TReworkKern k;
        if (m == "P1")
            k.VorbereitenP1();
        else
            k.VorbereitenS2(false);
        // Both factors start at 9, so a value surviving from before would show.
        k.FaktorP1 = k.FaktorS2 = 9.0f;
        Dateien(k, wf, m);
        const auto o = k.Oeffnen();
        ASSERT_TRUE(o.ok) << o.fehler;
        EXPECT_FALSE(o.hinweis.empty());
        EXPECT_EQ(m == "P1" ? k.FaktorP1 : k.FaktorS2, 0.0f);
        // The composition is then the treated base.
        ReworkRegler r;
        // With every band at 100, any band contribution would show; with factor 0 the S2
        // composition matches the base sample checked.
        r.Band.fill(100);
        const TIEBitmap e = k.Komponiere(r);
        if (m == "S2") {
            EXPECT_EQ(e.Row<uint16_t>(1)[7], k.BildBasis.Row<uint16_t>(1)[7]);
        }
    }
}

TEST(ReworkKern, S2PreparationEmptiesTheP1Bands) {
    TReworkKern k;
    for (auto& b : k.BildBand) b = Band(0);
    k.VorbereitenS2(false);
    EXPECT_FALSE(k.BildBand[1].IsEmpty());
    // S2 preparation keeps bands 0 and 1 and empties bands 2..6 left from P1.
    for (int i = 2; i < 7; ++i) EXPECT_TRUE(k.BildBand[i].IsEmpty()) << i;
    EXPECT_TRUE(k.flag_S2);
    EXPECT_FALSE(k.flag_P1);
}

// The highlight map beside a P1 base lifts the composition toward its level where it is near
// white; a map that does not fit is left out with a note naming it.
TEST(ReworkKern, AP1HighlightMapLiftsTheCompositionOnlyWhenItFits) {
    brivel_test::TempDir dir;
    const auto wf = Projekt(dir.path(), "P1");
    // Each call opens a fresh kernel, so the highlight map on disk at that moment decides the
    // result. It returns the default composition and passes the note out.
    auto oeffnen = [&](std::string& hinweis) {
        TReworkKern k;
        k.VorbereitenP1();
        Dateien(k, wf, "P1");
        const auto o = k.Oeffnen();
        EXPECT_TRUE(o.ok) << o.fehler;
        hinweis = o.hinweis;
        return k.Komponiere(ReworkRegler{});
    };
    std::string hinweis;
    const TIEBitmap ohne = oeffnen(hinweis);
    EXPECT_TRUE(hinweis.empty());

    // Pixel 0 blown in every frame, pixel 1 at the band's start, pixel 2 blown as a camera
    // JPEG decodes it (250 of 255), the rest dark.
    constexpr uint16_t kJpeg = 250 * 257;
    auto karte = [](int w, int h, TIEPixelFormat f) {
        TIEBitmap b(w, h, f);
        b.Fill(0.0);
        // Only the 16-bit grey map gets bright pixels. The 48-bit map stays all zero, so its
        // refusal can only come from its format.
        if (f == ie16g) {
            b.Row<uint16_t>(0)[0] = 0xFFFF;
            b.Row<uint16_t>(0)[1] = 235 * 257;
            b.Row<uint16_t>(0)[2] = kJpeg;
        }
        return b;
    };
    // Without the map, samples 6..8 of pixel 2 lie below kJpeg, so a lift to kJpeg is visible
    // there.
    for (int k = 6; k < 9; ++k) ASSERT_LT(ohne.Row<uint16_t>(0)[k], kJpeg);
    struct Fall {
        TIEBitmap karte;
        bool passt;
    };
    // The fitting map lifts the composition. The one-pixel-wider map and the 48-bit map leave it
    // unchanged and get a note naming the file.
    Fall faelle[] = {{karte(kW, kH, ie16g), true},
                     {karte(kW + 1, kH, ie16g), false},
                     {karte(kW, kH, ie48RGB), false}};
    for (Fall& fall : faelle) {
        // Replaces the highlight map before each opening.
        Schreiben(wf / "Pyramid_LichterP1.tif", fall.karte);
        const TIEBitmap mit = oeffnen(hinweis);
        EXPECT_EQ(hinweis.find("Pyramid_LichterP1.tif") != std::string::npos, !fall.passt)
            << hinweis;
        for (int y = 0; y < kH; ++y)
            for (int k = 0; k < 3 * kW; ++k) {
                // Lifted to the level the map gives, not to white.
                uint16_t soll = ohne.Row<uint16_t>(y)[k];
                // Pixel 0 is lifted to 0xFFFF and pixel 2 to exactly kJpeg. Pixel 1, at 235 * 257,
                // keeps its value from the composition without the map.
                if (fall.passt && y == 0 && k < 3) soll = 0xFFFF;
                if (fall.passt && y == 0 && k >= 6 && k < 9) soll = kJpeg;
                EXPECT_EQ(mit.Row<uint16_t>(y)[k], soll) << fall.passt << " " << y << "," << k;
            }
    }
}
