// TFokusparaBild: the row-parallel detail-map members.

// The row loops vectorise only with the full cost model; they are exact (no reassociation, no
// contraction), so the bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif
#include <algorithm>
#include <utility>
#include <vector>

#include "focus/DetailZeilen.h"
#include "focus/TFokusparaBild.h"
#include "foundation/Konstanten.h"
#include "foundation/MitAvx2.h"
#include "imaging/point/Punktoperationen.h"

using namespace detail48;

// For an ie24RGB source going to ie48RGB, the copy is converted here row by row on the pool; any
// other pair is copied whole and then converted. Each sample v becomes v * 257, so 0 maps to 0,
// 200 to 51400 and 255 to 65535.
void TFokusparaBild::Arbeitskopie(int i, const TIEBitmap& quelle, TIEPixelFormat f) {
    TIEBitmap& b = *Bilder[static_cast<size_t>(i)];
    if (quelle.PixelFormat() == ie24RGB && f == ie48RGB) {
        // The common conversion, row-parallel into the kept memory: v * 257, B G R -> R G B.
        const int w = quelle.Width(), h = quelle.Height();
        // The work bitmap is reallocated only when its size or format differs, so frames of one
        // size reuse its memory.
        if (b.Width() != w || b.Height() != h || b.PixelFormat() != ie48RGB)
            b.Allocate(w, h, ie48RGB);
        TParallel::For(
            h / 15, 0, h - 1,
            [&](int y) {
                const uint8_t* s = quelle.ScanLine(y);
                uint16_t* d = b.Row<uint16_t>(y);
                for (int x = 0; x < w; ++x) {
                    // Word 0 takes byte 2, so ie24RGB's B G R order becomes R G B.
                    d[3 * x] = static_cast<uint16_t>(s[3 * x + 2] * 257);
                    d[3 * x + 1] = static_cast<uint16_t>(s[3 * x + 1] * 257);
                    d[3 * x + 2] = static_cast<uint16_t>(s[3 * x] * 257);
                }
            },
            Pool.get());
        return;
    }
    b.Assign(quelle);
    if (b.PixelFormat() != f) b.SetPixelFormat(f);
}

// The returned pointer stays valid only until work bitmap i is used again.
const TIEBitmap* TFokusparaBild::Lesen48(int i, const TIEBitmap& quelle) {
    if (quelle.PixelFormat() == ie48RGB) return &quelle;
    Arbeitskopie(i, quelle, ie48RGB);
    return Bilder[static_cast<size_t>(i)].get();
}

// The caller's current content is copied into work bitmap 3, so operations that add into the
// result still read its old values.
TIEBitmap* TFokusparaBild::Schreiben(TIEBitmap& ergebnis, TIEPixelFormat f) {
    if (ergebnis.PixelFormat() == f) return &ergebnis;
    Arbeitskopie(3, ergebnis, f);
    return Bilder[3].get();
}

// This runs after AddRahmen has set lese0_, ziel_, Breite and yMax.
void TFokusparaBild::DetailLauf(void (TFokusparaBild::*ev)(void*, int), TIEBitmap& ergebnis) {
    TParallel::For((yMax + 1) / 15, 0, yMax, [this, ev](int y) { (this->*ev)(nullptr, y); },
                   Pool.get());
    // When the result was converted, the swap leaves the caller's bitmap holding the result in the
    // target format, and work bitmap 3 holding the old content.
    if (ziel_ != &ergebnis) std::swap(ergebnis, *ziel_);
    // The pointers are cleared so that a later event cannot run on bitmaps of a finished
    // operation.
    lese0_ = lese1_ = nullptr;
    ziel_ = nullptr;
}

void TFokusparaBild::BFgetAA48UEvent(void*, int row) {
    // There are 3 * Breite samples per row, one per channel.
    ErzeugenZeile(lese0_->Row<uint16_t>(row), lese1_->Row<uint16_t>(row), ziel_->Row<uint16_t>(row),
                  3 * Breite, Schwelle, Teiler);
}

// The map starts at 0x7FFF, so the creation step is the same.
void TFokusparaBild::BFget48UEvent(void* sender, int row) { BFgetAA48UEvent(sender, row); }

