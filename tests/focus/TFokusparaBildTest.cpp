// Focus-weight object: sharpness weights into float planes and the stacked image.
#include "focus/TFokusparaBild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/point/BildRaender.h"

namespace {

enum class Op { A33, A55, B55, Q55 };

// Gives each variant the short label used in SCOPED_TRACE messages. "?" is returned only for a
// value outside the four enumerators.
const char* Name(Op op) {
    switch (op) {
        case Op::A33:
            return "33fa";
        case Op::A55:
            return "55fa";
        case Op::B55:
            return "55fb";
        case Op::Q55:
            return "Q55fa";
    }
    return "?";
}

// Five float planes of one size. r, g and b collect weighted colour sums and w collects the weight
// sum. m is the maximum plane, which only the B55 variant reads and writes.
struct Ebenen {
    TIEBitmap r, g, b, w, m;
    // Each plane gets ie32f and the start value. A later check can then see that a refused call
    // left a plane untouched, as in OtherFormatsAndBadPlanes with 2.5f.
    Ebenen(int W, int H, float start = 0.0f) {
        for (TIEBitmap* p : {&r, &g, &b, &w, &m}) {
            p->Allocate(W, H, ie32f);
            p->Fill(start);
        }
    }
};

// Maps each Op to its method on the object; only B55 passes the maximum plane. The method's return
// code is passed back, where 0 means success. The trailing 1 is reached only for a value outside
// the enumerators.
int Gewichten(TFokusparaBild& f, Op op, const TIEBitmap& src, Ebenen& e, float slope) {
    switch (op) {
        case Op::A33:
            return f.BFGewichte33to32fa(src, e.r, e.g, e.b, e.w, slope, 0);
        case Op::A55:
            return f.BFGewichte55to32fa(src, e.r, e.g, e.b, e.w, slope, 0);
        case Op::B55:
            return f.BFGewichte55to32fb(src, e.r, e.g, e.b, e.w, e.m, slope, 0);
        case Op::Q55:
            return f.BFGewichteQ55to32fa(src, e.r, e.g, e.b, e.w, slope, 0);
    }
    return 1;
}

// Random colour image with samples in lo .. hi.
TIEBitmap Zufall(int W, int H, TIEPixelFormat f, int lo, int hi, unsigned seed) {
    // Writes 3 * W samples per row, so every channel of every pixel is filled: 16-bit samples for
    // ie48RGB, 8-bit otherwise. With lo == hi the image is flat, which the flat-weight and curve
    // tests rely on. The same seed always gives the same image.
    TIEBitmap b(W, H, f);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 3 * W; ++x) {
            if (f == ie48RGB)
                b.Row<uint16_t>(y)[x] = static_cast<uint16_t>(d(rng));
            else
                b.Row<uint8_t>(y)[x] = static_cast<uint8_t>(d(rng));
        }
    return b;
}

// Fills a float plane with uniform values. Tests use it to preload planes with sums, so the weight
// methods are checked for adding with += rather than overwriting.
void ZufallsEbene(TIEBitmap& p, float lo, float hi, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) p.Row<float>(y)[x] = d(rng);
}

// Equal only if size, format and every row's RowLen bytes match. Floats must therefore agree bit
// for bit, so 0.0f and -0.0f would count as different.
bool GleicheBits(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.RowLen())) != 0)
            return false;
    return true;
}

