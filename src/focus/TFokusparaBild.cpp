/*
 * Computes sharpness weights of ie48RGB and ie24RGB images row by row on the instance's thread
 * pool, and adds colour x weight and weight into four ie32f planes, optionally dividing them back
 * into an image in the same pass. Gewichte checks the planes and builds the weight curve. When the
 * source cannot be read directly, it prepares a bordered copy in Bilder[0], gamma-mapped for
 * 16-bit A33 and A55. It then stores the call's state in members, runs one member-pointer event
 * per row and clears the state. Because the row workers read those members, a call on one instance
 * must finish before the next begins.
 */
#include "focus/TFokusparaBild.h"

// The shared constants of this unit are built before FpBild0 below.
#include "foundation/Konstanten.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/MitAvx2.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/point/BildRaender.h"

// The row loops below only vectorise with the full cost model. They are exact integer sums and
// element-wise float operations (no reassociation, no contraction), so the bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

// Created during static initialisation (a plain global), never freed.
TFokusparaBild* FpBild0 = new TFokusparaBild();

namespace {

// Mirror about the edge without repeating it: -k -> k, n - 1 + k -> n - 1 - k.
inline int Spiegeln(int i, int n) {
    // A single reflection, so the result lies in 0 .. n - 1 only for i in -(n - 1) .. 2n - 2; with
    // n = 5, -2 gives 2 and 6 gives 2. The callers keep the offset below the side length.
    if (i < 0) return -i;
    if (i >= n) return 2 * (n - 1) - i;
    return i;
}

// trunc(v) limited to 0 .. Top; NaN gives 0. Without branches, so that loops over it vectorise.
template <int Top>
inline int Kanal(float v) {
    // With Top 255: 300.7 gives 255, 17.9 gives 17, and -3 gives 0.
    const float m = std::min(v, static_cast<float>(Top));
    return static_cast<int>(v > 0.0f ? m : 0.0f);
}

bool IstEbene(const TIEBitmap& p, int w, int h) {
    return p.PixelFormat() == ie32f && p.Width() == w && p.Height() == h;
}

// Entry v = 65535 * (v / 65536)^0.82 rounded half away from zero, v = 0 .. 65536, computed in
// double with the exponent 0.82 itself (getGamma1_int's single-precision curve, and 0.82f,
// round some entries that lie just below a half up).
std::vector<int> Gamma16Tabelle() {
    // 65537 entries so that index 65536 exists, though sample values index only 0 .. 65535. v =
    // 32768 maps to about 37100, which raises mid-tones; 0 stays 0 and 65536 gives 65535.
    std::vector<int> t(65537);
    for (int v = 0; v <= 65536; ++v)
        t[static_cast<size_t>(v)] =
            static_cast<int>(std::lround(65535.0 * std::pow(v / 65536.0, 0.82)));
    return t;
}

}  // namespace

// Gamma16 is built once here; QuelleVorbereiten applies it only when the gamma flag is set, which
// Gewichte does only for 16-bit sources.
TFokusparaBild::TFokusparaBild() {
    Pool = std::make_unique<TThreadPool>();
    Pool->SetMinWorkerThreads(12);
    Pool->SetMaxWorkerThreads(24);
    CreateBitmaps();
    ClearBitmaps();
    Gamma16 = Gamma16Tabelle();
}

TFokusparaBild::~TFokusparaBild() {
    Pool.reset();
    DeleteBitmaps();
}

void TFokusparaBild::CreateBitmaps() {
    for (auto& b : Bilder) b = std::make_unique<TIEBitmap>();
}

void TFokusparaBild::ClearBitmaps() {
    for (auto& b : Bilder)
        if (b) b->Clear();
}

void TFokusparaBild::DeleteBitmaps() {
    for (auto& b : Bilder) b.reset();
}

