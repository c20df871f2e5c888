#include "workbench/SerieAusrichten.h"

#include <gtest/gtest.h>

#include "imaging/align/AusrichtenTestHilfen.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "stacking/StackRahmen.h"
#include "workbench/SerienRahmen.h"
#include "workbench/SerienTestHilfe.h"

using namespace serien_test;

namespace {

// n PNG files whose content drifts right by `schritt` pixels per image.
std::vector<std::string> Drift(SerienUmgebung& u, int n, int schritt, int w = 120, int h = 100) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        const fs::path p = u / ("d" + std::to_string(100 + i) + ".png");
        Speichern(p, Muster(w, h, ie24RGB, schritt * i, 0));
        out.push_back(p.string());
    }
    return out;
}

// The centre (a margin of m pixels cut off) of two images is equal.
bool MitteGleich(const TIEBitmap& a, const TIEBitmap& b, int m) {
    for (int y = m; y < a.Height() - m; ++y)
        if (std::memcmp(a.ScanLine(y) + 3 * m, b.ScanLine(y) + 3 * m, 3 * (a.Width() - 2 * m)))
            return false;
    return true;
}

}  // namespace

TEST(SerieAusrichten, SharesOfTheTotal) {
    struct Fall {
        int n, dx, dy, p;
        SerienAnteil erwartet;
    };
    const Fall faelle[] = {
        {20, 7, 5, 0, {0, 0}},    {20, 7, 5, 1, {0, 0}},   {20, 7, 5, 2, {1, 1}},
        {20, 7, 5, 3, {1, 1}},    {20, 7, 5, 10, {4, 3}},  {20, 7, 5, 19, {7, 5}},
        {12, -6, -4, 0, {6, 4}},  {12, -6, -4, 1, {6, 4}}, {12, -6, -4, 6, {3, 2}},
        {12, -6, -4, 11, {1, 0}}, {2, 9, 3, 1, {5, 2}}};
    for (const Fall& f : faelle) {
        const SerienSkalierung s = SerienSkalierungBerechnen(f.dx, f.dy, f.n);
        const SerienAnteil a = SerienAnteilBerechnen(s.fx, s.fy, s.umgekehrt ? f.n - f.p : f.p);
        EXPECT_EQ(a.dx, f.erwartet.dx) << f.n << " " << f.dx << " position " << f.p;
        EXPECT_EQ(a.dy, f.erwartet.dy) << f.n << " " << f.dx << " position " << f.p;
    }
}

TEST(SerieAusrichten, DriftSeriesShiftSEAndSI) {
    {
        SerienUmgebung u;
        const auto files = Drift(u, 5, 2);
        ASSERT_TRUE(AlleShiftSE(files, u.dir.path().string()));
        EXPECT_TRUE(LogHat("Total shift between first and last image of the series: -8x / 0y"));
        EXPECT_TRUE(LogHat("1 - d101.png shifted by -2 x pixels and 0 y pixels"));
        EXPECT_TRUE(LogHat("4 - d104.png shifted by -6 x pixels and 0 y pixels"));
        EXPECT_TRUE(LogHat("Shift SE completed at"));
        EXPECT_TRUE(LogHat("Number of processed images: 5"));
        EXPECT_TRUE(MitteGleich(Laden(files[1]), Laden(files[0]), 10));
        EXPECT_EQ(gb_Einzugnum, 0);
    }
    {
        SerienUmgebung u;
        const auto files = Drift(u, 4, 3);
        ASSERT_TRUE(AlleShiftSI(files, u.dir.path().string()));
        const TIEBitmap erstes = Laden(files[0]);
        for (size_t i = 1; i < files.size(); ++i)
            EXPECT_TRUE(MitteGleich(Laden(files[i]), erstes, 12)) << i;
        EXPECT_TRUE(LogHat("3 - d103.png shifted by -9 x pixels and 0 y pixels"));
        EXPECT_TRUE(LogHat("Shift SI completed at"));
    }
}

TEST(SerieAusrichten, NothingToCorrectAndFailedEstimates) {
    {  // identical images: nothing to do, no end lines, indentation restored
        SerienUmgebung u;
        const auto files = Drift(u, 3, 0);
        const auto vorher = Bytes(files[2]);
        ASSERT_TRUE(AlleShiftSE(files, u.dir.path().string()));
        EXPECT_TRUE(LogHat("Total shift between first and last image of the series: 0x / 0y"));
        EXPECT_TRUE(LogHat("No alignment necessary"));
        EXPECT_FALSE(LogHat("completed at"));
        EXPECT_EQ(gb_Einzugnum, 0);
        EXPECT_EQ(Bytes(files[2]), vorher);
        ASSERT_TRUE(AlleShiftSI(files, u.dir.path().string()));
        EXPECT_TRUE(LogHat("2 - d102.png not shifted"));
    }
    {  // a failed total changes no file: images below the shift search's minimum, and
       // pixel formats that differ for the scale search
        SerienUmgebung u;
        const auto files = Drift(u, 3, 4, 40, 40);
        const auto vorher = Bytes(files[2]);
        EXPECT_FALSE(AlleShiftSE(files, u.dir.path().string()));
        EXPECT_EQ(Bytes(files[2]), vorher);
        auto gemischt = Drift(u, 3, 4);
        Speichern(gemischt[2], Muster(120, 100, ie48RGB, 8, 0));
        const auto vorher2 = Bytes(gemischt[1]);
        EXPECT_FALSE(AlleScaleSE(gemischt, u.dir.path().string()));
        EXPECT_EQ(Bytes(gemischt[1]), vorher2);
        EXPECT_EQ(RoteZeilen().size(), 2u);
        EXPECT_EQ(gb_Einzugnum, 0);
    }
    EXPECT_FALSE(AlleShiftSI({}, "/tmp"));
    EXPECT_FALSE(AlleScaleSETask({}, "/tmp"));
}

