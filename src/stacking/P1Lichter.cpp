/*
 * Keeps the per-pixel highlight map of P1. Beginnen fills a 16-bit grey map at full scale, and
 * Aufnehmen lowers it to each frame's darkest channel. Uebernehmen takes a saved map instead.
 * Anwenden lifts a result's samples toward the map with Gewicht's smooth weight. vorhanden_ says
 * whether any map pixel lies above the band start; while it is false, Aufnehmen and Anwenden
 * return at once. A frame of the wrong format or size drops the map.
 */
#include "stacking/P1Lichter.h"

#include <algorithm>
#include <cmath>

#include "foundation/BrivelHost.h"
#include "imaging/view/BildAnsicht.h"

namespace {

// True when some value of the row is above the band's start.
bool ImBand(const uint16_t* m, int w) {
    // Scans the whole row. It lets Anwenden skip rows and sets vorhanden_.
    return std::any_of(m, m + w, [](uint16_t v) { return v > P1Lichter::kBandAnfang; });
}

}  // namespace

uint32_t P1Lichter::Gewicht(uint16_t minimum) {
    if (minimum <= kBandAnfang) return 0;
    if (minimum >= kBandEnde) return 65536;
    // Halfway through the band (61937, with 60395 .. 63479), t = 0.5 and t²(3 - 2t) = 0.5, giving
    // 32768.
    const double t = static_cast<double>(minimum - kBandAnfang) / (kBandEnde - kBandAnfang);
    return static_cast<uint32_t>(std::lround(t * t * (3.0 - 2.0 * t) * 65536.0));
}

void P1Lichter::Beginnen(int w, int h) {
    // Negative sizes are clamped to 0, which gives an empty map and vorhanden_ false.
    karte_ = std::make_shared<TIEBitmap>(std::max(w, 0), std::max(h, 0), ie16g);
    for (int y = 0; y < karte_->Height(); ++y)
        std::fill_n(karte_->Row<uint16_t>(y), karte_->Width(), uint16_t{0xFFFF});
    vorhanden_ = !karte_->IsEmpty();
}

void P1Lichter::Aufnehmen(const TIEBitmap& bild) {
    if (!vorhanden_) return;
    const int w = karte_->Width(), h = karte_->Height();
    if (bild.PixelFormat() != ie48RGB || bild.Width() != w || bild.Height() != h) {
        // The map is discarded, so later frames cannot bring the highlight back until Beginnen
        // starts a new series.
        karte_.reset();
        vorhanden_ = false;
        return;
    }
    bool irgendein = false;
    for (int y = 0; y < h; ++y) {
        const uint16_t* s = bild.Row<uint16_t>(y);
        uint16_t* m = karte_->Row<uint16_t>(y);
        for (int x = 0; x < w; ++x) m[x] = std::min({m[x], s[3 * x], s[3 * x + 1], s[3 * x + 2]});
        // Checked on the lowered row. The map only decreases, and a false vorhanden_ stops further
        // updates for the series.
        irgendein = irgendein || ImBand(m, w);
    }
    vorhanden_ = irgendein;
}

void P1Lichter::Uebernehmen(std::shared_ptr<TIEBitmap> karte) {
    karte_.reset();
    vorhanden_ = false;
    // The earlier map is already dropped, so a null or non-ie16g argument leaves no map at all.
    if (!karte || karte->PixelFormat() != ie16g) return;
    karte_ = std::move(karte);
    for (int y = 0; y < karte_->Height() && !vorhanden_; ++y)
        vorhanden_ = ImBand(karte_->Row<uint16_t>(y), karte_->Width());
}

void P1Lichter::Anwenden(TIEBitmap& bild) const {
    if (!vorhanden_) return;
    const int w = karte_->Width(), h = karte_->Height();
    if (bild.Width() != w || bild.Height() != h) return;
    const TIEPixelFormat f = bild.PixelFormat();
    if (f != ie48RGB && f != ie24RGB) return;
    // Both depths: the sample type and the shift that brings the map to its depth.
    const auto heben = [&](auto probe, int shift) {
        using T = decltype(probe);
        for (int y = 0; y < h; ++y) {
            const uint16_t* m = karte_->Row<uint16_t>(y);
            if (!ImBand(m, w)) continue;
            T* s = bild.Row<T>(y);
            for (int x = 0; x < w; ++x) {
                const uint64_t g = Gewicht(m[x]);
                if (g == 0) continue;
                // For 8-bit results the high byte of the map value is the target: M = 62000 gives
                // 242.
                const uint64_t ziel = m[x] >> shift;
                for (int k = 3 * x; k < 3 * x + 3; ++k) {
                    const uint64_t v = s[k];
                    // Example, 8-bit: v = 200, ziel = 242, g = 32768. (42 · 32768 + 32768) / 65536
                    // truncates to 21, so v becomes 221.
                    if (v < ziel) s[k] = static_cast<T>(v + ((ziel - v) * g + 32768) / 65536);
                }
            }
        }
    };
    if (f == ie48RGB)
        heben(uint16_t{}, 0);
    else
        heben(uint8_t{}, 8);
}

// The lift works on the view's own bitmap, so bild is never changed. Without a right view only the
// repaint is requested.
void GehobenZeigen(BrivelHost& host, const TIEBitmap& bild, const P1Lichter* lichter) {
    if (BildAnsicht* r = host.viewRechts()) {
        r->IEBitmap().Assign(bild);
        if (lichter) lichter->Anwenden(r->IEBitmap());
        r->Update();
    }
    host.repaintView(BrivelHost::Ansicht::Rechts);
}
