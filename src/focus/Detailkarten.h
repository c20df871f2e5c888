#pragma once
// Detail maps ("48U"): creation, sums, conversions and statistics, serial.
//
// A 48U map is an ie48RGB image whose sample u holds the signed detail u - 0x7FFF (0x7FFF no
// detail, 0 = -32767, 0xFFFF = +32768), channels R, G, B. A new map is 0x7FFF everywhere.
//
// Creation compares A against B (both taken as ie48RGB copies): d = a - b per sample; where
// |d| > Schwelle = trunc(thr x 65535) the map takes u + d / Teiler, clamped to 0 .. 0xFFFF
// (truncating division; Teiler 1 when A is ie48RGB or ie16g, else 255, so the detail of an
// 8-bit source is stored in 8-bit steps). A's size is iterated: B and U smaller than A give
// ERR_DIMENSIONENDIFFERENT and nothing changes.
//
// Sums clamp to 0 .. 0xFFFF. Products detail x factor follow DetailZeilen.h (float, NaN as
// 0, limited before truncation). Functions return 0 or an error code; on an error nothing
// is changed.
#include <array>

#include "imaging/bitmap/TIEBitmap.h"

// Adds the detail of A against B into U (converted to ie48RGB first).
int BFgetAA48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr);
// U becomes a new map of A's size, then as BFgetAA48U.
int BFget48U(const TIEBitmap& A, const TIEBitmap& B, TIEBitmap& U, float thr);

// U = new map of src against its Gaussian blur (n, width 1.2); thr clamped to 0 .. 1.
int BFgetUDiff48U(const TIEBitmap& src, TIEBitmap& U, float thr, int n);
// U = new map of src smoothed (Gauss a, width 1.4) against src blurred (Gauss b, width 1.2).
int BFgetUDiff48U(const TIEBitmap& src, TIEBitmap& U, float thr, int a, int b);
// As the two above, added into the existing U (thr not clamped).
int BFgetAndAddUDiff48U(const TIEBitmap& src, TIEBitmap& U, float thr, int n);
int BFgetAndAddUDiff48U(const TIEBitmap& src, TIEBitmap& U, float thr, int a, int b);

// Band `level` at the source's size. Level 0: BFgetUDiff48U(src, U, 0.01, n). Levels 1 .. 5
// (any other level counts as 1): src reduced bilinearly by 2, 4, 8, 16, 32, mapped against
// its blur (n, 1.2) with threshold 0.01, the map enlarged by cubic B-spline to src's size. A
// reduced size of 0 gives a map without detail.
int BFgetLaplaceE(const TIEBitmap& src, TIEBitmap& U, int level, int n);
// The same band; the reduced map goes to Uklein, its enlargement to U (level 0: only Uklein).
int BFgetLaplaceE(const TIEBitmap& src, TIEBitmap& Uklein, TIEBitmap& U, int level, int n);
// Adds the band map into U with the plain BFAdd48U.
int BFgetAndAddLaplaceE(const TIEBitmap& src, TIEBitmap& U, int level, int n);

// U2 = clamp(U1 + U2 - 0x7FFF). Both become ie48RGB; U2 first takes U1's size, the added area
// holding no detail (0x7FFF).
int BFAdd48U(TIEBitmap& U1, TIEBitmap& U2);
// x == 1.0: the plain sum. Otherwise over U1's area U2 = clamp(0x7FFF + T(float(U2) +
// (U1 - 0x7FFF) max(x, 0) - 32767)); both become ie48RGB, U2 is not resized (smaller than U1:
// ERR_DIMENSIONENDIFFERENT).
int BFAdd48U(TIEBitmap& U1, TIEBitmap& U2, float x);
// Over U1's area U2 takes U1's sample where |U1 - 0x7FFF| > |U2 - 0x7FFF|; both become ie48RGB.
int BFMax48U(TIEBitmap& U1, TIEBitmap& U2);
// Signed-word map (two's complement detail) to 48U: U = src + 0x7FFF modulo 65536. src must be
// ie48RGB (else ERR_QUELLPIXELFORMATFALSCH).
int BF48Upmto48U(const TIEBitmap& src, TIEBitmap& U);
// mask = new ie16g of U's size: |R - 0x7FFF| + |G - 0x7FFF| + |B - 0x7FFF|, at most 65535.
// U must be ie48RGB (else ERR_QUELLPIXELFORMATFALSCH).
int UDiff2Maske16g(const TIEBitmap& U, TIEBitmap& mask);

// Smallest and largest sample of R, G, B and of L = (11 R + 59 G + 30 B) / 100.
struct T48Mapspanne {
    int MinRot = 0xFFFF, MaxRot = 0;
    int MinGruen = 0xFFFF, MaxGruen = 0;
    int MinBlau = 0xFFFF, MaxBlau = 0;
    int MinHell = 0xFFFF, MaxHell = 0;
};
// Not ie48RGB, or empty: the start values.
T48Mapspanne get48Mapspanne(const TIEBitmap& U);