TEST(SerieAusrichten, LoadFailureIsNeverAReference) {
    SerienUmgebung u;
    auto files = Drift(u, 4, 2);
    Schreiben(files[2], "broken");
    EXPECT_FALSE(AlleShiftSI(files, u.dir.path().string()));
    EXPECT_TRUE(LogHat("Error loading file " + files[2]));
    // File 3 is measured against the aligned file 1, not against anything of file 2.
    EXPECT_TRUE(MitteGleich(Laden(files[3]), Laden(files[0]), 12));
    EXPECT_TRUE(LogHat("Number of processed images: 4"));

    // A failed estimate (an image below the search's minimum) leaves that image, and the last
    // aligned image stays the reference.
    SerienUmgebung v;
    auto zweite = Drift(v, 4, 2);
    Speichern(zweite[2], Muster(60, 60));
    const auto klein = Bytes(zweite[2]);
    EXPECT_FALSE(AlleShiftSI(zweite, v.dir.path().string()));
    EXPECT_EQ(Bytes(zweite[2]), klein);
    EXPECT_TRUE(LogHat("2 - d102.png not changed"));
    EXPECT_TRUE(MitteGleich(Laden(zweite[3]), Laden(zweite[0]), 12));
}

TEST(SerieAusrichten, EscEndsTheRun) {
    SerienUmgebung u;
    const auto files = Drift(u, 4, 2);
    const auto letzte = Bytes(files[3]);
    u.host.beimPumpen = [](int) {
        if (LogHat("1 - d101.png")) flagb_abbruch = true;
    };
    ASSERT_TRUE(AlleShiftSE(files, u.dir.path().string()));
    EXPECT_EQ(Bytes(files[3]), letzte);
    EXPECT_TRUE(LogHat("Number of processed images: 2"));
    EXPECT_TRUE(LogHat("Shift SE completed at"));
}

// Shift SE looks for Esc right after each load: the file loaded then is neither written nor
// logged. Shift SI logs every file it wrote before it looks for Esc.
TEST(SerieAusrichten, ShiftEscPoints) {
    {
        SerienUmgebung u;
        const auto files = Drift(u, 4, 2);
        const auto dritte = Bytes(files[2]);
        u.host.beimPumpen = [&](int) {
            if (u.host.nameLinks == files[2]) flagb_abbruch = true;
        };
        ASSERT_TRUE(AlleShiftSE(files, u.dir.path().string()));
        EXPECT_EQ(Bytes(files[2]), dritte);
        EXPECT_TRUE(LogHat("1 - d101.png shifted by"));
        EXPECT_FALSE(LogHat("2 - d102.png"));
        EXPECT_TRUE(LogHat("Number of processed images: 3"));
    }
    {
        SerienUmgebung u;
        const auto files = Drift(u, 4, 3);
        const auto dritte = Bytes(files[2]);
        u.host.beimPumpen = [&](int) {
            if (Bytes(files[2]) != dritte) flagb_abbruch = true;
        };
        ASSERT_TRUE(AlleShiftSI(files, u.dir.path().string()));
        EXPECT_NE(Bytes(files[2]), dritte);
        EXPECT_TRUE(LogHat("2 - d102.png shifted by -6 x pixels and 0 y pixels"));
        EXPECT_FALSE(LogHat("3 - d103.png"));
        EXPECT_TRUE(LogHat("Number of processed images: 3"));
    }
}