void TFokusparaBild::KurveBauen(TIEPixelFormat format, float slope) {
    const bool sechzehn = format == ie48RGB;
    // Knick follows the format on every call, whether the curve comes from the cache or not.
    Knick = sechzehn ? 1000 : 40;
    // The curve is rebuilt only when the format or the slope changes; the negated comparison also
    // forces a rebuild for a NaN slope, which never equals itself.
    if (kurveCache_.empty() || format != kurveFormat_ || !(slope == kurveSlope_)) {
        const int n = sechzehn ? 65536 : 256;
        const double teiler = sechzehn ? 100.0 : 5.0;
        kurveCache_.resize(static_cast<size_t>(n));
        // One entry per possible sharpness value: a shallow ramp k / teiler below Knick, then k x
        // slope. For 8-bit with slope 0.5, entry 39 is 7.8 and entry 40 is 20; Filter1Smooth over
        // Knick / 3 (13, or 333 for 16-bit) softens that step.
        for (int k = 0; k < n; ++k)
            kurveCache_[static_cast<size_t>(k)] =
                k < Knick ? static_cast<float>(k / teiler) : static_cast<float>(k) * slope;
        Filter1Smooth(kurveCache_, Knick / 3);
        kurveFormat_ = format;
        kurveSlope_ = slope;
    }
    Gewichtskurve = kurveCache_;
}

void TFokusparaBild::QuelleVorbereiten(const TIEBitmap& src, int rand, int spiegelRand, bool gamma,
                                       int stride) {
    const int W = src.Width(), H = src.Height();
    const int BW = W + 2 * rand, BH = H + 2 * rand;
    TIEBitmap& dst = *Bilder[0];
    // Bilder[0] is reallocated only when its size or format differs, so repeated calls at the same
    // size reuse it.
    if (dst.Width() != BW || dst.Height() != BH || dst.PixelFormat() != src.PixelFormat())
        dst.Allocate(BW, BH, src.PixelFormat());

    // Source row and column of every bordered row and column.
    std::vector<int> zeilen(static_cast<size_t>(BH)), spalten(static_cast<size_t>(BW));
    const TIEBitmap* quelle = &src;
    TIEBitmap gross;
    // Mirroring directly needs rand below both sides, so that a single reflection stays inside the
    // image.
    if (std::min(W, H) > rand) {
        for (int y = 0; y < BH; ++y) zeilen[static_cast<size_t>(y)] = Spiegeln(y - rand, H);
        for (int x = 0; x < BW; ++x) spalten[static_cast<size_t>(x)] = Spiegeln(x - rand, W);
    } else {
        // Too small to mirror by rand: take the library's border of the full width.
        BitmapAddSpiegelRand(src, gross, spiegelRand);
        quelle = &gross;
        // These are offsets into the library's copy, whose border spiegelRand (4 or 6) exceeds
        // rand: bordered row y is copy row y + spiegelRand - rand, so with rand 1 and spiegelRand
        // 4, row 0 reads copy row 3, one row above the image.
        for (int y = 0; y < BH; ++y) zeilen[static_cast<size_t>(y)] = y + spiegelRand - rand;
        for (int x = 0; x < BW; ++x) spalten[static_cast<size_t>(x)] = x + spiegelRand - rand;
    }

    DispatchIntFormat(src.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        constexpr int C = Tag::Traits::channels;
        const int* g = Gamma16.data();
        // Rows 0 .. BH - 1 run in parallel; each task writes only its own row of dst.
        TParallel::For(
            stride, 0, BH - 1,
            [&](int y) {
                S* d = dst.Row<S>(y);
                const S* s = quelle->Row<S>(zeilen[static_cast<size_t>(y)]);
                const auto pixel = [&](int x) {
                    const S* p = s + C * spalten[static_cast<size_t>(x)];
                    for (int c = 0; c < C; ++c)
                        d[C * x + c] = gamma ? static_cast<S>(g[p[c]]) : p[c];
                };
                // Border columns go pixel by pixel through spalten. The W image columns are
                // contiguous from spalten[rand], the source's column 0 or the copy's first image
                // column, and are copied or gamma-mapped in one run.
                for (int x = 0; x < rand; ++x) pixel(x);
                const S* mitte = s + C * spalten[static_cast<size_t>(rand)];
                S* ziel = d + C * rand;
                if (gamma) {
                    for (int i = 0; i < C * W; ++i) ziel[i] = static_cast<S>(g[mitte[i]]);
                } else {
                    std::memcpy(ziel, mitte,
                                sizeof(S) * static_cast<size_t>(C) * static_cast<size_t>(W));
                }
                for (int x = rand + W; x < BW; ++x) pixel(x);
            },
            Pool.get());
    });
}

