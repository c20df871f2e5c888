#pragma once
// Result task of the pyramid stack: one result variant, a copy of a base image with up to
// five detail maps added one after another (serial BFAdd48U48A: result := clamp(result +
// trunc((map - 0x7FFF) * factor), 0, 65535) per sample). A map is skipped when it is null
// or its factor is not above 0; the order matters where the sums clamp.
//
// The base and the maps are shared read-only: the task never writes them, and the caller
// must not change them until the task has ended. The result is the task's own ie48RGB
// image, made in Invoke so that the copies of parallel tasks run in parallel too.
#include <array>
#include <memory>

#include "focus/TTask.h"
#include "imaging/bitmap/TIEBitmap.h"

class TTaskBFErgebnisM : public TTaskProc {
public:
    using Bild = std::shared_ptr<const TIEBitmap>;

    TTaskBFErgebnisM(Bild base, Bild map1, float factor1, Bild map2, float factor2, Bild map3,
                     float factor3, Bild map4, float factor4, Bild map5, float factor5);

    void Invoke() override;

    // The variant after Invoke.
    TIEBitmap& Ergebnis() { return ergebnis_; }
    // Milliseconds of the last Invoke.
    long long Dauer() const { return dauer_; }

private:
    Bild basis_;
    std::array<Bild, 5> karten_;
    std::array<float, 5> faktoren_{};
    long long dauer_ = 0;
    TIEBitmap ergebnis_;
};