// The weight operation done the long way: bordered copies of the source and of the planes,
// every bordered pixel of the loop range weighted, the border cut off again.
void Referenz(Op op, const TIEBitmap& src, Ebenen& e, float slope,
              const std::vector<int>& gamma16) {
    // Builds the curve, borders the source and the planes, weights every loop pixel, then strips
    // the borders again.
    const bool f48 = src.PixelFormat() == ie48RGB;
    // The border is 4 pixels for the 3x3 variant and 6 for the 5x5 variants.
    const int rand = op == Op::A33 ? 4 : 6;
    // The curve has one entry per possible sum up to the format's top. Below knick it rises as
    // k/100 (16 bit) or k/5 (8 bit), and from knick on as k * slope. Filter1Smooth with window
    // knick/3 (333 or 13) then rounds off the step. Before smoothing, 16 bit with slope 1.6 gives
    // entry 2000 = 3200.
    std::vector<float> kurve(f48 ? 65536 : 256);
    const int knick = f48 ? 1000 : 40;
    for (int k = 0; k < static_cast<int>(kurve.size()); ++k)
        kurve[k] =
            k < knick ? static_cast<float>(k / (f48 ? 100.0 : 5.0)) : static_cast<float>(k) * slope;
    Filter1Smooth(kurve, knick / 3);
    const int top = f48 ? 65535 : 255;

    TIEBitmap q;
    BitmapAddSpiegelRand(src, q, rand);
    TIEBitmap* ebenen[5] = {&e.r, &e.g, &e.b, &e.w, &e.m};
    // Only B55 uses m, so only then is m bordered and unbordered.
    const int anzahl = op == Op::B55 ? 5 : 4;
    for (int i = 0; i < anzahl; ++i) BitmapAddSpiegelRandS(*ebenen[i], rand);

    const bool gamma = f48 && (op == Op::A33 || op == Op::A55);
    const auto sample = [&](int x, int y, int c) -> int {
        const int v = f48 ? q.Row<uint16_t>(y)[3 * x + c] : q.Row<uint8_t>(y)[3 * x + c];
        return gamma ? gamma16[v] : v;
    };
    // Eight neighbours at distance 1. For the 5x5 variants, eight more at distance 2 are added by
    // doubling a copy of the list, so the loop never pushes into the vector it iterates. The
    // result is 24 or 48 absolute differences per pixel across three channels.
    std::vector<std::pair<int, int>> nachbarn = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                 {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    if (op != Op::A33)
        for (auto [dx, dy] : std::vector<std::pair<int, int>>(nachbarn))
            nachbarn.push_back({2 * dx, 2 * dy});
    // The loop runs in bordered coordinates: x from 2 to Width-5, and y from 2 to Height-4 (A33)
    // or Height-5. A 5x5 image under A55 gives a 17x17 q, with x and y in 2..12, while the real
    // pixels sit at 6..10.
    const int breite = q.Width() - 4;
    const int ymax = op == Op::A33 ? q.Height() - 4 : q.Height() - 5;
    for (int y = 2; y <= ymax; ++y)
        for (int x = 2; x < breite; ++x) {
            int s = 0;
            for (int c = 0; c < 3; ++c)
                for (auto [dx, dy] : nachbarn)
                    s += std::abs(sample(x, y, c) - sample(x + dx, y + dy, c));
            // The curve value becomes the weight. A33 uses cv/100 or cv. Q55 squares cv/500 or
            // cv/50. A55 and B55 use cv/500 or cv/10, the 16-bit divisor coming first.
            const float cv = kurve[std::min(s, top)];
            float w;
            switch (op) {
                case Op::A33:
                    w = f48 ? cv / 100.0f : cv;
                    break;
                case Op::Q55: {
                    const float v = f48 ? cv / 500.0f : cv / 50.0f;
                    w = v * v;
                    break;
                }
                default:
                    w = f48 ? cv / 500.0f : cv / 10.0f;
            }
            // B55 accumulates only where the stored maximum is below the new weight, and then
            // raises the maximum to it. An equal or smaller weight leaves all planes as they were.
            if (op == Op::B55) {
                float& mx = e.m.Row<float>(y)[x];
                if (!(mx < w)) continue;
                mx = w;
            }
            // Raw centre samples R, G, B.
            int rgb[3];
            // 16-bit samples are stored R,G,B and 8-bit samples B,G,R. Index 2-c therefore yields
            // red first in both cases.
            for (int c = 0; c < 3; ++c) {
                const int mem = f48 ? c : 2 - c;
                rgb[c] = f48 ? q.Row<uint16_t>(y)[3 * x + mem] : q.Row<uint8_t>(y)[3 * x + mem];
            }
            // Adds to whatever the plane already holds, which is why preloaded planes test
            // accumulation.
            e.r.Row<float>(y)[x] += static_cast<float>(rgb[0]) * w;
            e.g.Row<float>(y)[x] += static_cast<float>(rgb[1]) * w;
            e.b.Row<float>(y)[x] += static_cast<float>(rgb[2]) * w;
            e.w.Row<float>(y)[x] += w;
        }
    // Removes the border so the planes return to the image size for the comparison.
    for (int i = 0; i < anzahl; ++i) BitmapRemoveRandS(*ebenen[i], rand);
}

// GewichteUndMittel's test pairs kAlle[a] with arten[a] by index, so the two orders must match.
const Op kAlle[] = {Op::A33, Op::A55, Op::B55, Op::Q55};

TEST(TFokusparaBild, Gamma16Table) {
    TFokusparaBild f;
    // 65537 entries, so index 65536 is valid and maps to 65535.
    ASSERT_EQ(f.Gamma16.size(), 65537u);
    EXPECT_EQ(f.Gamma16.front(), 0);
    EXPECT_EQ(f.Gamma16.back(), 65535);
    EXPECT_TRUE(std::is_sorted(f.Gamma16.begin(), f.Gamma16.end()));
    // Every entry is the rounded curve: 1973 gives 3706.4997, so 3706, not 3707.
    std::vector<int> falsch;
    // Collects every differing index instead of stopping early, so the failure message reports how
    // many entries differ and the first one.
    for (int v = 0; v <= 65536; ++v) {
        const long long soll = std::llround(65535.0L * std::pow(v / 65536.0L, 0.82L));
        if (f.Gamma16[static_cast<size_t>(v)] != soll) falsch.push_back(v);
    }
    EXPECT_TRUE(falsch.empty()) << falsch.size() << " entries differ, the first at "
                                << (falsch.empty() ? -1 : falsch.front());
    EXPECT_EQ(f.Gamma16[1973], 3706);
    // The test also requires the global FpBild0 to be set.
    EXPECT_NE(FpBild0, nullptr);
}

// Every variant, both formats, sizes from one pixel up to more than 15 rows, planes that
// already hold sums: the result equals the bordered long way bit for bit.
TEST(TFokusparaBild, WeightsMatchBorderedReference) {
    struct Groesse {
        int w, h;
    };
    // 37 and 300 columns: full vector lanes with a tail, and more than one block of pixels.
    const Groesse groessen[] = {{1, 1},  {2, 7},  {3, 3},   {6, 2}, {5, 4},
                                {5, 5},  {7, 6},  {19, 17}, {37, 3}, {300, 5}};
    struct Daten {
        TIEPixelFormat f;
        int lo, hi;
    };
    // Full-range data pushes the 8-bit sums far past the top and exercises the clamp. The narrow
    // ranges (4 and 150 steps) keep the sums small, into the lower part of the curve.
    const Daten daten[] = {
        {ie24RGB, 0, 255}, {ie24RGB, 100, 104}, {ie48RGB, 0, 65535}, {ie48RGB, 30000, 30150}};
    TFokusparaBild f;
    // Incremented before each case, so every case gets its own image. The planes use seed to
    // seed+4.
    unsigned seed = 1;
    for (Op op : kAlle)
        for (const Groesse& gr : groessen)
            for (const Daten& d : daten) {
                SCOPED_TRACE(std::string(Name(op)) + " " + std::to_string(gr.w) + "x" +
                             std::to_string(gr.h) + (d.f == ie48RGB ? " 48" : " 24") + " range " +
                             std::to_string(d.hi - d.lo));
                const TIEBitmap src = Zufall(gr.w, gr.h, d.f, d.lo, d.hi, ++seed);
                Ebenen ist(gr.w, gr.h), soll(gr.w, gr.h);
                // Both plane sets start with identical random sums, so any difference comes from
                // the weighting alone.
                for (Ebenen* e : {&ist, &soll}) {
                    ZufallsEbene(e->r, 0.0f, 1000.0f, seed);
                    ZufallsEbene(e->g, 0.0f, 1000.0f, seed + 1);
                    ZufallsEbene(e->b, 0.0f, 1000.0f, seed + 2);
                    ZufallsEbene(e->w, 0.0f, 5.0f, seed + 3);
                    ZufallsEbene(e->m, 0.0f, 3.0f, seed + 4);
                }
                TIEBitmap kopie;
                kopie.Assign(src);
                // ist is filled by the object and soll by Referenz, using the object's own gamma
                // table.
                ASSERT_EQ(Gewichten(f, op, src, ist, 1.6f), 0);
                Referenz(op, src, soll, 1.6f, f.Gamma16);
                EXPECT_TRUE(GleicheBits(ist.r, soll.r));
                EXPECT_TRUE(GleicheBits(ist.g, soll.g));
                EXPECT_TRUE(GleicheBits(ist.b, soll.b));
                EXPECT_TRUE(GleicheBits(ist.w, soll.w));
                // Also compared for variants that ignore m, which checks that they leave it
                // unchanged.
                EXPECT_TRUE(GleicheBits(ist.m, soll.m));
                EXPECT_TRUE(GleicheBits(src, kopie));  // the source is not changed
            }
}

// Reads the curve and knee the object stored after a call. Both 16-bit slopes are expected to give
// the same first entry, since the window around 0 lies entirely below the knee.
TEST(TFokusparaBild, WeightCurve) {
    TFokusparaBild f;
    // Flat grey images only trigger curve building; their weights are not checked here.
    const TIEBitmap grau48 = Zufall(4, 4, ie48RGB, 7, 7, 1);
    const TIEBitmap grau24 = Zufall(4, 4, ie24RGB, 7, 7, 1);
    Ebenen e(4, 4);
    struct Fall {
        const TIEBitmap* src;
        float slope;
        size_t laenge;
        int knick;
        float erster;
    };
    const Fall faelle[] = {
        {&grau48, 1.6f, 65536, 1000, 138.61f / 333.0f},
        {&grau48, 3.0f, 65536, 1000, 138.61f / 333.0f},
        {&grau24, 1.6f, 256, 40, 4.2f / 13.0f},
    };
    for (const Fall& c : faelle) {
        ASSERT_EQ(f.BFGewichte55to32fa(*c.src, e.r, e.g, e.b, e.w, c.slope, 0), 0);
        ASSERT_EQ(f.Gewichtskurve.size(), c.laenge);
        EXPECT_EQ(f.Knick, c.knick);
        EXPECT_NEAR(f.Gewichtskurve[0], c.erster, 1e-5);
        // Beyond the smoothing window the curve is k * slope.
        const size_t k = c.laenge == 65536 ? 30000 : 200;
        EXPECT_NEAR(f.Gewichtskurve[k], k * c.slope, 1e-3 * k);
        // The last index unaffected by smoothing from above. For knick 1000 this is 500-166-1 =
        // 333, expecting 3.33; for knick 40 it is 20-6-1 = 13, expecting 13/5 = 2.6.
        const size_t vorKnick = static_cast<size_t>(c.knick / 2 - c.knick / 6 - 1);
        EXPECT_NEAR(f.Gewichtskurve[vorKnick], vorKnick / (c.laenge == 65536 ? 100.0 : 5.0), 1e-3);
    }
}

// A flat neighbourhood takes the first curve entry, a neighbourhood beyond the top the last.
TEST(TFokusparaBild, FlatAndSaturatedWeights) {
    // A flat image has every difference 0, so the sum is 0 and every weight takes the curve's
    // first entry.
    TFokusparaBild f;
    TIEBitmap flach48 = Zufall(5, 5, ie48RGB, 20000, 20000, 1);
    TIEBitmap flach24 = Zufall(5, 5, ie24RGB, 90, 90, 1);
    // Pixels alternate 0 and 255 in all channels; x/3 is the pixel index. An inner pixel's four
    // orthogonal neighbours differ by 255 in three channels, giving 3060 > 255, so the clamp
    // selects the last entry.
    TIEBitmap schach24(6, 6, ie24RGB);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 18; ++x) schach24.Row<uint8_t>(y)[x] = ((x / 3 + y) % 2) ? 255 : 0;
    struct Fall {
        Op op;
        const TIEBitmap* src;
        bool oben;
        float teiler;
        bool quadrat;
    };
    // teiler and quadrat repeat the divisors and the squaring of Referenz for each variant.
    const Fall faelle[] = {
        {Op::A33, &flach48, false, 100.0f, false}, {Op::A55, &flach48, false, 500.0f, false},
        {Op::Q55, &flach48, false, 500.0f, true},  {Op::A33, &flach24, false, 1.0f, false},
        {Op::A55, &flach24, false, 10.0f, false},  {Op::Q55, &flach24, false, 50.0f, true},
        {Op::A55, &schach24, true, 10.0f, false},  {Op::A33, &schach24, true, 1.0f, false},
    };
    for (const Fall& c : faelle) {
        SCOPED_TRACE(std::string(Name(c.op)) + (c.oben ? " saturated" : " flat"));
        const int W = c.src->Width(), H = c.src->Height();
        Ebenen e(W, H);
        ASSERT_EQ(Gewichten(f, c.op, *c.src, e, 1.6f), 0);
        const float k = c.oben ? f.Gewichtskurve.back() : f.Gewichtskurve.front();
        float w = k / c.teiler;
        if (c.quadrat) w = w * w;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Exact equality holds because the planes start at 0 and receive exactly one
                // addition per pixel.
                EXPECT_EQ(e.w.Row<float>(y)[x], w);
                const bool f48 = c.src->PixelFormat() == ie48RGB;
                // The red sample sits at offset 0 for 16 bit and at offset 2 for 8 bit.
                const float rot =
                    f48 ? c.src->Row<uint16_t>(y)[3 * x] : c.src->Row<uint8_t>(y)[3 * x + 2];
                EXPECT_EQ(e.r.Row<float>(y)[x], rot * w);
            }
    }
}