template <TIEPixelFormat F, TFokusparaBild::Art A>
void TFokusparaBild::GewichtZeile(int row) {
    MitAvx2([&] { GewichtZeileLanes<F, A>(row); });
}

// Processes one image row. For each sample it sums the absolute differences to its neighbours:
// eight for A33, otherwise sixteen (the eight adjacent plus the eight at distance 2 along rows,
// columns and diagonals). For each pixel the three channel sums are added and capped at the sample
// maximum. The curve value at that index, scaled by Art and format, becomes the weight, and the
// weighted raw source colour and the weight are added into the planes.
template <TIEPixelFormat F, TFokusparaBild::Art A>
void TFokusparaBild::GewichtZeileLanes(int row) {
    using T = PixelTraits<F>;
    using S = typename T::Sample;
    // Sums of |centre - neighbour|: at most 16 * 255 for 8-bit samples, so 16-bit lanes hold
    // them exactly.
    using Summe = std::conditional_t<sizeof(S) == 1, uint16_t, uint32_t>;
    constexpr int R = A == Art::A33 ? 1 : 2;  // neighbourhood radius = border of the copy
    constexpr int C = 3;
    constexpr int top = T::maxValue;
    const int W = Breite;
    const int n = C * W;

    // Each worker thread keeps its own buffer, grown to the widest row it has seen and never
    // shrunk, so rows do not allocate. For 16-bit samples, 16 x 65535 = 1048560 needs the 32-bit
    // lanes.
    thread_local std::vector<Summe> summen;
    if (summen.size() < static_cast<size_t>(n)) summen.resize(static_cast<size_t>(n));
    Summe* d = summen.data();

    // Per sample: the sum of |centre - neighbour| over the neighbourhood. z[k] points at the
    // sample of column 0 in row row - R + k; z[k][j +- C * dx] must be readable for j < m.
    // |a - b| as max - min in the sample type: exact, and it keeps the lanes narrow.
    const auto summieren = [](const S* const* z, int m, Summe* out) {
        const S* m0 = z[R];
        const S* o1 = z[R - 1];
        const S* u1 = z[R + 1];
        const auto ab = [](S a, S b) -> Summe {
            // For unsigned samples, max - min is at most the sample maximum and fits S, so the
            // cast loses nothing.
            return static_cast<S>(std::max(a, b) - std::min(a, b));
        };
        if constexpr (R == 1) {
            for (int i = 0; i < m; ++i) {
                const S c = m0[i];
                out[i] = static_cast<Summe>(ab(c, m0[i - C]) + ab(c, m0[i + C]) + ab(c, o1[i - C]) +
                                            ab(c, o1[i]) + ab(c, o1[i + C]) + ab(c, u1[i - C]) +
                                            ab(c, u1[i]) + ab(c, u1[i + C]));
            }
        } else {
            const S* o2 = z[0];
            const S* u2 = z[4];
            for (int i = 0; i < m; ++i) {
                const S c = m0[i];
                out[i] = static_cast<Summe>(
                    ab(c, m0[i - C]) + ab(c, m0[i + C]) + ab(c, o1[i - C]) + ab(c, o1[i]) +
                    ab(c, o1[i + C]) + ab(c, u1[i - C]) + ab(c, u1[i]) + ab(c, u1[i + C]) +
                    ab(c, m0[i - 2 * C]) + ab(c, m0[i + 2 * C]) + ab(c, o2[i - 2 * C]) +
                    ab(c, o2[i]) + ab(c, o2[i + 2 * C]) + ab(c, u2[i - 2 * C]) + ab(c, u2[i]) +
                    ab(c, u2[i + 2 * C]));
            }
        }
    };

    const S* z[2 * R + 1];
    // Gewichte sets direkt_. The bordered copy is used when gamma applies or when the source is at
    // most 2R on a side.
    if (!direkt_) {
        // Rows row .. row + 2R of the bordered copy, each from its first image column on.
        const TIEBitmap& q = *Bilder[0];
        // The copy's border equals R (rand in Gewichte), so copy row row + k is source row row - R
        // + k. The offset C x R makes index 0 image column 0, with the border to its left
        // readable.
        for (int k = 0; k <= 2 * R; ++k) z[k] = q.Row<S>(row + k) + C * R;
        summieren(z, n, d);
    } else {
        // The source's rows, mirrored at the top and bottom; the columns within R of the left
        // and right edge from short mirrored copies of their neighbourhoods.
        const int H = yMax + 1;
        // Mirrored source rows; this stays valid because Gewichte takes this path only when both
        // sides exceed 2R.
        for (int k = 0; k <= 2 * R; ++k) z[k] = quelle_->Row<S>(Spiegeln(row - R + k, H));
        const S* innen[2 * R + 1];
        for (int k = 0; k <= 2 * R; ++k) innen[k] = z[k] + C * R;
        // Interior columns R .. W - 1 - R read their neighbours in place; their results start at d
        // + C x R.
        summieren(innen, n - 2 * C * R, d + C * R);
        S kante[2][2 * R + 1][C * 3 * R];
        for (int seite = 0; seite < 2; ++seite) {
            // Each edge copy holds 3R mirrored columns: on the left -R .. 2R - 1, on the right W -
            // 2R .. W + R - 1. The pointer at C x R puts the first of the R summed columns at
            // index 0. For example, with R = 2 and W = 10 the right copy holds columns 6, 7, 8, 9,
            // 8, 7 and sums columns 8 and 9.
            const int x0 = seite == 0 ? -R : W - 2 * R;  // first column of the copy
            const S* zeiger[2 * R + 1];
            for (int k = 0; k <= 2 * R; ++k) {
                for (int x = 0; x < 3 * R; ++x)
                    for (int c = 0; c < C; ++c)
                        kante[seite][k][C * x + c] = z[k][C * Spiegeln(x0 + x, W) + c];
                zeiger[k] = kante[seite][k] + C * R;
            }
            summieren(zeiger, C * R, seite == 0 ? d : d + n - C * R);
        }
    }

    // The pixels in blocks: the sharpness and the curve look-up (a gather), then the weights
    // and the planes in flat float lanes. The B55 selection is a blend: a pixel whose weight
    // is not above its maximum keeps every plane value as it was.
    const float* kurve = Gewichtskurve.data();
    const S* roh = quelle_->Row<S>(row);  // raw samples of the centre pixels
    float* pr = ebenen_[0]->Row<float>(row);
    float* pg = ebenen_[1]->Row<float>(row);
    float* pb = ebenen_[2]->Row<float>(row);
    float* pw = ebenen_[3]->Row<float>(row);
    float* pm = A == Art::B55 ? ebenen_[4]->Row<float>(row) : nullptr;
    constexpr int kBlock = 256;
    int s[kBlock];
    float c[kBlock];
    for (int x0 = 0; x0 < W; x0 += kBlock) {
        const int m = std::min(kBlock, W - x0);
        const Summe* dd = d + C * x0;
        for (int i = 0; i < m; ++i)
            s[i] = std::min(static_cast<int>(dd[C * i] + dd[C * i + 1] + dd[C * i + 2]), top);
        for (int i = 0; i < m; ++i) c[i] = kurve[s[i]];
        // Colours come from the source itself, not from the gamma-mapped copy, so gamma changes
        // only the weight.
        const S* p = roh + C * x0;
        float* r = pr + x0;
        float* g = pg + x0;
        float* b = pb + x0;
        float* ws = pw + x0;
        for (int i = 0; i < m; ++i) {
            float w;
            // A 16-bit A33 pixel with curve value 250 gets w = 2.5; an 8-bit Q55 pixel with 100
            // gets (100 / 50)^2 = 4.
            if constexpr (A == Art::A33) {
                w = F == ie48RGB ? c[i] / 100.0f : c[i];
            } else if constexpr (A == Art::Q55) {
                const float v = F == ie48RGB ? c[i] / 500.0f : c[i] / 50.0f;
                w = v * v;
            } else {
                w = F == ie48RGB ? c[i] / 500.0f : c[i] / 10.0f;
            }
            const float nr = r[i] + static_cast<float>(p[C * i + T::R]) * w;
            const float ng = g[i] + static_cast<float>(p[C * i + T::G]) * w;
            const float nb = b[i] + static_cast<float>(p[C * i + T::B]) * w;
            const float nw = ws[i] + w;
            // B55 adds the weighted colour only when w is strictly above the stored maximum, and
            // then raises that maximum. With a stored 2, w = 3 adds colour x 3 and stores 3; a
            // later w of 2.5 changes nothing. A zero maximum plane therefore ignores zero weights.
            if constexpr (A == Art::B55) {
                float* mx = pm + x0;
                const bool hoeher = mx[i] < w;
                mx[i] = hoeher ? w : mx[i];
                r[i] = hoeher ? nr : r[i];
                g[i] = hoeher ? ng : g[i];
                b[i] = hoeher ? nb : b[i];
                ws[i] = hoeher ? nw : ws[i];
            } else {
                r[i] = nr;
                g[i] = ng;
                b[i] = nb;
                ws[i] = nw;
            }
        }
    }
}

