/*
 * Builds and reshapes one-dimensional filter curves held in float or int vectors. Generators size
 * their array through FilterLaenge and fill it from a formula. Several of them draw with
 * setLinief, setFlankeauff and setFlankeabf, and then, when the smoothing fraction gives a window
 * of at least 2, run Filter1Smooth and rescale to 0..1 with filter1TransformyfS. The int
 * generators build the float curve first and map it with KurveZuInt. Most operations come as a
 * function returning a new vector plus an S form that assigns that result back to its input; no
 * state is kept between calls.
 */
#include "imaging/filter/FilterArrays.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cctype>
#include <cstdio>

#include "foundation/Konstanten.h"
#include "foundation/StringUtils.h"

namespace {

// The size is cast to int so that index arithmetic with negative offsets stays signed.
int Groesse(const std::vector<float>& a) { return static_cast<int>(a.size()); }
int Groesse(const std::vector<int>& a) { return static_cast<int>(a.size()); }

// Writes v at i when i lies inside the array.
void SetzeSicher(std::vector<float>& a, int i, float v) {
    // The bounds check lets setLinief, Flanke and the generators compute indexes that fall off
    // either end and simply drop those writes.
    if (i >= 0 && i < Groesse(a)) a[static_cast<size_t>(i)] = v;
}

// Smallest and largest element, starting from the largest and the most negative float.
void MinMax(const std::vector<float>& a, float& lo, float& hi) {
    // On an empty array lo stays FLT_MAX and hi stays -FLT_MAX, so a caller's hi > lo test is
    // false.
    lo = FLT_MAX;
    hi = -FLT_MAX;
    for (float v : a) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
}

// On an empty array lo stays INT_MAX and hi stays INT_MIN; filter1Transformyi tests for emptiness
// itself.
void MinMax(const std::vector<int>& a, int& lo, int& hi) {
    lo = INT_MAX;
    hi = INT_MIN;
    for (int v : a) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Maps a float curve to rounded ints 0 .. max(maximum, 1).
void KurveZuInt(const std::vector<float>& g, std::vector<int>& array, int maximum) {
    // Shifts the minimum to 0 and scales the maximum to top. Example: g = {0.2, 0.6, 1.0}, maximum
    // 10: lo 0.2, k = 10 / 0.8 = 12.5, result {0, 5, 10}.
    array.resize(g.size());
    const int top = std::max(maximum, 1);
    float lo, hi;
    MinMax(g, lo, hi);
    // A flat curve takes k = 1, so every element becomes round(0) = 0.
    const float k = hi > lo ? static_cast<float>(top) / (hi - lo) : 1.0f;
    for (size_t i = 0; i < g.size(); ++i) array[i] = static_cast<int>(std::roundf((g[i] - lo) * k));
}

// Gaussian of peak `peak`; the centre moved right by `verschiebung` elements.
void Gauss(std::vector<float>& array, int n, float width, float peak, int verschiebung) {
    // Example n 5, width 1: L 5, m 2, s = 5 / 3; with no shift the element at m has r = 0 and is
    // the largest, so the final scaling makes it exactly peak. The constant g cancels in that
    // scaling except for rounding.
    const int L = FilterLaenge(n);
    const int m = L / 2;
    array.resize(static_cast<size_t>(L));
    const float f = width > 0 ? width : 1.0f;
    const float s = static_cast<float>(L) * f / 3.0f;  // single precision, rounded twice
    const float g = static_cast<float>(1.0 / (static_cast<double>(s) * 2.5066282746310002));
    float largest = -FLT_MAX;
    for (int i = 0; i < L; ++i) {
        const float r = static_cast<float>(i - m - verschiebung) / s;
        const float q = r * r;
        const float v =
            static_cast<float>(std::exp(-0.5 * static_cast<double>(q)) * static_cast<double>(g));
        array[static_cast<size_t>(i)] = v;
        largest = std::max(largest, v);
    }
    // If every value underflows to 0 (for instance under a large shift), the factor is 0 and the
    // array stays all zeros instead of dividing by zero.
    const float factor = largest > 0 ? peak / largest : 0.0f;
    for (float& v : array) v *= factor;
}

// Sums count elements starting at index from; the caller keeps from + count within the vector.
template <class T>
T Summe(const std::vector<T>& a, size_t from, size_t count) {
    T sum = 0;
    for (size_t i = 0; i < count; ++i) sum += a[from + i];
    return sum;
}

// Output element i copies source[clamp(i - k, 0, N - 1)]. Example {1, 2, 3}, k 2 gives {1, 1, 1,
// 2, 3, 3, 3}. A negative k crops instead: {1, 2, 3, 4, 5}, k -1 gives {2, 3, 4}. An empty source
// gives 2k zeros.
template <class T>
void FilterAddRandT(const std::vector<T>& source, std::vector<T>& destination, int k) {
    const int N = static_cast<int>(source.size());
    const int size = N + 2 * k;
    std::vector<T> out(static_cast<size_t>(std::max(size, 0)), T(0));
    if (size > 0 && N > 0) {
        for (int i = 0; i < size; ++i) {
            int j = i - k;
            j = std::clamp(j, 0, N - 1);
            out[static_cast<size_t>(i)] = source[static_cast<size_t>(j)];
        }
    }
    destination = std::move(out);
}

// Example {1, 2, 3, 4, 5}: k 1 gives {2, 3, 4}, k 2 gives {3}, k 3 gives an empty array. A
// negative k gives N - 2k zeros.
template <class T>
void FilterRemoveRandT(const std::vector<T>& source, std::vector<T>& destination, int k) {
    const int N = static_cast<int>(source.size());
    const int size = N - 2 * k;
    if (size <= 0 || k < 0) {
        destination.clear();
        if (k < 0 && size > 0) destination.assign(static_cast<size_t>(size), T(0));
        return;
    }
    destination.assign(source.begin() + k, source.begin() + k + size);
}

// The text is upper-cased and its exponent rewritten with an explicit sign and no leading zeros: a
// GleitText result of "1.5e-05" becomes "1.5E-5", and an exponent without a sign gets "+".
std::string FloatText(float v) {
    // General float text with up to 15 significant digits, exponent as E-5 / E+20.
    // Written without the C library, so the user's locale cannot change the separator.
    std::string s = GleitText(static_cast<double>(v));
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t e = s.find('E');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        char sign = '+';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
            sign = exp[0];
            exp = exp.substr(1);
        }
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        s = mant + "E" + (sign == '-' ? "-" : "+") + exp;
    }
    return s;
}

}  // namespace

