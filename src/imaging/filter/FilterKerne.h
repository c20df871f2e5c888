#pragma once
// Two-dimensional kernels (rows of ints or floats, row 0 on top) and square ie16g weight
// maps, and the plot of a filter array into an image.
#include <vector>

#include "imaging/bitmap/BildZahlen.h"
#include "imaging/bitmap/TIEBitmap.h"

using TKernelInt = std::vector<std::vector<int>>;
using TKernelFloat = std::vector<std::vector<float>>;

// n x n kernel g[j] * g[k] of the 1-D Gaussian (getGauss1_float(g, n, width)).
void getGauss2_float(TKernelFloat& kernel, int n, float width);
// The same mapped to rounded ints 0 .. max(maximum, 1).
void getGauss2_int(TKernelInt& kernel, int n, float width, int maximum);
// A float kernel mapped to rounded ints a .. top (top = b if a < b, else a + 1) over all
// elements.
void fFloatTofInt(const TKernelFloat& source, TKernelInt& destination, int a, int b);

// 3 x 3 edge kernels of orientation 0..3. getSobel and getSobelOptimiert take an index
// above 3 modulo 4; an index still outside 0..3 leaves the (3 x 3 resized) kernel as it was.
void getPrewitt(int index, TKernelInt& kernel);
void getKirsch(int index, TKernelInt& kernel);
void getSobel(int index, TKernelInt& kernel);
void getSobelOptimiert(int index, TKernelInt& kernel);
void getLaplace(TKernelInt& kernel);

// Square ie16g weight maps of odd side (even n + 1).
void getGaussMap(TIEBitmap& image, int n, int peak);
// value where the distance to the integer centre (n / 2, n / 2) is below n / 2.
void getKreisMap(TIEBitmap& image, int n, int value);
// Cone of peak p (1..65535) around the point (n / 2.0, n / 2.0).
void getKegelMap(TIEBitmap& image, int n, int peak);
// Flat-topped cone: plateau >= 1 a full disc, below 0.05 a pure cone.
void getPlattKegelMap(TIEBitmap& image, int n, float plateau, int peak);
// The retouch brush: n x n ie16g flat-topped cone.
void setPinsel(TIEBitmap& image, int n, int plateau, int peak);

// Plot of an array into an (N + 2) x 500 ie24RGB image filled with the background: a 3 x 3
// dot of the colour at (i, row of value i) for i = 1 .. N - 1, the values scaled to the
// rows 3 .. 496 (larger values lower).
void filterToMap(const std::vector<int>& array, TIEBitmap& image, TColor background, TColor colour);
// The float array converted to ints 0 .. 2000 (filter1ftoint) and plotted.
void filterToMap(const std::vector<float>& array, TIEBitmap& image, TColor background,
                 TColor colour);
