// Band tasks of the S2 and P1 stacks: the level table, sizes, weight 0, and equality with the
// steps done by hand.
#include "focus/TTaskBFgetAndAddLaplace.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "focus/BandPyramide.h"
#include "focus/DetailTestBilder.h"
#include "focus/Detailkarten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TTask.h"
#include "focus/TparaBild.h"
#include "imaging/align/Strecken.h"
#include "imaging/bitmap/Skalierung.h"
#include "imaging/filter/FilterGauss.h"

using namespace detailtest;

namespace {

// Runs the S2 task on (img, acc) through a platform task and returns the accumulator.
TIEBitmap S2Lauf(TTaskBFgetAndAddLaplace3& t, const TIEBitmap& img, const TIEBitmap& acc, int level,
                 float weight, float thr) {
    t.SetPars(img, acc, level, weight, thr);
    auto proc = std::shared_ptr<TTaskProc>(&t, [](TTaskProc*) {});
    auto task = TTask::Create(proc);
    task->Start();
    TTask::WaitForAll({task});
    TIEBitmap out;
    out.Assign(t.accumulator);
    return out;
}

TIEBitmap P1Lauf(const TIEBitmap& img, const TIEBitmap& blurred, const TIEBitmap& acc, int level,
                 float weight, float thr) {
    auto t = std::make_shared<TTaskBFgetAndAddLaplace2>();
    t->SetPars(img, blurred, acc, level, weight, thr);
    auto task = TTask::Create(t);
    task->Start();
    TTask::WaitForAll({task});
    TIEBitmap out;
    out.Assign(t->accumulator);
    return out;
}

TEST(TTaskBFgetAndAddLaplace, EveryLevelReturnsTheImageSize) {
    for (TIEPixelFormat f : {ie48RGB, ie24RGB}) {
        const TIEBitmap img = Muster(37, 29, f, 21);
        const TIEBitmap acc = Flach(37, 29, kNull);
        TIEBitmap blurred;
        BitmapFilterGaussFlo(img, blurred, 7, 1.1f);
        TTaskBFgetAndAddLaplace3 s2;
        for (int level = -1; level <= 7; ++level) {
            SCOPED_TRACE(::testing::Message() << "format " << f << " level " << level);
            for (const TIEBitmap& r : {S2Lauf(s2, img, acc, level, 0.5f, 0.0f),
                                       P1Lauf(img, blurred, acc, level, 0.5f, 0.0f)}) {
                ASSERT_EQ(r.Width(), 37);
                ASSERT_EQ(r.Height(), 29);
                ASSERT_EQ(r.PixelFormat(), ie48RGB);
                // 29 rows halve to nothing from level 5 on: no detail is added there.
                if (level == 5 || level == 6) {
                    EXPECT_TRUE(Gleich(r, acc));
                } else if (level <= 3) {
                    EXPECT_FALSE(Gleich(r, acc));
                }
            }
        }
    }
}

TEST(TTaskBFgetAndAddLaplace, WeightZeroKeepsTheAccumulator) {
    const TIEBitmap img = Muster(24, 20, ie48RGB, 5);
    const TIEBitmap acc = Muster(24, 20, ie48RGB, 6);
    TTaskBFgetAndAddLaplace3 t;
    for (int level : {0, 1, 3}) {
        EXPECT_TRUE(Gleich(S2Lauf(t, img, acc, level, 0.0f, 0.0f), acc)) << level;
        EXPECT_TRUE(Gleich(P1Lauf(img, img, acc, level, 0.0f, 0.0f), acc)) << level;
    }
}

TEST(TTaskBFgetAndAddLaplace, LevelsMatchTheStepsByHand) {
    const TIEBitmap img = Muster(45, 33, ie48RGB, 9);
    const TIEBitmap acc = Muster(45, 33, ie48RGB, 10);
    const float w = 0.5f, thr = 0.002f;
    TparaBild p;
    TFokusparaBild fp;

    // S2 level 0: blur 5 / 1.0, map, weighted sum; no enlargement.
    {
        TIEBitmap bl, d, a;
        a.Assign(acc);
        p.BitmapParFilterGaussFlo(img, bl, 5, 1.0f);
        fp.BFget48U(img, bl, d, thr);
        fp.BFAdd48U(d, a, w);
        TTaskBFgetAndAddLaplace3 t;
        EXPECT_TRUE(Gleich(S2Lauf(t, img, acc, 0, w, thr), a));
    }
    // S2 level 1: blur 5 / 1.1, halve, blur 5 / 1.0, map, enlarge, add.
    {
        TIEBitmap bl, k, kb, d, a;
        a.Assign(acc);
        p.BitmapParFilterGaussFlo(img, bl, 5, 1.1f);
        p.BitmapParEin04tel(bl, k);
        p.BitmapParFilterGaussFlo(k, kb, 5, 1.0f);
        fp.BFget48U(k, kb, d, thr);
        BitmapMagniBilinS(d, 45, 33);
        fp.BFAdd48U(d, a, w);
        TTaskBFgetAndAddLaplace3 t;
        EXPECT_TRUE(Gleich(S2Lauf(t, img, acc, 1, w, thr), a));
    }
    // S2 level 3: the parallel step, one serial step, serial blur 7, serial map and sum.
    {
        TIEBitmap bl, k, kb, d, a;
        a.Assign(acc);
        p.BitmapParFilterGaussFlo(img, bl, 5, 1.1f);
        p.BitmapParEin04tel(bl, k);
        p.BitmapParFilterGaussFloS(k, 5, 1.0f);
        p.BitmapParEin04telS(k);
        BitmapFilterGaussFloS(k, 5, 1.0f);
        BitmapEin04telS(k);
        BitmapFilterGaussFlo(k, kb, 7, 1.0f);
        BFget48U(k, kb, d, thr);
        BitmapMagniBilinS(d, 45, 33);
        BFAdd48U(d, a, w);
        TTaskBFgetAndAddLaplace3 t;
        EXPECT_TRUE(Gleich(S2Lauf(t, img, acc, 3, w, thr), a));
    }
    // P1 level 1: the caller's blur, halve, blur 7 / 1.0 (not 5), map, enlarge, add.
    {
        TIEBitmap given, k, kb, d, a;
        a.Assign(acc);
        BitmapFilterGaussFlo(img, given, 7, 1.1f);
        p.BitmapParEin04tel(given, k);
        p.BitmapParFilterGaussFlo(k, kb, 7, 1.0f);
        fp.BFget48U(k, kb, d, thr);
        BitmapMagniBilinS(d, 45, 33);
        fp.BFAdd48U(d, a, w);
        EXPECT_TRUE(Gleich(P1Lauf(img, given, acc, 1, w, thr), a));
        // Level 7 is one reduction and a 7-tap parallel blur: the same as P1 level 1.
        EXPECT_TRUE(Gleich(P1Lauf(img, given, acc, 7, w, thr), a));
        EXPECT_TRUE(Gleich(P1Lauf(img, given, acc, -1, w, thr), a));
        // P1 level 0 maps the image against the caller's blur.
        TIEBitmap d0, a0;
        a0.Assign(acc);
        fp.BFget48U(img, given, d0, thr);
        fp.BFAdd48U(d0, a0, w);
        EXPECT_TRUE(Gleich(P1Lauf(img, given, acc, 0, w, thr), a0));
    }
    // S2 level 7 differs from level 1 only by the 7-tap blur.
    {
        TTaskBFgetAndAddLaplace3 t;
        const TIEBitmap l7 = S2Lauf(t, img, acc, 7, w, thr);
        EXPECT_TRUE(Gleich(l7, S2Lauf(t, img, acc, -3, w, thr)));
        EXPECT_FALSE(Gleich(l7, S2Lauf(t, img, acc, 1, w, thr)));
        EXPECT_FALSE(Gleich(l7, S2Lauf(t, img, acc, 6, w, thr)));
    }
}

// Level 0 adds each row's detail straight into the sum; it must give the stored map added
// afterwards, for 8-bit frames too, and add nothing where the blur or the sum is too small.
TEST(TTaskBFgetAndAddLaplace, LevelZeroMatchesTheMapAddedAfterwards) {
    TparaBild p;
    TFokusparaBild fp;
    for (TIEPixelFormat f : {ie24RGB, ie48RGB}) {
        SCOPED_TRACE(f);
        const TIEBitmap img = Muster(45, 33, f, 14);
        const TIEBitmap acc = Muster(45, 33, ie48RGB, 15);
        TIEBitmap bl, d, a;
        p.BitmapParFilterGaussFlo(img, bl, 5, 1.0f);
        a.Assign(acc);
        fp.BFget48U(img, bl, d, 0.003f);
        fp.BFAdd48U(d, a, 0.7f);
        TTaskBFgetAndAddLaplace3 t;
        EXPECT_TRUE(Gleich(S2Lauf(t, img, acc, 0, 0.7f, 0.003f), a));
        EXPECT_TRUE(Gleich(P1Lauf(img, bl, acc, 0, 0.7f, 0.003f), a));

        TIEBitmap kleinerBlur;
        p.BitmapParFilterGaussFlo(Muster(44, 33, f, 14), kleinerBlur, 5, 1.0f);
        EXPECT_TRUE(Gleich(P1Lauf(img, kleinerBlur, acc, 0, 0.7f, 0.003f), acc));
        const TIEBitmap kleineSumme = Muster(45, 32, ie48RGB, 15);
        EXPECT_TRUE(Gleich(P1Lauf(img, bl, kleineSumme, 0, 0.7f, 0.003f), kleineSumme));
    }
}

TEST(TTaskBFgetAndAddLaplace, ResultDoesNotDependOnWorkers) {
    const TIEBitmap img = Muster(64, 48, ie24RGB, 31);
    const TIEBitmap acc = Flach(64, 48, kNull);
    std::vector<TIEBitmap> r[2];
    for (int lauf = 0; lauf < 2; ++lauf) {
        TTaskBFgetAndAddLaplace3 t;
        for (TThreadPool* pool : {t.pBild->Pool.get(), t.fpBild->Pool.get()}) {
            pool->SetMinWorkerThreads(1);
            pool->SetMaxWorkerThreads(lauf == 0 ? 1 : 8);
        }
        for (int level : {0, 1, 2}) r[lauf].push_back(S2Lauf(t, img, acc, level, 0.5f, 0.002f));
    }
    for (size_t i = 0; i < r[0].size(); ++i) EXPECT_TRUE(Gleich(r[0][i], r[1][i])) << i;
}

}  // namespace

