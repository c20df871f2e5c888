// The highlight map beside a P1 project is judged by its header before it is decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/SystemUtils.h"
#include "imaging/io/FeindlicheDateien.h"
#include "stacking/ReworkKern.h"
#include "stacking/ReworkTestHilfen.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace rework_test;

namespace {

// The note of opening the P1 project in wf.
std::string Oeffnen(const fs::path& wf) {
    TReworkKern k;
    k.VorbereitenP1();
    k.DateiBasis = (wf / "Pyramid_MapMittel148P1.tif").string();
    for (int i = 0; i < 7; ++i)
        k.DateiBand[i] = (wf / ("PyramidSUDiff" + std::to_string(i) + "P1.tif")).string();
    const TReworkKern::Oeffnung o = k.Oeffnen();
    EXPECT_TRUE(o.ok) << o.fehler;
    return o.hinweis;
}

}  // namespace

// A map whose header gives another size is left out on its header, whatever its pixel data
// (a few bytes under a 16384 x 16384 header, or a flat 8192 x 8192 map), with the note that
// names its size and format. The project opens either way.
TEST(ReworkLichterLaden, AMapOfAnotherSizeIsRefusedByItsHeaderWithoutItsDecode) {
    brivel_test::TempDir dir;
    const fs::path wf = Projekt(dir.path(), "P1");
    const fs::path karte = wf / "Pyramid_LichterP1.tif";

    feindlich::tiffGefaelscht(
        karte, {16384, 16384, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 0},
        std::vector<uint8_t>(64, 0x55));
    EXPECT_EQ(Oeffnen(wf), karte.string() +
                               ": 16384 x 16384 16Bit grau, not a 16-bit grey map of the base "
                               "image's size; the highlights are not lifted");

    // A flat legitimate map of another size: refused as well, before its 128 MB are taken.
    {
        TIFF* t = TIFFOpen(karte.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8192);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 8192);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
        std::vector<uint16_t> zeile(8192, 1000);
        for (uint32_t y = 0; y < 8192; ++y) TIFFWriteScanline(t, zeile.data(), y, 0);
        TIFFClose(t);
    }
    const uint64_t spitzeVorher = ProzessStatusBytes("VmHWM");
    EXPECT_EQ(Oeffnen(wf), karte.string() +
                               ": 8192 x 8192 16Bit grau, not a 16-bit grey map of the base "
                               "image's size; the highlights are not lifted");
    EXPECT_LT(ProzessStatusBytes("VmHWM"), spitzeVorher + (uint64_t{64} << 20)) << "the map was decoded";
}