// Examples: 4 gives 5, 5 stays 5, 1 gives 3, and -4 becomes -3 and then 3.
int FilterLaenge(int n) {
    if (n % 2 == 0) ++n;
    return std::max(n, 3);
}

// Every element gets value.
void getFilter_float(std::vector<float>& array, int n, float value) {
    array.assign(static_cast<size_t>(FilterLaenge(n)), value);
}

void getGauss1_float(std::vector<float>& array, int n, float width) {
    Gauss(array, n, width, 1.0f, 0);
}

void getGauss1_float(std::vector<float>& array, int n, float width, float peak) {
    Gauss(array, n, width, peak, 0);
}

// The shift is a fraction of L, truncated toward zero: L 11 and shift 0.2 give trunc(2.2) = 2
// elements right; a negative shift moves the centre left.
void getGauss1_float(std::vector<float>& array, int n, float width, float peak, float shift) {
    const int L = FilterLaenge(n);
    Gauss(array, n, width, peak, static_cast<int>(shift * static_cast<float>(L)));
}

// KurveZuInt moves the smallest tail value to 0 and the centre to the maximum.
void getGauss1_int(std::vector<int>& array, int n, float width, int maximum) {
    std::vector<float> g;
    getGauss1_float(g, n, width);
    KurveZuInt(g, array, maximum);
}

void getGauss1_int5(std::vector<int>& array) { array = {4, 8, 10, 8, 4}; }
void getGauss1_int7(std::vector<int>& array) { array = {3, 9, 13, 15, 13, 9, 3}; }

