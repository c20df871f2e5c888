#include "workbench/UmbenennenJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sstream>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Laufuhr.h"
#include "foundation/Protokoll.h"
#include "imaging/io/DateiAtomar.h"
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

constexpr auto kNachrichtenAbstand = std::chrono::milliseconds(100);
std::optional<Laufzeitpunkt> letzteNachrichten;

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
        else if (c == '\r')
            out += "\\r";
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
        else if (s[i] == 'r')
            out.push_back('\r');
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

// The temporary name a run gives a holder of old: old + "~rename", or + "~rename" + k, k >= 2.
bool laufTemporaer(const std::string& temp, const std::string& alt) {
    static const std::string marke = "~rename";
    if (temp.size() < alt.size() + marke.size() || temp.compare(0, alt.size(), alt) != 0 ||
        temp.compare(alt.size(), marke.size(), marke) != 0)
        return false;
    const std::string k = temp.substr(alt.size() + marke.size());
    if (k.empty()) return true;
    if (k.size() > 9 || k[0] == '0') return false;
    for (char c : k)
        if (c < '0' || c > '9') return false;
    return std::stoi(k) >= 2;
}

struct JournalInhalt {
    UmbenennenPhase phase = UmbenennenPhase::Freimachen;
    std::vector<UmbenennenEintrag> eintraege;
    std::vector<std::string> verworfen;  // "line N: why" of entries left alone
};

// Parses a journal. False (with the reason) when its head or phase cannot be read; entries
// that are damaged or do not name a temporary of a run are listed in verworfen.
bool parsen(const std::string& text, JournalInhalt& j, std::string& reason) {
    std::vector<std::string> zeilen;
    size_t a = 0;
    bool abgeschnitten = false;
    while (a < text.size()) {
        size_t e = text.find('\n', a);
        if (e == std::string::npos) {
            abgeschnitten = true;  // every line the program writes ends in a line break
            e = text.size();
        }
        std::string z = text.substr(a, e - a);
        if (!z.empty() && z.back() == '\r') z.pop_back();
        zeilen.push_back(std::move(z));
        a = e + 1;
    }
    if (zeilen.size() < 2 || zeilen[0] != kKopf || (zeilen[1] != "1" && zeilen[1] != "2") ||
        (abgeschnitten && zeilen.size() == 2)) {
        reason = "not a rename journal";
        return false;
    }
    j.phase = zeilen[1] == "1" ? UmbenennenPhase::Freimachen : UmbenennenPhase::Umbenennen;
    for (size_t i = 2; i < zeilen.size(); ++i) {
        const std::string& zeile = zeilen[i];
        const std::string nr = "line " + std::to_string(i + 1) + ": ";
        if (abgeschnitten && i + 1 == zeilen.size()) {
            j.verworfen.push_back(nr + "cut off");
            continue;
        }
        const size_t p = zeile.find('\t'), q = p == std::string::npos ? p : zeile.find('\t', p + 1);
        UmbenennenEintrag e;
        if (q == std::string::npos || !demaskieren(zeile.substr(0, p), e.temp) ||
            !demaskieren(zeile.substr(p + 1, q - p - 1), e.alt) ||
            !demaskieren(zeile.substr(q + 1), e.neu) || !einfacherName(e.temp) ||
            !einfacherName(e.alt) || !einfacherName(e.neu)) {
            j.verworfen.push_back(nr + "damaged");
            continue;
        }
        if (!laufTemporaer(e.temp, e.alt)) {
            j.verworfen.push_back(nr + e.temp + " is not a temporary name of a rename run (" +
                                  e.alt + " -> " + e.neu + ")");
            continue;
        }
        j.eintraege.push_back(std::move(e));
    }
    return true;
}

// The journal of a folder, opened without following a link and locked while this lives.
struct OffenesJournal {
    int fd = -1;
    ~OffenesJournal() {
        if (fd >= 0) ::close(fd);
    }
};

enum class Oeffnung { Offen, Fehlt, Belegt, Fremd };

