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

#include "foundation/Protokoll.h"

namespace fs = std::filesystem;

namespace {

std::mutex lesenMutex;
std::function<uint64_t()> lesenErsatz;
std::function<void(uint64_t)> bedarfBeobachter;

// The last reading, for SpeicherReichtFuer: what is left of it and whose it is.
constexpr uint64_t kKleinerBedarf = uint64_t{64} << 20;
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

rlim_t AdressraumGrenze() {
    struct rlimit r {};
    return ::getrlimit(RLIMIT_AS, &r) == 0 ? r.rlim_cur : RLIM_INFINITY;
}

// A need let through is taken from the kept reading: the checks after it see less room.
void VonLesungAbziehen(uint64_t bedarf) {
    std::lock_guard<std::mutex> lock(lesungMutex);
    lesung.rest -= std::min(lesung.rest, bedarf);
}

// The text of a small file; nullopt when it cannot be read.
std::optional<std::string> Text(const fs::path& datei) {
    std::ifstream f(datei, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) return std::nullopt;
    return s.str();
}

// A whole unsigned decimal number with blanks around it; nullopt for anything else ("max").
std::optional<uint64_t> Zahl(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    uint64_t n = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t ziffer = static_cast<uint64_t>(c - '0');
        if (n > (UINT64_MAX - ziffer) / 10) return std::nullopt;
        n = n * 10 + ziffer;
    }
    return n;
}

std::optional<uint64_t> ZahlAus(const fs::path& datei) {
    const std::optional<std::string> t = Text(datei);
    return t ? Zahl(*t) : std::nullopt;
}

// The value of "schluessel<sep> value[ kB]" in a key-value file (meminfo, status, memory.stat),
// in bytes when it is given in kB.
std::optional<uint64_t> Eintrag(const std::string& text, std::string_view schluessel) {
    std::istringstream s(text);
    std::string zeile;
    while (std::getline(s, zeile)) {
        if (zeile.size() <= schluessel.size() || zeile.compare(0, schluessel.size(), schluessel))
            continue;
        std::string_view rest(zeile);
        rest.remove_prefix(schluessel.size());
        if (rest.front() == ':')
            rest.remove_prefix(1);
        else if (!std::isspace(static_cast<unsigned char>(rest.front())))
            continue;  // a longer key
        uint64_t faktor = 1;
        const size_t kb = rest.find("kB");
        if (kb != std::string_view::npos) {
            rest = rest.substr(0, kb);
            faktor = 1024;
        }
        const std::optional<uint64_t> n = Zahl(rest);
        if (!n || *n > UINT64_MAX / faktor) return std::nullopt;
        return *n * faktor;
    }
    return std::nullopt;
}

std::optional<uint64_t> EintragAus(const fs::path& datei, std::string_view schluessel) {
    const std::optional<std::string> t = Text(datei);
    return t ? Eintrag(*t, schluessel) : std::nullopt;
}

uint64_t Rest(uint64_t grenze, uint64_t belegt) { return grenze > belegt ? grenze - belegt : 0; }

// The cgroup paths of the process: v2's ("0::/a/b") and v1's memory controller's.
struct CgroupPfade {
    std::optional<std::string> v2, v1;
};

CgroupPfade CgroupPfadeLesen(const fs::path& proc) {
    CgroupPfade p;
    const std::optional<std::string> t = Text(proc / "self" / "cgroup");
    if (!t) return p;
    std::istringstream s(*t);
    std::string zeile;
    while (std::getline(s, zeile)) {
        const size_t a = zeile.find(':');
        const size_t b = a == std::string::npos ? a : zeile.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string id = zeile.substr(0, a), regler = zeile.substr(a + 1, b - a - 1);
        const std::string pfad = zeile.substr(b + 1);
        if (pfad.empty() || pfad.front() != '/') continue;
        if (id == "0" && regler.empty()) p.v2 = pfad;
        std::istringstream r(regler);
        std::string name;
        while (std::getline(r, name, ','))
            if (name == "memory") p.v1 = pfad;
    }
    return p;
}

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
    fs::path rel = fs::path(pfad).relative_path();
    for (;;) {
        const fs::path dir = wurzel / rel;
        const std::optional<uint64_t> grenze = ZahlAus(dir / d.grenze);
        const std::optional<uint64_t> belegt = ZahlAus(dir / d.belegt);
        // v1 writes "no limit" as a number near 2^63.
        if (grenze && belegt && *grenze < (uint64_t{1} << 62)) {
            const std::optional<std::string> stat = Text(dir / "memory.stat");
            uint64_t cache = 0;
            if (stat) {
                cache = Eintrag(*stat, d.aktiverCache).value_or(0);
                cache += Eintrag(*stat, d.inaktiverCache).value_or(0);
            }
            const uint64_t r = Rest(*grenze, *belegt - std::min(*belegt, cache));
            rest = rest ? std::min(*rest, r) : r;
        }
        if (rel.empty()) break;
        rel = rel.parent_path();
    }
    return rest;
}

uint64_t SystemLesen() {
    struct rlimit r {};
    std::optional<uint64_t> grenze;
    if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
        grenze = static_cast<uint64_t>(r.rlim_cur);
    return SpeicherVerfuegbarAus("/proc", "/sys/fs/cgroup", grenze);
}

}  // namespace

