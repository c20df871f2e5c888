#pragma once
// Whether a run's folder has room for what the run will write: the free space of its file
// system (statvfs, the space an unprivileged writer may use), and upper bounds of the bytes a
// stack writes, file by file.
//
// What a run needs is its peak, not what it leaves: a rewrite saves the new file as a
// temporary beside its original and renames it over it, so while it is written both exist.
// The bytes a run adds (free space before minus after) are the sum over its rewrites of new
// minus old size, the backups, the results and the log. Its peak adds to that, during the
// loop, the largest rewrite's temporary; the results are written after the loop, when no
// temporary is left, so the peak is the growth of the rewrites and backups plus the larger of
// the largest temporary and the results, plus the log (LaufBedarf). The bounds hold for real
// files, so the peak is never below what a run adds; it is close to it where the maps and
// results dominate (S2, P1), farther above with a lone ZIP result (S1) or many JPEG rewrites:
//   uncompressed TIFF (maps)  the raw samples, the strip table and 16 KiB of tags;
//   ZIP TIFF (results)        the raw samples plus deflate's worst case on data it cannot
//                             pack (stored blocks) and the same overheads: results are not
//                             assumed to pack (focus stacking adds detail to every input), so
//                             smooth images lie farther below it;
//   JPEG rewrite              the original's size times the largest growth measured at the
//                             quality the rewrite keeps (1.35 x at 85 and below, rising to
//                             2.3 x above 98): a frame shifted off its original's 8 x 8 grid
//                             costs more at a high quality; camera files grew by at most 1 %
//                             (a file that is not a JPEG inside: twice its raw 8-bit size);
//   TIFF, PNG, BMP rewrite    the raw bound of their format at the working depth (the file
//                             may have packed better, or been 8-bit grey, before) with 64 KiB
//                             for the metadata it carries over.
// Every file also gets a block (4 KiB) for the rounding of its last one, the run log 32 KiB
// and 2 KiB per image.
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

// Upper bounds of one w x h image of format as a TIFF file: uncompressed, and ZIP-compressed.
uint64_t TiffRohBytes(int w, int h, TIEPixelFormat format);
uint64_t TiffZipHoechstens(int w, int h, TIEPixelFormat format);

// Upper bound of the file a rewrite of datei (alt bytes now) writes for a w x h image of
// working depth format, in the type its extension names.
uint64_t NeuSchreibenHoechstens(const std::filesystem::path& datei, uint64_t alt, int w, int h,
                                TIEPixelFormat format);

// What rewriting every input may need: wachstum, the growth the rewrites leave (each new file
// less its original, where it is larger) and, with backup, a copy of every input; temporaer,
// the largest rewrite's new file. Unreadable files count nothing (they are not rewritten).
struct ZurueckschreibBedarf {
    uint64_t wachstum = 0;
    uint64_t temporaer = 0;
};
ZurueckschreibBedarf ZurueckschreibBedarfSchaetzen(const std::vector<std::string>& files, int w,
                                                   int h, TIEPixelFormat format, bool sicherung);

// The peak need of a run over n images that rewrites as z says and then writes ergebnisse
// bytes of results: z.wachstum + max(z.temporaer, ergebnisse) + the run log's room.
uint64_t LaufBedarf(const ZurueckschreibBedarf& z, uint64_t ergebnisse, int n);

// Checks that folder has bedarf bytes free. False after the bold red line "Not enough free
// disk space in <folder> for <was>: about <n> MB needed, <m> MB free". An unreadable free space
// passes (the writes then report their own failures).
bool PlatzPruefen(const std::filesystem::path& folder, uint64_t bedarf, const std::string& was);

// Test seam: sees the need of every run the frame computed, also of runs that check nothing
// (no alignment). An empty function removes it.
using PlatzBedarfBeobachter = std::function<void(uint64_t bedarf)>;
void setPlatzBedarfBeobachter(PlatzBedarfBeobachter beobachter);
void PlatzBedarfMelden(uint64_t bedarf);
