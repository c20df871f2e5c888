// Replays the decoder fuzzer's seed corpus without libFuzzer: every seed, whole and cut, loads
// from a file and from memory without a crash, and either succeeds with a consistent bitmap
// or fails with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../../../fuzz/SeedKorpus.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST(SeedKorpus, EverySeedWholeAndCutLoadsOrFailsCleanly) {
    brivel_test::TempDir dir;
    ASSERT_GT(seed_korpus::schreiben(dir.path()), 0);
    int loaded = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const fs::path p = entry.path();
        SCOPED_TRACE(p.filename().string());
        TIEBitmap bmp;
        std::string error;
        if (LoadImageFile(p, bmp, error))
            ++loaded;
        else
            EXPECT_NE(error.find(p.filename().string()), std::string::npos) << error;

        std::ifstream in(p, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        for (size_t cut : {bytes.size(), bytes.size() - 1, bytes.size() * 2 / 3, bytes.size() / 3,
                           size_t{16}, size_t{0}}) {
            SCOPED_TRACE("first " + std::to_string(cut) + " bytes");
            std::string why;
            EXPECT_TRUE(seed_korpus::pruefen(bytes.data(), std::min(cut, bytes.size()), why))
                << why;
        }
    }
    EXPECT_GT(loaded, 20) << "the whole seeds are valid images";
}
