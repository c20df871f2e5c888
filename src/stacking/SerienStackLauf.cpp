/*
 * Holds what the GUI-thread series runs share: the host or a NullHost, the host's two views or the
 * run's own, the run log, memory checks, logged loading and the closing lines. Constructing the
 * object sets the busy cursor and the start time, and destruction clears the cursor. The
 * destructor also closes a log still open, so a run left by an exception still has its log closed.
 * RunLogAnlegen must open the log for RunLogBeenden to close anything. logOffen_ and
 * logGeschrieben_ give a repeated close the first answer.
 */
#include "stacking/SerienStackLauf.h"

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/BrivelGlobals.h"
#include "foundation/ProgrammOrdner.h"
#include "foundation/Protokoll.h"
#include "foundation/SpeicherMangel.h"
#include "foundation/Speicherbudget.h"
#include "foundation/StringUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/DateiAtomar.h"
#include "stacking/Mitteln.h"

// Only one separator is dropped, so "a//" becomes "a/"; an empty string stays empty.
std::string OrdnerOhneTrenner(const std::string& folder) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        return folder.substr(0, folder.size() - 1);
    return folder;
}

// Returns the format from before the grey-to-colour step, so a grey series is still reported as
// ie8g while the image is already ie24RGB.
TIEPixelFormat SerienArbeitsformat(TIEBitmap& bild) {
    KorrigiereFalschesPixelFormat(&bild);
    const TIEPixelFormat f = bild.PixelFormat();
    if (f == ie8g) bild.SetPixelFormat(ie24RGB);
    return f;
}

// links_ and rechts_ read host_, which is declared before them and so is set first. Without a
// host, the run draws into its own views.
SerienStackLauf::SerienStackLauf()
    : host_(getBrivelHost() ? getBrivelHost() : &nullHost_),
      links_(host_->viewLinks() ? host_->viewLinks() : &eigeneLinks_),
      rechts_(host_->viewRechts() ? host_->viewRechts() : &eigeneRechts_),
      start_(std::chrono::steady_clock::now()) {
    host_->setBusyCursor(true);
}

SerienStackLauf::~SerienStackLauf() {
    RunLogBeenden();
    host_->setBusyCursor(false);
}

void SerienStackLauf::zeigen(Ansicht a) {
    (a == Ansicht::Links ? links_ : rechts_)->Update();
    host_->repaintView(a);
}

void SerienStackLauf::erstesZeigen() {
    zeigen(Ansicht::Links);
    if (gflag_InitialEinpassen) host_->fitView(Ansicht::Links);
    pumpen();
}

void SerienStackLauf::erstesBeidseitsZeigen(const std::string& name) {
    erstesZeigen();
    host_->setNameLinks(name);
    pumpen();
    // The right view gets a copy of the left image only after the name is set. The pumps in
    // between let the host repaint each step.
    rechts().Assign(links());
    zeigen(Ansicht::Rechts);
    pumpen();
}

void SerienStackLauf::Kopfzeilen(const std::filesystem::path& serie, const std::string& titel) {
    Protokoll("");
    Protokollfett(std::string(84, '-'));
    Protokollfett("Folder " + serie.string() + ": " + titel);
    Protokoll("");
}

bool SerienStackLauf::RunLogAnlegen(const std::filesystem::path& logOrdner) {
    logOrdner_ = logOrdner;
    // A killed run's "log.rtf" temporary goes where this run saves its log.
    OrdnerTemporaereAufraeumen(logOrdner);
    try {
        RunLogOeffnen(logOrdner.string());
        logOffen_ = true;
        return true;
    } catch (const std::exception& e) {
        // On failure logOffen_ stays false, so a later RunLogBeenden closes nothing and returns
        // logGeschrieben_, which starts as true.
        gb_LogDatei.reset();
        Protokollfettrot("Error creating log file");
        Protokollrot(e.what());
        return false;
    }
}

bool SerienStackLauf::RunLogBeenden() {
    if (!logOffen_) return logGeschrieben_;
    // Cleared before closing, so a failed close is not tried again by the destructor.
    logOffen_ = false;
    // A line that failed to reach the log marks it incomplete, even when closing succeeds.
    if (RunLogAusgefallen()) logGeschrieben_ = false;
    try {
        RunLogSchliessen(logOrdner_.string());
    } catch (const std::exception& e) {
        gb_LogDatei.reset();
        Protokollfettrot(e.what());
        logGeschrieben_ = false;
    } catch (...) {
        gb_LogDatei.reset();
        logGeschrieben_ = false;
    }
    return logGeschrieben_;
}

