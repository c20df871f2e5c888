#include "foundation/FadenGrenze.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <sstream>

#include "foundation/ProcDateien.h"

namespace fs = std::filesystem;

namespace {

using namespace ProcDatei;

// The limit of a full pids cgroup: the one at pfad under wurzel or one above it.
std::optional<uint64_t> VollerPidsCgroup(const fs::path& wurzel, const std::string& pfad) {
    std::optional<uint64_t> voll;
    CgroupAufwaerts(wurzel, pfad, [&](const fs::path& dir) {
        const auto max = ZahlAus(dir / "pids.max");
        const auto belegt = ZahlAus(dir / "pids.current");
        if (!voll && max && belegt && *belegt >= *max) voll = max;
    });
    return voll;
}

std::optional<uint64_t> PidsGrenze(const fs::path& proc, const fs::path& cgroup) {
    const CgroupPfade pfade = CgroupPfadeLesen(proc, "pids");
    std::optional<uint64_t> g;
    if (pfade.v2) {
        g = VollerPidsCgroup(cgroup, *pfade.v2);
        if (!g) g = VollerPidsCgroup(cgroup / "unified", *pfade.v2);
    }
    if (!g && pfade.v1) g = VollerPidsCgroup(cgroup / "pids", *pfade.v1);
    return g;
}

// Threads of the processes whose real user is uid.
uint64_t FaedenDesNutzers(const fs::path& proc, unsigned uid) {
    uint64_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(proc, ec), ende; !ec && it != ende; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const std::optional<std::string> status = Text(it->path() / "status");
        if (!status) continue;
        const std::optional<uint64_t> nutzer = Eintrag(*status, "Uid");
        const std::optional<uint64_t> faeden = Eintrag(*status, "Threads");
        if (nutzer && *nutzer == uid && faeden) n += *faeden;
    }
    return n;
}

}  // namespace

FadenGrenze FadenGrenzeAus(const fs::path& proc, const fs::path& cgroup,
                           std::optional<uint64_t> prozessGrenze, unsigned uid,
                           bool adressraumBegrenzt) {
    FadenGrenze g;
    g.adressraumBegrenzt = adressraumBegrenzt;
    if (const auto pids = PidsGrenze(proc, cgroup)) {
        g.erreicht = "the control group's limit of " + std::to_string(*pids) + " tasks (pids.max)";
    } else if (prozessGrenze && FaedenDesNutzers(proc, uid) >= *prozessGrenze) {
        g.erreicht = "the user's limit of " + std::to_string(*prozessGrenze) +
                     " processes and threads (RLIMIT_NPROC)";
    } else {
        const auto max = ZahlAus(proc / "sys" / "kernel" / "threads-max");
        // The fourth field of loadavg: running/total threads.
        std::istringstream last(Text(proc / "loadavg").value_or(""));
        std::string feld;
        for (int i = 0; i < 4 && last >> feld; ++i) {
        }
        const size_t s = feld.find('/');
        const auto alle = s == std::string::npos ? std::nullopt : Zahl(feld.substr(s + 1));
        if (max && alle && *alle >= *max)
            g.erreicht =
                "the system's limit of " + std::to_string(*max) + " threads (kernel.threads-max)";
    }
    return g;
}

FadenGrenze FadenGrenzeLesen() {
    rlimit nproc{}, as{};
    std::optional<uint64_t> prozessGrenze;
    // The limit does not bind root.
    if (::getrlimit(RLIMIT_NPROC, &nproc) == 0 && nproc.rlim_cur != RLIM_INFINITY &&
        ::geteuid() != 0)
        prozessGrenze = nproc.rlim_cur;
    const bool adressraum = ::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
    return FadenGrenzeAus("/proc", "/sys/fs/cgroup", prozessGrenze, ::getuid(), adressraum);
}
