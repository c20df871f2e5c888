#pragma once
// Focus-weight object: the row-parallel focus kernels of the stacks.
//
// Like TparaBild, every operation stores its parameters in fields and runs one per-row event
// for every row on the object's own pool (TParallel::For); the call returns when every row is
// done. One object runs one operation at a time; code that runs focus kernels in parallel
// gives every task its own object.
//
// Sharpness weights (BFGewichte*): for every pixel of an ie48RGB or ie24RGB source the
// sharpness s is the sum over R, G, B and over a neighbourhood of |g(centre) - g(neighbour)|
// (integers). Neighbourhoods: 3x3 (the 8 adjacent pixels) or the 5x5 star (those 8 and the
// 8 at distance 2 in the same directions). Edge pixels see a mirror border (mirrored about
// the edge pixel, the edge not repeated). c = Gewichtskurve[min(s, top)], top = 65535 (16
// bit) or 255 (8 bit), gives the weight w (float):
//
//   operation             g (48 / 24)         neighbours   w for ie48RGB    w for ie24RGB
//   BFGewichte33to32fa    Gamma16 / identity  3x3          c / 100          c
//   BFGewichte55to32fa    Gamma16 / identity  5x5 star     c / 500          c / 10
//   BFGewichte55to32fb    identity            5x5 star     c / 500          c / 10
//   BFGewichteQ55to32fa   identity            5x5 star     (c / 500)^2      (c / 50)^2
//
// and the planes take R*w, G*w, B*w and w (float: plane += float(sample) * w) at the pixel.
// BFGewichte55to32fb accumulates a pixel only where w is above its maximum plane, which then
// takes w. The planes are ie32f images of the source's size: red, green, blue (R = word 0 of
// ie48RGB, byte 2 of ie24RGB), weight, and for 55to32fb the maximum plane. A source of
// another format changes nothing and returns 0. Planes of another size or format are refused
// (ERR_DIMENSIONENDIFFERENT, ERR_ZIELPIXELFORMATFALSCH) and left unchanged. The source is
// never changed; the last int argument has no effect.
//
// Weight curve: ie48RGB: 65536 entries, k / 100 below the knee 1000, k * slope from it;
// ie24RGB: 256 entries, k / 5 below 40, k * slope from it; then Filter1Smooth with window
// knee / 3. The curve is kept while format and slope stay the same.
//
// BFGetBitmapfromGewicht writes the stacked image: out keeps its size and format (ie48RGB:
// sample = trunc(plane / max(w, 1)), at most 65535; ie24RGB: trunc(plane / (w > 0 ? w :
// 0.01)), at most 255; R, G, B as above). Other output formats stay unchanged. The planes
// must be ie32f and at least as large as out (else ERR_QUELLPIXELFORMATFALSCH or
// ERR_DIMENSIONENDIFFERENT, out unchanged).
//
// Events: one member template per operation, instantiated per source format:
// BFGewichte55to32faEvent<ie48RGB> is BFGewichte55to32faEvent48, and so on. The weight events
// take image rows 0 .. H - 1.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/TThreadPool.h"
#include "imaging/bitmap/TIEBitmap.h"

class TFokusparaBild {
public:
    TFokusparaBild();
    ~TFokusparaBild();
    TFokusparaBild(const TFokusparaBild&) = delete;
    TFokusparaBild& operator=(const TFokusparaBild&) = delete;

    void CreateBitmaps();
    void ClearBitmaps();
    void DeleteBitmaps();

    // Work bitmaps 0 .. 11. 0: the bordered, gamma-mapped source copy of the 16-bit gamma
    // variants of the weight operations (and of sources too small for their border).
    std::array<std::unique_ptr<TIEBitmap>, 12> Bilder;

    int Breite = 0;  // columns the events process
    int yMax = 0;    // last row of the loop
    // Parameters of the detail-map operations.
    int Teiler = 1;
    int Schwelle = 0;
    float FaktorU = 0.0f, FaktorA = 0.0f;
    float Faktor1 = 0.0f, Faktor2 = 0.0f;
    int Knick = 0;                     // knee of the weight curve: 1000 (16 bit), 40 (8 bit)
    std::vector<float> Gewichtskurve;  // weight curve of the last weight operation
    std::vector<int> Gamma16;  // 65537 entries: 65535 * (v / 65536)^0.82 rounded (in double)
    // The object's own pool: created with 12 .. 24 workers; owners may change its limits.
    std::unique_ptr<TThreadPool> Pool;

    int BFGewichte33to32fa(const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g, TIEBitmap& b,
                           TIEBitmap& w, float slope, int n);
    int BFGewichte55to32fa(const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g, TIEBitmap& b,
                           TIEBitmap& w, float slope, int n);
    int BFGewichteQ55to32fa(const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g, TIEBitmap& b,
                            TIEBitmap& w, float slope, int n);
    int BFGewichte55to32fb(const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g, TIEBitmap& b,
                           TIEBitmap& w, TIEBitmap& maxPlane, float slope, int n);
    int BFGetBitmapfromGewicht(TIEBitmap& out, const TIEBitmap& r, const TIEBitmap& g,
                               const TIEBitmap& b, const TIEBitmap& w);

    // The weight operations by kind: A33 = BFGewichte33to32fa, A55 = 55to32fa, Q55 =
    // Q55to32fa, B55 = 55to32fb (maxPlane required, else ERR_DIMENSIONENDIFFERENT).
    enum class Art { A33, A55, B55, Q55 };
    // The weight operation of art, then BFGetBitmapfromGewicht(out, r, g, b, w), with the
    // same results; for out of src's size in ie24RGB or ie48RGB both run in one pass over the
    // rows, so that each plane row is read while it is in the cache. A refused weight
    // operation leaves out unchanged.
    int GewichteUndMittel(Art art, const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g, TIEBitmap& b,
                          TIEBitmap& w, TIEBitmap* maxPlane, float slope, TIEBitmap& out);

