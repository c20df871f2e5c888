#include "stacking/P1Synthese.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <oneapi/tbb/task_arena.h>

#include "focus/Stufenzeiten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/point/BildStatistik.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/twoimage/BildZweiLogik.h"
#include "stacking/HintergrundSchreiber.h"
#include "stacking/Mitteln.h"
#include "stacking/P1Lichter.h"
#include "stacking/P1Rechnung.h"
#include "stacking/P1VariantenPass.h"

namespace fs = std::filesystem;

namespace {

using BildRef = std::shared_ptr<TIEBitmap>;

// Band maps: uncompressed, without metadata.
SaveOptions KartenOptionen() {
    SaveOptions opt;
    opt.tiffCompression = TiffCompression::None;
    opt.eigeneDatei = true;
    return opt;
}

void SchreibFehler(const fs::path& datei, const std::string& fehler) {
    Protokollfettrot("Error writing image " + datei.filename().string() + " to disk");
    if (!fehler.empty()) Protokollrot(fehler);
}

// The threads the write lists run on, one per list, kept for the process's later runs. A ZIP
// TIFF with metadata passes through a file-sized buffer that exiv2 grows with realloc; glibc
// keeps such a block in the freeing thread's arena (its mapping threshold has risen to that
// size by then). On threads made per list every run, those blocks pile up in ever other arenas
// and the process grows from run to run; on these three the next file reuses them.
class Schreibfaeden {
public:
    static constexpr int kAnzahl = 3;
    static Schreibfaeden& Alle() {
        static Schreibfaeden s;
        return s;
    }
    // Runs auftrag on thread `faden` after the jobs handed to it before.
    template <class R>
    std::future<R> Starten(int faden, std::function<R()> auftrag) {
        auto t = std::make_shared<std::packaged_task<R()>>(std::move(auftrag));
        std::future<R> f = t->get_future();
        Faden& fd = faeden_[static_cast<size_t>(faden)];
        {
            std::lock_guard<std::mutex> l(fd.m);
            fd.warte.push_back([t] { (*t)(); });
        }
        fd.cv.notify_one();
        return f;
    }
    ~Schreibfaeden() { Beenden(); }

private:
    struct Faden {
        std::mutex m;
        std::condition_variable cv;
        std::deque<std::function<void()>> warte;
        bool ende = false;
        std::thread t;
    };
    // A thread that cannot be started ends the ones already running before the error leaves
    // (a running std::thread destroyed unjoined would end the process).
    Schreibfaeden() {
        try {
            for (Faden& fd : faeden_) fd.t = std::thread([&fd] { Laufen(fd); });
        } catch (...) {
            Beenden();
            throw;
        }
    }
    void Beenden() {
        for (Faden& fd : faeden_) {
            {
                std::lock_guard<std::mutex> l(fd.m);
                fd.ende = true;
            }
            fd.cv.notify_one();
        }
        for (Faden& fd : faeden_)
            if (fd.t.joinable()) fd.t.join();
    }
    static void Laufen(Faden& fd) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> l(fd.m);
                fd.cv.wait(l, [&] { return fd.ende || !fd.warte.empty(); });
                if (fd.warte.empty()) return;
                job = std::move(fd.warte.front());
                fd.warte.pop_front();
            }
            job();
        }
    }
    std::array<Faden, kAnzahl> faeden_;
};

// The variants in the order P1VariantenBilden gives them.
enum Variante { EM10, EM11, EM13, EM15, EM16, EM19, EM20, EM21 };

class Synthese {
public:
    explicit Synthese(P1SyntheseDaten& d) : d_(d) {}
    // A step that ended early leaves lists running: they stop at the gate (or at the cancel)
    // and are waited for here, before anything they read goes away.
    ~Synthese() {
        try {
            meansFertig_.set_value(false);
        } catch (const std::future_error&) {
        }
        for (auto* f : {&karten_, &varianten_, &endbilder_})
            if (f->valid()) f->wait();
    }