// Wrappers with the (void*, int) signature that Gewichte stores as member pointers, one per Art;
// the explicit instantiations below provide both formats.
template <TIEPixelFormat F>
void TFokusparaBild::BFGewichte33to32faEvent(void*, int row) {
    GewichtZeile<F, Art::A33>(row);
}
template <TIEPixelFormat F>
void TFokusparaBild::BFGewichte55to32faEvent(void*, int row) {
    GewichtZeile<F, Art::A55>(row);
}
template <TIEPixelFormat F>
void TFokusparaBild::BFGewichte55to32fbEvent(void*, int row) {
    GewichtZeile<F, Art::B55>(row);
}
template <TIEPixelFormat F>
void TFokusparaBild::BFGewichteQ55to32faEvent(void*, int row) {
    GewichtZeile<F, Art::Q55>(row);
}

template void TFokusparaBild::BFGewichte33to32faEvent<ie48RGB>(void*, int);
template void TFokusparaBild::BFGewichte33to32faEvent<ie24RGB>(void*, int);
template void TFokusparaBild::BFGewichte55to32faEvent<ie48RGB>(void*, int);
template void TFokusparaBild::BFGewichte55to32faEvent<ie24RGB>(void*, int);
template void TFokusparaBild::BFGewichte55to32fbEvent<ie48RGB>(void*, int);
template void TFokusparaBild::BFGewichte55to32fbEvent<ie24RGB>(void*, int);
template void TFokusparaBild::BFGewichteQ55to32faEvent<ie48RGB>(void*, int);
template void TFokusparaBild::BFGewichteQ55to32faEvent<ie24RGB>(void*, int);

