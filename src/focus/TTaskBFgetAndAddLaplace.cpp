#include "focus/TTaskBFgetAndAddLaplace.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "focus/DetailZeilen.h"
#include "focus/Detailkarten.h"
#include "focus/Stufenzeiten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TparaBild.h"
#include "foundation/MitAvx2.h"
#include "imaging/align/Strecken.h"
#include "imaging/bitmap/Skalierung.h"
#include "imaging/filter/FilterGauss.h"

// The row loops below only vectorise with the full cost model; they are element-wise, so the
// bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

namespace {

// accumulator += weight x (detail enlarged to W x H), row by row, without storing the
// enlargement: the parallel form is TFokusparaBild::BFAdd48U's, the serial one the library
// BFAdd48U's (the form names the rounding; the rows run on the pool either way). False
// (nothing done) where the enlargement cannot be streamed; the caller then enlarges and adds
// the usual way.
// With `anfang` (an ie48RGB image of W x H), each accumulator row first becomes its row.
bool VergroessertAddieren(const TIEBitmap& detail, TIEBitmap& accumulator, int W, int H,
                          float weight, bool parallelForm, TThreadPool* pool,
                          const TIEBitmap* anfang) {
    using namespace detail48;
    if (detail.PixelFormat() != ie48RGB || accumulator.PixelFormat() != ie48RGB ||
        accumulator.Width() != W || accumulator.Height() != H)
        return false;
    const float f = Faktor(weight);
    const int n = 3 * W;
    const auto ziel = [&](int y) {
        uint16_t* z = accumulator.Row<uint16_t>(y);
        if (anfang) std::copy_n(anfang->Row<uint16_t>(y), n, z);
        return z;
    };
    if (parallelForm)
        return BitmapMagniBilinZeilen16Par(
            detail, W, H,
            [&](int y, const uint16_t* zeile) {
                MitAvx2([&] {
                    GewichteteSummeZeile<Summe::ParallelX>(zeile, ziel(y), n, f, 0.0f);
                });
            },
            pool);
    if (weight == 1.0f)
        return BitmapMagniBilinZeilen16Par(
            detail, W, H,
            [&](int y, const uint16_t* zeile) {
                MitAvx2([&] { SummeZeile(zeile, ziel(y), n); });
            },
            pool);
    return BitmapMagniBilinZeilen16Par(
        detail, W, H,
        [&](int y, const uint16_t* zeile) {
            MitAvx2([&] {
                GewichteteSummeZeile<Summe::SeriellX>(zeile, ziel(y), n, f, 0.0f);
            });
        },
        pool);
}

// Level 0 without storing the map: per row, the detail of the image against its blur (as
// TFokusparaBild::BFget48U makes it), then accumulator += weight x detail (as its
// BFAdd48U(U1, U2, x) adds it). False (nothing done) for sources other than ie48RGB and
// ie24RGB or an accumulator that is not an ie48RGB image of at least the image's size; a blur
// smaller than the image adds nothing and returns true.
bool DetailAddieren(const TIEBitmap& bild, const TIEBitmap& unscharf, TIEBitmap& accumulator,
                    float threshold, float weight, TThreadPool* pool) {
    using namespace detail48;
    const auto lesbar = [](const TIEBitmap& b) {
        return b.PixelFormat() == ie48RGB || b.PixelFormat() == ie24RGB;
    };
    const int w = bild.Width(), h = bild.Height();
    if (!lesbar(bild) || !lesbar(unscharf) || accumulator.PixelFormat() != ie48RGB ||
        accumulator.Width() < w || accumulator.Height() < h)
        return false;
    if (unscharf.Width() < w || unscharf.Height() < h) return true;  // no map, nothing added
    const int teiler = bild.PixelFormat() == ie48RGB ? 1 : 255;
    const int schwelle = SchwelleAus(threshold);
    const float f = Faktor(weight);
    TParallel::For(
        h / 15, 0, h - 1,
        [&](int y) {
            thread_local std::vector<uint16_t> pa, pb, karte;
            karte.resize(static_cast<size_t>(3 * w));
            MitAvx2([&] {
                std::fill(karte.begin(), karte.end(), static_cast<uint16_t>(kNull));
                ErzeugenZeile(Zeile48(bild, y, w, pa), Zeile48(unscharf, y, w, pb), karte.data(),
                              3 * w, schwelle, teiler);
                GewichteteSummeZeile<Summe::ParallelX>(karte.data(),
                                                       accumulator.Row<uint16_t>(y), 3 * w, f,
                                                       0.0f);
            });
        },
        pool);
    return true;
}

int64_t JetztMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The row of the level table.
struct Stufe {
    bool parallelSchritt = false;  // one row-parallel blur + halving in place
    int serielleSchritte = 0;      // serial blur + halving steps after it
    int kern = 7;                  // level blur kernel
    bool parallelUnschaerfe = true;
    bool parallelDetail = true;
};

Stufe StufeFuer(int level, int kernLevel1) {
    switch (level) {
        case 1:
            return {false, 0, kernLevel1, true, true};
        case 2:
            return {true, 0, 7, false, true};
        case 3:
            return {true, 1, 7, false, false};
        case 4:
        case 5:
        case 6:
            return {true, level - 2, 5, false, false};
        default:
            return {false, 0, 7, true, true};
    }
}

}  // namespace

