#pragma once
// Sharpness weight masks, serial: eleven per-pixel sharpness measures of an RGB image
// (ie48RGB or ie24RGB; other formats are not measured).
//
// A weighting function BFGewichte<member>to32f measures every pixel, takes the measure as the
// pixel's weight w and adds R x w, G x w, B x w and w into the four ie32f planes (channel sums
// and weight, see Akkumulationsebenen.h). Image and planes are worked on with a b-pixel mirror
// border; the processed positions reach m pixels beyond the image on every side, and the
// values added there leave with the border but count for the returned (min, max) of the new
// weight-plane values. The pair starts at (3.4028235e38, 0) and stays so, the planes
// unchanged, when nothing is processed: a source of another format or empty, or a plane that
// is not ie32f of the source's size.
//
// Measures S, per channel and summed over R, G, B, over the star of radius r (the centre and,
// for k = 1 .. r, the eight samples at distance k along the rows, columns and diagonals),
// in exact 64-bit integers; a window mean u is the truncated integer quotient.
//   member       b  m  S                                              w
//   33           3  2  sum |c0 - c| over the neighbours of star 1     S, or 0.01 when S is 0
//   Q33          3  2  sum (c0 - c)^2, star 1                         S, or 0.01
//   QM33         3  2  u over star 1; V = sum (u - c)^2 over star 1;  S, or 0.01
//                      S = V(R) / 10 + V(G) / 10 + V(B)
//   55           5  3  sum |c0 - c|, star 2                           S, or 0.01
//   Q55          5  3  sum (c0 - c)^2, star 2                         sqrt(S + 1.0) (float)
//   QM55         5  2  u over star 2; sum (u - c)^2 over star 2       sqrt(S + 0.1) (double)
//   QM77         8  3  u over star 3; sum (u - c)^2 over star 3       sqrt(S + 0.1)
//   M77          8  3  u over star 3; sum |u - c| over star 3         S, or 0.01
//   QM99         9  3  u over star 3; sum (u - c)^2 over star 4       ie48RGB sqrt(S + 0.1),
//                                                                     ie24RGB S, or 0.01
//   M99          9  3  u over star 3; sum |u - c| over star 4         S, or 0.01
//   Ableitung99  9  3  sum of |second differences| along the row,    S, or 0.01
//                      the column and the falling diagonal of 9 samples
// Weights, products and sums are single precision.
//
// A mask function BFGetMaske<member>f replaces the mask by an ie32f image of the source's
// size holding (w - min) / (max - min) from the member's weighting function over zero planes;
// when max - min is not above 0 the raw weights stay (zeros for an unmeasured source).
#include "focus/Akkumulationsebenen.h"
#include "imaging/bitmap/TIEBitmap.h"

TEbenenSpanne BFGewichte33to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                TIEBitmap& W);
TEbenenSpanne BFGewichteQ33to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                 TIEBitmap& W);
TEbenenSpanne BFGewichteQM33to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                  TIEBitmap& W);
TEbenenSpanne BFGewichte55to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                TIEBitmap& W);
TEbenenSpanne BFGewichteQ55to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                 TIEBitmap& W);
TEbenenSpanne BFGewichteQM55to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                  TIEBitmap& W);
TEbenenSpanne BFGewichteQM77to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                  TIEBitmap& W);
TEbenenSpanne BFGewichteM77to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                 TIEBitmap& W);
TEbenenSpanne BFGewichteQM99to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                  TIEBitmap& W);
TEbenenSpanne BFGewichteM99to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                                 TIEBitmap& W);
TEbenenSpanne BFGewichteAbleitung99to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G,
                                         TIEBitmap& B, TIEBitmap& W);

void BFGetMaske33f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeQ33f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeQM33f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaske55f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeQ55f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeQM55f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeQM77f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeM77f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeQM99f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeM99f(const TIEBitmap& src, TIEBitmap& mask);
void BFGetMaskeAbleitung99f(const TIEBitmap& src, TIEBitmap& mask);
