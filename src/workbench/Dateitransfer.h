#pragma once
// Copying and moving files and folders for the drops of the folder trees and file lists, and
// the file list's "Backup files".
//
// No file is lost and none is half-written: a copy goes to a temporary file in the target's
// folder and is renamed over the target only when complete; a move renames within one file
// system and otherwise copies first and removes the source only after the copy succeeded. A
// failure leaves source and target as they were and gives the reason.
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/BrivelHost.h"

enum class TransferModus { Kopieren, Verschieben };

// One file. A target that exists is replaced only when ersetzen is set (otherwise it is a
// failure, "file exists"). The copy keeps the source's modification time.
bool DateiKopieren(const std::filesystem::path& quelle, const std::filesystem::path& ziel,
                   bool ersetzen, std::string& reason);
bool DateiVerschieben(const std::filesystem::path& quelle, const std::filesystem::path& ziel,
                      bool ersetzen, std::string& reason);

struct TransferErgebnis {
    int uebertragen = 0;     // copied or moved
    int fehler = 0;          // failed, source and target kept
    int nichtErsetzt = 0;    // target existed and was kept (No, or the box closed)
    int gleicherOrdner = 0;  // already in the destination folder
};

// The file transfer of a drop: the files named in liste go into folder ziel (with or without
// a trailing separator), logged under the header kopf. Names whose folder is ziel (compared
// as canonical paths) are logged in red and removed from liste. An existing target is asked
// for through the host's Yes/No/All box: Yes replaces it, All replaces it and every later one
// without asking, No logs " ==> not overwritten", a closed box skips it silently. A failure
// is appended in red to the file's log line with its reason and the transfer goes on. The
// progress meter gets i * 100 / (names before the removals) after the i-th file (from 0).
TransferErgebnis DateienTransferieren(std::vector<std::string>& liste, const std::string& ziel,
                                      TransferModus modus, const std::string& kopf,
                                      BrivelHost& host);

// Where a folder dropped on the right side arrives: zielOrdner / the source's last name.
std::filesystem::path OrdnerKopierenZiel(const std::string& quelle, const std::string& zielOrdner);

// Copies folder quelle with its files and subfolders to ziel (created when missing). Nothing
// is overwritten: each file or link that exists in ziel already is skipped with a red log
// line. A folder is never copied into itself or below itself. On failure the red
// " !!!! Error. Directory copy failed" is appended to the last log line, followed by a red
// line with the reason; what was copied stays.
bool OrdnerKopieren(const std::filesystem::path& quelle, const std::filesystem::path& ziel,
                    BrivelHost& host);

// "Backup files": copies the files into the new folder ordner + "/Backup" + datum + "/"
// (replacing files of the same name there) and logs each copy. backupOrdner gets that folder
// with its trailing separator. Stops at the first failure, logged in red, with the reason.
bool DateienSichern(const std::vector<std::string>& dateien, const std::string& ordner,
                    const std::string& datum, std::string& backupOrdner, std::string& reason);
