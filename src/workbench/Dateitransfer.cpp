/*
 * Carries out file and folder transfers on top of a file layer that writes each copy into a
 * temporary file beside its target. DateiKopieren and DateiVerschieben first check source and
 * target through uebertragbar. A copy, and a move across file systems, then go through
 * kopieAnlegen, while a move within one file system is a rename. DateienTransferieren walks a list
 * of names, asks the host about existing targets and counts the outcomes. OrdnerKopieren walks a
 * folder tree entry by entry, DateienSichern copies a list into a dated backup folder, and every
 * step writes to the shared log.
 */
#include "workbench/Dateitransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/DateiKopie.h"
#include "workbench/Ordnerregeln.h"
#include "workbench/Umbenennen.h"

namespace fs = std::filesystem;

namespace {

// The cause as the file layer words it: "disk full", "permission denied", ...
std::string fehlerText(int err) { return DateiFehlerText(err); }

// Copies quelle into a temporary file beside ziel and puts it in place: renamed over ziel when
// ersetzen, else under ziel's name only while no file has it. A killed copy leaves nothing, or
// a temporary that the next write into the folder removes.
bool kopieAnlegen(const fs::path& quelle, const fs::path& ziel, bool ersetzen,
                  std::string& reason) {
    std::error_code ec;
    // The temporary is created from ziel, so the final Einsetzen only has to put a finished file
    // in place in that folder.
    DateiNeben temp;
    if (!temp.Anlegen(ziel)) {
        reason = "cannot create a file in " + ziel.parent_path().string() + ": " +
                 fehlerText(temp.Fehler());
        return false;
    }
    // On failure, reason is left as the content copy filled it; no text is added here.
    if (!DateiInhaltKopierenNach(quelle, temp.Fd(), ziel, reason)) return false;
    // The time goes onto the temporary before Sichern and Einsetzen, so the file appears under
    // ziel already carrying the source's time. If the time cannot be read or set, the copy goes on
    // without it.
    const auto zeit = fs::last_write_time(quelle, ec);
    if (!ec) fs::last_write_time(temp.Pfad(), zeit, ec);
    if (!temp.Sichern()) {
        reason = "cannot write " + ziel.string() + ": " + fehlerText(temp.Fehler());
        return false;
    }
    // This is the only step that makes the copy visible under ziel. Every earlier failure returns
    // before it and leaves ziel untouched.
    if (!temp.Einsetzen(ziel, ersetzen)) {
        reason = (ersetzen ? "cannot replace " : "cannot create ") + ziel.string() + ": " +
                 fehlerText(temp.Fehler());
        return false;
    }
    return true;
}

bool vorhanden(const fs::path& p) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and is never overwritten. An error reading the status counts as absent.
    return fs::exists(fs::symlink_status(p, ec));
}

