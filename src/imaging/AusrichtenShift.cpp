#include "imaging/AusrichtenShift.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "imaging/AusrichtenMTB.h"
#include "imaging/AusrichtenParallel.h"
#include "imaging/BildFormat.h"
#include "imaging/Verschieben.h"

namespace {

enum class Measure { Bits, Grey };

struct Span {
    int lo, hi;  // [lo, hi)
};

// Columns and rows the measure compares: the inner area of getdiffNumber1g11 or of
// BitmapsPixelDifferenz01.
void MeasuredArea(const TIEBitmap& img, Measure m, Span& cols, Span& rows) {
    const int W = img.Width(), H = img.Height();
    if (m == Measure::Bits) {
        const int R = img.RowLen();
        cols = {std::min(W, 8 * (3 * R / 100)), std::min(W, 8 * (97 * R / 100))};
        rows = {3 * H / 100, 97 * H / 100};
        return;
    }
    const int o = std::min(W, H) / 5;
    cols = W - 2 * o > 4 ? Span{o, W - o} : Span{0, W};
    rows = H - 2 * o > 4 ? Span{o, H - o} : Span{0, H};
}

// A candidate whose moved content covers less than half of the compared area along an axis
// leaves most of that area unmoved and scores nearly like no shift at all, so on a small
// level it ties with (0, 0) and wins by scan order: such candidates are not scored. Shifts of
// the level's size or more (an all-zero candidate) are scored.
bool CoversMeasuredArea(int W, int H, int x, int y, const Span& cols, const Span& rows) {
    if (std::abs(x) >= W || std::abs(y) >= H) return true;
    auto covered = [](int lo, int hi, const Span& s) {
        const int n = std::min(hi, s.hi) - std::max(lo, s.lo);
        return 2 * n >= s.hi - s.lo;
    };
    return covered(std::max(0, x), std::min(W, W + x), cols) && covered(std::max(0, y), std::min(H, H + y), rows);
}

inline int PopCount64(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

// Differing bits of the reference rows [ya, yb) and the same rows of
// BitmapVerschiebeneinfach(moved, dx, dy), over the compared bytes; `row` holds one row.
int64_t ShiftedDiffRows(const TIEBitmap& reference, const TIEBitmap& moved, int dx, int dy, int ya, int yb,
                        uint8_t* row) {
    const int R = reference.RowLen();
    const int k0 = 3 * R / 100, k1 = 97 * R / 100;
    int64_t count = 0;
    for (int y = ya; y < yb; ++y) {
        BitmapVerschiebeneinfachZeile1g(moved, y, dx, dy, row);
        const uint8_t* p = reference.ScanLine(y);
        int k = k0;
        for (; k + 8 <= k1; k += 8) {
            uint64_t wa, wb;
            std::memcpy(&wa, p + k, 8);
            std::memcpy(&wb, row + k, 8);
            count += PopCount64(wa ^ wb);
        }
        for (; k < k1; ++k) count += PopCount64(static_cast<uint64_t>(p[k] ^ row[k]));
    }
    return count;
}

// getdiffNumber1g11(reference, BitmapVerschiebeneinfach(moved, dx, dy)) of two ie1g images of
// one size, building only the compared rows of the shifted image, one at a time. Large images
// count bands of rows on worker threads (read-only inputs, a row buffer per band).
int ShiftedDiffBits(const TIEBitmap& reference, const TIEBitmap& moved, int dx, int dy, uint8_t* row) {
    const int H = reference.Height();
    const int y0 = 3 * H / 100, y1 = 97 * H / 100;
    constexpr int kBandBytes = 16384, kMaxBands = 16;
    const int64_t bytes = static_cast<int64_t>(y1 - y0) * reference.RowLen();
    const int bands = static_cast<int>(std::min<int64_t>(kMaxBands, bytes / kBandBytes));
    if (bands < 2) return static_cast<int>(ShiftedDiffRows(reference, moved, dx, dy, y0, y1, row));
    std::array<int64_t, kMaxBands> part{};
    const int n = y1 - y0;
    TParallel::For(1, 0, bands - 1, [&](int band) {
        std::vector<uint8_t> own(static_cast<size_t>(reference.RowLen()));
        part[band] = ShiftedDiffRows(reference, moved, dx, dy, y0 + n * band / bands, y0 + n * (band + 1) / bands,
                                     own.data());
    });
    int64_t count = 0;
    for (int band = 0; band < bands; ++band) count += part[band];
    return static_cast<int>(count);
}

TDifferenzi Exhaustive(const TIEBitmap& a, const TIEBitmap& b, int x0, int x1, int y0, int y1, Measure measure) {
    TDifferenzi r{0.0, ERR_DIMENSIONENDIFFERENT, ERR_DIMENSIONENDIFFERENT};
    if (a.Width() != b.Width() || a.Height() != b.Height()) return r;
    r.dx = r.dy = ERR_PIXELFORMATDIFFERENT;
    if (a.PixelFormat() != b.PixelFormat()) return r;
    if (measure == Measure::Grey && a.PixelFormat() != ie24RGB && a.PixelFormat() != ie8g) {
        r.dx = r.dy = ERR_PIXELFORMATFALSCH;
        return r;
    }
    r = {0.0, 0, 0};
    if (!(x0 < x1 || y0 < y1)) return r;
    // Working copies only where a 1-bit measure needs a conversion.
    TIEBitmap sa, sb, shifted;
    const auto asBits = [measure](const TIEBitmap& in, TIEBitmap& store) -> const TIEBitmap& {
        if (measure != Measure::Bits || in.PixelFormat() == ie1g) return in;
        store.Assign(in);
        store.SetPixelFormat(ie1g);
        return store;
    };
    const TIEBitmap& ca = asBits(a, sa);
    const TIEBitmap& cb = asBits(b, sb);
    std::vector<uint8_t> row(static_cast<size_t>(ca.RowLen()));
    Span cols, rows;
    MeasuredArea(ca, measure, cols, rows);
    double best = measure == Measure::Bits ? static_cast<double>(INT_MAX) : DBL_MAX;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!CoversMeasuredArea(ca.Width(), ca.Height(), x, y, cols, rows)) continue;
            // Row by row pays off on long rows; small levels are cheaper as one block.
            const bool rowWise = measure == Measure::Bits && ca.RowLen() >= 64 && (x != 0 || y != 0) &&
                                 std::abs(x) < ca.Width() && std::abs(y) < ca.Height();
            if (!rowWise) BitmapVerschiebeneinfach(ca, shifted, x, y);
            HostProcessMessages();
            const double score = rowWise                   ? static_cast<double>(ShiftedDiffBits(cb, ca, x, y, row.data()))
                                 : measure == Measure::Bits ? static_cast<double>(getdiffNumber1g11(cb, shifted))
                                                            : static_cast<double>(BitmapsPixelDifferenz01(cb, shifted, 0.01f));
            if (score < best) {  // the first candidate that reaches the minimum stays
                best = score;
                r = {score, x, y};
            }
        }
    }
    return r;
}

