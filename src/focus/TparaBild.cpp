#include "focus/TparaBild.h"

// The shared constants of this unit are built before pBild0 below.
#include "foundation/Konstanten.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#include "imaging/BildFilterBasis.h"
#include "imaging/BildRaender.h"
#include "imaging/BildStatistik.h"
#include "imaging/FilterArrays.h"
#include "imaging/FilterPass.h"

// Created during static initialisation (a plain global), never freed.
TparaBild* pBild0 = new TparaBild();

namespace {

// floor(q) and trunc(q) as int; values beyond the int range saturate.
inline int BodenInt(float q) {
    q = std::max(-2147483520.0f, std::min(q, 2147483520.0f));
    const int t = static_cast<int>(q);
    return t - static_cast<int>(q < static_cast<float>(t));
}

inline int KappeInt(float q) {
    q = std::max(-2147483520.0f, std::min(q, 2147483520.0f));
    return static_cast<int>(q);
}

// A row buffer of the calling worker, reused by every later row it handles.
template <class Acc>
Acc* Puffer(size_t n) {
    thread_local std::vector<Acc> puffer;
    if (puffer.size() < n) puffer.resize(n);
    return puffer.data();
}

// Refills the n-pixel border of a bordered copy by folding the mirror back and forth, for
// sources no larger than n in a dimension (a single reflection cannot reach every border
// pixel there). Where one reflection suffices the result is the same mirror.
void FalteRand(TIEBitmap& b, int n, int W, int H) {
    const size_t pixel = static_cast<size_t>(BitsPerPixel(b.PixelFormat()) / 8);
    for (int r = n; r < n + H; ++r) {
        uint8_t* z = b.ScanLine(r);
        for (int x = 0; x < W + 2 * n; ++x) {
            if (x >= n && x < n + W) continue;
            const int q = n + filter_detail::Spiegel(x - n, W);
            std::memcpy(z + static_cast<size_t>(x) * pixel, z + static_cast<size_t>(q) * pixel, pixel);
        }
    }
    const size_t bytes = static_cast<size_t>(W + 2 * n) * pixel;
    for (int r = 0; r < H + 2 * n; ++r) {
        if (r >= n && r < n + H) continue;
        std::memcpy(b.ScanLine(r), b.ScanLine(n + filter_detail::Spiegel(r - n, H)), bytes);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Object

TparaBild::TparaBild() {
    Pool = std::make_unique<TThreadPool>();
    Pool->SetMinWorkerThreads(12);
    Pool->SetMaxWorkerThreads(24);
    CreateBitmaps();
}

TparaBild::~TparaBild() {
    Pool.reset();
    DeleteBitmaps();
    std::vector<int>().swap(FilterI);
    std::vector<float>().swap(FilterF);
}

void TparaBild::CreateBitmaps() {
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
    TIEBitmap& ziel = *Ziel_;
    const int y = row - n;
    if (y < 0 || y >= ziel.Height()) return;  // border rows are not kept
    const int xa = std::max(xStart, n), xe = std::min(xEnde, n + ziel.Width());
    if (xe <= xa) return;
    const int len = (xe - xa) * C;
    Acc* acc = Puffer<Acc>(static_cast<size_t>(len));
    std::fill(acc, acc + len, Acc(0));

    const TIEBitmap& q = *Bilder[0];
    for (int j = 0; j < n; ++j) {
        const T* s = V ? q.Row<T>(row - h + j) + xa * C : q.Row<T>(row) + (xa - h + j) * C;
        if constexpr (A == Art::Box) {
            for (int i = 0; i < len; ++i) acc[i] += static_cast<Acc>(s[i]);
        } else {
            const Acc w = A == Art::Float ? static_cast<Acc>(FilterF[static_cast<size_t>(j)])
                                          : static_cast<Acc>(FilterI[static_cast<size_t>(j)]);
            for (int i = 0; i < len; ++i) acc[i] += static_cast<Acc>(s[i]) * w;
        }
    }

    T* out = ziel.Row<T>(y) + (xa - n) * C;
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

template <TIEPixelFormat F> void TparaBild::MittelwertXEvent(void*, int row) { PassZeile<F, Art::Box, false>(row); }
template <TIEPixelFormat F> void TparaBild::MittelwertYEvent(void*, int row) { PassZeile<F, Art::Box, true>(row); }
template <TIEPixelFormat F> void TparaBild::LinfloatXEvent(void*, int row) { PassZeile<F, Art::Float, false>(row); }
template <TIEPixelFormat F> void TparaBild::LinfloatYEvent(void*, int row) { PassZeile<F, Art::Float, true>(row); }
template <TIEPixelFormat F> void TparaBild::LinintXEvent(void*, int row) { PassZeile<F, Art::Int, false>(row); }
template <TIEPixelFormat F> void TparaBild::LinintYEvent(void*, int row) { PassZeile<F, Art::Int, true>(row); }

// dst is already a copy of src; FilterLaenge, FilterHalbe and the kernel fields are set.
// The events read work bitmap 0 (src with an n-pixel mirror border) and write the filtered
// samples straight into dst, so the pixels outside the work area keep their source values.
void TparaBild::Durchgang(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1, Art art,
                          bool vertikal) {
    const int n = FilterLaenge;
    const int W = src.Width(), H = src.Height();
    if (W <= 0 || H <= 0) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 >= W) x1 = W - 1;
    if (y1 >= H) y1 = H - 1;
    if ((x1 <= x0 && x1 > 0) || (y1 <= y0 && y1 > 0)) return;

    std::function<void(int)> event;
    const bool bekannt = DispatchWorkFormat(src.PixelFormat(), [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        switch (art) {
            case Art::Box:
                if (vertikal) event = [this](int r) { MittelwertYEvent<F>(nullptr, r); };
                else event = [this](int r) { MittelwertXEvent<F>(nullptr, r); };
                break;
            case Art::Float:
                if (vertikal) event = [this](int r) { LinfloatYEvent<F>(nullptr, r); };
                else event = [this](int r) { LinfloatXEvent<F>(nullptr, r); };
                break;
            case Art::Int:
                if (vertikal) event = [this](int r) { LinintYEvent<F>(nullptr, r); };
                else event = [this](int r) { LinintXEvent<F>(nullptr, r); };
                break;
        }
    });
    if (!bekannt) return;

    TIEBitmap& rand = *Bilder[0];
    BitmapAddSpiegelRand(src, rand, n);
    if (W <= n || H <= n) FalteRand(rand, n, W, H);

    xStart = x0 > 0 ? x0 + n : n / 2;
    yStart = y0 > 0 ? y0 + n : n / 2;
    xEnde = x1 != 0 ? x1 + n : rand.Width() - n / 2;
    yEnde = y1 != 0 ? y1 + n : rand.Height() - n / 2;

    Ziel_ = &dst;
    TParallel::For(yEnde / 8, yStart, yEnde - 1, event, Pool.get());
    Ziel_ = nullptr;
}

namespace {
float KernSumme(const std::vector<float>& k) {
    float s = 0.0f;
    for (float v : k) s += v;
    return s == 0.0f ? 1.0f : s;
}
float KernSumme(const std::vector<int>& k) {
    float s = 0.0f;
    for (int v : k) s += static_cast<float>(v);
    return s == 0.0f ? 1.0f : s;
}
}  // namespace

void TparaBild::BitmapParFilterMittelwertX(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                           int n) {
    dst.Assign(src);
    if (n < 3) return;
    FilterLaenge = n;
    FilterHalbe = n / 2;
    Durchgang(src, dst, x0, y0, x1, y1, Art::Box, false);
}

void TparaBild::BitmapParFilterMittelwertX(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParFilterMittelwertX(src, dst, 0, 0, 0, 0, n);
}

void TparaBild::BitmapParFilterMittelwertY(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                           int n) {
    dst.Assign(src);
    if (n < 3) return;
    FilterLaenge = n;
    FilterHalbe = n / 2;
    Durchgang(src, dst, x0, y0, x1, y1, Art::Box, true);
}

void TparaBild::BitmapParFilterMittelwertY(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParFilterMittelwertY(src, dst, 0, 0, 0, 0, n);
}

void TparaBild::BitmapParFilterMittelwert(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                          int n) {
    if (n <= 2) {
        dst.Assign(src);
        return;
    }
    TIEBitmap temp;
    BitmapParFilterMittelwertX(src, temp, x0, y0, x1, y1, n);
    BitmapParFilterMittelwertY(temp, dst, x0, y0, x1, y1, n);
}

void TparaBild::BitmapParFilterMittelwert(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParFilterMittelwert(src, dst, 0, 0, 0, 0, n);
}

void TparaBild::BitmapParFilterMittelwertS(TIEBitmap& bmp, int x0, int y0, int x1, int y1, int n) {
    if (n < 3) return;
    TIEBitmap t1, t2;
    BitmapParFilterMittelwertX(bmp, t1, x0, y0, x1, y1, n);
    BitmapParFilterMittelwertY(t1, t2, x0, y0, x1, y1, n);
    bmp = std::move(t2);
}

void TparaBild::BitmapParFilterMittelwertS(TIEBitmap& bmp, int n) { BitmapParFilterMittelwertS(bmp, 0, 0, 0, 0, n); }

void TparaBild::BitmapParFilterXLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                         const std::vector<float>& kernel) {
    dst.Assign(src);
    const int n = static_cast<int>(kernel.size());
    if (n < 3) return;
    FilterLaenge = n;
    FilterHalbe = n / 2;
    FilterF = kernel;
    FilterSumme = KernSumme(FilterF);
    Durchgang(src, dst, x0, y0, x1, y1, Art::Float, false);
}

void TparaBild::BitmapParFilterYLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                         const std::vector<float>& kernel) {
    dst.Assign(src);
    const int n = static_cast<int>(kernel.size());
    if (n < 3) return;
    FilterLaenge = n;
    FilterHalbe = n / 2;
    FilterF = kernel;
    FilterSumme = KernSumme(FilterF);
    Durchgang(src, dst, x0, y0, x1, y1, Art::Float, true);
}

void TparaBild::BitmapParFilterXYLinFloat(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                          const std::vector<float>& kernel) {
    TIEBitmap temp;
    BitmapParFilterYLinFloat(src, temp, x0, y0, x1, y1, kernel);
    BitmapParFilterXLinFloat(temp, dst, x0, y0, x1, y1, kernel);
}

void TparaBild::BitmapParFilterXYLinFloat(const TIEBitmap& src, TIEBitmap& dst, const std::vector<float>& kernel) {
    BitmapParFilterXYLinFloat(src, dst, 0, 0, 0, 0, kernel);
}

void TparaBild::BitmapParFilterXYLinFloatS(TIEBitmap& bmp, int x0, int y0, int x1, int y1,
                                           const std::vector<float>& kernel) {
    TIEBitmap temp;
    BitmapParFilterXYLinFloat(bmp, temp, x0, y0, x1, y1, kernel);
    bmp = std::move(temp);
}

void TparaBild::BitmapParFilterXYLinFloatS(TIEBitmap& bmp, const std::vector<float>& kernel) {
    BitmapParFilterXYLinFloatS(bmp, 0, 0, 0, 0, kernel);
}

void TparaBild::BitmapParFilterXLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                       const std::vector<int>& kernel) {
    dst.Assign(src);
    const int n = static_cast<int>(kernel.size());
    if (n < 3) return;
    FilterLaenge = n;
    FilterHalbe = n / 2;
    FilterI = kernel;
    FilterSumme = KernSumme(FilterI);
    Durchgang(src, dst, x0, y0, x1, y1, Art::Int, false);
}

