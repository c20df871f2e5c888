#pragma once
// Small series on disk for the Commander tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDatei.h"

namespace commander_test {

// n 40 x 32 PNGs e0.png .. in d, each brighter than the one before (an exposure series, or
// frames).
inline void HelligkeitsReihe(const std::filesystem::path& d, int n) {
    std::filesystem::create_directories(d);
    for (int i = 0; i < n; ++i) {
        TIEBitmap b(40, 32, ie24RGB);
        for (int y = 0; y < 32; ++y)
            for (int k = 0; k < 3 * 40; ++k)
                b.ScanLine(y)[k] = static_cast<uint8_t>(((k / 3 * 7 + y * 13) % 64) * (i + 1));
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(d / ("e" + std::to_string(i) + ".png"), b, fehler)) << fehler;
    }
}

// How many entries of d have names starting with anfang.
inline int DateienMitAnfang(const std::filesystem::path& d, const std::string& anfang) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(d))
        if (e.path().filename().string().rfind(anfang, 0) == 0) ++n;
    return n;
}

}  // namespace commander_test
