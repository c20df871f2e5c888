#include "imaging/AusrichtenShift.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdlib>

#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "imaging/AusrichtenMTB.h"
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
    TIEBitmap ca, cb, shifted;
    ca.Assign(a);
    cb.Assign(b);
    if (measure == Measure::Bits) {
        if (ca.PixelFormat() != ie1g) ca.SetPixelFormat(ie1g);
        if (cb.PixelFormat() != ie1g) cb.SetPixelFormat(ie1g);
    }
    Span cols, rows;
    MeasuredArea(ca, measure, cols, rows);
    double best = measure == Measure::Bits ? static_cast<double>(INT_MAX) : DBL_MAX;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!CoversMeasuredArea(ca.Width(), ca.Height(), x, y, cols, rows)) continue;
            BitmapVerschiebeneinfach(ca, shifted, x, y);
            HostProcessMessages();
            const double score = measure == Measure::Bits
                                     ? static_cast<double>(getdiffNumber1g11(cb, shifted))
                                     : static_cast<double>(BitmapsPixelDifferenz01(cb, shifted, 0.01f));
            if (score < best) {  // the first candidate that reaches the minimum stays
                best = score;
                r = {score, x, y};
            }
        }
    }
    return r;
}

TDifferenzi Pyramid(const TIEBitmap& a, const TIEBitmap& b, int max, Measure measure) {
    TDifferenzi r{0.0, ERR_PIXELFORMATDIFFERENT, ERR_PIXELFORMATDIFFERENT};
    if (a.PixelFormat() != b.PixelFormat()) return r;
    r.dx = r.dy = ERR_BILDZUKLEIN;
    if (a.Width() < 80 || a.Height() < 80) return r;
    std::array<TIEBitmap, 5> la, lb;  // full, 1/2, 1/4, 1/8, 1/16
    if (measure == Measure::Bits) {
        la[0].Assign(a);
        lb[0].Assign(b);
        if (la[0].PixelFormat() != ie1g) la[0].SetPixelFormat(ie1g);
        if (lb[0].PixelFormat() != ie1g) lb[0].SetPixelFormat(ie1g);
    } else {
        BitmapToie8g(a, la[0]);
        BitmapToie8g(b, lb[0]);
    }
    const int M = std::clamp(max, 5, 90);
    for (int i = 1; i < 5; ++i) {
        la[i].Assign(la[i - 1]);
        PyramidHalbieren(la[i], TResampleFilter::NearestNeighbour);
        lb[i].Assign(lb[i - 1]);
        PyramidHalbieren(lb[i], TResampleFilter::NearestNeighbour);
    }
    const int second = measure == Measure::Bits ? 6 : 9;
    const std::array<int, 5> reach = {1, 2, 2, second, 0};  // by level index; 1/16 uses M
    r = Exhaustive(la[4], lb[4], -M, M, -M, M, measure);
    for (int i = 3; i >= 0; --i) {
        if (IstFehler(r)) return r;  // every finer level would report the same
        const int px = 2 * r.dx, py = 2 * r.dy;
        r = Exhaustive(la[i], lb[i], px - reach[i], px + reach[i], py - reach[i], py + reach[i], measure);
    }
    return r;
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
    TIEBitmap ma, mb;
    BitmapMTBBinaer(a, ma);
    BitmapMTBBinaer(b, mb);
    return BitmapsGetMTBShiftPyr(ma, mb, max);
}
