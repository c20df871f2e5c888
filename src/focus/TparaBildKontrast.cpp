// TparaBild: the 3 x 3 sharpness measure, the scatter contrasts and the Gauss contrast.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "focus/TparaBild.h"
#include "focus/TparaBildHilfe.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/BildZahlen.h"
#include "imaging/filter/FilterPass.h"
#include "imaging/twoimage/BildZweiSummen.h"

using parabild_detail::Bereitstellen;

// The row loops below only vectorise with the full cost model, and the square roots only
// without errno (their arguments are never negative). They are exact integer sums and
// element-wise float operations (no reassociation, no contraction), so the bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3", "no-math-errno")
#endif

namespace {

// The measures work as if the source had a mirror border of this width.
constexpr int kRand = 10;

// Filter of the reduction before a measure.
constexpr TResampleFilter kVerkleinern = TResampleFilter::Linear;

// An empty ie16g bitmap: rel2abs on the 16-bit scale.
const TIEBitmap& Skala16() {
    static const TIEBitmap b(0, 0, ie16g);
    return b;
}

int Saettige(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Row buffer of the calling worker, reused by every later row it handles.
template <class Acc>
Acc* ZeilenPuffer(size_t n) {
    thread_local std::vector<Acc> puffer;
    if (puffer.size() < n) puffer.resize(n);
    return puffer.data();
}

// Calls aus(x, S) for the columns xa .. xe - 1 of row y, S the sum over the 8 neighbours of the
// 3 x 3 ring and over the channels of mass(c - n). Rows and columns outside the image (y and
// the columns may lie one pixel beyond it) are mirrored about the edge, the edge not repeated.
// The sums per sample are formed first, the inner columns in one straight loop.
template <TIEPixelFormat F, class Acc, class Mass, class Aus>
void Ring33(const TIEBitmap& q, int y, int xa, int xe, Mass mass, Aus aus) {
    using T = typename PixelTraits<F>::Sample;
    constexpr int C = PixelTraits<F>::channels;
    const int W = q.Width(), H = q.Height();
    using filter_detail::Spiegel;
    const T* zo = q.Row<T>(Spiegel(y - 1, H));
    const T* zm = q.Row<T>(Spiegel(y, H));
    const T* zu = q.Row<T>(Spiegel(y + 1, H));
    Acc* summen = ZeilenPuffer<Acc>(static_cast<size_t>(xe - xa) * C) - xa * C;

    auto ring = [&](int i, int l, int m, int r) {  // sample i of the output, columns l, m, r
        const int v = zm[m];
        summen[i] = mass(v - zo[l]) + mass(v - zo[m]) + mass(v - zo[r]) + mass(v - zm[l]) +
                    mass(v - zm[r]) + mass(v - zu[l]) + mass(v - zu[m]) + mass(v - zu[r]);
    };
    auto gespiegelt = [&](int x) {
        const int l = Spiegel(x - 1, W) * C, m = Spiegel(x, W) * C, r = Spiegel(x + 1, W) * C;
        for (int c = 0; c < C; ++c) ring(x * C + c, l + c, m + c, r + c);
    };
    // Columns xa .. links - 1 and rechts .. xe - 1 reach beyond the image.
    const int links = std::min(std::max(xa, 1), xe);
    const int rechts = std::max(links, std::min(xe, W - 1));
    for (int x = xa; x < links; ++x) gespiegelt(x);
    for (int i = links * C; i < rechts * C; ++i) ring(i, i - C, i, i + C);
    for (int x = rechts; x < xe; ++x) gespiegelt(x);

    for (int x = xa; x < xe; ++x) {
        Acc S = summen[x * C];
        for (int c = 1; c < C; ++c) S += summen[x * C + c];
        aus(x, S);
    }
}

// One output row of the sharpness measure. 8-bit samples stand for v * 257; grey counts in
// three channels when measured as ie48RGB (the float map).
template <TIEPixelFormat F, bool Float>
void MSE33Zeile(const TIEBitmap& q, TIEBitmap& ziel, int y, int fenster, int schwelle) {
    using T = typename PixelTraits<F>::Sample;
    constexpr int C = PixelTraits<F>::channels;
    constexpr int64_t faktor = (sizeof(T) == 1 ? 257 * 257 : 1) * (Float && C == 1 ? 3 : 1);
    constexpr double pFaktor = Float || C == 3 ? 8.0 : 2.0;
    using Out = std::conditional_t<Float, float, uint16_t>;
    Out* out = ziel.Row<Out>(y);
    const double nenner = static_cast<double>(fenster);
    // 8-bit squares sum in int (at most 24 * 255^2); 16-bit ones in double, which holds
    // their sum (below 2^37) and its product with the factor exactly.
    using Acc = std::conditional_t<sizeof(T) == 1, int32_t, double>;
    Ring33<F, Acc>(
        q, y, 0, q.Width(), [](int d) { return static_cast<Acc>(d) * d; },
        [&](int x, Acc S) {
            const double P = static_cast<double>(S * faktor) * pFaktor / nenner;
            const double m = P > 2.0 ? std::sqrt(P) : 1.2;
            if constexpr (Float)
                out[x] = static_cast<float>(std::clamp((m - schwelle) / 65535.0, 0.0, 1.0));
            else
                // m < 2^20 (at most 24 samples of 16 bits on the ring)
                out[x] = static_cast<uint16_t>(
                    std::clamp<int64_t>(int64_t{static_cast<int32_t>(m)} - schwelle, 0, 65535));
        });
}

// V of the scatter contrasts: (a S - b Schwelle) / fenster, truncated, limited to 0 .. 65535.
template <TIEPixelFormat F, bool Spreizen>
struct StreuFaktoren {
    static constexpr int64_t a = F == ie24RGB ? 85 : Spreizen ? 1 : F == ie16g ? 3 : 255;
    static constexpr int64_t b = F == ie24RGB ? 85 : Spreizen ? 1 : F == ie16g ? 765 : 255;
};

template <TIEPixelFormat F, bool Spreizen>
void StreuZeile(const TIEBitmap& q, uint16_t* out, int y, int xa, int xe, int fenster,
                int schwelle) {
    using K = StreuFaktoren<F, Spreizen>;
    const int64_t abzug = K::b * schwelle;
    const double nenner = static_cast<double>(fenster);
    // The quotient in double truncates like the integer one: below 65536 it lies at least
    // 1 / fenster under the next integer, far more than its rounding error.
    Ring33<F, int>(
        q, y, xa, xe, [](int d) { return d < 0 ? -d : d; },
        [&](int x, int S) {
            const int64_t zaehler = K::a * S - abzug;
            if (zaehler <= 0) {
                out[x] = 0;
                return;
            }
            const double v = static_cast<double>(zaehler) / nenner;
            out[x] = v >= 65535.0 ? uint16_t{65535} : static_cast<uint16_t>(v);
        });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 3 x 3 sharpness measure

template <TIEPixelFormat F>
void TparaBild::BitmapMSE33Event(void*, int row) {
    MSE33Zeile<F, false>(*Quelle_, *Ziel_, row, Fenster, Schwelle);
}

template <TIEPixelFormat F>
void TparaBild::BitmapMSE33_fEvent(void*, int row) {
    MSE33Zeile<F, true>(*Quelle_, *Ziel_, row, Fenster, Schwelle);
}

void TparaBild::MSE33(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x, int b,
                      bool alsFloat) {
    const TIEPixelFormat aus = alsFloat ? ie32f : ie16g;
    const int W = src.Width(), H = src.Height();
    if (src.IsEmpty()) {
        dst.Allocate(0, 0, aus);
        return;
    }
    // At least one pixel remains after the reduction.
    b = std::min({b, W, H});
    const TIEBitmap* q = &src;
    TIEBitmap& kopie = *Bilder[0];
    if (b > 1) {
        kopie.Assign(src);
        kopie.Resample(W / b, H / b, kVerkleinern);
        q = &kopie;
    }
    const TIEPixelFormat f = q->PixelFormat();
    if (f != ie48RGB && f != ie24RGB && f != ie16g && f != ie8g) {
        if (q != &kopie) kopie.Assign(*q);
        kopie.SetPixelFormat(alsFloat ? ie48RGB : ie16g);
        q = &kopie;
    } else if (q == &dst) {
        kopie.Assign(src);  // the events must not read what they write
        q = &kopie;
    }

    Fenster = std::max(fenster, 1);
    // The measured samples are on the 16-bit scale whatever the source's depth.
    Schwelle = Saettige(2LL * rel2abs(Skala16(), std::min(x, 1.0f)));
    const int w = q->Width(), h = q->Height();
    xEnde = w + 2 * kRand - 1;
    yEnde = h + 2 * kRand - 1;

    std::function<void(int)> event;
    DispatchIntFormat(q->PixelFormat(), [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        if (alsFloat)
            event = [this](int r) { BitmapMSE33_fEvent<F>(nullptr, r); };
        else
            event = [this](int r) { BitmapMSE33Event<F>(nullptr, r); };
    });
    TIEBitmap& karte = b > 1 ? *Bilder[9] : dst;
    Bereitstellen(karte, w, h, aus);
    Quelle_ = q;
    Ziel_ = &karte;
    TParallel::For((h + 2 * kRand) / 12, 0, h - 1, event, Pool.get());
    Quelle_ = nullptr;
    Ziel_ = nullptr;
    if (b > 1) {
        dst.Assign(karte);
        dst.Resample(W, H, TResampleFilter::Bilinear);
    }
}

void TparaBild::BitmapParMSE33(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x, int b) {
    MSE33(src, dst, fenster, x, b, false);
}

void TparaBild::BitmapParMSE33(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x) {
    MSE33(src, dst, fenster, x, 1, false);
}

void TparaBild::BitmapParMSE33S(TIEBitmap& bmp, int fenster, float x, int b) {
    TIEBitmap temp;
    MSE33(bmp, temp, fenster, x, b, false);
    bmp = std::move(temp);
}

void TparaBild::BitmapParMSE33S(TIEBitmap& bmp, int fenster, float x) {
    BitmapParMSE33S(bmp, fenster, x, 1);
}

void TparaBild::BitmapParMSE33_f(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x,
                                 int b) {
    MSE33(src, dst, fenster, x, b, true);
}

void TparaBild::BitmapParMSE33_f(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x) {
    MSE33(src, dst, fenster, x, 1, true);
}

void TparaBild::BitmapParMSE33_fS(TIEBitmap& bmp, int fenster, float x, int b) {
    TIEBitmap temp;
    MSE33(bmp, temp, fenster, x, b, true);
    bmp = std::move(temp);
}

void TparaBild::BitmapParMSE33_fS(TIEBitmap& bmp, int fenster, float x) {
    BitmapParMSE33_fS(bmp, fenster, x, 1);
}

// ---------------------------------------------------------------------------------------------
// Scatter contrasts

template <TIEPixelFormat F>
void TparaBild::BitmapStreuKontrast2AEvent(void*, int row) {
    StreuZeile<F, false>(*Quelle_, Ziel_->Row<uint16_t>(row), row, 0, Quelle_->Width(), Fenster,
                         Schwelle);
}

// Map row r, column c hold V of image pixel (c - 1, r - 1).
template <TIEPixelFormat F>
void TparaBild::BitmapStreuKontrast2BEvent(void*, int row) {
    StreuZeile<F, true>(*Quelle_, Ziel_->Row<uint16_t>(row) + 1, row - 1, -1, Quelle_->Width() + 1,
                        Fenster, Schwelle);
}

// Output row `row` from map rows row .. row + 2 (the V map is Quelle_ here).
void TparaBild::BitmapStreuKontrast2BMaxEvent(void*, int row) {
    const uint16_t* z0 = Quelle_->Row<uint16_t>(row);
    const uint16_t* z1 = Quelle_->Row<uint16_t>(row + 1);
    const uint16_t* z2 = Quelle_->Row<uint16_t>(row + 2);
    uint16_t* out = Ziel_->Row<uint16_t>(row);
    auto spalte = [&](int c) { return std::max({z0[c], z1[c], z2[c]}); };
    uint16_t a = spalte(0), b = spalte(1);
    const int W = Ziel_->Width();
    for (int x = 0; x < W; ++x) {
        const uint16_t c = spalte(x + 2);
        out[x] = std::max({a, b, c});
        a = b;
        b = c;
    }
}

void TparaBild::StreuKontrast(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x,
                              bool spreizen) {
    const int W = src.Width(), H = src.Height();
    std::function<void(int)> event;
    auto waehle = [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        if (spreizen)
            event = [this](int r) { BitmapStreuKontrast2BEvent<F>(nullptr, r); };
        else
            event = [this](int r) { BitmapStreuKontrast2AEvent<F>(nullptr, r); };
    };
    parabild_detail::Nach24_16_8(src.PixelFormat(), waehle);
    if (!event || src.IsEmpty()) {
        dst.Allocate(W, H, ie16g);  // the zero map
        return;
    }

    Fenster = std::max(fenster, 1);
    Schwelle = rel2abs(src, std::min(x, 1.0f));
    const TIEBitmap* q = &src;
    if (&src == &dst) {
        Bilder[0]->Assign(src);  // the events must not read what they write
        q = Bilder[0].get();
    }
    xEnde = W + 2 * kRand - 1;
    yEnde = H + 2 * kRand - 1;
    const int stride = (H + 2 * kRand) / 12;

    Quelle_ = q;
    if (!spreizen) {
        Bereitstellen(dst, W, H, ie16g);
        Ziel_ = &dst;
        TParallel::For(stride, 0, H - 1, event, Pool.get());
    } else {
        // V of every pixel and of the ring around the image first, the maxima in a second
        // loop: no worker writes what another reads.
        TIEBitmap& karte = *Bilder[9];
        Bereitstellen(karte, W + 2, H + 2, ie16g);
        Ziel_ = &karte;
        TParallel::For(stride, 0, H + 1, event, Pool.get());
        Bereitstellen(dst, W, H, ie16g);
        Quelle_ = &karte;
        Ziel_ = &dst;
        TParallel::For(
            stride, 0, H - 1, [this](int r) { BitmapStreuKontrast2BMaxEvent(nullptr, r); },
            Pool.get());
    }
    Quelle_ = nullptr;
    Ziel_ = nullptr;
}

void TparaBild::BitmapParStreuKontrast2A(const TIEBitmap& src, TIEBitmap& dst, int fenster,
                                         float x) {
    StreuKontrast(src, dst, fenster, x, false);
}

void TparaBild::BitmapParStreuKontrast2AS(TIEBitmap& bmp, int fenster, float x) {
    TIEBitmap temp;
    StreuKontrast(bmp, temp, fenster, std::min(x, 1.0f), false);
    bmp = std::move(temp);
}

void TparaBild::BitmapParStreuKontrast2B(const TIEBitmap& src, TIEBitmap& dst, int fenster,
                                         float x) {
    StreuKontrast(src, dst, fenster, x, true);
}

void TparaBild::BitmapParStreuKontrast2BS(TIEBitmap& bmp, int fenster, float x) {
    TIEBitmap temp;
    StreuKontrast(bmp, temp, fenster, std::min(x, 1.0f), true);
    bmp = std::move(temp);
}

// ---------------------------------------------------------------------------------------------
// Gauss contrast

void TparaBild::BitmapParGaussKontrast_Abs(const TIEBitmap& src, TIEBitmap& dst, int n, float x) {
    if (&src == &dst) return BitmapParGaussKontrast_AbsS(dst, n, x);
    BitmapParFilterGaussFlo(src, dst, n, x);
    BitmapsDiff_Abs(src, dst);
}

void TparaBild::BitmapParGaussKontrast_Abs(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParGaussKontrast_Abs(src, dst, n, 0.0f);
}

void TparaBild::BitmapParGaussKontrast_AbsS(TIEBitmap& bmp, int n, float x) {
    TIEBitmap temp;
    BitmapParFilterGaussFlo(bmp, temp, n, x);
    BitmapsDiff_Abs(bmp, temp);
    bmp = std::move(temp);
}

void TparaBild::BitmapParGaussKontrast_AbsS(TIEBitmap& bmp, int n) {
    BitmapParGaussKontrast_AbsS(bmp, n, 0.0f);
}
