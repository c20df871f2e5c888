// TFokusparaBild: the row-parallel detail-map members.
#include <utility>

#include "focus/DetailZeilen.h"
#include "focus/TFokusparaBild.h"
#include "foundation/Konstanten.h"
#include "imaging/point/Punktoperationen.h"

using namespace detail48;

void TFokusparaBild::Arbeitskopie(int i, const TIEBitmap& quelle, TIEPixelFormat f) {
    TIEBitmap& b = *Bilder[static_cast<size_t>(i)];
    b.Assign(quelle);
    if (b.PixelFormat() != f) b.SetPixelFormat(f);
}

void TFokusparaBild::DetailLauf(void (TFokusparaBild::*ev)(void*, int), TIEBitmap& ergebnis) {
    TParallel::For((yMax + 1) / 15, 0, yMax, [this, ev](int y) { (this->*ev)(nullptr, y); },
                   Pool.get());
    std::swap(ergebnis, *Bilder[3]);
}

void TFokusparaBild::BFgetAA48UEvent(void*, int row) {
    ErzeugenZeile(Bilder[0]->Row<uint16_t>(row), Bilder[1]->Row<uint16_t>(row),
                  Bilder[3]->Row<uint16_t>(row), 3 * Breite, Schwelle, Teiler);
}

// The map starts at 0x7FFF, so the creation step is the same.
void TFokusparaBild::BFget48UEvent(void* sender, int row) { BFgetAA48UEvent(sender, row); }

void TFokusparaBild::BFAdd48UEventA(void*, int row) {
    SummeZeile(Bilder[0]->Row<uint16_t>(row), Bilder[3]->Row<uint16_t>(row), 3 * Breite);
}

void TFokusparaBild::BFAdd48UEventB(void*, int row) {
    GewichteteSummeZeile<Summe::ParallelX>(
        Bilder[0]->Row<uint16_t>(row), Bilder[3]->Row<uint16_t>(row), 3 * Breite, Faktor1, 0.0f);
}

void TFokusparaBild::BFAdd48UEventC(void*, int row) {
    GewichteteSummeZeile<Summe::ParallelXY>(
        Bilder[0]->Row<uint16_t>(row), Bilder[3]->Row<uint16_t>(row), 3 * Breite, Faktor1, Faktor2);
}

void TFokusparaBild::BFAdd48U48AEvent(void*, int row) {
    DetailMalCZeile<false>(Bilder[0]->Row<uint16_t>(row), Bilder[3]->ScanLine(row), Breite, FaktorU,
                           FaktorA);
}

void TFokusparaBild::BFAdd48U24AEvent(void*, int row) {
    DetailMalCZeile<true>(Bilder[0]->Row<uint16_t>(row), Bilder[3]->ScanLine(row), Breite, FaktorU,
                          FaktorA);
}

int TFokusparaBild::BFgetAA48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr) {
    const int w = A.Width(), h = A.Height();
    if (B.Width() < w || B.Height() < h || U.Width() < w || U.Height() < h)
        return ERR_DIMENSIONENDIFFERENT;
    Arbeitskopie(0, A, ie48RGB);
    Arbeitskopie(1, B, ie48RGB);
    Arbeitskopie(3, U, ie48RGB);
    Teiler = A.PixelFormat() == ie48RGB || A.PixelFormat() == ie16g ? 1 : 255;
    Schwelle = SchwelleAus(thr);
    Breite = w;
    yMax = h - 1;
    DetailLauf(&TFokusparaBild::BFgetAA48UEvent, U);
    return 0;
}

int TFokusparaBild::BFget48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr) {
    const int w = A.Width(), h = A.Height();
    if (B.Width() < w || B.Height() < h) return ERR_DIMENSIONENDIFFERENT;
    Arbeitskopie(0, A, ie48RGB);
    Arbeitskopie(1, B, ie48RGB);
    Bilder[3]->Allocate(w, h, ie48RGB);
    BitmapFill48RGB(*Bilder[3], kNull, kNull, kNull);
    Teiler = A.PixelFormat() == ie48RGB || A.PixelFormat() == ie16g ? 1 : 255;
    Schwelle = SchwelleAus(thr);
    Breite = w;
    yMax = h - 1;
    DetailLauf(&TFokusparaBild::BFget48UEvent, U);
    return 0;
}

namespace {

bool Kleiner(const TIEBitmap& b, const TIEBitmap& als) {
    return b.Width() < als.Width() || b.Height() < als.Height();
}

}  // namespace

int TFokusparaBild::BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2) {
    if (Kleiner(U2, U1)) return ERR_DIMENSIONENDIFFERENT;
    Arbeitskopie(0, U1, ie48RGB);
    Arbeitskopie(3, U2, ie48RGB);
    Breite = U1.Width();
    yMax = U1.Height() - 1;
    DetailLauf(&TFokusparaBild::BFAdd48UEventA, U2);
    return 0;
}

int TFokusparaBild::BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2, float x) {
    if (Kleiner(U2, U1)) return ERR_DIMENSIONENDIFFERENT;
    Arbeitskopie(0, U1, ie48RGB);
    Arbeitskopie(3, U2, ie48RGB);
    Faktor1 = Faktor(x);
    Breite = U1.Width();
    yMax = U1.Height() - 1;
    DetailLauf(&TFokusparaBild::BFAdd48UEventB, U2);
    return 0;
}

int TFokusparaBild::BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2, float x, float y) {
    if (Kleiner(U2, U1)) return ERR_DIMENSIONENDIFFERENT;
    Arbeitskopie(0, U1, ie48RGB);
    Arbeitskopie(3, U2, ie48RGB);
    Faktor1 = Faktor(x);
    Faktor2 = Faktor(y);
    Breite = U1.Width();
    yMax = U1.Height() - 1;
    DetailLauf(&TFokusparaBild::BFAdd48UEventC, U2);
    return 0;
}

int TFokusparaBild::BFAdd48U48A(const TIEBitmap& U, TIEBitmap& A, float c, float d) {
    if (Kleiner(A, U)) return ERR_DIMENSIONENDIFFERENT;
    Arbeitskopie(0, U, ie48RGB);
    Arbeitskopie(3, A, ie48RGB);
    FaktorU = Faktor(c);
    FaktorA = Faktor(d);
    Breite = U.Width();
    yMax = U.Height() - 1;
    DetailLauf(&TFokusparaBild::BFAdd48U48AEvent, A);
    return 0;
}

int TFokusparaBild::BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A, float c, float d) {
    if (Kleiner(A, U)) return ERR_DIMENSIONENDIFFERENT;
    Arbeitskopie(0, U, ie48RGB);
    Arbeitskopie(3, A, ie24RGB);
    FaktorU = Faktor(c);
    FaktorA = Faktor(d);
    Breite = U.Width();
    yMax = U.Height() - 1;
    DetailLauf(&TFokusparaBild::BFAdd48U24AEvent, A);
    return 0;
}
