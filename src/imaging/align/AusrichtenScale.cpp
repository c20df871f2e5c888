/*
 * Measures how much larger one image's content is than the other's along one axis, by stretching
 * one image by each candidate amount and keeping the candidate with the lowest difference score.
 * Scan does that search over one range with one of four difference measures, and the four public
 * scan functions only fix the measure and step. The pyramid searches build five levels per image,
 * each reduced from the one before, run a wide coarse scan on the smallest, then let Refine double
 * the result and scan a narrow window around it on each finer level down to full size. Results are
 * TDifferenzi values of score, dx and dy, with error codes carried in dx and dy.
 */
#include "imaging/align/AusrichtenScale.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "imaging/align/AusrichtenMTB.h"
#include "imaging/align/AusrichtenParallel.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Strecken.h"
#include "imaging/bitmap/Skalierung.h"
#include "imaging/filter/FilterGauss.h"

namespace {

enum class Measure { Grey01, Grey04, Bits11, Bits14 };

// Lower is better for every measure; the grey measures return negative codes on error, which Scan
// turns into its error result.
double Score(Measure m, const TIEBitmap& reference, const TIEBitmap& stretched) {
    switch (m) {
        case Measure::Grey01:
            return BitmapsPixelDifferenz01(reference, stretched, 0.005f);
        case Measure::Grey04:
            return BitmapsPixelDifferenz04(reference, stretched, 0.005f);
        case Measure::Bits11:
            return getdiffNumber1g11(reference, stretched);
        case Measure::Bits14:
            return getdiffNumber1g14(reference, stretched);
    }
    // Reached only for an enum value outside the four cases.
    return 0.0;
}

// Scans of images of at least kBatchPixels score up to kMaxBatch candidates at a time, with at
// most kBatchBytes of stretch bitmaps.
constexpr int64_t kBatchPixels = 200000;
constexpr int64_t kBatchBytes = int64_t{64} << 20;
constexpr int kMaxBatch = 8;

// Candidate i runs from..to in steps of max(step, 1) on the width (widthFlag) or the height, and
// the other axis follows in proportion: on 400 x 300 with widthFlag, i = 8 gives e = round(8 * 300
// / 400) = 6, so dx = 8 and dy = 6. Differing sizes give score 0 with the error in dx and dy; an
// empty range (from >= to) gives score 0 and no shift.
TDifferenzi Scan(const TIEBitmap& a, const TIEBitmap& b, int from, int to, bool widthFlag, int step,
                 Measure m) {
    TDifferenzi r{0.0, ERR_DIMENSIONENDIFFERENT, ERR_DIMENSIONENDIFFERENT};
    if (a.Width() != b.Width() || a.Height() != b.Height()) return r;
    r.dx = r.dy = 0;
    if (!(from < to)) return r;
    const bool bits = m == Measure::Bits11 || m == Measure::Bits14;
    // 1-bit copies only where the inputs are not 1-bit already.
    TIEBitmap sa, sb;
    const auto asBits = [bits](const TIEBitmap& in, TIEBitmap& store) -> const TIEBitmap& {
        if (!bits || in.PixelFormat() == ie1g) return in;
        store.Assign(in);
        store.SetPixelFormat(ie1g);
        return store;
    };
    const TIEBitmap& ca = asBits(a, sa);
    const TIEBitmap& cb = asBits(b, sb);
    HostProcessMessages();
    // Stays DBL_MAX with a zero shift when every candidate is skipped.
    r.score = DBL_MAX;
    const int W = a.Width(), H = a.Height();
    const int side = widthFlag ? W : H;
    struct Candidate {
        int i, dx, dy;
    };
    std::vector<Candidate> candidates;
    for (int i = from; i <= to; i += std::max(step, 1)) {
        // Candidates with side + i under 6 are skipped, e.g. i = -20 on a 20-pixel side.
        if (side + i < 6) continue;
        const int e = static_cast<int>(std::lround(widthFlag ? static_cast<double>(i) * H / W
                                                             : static_cast<double>(i) * W / H));
        candidates.push_back({i, widthFlag ? i : e, widthFlag ? e : i});
    }
    // A positive i stretches A and compares it with B, a negative one stretches B by the opposite
    // amount and compares it with A, so the stretch amounts are never negative; i = 0 compares the
    // unstretched images.
    const auto score = [&](const Candidate& c, TIEBitmap& stretched) {
        if (c.i > 0) {
            BitmapStretchContent(ca, stretched, c.dx, c.dy);
            return Score(m, cb, stretched);
        }
        if (c.i < 0) {
            BitmapStretchContent(cb, stretched, -c.dx, -c.dy);
            return Score(m, ca, stretched);
        }
        return Score(m, ca, cb);
    };
    // On large images a batch of candidates is scored side by side, each into its own stretch
    // bitmap, and the scores are then taken in scan order; work past a stop is dropped. The grey
    // measures report progress, so they stay on this thread while anybody listens.
    int batch = 1;
    if (static_cast<int64_t>(W) * H >= kBatchPixels && (bits || AusrichtenOhneFortschritt())) {
        const int64_t bytes = std::max<int64_t>(1, static_cast<int64_t>(ca.RowLen()) * ca.Height());
        // E.g. a 24 MiB bitmap gives 64 / 24 = 2 candidates per batch; the batch never exceeds the
        // core count or 8.
        batch = static_cast<int>(
            std::clamp<int64_t>(kBatchBytes / bytes, 1, std::min(CoreCount(), kMaxBatch)));
    }
    // Each parallel job writes only its own slot and score entry.
    std::vector<TIEBitmap> slots(static_cast<size_t>(batch));
    std::vector<double> scores(static_cast<size_t>(batch));
    double best = DBL_MAX, limit = DBL_MAX;
    for (size_t first = 0; first < candidates.size(); first += static_cast<size_t>(batch)) {
        const int n =
            static_cast<int>(std::min(candidates.size() - first, static_cast<size_t>(batch)));
        if (n == 1)
            scores[0] = score(candidates[first], slots[0]);
        else
            TParallel::For(1, 0, n - 1,
                           [&](int k) { scores[k] = score(candidates[first + k], slots[k]); });
        // With scores 10, 15, 25 in scan order, 10 becomes best and sets the limit to 20, 15 does
        // not replace it, and 25 exceeds 20 and ends the scan with the shift of 10. On ties the
        // earlier candidate stays, since only a strictly lower score replaces the best.
        for (int k = 0; k < n; ++k) {
            const double f = scores[k];
            const Candidate& c = candidates[first + k];
            if (f < 0.0) {  // the measure could not compare the images: report its error
                const int code = static_cast<int>(f);
                return {f, code, code};
            }
            if (f > limit) return r;
            if (f < best) {
                r = {f, c.dx, c.dy};
                best = f;
                limit = 2.0 * f;
            }
        }
    }
    return r;
}

int OnAxis(const TDifferenzi& d, bool widthFlag) { return widthFlag ? d.dx : d.dy; }

// M' of the pyramids from the longer side of A's 1/16 level.
int CoarseReach(int longSide) {
    // A longer side of 250 gives 62 + 1 = 63, 500 gives 125 capped at 110, so 111, and under 16
    // gives 5.
    int M = longSide < 16 ? 4 : longSide / 4;
    M = std::min(M, 110);
    return M + 1;
}

}  // namespace

