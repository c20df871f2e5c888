/*
 * Works out how many more threads may start by comparing each readable limit with its use. The
 * limits are the pids cgroups, the user's process limit and the kernel's thread maximum. Engste
 * keeps the smallest room seen and the text naming its limit, and the check order makes the cgroup
 * win ties over the user, and the user over the system. FadenGrenzeLesen gathers the process's own
 * limits and passes them with the real roots to FadenGrenzeAus, which tests can call with other
 * roots.
 */
#include "foundation/FadenGrenze.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "foundation/ProcDateien.h"

namespace fs = std::filesystem;

namespace {

using namespace ProcDatei;

// The limit with the least room so far; a later one replaces it only with less.
struct Engste {
    // Empty until the first limit is checked, so that first limit is always taken.
    std::optional<uint64_t> raum;
    std::string text;
    void Pruefen(uint64_t grenze, uint64_t belegt, const std::string& name) {
        // The subtraction saturates at 0 when use has reached or passed the limit, so it cannot
        // wrap to a huge room.
        const uint64_t r = belegt >= grenze ? 0 : grenze - belegt;
        // An equal room keeps the earlier limit. For example, a cgroup room of 50 followed by a
        // user room of 50 keeps the cgroup text.
        if (raum && *raum <= r) return;
        raum = r;
        text = name;
    }
};

// The pids cgroups at pfad under wurzel and above it.
void PidsGrenzen(const fs::path& wurzel, const std::string& pfad, Engste& e) {
    // Checks each cgroup folder that CgroupAufwaerts hands to the callback.
    CgroupAufwaerts(wurzel, pfad, [&](const fs::path& dir) {
        const auto max = ZahlAus(dir / "pids.max");
        const auto belegt = ZahlAus(dir / "pids.current");
        // A folder counts only when both files give a number.
        if (max && belegt)
            e.Pruefen(*max, *belegt,
                      "the control group's limit of " + std::to_string(*max) + " tasks (pids.max)");
    });
}

// Threads of the processes whose real user is uid.
uint64_t FaedenDesNutzers(const fs::path& proc, unsigned uid) {
    uint64_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(proc, ec), ende; !ec && it != ende; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only entries starting with a digit, the process folders, are read; a process that has
        // ended meanwhile gives no status and is skipped.
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const std::optional<std::string> status = Text(it->path() / "status");
        if (!status) continue;
        const std::optional<uint64_t> nutzer = Eintrag(*status, "Uid");
        const std::optional<uint64_t> faeden = Eintrag(*status, "Threads");
        // Threads are added only for processes whose Uid entry matches uid and that also report a
        // thread count.
        if (nutzer && *nutzer == uid && faeden) n += *faeden;
    }
    return n;
}

// The system's threads: the total of the fourth field of loadavg ("running/total").
std::optional<uint64_t> AlleFaeden(const fs::path& proc) {
    // Reads up to four whitespace-separated fields, leaving the last one read in feld. With "0.50
    // 0.40 0.30 2/345 6789", feld becomes "2/345" and the total is 345.
    std::istringstream last(Text(proc / "loadavg").value_or(""));
    std::string feld;
    for (int i = 0; i < 4 && last >> feld; ++i) {
    }
    const size_t s = feld.find('/');
    // If the field read has no slash, for example with a short or missing file, no total is given.
    return s == std::string::npos ? std::nullopt : Zahl(feld.substr(s + 1));
}

}  // namespace

FadenGrenze FadenGrenzeAus(const fs::path& proc, const fs::path& cgroup,
                           std::optional<uint64_t> prozessGrenze, unsigned uid,
                           bool adressraumBegrenzt, uint64_t spanne) {
    // On a tie the cgroup is named before the user and the user before the system.
    Engste e;
    const CgroupPfade pfade = CgroupPfadeLesen(proc, "pids");
    // The v2 path is tried both at the cgroup root and under "unified".
    if (pfade.v2) {
        PidsGrenzen(cgroup, *pfade.v2, e);
        PidsGrenzen(cgroup / "unified", *pfade.v2, e);
    }
    if (pfade.v1) PidsGrenzen(cgroup / "pids", *pfade.v1, e);
    if (prozessGrenze)
        e.Pruefen(*prozessGrenze, FaedenDesNutzers(proc, uid),
                  "the user's limit of " + std::to_string(*prozessGrenze) +
                      " processes and threads (RLIMIT_NPROC)");
    const auto max = ZahlAus(proc / "sys" / "kernel" / "threads-max");
    const auto alle = AlleFaeden(proc);
    if (max && alle)
        e.Pruefen(
            *max, *alle,
            "the system's limit of " + std::to_string(*max) + " threads (kernel.threads-max)");
    FadenGrenze g;
    g.adressraumBegrenzt = adressraumBegrenzt;
    g.raum = e.raum;
    // A span of 0 counts as 1, so a room of 0 still names its limit. With a room of 3 and a span
    // of 8, erreicht is set; with a room of 8 it stays empty.
    if (e.raum && *e.raum < std::max<uint64_t>(spanne, 1)) g.erreicht = e.text;
    return g;
}

FadenGrenze FadenGrenzeLesen(uint64_t spanne) {
    rlimit nproc{}, as{};
    std::optional<uint64_t> prozessGrenze;
    // The limit does not bind root.
    if (::getrlimit(RLIMIT_NPROC, &nproc) == 0 && nproc.rlim_cur != RLIM_INFINITY &&
        ::geteuid() != 0)
        prozessGrenze = nproc.rlim_cur;
    const bool adressraum = ::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
    return FadenGrenzeAus("/proc", "/sys/fs/cgroup", prozessGrenze, ::getuid(), adressraum, spanne);
}
