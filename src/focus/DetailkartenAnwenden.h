#pragma once
// Adding detail maps (48U, see Detailkarten.h) onto images, serial.
//
// Every operation iterates over the rows and columns of its first map; the image (and an
// output, which first becomes a copy of the image) must be at least that large, else
// ERR_DIMENSIONENDIFFERENT and nothing changes. Maps must be ie48RGB
// (ERR_QUELLPIXELFORMATFALSCH) and the image must have the format the name gives
// (ERR_ZIELPIXELFORMATFALSCH): 48A ie48RGB, 24A ie24RGB, 16A ie16g, 8A ie8g. Only
// BFAdd48U48A with an output converts: U, A and out become ie48RGB.
//
// Map words R, G, B go to the image's R, G, B (ie24RGB bytes 2, 1, 0); 16A and 8A use the R
// word. Factors are max(f, 0). T truncates toward zero, F floors; products are float and
// follow DetailZeilen.h (NaN as 0, limited before conversion). Results are clamped to
// 0 .. 0xFFFF or 0 .. 255. All return 0 or an error code.
#include "imaging/bitmap/TIEBitmap.h"

// out = clamp(u + a - 0x7FFF)
int BFAdd48U48A(TIEBitmap& U, TIEBitmap& A, TIEBitmap& out);
// a = clamp(u + a - 0x7FFF)
int BFAdd48U48A(const TIEBitmap& U, TIEBitmap& A);
// out = clamp(a + T((u - 0x7FFF) x))
int BFAdd48U48A(TIEBitmap& U, TIEBitmap& A, TIEBitmap& out, float x);
// a = clamp(a + T((u - 0x7FFF) x))
int BFAdd48U48A(const TIEBitmap& U, TIEBitmap& A, float x);
// a = clamp(a + T((u2 - 0x7FFF) f2 + (u1 - 0x7FFF) f1))
int BFAdd48U48A2(const TIEBitmap& U1, float f1, const TIEBitmap& U2, float f2, TIEBitmap& A);
// a = clamp(a + T(c 65535) + T(u1 f1 + u2 f2 - Z)), Z = T((f1 + f2) 32767)
int BFAdd48U48A2H(const TIEBitmap& U1, float f1, const TIEBitmap& U2, float f2, TIEBitmap& A,
                  float c);
// a = clamp(a + T(u1 f1 + ... + u7 f7 - Z)), Z = T((f1 + ... + f7) 32767), summed left to right
int BFAdd48U48A7(const TIEBitmap& U1, float f1, const TIEBitmap& U2, float f2, const TIEBitmap& U3,
                 float f3, const TIEBitmap& U4, float f4, const TIEBitmap& U5, float f5,
                 const TIEBitmap& U6, float f6, const TIEBitmap& U7, float f7, TIEBitmap& A);
// every channel: clamp(a + T((L - 0x7FFF) x)), L = (11 uR + 59 uG + 30 uB) / 100
int BFAdd48U48Ah(const TIEBitmap& U, TIEBitmap& A, float x);

// out = A, then clamp(u + out - 0x7FFF)
int BFAdd48U24A(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out);
int BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A);
// out = A, then clamp(a + F((u - 0x7FFF) x))
int BFAdd48U24A(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out, float x);
int BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A, float x);
// a = clamp(a + F((u + o - 0x7FFF) x))
int BFAdd48U24A(const TIEBitmap& U, TIEBitmap& A, float x, int o);

// ie16g / ie8g targets, map word R only.
int BFAdd48U16A(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out);
int BFAdd48U16A(const TIEBitmap& U, TIEBitmap& A);
int BFAdd48U8A(const TIEBitmap& U, const TIEBitmap& A, TIEBitmap& out);
int BFAdd48U8A(const TIEBitmap& U, TIEBitmap& A);