// The grey entry points always step by 1; the bit ones take the caller's step.
TDifferenzi BitmapsGetScaleDiff01(const TIEBitmap& a, const TIEBitmap& b, int from, int to,
                                  bool widthFlag) {
    return Scan(a, b, from, to, widthFlag, 1, Measure::Grey01);
}

TDifferenzi BitmapsGetScaleDiff04(const TIEBitmap& a, const TIEBitmap& b, int from, int to,
                                  bool widthFlag) {
    return Scan(a, b, from, to, widthFlag, 1, Measure::Grey04);
}

TDifferenzi BitmapsGetMTBScaleDiff01(const TIEBitmap& a, const TIEBitmap& b, int from, int to,
                                     bool widthFlag, int step) {
    return Scan(a, b, from, to, widthFlag, step, Measure::Bits11);
}

TDifferenzi BitmapsGetMTBScaleDiff04(const TIEBitmap& a, const TIEBitmap& b, int from, int to,
                                     bool widthFlag, int step) {
    return Scan(a, b, from, to, widthFlag, step, Measure::Bits14);
}

namespace {

using Levels = std::array<TIEBitmap, 5>;  // full, 1/2, 1/4, 1/8, 1/16

// Each level is reduced from the one above it, so l[0] must be filled first.
void Ein04telLevels(Levels& l) {
    for (int i = 1; i < 5; ++i) BitmapEin04tel(l[i - 1], l[i]);
}

struct LevelRange {
    int fromOffset;  // from = 2c + fromOffset ...
    int special;     // ... or 2 when c equals this value
    int toOffset;
    int step;
};

// Runs the refinement scans on levels 1/8 .. full after the coarse result r.
TDifferenzi Refine(const Levels& la, const Levels& lb, TDifferenzi r, bool flag,
                   const std::array<LevelRange, 4>& ranges, bool bits) {
    for (int k = 0; k < 4; ++k) {
        if (IstFehler(r)) return r;  // every finer scan would report the same
        const int level = 3 - k;
        const int c = OnAxis(r, flag);
        const LevelRange& lr = ranges[k];
        // The window is centred near 2c, as each level doubles the previous one's scale: with
        // {-11, 6, 10, 2}, c = 3 scans -5..16, and c = 6 scans 2..22 instead of 1..22.
        const int from = c == lr.special ? 2 : 2 * c + lr.fromOffset;
        const int to = 2 * c + lr.toOffset;
        r = bits ? BitmapsGetMTBScaleDiff01(la[level], lb[level], from, to, flag, lr.step)
                 : BitmapsGetScaleDiff01(la[level], lb[level], from, to, flag);
    }
    return r;
}

// Special value for levels whose from is 2c + fromOffset; only a c of INT32_MIN would match it.
constexpr int kNever = INT32_MIN;

}  // namespace