// Opens and locks the journal; Belegt while a run holds it, Fremd (with the reason) when it
// is a link or not a regular file.
Oeffnung oeffnen(const fs::path& journal, OffenesJournal& j, std::string& reason) {
    for (int versuch = 0; versuch < 20; ++versuch) {
        if (j.fd >= 0) ::close(j.fd);
        // Opened for writing where it can be: network file systems lock only such files.
        const int art = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        j.fd = ::open(journal.c_str(), O_RDWR | art);
        if (j.fd < 0 && (errno == EACCES || errno == EROFS))
            j.fd = ::open(journal.c_str(), O_RDONLY | art);
        struct stat st {};
        if (j.fd < 0) {
            if (errno == ENOENT) return Oeffnung::Fehlt;
            reason = errno == ELOOP ? "not a regular file" : DateiFehlerText(errno);
            return Oeffnung::Fremd;
        }
        if (::fstat(j.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            reason = "not a regular file";
            return Oeffnung::Fremd;
        }
        // A file that cannot be locked (a read-only folder, a file system without locks) is
        // read as it is.
        if (::flock(j.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return Oeffnung::Belegt;
        // A run replaces its journal while it holds the old one: the name must still be ours.
        struct stat jetzt {};
        if (::lstat(journal.c_str(), &jetzt) != 0) return Oeffnung::Fehlt;
        if (jetzt.st_dev == st.st_dev && jetzt.st_ino == st.st_ino) return Oeffnung::Offen;
    }
    return Oeffnung::Belegt;
}

bool lesen(int fd, std::string& text, std::string& reason) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = DateiFehlerText(errno);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > kJournalGroesseMax) {
        reason = "too large";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!DateiStueckLesen(fd, 0, static_cast<size_t>(st.st_size), bytes, reason)) return false;
    text.assign(bytes.begin(), bytes.end());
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

bool existiert(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Whether the note folder is a folder itself, not a link to one (nor another kind of file).
bool notizOrdnerEcht(const fs::path& ordner) {
    struct stat st {};
    return ::lstat(ordner.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name of a note: 16 hexadecimal digits and ".txt".
bool notizName(const std::string& n) {
    if (n.size() != 20 || n.compare(16, 4, ".txt") != 0) return false;
    for (size_t i = 0; i < 16; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(n[i]))) return false;
    return true;
}

// "a, b, c and 2 more": the first three names, then how many more.
std::string namensListe(const std::vector<std::string>& namen) {
    constexpr size_t kGezeigt = 3;
    std::string liste;
    for (size_t i = 0; i < namen.size() && i < kGezeigt; ++i) liste += (i ? ", " : "") + namen[i];
    if (namen.size() > kGezeigt)
        liste += " and " + std::to_string(namen.size() - kGezeigt) + " more";
    return liste;
}

// A regular file of this user.
bool eigeneRegulaereDatei(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

void SetUmbenennenSchrittHook(std::function<void(int)> hook) {
    schrittHook = std::move(hook);
    schrittZaehler = 0;
}

void UmbenennenSchritt() {
    if (schrittHook) schrittHook(schrittZaehler++);
}

void UmbenennenNachrichten() {
    const Laufzeitpunkt jetzt = LaufuhrJetzt();
    if (letzteNachrichten && jetzt - *letzteNachrichten < kNachrichtenAbstand) return;
    letzteNachrichten = jetzt;
    HostProcessMessages();
}

UmbenennenJournalSperre::~UmbenennenJournalSperre() {
    if (fd_ >= 0) ::close(fd_);
}

void UmbenennenJournalSperre::Uebernehmen(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool UmbenennenJournalSchreiben(const fs::path& folder, UmbenennenPhase phase,
                                const std::vector<UmbenennenEintrag>& eintraege,
                                std::string& reason, UmbenennenJournalSperre* sperre) {
    if (const fs::path n = notiz(folder); !n.empty()) {
        // Without the note only the next rename run in the folder finds the journal.
        std::error_code ec;
        fs::create_directories(n.parent_path(), ec);
        std::string g;
        if (notizOrdnerEcht(n.parent_path()) && !existiert(n)) {
            const std::string abs = fs::absolute(folder, ec).lexically_normal().string();
            DateiEigeneSchreiben(n, abs, g, {false, nullptr});
        }
    }
    std::ostringstream out;
    out << kKopf << '\n' << static_cast<int>(phase) << '\n';
    for (const UmbenennenEintrag& e : eintraege)
        out << maskieren(e.temp) << '\t' << maskieren(e.alt) << '\t' << maskieren(e.neu) << '\n';
    EigeneDateiOptionen o;
    int fd = -1;
    if (sperre) {
        o.ersetzen = sperre->Gehalten();
        o.sperre = &fd;
    }
    if (!DateiEigeneSchreiben(folder / kJournal, out.str(), reason, o)) return false;
    if (sperre) sperre->Uebernehmen(fd);
    return true;
}

void UmbenennenJournalLoeschen(const fs::path& folder) {
    std::error_code ec;
    fs::remove(folder / kJournal, ec);
    if (const fs::path n = notiz(folder); !n.empty() && notizOrdnerEcht(n.parent_path()))
        fs::remove(n, ec);
}

bool UmbenennenWiederherstellen(const fs::path& folder, UmbenennenRueckschau* was) {
    if (was) *was = UmbenennenRueckschau{};
    const fs::path journal = folder / kJournal;
    if (!existiert(journal)) return true;
    OffenesJournal offen;
    std::string grund, text;
    switch (oeffnen(journal, offen, grund)) {
        case Oeffnung::Fehlt:
            return true;
        case Oeffnung::Belegt:
            Protokoll_infolinksrot(journal.string() +
                                   ": a rename run is working in this folder; left alone");
            return false;
        case Oeffnung::Fremd:
            Protokoll_infolinksrot(journal.string() + ": rename journal not read (" + grund + ")");
            return false;
        case Oeffnung::Offen:
            break;
    }
    JournalInhalt j;
    if (!lesen(offen.fd, text, grund) || !parsen(text, j, grund)) {
        Protokoll_infolinksrot(journal.string() + ": rename journal not read (" + grund + ")");
        return false;
    }
    for (const std::string& v : j.verworfen)
        Protokoll_infolinksrot(journal.string() + ": " + v + "; left alone");
    // The lines wait for the outcome: the head line says whether the run could be finished.
    struct Zeile {
        std::string text;
        bool rot;
    };
    std::vector<Zeile> zeilen;
    std::vector<std::string> belegt;  // names a stuck file wants that another file holds
    size_t haengend = 0;
    UmbenennenRueckschau r;
    r.phase = j.phase;
    for (const UmbenennenEintrag& e : j.eintraege) {
        const fs::path temp = folder / e.temp;
        if (!existiert(temp)) continue;
        UmbenennenNachrichten();
        const bool vor = j.phase == UmbenennenPhase::Umbenennen;
        const std::string& erst = vor ? e.neu : e.alt;
        const std::string& dann = vor ? e.alt : e.neu;
        std::string g1, g2;
        if (DateiUmbenennenOhneErsetzen(temp, folder / erst, g1)) {
            zeilen.push_back({e.temp + " -> " + erst, false});
            ++(vor ? r.zuNeu : r.zuAlt);
        } else if (DateiUmbenennenOhneErsetzen(temp, folder / dann, g2)) {
            zeilen.push_back({e.temp + " -> " + dann, false});
            ++(vor ? r.zuAlt : r.zuNeu);
        } else {
            zeilen.push_back({temp.string() + " keeps its temporary name (" + erst + ": " + g1 +
                                  "; " + dann + ": " + g2 + ")",
                              true});
            ++haengend;
            if (existiert(folder / erst)) belegt.push_back(erst);
        }
    }
    std::string ordner = folder.string();
    while (ordner.size() > 1 && ordner.back() == '/') ordner.pop_back();
    if (!zeilen.empty()) {
        const std::string kopf = "Interrupted rename in " + ordner;
        if (haengend == 0)
            Protokoll(kopf + " finished:");
        else
            Protokollrot(kopf + " could not be finished: " + std::to_string(haengend) +
                         (haengend == 1 ? " file keeps its" : " files keep their") +
                         " temporary name" + (haengend == 1 ? "" : "s"));
        for (const Zeile& z : zeilen)
            if (z.rot)
                Protokollrot(z.text);
            else
                Protokoll(z.text);
    }
    if (haengend > 0) {
        // Last, so that the status label says what the user can do; the action comes first,
        // where a narrow label still shows it.
        const std::string tun = belegt.size() == haengend
                                    ? "Move " + namensListe(belegt) + " out of " + ordner
                                    : "Mend the cause named above";
        Protokoll_infolinksrot(tun + ", then rename again to finish the interrupted rename" +
                               (belegt.size() == haengend ? "" : " in " + ordner));
    }
    const bool alle = haengend == 0;
    // Removed while still locked, so no run takes it over half-done.
    if (alle) UmbenennenJournalLoeschen(folder);
    if (was) *was = r;
    return alle;
}

std::string UmbenennenRueckschauText(const fs::path& folder, const UmbenennenRueckschau& was) {
    if (was.Bewegt() == 0) return {};
    std::string ordner = folder.string();
    while (ordner.size() > 1 && ordner.back() == '/') ordner.pop_back();
    auto dateien = [](size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
    if (was.phase == UmbenennenPhase::Freimachen)
        return "An interrupted rename in " + ordner + " was undone: " + dateien(was.zuAlt) +
               (was.zuAlt == 1 ? " has its old name" : " have their old names") +
               (was.zuNeu == 0 ? ""
                               : ", " + dateien(was.zuNeu) +
                                     (was.zuNeu == 1 ? " its new name" : " their new names"));
    return "Interrupted rename in " + ordner + " finished: " + dateien(was.zuNeu) + " renamed" +
           (was.zuAlt == 0 ? ""
                           : ", " + dateien(was.zuAlt) +
                                 (was.zuAlt == 1 ? " kept its old name" : " kept their old names"));
}

std::string UmbenennenJournalOffen(const fs::path& folder) {
    const fs::path journal = folder / kJournal;
    const std::string kopf = "journal " + journal.string();
    OffenesJournal offen;
    std::string grund, text;
    switch (oeffnen(journal, offen, grund)) {
        case Oeffnung::Fehlt:
            return {};
        case Oeffnung::Belegt:
            return kopf + ": a rename run is working there";
        case Oeffnung::Fremd:
            return kopf + ": it cannot be read (" + grund + ")";
        case Oeffnung::Offen:
            break;
    }
    JournalInhalt j;
    if (!lesen(offen.fd, text, grund) || !parsen(text, j, grund))
        return kopf + ": it cannot be read (" + grund + ")";
    std::vector<std::string> haengend;
    for (const UmbenennenEintrag& e : j.eintraege)
        if (existiert(folder / e.temp)) haengend.push_back(e.temp);
    if (haengend.empty()) return {};
    return kopf + " still holds " + namensListe(haengend);
}

bool UmbenennenBeimStart(const std::vector<std::string>& folders) {
    bool alle = true;
    std::vector<std::string> berichte;  // what each recovery that moved files did
    auto wiederherstellen = [&](const fs::path& ordner) {
        UmbenennenRueckschau was;
        const bool fertig = UmbenennenWiederherstellen(ordner, &was);
        // A recovery that could not finish said so in red already.
        if (const std::string b = UmbenennenRueckschauText(ordner, was); fertig && !b.empty())
            berichte.push_back(b);
        return fertig;
    };
    if (const fs::path n = notiz("."); !n.empty() && existiert(n.parent_path())) {
        const fs::path notizen = n.parent_path();
        if (!notizOrdnerEcht(notizen)) {
            // Followed, it would hand another folder's files to the removals below.
            const bool link = fs::is_symlink(fs::symlink_status(notizen));
            Protokoll_infolinksrot(
                "Notes of unfinished renames: " + notizen.string() +
                (link ? " is a link; remove the link" : " is not a folder; remove it"));
            alle = false;
        } else {
            std::error_code ec;
            std::vector<fs::path> dateien;
            for (fs::directory_iterator it(notizen, ec), ende; !ec && it != ende; it.increment(ec))
                dateien.push_back(it->path());
            for (const fs::path& datei : dateien) {
                // Only the notes this program writes are read or removed.
                if (!notizName(datei.filename().string()) || !eigeneRegulaereDatei(datei)) continue;
                // A note holds one folder path.
                std::vector<uint8_t> bytes;
                std::string grund;
                if (!DateiLesenBis(datei, 1u << 16, bytes, grund)) bytes.clear();
                const std::string ordner(bytes.begin(), bytes.end());
                if (!ordner.empty() && fs::is_directory(ordner, ec)) {
                    if (!existiert(fs::path(ordner) / kJournal)) fs::remove(datei, ec);
                    alle = wiederherstellen(ordner) && alle;
                } else if (fs::remove(datei, ec)) {
                    // The folder is gone: its own next rename run recovers.
                    Protokoll(datei.string() + ": note of an unfinished rename removed (" +
                              (ordner.empty() ? std::string("it names no folder")
                                              : ordner + " is not a folder") +
                              ")");
                }
            }
        }
    }
    for (const std::string& f : folders)
        if (!f.empty()) alle = wiederherstellen(f) && alle;
    // The red line of a journal that stays keeps the status label.
    for (const std::string& b : berichte) {
        if (alle)
            Protokoll_infolinks(b);
        else
            Protokoll(b);
    }
    return alle;
}
