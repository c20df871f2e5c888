/*
 * Turns the rework state's images into drawings and paintings: line drawings from Sobel edges,
 * hatchings from the grey sums of 7 x 7 cells, reliefs from a shifted and blurred copy, and colour
 * posterisations of the base. ReworkZeichnung picks one of nine drawing types and works on the
 * last composition (BildErgebnis), the bands or the normalised base. The exported Bitmap*
 * functions are the building blocks it and other callers combine. Small helpers convert formats
 * only when needed and lay bands over colour layers only when they fit.
 */
#include "stacking/ReworkMalen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "focus/DetailkartenAnwenden.h"
#include "focus/Schaerfemasken.h"
#include "imaging/align/Verschieben.h"
#include "imaging/filter/FilterBox.h"
#include "imaging/filter/FilterGauss.h"
#include "imaging/filter/FilterKerne.h"
#include "imaging/filter/FilterMedianSobel.h"
#include "imaging/point/FarbeHSL.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/point/Schwellen.h"
#include "imaging/point/Tabellen.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/twoimage/BildZweiLogik.h"
#include "imaging/twoimage/BildZweiMaske.h"
#include "imaging/twoimage/BildZweiSummen.h"
#include "stacking/ReworkKern.h"

namespace {

void Als(TIEBitmap& b, TIEPixelFormat f) {
    // Converts only when the format differs, so a bitmap already in f is left as it is.
    if (b.PixelFormat() != f) b.SetPixelFormat(f);
}

TIEBitmap Kopie(const TIEBitmap& b, TIEPixelFormat f) {
    TIEBitmap k;
    k.Assign(b);
    Als(k, f);
    return k;
}

// One step of a hatching: runs of pixels (row offset, first and last column offset).
struct Strich {
    // Offsets from a cell centre; x0 .. x1 is inclusive, so {0, -1, 1} is three pixels of the
    // centre row.
    int dy, x0, x1;
};
using Schritt = std::vector<Strich>;

// Short strokes growing from the middle row outwards, fifteen steps.
const std::array<Schritt, 15> kStufen1{{
    {{-3, -3, -3}, {-3, 3, 3}},
    {{-3, -2, -2}, {-3, 2, 2}},
    {{-3, -1, 0}, {-1, 1, 1}},
    {{1, -3, -3}, {1, 3, 3}},
    {{1, -2, -2}, {1, 2, 2}},
    {{1, -1, 1}},
    {{3, -3, -3}, {3, 3, 3}},
    {{3, -2, -2}, {3, 2, 2}},
    {{3, -1, 0}, {1, 1, 1}},
    {{-1, -3, -3}, {-1, 3, 3}},
    {{-1, -2, -2}, {-1, 2, 2}},
    {{-1, -1, 1}},
    {{0, -3, -3}, {0, 3, 3}},
    {{0, -2, -2}, {0, 2, 2}},
    {{0, -1, 1}},
}};

// Whole strokes, five steps.
const std::array<Schritt, 5> kStufen2{{
    {{-3, -3, 0}, {-3, 2, 3}, {-1, 1, 1}},
    {{1, -3, 3}},
    {{3, -3, 0}, {3, 2, 3}, {1, 1, 1}},
    {{-1, -3, 3}},
    {{0, -3, 3}},
}};

template <size_t N>
void Schraffur(const TIEBitmap& src, TIEBitmap& dst, int teiler,
               const std::array<Schritt, N>& stufen) {
    TIEBitmap g = Kopie(src, ie8g);
    BitmapContrastS(g);
    const int w = src.Width(), h = src.Height();
    dst.Allocate(w, h, ie8g);
    dst.Fill(255);
    // Cell centres lie every 7 pixels from 5 and stay at least 5 from each edge, so the ±3 reach
    // of sums and strokes stays inside; smaller images stay blank white.
    if (w >= 11 && h >= 11) {
        for (int y = 5; y < h - 5; y += 7)
            for (int x = 5; x < w - 5; x += 7) {
                // s sums the cell's 49 grey values, at most 49 x 255 = 12495.
                int s = 0;
                for (int j = -3; j <= 3; ++j) {
                    const uint8_t* z = g.ScanLine(y + j);
                    for (int i = -3; i <= 3; ++i) s += z[x + i];
                }
                // Darker cells draw more steps, starting at step s / teiler: with 784 and 15
                // steps, a white cell (12495 / 784 = 15) draws none and a black one all 15; with
                // 2107 and 5 steps, s = 4214 draws steps 2 .. 4.
                for (size_t k = static_cast<size_t>(s / teiler); k < N; ++k)
                    for (const Strich& st : stufen[k]) {
                        uint8_t* z = dst.ScanLine(y + st.dy);
                        // Strokes only set pixels to black on the white page, so later steps never
                        // erase earlier ones.
                        for (int i = st.x0; i <= st.x1; ++i) z[x + i] = 0;
                    }
            }
    }
    Als(dst, ie24RGB);
}

void Zeichnen(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f, bool grau) {
    const float x = std::clamp(f, 0.0f, 1.0f);
    // Only art 1 and 2 replace dst with a line drawing; any other art multiplies into dst as the
    // caller passed it.
    if (art == 2)
        BitmapStrichzeichnung2(src, dst, dichte);
    else if (art == 1)
        BitmapStrichzeichnung1(src, dst, dichte);
    TIEBitmap t = Kopie(src, ie24RGB);
    if (grau) BitmapGrauwerteS(t);
    // The colour copy of src (grey when grau is set), reduced by the clamped x, is multiplied into
    // the drawing.
    BitmapReduConS(t, x);
    BitmapsMulti(t, dst);
}

void ZeichnenM(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f) {
    TIEBitmap m;
    BFGetMaske33f(src, m);
    Als(m, ie16g);
    // The mask is lowered by 0.6, stretched and blurred; BitmapsMittelnMaskeZ2 then uses it to
    // blend a colour copy of src back into the drawing.
    BitmapAddS(m, -0.6f);
    BitmapContrastS(m);
    BitmapFilterGaussFloS(m, 5);
    Zeichnen(src, dst, dichte, art, f, false);
    BitmapsMittelnMaskeZ2(Kopie(src, ie24RGB), dst, m);
    BitmapContrastS(dst);
}

// The image minus its shifted and blurred copy, about the middle grey.
TIEBitmap Relief(const TIEBitmap& e, int dx, int dy, int gauss) {
    TIEBitmap t;
    BitmapVerschiebenA(e, t, dx, dy);
    BitmapFilterGaussFloS(t, gauss);
    BitmapsDiff_plus(e, t);
    return t;
}

// Adds a band onto an ie24RGB image with a factor; a band that is not a map of the image's
// size (an S2 project has no bands 2 .. 6) is left out.
void BandDazu(const TIEBitmap& band, TIEBitmap& b, float x) {
    if (band.PixelFormat() != ie48RGB || band.Width() != b.Width() || band.Height() != b.Height())
        return;
    BFAdd48U24A(band, b, x);
}

// Sketch 1 (zweite false) or 2 with the colours and bands of the composition laid under it.
TIEBitmap DoPainting23(const TReworkKern& k, int d, bool zweite) {
    // Reads BildErgebnis, so it draws whatever Uebernehmen last installed.
    const TIEBitmap& e = k.BildErgebnis;
    TIEBitmap a;
    if (zweite)
        BitmapStrichzeichnung2(e, a, d);
    else
        BitmapStrichzeichnung1(e, a, d);
    TIEBitmap b = Kopie(e, ie24RGB);
    BitmapAndS(b, uint8_t{192});
    BitmapFilterGaussFloS(b, 7);
    // In an S2 project bands 4 and 6 are empty and are skipped, leaving only the blurred colour
    // layer under the lines.
    BandDazu(k.BildBand[4], b, 0.05f);
    BandDazu(k.BildBand[6], b, 0.05f);
    BitmapOrS(b, uint8_t{128});
    // Sketch 2 adds band 2, which an S2 project leaves empty; sketch 1 adds band 1 at twice its
    // strength.
    if (zweite)
        BandDazu(k.BildBand[2], b, 1.0f);
    else
        BandDazu(k.BildBand[1], b, 2.0f);
    TIEBitmap v;
    BitmapsMulti(b, a, v);
    return v;
}

TIEBitmap DoPainting4(const TIEBitmap& e) {
    // The offsets (9, -9) with blur 3 here, (9, 9) with blur 5 in DoPainting5 and (5, 5) with blur
    // 3 in DoPainting6 set each relief's direction and softness.
    TIEBitmap t = Relief(e, 9, -9, 3);
    BitmapContrastS(t);
    return t;
}

TIEBitmap DoPainting5(const TIEBitmap& e, int d) {
    TIEBitmap a;
    BitmapStrichzeichnung1(e, a, d);
    TIEBitmap t = Relief(e, 9, 9, 5);
    // Keeps the per-pixel minimum of the line drawing and the relief in t.
    BitmapsMin(a, t);
    BitmapContrastS(t);
    return t;
}

TIEBitmap DoPainting6(const TIEBitmap& e) {
    TIEBitmap a = Kopie(e, ie24RGB);
    TIEBitmap b = Relief(a, 5, 5, 3);
    // The relief b is added onto the colour copy a, which is then stretched and multiplied with e.
    BitmapsAddFarbe(b, a);
    BitmapContrastS(a);
    BitmapsMulti(e, a);
    return a;
}

TIEBitmap DoPainting7(const TIEBitmap& basis, int n) {
    TIEBitmap t = Kopie(basis, ie24RGB);
    BitmapFilterMittelwertS(t, 9);
    TIEBitmap v;
    // The levels are taken from the mean-filtered copy; n is 4 or 5 when called from
    // ReworkZeichnung.
    BitmapGetStufenbild(t, v, n);
    BitmapHSLVariation(v, 0.0f, -6.0f, 2.0f);
    BitmapContrastS(v);
    return v;
}

}  // namespace

