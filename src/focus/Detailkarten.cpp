/*
 * Builds and combines signed detail maps one row at a time with the kernels of DetailZeilen.h.
 * BFgetAA48U and BFget48U compare two images through Erzeugen. The UDiff forms compare a source
 * against its own Gaussian blur, and the LaplaceE forms shrink the source, map it and enlarge the
 * map back. Sums, maxima, conversions and statistics then work on existing maps. Every function
 * works only on its arguments and shares no state, and sizes are checked before any target is
 * changed, so an error leaves the targets as they were.
 */
#include "focus/Detailkarten.h"

#include <algorithm>
#include <cstdlib>

#include "focus/DetailZeilen.h"
#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterGauss.h"
#include "imaging/point/Punktoperationen.h"

// The row loops below only vectorise with the full cost model. They are exact integer sums and
// element-wise float operations (no reassociation, no contraction), so the bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

using namespace detail48;

namespace {

// Only lower bounds are checked; larger images pass, and only the first w x h pixels are used.
bool Mindestens(const TIEBitmap& b, int w, int h) { return b.Width() >= w && b.Height() >= h; }

// A copy of the image in ie48RGB.
void Kopie48(const TIEBitmap& src, TIEBitmap& dst) {
    // Working on copies keeps the const inputs A and B in their own formats.
    dst.Assign(src);
    if (dst.PixelFormat() != ie48RGB) dst.SetPixelFormat(ie48RGB);
}

// An 8-bit source is widened by 257 per step, so dividing by 255 stores roughly the 8-bit
// difference. For example, bytes 200 and 100 give 25700 / 255 = 100.
int TeilerVon(const TIEBitmap& a) {
    return a.PixelFormat() == ie48RGB || a.PixelFormat() == ie16g ? 1 : 255;
}

void NeueKarte(TIEBitmap& U, int w, int h) {
    U.Allocate(w, h, ie48RGB);
    // 0x7FFF in every sample means no detail anywhere.
    BitmapFill48RGB(U, kNull, kNull, kNull);
}

// U must already be ie48RGB and at least A's size; B at least A's size.
void Erzeugen(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr) {
    TIEBitmap a, b;
    Kopie48(A, a);
    Kopie48(B, b);
    // The threshold compares the 16-bit difference before the division by teiler. For example, thr
    // 0.01 gives trunc(655.35) = 655.
    const int teiler = TeilerVon(A), schwelle = SchwelleAus(thr);
    // There are three samples per pixel, and A's height is iterated. The callers have already
    // checked that B and U are at least A's size.
    const int n = 3 * a.Width();
    for (int y = 0; y < a.Height(); ++y)
        ErzeugenZeile(a.Row<uint16_t>(y), b.Row<uint16_t>(y), U.Row<uint16_t>(y), n, schwelle,
                      teiler);
}

// NaN fails the first comparison and becomes 0.
float Klemme01(float t) { return t > 0.0f ? std::min(t, 1.0f) : 0.0f; }

// S: src smoothed (a > 0 only), G: src blurred by b with width 1.2.
void Glaetten(const TIEBitmap& src, TIEBitmap& S, TIEBitmap& G, int a, int b) {
    S.Assign(src);
    // G is taken from S before S is smoothed, so the blur is always of the unsmoothed source.
    BitmapFilterGaussFlo(S, G, b, 1.2f);
    if (a > 0) BitmapFilterGaussFloS(S, a, 1.4f);
}

int UDiff(const TIEBitmap& src, TIEBitmap& U, float thr, int a, int b, bool neu) {
    // The add form needs an existing U of at least src's size; the new form allocates U below.
    if (!neu && !Mindestens(U, src.Width(), src.Height())) return ERR_DIMENSIONENDIFFERENT;
    TIEBitmap S, G;
    Glaetten(src, S, G, a, b);
    if (neu) {
        NeueKarte(U, src.Width(), src.Height());
        // Only a new map gets the threshold clamped to 0 .. 1; the add form passes thr unchanged.
        return BFgetAA48U(S, G, U, Klemme01(thr));
    }
    return BFgetAA48U(S, G, U, thr);
}

// Levels 1 .. 5 map to 2^level; any other level falls back to 2.
int Reduktion(int level) {
    switch (level) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 8;
        case 4:
            return 16;
        case 5:
            return 32;
        default:
            return 2;
    }
}

