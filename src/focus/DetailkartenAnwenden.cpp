/*
 * Adds detail maps, which are ie48RGB bitmaps whose words are offsets around kNull, onto target
 * images of four pixel formats. Each public function picks a per-sample lambda and passes it to
 * Anwenden. Anwenden checks the maps and the target, then walks the first map's area and writes
 * the clamped lambda result back into each target sample. The forms with an output go through
 * MitAusgabe first, which copies the image into out before applying. One factor form of
 * BFAdd48U48A skips the per-pixel loop and runs DetailMalXZeile over whole rows.
 */
#include "focus/DetailkartenAnwenden.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "focus/DetailZeilen.h"
#include "foundation/Konstanten.h"
#include "foundation/MitAvx2.h"
#include "imaging/bitmap/BildFilterBasis.h"

// The row loops below only vectorise with the full cost model. They are exact integer sums and
// element-wise float operations (no reassociation, no contraction), so the bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

using namespace detail48;

namespace {

// Runs a = clamp(fn(u, k, a)) over the first map's area, u holding one pixel pointer per map
// and k the map word (0, 1, 2 = R, G, B; one-channel targets only 0).
template <TIEPixelFormat F, size_t N, class Fn>
int Anwenden(const std::array<const TIEBitmap*, N>& maps, TIEBitmap& A, Fn&& fn) {
    using Tr = PixelTraits<F>;
    using S = typename Tr::Sample;
    // The first map alone sets the processed area. Other maps and the target may be larger, and
    // their extra rows and columns are left untouched.
    const TIEBitmap& U = *maps[0];
    const int w = U.Width(), h = U.Height();
    for (const TIEBitmap* m : maps) {
        // An empty map skips the format test but must still pass the size test against the first
        // map.
        if (m->PixelFormat() != ie48RGB && !m->IsEmpty()) return ERR_QUELLPIXELFORMATFALSCH;
        if (m->Width() < w || m->Height() < h) return ERR_DIMENSIONENDIFFERENT;
    }
    // An empty first map returns 0 before the target is checked, so the target's format is not
    // validated in that case.
    if (U.IsEmpty()) return 0;
    if (A.PixelFormat() != F) return ERR_ZIELPIXELFORMATFALSCH;
    if (A.Width() < w || A.Height() < h) return ERR_DIMENSIONENDIFFERENT;
    // zeilen holds each map's current row. u is rebuilt per pixel and passed to fn, so fn reads
    // word k of map i as u[i][k].
    std::array<const uint16_t*, N> zeilen{}, u{};
    for (int y = 0; y < h; ++y) {
        S* a = A.Row<S>(y);
        for (size_t i = 0; i < N; ++i) zeilen[i] = maps[i]->template Row<uint16_t>(y);
        for (int x = 0; x < w; ++x) {
            // Each ie48RGB pixel holds three uint16 words, so pixel x starts at word 3 * x.
            for (size_t i = 0; i < N; ++i) u[i] = zeilen[i] + 3 * x;
            for (int k = 0; k < Tr::channels; ++k) {
                // Word 0 lands in byte 2 of an ie24RGB pixel and word 2 in byte 0. One-channel
                // targets have channels == 1, so only word 0 (R) is used, on a[x].
                S& s = Tr::channels == 3 ? a[3 * x + (F == ie24RGB ? 2 - k : k)] : a[x];
                // The current sample reaches fn as int, so sums can leave the sample range before
                // the clamp. Example: an ie8g target of 200 with an R word of kNull + 100 under
                // kPlain gives 300, stored as 255.
                s = static_cast<S>(std::clamp(fn(u, k, int{s}), 0, Tr::maxValue));
            }
        }
    }
    return 0;
}

// out = copy of A when A's format is F (and the map fits), then fn on out.
template <TIEPixelFormat F, class Fn>
int MitAusgabe(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out, Fn&& fn) {
    if (U.PixelFormat() != ie48RGB && !U.IsEmpty()) return ERR_QUELLPIXELFORMATFALSCH;
    if (A.PixelFormat() != F) return ERR_ZIELPIXELFORMATFALSCH;
    if (A.Width() < U.Width() || A.Height() < U.Height()) return ERR_DIMENSIONENDIFFERENT;
    // When out is A itself the copy is skipped and the result is written in place. All checks on U
    // and A run before this copy.
    if (&out != &A) out.Assign(A);
    return Anwenden<F>(std::array<const TIEBitmap*, 1>{&U}, out, fn);
}

void Zu48(TIEBitmap& b) {
    if (b.PixelFormat() != ie48RGB) b.SetPixelFormat(ie48RGB);
}

// The signed distance of map word k from the neutral value kNull.
int D(const uint16_t* p, int k) { return int{p[k]} - kNull; }

// A word equal to kNull leaves the sample unchanged. No factor is applied.
const auto kPlain = [](const auto& u, int k, int a) { return int{u[0][k]} + a - kNull; };

auto MalX(float x) {
    // The factor is computed once per call and captured, not recomputed for every sample.
    const float f = Faktor(x);
    return [f](const auto& u, int k, int a) { return a + T(P(static_cast<float>(D(u[0], k)), f)); };
}

// The offset o is added to the map's signed distance before the factor is applied.
auto MalXFloor(float x, int o) {
    const float f = Faktor(x);
    return [f, o](const auto& u, int k, int a) {
        return a + F(P(static_cast<float>(D(u[0], k) + o), f));
    };
}

}  // namespace