void TFokusparaBild::BFAdd48UEventA(void*, int row) {
    // For example, u1 = 32768 and u2 = 32767 give 32768 + 32767 - 32767 = 32768.
    MitAvx2([&] { SummeZeile(lese0_->Row<uint16_t>(row), ziel_->Row<uint16_t>(row), 3 * Breite); });
}

void TFokusparaBild::BFAdd48UEventB(void*, int row) {
    MitAvx2([&] {
        // A second factor of 0 leaves only u2 plus the scaled detail of u1.
        GewichteteSummeZeile<Summe::ParallelX>(lese0_->Row<uint16_t>(row),
                                               ziel_->Row<uint16_t>(row), 3 * Breite, Faktor1,
                                               0.0f);
    });
}

void TFokusparaBild::BFAdd48UEventC(void*, int row) {
    MitAvx2([&] {
        GewichteteSummeZeile<Summe::ParallelXY>(lese0_->Row<uint16_t>(row),
                                                ziel_->Row<uint16_t>(row), 3 * Breite, Faktor1,
                                                Faktor2);
    });
}

void TFokusparaBild::BFAdd48U48AEvent(void*, int row) {
    MitAvx2([&] {
        // This call takes a pixel count, not a sample count, and a byte row; the template flag
        // selects 24-bit target rows.
        DetailMalCZeile<false>(lese0_->Row<uint16_t>(row), ziel_->ScanLine(row), Breite, FaktorU,
                               FaktorA);
    });
}

void TFokusparaBild::BFAdd48U24AEvent(void*, int row) {
    MitAvx2([&] {
        DetailMalCZeile<true>(lese0_->Row<uint16_t>(row), ziel_->ScanLine(row), Breite, FaktorU,
                              FaktorA);
    });
}

namespace {

bool ZeilenweiseLesbar(const TIEBitmap& b) {
    return b.PixelFormat() == ie48RGB || b.PixelFormat() == ie24RGB;
}

// The creation step over rows 0 .. yMax of u, the first w pixels, reading a and b row by row;
// `fuellen` starts each row at 0x7FFF first.
void ErzeugenLauf(const TIEBitmap& a, const TIEBitmap& b, TIEBitmap& u, int w, int yMax,
                  int schwelle, int teiler, bool fuellen, TThreadPool* pool) {
    TParallel::For(
        (yMax + 1) / 15, 0, yMax,
        [&](int y) {
            // These scratch rows are kept per thread, so rows running at once on different workers
            // never share a buffer, and none is reallocated for every row.
            thread_local std::vector<uint16_t> pa, pb;
            uint16_t* z = u.Row<uint16_t>(y);
            // A new map starts each row at the neutral value before the creation step adds to it.
            if (fuellen) std::fill(z, z + 3 * w, static_cast<uint16_t>(kNull));
            MitAvx2([&] {
                ErzeugenZeile(Zeile48(a, y, w, pa), Zeile48(b, y, w, pb), z, 3 * w, schwelle,
                              teiler);
            });
        },
        pool);
}

}  // namespace

int TFokusparaBild::BFgetAA48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr) {
    const int w = A.Width(), h = A.Height();
    // U is accumulated into, so it must already cover A's size.
    if (B.Width() < w || B.Height() < h || U.Width() < w || U.Height() < h)
        return ERR_DIMENSIONENDIFFERENT;
    ziel_ = Schreiben(U, ie48RGB);
    // Only A's format chooses the divisor: 1 for ie48RGB or ie16g, 255 for every other format. B's
    // format is not considered.
    Teiler = A.PixelFormat() == ie48RGB || A.PixelFormat() == ie16g ? 1 : 255;
    Schwelle = SchwelleAus(thr);
    Breite = w;
    yMax = h - 1;
    // 48-bit and 24-bit sources are read row by row; other formats are converted whole first.
    const TIEBitmap* a = ZeilenweiseLesbar(A) ? &A : Lesen48(0, A);
    const TIEBitmap* b = ZeilenweiseLesbar(B) ? &B : Lesen48(1, B);
    ErzeugenLauf(*a, *b, *ziel_, w, yMax, Schwelle, Teiler, false, Pool.get());
    // If U was not ie48RGB, its converted copy in work bitmap 3 took the result, and the swap
    // hands that back, so U leaves as ie48RGB.
    if (ziel_ != &U) std::swap(U, *ziel_);
    ziel_ = nullptr;
    return 0;
}

