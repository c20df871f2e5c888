/*
 * Row-parallel image filters held on one object: separable box and kernel filters, a contrast
 * stretch, and halving or quartering. Each entry point first stores its pass state in members: the
 * filter length, the kernel and its sum, the bordered row and column bounds, and the source and
 * destination pointers. It then runs a per-row event for each row through TParallel::For and
 * clears the pointers afterwards. Two-pass filters write their first pass into the scratch bitmap
 * Bilder[1], and an in-place call reads its source from a copy in Bilder[0]. Row sums go into
 * per-thread buffers that later rows reuse.
 */
#include "focus/TparaBild.h"

// The shared constants of this unit are built before pBild0 below.
#include "foundation/Konstanten.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "focus/TparaBildHilfe.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterPass.h"
#include "imaging/point/BildStatistik.h"

// The row loops below only vectorise with the full cost model. They are exact integer sums and
// element-wise float operations (no reassociation, no contraction), so the bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

// Created during static initialisation (a plain global), never freed.
TparaBild* pBild0 = new TparaBild();

using parabild_detail::Bereitstellen;

namespace {

// floor(q) and trunc(q) as int; values beyond the int range saturate.
inline int BodenInt(float q) {
    // Clamping keeps the float-to-int conversion inside int's range. The cast truncates toward
    // zero, so one is taken off where that rounded up: -1.5 gives t = -1, q < t, result -2; 1.5
    // gives 1.
    q = std::max(-2147483520.0f, std::min(q, 2147483520.0f));
    const int t = static_cast<int>(q);
    return t - static_cast<int>(q < static_cast<float>(t));
}

inline int KappeInt(float q) {
    // Truncates toward zero, unlike BodenInt: -1.5 gives -1. It turns the integer-kernel result
    // into a sample, and that result may be negative.
    q = std::max(-2147483520.0f, std::min(q, 2147483520.0f));
    return static_cast<int>(q);
}

// Row buffers of the calling worker (two per sum type), reused by every later row it handles.
template <class Acc, int Nr>
Acc* Puffer(size_t n) {
    // Nr only gives a second, separate buffer of the same type, so PassZeile's sums and its
    // widened source row never overlap. The vector only grows; its pointer stays good until the
    // same thread asks the same buffer for more.
    thread_local std::vector<Acc> puffer;
    if (puffer.size() < n) puffer.resize(n);
    return puffer.data();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Object

TparaBild::TparaBild() {
    // This pool runs the row events of the filter passes and the reductions; the contrast stretch
    // passes nullptr instead.
    Pool = std::make_unique<TThreadPool>();
    Pool->SetMinWorkerThreads(12);
    Pool->SetMaxWorkerThreads(24);
    CreateBitmaps();
}

TparaBild::~TparaBild() {
    Pool.reset();
    DeleteBitmaps();
    // Swapping with empty vectors releases the kernels' capacity, which clear() would keep.
    std::vector<int>().swap(FilterI);
    std::vector<float>().swap(FilterF);
}

void TparaBild::CreateBitmaps() {
    // Bilder[0] takes the copy of an in-place pass's source and Bilder[1] a two-pass filter's
    // intermediate, so both must exist before any pass runs.
    for (auto& b : Bilder) b = std::make_unique<TIEBitmap>();
}

void TparaBild::DeleteBitmaps() {
    for (auto& b : Bilder)
        if (b) b.reset();
}

// ---------------------------------------------------------------------------------------------
// Neighbourhood filters

template <TIEPixelFormat F, TparaBild::Art A, bool V>
void TparaBild::PassZeile(int row) {
    using T = typename PixelTraits<F>::Sample;
    constexpr int C = PixelTraits<F>::channels;
    // Integer sums wrap like 32-bit ints; ie32f and the float kernel sum in float.
    using Acc = std::conditional_t<F == ie32f || A == Art::Float, float, uint32_t>;

    const int n = FilterLaenge, h = FilterHalbe;
    const TIEBitmap& q = *Quelle_;
    TIEBitmap& ziel = *Ziel_;
    const int W = q.Width(), H = q.Height();
    // Bordered coordinates to image coordinates; border rows and columns are not kept.
    const int y = row - n;
    // row is bordered (image row + n). For a full image with n = 5, Durchgang runs rows 2..H+7, so
    // y runs -3..H+2, and the rows outside the image return here.
    if (y < 0 || y >= H) return;
    // The bordered column bounds become image columns xa..xe-1. A full width (xStart = 2, xEnde =
    // W + 8 for n = 5) gives 0..W-1; a region with x0 = 10 and x1 = 20 gives columns 10..19.
    const int xa = std::max(xStart, n) - n, xe = std::min(xEnde, n + W) - n;
    if (xe <= xa) return;
    const int len = (xe - xa) * C;
    // The buffer is reused across rows, so the sums are zeroed for each row.
    Acc* acc = Puffer<Acc, 0>(static_cast<size_t>(len));
    std::fill(acc, acc + len, Acc(0));

    // Tap j reads the sample at offset j - h, mirrored about the edge (edge not repeated).
    auto addiere = [&](const auto* s, int j) {
        if constexpr (A == Art::Box) {
            for (int i = 0; i < len; ++i) acc[i] += static_cast<Acc>(s[i]);
        } else {
            // Integer weights are cast to uint32_t, so a negative weight wraps. The products still
            // sum to the right value modulo 2^32, which is read back as int32_t at the end.
            const Acc w = A == Art::Float ? static_cast<Acc>(FilterF[static_cast<size_t>(j)])
                                          : static_cast<Acc>(FilterI[static_cast<size_t>(j)]);
            for (int i = 0; i < len; ++i) acc[i] += static_cast<Acc>(s[i]) * w;
        }
    };
    if constexpr (V) {
        for (int j = 0; j < n; ++j)
            addiere(q.Row<T>(filter_detail::Spiegel(y - h + j, H)) + xa * C, j);
    } else {
        // The row's samples from column xa - h to xe - 1 + n - 1 - h, as sums.
        const int lo = xa - h, hi = xe + n - 1 - h;
        // The mirrored source row is widened to the sum type once, over (xe - xa) + n - 1 columns.
        // Each tap j is then a plain shifted read at e + j * C, with no mirrored index per sample.
        Acc* e = Puffer<Acc, 1>(static_cast<size_t>(hi - lo) * C);
        const T* s = q.Row<T>(y);
        for (int x = lo; x < hi; ++x) {
            const T* p = s + filter_detail::Spiegel(x, W) * C;
            for (int c = 0; c < C; ++c) e[(x - lo) * C + c] = static_cast<Acc>(p[c]);
        }
        for (int j = 0; j < n; ++j) addiere(static_cast<const Acc*>(e + j * C), j);
    }

    T* out = ziel.Row<T>(y) + xa * C;
    // ie32f divides without rounding. Box truncates the unsigned quotient: 10, 11 and 13 with n =
    // 3 give 34 / 3 = 11. The float kernel floors. The int kernel reads its sum as signed and
    // truncates toward zero.
    if constexpr (F == ie32f) {
        const float d = A == Art::Box ? static_cast<float>(n) : FilterSumme;
        for (int i = 0; i < len; ++i) out[i] = acc[i] / d;
    } else if constexpr (A == Art::Box) {
        const uint32_t d = static_cast<uint32_t>(n);
        for (int i = 0; i < len; ++i) out[i] = static_cast<T>(acc[i] / d);
    } else if constexpr (A == Art::Float) {
        const float d = FilterSumme;
        for (int i = 0; i < len; ++i) out[i] = static_cast<T>(BodenInt(acc[i] / d));
    } else {
        const float d = FilterSumme;
        for (int i = 0; i < len; ++i)
            out[i] = static_cast<T>(KappeInt(static_cast<float>(static_cast<int32_t>(acc[i])) / d));
    }
}

// Row callbacks for TParallel::For, taking bordered rows as PassZeile expects; the void* is
// unused. X filters along rows, Y along columns.
template <TIEPixelFormat F>
void TparaBild::MittelwertXEvent(void*, int row) {
    PassZeile<F, Art::Box, false>(row);
}
template <TIEPixelFormat F>
void TparaBild::MittelwertYEvent(void*, int row) {
    PassZeile<F, Art::Box, true>(row);
}
template <TIEPixelFormat F>
void TparaBild::LinfloatXEvent(void*, int row) {
    PassZeile<F, Art::Float, false>(row);
}
template <TIEPixelFormat F>
void TparaBild::LinfloatYEvent(void*, int row) {
    PassZeile<F, Art::Float, true>(row);
}
template <TIEPixelFormat F>
void TparaBild::LinintXEvent(void*, int row) {
    PassZeile<F, Art::Int, false>(row);
}
template <TIEPixelFormat F>
void TparaBild::LinintYEvent(void*, int row) {
    PassZeile<F, Art::Int, true>(row);
}

// FilterLaenge (>= 3), FilterHalbe and the kernel fields are set. The events read the source
// through mirrored indices, which is the n-pixel mirror border without building it (and for
// sources no larger than the border, the mirror folded back again), and write the work area
// straight into dst; dst is a copy of src outside the work area.
void TparaBild::Durchgang(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                          Art art, bool vertikal) {
    const int n = FilterLaenge;
    const int W = src.Width(), H = src.Height();
    auto kopie = [&] {
        if (&src != &dst) dst.Assign(src);
    };
    // An empty source gives a copy in dst, or nothing at all when the pass is in place.
    if (W <= 0 || H <= 0) return kopie();
    // The region is clipped to the image. An x1 or y1 of 0 means up to the far edge, as xEnde and
    // yEnde below show.
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 >= W) x1 = W - 1;
    if (y1 >= H) y1 = H - 1;
    // A reversed region gives a plain copy. x1 = 0 is not caught here, because it stands for the
    // far edge.
    if ((x1 <= x0 && x1 > 0) || (y1 <= y0 && y1 > 0)) return kopie();

    std::function<void(int)> event;
    // The lambda only sets an event for a format that DispatchWorkFormat handles, and it reports
    // whether it did. The event names one instantiation per format, kernel type and direction.
    const bool bekannt = DispatchWorkFormat(src.PixelFormat(), [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        switch (art) {
            case Art::Box:
                if (vertikal)
                    event = [this](int r) { MittelwertYEvent<F>(nullptr, r); };
                else
                    event = [this](int r) { MittelwertXEvent<F>(nullptr, r); };
                break;
            case Art::Float:
                if (vertikal)
                    event = [this](int r) { LinfloatYEvent<F>(nullptr, r); };
                else
                    event = [this](int r) { LinfloatXEvent<F>(nullptr, r); };
                break;
            case Art::Int:
                if (vertikal)
                    event = [this](int r) { LinintYEvent<F>(nullptr, r); };
                else
                    event = [this](int r) { LinintXEvent<F>(nullptr, r); };
                break;
        }
    });
    if (!bekannt) return kopie();

    // The events must not read what they write: an aliased source is read from a copy.
    const TIEBitmap* quelle = &src;
    if (&src == &dst) {
        Bilder[0]->Assign(src);
        quelle = Bilder[0].get();
    }
    // Without a region, Bereitstellen only sizes dst and copies nothing. With a region, dst starts
    // as a copy of src, so the samples outside the region stay as they were.
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0)
        Bereitstellen(dst, W, H, src.PixelFormat());  // every sample is written
    else
        kopie();

