#pragma once
// Shared pieces of the image function library: the progress hook, the in-place twin,
// and per-format sample traits with a dispatcher, so one template serves every format.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "imaging/bitmap/TIEBitmap.h"

// Progress hook: an object and a member-like function (object, sender, percent).
struct TBildFilterProgress {
    void* object = nullptr;
    void (*method)(void* object, void* sender, int percent) = nullptr;
    bool isSet() const { return method != nullptr; }
};

// Null at start; the series operations clear it. The program never sets it (its progress meter
// follows the stacks, not single image functions), so each call below is one test of a null
// pointer per 100 rows; it stays as the library's seam for a caller that wants row progress.
extern TBildFilterProgress BildFilter_progressZeiger;

// Reports row * 100 / height after every row whose index is a multiple of `every`.
inline void BildFilterProgress(int row, int height, int every = 100) {
    if (row % every == 0 && BildFilter_progressZeiger.isSet() && height > 0)
        BildFilter_progressZeiger.method(
            BildFilter_progressZeiger.object, nullptr,
            static_cast<int>(static_cast<int64_t>(row) * 100 / height));
}

// In-place twin: runs op(image, temporary) and makes the image the temporary. An operation
// that returns a negative int (failure) leaves the image unchanged.
template <class Op>
auto InPlaceTwin(TIEBitmap& image, Op&& op) {
    TIEBitmap temp;
    if constexpr (std::is_void_v<decltype(op(image, temp))>) {
        op(image, temp);
        image = std::move(temp);
    } else {
        auto result = op(image, temp);
        if constexpr (std::is_integral_v<decltype(result)>) {
            if (result < 0) return result;
        }
        image = std::move(temp);
        return result;
    }
}

// Sample traits of the working formats.
template <TIEPixelFormat F>
struct PixelTraits;
template <>
struct PixelTraits<ie8g> {
    using Sample = uint8_t;
    static constexpr int channels = 1;
    static constexpr int maxValue = 255;
};
template <>
struct PixelTraits<ie16g> {
    using Sample = uint16_t;
    static constexpr int channels = 1;
    static constexpr int maxValue = 65535;
};
template <>
struct PixelTraits<ie24RGB> {
    // Memory order B, G, R.
    using Sample = uint8_t;
    static constexpr int channels = 3;
    static constexpr int maxValue = 255;
    static constexpr int R = 2, G = 1, B = 0;
};
template <>
struct PixelTraits<ie48RGB> {
    // Memory order R, G, B.
    using Sample = uint16_t;
    static constexpr int channels = 3;
    static constexpr int maxValue = 65535;
    static constexpr int R = 0, G = 1, B = 2;
};
template <>
struct PixelTraits<ie32f> {
    using Sample = float;
    static constexpr int channels = 1;
    static constexpr int maxValue = 1;
};

template <TIEPixelFormat F>
struct FormatTag {
    static constexpr TIEPixelFormat format = F;
    using Traits = PixelTraits<F>;
    using Sample = typename PixelTraits<F>::Sample;
};

// Calls fn(FormatTag<F>{}) for the integer working formats (ie48RGB, ie24RGB, ie16g, ie8g);
// returns false (without calling) for any other format.
template <class Fn>
bool DispatchIntFormat(TIEPixelFormat format, Fn&& fn) {
    switch (format) {
        case ie48RGB:
            fn(FormatTag<ie48RGB>{});
            return true;
        case ie24RGB:
            fn(FormatTag<ie24RGB>{});
            return true;
        case ie16g:
            fn(FormatTag<ie16g>{});
            return true;
        case ie8g:
            fn(FormatTag<ie8g>{});
            return true;
        default:
            return false;
    }
}

// Like DispatchIntFormat, and ie32f too.
template <class Fn>
bool DispatchWorkFormat(TIEPixelFormat format, Fn&& fn) {
    if (format == ie32f) {
        fn(FormatTag<ie32f>{});
        return true;
    }
    return DispatchIntFormat(format, std::forward<Fn>(fn));
}

// Brightness index of a colour pixel: (11 R + 59 G + 30 B) / 100.
template <class T>
inline int Helligkeit(T r, T g, T b) {
    return static_cast<int>((11 * static_cast<int64_t>(r) + 59 * static_cast<int64_t>(g) +
                             30 * static_cast<int64_t>(b)) /
                            100);
}