namespace {

// Sharing the inputs read-only gives the bits of the copying SetPars on every level, leaves
// the shared images as they were, hands the caller the task's previous sum, and a later
// SetPars works on its own copies again.
TEST(TTaskBFgetAndAddLaplace, SharedInputsGiveTheCopiedResult) {
    const TIEBitmap img = Muster(45, 33, ie48RGB, 12);
    const TIEBitmap acc = Muster(45, 33, ie48RGB, 13);
    auto bild = std::make_shared<TIEBitmap>();
    auto unscharf = std::make_shared<TIEBitmap>();
    bild->Assign(img);
    BitmapFilterGaussFlo(img, *unscharf, 7, 1.1f);
    auto t = std::make_shared<TTaskBFgetAndAddLaplace2>();
    for (int level = 0; level <= 6; ++level) {
        SCOPED_TRACE(level);
        TIEBitmap summe;
        summe.Assign(acc);
        const TIEBitmap vorher = Muster(3, 3, ie48RGB, level);
        t->accumulator.Assign(vorher);
        t->ParsTeilen(bild, unscharf, summe, level, 0.5f, 0.002f);
        EXPECT_TRUE(Gleich(summe, vorher));
        auto task = TTask::Create(t);
        task->Start();
        TTask::WaitForAll({task});
        EXPECT_TRUE(Gleich(t->accumulator, P1Lauf(img, *unscharf, acc, level, 0.5f, 0.002f)));
        EXPECT_TRUE(Gleich(*bild, img));
    }
    const TIEBitmap anderes = Muster(45, 33, ie48RGB, 14);
    TIEBitmap andereUnschaerfe;
    BitmapFilterGaussFlo(anderes, andereUnschaerfe, 7, 1.1f);
    t->SetPars(anderes, andereUnschaerfe, acc, 1, 0.5f, 0.002f);
    auto task = TTask::Create(t);
    task->Start();
    TTask::WaitForAll({task});
    EXPECT_TRUE(Gleich(t->accumulator, P1Lauf(anderes, andereUnschaerfe, acc, 1, 0.5f, 0.002f)));
}

}  // namespace