    // Bounds are in bordered coordinates (image coordinate + n). Without a region, n/2 .. size +
    // 2n - n/2 covers the whole image plus a margin that PassZeile skips.
    xStart = x0 > 0 ? x0 + n : n / 2;
    yStart = y0 > 0 ? y0 + n : n / 2;
    xEnde = x1 != 0 ? x1 + n : W + 2 * n - n / 2;
    yEnde = y1 != 0 ? y1 + n : H + 2 * n - n / 2;

    // The row events find source and destination only through these members, so one object runs
    // one pass at a time. The pointers are cleared once the loop has returned.
    Quelle_ = quelle;
    Ziel_ = &dst;
    TParallel::For(yEnde / 8, yStart, yEnde - 1, event, Pool.get());
    Quelle_ = nullptr;
    Ziel_ = nullptr;
}

namespace {
float KernSumme(const std::vector<float>& k) {
    float s = 0.0f;
    for (float v : k) s += v;
    // A kernel that sums to zero, such as -1, 0, 1, divides by 1, so the result is the raw
    // weighted sum.
    return s == 0.0f ? 1.0f : s;
}
float KernSumme(const std::vector<int>& k) {
    float s = 0.0f;
    for (int v : k) s += static_cast<float>(v);
    return s == 0.0f ? 1.0f : s;
}
}  // namespace

