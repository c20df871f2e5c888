/*
 * Adds colour images sample by sample into float planes and turns the sums back into 16- or 8-bit
 * images; a second group reads an 8 x 8 reduction of a plane to find where its mass lies. The
 * adders share one format and size check (Farbig, Passt), one per-pixel walker, and the start pair
 * kStart for the weight range. BFGewichte1133to32f walks bordered copies itself because its weight
 * needs neighbours. Sums come back through BFGetBitmapfromGewicht, which divides by the weight
 * sums, or BFGetBitmapfromrgb48/24, which scale by the largest sum.
 */
#include "focus/Akkumulationsebenen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/Skalierung.h"
#include "imaging/point/BildRaender.h"
#include "imaging/point/BildStatistik.h"

namespace {

// The minimum starts at the largest float so the first weight replaces it; an image that adds
// nothing returns this pair unchanged.
constexpr TEbenenSpanne kStart{FLT_MAX, 0.0f};

// Planes may be larger than w x h; only their top-left w x h area is read or written.
bool Passt(std::initializer_list<const TIEBitmap*> ebenen, int w, int h) {
    for (const TIEBitmap* p : ebenen)
        if (p->PixelFormat() != ie32f || p->Width() < w || p->Height() < h) return false;
    return true;
}

bool Farbig(const TIEBitmap& img) {
    return img.PixelFormat() == ie48RGB || img.PixelFormat() == ie24RGB;
}

// fn(x, y, r, g, b) for every pixel of an ie48RGB or ie24RGB image.
template <class Fn>
void JedesPixel(const TIEBitmap& img, Fn&& fn) {
    const int w = img.Width(), h = img.Height();
    // DispatchIntFormat picks the sample type; the constexpr test drops any format without three
    // channels, so fn is then called for no pixel.
    DispatchIntFormat(img.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        if constexpr (Tag::Traits::channels == 3) {
            using Tr = typename Tag::Traits;
            for (int y = 0; y < h; ++y) {
                const auto* p = img.Row<typename Tag::Sample>(y);
                for (int x = 0; x < w; ++x, p += 3)
                    fn(x, y, static_cast<float>(p[Tr::R]), static_cast<float>(p[Tr::G]),
                       static_cast<float>(p[Tr::B]));
            }
        }
    });
}

// Shared by both BFAddto32f overloads; gewichtet chooses r * w + R over R += r, so the unweighted
// call with w = 1 gives the same sums and W counts the images.
TEbenenSpanne Addieren(const TIEBitmap& img, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B, TIEBitmap& W,
                       float w, bool gewichtet) {
    TEbenenSpanne s = kStart;
    if (!Farbig(img) || !Passt({&R, &G, &B, &W}, img.Width(), img.Height())) return s;
    JedesPixel(img, [&](int x, int y, float r, float g, float b) {
        float* pr = R.Row<float>(y) + x;
        float* pg = G.Row<float>(y) + x;
        float* pb = B.Row<float>(y) + x;
        float* pw = W.Row<float>(y) + x;
        if (gewichtet) {
            *pr = r * w + *pr;
            *pg = g * w + *pg;
            *pb = b * w + *pb;
        } else {
            *pr += r;
            *pg += g;
            *pb += b;
        }
        *pw += w;
        // The pair is taken over W after this image's addition; with W starting at 0 everywhere
        // and unit weights, after the third image it is (3, 3).
        s[0] = std::min(s[0], *pw);
        s[1] = std::max(s[1], *pw);
    });
    return s;
}

template <int Top>
void AusRgb(TIEBitmap& out, const TIEBitmap& R, const TIEBitmap& G, const TIEBitmap& B) {
    // Top picks the output format: 255 gives ie24RGB, any other value ie48RGB.
    constexpr TIEPixelFormat f = Top == 255 ? ie24RGB : ie48RGB;
    if (R.PixelFormat() != ie32f || !Passt({&G, &B}, R.Width(), R.Height())) return;
    TIEBitmap neu(R.Width(), R.Height(), f);
    float m = 0.0f;
    // One M over all three planes keeps the colour ratios as summed: a pixel with G = M / 2 comes
    // out at about half of top.
    for (const TIEBitmap* p : {&R, &G, &B}) m = std::max(m, getmima_f(*p)[1]);
    // With M at 0 or below, the new image stays as allocated, which the header calls black.
    if (m > 0.0f) {
        using S = typename PixelTraits<f>::Sample;
        using Tr = PixelTraits<f>;
        // Single precision throughout: the factor first, then one product per sample.
        const float k = static_cast<float>(Top) / m;
        for (int y = 0; y < neu.Height(); ++y) {
            const float* e[3] = {R.Row<float>(y), G.Row<float>(y), B.Row<float>(y)};
            S* d = neu.Row<S>(y);
            for (int x = 0; x < neu.Width(); ++x) {
                const int ziel[3] = {Tr::R, Tr::G, Tr::B};
                for (int c = 0; c < 3; ++c)
                    d[3 * x + ziel[c]] = static_cast<S>(
                        std::clamp(std::floor(e[c][x] * k), 0.0f, static_cast<float>(Top)));
            }
        }
    }
    // out is replaced on the black path too; only a format or size mismatch above leaves it
    // untouched.
    out = std::move(neu);
}

