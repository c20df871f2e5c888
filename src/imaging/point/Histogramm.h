#pragma once
// Histogram of an image in 256 bins per channel, 64-bit counts.
#include <array>
#include <cstdint>

#include "imaging/bitmap/TIEBitmap.h"

struct HistogrammEintrag {
    uint64_t rot = 0, gruen = 0, blau = 0, grau = 0;
};
using Histogramm256 = std::array<HistogrammEintrag, 256>;

// Bins: 8-bit samples by value, 16-bit samples by their high byte, ie32f by
// clamp(v, 0, 1) x 255 rounded, ie1g as 0 and 255. The grey count of a colour pixel bins its
// brightness (11 R + 59 G + 30 B) / 100; a grey pixel counts in all four channels. Other
// formats give an empty histogram. Rows are counted in parallel.
Histogramm256 getHistogramm256(const TIEBitmap& image);