void TparaBild::BitmapParFilterMittelwertX(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0,
                                           int x1, int y1, int n) {
    // A length below 3 filters nothing and dst becomes a copy. For an even n such as 4,
    // FilterHalbe = 2 puts the taps at offsets -2..1.
    if (n < 3) return dst.Assign(src);
    FilterLaenge = n;
    FilterHalbe = n / 2;
    Durchgang(src, dst, x0, y0, x1, y1, Art::Box, false);
}

void TparaBild::BitmapParFilterMittelwertX(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParFilterMittelwertX(src, dst, 0, 0, 0, 0, n);
}

void TparaBild::BitmapParFilterMittelwertY(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0,
                                           int x1, int y1, int n) {
    if (n < 3) return dst.Assign(src);
    FilterLaenge = n;
    FilterHalbe = n / 2;
    Durchgang(src, dst, x0, y0, x1, y1, Art::Box, true);
}

void TparaBild::BitmapParFilterMittelwertY(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParFilterMittelwertY(src, dst, 0, 0, 0, 0, n);
}

void TparaBild::BitmapParFilterMittelwert(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0,
                                          int x1, int y1, int n) {
    if (n <= 2) {
        dst.Assign(src);
        return;
    }
    // Separable: the X pass writes into the scratch Bilder[1], then the Y pass reads from it. The
    // region applies to both passes.
    TIEBitmap& zwischen = *Bilder[1];
    BitmapParFilterMittelwertX(src, zwischen, x0, y0, x1, y1, n);
    BitmapParFilterMittelwertY(zwischen, dst, x0, y0, x1, y1, n);
}

