/*
 * Normalises pixel formats and converts images down to 8 bits per channel. The plain grey
 * conversion dispatches on the source format and picks its formula at compile time. The
 * 16-to-8-bit conversions build a three-segment Curve from lo and hi; curveConvert walks the rows
 * and hands each one to a lambda that maps the samples. The S variants run the two-image form
 * through InPlaceTwin, so the image is replaced only after the temporary is complete.
 */
#include "imaging/bitmap/BildFormat.h"

#include <algorithm>

#include "imaging/bitmap/BildFilterBasis.h"

int SetPixelFormat_24_48(TIEBitmap& image) {
    const TIEPixelFormat f = image.PixelFormat();
    // The conversion itself is left to the bitmap's SetPixelFormat. This covers ie16g, ie8g and
    // ie32f alike.
    if (f != ie24RGB && f != ie48RGB) image.SetPixelFormat(ie24RGB);
    return 0;
}

int SetPixelFormat_16_24_48(TIEBitmap& image) {
    switch (image.PixelFormat()) {
        case ie48RGB:
        case ie24RGB:
        case ie16g:
            break;
        case ie1g:
        case ie32f:
            image.SetPixelFormat(ie16g);
            break;
        // The default branch takes ie8g, ie8p, ie32RGB, ieCMYK and ieCIELab, so 8-bit grey is
        // widened to ie24RGB rather than to ie16g.
        default:
            image.SetPixelFormat(ie24RGB);
            break;
    }
    return 0;
}

namespace {

// 8-bit grey of the source into a fresh destination; false (destination untouched) for a
// format it does not handle.
bool toie8g(const TIEBitmap& source, TIEBitmap& destination) {
    const TIEPixelFormat f = source.PixelFormat();
    if (f == ie8g) {
        destination.Assign(source);
        return true;
    }
    // ie1g, ie8p, ie32f and the rest return before any allocation, so the destination keeps its
    // old content.
    if (f != ie16g && f != ie48RGB && f != ie24RGB) return false;
    // The result is built locally and moved into destination only at the end, so destination is
    // not half-written while the loop runs.
    TIEBitmap out(source.Width(), source.Height(), ie8g);
    const int w = source.Width(), h = source.Height();
    DispatchIntFormat(f, [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        using Tr = typename Tag::Traits;
        for (int y = 0; y < h; ++y) {
            const T* s = source.Row<T>(y);
            uint8_t* d = out.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                if constexpr (Tag::format == ie16g) {
                    // Example: 65535 / 255 = 257 is clamped to 255, and every value from 65025
                    // upward gives 255.
                    d[x] = static_cast<uint8_t>(std::min(s[x] / 255, 255));
                } else if constexpr (Tag::format == ie48RGB) {
                    const T* p = s + 3 * x;
                    const int64_t g =
                        11 * int64_t{p[Tr::R]} + 59 * int64_t{p[Tr::G]} + 30 * int64_t{p[Tr::B]};
                    // The weights sum to 100, and the divisor 25500 is 100 times 255, so one
                    // division does both the brightness and the 16-to-8-bit step. All channels at
                    // 65535 give 6553500 / 25500 = 257, which is clamped to 255.
                    d[x] = static_cast<uint8_t>(std::min<int64_t>(g / 25500, 255));
                } else if constexpr (Tag::format == ie24RGB) {
                    const T* p = s + 3 * x;
                    // Here the weighted sum of three 255s is exactly 25500 / 100 = 255, so no
                    // clamp is needed.
                    d[x] = static_cast<uint8_t>(Helligkeit(p[Tr::R], p[Tr::G], p[Tr::B]));
                }
            }
            BildFilterProgress(y, h);
        }
    });
    destination = std::move(out);
    return true;
}

// Three-segment curve from 16 to 8 bits.
class Curve {
public:
    Curve(int lo, int hi, bool colour) {
        // Both breakpoints are kept within 1..254 before use. In colour mode, lo is pulled below
        // hi so the middle segment has width. Example: lo 0, hi 300 gives lo_ 1, hi_ 254, L_ 255,
        // U_ 64770.
        hi_ = hi < 255 ? hi : 254;
        lo_ = lo > 0 ? lo : 1;
        if (colour ? lo_ >= hi_ : lo_ > hi_) lo_ = colour ? hi_ - 1 : hi_;
        L_ = 255 * lo_;
        U_ = 255 * hi_;
    }
    // Segment of the selector: 0 low, 1 middle, 2 high.
    int segment(int s) const { return s < L_ ? 0 : s <= U_ ? 1 : 2; }
    uint8_t map(int c, int segment) const {
        int64_t v;
        switch (segment) {
            case 0:
                // Worked with lo 100, hi 200 (L_ 25500, U_ 51000): c = 20000 gives 2000000 / 21675
                // = 92. c = 30000 gives 100 + 4500 * 100 / 21675 = 120. c = 60000 gives 200 + 9000
                // * 55 / 21675 = 222.
                v = int64_t{c} * lo_ / 21675;
                break;
            case 1:
                // In colour use, the segment is chosen by the pixel's brightness, so a single
                // channel may lie below L_ or U_. The max keeps such a channel at the segment's
                // base instead of going negative. The final clamp catches channels far above it.
                v = lo_ + int64_t{std::max(c - L_, 0)} * (hi_ - lo_) / 21675;
                break;
            default:
                v = hi_ + int64_t{std::max(c - U_, 0)} * (255 - hi_) / 21675;
                break;
        }
        return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
    }

private:
    int lo_, hi_, L_, U_;
};

