// The alignment searches share work with worker threads: results equal the one-thread
// composition, and the window and progress hooks are only called from the calling thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <random>
#include <thread>

#include "imaging/align/AusrichtenMTB.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/AusrichtenTestHilfen.h"
#include "imaging/align/Strecken.h"
#include "imaging/align/Verschieben.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/Skalierung.h"

using namespace ausrichten_test;

namespace {

// Host that counts messages and notes any call from another thread.
class ThreadHost : public ZaehlHost {
public:
    std::thread::id owner = std::this_thread::get_id();
    bool foreign = false;
    void processMessages() override {
        ZaehlHost::processMessages();
        if (std::this_thread::get_id() != owner) foreign = true;
    }
};

// Progress hook that counts calls and notes any from another thread.
struct ProgressWatch {
    std::thread::id owner = std::this_thread::get_id();
    std::atomic<int> calls{0};
    std::atomic<bool> foreign{false};
    ProgressWatch() {
        BildFilter_progressZeiger.object = this;
        BildFilter_progressZeiger.method = [](void* o, void*, int) {
            auto* w = static_cast<ProgressWatch*>(o);
            ++w->calls;
            if (std::this_thread::get_id() != w->owner) w->foreign = true;
        };
    }
    ~ProgressWatch() { BildFilter_progressZeiger = TBildFilterProgress{}; }
};

TIEBitmap ZufallsBits(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    TIEBitmap b(w, h, ie1g);
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < b.RowLen(); ++k) b.ScanLine(y)[k] = static_cast<uint8_t>(rng());
    return b;
}

}  // namespace

TEST(AusrichtenThreads, QuarterMeanOfColourRowsOfEveryWidth) {
    std::mt19937 rng(7);
    for (int w : {2, 3, 15, 16, 17, 18, 19, 33, 34, 35, 64, 101, 130}) {
        TIEBitmap src(w, 5, ie24RGB);
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 3 * w; ++i) src.ScanLine(y)[i] = static_cast<uint8_t>(rng());
        TIEBitmap out;
        BitmapEin04tel(src, out);
        ASSERT_EQ(out.Width(), w / 2);
        ASSERT_EQ(out.Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint8_t* a = src.ScanLine(2 * y);
                    const uint8_t* b = src.ScanLine(2 * y + 1);
                    const int i = 6 * x + c;
                    const int expect = (a[i] + a[i + 3] + b[i] + b[i + 3]) / 4;
                    ASSERT_EQ(out.ScanLine(y)[3 * x + c], expect)
                        << "width " << w << " x " << x << " c " << c;
                }
    }
}

// Large 1-bit images are scored in bands on several threads: every candidate's score must be
// the single-image measure of the shifted image, the first lowest candidate wins, and one
// message per candidate comes from the calling thread.
TEST(AusrichtenThreads, BandedShiftScoresEqualTheShiftedImageMeasure) {
    const TIEBitmap a = ZufallsBits(1203, 701, 1);
    TIEBitmap b;
    BitmapVerschiebeneinfach(a, b, 2, -1);
    for (int y = 0; y < b.Height(); y += 9)
        b.ScanLine(y)[y % b.RowLen()] ^= 0x5A;  // not an exact copy
    ThreadHost host;
    HostScope scope(&host);
    const TDifferenzi r = BitmapsGetMTBShiftvoll(a, b, -3, 3, -2, 2);
    EXPECT_FALSE(host.foreign);
    EXPECT_EQ(host.messages, 35);
    int best = INT_MAX, bx = 0, by = 0;
    TIEBitmap shifted;
    for (int y = -2; y <= 2; ++y)
        for (int x = -3; x <= 3; ++x) {
            BitmapVerschiebeneinfach(a, shifted, x, y);
            const int score = getdiffNumber1g11(b, shifted);
            if (score < best) {
                best = score;
                bx = x;
                by = y;
            }
        }
    EXPECT_EQ(r.score, best);
    EXPECT_EQ(r.dx, bx);
    EXPECT_EQ(r.dy, by);
    EXPECT_EQ(bx, 2);
    EXPECT_EQ(by, -1);
}

TEST(AusrichtenThreads, ThresholdedPyramidEqualsTheOneThreadComposition) {
    const TIEBitmap big = Textur(1400, 1000, 3);
    const TIEBitmap a = Ausschnitt(big, 100, 100, 1200, 800);
    const TIEBitmap b = Ausschnitt(big, 113, 94, 1200, 800);
    TIEBitmap ma, mb;
    BitmapMTBBinaer(a, ma);
    BitmapMTBBinaer(b, mb);
    const TDifferenzi expect = BitmapsGetMTBShiftPyr(ma, mb, 20);
    ThreadHost host;
    HostScope scope(&host);
    const TDifferenzi r = BitmapsGetShiftPyrMTB(a, b, 20);
    EXPECT_FALSE(host.foreign);
    EXPECT_GT(host.messages, 0);
    EXPECT_EQ(r.score, expect.score);
    EXPECT_EQ(r.dx, expect.dx);
    EXPECT_EQ(r.dy, expect.dy);
    EXPECT_EQ(r.dx, -13);
    EXPECT_EQ(r.dy, 6);
}