    // Detail maps (48U, see focus/Detailkarten.h), row-parallel. Inputs not in ie48RGB are
    // converted into copies in work bitmaps 0 (A, U1 or U) and 1 (B); a result (U, U2 or the
    // image) in another format than ie48RGB (24A: ie24RGB) is converted in work bitmap 3 and
    // handed back, so it leaves in that format. Rows 0 .. H - 1 of the first input (A, U1 or
    // U), stride H / 15.
    // A second input smaller than the first gives ERR_DIMENSIONENDIFFERENT, nothing changed.
    //   BFgetAA48U   U = clamp(u + d / Teiler) where |d| > Schwelle, d = a - b
    //   BFget48U     U = new map of A's size, then as BFgetAA48U
    //   BFAdd48U(U1, U2)           U2 = clamp(u1 + u2 - 0x7FFF)                    (EventA)
    //   BFAdd48U(U1, U2, x)        U2 = clamp(T(float(u2) + (u1 - 0x7FFF) x))       (EventB)
    //   BFAdd48U(U1, U2, x, y)     U2 = clamp(0x7FFF + T((u1 - 0x7FFF) x + (u2 - 0x7FFF) y))
    //   BFAdd48U48A / 24A(U, A, c, d)  a = clamp(T((u - 0x7FFF) c) + T(a d))
    // Factors are max(f, 0); products as in focus/DetailZeilen.h. All return 0 or an error.
    int BFgetAA48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr);
    int BFget48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr);
    int BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2);
    int BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2, float x);
    int BFAdd48U(const TIEBitmap& U1, TIEBitmap& U2, float x, float y);
    int BFAdd48U48A(const TIEBitmap& U, TIEBitmap& A, float c, float d);
    int BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A, float c, float d);

    // Per-row events; sender is not read.
    void BFgetAA48UEvent(void* sender, int row);
    void BFget48UEvent(void* sender, int row);
    void BFAdd48UEventA(void* sender, int row);
    void BFAdd48UEventB(void* sender, int row);
    void BFAdd48UEventC(void* sender, int row);
    void BFAdd48U48AEvent(void* sender, int row);
    void BFAdd48U24AEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BFGewichte33to32faEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BFGewichte55to32faEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BFGewichte55to32fbEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BFGewichteQ55to32faEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BFGetBitmapFromGewichtEvent(void* sender, int row);

private:
    // With mittel (of src's size, ie24RGB or ie48RGB), each row's weighted mean follows its
    // weights.
    int Gewichte(Art art, const TIEBitmap& src, TIEBitmap& r, TIEBitmap& g, TIEBitmap& b,
                 TIEBitmap& w, TIEBitmap* maxPlane, float slope, TIEBitmap* mittel = nullptr);
    void KurveBauen(TIEPixelFormat format, float slope);
    // Copies the source into work bitmap 0 with a mirror border of `rand` pixels, through
    // Gamma16 when asked.
    void QuelleVorbereiten(const TIEBitmap& src, int rand, int spiegelRand, bool gamma, int stride);
    template <TIEPixelFormat F, Art A>
    void GewichtZeile(int row);
    // The body of GewichtZeile: flat lanes over row pointers, which GewichtZeile runs compiled
    // for AVX2 where the processor has it (MitAvx2).
    template <TIEPixelFormat F, Art A>
    void GewichtZeileLanes(int row);
    // Copies `quelle` into work bitmap `i` in the format f (its memory reused).
    void Arbeitskopie(int i, const TIEBitmap& quelle, TIEPixelFormat f);
    // The bitmap an event reads: quelle itself when it is ie48RGB, else its ie48RGB copy in
    // work bitmap i.
    const TIEBitmap* Lesen48(int i, const TIEBitmap& quelle);
    // The bitmap an event writes: ergebnis itself when it has the format f, else its copy in
    // work bitmap 3 converted to f.
    TIEBitmap* Schreiben(TIEBitmap& ergebnis, TIEPixelFormat f);
    // Runs the event over rows 0 .. yMax with stride (yMax + 1) / 15; a result written in work
    // bitmap 3 then goes to ergebnis.
    void DetailLauf(void (TFokusparaBild::*ev)(void*, int), TIEBitmap& ergebnis);
    // Frame of the operations that add a detail map U into Z: false when Z is smaller than U;
    // else U is read as ie48RGB, Z written in the format f, over U's width and rows.
    bool AddRahmen(const TIEBitmap& U, TIEBitmap& Z, TIEPixelFormat f);
    // The bitmaps of the running detail operation.
    const TIEBitmap* lese0_ = nullptr;
    const TIEBitmap* lese1_ = nullptr;
    TIEBitmap* ziel_ = nullptr;

    // Planes of the running operation (the caller's bitmaps).
    std::array<TIEBitmap*, 5> ebenen_{};
    std::array<const TIEBitmap*, 4> quellEbenen_{};
    const TIEBitmap* quelle_ = nullptr;
    bool direkt_ = false;  // the weight rows read quelle_ itself, not the bordered copy
    TIEBitmap* ausgabe_ = nullptr;

    // The curve of the last (format, slope) it was built for.
    std::vector<float> kurveCache_;
    TIEPixelFormat kurveFormat_ = ienull;
    float kurveSlope_ = 0.0f;
};

// The program-wide instance, created during static initialisation and never freed.
extern TFokusparaBild* FpBild0;
