/*
 * Keeps its own image taken from the source at construction; Invoke brings it to ie24RGB, records
 * its size and fills detail at that size.
 */
#include "stacking/TTaskHDRUDiffMaske.h"

#include "focus/Detailkarten.h"

TTaskHDRUDiffMaske::TTaskHDRUDiffMaske(const TIEBitmap* src, int n) : size(n) {
    if (src) image.Assign(*src);
}

void TTaskHDRUDiffMaske::Invoke() {
    if (image.PixelFormat() != ie24RGB) image.SetPixelFormat(ie24RGB);
    width = image.Width();
    height = image.Height();
    detail.Allocate(width, height, ie48RGB);
    BFgetUDiff48U(image, detail, 0.006f, size);
}
