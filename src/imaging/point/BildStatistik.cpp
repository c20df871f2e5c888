/*
 * Computes statistics of a TIEBitmap without changing it: minima and maxima, floored channel
 * means, mean brightness, a percentile span, medians, neighbourhood contrast, a count of set bits,
 * sampled channel means and a count of samples by thirds. Integer formats go through
 * DispatchIntFormat, which hands a generic lambda the sample type and traits and returns whether
 * it handled the format. The colour statistics share one pass, scanChannels, and conversions are
 * made on a local copy through converted. Most scans walk the image row by row, keep exact int64
 * sums per row, add them to a double, and call BildFilterProgress once per row.
 */
#include "imaging/point/BildStatistik.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "foundation/TThreadPool.h"
#include "imaging/bitmap/BildFilterBasis.h"

namespace {

// The checks in this file treat only these two formats as three-channel colour.
bool isColour(TIEPixelFormat f) { return f == ie48RGB || f == ie24RGB; }

// Multiplied in double so a large W*H cannot overflow int.
double pixelCount(const TIEBitmap& image) {
    return static_cast<double>(image.Width()) * static_cast<double>(image.Height());
}

// floor(sum / count); 0 for an image without pixels.
int flooredMean(double sum, double count) {
    // Floor rounds down, so a sum of 10 over 4 pixels gives 2.
    return count > 0 ? static_cast<int>(std::floor(sum / count)) : 0;
}

// Extremes and sums of R, G, B and L of a colour image (index 0..3), or of the grey
// samples of a grey image (index 0), in one pass with progress.
struct ChannelScan {
    // Minima start at 65535, the top of the 16-bit range, so any sample lowers them; an empty
    // image keeps these start values.
    int min[4] = {65535, 65535, 65535, 65535};
    int max[4] = {0, 0, 0, 0};
    double sum[4] = {0, 0, 0, 0};
    // Set from DispatchIntFormat; the callers in this file check the format themselves before
    // scanning and do not read it.
    bool handled = false;
};

ChannelScan scanChannels(const TIEBitmap& image) {
    ChannelScan s;
    s.handled = DispatchIntFormat(image.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        using Tr = typename Tag::Traits;
        const int w = image.Width(), h = image.Height();
        for (int y = 0; y < h; ++y) {
            const T* row = image.Row<T>(y);
            if constexpr (Tr::channels == 3) {
                // Row sums are exact in int64 and reach the double once per row, so rounding
                // happens per row, not per pixel.
                int64_t rs = 0, gs = 0, bs = 0, ls = 0;  // exact per row
                for (int x = 0; x < w; ++x) {
                    const T* p = row + 3 * x;
                    // Index 3 holds Helligkeit of the three samples and is tracked like a fourth
                    // channel.
                    const int c[4] = {p[Tr::R], p[Tr::G], p[Tr::B],
                                      Helligkeit(p[Tr::R], p[Tr::G], p[Tr::B])};
                    for (int i = 0; i < 4; ++i) {
                        s.min[i] = std::min(s.min[i], c[i]);
                        s.max[i] = std::max(s.max[i], c[i]);
                    }
                    rs += c[0];
                    gs += c[1];
                    bs += c[2];
                    ls += c[3];
                }
                s.sum[0] += static_cast<double>(rs);
                s.sum[1] += static_cast<double>(gs);
                s.sum[2] += static_cast<double>(bs);
                s.sum[3] += static_cast<double>(ls);
            } else {
                int64_t rowSum = 0;
                for (int x = 0; x < w; ++x) {
                    const int v = row[x];
                    s.min[0] = std::min(s.min[0], v);
                    s.max[0] = std::max(s.max[0], v);
                    rowSum += v;
                }
                s.sum[0] += static_cast<double>(rowSum);
            }
            BildFilterProgress(y, h);
        }
    });
    return s;
}

// A copy converted to `format` when the image is not in it; the image itself otherwise.
const TIEBitmap& converted(const TIEBitmap& image, TIEPixelFormat format, TIEBitmap& temp) {
    // The result may refer to temp, so temp must outlive it; every caller declares temp in its own
    // scope.
    if (image.PixelFormat() == format) return image;
    temp.Assign(image);
    temp.SetPixelFormat(format);
    return temp;
}