// The 1/64 reduction of an ie32f plane (empty for another format).
TIEBitmap Reduziert(const TIEBitmap& plane) {
    // Stays empty when plane is not ie32f or has no pixels; each caller below tests for that.
    TIEBitmap p;
    if (plane.PixelFormat() == ie32f && !plane.IsEmpty()) BitmapEin64tel(plane, p);
    return p;
}

}  // namespace

void BFAddto32feinfach(const TIEBitmap& img, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B) {
    // Same checks as Addieren but without a weight plane or range; samples enter raw, so each
    // 16-bit image adds up to 65535 per sample.
    if (!Farbig(img) || !Passt({&R, &G, &B}, img.Width(), img.Height())) return;
    JedesPixel(img, [&](int x, int y, float r, float g, float b) {
        R.Row<float>(y)[x] += r;
        G.Row<float>(y)[x] += g;
        B.Row<float>(y)[x] += b;
    });
}

TEbenenSpanne BFAddto32f(const TIEBitmap& img, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                         TIEBitmap& W) {
    return Addieren(img, R, G, B, W, 1.0f, false);
}

TEbenenSpanne BFAddto32f(const TIEBitmap& img, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                         TIEBitmap& W, float w) {
    return Addieren(img, R, G, B, W, w, true);
}

TEbenenSpanne BFGewichte1133to32f(const TIEBitmap& img, TIEBitmap& R1, TIEBitmap& G1, TIEBitmap& B1,
                                  TIEBitmap& Rw, TIEBitmap& Gw, TIEBitmap& Bw, TIEBitmap& N,
                                  TIEBitmap& W) {
    TEbenenSpanne s = kStart;
    const std::initializer_list<TIEBitmap*> ebenen{&R1, &G1, &B1, &Rw, &Gw, &Bw, &N, &W};
    if (!Farbig(img) || !Passt({&R1, &G1, &B1, &Rw, &Gw, &Bw, &N, &W}, img.Width(), img.Height()))
        return s;
    // The same border of 3 on the image and on every plane keeps their coordinates aligned: pixel
    // (x, y) of K matches (x, y) of each bordered plane.
    constexpr int rand = 3;
    TIEBitmap K;
    BitmapAddSpiegelRand(img, K, rand);
    // The planes are grown in place here and shrunk at the end, so their stored values keep their
    // image positions.
    for (TIEBitmap* p : ebenen) BitmapAddSpiegelRandS(*p, rand);
    const int w = K.Width(), h = K.Height();
    DispatchIntFormat(K.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        if constexpr (Tag::Traits::channels == 3) {
            using S = typename Tag::Sample;
            using Tr = typename Tag::Traits;
            // Bordered rows and columns 0 and size - 1 are skipped because the 3 x 3 window needs
            // one neighbour on each side; the other two border rings are visited.
            for (int y = 1; y < h - 1; ++y) {
                const S* z[3] = {K.Row<S>(y - 1), K.Row<S>(y), K.Row<S>(y + 1)};
                for (int x = 1; x < w - 1; ++x) {
                    const S* m = z[1] + 3 * x;
                    int summe = 0;
                    for (int dy = 0; dy < 3; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            for (int c = 0; c < 3; ++c)
                                summe += std::abs(int{m[c]} - int{z[dy][3 * (x + dx) + c]});
                    // 0.1 instead of 0 keeps flat areas in W, so BFGetBitmapfromGewicht later
                    // divides by a nonzero weight there.
                    const float g = summe > 0 ? static_cast<float>(summe) : 0.1f;
                    const float r = m[Tr::R], gr = m[Tr::G], b = m[Tr::B];
                    Rw.Row<float>(y)[x] += g * r;
                    Gw.Row<float>(y)[x] += g * gr;
                    Bw.Row<float>(y)[x] += g * b;
                    float& pw = W.Row<float>(y)[x];
                    pw += g;
                    R1.Row<float>(y)[x] += r;
                    G1.Row<float>(y)[x] += gr;
                    B1.Row<float>(y)[x] += b;
                    N.Row<float>(y)[x] += 1.0f;
                    s[0] = std::min(s[0], pw);
                    s[1] = std::max(s[1], pw);
                }
            }
        }
    });
    // Removing the border returns every plane to its size on entry and drops what was added in the
    // border rings.
    for (TIEBitmap* p : ebenen) BitmapRemoveRandS(*p, rand);
    return s;
}