// Band map of level >= 1 (or out of range) at reduced size into `klein`.
void KleineKarte(const TIEBitmap& src, TIEBitmap& klein, int level, int n) {
    const int f = Reduktion(level);
    TIEBitmap K, G;
    K.Assign(src);
    // Integer division can reach zero. For example, width 20 at level 5 gives 20 / 32 = 0.
    K.Resample(src.Width() / f, src.Height() / f, TResampleFilter::Bilinear);
    // An empty reduced image yields an empty klein, which Vergroessern turns into a map without
    // detail.
    if (K.IsEmpty()) {
        klein.Allocate(0, 0, ie48RGB);
        return;
    }
    BitmapFilterGaussFlo(K, G, n, 1.2f);
    NeueKarte(klein, K.Width(), K.Height());
    BFgetAA48U(K, G, klein, 0.01f);
}

// U = klein enlarged to w x h (a map without detail when klein is empty).
void Vergroessern(const TIEBitmap& klein, TIEBitmap& U, int w, int h) {
    if (klein.IsEmpty()) {
        NeueKarte(U, w, h);
        return;
    }
    U.Assign(klein);
    // Resampling the 48-bit map interpolates the stored words directly, so the enlarged detail
    // stays centred on 0x7FFF.
    U.Resample(w, h, TResampleFilter::BSpline);
}

}  // namespace

int BFgetAA48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr) {
    const int w = A.Width(), h = A.Height();
    // Both checks come before the conversion of U, so an error leaves U unchanged.
    if (!Mindestens(B, w, h) || !Mindestens(U, w, h)) return ERR_DIMENSIONENDIFFERENT;
    if (U.PixelFormat() != ie48RGB) U.SetPixelFormat(ie48RGB);
    Erzeugen(A, B, U, thr);
    return 0;
}

int BFget48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr) {
    if (!Mindestens(B, A.Width(), A.Height())) return ERR_DIMENSIONENDIFFERENT;
    // U is not checked here because it is replaced by a fresh map of A's size.
    NeueKarte(U, A.Width(), A.Height());
    Erzeugen(A, B, U, thr);
    return 0;
}

int BFgetUDiff48U(const TIEBitmap& src, TIEBitmap& U, float thr, int n) {
    return UDiff(src, U, thr, 0, n, true);
}

int BFgetUDiff48U(const TIEBitmap& src, TIEBitmap& U, float thr, int a, int b) {
    return UDiff(src, U, thr, a, b, true);
}

int BFgetAndAddUDiff48U(const TIEBitmap& src, TIEBitmap& U, float thr, int n) {
    return UDiff(src, U, thr, 0, n, false);
}

int BFgetAndAddUDiff48U(const TIEBitmap& src, TIEBitmap& U, float thr, int a, int b) {
    return UDiff(src, U, thr, a, b, false);
}

int BFgetLaplaceE(const TIEBitmap& src, TIEBitmap& U, int level, int n) {
    if (level == 0) return BFgetUDiff48U(src, U, 0.01f, n);
    TIEBitmap klein;
    KleineKarte(src, klein, level, n);
    Vergroessern(klein, U, src.Width(), src.Height());
    return 0;
}

int BFgetLaplaceE(const TIEBitmap& src, TIEBitmap& Uklein, TIEBitmap& U, int level, int n) {
    // At level 0 only Uklein is written, and U keeps its old content.
    if (level == 0) return BFgetUDiff48U(src, Uklein, 0.01f, n);
    KleineKarte(src, Uklein, level, n);
    Vergroessern(Uklein, U, src.Width(), src.Height());
    return 0;
}

int BFgetAndAddLaplaceE(const TIEBitmap& src, TIEBitmap& U, int level, int n) {
    // The band is built at src's size, and the plain BFAdd48U then resizes U to that size if they
    // differ.
    TIEBitmap T;
    BFgetLaplaceE(src, T, level, n);
    return BFAdd48U(T, U);
}

int BFAdd48U(TIEBitmap& U1, TIEBitmap& U2) {
    if (U1.PixelFormat() != ie48RGB) U1.SetPixelFormat(ie48RGB);
    if (U2.PixelFormat() != ie48RGB) U2.SetPixelFormat(ie48RGB);
    const int w = U1.Width(), h = U1.Height();
    // U2 is rebuilt at U1's size: the overlap is copied into a fresh map and the rest stays
    // 0x7FFF.
    if (U2.Width() != w || U2.Height() != h) {
        // The area the resize adds holds no detail.
        const int w0 = std::min(U2.Width(), w), h0 = std::min(U2.Height(), h);
        TIEBitmap neu;
        NeueKarte(neu, w, h);
        if (w0 > 0 && h0 > 0) U2.CopyRectTo(neu, 0, 0, 0, 0, w0, h0);
        U2 = std::move(neu);
    }
    // Example: u1 = 0x8000 (+1) and u2 = 0x8001 (+2) give 0x8002 (+3).
    for (int y = 0; y < h; ++y) SummeZeile(U1.Row<uint16_t>(y), U2.Row<uint16_t>(y), 3 * w);
    return 0;
}

