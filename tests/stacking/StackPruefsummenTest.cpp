// Pins the results of S1, S2 and P1 on a small synthetic series, 8-bit and 16-bit: a change
// of any pixel of a result or project file changes its checksum. The sums are of the decoded
// pixels, so metadata (the write date) does not count. A change meant to alter the results
// must say so and update the sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "P1Testreihe.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "support/HeadlessHost.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace p1_test;

namespace {

// FNV-1a over the pixel rows of every .tif of the project and working folders, by name.
uint64_t Pruefsumme(const fs::path& projekt) {
    std::vector<fs::path> dateien;
    for (const fs::path& ordner : {projekt, projekt / "workingfiles"})
        for (const auto& e : fs::directory_iterator(ordner)) {
            std::string ext = e.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (e.is_regular_file() && ext == ".tif") dateien.push_back(e.path());
        }
    std::sort(dateien.begin(), dateien.end());
    uint64_t h = 1469598103934665603ull;
    auto mischen = [&h](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (const fs::path& d : dateien) {
        TIEBitmap b;
        std::string err;
        EXPECT_TRUE(LoadImageFile(d, b, err)) << d << ": " << err;
        const std::string name = d.filename().string();
        mischen(reinterpret_cast<const uint8_t*>(name.data()), name.size());
        for (int y = 0; y < b.Height(); ++y) mischen(b.ScanLine(y), b.RowLen());
    }
    return h;
}

// The frame in 16 bits, with the fractions that 8 bits lose.
TIEBitmap Als48(const Ebenen& e) {
    TIEBitmap b(e.w, e.h, ie48RGB);
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x)
            for (int k = 0; k < 3; ++k)
                b.Row<uint16_t>(y)[3 * x + k] =
                    static_cast<uint16_t>(std::clamp(std::lround(e.at(k, x, y) * 257), 0L, 65535L));
    return b;
}

struct Fall {
    const char* stack;
    bool sechzehnBit;
    uint64_t summe;
};

class StackPruefsummen : public ::testing::TestWithParam<Fall> {};

TEST_P(StackPruefsummen, ResultsKeepTheirPixels) {
    const Fall f = GetParam();
    // Odd sizes reach the edge rules of the reductions and enlargements.
    constexpr int w = 161, h = 121, n = 4;
    const Ebenen wahr = Textur(w, h, 3);
    const std::vector<double> tiefe = Tiefe(w, h, n);
    brivel_test::TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        const Ebenen e = Aufnahme(wahr, tiefe, i, 1.5);
        TIEBitmap b = f.sechzehnBit ? Als48(e) : AlsBild(e);
        const fs::path p = dir / ("f" + std::to_string(i) + ".tif");
        std::string err;
        ASSERT_TRUE(SaveImageFile(p, b, err)) << err;
        files.push_back(p.string());
    }
    HeadlessHost host;
    setBrivelHost(&host);
    gflag_StackScaleSE = gflag_StackScaleSI = gflag_StackShiftSI = false;
    gflag_AutomaticBackup = gflag_DateTimeFiles = gflag_16BitRGB = false;
    flagb_abbruch = false;
    flagb_commander = true;
    gb_StackSchaerfe = 50;
    gb_StackStruktur = 50;
    gb_StackRauschRed = 40;
    gb_LogDateiNameRTF.clear();
    const std::string stack = f.stack;
    bool ok = false;
    if (stack == "S1") ok = FocusSimple1(files, dir.path().string(), "S1-S55a");
    if (stack == "S2") ok = FocusSimple2(files, dir.path().string(), "S2-S55a");
    if (stack == "P1") ok = FocusP148(files, dir.path().string(), false);
    flagb_commander = false;
    setBrivelHost(nullptr);
    ASSERT_TRUE(ok);
    const uint64_t summe = Pruefsumme(dir / "brivel");
    EXPECT_EQ(summe, f.summe) << f.stack << (f.sechzehnBit ? " 16 bit" : " 8 bit") << ": 0x"
                              << std::hex << summe;
}

INSTANTIATE_TEST_SUITE_P(, StackPruefsummen,
                         ::testing::Values(Fall{"S1", false, 0x8c02145bda47a92full},
                                           Fall{"S1", true, 0x938e95f0cf82a754ull},
                                           Fall{"S2", false, 0x70e09f541d56455aull},
                                           Fall{"S2", true, 0xd7f45f10ed3d3a2eull},
                                           Fall{"P1", false, 0xa8dac2e9ba8b185full},
                                           Fall{"P1", true, 0xf3390fd5cd2fad9eull}),
                         [](const auto& i) {
                             return std::string(i.param.stack) +
                                    (i.param.sechzehnBit ? "_16bit" : "_8bit");
                         });

}  // namespace
