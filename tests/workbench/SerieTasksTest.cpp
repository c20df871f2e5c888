#include "workbench/SerieTasks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/io/BildMetadaten.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "workbench/SerieAusrichten.h"
#include "workbench/SerienRahmen.h"
#include "workbench/SerienTestHilfe.h"

using namespace serien_test;

namespace {

// n copies of a small image whose content drifts right by one pixel per file.
std::vector<std::string> Serie(SerienUmgebung& u, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        const fs::path p = u / ("s" + std::to_string(100 + i) + ".png");
        Speichern(p, Muster(96, 96, ie24RGB, i, 0));
        out.push_back(p.string());
    }
    return out;
}

bool Zeile(int p, const std::vector<std::string>& files) {
    return LogHat("Image " + std::to_string(p) + " (" + files[p] + ") - ");
}

}  // namespace

// Serial below 30 files, tasks from 30 on: batches of 25 and a last partial batch.
TEST(SerieTasks, BatchesByCount) {
    struct Fall {
        int n;
        bool tasks;
        int meter;  // shown after the first full batch (tasks only)
    };
    for (const Fall& f :
         {Fall{29, false, 0}, Fall{30, true, 80}, Fall{31, true, 77}, Fall{50, true, 48}}) {
        SCOPED_TRACE(f.n);
        SerienUmgebung u;
        const auto files = Serie(u, f.n);
        const auto erste = Bytes(files[0]);
        const auto letzte = Bytes(files.back());
        ASSERT_TRUE(AlleShiftSETask(files, u.dir.path().string()));
        EXPECT_EQ(Bytes(files[0]), erste);  // share 0/0: loaded, not written
        EXPECT_NE(Bytes(files.back()), letzte);
        EXPECT_TRUE(LogHat("Shift SE completed at"));
        EXPECT_TRUE(RoteZeilen().empty());
        EXPECT_EQ(gb_Einzugnum, 0);
        if (f.tasks) {
            EXPECT_TRUE(Zeile(0, files));
            EXPECT_TRUE(Zeile(f.n - 1, files));
            EXPECT_NE(std::find(u.host.fortschritt.begin(), u.host.fortschritt.end(), f.meter),
                      u.host.fortschritt.end());
            EXPECT_FALSE(LogHat("Number of processed images"));
        } else {
            EXPECT_FALSE(Zeile(0, files));
            EXPECT_TRUE(LogHat("Number of processed images: 29"));
        }
    }
}

TEST(SerieTasks, EscBetweenBatchesAndFailedTasks) {
    SerienUmgebung u;
    const auto files = Serie(u, 50);
    Schreiben(files[7], "broken");
    const auto spaet = Bytes(files[30]);
    u.host.beimPumpen = [&](int) {
        if (LogHat("Image 0 (")) flagb_abbruch = true;
    };
    EXPECT_FALSE(AlleShiftSETask(files, u.dir.path().string()));
    EXPECT_TRUE(Zeile(24, files));  // the started batch ran to its end
    EXPECT_FALSE(Zeile(25, files));
    EXPECT_EQ(Bytes(files[30]), spaet);
    EXPECT_TRUE(LogHat("Error loading file " + files[7]));
    // A failed task is logged after its batch: below the batch's last start line.
    const std::string log = LogText();
    EXPECT_GT(log.find("Error loading file " + files[7]), log.find("Image 24 ("));
    EXPECT_TRUE(LogHat("Shift SE completed at"));
}

TEST(SerieTasks, ScaleTaskStretchesOneAxisForReal) {
    SerienUmgebung u;
    TIEBitmap b = Muster(96, 96);
    Speichern(u / "a.png", b);
    TTaskStretchContent t;
    t.datei = (u / "a.png").string();
    t.dx = 4;
    t.dy = 0;
    t.Invoke();
    const TIEBitmap r = Laden(u / "a.png");
    EXPECT_EQ(r.Width(), 96);
    EXPECT_FALSE(PixelGleich(r, b));
    t.datei = (u / "fehlt.png").string();
    EXPECT_THROW(t.Invoke(), std::runtime_error);
}

// The tasks stretch from the loaded image into their result: the same pixels as the serial
// path's in-place stretch, for both axes, one axis alone and shrinking.
TEST(SerieTasks, StretchIntoAResultEqualsTheInPlaceStretch) {
    struct Fall {
        int dx, dy;
    };
    for (const Fall f : {Fall{4, 2}, Fall{3, 0}, Fall{0, 2}, Fall{-3, -2}, Fall{0, 0}}) {
        SCOPED_TRACE(std::to_string(f.dx) + "/" + std::to_string(f.dy));
        const TIEBitmap quelle = Muster(37, 23, ie48RGB, 1, 2);
        TIEBitmap inPlace;
        inPlace.Assign(quelle);
        SerienStrecken(inPlace, f.dx, f.dy);
        TIEBitmap ergebnis(5, 5, ie8g);  // a stale result of another size and format
        SerienStrecken(quelle, ergebnis, f.dx, f.dy);
        EXPECT_TRUE(PixelGleich(ergebnis, inPlace));
    }
}

// Task-written JPEGs keep their quality and EXIF like the serial path's rewrite.
TEST(SerieTasks, TaskWrittenJpegsKeepQualityAndMetadata) {
    SerienUmgebung u;
    std::vector<std::string> files;
    BildMetadaten md;
    md.dateTimeOriginal = "2021:05:06 07:08:09";
    md.imageDescription = "Platine";
    std::string fehler;
    for (int i = 0; i < 30; ++i) {
        const fs::path p = u / ("j" + std::to_string(100 + i) + ".jpg");
        Speichern(p, Muster(96, 96, ie24RGB, i, 0), 77);
        ASSERT_TRUE(WriteMetadata(p, md, fehler)) << fehler;
        files.push_back(p.string());
    }
    const auto letzte = Bytes(files.back());
    ASSERT_TRUE(AlleShiftSETask(files, u.dir.path().string()));
    ASSERT_TRUE(Zeile(29, files));
    const auto neu = Bytes(files.back());
    ASSERT_NE(neu, letzte);
    EXPECT_EQ(JpegQualitaetSchaetzen(neu.data(), neu.size()), 77);
    BildMetadaten gelesen;
    ASSERT_TRUE(ReadMetadata(files.back(), gelesen, fehler)) << fehler;
    EXPECT_EQ(gelesen.dateTimeOriginal, md.dateTimeOriginal);
    EXPECT_EQ(gelesen.imageDescription, md.imageDescription);
}
