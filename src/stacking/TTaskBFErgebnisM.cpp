/*
 * Builds one result variant from a shared base and up to five shared maps. The constructor zeroes
 * the factor of each null map. Invoke keeps only the maps whose factor is above 0. When the base
 * and every kept map are ie48RGB of one size, it makes the result in a single row-wise pass;
 * otherwise it copies the base and adds each kept map with BFAdd48U48A. Both paths are timed into
 * dauer_.
 */
#include "stacking/TTaskBFErgebnisM.h"

#include <chrono>

#include "focus/DetailkartenAnwenden.h"
#include "foundation/MitAvx2.h"
#include "stacking/P1VariantenPass.h"

namespace {

// Base and maps of one size, all ie48RGB: the common case.
bool Gleichartig(const TIEBitmap* basis, const std::array<const TIEBitmap*, 5>& karten) {
    // A null, empty or non-ie48RGB base sends Invoke to the map-by-map path, which does the format
    // conversion itself.
    if (!basis || basis->IsEmpty() || basis->PixelFormat() != ie48RGB) return false;
    // Null slots are inactive maps and are ignored; a single map of another format or size is
    // enough to fail.
    for (const TIEBitmap* k : karten)
        if (k && (k->PixelFormat() != ie48RGB || k->Width() != basis->Width() ||
                  k->Height() != basis->Height()))
            return false;
    return true;
}

}  // namespace

TTaskBFErgebnisM::TTaskBFErgebnisM(Bild base, Bild map1, float factor1, Bild map2, float factor2,
                                   Bild map3, float factor3, Bild map4, float factor4, Bild map5,
                                   float factor5)
    : basis_(std::move(base)),
      karten_{std::move(map1), std::move(map2), std::move(map3), std::move(map4), std::move(map5)},
      faktoren_{factor1, factor2, factor3, factor4, factor5} {
    // With the factor at 0, both paths of Invoke skip the slot, so a null map is never
    // dereferenced.
    for (int i = 0; i < 5; ++i)
        if (!karten_[i]) faktoren_[i] = 0.0f;
}

void TTaskBFErgebnisM::Invoke() {
    const auto start = std::chrono::steady_clock::now();
    // A slot stays nullptr unless its factor is above 0, so a negative factor drops its map as
    // well.
    std::array<const TIEBitmap*, 5> aktiv{};
    for (int i = 0; i < 5; ++i)
        if (faktoren_[i] > 0.0f) aktiv[static_cast<size_t>(i)] = karten_[static_cast<size_t>(i)].get();
    // Example: a 100x50 ie48RGB base with maps 1 and 3 active at 100x50 takes the one-pass path;
    // map 3 at 100x49 sends it to the map-by-map path.
    if (Gleichartig(basis_.get(), aktiv)) {
        // One pass: each row is copied and gets its maps while it stays in the cache. The
        // same operations per sample in the same order as the map-by-map form below.
        const int w = basis_->Width(), h = basis_->Height();
        // Allocated rather than copied from the base, because P1VarianteZeile receives each base
        // row as its input.
        ergebnis_.Allocate(w, h, ie48RGB);
        MitAvx2([&] {
            // The five slots line up with faktoren_; an inactive map is passed as nullptr.
            std::array<const uint16_t*, 5> zeilen{};
            for (int y = 0; y < h; ++y) {
                for (size_t i = 0; i < 5; ++i)
                    zeilen[i] = aktiv[i] ? aktiv[i]->Row<uint16_t>(y) : nullptr;
                // The length counts samples, three 16-bit values per ie48RGB pixel: w = 100 gives
                // 300.
                P1VarianteZeile(basis_->Row<uint16_t>(y), zeilen, faktoren_,
                                ergebnis_.Row<uint16_t>(y), 3 * w);
            }
        });
    } else {
        // Serial form: copy the base, bring the copy to ie48RGB, then add the active maps in index
        // order.
        if (basis_) ergebnis_.Assign(*basis_);
        if (ergebnis_.PixelFormat() != ie48RGB) ergebnis_.SetPixelFormat(ie48RGB);
        for (int i = 0; i < 5; ++i)
            if (faktoren_[i] > 0.0f) BFAdd48U48A(*karten_[i], ergebnis_, faktoren_[i]);
    }
    // Covers the allocation or copy as well as the sums, truncated to whole milliseconds.
    dauer_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count();
}