// Returns 0 without touching anything for a source that is empty or not ie48RGB or ie24RGB.
// Otherwise it returns ERR_ZIELPIXELFORMATFALSCH for a plane that is not ie32f, or
// ERR_DIMENSIONENDIFFERENT for a plane of another size. Planes are checked in the order r, g, b,
// w, maxPlane, and a null maxPlane is skipped.
int TFokusparaBild::Gewichte(Art art, const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g,
                             TIEBitmap& b, TIEBitmap& w, TIEBitmap* maxPlane, float slope,
                             TIEBitmap* mittel) {
    const TIEPixelFormat f = src.PixelFormat();
    if ((f != ie48RGB && f != ie24RGB) || src.IsEmpty()) return 0;
    const int W = src.Width(), H = src.Height();
    std::array<TIEBitmap*, 5> ebenen{&r, &g, &b, &w, maxPlane};
    for (TIEBitmap* p : ebenen) {
        if (!p) continue;
        if (p->PixelFormat() != ie32f) return ERR_ZIELPIXELFORMATFALSCH;
        if (!IstEbene(*p, W, H)) return ERR_DIMENSIONENDIFFERENT;
    }

    // rand is the neighbourhood radius the row code reads; spiegelRand is the library border used
    // when the source is too small to mirror directly.
    const int rand = art == Art::A33 ? 1 : 2;
    const int spiegelRand = art == Art::A33 ? 4 : 6;
    // Passed to TParallel::For together with the pool; H = 1000 with A33 gives (1000 + 8) / 15 =
    // 67.
    const int stride = (H + 2 * spiegelRand) / 15;
    // Gamma applies only to 16-bit A33 and A55; Q55 and B55 measure the raw samples.
    const bool gamma = f == ie48RGB && (art == Art::A33 || art == Art::A55);
    KurveBauen(f, slope);
    // Without the gamma mapping the rows read the source itself, unless it is too small for
    // the mirror border of the edge columns.
    direkt_ = !gamma && std::min(W, H) > 2 * rand;
    if (!direkt_) {
        QuelleVorbereiten(src, rand, spiegelRand, gamma, stride);
        // An empty copy after preparation is reported as std::bad_alloc.
        if (Bilder[0]->IsEmpty()) throw std::bad_alloc();
    }
    // State read by the row events; Breite and yMax describe the source, not the bordered copy.
    Breite = W;
    yMax = H - 1;
    quelle_ = &src;
    ebenen_ = ebenen;

    using Event = void (TFokusparaBild::*)(void*, int);
    Event ev = nullptr;
    const bool f48 = f == ie48RGB;
    switch (art) {
        case Art::A33:
            ev = f48 ? &TFokusparaBild::BFGewichte33to32faEvent<ie48RGB>
                     : &TFokusparaBild::BFGewichte33to32faEvent<ie24RGB>;
            break;
        case Art::A55:
            ev = f48 ? &TFokusparaBild::BFGewichte55to32faEvent<ie48RGB>
                     : &TFokusparaBild::BFGewichte55to32faEvent<ie24RGB>;
            break;
        case Art::B55:
            ev = f48 ? &TFokusparaBild::BFGewichte55to32fbEvent<ie48RGB>
                     : &TFokusparaBild::BFGewichte55to32fbEvent<ie24RGB>;
            break;
        case Art::Q55:
            ev = f48 ? &TFokusparaBild::BFGewichteQ55to32faEvent<ie48RGB>
                     : &TFokusparaBild::BFGewichteQ55to32faEvent<ie24RGB>;
            break;
    }
    Event mittelEv = nullptr;
    // With an output image, each row is divided back right after its weights, in the same task,
    // which spares a second pass over the planes. The event's format follows the output, which
    // GewichteUndMittel checks to be RGB and of the source's size.
    if (mittel) {
        mittelEv = mittel->PixelFormat() == ie48RGB
                       ? &TFokusparaBild::BFGetBitmapFromGewichtEvent<ie48RGB>
                       : &TFokusparaBild::BFGetBitmapFromGewichtEvent<ie24RGB>;
        ausgabe_ = mittel;
        quellEbenen_ = {&r, &g, &b, &w};
    }
    TParallel::For(
        stride, 0, yMax,
        [this, ev, mittelEv](int y) {
            (this->*ev)(nullptr, y);
            if (mittelEv) (this->*mittelEv)(nullptr, y);
        },
        Pool.get());
    // The pointers are cleared so that no later event sees this call's planes.
    ebenen_ = {};
    quelle_ = nullptr;
    ausgabe_ = nullptr;
    quellEbenen_ = {};
    return 0;
}