// factor = top / ((L - 1)^gamma * level), so element i equals top * (i / (L - 1))^gamma and level
// matters only for the zero test and rounding. Example L 5, gamma 2, top 10: 0, 0.625, 2.5, 5.625,
// 10.
void getGamma1_float(std::vector<float>& array, int n, float level, float gamma, float top) {
    const int L = FilterLaenge(n);
    array.resize(static_cast<size_t>(L));
    level = std::max(level, 0.0f);
    gamma = std::clamp(gamma, 0.0f, 10.0f);
    // Level is raised to 0 first, so a negative level also gives zeros.
    if (level == 0) {
        std::fill(array.begin(), array.end(), 0.0f);
        return;
    }
    // Gamma at or below 0 gives a flat array of level; this path is not scaled to top.
    if (gamma == 0) {
        std::fill(array.begin(), array.end(), level);
        return;
    }
    const float factor =
        static_cast<float>(static_cast<double>(top) / (std::pow(static_cast<double>(L - 1), gamma) *
                                                       static_cast<double>(level)));
    array[0] = 0.0f;
    for (int i = 1; i < L; ++i) {
        const float p = static_cast<float>(std::pow(static_cast<double>(i), gamma) *
                                           static_cast<double>(level));
        array[static_cast<size_t>(i)] = p * factor;
    }
}

// KurveZuInt rescales to its own range, so only the shape of the top-10 curve counts; level 0 or
// gamma 0 gives a flat curve, which maps to all 0.
void getGamma1_int(std::vector<int>& array, int n, float level, float gamma, int maximum) {
    std::vector<float> g;
    getGamma1_float(g, n, level, gamma, 10.0f);
    KurveZuInt(g, array, maximum);
}

// Example L 7, a 729, c 1: (-3)^6 = 729 gives 0 at both ends, element 1 gives 1 - 64 / 729 ≈
// 0.912, and the centre gives 1. Negative values are raised to 0.
void getPolynom1_float(std::vector<float>& array, int n, float a, float c) {
    const int L = FilterLaenge(n);
    const int m = L / 2;
    array.resize(static_cast<size_t>(L));
    const float factor = -1.0f / a;
    for (int i = 0; i < L; ++i) {
        const double v = std::pow(static_cast<double>(i - m), 6) * static_cast<double>(factor) + static_cast<double>(c);
        array[static_cast<size_t>(i)] = std::max(static_cast<float>(v), 0.0f);
    }
}

// Computed in double. Example x 0.5, L 5: 0, 0.5, 2, 4.5, 8.
void getQuadrat_float(std::vector<float>& array, int n, float x) {
    const int L = FilterLaenge(n);
    array.resize(static_cast<size_t>(L));
    for (int i = 0; i < L; ++i)
        array[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(i) * static_cast<double>(x) * i);
}

// Lengths 3, 5 and 7 get fixed shapes and ignore the other parameters; for L 7 only elements 0 to
// 4 are written.
void getTrapez1_float(std::vector<float>& array, int n, float plateau, float centre, float ramp,
                      float smoothing) {
    const int L = FilterLaenge(n);
    array.resize(static_cast<size_t>(L));
    const int sm = std::max(static_cast<int>(smoothing * static_cast<float>(L)), 0);
    if (L == 3) {
        array = {0.0f, 1.0f, 0.0f};
        return;
    }
    if (L == 5) {
        array = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
        return;
    }
    if (L == 7) {
        const float first[5] = {0.0f, 0.333f, 0.666f, 0.33f, 0.0f};
        std::copy(first, first + 5, array.begin());
        return;
    }
    const float Lf = static_cast<float>(L);
    // Example L 21, plateau 0.3, centre 0.5, ramp 0.2: h = 6 / 2 = 3, c 10, rw = r = 4, so
    // elements 5 to 15 start at 1. The flanks then write 4 to 7 as 0, 0.333, 0.667, 1 and 13 to 16
    // as 1, 0.667, 0.333, 0, leaving a plateau 7 to 13 of 2h + 1 ones.
    const int h = std::max(static_cast<int>(plateau * Lf), 2) / 2;
    const int c = static_cast<int>(centre * Lf);
    const int rw = static_cast<int>(ramp * Lf);
    const int r = std::max(rw, 1);
    for (int i = 0; i < L; ++i)
        array[static_cast<size_t>(i)] = (i >= c - h - r + 2 && i <= c + h + r - 2) ? 1.0f : 0.0f;
    // The flanks overwrite both ends of the block of ones, so each ramp reaches 0 one element
    // outside it.
    if (rw > 1) {
        setFlankeauff(array, c - h - r + 1, c - h);
        setFlankeabf(array, c + h, c + h + r - 1);
    } else {
        SetzeSicher(array, c - h + 1, 0.5f);
        if (c + h + 1 <= L + 1) SetzeSicher(array, c + h - 1, 0.5f);
    }
    // Smoothing lowers the peak, so the rescale stretches the result to span exactly 0..1 again.
    if (sm >= 2) {
        Filter1Smooth(array, sm);
        filter1TransformyfS(array, 0.0f, 1.0f);
    }
}