// A grey source is accepted with 0 and leaves the planes alone. Planes one row short, or one plane
// not float, are refused with the given codes before anything is written.
TEST(TFokusparaBild, OtherFormatsAndBadPlanes) {
    TFokusparaBild f;
    const TIEBitmap src = Zufall(8, 6, ie24RGB, 0, 255, 3);
    TIEBitmap grau(8, 6, ie16g);
    grau.Fill(1234);
    for (Op op : kAlle) {
        SCOPED_TRACE(Name(op));
        Ebenen e(8, 6, 2.5f);
        EXPECT_EQ(Gewichten(f, op, grau, e, 1.6f), 0);
        for (const TIEBitmap* p : {&e.r, &e.g, &e.b, &e.w, &e.m})
            EXPECT_EQ(p->Row<float>(5)[7], 2.5f);

        Ebenen klein(8, 5, 2.5f);
        EXPECT_EQ(Gewichten(f, op, src, klein, 1.6f), ERR_DIMENSIONENDIFFERENT);
        EXPECT_EQ(klein.w.Row<float>(0)[0], 2.5f);

        Ebenen falsch(8, 6, 2.5f);
        // Only g gets the wrong format, while the check reads r. This shows the refusal comes
        // before any plane is touched.
        falsch.g.SetPixelFormat(ie16g);
        EXPECT_EQ(Gewichten(f, op, src, falsch, 1.6f), ERR_ZIELPIXELFORMATFALSCH);
        EXPECT_EQ(falsch.r.Row<float>(0)[0], 2.5f);
    }
    // All planes are full size except m, so only the variant that reads m refuses.
    Ebenen e(8, 6);
    e.m.Allocate(3, 3, ie32f);  // only 55to32fb reads the maximum plane
    EXPECT_EQ(f.BFGewichte55to32fb(src, e.r, e.g, e.b, e.w, e.m, 1.6f, 0),
              ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(f.BFGewichte55to32fa(src, e.r, e.g, e.b, e.w, 1.6f, 0), 0);
}

// On a zeroed m, every positive weight passes the gate once, so m ends equal to w. A second run on
// the same image gives equal weights, which do not pass, so nothing changes.
TEST(TFokusparaBild, MaximumPlaneGatesAccumulation) {
    TFokusparaBild f;
    const TIEBitmap src = Zufall(9, 7, ie24RGB, 0, 255, 5);
    Ebenen e(9, 7);
    ASSERT_EQ(f.BFGewichte55to32fb(src, e.r, e.g, e.b, e.w, e.m, 1.0f, 0), 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            // Requires a strictly positive weight everywhere, including pixels whose weight comes
            // from the curve's first entry.
            EXPECT_GT(e.w.Row<float>(y)[x], 0.0f);
            EXPECT_EQ(e.m.Row<float>(y)[x], e.w.Row<float>(y)[x]);
        }
    Ebenen vorher(9, 7);
    for (int i = 0; i < 5; ++i) {
        TIEBitmap* von[] = {&e.r, &e.g, &e.b, &e.w, &e.m};
        TIEBitmap* nach[] = {&vorher.r, &vorher.g, &vorher.b, &vorher.w, &vorher.m};
        nach[i]->Assign(*von[i]);
    }
    ASSERT_EQ(f.BFGewichte55to32fb(src, e.r, e.g, e.b, e.w, e.m, 1.0f, 0), 0);
    EXPECT_TRUE(GleicheBits(e.r, vorher.r));
    EXPECT_TRUE(GleicheBits(e.w, vorher.w));
    EXPECT_TRUE(GleicheBits(e.m, vorher.m));
}

// Worked cases. Pixel 1 (w 0.5, r 100) gives 100 in 16 bit, divided by max(0.5,1) = 1, and 200 in
// 8 bit, divided by 0.5. Pixel 2 (w 2) truncates 100.5, 1.5 and 0.5 to 100, 1 and 0. 1e9 clamps to
// the top, while -5 and NaN give 0.
TEST(TFokusparaBild, BitmapFromWeights) {
    TFokusparaBild f;
    // Pixels: weight 0, weight 0.5, weight 2, overflow, and negative or NaN leftovers.
    const float wv[] = {0.0f, 0.5f, 2.0f, 1.0f, 1.0f};
    const float rv[] = {0.0f, 100.0f, 201.0f, 1e9f, -5.0f};
    const float gv[] = {0.0f, 50.0f, 3.0f, 10.0f, NAN};
    const float bv[] = {0.0f, 25.5f, 1.0f, 10.0f, 1.9f};
    Ebenen e(5, 1);
    for (int x = 0; x < 5; ++x) {
        e.w.Row<float>(0)[x] = wv[x];
        e.r.Row<float>(0)[x] = rv[x];
        e.g.Row<float>(0)[x] = gv[x];
        e.b.Row<float>(0)[x] = bv[x];
    }
    struct Fall {
        TIEPixelFormat f;
        int soll[5][3];
    };
    const Fall faelle[] = {
        // 16 bit: divided by max(w, 1).
        {ie48RGB, {{0, 0, 0}, {100, 50, 25}, {100, 1, 0}, {65535, 10, 10}, {0, 0, 1}}},
        // 8 bit: divided by w (0.01 where w is 0).
        {ie24RGB, {{0, 0, 0}, {200, 100, 51}, {100, 1, 0}, {255, 10, 10}, {0, 0, 1}}},
    };
    for (const Fall& c : faelle) {
        TIEBitmap out(5, 1, c.f);
        // A non-zero fill makes any pixel the method skips show up in the check.
        out.Fill(0x123456);
        ASSERT_EQ(f.BFGetBitmapfromGewicht(out, e.r, e.g, e.b, e.w), 0);
        for (int x = 0; x < 5; ++x)
            for (int k = 0; k < 3; ++k) {
                const int mem = c.f == ie48RGB ? k : 2 - k;
                const int v = c.f == ie48RGB ? out.Row<uint16_t>(0)[3 * x + mem]
                                             : out.Row<uint8_t>(0)[3 * x + mem];
                EXPECT_EQ(v, c.soll[x][k]) << "pixel " << x << " channel " << k;
            }
    }
    // Rows wider than the loop's blocks: every pixel in its place.
    constexpr int kBreit = 600;
    // Values depend on x and y, so any shifted pixel is caught. The 8-bit output clamps x >= 255
    // and 3x >= 255 to 255, while 16 bit keeps everything up to 3*599 = 1797.
    Ebenen breit(kBreit, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < kBreit; ++x) {
            breit.w.Row<float>(y)[x] = 1.0f;
            breit.r.Row<float>(y)[x] = static_cast<float>(x);
            breit.g.Row<float>(y)[x] = static_cast<float>(kBreit - x + y);
            breit.b.Row<float>(y)[x] = static_cast<float>(3 * x);
        }
    for (const TIEPixelFormat format : {ie24RGB, ie48RGB}) {
        const int top = format == ie48RGB ? 65535 : 255;
        TIEBitmap out(kBreit, 2, format);
        ASSERT_EQ(f.BFGetBitmapfromGewicht(out, breit.r, breit.g, breit.b, breit.w), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < kBreit; ++x) {
                const int soll[3] = {std::min(x, top), std::min(kBreit - x + y, top),
                                     std::min(3 * x, top)};
                for (int k = 0; k < 3; ++k) {
                    const int mem = format == ie48RGB ? k : 2 - k;
                    const int v = format == ie48RGB ? out.Row<uint16_t>(y)[3 * x + mem]
                                                    : out.Row<uint8_t>(y)[3 * x + mem];
                    ASSERT_EQ(v, soll[k]) << format << " " << x << "," << y << " " << k;
                }
            }
    }
    // Other output format: unchanged; planes smaller than the output or not float: refused.
    TIEBitmap grau(5, 1, ie16g);
    // A grey output returns 0 and is left as filled.
    grau.Fill(77);
    EXPECT_EQ(f.BFGetBitmapfromGewicht(grau, e.r, e.g, e.b, e.w), 0);
    EXPECT_EQ(grau.Row<uint16_t>(0)[4], 77);
    // An output wider than the planes is refused and keeps its filled bytes.
    TIEBitmap gross(6, 1, ie24RGB);
    gross.Fill(0x010203);
    EXPECT_EQ(f.BFGetBitmapfromGewicht(gross, e.r, e.g, e.b, e.w), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(gross.Row<uint8_t>(0)[0], 1);
    TIEBitmap klein(4, 1, ie24RGB);
    EXPECT_EQ(f.BFGetBitmapfromGewicht(klein, e.r, e.g, e.b, e.w), 0);  // larger planes are fine
    EXPECT_EQ(klein.Row<uint8_t>(0)[3 * 1 + 2], 200);
    // A weight plane that is not float makes the call return ERR_QUELLPIXELFORMATFALSCH.
    e.w.SetPixelFormat(ie16g);
    EXPECT_EQ(f.BFGetBitmapfromGewicht(klein, e.r, e.g, e.b, e.w), ERR_QUELLPIXELFORMATFALSCH);
}

// Large images with a busy pool: the same bits with one worker as with eight.
TEST(TFokusparaBild, SameBitsWithOneOrEightWorkers) {
    // Odd sizes (301x203) are used. Fresh objects are made per case, so pool limits set for one
    // case never reach another.
    const TIEBitmap src48 = Zufall(301, 203, ie48RGB, 0, 65535, 11);
    const TIEBitmap src24 = Zufall(301, 203, ie24RGB, 0, 255, 12);
    for (Op op : kAlle)
        for (const TIEBitmap* src : {&src48, &src24}) {
            SCOPED_TRACE(Name(op));
            TFokusparaBild eins, acht;
            eins.Pool->SetMinWorkerThreads(1);
            eins.Pool->SetMaxWorkerThreads(1);
            acht.Pool->SetMinWorkerThreads(8);
            acht.Pool->SetMaxWorkerThreads(8);
            Ebenen a(301, 203), b(301, 203);
            ASSERT_EQ(Gewichten(eins, op, *src, a, 1.6f), 0);
            ASSERT_EQ(Gewichten(acht, op, *src, b, 1.6f), 0);
            EXPECT_TRUE(GleicheBits(a.r, b.r));
            EXPECT_TRUE(GleicheBits(a.w, b.w));
            EXPECT_TRUE(GleicheBits(a.m, b.m));
            TIEBitmap oa(301, 203, src->PixelFormat()), ob(301, 203, src->PixelFormat());
            eins.BFGetBitmapfromGewicht(oa, a.r, a.g, a.b, a.w);
            acht.BFGetBitmapfromGewicht(ob, b.r, b.g, b.b, b.w);
            EXPECT_TRUE(GleicheBits(oa, ob));
        }
}

// Weights and mean in one pass give the bits of the two calls one after the other: for every
// kind, output depth and source depth, with planes that already hold sums; an output of
// another size or a source of another format as the two calls treat them.
TEST(TFokusparaBild, WeightsWithMeanEqualTheTwoCalls) {
    // Indexed with the same a as kAlle[a], so both lists keep one order.
    const TFokusparaBild::Art arten[] = {TFokusparaBild::Art::A33, TFokusparaBild::Art::A55,
                                         TFokusparaBild::Art::B55, TFokusparaBild::Art::Q55};
    const TIEBitmap src48 = Zufall(301, 203, ie48RGB, 0, 65535, 21);
    const TIEBitmap src24 = Zufall(301, 203, ie24RGB, 0, 255, 22);
    TIEBitmap grau(301, 203, ie16g);
    grau.Fill(1234);
    struct Fall {
        const TIEBitmap* src;
        TIEPixelFormat aus;
        int ausBreite;
    } faelle[] = {{&src48, ie48RGB, 301}, {&src48, ie24RGB, 301}, {&src24, ie24RGB, 301},
                  {&src24, ie48RGB, 301}, {&src24, ie24RGB, 300}, {&grau, ie24RGB, 301}};
    for (size_t a = 0; a < 4; ++a)
        for (const Fall& c : faelle) {
            SCOPED_TRACE(Name(kAlle[a]) + std::string(" ") + std::to_string(c.src->PixelFormat()) +
                         " -> " + std::to_string(c.aus) + " " + std::to_string(c.ausBreite));
            TFokusparaBild f;
            Ebenen zwei(301, 203), eins(301, 203);
            for (Ebenen* e : {&zwei, &eins}) {
                ZufallsEbene(e->r, 0.0f, 1e5f, 1);
                ZufallsEbene(e->g, 0.0f, 1e5f, 2);
                ZufallsEbene(e->b, 0.0f, 1e5f, 3);
                ZufallsEbene(e->w, 0.0f, 500.0f, 4);
            }
            TIEBitmap soll(c.ausBreite, 203, c.aus), ist(c.ausBreite, 203, c.aus);
            ASSERT_EQ(Gewichten(f, kAlle[a], *c.src, zwei, 1.6f), 0);
            ASSERT_EQ(f.BFGetBitmapfromGewicht(soll, zwei.r, zwei.g, zwei.b, zwei.w), 0);
            // &eins.m is passed even to variants that do not read it. The refusal case below
            // passes nullptr for A55.
            ASSERT_EQ(f.GewichteUndMittel(arten[a], *c.src, eins.r, eins.g, eins.b, eins.w, &eins.m,
                                          1.6f, ist),
                      0);
            EXPECT_TRUE(GleicheBits(eins.w, zwei.w));
            EXPECT_TRUE(GleicheBits(eins.r, zwei.r));
            EXPECT_TRUE(GleicheBits(ist, soll));
        }
    // Refused planes: nothing written.
    TFokusparaBild f;
    // Planes 300 wide against a 301-wide source must be refused, with the output kept byte for
    // byte.
    Ebenen klein(300, 203);
    TIEBitmap aus(301, 203, ie24RGB);
    aus.Fill(0x010203);
    TIEBitmap vorher;
    vorher.Assign(aus);
    EXPECT_EQ(f.GewichteUndMittel(TFokusparaBild::Art::A55, src24, klein.r, klein.g, klein.b,
                                  klein.w, nullptr, 1.6f, aus),
              ERR_DIMENSIONENDIFFERENT);
    EXPECT_TRUE(GleicheBits(aus, vorher));
}

// Two objects working at the same time on two threads give what they give one after the other.
TEST(TFokusparaBild, TwoObjectsSideBySide) {
    const TIEBitmap a = Zufall(257, 129, ie48RGB, 0, 65535, 41);
    const TIEBitmap b = Zufall(257, 129, ie24RGB, 0, 255, 42);
    TFokusparaBild fa, fb;
    Ebenen seqA(257, 129), seqB(257, 129), parA(257, 129), parB(257, 129);
    // Each object first runs three times in sequence, with different variants and slopes. The
    // threads then repeat the same three runs into fresh planes, so any state shared between the
    // objects would change the bits.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Gewichten(fa, Op::A55, a, seqA, 1.6f), 0);
        ASSERT_EQ(Gewichten(fb, Op::A33, b, seqB, 2.0f), 0);
    }
    std::thread ta([&] {
        for (int i = 0; i < 3; ++i) Gewichten(fa, Op::A55, a, parA, 1.6f);
    });
    std::thread tb([&] {
        for (int i = 0; i < 3; ++i) Gewichten(fb, Op::A33, b, parB, 2.0f);
    });
    ta.join();
    tb.join();
    for (auto [x, y] : {std::pair{&seqA, &parA}, std::pair{&seqB, &parB}}) {
        EXPECT_TRUE(GleicheBits(x->r, y->r));
        EXPECT_TRUE(GleicheBits(x->g, y->g));
        EXPECT_TRUE(GleicheBits(x->b, y->b));
        EXPECT_TRUE(GleicheBits(x->w, y->w));
    }
}

// Stacking identical images gives the image back (truncation may lose one step).
TEST(TFokusparaBild, StackOfIdenticalImagesIsTheImage) {
    struct Fall {
        TIEPixelFormat f;
        int lo, hi;
    };
    const Fall faelle[] = {{ie24RGB, 0, 255}, {ie48RGB, 10000, 60000}};
    TFokusparaBild f;
    for (Op op : {Op::A33, Op::A55, Op::Q55})
        for (const Fall& c : faelle) {
            SCOPED_TRACE(Name(op));
            // Three accumulations of one image make every colour sum three times the sample times
            // the weight sum. Division gives the sample back, except that float rounding and
            // truncation can lower it by one, never raise it.
            const TIEBitmap src = Zufall(40, 30, c.f, c.lo, c.hi, 21);
            Ebenen e(40, 30);
            for (int i = 0; i < 3; ++i) ASSERT_EQ(Gewichten(f, op, src, e, 1.6f), 0);
            TIEBitmap out(40, 30, c.f);
            ASSERT_EQ(f.BFGetBitmapfromGewicht(out, e.r, e.g, e.b, e.w), 0);
            int schlimmste = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 120; ++x) {
                    const int a = c.f == ie48RGB ? src.Row<uint16_t>(y)[x] : src.Row<uint8_t>(y)[x];
                    const int b = c.f == ie48RGB ? out.Row<uint16_t>(y)[x] : out.Row<uint8_t>(y)[x];
                    schlimmste = std::max(schlimmste, std::abs(a - b));
                    EXPECT_LE(b, a);
                }
            EXPECT_LE(schlimmste, 1);
        }
}