TTaskBFgetAndAddLaplace::TTaskBFgetAndAddLaplace(bool eigeneUnschaerfe, int kernLevel1)
    : pBild(std::make_unique<TparaBild>()),
      fpBild(std::make_unique<TFokusparaBild>()),
      reduced(eigene_.Basis()),
      eigeneUnschaerfe_(eigeneUnschaerfe),
      kernLevel1_(kernLevel1) {}

TTaskBFgetAndAddLaplace::~TTaskBFgetAndAddLaplace() = default;

void TTaskBFgetAndAddLaplace::Invoke() {
    static const char* const kStufen[] = {"band 0", "band 1", "band 2", "band 3",
                                          "band 4", "band 5", "band 6"};
    const stufenzeiten::Messung messung(level >= 0 && level <= 6 ? kStufen[level] : "band other");
    const int64_t start = JetztMs();
    startTick = static_cast<uint32_t>(start);
    const TIEBitmap& bild = imageRef_ ? *imageRef_ : image;
    const int W = bild.Width(), H = bild.Height();
    const bool eigene = eigeneUnschaerfe_ && !blurredRef_;
    if (eigene && level == 0) pBild->BitmapParFilterGaussFlo(bild, blurred, 5, 1.0f);
    const TIEBitmap& unscharf = blurredRef_ ? *blurredRef_ : blurred;
    if (level == 0) {
        if (anfangRef_) accumulator.Assign(*anfangRef_);
        // A map that could not be made is not added.
        if (!DetailAddieren(bild, unscharf, accumulator, threshold, weight, fpBild->Pool.get()) &&
            fpBild->BFget48U(bild, unscharf, detail, threshold) == 0)
            fpBild->BFAdd48U(detail, accumulator, weight);
        msInvoke = JetztMs() - start;
        return;
    }
    const Stufe s = StufeFuer(level, kernLevel1_);
    // A sum to start from is copied row by row as the rows are added where it can be (it
    // must then be the accumulator's size), else at once before anything else is added.
    const TIEBitmap* anfang = anfangRef_.get();
    if (anfang && !(anfang->PixelFormat() == ie48RGB && anfang->Width() == W &&
                    anfang->Height() == H)) {
        accumulator.Assign(*anfang);
        anfang = nullptr;
    }
    if (anfang && !(accumulator.PixelFormat() == ie48RGB && accumulator.Width() == W &&
                    accumulator.Height() == H))
        accumulator.Allocate(W, H, ie48RGB);
    const auto angefangen = [&] {
        if (anfang) accumulator.Assign(*anfang);
        anfang = nullptr;
    };
    // The own blur is only ever halved: both in one pass, without storing the blur.
    BandPyramide* pyramide = pyramide_.get();
    if (!pyramide) {
        eigene_.Beginnen(eigene ? bild : unscharf, eigene ? 1.1f : 0.0f);
        pyramide = &eigene_;
    }
    const int schritte = (s.parallelSchritt ? 1 : 0) + s.serielleSchritte;
    const TIEBitmap& stufenBild = pyramide->Stufe(schritte, *pBild);
    if (!stufenBild.IsEmpty()) {
        if (s.parallelUnschaerfe)
            pBild->BitmapParFilterGaussFlo(stufenBild, levelBlur, s.kern, 1.0f);
        else
            BitmapFilterGaussFlo(stufenBild, levelBlur, s.kern, 1.0f);
        // Streamed, the enlargement's rows took the start sum's with them.
        if (s.parallelDetail) {
            if (fpBild->BFget48U(stufenBild, levelBlur, detail, threshold) == 0) {
                if (VergroessertAddieren(detail, accumulator, W, H, weight, true,
                                         pBild->Pool.get(), anfang)) {
                    anfang = nullptr;
                } else {
                    angefangen();
                    BitmapMagniBilinS(detail, W, H);
                    fpBild->BFAdd48U(detail, accumulator, weight);
                }
            }
        } else if (BFget48U(stufenBild, levelBlur, detail, threshold) == 0) {
            if (VergroessertAddieren(detail, accumulator, W, H, weight, false, pBild->Pool.get(),
                                     anfang)) {
                anfang = nullptr;
            } else {
                angefangen();
                BitmapMagniBilinS(detail, W, H);
                BFAdd48U(detail, accumulator, weight);
            }
        }
    }
    angefangen();  // nothing added: the sum as it was
    msInvoke = JetztMs() - start;
}