// k + 1 of the first level k at which the running count exceeds half the pixels; only
// levels up to size - 2 are added; size when none qualifies.
float medianPosition(const std::vector<int64_t>& histogram, int64_t half) {
    int64_t sum = 0;
    // Only levels up to size - 2 are summed: for 256 levels k runs 0..254, and 256 is returned
    // when no running count exceeds half.
    const int last = static_cast<int>(histogram.size()) - 2;
    for (int k = 0; k <= last; ++k) {
        sum += histogram[k];
        // Example: counts {3, 1, ...} with half 2 exceed half at k = 0, so the result is 1.
        if (sum > half) return static_cast<float>(k + 1);
    }
    return static_cast<float>(histogram.size());
}

}  // namespace

TStat2 getStat2(const TIEBitmap& image) {
    // Min starts at 65535 and max at -65535; an empty image or a format DispatchIntFormat does not
    // handle returns them unchanged.
    TStat2 r{65535, -65535};
    DispatchIntFormat(image.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        // n counts samples, not pixels, so in a colour image R, G and B all feed one common min
        // and max.
        const int n = image.Width() * Tag::Traits::channels, h = image.Height();
        for (int y = 0; y < h; ++y) {
            const T* row = image.Row<T>(y);
            for (int i = 0; i < n; ++i) {
                r[0] = std::min(r[0], static_cast<int>(row[i]));
                r[1] = std::max(r[1], static_cast<int>(row[i]));
            }
            BildFilterProgress(y, h);
        }
    });
    return r;
}

TStat2 getmima(const TIEBitmap& image) { return getStat2(image); }

TStat2f getmima_f(const TIEBitmap& image) {
    // Only values below 1 lower the minimum and only values above 0 raise the maximum, so the
    // result always spans at least 0..1 reversed; non-ie32f images return {1, 0}.
    TStat2f r{1.0f, 0.0f};
    if (image.PixelFormat() != ie32f) return r;
    const int w = image.Width(), h = image.Height();
    for (int y = 0; y < h; ++y) {
        const float* row = image.Row<float>(y);
        for (int x = 0; x < w; ++x) {
            if (row[x] < r[0]) r[0] = row[x];
            if (row[x] > r[1]) r[1] = row[x];
        }
        BildFilterProgress(y, h);
    }
    return r;
}

TStat6 getStat6(const TIEBitmap& image) {
    TStat6 r{65535, 65535, 65535, 0, 0, 0};
    const TIEPixelFormat f = image.PixelFormat();
    // A grey image repeats its minimum and maximum into all three channel slots.
    if (f == ie16g || f == ie8g) {
        const TStat2 g = getStat2(image);
        return {g[0], g[0], g[0], g[1], g[1], g[1]};
    }
    // Any other format returns the start values.
    if (!isColour(f)) return r;
    const ChannelScan s = scanChannels(image);
    for (int c = 0; c < 3; ++c) {
        r[c] = s.min[c];
        r[3 + c] = s.max[c];
    }
    return r;
}

TStat6 getmimaRGB(const TIEBitmap& image) { return getStat6(image); }

TStat9 getStat9(const TIEBitmap& image) {
    TStat9 r{65535, 65535, 65535, 0, 0, 0, 0, 0, 0};
    const TIEPixelFormat f = image.PixelFormat();
    if (!isColour(f) && f != ie16g && f != ie8g) return r;
    const ChannelScan s = scanChannels(image);
    const double n = pixelCount(image);
    for (int c = 0; c < 3; ++c) {
        // For grey images every slot reads index 0, so min, max and mean are repeated three times.
        const int src = isColour(f) ? c : 0;
        r[c] = s.min[src];
        r[3 + c] = s.max[src];
        // Example: a sum of 1000 over 3 pixels gives 333.
        r[6 + c] = flooredMean(s.sum[src], n);
    }
    return r;
}