namespace {

// Levels 1 to 6 of one image running side by side on one shared pyramid give each level the
// bits of a task that makes its own reductions, for a second image begun on the same pyramid
// too, and for an image too small for the upper levels.
TEST(TTaskBFgetAndAddLaplace, SharedPyramidGivesEachLevelItsOwnResult) {
    auto pyramide = std::make_shared<BandPyramide>();
    std::vector<std::shared_ptr<TTaskBFgetAndAddLaplace2>> tasks;
    for (int level = 1; level <= 6; ++level)
        tasks.push_back(std::make_shared<TTaskBFgetAndAddLaplace2>());
    for (const auto& [w, h, saat] : {std::tuple{130, 97, 21}, std::tuple{130, 97, 22},
                                     std::tuple{45, 33, 23}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h << " seed " << saat);
        const TIEBitmap img = Muster(w, h, ie48RGB, saat);
        const TIEBitmap acc = Muster(w, h, ie48RGB, saat + 1);
        auto bild = std::make_shared<TIEBitmap>();
        auto unscharf = std::make_shared<TIEBitmap>();
        bild->Assign(img);
        BitmapFilterGaussFlo(img, *unscharf, 7, 1.1f);
        pyramide->Beginnen(*unscharf);
        std::vector<TIEBitmap> summen(tasks.size());
        std::vector<std::shared_ptr<TTask>> laufend;
        for (size_t i = 0; i < tasks.size(); ++i) {
            summen[i].Assign(acc);
            tasks[i]->ParsTeilen(bild, unscharf, summen[i], static_cast<int>(i) + 1, 0.5f, 0.002f,
                                 pyramide);
            laufend.push_back(TTask::Create(tasks[i]));
        }
        for (const auto& t : laufend) t->Start();
        TTask::WaitForAll(laufend);
        for (size_t i = 0; i < tasks.size(); ++i) {
            const int level = static_cast<int>(i) + 1;
            SCOPED_TRACE(level);
            EXPECT_TRUE(Gleich(tasks[i]->accumulator,
                               P1Lauf(img, *unscharf, acc, level, 0.5f, 0.002f)));
        }
    }
}

// The pyramid's levels are the reduction steps done by hand, with an empty level passed on.
TEST(BandPyramide, LevelsAreTheStepsByHand) {
    const TIEBitmap img = Muster(70, 24, ie48RGB, 3);
    TparaBild p;
    for (float breite : {0.0f, 1.1f}) {
        SCOPED_TRACE(breite);
        TIEBitmap s0, s1, glatt, s2, s3;
        if (breite > 0.0f) {
            TIEBitmap bl;
            p.BitmapParFilterGaussFlo(img, bl, 5, breite);
            p.BitmapParEin04tel(bl, s0);
        } else {
            p.BitmapParEin04tel(img, s0);
        }
        p.BitmapParFilterGaussFlo(s0, glatt, 5, 1.0f);
        p.BitmapParEin04tel(glatt, s1);
        BitmapFilterGaussFlo(s1, glatt, 5, 1.0f);
        BitmapEin04tel(glatt, s2);
        BandPyramide pyr;
        pyr.Beginnen(img, breite);
        // Asked from the top down: the lower levels are made on the way.
        EXPECT_EQ(pyr.Stufe(3, p).Height(), 1);
        EXPECT_TRUE(pyr.Stufe(4, p).IsEmpty());
        EXPECT_TRUE(pyr.Stufe(5, p).IsEmpty());
        EXPECT_TRUE(Gleich(pyr.Stufe(0, p), s0));
        EXPECT_TRUE(Gleich(pyr.Stufe(1, p), s1));
        EXPECT_TRUE(Gleich(pyr.Stufe(2, p), s2));
        EXPECT_EQ(pyr.Stufe(2, p).Width(), 8);
    }
}

}  // namespace

