/*
 * Estimates the scale between two equally sized images by stretching one and scoring its
 * difference to the other over a window of offsets. Each offset runs in its own task, which stores
 * its score and pixel offsets in Ergebnis. TTaskScaleDiffBasis::Invoke turns an offset along one
 * axis into a stretch on both axes, and the subclasses supply the score through Bewerten. Suche
 * builds, starts and awaits one task per window entry and picks the lowest score. The pyramid
 * functions reduce both images over four levels, search coarsely on the smallest, then refine
 * level by level, doubling the found offset each step.
 */
#include "focus/ScaleDiffTasks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "focus/TparaBild.h"
#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "imaging/align/AusrichtenMTB.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/Strecken.h"
#include "imaging/bitmap/Skalierung.h"

void TTaskScaleDiffBasis::Invoke() {
    const int n = Versatz;
    const int side = BreiteFlag ? Bild1.Width() : Bild1.Height();
    // The stretch would leave fewer than 6 pixels on that side, so Ergebnis is not written.
    if (side + n < 6) return;  // skipped: the result keeps the largest score
    // The other axis is scaled by the aspect ratio. Example: W = 400, H = 300, width axis, n = 8
    // gives m = lround(6.0) = 6, so dx = 8 and dy = 6.
    const int m = static_cast<int>(std::lround(n * (BreiteFlag ? VerhaeltnisHB : VerhaeltnisBH)));
    const int dx = BreiteFlag ? n : m;
    const int dy = BreiteFlag ? m : n;
    double score;
    if (n == 0) {
        score = Bewerten(Bild2, Bild1);
    } else {
        TIEBitmap temp;
        // Positive n stretches Bild1 against Bild2. Negative n stretches Bild2 by the negated
        // offsets against Bild1, so the amount passed to the stretch is not negative.
        if (n > 0) {
            BitmapStretchContent(Bild1, temp, dx, dy);
            score = Bewerten(Bild2, temp);
        } else {
            BitmapStretchContent(Bild2, temp, -dx, -dy);
            score = Bewerten(Bild1, temp);
        }
    }
    // The signed dx and dy are stored whichever image was stretched.
    Ergebnis = {score, dx, dy};
}

double TTaskDiff01::Bewerten(const TIEBitmap& referenz, const TIEBitmap& bild) const {
    return BitmapsPixelDifferenz01(referenz, bild, 0.005f);
}

double TTaskMTBDiff01::Bewerten(const TIEBitmap& referenz, const TIEBitmap& bild) const {
    return getdiffNumber1g14(referenz, bild);
}

namespace {

void Verhaeltnisse(TTaskScaleDiffBasis& t, int n, bool widthFlag) {
    const int W = t.Bild1.Width(), H = t.Bild1.Height();
    // Both ratios come from Bild1, so Bild1 must be assigned before this call. Suche rejects empty
    // images, which keeps H and W non-zero there.
    t.VerhaeltnisBH = static_cast<double>(W) / H;
    t.VerhaeltnisHB = static_cast<double>(H) / W;
    t.Versatz = n;
    t.BreiteFlag = widthFlag;
}

}  // namespace

void TTaskMTBDiff01::SetPars(const TIEBitmap& first, const TIEBitmap& second, int n,
                             bool widthFlag) {
    Bild1.Assign(first);
    Bild2.Assign(second);
    // Inputs already in ie1g are left as they are; Suche passes copies that are already converted.
    if (Bild1.PixelFormat() != ie1g) Bild1.SetPixelFormat(ie1g);
    if (Bild2.PixelFormat() != ie1g) Bild2.SetPixelFormat(ie1g);
    Verhaeltnisse(*this, n, widthFlag);
}

namespace {

constexpr std::array<int, 9> kPlain09{-4, -3, -2, -1, 0, 1, 2, 3, 4};
// Spacing of 4 except the gap of 3 on either side of 0, for a span of ±15.
constexpr std::array<int, 9> kMTB09{-15, -11, -7, -3, 0, 3, 7, 11, 15};

template <int N>
constexpr std::array<int, 2 * N + 1> Fenster(int step) {
    std::array<int, 2 * N + 1> a{};
    // Example: Fenster<2>(3) gives {-6, -3, 0, 3, 6}. So k15 covers -7 .. 7, k21 covers -10 .. 10,
    // and kxx covers -30 .. 30 in steps of 3.
    for (int i = 0; i <= 2 * N; ++i) a[i] = (i - N) * step;
    return a;
}
constexpr auto k15 = Fenster<7>(1);
constexpr auto k21 = Fenster<10>(1);
constexpr auto kxx = Fenster<10>(3);

// Score 0 with the error code in both dx and dy.
TDifferenzi Fehler(int code) { return {0.0, code, code}; }

bool GreyFormat(TIEPixelFormat f) {
    return f == ie48RGB || f == ie24RGB || f == ie16g || f == ie8g;
}

// Runs one task per offset of the window (ascending), waits for all and picks the lowest score.
template <class Task>
TDifferenzi Suche(const TIEBitmap& a, const TIEBitmap& b, int centre, bool widthFlag,
                  std::span<const int> fenster) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return Fehler(ERR_DIMENSIONENDIFFERENT);
    if (a.IsEmpty()) return Fehler(ERR_BILDZUKLEIN);
    constexpr bool bits = std::is_same_v<Task, TTaskMTBDiff01>;
    TIEBitmap bitsA, bitsB;
    // The bitwise measure works on ie1g copies made once here, so it accepts any input format. The
    // plain measure requires equal grey formats.
    if constexpr (bits) {
        bitsA.Assign(a);
        bitsB.Assign(b);
        if (bitsA.PixelFormat() != ie1g) bitsA.SetPixelFormat(ie1g);
        if (bitsB.PixelFormat() != ie1g) bitsB.SetPixelFormat(ie1g);
    } else {
        if (a.PixelFormat() != b.PixelFormat()) return Fehler(ERR_PIXELFORMATDIFFERENT);
        if (!GreyFormat(a.PixelFormat())) return Fehler(ERR_PIXELFORMATFALSCH);
    }

