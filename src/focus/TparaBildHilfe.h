#pragma once
// Helpers shared by the source files of TparaBild.
#include <utility>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/TIEBitmap.h"

namespace parabild_detail {

// Gives dst the size and format without keeping its samples; reuses its memory when they match.
inline void Bereitstellen(TIEBitmap& dst, int w, int h, TIEPixelFormat f) {
    if (dst.Width() != w || dst.Height() != h || dst.PixelFormat() != f || dst.IsEmpty())
        dst.Allocate(w, h, f);
}

// Calls fn(FormatTag<F>{}) for ie24RGB, ie16g and ie8g, the formats the two-image and contrast
// events serve; false (without calling) for any other format.
template <class Fn>
bool Nach24_16_8(TIEPixelFormat format, Fn&& fn) {
    return format != ie48RGB && DispatchIntFormat(format, std::forward<Fn>(fn));
}

}  // namespace parabild_detail