TDifferenzi BitmapsGetScaleDiffi4Pyr(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.PixelFormat() != b.PixelFormat())
        return {0.0, ERR_PIXELFORMATDIFFERENT, ERR_PIXELFORMATDIFFERENT};
    // A side under 300 pixels gets one full-resolution grey scan of -20..20 on the width, without
    // a pyramid.
    if (a.Width() < 300 || a.Height() < 300) return BitmapsGetScaleDiff01(a, b, -20, 20, true);
    HostProcessMessages();
    Levels la, lb;
    // The reductions start from the inputs themselves; the full level is thresholded last.
    const auto levels = [](const TIEBitmap& src, Levels& lv) {
        BitmapEin04tel(src, lv[1]);
        for (int i = 2; i < 5; ++i) BitmapEin04tel(lv[i - 1], lv[i]);
        for (int i = 1; i < 5; ++i) BitmapMTBBinaerS(lv[i]);
        BitmapMTBBinaer(src, lv[0]);
    };
    // The 2 x 2 means report progress: the two frames side by side only when nobody listens.
    AusrichtenBeide(
        AusrichtenOhneFortschritt(), [&] { levels(a, la); }, [&] { levels(b, lb); });
    // flag holds for portrait or square images, so the scan runs on the width, the shorter or
    // equal side, while the reach comes from the 1/16 level's height, the longer one.
    const bool flag = a.Width() <= a.Height();
    const int L = flag ? la[4].Height() : la[4].Width();
    const int Mp = CoarseReach(L);
    // The coarse scan and the three reduced levels step by 2; only the full level steps by 1.
    const TDifferenzi coarse = BitmapsGetMTBScaleDiff01(la[4], lb[4], -Mp, Mp, flag, 2);
    return Refine(la, lb, coarse, flag,
                  {{{-11, 6, 10, 2}, {-9, 5, 8, 2}, {-5, 3, 4, 2}, {-3, kNever, 3, 1}}}, true);
}

