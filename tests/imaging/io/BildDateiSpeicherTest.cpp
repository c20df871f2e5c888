#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Speicherbudget.h"
#include "foundation/SystemUtils.h"
#include "imaging/io/BildDatei.h"
#include "support/TestBilder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// A flat mid-grey w x h RGB16 TIFF, ZSTD where libtiff has it, else deflate: a small file of
// a large, legitimate image that the codecs' bounds let through.
void FlachesTiff(const fs::path& p, uint32_t w, uint32_t h) {
    TIFF* t = TIFFOpen(p.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(
        t, TIFFTAG_COMPRESSION,
        TIFFIsCODECConfigured(COMPRESSION_ZSTD) ? COMPRESSION_ZSTD : COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
    const std::vector<uint16_t> row(size_t{3} * w, 0x8000);
    for (uint32_t y = 0; y < h; ++y)
        ASSERT_EQ(TIFFWriteScanline(t, const_cast<uint16_t*>(row.data()), y, 0), 1);
    TIFFClose(t);
}

class BildDateiSpeicherTest : public ::testing::Test {
protected:
    // The kept reading does not age while a test runs, however slow the machine.
    void SetUp() override {
        SetSpeicherLesungUhr([] { return std::chrono::steady_clock::time_point{}; });
    }
    void TearDown() override {
        SetSpeicherVerfuegbarLesen({});
        SetSpeicherLesungUhr({});
    }
};

constexpr uint32_t kSeite = 8192;
constexpr uint64_t kBitmap = uint64_t{kSeite} * kSeite * 6;  // 384 MB

}  // namespace

// A flat 8192 x 8192 RGB16 file of a few hundred KB: with less memory than its image it is
// refused once its header is read, the bitmap left as it was and no decode's memory taken;
// with enough it loads.
TEST_F(BildDateiSpeicherTest, AnImageLargerThanTheMemoryLeftIsRefusedBeforeItsDecode) {
    TempDir dir;
    const fs::path datei = dir / "flach.tif";
    FlachesTiff(datei, kSeite, kSeite);
    ASSERT_LT(fs::file_size(datei), uint64_t{2} << 20);

    SetSpeicherVerfuegbarLesen([] { return kBitmap / 2; });
    TIEBitmap bild = brivel_test::Flach(3, 3, ie24RGB, 7);
    std::string fehler;
    const uint64_t spitzeVorher = ProzessStatusBytes("VmHWM");
    EXPECT_FALSE(LoadImageFile(datei, bild, fehler));
    EXPECT_NE(
        fehler.find("Cannot load \"" + datei.string() + "\": not enough memory for the image"),
        std::string::npos)
        << fehler;
    EXPECT_NE(fehler.find("available"), std::string::npos) << fehler;
    EXPECT_LT(ProzessStatusBytes("VmHWM"), spitzeVorher + kBitmap / 2) << "the image was decoded";
    EXPECT_EQ(bild.Width(), 3);
    bool andereGroesse = true;
    EXPECT_FALSE(LoadImageFileSized(datei, kSeite, kSeite, bild, fehler, andereGroesse));
    EXPECT_FALSE(andereGroesse);
    EXPECT_NE(fehler.find("not enough memory"), std::string::npos) << fehler;
    ImageFileInfo info;  // the header alone needs no room
    EXPECT_TRUE(ReadImageInfo(datei, info, fehler)) << fehler;

    SetSpeicherVerfuegbarLesen([] { return kBitmap * 5 / 2; });
    ASSERT_TRUE(LoadImageFile(datei, bild, fehler)) << fehler;
    EXPECT_EQ(bild.Width(), static_cast<int>(kSeite));
    EXPECT_EQ(brivel_test::Wert(bild, kSeite - 1, kSeite - 1, 0), 0x8000);
}

// A small image loads against the reading of a moment ago, and is still refused where the
// memory is smaller than it; the large one always takes a new reading.
TEST_F(BildDateiSpeicherTest, SmallLoadsShareAReadingAndLargeOnesReadAnew) {
    TempDir dir;
    const fs::path gross = dir / "flach.tif", klein = dir / "klein.png";
    FlachesTiff(gross, kSeite, kSeite);
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(klein, brivel_test::Flach(64, 64, ie24RGB, 9), fehler)) << fehler;
    int lesungen = 0;
    SetSpeicherVerfuegbarLesen([&] {
        ++lesungen;
        return kBitmap / 2;
    });
    TIEBitmap bild;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(LoadImageFile(klein, bild, fehler)) << fehler;
    EXPECT_EQ(lesungen, 1);
    EXPECT_FALSE(LoadImageFile(gross, bild, fehler));
    EXPECT_EQ(lesungen, 2);
    EXPECT_FALSE(LoadImageFile(gross, bild, fehler));
    EXPECT_EQ(lesungen, 3);

    SetSpeicherVerfuegbarLesen([&] {
        ++lesungen;
        return uint64_t{4096};
    });
    bild = brivel_test::Flach(3, 3, ie24RGB, 7);
    EXPECT_FALSE(LoadImageFile(klein, bild, fehler));
    EXPECT_NE(fehler.find("not enough memory for the image (64 x 64: about"), std::string::npos)
        << fehler;
    EXPECT_EQ(bild.Width(), 3);
}

// The real reading under an address-space limit (a machine with less memory): the large file
// is refused with the budget's message, a camera frame still loads.
TEST_F(BildDateiSpeicherTest, UnderAnAddressSpaceLimitTheLargeImageIsRefusedAndACameraFrameLoads) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    TempDir dir;
    const fs::path datei = dir / "flach.tif";
    FlachesTiff(datei, kSeite, kSeite);
    const fs::path pcb = brivel_test::dataDir() / "pcb" / "pcb_001.jpg";
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        struct rlimit r {};
        r.rlim_cur = r.rlim_max = ProzessStatusBytes("VmSize") + (uint64_t{200} << 20);
        if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(10);
        TIEBitmap bild;
        std::string fehler;
        if (LoadImageFile(datei, bild, fehler)) ::_exit(11);
        if (fehler.find("not enough memory for the image (8192 x 8192: about") == std::string::npos)
            ::_exit(12);
        if (!LoadImageFile(pcb, bild, fehler) || bild.Width() != 2048) ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