    // objekte keeps the typed pointers so Ergebnis can be read after the wait. tasks holds the
    // same objects as TTask for starting and waiting.
    std::vector<std::shared_ptr<Task>> objekte;
    std::vector<std::shared_ptr<TTask>> tasks;
    objekte.reserve(fenster.size());
    tasks.reserve(fenster.size());
    for (size_t i = 0; i < fenster.size(); ++i) objekte.push_back(std::make_shared<Task>());
    for (size_t i = 0; i < fenster.size(); ++i) {
        Task& t = *objekte[i];
        const int n = centre + fenster[i];
        if constexpr (bits) {
            t.SetPars(bitsA, bitsB, n, widthFlag);
        } else {
            t.Bild1.Assign(a);
            t.Bild2.Assign(b);
            Verhaeltnisse(t, n, widthFlag);
        }
        tasks.push_back(TTask::Create(objekte[i]));
        // Each task starts as soon as it is built, so earlier offsets run while later ones are
        // prepared.
        tasks.back()->Start();
    }
    TTask::WaitForAll(tasks);

    TDifferenzi best = objekte.front()->Ergebnis;
    for (const auto& t : objekte) {
        const TDifferenzi& r = t->Ergebnis;
        if (r.score < 0.0) {  // the measure could not compare the images
            // The first negative score in window order is returned as the error, even if other
            // offsets succeeded.
            const int code = static_cast<int>(r.score);
            return {r.score, code, code};
        }
        // Strict comparison: on a tie the earlier window entry wins.
        if (best.score > r.score) best = r;
    }
    return best;
}

}  // namespace

TDifferenzi BWGetScaleDiff01Ta09(const TIEBitmap& a, const TIEBitmap& b, int c, bool f) {
    return Suche<TTaskDiff01>(a, b, c, f, kPlain09);
}
TDifferenzi BWGetScaleDiff01Ta15(const TIEBitmap& a, const TIEBitmap& b, int c, bool f) {
    return Suche<TTaskDiff01>(a, b, c, f, k15);
}
TDifferenzi BWGetScaleDiff01Ta21(const TIEBitmap& a, const TIEBitmap& b, int c, bool f) {
    return Suche<TTaskDiff01>(a, b, c, f, k21);
}
TDifferenzi BWGetScaleDiff01Taxx(const TIEBitmap& a, const TIEBitmap& b, int c, bool f) {
    return Suche<TTaskDiff01>(a, b, c, f, kxx);
}
TDifferenzi BWGetMTBScaleDiff01Ta09(const TIEBitmap& a, const TIEBitmap& b, int c, bool f) {
    return Suche<TTaskMTBDiff01>(a, b, c, f, kMTB09);
}
TDifferenzi BWGetMTBScaleDiff01Ta15(const TIEBitmap& a, const TIEBitmap& b, int c, bool f) {
    return Suche<TTaskMTBDiff01>(a, b, c, f, k15);
}
TDifferenzi BWGetMTBScaleDiff01Ta21(const TIEBitmap& a, const TIEBitmap& b, int c, bool f) {
    return Suche<TTaskMTBDiff01>(a, b, c, f, k21);
}
TDifferenzi BWGetMTBScaleDiff01Taxx(const TIEBitmap& a, const TIEBitmap& b, int c, bool f) {
    return Suche<TTaskMTBDiff01>(a, b, c, f, kxx);
}

