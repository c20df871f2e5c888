/*
 * Makes backup copies that never overwrite an existing file. KopieAnlegen writes the copy into a
 * temporary file beside the target (DateiNeben) and flushes it with Sichern. It then links the
 * copy in with Einsetzen without replacing anything, so a name that is taken reports Vorhanden.
 * DateiSichern uses the file's own name and treats a non-link entry there as an existing backup.
 * DateiSichernUnterFreiemNamen tries stem_k names until one is free. SicherungPasst checks a
 * backup by loading it and comparing its size. istLink uses lstat, so it tests the entry itself
 * and not what a link points to.
 */
#include "stacking/DateiSicherung.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "imaging/io/BildDatei.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/DateiKopie.h"

namespace fs = std::filesystem;

namespace {

bool istLink(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Copies file to target through a temporary file in target's folder, flushed with the
// folder's entry before it returns; the name is taken only while no file has it, so a file of
// that name made meanwhile wins (Vorhanden).
SicherungErgebnis KopieAnlegen(const fs::path& file, const fs::path& target, std::string& reason) {
    DateiNeben temp;
    if (!temp.Anlegen(target)) {
        reason = "cannot copy " + file.string() + " to " + target.parent_path().string() + ": " +
                 DateiFehlerText(temp.Fehler());
        return SicherungErgebnis::Fehlgeschlagen;
    }
    if (!DateiInhaltKopierenNach(file, temp.Fd(), target, reason))
        return SicherungErgebnis::Fehlgeschlagen;
    if (!temp.Sichern()) {
        reason = "cannot copy " + file.string() + " to " + target.parent_path().string() + ": " +
                 temp.Ursache(temp.Fehler());
        return SicherungErgebnis::Fehlgeschlagen;
    }
    // A link at the name is no backup: it is replaced, never written through.
    bool ok = temp.Einsetzen(target, false);
    // Retries happen only when Einsetzen failed with EEXIST and the entry at the name is a link.
    // The link is unlinked and the insert retried, at most three more times. A regular file at the
    // name never enters the loop and falls through to Vorhanden.
    for (int versuch = 0; !ok && temp.Fehler() == EEXIST && versuch < 3 && istLink(target);
         ++versuch) {
        ::unlink(target.c_str());
        ok = temp.Einsetzen(target, false);
    }
    if (!ok) {
        // EEXIST left over after the retries means some file took the name meanwhile. That counts
        // as an existing backup, not an error, and reason is left unset.
        if (temp.Fehler() == EEXIST) return SicherungErgebnis::Vorhanden;
        reason = "cannot create " + target.string() + ": " + temp.Ursache(temp.Fehler());
        return SicherungErgebnis::Fehlgeschlagen;
    }
    return SicherungErgebnis::Kopiert;
}

}  // namespace

SicherungErgebnis DateiSichern(const fs::path& file, const fs::path& backupFolder,
                               std::string& reason) {
    std::error_code ec;
    const fs::path target = backupFolder / file.filename();
    // symlink_status does not follow links, so a dangling link is seen too. A link is no backup
    // and goes on to the copy. If the status query fails, exists is false and a copy is attempted.
    if (fs::exists(fs::symlink_status(target, ec)) && !istLink(target))
        return SicherungErgebnis::Vorhanden;
    // The folder is checked only when a copy is needed, so an existing backup reports Vorhanden
    // first.
    if (!fs::is_directory(backupFolder, ec)) {
        reason = "backup folder " + backupFolder.string() + " does not exist";
        return SicherungErgebnis::Fehlgeschlagen;
    }
    return KopieAnlegen(file, target, reason);
}

bool SicherungPasst(const fs::path& backup, int w, int h, std::string& reason) {
    TIEBitmap b;
    std::string fehler;
    // The whole backup is decoded; failing to load it counts as not matching, and the loader's
    // message goes into reason.
    if (!LoadImageFile(backup, b, fehler)) {
        reason = "it cannot be loaded: " + fehler;
        return false;
    }
    // Only width and height are compared; the pixel format may differ.
    if (b.Width() != w || b.Height() != h) {
        reason =
            "it has " + std::to_string(b.Width()) + " x " + std::to_string(b.Height()) + " pixels";
        return false;
    }
    return true;
}

fs::path DateiSichernUnterFreiemNamen(const fs::path& file, const fs::path& backupFolder,
                                      std::string& reason) {
    std::error_code ec;
    if (!fs::is_directory(backupFolder, ec)) {
        reason = "backup folder " + backupFolder.string() + " does not exist";
        return {};
    }
    const std::string stamm = file.stem().string(), endung = file.extension().string();
    // k runs from 1 to 9999, and any entry at a name, links included, skips it. Example: photo.tif
    // with photo_1.tif present goes to photo_2.tif. Vorhanden from KopieAnlegen means the name was
    // taken meanwhile, so the next k is tried. Fehlgeschlagen stops with KopieAnlegen's reason.
    for (int k = 1; k < 10000; ++k) {
        const fs::path target = backupFolder / (stamm + "_" + std::to_string(k) + endung);
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        switch (KopieAnlegen(file, target, reason)) {
            case SicherungErgebnis::Kopiert:
                return target;
            case SicherungErgebnis::Vorhanden:
                continue;
            case SicherungErgebnis::Fehlgeschlagen:
                return {};
        }
    }
    // Reached only when all 9999 numbered names are taken.
    reason =
        "no free name for a backup of " + file.filename().string() + " in " + backupFolder.string();
    return {};
}
