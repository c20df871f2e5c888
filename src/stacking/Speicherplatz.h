#pragma once
// Whether a run's folder has room for what the run will write: the free space of its file
// system (statvfs, the space an unprivileged writer may use), and a conservative estimate of
// the bytes a stack needs when it rewrites its inputs.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// Free bytes in the file system holding folder; nullopt when it cannot be read.
using FreierPlatzLeser = std::function<std::optional<uint64_t>(const std::filesystem::path&)>;
std::optional<uint64_t> FreierPlatz(const std::filesystem::path& folder);
// Replaces the reading (tests simulate a full disk); an empty function restores statvfs.
void setFreierPlatzLeser(FreierPlatzLeser leser);

// Upper bound of one w x h image of format in a file: the raw samples with a quarter on top
// (what no codec's output exceeds on real images) and 64 KiB for headers and metadata.
uint64_t BildDateiHoechstens(int w, int h, TIEPixelFormat format);

// What a stack that may rewrite every input needs at most besides its results: each rewrite
// replaces its file (the rename frees the old one) in the file's own format, so a file grows
// to at most twice its size (capped by BildDateiHoechstens), plus the largest rewrite's
// temporary; with backup, a copy of every input.
uint64_t ZurueckschreibBedarf(const std::vector<std::string>& files, int w, int h,
                              TIEPixelFormat format, bool sicherung);

// Checks that folder has bedarf bytes free. False after the bold red line "Not enough free
// disk space in <folder> for <was>: about <n> MB needed, <m> MB free". An unreadable free space
// passes (the writes then report their own failures).
bool PlatzPruefen(const std::filesystem::path& folder, uint64_t bedarf, const std::string& was);