// Like BitmapsGetScaleDiffi4Pyr, but on Gauss-filtered grey copies (5 passed to
// BitmapFilterGaussFlo), with the grey measure and step 1 on every level and the two frames'
// levels built one after the other.
TDifferenzi BitmapsGetScaleDiffi4PyrExA(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.PixelFormat() != b.PixelFormat())
        return {0.0, ERR_PIXELFORMATDIFFERENT, ERR_PIXELFORMATDIFFERENT};
    if (a.Width() < 300 || a.Height() < 300) return BitmapsGetScaleDiff01(a, b, -20, 20, true);
    Levels la, lb;
    const auto blurredLevels = [](const TIEBitmap& src, Levels& lv) {
        TIEBitmap grey;
        grey.Assign(src);
        // Assign gives a working copy, so the conversion leaves the input unchanged.
        if (grey.PixelFormat() != ie8g) grey.SetPixelFormat(ie8g);
        BitmapFilterGaussFlo(grey, lv[0], 5);
        Ein04telLevels(lv);
    };
    blurredLevels(a, la);
    blurredLevels(b, lb);
    const bool flag = a.Width() <= a.Height();
    const int L = flag ? la[4].Height() : la[4].Width();
    const int Mp = CoarseReach(L);
    const TDifferenzi coarse = BitmapsGetScaleDiff01(la[4], lb[4], -Mp, Mp, flag);
    return Refine(la, lb, coarse, flag,
                  {{{-11, 6, 10, 1}, {-11, 6, 10, 1}, {-7, 4, 6, 1}, {-3, kNever, 3, 1}}}, false);
}

// Needs sides over 79 pixels. Unlike the 4Pyr searches it scans the longer side (flag holds for
// landscape), with step 1 and windows of about ±8, ±4, ±3 and ±2 around 2c, and turns the result
// into a factor.
TScaleDiffdErgebnis BitmapsGetScaleDiffd(const TIEBitmap& a, const TIEBitmap& b) {
    TScaleDiffdErgebnis r;
    r.code = ERR_PIXELFORMATDIFFERENT;
    if (a.PixelFormat() != b.PixelFormat()) return r;
    r.code = ERR_BILDZUKLEIN;
    if (!(a.Width() > 79 && a.Height() > 79)) return r;
    r.code = 0;
    Levels la, lb;
    BitmapMTBBinaer(a, la[0]);
    BitmapMTBBinaer(b, lb[0]);
    HostProcessMessages();
    // Each level is a bilinear halving of a copy of the previous 1-bit level.
    for (int i = 1; i < 5; ++i) {
        la[i].Assign(la[i - 1]);
        PyramidHalbieren(la[i], TResampleFilter::Bilinear);
        lb[i].Assign(lb[i - 1]);
        PyramidHalbieren(lb[i], TResampleFilter::Bilinear);
    }
    HostProcessMessages();
    const bool flag = a.Width() > a.Height();
    const int L = std::max(la[4].Width(), la[4].Height());
    const int Mp = CoarseReach(L);
    const TDifferenzi coarse = BitmapsGetMTBScaleDiff01(la[4], lb[4], -Mp, Mp, flag, 1);
    const TDifferenzi d = Refine(
        la, lb, coarse, flag,
        {{{-8, kNever, 8, 1}, {-4, kNever, 4, 1}, {-3, kNever, 3, 1}, {-2, kNever, 2, 1}}}, true);
    // dx is the scanned value for landscape images; otherwise it is the width equivalent derived
    // in Scan.
    const int w = d.dx;
    // Error codes lie below -99999; they go to code with a factor of 1, and score keeps its
    // initial value.
    if (w < -99999) {
        r.code = w;
        r.factor = 1.0;
        return r;
    }
    r.code = 0;
    r.score = d.score;
    // W = 1000 and w = 25 give 1.025; w = -25 gives 0.975.
    r.factor = static_cast<double>(w + a.Width()) / a.Width();
    return r;
}
