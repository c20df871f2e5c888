#include "stacking/Collage00.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "foundation/TThreadPool.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/point/BildRaender.h"
#include "stacking/LaufOrdner.h"
#include "stacking/SerienStackLauf.h"
#include "stacking/SpeicherPosten.h"

namespace fs = std::filesystem;
using Ansicht = BrivelHost::Ansicht;

namespace {

bool abbruch() { return flagb_abbruch.load(); }

constexpr TColor kGrau = 0x808080;

// Loads a later image into the left view and checks it against the first; false (after a
// bold red line) when it must be skipped.
bool LadenUndPruefen(SerienStackLauf& lauf, const fs::path& f, int w, int h,
                     TIEPixelFormat format) {
    TIEBitmap bild;
    if (!SerienStackLauf::laden(f, bild, w, h)) return false;
    const TIEPixelFormat fi = SerienArbeitsformat(bild);
    lauf.links() = std::move(bild);
    lauf.zeigen(Ansicht::Links);
    lauf.pumpen();
    if (lauf.links().Width() != w || lauf.links().Height() != h) {
        Protokollfettrot(f.string() + ": Image sizes differs");
        return false;
    }
    if (fi != format) {
        Protokollfettrot(f.string() + ": Pixel format differs");
        return false;
    }
    return true;
}

// Blocks from this size on get pages of their own (TIEBitmap::Allocate), which go back when
// freed; smaller ones stay with the allocator of the thread that freed them, for its next
// allocations.
constexpr uint64_t kEigeneSeiten = uint64_t{4} << 20;

// What one thread of the shift search holds of a w x h image's grey pyramid: level 0 and its
// four halvings, each halving made from a copy of the level before. At once, at the first
// halving: level 0, its copy and level 1. What its allocator keeps afterwards: the small
// blocks of the levels and of that first copy (the later copies fit where it was).
struct PyramidenFaden {
    uint64_t zugleich = 0, bleibt = 0;
};

PyramidenFaden Pyramide(int w, int h) {
    PyramidenFaden p;
    const uint64_t kopie = Bilder(1, w, h, ie8g);
    p.bleibt = kopie < kEigeneSeiten ? kopie : 0;
    p.zugleich = kopie;
    for (int stufe = 0; stufe < 5; ++stufe, w = std::max(1, w / 2), h = std::max(1, h / 2)) {
        const uint64_t ebene = Bilder(1, w, h, ie8g);
        if (ebene < kEigeneSeiten) p.bleibt += ebene;
        p.zugleich += ebene;
    }
    return p;
}

// The run's peak.
uint64_t SpeicherBedarf(const ImageFileInfo& kopf, int n) {
    const int w = kopf.width, h = kopf.height;
    // Each search builds its two pyramids side by side, one on the caller and one on a worker,
    // so a series of n images reaches at most n threads; each thread that built one keeps
    // the small blocks of it.
    const int faeden = std::max(2, std::min(n, TParallel::ArbeiterZahl() + 1));
    const PyramidenFaden p = Pyramide(w, h);
    return SpeicherSumme({
        {"the reference and the canvas", Bilder(2, w, h, ie24RGB)},
        {"a 16-bit image's 8-bit copy while it is converted",
         kopf.pixelFormat == ie48RGB ? Bilder(1, w, h, ie24RGB) : 0},
        {"the views and the image loaded", Bilder(3, w, h, kopf.pixelFormat)},
        {"the two pyramids built at once", 2 * p.zugleich},
        {"what the other threads' allocators keep of theirs",
         static_cast<uint64_t>(faeden - 2) * p.bleibt},
        {"the search's shifted copy of level 0", Bilder(1, w, h, ie8g)},
    });
}

bool Collage00Schritte(SerienStackLauf& lauf, const std::vector<std::string>& files,
                       const std::string& folder) {
    const fs::path serie = OrdnerOhneTrenner(folder);
    const fs::path logOrdner = serie / "brivel" / "averageproject";
    if (!LaufOrdnerAnlegen({serie / "brivel", logOrdner})) return false;
    bool ergebnis = lauf.RunLogAnlegen(logOrdner);
    const int n = static_cast<int>(files.size());

    TIEBitmap referenz, leinwand;
    // The backup folder only once the run is let in.
    const bool speicher = SerienStackLauf::SpeicherReicht(files, SpeicherBedarf) &&
                          (!gflag_AutomaticBackup || LaufOrdnerAnlegen({serie / "backup"}));
    const bool erstesDa = speicher && n > 0 && SerienStackLauf::laden(files[0], lauf.links());
    int w = 0, h = 0;
    TIEPixelFormat format = ienull;
    if (erstesDa) {
        format = SerienArbeitsformat(lauf.links());
        lauf.erstesZeigen();
        w = lauf.links().Width();
        h = lauf.links().Height();
        referenz.Assign(lauf.links());
        leinwand.Assign(lauf.links());
    } else {
        if (speicher) Protokollfettrot("No first image for the collage: nothing done");
        ergebnis = false;
    }
    Einzugrauf();

    // Shift per list position; a skipped image has none.
    std::vector<TDifferenzi> verschiebung(files.size());
    std::vector<bool> gueltig(files.size(), false);
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 1; erstesDa && i < n; ++i) {
        const fs::path f = files[i];
        Protokoll_infolinks("Analyzing image " + std::to_string(i + 1) + " (" + f.string() + ")");
        const bool ok = LadenUndPruefen(lauf, f, w, h, format);
        if (abbruch()) break;
        if (!ok) {
            ergebnis = false;
            continue;
        }
        TDifferenzi d = BitmapsGetShiftPyr(lauf.links(), referenz, 90);
        if (IstFehler(d)) {
            Protokoll(f.filename().string() + " not shifted");
            d = TDifferenzi{};
        }
        verschiebung[i] = d;
        gueltig[i] = true;
        minX = std::min(minX, d.dx);
        maxX = std::max(maxX, d.dx);
        minY = std::min(minY, d.dy);
        maxY = std::max(maxY, d.dy);
        if (abbruch()) break;
    }

