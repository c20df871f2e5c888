#include "imaging/align/AusrichtenShift.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "imaging/align/AusrichtenBits.h"
#include "imaging/align/AusrichtenMTB.h"
#include "imaging/align/AusrichtenParallel.h"
#include "imaging/align/Verschieben.h"
#include "imaging/bitmap/BildFormat.h"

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
    return covered(std::max(0, x), std::min(W, W + x), cols) &&
           covered(std::max(0, y), std::min(H, H + y), rows);
}

// Sum of fn(ya, yb) over the rows [y0, y1); large images are split into bands of rows that
// worker threads count (fn must only read shared data or write its own rows).
template <class Fn>
int64_t SumInBands(int y0, int y1, int rowBytes, Fn&& fn) {
    constexpr int kBandBytes = 16384, kMaxBands = 16;
    const int64_t bytes = static_cast<int64_t>(y1 - y0) * rowBytes;
    const int bands = static_cast<int>(std::min<int64_t>(kMaxBands, bytes / kBandBytes));
    if (bands < 2) return fn(y0, y1);
    std::array<int64_t, kMaxBands> part{};
    const int n = y1 - y0;
    TParallel::For(1, 0, bands - 1, [&](int band) {
        part[band] = fn(y0 + n * band / bands, y0 + n * (band + 1) / bands);
    });
    int64_t sum = 0;
    for (int band = 0; band < bands; ++band) sum += part[band];
    return sum;
}

// A 1-bit image shifted along x only, built once per dx and shared by the candidates of every
// dy. Row y of BitmapVerschiebeneinfach(moved, dx, dy) is, for dy <= y < H + dy,
// rows(y - dy) | (moved row y & ~mask), where rows holds the moved bits [x0, x1) and mask
// those bits; every other row is moved's own row y. Beyond a memory cap only the last dx is
// kept; images with large rows keep none.
class XShifts {
public:
    struct Slot {
        int dx = 0;
        std::vector<uint8_t> rows, mask;  // mask empty: not built
    };

    XShifts(const TIEBitmap& moved, int dxFirst, int dxLast) : moved_(moved), first_(dxFirst) {
        // Small copies only: large fresh blocks cost more in page faults than they save.
        constexpr int64_t kSlotCap = 96 << 10, kCap = int64_t{16} << 20;
        const int64_t perDx = static_cast<int64_t>(moved.Height()) * moved.RowLen();
        const int64_t count = static_cast<int64_t>(dxLast) - dxFirst + 1;
        if (perDx <= kSlotCap)
            slots_.resize(count * perDx <= kCap ? static_cast<size_t>(count) : 1);
    }

    // False when rows are better built one at a time.
    bool Keeps() const { return !slots_.empty(); }

