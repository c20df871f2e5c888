#include "stacking/DateiSicherung.h"

#include <unistd.h>
#include <cerrno>
#include <random>
#include <system_error>

#include "imaging/io/BildDatei.h"
#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/DateiKopie.h"

namespace fs = std::filesystem;

namespace {

// Copies file to target through a temporary file in target's folder; link() never replaces an
// existing name, so a file of that name made meanwhile wins (Vorhanden).
SicherungErgebnis KopieAnlegen(const fs::path& file, const fs::path& target, std::string& reason) {
    std::error_code ec;
    const fs::path folder = target.parent_path();
    std::random_device rd;
    const fs::path temp = folder / (".brivel-backup-" + std::to_string(rd()) + ".tmp");
    if (!DateiInhaltKopieren(file, temp, reason)) {
        fs::remove(temp, ec);
        return SicherungErgebnis::Fehlgeschlagen;
    }
    if (::link(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        if (err == EEXIST) return SicherungErgebnis::Vorhanden;
        reason = "cannot create " + target.string() + ": " + DateiFehlerText(err);
        return SicherungErgebnis::Fehlgeschlagen;
    }
    fs::remove(temp, ec);
    return SicherungErgebnis::Kopiert;
}

}  // namespace

SicherungErgebnis DateiSichern(const fs::path& file, const fs::path& backupFolder,
                               std::string& reason) {
    std::error_code ec;
    const fs::path target = backupFolder / file.filename();
    if (fs::exists(fs::symlink_status(target, ec))) return SicherungErgebnis::Vorhanden;
    if (!fs::is_directory(backupFolder, ec)) {
        reason = "backup folder " + backupFolder.string() + " does not exist";
        return SicherungErgebnis::Fehlgeschlagen;
    }
    return KopieAnlegen(file, target, reason);
}

bool SicherungPasst(const fs::path& backup, int w, int h, std::string& reason) {
    TIEBitmap b;
    std::string fehler;
    if (!LoadImageFile(backup, b, fehler)) {
        reason = "it cannot be loaded: " + fehler;
        return false;
    }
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
    reason =
        "no free name for a backup of " + file.filename().string() + " in " + backupFolder.string();
    return {};
}