    Einzugrunter();
    if (erstesDa) {
        if (minX != 0) BitmapAddRandlS(leinwand, -minX, kGrau);
        if (maxX != 0) BitmapAddRandrS(leinwand, maxX, kGrau);
        if (minY != 0) BitmapAddRandoS(leinwand, -minY, kGrau);
        if (maxY != 0) BitmapAddRanduS(leinwand, maxY, kGrau);
        lauf.rechts().Assign(leinwand);
        lauf.zeigen(Ansicht::Rechts);
        lauf.zeigen(Ansicht::Links);
        if (gflag_InitialEinpassen) lauf.host().fitView(Ansicht::Links);
        lauf.pumpen();
    }
    Einzugrauf();

    // After Esc in the first pass this one still logs and loads its first image, then stops.
    for (int i = 1; erstesDa && i < n; ++i) {
        const fs::path f = files[i];
        Protokoll_infolinks("Processing image " + std::to_string(i + 1) + " of " +
                            std::to_string(n) + " (" + f.filename().string() + ")");
        const bool ok = LadenUndPruefen(lauf, f, w, h, format);
        if (abbruch()) break;
        if (!ok) {
            ergebnis = false;
            continue;
        }
        if (!gueltig[i]) continue;  // not measured before a cancel in pass 1
        const TDifferenzi& d = verschiebung[i];
        lauf.links().CopyRectTo(leinwand, 0, 0, d.dx - minX, d.dy - minY, w, h);
        lauf.rechts().Assign(leinwand);
        lauf.zeigen(Ansicht::Rechts);
        lauf.pumpen();
    }

    Einzugrunter();
    referenz.Clear();
    leinwand.Clear();
    infolinks("Averaging done");
    lauf.DauerZeilen("Averaging done", n);
    lauf.host().setProgress(0);
    if (!lauf.RunLogBeenden()) ergebnis = false;
    return ergebnis;
}

}  // namespace

bool Collage00(const std::vector<std::string>& files, const std::string& folder, bool) {
    SerienStackLauf lauf;
    return SerienStackLauf::MangelAbfangen([&] { return Collage00Schritte(lauf, files, folder); });
}