void TparaBild::BitmapParFilterYLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                       const std::vector<int>& kernel) {
    dst.Assign(src);
    const int n = static_cast<int>(kernel.size());
    if (n < 3) return;
    FilterLaenge = n;
    FilterHalbe = n / 2;
    FilterI = kernel;
    FilterSumme = KernSumme(FilterI);
    Durchgang(src, dst, x0, y0, x1, y1, Art::Int, true);
}

void TparaBild::BitmapParFilterXYLinInt(const TIEBitmap& src, TIEBitmap& dst, int x0, int y0, int x1, int y1,
                                        const std::vector<int>& kernel) {
    TIEBitmap temp;
    BitmapParFilterYLinInt(src, temp, x0, y0, x1, y1, kernel);
    BitmapParFilterXLinInt(temp, dst, x0, y0, x1, y1, kernel);
}

void TparaBild::BitmapParFilterXYLinInt(const TIEBitmap& src, TIEBitmap& dst, const std::vector<int>& kernel) {
    BitmapParFilterXYLinInt(src, dst, 0, 0, 0, 0, kernel);
}

void TparaBild::BitmapParFilterXYLinIntS(TIEBitmap& bmp, int x0, int y0, int x1, int y1,
                                         const std::vector<int>& kernel) {
    TIEBitmap temp;
    BitmapParFilterXYLinInt(bmp, temp, x0, y0, x1, y1, kernel);
    bmp = std::move(temp);
}

