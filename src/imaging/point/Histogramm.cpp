/*
 * Counts a 256-bin histogram of red, green, blue and grey for an image. getHistogramm256 picks a
 * per-row counting lambda for the pixel format and passes it to zaehlen. zaehlen counts bands of
 * 64 rows on the thread pool, each band into its own local histogram, and adds each local into the
 * total under a mutex. Grey formats count through grauZaehlen.
 */
#include "imaging/point/Histogramm.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/TThreadPool.h"
#include "imaging/bitmap/BildFilterBasis.h"

namespace {

// Per-row-band counts, merged under a lock.
template <class RowFn>
Histogramm256 zaehlen(const TIEBitmap& image, RowFn&& row) {
    Histogramm256 total{};
    std::mutex lock;
    const int h = image.Height();
    const int band = 64;
    // Bands 0 .. (h - 1) / 64 cover every row: h = 130 gives bands 0, 1 and 2, with rows 0..63,
    // 64..127 and 128..129, the last band cut short by y1.
    TParallel::For(1, 0, (h - 1) / band, [&](int blk) {
        Histogramm256 local{};
        const int y1 = std::min(h, (blk + 1) * band);
        for (int y = blk * band; y < y1; ++y) row(y, local);
        // Workers never touch the total while counting; the lock only serialises the merges.
        std::lock_guard<std::mutex> g(lock);
        for (int i = 0; i < 256; ++i) {
            total[i].rot += local[i].rot;
            total[i].gruen += local[i].gruen;
            total[i].blau += local[i].blau;
            total[i].grau += local[i].grau;
        }
    });
    return total;
}

void grauZaehlen(Histogramm256& hist, int bin) {
    auto& e = hist[bin];
    ++e.rot;
    ++e.gruen;
    ++e.blau;
    ++e.grau;
}

}  // namespace

Histogramm256 getHistogramm256(const TIEBitmap& image) {
    if (image.IsEmpty()) return {};
    const int w = image.Width();
    switch (image.PixelFormat()) {
        case ie24RGB:
            return zaehlen(image, [&](int y, Histogramm256& hist) {
                const uint8_t* p = image.ScanLine(y);
                for (int x = 0; x < w; ++x, p += 3) {
                    // ie24RGB bytes run B, G, R, so red is p[2]; the ie48RGB case below reads red
                    // from p[0].
                    ++hist[p[2]].rot;
                    ++hist[p[1]].gruen;
                    ++hist[p[0]].blau;
                    ++hist[Helligkeit(p[2], p[1], p[0])].grau;
                }
            });
        case ie48RGB:
            return zaehlen(image, [&](int y, Histogramm256& hist) {
                const uint16_t* p = image.Row<uint16_t>(y);
                for (int x = 0; x < w; ++x, p += 3) {
                    // 16-bit samples bin by their high byte: 4660 (0x1234) lands in bin 18.
                    ++hist[p[0] >> 8].rot;
                    ++hist[p[1] >> 8].gruen;
                    ++hist[p[2] >> 8].blau;
                    ++hist[Helligkeit(p[0], p[1], p[2]) >> 8].grau;
                }
            });
        case ie8g:
        case ie8p:
            return zaehlen(image, [&](int y, Histogramm256& hist) {
                const uint8_t* p = image.ScanLine(y);
                for (int x = 0; x < w; ++x) grauZaehlen(hist, p[x]);
            });
        case ie16g:
            return zaehlen(image, [&](int y, Histogramm256& hist) {
                const uint16_t* p = image.Row<uint16_t>(y);
                for (int x = 0; x < w; ++x) grauZaehlen(hist, p[x] >> 8);
            });
        case ie32f:
            return zaehlen(image, [&](int y, Histogramm256& hist) {
                const float* p = image.Row<float>(y);
                for (int x = 0; x < w; ++x) {
                    // NaN and infinities count in bin 0; 0.5 rounds half away from zero to bin
                    // 128.
                    const float v = std::isfinite(p[x]) ? std::clamp(p[x], 0.0f, 1.0f) : 0.0f;
                    grauZaehlen(hist, static_cast<int>(std::lround(v * 255.0f)));
                }
            });
        case ie1g:
            return zaehlen(image, [&](int y, Histogramm256& hist) {
                for (int x = 0; x < w; ++x) grauZaehlen(hist, image.Pixel_ie1g(x, y) ? 255 : 0);
            });
        default:
            return {};
    }
}