// A finely detailed image (low contrast, so that its weights stay below the curve's top) and a
// blurred copy of it: the detailed one gets the larger weights and dominates the stacked
// result.
TEST(TFokusparaBild, SharpImageOutweighsBlurredCopy) {
    const int W = 64, H = 48;
    for (TIEPixelFormat fmt : {ie24RGB, ie48RGB}) {
        const int top = fmt == ie48RGB ? 65535 : 255;
        // Samples lie within top/64 of mid-grey: 124..130 for 8 bit and 31744..33790 for 16 bit.
        // This keeps the weights below the curve's top.
        const TIEBitmap scharf = Zufall(W, H, fmt, top / 2 - top / 64, top / 2 + top / 64, 31);
        TIEBitmap unscharf(W, H, fmt);
        // A 5x5 box mean with edge-clamped coordinates and integer division gives the blurred
        // copy.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c) {
                    int64_t s = 0;
                    int n = 0;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx) {
                            const int xx = std::clamp(x + dx, 0, W - 1),
                                      yy = std::clamp(y + dy, 0, H - 1);
                            s += fmt == ie48RGB ? scharf.Row<uint16_t>(yy)[3 * xx + c]
                                                : scharf.Row<uint8_t>(yy)[3 * xx + c];
                            ++n;
                        }
                    if (fmt == ie48RGB)
                        unscharf.Row<uint16_t>(y)[3 * x + c] = static_cast<uint16_t>(s / n);
                    else
                        unscharf.Row<uint8_t>(y)[3 * x + c] = static_cast<uint8_t>(s / n);
                }
        for (Op op : kAlle) {
            SCOPED_TRACE(std::string(Name(op)) + (fmt == ie48RGB ? " 48" : " 24"));
            TFokusparaBild f;
            Ebenen es(W, H), eu(W, H), beide(W, H);
            ASSERT_EQ(Gewichten(f, op, scharf, es, 1.6f), 0);
            ASSERT_EQ(Gewichten(f, op, unscharf, eu, 1.6f), 0);
            int mehr = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    mehr += es.w.Row<float>(y)[x] > 4.0f * eu.w.Row<float>(y)[x];
            // The sharp weight must exceed four times the blurred weight at more than 95% of the
            // pixels: 64*48*95/100 = 2918.
            EXPECT_GT(mehr, W * H * 95 / 100);

            if (op == Op::B55) continue;  // the gate keeps only the first image's weights
            // The blurred image is added first, so the sharp image cannot win merely by coming
            // last.
            ASSERT_EQ(Gewichten(f, op, unscharf, beide, 1.6f), 0);
            ASSERT_EQ(Gewichten(f, op, scharf, beide, 1.6f), 0);
            TIEBitmap out(W, H, fmt);
            ASSERT_EQ(f.BFGetBitmapfromGewicht(out, beide.r, beide.g, beide.b, beide.w), 0);
            int64_t zuScharf = 0, zuUnscharf = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < 3 * W; ++x) {
                    const auto v = [&](const TIEBitmap& b) {
                        return fmt == ie48RGB ? int(b.Row<uint16_t>(y)[x])
                                              : int(b.Row<uint8_t>(y)[x]);
                    };
                    zuScharf += std::abs(v(out) - v(scharf));
                    zuUnscharf += std::abs(v(out) - v(unscharf));
                }
            // The stacked result must be more than twice as close to the sharp image as to the
            // blurred one, counting absolute sample differences.
            EXPECT_LT(zuScharf * 2, zuUnscharf) << zuScharf << " " << zuUnscharf;
        }
    }
}

}  // namespace
