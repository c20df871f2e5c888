/*
 * Estimates how much memory the process may still use, as the least of three values: free RAM plus
 * swap, room under RLIMIT_AS, and every cgroup memory limit up the hierarchy (v1 and v2). File
 * cache counts as free. GrenzenLesen takes a reading and keeps it in the shared Lesung.
 * SpeicherReichtFuer answers small needs from that reading for 250 ms and subtracts each need it
 * grants, while larger or stale cases read again. SpeicherPruefen checks a need plus a thread
 * stack against the limits and logs a red line when it refuses. Tests can swap the reader and the
 * clock and can observe needs; each hook is guarded by its own mutex.
 */
#include "foundation/Speicherbudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "foundation/ProcDateien.h"
#include "foundation/Protokoll.h"

namespace fs = std::filesystem;
using namespace ProcDatei;

namespace {

std::mutex lesenMutex;
std::function<uint64_t()> lesenErsatz;
std::function<void(uint64_t)> bedarfBeobachter;

// The last reading, for SpeicherReichtFuer: what is left of it and whose it is.
constexpr uint64_t kKleinerBedarf = uint64_t{64} << 20;
// A small need is served from the kept reading only while that reading holds at least 16 times the
// need, e.g. a rest of 512 MB serves needs up to 32 MB.
constexpr uint64_t kReserveFaktor = 16;
constexpr std::chrono::milliseconds kLesungGilt{250};
struct Lesung {
    bool da = false;
    uint64_t rest = 0;
    std::chrono::steady_clock::time_point zeit;
    pid_t prozess = 0;
    rlim_t adressraum = RLIM_INFINITY;
};
std::mutex lesungMutex;
Lesung lesung;

// The clock the kept reading ages by: steady_clock, or the one a test set.
std::mutex uhrMutex;
std::function<std::chrono::steady_clock::time_point()> uhrErsatz;

std::chrono::steady_clock::time_point LesungJetzt() {
    // The hook is copied under the lock and called outside it, so a slow test clock does not hold
    // uhrMutex.
    std::function<std::chrono::steady_clock::time_point()> uhr;
    {
        std::lock_guard<std::mutex> lock(uhrMutex);
        uhr = uhrErsatz;
    }
    return uhr ? uhr() : std::chrono::steady_clock::now();
}

rlim_t AdressraumGrenze() {
    struct rlimit r {};
    return ::getrlimit(RLIMIT_AS, &r) == 0 ? r.rlim_cur : RLIM_INFINITY;
}

// A need let through is taken from the kept reading: the checks after it see less room.
void VonLesungAbziehen(uint64_t bedarf) {
    std::lock_guard<std::mutex> lock(lesungMutex);
    // min keeps the unsigned subtraction from wrapping below 0.
    lesung.rest -= std::min(lesung.rest, bedarf);
}

uint64_t Rest(uint64_t grenze, uint64_t belegt) { return grenze > belegt ? grenze - belegt : 0; }

// The least room below a limit in the cgroup at pfad under wurzel and every cgroup above it.
struct CgroupDateien {
    const char* grenze;
    const char* belegt;
    const char* aktiverCache;
    const char* inaktiverCache;
};

std::optional<uint64_t> CgroupRest(const fs::path& wurzel, const std::string& pfad,
                                   const CgroupDateien& d) {
    std::optional<uint64_t> rest;
    CgroupAufwaerts(wurzel, pfad, [&](const fs::path& dir) {
        const std::optional<uint64_t> grenze = ZahlAus(dir / d.grenze);
        const std::optional<uint64_t> belegt = ZahlAus(dir / d.belegt);
        // v1 writes "no limit" as a number near 2^63.
        if (!grenze || !belegt || *grenze >= (uint64_t{1} << 62)) return;
        const std::optional<std::string> stat = Text(dir / "memory.stat");
        uint64_t cache = 0;
        if (stat) {
            cache = Eintrag(*stat, d.aktiverCache).value_or(0);
            cache += Eintrag(*stat, d.inaktiverCache).value_or(0);
        }
        // Cache is taken off usage because it can be reclaimed, e.g. a limit of 1024 MB, 900 MB
        // used and 300 MB cache give 1024 - 600 = 424 MB.
        const uint64_t r = Rest(*grenze, *belegt - std::min(*belegt, cache));
        // The tightest level on the path wins.
        rest = rest ? std::min(*rest, r) : r;
    });
    return rest;
}

SpeicherGrenzen SystemLesen() {
    struct rlimit r {};
    std::optional<uint64_t> grenze;
    if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
        grenze = static_cast<uint64_t>(r.rlim_cur);
    return SpeicherGrenzenAus("/proc", "/sys/fs/cgroup", grenze);
}

}  // namespace

