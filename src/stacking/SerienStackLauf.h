#pragma once
// What the plain series runs on the GUI thread share (crop, average, collage): the series
// folder, the two views (the host's, or the run's own without them), the run log that is
// closed on every way out, loading with a logged failure, and the closing duration line.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BrivelHost.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDateiTypen.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/view/BildAnsicht.h"

// folder without one trailing separator ('/' or '\').
std::string OrdnerOhneTrenner(const std::string& folder);

// Format check of the series runs: returns the corrected format (ie8g or ie24RGB) a series
// is compared by and leaves the image itself as ie24RGB (grey taken to colour).
TIEPixelFormat SerienArbeitsformat(TIEBitmap& bild);

class SerienStackLauf {
public:
    using Ansicht = BrivelHost::Ansicht;

    // Takes the start time and sets the busy cursor.
    SerienStackLauf();
    // Closes a run log still open (an exception left the run) and clears the busy cursor.
    ~SerienStackLauf();
    SerienStackLauf(const SerienStackLauf&) = delete;
    SerienStackLauf& operator=(const SerienStackLauf&) = delete;

    BrivelHost& host() { return *host_; }
    void pumpen() { host_->processMessages(); }
    TIEBitmap& links() { return links_->IEBitmap(); }
    TIEBitmap& rechts() { return rechts_->IEBitmap(); }
    // Redraws a view after its image changed.
    void zeigen(Ansicht a);
    // The first image, loaded into the left view: shown, fitted when gflag_InitialEinpassen is
    // set, and the host's messages pumped.
    void erstesZeigen();
    // erstesZeigen, the left name label set to name, and the first image copied to the right
    // view and shown there.
    void erstesBeidseitsZeigen(const std::string& name);
    // The run's heading in the log: an empty line, a bold rule of 84 "-", the bold line
    // "Folder " + serie + ": " + titel, and an empty line.
    static void Kopfzeilen(const std::filesystem::path& serie, const std::string& titel);

    // Opens "log.txt" in logOrdner, whose stale temporaries are cleaned first (a killed run's
    // "log.rtf.tmp<pid>" among them). False after the bold red "Error creating log file" and
    // a red line with the cause.
    bool RunLogAnlegen(const std::filesystem::path& logOrdner);
    // Closes the run log (gb_LogDatei cleared, "log.rtf" saved); a failure is a red line.
    // False when the log could not be written whole (a failed line, "log.rtf" not saved);
    // a later call gives the same answer.
    bool RunLogBeenden();

    // What a series stack holds at its peak for n files whose first one has the header kopf.
    using SpeicherSchaetzung = std::function<uint64_t(const ImageFileInfo& kopf, int n)>;
    // Before the first decode: whether the memory left holds bedarf of the first file's header
    // and what the worker threads will still take (TParallel::ArbeiterBelegung resident,
    // TParallel::ArbeiterPlatz of an address-space limit), then the workers started. False
    // after the bold red "Not enough memory for this series: about <n> needed, <m>
    // available", or the line for workers that could not be started
    // (SpeicherMangelZeile); no files or an unreadable header pass the check (the load
    // reports it).
    static bool SpeicherReicht(const std::vector<std::string>& files,
                               const SpeicherSchaetzung& bedarf);
    // Runs a series stack's steps: memory or a thread that could not be had ends them with
    // its line (SpeicherMangelZeile) in bold red and false, as a refused run; any other
    // exception leaves.
    static bool MangelAbfangen(const std::function<bool()>& schritte);
    // Bytes of one w x h image of format as a bitmap holds it.
    static uint64_t BildBytes(const ImageFileInfo& kopf, TIEPixelFormat format);

    // Loads file into dst. A failure logs path + ": Loading error" in bold red and the
    // loader's message in red, and leaves dst unchanged; a load that found no memory for the
    // image throws instead (LadefehlerMelden).
    static bool laden(const std::filesystem::path& file, TIEBitmap& dst);
    // The same for a later file of a series of w x h images: a file whose header gives another
    // size is not decoded; it logs path + ": Image sizes differs" in bold red and gives false.
    static bool laden(const std::filesystem::path& file, TIEBitmap& dst, int w, int h);
    // The lines of a file that could not be loaded: path + ": Image sizes differs" (another
    // size) or path + ": Loading error" in bold red, then the loader's message in red. A load
    // that found no memory for the image (LadeFehlerSpeicher) throws a std::bad_alloc whose
    // text is that of the message from "not enough memory" on: the later files would find
    // none either, and MangelAbfangen ends the run with that one line.
    static void LadefehlerMelden(const std::filesystem::path& file, const std::string& fehler,
                                 bool andereGroesse = false);

    // Milliseconds since the run started.
    long long millisekunden() const;
    // titel + ";  Duration: " + s + " s;  Duration per image: " + ms div max(n, 1) + " ms" in
    // bold, a bold rule of 84 "-" and an empty line.
    void DauerZeilen(const std::string& titel, int n) const;
    // Closing of a run that leaves its result in the right view: titel to the status label and
    // DauerZeilen; the right image to ie24RGB unless 16-bit results are on; progress 0; the run
    // log closed; the right save dialog set to projekt. Returns RunLogBeenden's answer.
    bool Abschliessen(const std::string& titel, int n, const std::filesystem::path& projekt);

private:
    TemporaereAufraeumRunde aufraeumen_;  // stale temporaries: once per folder and run
    BrivelHost* host_;
    NullHost nullHost_;
    BildAnsicht eigeneLinks_, eigeneRechts_;
    BildAnsicht* links_;
    BildAnsicht* rechts_;
    std::filesystem::path logOrdner_;
    bool logOffen_ = false;
    bool logGeschrieben_ = true;
    std::chrono::steady_clock::time_point start_;
};