void getTrapez1_float(std::vector<float>& array, int n, float plateau, float centre, float ramp) {
    // Same shape with no smoothing.
    getTrapez1_float(array, n, plateau, centre, ramp, 0.0f);
}

// Example L 11, width 0.3, centre 0.5: w = 3, h 1, c 5, so elements 4 to 6 are 1. Width 0 makes w
// 1, h still 1, so at least three elements are 1 when c lies in the array.
void getRechteck1_float(std::vector<float>& array, int n, float width, float centre,
                        float smoothing) {
    const int L = FilterLaenge(n);
    array.resize(static_cast<size_t>(L));
    if (L == 3) {
        array = {0.0f, 1.0f, 0.0f};
        return;
    }
    const float Lf = static_cast<float>(L);
    int w = static_cast<int>(width * Lf);
    if (w % 2 == 0) ++w;
    const int h = std::max(w, 2) / 2;
    const int c = static_cast<int>(centre * Lf);
    for (int i = 0; i < L; ++i)
        array[static_cast<size_t>(i)] = (i >= c - h && i <= c + h) ? 1.0f : 0.0f;
    const int sm = static_cast<int>(smoothing * Lf);
    if (sm > 1) {
        Filter1Smooth(array, sm);
        filter1TransformyfS(array, 0.0f, 1.0f);
    }
}

void getDreieck1_float(std::vector<float>& array, int n, float width, float centre,
                       float smoothing) {
    const int L = FilterLaenge(n);
    array.assign(static_cast<size_t>(L), 0.0f);
    // The small case is decided on n made odd, not on L; every n up to 3, negatives included,
    // gives L 3 with only element 1 set.
    int odd = n;
    if (odd % 2 == 0) ++odd;
    if (odd <= 3) {
        array[1] = 1.0f;
        return;
    }
    const float Lf = static_cast<float>(L);
    // The base b = trunc(2 * width * L), clamped to 1 .. L - 1 and made odd. Example L 21, width
    // 0.25: 10 becomes 11, h 5, c 10; the flanks give 0, 0.2, ..., 1 over 5 to 10 and back down to
    // 0 at 15.
    int b = static_cast<int>(2.0f * width * Lf);
    b = std::min(b, L - 1);
    b = std::max(b, 1);
    if (b % 2 == 0) ++b;
    const int c = static_cast<int>(Lf * centre);
    // Narrow bases: b 1 or 3 is a single 1 at c; b 5 is 0.5, 1, 0.5 around c.
    if (b == 1 || b == 3) {
        SetzeSicher(array, c, 1.0f);
        return;
    }
    if (b == 5) {
        SetzeSicher(array, c - 1, 0.5f);
        SetzeSicher(array, c, 1.0f);
        SetzeSicher(array, c + 1, 0.5f);
        return;
    }
    const int h = b / 2;
    setFlankeauff(array, c - h, c);
    setFlankeabf(array, c, c + h);
    const int sm = static_cast<int>(smoothing * Lf);
    if (sm >= 2) {
        Filter1Smooth(array, sm);
        filter1TransformyfS(array, 0.0f, 1.0f);
    }
}

void getKurve_float(std::vector<float>& array, int n, float y0, float x1, float y1, float x2,
                    float y2, float y3, float smoothing) {
    // All inputs are clamped to 0..1 and x2 is raised to x1, so the three segments run left to
    // right; each segment's last element is written again by the next call with the same value.
    y0 = std::clamp(y0, 0.0f, 1.0f);
    x1 = std::clamp(x1, 0.0f, 1.0f);
    y1 = std::clamp(y1, 0.0f, 1.0f);
    x2 = std::clamp(x2, 0.0f, 1.0f);
    y2 = std::clamp(y2, 0.0f, 1.0f);
    y3 = std::clamp(y3, 0.0f, 1.0f);
    x2 = std::max(x2, x1);
    smoothing = std::clamp(smoothing, 0.0f, 1.0f);
    const int L = FilterLaenge(n);
    array.resize(static_cast<size_t>(L));
    setLinief(array, 0.0f, y0, x1, y1);
    setLinief(array, x1, y1, x2, y2);
    setLinief(array, x2, y2, 1.0f, y3);
    // The smoothing window is a fraction of L, used only when at least 2 elements wide.
    const int sm = static_cast<int>(static_cast<float>(L) * smoothing);
    if (sm >= 2) {
        Filter1Smooth(array, sm);
        filter1TransformyfS(array, 0.0f, 1.0f);
    }
}