    bool Ausfuehren() {
        Schritte();
        stufe_.Weiter("map writes (wait)");
        if (!bandKarten_.Warten()) ok_ = false;
        stufe_.Weiter(nullptr);
        return ok_;
    }

private:
    // The right view shows a copy of bild lifted as the written results are.
    void Zeigen(const TIEBitmap& bild) { GehobenZeigen(d_.host, bild, d_.lichter.get()); }
    void Pumpen() { d_.host.processMessages(); }
    void Meter() {
        d_.fortschritt = (d_.fortschritt + 100) / 2;
        d_.host.setProgress(d_.fortschritt);
    }
    static bool Abbruch() { return flagb_abbruch; }
    void Lichter(TIEBitmap& bild) const {
        if (d_.lichter) d_.lichter->Anwenden(bild);
    }
    // A map to disk in the background; a failure of an earlier map that it waits for is logged
    // there and fails the stage.
    template <class Bild>
    void Karte(Bild&& bild, const fs::path& datei) {
        if (!bandKarten_.Schreiben(std::forward<Bild>(bild), datei)) ok_ = false;
    }
    // The highlight map for the rework; an earlier run's map goes when no pixel is in the band.
    void LichterKarte() {
        if (!d_.lichter) return;
        const fs::path datei = d_.arbeitsOrdner / P1Lichter::kDatei;
        if (d_.lichter->Vorhanden()) {
            Karte(d_.lichter->Karte(), datei);
        } else {
            std::error_code ec;
            fs::remove(datei, ec);
        }
    }

    // The outcome of a write done on a worker.
    struct Schreibergebnis {
        fs::path datei;
        bool ok = false;
        std::string fehler;
    };
    // Writes a ZIP TIFF with the metadata, without logging: safe on a worker. Lets go of the
    // image once it is encoded.
    Schreibergebnis SchreibenStill(BildRef bild, const fs::path& datei) const {
        Schreibergebnis e{datei, false, {}};
        SaveOptions opt;
        opt.tiffCompression = TiffCompression::Zip;
        opt.eigeneDatei = true;
        e.ok = SaveImageFileWithMetadata(datei, std::move(bild), md_, e.fehler, opt);
        return e;
    }
    // Logs the outcome of SchreibenStill: the error, or "Saved: " (unless saved is false).
    bool Melden(const Schreibergebnis& e, bool saved = true) {
        if (!e.ok) {
            SchreibFehler(e.datei, e.fehler);
            ok_ = false;
            return false;
        }
        if (saved) Protokoll_infolinks("Saved: " + e.datei.string());
        Pumpen();
        return true;
    }
    // The steps in their order; each cancel check sits where the step before left off.
    void Schritte() {
        stufe_.Weiter("band sum and spans");
        GrobeBaenderUndVorschau();
        Metadaten();
        f_ = P1FaktorenBerechnen(gb_StackSchaerfe, gb_StackStruktur);
        if (Abbruch()) return;
        BandsummeUndSpannen();
        if (Abbruch()) return;
        KontrastUndKarten();

        stufe_.Weiter("variants");
        VariantenBilden();

        stufe_.Weiter("means and luminance order");
        Mittelwerte();
        if (Abbruch()) return meansFertig_.set_value(false);

        stufe_.Weiter("variant, map and final writes");
        EndbilderStarten();
        ErgebnisseMelden();
    }

    fs::path Bandkarte(int l) const {
        return d_.arbeitsOrdner / ("PyramidSUDiff" + std::to_string(l) + "P1.tif");
    }

    // The coarse bands and the highlight map to disk, band 0 smoothed by the denoise setting,
    // and the preview P (B at 0.81 with bands 0 and 1) shown.
    void GrobeBaenderUndVorschau() {
        auto& acc = d_.baender;
        // Nothing changes the coarse bands from here on.
        for (int l = 3; l <= 6; ++l) Karte(acc[l], Bandkarte(l));
        LichterKarte();

        const P1Glaettung g = P1Entrauschen(gb_StackRauschRed);
        if (g.kern > 0) d_.paraBild.BitmapParFilterGaussFloS(*acc[0], g.kern, g.sigma);
        d_.paraBild.CreateBitmaps();  // its work copies are not needed again

        P_ = std::make_shared<TIEBitmap>();
        P_->Assign(*d_.mittel);
        d_.fokusBild.BFAdd48U48A(*acc[0], *P_, 0.6f, 0.9f);
        d_.fokusBild.BFAdd48U48A(*acc[1], *P_, 0.6f, 0.9f);
        Zeigen(*P_);
        Pumpen();
    }

