#pragma once
// Row-parallel image operations.
//
// TparaBild runs every operation the same way: it copies its inputs into work bitmaps it
// owns, stores its parameters in its fields and runs one per-row event for every row of the
// work area on its own pool (TParallel::For); the call returns when every row is done.
//
// One object runs one operation at a time: its fields and work bitmaps are shared between an
// operation and its events. Code that filters in parallel gives each task its own object.
//
// Neighbourhood filters (box means, kernel passes, Gaussian blur):
//   - dst first becomes a copy of src, so every early return leaves a copy.
//   - Kernels shorter than 3 (box length n < 3) give that copy.
//   - Region (x0, y0, x1, y1) in source coordinates: x0, y0 below 0 become 0; x1 >= W
//     becomes W - 1, y1 >= H becomes H - 1; x1 (y1) = 0 means through the last column
//     (row), a non-zero x1 (y1) is exclusive. x1 <= x0 with x1 > 0 (likewise y) filters
//     nothing. Samples outside the region keep their source values.
//   - The source is read through a mirror border (mirror about the edge pixel, the edge not
//     repeated; folded back again where the image is narrower than the kernel reaches);
//     tap j of an n-tap kernel weights offset j - n / 2.
//   - Rows run in runs of (bordered end row) / 8 rows.
//   - Integer results: box means floor the int sum / n; float kernels floor(sum / divisor);
//     int kernels truncate float(int sum) / divisor toward zero. ie32f keeps the quotient.
//     The divisor is the kernel sum (float, in kernel order), 1.0 when that sum is 0.
//     No clamping.
//   - Formats ie48RGB, ie24RGB, ie16g, ie8g, ie32f; any other format gives the copy.
//
// Events: one member template per operation, instantiated per format. The event of an
// operation for a format is the template at that format: MittelwertXEvent<ie48RGB> is
// MittelwertXEvent48, LinfloatYEvent<ie32f> is LinfloatYEvent_f, BitmapEin04Event<ie8g> is
// BitmapEin04Event08, and so on.
#include <array>
#include <memory>
#include <vector>

#include "foundation/TThreadPool.h"
#include "imaging/bitmap/TIEBitmap.h"

class TparaBild {
public:
    TparaBild();
    ~TparaBild();
    TparaBild(const TparaBild&) = delete;
    TparaBild& operator=(const TparaBild&) = delete;

    void CreateBitmaps();
    void DeleteBitmaps();

    // Work bitmaps 0 .. 11, kept between operations so that repeated calls reuse their
    // memory. 0: a copy of the source when the caller passes one bitmap as source and
    // destination, or the reduced or converted source of the 3 x 3 measures; 1: the
    // intermediate image of the two-pass filters (not of the blur); 9: the reduced map of
    // the 3 x 3 measures and the V map of BitmapParStreuKontrast2B. The events write the
    // caller's destination directly.
    std::array<std::unique_ptr<TIEBitmap>, 12> Bilder;

    std::vector<float> FilterF;
    std::vector<int> FilterI;
    int KontrastMin = 0;
    float KontrastMinF = 0.0f;
    float KontrastFaktor = 1.0f;
    // Work area in the coordinates of work bitmap 0: columns xStart .. xEnde - 1, rows
    // yStart .. yEnde - 1. The reductions use xEnde as their output width.
    int xStart = 0, yStart = 0, xEnde = 0, yEnde = 0;
    int FilterLaenge = 0;
    int FilterHalbe = 0;
    float FilterSumme = 1.0f;
    float ZFaktor = 0.0f;
    float ZFaktorNenner = 1.0f;
    int Fenster = 0;
    int Schwelle = 0;
    // The object's own pool: created with 12 .. 24 workers; owners may change its limits.
    std::unique_ptr<TThreadPool> Pool;

    // Box means (X: along the rows, Y: along the columns; both: X then Y).
    void BitmapParFilterMittelwertX(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                    int y1, int n);
    void BitmapParFilterMittelwertX(const TIEBitmap& src, TIEBitmap& dst, int n);
    void BitmapParFilterMittelwertY(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                    int y1, int n);
    void BitmapParFilterMittelwertY(const TIEBitmap& src, TIEBitmap& dst, int n);
    void BitmapParFilterMittelwert(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                   int y1, int n);
    void BitmapParFilterMittelwert(const TIEBitmap& src, TIEBitmap& dst, int n);
    // In place; n < 3 leaves the bitmap untouched.
    void BitmapParFilterMittelwertS(TIEBitmap& bmp, int x0, int y0, int x1, int y1, int n);
    void BitmapParFilterMittelwertS(TIEBitmap& bmp, int n);