bool gleichesDateisystem(const fs::path& quelle, const fs::path& zielOrdner) {
    struct stat a {
    }, b{};
    // Compares the device of the source file with that of the target folder. If either stat fails
    // the answer is false, and a move takes the copy-then-remove path, which works across devices
    // too.
    return ::stat(quelle.c_str(), &a) == 0 && ::stat(zielOrdner.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev;
}

fs::path ohneTrenner(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

// A regular source, and a target that is free unless it may be replaced.
bool uebertragbar(const fs::path& quelle, const fs::path& ziel, bool ersetzen,
                  std::string& reason) {
    std::error_code ec;
    // is_regular_file follows links, so a link to a regular file passes. A missing source, a
    // folder or a status error all fail here.
    if (!fs::is_regular_file(quelle, ec)) {
        reason = quelle.string() + " is not a file";
        return false;
    }
    // Checked before any temporary is created, so a refused target leaves its folder untouched.
    if (!ersetzen && vorhanden(ziel)) {
        reason = "file exists";
        return false;
    }
    return true;
}

}  // namespace

bool DateiKopieren(const fs::path& quelle, const fs::path& ziel, bool ersetzen,
                   std::string& reason) {
    if (!uebertragbar(quelle, ziel, ersetzen, reason)) return false;
    return kopieAnlegen(quelle, ziel, ersetzen, reason);
}

bool DateiVerschieben(const fs::path& quelle, const fs::path& ziel, bool ersetzen,
                      std::string& reason) {
    if (!uebertragbar(quelle, ziel, ersetzen, reason)) return false;
    // The test uses ziel's folder because ziel itself may not exist yet. On one device, a rename
    // moves the file without copying its data.
    if (gleichesDateisystem(quelle, ziel.parent_path())) {
        OrdnerTemporaereAufraeumen(ziel.parent_path());
        if (!ersetzen) return DateiUmbenennenOhneErsetzen(quelle, ziel, reason);
        // rename replaces an existing ziel in one step, so the name is never without a file.
        if (::rename(quelle.c_str(), ziel.c_str()) == 0) return true;
        reason = "cannot replace " + ziel.string() + ": " + fehlerText(errno);
        return false;
    }
    // Across devices, the copy is complete and in place before the source is removed. If the
    // removal fails, both files exist and the call still reports failure.
    if (!kopieAnlegen(quelle, ziel, ersetzen, reason)) return false;
    std::error_code ec;
    if (!fs::remove(quelle, ec)) {
        reason =
            "copied, but " + quelle.string() + " could not be removed: " + fehlerText(ec.value());
        return false;
    }
    return true;
}

TransferErgebnis DateienTransferieren(std::vector<std::string>& liste, const std::string& ziel,
                                      TransferModus modus, const std::string& kopf,
                                      BrivelHost& host) {
    TransferErgebnis r;
    const fs::path d = ohneTrenner(ziel);
    // The logged folder gets one trailing separator, except the root, which already ends in one:
    // "/pics" logs as "/pics/", and "/" as "/".
    const std::string dText = d.string() + (d.string() == "/" ? "" : "/");
    Protokoll("");
    Protokoll_LinieKreuzfett();
    Protokollfett(kopf);
    Protokoll("destination folder: " + dText);
    Protokoll("");

    // Taken before the same-folder removals, so the progress divisor stays the original count even
    // when names are dropped.
    const int total = static_cast<int>(liste.size());
    // Walks from the end so that erasing entry k does not shift the entries still to be visited.
    for (size_t k = liste.size(); k-- > 0;) {
        std::error_code ec;
        // A folder that cannot be compared, such as a missing folder or the empty parent of a bare
        // name, answers false. Such a name stays in the list and is transferred.
        if (fs::equivalent(fs::path(liste[k]).parent_path(), d, ec)) {
            Protokollrot(" !!!!  Same folder: File not processed");
            liste.erase(liste.begin() + static_cast<std::ptrdiff_t>(k));
            ++r.gleicherOrdner;
        }
    }

    if (!liste.empty()) {
        const bool kopieren = modus == TransferModus::Kopieren;
        Protokoll("");
        Protokoll_Linie();
        Protokoll(kopieren ? "Copy files" : "Move files");
        // Set once by All and kept for the rest of the list, so no later box is shown.
        bool alleErsetzen = false;
        for (size_t i = 0; i < liste.size(); ++i) {
            const fs::path t = d / fs::path(liste[i]).filename();
            bool ersetzen = false;
            bool weiter = true;
            if (vorhanden(t)) {
                if (alleErsetzen) {
                    ersetzen = true;
                } else {
                    switch (host.jaNeinAlleBox("Brivel", "File " + ascii_NL + t.string() +
                                                             ascii_NL +
                                                             "already exists. Overwrite?")) {
                        case BrivelHost::JaNeinAlle::Ja:
                            ersetzen = true;
                            break;
                        case BrivelHost::JaNeinAlle::Alle:
                            alleErsetzen = ersetzen = true;
                            break;
                        case BrivelHost::JaNeinAlle::Nein:
                            Protokoll(" ==> not overwritten");
                            weiter = false;
                            break;
                        case BrivelHost::JaNeinAlle::Geschlossen:
                            weiter = false;
                            break;
                    }
                    // Pending host events are handled once the box has closed, before this file is
                    // transferred.
                    host.processMessages();
                }
            }
            if (weiter) {
                Protokoll(" ==> " + t.string());
                std::string reason;
                const bool ok = kopieren ? DateiKopieren(liste[i], t, ersetzen, reason)
                                         : DateiVerschieben(liste[i], t, ersetzen, reason);
                if (ok) {
                    ++r.uebertragen;
                } else {
                    ProtokollLrot(std::string(kopieren ? " !!!! Error. Copy failed"
                                                       : " !!!! Error. Move failed") +
                                  " (" + reason + ")");
                    ++r.fehler;
                }
            } else {
                // No and a closed box both land here; only No wrote a log line.
                ++r.nichtErsetzt;
            }
            // Reported after each file with i counted from 0. With 4 files, the meter shows 0, 25,
            // 50 and 75; with 4 names of which one was removed, it shows 0, 25 and 50.
            host.setProgress(static_cast<int>(i) * 100 / total);
            host.processMessages();
        }
    }
    Protokoll_LinieKreuzfett();
    Protokoll("");
    Protokoll("");
    return r;
}

fs::path OrdnerKopierenZiel(const std::string& quelle, const std::string& zielOrdner) {
    // Copying "/pics/Holiday/" into "/dst/" gives "/dst/Holiday". Stripping the separator first
    // keeps filename() from coming out empty.
    return ohneTrenner(zielOrdner) / ohneTrenner(quelle).filename();
}

bool OrdnerKopieren(const fs::path& quelle, const fs::path& ziel, BrivelHost& host) {
    std::string reason;
    bool ok = true;
    // Keeps only the first reason and clears ok, but does not stop the walk. Later entries are
    // still copied.
    auto fehler = [&](const std::string& why) {
        if (ok) reason = why;
        ok = false;
    };
    std::error_code ec;
    if (!fs::is_directory(quelle, ec)) {
        fehler("folder not found: " + quelle.string());
    } else if (LiegtImOrdner(ziel, quelle)) {
        fehler("a folder cannot be copied into itself: " + ziel.string());
    } else if (!fs::create_directories(ziel, ec) && ec) {
        fehler("cannot create " + ziel.string() + ": " + fehlerText(ec.value()));
    } else {
        fs::recursive_directory_iterator it(quelle, ec), ende;
        if (ec) fehler("cannot read " + quelle.string() + ": " + fehlerText(ec.value()));
        // The walk stops on the first iteration error. ec is also reused by relative, so an error
        // there ends the walk too and is reported after the loop.
        for (; !ec && it != ende; it.increment(ec)) {
            const fs::path rel = fs::relative(it->path(), quelle, ec);
            if (ec) break;
            const fs::path dst = ziel / rel;
            // Per-entry errors use e2, so a failed entry never ends the walk.
            std::error_code e2;
            // Links are tested first and copied as links. The iterator does not follow links to
            // folders, so a linked folder is not descended into.
            if (it->is_symlink(e2)) {
                if (vorhanden(dst)) {
                    Protokollrot(" !!!!  Exists, not copied: " + dst.string());
                } else {
                    fs::copy_symlink(it->path(), dst, e2);
                    if (e2)
                        fehler("cannot copy " + it->path().string() + ": " +
                               fehlerText(e2.value()));
                }
            } else if (it->is_directory(e2)) {
                // An existing folder at dst is reused, so copying over an earlier partial copy
                // fills in what is missing.
                if (!fs::is_directory(dst, e2) && !fs::create_directory(dst, e2))
                    fehler("cannot create " + dst.string() + ": " + fehlerText(e2.value()));
            } else if (vorhanden(dst)) {
                Protokollrot(" !!!!  Exists, not copied: " + dst.string());
            } else {
                std::string why;
                // Existence was checked just above. Passing ersetzen as false still refuses a file
                // that appeared in between.
                if (!DateiKopieren(it->path(), dst, false, why)) fehler(why);
            }
            host.processMessages();
        }
        if (ec) fehler("cannot read " + quelle.string() + ": " + fehlerText(ec.value()));
    }
    if (!ok) {
        ProtokollLrot(" !!!! Error. Directory copy failed");
        Protokollrot("  " + reason);
    }
    return ok;
}

bool DateienSichern(const std::vector<std::string>& dateien, const std::string& ordner,
                    const std::string& datum, std::string& backupOrdner, std::string& reason) {
    // For ordner "/pics/" and datum D, this gives "/pics/BackupD".
    const fs::path b = fs::path(ohneTrenner(ordner).string() + "/Backup" + datum);
    // Set before the folder is created, so on failure the caller still gets the path that was
    // tried.
    backupOrdner = b.string() + "/";
    std::error_code ec;
    // An existing backup folder is reused, and same-named files in it are replaced below.
    if (!fs::is_directory(b, ec) && !fs::create_directories(b, ec)) {
        reason = "cannot create " + backupOrdner + ": " + fehlerText(ec.value());
        Protokollrot(reason);
        return false;
    }
    Protokoll("");
    Protokoll(std::string(47, '='));
    for (const std::string& f : dateien) {
        // Stops at the first failure. Files copied before it stay in the backup folder, and reason
        // holds the failing file's cause.
        if (!DateiKopieren(f, b / fs::path(f).filename(), true, reason)) {
            Protokollrot("Backup " + f + " failed: " + reason);
            Protokoll_infolinks("");
            return false;
        }
        Protokoll_infolinks("Backup " + f + " to folder " + backupOrdner);
    }
    Protokoll(std::string(47, '='));
    Protokoll_infolinks("");
    return true;
}