using Levels = std::array<TIEBitmap, 5>;  // full, 1/2, 1/4, 1/8, 1/16

// Levels 1/2 .. 1/16 from level 0 by nearest-neighbour halvings.
void Halvings(Levels& l) {
    for (int i = 1; i < 5; ++i) {
        l[i].Assign(l[i - 1]);
        PyramidHalbieren(l[i], TResampleFilter::NearestNeighbour);
    }
}

// The pyramid search on built levels: coarse search over -M..M at 1/16 size, then the
// refinements around twice the previous result.
TDifferenzi SearchLevels(const Levels& la, const Levels& lb, int max, Measure measure) {
    const int M = std::clamp(max, 5, 90);
    const int second = measure == Measure::Bits ? 6 : 9;
    const std::array<int, 5> reach = {1, 2, 2, second, 0};  // by level index; 1/16 uses M
    TDifferenzi r = Exhaustive(la[4], lb[4], -M, M, -M, M, measure);
    for (int i = 3; i >= 0; --i) {
        if (IstFehler(r)) return r;  // every finer level would report the same
        const int px = 2 * r.dx, py = 2 * r.dy;
        r = Exhaustive(la[i], lb[i], px - reach[i], px + reach[i], py - reach[i], py + reach[i], measure);
    }
    return r;
}

TDifferenzi Pyramid(const TIEBitmap& a, const TIEBitmap& b, int max, Measure measure) {
    TDifferenzi r{0.0, ERR_PIXELFORMATDIFFERENT, ERR_PIXELFORMATDIFFERENT};
    if (a.PixelFormat() != b.PixelFormat()) return r;
    r.dx = r.dy = ERR_BILDZUKLEIN;
    if (a.Width() < 80 || a.Height() < 80) return r;
    Levels la, lb;
    const auto build = [measure](const TIEBitmap& in, Levels& l) {
        if (measure == Measure::Bits) {
            l[0].Assign(in);
            if (l[0].PixelFormat() != ie1g) l[0].SetPixelFormat(ie1g);
        } else {
            BitmapToie8g(in, l[0]);
        }
        Halvings(l);
    };
    // The grey conversion reports progress: side by side only when nobody listens.
    AusrichtenBeide(measure == Measure::Bits || AusrichtenOhneFortschritt(), [&] { build(a, la); },
                    [&] { build(b, lb); });
    return SearchLevels(la, lb, max, measure);
}

}  // namespace

void PyramidHalbieren(TIEBitmap& image, TResampleFilter filter) {
    image.Resample(std::max(1, image.Width() / 2), std::max(1, image.Height() / 2), filter);
}

TDifferenzi BitmapsGetMTBShiftvoll(const TIEBitmap& a, const TIEBitmap& b, int x0, int x1, int y0, int y1) {
    return Exhaustive(a, b, x0, x1, y0, y1, Measure::Bits);
}

TDifferenzi BitmapsGetShiftvoll(const TIEBitmap& a, const TIEBitmap& b, int x0, int x1, int y0, int y1) {
    return Exhaustive(a, b, x0, x1, y0, y1, Measure::Grey);
}

TDifferenzi BitmapsGetMTBShiftPyr(const TIEBitmap& a, const TIEBitmap& b, int max) {
    return Pyramid(a, b, max, Measure::Bits);
}

TDifferenzi BitmapsGetShiftPyr(const TIEBitmap& a, const TIEBitmap& b, int max) {
    return Pyramid(a, b, max, Measure::Grey);
}

TDifferenzi BitmapsGetShiftPyrMTB(const TIEBitmap& a, const TIEBitmap& b, int max) {
    // Both thresholded images are ie1g: only the size check of the pyramid can fail first.
    if (a.Width() < 80 || a.Height() < 80) return {0.0, ERR_BILDZUKLEIN, ERR_BILDZUKLEIN};
    Levels la, lb;
    // Thresholding and halving report nothing: each frame's levels on its own thread.
    const auto build = [](const TIEBitmap& in, Levels& l) {
        BitmapMTBBinaer(in, l[0]);
        Halvings(l);
    };
    AusrichtenBeide(true, [&] { build(a, la); }, [&] { build(b, lb); });
    if (la[0].Width() < 80 || la[0].Height() < 80) return {0.0, ERR_BILDZUKLEIN, ERR_BILDZUKLEIN};  // no memory
    return SearchLevels(la, lb, max, Measure::Bits);
}
