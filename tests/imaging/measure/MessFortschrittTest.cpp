/*
 * Records the percentages each measure reports through the global BildFilter_progressZeiger
 * callback and compares the whole sequence. A tall 3 x 250 source makes progress reports appear at
 * rows 100 and 200.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/measure/Helligkeit.h"
#include "imaging/measure/Schaerfe33.h"
#include "imaging/measure/StreuKontrast.h"
#include "imaging/measure/StreuKontrastFenster.h"

namespace {

// Installs a callback that appends each reported percentage to a local vector, runs the measure,
// then clears the global pointer. The callback object is a stack vector, so leaving it installed
// would let a later filter write into freed memory.
std::vector<int> Aufgezeichnet(const std::function<void()>& lauf) {
    std::vector<int> prozente;
    BildFilter_progressZeiger.object = &prozente;
    BildFilter_progressZeiger.method = [](void* o, void*, int p) {
        static_cast<std::vector<int>*>(o)->push_back(p);
    };
    lauf();
    BildFilter_progressZeiger = {};
    return prozente;
}

// With a divisor of 250, row 100 gives 100 * 100 / 250 = 40 and row 200 gives 80. For size 7, (270
// - 3) = 267 gives 10000 / 267 = 37 and 20000 / 267 = 74.
TEST(MessFortschritt, BorderedRowsOverTheirHeight) {
    // 3 x 250 source, 270 bordered rows: rows 100 and 200 report.
    const TIEBitmap src(3, 250, ie8g);
    TIEBitmap map;
    struct Fall {
        const char* name;
        std::function<void()> lauf;
        std::vector<int> want;
    };
    const Fall faelle[] = {
        {"MSE33", [&] { BitmapMSE33(src, map); }, {40, 80}},
        {"MCE33", [&] { BitmapMCE33(src, map); }, {40, 80}},
        {"2", [&] { BitmapStreuKontrast2(src, map); }, {40, 80}},
        {"2_8g", [&] { BitmapStreuKontrast2_8g(src, map, 1, 0.0f); }, {40, 80}},
        // Vertical pass rows 1 .. 268, then the horizontal pass over all rows.
        {"1", [&] { BitmapStreuKontrast1(src, map); }, {40, 80, 0, 40, 80}},
        {"4 size 7", [&] { BitmapStreuKontrast4(src, map, 7); }, {37, 74}},  // / (270 - 3)
        {"5", [&] { BitmapStreuKontrast5(src, map); }, {37, 74}},            // / 269
    };
    for (const Fall& f : faelle) EXPECT_EQ(Aufgezeichnet(f.lauf), f.want) << f.name;

    // The brightness map reports its own rows after those of its blur.
    const std::vector<int> h =
        Aufgezeichnet([&] { mittlereHelligkeit1_f(src, map, 0.5f, 0.5f, 0.1f); });
    // Asserting at least three entries first keeps h.end() - 3 inside the vector.
    ASSERT_GE(h.size(), 3u);
    // Only the last three entries are compared, because the number of reports from the preceding
    // blur is not fixed here.
    EXPECT_EQ(std::vector<int>(h.end() - 3, h.end()), (std::vector<int>{0, 40, 80}));
}

}  // namespace