namespace {

using Pyramide = std::array<TIEBitmap, 5>;  // full, 1/2, 1/4, 1/8, 1/16

// Levels 1 .. 4 of both pyramids, in the order A1, B1, A2, B2, ...
void Reduzieren(Pyramide& pa, Pyramide& pb) {
    for (int i = 1; i < 5; ++i) {
        // Each level is reduced from the one before it, so level 0 must be filled first.
        BitmapEin04tel(pa[i - 1], pa[i]);
        BitmapEin04tel(pb[i - 1], pb[i]);
    }
}

bool ReduzierFormat(TIEPixelFormat f) { return GreyFormat(f) || f == ie32f; }

int AufAchse(const TDifferenzi& d, bool widthFlag) { return widthFlag ? d.dx : d.dy; }

struct Ebenensuche {
    bool bits;
    TDifferenzi (*feld15)(const TIEBitmap&, const TIEBitmap&, int, bool);
    TDifferenzi (*feld09)(const TIEBitmap&, const TIEBitmap&, int, bool);
};

// Coarse search on level 4, then the refinements down to full size.
TDifferenzi Verfeinern(const Pyramide& pa, const Pyramide& pb, const Ebenensuche& s) {
    // Offsets run along the width when width <= height, otherwise along the height, so always
    // along the shorter side.
    const bool flag = !(pa[0].Width() > pa[0].Height());  // landscape: offsets on the height
    const int L = flag ? pa[4].Height() : pa[4].Width();
    // Example: a coarsest shorter side of 40 gives R = 11, searched over -11 .. 11.
    const int R = std::min(L / 4, 110) + 1;
    const auto seriell = [&](int level, int from, int to, int step) {
        return s.bits ? BitmapsGetMTBScaleDiff01(pa[level], pb[level], from, to, flag, step)
                      : BitmapsGetScaleDiff01(pa[level], pb[level], from, to, flag);
    };
    TDifferenzi r = seriell(4, -R, R, 1);
    if (IstFehler(r)) return r;
    int N = AufAchse(r, flag);
    // The found offset is doubled to carry it to the next finer level. Example: N = 6 gives start
    // 1, replaced by 2, so the search runs 2 .. 22 in steps of 2.
    int start = 2 * N - 11;
    r = seriell(3, start == 1 ? 2 : start, 2 * N + 10, 2);
    if (IstFehler(r)) return r;
    N = AufAchse(r, flag);
    start = 2 * N - 9;
    r = seriell(2, start == 1 ? 2 : start, 2 * N + 8, 2);
    if (IstFehler(r)) return r;
    N = AufAchse(r, flag);
    // Level 1 uses the 15-entry task window around 2N; level 0 below uses the 9-entry one.
    r = s.feld15(pa[1], pb[1], 2 * N, flag);
    if (IstFehler(r)) return r;
    N = AufAchse(r, flag);
    return s.feld09(pa[0], pb[0], 2 * N, flag);
}

}  // namespace

TDifferenzi BWGetScaleDiffi4PyrTa(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.PixelFormat() != b.PixelFormat()) return Fehler(ERR_PIXELFORMATDIFFERENT);
    // Images under 300 pixels on either side skip the pyramid and the size check, and get one
    // serial search over -20 .. 20 on the width.
    if (a.Width() < 300 || a.Height() < 300) return BitmapsGetScaleDiff01(a, b, -20, 20, true);
    if (a.Width() != b.Width() || a.Height() != b.Height()) return Fehler(ERR_DIMENSIONENDIFFERENT);
    if (!ReduzierFormat(a.PixelFormat())) return Fehler(ERR_PIXELFORMATFALSCH);
    Pyramide pa, pb;
    HostProcessMessages();
    // Level 1 is reduced from the inputs themselves, level 0 thresholded from them last.
    BitmapEin04tel(a, pa[1]);
    BitmapEin04tel(b, pb[1]);
    for (int i = 2; i < 5; ++i) {
        BitmapEin04tel(pa[i - 1], pa[i]);
        BitmapEin04tel(pb[i - 1], pb[i]);
    }
    // Thresholding comes after all reductions, so each reduction still works on the unthresholded
    // level above.
    for (int i = 1; i < 5; ++i) {
        BitmapMTBBinaerS(pa[i]);
        BitmapMTBBinaerS(pb[i]);
    }
    BitmapMTBBinaer(a, pa[0]);
    BitmapMTBBinaer(b, pb[0]);
    return Verfeinern(pa, pb, {true, BWGetMTBScaleDiff01Ta15, BWGetMTBScaleDiff01Ta09});
}

TDifferenzi BWGetScaleDiffi4PyrExATa(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.PixelFormat() != b.PixelFormat()) return Fehler(ERR_PIXELFORMATDIFFERENT);
    if (a.Width() < 300 || a.Height() < 300) return BitmapsGetScaleDiff01(a, b, -20, 20, true);
    if (a.Width() != b.Width() || a.Height() != b.Height()) return Fehler(ERR_DIMENSIONENDIFFERENT);
    TparaBild filter;
    Pyramide pa, pb;
    for (auto [quelle, ziel] : {std::pair{&a, &pa[0]}, std::pair{&b, &pb[0]}}) {
        // Both inputs are copied, set to ie8g and smoothed before reduction, so this variant needs
        // no check beyond equal formats.
        ziel->Assign(*quelle);
        if (ziel->PixelFormat() != ie8g) ziel->SetPixelFormat(ie8g);
        filter.BitmapParFilterGaussFloS(*ziel, 5);
    }
    Reduzieren(pa, pb);
    return Verfeinern(pa, pb, {false, BWGetScaleDiff01Ta15, BWGetScaleDiff01Ta09});
}