// B55 needs its maximum plane. An RGB output of the source's size takes the fused path. Otherwise
// the weights and the division run one after the other, and BFGetBitmapfromGewicht leaves an empty
// output, or one of another format, untouched and returns 0.
int TFokusparaBild::GewichteUndMittel(Art art, const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g,
                                      TIEBitmap& b, TIEBitmap& w, TIEBitmap* maxPlane, float slope,
                                      TIEBitmap& out) {
    if (art == Art::B55 && !maxPlane) return ERR_DIMENSIONENDIFFERENT;
    const auto farbig = [](const TIEBitmap& bild) {
        return (bild.PixelFormat() == ie24RGB || bild.PixelFormat() == ie48RGB) && !bild.IsEmpty();
    };
    if (farbig(src) && farbig(out) && out.Width() == src.Width() && out.Height() == src.Height())
        return Gewichte(art, src, r, g, b, w, maxPlane, slope, &out);
    const int e = Gewichte(art, src, r, g, b, w, maxPlane, slope);
    return e != 0 ? e : BFGetBitmapfromGewicht(out, r, g, b, w);
}

// The trailing int is unused; each wrapper only fixes the Art.
int TFokusparaBild::BFGewichte33to32fa(const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g,
                                       TIEBitmap& b, TIEBitmap& w, float slope, int) {
    return Gewichte(Art::A33, src, r, g, b, w, nullptr, slope);
}

int TFokusparaBild::BFGewichte55to32fa(const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g,
                                       TIEBitmap& b, TIEBitmap& w, float slope, int) {
    return Gewichte(Art::A55, src, r, g, b, w, nullptr, slope);
}

int TFokusparaBild::BFGewichteQ55to32fa(const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g,
                                        TIEBitmap& b, TIEBitmap& w, float slope, int) {
    return Gewichte(Art::Q55, src, r, g, b, w, nullptr, slope);
}

