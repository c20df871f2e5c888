#include "stacking/HDR00.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "focus/Detailkarten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TTask.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/DatumZeit.h"
#include "foundation/Protokoll.h"
#include "foundation/TThreadPool.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterErosion.h"
#include "imaging/io/Vorausladen.h"
#include "imaging/point/BildStatistik.h"
#include "imaging/point/Tabellen.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/twoimage/BildZweiAkku.h"
#include "imaging/twoimage/BildZweiMitteln.h"
#include "imaging/twoimage/BildZweiSummen.h"
#include "imaging/twoimage/BildZweiTabelle.h"
#include "stacking/HintergrundSchreiber.h"
#include "stacking/LaufOrdner.h"
#include "stacking/Mitteln.h"
#include "stacking/SerienStackLauf.h"
#include "stacking/SpeicherPosten.h"
#include "stacking/TTaskHDRUDiffMaske.h"

namespace fs = std::filesystem;
using Ansicht = BrivelHost::Ansicht;
using T24 = PixelTraits<ie24RGB>;
using T48 = PixelTraits<ie48RGB>;

namespace {

bool abbruch() { return flagb_abbruch.load(); }

int Luminanz(const uint8_t* p) { return (11 * p[T24::R] + 59 * p[T24::G] + 30 * p[T24::B]) / 100; }

// P += image[lower] + image[upper], L = image[lower] (8-bit values in 16-bit samples).
void PaarBild(const std::vector<const TIEBitmap*>& bilder, const std::vector<uint8_t>& paar,
              TIEBitmap& P, TIEBitmap& L) {
    const int w = P.Width(), h = P.Height();
    TParallel::For(16, 0, h - 1, [&](int y) {
        uint16_t* p = P.Row<uint16_t>(y);
        uint16_t* l = L.Row<uint16_t>(y);
        const uint8_t* k = paar.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint8_t* a = bilder[k[x]]->ScanLine(y) + 3 * x;
            const uint8_t* b = bilder[k[x] + 1]->ScanLine(y) + 3 * x;
            const int ziel[3] = {T48::R, T48::G, T48::B};
            const int quelle[3] = {T24::R, T24::G, T24::B};
            for (int c = 0; c < 3; ++c) {
                p[3 * x + ziel[c]] =
                    static_cast<uint16_t>(p[3 * x + ziel[c]] + a[quelle[c]] + b[quelle[c]]);
                l[3 * x + ziel[c]] = a[quelle[c]];
            }
        }
    });
}

// Waits ms milliseconds, processing events at least every 50 ms.
void Warten(SerienStackLauf& lauf, int ms) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < ende) {
        lauf.pumpen();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The pair image's mix with the darkest and the brightest exposure: Q = D + E (ie48RGB sums),
// D and E copies of C (the pair image stretched, 24 bit) mixed with image 0 by a rising and
// with image n - 1 by a falling curve (both 0 .. 2), each stretched again.
// D and E are made side by side.
TIEBitmap Mischen(const TIEBitmap& C, const TIEBitmap& dunkelstes, const TIEBitmap& hellstes) {
    const auto gemischt = [&C](const TIEBitmap& bild, float von, float bis) {
        std::vector<float> kurve(256);
        setLinief(kurve, 0.0f, von, 1.0f, bis);
        filter1TransformyfS(kurve, 0.0f, 2.0f);
        TIEBitmap X;
        X.Assign(C);
        BitmapsMittelnMitArrayQ(bild, X, kurve);
        BitmapContrastS(X);
        return X;
    };
    std::future<TIEBitmap> D =
        std::async(std::launch::async, gemischt, std::cref(dunkelstes), 0.0f, 1.0f);
    const TIEBitmap E = gemischt(hellstes, 1.0f, 0.0f);
    TIEBitmap Q(C.Width(), C.Height(), ie48RGB);
    BitmapsAdd24zu48(D.get(), Q);
    BitmapsAdd24zu48(E, Q);
    return Q;
}

// "HDR_A1_": S + L + Q, stretched, smoothed (sigma 1.1), 24 bit.
TIEBitmap BildA1(const TIEBitmap& S, const TIEBitmap& L, const TIEBitmap& Q, TparaBild& para) {
    TIEBitmap A1;
    A1.Assign(S);
    BitmapsAdd(L, A1);
    BitmapsAdd(Q, A1);
    BitmapContrastRGBS(A1);
    para.BitmapParFilterGaussFloS(A1, 3, 1.1f);
    A1.SetPixelFormat(ie24RGB);
    return A1;
}

// "HDR_A2_": Q stretched, contrast (15, 2), smoothed (sigma 1.0), 24 bit.
TIEBitmap BildA2(const TIEBitmap& Q, TparaBild& para) {
    TIEBitmap A2;
    A2.Assign(Q);
    BitmapContrastRGBS(A2);
    BitmapContrast3S(A2, 15, 2);
    para.BitmapParFilterGaussFloS(A2, 3, 1.0f);
    A2.SetPixelFormat(ie24RGB);
    return A2;
}

}  // namespace

