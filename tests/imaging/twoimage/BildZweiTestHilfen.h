#pragma once
// Small fixtures for the two-image operation tests: bitmaps from sample lists and back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "support/BitmapVergleich.h"
#include "support/TestBilder.h"

namespace zwei_test {

inline constexpr auto& KanaeleVon = brivel_test::Kanaele;
using brivel_test::Flach;  // a w x h bitmap with every sample v

// Bitmap of w x h in format f with the samples in memory order (row by row).
inline TIEBitmap Bild(int w, int h, TIEPixelFormat f, const std::vector<double>& samples) {
    TIEBitmap b(w, h, f);
    const int n = w * KanaeleVon(f);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < n; ++i)
            brivel_test::ProbeSetzen(b, i, y, samples[static_cast<size_t>(y) * n + i]);
    return b;
}

// The samples in memory order (none for a format without sample access).
inline std::vector<double> Samples(const TIEBitmap& b) {
    std::vector<double> out;
    const TIEPixelFormat f = b.PixelFormat();
    if (f != ie8g && f != ie24RGB && f != ie16g && f != ie48RGB && f != ie32f) return out;
    const int n = b.Width() * KanaeleVon(f);
    for (int y = 0; y < b.Height(); ++y)
        for (int i = 0; i < n; ++i) out.push_back(brivel_test::Probe(b, i, y));
    return out;
}

// Exact byte comparison of two bitmaps of the same geometry.
inline bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
    return brivel_test::BitmapsGleich(a, b);
}

// Records the percentages the progress hook receives while alive.
struct ProgressRecorder {
    std::vector<int> percents;
    ProgressRecorder() {
        BildFilter_progressZeiger.object = this;
        BildFilter_progressZeiger.method = [](void* o, void*, int p) {
            static_cast<ProgressRecorder*>(o)->percents.push_back(p);
        };
    }
    ~ProgressRecorder() { BildFilter_progressZeiger = TBildFilterProgress{}; }
};

}  // namespace zwei_test