void BitmapStrichzeichnung1(const TIEBitmap& src, TIEBitmap& dst, int dichte) {
    static constexpr std::array<uint8_t, 4> maske{128, 64, 160, 96};
    // dichte is clamped to 1 .. 4 and picks one AND mask for the edge source; e.g. 3 gives 160.
    const int d = std::clamp(dichte, 1, 4);
    TIEBitmap quelle = Kopie(src, ie24RGB);
    TIEBitmap e;
    BitmapAnd(quelle, e, maske[d - 1]);
    Als(e, ie8g);
    // dst takes quelle's bitmap and is zeroed, giving a black ie24RGB canvas of the source's size
    // for the maxima.
    dst = std::move(quelle);
    dst.Fill(0);
    TIEBitmap f;
    TKernelInt k;
    // Sobel in four orientations; the per-pixel maximum keeps the strongest edge of any direction.
    for (int o = 0; o < 4; ++o) {
        getSobel(o, k);
        BitmapFilterLinInt33(e, f, k);
        BitmapsMax(f, dst);
    }
    // Inverted, so edges become dark on a light ground.
    BitmapInvertS(dst);
    BitmapTrennenS(dst, 0.8f);
    Als(dst, ie24RGB);
}

void BitmapStrichzeichnung2(const TIEBitmap& src, TIEBitmap& dst, int dichte) {
    BitmapStrichzeichnung1(src, dst, dichte);
    TIEBitmap g = Kopie(src, ie8g);
    BitmapContrastS(g);
    TIEBitmap h;
    // Sketch 2 is sketch 1 ANDed with BitmapSetHigh of a contrast-stretched grey copy at 0.07.
    BitmapSetHigh(g, h, 0.07f);
    BitmapsAnd(h, dst);
    Als(dst, ie24RGB);
}