std::vector<uint8_t> HDRPaare(const std::vector<const TIEBitmap*>& bilder) {
    const int n = static_cast<int>(bilder.size());
    if (n == 0) return {};
    const int w = bilder[0]->Width(), h = bilder[0]->Height();
    std::vector<uint8_t> paar(static_cast<size_t>(w) * h, 0);
    if (n < 2 || n > 255 || w <= 0 || h <= 0) return paar;
    // Rows in parallel: a pixel before the first rising pair of its row takes the pair carried
    // in from the rows above, which only the serial pass below knows.
    constexpr uint8_t kOffen = 0xFF;
    TParallel::For(16, 0, h - 1, [&](int y) {
        std::vector<const uint8_t*> zeilen(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) zeilen[j] = bilder[j]->ScanLine(y);
        uint8_t* k = paar.data() + static_cast<size_t>(y) * w;
        int j0 = kOffen;
        for (int x = 0; x < w; ++x) {
            int vorher = Luminanz(zeilen[0] + 3 * x);
            for (int j = 0; j + 1 < n; ++j) {
                const int l = Luminanz(zeilen[j + 1] + 3 * x);
                if (l >= vorher) j0 = j;
                vorher = l;
            }
            k[x] = static_cast<uint8_t>(j0);
        }
    });
    uint8_t getragen = 0;  // (0, 1) before the first rising pair of the image
    for (int y = 0; y < h; ++y) {
        uint8_t* k = paar.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w && k[x] == kOffen; ++x) k[x] = getragen;
        getragen = k[w - 1];
    }
    return paar;
}

