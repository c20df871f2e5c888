#pragma once
// Fixtures of the series-run tests: a headless host with the globals reset, a temporary
// series folder, small patterned images written as files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "support/BitmapVergleich.h"
#include "support/HeadlessHost.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace serien_test {

namespace fs = std::filesystem;

// A scene of random 4 x 4 blocks (seeded), every channel different. grob > 0 mixes in
// blocks of that size (structure a pyramid search can lock onto).
inline TIEBitmap Szene(int w, int h, unsigned seed, TIEPixelFormat format = ie24RGB, int grob = 0) {
    TIEBitmap b(w, h, ie24RGB);
    std::mt19937 rng(seed);
    const auto bloecke = [&](int k) {
        std::vector<uint8_t> v(static_cast<size_t>((w / k + 1) * (h / k + 1) * 3));
        for (auto& e : v) e = static_cast<uint8_t>(20 + rng() % 200);
        return v;
    };
    const std::vector<uint8_t> fein = bloecke(4), gross = bloecke(grob > 0 ? grob : 4);
    const int k = grob > 0 ? grob : 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* r = b.ScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int f = fein[((y / 4) * (w / 4 + 1) + x / 4) * 3 + c];
                const int g = gross[((y / k) * (w / k + 1) + x / k) * 3 + c];
                r[3 * x + c] = static_cast<uint8_t>(grob > 0 ? (f + 3 * g) / 4 : f);
            }
    }
    if (format != ie24RGB) b.SetPixelFormat(format);
    return b;
}

// The w x h part of src whose top-left corner is (x, y).
inline TIEBitmap Ausschnitt(const TIEBitmap& src, int x, int y, int w, int h) {
    TIEBitmap b(w, h, src.PixelFormat());
    src.CopyRectTo(b, x, y, 0, 0, w, h);
    return b;
}

inline bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
    return brivel_test::BitmapsGleich(a, b);
}

inline std::string Bytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Schreiben(const fs::path& f, const TIEBitmap& b) {
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(f, b, fehler)) << fehler;
}

inline TIEBitmap Laden(const fs::path& f) {
    TIEBitmap b;
    std::string fehler;
    EXPECT_TRUE(LoadImageFile(f, b, fehler)) << fehler;
    return b;
}

class SerienTest : public ::testing::Test {
protected:
    void SetUp() override {
        setBrivelHost(&host);
        brivel_test::LaufzustandZuruecksetzen();
    }
    void TearDown() override {
        flagb_abbruch = false;
        setBrivelHost(nullptr);
    }
    std::string log() const { return ProtokollRichEd().PlainText(); }
    std::string pfad(const std::string& name) const { return (dir / name).string(); }

    HeadlessHost host;
    brivel_test::TempDir dir;
};

}  // namespace serien_test
