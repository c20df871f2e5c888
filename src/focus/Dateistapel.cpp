// Running stacks of a file list.
#include "focus/Dateistapel.h"

#include "focus/Akkumulationsebenen.h"
#include "focus/Schaerfemasken.h"
#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/PunktBasis.h"
#include "imaging/view/BildAnsicht.h"

namespace {

// Mitteln accumulates with BFAddto32f and Gewichten with the sharpness weights of
// BFGewichte33to32f. Zaehlen adds plain sums and keeps the weight plane equal to the number of
// files accumulated so far.
enum class Art { Mitteln, Gewichten, Zaehlen };

// out is always the image written. A non-null ansicht means out is rewritten and redrawn after
// every file; a non-null zeigen shows each file as it is read.
struct Ziel {
    TIEBitmap& out;
    BildAnsicht* ansicht = nullptr;  // out belongs to it; rewritten after every file
    BildAnsicht* zeigen = nullptr;   // shows every file as read
};

void Neuzeichnen(BildAnsicht& view) {
    view.Update();
    if (BrivelHost* host = getBrivelHost()) host->repaintAnsicht(view);
    HostProcessMessages();
}

bool Farbig(TIEPixelFormat f) { return f == ie48RGB || f == ie24RGB; }

int Stapeln(const std::vector<std::string>& files, Art art, Ziel ziel, bool ersteZeigen) {
    // Fewer than two files return 0 before anything is read or written.
    if (files.size() < 2) return 0;
    TIEBitmap bild;
    std::string fehler;
    // The first file is read here only to fix the size and pixel format. If it cannot be read, the
    // function returns before any target is touched.
    if (!LoadImageFile(files[0], bild, fehler)) return ERR_DIMENSIONENDIFFERENT;
    const int W = bild.Width(), H = bild.Height();
    const TIEPixelFormat format = bild.PixelFormat();

    // Four float planes at the first file's size: the channel sums R, G, B and the weight N.
    TIEBitmap R(W, H, ie32f), G, B, N;
    G.Assign(R);
    B.Assign(R);
    N.Assign(R);
    if (ersteZeigen) {
        ziel.out.Assign(bild);
        if (ziel.zeigen) ziel.zeigen->IEBitmap().Assign(bild);
    } else {
        ziel.out.Allocate(W, H, format);
    }

    int ergebnis = 0, gezaehlt = 0;
    // The loop starts again at files[0], so the first file is accumulated like every other one.
    for (const std::string& file : files) {
        // A file whose header gives another size is not decoded.
        bool andereGroesse = false;
        const bool gelesen = LoadImageFileSized(file, W, H, bild, fehler, andereGroesse) &&
                             bild.PixelFormat() == format;
        // A failed file only marks the result; the loop goes on with the next file, and the error
        // stays set even if later files succeed.
        if (!gelesen) ergebnis = ERR_DIMENSIONENDIFFERENT;
        if (gelesen && ziel.zeigen) {
            ziel.zeigen->IEBitmap().Assign(bild);
            Neuzeichnen(*ziel.zeigen);
        }
        // Only ie48RGB and ie24RGB stacks are accumulated. A file of another format is read and
        // shown, but it adds nothing and leaves gezaehlt unchanged.
        if (gelesen && Farbig(format)) {
            ++gezaehlt;
            if (art == Art::Gewichten)
                BFGewichte33to32f(bild, R, G, B, N);
            else if (art == Art::Mitteln)
                BFAddto32f(bild, R, G, B, N);
            else {
                BFAddto32feinfach(bild, R, G, B);
                // N is refilled with the running count, so the later division by N is a plain
                // mean. For example, after three files every weight is 3.0.
                punkt::FillSamples<FormatTag<ie32f>>(N, static_cast<float>(gezaehlt));
            }
        }
        if (ziel.ansicht) {
            // Until one file has been counted the planes hold no sums, so out is left as it is
            // rather than rebuilt from them.
            if (gezaehlt > 0) BFGetBitmapfromGewicht(ziel.out, R, G, B, N);
            Neuzeichnen(*ziel.ansicht);
        } else {
            // The bitmap forms still process messages after every file so the GUI keeps
            // responding.
            HostProcessMessages();
        }
    }
    // The bitmap forms write out once, and only if at least one file was counted.
    if (!ziel.ansicht && gezaehlt > 0) BFGetBitmapfromGewicht(ziel.out, R, G, B, N);
    return ergebnis;
}

}  // namespace

int BSMitteln00(const std::vector<std::string>& files, TIEBitmap& out) {
    return Stapeln(files, Art::Mitteln, {out}, false);
}
int BSMitteln00(const std::vector<std::string>& files, BildAnsicht& view) {
    return Stapeln(files, Art::Mitteln, {view.IEBitmap(), &view}, false);
}
int BSMitteln00(const std::vector<std::string>& files, BildAnsicht& viewIn, BildAnsicht& viewOut) {
    return Stapeln(files, Art::Mitteln, {viewOut.IEBitmap(), &viewOut, &viewIn}, false);
}
int BSGewichten00(const std::vector<std::string>& files, TIEBitmap& out) {
    return Stapeln(files, Art::Gewichten, {out}, false);
}
int BSGewichten00(const std::vector<std::string>& files, BildAnsicht& view) {
    return Stapeln(files, Art::Gewichten, {view.IEBitmap(), &view}, false);
}
int BSGewichten00(const std::vector<std::string>& files, BildAnsicht& viewIn,
                  BildAnsicht& viewOut) {
    return Stapeln(files, Art::Gewichten, {viewOut.IEBitmap(), &viewOut, &viewIn}, true);
}
int BSMitteln30(const std::vector<std::string>& files, BildAnsicht& view) {
    return Stapeln(files, Art::Zaehlen, {view.IEBitmap(), &view}, false);
}