// Uses the array's present size and never resizes it. Example size 12, k 3: s 4, element = 3 * (i
// / 5 + 1), so 0 to 4 give 3, 5 to 9 give 6, 10 and 11 give 9.
void getStufenFilter(std::vector<int>& array, int k) {
    if (k < 1) return;
    const int N = Groesse(array);
    const int s = N / k;
    for (int i = 0; i < N; ++i) array[static_cast<size_t>(i)] = (s - 1) * (i / (s + 1) + 1);
}

// Positions are fractions of N - 1, truncated. Example N 11, (0.2, 0) to (0.8, 1): start 2, end 8,
// d 6, so elements 2 to 8 rise by 1/6 from 0 to 1. Negative values are raised to 0 and position2
// is never below position1.
void setLinief(std::vector<float>& array, float position1, float value1, float position2,
               float value2) {
    const int N = Groesse(array);
    if (N == 0) return;
    value1 = std::max(value1, 0.0f);
    value2 = std::max(value2, 0.0f);
    position1 = std::clamp(position1, 0.0f, 1.0f);
    position2 = std::clamp(std::max(position1, position2), 0.0f, 1.0f);
    const int start = static_cast<int>(position1 * static_cast<float>(N - 1));
    const int end = static_cast<int>(position2 * static_cast<float>(N - 1));
    const int d = end - start;
    // Zero distance writes value1 at start and value2 at the next element; the second write is
    // dropped at the array's end.
    if (d == 0) {
        SetzeSicher(array, start, value1);
        SetzeSicher(array, start + 1, value2);
    } else if (d == 1) {
        SetzeSicher(array, start, value1);
        SetzeSicher(array, end, value2);
    } else if (d == 2) {
        SetzeSicher(array, start, value1);
        SetzeSicher(array, start + 1, (value1 + value2) * 0.5f);
        SetzeSicher(array, end, value2);
    } else {
        const float step = (value2 - value1) / static_cast<float>(d);
        for (int i = 0; i <= d; ++i)
            SetzeSicher(array, start + i, static_cast<float>(i) * step + value1);
    }
}

namespace {

// A rising flank goes 0 to 1 from first to last, a falling one 1 to 0. A flank ending at 0 sets
// element 0 to the end value; a single-element flank sets the start value; spans of 2 or 3
// elements are written only when wholly inside; longer spans are clipped element by element.
void Flanke(std::vector<float>& array, int first, int last, bool steigend) {
    const int N = Groesse(array);
    if (last < first) last = first;
    if (last < 0) return;
    const int d = last - first;
    if (last == 0) {
        SetzeSicher(array, 0, steigend ? 1.0f : 0.0f);
        return;
    }
    if (d == 0) {
        if (last < N) SetzeSicher(array, last, steigend ? 0.0f : 1.0f);
        return;
    }
    if (d <= 2) {
        if (first < 0 || last >= N) return;
        for (int i = 0; i <= d; ++i) {
            const float v = static_cast<float>(i) / static_cast<float>(d);
            array[static_cast<size_t>(first + i)] = steigend ? v : 1.0f - v;
        }
        return;
    }
    // The step is taken in double, then rounded to float.
    const float step = static_cast<float>(1.0 / d);
    for (int i = 0; i <= d; ++i) {
        const float v = static_cast<float>(i) * step;
        SetzeSicher(array, first + i, steigend ? v : 1.0f - v);
    }
}

}  // namespace

void setFlankeauff(std::vector<float>& array, int first, int last) {
    Flanke(array, first, last, true);
}
void setFlankeabf(std::vector<float>& array, int first, int last) {
    Flanke(array, first, last, false);
}

