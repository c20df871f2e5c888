/*
 * Runs a complete S2 stack over files. Each file is read ahead while the previous one is stacked.
 * Per image, two reused band tasks add to the accumulators b0 and b1 on the pool, and this thread
 * adds sharpness weights into four float planes. At the end the sums become base, detailSum and
 * result. Invoke clears files, so SetPars must be called before every run.
 */
#include "stacking/TTaskStackS2.h"

#include <memory>
#include <utility>

#include "focus/TFokusparaBild.h"
#include "focus/TTaskBFgetAndAddLaplace.h"
#include "imaging/bitmap/BildFormat.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/Vorausladen.h"
#include "imaging/point/Punktoperationen.h"
#include "stacking/S2Komposition.h"

void TTaskStackS2::SetPars(const std::vector<std::string>& files_, int sharpness_) {
    files = files_;
    sharpness = sharpness_;
}

void TTaskStackS2::Leeren() {
    for (TIEBitmap* b : {&base, &result, &weightPlane, &detailSum, &band0, &band1}) b->Clear();
    stacked = 0;
    ausfaelle.clear();
}

void TTaskStackS2::Invoke() {
    // Clearing first means that a short or failed run never leaves the results of an earlier run
    // behind.
    Leeren();
    const int n = static_cast<int>(files.size());
    if (n < 2) {
        files.clear();
        return;
    }
    TIEBitmap erstes;
    std::string fehler;
    if (!LoadImageFile(files[0], erstes, fehler)) {
        ausfaelle.push_back({files[0], fehler, false});
        files.clear();
        return;
    }
    SetPixelFormat_24_48(erstes);
    const TIEPixelFormat tiefe = erstes.PixelFormat();
    const int W = erstes.Width(), H = erstes.Height();

    TFokusparaBild fp;
    // Four zeroed float planes hold the R, G and B sums and the weight sum, accumulated over all
    // images.
    TIEBitmap planeR(W, H, ie32f), planeG, planeB, planeW;
    planeR.Fill(0.0);
    for (TIEBitmap* p : {&planeG, &planeB, &planeW}) p->Assign(planeR);
    TIEBitmap b0(W, H, ie48RGB), b1;
    // Both band accumulators start at 0x7FFF, the neutral level of the offset 16-bit detail
    // encoding.
    BitmapFill48RGB(b0, 0x7FFF, 0x7FFF, 0x7FFF);
    b1.Assign(b0);
    auto band0Task = std::make_shared<TTaskBFgetAndAddLaplace3>();
    auto band1Task = std::make_shared<TTaskBFgetAndAddLaplace3>();

    // The first file is already decoded: the read-ahead hands it over instead of reading it
    // again.
    Vorausladen voraus;
    voraus.Bereit(std::move(erstes), files[0]);
    TIEBitmap bild;
    int gestapelt = 0;
    // The loop index runs one ahead: pass i stacks files[i-1] and starts reading files[i]. Example
    // with n = 3: pass 1 takes the handed-over file 0 and starts file 1; pass 3 takes file 2 and
    // starts nothing.
    for (int i = 1; i <= n; ++i) {
        Vorausladen::Ergebnis geladen = voraus.Warten();
        if (i < n) voraus.Start(files[static_cast<size_t>(i)]);
        if (!geladen.ok) {
            ausfaelle.push_back({files[static_cast<size_t>(i - 1)], geladen.fehler, false});
            continue;
        }
        bild = std::move(geladen.bild);
        if (bild.PixelFormat() != tiefe) bild.SetPixelFormat(tiefe);
        if (bild.Width() != W || bild.Height() != H) {
            ausfaelle.push_back({files[static_cast<size_t>(i - 1)], "", true});
            bild.SetSize(W, H);
        }

        // The same two task objects are reused for every image; ParsSetzen gives them the current
        // image and the running accumulator.
        band0Task->ParsSetzen(bild, b0, 0, 0.5f, 0.009f);
        band1Task->ParsSetzen(bild, b1, 1, 0.5f, 0.002f);
        const std::vector<std::shared_ptr<TTask>> tasks{TTask::Create(band0Task),
                                                        TTask::Create(band1Task)};
        for (const auto& t : tasks) t->Start();
        fp.BFGewichte55to32fa(bild, planeR, planeG, planeB, planeW, 1.0f, -1);
        // The swap and the next load wait for both tasks, so neither the accumulators nor bild
        // change while a task still uses them.
        TTask::WaitForAll(tasks);
        // Swapping takes each task's accumulated sum as the new b0 or b1 without copying a whole
        // image.
        std::swap(b0, band0Task->accumulator);
        std::swap(b1, band1Task->accumulator);
        ++gestapelt;
    }
    files.clear();
    if (gestapelt == 0) return;

    base.Allocate(W, H, tiefe);
    fp.BFGetBitmapfromGewicht(base, planeR, planeG, planeB, planeW);
    result.Assign(base);
    detailSum.Assign(b0);
    // detailSum starts as a copy of b0 and receives b1, giving band0 + band1.
    fp.BFAdd48U(b1, detailSum);
    const S2Faktor f = S2FaktorBerechnen(result, detailSum);
    S2BaenderAuftragen(fp, b0, b1, result, S2Gewicht(f.factor, static_cast<float>(sharpness)));
    weightPlane = std::move(planeW);
    band0 = std::move(b0);
    band1 = std::move(b1);
    stacked = gestapelt;
}
