/*
 * Per-sample integer means of a fixed number of images. Each public MittelnNN packs its inputs
 * into an array. Mittel detours through a temporary when the destination is also an input.
 * MittelIn allocates the destination, checks sizes and formats, and picks the sample type.
 * MittelZeilen then averages the rows in parallel. KorrigiereFalschesPixelFormat stands apart: it
 * maps other formats onto the two 8-bit working formats.
 */
#include "stacking/Mitteln.h"

#include <array>
#include <cstdint>
#include <utility>

#include "foundation/Konstanten.h"
#include "foundation/TThreadPool.h"

int KorrigiereFalschesPixelFormat(TIEBitmap* image) {
    switch (image->PixelFormat()) {
        case ie1g:
        case ie16g:
        case ie32f:
            image->SetPixelFormat(ie8g);
            break;
        case ie8p:
        case ieCMYK:
        case ieCIELab:
        case ie32RGB:
        case ie48RGB:
            image->SetPixelFormat(ie24RGB);
            break;
        default:
            break;
    }
    return 0;
}

namespace {

// Decides what MittelIn does with a later input whose format differs from the first one: return
// ERR_PIXELFORMATDIFFERENT, or convert that input in place.
enum class FormatFehler { Melden, Angleichen };

// S is the sample type: uint8_t for ie24RGB, uint16_t for ie48RGB. N is the input count, fixed at
// compile time, so the division below is by a constant.
template <class S, size_t N>
void MittelZeilen(const std::array<TIEBitmap*, N>& in, TIEBitmap& dst) {
    // n counts samples per row, three per pixel, since both accepted formats are RGB.
    const int n = dst.Width() * 3, h = dst.Height();
    TParallel::For(16, 0, h - 1, [&](int y) {
        std::array<const S*, N> rows{};
        for (size_t k = 0; k < N; ++k) rows[k] = in[k]->template Row<S>(y);
        S* out = dst.template Row<S>(y);
        for (int i = 0; i < n; ++i) {
            // A 32-bit sum cannot overflow here. At most 11 inputs of at most 65535 each give
            // 720885.
            uint32_t sum = 0;
            for (size_t k = 0; k < N; ++k) sum += rows[k][i];
            // The division truncates. With N = 3 and samples 10, 11 and 13 the sum is 34, and 34 /
            // 3 gives 11.
            out[i] = static_cast<S>(sum / N);  // a constant divisor: a shift for 4 and 8
        }
    });
}

template <size_t N>
int MittelIn(const std::array<TIEBitmap*, N>& in, TIEBitmap* dst, FormatFehler formatFehler) {
    TIEBitmap& first = *in[0];
    // On the alias path Mittel hands a temporary here, so this Allocate never replaces the pixels
    // of an input before they are read.
    dst->Allocate(first.Width(), first.Height(), first.PixelFormat());
    for (size_t k = 1; k < N; ++k)
        if (in[k]->Width() != first.Width()) return ERR_DIMENSIONENDIFFERENT;
    for (size_t k = 1; k < N; ++k)
        if (in[k]->Height() != first.Height()) return ERR_DIMENSIONENDIFFERENT;
    for (size_t k = 1; k < N; ++k) {
        if (in[k]->PixelFormat() == first.PixelFormat()) continue;
        if (formatFehler == FormatFehler::Melden) return ERR_PIXELFORMATDIFFERENT;
        in[k]->SetPixelFormat(first.PixelFormat());
    }
    // The sample type follows the first input, which is never converted. After the loop above,
    // every input shares its format.
    if (first.PixelFormat() == ie48RGB)
        MittelZeilen<uint16_t>(in, *dst);
    else if (first.PixelFormat() == ie24RGB)
        MittelZeilen<uint8_t>(in, *dst);
    else
        return ERR_PIXELFORMATFALSCH;
    return 0;
}

template <size_t N>
int Mittel(const std::array<TIEBitmap*, N>& in, TIEBitmap* dst, FormatFehler formatFehler) {
    bool alias = false;
    // Pointers are compared. If dst were any input, MittelIn's Allocate would reset that input
    // before the mean read it.
    for (TIEBitmap* p : in) alias = alias || p == dst;
    if (!alias) return MittelIn(in, dst, formatFehler);
    // A destination that is also an input is written only once the mean is complete.
    TIEBitmap temp;
    const int result = MittelIn(in, &temp, formatFehler);
    // On failure temp is simply dropped. dst keeps its old size and pixels, unlike the non-alias
    // path, which re-allocates dst first.
    if (result == 0) *dst = std::move(temp);
    return result;
}

}  // namespace

int Mitteln03(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* dst) {
    return Mittel<3>({a, b, c}, dst, FormatFehler::Melden);
}

int Mitteln04(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* dst) {
    return Mittel<4>({a, b, c, d}, dst, FormatFehler::Melden);
}

int Mitteln05(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* e,
              TIEBitmap* dst) {
    return Mittel<5>({a, b, c, d, e}, dst, FormatFehler::Melden);
}

int Mitteln06(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* e, TIEBitmap* f,
              TIEBitmap* dst) {
    return Mittel<6>({a, b, c, d, e, f}, dst, FormatFehler::Angleichen);
}

int Mitteln08(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* e, TIEBitmap* f,
              TIEBitmap* g, TIEBitmap* h, TIEBitmap* dst) {
    return Mittel<8>({a, b, c, d, e, f, g, h}, dst, FormatFehler::Melden);
}

int Mitteln11(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* e, TIEBitmap* f,
              TIEBitmap* g, TIEBitmap* h, TIEBitmap* i, TIEBitmap* j, TIEBitmap* k,
              TIEBitmap* dst) {
    return Mittel<11>({a, b, c, d, e, f, g, h, i, j, k}, dst, FormatFehler::Melden);
}