// Each end is padded with w + 5 copies, so no window leaves ext; start = w + 5 - w / 2 puts source
// element i at the window's centre. Reading from the copy keeps results from feeding later
// windows. Example {0, 0, 3, 0, 0}, n 3: {0, 1, 1, 1, 0}.
void Filter1Smooth(std::vector<float>& array, int n) {
    if (array.empty()) return;
    const int w = FilterLaenge(n);
    const int N = Groesse(array);
    std::vector<float> ext;
    filterAddRand(array, ext, w + 5);
    const int start = w + 5 - w / 2;
    for (int i = 0; i < N; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < w; ++k) sum += ext[static_cast<size_t>(start + i + k)];
        array[static_cast<size_t>(i)] = sum / static_cast<float>(w);
    }
}

// Sums in 64 bits; the integer division truncates toward zero, so a window sum of 5 over 3 gives
// 1.
void Filter1Smooth(std::vector<int>& array, int n) {
    if (array.empty()) return;
    const int w = FilterLaenge(n);
    const int N = Groesse(array);
    std::vector<int> ext;
    filterAddRand(array, ext, w + 5);
    const int start = w + 5 - w / 2;
    for (int i = 0; i < N; ++i) {
        int64_t sum = 0;
        for (int k = 0; k < w; ++k) sum += ext[static_cast<size_t>(start + i + k)];
        array[static_cast<size_t>(i)] = static_cast<int>(sum / w);
    }
}

// Every element is multiplied by x.
void Filter1Multi(std::vector<float>& array, float x) {
    for (float& v : array) v *= x;
}

void Filter1Multi(std::vector<int>& array, float x) {
    // Truncates toward zero: 5 times 0.5 gives 2.
    for (int& v : array) v = static_cast<int>(static_cast<double>(v) * static_cast<double>(x));
}

// Each v becomes a - a * x + trunc(v * x). Example a 10, x 0.5: 10 stays 10, and 3 becomes 5 +
// trunc(1.5) = 6.
void Filter1Abflachenm(std::vector<float>& array, float x) {
    const float a = getFilterMaximum(array);
    for (float& v : array) v = (a - a * x) + static_cast<float>(std::trunc(v * x));
}

// The same with int truncation: a 10, x 0.5, v 3 gives 10 + 1 - 5 = 6.
void Filter1Abflachenm(std::vector<int>& array, float x) {
    const int a = static_cast<int>(static_cast<float>(getFilterMaximum(array)));
    const int ax = static_cast<int>(static_cast<double>(a) * static_cast<double>(x));
    for (int& v : array) v = a + static_cast<int>(static_cast<double>(v) * static_cast<double>(x)) - ax;
}

// Starts at 0, so an all-negative array gives 0.
float getFilterMaximum(const std::vector<float>& array) {
    float m = 0.0f;
    for (float v : array) m = std::max(m, v);
    return m;
}

int getFilterMaximum(const std::vector<int>& array) {
    int m = 0;
    for (int v : array) m = std::max(m, v);
    return m;
}

float getFilterMinimum(const std::vector<float>& array) {
    float m = FLT_MAX;
    for (float v : array) m = std::min(m, v);
    return m;
}

// Starts from the first element.
int getFilterMinimum(const std::vector<int>& array) {
    if (array.empty()) return INT_MAX;
    int best = array[0];
    for (int v : array)
        if (static_cast<float>(v) < static_cast<float>(best)) best = v;
    return best;
}

// Example {1, 4, 2}: max 4, min 1, result {4, 1, 3}.
std::vector<float> filterkomplement(const std::vector<float>& array) {
    const float hi = getFilterMaximum(array);
    const float lo = getFilterMinimum(array);
    std::vector<float> out(array.size());
    for (size_t i = 0; i < array.size(); ++i) out[i] = hi - array[i] + lo;
    return out;
}

void filterkomplementS(std::vector<float>& array) { array = filterkomplement(array); }