// pcb: scale SE with backups, EXIF and quality kept; a second run keeps the backups.
TEST(SerieAusrichten, PcbScaleSEKeepsMetadataAndBackups) {
    SerienUmgebung u;
    gflag_AutomaticBackup = true;
    std::vector<std::string> files;
    for (int i = 1; i <= 7; ++i) {
        const std::string n = "pcb_00" + std::to_string(i) + ".jpg";
        Kopieren(brivel_test::dataDir() / "pcb" / n, u / n);
        files.push_back((u / n).string());
    }
    const auto original = Bytes(files[6]);
    BildMetadaten md0;
    std::string fehler;
    ASSERT_TRUE(ReadMetadata(files[6], md0, fehler));
    const int q0 = JpegQualitaetSchaetzen(original.data(), original.size());
    ASSERT_TRUE(AlleScaleSE(files, u.dir.path().string()));
    EXPECT_TRUE(LogHat("Total scaling difference between first and last image of the series: "));
    EXPECT_TRUE(LogHat("Align images completed at"));
    EXPECT_TRUE(RoteZeilen().empty());
    EXPECT_EQ(Bytes(u / "backup" / "pcb_007.jpg"), original);
    EXPECT_TRUE(LogHat("6 - pcb_007.jpg scaled by "));
    const auto neu = Bytes(files[6]);
    ASSERT_NE(neu, original);  // rewritten: same quality, same EXIF
    EXPECT_EQ(JpegQualitaetSchaetzen(neu.data(), neu.size()), q0);
    BildMetadaten md;
    ASSERT_TRUE(ReadMetadata(files[6], md, fehler));
    EXPECT_EQ(md.dateTimeOriginal, md0.dateTimeOriginal);
    EXPECT_FALSE(md0.dateTimeOriginal.empty());
    ASSERT_TRUE(AlleShiftSI(files, u.dir.path().string()));
    EXPECT_EQ(Bytes(u / "backup" / "pcb_007.jpg"), original);
}

TEST(SerieAusrichten, MagnificationCorrection) {
    {  // one file: loaded and backed up, no per-image line, the counter 1
        SerienUmgebung u;
        gflag_AutomaticBackup = true;
        const auto files = Drift(u, 1, 0, 130, 130);
        EXPECT_TRUE(AlleVergroessern(files, u.dir.path().string()));
        EXPECT_TRUE(
            LogHat("Correct magnification differences prepare, first image has been loaded"));
        EXPECT_TRUE(LogHat("Number of processed images: 1"));
        EXPECT_TRUE(fs::exists(u / "backup" / "d100.png"));
    }
    {  // a size that differs: red line, file unchanged, the next one measured against it
        SerienUmgebung u;
        auto files = Drift(u, 3, 0, 130, 130);
        Speichern(files[1], Muster(140, 130));
        const auto vorher = Bytes(files[1]);
        EXPECT_FALSE(AlleVergroessern(files, u.dir.path().string()));
        EXPECT_EQ(Bytes(files[1]), vorher);
        EXPECT_TRUE(LogHat("d101.png: Image sizes differs"));
        EXPECT_TRUE(LogHat("d102.png: Image sizes differs"));
        EXPECT_TRUE(LogHat("Number of processed images: 3"));
    }
    {  // images below 120 pixels: no correction, no line, no error
        SerienUmgebung u;
        const auto files = Drift(u, 2, 0, 100, 100);
        EXPECT_TRUE(AlleVergroessern(files, u.dir.path().string()));
        EXPECT_FALSE(LogHat("Image 2 of 2"));
        EXPECT_TRUE(RoteZeilen().empty());
    }
    EXPECT_FALSE(AlleVergroessern({}, "/tmp"));
}

// The first SI estimate fails (the last file has another pixel format): its error code is no
// direction, so the list keeps its order and the first file stays the reference.
TEST(SerieAusrichten, FailedFirstSIEstimateKeepsTheListOrder) {
    SerienUmgebung u;
    auto files = Drift(u, 3, 0, 130, 130);
    Speichern(files[2], Muster(130, 130, ie48RGB));
    std::vector<std::vector<uint8_t>> vorher;
    for (const auto& f : files) vorher.push_back(Bytes(f));
    EXPECT_FALSE(AlleScaleSI(files, u.dir.path().string()));
    EXPECT_TRUE(LogHat("1 - d101.png not scaled"));
    EXPECT_TRUE(LogHat("2 - d102.png not changed"));
    EXPECT_FALSE(LogHat("d100.png not"));
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Bytes(files[i]), vorher[i]) << i;
}

// A file whose content is shrunk against its predecessor is stretched back and rewritten;
// the first file, the reference, stays as it was.
TEST(SerieAusrichten, MagnificationDifferenceIsCorrected) {
    SerienUmgebung u;
    const TIEBitmap a = ausrichten_test::Textur(800, 600, 21);
    TIEBitmap b;
    b.Assign(a);
    SerienStrecken(b, -24, -18);
    const fs::path pa = u / "a.png", pb = u / "b.png";
    Speichern(pa, a);
    Speichern(pb, b);
    const auto va = Bytes(pa), vb = Bytes(pb);
    // Mean absolute difference to the reference inside a margin of 60 pixels.
    auto abstand = [&](const TIEBitmap& x) {
        long summe = 0, zahl = 0;
        for (int y = 60; y < 540; ++y)
            for (int i = 3 * 60; i < 3 * 740; ++i, ++zahl)
                summe += std::abs(x.ScanLine(y)[i] - a.ScanLine(y)[i]);
        return static_cast<double>(summe) / static_cast<double>(zahl);
    };
    EXPECT_TRUE(AlleVergroessern({pa.string(), pb.string()}, u.dir.path().string()));
    EXPECT_TRUE(LogHat("Image 2 of 2 (b.png): Correct edge length (x/y) by "));
    EXPECT_EQ(Bytes(pa), va);
    ASSERT_NE(Bytes(pb), vb);
    EXPECT_LT(abstand(Laden(pb)), abstand(b) / 2);
}
