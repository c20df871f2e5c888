/*
 * Shifts the hue, saturation and lightness of every pixel of an ie24RGB or ie48RGB image in place.
 * BitmapHSLVariation scales each pixel's samples to 0..1 by the format's maximum and converts them
 * with ZuHSL. It then adds the shifts, converts back with ZuRGB, which builds each channel through
 * Kanal, and rounds to the sample type.
 */
#include "imaging/point/FarbeHSL.h"

#include <algorithm>
#include <cmath>

#include "imaging/point/PunktBasis.h"

namespace {

struct HSL {
    double h, s, l;  // h 0 .. 360, s and l 0 .. 1
};

// Example: r 1, g 0.5, b 0 gives l 0.5, d 1, s 1 and h (0.5 / 1) x 60 = 30 degrees.
HSL ZuHSL(double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    HSL c{0.0, 0.0, (mx + mn) / 2.0};
    const double d = mx - mn;
    // A grey pixel keeps hue and saturation 0, which also keeps d = 0 out of the divisions below.
    if (d <= 0.0) return c;
    c.s = c.l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
    // Adding 6 when g < b keeps the red-sector hue non-negative, so h ends in 0..360.
    if (mx == r)
        c.h = (g - b) / d + (g < b ? 6.0 : 0.0);
    else if (mx == g)
        c.h = (b - r) / d + 2.0;
    else
        c.h = (r - g) / d + 4.0;
    c.h *= 60.0;
    return c;
}

double Kanal(double p, double q, double t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

void ZuRGB(const HSL& c, double& r, double& g, double& b) {
    if (c.s <= 0.0) {
        r = g = b = c.l;
        return;
    }
    const double q = c.l < 0.5 ? c.l * (1.0 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2.0 * c.l - q;
    const double h = c.h / 360.0;
    r = Kanal(p, q, h + 1.0 / 3.0);
    g = Kanal(p, q, h);
    b = Kanal(p, q, h - 1.0 / 3.0);
}

}  // namespace

void BitmapHSLVariation(TIEBitmap& image, float hue, float sat, float light) {
    if (hue == 0.0f && sat == 0.0f && light == 0.0f) return;
    // Non-finite arguments count as no change. fmod keeps the sign, so dh lies in (-360, 360), and
    // the + 360 in the hue step keeps the sum positive before its own fmod.
    const double dh = std::isfinite(hue) ? std::fmod(static_cast<double>(hue), 360.0) : 0.0;
    const double ds = std::isfinite(sat) ? static_cast<double>(sat) / 100.0 : 0.0;
    const double dl = std::isfinite(light) ? static_cast<double>(light) / 100.0 : 0.0;
    auto lauf = [&](auto tag) {
        using Tag = decltype(tag);
        using Tr = typename Tag::Traits;
        using S = typename Tag::Sample;
        const double m = Tr::maxValue;
        punkt::ForEachPixel<Tag>(image, [&](S* p) {
            HSL c = ZuHSL(p[Tr::R] / m, p[Tr::G] / m, p[Tr::B] / m);
            c.h = std::fmod(c.h + dh + 360.0, 360.0);
            c.s = std::clamp(c.s + ds, 0.0, 1.0);
            c.l = std::clamp(c.l + dl, 0.0, 1.0);
            double r, g, b;
            ZuRGB(c, r, g, b);
            p[Tr::R] = static_cast<S>(std::lround(std::clamp(r, 0.0, 1.0) * m));
            p[Tr::G] = static_cast<S>(std::lround(std::clamp(g, 0.0, 1.0) * m));
            p[Tr::B] = static_cast<S>(std::lround(std::clamp(b, 0.0, 1.0) * m));
        });
    };
    if (image.PixelFormat() == ie24RGB)
        lauf(FormatTag<ie24RGB>{});
    else if (image.PixelFormat() == ie48RGB)
        lauf(FormatTag<ie48RGB>{});
}
