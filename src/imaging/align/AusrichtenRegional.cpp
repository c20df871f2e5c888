#include "imaging/align/AusrichtenRegional.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/Konstanten.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/AusrichtenShift.h"

namespace {

enum Region { LT, RT, TT, BT, LS, RS, TS, BS, CE, WH, kRegions };

// The rectangle's part inside the image (never reads outside, whatever the image's size).
TIEBitmap RegionCopy(const TIEBitmap& img, int x, int y, int w, int h) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(img.Width(), x + w), y1 = std::min(img.Height(), y + h);
    TIEBitmap out;
    if (x1 <= x0 || y1 <= y0) return out;
    out.Allocate(x1 - x0, y1 - y0, img.PixelFormat());
    img.CopyRectTo(out, x0, y0, 0, 0, x1 - x0, y1 - y0);
    return out;
}

struct Statistik {
    int mean = 0, median = 0, mode = 0, count = 0;
};

// Mean, median and mode (smallest value on ties) of the values.
Statistik Stats(std::vector<int> v) {
    Statistik s;
    if (v.empty()) return s;
    int64_t sum = 0;
    for (int x : v) sum += x;
    s.mean = static_cast<int>(sum / static_cast<int64_t>(v.size()));
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && v[j] == v[i]) ++j;
        if (static_cast<int>(j - i) > s.count) {
            s.count = static_cast<int>(j - i);
            s.mode = v[i];
        }
        i = j;
    }
    return s;
}

