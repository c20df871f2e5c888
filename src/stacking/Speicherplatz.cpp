#include "stacking/Speicherplatz.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

#include "foundation/Protokoll.h"

namespace fs = std::filesystem;

namespace {

std::mutex leserMutex;
FreierPlatzLeser leser;

std::optional<uint64_t> statvfsLesen(const fs::path& folder) {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) return std::nullopt;
    return static_cast<uint64_t>(s.f_bavail) * static_cast<uint64_t>(s.f_frsize);
}

uint64_t Megabytes(uint64_t bytes) { return (bytes + (uint64_t{1} << 20) - 1) >> 20; }

}  // namespace

std::optional<uint64_t> FreierPlatz(const fs::path& folder) {
    FreierPlatzLeser l;
    {
        std::lock_guard<std::mutex> lock(leserMutex);
        l = leser;
    }
    return l ? l(folder) : statvfsLesen(folder);
}

void setFreierPlatzLeser(FreierPlatzLeser neu) {
    std::lock_guard<std::mutex> lock(leserMutex);
    leser = std::move(neu);
}

uint64_t BildDateiHoechstens(int w, int h, TIEPixelFormat format) {
    const uint64_t roh = static_cast<uint64_t>(w > 0 ? w : 0) *
                         static_cast<uint64_t>(h > 0 ? h : 0) *
                         static_cast<uint64_t>(BitsPerPixel(format)) / 8;
    return roh + roh / 4 + (uint64_t{64} << 10);
}

uint64_t ZurueckschreibBedarf(const std::vector<std::string>& files, int w, int h,
                              TIEPixelFormat format, bool sicherung) {
    const uint64_t roh = BildDateiHoechstens(w, h, format);
    uint64_t wachstum = 0, temporaer = 0;
    for (const std::string& f : files) {
        std::error_code ec;
        const uint64_t alt = fs::file_size(f, ec);
        if (ec) continue;
        // A rewrite keeps the file's format and compression: twice its size is far above what
        // the same content in the same codec takes; the raw bound caps uncompressed files.
        const uint64_t neu = std::min(roh, 2 * alt + (uint64_t{64} << 10));
        if (neu > alt) wachstum += neu - alt;
        temporaer = std::max(temporaer, neu);
        if (sicherung) wachstum += alt;
    }
    return wachstum + temporaer;
}

bool PlatzPruefen(const fs::path& folder, uint64_t bedarf, const std::string& was) {
    const std::optional<uint64_t> frei = FreierPlatz(folder);
    if (!frei || *frei >= bedarf) return true;
    Protokollfettrot("Not enough free disk space in " + folder.string() + " for " + was +
                     ": about " + std::to_string(Megabytes(bedarf)) + " MB needed, " +
                     std::to_string(*frei >> 20) + " MB free");
    return false;
}
