// TIEBitmap::SetPixelFormat: in-place conversion between pixel formats. The rules are
// listed at the declaration in TIEBitmap.h. One template converts a row for every pair of
// formats; the per-format reading and writing lives in FormatIo.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/TIEBitmap.h"

namespace {

// Sample depth of a format. ie8p, ie24RGB, ie32RGB, ieCMYK and ieCIELab all fall under Byte, so
// every colour conversion between them works on 0..255 channels.
enum class Depth { Bit, Byte, Word, Float };

// Colour formats are read and written through rgb/putRgb and the others through grey/putGrey;
// convertRows picks the path at compile time from this flag.
template <TIEPixelFormat F>
constexpr bool kColour =
    F == ie24RGB || F == ie48RGB || F == ie32RGB || F == ieCMYK || F == ieCIELab;

template <TIEPixelFormat F>
constexpr Depth kDepth = F == ie1g                    ? Depth::Bit
                         : F == ie16g || F == ie48RGB ? Depth::Word
                         : F == ie32f                 ? Depth::Float
                                                      : Depth::Byte;

// Bit and Float both have maximum 1, so a set bit becomes 1.0f and an integer sample divided by
// its maximum lands in 0..1.
template <Depth D>
constexpr int kMax = D == Depth::Word   ? 65535
                     : D == Depth::Byte ? 255
                                        : 1;

// A sample of depth D: float for Float, int otherwise (0/1 for Bit).
template <Depth D>
using Value = std::conditional_t<D == Depth::Float, float, int>;

// The branch order matters: equal depths return first, and any target of Bit goes through Byte
// before From == Bit is tested. Examples: Word 40000 to Bit gives 40000 >> 8 = 156, which is >=
// 128, so 1; Float 0.5 to Byte gives lround(127.5) = 128.
template <Depth From, Depth To>
inline Value<To> convDepth(Value<From> v) {
    if constexpr (From == To) {
        return v;
    } else if constexpr (To == Depth::Bit) {
        return convDepth<From, Depth::Byte>(v) >= 128 ? 1 : 0;
    } else if constexpr (From == Depth::Bit) {
        return v ? Value<To>(kMax<To>) : Value<To>(0);
    } else if constexpr (From == Depth::Byte && To == Depth::Word) {
        return v * 257;
    } else if constexpr (From == Depth::Word && To == Depth::Byte) {
        return v >> 8;
    } else if constexpr (To == Depth::Float) {
        return static_cast<float>(static_cast<double>(v) / kMax<From>);
    } else {  // Float -> integer, clamped (NaN gives 0)
        // Both comparisons are false for NaN, so NaN falls to 0.0; values above 1 clamp to 1.0.
        const double c = v > 0.0f ? (v < 1.0f ? static_cast<double>(v) : 1.0) : 0.0;
        return static_cast<int>(std::lround(c * kMax<To>));
    }
}

struct Rgb {
    int r, g, b;
};

// Rounds to the nearest integer, then clamps to 0..255; lround returns long, hence the long
// bounds.
inline uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// sRGB (D65) <-> CIELab with L scaled to 0..255 and a, b as signed bytes.
inline double srgbToLinear(int c) {
    // The sRGB transfer curve: a linear segment below 0.04045, a 2.4 power above.
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
inline uint8_t linearToSrgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return toByte(s * 255.0);
}
// The D65 reference white, used to normalise X, Y and Z before labF.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;
// The CIE Lab function: a cube root above the threshold 216/24389 and a straight line below it, so
// very dark colours keep a finite slope.
inline double labF(double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}
// Inverse of labF; the test on t cubed picks the same segment labF used.
inline double labFInv(double t) {
    return t * t * t > 216.0 / 24389.0 ? t * t * t : (116.0 * t - 16.0) * 27.0 / 24389.0;
}
// sRGB bytes to linear light, then to XYZ, then to Lab. L (0..100) is scaled by 2.55 to a byte,
// and a and b are rounded, clamped to -128..127 and stored as two's-complement bytes. White 255,
// 255, 255 gives L = 100, which is stored as 255.
inline void rgbToLab(int r8, int g8, int b8, uint8_t* p) {
    const double r = srgbToLinear(r8), g = srgbToLinear(g8), b = srgbToLinear(b8);
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kXn), fy = labF(y / kYn), fz = labF(z / kZn);
    const double L = 116.0 * fy - 16.0, a = 500.0 * (fx - fy), bb = 200.0 * (fy - fz);
    p[0] = toByte(L * 2.55);
    p[1] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(std::lround(a), -128L, 127L)));
    p[2] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(std::lround(bb), -128L, 127L)));
}
// Reverses rgbToLab. Colours outside the sRGB gamut come back clamped, because linearToSrgb clamps
// linear light to 0..1.
inline Rgb labToRgb(const uint8_t* p) {
    const double L = p[0] / 2.55, a = static_cast<int8_t>(p[1]), bb = static_cast<int8_t>(p[2]);
    const double fy = (L + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - bb / 200.0;
    const double x = kXn * labFInv(fx), y = kYn * labFInv(fy), z = kZn * labFInv(fz);
    const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return {linearToSrgb(r), linearToSrgb(g), linearToSrgb(b)};
}

// Reading and writing one pixel of a row, at the format's own depth.
template <TIEPixelFormat F>
struct FormatIo;

// putGrey only ORs a bit in and never clears one, so the destination row must start zeroed;
// AssignAs therefore never writes ie1g into reused memory.
template <>
struct FormatIo<ie1g> {
    // Pixel x is in byte x >> 3, with the most significant bit first. x = 10 reads byte 1 with
    // mask 0x20.
    static int grey(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
    static void putGrey(uint8_t* row, int x, int v) {
        if (v) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
};
template <>
struct FormatIo<ie8g> {
    static int grey(const uint8_t* row, int x) { return row[x]; }
    static void putGrey(uint8_t* row, int x, int v) { row[x] = static_cast<uint8_t>(v); }
};
// Palette indices are read and written as grey levels.
template <>
struct FormatIo<ie8p> : FormatIo<ie8g> {};
template <>
struct FormatIo<ie16g> {
    static int grey(const uint8_t* row, int x) { return reinterpret_cast<const uint16_t*>(row)[x]; }
    static void putGrey(uint8_t* row, int x, int v) {
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
    }
};
template <>
struct FormatIo<ie32f> {
    static float grey(const uint8_t* row, int x) { return reinterpret_cast<const float*>(row)[x]; }
    static void putGrey(uint8_t* row, int x, float v) { reinterpret_cast<float*>(row)[x] = v; }
};
template <>
struct FormatIo<ie24RGB> {
    // Bytes are stored B, G, R, so red is p[2].
    static Rgb rgb(const uint8_t* row, int x) {
        const uint8_t* p = row + 3 * x;
        return {p[2], p[1], p[0]};
    }
    static void putRgb(uint8_t* row, int x, int r, int g, int b) {
        uint8_t* p = row + 3 * x;
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
    }
};
template <>
struct FormatIo<ie48RGB> {
    // Unlike ie24RGB, the 16-bit channels are stored in R, G, B order.
    static Rgb rgb(const uint8_t* row, int x) {
        const uint16_t* p = reinterpret_cast<const uint16_t*>(row) + 3 * x;
        return {p[0], p[1], p[2]};
    }
    static void putRgb(uint8_t* row, int x, int r, int g, int b) {
        uint16_t* p = reinterpret_cast<uint16_t*>(row) + 3 * x;
        p[0] = static_cast<uint16_t>(r);
        p[1] = static_cast<uint16_t>(g);
        p[2] = static_cast<uint16_t>(b);
    }
};
template <>
struct FormatIo<ie32RGB> {
    static Rgb rgb(const uint8_t* row, int x) {
        const uint8_t* p = row + 4 * x;
        return {p[2], p[1], p[0]};
    }
    static void putRgb(uint8_t* row, int x, int r, int g, int b) {
        uint8_t* p = row + 4 * x;
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        // Alpha is written as 255 on every pixel.
        p[3] = 255;
    }
};
template <>
struct FormatIo<ieCMYK> {
    // R = (255 - C)(255 - K) / 255, rounded half up by adding 255 to twice the product and
    // dividing by 510. C = 128 and K = 0 give 65025 / 510, which is 127.
    static Rgb rgb(const uint8_t* row, int x) {
        const uint8_t* p = row + 4 * x;
        const int k = 255 - p[3];
        auto ch = [k](int c) { return ((255 - c) * k * 2 + 255) / 510; };
        return {ch(p[0]), ch(p[1]), ch(p[2])};
    }
    static void putRgb(uint8_t* row, int x, int r, int g, int b) {
        uint8_t* p = row + 4 * x;
        // K takes up whatever the brightest channel leaves, so 255 - c - k equals max - c and is
        // never negative. For pure red (255, 0, 0), K = 0, C = 0 and M = Y = 255. Black gives rest
        // = 0, and every ink except K is 0.
        const int k = 255 - std::max({r, g, b});
        const int rest = 255 - k;
        auto ch = [k, rest](int c) {
            return rest == 0 ? 0 : ((255 - c - k) * 255 * 2 + rest) / (2 * rest);
        };
        p[0] = static_cast<uint8_t>(ch(r));
        p[1] = static_cast<uint8_t>(ch(g));
        p[2] = static_cast<uint8_t>(ch(b));
        p[3] = static_cast<uint8_t>(k);
    }
};
template <>
struct FormatIo<ieCIELab> {
    static Rgb rgb(const uint8_t* row, int x) { return labToRgb(row + 3 * x); }
    static void putRgb(uint8_t* row, int x, int r, int g, int b) { rgbToLab(r, g, b, row + 3 * x); }
};

// The destination must already have the source's width and height in format D. Each pixel is read,
// every channel is taken to the target depth, and the pixel is written. Colour to grey takes
// Helligkeit at the source depth first. Grey to colour converts once and repeats the value in all
// three channels.
template <TIEPixelFormat S, TIEPixelFormat D>
void convertRows(const TIEBitmap& source, TIEBitmap& destination) {
    constexpr Depth ds = kDepth<S>, dd = kDepth<D>;
    using In = FormatIo<S>;
    using Out = FormatIo<D>;
    const int w = source.Width();
    for (int y = 0; y < source.Height(); ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            if constexpr (kColour<D>) {
                if constexpr (kColour<S>) {
                    const Rgb c = In::rgb(s, x);
                    Out::putRgb(d, x, convDepth<ds, dd>(c.r), convDepth<ds, dd>(c.g),
                                convDepth<ds, dd>(c.b));
                } else {
                    const auto v = convDepth<ds, dd>(In::grey(s, x));
                    Out::putRgb(d, x, v, v, v);
                }
            } else if constexpr (kColour<S>) {
                const Rgb c = In::rgb(s, x);
                Out::putGrey(d, x, convDepth<ds, dd>(Helligkeit(c.r, c.g, c.b)));
            } else {
                Out::putGrey(d, x, convDepth<ds, dd>(In::grey(s, x)));
            }
        }
    }
}

// Carries a format as a type, so that a generic lambda can pass it on as a template argument.
template <TIEPixelFormat F>
struct AnyFormat {
    static constexpr TIEPixelFormat value = F;
};

// Calls fn exactly once, with the AnyFormat of a known format, and returns true. For ienull or an
// unknown value it returns false without calling fn. Nesting two calls instantiates convertRows
// for every pair of the ten formats.
template <class Fn>
bool dispatchAnyFormat(TIEPixelFormat format, Fn&& fn) {
    switch (format) {
        case ie1g:
            fn(AnyFormat<ie1g>{});
            return true;
        case ie8p:
            fn(AnyFormat<ie8p>{});
            return true;
        case ie8g:
            fn(AnyFormat<ie8g>{});
            return true;
        case ie16g:
            fn(AnyFormat<ie16g>{});
            return true;
        case ie24RGB:
            fn(AnyFormat<ie24RGB>{});
            return true;
        case ie32f:
            fn(AnyFormat<ie32f>{});
            return true;
        case ieCMYK:
            fn(AnyFormat<ieCMYK>{});
            return true;
        case ie48RGB:
            fn(AnyFormat<ie48RGB>{});
            return true;
        case ieCIELab:
            fn(AnyFormat<ieCIELab>{});
            return true;
        case ie32RGB:
            fn(AnyFormat<ie32RGB>{});
            return true;
        default:
            return false;
    }
}

}  // namespace

void TIEBitmap::SetPixelFormat(TIEPixelFormat format) {
    // BitsPerPixel is 0 for ienull and for unknown values, which filters out the targets that have
    // no rules.
    if (format == format_ || BitsPerPixel(format) == 0) return;
    if (IsEmpty()) {
        // Allocate(0, 0, ...) only records the format.
        Allocate(0, 0, format);
        return;
    }
    // Rows differ in length between formats, so the conversion writes into a separate bitmap.
    // *this stays intact until the move, including when Allocate throws.
    TIEBitmap next;
    if (!next.Allocate(width_, height_, format) || next.IsEmpty()) return;
    const bool known = dispatchAnyFormat(format_, [&](auto s) {
        dispatchAnyFormat(format, [&](auto d) {
            convertRows<decltype(s)::value, decltype(d)::value>(*this, next);
        });
    });
    // If the current format is unknown, next is discarded and the bitmap is left unchanged.
    if (known) *this = std::move(next);
}

void TIEBitmap::AssignAs(const TIEBitmap& source, TIEPixelFormat format) {
    // Bit images are built with or-ed bits: they always start from fresh memory.
    if (this == &source || format == source.format_ || BitsPerPixel(format) == 0 ||
        source.IsEmpty() || format == ie1g) {
        // Also handles this == &source: converting in place into its own memory would overwrite
        // rows that are still to be read.
        Assign(source);
        SetPixelFormat(format);
        return;
    }
    // The existing buffer is reused only when it already has the source's size in the target
    // format. Otherwise it is reallocated (new pixels are zero). A failed or empty allocation
    // falls back to the general path.
    if (!(width_ == source.width_ && height_ == source.height_ && format_ == format && data_) &&
        (!Allocate(source.width_, source.height_, format) || IsEmpty())) {
        Assign(source);
        SetPixelFormat(format);
        return;
    }
    // Every pixel of a non-ie1g target is overwritten whole, and padding is never touched, so
    // reused memory needs no clearing first.
    const bool known = dispatchAnyFormat(source.format_, [&](auto s) {
        dispatchAnyFormat(format, [&](auto d) {
            convertRows<decltype(s)::value, decltype(d)::value>(source, *this);
        });
    });
    // The source format is unknown, so the general path handles it; Assign overwrites whatever
    // Allocate left behind.
    if (!known) {
        Assign(source);
        SetPixelFormat(format);
    }
}
