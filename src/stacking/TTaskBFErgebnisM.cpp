#include "stacking/TTaskBFErgebnisM.h"

#include <chrono>

#include "focus/DetailkartenAnwenden.h"

TTaskBFErgebnisM::TTaskBFErgebnisM(Bild base, Bild map1, float factor1, Bild map2, float factor2,
                                   Bild map3, float factor3, Bild map4, float factor4, Bild map5,
                                   float factor5)
    : basis_(std::move(base)),
      karten_{std::move(map1), std::move(map2), std::move(map3), std::move(map4), std::move(map5)},
      faktoren_{factor1, factor2, factor3, factor4, factor5} {
    for (int i = 0; i < 5; ++i)
        if (!karten_[i]) faktoren_[i] = 0.0f;
}

void TTaskBFErgebnisM::Invoke() {
    const auto start = std::chrono::steady_clock::now();
    if (basis_) ergebnis_.Assign(*basis_);
    if (ergebnis_.PixelFormat() != ie48RGB) ergebnis_.SetPixelFormat(ie48RGB);
    for (int i = 0; i < 5; ++i)
        if (faktoren_[i] > 0.0f) BFAdd48U48A(*karten_[i], ergebnis_, faktoren_[i]);
    dauer_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count();
}
