/*
 * Runs every measure, including the table-weighted BitmapMSE33 overload, on empty, 1 x 1, 1 x 5
 * and 7 x 1 sources of ie24RGB and ie16g. It checks only that the destination takes the source's
 * width and height. Each measure is wrapped in a lambda of one shared signature, so the loops can
 * apply the same sizes and formats to all of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imaging/measure/Helligkeit.h"
#include "imaging/measure/MessTestHilfe.h"
#include "imaging/measure/Schaerfe33.h"
#include "imaging/measure/StreuKontrast.h"
#include "imaging/measure/StreuKontrastFenster.h"
#include "imaging/measure/StreuKontrastPaare.h"

using namespace mess_test;

namespace {

// Every measure on empty, one-pixel and one-row sources: a map of the source's size (the
// border cannot be mirrored fully there) and nothing read outside the images.
TEST(MessKlein, EmptyAndTinySources) {
    using Fn = std::function<void(const TIEBitmap&, TIEBitmap&)>;
    // A table of 256 ones for the table-weighted BitmapMSE33 overload, with every weight equal to
    // one.
    const std::vector<float> tabelle(256, 1.0f);
    const std::vector<std::pair<const char*, Fn>> messungen = {
        {"MSE33", [](const TIEBitmap& s, TIEBitmap& d) { BitmapMSE33(s, d); }},
        {"MSE33 table",
         [&](const TIEBitmap& s, TIEBitmap& d) { BitmapMSE33(s, d, tabelle, 1, 0); }},
        {"MCE33", [](const TIEBitmap& s, TIEBitmap& d) { BitmapMCE33(s, d); }},
        {"MSE33_f k 4", [](const TIEBitmap& s, TIEBitmap& d) { BitmapMSE33_f(s, d, 0.0f, 4); }},
        {"MCE33_f", [](const TIEBitmap& s, TIEBitmap& d) { BitmapMCE33_f(s, d, 0.0f); }},
        {"Helligkeit1",
         [](const TIEBitmap& s, TIEBitmap& d) { mittlereHelligkeit1_f(s, d, 0.5f, 0.5f, 0.1f); }},
        {"Helligkeit",
         [](const TIEBitmap& s, TIEBitmap& d) { mittlereHelligkeit_f(s, d, 0.5f, 0.5f, 0.1f); }},
        {"1", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast1(s, d); }},
        {"2", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast2(s, d); }},
        {"2B", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast2B(s, d, 1, 0.0f); }},
        {"2D", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast2D(s, d, 1, 0.0f); }},
        {"2_8g", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast2_8g(s, d, 1, 0.0f); }},
        {"3", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast3(s, d); }},
        {"4 size 9", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast4(s, d, 9); }},
        {"5", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast5(s, d); }},
        {"6", [](const TIEBitmap& s, TIEBitmap& d) { BitmapStreuKontrast6(s, d); }},
    };
    // Pairs are (width, height): an empty image, one pixel, one column of five and one row of
    // seven. None of them can hold a full mirrored border.
    const std::pair<int, int> groessen[] = {{0, 0}, {1, 1}, {1, 5}, {7, 1}};
    for (const auto& [name, fn] : messungen)
        for (TIEPixelFormat f : {ie24RGB, ie16g})
            for (auto [w, h] : groessen) {
                // Seeded random content keeps every run identical while still giving non-flat
                // data.
                const TIEBitmap src = Zufall(f, w, h, 3);
                TIEBitmap dst;
                // The destination starts empty, so each measure must size it itself. A zero-size
                // source must yield a zero-size map.
                fn(src, dst);
                EXPECT_EQ(dst.Width(), w) << name << " " << w << " x " << h;
                EXPECT_EQ(dst.Height(), h) << name << " " << w << " x " << h;
            }
}

}  // namespace