void TparaBild::BitmapParFilterMittelwert(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParFilterMittelwert(src, dst, 0, 0, 0, 0, n);
}

void TparaBild::BitmapParFilterMittelwertS(TIEBitmap& bmp, int x0, int y0, int x1, int y1, int n) {
    if (n < 3) return;
    BitmapParFilterMittelwert(bmp, bmp, x0, y0, x1, y1, n);
}

void TparaBild::BitmapParFilterMittelwertS(TIEBitmap& bmp, int n) {
    BitmapParFilterMittelwertS(bmp, 0, 0, 0, 0, n);
}

template <class K>
void TparaBild::KernDurchgang(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                              const std::vector<K>& kernel, bool vertikal) {
    const int n = static_cast<int>(kernel.size());
    if (n < 3) return dst.Assign(src);
    FilterLaenge = n;
    FilterHalbe = n / 2;
    // Picks the member kernel the events read: FilterF for float kernels, FilterI for int ones.
    // The kernel is copied there and its sum fixed before the pass starts.
    std::vector<K>& ziel = [this]() -> std::vector<K>& {
        if constexpr (std::is_same_v<K, float>)
            return FilterF;
        else
            return FilterI;
    }();
    ziel = kernel;
    FilterSumme = KernSumme(ziel);
    Durchgang(src, dst, x0, y0, x1, y1, std::is_same_v<K, float> ? Art::Float : Art::Int, vertikal);
}

void TparaBild::BitmapParFilterXLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0,
                                         int x1, int y1, const std::vector<float>& kernel) {
    KernDurchgang(src, dst, x0, y0, x1, y1, kernel, false);
}

void TparaBild::BitmapParFilterYLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0,
                                         int x1, int y1, const std::vector<float>& kernel) {
    KernDurchgang(src, dst, x0, y0, x1, y1, kernel, true);
}

void TparaBild::BitmapParFilterXYLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0,
                                          int x1, int y1, const std::vector<float>& kernel) {
    TIEBitmap& zwischen = *Bilder[1];
    // Unlike the box filter, the Y pass runs first and the X pass works on its result. For integer
    // formats each pass stores rounded samples.
    BitmapParFilterYLinFloat(src, zwischen, x0, y0, x1, y1, kernel);
    BitmapParFilterXLinFloat(zwischen, dst, x0, y0, x1, y1, kernel);
}

void TparaBild::BitmapParFilterXYLinFloat(const TIEBitmap& src, TIEBitmap& dst,
                                          const std::vector<float>& kernel) {
    BitmapParFilterXYLinFloat(src, dst, 0, 0, 0, 0, kernel);
}

