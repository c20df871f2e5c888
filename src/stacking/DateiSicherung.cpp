#include "stacking/DateiSicherung.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

SicherungErgebnis DateiSichern(const fs::path& file, const fs::path& backupFolder,
                               std::string& reason) {
    std::error_code ec;
    const fs::path target = backupFolder / file.filename();
    if (fs::exists(fs::symlink_status(target, ec))) return SicherungErgebnis::Vorhanden;
    if (!fs::is_directory(backupFolder, ec)) {
        reason = "backup folder " + backupFolder.string() + " does not exist";
        return SicherungErgebnis::Fehlgeschlagen;
    }
    std::random_device rd;
    const fs::path temp = backupFolder / (".brivel-backup-" + std::to_string(rd()) + ".tmp");
    if (!fs::copy_file(file, temp, fs::copy_options::overwrite_existing, ec)) {
        reason =
            "cannot copy " + file.string() + " to " + backupFolder.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return SicherungErgebnis::Fehlgeschlagen;
    }
    // link() never replaces an existing name: a backup made meanwhile wins.
    if (::link(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        if (err == EEXIST) return SicherungErgebnis::Vorhanden;
        reason = "cannot create " + target.string() + ": " + std::strerror(err);
        return SicherungErgebnis::Fehlgeschlagen;
    }
    fs::remove(temp, ec);
    return SicherungErgebnis::Kopiert;
}
