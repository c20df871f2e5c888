/*
 * Loads, checks and prepares the images of the rework state, and composes images from slider
 * positions. Oeffnen resets the per-opening state, loads the base on the calling thread while
 * BandLaden tasks decode the bands, and collects every load and fit error into one text. It then
 * hands over to iniladenP1 or iniladenS2, which normalise the base and take the band factor from a
 * temporary band sum. Komponiere picks DoPyramidP1A or DoPyramidS2A by flag_P1; the P1 path caches
 * its contrast- and brightness-adjusted base in mutable members. Uebernehmen installs a result and
 * its view copy.
 */
#include "stacking/ReworkKern.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "focus/TTask.h"
#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/Punktoperationen.h"

TReworkKern ReworkDaten;

namespace {

// Band loads on a worker, one after the other; a band whose header gives another size than
// the base's is not decoded.
class BandLaden : public TTaskProc {
public:
    struct Datei {
        std::string pfad, fehler;
        TIEBitmap bild;
        bool ok = false;
    };
    // Each file is decoded only at the base's header size; when the loader reports another size
    // (anders), its error text is replaced by one giving both sizes.
    void Invoke() override {
        for (Datei& d : dateien) {
            bool anders = false;
            ImageFileInfo kopf;
            d.ok = LoadImageFileSized(d.pfad, breite, hoehe, d.bild, d.fehler, anders, &kopf);
            if (anders)
                d.fehler = d.pfad + ": " + std::to_string(kopf.width) + " x " +
                           std::to_string(kopf.height) + " pixels, the base image has " +
                           std::to_string(breite) + " x " + std::to_string(hoehe);
        }
    }
    std::vector<Datei> dateien;
    int breite = 0, hoehe = 0;  // the base's size, from its header
};

// Workers the band loads share: a load holds the whole file besides its image, so more at
// once would raise the peak memory of an opening well above the images it keeps.
constexpr int kLadeWorker = 3;

std::string Groesse(const TIEBitmap& b) {
    return std::to_string(b.Width()) + " x " + std::to_string(b.Height());
}

// "" when the band fits the base; else the reason, naming the band.
std::string BandPruefen(const TIEBitmap& band, const TIEBitmap& basis, const std::string& name) {
    if (band.PixelFormat() != ie48RGB)
        return name + ": not a 48-bit detail map (" + getPixelFormatString(band) + ")";
    if (band.Width() != basis.Width() || band.Height() != basis.Height())
        return name + ": " + Groesse(band) + " pixels, the base image has " + Groesse(basis);
    return "";
}

void Anhaengen(std::string& fehler, const std::string& zeile) {
    // Empty lines are skipped and lines are joined by ascii_NL, so "a", then "", then "b" gives
    // "a" NL "b".
    if (zeile.empty()) return;
    if (!fehler.empty()) fehler += ascii_NL;
    fehler += zeile;
}

const char* const kOhneDetail = "The detail bands hold no detail; their weights are 0";

}  // namespace

void TReworkKern::VorbereitenS2(bool imSpeicher) {
    flag_P1 = false;
    flag_S2 = true;
    flag_imSpeicher = imSpeicher;
    for (int i = 2; i < 7; ++i) BildBand[i].Clear();
}

void TReworkKern::VorbereitenP1() {
    flag_P1 = true;
    flag_S2 = false;
    // Bands are not cleared here; a P1 opening reads from files, and Oeffnen clears all seven
    // before loading.
    flag_imSpeicher = false;
}

void TReworkKern::UebergabeS2(const TIEBitmap& basis, const TIEBitmap& band0,
                              const TIEBitmap& band1) {
    BildBasis.Assign(basis);
    // The bands are taken as given; Oeffnen later rejects any band that is not ie48RGB of the
    // base's size.
    if (BildBasis.PixelFormat() != ie48RGB) BildBasis.SetPixelFormat(ie48RGB);
    BildBand[0].Assign(band0);
    BildBand[1].Assign(band1);
}