void BitmapWaageStrich1(const TIEBitmap& src, TIEBitmap& dst, int) {
    // The density is not read; hatching 1 uses the fifteen short-stroke steps.
    Schraffur(src, dst, 784, kStufen1);
}

void BitmapWaageStrich2(const TIEBitmap& src, TIEBitmap& dst, int) {
    // The density is not read; hatching 2 uses the five whole-stroke steps.
    Schraffur(src, dst, 2107, kStufen2);
}

void BitmapZeichnen1(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f) {
    Zeichnen(src, dst, dichte, art, f, true);
}

void BitmapZeichnen2(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f) {
    Zeichnen(src, dst, dichte, art, f, false);
}

void BitmapZeichnenM1(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f) {
    ZeichnenM(src, dst, dichte, art, f);
}

void BitmapZeichnenM2(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f) {
    // Both mask variants run the same ZeichnenM.
    ZeichnenM(src, dst, dichte, art, f);
}

TIEBitmap ReworkZeichnung(const TReworkKern& kern, int art, int dichte) {
    const TIEBitmap& e = kern.BildErgebnis;
    TIEBitmap v;
    switch (art) {
        case 0:
            // Types 0 and 1 pass dichte + 1 into the 1 .. 4 range the line drawings clamp to, so
            // density 0 selects mask 128.
            BitmapStrichzeichnung1(e, v, dichte + 1);
            break;
        case 1:
            BitmapStrichzeichnung2(e, v, dichte + 1);
            break;
        case 2:
            // Types 2 .. 6 read the composition, types 7 and 8 read the normalised base with 4 and
            // 5 levels, and any other type returns a copy of the composition.
            v = DoPainting23(kern, dichte, false);
            break;
        case 3:
            v = DoPainting23(kern, dichte, true);
            break;
        case 4:
            v = DoPainting4(e);
            break;
        case 5:
            v = DoPainting5(e, dichte);
            break;
        case 6:
            v = DoPainting6(e);
            break;
        case 7:
            v = DoPainting7(kern.BildBasis, 4);
            break;
        case 8:
            v = DoPainting7(kern.BildBasis, 5);
            break;
        default:
            v.Assign(e);
            break;
    }
    return v;
}

TIEBitmap DoPainting8(const TReworkKern& kern) {
    // Builds from the base lowered by 0.2 plus band 4 at 0.1; in an S2 project band 4 is empty and
    // BandDazu skips it.
    TIEBitmap t = Kopie(kern.BildBasis, ie24RGB);
    BitmapAddS(t, -0.2f);
    BandDazu(kern.BildBand[4], t, 0.1f);
    BitmapFilterMittelwertS(t, 5);
    BitmapContrastS(t);
    TIEBitmap v;
    BitmapAnd(t, v, uint8_t{192}, uint8_t{192}, uint8_t{192});
    BitmapHSLVariation(v, 0.0f, -10.0f, 5.0f);
    return v;
}
