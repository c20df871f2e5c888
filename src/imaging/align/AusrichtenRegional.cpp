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

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The ten region shifts and which of them could be measured.
struct Messung {
    std::array<TDifferenzi, kRegions> d;
    std::array<bool, kRegions> ok{};
};

// Formats and sizes equal, both sides at least 120 pixels; sets failed and code.
bool EingabenPruefen(const TIEBitmap& a, const TIEBitmap& b, TShiftWErgebnis& r) {
    r.failed = true;
    r.code = ERR_PIXELFORMATDIFFERENT;
    if (a.PixelFormat() != b.PixelFormat()) return false;
    r.code = ERR_DIMENSIONENDIFFERENT;
    if (a.Height() != b.Height() || a.Width() != b.Width()) return false;
    r.code = ERR_BILDZUKLEIN;
    if (a.Width() < 120 || a.Height() < 120) return false;
    r.failed = false;
    r.code = 0;
    return true;
}

// Tile size (a quarter of the width, at most 210, the image's aspect) and the ratios that turn
// a tile's or a strip's shift into an edge-length estimate.
void KachelnBemessen(int W, int H, TShiftWErgebnis& r) {
    const int tw = std::min(W / 4, 210);
    r.tileWidth = tw;
    r.tileHeight = static_cast<int>(std::trunc(tw / (static_cast<double>(W) / H)));
    r.ratioTileX = static_cast<float>(static_cast<double>(W) / (W - tw));
    r.ratioTileY = static_cast<float>(static_cast<double>(H) / (H - r.tileHeight));
    r.ratioStripX = static_cast<float>(static_cast<double>(W) / (W - 180));
    r.ratioStripY = static_cast<float>(static_cast<double>(H) / (H - 180));
}