namespace {

// out[N - 1] starts at 0, so the final line sets it to -out[N - 2]. Example {1, 3, 6} gives {2, 3,
// -3}; fewer than two elements give zeros.
template <class T>
std::vector<T> Ableitung(const std::vector<T>& v) {
    const size_t N = v.size();
    std::vector<T> out(N, T(0));
    if (N < 2) return out;
    for (size_t i = 0; i + 1 < N; ++i) out[i] = v[i + 1] - v[i];
    out[N - 1] = 2 * out[N - 1] - out[N - 2];
    return out;
}

// out[0] stays 0 and v[0] is never added. Example {5, 1, 2} gives {0, 1, 3}.
template <class T>
std::vector<T> Integral(const std::vector<T>& v) {
    std::vector<T> out(v.size(), T(0));
    for (size_t k = 1; k < v.size(); ++k) out[k] = out[k - 1] + v[k];
    return out;
}

}  // namespace

std::vector<float> filter1Ableitung(const std::vector<float>& array) { return Ableitung(array); }
std::vector<int> filter1Ableitung(const std::vector<int>& array) { return Ableitung(array); }
void filter1AbleitungS(std::vector<float>& array) { array = Ableitung(array); }
void filter1AbleitungS(std::vector<int>& array) { array = Ableitung(array); }
std::vector<float> filter1Integral(const std::vector<float>& array) { return Integral(array); }
std::vector<int> filter1Integral(const std::vector<int>& array) { return Integral(array); }
void filter1IntegralS(std::vector<float>& array) { array = Integral(array); }
void filter1IntegralS(std::vector<int>& array) { array = Integral(array); }

// Example {2, 4, 6} to 0..1 gives {0, 0.5, 1}.
std::vector<float> filter1Transformyf(const std::vector<float>& array, float a, float b) {
    std::vector<float> out = array;
    if (b - a <= 0) return out;
    float lo, hi;
    MinMax(array, lo, hi);
    if (hi == lo) return out;
    for (float& v : out) v = (v - lo) / (hi - lo) * (b - a) + a;
    return out;
}

void filter1TransformyfS(std::vector<float>& array, float a, float b) {
    array = filter1Transformyf(array, a, b);
}

// Unlike the float version b may lie below a, which reverses the order; results are truncated.
// Example {0, 5, 10} to 0..100 gives {0, 50, 100}.
std::vector<int> filter1Transformyi(const std::vector<int>& array, int a, int b) {
    std::vector<int> out = array;
    int lo, hi;
    MinMax(array, lo, hi);
    if (array.empty() || hi == lo) return out;
    for (int& v : out)
        v = static_cast<int>(static_cast<double>(v - lo) * (b - a) / static_cast<double>(hi - lo) +
                             a);
    return out;
}

// The float bounds are truncated to int.
void filter1TransformyiS(std::vector<int>& array, float a, float b) {
    array = filter1Transformyi(array, static_cast<int>(a), static_cast<int>(b));
}

namespace {

// Position p of result element i and the two neighbours it lies between; the element after
// the last one is the last one.
struct Stuetze {
    // j0 and j1 are the neighbour indexes, frac the weight of j1.
    size_t j0, j1;
    float frac;
};

// Example N 4, step 0.5: i 3 gives p 1.5, j0 1, j1 2, frac 0.5; i 7 gives p 3.5 and both indexes
// 3, repeating the last element.
Stuetze StuetzeBei(int i, float step, int N) {
    const float p = static_cast<float>(i) * step;
    int j = static_cast<int>(std::floor(p));
    j = std::clamp(j, 0, N - 1);
    const int j1 = std::min(j + 1, N - 1);
    return {static_cast<size_t>(j), static_cast<size_t>(j1), p - static_cast<float>(j)};
}

}  // namespace

// Example {0, 2, 4, 6}, k 8: 0, 1, 2, 3, 4, 5, 6, 6. An empty input gives k zeros.
std::vector<float> filter1Transformxf(const std::vector<float>& array, int k) {
    if (k < 1) return {};
    const int N = Groesse(array);
    std::vector<float> out(static_cast<size_t>(k), 0.0f);
    if (N == 0) return out;
    const float step = static_cast<float>(static_cast<double>(N) / k);
    for (int i = 0; i < k; ++i) {
        const Stuetze s = StuetzeBei(i, step, N);
        out[static_cast<size_t>(i)] = array[s.j0] + s.frac * (array[s.j1] - array[s.j0]);
    }
    return out;
}

void filter1TransformxfS(std::vector<float>& array, int k) { array = filter1Transformxf(array, k); }

