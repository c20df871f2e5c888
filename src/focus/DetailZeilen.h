#pragma once
// Per-sample arithmetic of the detail maps (48U: ie48RGB, detail = u - 0x7FFF) and the row
// kernels that the serial functions and the row-parallel members of TFokusparaBild share.
//
// Safety rules every kernel follows:
// - a product detail x factor is formed in float and a NaN product (0 x infinity) counts as
//   0; the value that is truncated is first limited to +-kDetailGrenze, so huge or infinite
//   factors never reach an int conversion (every value beyond the limit saturates the
//   0 .. 0xFFFF or 0 .. 255 target anyway);
// - intermediate integers of the recompositions (brightness offset, zero level) are limited
//   to +-kZwischenGrenze;
// - every stored sample is clamped to its format's range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

namespace detail48 {

constexpr int kNull = 0x7FFF;  // zero detail
constexpr float kDetailGrenze = 65536.0f;
constexpr float kZwischenGrenze = 1073741824.0f;  // 2^30

// v limited to +-grenze, NaN as 0.
inline float Begrenzt(float v, float grenze = kDetailGrenze) {
    if (!(v == v)) return 0.0f;
    return std::clamp(v, -grenze, grenze);
}
// d x f in float, NaN as 0.
inline float P(float d, float f) {
    const float p = d * f;
    return p == p ? p : 0.0f;
}
// Truncation toward zero of a limited value.
inline int T(float v, float grenze = kDetailGrenze) {
    return static_cast<int>(Begrenzt(v, grenze));
}
// Floor of a limited value.
inline int F(float v) { return static_cast<int>(std::floor(Begrenzt(v))); }
// max(f, 0); NaN as 0.
inline float Faktor(float f) { return f > 0.0f ? f : 0.0f; }

inline uint16_t K16(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }
inline uint8_t K8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Relative threshold -> absolute: trunc(thr x 65535), limited.
inline int SchwelleAus(float thr) { return T(thr * 65535.0f, kZwischenGrenze); }

// Creation: where |a - b| > schwelle, u = clamp(u + (a - b) / teiler) (truncating division).
// n samples.
template <int Teiler>
inline void ErzeugenZeileT(const uint16_t* a, const uint16_t* b, uint16_t* u, int n, int schwelle) {
    for (int i = 0; i < n; ++i) {
        const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
        const int neu = std::clamp(static_cast<int>(u[i]) + d / Teiler, 0, 0xFFFF);
        u[i] = std::abs(d) > schwelle ? static_cast<uint16_t>(neu) : u[i];
    }
}
inline void ErzeugenZeile(const uint16_t* a, const uint16_t* b, uint16_t* u, int n, int schwelle,
                          int teiler) {
    if (teiler == 1)
        ErzeugenZeileT<1>(a, b, u, n, schwelle);
    else
        ErzeugenZeileT<255>(a, b, u, n, schwelle);
}

// Row y of a 48-bit or 24-bit image as 48-bit samples (the first w pixels): the row itself, or
// the 24-bit row converted as the format conversion does (v * 257, B G R -> R G B) into
// `puffer`.
inline const uint16_t* Zeile48(const TIEBitmap& b, int y, int w, std::vector<uint16_t>& puffer) {
    if (b.PixelFormat() == ie48RGB) return b.Row<uint16_t>(y);
    if (puffer.size() < static_cast<size_t>(3 * w)) puffer.resize(static_cast<size_t>(3 * w));
    const uint8_t* s = b.ScanLine(y);
    uint16_t* d = puffer.data();
    for (int x = 0; x < w; ++x) {
        d[3 * x] = static_cast<uint16_t>(s[3 * x + 2] * 257);
        d[3 * x + 1] = static_cast<uint16_t>(s[3 * x + 1] * 257);
        d[3 * x + 2] = static_cast<uint16_t>(s[3 * x] * 257);
    }
    return d;
}

// Plain sum: u2 = clamp(u1 + u2 - 0x7FFF).
inline void SummeZeile(const uint16_t* u1, uint16_t* u2, int n) {
    for (int i = 0; i < n; ++i) u2[i] = K16(int{u1[i]} + int{u2[i]} - kNull);
}

// Which weighted sum of two maps.
enum class Summe {
    SeriellX,    // u2 = clamp(0x7FFF + T(float(u2) + (u1 - 0x7FFF) x - 32767))
    ParallelX,   // u2 = clamp(T(float(u2) + (u1 - 0x7FFF) x))
    ParallelXY,  // u2 = clamp(0x7FFF + T((u1 - 0x7FFF) x + (u2 - 0x7FFF) y))
};

// x and y already max(., 0). Written so that the loop vectorises: NaN products are selected
// to 0 and the value is limited in float, which equals truncating first and clamping after.
template <Summe S>
inline void GewichteteSummeZeile(const uint16_t* u1, uint16_t* u2, int n, float x, float y) {
    for (int i = 0; i < n; ++i) {
        float p = static_cast<float>(int{u1[i]} - kNull) * x;
        p = p == p ? p : 0.0f;
        if constexpr (S == Summe::SeriellX) {
            const float v =
                std::min(std::max(static_cast<float>(u2[i]) + p - 32767.0f, -32767.0f), 32768.0f);
            u2[i] = static_cast<uint16_t>(static_cast<int>(v) + kNull);
        } else if constexpr (S == Summe::ParallelX) {
            const float v = std::min(std::max(static_cast<float>(u2[i]) + p, 0.0f), 65535.0f);
            u2[i] = static_cast<uint16_t>(static_cast<int>(v));
        } else {
            float q = static_cast<float>(int{u2[i]} - kNull) * y;
            q = q == q ? q : 0.0f;
            float v = p + q;
            v = v == v ? v : 0.0f;
            v = std::min(std::max(v, -32767.0f), 32768.0f);
            u2[i] = static_cast<uint16_t>(static_cast<int>(v) + kNull);
        }
    }
}

// Detail onto a 16-bit image with one factor: a = clamp(a + T(P(u - 0x7FFF, f)), 0, 0xFFFF)
// over n samples, f already max(., 0). Written so that the loop vectorises: the NaN product
// is selected to 0 and limited in float before the truncation, as T does.
inline void DetailMalXZeile(const uint16_t* u, uint16_t* a, int n, float f) {
    for (int i = 0; i < n; ++i) {
        float p = static_cast<float>(int{u[i]} - kNull) * f;
        p = p == p ? p : 0.0f;
        p = std::min(std::max(p, -kDetailGrenze), kDetailGrenze);
        const int v = int{a[i]} + static_cast<int>(p);
        a[i] = static_cast<uint16_t>(std::min(std::max(v, 0), 0xFFFF));
    }
}

// T(P(v, f)) written so that a loop over it vectorises: the NaN product selected to 0 and
// limited in float before the truncation.
inline int TP(float v, float f) {
    float p = v * f;
    p = p == p ? p : 0.0f;
    return static_cast<int>(std::min(std::max(p, -kDetailGrenze), kDetailGrenze));
}

// Detail onto an image with two factors: a = clamp(T((u - 0x7FFF) c) + T(a d)). The map's
// words R, G, B go to the target's R, G, B (ie24RGB: bytes 2, 1, 0).
template <bool Acht>
inline void DetailMalCZeile(const uint16_t* u, void* zeile, int breite, float c, float d) {
    // Word for word, in flat loops over the samples: the 8-bit target first gets the map's
    // words in its own order (B G R), a block at a time.
    const auto mal = [c, d](const uint16_t* w, auto* a, int n) {
        using S = std::remove_reference_t<decltype(*a)>;
        constexpr int hoechst = sizeof(S) == 1 ? 0xFF : 0xFFFF;
        for (int i = 0; i < n; ++i) {
            const int v = TP(static_cast<float>(int{w[i]} - kNull), c) +
                          TP(static_cast<float>(a[i]), d);
            a[i] = static_cast<S>(std::min(std::max(v, 0), hoechst));
        }
    };
    if constexpr (!Acht) {
        mal(u, static_cast<uint16_t*>(zeile), 3 * breite);
    } else {
        constexpr int kBlock = 256;  // pixels
        uint16_t bgr[3 * kBlock];
        uint8_t* a = static_cast<uint8_t*>(zeile);
        for (int x0 = 0; x0 < breite; x0 += kBlock) {
            const int m = std::min(kBlock, breite - x0);
            const uint16_t* w = u + 3 * x0;
            for (int x = 0; x < m; ++x) {
                bgr[3 * x] = w[3 * x + 2];
                bgr[3 * x + 1] = w[3 * x + 1];
                bgr[3 * x + 2] = w[3 * x];
            }
            mal(bgr, a + 3 * x0, 3 * m);
        }
    }
}

}  // namespace detail48
