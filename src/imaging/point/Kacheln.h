#pragma once
// Brush stamps through a 16-bit z-buffer, maximum stamps into 16-bit maps, and two colour
// estimates.
//
// Stamp rule: where the brush weight g at a target pixel is above the z-buffer value there,
// every output channel becomes (g S + (65535 - g) B) / 65535 (S source, B base) and the
// z-buffer takes g. Stamping the same weight twice equals stamping it once.
//
// The brush and the z-buffer are ie16g; base, source and output share ie24RGB or ie48RGB.
// The brush is square: its width n is its side, half = n / 2. Besides the given bounds, the
// stamps are clipped to the bitmaps' real sizes, and images of the wrong format are left
// alone, so a stamp never reads or writes outside a bitmap. Brushes of 64 K pixels or more
// run their tile rows on the workers; an offset stamp whose source is its output runs pixel by
// pixel in tile order (rows, then columns), reading what it has already written.
#include "imaging/bitmap/TIEBitmap.h"

// Same position: tile row r, column k lands on (x - half + k, y - half + r), clipped to
// [0, W) x [0, H). Calls CopyPicPart48 for an ie48RGB output, else CopyPicPart24.
void CopyPicPart(int x, int y, int W, int H, const TIEBitmap& brush, const TIEBitmap& base,
                 TIEBitmap& zbuffer, const TIEBitmap& source, TIEBitmap& output);
void CopyPicPart24(int x, int y, int W, int H, const TIEBitmap& brush, const TIEBitmap& base,
                   TIEBitmap& zbuffer, const TIEBitmap& source, TIEBitmap& output);
void CopyPicPart48(int x, int y, int W, int H, const TIEBitmap& brush, const TIEBitmap& base,
                   TIEBitmap& zbuffer, const TIEBitmap& source, TIEBitmap& output);

// Offset source, point-mirrored tile: tile (r, k) reads the source at
// (xs + half - k, ys + half - r) and writes the target at (xt + half - k, yt + half - r),
// used only where both lie inside [0, Ws) x [0, Hs) and [0, Wt) x [0, Ht).
void CopyPicPartdiff(int xs, int ys, int xt, int yt, int Ws, int Hs, int Wt, int Ht,
                     const TIEBitmap& brush, const TIEBitmap& base, TIEBitmap& zbuffer,
                     const TIEBitmap& source, TIEBitmap& output);
void CopyPicPartdiff24(int xs, int ys, int xt, int yt, int Ws, int Hs, int Wt, int Ht,
                       const TIEBitmap& brush, const TIEBitmap& base, TIEBitmap& zbuffer,
                       const TIEBitmap& source, TIEBitmap& output);
void CopyPicPartdiff48(int xs, int ys, int xt, int yt, int Ws, int Hs, int Wt, int Ht,
                       const TIEBitmap& brush, const TIEBitmap& base, TIEBitmap& zbuffer,
                       const TIEBitmap& source, TIEBitmap& output);

// Over the tile window of CopyPicPart: target = max(target, brush).
void setPicPart16g(int x, int y, const TIEBitmap& brush, TIEBitmap& target);
// The same with the brush scaled to the level c: max(target, c * brush / centre), centre
// being the brush value at (half, half). A zero centre stamps nothing.
void setPicPart16g(int x, int y, const TIEBitmap& brush, TIEBitmap& target, int c);

// Noise estimate of an ie24RGB image: the mean over every (H / 30)-th row of the variance
// of the neighbour differences (2 |dG| + |dR|) / 3. 0.0 for other formats and for rows
// narrower than 4 pixels.
float FPixelVarianzEstim(const TIEBitmap& image);

// Mean colour of an ie24RGB image as R + 256 G + 65536 B (each mean truncated); 0 for
// other formats and empty images.
int FarbMittel(const TIEBitmap& image);