// Allocates the 8-bit destination; a source of the wrong format leaves it black.
template <class PerRow>
void curveConvert(const TIEBitmap& source, TIEBitmap& destination, TIEPixelFormat expected,
                  TIEPixelFormat target, PerRow&& perRow) {
    TIEBitmap out(source.Width(), source.Height(), target);
    // The source is read as 16-bit rows, so only the expected format is walked. Any other format
    // gets a zeroed image of the target format and the source's size.
    if (source.PixelFormat() == expected) {
        const int h = source.Height();
        for (int y = 0; y < h; ++y) {
            perRow(source.Row<uint16_t>(y), out.ScanLine(y), source.Width());
            BildFilterProgress(y, h);
        }
    } else {
        out.Fill(0);
    }
    destination = std::move(out);
}

}  // namespace

void BitmapToie8g(const TIEBitmap& source, TIEBitmap& destination) { toie8g(source, destination); }

void BitmapToie8gS(TIEBitmap& image) {
    // Maps the false of an unhandled format to -1, so InPlaceTwin keeps the image as it was.
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { return toie8g(s, d) ? 0 : -1; });
}

void BitmapAie48RGBToie24RGB(const TIEBitmap& source, TIEBitmap& destination, int lo, int hi) {
    const Curve curve(lo, hi, true);
    curveConvert(source, destination, ie48RGB, ie24RGB, [&](const uint16_t* s, uint8_t* d, int w) {
        for (int x = 0; x < w; ++x) {
            const uint16_t* p = s + 3 * x;
            // One segment per pixel, taken from its brightness, is applied to all three channels
            // so they stay on the same curve piece. The writes also reverse the order from R, G, B
            // to ie24RGB's B, G, R.
            const int seg = curve.segment(Helligkeit(p[0], p[1], p[2]));
            d[3 * x + 2] = curve.map(p[0], seg);
            d[3 * x + 1] = curve.map(p[1], seg);
            d[3 * x + 0] = curve.map(p[2], seg);
        }
    });
}

void BitmapAie48RGBToie8g(const TIEBitmap& source, TIEBitmap& destination, int lo, int hi) {
    const Curve curve(lo, hi, true);
    curveConvert(source, destination, ie48RGB, ie8g, [&](const uint16_t* s, uint8_t* d, int w) {
        for (int x = 0; x < w; ++x) {
            const uint16_t* p = s + 3 * x;
            const int g = Helligkeit(p[0], p[1], p[2]);
            d[x] = curve.map(g, curve.segment(g));
        }
    });
}

void BitmapAie16gToie8g(const TIEBitmap& source, TIEBitmap& destination, int lo, int hi) {
    const Curve curve(lo, hi, false);
    curveConvert(source, destination, ie16g, ie8g, [&](const uint16_t* s, uint8_t* d, int w) {
        // Grey mode allows lo_ equal to hi_. The middle segment then holds only s equal to L_, and
        // it maps to lo_.
        for (int x = 0; x < w; ++x) d[x] = curve.map(s[x], curve.segment(s[x]));
    });
}

void Bitmapie48RGBToie24RGBS(TIEBitmap& image, int lo, int hi) {
    // The wrapped function returns nothing, so the image is always replaced. A source of the wrong
    // format becomes black, unlike BitmapToie8gS, which leaves it unchanged.
    InPlaceTwin(image,
                [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAie48RGBToie24RGB(s, d, lo, hi); });
}
void BitmapAie48RGBToie8gS(TIEBitmap& image, int lo, int hi) {
    InPlaceTwin(image,
                [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAie48RGBToie8g(s, d, lo, hi); });
}
void BitmapAie16gToie8gS(TIEBitmap& image, int lo, int hi) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAie16gToie8g(s, d, lo, hi); });
}