// With a progress listener the two frames' levels are built one after the other on the
// calling thread; the result is the same either way.
TEST(AusrichtenThreads, ScalePyramidSameWithAndWithoutProgressListener) {
    const TIEBitmap a = Textur(560, 400, 5);
    TIEBitmap b;
    BitmapStretchContent(a, b, 10, 8);
    ThreadHost host;
    HostScope scope(&host);
    const TDifferenzi quiet = BitmapsGetScaleDiffi4Pyr(a, b);
    EXPECT_FALSE(host.foreign);
    ProgressWatch watch;
    const TDifferenzi heard = BitmapsGetScaleDiffi4Pyr(a, b);
    EXPECT_GT(watch.calls.load(), 0);
    EXPECT_FALSE(watch.foreign.load());
    EXPECT_FALSE(host.foreign);
    EXPECT_EQ(heard.score, quiet.score);
    EXPECT_EQ(heard.dx, quiet.dx);
    EXPECT_EQ(heard.dy, quiet.dy);
}

// Large scans score batches of candidates on worker threads: the result must be the one-by-one
// scan, including its stop at the first score above twice the best.
TEST(AusrichtenThreads, BatchedScaleScanEqualsTheOneByOneScan) {
    const TIEBitmap big = Textur(640, 480, 9);
    TIEBitmap a, b, stretched;
    BitmapMTBBinaer(big, a);
    TIEBitmap grown;
    BitmapStretchContent(big, grown, 12, 9);
    BitmapMTBBinaer(grown, b);
    for (int from : {-9, -3}) {
        double best = DBL_MAX, limit = DBL_MAX;
        TDifferenzi expect{DBL_MAX, 0, 0};
        for (int i = from; i <= 25; ++i) {
            const int e = static_cast<int>(std::lround(static_cast<double>(i) * 480 / 640));
            double f;
            if (i > 0) {
                BitmapStretchContent(a, stretched, i, e);
                f = getdiffNumber1g11(b, stretched);
            } else if (i < 0) {
                BitmapStretchContent(b, stretched, -i, -e);
                f = getdiffNumber1g11(a, stretched);
            } else {
                f = getdiffNumber1g11(a, b);
            }
            if (f > limit) break;
            if (f < best) {
                expect = {f, i, e};
                best = f;
                limit = 2.0 * f;
            }
        }
        const TDifferenzi r = BitmapsGetMTBScaleDiff01(a, b, from, 25, true, 1);
        EXPECT_EQ(r.score, expect.score) << from;
        EXPECT_EQ(r.dx, expect.dx) << from;
        EXPECT_EQ(r.dy, expect.dy) << from;
    }
}

// Large images are thresholded in bands of rows on worker threads: the bits must follow the
// rule over the whole image (one median of all pixels).
TEST(AusrichtenThreads, BandedThresholdBitsMatchTheWholeImageRule) {
    struct Fall {
        int w, h;
        TIEPixelFormat f;
    };
    for (const Fall& c :
         {Fall{700, 500, ie24RGB}, Fall{1001, 703, ie8g}, Fall{1203, 401, ie24RGB}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // Brightness rising downwards, so that each band alone would find another median.
        std::mt19937 rng(c.w);
        TIEBitmap src(c.w, c.h, c.f);
        const int bytes = c.f == ie24RGB ? 3 * c.w : c.w;
        for (int y = 0; y < c.h; ++y)
            for (int i = 0; i < bytes; ++i)
                src.ScanLine(y)[i] = static_cast<uint8_t>(y * 200 / c.h + rng() % 56);
        TIEBitmap grey;
        grey.Assign(src);
        if (grey.PixelFormat() != ie8g) grey.SetPixelFormat(ie8g);
        std::array<int64_t, 256> hist{};
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ++hist[grey.ScanLine(y)[x]];
        int m = 255;
        int64_t run = 0;
        for (int v = 0; v <= 254; ++v) {
            run += hist[v];
            if (run > int64_t{c.w} * c.h / 2) {
                m = v;
                break;
            }
        }
        TIEBitmap out;
        BitmapMTBBinaer(src, out);
        ASSERT_EQ(out.Width(), c.w);
        ASSERT_EQ(out.Height(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ((out.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1,
                          grey.ScanLine(y)[x] > m + 1 ? 1 : 0)
                    << x << " " << y;
    }
}