    // The stage's instant: the date of the names and the metadata of the results.
    void Metadaten() {
        const TDateTime jetzt = TDateTime::Now();
        datum_ = getaktDatumString(jetzt);
        std::string exifDatum = getaktDatumStringEXIF(jetzt);
        while (!exifDatum.empty() && exifDatum.back() == '\0') exifDatum.pop_back();
        md_ = {};
        md_.artist = gb_Autor;
        md_.xpAuthor = gb_Autor;
        md_.copyright = gb_Copyright;
        md_.software = "\\brivel";
        md_.dateTime = exifDatum;
        md_.dateTimeOriginal = exifDatum;
    }

    // The fine bands to disk; the band sum S, coarse to fine, beside the reduced mean R and
    // its span on a worker; the spans of both.
    void BandsummeUndSpannen() {
        auto& acc = d_.baender;
        for (int l = 0; l <= 2; ++l) Karte(acc[l], Bandkarte(l));
        Protokoll_infolinks(
            "-----------------------> All images were analyzed. Now we create the stacked "
            "image.");

        R_ = std::make_shared<TIEBitmap>();
        auto spanneRLauf = std::async(std::launch::async, [&B = *d_.mittel, &r = *R_] {
            BitmapReduCon(B, r, 0.81f);
            return getProzSpanne(r, 0.995f);
        });

        S_ = std::make_shared<TIEBitmap>(d_.mittel->Width(), d_.mittel->Height(), ie48RGB);
        BitmapFill48RGB(*S_, 0x7FFF, 0x7FFF, 0x7FFF);
        const std::array<float, 7> gs = P1BandsummenGewichte(f_);
        for (int l = 6; l >= 0; --l) d_.fokusBild.BFAdd48U(*acc[l], *S_, gs[l]);
        Karte(S_, d_.arbeitsOrdner / (PYR_SUDIFFSP1S + ".tif"));
        // Bands 4 .. 6 only enter the band sum (their writes hold them until done).
        for (int l = 4; l <= 6; ++l) acc[l].reset();

        spanneS_ = getProzSpanne(*S_, 0.995f);
        spanneR_ = spanneRLauf.get();
    }

    // The contrast factor m; the reduced mean and the weight plane, which do not change any
    // more, to disk beside the rest.
    void KontrastUndKarten() {
        bool ohneSpanne = false;
        m_ = P1KontrastFaktor(spanneR_[0], spanneR_[1], spanneS_[0], spanneS_[1], ohneSpanne);
        if (ohneSpanne)
            Protokoll("The detail sum has no spread: the results get no detail weighted by it");
        const fs::path& W = d_.arbeitsOrdner;
        karten_ = ListeStarten(1, {{R_, W / (PYR_MAPMITTEL148P1S + ".tif"), false},
                                {d_.gewicht, W / (PYR_NNXWP1S + ".tif"), false}});
    }

    // The eight variants; their write list starts with EM13 at once, the others wait for the
    // means they enter first. Highlights blown in every frame are lifted in what is written.
    void VariantenBilden() {
        auto& acc = d_.baender;
        // The bands, the mean, the band sum and R only enter the variants: they are handed
        // over, and those no write holds any more become variants.
        em_ = P1VariantenBilden(
            P1Varianten(f_, m_),
            {std::move(d_.mittel),
             std::move(R_),
             {std::move(S_), std::move(acc[0]), std::move(acc[1]), std::move(acc[2]),
              std::move(acc[3])}});

        const std::string suffix = P1Suffix(gb_StackSchaerfe, gb_StackStruktur);
        const std::string mitDatum = gflag_DateTimeFiles ? "-" + datum_ : "";
        auto variante = [&](const char* name) {
            return d_.arbeitsOrdner /
                   (std::string("Pyramid") + name + mitDatum + "_" + suffix + ".TIF");
        };
        Lichter(*em_[EM13]);
        Lichter(*em_[EM19]);
        varianten_ = ListeStarten(0, {{em_[EM13], variante("EM13"), false},
                                   {em_[EM15], variante("EM15"), false},
                                   {em_[EM16], variante("EM16"), false},
                                   {em_[EM19], variante("EM19"), true},
                                   {em_[EM21], variante("EM21"), true}},
                                  meansFertig_.get_future().share(), 1, &vorrang_);
        em_[EM13].reset();
        em_[EM19].reset();
    }

