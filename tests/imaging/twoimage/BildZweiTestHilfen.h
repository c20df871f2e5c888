#pragma once
// Small fixtures for the two-image operation tests: bitmaps from sample lists and back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "support/BitmapVergleich.h"

namespace zwei_test {

inline int KanaeleVon(TIEPixelFormat f) { return (f == ie24RGB || f == ie48RGB) ? 3 : 1; }

// Bitmap of w x h in format f with the samples in memory order (row by row).
inline TIEBitmap Bild(int w, int h, TIEPixelFormat f, const std::vector<double>& samples) {
    TIEBitmap b(w, h, f);
    const int n = w * KanaeleVon(f);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < n; ++i) {
            const double v = samples[static_cast<size_t>(y) * n + i];
            switch (f) {
                case ie8g:
                case ie24RGB:
                    b.ScanLine(y)[i] = static_cast<uint8_t>(v);
                    break;
                case ie16g:
                case ie48RGB:
                    b.Row<uint16_t>(y)[i] = static_cast<uint16_t>(v);
                    break;
                case ie32f:
                    b.Row<float>(y)[i] = static_cast<float>(v);
                    break;
                default:
                    break;
            }
        }
    return b;
}

// A w x h bitmap with every sample v.
inline TIEBitmap Flach(int w, int h, TIEPixelFormat f, double v) {
    return Bild(w, h, f, std::vector<double>(static_cast<size_t>(w) * h * KanaeleVon(f), v));
}

// The samples in memory order.
inline std::vector<double> Samples(const TIEBitmap& b) {
    std::vector<double> out;
    const TIEPixelFormat f = b.PixelFormat();
    const int n = b.Width() * KanaeleVon(f);
    for (int y = 0; y < b.Height(); ++y)
        for (int i = 0; i < n; ++i) {
            switch (f) {
                case ie8g:
                case ie24RGB:
                    out.push_back(b.ScanLine(y)[i]);
                    break;
                case ie16g:
                case ie48RGB:
                    out.push_back(b.Row<uint16_t>(y)[i]);
                    break;
                case ie32f:
                    out.push_back(b.Row<float>(y)[i]);
                    break;
                default:
                    break;
            }
        }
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