TStat12 getStat12(const TIEBitmap& image) {
    TStat12 r{65535, 65535, 65535, 65535, 0, 0, 0, 0, 0, 0, 0, 0};
    const TIEPixelFormat f = image.PixelFormat();
    if (!isColour(f) && f != ie16g && f != ie8g) return r;
    const ChannelScan s = scanChannels(image);
    const double n = pixelCount(image);
    if (isColour(f)) {
        for (int c = 0; c < 4; ++c) {
            r[c] = s.min[c];
            r[4 + c] = s.max[c];
            r[8 + c] = flooredMean(s.sum[c], n);
        }
    } else {
        // Grey images fill only the fourth slot of each group, the position luminance takes for
        // colour; the rest are 0.
        r = {0, 0, 0, s.min[0], 0, 0, 0, s.max[0], 0, 0, 0, flooredMean(s.sum[0], n)};
    }
    return r;
}

float getmittlereHelligkeit(const TIEBitmap& image) {
    double sum = 0;
    int scale = 0;
    const bool known = DispatchIntFormat(image.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        using Tr = typename Tag::Traits;
        // Dividing the mean by the largest sample value scales it: an 8-bit image of all 128 gives
        // 128/255, about 0.502.
        scale = Tr::maxValue;
        const int w = image.Width(), h = image.Height();
        for (int y = 0; y < h; ++y) {
            const T* row = image.Row<T>(y);
            if constexpr (Tr::channels == 3) {
                for (int x = 0; x < w; ++x) {
                    const T* p = row + 3 * x;
                    // Weights 11, 59 and 30 go to the samples at the traits' R, G and B positions;
                    // each pixel adds in double.
                    sum += (11.0 * p[Tr::R] + 59.0 * p[Tr::G] + 30.0 * p[Tr::B]) / 100.0;
                }
            } else {
                int64_t rowSum = 0;
                for (int x = 0; x < w; ++x) rowSum += row[x];
                sum += static_cast<double>(rowSum);
            }
            BildFilterProgress(y, h);
        }
    });
    const double n = pixelCount(image);
    // An unhandled format or an image without pixels gives 0.
    if (!known || n <= 0) return 0.0f;
    return static_cast<float>(sum / n / scale);
}

std::array<int, 2> getProzSpanne(const TIEBitmap& image, float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    std::vector<int64_t> histogram;
    // The grey of a colour pixel is that of the platform conversion to one channel.
    const bool known = DispatchIntFormat(image.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        using Tr = typename Tag::Traits;
        // One bin per level 0..maxValue.
        const size_t stufen = static_cast<size_t>(Tr::maxValue) + 1;
        histogram.assign(stufen, 0);
        const int w = image.Width(), h = image.Height();
        // Blocks of rows counted in parallel, each into its own histogram (counts are exact,
        // so the sum does not depend on the split).
        const int64_t pixel = static_cast<int64_t>(w) * h;
        // h/128 blocks clamped to 1..16, raised until each block has fewer pixels than a uint32
        // count can hold, and capped at h so no block is empty; 1000x1000 gives min(max(7, 1),
        // 1000) = 7.
        const int bloecke = static_cast<int>(std::min<int64_t>(
            std::max<int64_t>(std::clamp(h / 128, 1, 16), pixel / UINT32_MAX + 1), h));
        std::vector<std::vector<uint32_t>> teil(static_cast<size_t>(bloecke));
        // Block b writes only teil[b], so the parallel bodies never share a histogram.
        TParallel::For(1, 0, bloecke - 1, [&](int b) {
            std::vector<uint32_t>& hist = teil[static_cast<size_t>(b)];
            hist.assign(stufen, 0);
            // Block b covers rows h*b/bloecke up to h*(b+1)/bloecke; h = 10 with 3 blocks gives
            // rows 0-2, 3-5 and 6-9.
            const int y1 = static_cast<int>(static_cast<int64_t>(h) * (b + 1) / bloecke);
            for (int y = static_cast<int>(static_cast<int64_t>(h) * b / bloecke); y < y1; ++y) {
                const T* row = image.Row<T>(y);
                for (int x = 0; x < w; ++x) {
                    if constexpr (Tr::channels == 3) {
                        const T* p = row + 3 * x;
                        ++hist[Helligkeit(p[Tr::R], p[Tr::G], p[Tr::B])];
                    } else {
                        ++hist[row[x]];
                    }
                }
            }
        });
        // Merged serially after the parallel loop into the int64 histogram.
        for (const std::vector<uint32_t>& hist : teil)
            for (size_t k = 0; k < stufen; ++k) histogram[k] += hist[k];
    });
    if (!known) return {0, 0};
    const int levels = static_cast<int>(histogram.size());
    const double n = pixelCount(image);
    // tail is half the excluded share: 1000 pixels with fraction 0.9 give tail 50 and upper 950.
    const double tail = (1.0 - static_cast<double>(fraction)) * n * 0.5;
    const double upper = n - tail;
    // Start values kept when no running count passes a bound.
    std::array<int, 2> r{levels, levels - 1};
    int64_t sum = 0;
    for (int k = 0; k < levels; ++k) {
        sum += histogram[k];
        // r[0] is the first level whose running count exceeds tail; with fraction 1, tail is 0 and
        // this is the lowest occupied level.
        if (static_cast<double>(sum) > tail) {
            r[0] = k;
            break;
        }
    }
    sum = 0;
    for (int k = 0; k < levels; ++k) {
        sum += histogram[k];
        if (static_cast<double>(sum) > upper) {
            // r[1] is one level below the first whose running count exceeds upper; if that count
            // first passes 950 at level 200, r[1] is 199. With fraction 1 upper equals n, is never
            // exceeded, and r[1] stays levels - 1.
            r[1] = k - 1;
            break;
        }
    }
    return r;
}

