// TparaBild: the Gaussian blur, both passes fused per output row.
//
// The Y pass of one row is summed, rounded to the sample type (as the intermediate image of the
// two separate passes would hold it) and mirrored at its ends into a float row, and the X pass
// runs over that row at once: the same products summed in the same order as the two passes, so
// the same samples, without writing and reading an intermediate image.

// The row loops vectorise only with the full cost model. They are element-wise float
// operations (no reassociation, no contraction), so the bits stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
// The 8-lane helpers are always inlined: no vector crosses a call, whatever the ABI says.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "focus/TparaBild.h"
#include "focus/TparaBildHilfe.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterPass.h"

using parabild_detail::Bereitstellen;

namespace {

#if defined(__GNUC__)
#define BRIVEL_IMMER_INLINE __attribute__((always_inline)) inline
#else
#define BRIVEL_IMMER_INLINE inline
#endif

// The sample a pass stores for the quotient q: ie32f keeps q, the integer formats floor(q)
// (saturated to the int range, then cut to the sample type).
template <class T>
BRIVEL_IMMER_INLINE T Gerundet(float q) {
    if constexpr (std::is_same_v<T, float>) {
        return q;
    } else {
        q = std::max(-2147483520.0f, std::min(q, 2147483520.0f));
        const int t = static_cast<int>(q);
        return static_cast<T>(t - static_cast<int>(q < static_cast<float>(t)));
    }
}

// Eight lanes of float, int and sample: a whole AVX register, two SSE registers.
using V8f = float __attribute__((vector_size(32)));
using V8i = int32_t __attribute__((vector_size(32)));
template <class T>
struct Lanes;
template <>
struct Lanes<uint8_t> {
    using type = uint8_t __attribute__((vector_size(8)));
};
template <>
struct Lanes<uint16_t> {
    using type = uint16_t __attribute__((vector_size(16)));
};
template <>
struct Lanes<float> {
    using type = V8f;
};

template <class T>
BRIVEL_IMMER_INLINE V8f Laden(const T* p) {
    typename Lanes<T>::type v;
    std::memcpy(&v, p, sizeof(v));
    if constexpr (std::is_same_v<T, float>) {
        return v;
    } else {
        // Zero-extended to int lanes by a shuffle with zeros (a single widening instruction
        // where there is one), then converted.
        V8i w;
        if constexpr (sizeof(T) == 1) {
            using B16 = uint8_t __attribute__((vector_size(16)));
            using H8 = uint16_t __attribute__((vector_size(16)));
            B16 b{};
            const B16 z{};
            std::memcpy(&b, p, 8);
            const B16 x = __builtin_shufflevector(b, z, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16,
                                                  6, 16, 7, 16);
            H8 h;
            std::memcpy(&h, &x, sizeof(h));
            const auto y = __builtin_shufflevector(h, H8{}, 0, 8, 1, 8, 2, 8, 3, 8, 4, 8, 5, 8, 6,
                                                   8, 7, 8);
            std::memcpy(&w, &y, sizeof(w));
        } else {
            const typename Lanes<T>::type z{};
            const auto x = __builtin_shufflevector(v, z, 0, 8, 1, 8, 2, 8, 3, 8, 4, 8, 5, 8, 6,
                                                   8, 7, 8);
            std::memcpy(&w, &x, sizeof(w));
        }
        return __builtin_convertvector(w, V8f);
    }
}

// Gerundet on eight lanes, stored to p.
template <class T>
BRIVEL_IMMER_INLINE void SpeichernGerundet(V8f q, T* p) {
    if constexpr (std::is_same_v<T, float>) {
        std::memcpy(p, &q, sizeof(q));
    } else {
        const V8f hi = V8f{} + 2147483520.0f, lo = V8f{} - 2147483520.0f;
        q = hi < q ? hi : q;  // as std::min(q, hi): NaN stays
        q = lo < q ? q : lo;  // as std::max(lo, q): NaN becomes lo
        V8i t = __builtin_convertvector(q, V8i);
        t += (q < __builtin_convertvector(t, V8f));  // true is -1
        // The low bytes of each lane, as the cast to T keeps them.
        using Bytes = uint8_t __attribute__((vector_size(32)));
        Bytes b;
        std::memcpy(&b, &t, sizeof(b));
        typename Lanes<T>::type v;
        if constexpr (sizeof(T) == 1)
            v = __builtin_shufflevector(b, b, 0, 4, 8, 12, 16, 20, 24, 28);
        else
            v = reinterpret_cast<typename Lanes<T>::type>(__builtin_shufflevector(
                b, b, 0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 28, 29));
        std::memcpy(p, &v, sizeof(v));
    }
}

// Y pass of one row: out[i] = float(Gerundet(sum over j ascending of float(z[j][i]) * k[j]) / d)
// over len samples, the sum starting at 0.
template <class T>
BRIVEL_IMMER_INLINE void YZeile(const T* const* z, const float* k, int n, float d, float* out,
                                int len) {
    int i = 0;
    for (; i + 8 <= len; i += 8) {
        V8f acc = V8f{};
        for (int j = 0; j < n; ++j) acc += Laden(z[j] + i) * k[j];
        if constexpr (std::is_same_v<T, float>) {
            SpeichernGerundet(acc / d, out + i);
        } else {
            T v[8];
            SpeichernGerundet(acc / d, v);
            const V8f f = Laden(v);
            std::memcpy(out + i, &f, sizeof(f));
        }
    }
    for (; i < len; ++i) {
        float acc = 0.0f;
        for (int j = 0; j < n; ++j) acc += static_cast<float>(z[j][i]) * k[j];
        out[i] = static_cast<float>(Gerundet<T>(acc / d));
    }
}

// X pass of one row: out[i] = Gerundet(sum over j ascending of e[i + j C] * k[j]) / d), the
// sum starting at 0; e holds the row's samples from column -n / 2 on, mirrored.
template <class T>
BRIVEL_IMMER_INLINE void XZeile(const float* e, int C, const float* k, int n, float d, T* out,
                                int len) {
    int i = 0;
    for (; i + 8 <= len; i += 8) {
        V8f acc = V8f{};
        for (int j = 0; j < n; ++j) acc += Laden(e + i + j * C) * k[j];
        SpeichernGerundet(acc / d, out + i);
    }
    for (; i < len; ++i) {
        float acc = 0.0f;
        for (int j = 0; j < n; ++j) acc += e[i + j * C] * k[j];
        out[i] = Gerundet<T>(acc / d);
    }
}

// One output row of the blur; e has room for (W + n - 1) C floats.
template <class T>
BRIVEL_IMMER_INLINE void GaussZeileT(const T* const* z, int W, int C, const float* k, int n,
                                     float d, float* e, T* out) {
    const int h = n / 2;
    YZeile<T>(z, k, n, d, e + h * C, W * C);
    // Columns -h .. -1 and W .. W + n - 2 - h, mirrored about the edges.
    for (int x = -h; x < W + n - 1 - h; ++x) {
        if (x == 0) x = W;
        const int s = filter_detail::Spiegel(x, W);
        for (int c = 0; c < C; ++c) e[(x + h) * C + c] = e[(s + h) * C + c];
    }
    XZeile<T>(e, C, k, n, d, out, W * C);
}

template <class T>
void GaussZeileStandard(const T* const* z, int W, int C, const float* k, int n, float d,
                        float* e, T* out) {
    GaussZeileT<T>(z, W, C, k, n, d, e, out);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same code on 8 lanes: AVX2 without FMA, so every operation is the same IEEE operation.
template <class T>
__attribute__((target("avx2"))) void GaussZeileAvx2(const T* const* z, int W, int C,
                                                    const float* k, int n, float d, float* e,
                                                    T* out) {
    GaussZeileT<T>(z, W, C, k, n, d, e, out);
}
#endif

template <class T>
using ZeilenFn = void (*)(const T* const*, int, int, const float*, int, float, float*, T*);

template <class T>
ZeilenFn<T> GaussZeileWahl() {
#if defined(__GNUC__) && defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return &GaussZeileAvx2<T>;
#endif
    return &GaussZeileStandard<T>;
}

// Per worker: the row pointers and the float row.
template <class T>
struct Zeilenpuffer {
    std::vector<const T*> z;
    std::vector<float> e;
};

template <class T>
Zeilenpuffer<T>& Puffer(int n, int laenge) {
    thread_local Zeilenpuffer<T> p;
    if (p.z.size() < static_cast<size_t>(n)) p.z.resize(static_cast<size_t>(n));
    if (p.e.size() < static_cast<size_t>(laenge)) p.e.resize(static_cast<size_t>(laenge));
    return p;
}

float KernSumme(const std::vector<float>& k) {
    float s = 0.0f;
    for (float v : k) s += v;
    return s == 0.0f ? 1.0f : s;
}

}  // namespace

void TparaBild::GaussFusioniert(const TIEBitmap& src, TIEBitmap& dst,
                                const std::vector<float>& kernel) {
    const int W = src.Width(), H = src.Height();
    const int n = static_cast<int>(kernel.size());
    const TIEPixelFormat format = src.PixelFormat();
    bool bekannt = false;
    DispatchWorkFormat(format, [&](auto) { bekannt = true; });
    if (W <= 0 || H <= 0 || n < 3 || !bekannt) {
        if (&src != &dst) dst.Assign(src);
        return;
    }
    FilterF = kernel;
    FilterLaenge = n;
    FilterHalbe = n / 2;
    FilterSumme = KernSumme(FilterF);
    // The rows must not read what they write: an aliased source is read from a copy.
    const TIEBitmap* quelle = &src;
    if (&src == &dst) {
        Bilder[0]->Assign(src);
        quelle = Bilder[0].get();
    }
    Bereitstellen(dst, W, H, format);
    DispatchWorkFormat(format, [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        using T = typename PixelTraits<F>::Sample;
        constexpr int C = PixelTraits<F>::channels;
        static const ZeilenFn<T> zeile = GaussZeileWahl<T>();
        const TIEBitmap& q = *quelle;
        const float* k = FilterF.data();
        const float d = FilterSumme;
        const int h = n / 2;
        TParallel::For(
            (H + 31) / 32, 0, H - 1,
            [&](int y) {
                Zeilenpuffer<T>& p = Puffer<T>(n, (W + n - 1) * C);
                for (int j = 0; j < n; ++j)
                    p.z[static_cast<size_t>(j)] = q.Row<T>(filter_detail::Spiegel(y - h + j, H));
                zeile(p.z.data(), W, C, k, n, d, p.e.data(), dst.Row<T>(y));
            },
            Pool.get());
    });
}

void TparaBild::BitmapParFilterGaussFloEin04tel(const TIEBitmap& src, TIEBitmap& dst, int n,
                                                float x) {
    std::vector<float> kernel;
    if (n > 2) getGauss1_float(kernel, n, x);
    const int kn = static_cast<int>(kernel.size());
    const int W = src.Width(), H = src.Height(), w = W / 2, h = H / 2;
    const TIEPixelFormat format = src.PixelFormat();
    // The integer formats the halving serves, a real kernel and distinct bitmaps; anything
    // else takes the two steps (the blur's copy, then the halving).
    if (kn < 3 || w <= 0 || h <= 0 || &src == &dst || !DispatchIntFormat(format, [](auto) {})) {
        TIEBitmap& zwischen = *Bilder[1];
        if (kn < 3)
            zwischen.Assign(src);
        else
            GaussFusioniert(src, zwischen, kernel);
        BitmapParEin04tel(zwischen, dst);
        return;
    }
    FilterF = kernel;
    FilterLaenge = kn;
    FilterHalbe = kn / 2;
    FilterSumme = KernSumme(FilterF);
    Bereitstellen(dst, w, h, format);
    DispatchIntFormat(format, [&](auto tag) {
        constexpr TIEPixelFormat F = decltype(tag)::format;
        using T = typename PixelTraits<F>::Sample;
        constexpr int C = PixelTraits<F>::channels;
        static const ZeilenFn<T> zeile = GaussZeileWahl<T>();
        const float* k = FilterF.data();
        const float d = FilterSumme;
        const int hk = kn / 2;
        TParallel::For(
            (h + 15) / 16, 0, h - 1,
            [&](int y) {
                Zeilenpuffer<T>& p = Puffer<T>(kn, (W + kn - 1) * C);
                thread_local std::vector<T> zeilen;
                zeilen.resize(static_cast<size_t>(2 * W * C));
                // Blurred rows 2y and 2y + 1, then their 2 x 2 block sums >> 2.
                for (int r = 0; r < 2; ++r) {
                    for (int j = 0; j < kn; ++j)
                        p.z[static_cast<size_t>(j)] =
                            src.Row<T>(filter_detail::Spiegel(2 * y + r - hk + j, H));
                    zeile(p.z.data(), W, C, k, kn, d, p.e.data(), zeilen.data() + r * W * C);
                }
                const T* a = zeilen.data();
                const T* b = a + W * C;
                T* out = dst.Row<T>(y);
                for (int i = 0; i < w; ++i)
                    for (int c = 0; c < C; ++c) {
                        const int l = 2 * i * C + c, r = l + C;
                        out[i * C + c] =
                            static_cast<T>((static_cast<int>(a[l]) + a[r] + b[l] + b[r]) >> 2);
                    }
            },
            Pool.get());
    });
}

void TparaBild::BitmapParFilterGaussFlo(const TIEBitmap& src, TIEBitmap& dst, int n, float x) {
    if (n <= 2) {
        dst.Assign(src);
        return;
    }
    std::vector<float> kernel;
    getGauss1_float(kernel, n, x);
    GaussFusioniert(src, dst, kernel);
}

void TparaBild::BitmapParFilterGaussFlo(const TIEBitmap& src, TIEBitmap& dst, int n) {
    BitmapParFilterGaussFlo(src, dst, n, 1.0f);
}

void TparaBild::BitmapParFilterGaussFloS(TIEBitmap& bmp, int n, float x) {
    if (n < 3) return;
    BitmapParFilterGaussFlo(bmp, bmp, n, x);
}

void TparaBild::BitmapParFilterGaussFloS(TIEBitmap& bmp, int n) {
    BitmapParFilterGaussFloS(bmp, n, 1.0f);
}
