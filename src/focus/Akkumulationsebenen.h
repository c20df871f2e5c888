#pragma once
// Float accumulation planes of a series, serial.
//
// Planes are ie32f images: channel sums R, G, B (R = word 0 of ie48RGB, byte 2 of ie24RGB),
// the weight sum W and, for BFGewichte1133to32f, a count plane N. Samples enter raw (0 .. 65535
// or 0 .. 255) as float. Every operation iterates over the image (or out); a plane that is not
// ie32f or smaller than that area changes nothing (the adders then return the start pair).
// Images other than ie48RGB and ie24RGB add nothing.
//
// Range pair: (smallest, largest) weight-plane value after the addition, starting at
// (3.4028235e38, 0).
#include <array>

#include "imaging/bitmap/TIEBitmap.h"

using TEbenenSpanne = std::array<float, 2>;

// R += r, G += g, B += b.
void BFAddto32feinfach(const TIEBitmap& img, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B);
// As above and W += 1.
TEbenenSpanne BFAddto32f(const TIEBitmap& img, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                         TIEBitmap& W);
// R = r w + R (likewise G, B), W += w.
TEbenenSpanne BFAddto32f(const TIEBitmap& img, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                         TIEBitmap& W, float w);
// Plain sums into R1, G1, B1 and 1.0 into N; 3x3-weighted sums into Rw, Gw, Bw and the weights
// into W, the weight being the sum over the channels and the 8 neighbours of |centre -
// neighbour| (0.1 where that is 0). Image and planes are worked on with a mirror border of 3;
// the loop covers bordered rows and columns 1 .. size - 2, so the pair sees border pixels too.
TEbenenSpanne BFGewichte1133to32f(const TIEBitmap& img, TIEBitmap& R1, TIEBitmap& G1, TIEBitmap& B1,
                                  TIEBitmap& Rw, TIEBitmap& Gw, TIEBitmap& Bw, TIEBitmap& N,
                                  TIEBitmap& W);
// out (keeps size and format, ie48RGB or ie24RGB) = trunc(plane / weight), at most the
// format's top; 0 where the weight is 0.
void BFGetBitmapfromGewicht(TIEBitmap& out, const TIEBitmap& R, const TIEBitmap& G,
                            const TIEBitmap& B, const TIEBitmap& W);
// out = new ie48RGB (ie24RGB) of R's size: floor(plane x k) with k = top / M, both in single
// precision, M the largest value of the three planes (black when M is 0). The product rounds:
// a sample equal to M may give top - 1 (M = 11: 65534).
void BFGetBitmapfromrgb48(TIEBitmap& out, const TIEBitmap& R, const TIEBitmap& G,
                          const TIEBitmap& B);
void BFGetBitmapfromrgb24(TIEBitmap& out, const TIEBitmap& R, const TIEBitmap& G,
                          const TIEBitmap& B);

// On the 1/64 reduction P of an ie32f plane (8 x 8 block means), in full-size pixels:
// top-left corner of the reduced column and of the reduced row with the largest sum; (0, 0)
// when no sum is positive or the plane is not ie32f.
std::array<int, 2> getZentrumMaskex(const TIEBitmap& plane);
// Centre of the 3 x 3 window (reduced rows 2 .. H - 3, columns 1 .. W - 2) with the largest
// sum; (0, 0) when none is positive or P has fewer than 5 rows.
std::array<int, 2> getZentrumMaske(const TIEBitmap& plane);
// Sum of P over the reduced rows y0 / 8 .. y1 / 8 and columns x0 / 8 .. x1 / 8; both corners
// and the reduced indices are first limited to the plane and P. 0 for an empty or non-ie32f
// plane.
float getSummeMaske(const TIEBitmap& plane, int x0, int y0, int x1, int y1);