TReworkKern::Oeffnung TReworkKern::Oeffnen(const std::function<void(const TIEBitmap&)>& basisDa) {
    // Reset first, so a failed opening leaves geoeffnet_ false and keeps no result or highlight
    // map of an earlier project.
    geoeffnet_ = false;
    basisP1_.Clear();
    // -1 never equals a slider position of 0 .. 100, so the next P1 composition rebuilds its
    // cached base.
    basisKontrast_ = basisHelligkeit_ = -1;
    BildErgebnis.Clear();
    BildBandSumme.Clear();
    lichter_.Uebernehmen(nullptr);
    // Only an S2 opening with a hand-over skips the files; P1 always reads them because flag_S2 is
    // false there.
    const bool ausDateien = !(flag_S2 && flag_imSpeicher);
    const int baender = flag_P1 ? 7 : 2;
    if (ausDateien) {
        // In memory, the handed-over base and bands live in these bitmaps, so they are cleared
        // only when files replace them.
        BildBasis.Clear();
        for (auto& b : BildBand) b.Clear();
    }

    Oeffnung o;
    if (ausDateien) {
        // The base's header first: the bands are decoded only at its size.
        ImageFileInfo basisKopf;
        std::string kopfFehler;
        // Without a readable base header, no file is loaded and no task is started.
        if (!ReadImageInfo(DateiBasis, basisKopf, kopfFehler)) {
            o.fehler = kopfFehler;
            return o;
        }
        // The bands load on a few workers (from band 6 down) while the base loads here.
        const int worker = std::min(baender, kLadeWorker);
        std::vector<std::shared_ptr<BandLaden>> laden;
        for (int w = 0; w < worker; ++w) {
            laden.push_back(std::make_shared<BandLaden>());
            laden.back()->breite = basisKopf.width;
            laden.back()->hoehe = basisKopf.height;
        }
        // Bands are dealt round-robin from band 6 down: with 7 bands and 3 workers, worker 0 gets
        // bands 6, 3, 0, worker 1 gets bands 5, 2 and worker 2 gets bands 4, 1; S2's two bands go
        // to one worker each.
        for (int i = baender - 1; i >= 0; --i)
            laden[static_cast<size_t>((baender - 1 - i) % worker)]->dateien.push_back(
                {DateiBand[i], "", TIEBitmap(), false});
        std::vector<std::shared_ptr<TTask>> tasks;
        for (const auto& l : laden) {
            tasks.push_back(TTask::Create(l));
            tasks.back()->Start();
        }
        std::string fehler;
        // A base error does not return yet; the tasks are always joined before their results are
        // read or the opening returns.
        if (!LoadImageFile(DateiBasis, BildBasis, fehler)) Anhaengen(o.fehler, fehler);
        TTask::WaitForAll(tasks);
        for (int i = 0; i < baender; ++i) {
            const int k = baender - 1 - i;
            // Undoes the dealing above: band i was pushed k-th, so it sits at slot k / worker of
            // worker k % worker; with 7 bands and 3 workers, band 0 has k = 6, worker 0, slot 2.
            BandLaden::Datei& d = laden[static_cast<size_t>(k % worker)]->dateien[k / worker];
            if (d.ok)
                BildBand[i] = std::move(d.bild);
            else
                Anhaengen(o.fehler, d.fehler);
        }
        // Every failing file is listed in o.fehler before returning, not only the first.
        if (!o.fehler.empty()) return o;
    }
    // This catches an in-memory S2 opening without a hand-over, since no file was read then.
    if (BildBasis.IsEmpty()) {
        o.fehler = "The base image is empty";
        return o;
    }
    if (BildBasis.PixelFormat() != ie48RGB) BildBasis.SetPixelFormat(ie48RGB);
    for (int i = 0; i < baender; ++i)
        Anhaengen(o.fehler, BandPruefen(BildBand[i], BildBasis,
                                        ausDateien ? DateiBand[i] : "Band " + std::to_string(i)));
    if (!o.fehler.empty()) return o;

    const std::string lichterHinweis = flag_P1 && ausDateien ? LichterLaden() : "";
    // basisDa runs before iniladen, which normalises BildBasis in place with BitmapTransformS.
    if (basisDa) basisDa(BildBasis);
    // The mode's step replaces o entirely, so the highlight note is appended afterwards.
    o = flag_P1 ? iniladenP1() : iniladenS2();
    Anhaengen(o.hinweis, lichterHinweis);
    geoeffnet_ = o.ok;
    return o;
}

std::string TReworkKern::LichterLaden() {
    const std::filesystem::path datei =
        std::filesystem::path(DateiBasis).parent_path() / P1Lichter::kDatei;
    std::error_code ec;
    // No map beside the base gives no note; the compositions are then simply not lifted.
    if (!std::filesystem::exists(datei, ec)) return "";
    const std::string ohne = "; the highlights are not lifted";
    // The header first: a map of another size or format is not decoded.
    const auto passtNicht = [&](int w, int h, TIEPixelFormat format) {
        return datei.string() + ": " + std::to_string(w) + " x " + std::to_string(h) + " " +
               getPixelFormatString(format) + ", not a 16-bit grey map of the base image's size" +
               ohne;
    };
    ImageFileInfo kopf;
    std::string fehler;
    if (!ReadImageInfo(datei, kopf, fehler)) return fehler + ohne;
    if (kopf.pixelFormat != ie16g || kopf.width != BildBasis.Width() ||
        kopf.height != BildBasis.Height())
        return passtNicht(kopf.width, kopf.height, kopf.pixelFormat);
    auto karte = std::make_shared<TIEBitmap>();
    if (!LoadImageFile(datei, *karte, fehler)) return fehler + ohne;
    // The decoded bitmap is checked again, because the header alone does not fix what the decoder
    // delivers.
    if (karte->PixelFormat() != ie16g || karte->Width() != BildBasis.Width() ||
        karte->Height() != BildBasis.Height())
        return passtNicht(karte->Width(), karte->Height(), karte->PixelFormat());
    // Only a map that passed both checks is installed; after any earlier return, lichter_ stays as
    // Oeffnen reset it.
    lichter_.Uebernehmen(std::move(karte));
    return "";
}