    const Slot& Of(int dx) {
        Slot& s = slots_.size() == 1 ? slots_[0] : slots_[static_cast<size_t>(dx - first_)];
        if (s.mask.empty() || s.dx != dx) Build(dx, s);
        return s;
    }

private:
    void Build(int dx, Slot& s) {
        const int W = moved_.Width(), H = moved_.Height(), R = moved_.RowLen();
        const int x0 = std::max(0, dx), x1 = std::min(W, W + dx);
        s.dx = dx;
        s.mask.assign(static_cast<size_t>(R), 0);
        for (int x = x0; x < x1; ++x)
            s.mask[static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
        s.rows.resize(static_cast<size_t>(H) * R);
        SumInBands(0, H, R, [&](int ya, int yb) {
            for (int y = ya; y < yb; ++y) {
                uint8_t* d = s.rows.data() + static_cast<size_t>(y) * R;
                BitmapVerschiebeneinfachZeile1g(moved_, y, dx, 0, d);
                for (int k = 0; k < R; ++k) d[k] &= s.mask[static_cast<size_t>(k)];
            }
            return int64_t{0};
        });
    }

    const TIEBitmap& moved_;
    int first_;
    std::vector<Slot> slots_;
};

inline uint64_t Word(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Differing bits of the reference rows [ya, yb) and those rows of
// BitmapVerschiebeneinfach(moved, dx, dy) over the compared bytes, from the x-shifted rows of dx.
template <class Pop>
[[gnu::always_inline]] inline int64_t XorShiftedRows(const TIEBitmap& reference,
                                                     const TIEBitmap& moved,
                                                     const XShifts::Slot& xs, int dy, int ya,
                                                     int yb) {
    const int H = reference.Height(), R = reference.RowLen();
    const int k0 = 3 * R / 100, k1 = 97 * R / 100;
    const int c0 = std::max(0, dy), c1 = std::min(H, H + dy);  // rows that take moved bits
    const uint8_t* mask = xs.mask.data();
    int64_t count = 0;
    for (int y = ya; y < yb; ++y) {
        const uint8_t* p = reference.ScanLine(y);
        const uint8_t* m = moved.ScanLine(y);
        int k = k0;
        if (y >= c0 && y < c1) {
            const uint8_t* x = xs.rows.data() + static_cast<size_t>(y - dy) * R;
            for (; k + 8 <= k1; k += 8)
                count += Pop::Count(Word(p + k) ^ (Word(x + k) | (Word(m + k) & ~Word(mask + k))));
            for (; k < k1; ++k)
                count += Pop::Count(static_cast<uint8_t>(p[k] ^ (x[k] | (m[k] & ~mask[k]))));
        } else {
            for (; k + 8 <= k1; k += 8) count += Pop::Count(Word(p + k) ^ Word(m + k));
            for (; k < k1; ++k) count += Pop::Count(static_cast<uint8_t>(p[k] ^ m[k]));
        }
    }
    return count;
}

// The same, building each row of the shifted image into `row` (no per-dx copy of the image).
template <class Pop>
[[gnu::always_inline]] inline int64_t XorBuiltRows(const TIEBitmap& reference,
                                                   const TIEBitmap& moved, int dx, int dy, int ya,
                                                   int yb, uint8_t* row) {
    const int R = reference.RowLen();
    const int k0 = 3 * R / 100, k1 = 97 * R / 100;
    int64_t count = 0;
    for (int y = ya; y < yb; ++y) {
        BitmapVerschiebeneinfachZeile1g(moved, y, dx, dy, row);
        const uint8_t* p = reference.ScanLine(y);
        int k = k0;
        for (; k + 8 <= k1; k += 8) count += Pop::Count(Word(p + k) ^ Word(row + k));
        for (; k < k1; ++k) count += Pop::Count(static_cast<uint8_t>(p[k] ^ row[k]));
    }
    return count;
}

BRIVEL_POPCNT_TARGET int64_t XorBuiltRowsHard(const TIEBitmap& reference, const TIEBitmap& moved,
                                              int dx, int dy, int ya, int yb, uint8_t* row) {
    return XorBuiltRows<PopHard>(reference, moved, dx, dy, ya, yb, row);
}

int64_t XorBuiltRowsSoft(const TIEBitmap& reference, const TIEBitmap& moved, int dx, int dy, int ya,
                         int yb, uint8_t* row) {
    return XorBuiltRows<PopSoft>(reference, moved, dx, dy, ya, yb, row);
}

BRIVEL_POPCNT_TARGET int64_t XorShiftedRowsHard(const TIEBitmap& reference, const TIEBitmap& moved,
                                                const XShifts::Slot& xs, int dy, int ya, int yb) {
    return XorShiftedRows<PopHard>(reference, moved, xs, dy, ya, yb);
}

int64_t XorShiftedRowsSoft(const TIEBitmap& reference, const TIEBitmap& moved,
                           const XShifts::Slot& xs, int dy, int ya, int yb) {
    return XorShiftedRows<PopSoft>(reference, moved, xs, dy, ya, yb);
}

// getdiffNumber1g11(reference, BitmapVerschiebeneinfach(moved, dx, dy)) of two ie1g images of
// one size for |dx| < W and |dy| < H: from the x-shifted rows of dx where kept, else from rows
// built one at a time (a row buffer per band).
int ShiftedDiffBits(const TIEBitmap& reference, const TIEBitmap& moved, XShifts& xShifts, int dx,
                    int dy) {
    const int H = reference.Height(), R = reference.RowLen();
    if (xShifts.Keeps()) {
        const XShifts::Slot& xs = xShifts.Of(dx);
        const auto rows = HatPopcnt() ? XorShiftedRowsHard : XorShiftedRowsSoft;
        return static_cast<int>(SumInBands(3 * H / 100, 97 * H / 100, R, [&](int ya, int yb) {
            return rows(reference, moved, xs, dy, ya, yb);
        }));
    }
    const auto rows = HatPopcnt() ? XorBuiltRowsHard : XorBuiltRowsSoft;
    return static_cast<int>(SumInBands(3 * H / 100, 97 * H / 100, R, [&](int ya, int yb) {
        std::vector<uint8_t> row(static_cast<size_t>(R));
        return rows(reference, moved, dx, dy, ya, yb, row.data());
    }));
}

TDifferenzi Exhaustive(const TIEBitmap& a, const TIEBitmap& b, int x0, int x1, int y0, int y1,
                       Measure measure) {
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
    std::optional<XShifts> xShifts;
    if (measure == Measure::Bits) xShifts.emplace(ca, x0, x1);
    Span cols, rows;
    MeasuredArea(ca, measure, cols, rows);
    double best = measure == Measure::Bits ? static_cast<double>(INT_MAX) : DBL_MAX;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!CoversMeasuredArea(ca.Width(), ca.Height(), x, y, cols, rows)) continue;
            // 1-bit shifts inside the image are scored from the x-shifted rows.
            const bool rowWise = xShifts && std::abs(x) < ca.Width() && std::abs(y) < ca.Height();
            if (!rowWise) BitmapVerschiebeneinfach(ca, shifted, x, y);
            HostProcessMessages();
            const double score =
                rowWise ? static_cast<double>(ShiftedDiffBits(cb, ca, *xShifts, x, y))
                : measure == Measure::Bits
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
        r = Exhaustive(la[i], lb[i], px - reach[i], px + reach[i], py - reach[i], py + reach[i],
                       measure);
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
    AusrichtenBeide(
        measure == Measure::Bits || AusrichtenOhneFortschritt(), [&] { build(a, la); },
        [&] { build(b, lb); });
    return SearchLevels(la, lb, max, measure);
}

}  // namespace

void PyramidHalbieren(TIEBitmap& image, TResampleFilter filter) {
    image.Resample(std::max(1, image.Width() / 2), std::max(1, image.Height() / 2), filter);
}

TDifferenzi BitmapsGetMTBShiftvoll(const TIEBitmap& a, const TIEBitmap& b, int x0, int x1, int y0,
                                   int y1) {
    return Exhaustive(a, b, x0, x1, y0, y1, Measure::Bits);
}

TDifferenzi BitmapsGetShiftvoll(const TIEBitmap& a, const TIEBitmap& b, int x0, int x1, int y0,
                                int y1) {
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
    AusrichtenBeide(
        true, [&] { build(a, la); }, [&] { build(b, lb); });
    if (la[0].Width() < 80 || la[0].Height() < 80)
        return {0.0, ERR_BILDZUKLEIN, ERR_BILDZUKLEIN};  // no memory
    return SearchLevels(la, lb, max, Measure::Bits);
}