    // M6 and the candidates by mean luminance, darkest first; ties keep the listed order.
    // The variants' luminances are taken on workers while M6 is built (all inputs are
    // ie48RGB, so Mitteln06 converts none of them).
    std::array<TIEBitmap*, 5> Helligkeitsordnung(TIEBitmap& M6) {
        std::array<TIEBitmap*, 5> kandidaten{&M6, em_[EM11].get(), em_[EM16].get(),
                                             em_[EM20].get(), em_[EM21].get()};
        std::array<std::future<int>, 5> hellLauf;
        for (int i = 1; i < 5; ++i)
            hellLauf[i] = std::async(std::launch::async,
                                     [b = kandidaten[i]] { return getStat12(*b)[11]; });
        Mitteln06(P_.get(), em_[EM10].get(), em_[EM11].get(), em_[EM16].get(), em_[EM20].get(),
                  em_[EM21].get(), &M6);
        em_[EM10].reset();  // EM10 only enters M6
        std::array<int, 5> hell{};
        hell[0] = getStat12(M6)[11];
        for (int i = 1; i < 5; ++i) hell[i] = hellLauf[i].get();
        const std::array<int, 5> ord = P1HelligkeitsOrdnung(hell);
        std::array<TIEBitmap*, 5> c{};
        for (int i = 0; i < 5; ++i) c[i] = kandidaten[ord[i]];
        return c;
    }

    // C (the geometric mean of the two brightest candidates) on a worker beside M5; M5 shown.
    void Mittelwerte() {
        TIEBitmap M6;
        const std::array<TIEBitmap*, 5> c = Helligkeitsordnung(M6);
        C_ = std::make_shared<TIEBitmap>();
        auto cLauf = std::async(std::launch::async, [&C = *C_, &c] {
            C.Assign(*c[3]);
            BitmapsMulti(*c[4], C);
        });
        M5_ = std::make_shared<TIEBitmap>();
        Mitteln05(em_[EM15].get(), em_[EM20].get(), c[0], c[1], c[2], M5_.get());
        cLauf.get();
        // EM11, EM20 and M6 only enter C and M5.
        em_[EM11].reset();
        em_[EM20].reset();
        M6.Clear();
        for (int v : {EM15, EM16, EM21}) Lichter(*em_[v]);
        Zeigen(*M5_);
        Meter();
        Pumpen();
    }

    // The final images (P, M5 and C each times EM15) on their own list, beside the variants
    // and maps; the variants' list is let through.
    void EndbilderStarten() {
        const std::string endDatum = gflag_DateTimeFiles ? "_" + datum_ : "";
        auto ende = [&](const char* name) {
            return d_.projektOrdner / (std::string("Pyramid") + name + endDatum + ".TIF");
        };
        // The list owns P, M5 and C from here on and turns each into its final image in place.
        std::vector<std::pair<BildRef, fs::path>> endListe{{std::move(P_), ende("EMA")},
                                                           {std::move(M5_), ende("EMB")},
                                                           {std::move(C_), ende("EMC")}};
        endbilder_ = Schreibfaeden::Alle().Starten<Ergebnisse>(
            2, [this, EM15 = em_[EM15], liste = std::move(endListe)]() mutable {
                Ergebnisse e;
                for (auto& [bild, datei] : liste) {
                    if (Abbruch()) break;
                    BitmapsMulti(*EM15, *bild);
                    Lichter(*bild);
                    if (!gflag_16BitRGB) bild->SetPixelFormat(ie24RGB);
                    e.push_back(SchreibenStill(std::move(bild), datei));
                    if (!e.back().ok) break;
                }
                return e;
            });
        meansFertig_.set_value(true);
        for (int v : {EM15, EM16, EM21}) em_[v].reset();
    }