void TparaBild::BitmapParFilterXYLinFloatS(TIEBitmap& bmp, int x0, int y0, int x1, int y1,
                                           const std::vector<float>& kernel) {
    BitmapParFilterXYLinFloat(bmp, bmp, x0, y0, x1, y1, kernel);
}

void TparaBild::BitmapParFilterXYLinFloatS(TIEBitmap& bmp, const std::vector<float>& kernel) {
    BitmapParFilterXYLinFloatS(bmp, 0, 0, 0, 0, kernel);
}

void TparaBild::BitmapParFilterXLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                       int y1, const std::vector<int>& kernel) {
    KernDurchgang(src, dst, x0, y0, x1, y1, kernel, false);
}

void TparaBild::BitmapParFilterYLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1,
                                       int y1, const std::vector<int>& kernel) {
    KernDurchgang(src, dst, x0, y0, x1, y1, kernel, true);
}

void TparaBild::BitmapParFilterXYLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0,
                                        int x1, int y1, const std::vector<int>& kernel) {
    TIEBitmap& zwischen = *Bilder[1];
    BitmapParFilterYLinInt(src, zwischen, x0, y0, x1, y1, kernel);
    BitmapParFilterXLinInt(zwischen, dst, x0, y0, x1, y1, kernel);
}

void TparaBild::BitmapParFilterXYLinInt(const TIEBitmap& src, TIEBitmap& dst,
                                        const std::vector<int>& kernel) {
    BitmapParFilterXYLinInt(src, dst, 0, 0, 0, 0, kernel);
}

void TparaBild::BitmapParFilterXYLinIntS(TIEBitmap& bmp, int x0, int y0, int x1, int y1,
                                         const std::vector<int>& kernel) {
    BitmapParFilterXYLinInt(bmp, bmp, x0, y0, x1, y1, kernel);
}

void TparaBild::BitmapParFilterXYLinIntS(TIEBitmap& bmp, const std::vector<int>& kernel) {
    BitmapParFilterXYLinIntS(bmp, 0, 0, 0, 0, kernel);
}

// ---------------------------------------------------------------------------------------------
// Contrast stretch

template <TIEPixelFormat F>
void TparaBild::BitmapContrastEvent(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    // The contrast event covers whole rows and takes no region.
    const int len = Quelle_->Width() * PixelTraits<F>::channels;
    const T* s = Quelle_->Row<T>(row);
    T* out = Ziel_->Row<T>(row);
    if constexpr (F == ie32f) {
        for (int i = 0; i < len; ++i) out[i] = (s[i] - KontrastMinF) * KontrastFaktor;
    } else {
        for (int i = 0; i < len; ++i)
            out[i] = static_cast<T>(BodenInt(
                static_cast<float>(static_cast<int>(s[i]) - KontrastMin) * KontrastFaktor));
    }
}

void TparaBild::BitmapParContrast(const TIEBitmap& src, TIEBitmap& dst) {
    const int W = src.Width(), H = src.Height();
    const TIEPixelFormat format = src.PixelFormat();
    std::function<void(int)> event;
    DispatchWorkFormat(format, [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        if constexpr (F == ie32f) {
            // Minimum and maximum are taken before any row runs, so an in-place call scales from
            // the source's own range.
            const TStat2f mm = getmima_f(src);
            KontrastMinF = mm[0];
            const float d = mm[1] - mm[0];
            KontrastFaktor = d > 0.0f ? static_cast<float>(1.0 / static_cast<double>(d)) : 1.0f;
        } else {
            const TStat2 mm = getmima(src);
            KontrastMin = mm[0];
            // Example with a maxValue of 255, minimum 50 and maximum 100: the factor is 5.1, and a
            // sample of 75 becomes floor(25 x 5.1) = 127. A constant image keeps factor 1, so
            // every sample becomes 0.
            KontrastFaktor =
                mm[0] < mm[1] ? static_cast<float>(static_cast<double>(PixelTraits<F>::maxValue) /
                                                   (mm[1] - mm[0]))
                              : 1.0f;
        }
        event = [this](int r) { BitmapContrastEvent<F>(nullptr, r); };
    });
    if (!event) {
        dst.Allocate(W, H, format);  // size and format only
        return;
    }
    // Each sample depends on itself alone, so source and destination may be one bitmap.
    if (&src != &dst) Bereitstellen(dst, W, H, format);
    Quelle_ = &src;
    Ziel_ = &dst;
    TParallel::For((H - 1) / 8, 0, H - 1, event, nullptr);  // the default pool
    Quelle_ = nullptr;
    Ziel_ = nullptr;
}

