#include "foundation/FadenGrenze.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::optional<uint64_t> Zahl(const std::string& t) {
    size_t i = 0;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    if (i == t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    uint64_t v = 0;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
        v = v * 10 + static_cast<uint64_t>(t[i] - '0');
    return v;
}

std::string Text(const fs::path& datei) {
    std::ifstream s(datei);
    std::ostringstream t;
    t << s.rdbuf();
    return t.str();
}

std::optional<uint64_t> ZahlAus(const fs::path& datei) { return Zahl(Text(datei)); }

// The limit of a full pids cgroup: the one at pfad under wurzel or one above it.
std::optional<uint64_t> VollerPidsCgroup(const fs::path& wurzel, const std::string& pfad) {
    for (fs::path rel = fs::path(pfad).relative_path();; rel = rel.parent_path()) {
        const fs::path dir = wurzel / rel;
        const auto max = ZahlAus(dir / "pids.max");
        const auto belegt = ZahlAus(dir / "pids.current");
        if (max && belegt && *belegt >= *max) return max;
        if (rel.empty()) return std::nullopt;
    }
}

std::optional<uint64_t> PidsGrenze(const fs::path& proc, const fs::path& cgroup) {
    std::istringstream zeilen(Text(proc / "self" / "cgroup"));
    std::string z;
    while (std::getline(zeilen, z)) {
        // "0::/a/b" (v2) or "<n>:pids:/a/b" (v1)
        const size_t a = z.find(':'), b = a == std::string::npos ? a : z.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controller = z.substr(a + 1, b - a - 1), pfad = z.substr(b + 1);
        std::optional<uint64_t> g;
        if (controller.empty()) {
            g = VollerPidsCgroup(cgroup, pfad);
            if (!g) g = VollerPidsCgroup(cgroup / "unified", pfad);
        } else if (controller == "pids") {
            g = VollerPidsCgroup(cgroup / "pids", pfad);
        }
        if (g) return g;
    }
    return std::nullopt;
}

// Threads of the processes whose real user is uid.
uint64_t FaedenDesNutzers(const fs::path& proc, unsigned uid) {
    uint64_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(proc, ec), ende; !ec && it != ende; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::istringstream zeilen(Text(it->path() / "status"));
        std::string z;
        std::optional<uint64_t> nutzer, faeden;
        while (std::getline(zeilen, z)) {
            if (z.rfind("Uid:", 0) == 0) nutzer = Zahl(z.substr(4));
            if (z.rfind("Threads:", 0) == 0) faeden = Zahl(z.substr(8));
        }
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
        std::istringstream last(Text(proc / "loadavg"));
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