int BFAdd48U48A(TIEBitmap& U, TIEBitmap& A, TIEBitmap& out) {
    // The size test comes before the conversions, so a size mismatch leaves U and A in their
    // original formats.
    if (A.Width() < U.Width() || A.Height() < U.Height()) return ERR_DIMENSIONENDIFFERENT;
    // U and A are set to ie48RGB in place, so the format checks in MitAusgabe pass afterwards.
    Zu48(U);
    Zu48(A);
    return MitAusgabe<ie48RGB>(U, A, out, kPlain);
}

int BFAdd48U48A(const TIEBitmap& U, TIEBitmap& A) {
    // No conversion here: a target that is not ie48RGB returns ERR_ZIELPIXELFORMATFALSCH.
    return Anwenden<ie48RGB>(std::array<const TIEBitmap*, 1>{&U}, A, kPlain);
}

int BFAdd48U48A(TIEBitmap& U, TIEBitmap& A, TIEBitmap& out, float x) {
    if (A.Width() < U.Width() || A.Height() < U.Height()) return ERR_DIMENSIONENDIFFERENT;
    Zu48(U);
    Zu48(A);
    return MitAusgabe<ie48RGB>(U, A, out, MalX(x));
}

int BFAdd48U48A(const TIEBitmap& U, TIEBitmap& A, float x) {
    // The checks of Anwenden, then whole rows at once: map word k goes to target word k.
    const int w = U.Width(), h = U.Height();
    if (U.PixelFormat() != ie48RGB && !U.IsEmpty()) return ERR_QUELLPIXELFORMATFALSCH;
    if (U.IsEmpty()) return 0;
    if (A.PixelFormat() != ie48RGB) return ERR_ZIELPIXELFORMATFALSCH;
    if (A.Width() < w || A.Height() < h) return ERR_DIMENSIONENDIFFERENT;
    const float f = Faktor(x);
    MitAvx2([&] {
        for (int y = 0; y < h; ++y)
            DetailMalXZeile(U.Row<uint16_t>(y), A.Row<uint16_t>(y), 3 * w, f);
    });
    return 0;
}

int BFAdd48U48A2(const TIEBitmap& U1, float f1, const TIEBitmap& U2, float f2, TIEBitmap& A) {
    const float a1 = Faktor(f1), a2 = Faktor(f2);
    return Anwenden<ie48RGB>(
        std::array<const TIEBitmap*, 2>{&U1, &U2}, A, [a1, a2](const auto& u, int k, int a) {
            // The U2 term is added before the U1 term.
            const float s =
                P(static_cast<float>(D(u[1], k)), a2) + P(static_cast<float>(D(u[0], k)), a1);
            return a + T(s);
        });
}

