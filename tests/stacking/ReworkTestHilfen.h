#pragma once
// Small rework projects for the tests: an ie48RGB base and 48U bands with known detail,
// written under the project file names into <series>/brivel/workingfiles/.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Konstanten.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDatei.h"

namespace rework_test {

constexpr int kW = 6, kH = 4;

// Base: a ramp from 10000 to 50000 over the pixels, channel c offset by 1000 c.
inline TIEBitmap Basis(int w = kW, int h = kH) {
    TIEBitmap b(w, h, ie48RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                b.Row<uint16_t>(y)[3 * x + c] =
                    static_cast<uint16_t>(10000 + 40000 * (y * w + x) / (w * h - 1) + 1000 * c);
    return b;
}

// Band i: zero detail except +-(100 (i + 1)) on a checkerboard, and a flat band when flach.
inline TIEBitmap Band(int i, int w = kW, int h = kH, bool flach = false) {
    TIEBitmap b(w, h, ie48RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            const int d = flach ? 0 : ((x / 3 + y) % 2 ? 1 : -1) * 100 * (i + 1);
            b.Row<uint16_t>(y)[x] = static_cast<uint16_t>(0x7FFF + d);
        }
    return b;
}

inline void Schreiben(const std::filesystem::path& datei, const TIEBitmap& b) {
    std::string fehler;
    if (!SaveImageFile(datei, b, fehler)) throw std::runtime_error(fehler);
}

// Writes a project of the method ("S2" or "P1") into series/brivel/workingfiles and returns
// the working folder.
inline std::filesystem::path Projekt(const std::filesystem::path& serie, const std::string& m,
                                     bool flach = false) {
    const auto wf = serie / "brivel" / "workingfiles";
    std::filesystem::create_directories(wf);
    const bool p1 = m == "P1";
    Schreiben(wf / ((p1 ? PYR_MAPMITTEL148P1S : PYR_MAPMITTEL148S2S) + ".tif"), Basis());
    Schreiben(wf / ((p1 ? PYR_NNXWP1S : PYR_NNXWS2S) + ".tif"), TIEBitmap(kW, kH, ie16g));
    if (!p1) Schreiben(wf / (PYR_SUDIFFSS2S + ".tif"), Band(0));
    for (int i = 0; i < (p1 ? 7 : 2); ++i)
        Schreiben(wf / ("PyramidSUDiff" + std::to_string(i) + m + ".tif"), Band(i, kW, kH, flach));
    return wf;
}

}  // namespace rework_test