int TFokusparaBild::BFget48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr) {
    const int w = A.Width(), h = A.Height();
    // U is not size-checked here because it is reallocated to A's size below.
    if (B.Width() < w || B.Height() < h) return ERR_DIMENSIONENDIFFERENT;
    // The new map goes into U unless U is an input; its memory is kept when it fits.
    ziel_ = &U == &A || &U == &B ? Bilder[3].get() : &U;
    if (ziel_->Width() != w || ziel_->Height() != h || ziel_->PixelFormat() != ie48RGB)
        ziel_->Allocate(w, h, ie48RGB);
    Teiler = A.PixelFormat() == ie48RGB || A.PixelFormat() == ie16g ? 1 : 255;
    Schwelle = SchwelleAus(thr);
    Breite = w;
    yMax = h - 1;
    // 48-bit and 24-bit sources are read row by row; other formats are converted whole first.
    const TIEBitmap* a = ZeilenweiseLesbar(A) ? &A : Lesen48(0, A);
    const TIEBitmap* b = ZeilenweiseLesbar(B) ? &B : Lesen48(1, B);
    ErzeugenLauf(*a, *b, *ziel_, w, yMax, Schwelle, Teiler, true, Pool.get());
    if (ziel_ != &U) std::swap(U, *ziel_);
    ziel_ = nullptr;
    return 0;
}

bool TFokusparaBild::AddRahmen(const TIEBitmap& U, TIEBitmap& Z, TIEPixelFormat f) {
    // A larger Z keeps the columns and rows outside U unchanged, because the loop covers only U's
    // width and rows.
    if (Z.Width() < U.Width() || Z.Height() < U.Height()) return false;
    lese0_ = Lesen48(0, U);
    ziel_ = Schreiben(Z, f);
    Breite = U.Width();
    yMax = U.Height() - 1;
    return true;
}

int TFokusparaBild::BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2) {
    if (!AddRahmen(U1, U2, ie48RGB)) return ERR_DIMENSIONENDIFFERENT;
    DetailLauf(&TFokusparaBild::BFAdd48UEventA, U2);
    return 0;
}

int TFokusparaBild::BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2, float x) {
    if (!AddRahmen(U1, U2, ie48RGB)) return ERR_DIMENSIONENDIFFERENT;
    // Negative factors become 0.
    Faktor1 = Faktor(x);
    DetailLauf(&TFokusparaBild::BFAdd48UEventB, U2);
    return 0;
}

int TFokusparaBild::BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2, float x, float y) {
    if (!AddRahmen(U1, U2, ie48RGB)) return ERR_DIMENSIONENDIFFERENT;
    Faktor1 = Faktor(x);
    Faktor2 = Faktor(y);
    DetailLauf(&TFokusparaBild::BFAdd48UEventC, U2);
    return 0;
}

int TFokusparaBild::BFAdd48U48A(const TIEBitmap& U, TIEBitmap& A, float c, float d) {
    if (!AddRahmen(U, A, ie48RGB)) return ERR_DIMENSIONENDIFFERENT;
    FaktorU = Faktor(c);
    FaktorA = Faktor(d);
    DetailLauf(&TFokusparaBild::BFAdd48U48AEvent, A);
    return 0;
}

int TFokusparaBild::BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A, float c, float d) {
    // If A is not ie24RGB, the run writes a 24-bit copy in work bitmap 3, and A then leaves as
    // ie24RGB.
    if (!AddRahmen(U, A, ie24RGB)) return ERR_DIMENSIONENDIFFERENT;
    FaktorU = Faktor(c);
    FaktorA = Faktor(d);
    DetailLauf(&TFokusparaBild::BFAdd48U24AEvent, A);
    return 0;
}