int BFAdd48U48A2H(const TIEBitmap& U1, float f1, const TIEBitmap& U2, float f2, TIEBitmap& A,
                  float c) {
    const float a1 = Faktor(f1), a2 = Faktor(f2);
    // A brightness lift that is constant for the whole call and added to every sample.
    const int hell = T(c * 65535.0f, kZwischenGrenze);
    // Raw words are used, not D. One combined centre z, scaled from the sum of both factors, is
    // subtracted instead of centring each map.
    const float z = static_cast<float>(T((a1 + a2) * 32767.0f, kZwischenGrenze));
    return Anwenden<ie48RGB>(
        std::array<const TIEBitmap*, 2>{&U1, &U2}, A, [=](const auto& u, int k, int a) {
            const float s =
                P(static_cast<float>(u[0][k]), a1) + P(static_cast<float>(u[1][k]), a2) - z;
            return a + hell + T(s);
        });
}

int BFAdd48U48A7(const TIEBitmap& U1, float f1, const TIEBitmap& U2, float f2, const TIEBitmap& U3,
                 float f3, const TIEBitmap& U4, float f4, const TIEBitmap& U5, float f5,
                 const TIEBitmap& U6, float f6, const TIEBitmap& U7, float f7, TIEBitmap& A) {
    const std::array<float, 7> f{Faktor(f1), Faktor(f2), Faktor(f3), Faktor(f4),
                                 Faktor(f5), Faktor(f6), Faktor(f7)};
    float summe = 0.0f;
    for (float v : f) summe += v;
    // The combined centre for all seven maps, subtracted once per sample after the sum.
    const float z = static_cast<float>(T(summe * 32767.0f, kZwischenGrenze));
    return Anwenden<ie48RGB>(std::array<const TIEBitmap*, 7>{&U1, &U2, &U3, &U4, &U5, &U6, &U7}, A,
                             [&f, z](const auto& u, int k, int a) {
                                 // Summed from map 1 to map 7 in order.
                                 float s = P(static_cast<float>(u[0][k]), f[0]);
                                 for (size_t i = 1; i < 7; ++i)
                                     s += P(static_cast<float>(u[i][k]), f[i]);
                                 return a + T(s - z);
                             });
}

int BFAdd48U48Ah(const TIEBitmap& U, TIEBitmap& A, float x) {
    const float f = Faktor(x);
    return Anwenden<ie48RGB>(std::array<const TIEBitmap*, 1>{&U}, A,
                             [f](const auto& u, int, int a) {
                                 const int l = Helligkeit(u[0][0], u[0][1], u[0][2]);
                                 return a + T(P(static_cast<float>(l - kNull), f));
                             });
}

int BFAdd48U24A(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out) {
    return MitAusgabe<ie24RGB>(U, A, out, kPlain);
}

int BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A) {
    return Anwenden<ie24RGB>(std::array<const TIEBitmap*, 1>{&U}, A, kPlain);
}

int BFAdd48U24A(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out, float x) {
    // No format conversion on 24-bit targets, and MalXFloor runs with offset 0.
    return MitAusgabe<ie24RGB>(U, A, out, MalXFloor(x, 0));
}

int BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A, float x) {
    return Anwenden<ie24RGB>(std::array<const TIEBitmap*, 1>{&U}, A, MalXFloor(x, 0));
}

int BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A, float x, int o) {
    return Anwenden<ie24RGB>(std::array<const TIEBitmap*, 1>{&U}, A, MalXFloor(x, o));
}

int BFAdd48U16A(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out) {
    // ie16g and ie8g targets take only the map's R word, since channels == 1 there.
    return MitAusgabe<ie16g>(U, A, out, kPlain);
}

int BFAdd48U16A(const TIEBitmap& U, TIEBitmap& A) {
    return Anwenden<ie16g>(std::array<const TIEBitmap*, 1>{&U}, A, kPlain);
}

int BFAdd48U8A(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out) {
    return MitAusgabe<ie8g>(U, A, out, kPlain);
}

int BFAdd48U8A(const TIEBitmap& U, TIEBitmap& A) {
    return Anwenden<ie8g>(std::array<const TIEBitmap*, 1>{&U}, A, kPlain);
}