// Same interpolation with the result truncated toward zero.
std::vector<int> filter1Transformxi(const std::vector<int>& array, int k) {
    if (k < 1) return {};
    const int N = Groesse(array);
    std::vector<int> out(static_cast<size_t>(k), 0);
    if (N == 0) return out;
    const float step = static_cast<float>(static_cast<double>(N) / k);
    for (int i = 0; i < k; ++i) {
        const Stuetze s = StuetzeBei(i, step, N);
        out[static_cast<size_t>(i)] =
            static_cast<int>(static_cast<float>(array[s.j0]) +
                             static_cast<float>(array[s.j1] - array[s.j0]) * s.frac);
    }
    return out;
}

void filter1TransformxiS(std::vector<int>& array, int k) { array = filter1Transformxi(array, k); }

// Each v becomes lo + hi - v. Example {1, 4, 2} gives {4, 1, 3}.
std::vector<float> filter1Invert(const std::vector<float>& array) {
    float lo, hi;
    MinMax(array, lo, hi);
    std::vector<float> out(array.size());
    for (size_t i = 0; i < array.size(); ++i) out[i] = (lo + hi) * 0.5f * 2.0f - array[i];
    return out;
}

// The midpoint is summed in 64 bits and truncated, so an odd sum loses one: {1, 4, 2} gives half 2
// and {3, 0, 2}.
std::vector<int> filter1Invert(const std::vector<int>& array) {
    int lo, hi;
    MinMax(array, lo, hi);
    std::vector<int> out(array.size());
    const int64_t half = (static_cast<int64_t>(lo) + hi) / 2;
    for (size_t i = 0; i < array.size(); ++i)
        out[i] = static_cast<int>(static_cast<double>(half) * 2.0 - array[i]);
    return out;
}

void filter1InvertS(std::vector<float>& array) { array = filter1Invert(array); }
void filter1InvertS(std::vector<int>& array) { array = filter1Invert(array); }

// Example {0, 0.5, 1}, a 0, b 10: {0, 5, 10}. A flat source takes k 1, so every element becomes a.
void fFloatTofInt(const std::vector<float>& source, std::vector<int>& destination, int a, int b) {
    destination.resize(source.size());
    const int top = a < b ? b : a + 1;
    float lo, hi;
    MinMax(source, lo, hi);
    const float k = hi > lo ? static_cast<float>(top - a) / (hi - lo) : 1.0f;
    for (size_t i = 0; i < source.size(); ++i)
        destination[i] =
            static_cast<int>(std::roundf((source[i] - lo) * k + static_cast<float>(a)));
}

// Example {0, 0.33, 1}, a 0, b 10: 3.3 truncates to 3.
std::vector<int> filter1ftoint(const std::vector<float>& array, int a, int b) {
    float lo, hi;
    MinMax(array, lo, hi);
    std::vector<int> out(array.size(), a);
    if (!(hi > lo)) return out;
    for (size_t i = 0; i < array.size(); ++i)
        out[i] = static_cast<int>((array[i] - lo) / (hi - lo) * static_cast<float>(b - a) +
                                  static_cast<float>(a));
    return out;
}

// Each of these four overloads forwards to the shared template.
void filterAddRand(const std::vector<float>& source, std::vector<float>& destination, int k) {
    FilterAddRandT(source, destination, k);
}
void filterAddRand(const std::vector<int>& source, std::vector<int>& destination, int k) {
    FilterAddRandT(source, destination, k);
}
void filterRemoveRand(const std::vector<float>& source, std::vector<float>& destination, int k) {
    FilterRemoveRandT(source, destination, k);
}
void filterRemoveRand(const std::vector<int>& source, std::vector<int>& destination, int k) {
    FilterRemoveRandT(source, destination, k);
}

// Float values go through FloatText; the int overload uses std::to_string.
std::string FilterText(const std::vector<float>& array) {
    std::string s;
    for (size_t i = 0; i < array.size(); ++i)
        s += intoString_form1(static_cast<int64_t>(i), 5) + ":  " + FloatText(array[i]) + ascii_NL;
    return s;
}

std::string FilterText(const std::vector<int>& array) {
    std::string s;
    for (size_t i = 0; i < array.size(); ++i)
        s += intoString_form1(static_cast<int64_t>(i), 5) + ":  " + std::to_string(array[i]) +
             ascii_NL;
    return s;
}