int BFAdd48U(TIEBitmap& U1, TIEBitmap& U2, float x) {
    // Only exactly 1.0 takes the plain sum, and only that path resizes U2.
    if (x == 1.0f) return BFAdd48U(U1, U2);
    const int w = U1.Width(), h = U1.Height();
    if (!Mindestens(U2, w, h)) return ERR_DIMENSIONENDIFFERENT;
    if (U1.PixelFormat() != ie48RGB) U1.SetPixelFormat(ie48RGB);
    if (U2.PixelFormat() != ie48RGB) U2.SetPixelFormat(ie48RGB);
    // A negative or NaN x becomes 0, which leaves U2 unchanged. Example with x = 0.5: u1 = 0x7FFF
    // + 100 and u2 = 0x7FFF give 0x7FFF + 50.
    const float f = Faktor(x);
    for (int y = 0; y < h; ++y)
        GewichteteSummeZeile<Summe::SeriellX>(U1.Row<uint16_t>(y), U2.Row<uint16_t>(y), 3 * w, f,
                                              0.0f);
    return 0;
}

int BFMax48U(TIEBitmap& U1, TIEBitmap& U2) {
    const int w = U1.Width(), h = U1.Height();
    if (!Mindestens(U2, w, h)) return ERR_DIMENSIONENDIFFERENT;
    if (U1.PixelFormat() != ie48RGB) U1.SetPixelFormat(ie48RGB);
    if (U2.PixelFormat() != ie48RGB) U2.SetPixelFormat(ie48RGB);
    for (int y = 0; y < h; ++y) {
        const uint16_t* a = U1.Row<uint16_t>(y);
        uint16_t* b = U2.Row<uint16_t>(y);
        // On equal magnitude U2 keeps its own sample.
        for (int i = 0; i < 3 * w; ++i)
            if (std::abs(int{a[i]} - kNull) > std::abs(int{b[i]} - kNull)) b[i] = a[i];
    }
    return 0;
}

int BF48Upmto48U(const TIEBitmap& src, TIEBitmap& U) {
    if (src.PixelFormat() != ie48RGB) return ERR_QUELLPIXELFORMATFALSCH;
    TIEBitmap neu(src.Width(), src.Height(), ie48RGB);
    for (int y = 0; y < src.Height(); ++y) {
        const uint16_t* s = src.Row<uint16_t>(y);
        uint16_t* d = neu.Row<uint16_t>(y);
        // The cast wraps modulo 65536. For example, -1 stored as 0xFFFF becomes 0x7FFE.
        for (int i = 0; i < 3 * src.Width(); ++i) d[i] = static_cast<uint16_t>(s[i] + kNull);
    }
    // The result is built in a separate bitmap, so U is replaced only once it is complete.
    U = std::move(neu);
    return 0;
}

int UDiff2Maske16g(const TIEBitmap& U, TIEBitmap& mask) {
    if (U.PixelFormat() != ie48RGB) return ERR_QUELLPIXELFORMATFALSCH;
    TIEBitmap neu(U.Width(), U.Height(), ie16g);
    for (int y = 0; y < U.Height(); ++y) {
        const uint16_t* u = U.Row<uint16_t>(y);
        uint16_t* m = neu.Row<uint16_t>(y);
        for (int x = 0; x < U.Width(); ++x) {
            const uint16_t* p = u + 3 * x;
            // The sum can reach 3 x 32768 = 98304, so K16 caps it at 65535.
            m[x] = K16(std::abs(int{p[0]} - kNull) + std::abs(int{p[1]} - kNull) +
                       std::abs(int{p[2]} - kNull));
        }
    }
    mask = std::move(neu);
    return 0;
}

T48Mapspanne get48Mapspanne(const TIEBitmap& U) {
    T48Mapspanne s;
    // The start values (minima 0xFFFF, maxima 0) signal that nothing was scanned.
    if (U.PixelFormat() != ie48RGB || U.IsEmpty()) return s;
    for (int y = 0; y < U.Height(); ++y) {
        const uint16_t* u = U.Row<uint16_t>(y);
        for (int x = 0; x < U.Width(); ++x) {
            const int r = u[3 * x], g = u[3 * x + 1], b = u[3 * x + 2];
            const int l = Helligkeit(r, g, b);
            s.MinRot = std::min(s.MinRot, r);
            s.MaxRot = std::max(s.MaxRot, r);
            s.MinGruen = std::min(s.MinGruen, g);
            s.MaxGruen = std::max(s.MaxGruen, g);
            s.MinBlau = std::min(s.MinBlau, b);
            s.MaxBlau = std::max(s.MaxBlau, b);
            s.MinHell = std::min(s.MinHell, l);
            s.MaxHell = std::max(s.MaxHell, l);
        }
    }
    return s;
}
