/*
 * Parses the kernel's small text files into numbers without throwing: Text reads a whole file,
 * Zahl accepts one bare decimal, and Eintrag finds a key's first number in key-value text, scaling
 * kB to bytes. The *Aus variants combine Text with a parser, so a missing file and a bad value
 * both give nullopt. CgroupPfadeLesen pulls the v2 path and one v1 controller's path out of
 * proc/self/cgroup, and CgroupAufwaerts walks from such a path up to the cgroup root.
 */
#include "foundation/ProcDateien.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace ProcDatei {

std::optional<std::string> Text(const fs::path& datei) {
    std::ifstream f(datei, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    // Only a read error counts as failure; an empty file gives "".
    if (f.bad()) return std::nullopt;
    return s.str();
}

std::optional<uint64_t> Zahl(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    uint64_t n = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t ziffer = static_cast<uint64_t>(c - '0');
        // Refuses a digit that would push n past UINT64_MAX: "18446744073709551615" is accepted,
        // "18446744073709551616" gives nullopt.
        if (n > (UINT64_MAX - ziffer) / 10) return std::nullopt;
        n = n * 10 + ziffer;
    }
    return n;
}

std::optional<uint64_t> ZahlAus(const fs::path& datei) {
    const std::optional<std::string> t = Text(datei);
    return t ? Zahl(*t) : std::nullopt;
}

std::optional<uint64_t> Eintrag(const std::string& text, std::string_view schluessel) {
    std::istringstream s(text);
    std::string zeile;
    while (std::getline(s, zeile)) {
        // The line must be longer than the key, so rest is never empty below; a non-zero compare
        // means the line does not start with the key.
        if (zeile.size() <= schluessel.size() || zeile.compare(0, schluessel.size(), schluessel))
            continue;
        std::string_view rest(zeile);
        rest.remove_prefix(schluessel.size());
        // Accepts "MemTotal:" and "MemTotal 123" forms; for key "MemTotal", a line "MemTotalX: 1"
        // is skipped here.
        if (rest.front() == ':')
            rest.remove_prefix(1);
        else if (!std::isspace(static_cast<unsigned char>(rest.front())))
            continue;  // a longer key
        uint64_t faktor = 1;
        // Any "kB" after the key cuts the value there and scales it: "MemTotal:  16 kB" gives
        // 16384.
        const size_t kb = rest.find("kB");
        if (kb != std::string_view::npos) {
            rest = rest.substr(0, kb);
            faktor = 1024;
        }
        // The first of several fields ("Uid:  0  0  0  0").
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
            rest.remove_prefix(1);
        const size_t ende = rest.find_first_of(" \t");
        if (ende != std::string_view::npos) rest = rest.substr(0, ende);
        const std::optional<uint64_t> n = Zahl(rest);
        // The product must fit in 64 bits as well as the number.
        if (!n || *n > UINT64_MAX / faktor) return std::nullopt;
        // Only the first line that matches the key counts; a bad value there gives nullopt without
        // looking at later lines.
        return *n * faktor;
    }
    return std::nullopt;
}

std::optional<uint64_t> EintragAus(const fs::path& datei, std::string_view schluessel) {
    const std::optional<std::string> t = Text(datei);
    return t ? Eintrag(*t, schluessel) : std::nullopt;
}

// Each line has the form "id:controllers:path"; lines without two colons or with a path that does
// not start with '/' are skipped.
CgroupPfade CgroupPfadeLesen(const fs::path& proc, std::string_view v1Regler) {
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
        // The v2 line is the one with id 0 and an empty controller list.
        if (id == "0" && regler.empty()) p.v2 = pfad;
        std::istringstream r(regler);
        std::string name;
        // Controllers are comma-separated ("cpu,cpuacct"), and a later matching line overwrites an
        // earlier path.
        while (std::getline(r, name, ','))
            if (name == v1Regler) p.v1 = pfad;
    }
    return p;
}

void CgroupAufwaerts(const fs::path& wurzel, const std::string& pfad,
                     const std::function<void(const fs::path&)>& fn) {
    // relative_path drops the leading '/', so every folder stays under wurzel: "/a/b" visits
    // wurzel/a/b, wurzel/a and then wurzel itself; "/" visits wurzel alone.
    for (fs::path rel = fs::path(pfad).relative_path();; rel = rel.parent_path()) {
        fn(wurzel / rel);
        if (rel.empty()) return;
    }
}

}  // namespace ProcDatei