SpeicherGrenzen SpeicherGrenzenAus(const fs::path& proc, const fs::path& cgroup,
                                   std::optional<uint64_t> adressraumGrenze) {
    SpeicherGrenzen g;
    auto begrenzen = [&](std::optional<uint64_t> n) {
        if (n) g.resident = std::min(g.resident, *n);
    };
    if (const std::optional<std::string> meminfo = Text(proc / "meminfo")) {
        const std::optional<uint64_t> frei = Eintrag(*meminfo, "MemAvailable");
        // Swap counts only when MemAvailable is present. A missing SwapFree adds 0.
        if (frei) begrenzen(*frei + Eintrag(*meminfo, "SwapFree").value_or(0));
    }
    if (adressraumGrenze) {
        const std::optional<uint64_t> belegt = EintragAus(proc / "self" / "status", "VmSize");
        // A missing VmSize counts as nothing used.
        g.adressraum = Rest(*adressraumGrenze, belegt.value_or(0));
    }
    const CgroupPfade pfade = CgroupPfadeLesen(proc, "memory");
    if (pfade.v2) {
        const CgroupDateien v2{"memory.max", "memory.current", "active_file", "inactive_file"};
        begrenzen(CgroupRest(cgroup, *pfade.v2, v2));
        // v2 may sit at the cgroup root or under "unified". A location whose files are absent
        // yields no value and so limits nothing.
        begrenzen(CgroupRest(cgroup / "unified", *pfade.v2, v2));
    }
    if (pfade.v1) {
        begrenzen(CgroupRest(cgroup / "memory", *pfade.v1,
                             {"memory.limit_in_bytes", "memory.usage_in_bytes", "total_active_file",
                              "total_inactive_file"}));
    }
    return g;
}

// A new reading by bound, kept for SpeicherReichtFuer (its least).
static SpeicherGrenzen GrenzenLesen() {
    std::function<uint64_t()> l;
    {
        std::lock_guard<std::mutex> lock(lesenMutex);
        l = lesenErsatz;
    }
    SpeicherGrenzen g;
    if (l) {
        g.resident = l();
        // With a replacement reader, address space is capped by the same value only when a real
        // RLIMIT_AS is set.
        if (AdressraumGrenze() != RLIM_INFINITY) g.adressraum = g.resident;
    } else {
        g = SystemLesen();
    }
    const uint64_t verfuegbar = g.Kleinste();
    // The pid and RLIMIT_AS are stored so that a later check can tell whether the reading still
    // fits this process.
    const Lesung neu{true, verfuegbar, LesungJetzt(), ::getpid(), AdressraumGrenze()};
    std::lock_guard<std::mutex> lock(lesungMutex);
    lesung = neu;
    return g;
}

uint64_t SpeicherVerfuegbar() { return GrenzenLesen().Kleinste(); }

void SetSpeicherVerfuegbarLesen(std::function<uint64_t()> lesen) {
    {
        std::lock_guard<std::mutex> lock(lesenMutex);
        lesenErsatz = std::move(lesen);
    }
    std::lock_guard<std::mutex> lock(lesungMutex);
    // The kept reading is dropped so that nothing read through the old source is reused.
    lesung = {};
}

bool SpeicherReichtFuer(uint64_t bedarf, uint64_t& verfuegbar) {
    // Only needs up to 64 MB may use the kept reading. Larger ones always read afresh.
    if (bedarf <= kKleinerBedarf) {
        const auto jetzt = LesungJetzt();
        const pid_t prozess = ::getpid();
        const rlim_t adressraum = AdressraumGrenze();
        std::lock_guard<std::mutex> lock(lesungMutex);
        // A child of a fork or a changed limit has other room than the reading saw.
        if (lesung.da && lesung.prozess == prozess && lesung.adressraum == adressraum &&
            jetzt - lesung.zeit <= kLesungGilt && lesung.rest / kReserveFaktor >= bedarf) {
            verfuegbar = lesung.rest;
            // The granted need is taken from the reading, so the next cached check sees less room.
            lesung.rest -= bedarf;
            return true;
        }
    }
    // This fresh reading also replaces the kept one, and the need is then subtracted from it.
    verfuegbar = SpeicherVerfuegbar();
    if (bedarf > verfuegbar) return false;
    VonLesungAbziehen(bedarf);
    return true;
}

void SetSpeicherLesungUhr(std::function<std::chrono::steady_clock::time_point()> uhr) {
    std::lock_guard<std::mutex> lock(uhrMutex);
    uhrErsatz = std::move(uhr);
}

