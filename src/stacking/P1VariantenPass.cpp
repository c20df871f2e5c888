/*
 * Builds the eight result variants of a stack run. P1VariantenBilden takes over the inputs and
 * checks them with Gleichartig. If they are all ie48RGB of one size, one row-parallel pass
 * computes every variant, and the inputs that only this pass holds become the images of the first
 * variants. Otherwise MitTasks runs one TTaskBFErgebnisM per variant and only reads the inputs. In
 * the row pass, each row of an input is overwritten only after all eight variants have read that
 * row.
 */
#include "stacking/P1VariantenPass.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "focus/TTask.h"
#include "foundation/MitAvx2.h"
#include "foundation/TThreadPool.h"
#include "stacking/TTaskBFErgebnisM.h"

namespace {

using BildRef = std::shared_ptr<TIEBitmap>;

// A null map passes. The mean must be non-empty, and the reduced mean and every present map must
// match the mean's format and size.
bool Gleichartig(const P1VariantenEingaben& e) {
    const TIEBitmap* m = e.mittel.get();
    if (!m || m->IsEmpty() || m->PixelFormat() != ie48RGB) return false;
    auto passt = [&](const BildRef& b) {
        return b->PixelFormat() == ie48RGB && b->Width() == m->Width() &&
               b->Height() == m->Height();
    };
    if (!e.reduziert || !passt(e.reduziert)) return false;
    for (const BildRef& k : e.karten)
        if (k && !passt(k)) return false;
    return true;
}

// Each variant by its own task, the inputs only read.
std::array<BildRef, 8> MitTasks(const std::array<P1Variante, 8>& v, const P1VariantenEingaben& e) {
    // The task objects are kept so that their results can be taken after WaitForAll.
    std::array<std::shared_ptr<TTaskBFErgebnisM>, 8> procs;
    std::vector<std::shared_ptr<TTask>> tasks;
    for (size_t i = 0; i < 8; ++i) {
        const auto& f = v[i].faktoren;
        const auto& k = e.karten;
        procs[i] = std::make_shared<TTaskBFErgebnisM>(
            v[i].basis == P1Basis::Reduziert ? e.reduziert : e.mittel, k[0], f[0], k[1], f[1],
            k[2], f[2], k[3], f[3], k[4], f[4]);
        tasks.push_back(TTask::Create(procs[i]));
    }
    for (auto& t : tasks) t->Start();
    TTask::WaitForAll(tasks);
    std::array<BildRef, 8> em;
    for (size_t i = 0; i < 8; ++i) em[i] = std::make_shared<TIEBitmap>(std::move(procs[i]->Ergebnis()));
    return em;
}

}  // namespace

std::array<BildRef, 8> P1VariantenBilden(const std::array<P1Variante, 8>& v,
                                        P1VariantenEingaben&& ein) {
    P1VariantenEingaben e = std::move(ein);
    // Clearing ein leaves the caller's struct holding none of the inputs, as the header promises.
    ein = {};
    if (!Gleichartig(e)) return MitTasks(v, e);

    const int w = e.mittel->Width(), h = e.mittel->Height(), n = 3 * w;
    // The inputs this pass alone holds become variants; the rest get new images.
    std::vector<BildRef> frei;
    for (BildRef* b : {&e.mittel, &e.reduziert, &e.karten[0], &e.karten[1], &e.karten[2],
                       &e.karten[3], &e.karten[4]}) {
        bool doppelt = false;
        for (const BildRef& f : frei) doppelt = doppelt || f == *b;
        // A count of 1 means only e holds the image. An image given in two slots is taken at most
        // once.
        if (*b && !doppelt && b->use_count() == 1 && !IstVerliehen(**b)) frei.push_back(*b);
    }
    // The last holder elsewhere let go after its last read of the pixels.
    std::atomic_thread_fence(std::memory_order_acquire);
    std::array<BildRef, 8> em;
    std::array<bool, 8> ueberEingabe{};
    for (size_t i = 0; i < 8; ++i) {
        // frei has at most seven entries, so variant 7 always gets a new image. With mittel and
        // two maps free, variants 0 to 2 reuse them and variants 3 to 7 are new.
        ueberEingabe[i] = i < frei.size();
        em[i] = ueberEingabe[i] ? frei[i] : std::make_shared<TIEBitmap>(w, h, ie48RGB);
        // An empty image after construction is taken as a failed allocation.
        if (em[i]->IsEmpty()) throw std::bad_alloc();
    }
    frei.clear();

    TParallel::For(16, 0, h - 1, [&](int y) {
        // Rows of variants that overwrite an input wait here until every variant has read it.
        thread_local std::vector<uint16_t> zwischen;
        // Holds eight rows of n = 3 * w samples (w = 1000 gives 24000). It only grows and is
        // reused for every row this thread handles.
        if (zwischen.size() < 8 * static_cast<size_t>(n)) zwischen.resize(8 * static_cast<size_t>(n));
        // All pointers to row y are taken before anything is written to row y.
        const uint16_t* basen[2] = {e.mittel->Row<uint16_t>(y), e.reduziert->Row<uint16_t>(y)};
        std::array<const uint16_t*, 5> karten{};
        for (size_t k = 0; k < 5; ++k)
            if (e.karten[k]) karten[k] = e.karten[k]->Row<uint16_t>(y);
        MitAvx2([&] {
            for (size_t i = 0; i < 8; ++i) {
                // Variants that reuse an input go to the buffer; the others write straight into
                // their new image, which no variant reads.
                uint16_t* out = ueberEingabe[i] ? zwischen.data() + i * static_cast<size_t>(n)
                                                : em[i]->Row<uint16_t>(y);
                P1VarianteZeile(basen[v[i].basis == P1Basis::Reduziert ? 1 : 0], karten,
                                v[i].faktoren, out, n);
            }
        });
        // By now all eight variants have read row y, so copying over the input rows is safe.
        for (size_t i = 0; i < 8; ++i)
            if (ueberEingabe[i])
                std::memcpy(em[i]->Row<uint16_t>(y), zwischen.data() + i * static_cast<size_t>(n),
                            static_cast<size_t>(n) * sizeof(uint16_t));
    });
    return em;
}