TMedian getMedian(const TIEBitmap& image) {
    TMedian r{0, 0, 0, 0};
    // Integer half: 5 pixels give 2, so the median bin is the one where the running count reaches
    // 3.
    const int64_t half = static_cast<int64_t>(image.Width()) * image.Height() / 2;
    const int w = image.Width(), h = image.Height();
    if (image.PixelFormat() == ie32f) {
        const float m = getmima_f(image)[1];
        // s maps the maximum to 256; a maximum of 0 or less gives s = 0 and puts every sample in
        // bin 0.
        const float s = m > 0 ? 256.0f / m : 0.0f;
        std::vector<int64_t> histogram(256, 0);
        for (int y = 0; y < h; ++y) {
            const float* row = image.Row<float>(y);
            for (int x = 0; x < w; ++x) {
                // Samples at the maximum (bin 256) or below 0 are clamped into the histogram.
                const long bin = std::lround(row[x] * s);
                ++histogram[std::clamp(bin, 0L, 255L)];
            }
        }
        const float k1 = medianPosition(histogram, half);
        // k1 / s / m equals k1 / 256 in both branches, so r[3] is the median position as a
        // fraction of 256 bins: 128 gives 0.5.
        r[3] = m > 0 ? k1 / s / m : k1 / 256.0f;
        return r;
    }
    DispatchIntFormat(image.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        using Tr = typename Tag::Traits;
        const size_t levels = static_cast<size_t>(Tr::maxValue) + 1;
        // Colour images get medians of R, G, B and Helligkeit in r[0..3]; grey images only r[3].
        if constexpr (Tr::channels == 3) {
            std::vector<int64_t> hr(levels, 0), hg(levels, 0), hb(levels, 0), hl(levels, 0);
            for (int y = 0; y < h; ++y) {
                const T* row = image.Row<T>(y);
                for (int x = 0; x < w; ++x) {
                    const T* p = row + 3 * x;
                    ++hr[p[Tr::R]];
                    ++hg[p[Tr::G]];
                    ++hb[p[Tr::B]];
                    ++hl[Helligkeit(p[Tr::R], p[Tr::G], p[Tr::B])];
                }
            }
            r = {medianPosition(hr, half), medianPosition(hg, half), medianPosition(hb, half),
                 medianPosition(hl, half)};
        } else {
            std::vector<int64_t> hg(levels, 0);
            for (int y = 0; y < h; ++y) {
                const T* row = image.Row<T>(y);
                for (int x = 0; x < w; ++x) ++hg[row[x]];
            }
            r[3] = medianPosition(hg, half);
        }
    });
    return r;
}