int TFokusparaBild::BFGewichte55to32fb(const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g,
                                       TIEBitmap& b, TIEBitmap& w, TIEBitmap& maxPlane, float slope,
                                       int) {
    return Gewichte(Art::B55, src, r, g, b, w, &maxPlane, slope);
}

// Divides each channel plane by the weight plane and writes the truncated quotient, clamped to 0
// .. maximum, into the output row in the format's channel order. 16-bit divides by at least 1, so
// r 10000 with w 0.5 gives 10000. 8-bit uses 0.01 for a weight of 0 or below; r 1200 with w 4
// gives 300, clamped to 255.
template <TIEPixelFormat F>
void TFokusparaBild::BFGetBitmapFromGewichtEvent(void*, int row) {
    using T = PixelTraits<F>;
    using S = typename T::Sample;
    constexpr int top = T::maxValue;
    S* o = ausgabe_->Row<S>(row);
    const float* pr = quellEbenen_[0]->Row<float>(row);
    const float* pg = quellEbenen_[1]->Row<float>(row);
    const float* pb = quellEbenen_[2]->Row<float>(row);
    const float* pw = quellEbenen_[3]->Row<float>(row);
    // The quotients in blocks, without branches so that they vectorise, then interleaved.
    constexpr int kBlock = 256;
    int q[3][kBlock];
    MitAvx2([&] {
        for (int x0 = 0; x0 < Breite; x0 += kBlock) {
            const int n = std::min(kBlock, Breite - x0);
            for (int i = 0; i < n; ++i) {
                const float w = pw[x0 + i];
                float d;
                if constexpr (F == ie48RGB)
                    d = std::max(w, 1.0f);
                else
                    d = w > 0.0f ? w : 0.01f;
                q[0][i] = Kanal<top>(pr[x0 + i] / d);
                q[1][i] = Kanal<top>(pg[x0 + i] / d);
                q[2][i] = Kanal<top>(pb[x0 + i] / d);
            }
            S* p = o + 3 * x0;
            for (int i = 0; i < n; ++i, p += 3) {
                p[T::R] = static_cast<S>(q[0][i]);
                p[T::G] = static_cast<S>(q[1][i]);
                p[T::B] = static_cast<S>(q[2][i]);
            }
        }
    });
}

template void TFokusparaBild::BFGetBitmapFromGewichtEvent<ie48RGB>(void*, int);
template void TFokusparaBild::BFGetBitmapFromGewichtEvent<ie24RGB>(void*, int);

// Planes may be larger than the output; only its top-left part is read. Returns 0 and writes
// nothing for an empty output, or one that is not ie48RGB or ie24RGB. It sets Breite and yMax from
// the output, so it must not run while Gewichte's rows are running on the same instance.
int TFokusparaBild::BFGetBitmapfromGewicht(TIEBitmap& out, const TIEBitmap& r, const TIEBitmap& g,
                                           const TIEBitmap& b, const TIEBitmap& w) {
    const TIEPixelFormat f = out.PixelFormat();
    if ((f != ie48RGB && f != ie24RGB) || out.IsEmpty()) return 0;
    for (const TIEBitmap* p : {&r, &g, &b, &w}) {
        if (p->PixelFormat() != ie32f) return ERR_QUELLPIXELFORMATFALSCH;
        if (p->Width() < out.Width() || p->Height() < out.Height()) return ERR_DIMENSIONENDIFFERENT;
    }
    Breite = out.Width();
    yMax = out.Height() - 1;
    ausgabe_ = &out;
    quellEbenen_ = {&r, &g, &b, &w};
    using Event = void (TFokusparaBild::*)(void*, int);
    const Event ev = f == ie48RGB ? &TFokusparaBild::BFGetBitmapFromGewichtEvent<ie48RGB>
                                  : &TFokusparaBild::BFGetBitmapFromGewichtEvent<ie24RGB>;
    // Rows 0 .. yMax in parallel, with the stride taken as the output height / 15.
    TParallel::For(
        out.Height() / 15, 0, yMax, [this, ev](int y) { (this->*ev)(nullptr, y); }, Pool.get());
    ausgabe_ = nullptr;
    quellEbenen_ = {};
    return 0;
}