TReworkKern::Oeffnung TReworkKern::iniladenP1() {
    Oeffnung o;
    BildBandSumme.Allocate(BildBasis.Width(), BildBasis.Height(), ie48RGB);
    BitmapFill48RGB(BildBandSumme, 0x7FFF, 0x7FFF, 0x7FFF);
    // Weights are read by band index, so band 0 weighs 3 and bands 4 .. 6 weigh 1; the bands are
    // summed from 6 down.
    static constexpr std::array<int, 7> gewicht{3, 3, 2, 2, 1, 1, 1};
    std::vector<ReworkBandGewicht> baender;
    for (int i = 6; i >= 0; --i) baender.push_back({&BildBand[i], gewicht[i]});
    ReworkBandSumme(baender, BildBandSumme);
    BitmapTransformS(BildBasis, 0.05f, 0.95f);
    // An empty factor gives FaktorP1 = 0 and the note, but the opening still succeeds.
    const auto f = BandFaktor(BildBasis, BildBandSumme, 3.0f);
    FaktorP1 = f.value_or(0.0f);
    if (!f) o.hinweis = kOhneDetail;
    // The sum is dropped once the factor is taken, so it holds no memory between openings.
    BildBandSumme.Clear();
    o.ok = true;
    return o;
}

TReworkKern::Oeffnung TReworkKern::iniladenS2() {
    Oeffnung o;
    BildBandSumme.Assign(BildBand[0]);
    // S2's sum is a copy of band 0 with band 1 added; the factor then uses 10 where P1 uses 3.
    ReworkBandSumme(BildBand[1], BildBandSumme, 1);
    BitmapTransformS(BildBasis, 0.05f, 0.95f);
    const auto f = BandFaktor(BildBasis, BildBandSumme, 10.0f);
    FaktorS2 = f.value_or(0.0f);
    if (!f) o.hinweis = kOhneDetail;
    BildBandSumme.Clear();
    o.ok = true;
    return o;
}

TIEBitmap TReworkKern::Komponiere(const ReworkRegler& regler) const {
    return flag_P1 ? DoPyramidP1A(regler) : DoPyramidS2A(regler);
}

TIEBitmap TReworkKern::DoPyramidP1A(const ReworkRegler& regler) const {
    // Compares with the positions basisP1_ was made from; any mismatch, including the -1 set by
    // Oeffnen, rebuilds it from the normalised base.
    if (basisKontrast_ != regler.Kontrast || basisHelligkeit_ != regler.Helligkeit) {
        basisP1_.Assign(BildBasis);
        const float g = KontrastP1(regler);
        BitmapTransformS(basisP1_, 1.0f - g, g);
        BitmapAddS(basisP1_, HelligkeitP1(regler));
        basisKontrast_ = regler.Kontrast;
        basisHelligkeit_ = regler.Helligkeit;
    }
    TIEBitmap e;
    // The bands are composed into a copy, so the cached base stays free of band detail for the
    // next call.
    e.Assign(basisP1_);
    ReworkKomposition7({&BildBand[0], &BildBand[1], &BildBand[2], &BildBand[3], &BildBand[4],
                        &BildBand[5], &BildBand[6]},
                       GewichteP1(regler, FaktorP1), e);
    lichter_.Anwenden(e);
    return e;
}

TIEBitmap TReworkKern::DoPyramidS2A(const ReworkRegler& regler) const {
    TIEBitmap e;
    e.Assign(BildBasis);
    const auto w = GewichteS2(regler, FaktorS2);
    // S2 has no cached base; brightness is passed to the composition itself.
    ReworkKomposition2H(BildBand[0], w[0], BildBand[1], w[1], e, HelligkeitS2(regler));
    return e;
}

void TReworkKern::Uebernehmen(TIEBitmap&& ergebnis) {
    TIEBitmap ansicht;
    // The view gets its own copy, so changes to the view image leave BildErgebnis as composed.
    ansicht.Assign(ergebnis);
    Uebernehmen(std::move(ergebnis), std::move(ansicht));
}

void TReworkKern::Uebernehmen(TIEBitmap&& ergebnis, TIEBitmap&& ansicht) {
    BildErgebnis = std::move(ergebnis);
    View.IEBitmap() = std::move(ansicht);
    View.Update();
}
