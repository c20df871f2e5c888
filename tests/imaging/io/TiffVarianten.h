#pragma once
// TIFF files of layouts the own writer never produces (signed or untyped samples, extra
// channels, palettes, several pages, BigTIFF), made with libtiff, and the table of those whose
// load does not give the file's samples unchanged. Shared by the tests of the rewrite's carry
// check, of the series operations and of the stacks' write-back.
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace tiff_varianten {

struct Variante {
    const char* name;
    uint16_t bps, spp, photometric, sampleFormat;
    bool big = false;  // BigTIFF
    int seiten = 1;
};

// Sample value of channel c at (x, y), cut to the sample size.
using Wert = std::function<uint32_t(int x, int y, int c)>;

inline bool schreiben(const std::filesystem::path& p, const Variante& v, int w, int h,
                      const Wert& wert) {
    TIFF* t = TIFFOpen(p.c_str(), v.big ? "w8" : "w");
    if (!t) return false;
    for (int s = 0; s < v.seiten; ++s) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, v.bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, v.spp);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, v.sampleFormat);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, v.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
        const int farben = v.photometric == PHOTOMETRIC_RGB ? 3 : 1;
        if (v.spp > farben) {
            std::vector<uint16_t> extra(static_cast<size_t>(v.spp - farben),
                                        EXTRASAMPLE_UNASSALPHA);
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()),
                         extra.data());
        }
        if (v.photometric == PHOTOMETRIC_PALETTE) {
            std::vector<uint16_t> map(size_t{1} << v.bps);
            for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 257);
            TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        }
        std::vector<uint8_t> zeile(static_cast<size_t>(TIFFScanlineSize(t)), 0);
        for (int y = 0; y < h; ++y) {
            std::fill(zeile.begin(), zeile.end(), 0);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < v.spp; ++c) {
                    const uint32_t s0 = wert(x, y, c);
                    const size_t i = static_cast<size_t>(x) * v.spp + c;
                    if (v.bps == 16) {
                        const uint16_t s16 = static_cast<uint16_t>(s0);
                        std::memcpy(zeile.data() + 2 * i, &s16, 2);
                    } else if (v.bps == 8) {
                        zeile[i] = static_cast<uint8_t>(s0);
                    } else {  // 4 bits
                        zeile[i / 2] |= static_cast<uint8_t>((s0 & 15) << (i % 2 ? 0 : 4));
                    }
                }
            if (TIFFWriteScanline(t, zeile.data(), static_cast<uint32_t>(y), 0) < 0) {
                TIFFClose(t);
                return false;
            }
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return true;
}

// Layouts the layer loads, but not whole: narrowed, widened or converted samples, a dropped
// channel or page.
inline std::vector<Variante> nichtTragbar() {
    return {
        {"int16_rgb", 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_INT},
        {"int16_grey", 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT},
        {"int8_grey", 8, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT},
        {"void8_grey", 8, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_VOID},
        {"grey4", 4, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT},
        {"palette8", 8, 1, PHOTOMETRIC_PALETTE, SAMPLEFORMAT_UINT},
        {"big_int16_rgb", 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_INT, true},
        {"big_grey_alpha", 8, 2, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, true},
        {"big_two_pages", 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, true, 2},
    };
}

// Layouts the layer loads whole.
inline std::vector<Variante> tragbar() {
    return {
        {"uint16_grey", 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT},
        {"big_uint16_rgb", 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, true},
        {"big_uint8_grey", 8, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, true},
    };
}

}  // namespace tiff_varianten
