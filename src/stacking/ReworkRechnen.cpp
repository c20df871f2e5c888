/*
 * Turns the rework window's slider positions into band weights, contrast and brightness values,
 * and computes the row-parallel band sums and compositions over 48-bit detail maps. The slider
 * buttons change a ReworkRegler in place. The weight functions give the float factors that callers
 * pass to ReworkKomposition7 or ReworkKomposition2H. ReworkBandSumme and both compositions split
 * the target's rows over the pool through ZeilenParallel. Each row reads only the same row of
 * every band and is clamped to 0 .. 0xFFFF by K16.
 */
#include "stacking/ReworkRechnen.h"

#include <algorithm>
#include <cstdint>

#include "focus/DetailZeilen.h"
#include "foundation/TThreadPool.h"
#include "imaging/point/BildStatistik.h"

namespace {

using detail48::Faktor;
using detail48::kNull;
using detail48::kZwischenGrenze;
using detail48::P;
using detail48::T;

// Clamps in 64 bits before narrowing, so a result outside the 16-bit range saturates instead of
// wrapping: 65000 + 1000 gives 65535, and -20 gives 0.
uint16_t K16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF)); }

// Row blocks of about 16 rows for the pool.
void ZeilenParallel(int hoehe, const std::function<void(int)>& zeile) {
    // An empty image returns here, so the range 0 .. -1 never reaches the pool.
    if (hoehe <= 0) return;
    TParallel::For(16, 0, hoehe - 1, zeile);
}

// a = clamp(a + hell + T(u1 f1 + .. + uN fN - Z)) in the float order of the serial forms.
template <size_t N>
void Komposition(const std::array<const TIEBitmap*, N>& u, const std::array<float, N>& f,
                 TIEBitmap& a, int hell) {
    // The factors are summed in array order in float. Z is the share the mid level 32767 would
    // add: factors 0.5 and 0.25 give Z = T(0.75 x 32767), about 24575, so bands sitting at the mid
    // level change almost nothing.
    float summe = 0.0f;
    for (float v : f) summe += v;
    const float z = static_cast<float>(T(summe * 32767.0f, kZwischenGrenze));
    // Each pixel has three 16-bit channels, and every channel is treated as its own sample.
    const int n = a.Width() * 3;
    ZeilenParallel(a.Height(), [&](int y) {
        std::array<const uint16_t*, N> zeilen;
        for (size_t i = 0; i < N; ++i) zeilen[i] = u[i]->template Row<uint16_t>(y);
        uint16_t* out = a.Row<uint16_t>(y);
        for (int k = 0; k < n; ++k) {
            // The first product seeds s and the others follow in band order; summing in another
            // order could round differently from the serial forms.
            float s = P(static_cast<float>(zeilen[0][k]), f[0]);
            for (size_t i = 1; i < N; ++i) s += P(static_cast<float>(zeilen[i][k]), f[i]);
            // hell is 0 for ReworkKomposition7 and the converted brightness offset for
            // ReworkKomposition2H.
            out[k] = K16(int64_t{out[k]} + hell + T(s - z));
        }
    });
}

}  // namespace

// The step is 5: a band at 6 drops to 1, and a band at 5 or below is left alone.
void Alleweniger(ReworkRegler& r, bool alleBaender) {
    const int n = alleBaender ? 7 : 2;
    for (int i = 0; i < n; ++i)
        if (r.Band[i] > kReglerSchritt) r.Band[i] -= kReglerSchritt;
}

// A band is raised only below 95: 94 becomes 99, and 95 stays.
void Allemehr(ReworkRegler& r, bool alleBaender) {
    const int n = alleBaender ? 7 : 2;
    for (int i = 0; i < n; ++i)
        if (r.Band[i] < kReglerMax - kReglerSchritt) r.Band[i] += kReglerSchritt;
}

void AlleanAnfang(ReworkRegler& r) {
    // 50 becomes 1, 1 becomes 0, and 0 stays 0.
    for (int& p : r.Band) p = p >= 2 ? 1 : 0;
}

void AlleanEnde(ReworkRegler& r) { r.Band.fill(kReglerMax); }

