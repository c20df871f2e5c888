#include "stacking/P1Lichter.h"

#include <algorithm>

void P1Lichter::Beginnen(int w, int h) {
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    weiss_.assign(static_cast<size_t>(w_) * h_, 1);
    vorhanden_ = !weiss_.empty();
}

void P1Lichter::Aufnehmen(const TIEBitmap& bild) {
    if (!vorhanden_) return;
    if (bild.PixelFormat() != ie48RGB || bild.Width() != w_ || bild.Height() != h_) {
        std::fill(weiss_.begin(), weiss_.end(), 0);
        vorhanden_ = false;
        return;
    }
    bool irgendein = false;
    for (int y = 0; y < h_; ++y) {
        const uint16_t* s = bild.Row<uint16_t>(y);
        uint8_t* m = weiss_.data() + static_cast<size_t>(y) * w_;
        uint8_t zeile = 0;
        for (int x = 0; x < w_; ++x) {
            m[x] &= static_cast<uint8_t>((s[3 * x] & s[3 * x + 1] & s[3 * x + 2]) == 0xFFFF);
            zeile |= m[x];
        }
        irgendein |= zeile != 0;
    }
    vorhanden_ = irgendein;
}

void P1Lichter::Anwenden(TIEBitmap& bild) const {
    if (!vorhanden_ || bild.Width() != w_ || bild.Height() != h_) return;
    const TIEPixelFormat f = bild.PixelFormat();
    if (f != ie48RGB && f != ie24RGB) return;
    // Both depths: the sample type and its full scale.
    const auto setzen = [&](auto voll) {
        using T = decltype(voll);
        for (int y = 0; y < h_; ++y) {
            const uint8_t* m = weiss_.data() + static_cast<size_t>(y) * w_;
            if (std::find(m, m + w_, 1) == m + w_) continue;
            T* s = bild.Row<T>(y);
            for (int x = 0; x < w_; ++x)
                if (m[x]) s[3 * x] = s[3 * x + 1] = s[3 * x + 2] = voll;
        }
    };
    if (f == ie48RGB)
        setzen(uint16_t{0xFFFF});
    else
        setzen(uint8_t{0xFF});
}
