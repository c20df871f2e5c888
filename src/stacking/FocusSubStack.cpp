#include "stacking/FocusSubStack.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <utility>

#include "focus/TTask.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "foundation/SpeicherMangel.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/io/BildDatei.h"
#include "stacking/HintergrundSchreiber.h"
#include "stacking/LaufOrdner.h"
#include "stacking/SerienStackLauf.h"
#include "stacking/SpeicherPosten.h"
#include "stacking/TTaskStackS2.h"

bool SubStackBereiche(int n, int S, int O, std::vector<SubStackBereich>& ranges) {
    ranges.clear();
    if (S - O <= 0) return false;
    int first = 0, last = std::min(S, n) - 1;
    if (last < 4) return true;
    do {
        if (n - last < S - 1 - O) last = n - 1;
        ranges.push_back({first, last});
        if (last >= n - 1) break;
        first += S - O;
        last += S - O;
        if (last >= n) last = n - 1;
    } while (last - first > 3);
    return true;
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wakes the GUI thread's poll as soon as a task's work has ended.
class Wecker {
public:
    void Melden() {
        {
            std::lock_guard<std::mutex> l(m_);
            ++stand_;
        }
        cv_.notify_all();
    }
    uint64_t Stand() {
        std::lock_guard<std::mutex> l(m_);
        return stand_;
    }
    // Returns when a report newer than gesehen arrived, or after hoechstens.
    void Warten(uint64_t& gesehen, std::chrono::milliseconds hoechstens) {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait_for(l, hoechstens, [&] { return stand_ != gesehen; });
        gesehen = stand_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    uint64_t stand_ = 0;
};

// An S2 stack task whose end, also an end by an exception, wakes the poll.
class MeldenderStack : public TTaskProc {
public:
    MeldenderStack(std::shared_ptr<TTaskStackS2> s, Wecker& wecker)
        : stack(std::move(s)), wecker_(wecker) {}
    const std::shared_ptr<TTaskStackS2> stack;
    std::atomic<bool> fertig{false};

    void Invoke() override {
        struct Ende {
            MeldenderStack& s;
            ~Ende() {
                s.fertig = true;
                s.wecker_.Melden();
            }
        } ende{*this};
        stack->Invoke();
    }

private:
    Wecker& wecker_;
};

// One of the run's three task objects and the platform task of its current run.
struct StackPlatz {
    std::shared_ptr<MeldenderStack> proc;
    std::shared_ptr<TTask> task;

    StackPlatz(const SubStackTaskFabrik& neu, Wecker& wecker)
        : proc(std::make_shared<MeldenderStack>(neu ? neu() : std::make_shared<TTaskStackS2>(),
                                                wecker)) {}
    TTaskStackS2& stack() { return *proc->stack; }
    void Starten(const std::vector<std::string>& files) {
        proc->fertig = false;
        stack().SetPars(files, gb_StackSchaerfe);
        task = TTask::Create(proc);
        try {
            task->Start();
        } catch (...) {
            task.reset();  // never started: nothing to wait for
            throw;
        }
    }
    bool Fertig() const { return !task || proc->fertig; }
    // After the poll: "" when the run completed, else the text of its exception. A task that
    // found no memory, or no thread, passes its exception on: it ends the whole run, as in the
    // other series stacks (SerienStackLauf::MangelAbfangen).
    std::string Ausgang() const {
        try {
            task->Wait();
            return "";
        } catch (const std::exception& e) {
            if (dynamic_cast<const std::bad_alloc*>(&e) || FadenStartFehler(e)) throw;
            return e.what()[0] ? e.what() : "unknown exception";
        } catch (...) {
            return "unknown exception";
        }
    }
};

// Waits until the task of every non-null place has ended, processing events at least every 50 ms.
void Abwarten(SerienStackLauf& lauf, Wecker& wecker,
              std::initializer_list<const StackPlatz*> plaetze) {
    uint64_t gesehen = wecker.Stand();
    const auto alleFertig = [&] {
        return std::all_of(plaetze.begin(), plaetze.end(),
                           [](const StackPlatz* p) { return !p || p->Fertig(); });
    };
    while (!alleFertig()) {
        wecker.Warten(gesehen, 50ms);
        lauf.pumpen();
    }
}

SaveOptions ZipTiff() {
    SaveOptions opt;
    opt.tiffCompression = TiffCompression::Zip;
    return opt;
}

std::string Nummer3(int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", k);
    return buf;
}

// The run's peak. The main task and one sub-stack task per range of the current pair (two
// once the series has more than one range) are queued from this thread, which only polls and
// takes none of them: as many of them run at once as oneTBB has workers, the others wait or
// have ended. Per task (TTaskStackS2.cpp) in the working depth: a running one peaks at its end,
// where its results are made while its planes, band sums, last image and band tasks still
// live; one waiting or ended holds its six results (a waiting sub-stack task the last run's,
// its result at the writer) until they are taken. The read-ahead of a running task's loop is
// counted beside its end as well, though it has ended there: measured runs took up to about
// an image (8 bits) or two (16 bits) more than the other buffers listed here, which that
// covers; where exactly was not pinned down (the allocators' and decoders' leftovers).
uint64_t SpeicherBedarf(const ImageFileInfo& kopf, int n) {
    const int w = kopf.width, h = kopf.height, w2 = (w + 1) / 2, h2 = (h + 1) / 2;
    const TIEPixelFormat tiefe = kopf.pixelFormat == ie48RGB ? ie48RGB : ie24RGB;
    std::vector<SubStackBereich> bereiche;
    SubStackBereiche(n, gb_FocusSubStackSize, gb_FocusSubStackOverlap, bereiche);
    const int m = static_cast<int>(bereiche.size());
    const int tasks = 1 + std::min(m, 2);
    const int laufend = std::min(tasks, TParallel::ArbeiterZahl());
    const uint64_t laeuft = SpeicherSumme({
        {"the red, green, blue and weight sums", Bilder(4, w, h, ie32f)},
        {"the two band sums and the detail sum", Bilder(3, w, h, ie48RGB)},
        {"the last image, band 0's blur of it, the mean and the result", Bilder(4, w, h, tiefe)},
        {"the weights' gamma-mapped copy of a 16-bit image, with its 2-pixel border",
         tiefe == ie48RGB ? Bilder(1, w + 4, h + 4, tiefe) : 0},
        {"band 1's halved blur and the blur of that", Bilder(2, w2, h2, tiefe)},
        {"band 1's detail map", Bilder(1, w2, h2, ie48RGB)},
        {"the loop's read-ahead: the next image as loaded, and its file read whole (no larger "
         "than its pixels)",
         Bilder(2, w, h, kopf.pixelFormat)},
    });
    const uint64_t haelt = SpeicherSumme({
        {"the mean and the result", Bilder(2, w, h, tiefe)},
        {"the weight sums", Bilder(1, w, h, ie32f)},
        {"the two band sums and the detail sum", Bilder(3, w, h, ie48RGB)},
    });
    // The writer compresses a batch of four strips of about 256 KB per core at once, each
    // thread into a strip of its own.
    const uint64_t streifen = uint64_t{256} << 10;
    return SpeicherSumme({
        {"the running tasks", static_cast<uint64_t>(laufend) * laeuft},
        {"the tasks waiting or ended", static_cast<uint64_t>(tasks - laufend) * haelt},
        {"the last pair's second sub-stack, still written while the next pair runs",
         m >= 3 ? Bilder(1, w, h, tiefe) : 0},
        {"the writer's compressed strips and each thread's raw strip",
         (4 * static_cast<uint64_t>(CoreCount()) +
          static_cast<uint64_t>(TParallel::ArbeiterZahl()) + 1) *
             streifen},
        {"the left view's first image of a range, and the next one's decoded beside it, as loaded",
         Bilder(2, w, h, kopf.pixelFormat)},
    });
}

// The ordered steps of one run and the state they share.
class SubStackLauf {
public:
    SubStackLauf(const std::vector<std::string>& files, const std::string& folder,
                 const SubStackTaskFabrik& neu)
        : neu_(neu),
          files_(files),
          n_(static_cast<int>(files.size())),
          projekt_(fs::path(OrdnerOhneTrenner(folder)) / "brivel"),
          arbeit_(projekt_ / ORDNER_WORKINGFILESS),
          substacks_(projekt_ / "Substacks") {}

    bool Ausfuehren() {
        Protokoll("Memory status: " + getProcessMemString());
        gflag_retusche = false;
        if (!LaufOrdnerAnlegen({projekt_, arbeit_, substacks_})) return false;
        if (!lauf_.RunLogAnlegen(arbeit_)) {
            RichEd0Dokument().Clear();
            ok_ = false;
        }
        if (!SerienStackLauf::SpeicherReicht(files_, SpeicherBedarf)) {
            ok_ = false;
            Schliessen();
            return false;
        }
        try {
            if (!SerienStackLauf::MangelAbfangen([this] {
                    Stapeln();
                    return true;
                }))
                ok_ = false;
        } catch (...) {
            Schliessen();
            throw;
        }
        Schliessen();
        return ok_;
    }

private:
    void Stapeln() {
        std::vector<SubStackBereich> bereiche;
        SubStackBereiche(n_, gb_FocusSubStackSize, gb_FocusSubStackOverlap, bereiche);
        const int m = static_cast<int>(bereiche.size());
        if (m == 0)
            Protokollfett(
                "No sub-stack written: a sub-stack needs at least 5 images, the first "
                "range holds " +
                std::to_string(std::max(0, std::min(gb_FocusSubStackSize, n_))) + " (" +
                std::to_string(n_) + " images, size " + std::to_string(gb_FocusSubStackSize) + ")");

        StackPlatz haupt(neu_, wecker_), a(neu_, wecker_), b(neu_, wecker_);
        try {
            haupt.Starten(files_);
            BereicheStapeln(bereiche, haupt, a, b);
        } catch (...) {
            // A run that ends early (no memory, no thread) leaves no task running on its
            // objects; the windows stay alive meanwhile.
            Abwarten(lauf_, wecker_, {&haupt, &a, &b});
            throw;
        }
    }

    void BereicheStapeln(const std::vector<SubStackBereich>& bereiche, StackPlatz& haupt,
                         StackPlatz& a, StackPlatz& b) {
        const int m = static_cast<int>(bereiche.size());
        for (int k = 0; k < m; k += 2) {
            ErstesBildZeigen(files_[static_cast<size_t>(bereiche[k].first)]);
            Protokoll_infolinks("SubStack " + std::to_string(k + 1) + " of " + std::to_string(m) +
                                " working");
            lauf_.pumpen();
            a.Starten(Liste(bereiche[k]));
            const bool mitB = k + 1 < m;
            if (mitB) b.Starten(Liste(bereiche[k + 1]));
            Abwarten(lauf_, wecker_, {&a, mitB ? &b : nullptr});
            // A file that found no memory in either task ends the run before either is saved.
            AusfaelleMelden(a);
            if (mitB) AusfaelleMelden(b);
            BereichSichern(a, k);
            if (mitB) BereichSichern(b, k + 1);
        }
        if (!schreiber_.Warten()) ok_ = false;
        Protokoll_infolinks("SubStacks completed; waiting for main task");
        lauf_.pumpen();
        Abwarten(lauf_, wecker_, {&haupt});
        AusfaelleMelden(haupt);
        Protokoll_infolinks("Main task completed; saving images");
        lauf_.pumpen();
        HauptSichern(haupt);
    }

    std::vector<std::string> Liste(const SubStackBereich& r) const {
        return {files_.begin() + r.first, files_.begin() + r.last + 1};
    }

    void ErstesBildZeigen(const std::string& datei) {
        std::string fehler;
        if (!LoadImageFile(datei, lauf_.links(), fehler)) return;  // the task skips it too
        lauf_.zeigen(BrivelHost::Ansicht::Links);
    }

    // The files the finished task in p could not stack as read, each logged once per run as
    // the other series stacks log them (SerienStackLauf::LadefehlerMelden); any of them fails
    // the run, and one that found no memory ends it (thrown). A task that found no memory or
    // no thread itself ends it too (thrown).
    void AusfaelleMelden(const StackPlatz& p) {
        p.Ausgang();
        for (const TTaskStackS2::Ausfall& a : p.proc->stack->ausfaelle) {
            ok_ = false;
            if (gemeldet_.insert(a.datei).second)
                SerienStackLauf::LadefehlerMelden(a.datei, a.grund, a.groesse);
        }
    }

    // Whether the finished task in p, its files reported (AusfaelleMelden), may be written;
    // logs why not.
    bool Gelungen(const StackPlatz& p, const std::string& was) {
        const std::string fehler = p.Ausgang();
        if (!fehler.empty()) {
            Protokollfettrot(was + " failed: " + fehler);
            ok_ = false;
            return false;
        }
        const TTaskStackS2& s = *p.proc->stack;
        if (s.stacked == 0 || s.result.IsEmpty()) {
            Protokollfettrot(was + ": no image could be stacked; nothing written");
            ok_ = false;
            return false;
        }
        return true;
    }

    void BereichSichern(StackPlatz& p, int k) {
        if (!Gelungen(p, "SubStack " + std::to_string(k + 1))) return;
        const fs::path datei = substacks_ / ("substack" + Nummer3(k) + ".tif");
        if (!schreiber_.Schreiben(std::move(p.stack().result), datei)) ok_ = false;
    }

    void Sichern(TIEBitmap bild, const fs::path& datei) {
        if (!schreiber_.Schreiben(std::move(bild), datei)) ok_ = false;
    }

    void HauptSichern(StackPlatz& haupt) {
        if (!Gelungen(haupt, "Main task")) return;
        TTaskStackS2& s = haupt.stack();
        std::string name = "Simple2";
        if (gflag_DateTimeFiles) name += "_" + getaktDatumString();
        Sichern(std::move(s.result), projekt_ / (name + ".TIF"));
        if (s.base.PixelFormat() != ie48RGB) s.base.SetPixelFormat(ie48RGB);
        Sichern(std::move(s.base), arbeit_ / (PYR_MAPMITTEL148S2S + ".tif"));
        Sichern(std::move(s.weightPlane), arbeit_ / (PYR_NNXWS2S + ".tif"));
        Sichern(std::move(s.detailSum), arbeit_ / (PYR_SUDIFFSS2S + ".tif"));
        Sichern(std::move(s.band0), arbeit_ / (PYR_SUDIFF0S2S + ".tif"));
        Sichern(std::move(s.band1), arbeit_ / (PYR_SUDIFF1S2S + ".tif"));
    }

    void Schliessen() {
        // A write still running (an exception left the loop) ends before the log closes.
        if (!schreiber_.Warten()) ok_ = false;
        const long long ms = lauf_.millisekunden();
        infolinks("substack done");
        Protokollfett("substack done;  Duration: " + GleitText(ms / 1000.0) +
                      " s;  Duration per image: " + std::to_string(ms / n_) + " ms");
        Protokoll("Memory status: " + getProcessMemString());
        Protokollfett(std::string(84, '-'));
        Protokoll("");
        Protokoll("");
        lauf_.host().setProgress(0);
        if (!lauf_.RunLogBeenden()) ok_ = false;
    }

    const SubStackTaskFabrik& neu_;
    const std::vector<std::string>& files_;
    const int n_;
    const fs::path projekt_, arbeit_, substacks_;
    SerienStackLauf lauf_;
    Wecker wecker_;
    HintergrundSchreiber schreiber_{ZipTiff()};
    std::set<std::string> gemeldet_;
    bool ok_ = true;
};

}  // namespace

bool FocusSubStack(const std::vector<std::string>& files, const std::string& folder) {
    return FocusSubStack(files, folder, nullptr);
}

bool FocusSubStack(const std::vector<std::string>& files, const std::string& folder,
                   const SubStackTaskFabrik& neu) {
    if (files.size() < 2) {
        Protokollfettrot("Not enough files selected");
        return false;
    }
    const int S = gb_FocusSubStackSize, O = gb_FocusSubStackOverlap;
    if (S - O <= 0) {
        const std::string text = "Sub-stacks: the overlap (" + std::to_string(O) +
                                 ") must be smaller than the size (" + std::to_string(S) + ")";
        Protokollfettrot(text);
        BrivelHost* host = getBrivelHost();
        if (host && !flagb_commander)
            host->messageBox(BrivelHost::MessageKind::Error, "Brivel", text, true);
        return false;
    }
    SubStackLauf lauf(files, folder, neu);
    return lauf.Ausfuehren();
}
