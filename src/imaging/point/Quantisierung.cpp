#include "imaging/point/Quantisierung.h"

#include <algorithm>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"

namespace {

// Source index of index i of the side extended on its far end by repetition-mirroring.
int Erweitert(int i, int n) { return i < n ? i : std::max(2 * n - 1 - i, 0); }

void Blocken(TIEBitmap& image, int b) {
    const int W = image.Width(), H = image.Height(), c = (b - 1) / 2;
    if (W <= 0 || H <= 0) return;
    // Centres are read from the unchanged image: a partial block may take a pixel of the
    // block before it.
    TIEBitmap quelle;
    quelle.Assign(image);
    DispatchWorkFormat(image.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        std::vector<T> mitte(static_cast<size_t>(W) * C);
        for (int by = 0; by * b < H; ++by) {
            const T* src = quelle.Row<T>(Erweitert(by * b + c, H));
            for (int bx = 0; bx * b < W; ++bx) {
                const int sx = Erweitert(bx * b + c, W);
                for (int x = bx * b; x < std::min(bx * b + b, W); ++x)
                    for (int ch = 0; ch < C; ++ch)
                        mitte[static_cast<size_t>(x * C + ch)] = src[sx * C + ch];
            }
            for (int y = by * b; y < std::min(by * b + b, H); ++y)
                std::copy(mitte.begin(), mitte.end(), image.Row<T>(y));
        }
    });
}

}  // namespace

void BitmapBlocken03S(TIEBitmap& image) { Blocken(image, 3); }
void BitmapBlocken05S(TIEBitmap& image) { Blocken(image, 5); }

void BitmapBlocken03(const TIEBitmap& source, TIEBitmap& destination) {
    if (&source != &destination) destination.Assign(source);
    BitmapBlocken03S(destination);
}

void BitmapBlocken05(const TIEBitmap& source, TIEBitmap& destination) {
    if (&source != &destination) destination.Assign(source);
    BitmapBlocken05S(destination);
}