namespace {

// A task that only reads the caller's sum leaves it as it was and gives in its own
// accumulator the sum the in-place task gives, on every level (the upper ones add nothing to
// so small an image), whatever its accumulator held before; a sum of another size is taken
// whole.
TEST(TTaskBFgetAndAddLaplace, ReadOnlySumGivesTheInPlaceResult) {
    const TIEBitmap img = Muster(45, 33, ie48RGB, 16);
    auto bild = std::make_shared<TIEBitmap>();
    auto unscharf = std::make_shared<TIEBitmap>();
    bild->Assign(img);
    BitmapFilterGaussFlo(img, *unscharf, 7, 1.1f);
    auto t = std::make_shared<TTaskBFgetAndAddLaplace2>();
    for (const TIEBitmap& vorher : {TIEBitmap(), Muster(45, 33, ie48RGB, 3),
                                    Muster(4, 5, ie24RGB, 3)}) {
        for (int level = 0; level <= 6; ++level) {
            SCOPED_TRACE(::testing::Message() << "level " << level << " before "
                                              << vorher.Width());
            const auto summe = std::make_shared<TIEBitmap>();
            summe->Assign(Muster(45, 33, ie48RGB, 17 + level));
            const TIEBitmap summeVorher = [&] {
                TIEBitmap b;
                b.Assign(*summe);
                return b;
            }();
            t->accumulator.Assign(vorher);
            t->ParsTeilenAusSumme(bild, unscharf, summe, level, 0.5f, 0.002f);
            auto task = TTask::Create(t);
            task->Start();
            TTask::WaitForAll({task});
            EXPECT_TRUE(Gleich(*summe, summeVorher));
            EXPECT_TRUE(Gleich(t->accumulator,
                               P1Lauf(img, *unscharf, summeVorher, level, 0.5f, 0.002f)));
        }
    }
    // A sum of another size: the in-place task's result too.
    const auto klein = std::make_shared<TIEBitmap>(Muster(20, 10, ie48RGB, 5));
    t->ParsTeilenAusSumme(bild, unscharf, klein, 2, 0.5f, 0.002f);
    auto task = TTask::Create(t);
    task->Start();
    TTask::WaitForAll({task});
    EXPECT_TRUE(Gleich(t->accumulator, P1Lauf(img, *unscharf, *klein, 2, 0.5f, 0.002f)));
}

}  // namespace
