// Filter tasks: several run at once through TTask and match their library calls; the block
// means compute the rows and columns they promise; the status texts and colours.
#include "focus/BildFilterTasks.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "focus/TaskStatusTexte.h"
#include "foundation/Konstanten.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterBox.h"
#include "imaging/filter/FilterSeparabel.h"
#include "imaging/filter/FilterTestHilfe.h"
#include "imaging/twoimage/BildZweiMaske.h"
#include "support/TestBilder.h"

using namespace filter_test;

namespace {

using brivel_test::Kopie;

// Takes random ie32f data and stores half of each sample's absolute value, so every mask value is
// non-negative.
TIEBitmap FloatMaske(int w, int h, unsigned seed) {
    TIEBitmap m = Zufall(w, h, ie32f, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Setze(m, x, y, std::fabs(Wert(m, x, y)) / 2.0);
    return m;
}

// A masked-mean task, the library call it must make, and its inputs.
struct MaskenFall {
    std::string name;
    std::shared_ptr<TTaskBildMittelnMaske> task;
    // Calls the library function directly with the task's arguments and any factor; its return
    // value and outputs become the expected results.
    std::function<int(const TIEBitmap&, TIEBitmap&, const TIEBitmap&, TIEBitmap&)> bibliothek;
    // When true, both masks come from FloatMaske instead of random ie16g images.
    bool floatMasken = false;
};

// Factor is set before the task is wrapped and started, because the run reads it.
template <class Task>
std::shared_ptr<Task> MitFaktor(float f) {
    auto t = std::make_shared<Task>();
    t->Faktor = f;
    return t;
}

}  // namespace

TEST(BildFilterTasks, RunTogetherAndMatchTheirLibraryCalls) {
    const TIEBitmap bild = Zufall(37, 29, ie24RGB, 11);
    const TIEBitmap bild48 = Zufall(37, 29, ie48RGB, 12);

    // Filters: box mean (two classes) and Gaussian blur.
    std::vector<std::shared_ptr<TTaskBildFilter>> filter = {
        std::make_shared<TTaskBitmapTest>(), std::make_shared<TTaskBitmapFilterMittelwert>(),
        std::make_shared<TTaskBitmapFilterGauss>(), std::make_shared<TTaskBitmapFilterGauss>()};
    // Sizes pair with filter objects by index. Size 2 at index 3 takes the Filtergroesse <= 2
    // branch checked below.
    const int groessen[] = {5, 4, 7, 2};
    for (size_t i = 0; i < filter.size(); ++i) {
        filter[i]->Filtergroesse = groessen[i];
        // Odd indices filter the 48-bit image and even ones the 24-bit image.
        filter[i]->Quelle.Assign(i % 2 ? bild48 : bild);
    }
    const float faktor = 0.3f;
    std::vector<MaskenFall> masken = {
        {"B00", std::make_shared<TTaskBitmapMittelnB00>(),
         [](auto& s, auto& d, auto& ms, auto& md) { return BitmapsMittelnMaskeB00(s, d, ms, md); }},
        {"B00_f1", std::make_shared<TTaskBitmapMittelnB00_f1>(),
         [](auto& s, auto& d, auto& ms, auto& md) {
             return BitmapsMittelnMaskeB00_f1(s, d, ms, md);
         },
         true},
        {"B00_f2", std::make_shared<TTaskBitmapMittelnB00_f2>(),
         [](auto& s, auto& d, auto& ms, auto& md) {
             return BitmapsMittelnMaskeB00_f2(s, d, ms, md);
         },
         true},
        {"B01", MitFaktor<TTaskBitmapMittelnB01>(faktor),
         [=](auto& s, auto& d, auto& ms, auto& md) {
             return BitmapsMittelnMaskeB01(s, d, ms, md, faktor);
         }},
        {"B02", MitFaktor<TTaskBitmapMittelnB02>(faktor),
         [=](auto& s, auto& d, auto& ms, auto& md) {
             return BitmapsMittelnMaskeB02(s, d, ms, md, faktor);
         }},
        // The B03 task runs the variant with the factor, B04.
        {"B03", MitFaktor<TTaskBitmapMittelnB03>(faktor),
         [=](auto& s, auto& d, auto& ms, auto& md) {
             return BitmapsMittelnMaskeB04(s, d, ms, md, faktor);
         }},
        {"B13", std::make_shared<TTaskBitmapMittelnB13>(),
         [](auto& s, auto& d, auto& ms, auto& md) { return BitmapsMittelnMaskeB13(s, d, ms, md); }},
        {"B14", std::make_shared<TTaskBitmapMittelnB14>(),
         [](auto& s, auto& d, auto& ms, auto& md) { return BitmapsMittelnMaskeB14(s, d, ms, md); }},
    };
    // Every masked task starts from this same target, so the final check can show that each one
    // changed it.
    const TIEBitmap ziel = Zufall(37, 29, ie24RGB, 13);
    for (size_t i = 0; i < masken.size(); ++i) {
        auto& t = *masken[i].task;
        t.Quelle.Assign(bild);
        t.Ziel.Assign(ziel);
        t.MaskeQuelle =
            masken[i].floatMasken ? FloatMaske(37, 29, 20u + i) : Zufall(37, 29, ie16g, 20u + i);
        t.MaskeZiel =
            masken[i].floatMasken ? FloatMaske(37, 29, 40u + i) : Zufall(37, 29, ie16g, 40u + i);
    }
    // 37 x 29 halved by integer division gives the 18 x 14 result checked at the end.
    auto reduktion = std::make_shared<TTaskBitmap04tel>();
    reduktion->Quelle.Assign(bild48);

    // Expected results first, from the inputs as they are before the run.
    std::vector<TIEBitmap> erwarteteZiele, erwarteteMasken;
    std::vector<int> erwarteteErgebnisse;
    for (auto& m : masken) {
        // The library runs on copies, so the task's own Ziel and MaskeZiel stay as they were for
        // the real run.
        TIEBitmap d = Kopie(m.task->Ziel), md = Kopie(m.task->MaskeZiel);
        erwarteteErgebnisse.push_back(m.bibliothek(m.task->Quelle, d, m.task->MaskeQuelle, md));
        erwarteteZiele.push_back(std::move(d));
        erwarteteMasken.push_back(std::move(md));
    }

    std::vector<std::shared_ptr<TTask>> tasks;
    // Dauer starts negative so that the checks below see it set by the run.
    for (auto& f : filter) {
        f->Dauer = -1;
        tasks.push_back(TTask::Create(f));
    }
    for (auto& m : masken) tasks.push_back(TTask::Create(m.task));
    tasks.push_back(TTask::Create(reduktion));
    // Every task is started before any is waited on, so they can run concurrently; WaitForAll
    // blocks until all have finished.
    for (auto& t : tasks) t->Start();
    TTask::WaitForAll(tasks);
    for (auto& t : tasks) EXPECT_EQ(t->Status(), TTaskStatus::Completed);

    for (size_t i = 0; i < filter.size(); ++i) {
        const TTaskBildFilter& f = *filter[i];
        TIEBitmap erwartet;
        // Sizes up to 2 must copy the source. Indices 0 and 1 must equal a box mean in X then Y.
        // The rest must equal a getGauss1_float kernel applied in X and Y.
        if (f.Filtergroesse <= 2) {
            erwartet.Assign(f.Quelle);
        } else if (i < 2) {
            TIEBitmap zwischen;
            BitmapFilterMittelwertX(f.Quelle, zwischen, f.Filtergroesse);
            BitmapFilterMittelwertY(zwischen, erwartet, f.Filtergroesse);
        } else {
            std::vector<float> kern;
            getGauss1_float(kern, f.Filtergroesse, 1.0f);
            BitmapFilterXYLinFloat(f.Quelle, erwartet, kern);
        }
        EXPECT_TRUE(Gleich(f.Ziel, erwartet)) << "filter " << i;
        EXPECT_GE(f.Dauer, 0);
        EXPECT_NE(f.ParaBild, nullptr);
    }
    // A short Gaussian gives an exact copy.
    EXPECT_TRUE(Gleich(filter[3]->Ziel, bild48));
    for (size_t i = 0; i < masken.size(); ++i) {
        const auto& t = *masken[i].task;
        EXPECT_EQ(t.Ergebnis, erwarteteErgebnisse[i]) << masken[i].name;
        EXPECT_TRUE(Gleich(t.Ziel, erwarteteZiele[i])) << masken[i].name;
        EXPECT_TRUE(Gleich(t.MaskeZiel, erwarteteMasken[i])) << masken[i].name;
        // Guards against a pass where the task and the library both left the target unchanged.
        EXPECT_FALSE(Gleich(t.Ziel, ziel)) << masken[i].name << " changed nothing";
    }
    EXPECT_EQ(erwarteteErgebnisse[0], 0);
    EXPECT_EQ(reduktion->Ziel.Width(), 18);
    EXPECT_EQ(reduktion->Ziel.Height(), 14);
}

TEST(BildFilterTasks, MaskedMeanReportsTheLibraryError) {
    auto t = std::make_shared<TTaskBitmapMittelnB14>();
    t->Quelle = Zufall(4, 4, ie24RGB, 1);
    // The target is 5 x 4 while the source and masks are 4 x 4, so the dimension check must fail.
    t->Ziel = Zufall(5, 4, ie24RGB, 2);
    t->MaskeQuelle = Zufall(4, 4, ie16g, 3);
    t->MaskeZiel = Zufall(4, 4, ie16g, 4);
    const TIEBitmap vorher = Kopie(t->Ziel);
    auto task = TTask::Create(t);
    task->Start();
    task->Wait();
    EXPECT_EQ(t->Ergebnis, ERR_DIMENSIONENDIFFERENT);
    // On that error the task must leave its target byte for byte as it was.
    EXPECT_TRUE(Gleich(t->Ziel, vorher));
}

TEST(BildFilterTasks, BlockMeansComputeTheirRowsAndColumns) {
    struct Fall {
        std::string name;
        // Makes a fresh task for each pixel format, since a task object runs once here.
        std::function<std::shared_ptr<TTaskBildReduktion>()> neu;
        int k, w, h;          // block, source size
        int zeilen, spalten;  // computed output rows and columns
    };
    // Output size is source size divided by k, but only the first zeilen rows and spalten columns
    // hold means. For example, 64tel on 88 x 80 gives 11 x 10, with means in rows 0 to 2 and
    // columns 0 to 8. The narrow and low cases compute nothing.
    const Fall faelle[] = {
        {"04tel odd sides", [] { return std::make_shared<TTaskBitmap04tel>(); }, 2, 9, 7, 3, 4},
        {"16tel 40 x 40", [] { return std::make_shared<TTaskBitmap16tel>(); }, 4, 40, 40, 6, 6},
        {"16tel narrow", [] { return std::make_shared<TTaskBitmap16tel>(); }, 4, 16, 40, 0, 0},
        {"64tel", [] { return std::make_shared<TTaskBitmap64tel>(); }, 8, 88, 80, 3, 9},
        {"64tel low", [] { return std::make_shared<TTaskBitmap64tel>(); }, 8, 88, 56, 0, 0},
        {"64tel narrow", [] { return std::make_shared<TTaskBitmap64tel>(); }, 8, 16, 80, 0, 0},
    };
    for (const Fall& c : faelle)
        for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g, ie32f}) {
            auto t = c.neu();
            t->Dauer = -1;  // the run must set it
            t->Quelle = Zufall(c.w, c.h, f, 7);
            auto task = TTask::Create(t);
            task->Start();
            task->Wait();
            const TIEBitmap& z = t->Ziel;
            ASSERT_EQ(z.Width(), c.w / c.k) << c.name;
            ASSERT_EQ(z.Height(), c.h / c.k) << c.name;
            ASSERT_EQ(z.PixelFormat(), f) << c.name;
            const int C = Kanaele(f);
            for (int y = 0; y < z.Height(); ++y)
                for (int x = 0; x < z.Width(); ++x)
                    for (int ch = 0; ch < C; ++ch) {
                        double erwartet = 0;
                        // Samples outside the computed area, and every ie32f sample, must be 0.
                        if (f != ie32f && y < c.zeilen && x < c.spalten) {
                            double summe = 0;
                            for (int j = 0; j < c.k; ++j)
                                for (int i = 0; i < c.k; ++i)
                                    summe += Wert(t->Quelle, (x * c.k + i) * C + ch, y * c.k + j);
                            // The block mean is truncated. For k = 2 a block summing to 10 gives
                            // floor(10 / 4) = 2.
                            erwartet = std::floor(summe / (c.k * c.k));
                        }
                        // Samples are indexed across the row, so x * C + ch selects channel ch of
                        // pixel x.
                        ASSERT_EQ(Wert(z, x * C + ch, y), erwartet)
                            << c.name << " format " << f << " at " << x << "," << y;
                    }
            EXPECT_GE(t->Dauer, 0);
        }
}

TEST(TaskStatusTexte, TextsAndColours) {
    struct Fall {
        int status;
        std::string text;
        int farbe;
    };
    // Statuses 0 to 6 have their own texts. Values outside that range give an empty text and the
    // same colour as Created.
    const Fall faelle[] = {
        {0, "Created", 8388608},
        {1, "WaitingToRun", 65535},
        {2, "Running", 65280},
        {3, "Completed", 12632256},
        {4, "WaitingForChildren", 32896},
        {5, "Canceled", 128},
        {6, "Exception", 255},
        {7, "", 8388608},
        {-1, "", 8388608},
    };
    for (const Fall& c : faelle) {
        // Out-of-range integers are cast too, to cover the fallback.
        const auto s = static_cast<TTaskStatus>(c.status);
        EXPECT_EQ(getTaskStatusString(s), c.text) << c.status;
        EXPECT_EQ(getTaskStatusColor(s), c.farbe) << c.status;
    }
}
