// The S2 stack task on small fixture files.
#include "stacking/TTaskStackS2.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "focus/DetailTestBilder.h"
#include "focus/TTask.h"
#include "imaging/io/BildDatei.h"
#include "stacking/S2Komposition.h"
#include "support/TestSupport.h"

using brivel_test::TempDir;
using namespace detailtest;

namespace {

// A textured frame: 4 x 4 blocks, sharp where (x / 8 + seed) is even, else smeared.
TIEBitmap Frame(int w, int h, int seed, TIEPixelFormat f) {
    // The frame is drawn at 16 bits and converted with SetPixelFormat only for other depths, so
    // both depths show the same picture.
    TIEBitmap b(w, h, ie48RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Columns alternate in 8-pixel stripes, and the parity of seed swaps which stripes are
            // sharp. Frames with seeds 0 and 1 are therefore sharp in complementary stripes.
            const bool scharf = ((x / 8 + seed) % 2) == 0;
            // In sharp stripes the value changes every 4 pixels; in smeared stripes it changes
            // every 16.
            const int bx = scharf ? x / 4 : x / 16, by = scharf ? y / 4 : y / 16;
            for (int c = 0; c < 3; ++c)
                Setze(b, x, y, c, ((bx * 37 + by * 91 + c * 53) % 200 + 20) * 257);
        }
    if (f != ie48RGB) b.SetPixelFormat(f);
    return b;
}

std::string Speichern(const TempDir& d, const std::string& name, const TIEBitmap& b) {
    std::string fehler;
    const auto p = d / name;
    // A failed save fails the test but still returns the path, so later steps run and report their
    // own failures.
    EXPECT_TRUE(SaveImageFile(p, b, fehler)) << fehler;
    return p.string();
}

struct Lauf {
    // A Lauf called more than once reuses the same task object, which
    // NothingStackedLeavesEmptyResults relies on.
    std::shared_ptr<TTaskStackS2> task = std::make_shared<TTaskStackS2>();
    void operator()(const std::vector<std::string>& files, int sharpness = 50) {
        task->SetPars(files, sharpness);
        // The task is wrapped by TTask::Create and started, and WaitForAll blocks until it ends,
        // so the task's fields can be read right after the call.
        auto t = TTask::Create(task);
        t->Start();
        TTask::WaitForAll({t});
    }
};

// Compares every image the task exposes, not only the result.
bool AlleGleich(const TTaskStackS2& a, const TTaskStackS2& b) {
    return Gleich(a.base, b.base) && Gleich(a.result, b.result) && Gleich(a.band0, b.band0) &&
           Gleich(a.band1, b.band1) && Gleich(a.detailSum, b.detailSum) &&
           Gleich(a.weightPlane, b.weightPlane);
}

TEST(TTaskStackS2, DepthFollowsTheFirstFile) {
    TempDir d;
    const std::string f16 = Speichern(d, "a16.tif", Frame(40, 32, 0, ie48RGB));
    const std::string f8 = Speichern(d, "b8.tif", Frame(40, 32, 1, ie24RGB));
    struct Fall {
        std::vector<std::string> files;
        TIEPixelFormat tiefe;
    };
    // The same two files in both orders: base and result take the depth of the first file, while
    // bands and the detail sum stay 48-bit and the weight plane is float.
    for (const Fall& f : {Fall{{f16, f8}, ie48RGB}, Fall{{f8, f16}, ie24RGB}}) {
        Lauf lauf;
        lauf(f.files);
        const TTaskStackS2& t = *lauf.task;
        EXPECT_EQ(t.stacked, 2);
        EXPECT_EQ(t.base.PixelFormat(), f.tiefe);
        EXPECT_EQ(t.result.PixelFormat(), f.tiefe);
        for (const TIEBitmap* b : {&t.band0, &t.band1, &t.detailSum}) {
            EXPECT_EQ(b->PixelFormat(), ie48RGB);
            EXPECT_EQ(b->Width(), 40);
            EXPECT_EQ(b->Height(), 32);
        }
        EXPECT_EQ(t.weightPlane.PixelFormat(), ie32f);
        EXPECT_FALSE(Gleich(t.result, t.base));  // the bands were laid over the base
        // The task is expected to empty its file list after the run.
        EXPECT_TRUE(t.files.empty());
    }
}

TEST(TTaskStackS2, OtherSizesAreCutAndUnreadableFilesSkipped) {
    TempDir d;
    const TIEBitmap a = Frame(40, 32, 0, ie24RGB), b = Frame(40, 32, 1, ie24RGB);
    // b inside a larger frame at its top-left corner.
    TIEBitmap gross = Frame(52, 41, 3, ie24RGB);
    // gross holds b's pixels in its top-left 40 x 32. Cut to the first frame's size it yields
    // exactly b, so its results must equal the a-plus-b reference.
    b.CopyRectTo(gross, 0, 0, 0, 0, 40, 32);
    const std::string fa = Speichern(d, "a.tif", a), fb = Speichern(d, "b.tif", b);
    const std::string fg = Speichern(d, "gross.tif", gross);
    const std::string kaputt = (d / "kaputt.tif").string();
    // A text file with a .tif name, so loading fails and the frame is skipped.
    std::ofstream(kaputt) << "not an image";

    Lauf ref, geschnitten, mitFehler;
    ref({fa, fb});
    geschnitten({fa, fg});
    mitFehler({fa, kaputt, fb});
    EXPECT_EQ(ref.task->stacked, 2);
    EXPECT_EQ(mitFehler.task->stacked, 2);
    EXPECT_TRUE(AlleGleich(*ref.task, *geschnitten.task));
    EXPECT_TRUE(AlleGleich(*ref.task, *mitFehler.task));
    // Both are listed for the caller to report.
    EXPECT_TRUE(ref.task->ausfaelle.empty());
    ASSERT_EQ(geschnitten.task->ausfaelle.size(), 1u);
    EXPECT_EQ(geschnitten.task->ausfaelle[0].datei, fg);
    // groesse marks a size mismatch. A file that cannot be read has groesse false and a non-empty
    // grund.
    EXPECT_TRUE(geschnitten.task->ausfaelle[0].groesse);
    ASSERT_EQ(mitFehler.task->ausfaelle.size(), 1u);
    EXPECT_EQ(mitFehler.task->ausfaelle[0].datei, kaputt);
    EXPECT_FALSE(mitFehler.task->ausfaelle[0].groesse);
    EXPECT_FALSE(mitFehler.task->ausfaelle[0].grund.empty());
}

TEST(TTaskStackS2, NothingStackedLeavesEmptyResults) {
    TempDir d;
    const std::string fa = Speichern(d, "a.tif", Frame(24, 16, 0, ie24RGB));
    const std::string fb = Speichern(d, "b.tif", Frame(24, 16, 1, ie24RGB));
    const std::string fehlt = (d / "missing.tif").string();
    Lauf lauf;
    lauf({fa, fb});
    ASSERT_EQ(lauf.task->stacked, 2);
    // A reused task never hands on the images of its previous run.
    for (const auto& files :
         std::vector<std::vector<std::string>>{{fa}, {fehlt, fa, fb}, {fehlt, fehlt}, {}}) {
        lauf(files);
        const TTaskStackS2& t = *lauf.task;
        EXPECT_EQ(t.stacked, 0);
        // An unreadable first file is named too.
        if (!files.empty() && files[0] == fehlt) {
            ASSERT_FALSE(t.ausfaelle.empty());
            EXPECT_EQ(t.ausfaelle[0].datei, fehlt);
        }
        for (const TIEBitmap* b :
             {&t.base, &t.result, &t.weightPlane, &t.detailSum, &t.band0, &t.band1})
            EXPECT_TRUE(b->IsEmpty());
    }
}

TEST(TTaskStackS2, NoSpreadOrNoSharpnessAddsNoDetail) {
    TempDir d;
    const std::string fa = Speichern(d, "a.tif", Frame(40, 32, 0, ie48RGB));
    const std::string fb = Speichern(d, "b.tif", Frame(40, 32, 1, ie48RGB));
    Lauf ohne;
    // Sharpness 0: w = 0.0001 moves no sample by more than 32768 x 0.0001.
    ohne({fa, fb}, 0);
    const TIEBitmap& r = ohne.task->result;
    ASSERT_EQ(r.Width(), 40);
    for (int y = 0; y < 32; ++y)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(S(r, 7, y, i), S(ohne.task->base, 7, y, i), 4);

    // A band sum without spread gives factor 0, not an infinite or negative one.
    const TIEBitmap basis = Flach(20, 20, 100, ie24RGB);
    // A detail map flat at kNull has no spread in any band.
    TIEBitmap D = Flach(20, 20, kNull);
    const S2Faktor null = S2FaktorBerechnen(basis, D);
    EXPECT_LE(null.span0, 0.0f);
    EXPECT_EQ(null.factor, 0.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) Setze(D, x, y, 1, x < 10 ? kNull - 100 : kNull + 100);
    const S2Faktor f = S2FaktorBerechnen(Flach(20, 20, 1000), D);
    EXPECT_GT(f.freeMF, 65000);
    EXPECT_GT(f.span0, 100.0f);
    // The factor is pinned as freeMF divided by span0 and then by 20.
    EXPECT_FLOAT_EQ(f.factor, static_cast<float>(f.freeMF) / f.span0 / 20.0f);
    // S2Gewicht(0, 50) gives 0.0001, the w used for sharpness 0 above.
    EXPECT_FLOAT_EQ(S2Gewicht(0.0f, 50.0f), 0.0001f);
}

}  // namespace