// Shift of every region (the whole image on the images themselves), recorded in r.
Messung RegionenMessen(const TIEBitmap& a, const TIEBitmap& b, TShiftWErgebnis& r) {
    const int W = a.Width(), H = a.Height(), tw = r.tileWidth, th = r.tileHeight;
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
    Messung m;
    for (int i = 0; i < kRegions; ++i) {
        if (i == WH) {
            m.d[i] = BitmapsGetShiftPyr(a, b, 90);
        } else {
            const TIEBitmap ra = RegionCopy(a, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
            const TIEBitmap rb = RegionCopy(b, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
            m.d[i] = BitmapsGetShiftPyr(ra, rb, 90);
        }
        m.ok[i] = !IstFehler(m.d[i]);
    }
    r.leftTile = m.d[LT];
    r.rightTile = m.d[RT];
    r.topTile = m.d[TT];
    r.bottomTile = m.d[BT];
    r.leftStrip = m.d[LS];
    r.rightStrip = m.d[RS];
    r.topStrip = m.d[TS];
    r.bottomStrip = m.d[BS];
    r.centre = m.d[CE];
    r.whole = m.d[WH];
    return m;
}

// Statistics of the measured shifts and the shift estimate, a weighted blend of median,
// centre, whole image (five times), mode (by its count) and mean.
void VerschiebungSchaetzen(const Messung& m, TShiftWErgebnis& r) {
    const auto& d = m.d;
    const std::array<int, kRegions> order = {WH, CE, TT, BT, LT, RT, TS, BS, LS, RS};
    std::vector<int> lx, ly;
    for (int i : order)
        if (m.ok[i]) {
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
    const int cdx = m.ok[CE] ? d[CE].dx : sx.median, cdy = m.ok[CE] ? d[CE].dy : sy.median;
    r.shiftDx = RoundAway(
        static_cast<double>(sx.median + cdx + 5 * d[WH].dx + sx.count * sx.mode + sx.mean) /
        (sx.count + 8));
    r.shiftDy = RoundAway(
        static_cast<double>(sy.median + cdy + 5 * d[WH].dy + sy.count * sy.mode + sy.mean) /
        (sy.count + 8));
}

// Opposite edges: how many products of their shifts are > 0 (both moved the same way) and how
// many are not.
struct Gegenueber {
    int positive = 0, nonPositive = 0;
};

Gegenueber GegenueberZaehlen(const Messung& m) {
    const auto& d = m.d;
    struct Prod {
        int i, j;
        bool onX;
    };
    const std::array<Prod, 4> prods = {
        {{TT, BT, false}, {TS, BS, false}, {LT, RT, true}, {LS, RS, true}}};
    Gegenueber g;
    for (const auto& p : prods) {
        if (!m.ok[p.i] || !m.ok[p.j]) continue;
        const int64_t v = p.onX ? int64_t{d[p.i].dx} * d[p.j].dx : int64_t{d[p.i].dy} * d[p.j].dy;
        (v <= 0 ? g.nonPositive : g.positive) += 1;
    }
    return g;
}

// Agreement score V: 3 for a pair within one pixel, 3 more when equal; edges against centre
// and whole, opposite edges against each other; 30 off per opposite product <= 0. Pairs with
// an unmeasured region count nothing.
int Uebereinstimmung(const Messung& m, const Gegenueber& g) {
    const auto& d = m.d;
    int V = 0;
    auto pair = [&](int i, int vi, int j, int vj) {
        if (!m.ok[i] || !m.ok[j]) return;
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
    return V - 30 * g.nonPositive;
}

// Sum S of the shift magnitudes across each edge (both axes of whole and centre).
int Betragssumme(const Messung& m) {
    const auto& d = m.d;
    int S = 0;
    auto mag = [&](int i, int v) {
        if (m.ok[i]) S += std::abs(v);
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
    return S;
}

// Edge-length estimates of the tiles (x 1.4) and strips (x 1.6); 0 for an unmeasured region.
void KantenSchaetzen(const Messung& m, TShiftWErgebnis& r) {
    const auto& d = m.d;
    auto est = [&](int i, int v, float ratio, double f) {
        return m.ok[i] ? RoundAway(static_cast<double>(static_cast<float>(v) * ratio) * f) : 0;
    };
    r.leftTileEst = est(LT, d[LT].dx, r.ratioTileX, 1.4);
    r.rightTileEst = est(RT, d[RT].dx, r.ratioTileX, 1.4);
    r.leftStripEst = est(LS, d[LS].dx, r.ratioStripX, 1.6);
    r.rightStripEst = est(RS, d[RS].dx, r.ratioStripX, 1.6);
    r.topTileEst = est(TT, d[TT].dy, r.ratioTileY, 1.4);
    r.bottomTileEst = est(BT, d[BT].dy, r.ratioTileY, 1.4);
    r.topStripEst = est(TS, d[TS].dy, r.ratioStripY, 1.6);
    r.bottomStripEst = est(BS, d[BS].dy, r.ratioStripY, 1.6);
}

// Zoom score Z: opposite edges moving apart, a still whole image and centre, opposite
// estimates that cancel, and each corner's edges moving the same way speak for a
// magnification.
int ZoomPunkte(const Messung& m, const Gegenueber& g, const TShiftWErgebnis& r) {
    const auto& d = m.d;
    int Z = 12 * g.nonPositive - 5 * g.positive;
    if (std::abs(d[WH].dx) + std::abs(d[WH].dy) < 3 && Z > 12) Z *= 5;
    if (m.ok[CE] && std::abs(d[CE].dx) + std::abs(d[CE].dy) <= 2 && Z >= 11) Z = RoundAway(Z * 1.8);
    struct Sum {
        int i, j, s;
        bool first;
    };
    const std::array<Sum, 4> sums = {{{TT, BT, r.topTileEst + r.bottomTileEst, true},
                                      {LT, RT, r.leftTileEst + r.rightTileEst, true},
                                      {LS, RS, r.leftStripEst + r.rightStripEst, false},
                                      {TS, BS, r.topStripEst + r.bottomStripEst, false}}};
    for (const auto& s : sums) {
        if (!m.ok[s.i] || !m.ok[s.j]) continue;
        if (std::abs(s.s) <= 2) Z += 3;
        if (std::abs(s.s) <= 1) Z += 7;
        if (s.first && s.s == 0) Z += 9;
    }
    auto sameSign = [&](std::initializer_list<std::pair<int, int>> members) {
        bool allGe = true, allLe = true;
        for (auto [i, v] : members) {
            if (!m.ok[i]) continue;
            allGe = allGe && v >= 0;
            allLe = allLe && v <= 0;
        }
        return allGe || allLe;
    };
    if (sameSign({{TS, d[TS].dy}, {TT, d[TT].dy}, {LT, d[LT].dx}, {LS, d[LS].dx}})) Z += 10;
    if (sameSign({{BS, d[BS].dy}, {BT, d[BT].dy}, {RT, d[RT].dx}, {RS, d[RS].dx}})) Z += 10;
    return Z;
}

// Scale test over a band of at most 450 rows through the middle; false when it fails.
bool SkalaMessen(const TIEBitmap& a, const TIEBitmap& b, TShiftWErgebnis& r) {
    const int W = a.Width(), H = a.Height();
    const int rows = std::min(H, 450);
    const TIEBitmap ba = RegionCopy(a, 0, (H - rows) / 2, W, rows);
    const TIEBitmap bb = RegionCopy(b, 0, (H - rows) / 2, W, rows);
    const TDifferenzi scale = BitmapsGetScaleDiffi4Pyr(ba, bb);
    if (IstFehler(scale)) return false;
    r.scaleDx = scale.dx;
    r.scaleDy = static_cast<int>(static_cast<int64_t>(r.scaleDx) * H / W);
    return true;
}

// Statistics of the edge estimates with the scale test, and the edge-length corrections.
void VergroesserungBerechnen(const Messung& m, TShiftWErgebnis& r) {
    std::vector<int> X, Y;
    if (m.ok[LT]) X.push_back(-r.leftTileEst);
    if (m.ok[RT]) X.push_back(r.rightTileEst);
    if (m.ok[LS]) X.push_back(-r.leftStripEst);
    if (m.ok[RS]) X.push_back(r.rightStripEst);
    X.push_back(r.scaleDx);
    if (m.ok[TT]) Y.push_back(-r.topTileEst);
    if (m.ok[BT]) Y.push_back(r.bottomTileEst);
    if (m.ok[TS]) Y.push_back(-r.topStripEst);
    if (m.ok[BS]) Y.push_back(r.bottomStripEst);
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
}

struct Zoom {
    int Z = 0;
    float conf = 0.0f;
};

// The magnification analysis, run when the shifts are large enough (S > 9): sets the edge
// estimates and scores the zoom; when its confidence beats the shift confidence and 0.4, the
// scale test (its agreement with the tiles raises Z by a fifth) and the corrections follow. A
// failed scale test leaves them unset.
Zoom VergroesserungSchaetzen(const TIEBitmap& a, const TIEBitmap& b, const Messung& m,
                             const Gegenueber& g, float shiftConf, TShiftWErgebnis& r) {
    KantenSchaetzen(m, r);
    Zoom z;
    z.Z = ZoomPunkte(m, g, r);
    z.conf = Clamp01(static_cast<float>(z.Z) / 120.0f);
    if (!(z.conf > shiftConf && z.conf > 0.4f)) return z;
    if (!SkalaMessen(a, b, r)) return z;
    const int mitte = (r.rightTileEst - r.leftTileEst) / 2;
    if (r.scaleDx >= mitte - 1 && r.scaleDx <= mitte + 1) {
        z.Z = z.Z * 120 / 100;
        z.conf = Clamp01(static_cast<float>(z.Z) / 120.0f);
    }
    VergroesserungBerechnen(m, r);
    return z;
}

}  // namespace

TShiftWErgebnis BitmapsGetShiftW(const TIEBitmap& a, const TIEBitmap& b, bool withMagnification) {
    TShiftWErgebnis r;
    if (!EingabenPruefen(a, b, r)) return r;
    const int W = a.Width(), H = a.Height();
    KachelnBemessen(W, H, r);
    const Messung m = RegionenMessen(a, b, r);
    VerschiebungSchaetzen(m, r);

    const Gegenueber g = GegenueberZaehlen(m);
    const int V = Uebereinstimmung(m, g);
    const int S = Betragssumme(m);
    r.meanMagnitude = S / 10;
    const float shiftConf = S <= 9 ? 0.0f : Clamp01(static_cast<float>(V) / 170.0f);
    const Zoom zoom =
        S > 9 && withMagnification ? VergroesserungSchaetzen(a, b, m, g, shiftConf, r) : Zoom{};

    r.shiftConfidence = shiftConf;
    r.agreementV = V;
    r.magConfidence = zoom.conf;
    r.zoomZ = zoom.Z;
    // Corrections whose ratio is more than 20 % off the image's aspect are not trusted.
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