int RoundAway(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

TShiftWErgebnis BitmapsGetShiftW(const TIEBitmap& a, const TIEBitmap& b, bool withMagnification) {
    TShiftWErgebnis r;
    r.failed = true;
    r.code = ERR_PIXELFORMATDIFFERENT;
    if (a.PixelFormat() != b.PixelFormat()) return r;
    r.code = ERR_DIMENSIONENDIFFERENT;
    if (a.Height() != b.Height() || a.Width() != b.Width()) return r;
    r.code = ERR_BILDZUKLEIN;
    const int W = a.Width(), H = a.Height();
    if (W < 120 || H < 120) return r;
    r.failed = false;
    r.code = 0;

    const int tw = std::min(W / 4, 210);
    const int th = static_cast<int>(std::trunc(tw / (static_cast<double>(W) / H)));
    r.tileWidth = tw;
    r.tileHeight = th;
    r.ratioTileX = static_cast<float>(static_cast<double>(W) / (W - tw));
    r.ratioTileY = static_cast<float>(static_cast<double>(H) / (H - th));
    r.ratioStripX = static_cast<float>(static_cast<double>(W) / (W - 180));
    r.ratioStripY = static_cast<float>(static_cast<double>(H) / (H - 180));

    struct Rect {
        int x, y, w, h;
    };
    const std::array<Rect, kRegions> rects = {{
        {0, (H - th) / 2, tw, th},
        {W - tw - 1, (H - th) / 2, tw, th},
        {(W - tw) / 2, 0, tw, th},
        {(W - tw) / 2, H - th - 1, tw, th},
        {0, 0, 180, H},
        {W - 181, 0, 180, H},
        {0, 0, W, 180},
        {0, H - 181, W, 180},
        {(W - 2 * tw) / 2, (H - 2 * th) / 2, 2 * tw, 2 * th},
        {0, 0, W, H},
    }};
    std::array<TDifferenzi, kRegions> d;
    std::array<bool, kRegions> ok{};
    for (int i = 0; i < kRegions; ++i) {
        if (i == WH) {
            d[i] = BitmapsGetShiftPyr(a, b, 90);
        } else {
            const TIEBitmap ra = RegionCopy(a, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
            const TIEBitmap rb = RegionCopy(b, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
            d[i] = BitmapsGetShiftPyr(ra, rb, 90);
        }
        ok[i] = !IstFehler(d[i]);
    }
    r.leftTile = d[LT];
    r.rightTile = d[RT];
    r.topTile = d[TT];
    r.bottomTile = d[BT];
    r.leftStrip = d[LS];
    r.rightStrip = d[RS];
    r.topStrip = d[TS];
    r.bottomStrip = d[BS];
    r.centre = d[CE];
    r.whole = d[WH];

    // Shift statistics over the measured regions.
    const std::array<int, kRegions> order = {WH, CE, TT, BT, LT, RT, TS, BS, LS, RS};
    std::vector<int> lx, ly;
    for (int i : order)
        if (ok[i]) {
            lx.push_back(d[i].dx);
            ly.push_back(d[i].dy);
        }
    const Statistik sx = Stats(lx), sy = Stats(ly);
    r.meanDx = sx.mean;
    r.meanDy = sy.mean;
    r.medianDx = sx.median;
    r.medianDy = sy.median;
    r.modeDx = sx.mode;
    r.modeDy = sy.mode;
    r.modeCountDx = sx.count;
    r.modeCountDy = sy.count;
    // A centre too small to measure is represented by the median.
    const int cdx = ok[CE] ? d[CE].dx : sx.median, cdy = ok[CE] ? d[CE].dy : sy.median;
    r.shiftDx = RoundAway(
        static_cast<double>(sx.median + cdx + 5 * d[WH].dx + sx.count * sx.mode + sx.mean) /
        (sx.count + 8));
    r.shiftDy = RoundAway(
        static_cast<double>(sy.median + cdy + 5 * d[WH].dy + sy.count * sy.mode + sy.mean) /
        (sy.count + 8));

    // Agreement score V: pairs and products with an unmeasured region count nothing.
    int V = 0;
    auto pair = [&](int i, int vi, int j, int vj) {
        if (!ok[i] || !ok[j]) return;
        const int diff = std::abs(vi - vj);
        if (diff <= 1) V += 3;
        if (diff == 0) V += 3;
    };
    for (int e : {LT, RT, TT, BT, LS, RS, TS, BS}) {
        pair(e, d[e].dx, CE, d[CE].dx);
        pair(e, d[e].dx, WH, d[WH].dx);
        pair(e, d[e].dy, CE, d[CE].dy);
        pair(e, d[e].dy, WH, d[WH].dy);
    }
    for (auto [i, j] : {std::pair{TT, BT}, {LT, RT}, {TS, BS}, {LS, RS}}) {
        pair(i, d[i].dx, j, d[j].dx);
        pair(i, d[i].dy, j, d[j].dy);
    }
    // The four opposite products: > 0 when both edges moved the same way.
    struct Prod {
        int i, j;
        bool onX;
    };
    const std::array<Prod, 4> prods = {
        {{TT, BT, false}, {TS, BS, false}, {LT, RT, true}, {LS, RS, true}}};
    int nonPositive = 0, positive = 0;
    for (const auto& p : prods) {
        if (!ok[p.i] || !ok[p.j]) continue;
        const int64_t v = p.onX ? int64_t{d[p.i].dx} * d[p.j].dx : int64_t{d[p.i].dy} * d[p.j].dy;
        (v <= 0 ? nonPositive : positive) += 1;
    }
    V -= 30 * nonPositive;

    int S = 0;
    auto mag = [&](int i, int v) {
        if (ok[i]) S += std::abs(v);
    };
    mag(WH, d[WH].dx);
    mag(WH, d[WH].dy);
    mag(CE, d[CE].dx);
    mag(CE, d[CE].dy);
    mag(TT, d[TT].dy);
    mag(BT, d[BT].dy);
    mag(TS, d[TS].dy);
    mag(BS, d[BS].dy);
    mag(LT, d[LT].dx);
    mag(RT, d[RT].dx);
    mag(LS, d[LS].dx);
    mag(RS, d[RS].dx);
    r.meanMagnitude = S / 10;
    const float shiftConf = S <= 9 ? 0.0f : std::clamp(static_cast<float>(V) / 170.0f, 0.0f, 1.0f);
    float magConf = 0.0f;
    int Z = 0;

    [&] {
        if (S <= 9 || !withMagnification) return;
        auto est = [&](int i, int v, float ratio, double f) {
            return ok[i] ? RoundAway(static_cast<double>(static_cast<float>(v) * ratio) * f) : 0;
        };
        r.leftTileEst = est(LT, d[LT].dx, r.ratioTileX, 1.4);
        r.rightTileEst = est(RT, d[RT].dx, r.ratioTileX, 1.4);
        r.leftStripEst = est(LS, d[LS].dx, r.ratioStripX, 1.6);
        r.rightStripEst = est(RS, d[RS].dx, r.ratioStripX, 1.6);
        r.topTileEst = est(TT, d[TT].dy, r.ratioTileY, 1.4);
        r.bottomTileEst = est(BT, d[BT].dy, r.ratioTileY, 1.4);
        r.topStripEst = est(TS, d[TS].dy, r.ratioStripY, 1.6);
        r.bottomStripEst = est(BS, d[BS].dy, r.ratioStripY, 1.6);

        Z = 12 * nonPositive - 5 * positive;
        if (std::abs(d[WH].dx) + std::abs(d[WH].dy) < 3 && Z > 12) Z *= 5;
        if (ok[CE] && std::abs(d[CE].dx) + std::abs(d[CE].dy) <= 2 && Z >= 11)
            Z = RoundAway(Z * 1.8);
        struct Sum {
            int i, j, s;
            bool first;
        };
        const std::array<Sum, 4> sums = {{{TT, BT, r.topTileEst + r.bottomTileEst, true},
                                          {LT, RT, r.leftTileEst + r.rightTileEst, true},
                                          {LS, RS, r.leftStripEst + r.rightStripEst, false},
                                          {TS, BS, r.topStripEst + r.bottomStripEst, false}}};
        for (const auto& s : sums) {
            if (!ok[s.i] || !ok[s.j]) continue;
            if (std::abs(s.s) <= 2) Z += 3;
            if (std::abs(s.s) <= 1) Z += 7;
            if (s.first && s.s == 0) Z += 9;
        }
        auto sameSign = [&](std::initializer_list<std::pair<int, int>> members) {
            bool allGe = true, allLe = true;
            for (auto [i, v] : members) {
                if (!ok[i]) continue;
                allGe = allGe && v >= 0;
                allLe = allLe && v <= 0;
            }
            return allGe || allLe;
        };
        if (sameSign({{TS, d[TS].dy}, {TT, d[TT].dy}, {LT, d[LT].dx}, {LS, d[LS].dx}})) Z += 10;
        if (sameSign({{BS, d[BS].dy}, {BT, d[BT].dy}, {RT, d[RT].dx}, {RS, d[RS].dx}})) Z += 10;
        magConf = std::clamp(static_cast<float>(Z) / 120.0f, 0.0f, 1.0f);
        if (!(magConf > shiftConf && magConf > 0.4f)) return;

        const int rows = std::min(H, 450);
        const TIEBitmap ba = RegionCopy(a, 0, (H - rows) / 2, W, rows);
        const TIEBitmap bb = RegionCopy(b, 0, (H - rows) / 2, W, rows);
        const TDifferenzi scale = BitmapsGetScaleDiffi4Pyr(ba, bb);
        if (IstFehler(scale)) return;  // no scale test: no magnification estimate
        r.scaleDx = scale.dx;
        r.scaleDy = static_cast<int>(static_cast<int64_t>(r.scaleDx) * H / W);
        const int m = (r.rightTileEst - r.leftTileEst) / 2;
        if (r.scaleDx >= m - 1 && r.scaleDx <= m + 1) {
            Z = Z * 120 / 100;
            magConf = std::clamp(static_cast<float>(Z) / 120.0f, 0.0f, 1.0f);
        }
        std::vector<int> X, Y;
        if (ok[LT]) X.push_back(-r.leftTileEst);
        if (ok[RT]) X.push_back(r.rightTileEst);
        if (ok[LS]) X.push_back(-r.leftStripEst);
        if (ok[RS]) X.push_back(r.rightStripEst);
        X.push_back(r.scaleDx);
        if (ok[TT]) Y.push_back(-r.topTileEst);
        if (ok[BT]) Y.push_back(r.bottomTileEst);
        if (ok[TS]) Y.push_back(-r.topStripEst);
        if (ok[BS]) Y.push_back(r.bottomStripEst);
        Y.push_back(r.scaleDy);
        const Statistik mx = Stats(X), my = Stats(Y);
        r.magMeanX = mx.mean;
        r.magMeanY = my.mean;
        r.magMedianX = mx.median;
        r.magMedianY = my.median;
        r.magModeX = mx.mode;
        r.magModeY = my.mode;
        r.magModeCountX = mx.count;
        r.magModeCountY = my.count;
        r.magX = mx.count >= 2
                     ? RoundAway(static_cast<double>(mx.count * mx.mode + 2 * r.scaleDx + mx.mean) /
                                 (mx.count + 3))
                     : static_cast<int>(std::trunc((mx.median + mx.mean + 2 * r.scaleDx) * 0.25));
        r.magY = my.count >= 2
                     ? RoundAway(static_cast<double>(my.count * my.mode + r.scaleDy + my.mean) /
                                 (my.count + 2))
                     : static_cast<int>(std::trunc((my.median + r.scaleDy + my.mean) / 3.0));
    }();

    r.shiftConfidence = shiftConf;
    r.agreementV = V;
    r.magConfidence = magConf;
    r.zoomZ = Z;
    if (r.magX >= 7 && r.magY >= 7) {
        const double ratio = static_cast<double>(r.magX) / r.magY;
        const double wh = static_cast<double>(W) / H;
        if (!(wh >= ratio - 0.2 * ratio && wh <= ratio + 0.2 * ratio)) r.magConfidence = 0.0;
    }
    return r;
}

TShiftWErgebnis BitmapsGetShiftW(const TIEBitmap& a, const TIEBitmap& b) {
    return BitmapsGetShiftW(a, b, true);
}