namespace {

// The counts the HDR stack takes (2 to 11 images); otherwise an information box and false.
bool AnzahlErlaubt(int n) {
    NullHost nullHost;
    BrivelHost& host = getBrivelHost() ? *getBrivelHost() : nullHost;
    if (n >= 12) {
        host.messageBox(BrivelHost::MessageKind::Information, "",
                        "A maximum of 11 images ist possible", true);
        return false;
    }
    if (n < 2) {
        host.messageBox(BrivelHost::MessageKind::Information, "",
                        "A minimum of 2 images is necessary", true);
        return false;
    }
    return true;
}

// The series as read: the images (ie24RGB) with their mean brightness, one detail task per
// image (started as soon as the image is read; destroying a task waits for it, so no way out
// leaves one running), and the 48-bit sum S of the images.
struct HDRSerie {
    std::vector<TIEBitmap> bilder;
    std::vector<float> hell;
    std::vector<std::shared_ptr<TTaskHDRUDiffMaske>> procs;
    std::vector<std::shared_ptr<TTask>> tasks;
    TIEBitmap S;
    int w = 0, h = 0;
};

// Reads the files through the left view into s. A file that cannot be read, or whose size
// differs from the first, is logged and clears ergebnis; a first file that cannot be read ends
// the reading. True when cancelled (from the second file on).
bool Einlesen(const std::vector<std::string>& files, SerienStackLauf& lauf, HDRSerie& s,
              bool& ergebnis) {
    const int n = static_cast<int>(files.size());
    // The next file is decoded while this one is taken in.
    Vorausladen voraus;
    voraus.Start(files[0]);
    for (int i = 0; i < n; ++i) {
        const fs::path f = files[i];
        Vorausladen::Ergebnis geladen = voraus.Warten();
        // Later files are decoded only when their header gives the first image's size.
        if (i + 1 < n) {
            if (i == 0 && geladen.ok)
                voraus.Start(files[1], geladen.bild.Width(), geladen.bild.Height());
            else if (i > 0)
                voraus.Start(files[i + 1], s.w, s.h);
            else
                voraus.Start(files[1]);
        }
        if (geladen.groesseAnders) {
            Protokollfettrot(f.string() + ": Image sizes differs");
            ergebnis = false;
            if (abbruch()) return true;
            continue;
        }
        if (!geladen.ok) {
            SerienStackLauf::LadefehlerMelden(f, geladen.fehler);
            ergebnis = false;
            if (i == 0) break;
            continue;
        }
        TIEBitmap bild = std::move(geladen.bild);
        KorrigiereFalschesPixelFormat(&bild);
        lauf.links() = std::move(bild);
        lauf.host().setNameLinks(f.string());
        lauf.pumpen();
        if (i >= 1 && abbruch()) return true;
        TIEBitmap& l = lauf.links();
        if (i == 0) {
            s.w = l.Width();
            s.h = l.Height();
            s.S.Allocate(s.w, s.h, ie48RGB);
            if (gflag_InitialEinpassen) lauf.host().fitView(Ansicht::Links);
        } else if (l.Width() != s.w || l.Height() != s.h) {
            Protokollfettrot(f.string() + ": Image sizes differs");
            ergebnis = false;
            continue;
        }
        s.hell.push_back(getmittlereHelligkeit(l));
        s.bilder.emplace_back();
        s.bilder.back().Assign(l);
        if (s.bilder.back().PixelFormat() != ie24RGB) s.bilder.back().SetPixelFormat(ie24RGB);
        BitmapsAdd24zu48(s.bilder.back(), s.S);
        s.procs.push_back(std::make_shared<TTaskHDRUDiffMaske>(&s.bilder.back(), 7));
        s.tasks.push_back(TTask::Create(s.procs.back()));
        s.tasks.back()->Start();
        lauf.zeigen(Ansicht::Links);
        lauf.pumpen();
    }
    return false;
}

// Darkest first; equal brightness keeps the reading order.
void NachHelligkeitOrdnen(HDRSerie& s) {
    const int m = static_cast<int>(s.bilder.size());
    for (int pass = 0; pass < m; ++pass)
        for (int j = 0; j + 1 < m; ++j)
            if (s.hell[j] > s.hell[j + 1]) {
                std::swap(s.hell[j], s.hell[j + 1]);
                std::swap(s.bilder[j], s.bilder[j + 1]);
                std::swap(s.procs[j], s.procs[j + 1]);
            }
}

// What the results are made of. The object stays where it was filled: A2 and linie are made
// on threads of their own from Q and N.
struct HDRZwischen {
    TparaBild para, paraA2;
    TFokusparaBild fokus;
    TIEBitmap Q, N, A1, M;
    std::future<TIEBitmap> A2, linie;
};

// The pair image (stretched, it is the preview in the right view and the base of the mix),
// the mix Q, A1, the detail sum M and N; A2 and the line image are started beside them.
void Vorbereiten(HDRSerie& s, SerienStackLauf& lauf, HDRZwischen& z) {
    const int w = s.w, h = s.h;
    std::vector<const TIEBitmap*> zeiger;
    for (const TIEBitmap& b : s.bilder) zeiger.push_back(&b);

    TIEBitmap P, L(w, h, ie48RGB);
    P.Assign(s.S);
    PaarBild(zeiger, HDRPaare(zeiger), P, L);
    TIEBitmap C;
    C.Assign(P);
    BitmapContrastRGBS(C);
    C.SetPixelFormat(ie24RGB);
    lauf.rechts().Assign(C);
    lauf.zeigen(Ansicht::Rechts);
    lauf.pumpen();

    // The detail sum (in the sorted order) is made on a thread of its own while the mix and
    // the first two results, which need no detail, are made here.
    std::future<TIEBitmap> detailSumme = std::async(std::launch::async, [&s, w, h] {
        TTask::WaitForAll(s.tasks);
        TIEBitmap U(w, h, ie48RGB);
        for (auto& p : s.procs) BFAdd48U(p->detail, U);
        return U;
    });
    z.Q = Mischen(C, s.bilder.front(), s.bilder.back());
    C.Clear();
    z.A2 = std::async(std::launch::async, [&z] { return BildA2(z.Q, z.paraA2); });
    z.A1 = BildA1(s.S, L, z.Q, z.para);
    BF48Upmto48U(detailSumme.get(), z.M);
    s.procs.clear();
    s.tasks.clear();
    z.N.Assign(z.Q);
    z.fokus.BFAdd48U48A(z.M, z.N, 100.0f, 1.0f);
    // The line image needs nothing else: it is made beside A3 and A0.
    z.linie = std::async(std::launch::async, [&z] {
        TIEBitmap Z;
        Z.Assign(z.N);
        BitmapContrastRGBS(Z);
        Z.SetPixelFormat(ie24RGB);
        BitmapErosionrS(Z, 1.0f, 3);
        return Z;
    });
}

// Makes A3 and A0 and writes A1, A2, A3, A0 and the line image to projekt (HDR_<name>_<date>.TIF),
// each shown in the right view; A0 stays there. Returns the number of failed writes.
int ErgebnisseSchreiben(HDRZwischen& z, SerienStackLauf& lauf, const fs::path& projekt, int fak,
                        int fakMax, float structure) {
    const std::string datum = getaktDatumString();
    Protokoll_infolinks("Create and save HDR images");
    // Each file is written in the background while the next one is computed.
    HintergrundSchreiber schreiber({}, 5);
    int fehlgeschlagen = 0;
    const auto schreiben = [&](const std::string& prefix, const TIEBitmap& bild) {
        TIEBitmap kopie;
        kopie.Assign(bild);
        if (!schreiber.Schreiben(std::move(kopie), projekt / (prefix + datum + ".TIF")))
            ++fehlgeschlagen;
        lauf.rechts().Assign(bild);
        lauf.zeigen(Ansicht::Rechts);
        lauf.pumpen();
    };
    schreiben("HDR_A1_", z.A1);
    schreiben("HDR_A2_", z.A2.get());

    std::vector<float> rampe(256);
    std::vector<int> tabelle;
    setLinief(rampe, 0.0f, 0.0f, 1.0f, 1.0f);
    fFloatTofInt(rampe, tabelle, 10, 245);
    TIEBitmap A3, A0;
    A3.Assign(z.A1);
    BitmapErsetzeMitArrayS(A3, tabelle);
    z.fokus.BFAdd48U24A(z.M, A3, 0.9f, 1.0f);
    z.para.BitmapParFilterGaussFloS(A3, 3, 1.1f);
    schreiben("HDR_A3_", A3);

    A0.Assign(z.A1);
    BitmapsMitteln(A3, A0, structure, 1.0f);
    BitmapContrast3S(A0, 12, 2 * (fak - fakMax / 2));
    z.para.BitmapParFilterGaussFloS(A0, 3, 1.0f);
    schreiben("HDR_A0_", A0);

    schreiben("HDR_Line_", z.linie.get());
    if (!schreiber.Warten()) ++fehlgeschlagen;

    Warten(lauf, 1000);
    lauf.rechts().Assign(A0);
    lauf.zeigen(Ansicht::Rechts);
    lauf.pumpen();
    return fehlgeschlagen;
}

// The run's peak, n images.
uint64_t SpeicherBedarf(const ImageFileInfo& kopf, int n) {
    const int w = kopf.width, h = kopf.height;
    return SpeicherSumme({
        {"the series in 24 bits and each detail task's copy", Bilder(2 * n, w, h, ie24RGB)},
        {"each detail task's map and work image", Bilder(2 * n, w, h, ie48RGB)},
        {"the sum, the pair images, the mix, the detail sum and the results in 48 bits, and "
         "the copies of them its steps running side by side make",
         Bilder(14, w, h, ie48RGB)},
        {"the image being read and the next one's decode, as loaded",
         Bilder(2, w, h, kopf.pixelFormat)},
    });
}

bool HDR00Schritte(SerienStackLauf& lauf, const std::vector<std::string>& files,
                   const std::string& folder, int fak, int fakMax, float structure) {
    const int n = static_cast<int>(files.size());
    const fs::path serie = OrdnerOhneTrenner(folder);
    const fs::path projekt = serie / "brivel";
    const fs::path hdrOrdner = projekt / "HDRproject";
    if (!LaufOrdnerAnlegen({projekt, hdrOrdner})) return false;
    std::error_code ec;
    fs::remove(hdrOrdner / "log.rtf", ec);
    bool ergebnis = lauf.RunLogAnlegen(hdrOrdner);
    SerienStackLauf::Kopfzeilen(serie,
                                "HDR stacking; " + std::to_string(n) + " images will be processed");
    Protokoll_infolinks("Read and analyze images");

    HDRSerie s;
    const bool speicher = SerienStackLauf::SpeicherReicht(files, SpeicherBedarf);
    if (!speicher) ergebnis = false;
    bool abgebrochen = speicher && Einlesen(files, lauf, s, ergebnis);
    const int m = static_cast<int>(s.bilder.size());
    if (speicher && !abgebrochen && m < 2) {
        lauf.host().messageBox(BrivelHost::MessageKind::Information, "",
                               "A minimum of 2 images is necessary", true);
        ergebnis = false;
    }
    bool geschrieben = false;
    if (!abgebrochen && m >= 2) {
        NachHelligkeitOrdnen(s);
        HDRZwischen z;
        Vorbereiten(s, lauf, z);
        if (abbruch()) {
            abgebrochen = true;
        } else {
            const int fehlgeschlagen =
                ErgebnisseSchreiben(z, lauf, projekt, fak, fakMax, structure);
            if (fehlgeschlagen > 0) ergebnis = false;
            geschrieben = fehlgeschlagen < 5;
        }
    }

    s.bilder.clear();
    Protokoll("");
    infolinks("HDR stack done");
    Protokollfett("HDR stack done;  duration: " + std::to_string(lauf.millisekunden()) + " ms");
    Protokollfett(std::string(84, '-'));
    Protokoll("");
    if (!lauf.RunLogBeenden()) ergebnis = false;
    lauf.host().setSaveDialogRechtsFolder(projekt.string() + "/");
    return ergebnis && geschrieben && !abgebrochen;
}

}  // namespace

bool HDR00(const std::vector<std::string>& files, const std::string& folder, int fak, int fakMax,
           float structure, bool) {
    if (!AnzahlErlaubt(static_cast<int>(files.size()))) return false;
    SerienStackLauf lauf;
    return SerienStackLauf::MangelAbfangen(
        [&] { return HDR00Schritte(lauf, files, folder, fak, fakMax, structure); });
}
