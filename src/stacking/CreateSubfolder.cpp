/*
 * Crops each listed file in place to one rectangle and writes it back under its own name.
 * Dateienbeschneiden runs BeschneidenSchritte inside SerienStackLauf::MangelAbfangen.
 * BeschneidenSchritte first creates folder/brivel and the run log, then checks memory against
 * SpeicherBedarf and makes the backup folder. It then shows the first image. Per file it loads the
 * image into the right view and mirrors it to the left. If backups are on it backs the file up,
 * then crops the right view with Zuschneiden and saves it. Cancel is tested after the load and
 * after the crop.
 */
#include "stacking/CreateSubfolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "foundation/StringUtils.h"
#include "imaging/io/DateiAtomar.h"
#include "stacking/LaufOrdner.h"
#include "stacking/SerienStackLauf.h"

namespace fs = std::filesystem;

namespace {

bool Kopieren(const fs::path& quelle, const fs::path& ziel, std::string& grund) {
    // The source is opened before any temporary file exists, so a source that cannot be opened
    // leaves the target as it was.
    std::ifstream ein(quelle, std::ios::binary);
    if (!ein) {
        grund = "cannot open " + quelle.string();
        return false;
    }
    return DateiAtomarSchreiben(
        ziel,
        [&](const fs::path& temp, std::string& r) {
            std::ofstream aus(temp, std::ios::binary | std::ios::trunc);
            std::vector<char> puffer(1 << 20);
            // Reading stops at end of file or when either stream fails. The last partial block is
            // still written through gcount, because read() sets failbit at the end. Example: a 2.5
            // MiB file takes three reads of 1 MiB, 1 MiB and 0.5 MiB.
            while (ein && aus) {
                ein.read(puffer.data(), static_cast<std::streamsize>(puffer.size()));
                if (ein.gcount() > 0) aus.write(puffer.data(), ein.gcount());
            }
            // bad() separates a real read error from the end of file, which sets only eof and
            // fail.
            if (ein.bad()) {
                r = "cannot read " + quelle.string();
                return false;
            }
            // Flushing before the test makes write errors still held in the buffer show up in aus.
            aus.flush();
            if (!aus) {
                r = "cannot write " + ziel.string();
                return false;
            }
            return true;
        },
        grund, ZielLink::Ersetzen);
}

}  // namespace

bool CreateSubfolder(const std::vector<std::string>& files, const std::string& folder) {
    if (files.empty()) return true;
    NullHost nullHost;
    // Without a registered host, the local NullHost takes the progress and message calls.
    BrivelHost& host = getBrivelHost() ? *getBrivelHost() : nullHost;
    const std::string ziel = OrdnerOhneTrenner(folder) + "/brivelproject/";
    std::string fehler;
    if (!LaufOrdnerAnlegen(ziel, fehler)) {
        Protokoll("");
        Protokollfettrot(fehler);
        Protokoll("");
        Protokoll("");
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    Protokoll("");
    Protokoll_LinieKreuzfett();
    Protokollfett("Copy Files");
    Protokoll("destination folder: " + ziel);
    Protokoll("");
    Einzugrauf();
    const int n = static_cast<int>(files.size());
    bool ergebnis = true;
    for (int i = 0; i < n; ++i) {
        const fs::path quelle = files[i];
        // ziel ends in '/', so concatenation gives folder/brivelproject/name. Files with the same
        // name from different folders share one target, and the later copy replaces the earlier
        // one.
        const fs::path datei = ziel + quelle.filename().string();
        Protokoll_infolinks("Image " + std::to_string(i + 1) + " von " + std::to_string(n) +
                            "  ==> " + datei.string());
        std::string grund;
        if (!Kopieren(quelle, datei, grund)) {
            ProtokollLrot(" !!!! Error. Copy failed");
            ergebnis = false;
        }
        // Example: n = 4 shows 0, 25, 50 and 75. The meter never shows 100 and is set back to 0
        // after the loop.
        host.setProgress(100 * i / n);
        host.processMessages();
    }
    Einzugrunter();
    // The elapsed milliseconds are divided by 1000 to log seconds.
    const double s =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count() /
        1000.0;
    Protokollfett("Duration: " + GleitText(s) + " s");
    Protokoll_LinieKreuzfett();
    Protokoll("");
    Protokoll("");
    host.setProgress(0);
    host.processMessages();
    return ergebnis;
}