void TparaBild::BitmapParFilterXYLinIntS(TIEBitmap& bmp, const std::vector<int>& kernel) {
    BitmapParFilterXYLinIntS(bmp, 0, 0, 0, 0, kernel);
}

void TparaBild::BitmapParFilterGaussFlo(const TIEBitmap& src, TIEBitmap& dst, int n, float x) {
    if (n <= 2) {
        dst.Assign(src);
        return;
    }
    std::vector<float> kernel;
    getGauss1_float(kernel, n, x);
    TIEBitmap temp;
    BitmapParFilterYLinFloat(src, temp, 0, 0, 0, 0, kernel);
    BitmapParFilterXLinFloat(temp, dst, 0, 0, 0, 0, kernel);
}

void TparaBild::BitmapParFilterGaussFlo(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParFilterGaussFlo(src, dst, n, 1.0f);
}

void TparaBild::BitmapParFilterGaussFloS(TIEBitmap& bmp, int n, float x) {
    if (n < 3) return;
    TIEBitmap temp;
    BitmapParFilterGaussFlo(bmp, temp, n, x);
    bmp = std::move(temp);
}

void TparaBild::BitmapParFilterGaussFloS(TIEBitmap& bmp, int n) { BitmapParFilterGaussFloS(bmp, n, 1.0f); }

