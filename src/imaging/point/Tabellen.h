#pragma once
// Operations that change samples through tables: replacement, posterisation, gamma, gains by
// brightness or from a gain image, and masks derived from brightness. A table for 8-bit
// formats needs 256 entries, one for 16-bit formats 65536; shorter tables (and curves) are
// refused with ERR_FILTERARRAYDIMENSIONFALSCH. The grey of a colour pixel is
// (11 R + 59 G + 30 B) / 100 at the image's own depth. None reports progress.
// Twins with a trailing S work in place and leave the image unchanged on a refusal.
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// Every sample v becomes the low 8 or 16 bits of table[v]. ie48RGB/ie16g go to the 16-bit
// member, ie24RGB/ie8g to the 8-bit one; other formats: ERR_PIXELFORMATFALSCH, destination
// untouched. A too-short table leaves the destination a copy of the source.
int BitmapErsetzeMitArray(const TIEBitmap& source, TIEBitmap& destination,
                          const std::vector<int>& table);
int BitmapErsetzeMitArray08(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<int>& table);
int BitmapErsetzeMitArray16(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<int>& table);
int BitmapErsetzeMitArrayS(TIEBitmap& image, const std::vector<int>& table);
int BitmapErsetzeMitArrayFun(const TIEBitmap& source, TIEBitmap& destination,
                             const std::vector<int>& table);
int BitmapErsetzeMitArrayFun08(const TIEBitmap& source, TIEBitmap& destination,
                               const std::vector<int>& table);
int BitmapErsetzeMitArrayFun16(const TIEBitmap& source, TIEBitmap& destination,
                               const std::vector<int>& table);
int BitmapErsetzeMitArrayFunS(TIEBitmap& image, const std::vector<int>& table);

// Posterises 8-bit images to n levels (16-bit images stay a copy). n < 1 is refused with
// ERR_FILTERARRAYDIMENSIONFALSCH and leaves a copy.
int BitmapGetStufenbild(const TIEBitmap& source, TIEBitmap& destination, int n);

// Gamma curve (level a, gamma b) through a replacement table; formats other than the four
// working ones are converted to ie24RGB first.
int BitmapGamma(const TIEBitmap& source, TIEBitmap& destination, float a, float b);
int BitmapGammaS(TIEBitmap& image, float a, float b);

// Gains by brightness: every channel times table[grey] (grey images: table[v]), floored and
// saturating at M. Too-short tables leave the destination untouched.
int BitmapTransformMitArray(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<float>& table);
int BitmapTransformMitArray08(const TIEBitmap& source, TIEBitmap& destination,
                              const std::vector<float>& table);
int BitmapTransformMitArray16(const TIEBitmap& source, TIEBitmap& destination,
                              const std::vector<float>& table);
int BitmapTransformMitArrayS(TIEBitmap& image, const std::vector<float>& table);

// Gains from an image (taken as ie32f): v g(x, y), truncated and saturating at M. A gain
// image smaller than the source is refused with ERR_MASKEDIMENSIONENDIFFERENT, the
// destination untouched.
int BitmapTransformMitMaske(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& gain);
int BitmapTransformMitMaskeS(TIEBitmap& image, const TIEBitmap& gain);

// Mask from the 8-bit grey of each pixel through a 256-entry curve rescaled to 0..65535
// (ie16g mask) or 0..1 (ie32f mask). A shorter curve is refused, the mask untouched.
int BitmapArrayHellMaske(const TIEBitmap& source, TIEBitmap& mask, std::vector<float> curve);
int BitmapArrayHellMaske_f(const TIEBitmap& source, TIEBitmap& mask, std::vector<float> curve);
