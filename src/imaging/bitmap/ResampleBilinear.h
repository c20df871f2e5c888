#pragma once
// Bilinear resampling of integer samples along given taps: the arithmetic of
// TIEBitmap::Resample, shared with the content stretch, which maps its crops and mirrored
// borders onto the taps instead of building the resampled image.
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

constexpr int kBilinearFracBits = 11;
constexpr int kBilinearOne = 1 << kBilinearFracBits;

struct BilinearTap {
    int i0, i1, f;  // f in [0, kBilinearOne]: weight of i1
};

// Centre-aligned taps of dstLen outputs over srcLen inputs: u = (i + 0.5) * src / dst - 0.5
// clamped to [0, src - 1], f = round(frac(u) * 2048) (0 where both taps are the edge).
std::vector<BilinearTap> BilinearTaps(int srcLen, int dstLen);

// dst (allocated, its size matches mx and my) from src, whose integer samples (8 or 16 bits)
// come `channels` to a pixel: per sample (top * gy + bottom * fy + 2^21) >> 22 with
// top/bottom = s0 * gx + s1 * fx. Each source row's horizontal sums are computed once.
void BilinearInteger(const TIEBitmap& src, TIEBitmap& dst, int channels,
                     const std::vector<BilinearTap>& mx, const std::vector<BilinearTap>& my);
