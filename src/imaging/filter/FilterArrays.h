#pragma once
// One-dimensional filter arrays: generators of float and int curves and operations on them.
//
// Generators resize the array they are given to L = n made odd (n + 1 for even n), at least
// 3, and fill it; m = L / 2 is the middle index. A fraction p of the length stands for the
// index trunc(p * L). Operations without a trailing S return a new array; their S twins
// replace the input. No function reports an error; no function reads or writes outside
// the arrays it is given.
#include <string>
#include <vector>

// Length rule of the generators: n made odd, at least 3.
int FilterLaenge(int n);

// Generators.
void getFilter_float(std::vector<float>& array, int n, float value);
// Gaussian, centre element 1.0 (or the peak). sigma s = L * width / 3 in single precision
// (width <= 0 means 1.0); element i = float(exp(-0.5 * r * r) * g), r = (i - m) / s in single
// precision, g = float(1 / (s * sqrt(2 pi))); then every element times peak / largest.
void getGauss1_float(std::vector<float>& array, int n, float width);
void getGauss1_float(std::vector<float>& array, int n, float width, float peak);
// Centre moved by trunc(shift * L) elements to the right.
void getGauss1_float(std::vector<float>& array, int n, float width, float peak, float shift);
// The peak-1.0 Gaussian mapped to rounded ints 0 .. max(maximum, 1).
void getGauss1_int(std::vector<int>& array, int n, float width, int maximum);
void getGauss1_int5(std::vector<int>& array);  // 4, 8, 10, 8, 4
void getGauss1_int7(std::vector<int>& array);  // 3, 9, 13, 15, 13, 9, 3
// Power curve rising from 0 to top as (i / (L - 1))^gamma; level 0 gives zeros, gamma 0
// gives L times level (level >= 0, gamma clamped to 0..10).
void getGamma1_float(std::vector<float>& array, int n, float level, float gamma, float top);
// The gamma curve of top 10 mapped to rounded ints 0 .. max(maximum, 1).
void getGamma1_int(std::vector<int>& array, int n, float level, float gamma, int maximum);
// max(0, c - (i - m)^6 / a).
void getPolynom1_float(std::vector<float>& array, int n, float a, float c);
// i * x * i.
void getQuadrat_float(std::vector<float>& array, int n, float x);
void getTrapez1_float(std::vector<float>& array, int n, float plateau, float centre, float ramp,
                      float smoothing);
void getTrapez1_float(std::vector<float>& array, int n, float plateau, float centre, float ramp);
void getRechteck1_float(std::vector<float>& array, int n, float width, float centre,
                        float smoothing);
void getDreieck1_float(std::vector<float>& array, int n, float width, float centre,
                       float smoothing);
// Three straight segments through (0, y0), (x1, y1), (x2, y2), (1, y3).
void getKurve_float(std::vector<float>& array, int n, float y0, float x1, float y1, float x2,
                    float y2, float y3, float smoothing);
// Staircase over the array's present length: element i = (s - 1) * (i / (s + 1) + 1),
// s = length / k. k < 1 leaves the array unchanged.
void getStufenFilter(std::vector<int>& array, int k);

// Writers into an existing array (no resize).
void setLinief(std::vector<float>& array, float position1, float value1, float position2,
               float value2);
void setFlankeauff(std::vector<float>& array, int first, int last);
void setFlankeabf(std::vector<float>& array, int first, int last);

// Moving mean over an odd window (n made odd, at least 3), ends extended by their values.
void Filter1Smooth(std::vector<float>& array, int n);
void Filter1Smooth(std::vector<int>& array, int n);
void Filter1Multi(std::vector<float>& array, float x);
void Filter1Multi(std::vector<int>& array, float x);
// Keeps the maximum and scales the distance to it by about x.
void Filter1Abflachenm(std::vector<float>& array, float x);
void Filter1Abflachenm(std::vector<int>& array, float x);

// Largest element, at least 0 (0 for an empty array).
float getFilterMaximum(const std::vector<float>& array);
int getFilterMaximum(const std::vector<int>& array);
// Smallest element; an empty float array gives the largest float, an empty int array
// gives the largest int.
float getFilterMinimum(const std::vector<float>& array);
int getFilterMinimum(const std::vector<int>& array);

// v -> max + min - v (max at least 0).
std::vector<float> filterkomplement(const std::vector<float>& array);
void filterkomplementS(std::vector<float>& array);
// Forward differences; the last element is the negative of the last difference.
std::vector<float> filter1Ableitung(const std::vector<float>& array);
std::vector<int> filter1Ableitung(const std::vector<int>& array);
void filter1AbleitungS(std::vector<float>& array);
void filter1AbleitungS(std::vector<int>& array);
// Running sums without the first element: 0, v1, v1 + v2, ...
std::vector<float> filter1Integral(const std::vector<float>& array);
std::vector<int> filter1Integral(const std::vector<int>& array);
void filter1IntegralS(std::vector<float>& array);
void filter1IntegralS(std::vector<int>& array);
// Values rescaled linearly to a .. b (a copy when b <= a or all values are equal).
std::vector<float> filter1Transformyf(const std::vector<float>& array, float a, float b);
void filter1TransformyfS(std::vector<float>& array, float a, float b);
// Int values rescaled to a .. b (a constant array is copied unchanged).
std::vector<int> filter1Transformyi(const std::vector<int>& array, int a, int b);
void filter1TransformyiS(std::vector<int>& array, float a, float b);
// Resampled to k elements by linear interpolation (k < 1 gives an empty array).
std::vector<float> filter1Transformxf(const std::vector<float>& array, int k);
void filter1TransformxfS(std::vector<float>& array, int k);
std::vector<int> filter1Transformxi(const std::vector<int>& array, int k);
void filter1TransformxiS(std::vector<int>& array, int k);
// Mirrored about the middle of the value range.
std::vector<float> filter1Invert(const std::vector<float>& array);
std::vector<int> filter1Invert(const std::vector<int>& array);
void filter1InvertS(std::vector<float>& array);
void filter1InvertS(std::vector<int>& array);
// Float values mapped to rounded ints a .. top (top = b if a < b, else a + 1).
void fFloatTofInt(const std::vector<float>& source, std::vector<int>& destination, int a, int b);
// Float values mapped to truncated ints a .. b (a constant array gives all a).
std::vector<int> filter1ftoint(const std::vector<float>& array, int a, int b);
// k copies of the first element before and of the last after.
void filterAddRand(const std::vector<float>& source, std::vector<float>& destination, int k);
void filterAddRand(const std::vector<int>& source, std::vector<int>& destination, int k);
// The source without its first and last k elements (empty when 2k >= length).
void filterRemoveRand(const std::vector<float>& source, std::vector<float>& destination, int k);
void filterRemoveRand(const std::vector<int>& source, std::vector<int>& destination, int k);
// One line per element: index right-aligned in five characters, ":  ", the value, CR LF.
std::string FilterText(const std::vector<float>& array);
std::string FilterText(const std::vector<int>& array);