// ---------------------------------------------------------------------------------------------
// Contrast stretch

template <TIEPixelFormat F>
void TparaBild::BitmapContrastEvent(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    const int len = Quelle_->Width() * PixelTraits<F>::channels;
    const T* s = Quelle_->Row<T>(row);
    T* out = Ziel_->Row<T>(row);
    if constexpr (F == ie32f) {
        for (int i = 0; i < len; ++i) out[i] = (s[i] - KontrastMinF) * KontrastFaktor;
    } else {
        for (int i = 0; i < len; ++i)
            out[i] = static_cast<T>(BodenInt(static_cast<float>(static_cast<int>(s[i]) - KontrastMin) * KontrastFaktor));
    }
}

void TparaBild::BitmapParContrast(const TIEBitmap& src, TIEBitmap& dst) {
    // The events read the caller's source unless it is also the destination.
    if (&src == &dst) {
        Bilder[0]->Assign(src);
        Quelle_ = Bilder[0].get();
    } else {
        Quelle_ = &src;
    }
    const TIEBitmap& q = *Quelle_;
    dst.Allocate(q.Width(), q.Height(), q.PixelFormat());

    std::function<void(int)> event;
    DispatchWorkFormat(q.PixelFormat(), [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        if constexpr (F == ie32f) {
            const TStat2f mm = getmima_f(q);
            KontrastMinF = mm[0];
            const float d = mm[1] - mm[0];
            KontrastFaktor = d > 0.0f ? static_cast<float>(1.0 / static_cast<double>(d)) : 1.0f;
        } else {
            const TStat2 mm = getmima(q);
            KontrastMin = mm[0];
            KontrastFaktor = mm[0] < mm[1]
                                 ? static_cast<float>(static_cast<double>(PixelTraits<F>::maxValue) / (mm[1] - mm[0]))
                                 : 1.0f;
        }
        event = [this](int r) { BitmapContrastEvent<F>(nullptr, r); };
    });
    if (event) {
        Ziel_ = &dst;
        const int H = q.Height();
        TParallel::For((H - 1) / 8, 0, H - 1, event, nullptr);  // the default pool
        Ziel_ = nullptr;
    }
    Quelle_ = nullptr;
}

void TparaBild::BitmapParContrastS(TIEBitmap& bmp) {
    TIEBitmap temp;
    BitmapParContrast(bmp, temp);
    bmp = std::move(temp);
}

// ---------------------------------------------------------------------------------------------
// Halving and quartering

template <TIEPixelFormat F>
void TparaBild::BitmapEin04Event(void*, int row) {
    using T = typename PixelTraits<F>::Sample;
    constexpr int C = PixelTraits<F>::channels;
    const T* a = Quelle_->Row<T>(2 * row);
    const T* b = Quelle_->Row<T>(2 * row + 1);
    T* out = Ziel_->Row<T>(row);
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
            out[i * C + c] = static_cast<T>(sum >> 4);
        }
}

void TparaBild::Reduktion(const TIEBitmap& src, TIEBitmap& dst, int faktor) {
    if (&src == &dst) {
        Bilder[0]->Assign(src);
        Quelle_ = Bilder[0].get();
    } else {
        Quelle_ = &src;
    }
    const TIEBitmap& q = *Quelle_;
    const int w = q.Width() / faktor, h = q.Height() / faktor;
    dst.Allocate(w, h, q.PixelFormat());
    xEnde = w;

    std::function<void(int)> event;
    DispatchIntFormat(q.PixelFormat(), [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        if (faktor == 2) event = [this](int r) { BitmapEin04Event<F>(nullptr, r); };
        else if constexpr (F != ie48RGB) event = [this](int r) { BitmapEin16Event<F>(nullptr, r); };
    });
    if (event && w > 0 && h > 0) {
        Ziel_ = &dst;
        TParallel::For((h - 1) / 8, 0, h - 1, event, Pool.get());
        Ziel_ = nullptr;
    }
    Quelle_ = nullptr;
}

void TparaBild::BitmapParEin04tel(const TIEBitmap& src, TIEBitmap& dst) { Reduktion(src, dst, 2); }

void TparaBild::BitmapParEin04telS(TIEBitmap& bmp) {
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