bool SerienStackLauf::SpeicherReicht(const std::vector<std::string>& files,
                                     const SpeicherSchaetzung& bedarf) {
    ImageFileInfo kopf;
    std::string fehler;
    // No files, or a header that cannot be read, lets the run go on; the load reports the problem
    // later.
    if (files.empty() || !ReadImageInfo(files[0], kopf, fehler)) return true;
    if (!SpeicherPruefen(
            bedarf(kopf, static_cast<int>(files.size())) + TParallel::ArbeiterBelegung(),
            "this series", TParallel::ArbeiterPlatz()))
        return false;
    // Starting the workers runs under MangelAbfangen, so a failure to start them becomes false
    // with its line.
    return MangelAbfangen([] {
        TParallel::ArbeiterStarten();
        return true;
    });
}

bool SerienStackLauf::MangelAbfangen(const std::function<bool()>& schritte) {
    // The indent depth is saved so that a shortage unwinds the log's indentation back to this
    // level before its line is written.
    const int einzug = gb_Einzugnum;
    try {
        return schritte();
    } catch (const std::exception& e) {
        const std::string zeile = SpeicherMangelZeile(e);
        // An exception that is not a shortage is rethrown unchanged.
        if (zeile.empty()) throw;
        while (gb_Einzugnum > einzug) Einzugrunter();
        Protokollfettrot(zeile);
        return false;
    }
}

// A negative height gives 0 bytes.
uint64_t SerienStackLauf::BildBytes(const ImageFileInfo& kopf, TIEPixelFormat format) {
    return static_cast<uint64_t>(RowLenFor(kopf.width, format)) *
           static_cast<uint64_t>(kopf.height > 0 ? kopf.height : 0);
}

namespace {
// Derives from std::bad_alloc and returns the loader's text from what().
struct LadeSpeicherMangel : std::bad_alloc {
    explicit LadeSpeicherMangel(std::string t) : text(std::move(t)) {}
    const char* what() const noexcept override { return text.c_str(); }
    std::string text;
};
}  // namespace

void SerienStackLauf::LadefehlerMelden(const std::filesystem::path& file, const std::string& fehler,
                                       bool andereGroesse) {
    if (!andereGroesse && LadeFehlerSpeicher(fehler))
        throw LadeSpeicherMangel(fehler.substr(fehler.find("not enough memory")));
    Protokollfettrot(file.string() + (andereGroesse ? ": Image sizes differs" : ": Loading error"));
    if (!andereGroesse && !fehler.empty()) Protokollrot(fehler);
}

bool SerienStackLauf::laden(const std::filesystem::path& file, TIEBitmap& dst) {
    std::string fehler;
    if (LoadImageFile(file, dst, fehler)) return true;
    LadefehlerMelden(file, fehler);
    return false;
}

bool SerienStackLauf::laden(const std::filesystem::path& file, TIEBitmap& dst, int w, int h) {
    std::string fehler;
    bool andereGroesse = false;
    if (LoadImageFileSized(file, w, h, dst, fehler, andereGroesse)) return true;
    LadefehlerMelden(file, fehler, andereGroesse);
    return false;
}

long long SerienStackLauf::millisekunden() const {
    // A steady clock, so changes to the system time do not shift the duration.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

bool SerienStackLauf::Abschliessen(const std::string& titel, int n,
                                   const std::filesystem::path& projekt) {
    infolinks(titel);
    DauerZeilen(titel, n);
    // Converts only when 16-bit results are off and a right image exists that is not yet ie24RGB;
    // the view is redrawn after the change.
    if (!gflag_16BitRGB && !rechts().IsEmpty() && rechts().PixelFormat() != ie24RGB) {
        rechts().SetPixelFormat(ie24RGB);
        zeigen(Ansicht::Rechts);
    }
    host().setProgress(0);
    // The log is closed after the duration lines, so those lines are still written to it.
    const bool logGeschrieben = RunLogBeenden();
    host().setSaveDialogRechtsFolder(projekt.string() + "/");
    return logGeschrieben;
}

void SerienStackLauf::DauerZeilen(const std::string& titel, int n) const {
    const long long ms = millisekunden();
    // 12500 ms over 3 images gives 12500 / 3 = 4166 ms per image in integer division; n of 0 or 1
    // divides by 1.
    Protokollfett(titel + ";  Duration: " + GleitText(ms / 1000.0) +
                  " s;  Duration per image: " + std::to_string(ms / (n > 1 ? n : 1)) + " ms");
    Protokollfett(std::string(84, '-'));
    Protokoll("");
}