void TTaskBFgetAndAddLaplace::ParsSetzen(const TIEBitmap& image_, TIEBitmap& accumulator_,
                                         int level_, float weight_, float threshold_) {
    // Read in place.
    imageRef_ = NichtBesessen(image_);
    blurredRef_.reset();
    pyramide_.reset();
    anfangRef_.reset();
    image.Clear();
    std::swap(accumulator, accumulator_);
    level = level_;
    weight = weight_;
    threshold = threshold_;
}

void TTaskBFgetAndAddLaplace::ParsTeilen(std::shared_ptr<const TIEBitmap> image_,
                                         std::shared_ptr<const TIEBitmap> blurred_,
                                         TIEBitmap& accumulator_, int level_, float weight_,
                                         float threshold_,
                                         std::shared_ptr<BandPyramide> pyramide) {
    imageRef_ = std::move(image_);
    blurredRef_ = std::move(blurred_);
    pyramide_ = std::move(pyramide);
    anfangRef_.reset();
    std::swap(accumulator, accumulator_);
    level = level_;
    weight = weight_;
    threshold = threshold_;
}

void TTaskBFgetAndAddLaplace::ParsTeilenAusSumme(std::shared_ptr<const TIEBitmap> image_,
                                                 std::shared_ptr<const TIEBitmap> blurred_,
                                                 std::shared_ptr<const TIEBitmap> summe,
                                                 int level_, float weight_, float threshold_,
                                                 std::shared_ptr<BandPyramide> pyramide) {
    imageRef_ = std::move(image_);
    blurredRef_ = std::move(blurred_);
    pyramide_ = std::move(pyramide);
    anfangRef_ = std::move(summe);
    level = level_;
    weight = weight_;
    threshold = threshold_;
}

TTaskBFgetAndAddLaplace3::TTaskBFgetAndAddLaplace3() : TTaskBFgetAndAddLaplace(true, 5) {}

void TTaskBFgetAndAddLaplace3::SetPars(const TIEBitmap& image_, const TIEBitmap& accumulator_,
                                       int level_, float weight_, float threshold_) {
    const int64_t start = JetztMs();
    imageRef_.reset();
    blurredRef_.reset();
    pyramide_.reset();
    anfangRef_.reset();
    image.Assign(image_);
    accumulator.Assign(accumulator_);
    level = level_;
    weight = weight_;
    threshold = threshold_;
    msSetPars = JetztMs() - start;
}

TTaskBFgetAndAddLaplace2::TTaskBFgetAndAddLaplace2() : TTaskBFgetAndAddLaplace(false, 7) {}

void TTaskBFgetAndAddLaplace2::SetPars(const TIEBitmap& image_, const TIEBitmap& blurred_,
                                       const TIEBitmap& accumulator_, int level_, float weight_,
                                       float threshold_) {
    const int64_t start = JetztMs();
    imageRef_.reset();
    blurredRef_.reset();
    pyramide_.reset();
    anfangRef_.reset();
    image.Assign(image_);
    blurred.Assign(blurred_);
    accumulator.Assign(accumulator_);
    level = level_;
    weight = weight_;
    threshold = threshold_;
    msSetPars = JetztMs() - start;
}
