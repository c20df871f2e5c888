#include "workbench/UmbenennenJournal.h"

#include <cstdio>
#include <sstream>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "imaging/io/DateiGemeinsam.h"
#include "workbench/Umbenennen.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournal = ".brivel-rename.journal";
constexpr const char* kKopf = "brivel rename journal 1";
// Far above the journal of any real folder (a few hundred bytes per file).
constexpr std::uintmax_t kJournalGroesseMax = 64u << 20;

std::function<void(int)> schrittHook;
int schrittZaehler = 0;

// Names may hold any byte but "/" and NUL: tab, line break and backslash are escaped.
std::string maskieren(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

bool demaskieren(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out.push_back(s[i]);
            continue;
        }
        if (++i == s.size()) return false;
        if (s[i] == '\\')
            out.push_back('\\');
        else if (s[i] == 't')
            out.push_back('\t');
        else if (s[i] == 'n')
            out.push_back('\n');
        else
            return false;
    }
    return true;
}

// A journal name is a plain name in its folder.
bool einfacherName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

bool lesen(const fs::path& datei, UmbenennenPhase& phase, std::vector<UmbenennenEintrag>& out,
           std::string& reason) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(datei, ec))) {
        reason = "not a regular file";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!DateiLesenBis(datei, kJournalGroesseMax, bytes, reason)) return false;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string zeile;
    if (!std::getline(in, zeile) || zeile != kKopf || !std::getline(in, zeile) ||
        (zeile != "1" && zeile != "2")) {
        reason = "not a rename journal";
        return false;
    }
    phase = zeile == "1" ? UmbenennenPhase::Freimachen : UmbenennenPhase::Umbenennen;
    out.clear();
    while (std::getline(in, zeile)) {
        const size_t a = zeile.find('\t'), b = a == std::string::npos ? a : zeile.find('\t', a + 1);
        UmbenennenEintrag e;
        if (b == std::string::npos || !demaskieren(zeile.substr(0, a), e.temp) ||
            !demaskieren(zeile.substr(a + 1, b - a - 1), e.alt) ||
            !demaskieren(zeile.substr(b + 1), e.neu) || !einfacherName(e.temp) ||
            !einfacherName(e.alt) || !einfacherName(e.neu)) {
            reason = "damaged entry";
            return false;
        }
        out.push_back(std::move(e));
    }
    return true;
}

// The note of folder in the log folder ("" while there is no log folder).
fs::path notiz(const fs::path& folder) {
    if (gb_ProtokollOrdner.empty()) return {};
    std::error_code ec;
    const std::string abs = fs::absolute(folder, ec).lexically_normal().string();
    char name[32];
    std::snprintf(name, sizeof name, "%016zx.txt", std::hash<std::string>{}(abs));
    return fs::path(gb_ProtokollOrdner) / "rename-journals" / name;
}

bool bytesSchreiben(const fs::path& datei, const std::string& inhalt, std::string& reason) {
    return DateiBytesErsetzen(datei, std::vector<uint8_t>(inhalt.begin(), inhalt.end()), reason);
}

bool existiert(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

void SetUmbenennenSchrittHook(std::function<void(int)> hook) {
    schrittHook = std::move(hook);
    schrittZaehler = 0;
}

void UmbenennenSchritt() {
    if (schrittHook) schrittHook(schrittZaehler++);
}

bool UmbenennenJournalSchreiben(const fs::path& folder, UmbenennenPhase phase,
                                const std::vector<UmbenennenEintrag>& eintraege,
                                std::string& reason) {
    if (const fs::path n = notiz(folder); !n.empty()) {
        // Without the note only the next rename run in the folder finds the journal.
        std::error_code ec;
        fs::create_directories(n.parent_path(), ec);
        std::string g;
        if (!existiert(n)) {
            const std::string abs = fs::absolute(folder, ec).lexically_normal().string();
            bytesSchreiben(n, abs, g);
        }
    }
    std::ostringstream out;
    out << kKopf << '\n' << static_cast<int>(phase) << '\n';
    for (const UmbenennenEintrag& e : eintraege)
        out << maskieren(e.temp) << '\t' << maskieren(e.alt) << '\t' << maskieren(e.neu) << '\n';
    return bytesSchreiben(folder / kJournal, out.str(), reason);
}

void UmbenennenJournalLoeschen(const fs::path& folder) {
    std::error_code ec;
    fs::remove(folder / kJournal, ec);
    if (const fs::path n = notiz(folder); !n.empty()) fs::remove(n, ec);
}

bool UmbenennenWiederherstellen(const fs::path& folder) {
    const fs::path journal = folder / kJournal;
    if (!existiert(journal)) return true;
    UmbenennenPhase phase;
    std::vector<UmbenennenEintrag> eintraege;
    std::string grund;
    if (!lesen(journal, phase, eintraege, grund)) {
        Protokoll_infolinksrot(journal.string() + ": rename journal not read (" + grund + ")");
        return false;
    }
    bool alle = true;
    bool kopf = false;
    for (const UmbenennenEintrag& e : eintraege) {
        const fs::path temp = folder / e.temp;
        if (!existiert(temp)) continue;
        if (!kopf) {
            Protokoll("Interrupted rename in " + folder.string() + " finished:");
            kopf = true;
        }
        const bool vor = phase == UmbenennenPhase::Umbenennen;
        const std::string& erst = vor ? e.neu : e.alt;
        const std::string& dann = vor ? e.alt : e.neu;
        std::string g1, g2;
        if (DateiUmbenennenOhneErsetzen(temp, folder / erst, g1)) {
            Protokoll(e.temp + " -> " + erst);
        } else if (DateiUmbenennenOhneErsetzen(temp, folder / dann, g2)) {
            Protokoll(e.temp + " -> " + dann);
        } else {
            Protokoll_infolinksrot(temp.string() + " keeps its temporary name (" + erst + ": " +
                                   g1 + "; " + dann + ": " + g2 + ")");
            alle = false;
        }
    }
    if (alle) UmbenennenJournalLoeschen(folder);
    return alle;
}

void UmbenennenBeimStart(const std::vector<std::string>& folders) {
    if (const fs::path n = notiz("."); !n.empty()) {
        std::error_code ec;
        std::vector<fs::path> notizen;
        for (fs::directory_iterator it(n.parent_path(), ec), ende; !ec && it != ende;
             it.increment(ec))
            notizen.push_back(it->path());
        for (const fs::path& datei : notizen) {
            // A note holds one folder path; anything else in the note folder reads as empty.
            std::vector<uint8_t> bytes;
            std::string grund;
            if (!DateiLesenBis(datei, 1u << 16, bytes, grund)) bytes.clear();
            const std::string ordner(bytes.begin(), bytes.end());
            if (!ordner.empty() && fs::is_directory(ordner, ec)) {
                if (!existiert(fs::path(ordner) / kJournal)) fs::remove(datei, ec);
                UmbenennenWiederherstellen(ordner);
            } else {
                fs::remove(datei, ec);  // the folder is gone: its own next rename run recovers
            }
        }
    }
    for (const std::string& f : folders)
        if (!f.empty()) UmbenennenWiederherstellen(f);
}