    // Float-kernel correlation (XY: Y pass, then X pass).
    void BitmapParFilterXLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                  int y1, const std::vector<float>& kernel);
    void BitmapParFilterYLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                  int y1, const std::vector<float>& kernel);
    void BitmapParFilterXYLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                   int y1, const std::vector<float>& kernel);
    void BitmapParFilterXYLinFloat(const TIEBitmap& src, TIEBitmap& dst,
                                   const std::vector<float>& kernel);
    void BitmapParFilterXYLinFloatS(TIEBitmap& bmp, int x0, int y0, int x1, int y1,
                                    const std::vector<float>& kernel);
    void BitmapParFilterXYLinFloatS(TIEBitmap& bmp, const std::vector<float>& kernel);

    // Integer-kernel correlation (XY: Y pass, then X pass).
    void BitmapParFilterXLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                int y1, const std::vector<int>& kernel);
    void BitmapParFilterYLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                int y1, const std::vector<int>& kernel);
    void BitmapParFilterXYLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                 int y1, const std::vector<int>& kernel);
    void BitmapParFilterXYLinInt(const TIEBitmap& src, TIEBitmap& dst,
                                 const std::vector<int>& kernel);
    void BitmapParFilterXYLinIntS(TIEBitmap& bmp, int x0, int y0, int x1, int y1,
                                  const std::vector<int>& kernel);
    void BitmapParFilterXYLinIntS(TIEBitmap& bmp, const std::vector<int>& kernel);

    // Gaussian blur of length n (n + 1 when even) and width x (1.0 by default; <= 0 means
    // 1.0): the getGauss1_float kernel, Y pass then X pass over the whole image, the Y pass's
    // samples rounded as an intermediate image of src's format would hold them (the two passes
    // run per output row, without that image). n <= 2 gives a copy; the in-place twins then
    // leave the bitmap untouched.
    void BitmapParFilterGaussFlo(const TIEBitmap& src, TIEBitmap& dst, int n);
    void BitmapParFilterGaussFlo(const TIEBitmap& src, TIEBitmap& dst, int n, float x);
    void BitmapParFilterGaussFloS(TIEBitmap& bmp, int n);
    void BitmapParFilterGaussFloS(TIEBitmap& bmp, int n, float x);
    // BitmapParEin04tel of BitmapParFilterGaussFlo(src, n, x), the same samples, without
    // storing the blurred image (ie48RGB, ie24RGB, ie16g, ie8g; other formats, and src and dst
    // one bitmap, take the two steps through work bitmap 1).
    void BitmapParFilterGaussFloEin04tel(const TIEBitmap& src, TIEBitmap& dst, int n, float x);

    // Full-range stretch of the global minimum .. maximum over all channels: integer formats
    // floor((v - min) * M / (max - min)), ie32f (v - min) / (max - min) with min <= 1 and
    // max >= 0; an image with one value everywhere becomes 0. Runs on the default pool.
    // Other formats: dst gets the source's size and format, zero samples.
    void BitmapParContrast(const TIEBitmap& src, TIEBitmap& dst);
    void BitmapParContrastS(TIEBitmap& bmp);

    // Halving: (W / 2) x (H / 2), each sample the 2 x 2 block sum >> 2 (ie48RGB, ie24RGB,
    // ie16g, ie8g; other formats give the zero half-size bitmap). The last odd column and
    // row are not used.
    void BitmapParEin04tel(const TIEBitmap& src, TIEBitmap& dst);
    void BitmapParEin04telS(TIEBitmap& bmp);
    // Quartering: (W / 4) x (H / 4), each sample the 4 x 4 block sum >> 4 (ie24RGB, ie16g,
    // ie8g; ie48RGB and other formats give the zero quarter-size bitmap).
    void BitmapParEin16tel(const TIEBitmap& src, TIEBitmap& dst);
    void BitmapParEin16telS(TIEBitmap& bmp);

    // Pixelwise combinations of two images; dst is the second operand and the result.
    // Heights or widths that differ return -200002, formats that differ -200001 (Mitteln,
    // MittelnEx0), or dst is first converted to src's format (Multi, MittelnZFaktor). Formats
    // ie24RGB, ie16g, ie8g are computed; any other format returns 0 with dst as it is then.
    // Per sample, a from src and d from dst:
    //   Mitteln       d = (d + a) >> 1
    //   MittelnEx0    ie24RGB per pixel: a black src pixel (B + G + R = 0) leaves d, a black
    //                 dst pixel takes the src pixel, else the mean as above. Grey: d = 0 stays
    //                 0, a = 0 gives 0, else the mean.
    //   Multi         0 where d or a is 0, else trunc(sqrtf(d * a)): 100, 200 give 141
    //   MittelnZFaktor  d = trunc((d z + a) / (z + 1)) in single precision; z < 0 counts as 0
    int BitmapsParMitteln(const TIEBitmap& src, TIEBitmap& dst);
    int BitmapsParMittelnEx0(const TIEBitmap& src, TIEBitmap& dst);
    int BitmapsParMulti(const TIEBitmap& src, TIEBitmap& dst);
    int BitmapsParMittelnZFaktor(const TIEBitmap& src, TIEBitmap& dst, float z);

    // Running mask-weighted mean of two ie24RGB images with ie16g masks, on the default pool.
    // Errors, checked in this order before anything changes: maskSrc not ie16g -300002,
    // maskDst not ie16g -300003, src not ie24RGB -200014, dst not ie24RGB -200015, sizes of
    // src and dst differ -200002, a mask of another size than the images -300004.
    // Per pixel, s and m the masks, h = |s - m|, per channel a (src) and d (dst):
    //   s = m   d = (d + a) >> 1
    //   s > m   d = trunc((a wa + d wd) / (wa + wd)), wa = h s^2, wd = m^2; then m = s
    //   s < m   the same with wa = s^2, wd = h m^2; then m = min(65535, m * 103 / 100)
    // (weights formed in double, then single precision).
    int BitmapsParMittelnMaskeB14(const TIEBitmap& src, TIEBitmap& dst, const TIEBitmap& maskSrc,
                                  TIEBitmap& maskDst);

    // The 3 x 3 measures read beyond the edges through the mirror (edge not repeated, folded
    // back again on sides shorter than 3 pixels); no border is built.
    //
    // 3 x 3 sharpness measure: S = sum over the 8 neighbours (mirrored at the edges) and the
    // channels of (c - n)^2 on the 16-bit scale (8-bit samples count as v * 257). ie48RGB and
    // ie24RGB are measured as ie48RGB with P = 8 S / fenster, ie16g and ie8g as ie16g with
    // P = 2 S / fenster; other formats are converted to ie16g first. m = sqrt(P) when P > 2,
    // else 1.2; the ie16g map of src's size holds trunc(m) - Schwelle, limited to 0 .. 65535,
    // Schwelle = 2 * rel2abs on the 16-bit scale of min(x, 1). fenster < 1 counts as 1.
    // b > 1 measures a (W / b) x (H / b) reduction by the Linear filter (every source pixel
    // counts; b at most the smaller side) and enlarges the map bilinearly.
    void BitmapParMSE33(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x, int b);
    void BitmapParMSE33(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x);
    void BitmapParMSE33S(TIEBitmap& bmp, int fenster, float x, int b);
    void BitmapParMSE33S(TIEBitmap& bmp, int fenster, float x);
    // The same on ie48RGB (grey counts in all three channels, other formats are converted to
    // ie48RGB), P = 8 S / fenster, into an ie32f map of (m - Schwelle) / 65535 limited to 0 .. 1.
    void BitmapParMSE33_f(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x, int b);
    void BitmapParMSE33_f(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x);
    void BitmapParMSE33_fS(TIEBitmap& bmp, int fenster, float x, int b);
    void BitmapParMSE33_fS(TIEBitmap& bmp, int fenster, float x);

    // Scatter contrasts into an ie16g map of src's size: S = sum over the 8 neighbours
    // (mirrored at the edges) and the channels of |c - n|; Schwelle = rel2abs(src, min(x, 1));
    // fenster < 1 counts as 1; integer division truncates toward zero; V limited to 0 .. 65535.
    //   2A  ie24RGB (S - Schwelle) * 85 / fenster, ie16g 3 (S - 255 Schwelle) / fenster,
    //       ie8g (S - Schwelle) * 255 / fenster; V at its own pixel.
    //   2B  ie24RGB (S - Schwelle) * 85 / fenster, ie16g and ie8g (S - Schwelle) / fenster;
    //       the map holds the largest V of the 3 x 3 neighbourhood, V computed one pixel
    //       beyond the edges too.
    // Other formats give the zero map. The in-place twins limit x to at most 1 as well.
    void BitmapParStreuKontrast2A(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x);
    void BitmapParStreuKontrast2AS(TIEBitmap& bmp, int fenster, float x);
    void BitmapParStreuKontrast2B(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x);
    void BitmapParStreuKontrast2BS(TIEBitmap& bmp, int fenster, float x);

    // |src - Gaussian blur of src| per sample (BitmapParFilterGaussFlo, then BitmapsDiff_Abs);
    // without x the default width.
    void BitmapParGaussKontrast_Abs(const TIEBitmap& src, TIEBitmap& dst, int n, float x);
    void BitmapParGaussKontrast_Abs(const TIEBitmap& src, TIEBitmap& dst, int n);
    void BitmapParGaussKontrast_AbsS(TIEBitmap& bmp, int n, float x);
    void BitmapParGaussKontrast_AbsS(TIEBitmap& bmp, int n);

    // Per-row events; sender is not read. Rows are in the coordinates of work bitmap 0.
    template <TIEPixelFormat F>
    void MittelwertXEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void MittelwertYEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void LinfloatXEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void LinfloatYEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void LinintXEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void LinintYEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapContrastEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapEin04Event(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapEin16Event(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapsMittelnEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapsMittelnEx0Event(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapsMultiEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapsMittelnZFaktorEvent(void* sender, int row);
    void BitmapsMittelnMaskeB14Event24(void* sender, int row);
    // The measures read ie24RGB and ie8g directly, as the 16-bit formats they convert to.
    template <TIEPixelFormat F>
    void BitmapMSE33Event(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapMSE33_fEvent(void* sender, int row);
    template <TIEPixelFormat F>
    void BitmapStreuKontrast2AEvent(void* sender, int row);
    // Row r of the V map (image row r - 1); then the 3 x 3 maximum of the map per output row.
    template <TIEPixelFormat F>
    void BitmapStreuKontrast2BEvent(void* sender, int row);
    void BitmapStreuKontrast2BMaxEvent(void* sender, int row);

private:
    enum class Art { Box, Float, Int };
    // One pass of a neighbourhood filter.
    void Durchgang(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1, Art art,
                   bool vertikal);
    // One kernel pass: stores the kernel, its length and divisor, then runs Durchgang.
    template <class K>
    void KernDurchgang(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                       const std::vector<K>& kernel, bool vertikal);
    // Shared body of the pass events.
    template <TIEPixelFormat F, Art A, bool V>
    void PassZeile(int row);
    // The Gaussian blur with a kernel of 3 or more taps over the whole image, both passes per
    // output row (TparaBildGauss.cpp).
    void GaussFusioniert(const TIEBitmap& src, TIEBitmap& dst, const std::vector<float>& kernel);
    // Shared body of the reductions (block size 2 or 4).
    void Reduktion(const TIEBitmap& src, TIEBitmap& dst, int faktor);
    // Shared frame and per-pixel loop of the two-image operations.
    enum class Zwei { Mitteln, Ex0, Multi, ZFaktor };
    int ZweiBilder(const TIEBitmap& src, TIEBitmap& dst, Zwei art);
    template <TIEPixelFormat F, class Op>
    void ZweiZeile(int row, Op&& op);
    // Shared frame and per-pixel loop of the 3 x 3 measures.
    void MSE33(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x, int b, bool alsFloat);
    void StreuKontrast(const TIEBitmap& src, TIEBitmap& dst, int fenster, float x, bool spreizen);

    // The bitmap the filter and reduction events write (the caller's destination) and the one
    // the reduction events read.
    TIEBitmap* Ziel_ = nullptr;
    const TIEBitmap* Quelle_ = nullptr;
    // The masks of the masked mean.
    const TIEBitmap* MaskeQuelle_ = nullptr;
    TIEBitmap* MaskeZiel_ = nullptr;
};

// The program-wide instance, created during static initialisation and never freed. GUI
// thread only.
extern TparaBild* pBild0;
