#pragma once
// One-time backup copies of input files before an operation rewrites them.
#include <filesystem>
#include <string>

enum class SicherungErgebnis {
    Kopiert,    // the file was copied into the backup folder
    Vorhanden,  // the backup folder already holds a file of that name; nothing was copied
    Fehlgeschlagen,
};

// Copies file into backupFolder under its own name unless a file of that name is there
// already (an existing backup is never overwritten; a link at the name is no backup and is
// replaced by the copy, never written through). The copy is written to a temporary file
// in the backup folder first (DateiNeben) and then linked in place, so a failed copy leaves no
// partial backup; the copy and its folder entry are on disk before this returns Kopiert, so a
// rewrite of file that follows never reaches the disk before its backup. On failure reason
// says why.
SicherungErgebnis DateiSichern(const std::filesystem::path& file,
                               const std::filesystem::path& backupFolder, std::string& reason);

// Whether backup can be the backup of an image of w x h pixels: it loads as an image of that
// size. On false reason says why ("it cannot be loaded: ..." or "it has W x H pixels").
bool SicherungPasst(const std::filesystem::path& backup, int w, int h, std::string& reason);

// Copies file into backupFolder under the first name that no file there has: stem + "_" + k +
// extension, k = 1, 2, ... (as DateiSichern, never over an existing file). Returns the new
// backup's path, or an empty path with reason set on failure.
std::filesystem::path DateiSichernUnterFreiemNamen(const std::filesystem::path& file,
                                                   const std::filesystem::path& backupFolder,
                                                   std::string& reason);