    // The outcomes in list order: variants, maps, final images (EMA, then EMB and EMC each
    // only when the one before was written; EMC unlogged).
    void ErgebnisseMelden() {
        for (const Schreibergebnis& e : varianten_.get())
            if (!Melden(e)) break;
        const Ergebnisse kartenErgebnis = karten_.get();
        if (Abbruch()) return;

        for (const Schreibergebnis& e : kartenErgebnis)
            if (!Melden(e)) break;
        Meter();
        Pumpen();
        const Ergebnisse endErgebnis = endbilder_.get();
        if (Abbruch()) return;

        if (!endErgebnis.empty() && Melden(endErgebnis[0])) {
            Meter();
            Pumpen();
            if (endErgebnis.size() > 1 && Melden(endErgebnis[1]) && endErgebnis.size() > 2)
                Melden(endErgebnis[2], false);
        }
        Meter();
        Pumpen();
    }

    using Ergebnisse = std::vector<Schreibergebnis>;
    // An image to write; with tiefeWahl in ie24RGB unless 16-bit results are asked for, then
    // converted in place: the list must be the image's only user by then.
    struct Auftrag {
        BildRef bild;
        fs::path datei;
        bool tiefeWahl = false;
    };
    // Writes the list in its order on a worker, letting go of each image once written; stops
    // at the first failure and at a cancel. From index torAb on the writes wait for tor to
    // open (false: the list stops there).
    std::future<Ergebnisse> ListeStarten(int faden, std::vector<Auftrag> liste,
                                         std::shared_future<bool> tor = {},
                                         size_t torAb = SIZE_MAX,
                                         oneapi::tbb::task_arena* arena = nullptr) {
        return Schreibfaeden::Alle().Starten<Ergebnisse>(
            faden, [this, liste = std::move(liste), tor, torAb, arena]() mutable {
                              Ergebnisse e;
                              for (size_t i = 0; i < liste.size(); ++i) {
                                  if (i == torAb && !tor.get()) break;
                                  if (Abbruch()) break;
                                  Auftrag& a = liste[i];
                                  if (a.tiefeWahl && !gflag_16BitRGB)
                                      a.bild->SetPixelFormat(ie24RGB);
                                  if (arena)
                                      arena->execute([&] {
                                          e.push_back(SchreibenStill(std::move(a.bild), a.datei));
                                      });
                                  else
                                      e.push_back(SchreibenStill(std::move(a.bild), a.datei));
                                  if (!e.back().ok) break;
                              }
                              return e;
                          });
    }

    P1SyntheseDaten& d_;
    bool ok_ = true;
    // What the steps hand on: the factors, the date of the names, the spans and the contrast
    // factor; the preview P, the reduced mean R, the band sum S, the variants (in the order of
    // Variante), M5 and C while a step still needs them.
    P1Faktoren f_;
    std::string datum_;
    std::array<int, 2> spanneR_{}, spanneS_{};
    float m_ = 0.0f;
    BildRef P_, R_, S_, M5_, C_;
    std::array<BildRef, 8> em_;
    BildMetadaten md_;
    // The band maps, written beside the synthesis (it only reads them meanwhile).
    HintergrundSchreiber bandKarten_{KartenOptionen(), 8, HintergrundSchreiber::Fehlerzeile::Dateiname};
    stufenzeiten::Folge stufe_;
    // The write lists; destroyed first, each waiting for its worker. The variants wait for
    // the means before their second write; an unset promise (a step that ended early) stops
    // them there.
    // The variants are the longest list: their compression goes first on the workers.
    oneapi::tbb::task_arena vorrang_{oneapi::tbb::task_arena::automatic, 1,
                                     oneapi::tbb::task_arena::priority::high};
    std::future<Ergebnisse> karten_, varianten_, endbilder_;
    std::promise<bool> meansFertig_;
};

}  // namespace

bool P1Synthese(P1SyntheseDaten& d) {
    Synthese s(d);
    return s.Ausfuehren();
}