uint64_t SpeicherVerfuegbarAus(const fs::path& proc, const fs::path& cgroup,
                               std::optional<uint64_t> adressraumGrenze) {
    uint64_t verfuegbar = UINT64_MAX;
    auto begrenzen = [&](std::optional<uint64_t> n) {
        if (n) verfuegbar = std::min(verfuegbar, *n);
    };
    if (const std::optional<std::string> meminfo = Text(proc / "meminfo")) {
        const std::optional<uint64_t> frei = Eintrag(*meminfo, "MemAvailable");
        if (frei) begrenzen(*frei + Eintrag(*meminfo, "SwapFree").value_or(0));
    }
    if (adressraumGrenze) {
        const std::optional<uint64_t> belegt = EintragAus(proc / "self" / "status", "VmSize");
        begrenzen(Rest(*adressraumGrenze, belegt.value_or(0)));
    }
    const CgroupPfade pfade = CgroupPfadeLesen(proc);
    if (pfade.v2) {
        const CgroupDateien v2{"memory.max", "memory.current", "active_file", "inactive_file"};
        begrenzen(CgroupRest(cgroup, *pfade.v2, v2));
        begrenzen(CgroupRest(cgroup / "unified", *pfade.v2, v2));
    }
    if (pfade.v1) {
        begrenzen(CgroupRest(cgroup / "memory", *pfade.v1,
                             {"memory.limit_in_bytes", "memory.usage_in_bytes", "total_active_file",
                              "total_inactive_file"}));
    }
    return verfuegbar;
}

uint64_t SpeicherVerfuegbar() {
    std::function<uint64_t()> l;
    {
        std::lock_guard<std::mutex> lock(lesenMutex);
        l = lesenErsatz;
    }
    const uint64_t verfuegbar = l ? l() : SystemLesen();
    const Lesung neu{true, verfuegbar, std::chrono::steady_clock::now(), ::getpid(),
                     AdressraumGrenze()};
    std::lock_guard<std::mutex> lock(lesungMutex);
    lesung = neu;
    return verfuegbar;
}

void SetSpeicherVerfuegbarLesen(std::function<uint64_t()> lesen) {
    {
        std::lock_guard<std::mutex> lock(lesenMutex);
        lesenErsatz = std::move(lesen);
    }
    std::lock_guard<std::mutex> lock(lesungMutex);
    lesung = {};
}

bool SpeicherReichtFuer(uint64_t bedarf, uint64_t& verfuegbar) {
    if (bedarf <= kKleinerBedarf) {
        const auto jetzt = std::chrono::steady_clock::now();
        const pid_t prozess = ::getpid();
        const rlim_t adressraum = AdressraumGrenze();
        std::lock_guard<std::mutex> lock(lesungMutex);
        // A child of a fork or a changed limit has other room than the reading saw.
        if (lesung.da && lesung.prozess == prozess && lesung.adressraum == adressraum &&
            jetzt - lesung.zeit <= kLesungGilt && lesung.rest / kReserveFaktor >= bedarf) {
            verfuegbar = lesung.rest;
            lesung.rest -= bedarf;
            return true;
        }
    }
    verfuegbar = SpeicherVerfuegbar();
    if (bedarf > verfuegbar) return false;
    VonLesungAbziehen(bedarf);
    return true;
}

std::string SpeicherText(uint64_t bytes, bool aufrunden) {
    constexpr uint64_t kMB = uint64_t{1} << 20, kGB = uint64_t{1} << 30;
    if (bytes < kGB) return std::to_string((bytes + (aufrunden ? kMB - 1 : 0)) / kMB) + " MB";
    const unsigned __int128 z =
        static_cast<unsigned __int128>(bytes) * 10 + (aufrunden ? kGB / 2 : 0);
    const uint64_t zehntel = static_cast<uint64_t>(z / kGB);
    return std::to_string(zehntel / 10) + "." + std::to_string(zehntel % 10) + " GB";
}

std::string SpeicherFehlerText(const std::string& was, uint64_t bedarf, uint64_t verfuegbar) {
    return "Not enough memory for " + was + ": about " + SpeicherText(bedarf) + " needed, " +
           SpeicherText(verfuegbar, false) + " available";
}

bool SpeicherPruefen(uint64_t bedarf, const std::string& was) {
    std::function<void(uint64_t)> b;
    {
        std::lock_guard<std::mutex> lock(lesenMutex);
        b = bedarfBeobachter;
    }
    if (b) b(bedarf);
    // Under an address-space limit a run also needs the stacks of the threads it starts
    // besides the workers (writers, read-ahead): up to 16 of 8 MB at a time.
    constexpr uint64_t kFadenStapel = uint64_t{128} << 20;
    const uint64_t noetig = bedarf + (AdressraumGrenze() != RLIM_INFINITY ? kFadenStapel : 0);
    const uint64_t verfuegbar = SpeicherVerfuegbar();
    if (noetig <= verfuegbar) {
        VonLesungAbziehen(noetig);
        return true;
    }
    Protokollfettrot(SpeicherFehlerText(was, noetig, verfuegbar));
    return false;
}

void SetSpeicherBedarfBeobachter(std::function<void(uint64_t bedarf)> beobachter) {
    std::lock_guard<std::mutex> lock(lesenMutex);
    bedarfBeobachter = std::move(beobachter);
}