// Band 50 with factor 2 gives p = 100, so w0 = 100 / 8 + 0.0001 = 12.5001 and w6 = 100 / 20 +
// 0.0001 = 5.0001; a slider at 0 still gives 0.0001.
std::array<float, 7> GewichteP1(const ReworkRegler& r, float faktorP1) {
    static constexpr std::array<double, 7> d{8, 10, 12, 14, 16, 18, 20};
    std::array<float, 7> w{};
    for (size_t i = 0; i < 7; ++i) {
        const float p = static_cast<float>(r.Band[i]) * faktorP1;
        w[i] = static_cast<float>(static_cast<double>(p) / d[i] + 0.0001);
    }
    return w;
}

// Slider 0 gives 0.6, 50 gives 0.8, and 100 gives 1.0.
float KontrastP1(const ReworkRegler& r) {
    return static_cast<float>(r.Kontrast / 100.0 * 0.4 + 0.6);
}

// Slider 0 gives -0.35, 50 gives -0.1, and 100 gives 0.15.
float HelligkeitP1(const ReworkRegler& r) {
    return static_cast<float>(r.Helligkeit / 200.0 - 0.35);
}

// Band 0 at 40 and band 1 at 40 with factor 1 give 20.0001 and 10.0001.
std::array<float, 2> GewichteS2(const ReworkRegler& r, float faktorS2) {
    const float p0 = static_cast<float>(r.Band[0]) * faktorS2;
    const float p1 = static_cast<float>(r.Band[1]) * faktorS2;
    return {static_cast<float>(static_cast<double>(p0) * 0.5 + 0.0001),
            static_cast<float>(static_cast<double>(p1) * 0.25 + 0.0001)};
}

// Slider 50 gives 0, 100 gives 0.5, and 0 gives -0.5.
float HelligkeitS2(const ReworkRegler& r) {
    return static_cast<float>((r.Helligkeit - 50) / 100.0);
}

// Base levels 1000 .. 60000 leave room min(1000, 5535) = 1000. With a sum spread of 20000 and
// teiler 20, the factor is 1000 / 20000 / 20 = 0.0025.
std::optional<float> BandFaktor(const TIEBitmap& basis, const TIEBitmap& summe, float teiler) {
    const auto b = getProzSpanne(basis, 0.995f);
    const auto s = getProzSpanne(summe, 0.995f);
    const int spanne = s[1] - s[0];
    if (spanne <= 0) return std::nullopt;
    const int raum = std::min(b[0], 65535 - b[1]);
    return static_cast<float>(raum) / static_cast<float>(spanne) / teiler;
}

void ReworkBandSumme(const TIEBitmap& band, TIEBitmap& summe, int gewicht) {
    ReworkBandSumme({{&band, gewicht}}, summe);
}

void ReworkBandSumme(const std::vector<ReworkBandGewicht>& baender, TIEBitmap& summe) {
    const int n = summe.Width() * 3;
    // Only the first seven entries are read when more are passed.
    const size_t m = std::min<size_t>(baender.size(), 7);
    // Band by band over one row while the row of the sum stays in the cache.
    ZeilenParallel(summe.Height(), [&](int y) {
        uint16_t* s = summe.Row<uint16_t>(y);
        for (size_t i = 0; i < m; ++i) {
            const uint16_t* u = baender[i].band->Row<uint16_t>(y);
            const int64_t w = baender[i].gewicht;
            // The detail is the sample minus kNull times the weight: 0x8100 with weight 2 adds 257
            // x 2 = 514. The clamp after each band means a sum cut at 0 is not restored by a later
            // positive band.
            for (int k = 0; k < n; ++k) s[k] = K16(int64_t{s[k]} + int64_t{int{u[k]} - kNull} * w);
        }
    });
}

void ReworkKomposition7(const std::array<const TIEBitmap*, 7>& baender,
                        const std::array<float, 7>& f, TIEBitmap& a) {
    std::array<float, 7> g{};
    for (size_t i = 0; i < 7; ++i) g[i] = Faktor(f[i]);
    Komposition<7>(baender, g, a, 0);
}

void ReworkKomposition2H(const TIEBitmap& band0, float f0, const TIEBitmap& band1, float f1,
                         TIEBitmap& a, float c) {
    // c is turned into an integer offset of full scale: 0.5 adds about 32767 to every sample.
    Komposition<2>({&band0, &band1}, {Faktor(f0), Faktor(f1)}, a, T(c * 65535.0f, kZwischenGrenze));
}
