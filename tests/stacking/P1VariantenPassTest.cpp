#include "stacking/P1VariantenPass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "stacking/TTaskBFErgebnisM.h"

namespace {

using BildRef = std::shared_ptr<TIEBitmap>;

// An odd width, so the rows carry padding; samples spread over the range so the sums clamp.
BildRef Muster(int saat, TIEPixelFormat f = ie48RGB, int w = 7, int h = 5) {
    auto b = std::make_shared<TIEBitmap>(w, h, ie48RGB);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i)
            b->Row<uint16_t>(y)[i] =
                static_cast<uint16_t>((static_cast<unsigned>(i * 7919 + y * 104729 + saat * 31337) *
                                       2654435761u) >> 16);
    if (f != ie48RGB) b->SetPixelFormat(f);
    return b;
}

TIEBitmap Kopie(const TIEBitmap& b) {
    TIEBitmap k;
    k.Assign(b);
    return k;
}

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           a.PixelFormat() == b.PixelFormat() &&
           std::memcmp(a.ScanLine(0), b.ScanLine(0), a.ByteSize()) == 0;
}

// What each variant's own task gives for these inputs.
std::array<TIEBitmap, 8> MitTasks(const std::array<P1Variante, 8>& v, const P1VariantenEingaben& e) {
    std::array<TIEBitmap, 8> r;
    for (size_t i = 0; i < 8; ++i) {
        const auto& f = v[i].faktoren;
        const auto& k = e.karten;
        TTaskBFErgebnisM t(v[i].basis == P1Basis::Reduziert ? e.reduziert : e.mittel, k[0], f[0],
                           k[1], f[1], k[2], f[2], k[3], f[3], k[4], f[4]);
        t.Invoke();
        r[i] = Kopie(t.Ergebnis());
    }
    return r;
}

}  // namespace

// Every variant equals its task's result, whether the pass writes over its inputs, leaves the
// shared ones alone or falls back to the tasks; only inputs nobody else holds are reused.
TEST(P1VariantenPass, EqualsTheTasksAndReusesOnlyInputsNobodyElseHolds) {
    // Factors as a stack run gives them, with a negative one and a large one that clamps.
    std::array<P1Variante, 8> v = P1Varianten(P1FaktorenBerechnen(50, 50), 1.3f);
    v[2].faktoren[1] = -1.0f;
    v[7].faktoren[4] = 40.0f;
    const struct {
        const char* was;
        bool mittelGeteilt, karte2Geteilt, karte3Fehlt, karte1Verliehen;
        TIEPixelFormat karte4Format;
        int wiederverwendet;  // inputs that become variants
    } faelle[] = {
        {"all inputs handed over", false, false, false, false, ie48RGB, 7},
        {"mean and band 1 held elsewhere", true, true, false, false, ie48RGB, 5},
        {"a missing map", false, false, true, false, ie48RGB, 6},
        {"band 0 lent without ownership", false, false, false, true, ie48RGB, 6},
        {"a 24-bit map: tasks, nothing overwritten", false, false, false, false, ie24RGB, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        P1VariantenEingaben e{Muster(1), Muster(2), {Muster(3), Muster(4), Muster(5), Muster(6),
                                                     Muster(7, f.karte4Format)}};
        if (f.karte3Fehlt) e.karten[3].reset();
        const std::array<TIEBitmap, 8> erwartet = MitTasks(v, e);

        std::set<const uint8_t*> eingabeSpeicher;
        for (const BildRef& b : {e.mittel, e.reduziert, e.karten[0], e.karten[1], e.karten[2],
                                 e.karten[3], e.karten[4]})
            if (b) eingabeSpeicher.insert(b->ScanLine(0));
        const BildRef mittel = f.mittelGeteilt ? e.mittel : nullptr;
        const BildRef karte2 = f.karte2Geteilt ? e.karten[2] : nullptr;
        const TIEBitmap mittelVorher = Kopie(*e.mittel), karte2Vorher = Kopie(*e.karten[2]);
        // A lent image lives outside the pointers; its own pointer is the only one sharing
        // its control block.
        TIEBitmap aussen = Kopie(*e.karten[1]);
        const TIEBitmap karte1Vorher = Kopie(aussen);
        std::shared_ptr<const TIEBitmap> geliehen;
        if (f.karte1Verliehen) {
            e.karten[1] = BildRef(&aussen, [](TIEBitmap*) {});
            geliehen = NichtBesessen(aussen);
        }

        const std::array<BildRef, 8> em = P1VariantenBilden(v, std::move(e));
        EXPECT_FALSE(e.mittel || e.reduziert || e.karten[0]) << "the inputs are handed over";
        int wiederverwendet = 0;
        for (size_t i = 0; i < 8; ++i) {
            ASSERT_TRUE(em[i]);
            EXPECT_TRUE(Gleich(*em[i], erwartet[i])) << v[i].name;
            wiederverwendet += eingabeSpeicher.count(em[i]->ScanLine(0)) ? 1 : 0;
        }
        EXPECT_EQ(wiederverwendet, f.wiederverwendet);
        if (mittel) {
            EXPECT_TRUE(Gleich(*mittel, mittelVorher));
        }
        if (karte2) {
            EXPECT_TRUE(Gleich(*karte2, karte2Vorher));
        }
        if (geliehen) {
            EXPECT_TRUE(Gleich(*geliehen, karte1Vorher)) << "a lent image is only read";
        }
    }
}