void BFGetBitmapfromGewicht(TIEBitmap& out, const TIEBitmap& R, const TIEBitmap& G,
                            const TIEBitmap& B, const TIEBitmap& W) {
    // out's own format and size decide the work; each plane must cover out.
    if (!Farbig(out) || !Passt({&R, &G, &B, &W}, out.Width(), out.Height())) return;
    DispatchIntFormat(out.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        if constexpr (Tag::Traits::channels == 3) {
            using S = typename Tag::Sample;
            using Tr = typename Tag::Traits;
            constexpr float top = static_cast<float>(Tr::maxValue);
            for (int y = 0; y < out.Height(); ++y) {
                S* d = out.Row<S>(y);
                const float* e[3] = {R.Row<float>(y), G.Row<float>(y), B.Row<float>(y)};
                const float* pw = W.Row<float>(y);
                const int ziel[3] = {Tr::R, Tr::G, Tr::B};
                for (int x = 0; x < out.Width(); ++x)
                    for (int c = 0; c < 3; ++c) {
                        // Zero weight gives 0, and !(v > 0) also maps negative values and NaN to
                        // 0; e.g. R = 301, W = 2 gives 150.5.
                        float v = pw[x] != 0.0f ? e[c][x] / pw[x] : 0.0f;
                        if (!(v > 0.0f)) v = 0.0f;
                        // After the cap at the format's top, the cast truncates toward zero, so
                        // 150.5 becomes 150.
                        d[3 * x + ziel[c]] = static_cast<S>(std::min(v, top));
                    }
            }
        }
    });
}

void BFGetBitmapfromrgb48(TIEBitmap& out, const TIEBitmap& R, const TIEBitmap& G,
                          const TIEBitmap& B) {
    AusRgb<65535>(out, R, G, B);
}

void BFGetBitmapfromrgb24(TIEBitmap& out, const TIEBitmap& R, const TIEBitmap& G,
                          const TIEBitmap& B) {
    AusRgb<255>(out, R, G, B);
}

// Columns are searched first, then rows, each keeping the first strictly larger sum, so ties go to
// the lowest index; the two coordinates come from separate searches and need not meet at one
// bright block.
std::array<int, 2> getZentrumMaskex(const TIEBitmap& plane) {
    const TIEBitmap P = Reduziert(plane);
    std::array<int, 2> z{0, 0};
    if (P.IsEmpty()) return z;
    float besteSpalte = 0.0f, besteZeile = 0.0f;
    for (int x = 0; x < P.Width(); ++x) {
        float s = 0.0f;
        for (int y = 0; y < P.Height(); ++y) s += P.Row<float>(y)[x];
        if (s > besteSpalte) {
            besteSpalte = s;
            // Reduced index times 8 gives the block's left edge in full-size pixels, e.g. column
            // 12 gives x = 96.
            z[0] = 8 * x;
        }
    }
    for (int y = 0; y < P.Height(); ++y) {
        float s = 0.0f;
        for (int x = 0; x < P.Width(); ++x) s += P.Row<float>(y)[x];
        if (s > besteZeile) {
            besteZeile = s;
            z[1] = 8 * y;
        }
    }
    return z;
}

std::array<int, 2> getZentrumMaske(const TIEBitmap& plane) {
    const TIEBitmap P = Reduziert(plane);
    std::array<int, 2> z{0, 0};
    // Fewer than 5 rows leaves no row range 2 .. H - 3; fewer than 3 columns just finds no window
    // and also returns (0, 0).
    if (P.Height() < 5) return z;
    float beste = 0.0f;
    for (int y = 2; y <= P.Height() - 3; ++y)
        for (int x = 1; x <= P.Width() - 2; ++x) {
            float s = 0.0f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) s += P.Row<float>(y + dy)[x + dx];
            if (s > beste) {
                beste = s;
                // Only a strictly larger sum replaces the best, so ties keep the first window in
                // row-major order.
                z = {8 * x, 8 * y};
            }
        }
    return z;
}

float getSummeMaske(const TIEBitmap& plane, int x0, int y0, int x1, int y1) {
    const TIEBitmap P = Reduziert(plane);
    if (P.IsEmpty()) return 0.0f;
    // The corners are clamped to the full-size plane and then, after division by 8, to P; e.g. x1
    // = 1000 on a 100-wide plane becomes 99, then reduced column 12 or P's last column if that is
    // smaller.
    const int w = plane.Width(), h = plane.Height();
    x0 = std::clamp(x0, 0, w - 1);
    y0 = std::clamp(y0, 0, h - 1);
    x1 = std::clamp(x1, 0, w - 1);
    y1 = std::clamp(y1, 0, h - 1);
    const int c0 = std::min(x0 / 8, P.Width() - 1), c1 = std::min(x1 / 8, P.Width() - 1);
    const int r0 = std::min(y0 / 8, P.Height() - 1), r1 = std::min(y1 / 8, P.Height() - 1);
    float s = 0.0f;
    // Corners given in reverse (x0 > x1 or y0 > y1) leave the loop empty, so the sum is 0.
    for (int y = r0; y <= r1; ++y)
        for (int x = c0; x <= c1; ++x) s += P.Row<float>(y)[x];
    return s;
}