void TparaBild::BitmapParContrastS(TIEBitmap& bmp) { BitmapParContrast(bmp, bmp); }

// ---------------------------------------------------------------------------------------------
// Halving and quartering

template <TIEPixelFormat F>
void TparaBild::BitmapEin04Event(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    constexpr int C = PixelTraits<F>::channels;
    const T* a = Quelle_->Row<T>(2 * row);
    const T* b = Quelle_->Row<T>(2 * row + 1);
    T* out = Ziel_->Row<T>(row);
    // xEnde is reused here as the output width that Reduktion sets. Each output sample is its 2x2
    // block's sum shifted right by 2, which truncates: 1, 2, 3, 4 give 10 >> 2 = 2.
    for (int i = 0; i < xEnde; ++i)
        for (int c = 0; c < C; ++c) {
            const int l = 2 * i * C + c, r = l + C;
            out[i * C + c] = static_cast<T>((static_cast<int>(a[l]) + a[r] + b[l] + b[r]) >> 2);
        }
}

template <TIEPixelFormat F>
void TparaBild::BitmapEin16Event(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    constexpr int C = PixelTraits<F>::channels;
    const T* z[4];
    for (int k = 0; k < 4; ++k) z[k] = Quelle_->Row<T>(4 * row + k);
    T* out = Ziel_->Row<T>(row);
    for (int i = 0; i < xEnde; ++i)
        for (int c = 0; c < C; ++c) {
            int sum = 0;
            for (int k = 0; k < 4; ++k) {
                const T* p = z[k] + 4 * i * C + c;
                sum += static_cast<int>(p[0]) + p[C] + p[2 * C] + p[3 * C];
            }
            // The 4x4 block's sum over 16, truncated.
            out[i * C + c] = static_cast<T>(sum >> 4);
        }
}

void TparaBild::Reduktion(const TIEBitmap& src, TIEBitmap& dst, int faktor) {
    // An in-place call reads from a copy in Bilder[0], because dst is given the reduced size
    // before any row runs.
    if (&src == &dst) {
        Bilder[0]->Assign(src);
        Quelle_ = Bilder[0].get();
    } else {
        Quelle_ = &src;
    }
    const TIEBitmap& q = *Quelle_;
    // Sizes round down, so an odd last row or column is dropped: 101 x 75 halves to 50 x 37.
    const int w = q.Width() / faktor, h = q.Height() / faktor;
    xEnde = w;

    std::function<void(int)> event;
    DispatchIntFormat(q.PixelFormat(), [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        // Halving has an event for every integer format. Quartering has none for ie48RGB, and any
        // other faktor has none at all, so those cases get a zero-filled dst of the reduced size.
        if (faktor == 2)
            event = [this](int r) { BitmapEin04Event<F>(nullptr, r); };
        else if constexpr (F != ie48RGB)
            event = [this](int r) { BitmapEin16Event<F>(nullptr, r); };
    });
    if (event)
        Bereitstellen(dst, w, h, q.PixelFormat());
    else
        dst.Allocate(w, h, q.PixelFormat());  // size and format only, samples 0
    // An image smaller than the factor reduces to zero size and runs no rows.
    if (event && w > 0 && h > 0) {
        Ziel_ = &dst;
        TParallel::For((h - 1) / 8, 0, h - 1, event, Pool.get());
        Ziel_ = nullptr;
    }
    Quelle_ = nullptr;
}

void TparaBild::BitmapParEin04tel(const TIEBitmap& src, TIEBitmap& dst) { Reduktion(src, dst, 2); }

void TparaBild::BitmapParEin04telS(TIEBitmap& bmp) {
    // The result is built in a separate bitmap and then moved over bmp, which so takes the reduced
    // size.
    TIEBitmap temp;
    BitmapParEin04tel(bmp, temp);
    bmp = std::move(temp);
}

void TparaBild::BitmapParEin16tel(const TIEBitmap& src, TIEBitmap& dst) { Reduktion(src, dst, 4); }

void TparaBild::BitmapParEin16telS(TIEBitmap& bmp) {
    TIEBitmap temp;
    BitmapParEin16tel(bmp, temp);
    bmp = std::move(temp);
}
