/*
 * Rotates an image about its centre by an angle in degrees into a destination sized to the rotated
 * bounding box. It works by inverse mapping: each destination pixel centre is rotated back into
 * the source and sampled bilinearly. BitmapDrehen checks the format, computes cosine, sine and the
 * output size, then dispatches to the template by sample type and channel count. BitmapDrehenS
 * rotates in place through a temporary.
 */
#include "imaging/align/Drehen.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <type_traits>

#include "foundation/TThreadPool.h"

namespace {

// Coordinates within this of a whole number are taken as that number, so that quarter turns
// read single pixels.
double einrasten(double v) {
    const double r = std::round(v);
    return std::abs(v - r) < 1e-9 ? r : v;
}

template <class T, int C>
void drehenT(const TIEBitmap& src, TIEBitmap& dst, double c, double s) {
    const int w = src.Width(), h = src.Height();
    const int W = dst.Width(), H = dst.Height();
    const double cx = w * 0.5, cy = h * 0.5, CX = W * 0.5, CY = H * 0.5;
    // Each task writes only its own destination row, so rows can be filled in parallel.
    TParallel::For(16, 0, H - 1, [&](int y) {
        T* out = reinterpret_cast<T*>(dst.ScanLine(y));
        const double v = y + 0.5 - CY;
        for (int x = 0; x < W; ++x) {
            const double u = x + 0.5 - CX;
            // Worked case at 90° (c = 0, s = 1) with a 4x2 source and 2x4 destination: destination
            // (0, 0) has u = -0.5 and v = -1.5, giving sx = 3 and sy = 0, so it reads source pixel
            // (3, 0).
            const double sx = einrasten(u * c - v * s + cx - 0.5);
            const double sy = einrasten(u * s + v * c + cy - 0.5);
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            double acc[C] = {};
            for (int j = 0; j < 2; ++j) {
                const int yy = y0 + j;
                const double wy = j ? fy : 1.0 - fy;
                // Taps outside the source add nothing and the weights are not renormalised, so
                // edge pixels blend toward zero. Skipping zero weights avoids reading row h when
                // sy is exactly h - 1.
                if (yy < 0 || yy >= h || wy == 0.0) continue;
                const T* row = reinterpret_cast<const T*>(src.ScanLine(yy));
                for (int i = 0; i < 2; ++i) {
                    const int xx = x0 + i;
                    const double wgt = wy * (i ? fx : 1.0 - fx);
                    if (xx < 0 || xx >= w || wgt == 0.0) continue;
                    for (int k = 0; k < C; ++k)
                        acc[k] += wgt * static_cast<double>(row[xx * C + k]);
                }
            }
            for (int k = 0; k < C; ++k) {
                if constexpr (std::is_floating_point_v<T>)
                    out[x * C + k] = static_cast<T>(acc[k]);
                else
                    out[x * C + k] = static_cast<T>(std::lround(acc[k]));
            }
        }
    });
}

}  // namespace

void BitmapDrehen(const TIEBitmap& source, TIEBitmap& destination, double angleDegrees) {
    const TIEPixelFormat f = source.PixelFormat();
    if (source.IsEmpty() ||
        (f != ie8g && f != ie16g && f != ie24RGB && f != ie48RGB && f != ie32f)) {
        destination.Assign(source);
        return;
    }
    const double a = angleDegrees * std::numbers::pi / 180.0;
    double c = std::cos(a), s = std::sin(a);
    // Snapping tiny values to zero makes quarter turns give exact sizes and whole source
    // coordinates.
    if (std::abs(c) < 1e-12) c = 0.0;
    if (std::abs(s) < 1e-12) s = 0.0;
    const int w = source.Width(), h = source.Height();
    // The -1e-6 keeps rounding noise from adding a pixel, so a width of 4 at 0° stays 4.
    const int W =
        std::max(1, static_cast<int>(std::ceil(std::abs(w * c) + std::abs(h * s) - 1e-6)));
    const int H =
        std::max(1, static_cast<int>(std::ceil(std::abs(w * s) + std::abs(h * c) - 1e-6)));
    destination.Allocate(W, H, f);
    switch (f) {
        case ie8g:
            drehenT<uint8_t, 1>(source, destination, c, s);
            break;
        case ie16g:
            drehenT<uint16_t, 1>(source, destination, c, s);
            break;
        case ie24RGB:
            drehenT<uint8_t, 3>(source, destination, c, s);
            break;
        case ie48RGB:
            drehenT<uint16_t, 3>(source, destination, c, s);
            break;
        case ie32f:
            drehenT<float, 1>(source, destination, c, s);
            break;
        default:
            break;
    }
}

// BitmapDrehen allocates the destination before reading the source, so the result goes into a
// separate bitmap first.
void BitmapDrehenS(TIEBitmap& image, double angleDegrees) {
    TIEBitmap out;
    BitmapDrehen(image, out, angleDegrees);
    image = std::move(out);
}