float getKontrast(const TIEBitmap& image) {
    // At least 3x3 is needed so an interior pixel with eight neighbours exists.
    if (image.Width() < 3 || image.Height() < 3 || BitsPerPixel(image.PixelFormat()) == 0)
        return 0.0f;
    TIEBitmap temp;
    // Working on ie24RGB lets every row be read as bytes, three per pixel.
    const TIEBitmap& c = converted(image, ie24RGB, temp);
    const int w = c.Width(), h = c.Height();
    double total = 0;
    for (int y = 1; y < h - 1; ++y) {
        const uint8_t* rows[3] = {c.ScanLine(y - 1), c.ScanLine(y), c.ScanLine(y + 1)};
        for (int x = 1; x < w - 1; ++x) {
            int sums[3] = {0, 0, 0};
            for (int ch = 0; ch < 3; ++ch) {
                // The nine-pixel loop includes the centre, which adds 0; a pixel at 100 with all
                // neighbours at 90 gives 80 per channel.
                const int centre = rows[1][3 * x + ch];
                for (int dy = 0; dy < 3; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sums[ch] += std::abs(rows[dy][3 * (x + dx) + ch] - centre);
            }
            // The three channel sums are averaged, then the total is divided by the (w-2)*(h-2)
            // interior pixels.
            total += static_cast<double>((static_cast<float>(sums[0]) + static_cast<float>(sums[1]) +
                                          static_cast<float>(sums[2])) /
                                         3.0f);
        }
    }
    return static_cast<float>(total / (static_cast<double>(w - 2) * (h - 2)));
}

int getNumber1g1(const TIEBitmap& image) {
    if (BitsPerPixel(image.PixelFormat()) == 0) return 0;
    TIEBitmap temp;
    const TIEBitmap& b = converted(image, ie1g, temp);
    int64_t count = 0;
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        // Counts set bits over all RowLen bytes of each converted row.
        for (int i = 0; i < b.RowLen(); ++i) count += std::popcount(row[i]);
    }
    return static_cast<int>(count);
}

namespace {

// Channel means (R, G, B) over the pixels of every `step`-th row and column, divided by the
// number of pixels added.
TStatRGB channelMeans(const TIEBitmap& image, int step) {
    TStatRGB r{0, 0, 0};
    const TIEPixelFormat f = image.PixelFormat();
    if (BitsPerPixel(f) == 0) return r;
    TIEBitmap temp;
    // ie32f is read as ie16g, the integer formats as they are, anything else as ie24RGB.
    const TIEBitmap& c = f == ie32f ? converted(image, ie16g, temp)
                         : (isColour(f) || f == ie16g || f == ie8g)
                             ? image
                             : converted(image, ie24RGB, temp);
    double sums[3] = {0, 0, 0};
    double count = 0;
    DispatchIntFormat(c.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        using Tr = typename Tag::Traits;
        for (int y = 0; y < c.Height(); y += step) {
            const T* row = c.Row<T>(y);
            int64_t rs[3] = {0, 0, 0};
            int64_t added = 0;
            // Samples every step-th pixel: step 4 over width 10 reads x = 0, 4 and 8, counting 3.
            for (int x = 0; x < c.Width(); x += step, ++added) {
                if constexpr (Tr::channels == 3) {
                    rs[0] += row[3 * x + Tr::R];
                    rs[1] += row[3 * x + Tr::G];
                    rs[2] += row[3 * x + Tr::B];
                } else {
                    rs[0] += row[x];
                }
            }
            for (int i = 0; i < 3; ++i)
                sums[i] += static_cast<double>(Tr::channels == 3 ? rs[i] : rs[0]);
            count += static_cast<double>(added);
        }
    });
    if (count <= 0) return r;
    // The mean is truncated to int, then stored as uint16_t.
    for (int i = 0; i < 3; ++i) r[i] = static_cast<uint16_t>(static_cast<int>(sums[i] / count));
    return r;
}

}  // namespace

