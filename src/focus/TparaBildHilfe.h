#pragma once
// Helpers shared by the source files of TparaBild.
#include "imaging/bitmap/TIEBitmap.h"

namespace parabild_detail {

// Gives dst the size and format without keeping its samples; reuses its memory when they match.
inline void Bereitstellen(TIEBitmap& dst, int w, int h, TIEPixelFormat f) {
    if (dst.Width() != w || dst.Height() != h || dst.PixelFormat() != f || dst.IsEmpty())
        dst.Allocate(w, h, f);
}

}  // namespace parabild_detail