std::string SpeicherText(uint64_t bytes, bool aufrunden) {
    constexpr uint64_t kMB = uint64_t{1} << 20, kGB = uint64_t{1} << 30;
    // Below 1 GB the value is whole MB, rounded up on request. Above it the value is tenths of a
    // GB in 128-bit arithmetic, so bytes × 10 cannot overflow. Rounding is to the nearest tenth,
    // e.g. 1.25 GB gives 1.3 GB, or truncating when aufrunden is false.
    if (bytes < kGB) return std::to_string((bytes + (aufrunden ? kMB - 1 : 0)) / kMB) + " MB";
    const unsigned __int128 z =
        static_cast<unsigned __int128>(bytes) * 10 + (aufrunden ? kGB / 2 : 0);
    const uint64_t zehntel = static_cast<uint64_t>(z / kGB);
    return std::to_string(zehntel / 10) + "." + std::to_string(zehntel % 10) + " GB";
}

std::string SpeicherZahlenText(uint64_t bedarf, uint64_t verfuegbar) {
    std::string noetig = SpeicherText(bedarf), frei = SpeicherText(verfuegbar, false);
    constexpr uint64_t kGB = uint64_t{1} << 30;
    // When both values print alike, e.g. 2.04 GB and 2.03 GB both reading "2.0 GB", hundredths are
    // used to show the difference.
    if (noetig == frei && bedarf >= kGB && verfuegbar >= kGB) {
        // Hundredths of a GB, the need rounded up and the room down: a need above the room
        // reads above it.
        const auto hundertstel = [](uint64_t bytes, bool aufrunden) {
            const unsigned __int128 z =
                static_cast<unsigned __int128>(bytes) * 100 + (aufrunden ? kGB - 1 : 0);
            const uint64_t h = static_cast<uint64_t>(z / kGB);
            // Hundredths below 10 get a leading zero: h = 203 gives "2.03", and h = 205 gives
            // "2.05", not "2.5".
            return std::to_string(h / 100) + (h % 100 < 10 ? ".0" : ".") + std::to_string(h % 100) +
                   " GB";
        };
        noetig = hundertstel(bedarf, true);
        frei = hundertstel(verfuegbar, false);
    }
    return "about " + noetig + " needed, " + frei + " available";
}

std::string SpeicherFehlerText(const std::string& was, uint64_t bedarf, uint64_t verfuegbar) {
    return "Not enough memory for " + was + ": " + SpeicherZahlenText(bedarf, verfuegbar);
}

SpeicherBefund SpeicherBefinden(const SpeicherGrenzen& g, uint64_t bedarf, uint64_t nurAdressraum) {
    constexpr uint64_t kFadenStapel = uint64_t{128} << 20;
    // Resident room is checked first, and a refusal here reports the plain need against that room.
    if (bedarf > g.resident) return {false, bedarf, g.resident, 0};
    uint64_t adressraum = bedarf;
    // The address-space need adds nurAdressraum and a 128 MB thread stack, saturating at
    // UINT64_MAX instead of wrapping.
    for (const uint64_t mehr : {nurAdressraum, kFadenStapel})
        adressraum = mehr > UINT64_MAX - adressraum ? UINT64_MAX : adressraum + mehr;
    if (adressraum > g.adressraum) return {false, adressraum, g.adressraum, 0};
    // rest is whichever of the two rooms is smaller after the need is taken.
    return {true, bedarf, g.resident,
            std::min(Rest(g.resident, bedarf), Rest(g.adressraum, adressraum))};
}

bool SpeicherPruefen(uint64_t bedarf, const std::string& was, uint64_t nurAdressraum) {
    std::function<void(uint64_t)> b;
    {
        std::lock_guard<std::mutex> lock(lesenMutex);
        b = bedarfBeobachter;
    }
    // The observer gets the full need, including the address-space-only part, before anything is
    // read.
    if (b) b(bedarf + nurAdressraum);
    const SpeicherGrenzen g = GrenzenLesen();
    const SpeicherBefund befund = SpeicherBefinden(g, bedarf, nurAdressraum);
    if (befund.reicht) {
        // The amount the check used, the reading's least minus what this need leaves, is taken
        // from the kept reading so that SpeicherReichtFuer sees it.
        VonLesungAbziehen(g.Kleinste() - befund.rest);
        return true;
    }
    Protokollfettrot(SpeicherFehlerText(was, befund.noetig, befund.verfuegbar));
    return false;
}

void SetSpeicherBedarfBeobachter(std::function<void(uint64_t bedarf)> beobachter) {
    std::lock_guard<std::mutex> lock(lesenMutex);
    bedarfBeobachter = std::move(beobachter);
}
