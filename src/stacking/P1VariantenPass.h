#pragma once
// The eight result variants of a pyramid stack run, built in one row-parallel pass that may
// write them over its own inputs.
//
// Variant i is a copy of its base (the mean or the reduced mean) with the five maps (band sum S,
// bands 0 .. 3) added one after another with its factors (P1Rechnung.h): per sample
// a := clamp(a + trunc((map - 0x7FFF) * factor), 0, 65535), a map skipped when its factor is
// not above 0. These are the operations of TTaskBFErgebnisM in the same order, so the results
// are the same bits.
//
// The inputs are handed over. An input that nobody else holds when the pass starts becomes the
// image of one of the variants: each row of it is overwritten only after the pass has read that
// row for every variant. So the pass takes memory for as few new images as it can (none of
// the maps shared with a write still running: in a stack run 2 to 7 of the eight variants get
// a new image). Inputs held elsewhere are only read.
// "Nobody else" is what the pointer can tell: use_count() counts only the shared_ptrs that share
// the input's control block. An image lent through NichtBesessen counts as held (IstVerliehen);
// a raw pointer or reference to an input, or a weak_ptr locked later, is not seen, so none may
// outlive the hand-over.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "focus/DetailZeilen.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "stacking/P1Rechnung.h"

struct P1VariantenEingaben {
    std::shared_ptr<TIEBitmap> mittel;      // base of the P1Basis::Mittel variants
    std::shared_ptr<TIEBitmap> reduziert;   // base of the P1Basis::Reduziert variants
    std::array<std::shared_ptr<TIEBitmap>, 5> karten;  // S, band 0, band 1, band 2, band 3
};

// One variant row of n samples: out := base, then the maps with factors above 0 in order.
// out may not overlap base or a map. Inline, so that MitAvx2 callers compile it for AVX2.
inline void P1VarianteZeile(const uint16_t* basis, const std::array<const uint16_t*, 5>& karten,
                            const std::array<float, 5>& faktoren, uint16_t* out, int n) {
    std::memcpy(out, basis, static_cast<size_t>(n) * sizeof(uint16_t));
    for (size_t i = 0; i < 5; ++i)
        if (karten[i] && faktoren[i] > 0.0f)
            detail48::DetailMalXZeile(karten[i], out, n, faktoren[i]);
}

// The variants in the order of v, each ie48RGB of the inputs' size. All inputs must be ie48RGB
// of one size (a null map counts as factor 0); otherwise each variant is made by its own
// TTaskBFErgebnisM, which converts, and no input is overwritten. The inputs are reset on return.
// Throws std::bad_alloc when a new image cannot be had.
std::array<std::shared_ptr<TIEBitmap>, 8> P1VariantenBilden(const std::array<P1Variante, 8>& v,
                                                           P1VariantenEingaben&& ein);
