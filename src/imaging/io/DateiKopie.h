#pragma once
// Copying a file's bytes with the system's own cause on failure (a full disk says "disk full",
// not the "Input/output error" of a short std::filesystem copy).
#include <filesystem>
#include <string>

// Copies the regular file quelle into ziel (created, or emptied when it exists) and gives ziel
// quelle's permission bits. Nothing is flushed to disk. On failure reason is
// "cannot read <quelle>: <cause>" or "cannot copy <quelle> to <folder of ziel>: <cause>", the
// cause as DateiFehlerText words it ("disk full", "permission denied", ...); what was written
// of ziel stays for the caller to remove.
bool DateiInhaltKopieren(const std::filesystem::path& quelle, const std::filesystem::path& ziel,
                         std::string& reason);

// The same into the open, empty, writable descriptor zielFd of a file that will be named ziel
// (ziel names it in messages); the descriptor stays open.
bool DateiInhaltKopierenNach(const std::filesystem::path& quelle, int zielFd,
                             const std::filesystem::path& ziel, std::string& reason);
