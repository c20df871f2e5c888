#pragma once
// Filter tasks: each wraps one image operation of the library as a unit of work for a TTask.
//
// A creator fills the members (the task owns its bitmaps), wraps the task in a TTask, starts
// it, waits (or polls TTask::Status), then reads Ziel, MaskeZiel, Ergebnis and Dauer. Each
// task works only on its own members, so any number of them can run at once; nobody may
// touch a task's members while it runs.
//
// Every Invoke sets Startzeit to TaskTickCount() first and Dauer to the elapsed milliseconds
// (an unsigned difference, so a wrap of the counter is harmless) last. Invoke catches
// nothing: an exception of the library call leaves it, and Dauer is then not set.
#include <cstdint>
#include <memory>

#include "focus/TTask.h"
#include "imaging/bitmap/TIEBitmap.h"

class TparaBild;

// Milliseconds of a steady clock, wrapping at 2^32.
uint32_t TaskTickCount();

// Box mean and Gaussian blur of length Filtergroesse over the whole of Quelle into Ziel;
// Filtergroesse <= 2 gives an exact copy.
class TTaskBildFilter : public TTaskProc {
public:
    TTaskBildFilter();
    ~TTaskBildFilter() override;

    uint32_t Startzeit = 0;
    int Filtergroesse = 0;
    TIEBitmap Quelle;
    std::unique_ptr<TparaBild> ParaBild;  // owned; the serial library does the work
    int Dauer = 0;
    TIEBitmap Ziel;

protected:
    // BitmapFilterMittelwertX, then BitmapFilterMittelwertY.
    void Kastenmittel();
};

class TTaskBitmapTest : public TTaskBildFilter {
public:
    void Invoke() override;  // the box mean
};

class TTaskBitmapFilterMittelwert : public TTaskBildFilter {
public:
    void Invoke() override;
};

// getGauss1_float(kernel, Filtergroesse, 1.0), then BitmapFilterXYLinFloat.
class TTaskBitmapFilterGauss : public TTaskBildFilter {
public:
    void Invoke() override;
};

// Block means of ie48RGB, ie24RGB, ie16g and ie8g: Ziel is (W / k) x (H / k) in Quelle's
// format, each computed sample the k x k block sum / k^2 per channel (the last partial
// blocks are not read). Samples not computed are 0, and so is every sample of another format.
class TTaskBildReduktion : public TTaskProc {
public:
    uint32_t Startzeit = 0;
    TIEBitmap Quelle;
    int Dauer = 0;
    TIEBitmap Ziel;

protected:
    // Computes all but the last ohneZeilen rows and ohneSpalten columns of the output.
    void Reduzieren(int k, int ohneZeilen, int ohneSpalten);
};

// k = 2, every sample computed.
class TTaskBitmap04tel : public TTaskBildReduktion {
public:
    void Invoke() override;
};

// k = 4; the last four output rows and columns are not computed.
class TTaskBitmap16tel : public TTaskBildReduktion {
public:
    void Invoke() override;
};

// k = 8; the last seven output rows and the last two columns are not computed.
class TTaskBitmap64tel : public TTaskBildReduktion {
public:
    void Invoke() override;
};

// Running mask-weighted means (imaging/twoimage/BildZweiMaske.h): Ergebnis = the library
// call on (Quelle, Ziel, MaskeQuelle, MaskeZiel[, Faktor]), 0 or its error code.
class TTaskBildMittelnMaske : public TTaskProc {
public:
    uint32_t Startzeit = 0;
    TIEBitmap Quelle;
    TIEBitmap MaskeQuelle;
    int Ergebnis = 0;
    int Dauer = 0;
    TIEBitmap Ziel;
    TIEBitmap MaskeZiel;
};

class TTaskBildMittelnMaskeFaktor : public TTaskBildMittelnMaske {
public:
    float Faktor = 0.0f;
};

class TTaskBitmapMittelnB00 : public TTaskBildMittelnMaske {
public:
    void Invoke() override;  // BitmapsMittelnMaskeB00
};

class TTaskBitmapMittelnB00_f1 : public TTaskBildMittelnMaske {
public:
    void Invoke() override;  // BitmapsMittelnMaskeB00_f1
};

class TTaskBitmapMittelnB00_f2 : public TTaskBildMittelnMaske {
public:
    void Invoke() override;  // BitmapsMittelnMaskeB00_f2
};

class TTaskBitmapMittelnB01 : public TTaskBildMittelnMaskeFaktor {
public:
    void Invoke() override;  // BitmapsMittelnMaskeB01
};

class TTaskBitmapMittelnB02 : public TTaskBildMittelnMaskeFaktor {
public:
    void Invoke() override;  // BitmapsMittelnMaskeB02
};

class TTaskBitmapMittelnB03 : public TTaskBildMittelnMaskeFaktor {
public:
    void Invoke() override;  // BitmapsMittelnMaskeB04, the variant with the factor
};

class TTaskBitmapMittelnB13 : public TTaskBildMittelnMaske {
public:
    void Invoke() override;  // BitmapsMittelnMaskeB13
};

class TTaskBitmapMittelnB14 : public TTaskBildMittelnMaske {
public:
    void Invoke() override;  // BitmapsMittelnMaskeB14
};
