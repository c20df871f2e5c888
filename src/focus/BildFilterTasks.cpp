/*
 * Timed task bodies: each Invoke runs one filter, block reduction or masked mean from Quelle into
 * Ziel inside Gemessen, which stamps Startzeit and Dauer in milliseconds. The box and Gauss
 * filters copy first and filter only above size 2. The block reductions share Reduzieren with
 * different factors and skipped margins. The masked means forward to the BildZweiMaske functions
 * and keep their return value in Ergebnis.
 */
#include "focus/BildFilterTasks.h"

#include <chrono>
#include <vector>

#include "focus/TparaBild.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterBox.h"
#include "imaging/filter/FilterSeparabel.h"
#include "imaging/twoimage/BildZweiMaske.h"

uint32_t TaskTickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Truncated to 32 bits; the unsigned subtraction in Gemessen still gives the right duration
    // across one wrap.
    return static_cast<uint32_t>(ms.count());
}

namespace {

// Runs the work between the two time stamps; an exception skips the second.
template <class Arbeit>
void Gemessen(uint32_t& startzeit, int& dauer, Arbeit&& arbeit) {
    startzeit = TaskTickCount();
    arbeit();
    dauer = static_cast<int>(TaskTickCount() - startzeit);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Filters

TTaskBildFilter::TTaskBildFilter() : ParaBild(std::make_unique<TparaBild>()) {}

TTaskBildFilter::~TTaskBildFilter() = default;

void TTaskBildFilter::Kastenmittel() {
    Ziel.Assign(Quelle);
    // Sizes up to 2 leave Ziel as a plain copy of Quelle.
    if (Filtergroesse <= 2) return;
    TIEBitmap zwischen;
    // Separable box mean: a horizontal pass into a temporary, then a vertical pass into Ziel.
    BitmapFilterMittelwertX(Quelle, zwischen, 0, 0, 0, 0, Filtergroesse);
    BitmapFilterMittelwertY(zwischen, Ziel, 0, 0, 0, 0, Filtergroesse);
}

void TTaskBitmapTest::Invoke() {
    Gemessen(Startzeit, Dauer, [this] { Kastenmittel(); });
}

void TTaskBitmapFilterMittelwert::Invoke() {
    Gemessen(Startzeit, Dauer, [this] { Kastenmittel(); });
}

void TTaskBitmapFilterGauss::Invoke() {
    Gemessen(Startzeit, Dauer, [this] {
        // Ziel starts as a copy, so a size of 2 or less still yields an image of the source's
        // size.
        Ziel.Assign(Quelle);
        if (Filtergroesse <= 2) return;
        std::vector<float> kern;
        // The second kernel parameter is fixed at 1.0 here, so only Filtergroesse varies the
        // kernel.
        getGauss1_float(kern, Filtergroesse, 1.0f);
        BitmapFilterXYLinFloat(Quelle, Ziel, 0, 0, 0, 0, kern);
    });
}

// ---------------------------------------------------------------------------------------------
// Block means

void TTaskBildReduktion::Reduzieren(int k, int ohneZeilen, int ohneSpalten) {
    // Integer division drops trailing rows and columns that do not fill a k x k block; e.g. k = 8
    // on a 100 x 100 source gives 12 x 12.
    const int w = Quelle.Width() / k, h = Quelle.Height() / k;
    Ziel.Allocate(w, h, Quelle.PixelFormat());  // zero samples
    // The last ohneZeilen rows and ohneSpalten columns stay zero; for the 1/64 call on 12 x 12
    // only rows 0 .. 4 and columns 0 .. 9 are computed.
    const int zeilen = h - ohneZeilen, spalten = w - ohneSpalten;
    if (zeilen <= 0 || spalten <= 0) return;
    DispatchIntFormat(Quelle.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        for (int y = 0; y < zeilen; ++y) {
            T* out = Ziel.Row<T>(y);
            for (int x = 0; x < spalten; ++x)
                for (int c = 0; c < C; ++c) {
                    // A 64-bit sum holds even 64 samples of 65535 without overflow.
                    int64_t summe = 0;
                    for (int j = 0; j < k; ++j) {
                        const T* s = Quelle.Row<T>(y * k + j) + x * k * C + c;
                        for (int i = 0; i < k; ++i) summe += s[i * C];
                    }
                    // Integer division truncates: a 2 x 2 block of 1, 2, 3, 4 sums to 10 and gives
                    // 2.
                    out[x * C + c] = static_cast<T>(summe / (k * k));
                }
        }
    });
}

void TTaskBitmap04tel::Invoke() {
    Gemessen(Startzeit, Dauer, [this] { Reduzieren(2, 0, 0); });
}

void TTaskBitmap16tel::Invoke() {
    Gemessen(Startzeit, Dauer, [this] { Reduzieren(4, 4, 4); });
}

void TTaskBitmap64tel::Invoke() {
    Gemessen(Startzeit, Dauer, [this] { Reduzieren(8, 7, 2); });
}

// ---------------------------------------------------------------------------------------------
// Masked means

void TTaskBitmapMittelnB00::Invoke() {
    Gemessen(Startzeit, Dauer,
             [this] { Ergebnis = BitmapsMittelnMaskeB00(Quelle, Ziel, MaskeQuelle, MaskeZiel); });
}

void TTaskBitmapMittelnB00_f1::Invoke() {
    Gemessen(Startzeit, Dauer, [this] {
        Ergebnis = BitmapsMittelnMaskeB00_f1(Quelle, Ziel, MaskeQuelle, MaskeZiel);
    });
}

void TTaskBitmapMittelnB00_f2::Invoke() {
    Gemessen(Startzeit, Dauer, [this] {
        Ergebnis = BitmapsMittelnMaskeB00_f2(Quelle, Ziel, MaskeQuelle, MaskeZiel);
    });
}

void TTaskBitmapMittelnB01::Invoke() {
    Gemessen(Startzeit, Dauer, [this] {
        Ergebnis = BitmapsMittelnMaskeB01(Quelle, Ziel, MaskeQuelle, MaskeZiel, Faktor);
    });
}

void TTaskBitmapMittelnB02::Invoke() {
    Gemessen(Startzeit, Dauer, [this] {
        Ergebnis = BitmapsMittelnMaskeB02(Quelle, Ziel, MaskeQuelle, MaskeZiel, Faktor);
    });
}

void TTaskBitmapMittelnB03::Invoke() {
    Gemessen(Startzeit, Dauer, [this] {
        Ergebnis = BitmapsMittelnMaskeB04(Quelle, Ziel, MaskeQuelle, MaskeZiel, Faktor);
    });
}

void TTaskBitmapMittelnB13::Invoke() {
    Gemessen(Startzeit, Dauer,
             [this] { Ergebnis = BitmapsMittelnMaskeB13(Quelle, Ziel, MaskeQuelle, MaskeZiel); });
}

void TTaskBitmapMittelnB14::Invoke() {
    Gemessen(Startzeit, Dauer,
             [this] { Ergebnis = BitmapsMittelnMaskeB14(Quelle, Ziel, MaskeQuelle, MaskeZiel); });
}