TStatRGB gestStatRGB(const TIEBitmap& image) { return channelMeans(image, 1); }
// Reads every fourth row and column, about a sixteenth of the pixels.
TStatRGB gestStatRGBS(const TIEBitmap& image) { return channelMeans(image, 4); }

TStatRGB24 gestStatRGB24(const TIEBitmap& image) {
    TStatRGB24 r{0, 0, 0};
    // The guard matters because the division by the pixel count below has no check of its own.
    if (BitsPerPixel(image.PixelFormat()) == 0 || image.IsEmpty()) return r;
    TIEBitmap temp;
    const TIEBitmap& c = converted(image, ie24RGB, temp);
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < c.Height(); ++y) {
        const uint8_t* row = c.ScanLine(y);
        int64_t rs[3] = {0, 0, 0};
        for (int x = 0; x < c.Width(); ++x)
            for (int i = 0; i < 3; ++i) rs[i] += row[3 * x + i];
        for (int i = 0; i < 3; ++i) sums[i] += static_cast<double>(rs[i]);
    }
    const double n = pixelCount(c);
    for (int i = 0; i < 3; ++i) r[i] = static_cast<uint8_t>(static_cast<int>(sums[i] / n));
    return r;
}

TStatHisto getStatHistoRGB(const TIEBitmap& image) {
    TStatHisto r{};
    // r[0] holds the pixel count; fields 1-3 count R samples in the lower, middle and upper third,
    // 4-6 G and 7-9 B.
    r[0] = image.Width() * image.Height();
    // Counts a sample into the triple starting at field `first`.
    auto count = [&r](int first, int third) { ++r[first + third]; };
    // Values up to the first bound go to 0, up to the second to 1, above it to 2; in 8-bit, 100
    // goes to 1.
    auto third16 = [](int v) { return v <= 21843 ? 0 : v <= 43689 ? 1 : 2; };
    auto third8 = [](int v) { return v <= 83 ? 0 : v <= 169 ? 1 : 2; };
    const int w = image.Width(), h = image.Height();
    const TIEPixelFormat f = image.PixelFormat();
    if (f == ie32f) {
        for (int y = 0; y < h; ++y) {
            const float* row = image.Row<float>(y);
            // Floats below 0.33333 count as 0, above 0.66666 as 2, the rest as 1.
            for (int x = 0; x < w; ++x) count(1, row[x] < 0.33333f ? 0 : row[x] > 0.66666f ? 2 : 1);
            BildFilterProgress(y, h);
        }
    } else {
        DispatchIntFormat(f, [&](auto tag) {
            using Tag = decltype(tag);
            using T = typename Tag::Sample;
            using Tr = typename Tag::Traits;
            // A maxValue of 255 selects the 8-bit bounds; any other maxValue the 16-bit ones.
            auto third = [&](int v) { return Tr::maxValue == 255 ? third8(v) : third16(v); };
            for (int y = 0; y < h; ++y) {
                const T* row = image.Row<T>(y);
                for (int x = 0; x < w; ++x) {
                    if constexpr (Tr::channels == 3) {
                        const T* p = row + 3 * x;
                        count(1, third(p[Tr::R]));
                        count(4, third(p[Tr::G]));
                        count(7, third(p[Tr::B]));
                    } else {
                        count(1, third(row[x]));
                    }
                }
                BildFilterProgress(y, h);
            }
        });
    }
    if (f == ie16g || f == ie8g || f == ie32f) {
        // For grey and float images fields 4 and 6 copy fields 1 and 3 after counting; field 5
        // stays 0.
        r[4] = r[1];
        r[6] = r[3];
    }
    return r;
}

TPunkt getFocusSchwerpunkt(const TIEBitmap& image) {
    // Integer halves of the size: a 5x4 image gives (2, 2).
    return {image.Width() / 2, image.Height() / 2};
}

void getMittel(const TIEBitmap&) {}
