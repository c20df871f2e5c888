/*
 * Runs Commander lines. Each line is cut into word, parameters, folder and setting value, and its
 * word is looked up in a fixed rule table. The rule's operation is then called from the
 * CommanderOperationen map with the folder's image files. doAllCommands drives the loop, calling
 * ZeileBearbeiten per line and Schlussmeldung at the end. It holds the run's state: the files list
 * carried from line to line, the flags gflag_aktion and flagb_commander, the log indent, and
 * flagb_abbruch, which is polled after message pumps. Rule values reach the stacking code through
 * globals set just before the operation runs.
 */
#include "workbench/Commander.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "foundation/SpeicherMangel.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "stacking/CreateSubfolder.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "stacking/FocusSubStack.h"
#include "stacking/HDR00.h"
#include "stacking/Mitteln00.h"
#include "workbench/SerieAusrichten.h"
#include "workbench/SerieGeometrie.h"

namespace {

// Lower case for ASCII letters only, independent of locale; other bytes pass unchanged.
std::string klein(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool istEinstellungswort(const std::string& w) {
    return w == "denoise" || w == "soft" || w == "structure" || w == "sharpness";
}

// Strict 32-bit conversion; false for an empty text or one out of range.
bool strengGanzzahl(const std::string& s, int& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // end must reach the terminator and the value must fit an int, so "12a" and "2147483648" both
    // fail.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Integer with blanks around it ignored; def when the text is no integer.
int ganzzahlOder(const std::string& s, int def) {
    const std::string t = trimRLC(s, " ");
    if (t.empty()) return def;
    // Only an optional sign followed by digits counts, so "+", "1.5" and "12 3" give def. Example:
    // "  -7 " gives -7, while "99999999999" gives def through the range check.
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return def;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return def;
    int v = 0;
    return strengGanzzahl(t[0] == '+' ? t.substr(1) : t, v) ? v : def;
}

enum class Param { Keine, SubStack, Ausrichtung, HDR, Struktur, Schaerfe };

// One table row: the words that select it, the operation, the geometry code and method name passed
// on in CommanderAufruf, which parameters the line carries, and the suffix appended to the info
// caption.
struct Zeilenregel {
    std::vector<const char*> woerter;
    CommanderOp op;
    int geometrie;
    const char* methode;
    Param param;
    int se, si, sh;  // alignment flags of the P1 variants
    const char* suffix;
};

const std::vector<Zeilenregel>& Tabelle() {
    using O = CommanderOp;
    // Built once. Suchen takes the first row holding the word, and the words are lower case
    // because CommanderZeileZerlegen lowers the command word.
    static const std::vector<Zeilenregel> t = {
        {{"create-project-subfolder"},
         O::CreateSubfolder,
         0,
         "",
         Param::Keine,
         0,
         0,
         0,
         " (create project subfolder)"},
        {{"scalese"}, O::ScaleSE, 0, "", Param::Keine, 0, 0, 0, " (scale SE)"},
        {{"scalesi"}, O::ScaleSI, 0, "", Param::Keine, 0, 0, 0, " (scale SI)"},
        {{"shift"}, O::ShiftSI, 0, "", Param::Keine, 0, 0, 0, " (shift)"},
        {{"shiftse"}, O::ShiftSE, 0, "", Param::Keine, 0, 0, 0, " (shift)"},
        {{"fliph"}, O::Geometrie, 1, "", Param::Keine, 0, 0, 0, " (flip horizontal)"},
        {{"flipv"}, O::Geometrie, 2, "", Param::Keine, 0, 0, 0, " (flip vertical)"},
        {{"rotater"}, O::Geometrie, 3, "", Param::Keine, 0, 0, 0, " (rotate right)"},
        {{"rotatel"}, O::Geometrie, 4, "", Param::Keine, 0, 0, 0, " (rotate left)"},
        {{"average"}, O::Mitteln, 0, "", Param::Keine, 0, 0, 0, " (average)"},
        {{"simple", "s1"}, O::Simple1, 0, "S1-S55a", Param::Keine, 0, 0, 0, " (S1 focus stack)"},
        {{"s2"}, O::Simple2, 0, "S2-S55a", Param::Keine, 0, 0, 0, " (S2 focus stack)"},
        {{"substack"}, O::SubStack, 0, "", Param::SubStack, 0, 0, 0, " (substack)"},
        {{"pyramid", "p1", "pyramid1"},
         O::P148,
         0,
         "",
         Param::Keine,
         0,
         0,
         0,
         " (Pyramid 1 stack)"},
        {{"p10"}, O::P148, 0, "", Param::Ausrichtung, 0, 0, 0, " (Pyramid 1 stack)"},
        {{"p1sh"}, O::P148, 0, "", Param::Ausrichtung, 0, 0, 1, " (Pyramid 1 stack)"},
        {{"p1se"}, O::P148, 0, "", Param::Ausrichtung, 1, 0, 0, " (Pyramid 1 stack)"},
        {{"p1si"}, O::P148, 0, "", Param::Ausrichtung, 0, 1, 0, " (Pyramid 1 stack)"},
        {{"p1sesh"}, O::P148, 0, "", Param::Ausrichtung, 1, 0, 1, " (Pyramid 1 stack)"},
        {{"p1sish"}, O::P148, 0, "", Param::Ausrichtung, 0, 1, 1, " (Pyramid 1 stack)"},
        {{"p1shse"}, O::P148, 0, "", Param::Ausrichtung, 1, 0, 1, " (Pyramid 1 stack)"},
        {{"p1shsi"}, O::P148, 0, "", Param::Ausrichtung, 0, 1, 1, " (Pyramid 1 stack)"},
        {{"hdr"}, O::HDR, 0, "", Param::HDR, 0, 0, 0, " (HDR)"},
        {{"structure"}, O::HDR, 0, "", Param::Struktur, 0, 0, 0, ""},
        {{"sharpness"}, O::HDR, 0, "", Param::Schaerfe, 0, 0, 0, ""},
    };
    return t;
}

const Zeilenregel* Suchen(const std::string& wort) {
    for (const auto& r : Tabelle())
        for (const char* w : r.woerter)
            if (wort == w) return &r;
    return nullptr;
}

void nachrichten() {
    // Lets the host handle pending events so the window repaints between steps; it does nothing
    // without a host.
    if (BrivelHost* h = getBrivelHost()) h->processMessages();
}

}  // namespace

CommanderZeile CommanderZeileZerlegen(const std::string& line) {
    CommanderZeile z;
    z.zeile = trimRLC(line, " ");
    // An empty or all-blank line stays Leer with every other field empty.
    if (z.zeile.empty()) return z;
    if (startsWith(z.zeile, "//")) {
        z.art = CommanderZeilenArt::Kommentar;
        return z;
    }
    z.art = CommanderZeilenArt::Befehl;
    // Example: "SubStack_10_3 <D:/img>" gives word part "SubStack_10_3 ", parameter "10_3 ", word
    // "substack" and folder "D:/img".
    z.wortteil = getTillSepChar(z.zeile, 1, '<');
    const size_t u = z.wortteil.find('_');
    z.parameter = u == std::string::npos ? z.wortteil : z.wortteil.substr(u + 1);
    z.wort = klein(trimRLC(u == std::string::npos ? z.wortteil : z.wortteil.substr(0, u), " "));
    z.ordner = trimRLC(getZwischenSepChars(z.zeile, '<', '>'), " ");
    z.einstellung = istEinstellungswort(z.wort);
    if (z.einstellung) {
        // The value is everything after the first blank of the whole line, lower-cased; only
        // setting words read it, and command lines leave it empty.
        const size_t b = z.zeile.find(' ');
        if (b != std::string::npos) z.wert = klein(trimRLC(z.zeile.substr(b + 1), " "));
    }
    return z;
}

std::string CommanderFehlertext(const CommanderErgebnis& r, const CommanderZeile& z) {
    // Each set flag appends its part in this fixed order, so a line with an unknown word and a bad
    // folder gets both parts in one message.
    std::string t = "Error: ";
    if (r.ungueltig) t += z.wort + " ist not a valid command";
    if (r.ungueltig && r.ordnerFehler) t += " and ";
    if (r.ordnerFehler) t += " could not open folder " + z.ordner;
    if (r.parameterFehler)
        t += std::string(" could not interprete this command (") + "parameter error" + ")";
    if (r.fehltOperation) t += " could not interprete this command (operation not available)";
    if (r.operationFehler) t += " the operation failed (see the lines above)";
    return t;
}

namespace {

// A folder whose text holds "<", ">" or a line break would run another folder's line.
bool ordnerText_ok(const std::string& f) { return f.find_first_of("<>\r\n") == std::string::npos; }

CommanderErgebnis Einstellung(const CommanderZeile& z, const Zeilenregel& r, bool process,
                              CommanderUmgebung& env) {
    CommanderErgebnis e;
    e.einstellung = true;
    int v = 0;
    // The value goes through reduziereAufZiffern and must then parse as a strict int; otherwise it
    // is a parameter error, also in a check run.
    if (!strengGanzzahl(reduziereAufZiffern(z.wert), v)) {
        e.parameterFehler = true;
        return e;
    }
    if (!process) return e;
    try {
        // Clamped to 1..100 and scaled to the track maximum (100 when unset), with the product
        // taken in long long. Example: 250 becomes 100; with a maximum of 255, 50 gives 50*255/100
        // = 127.
        v = v < 1 ? 1 : (v > 100 ? 100 : v);
        const int max = env.trackMaximum ? env.trackMaximum() : 100;
        const int pos = static_cast<int>(static_cast<long long>(v) * max / 100);
        // Structure rows set the structure bar and the sharpness row sets the sharpness bar; an
        // exception from a setter becomes a parameter error.
        auto& set = r.param == Param::Struktur ? env.setStruktur : env.setSchaerfe;
        if (set) set(pos);
    } catch (const std::exception&) {
        e.parameterFehler = true;
    }
    return e;
}

}  // namespace

CommanderErgebnis CommanderZeileAusfuehren(const CommanderZeile& z, bool process,
                                           std::vector<std::string>& files, CommanderUmgebung& env,
                                           const CommanderOperationen& ops) {
    CommanderErgebnis e;
    if (z.art != CommanderZeilenArt::Befehl) return e;
    // The folder is read even when only checking, so a check reports missing and empty folders.
    // files is replaced only when the folder exists, and setting lines leave it alone.
    if (!z.einstellung) {
        std::error_code ec;
        if (!z.ordner.empty() && ordnerText_ok(z.ordner) &&
            std::filesystem::is_directory(z.ordner, ec)) {
            files.clear();
            getDateienausOrdner(files, z.ordner, "jpg;jpeg;tif;tiff;bmp;png");
        } else {
            e.ordnerFehler = true;
        }
    }
    const Zeilenregel* r = Suchen(z.wort);
    // An unknown word returns here with ordnerFehler possibly also set, so both appear in the
    // message.
    if (!r) {
        e.ungueltig = true;
        return e;
    }
    // Settings return before the folder error is looked at; they never use a folder.
    if (r->param == Param::Struktur || r->param == Param::Schaerfe)
        return Einstellung(z, *r, process, env);
    if (e.ordnerFehler) return e;
    // Defaults 15 and 2 hold unless the word part has an underscore. Example: "substack_10_3"
    // gives size 10 and overlap 3, and "substack_5_5" fails the check below. A text that is no
    // integer falls back to the default, so "substack_x" runs with 15 and 2.
    int size = 15, overlap = 2;
    if (r->param == Param::SubStack && z.wortteil.find('_') != std::string::npos) {
        size = ganzzahlOder(getTillSepChar(z.parameter, 1, '_'), 15);
        const size_t u = z.parameter.find('_');
        overlap = ganzzahlOder(u == std::string::npos ? "" : z.parameter.substr(u + 1), 2);
        // A split that cannot advance would never end.
        if (size < 1 || overlap < 0 || overlap >= size) {
            e.parameterFehler = true;
            return e;
        }
    }
    // An empty folder is not an error, since fehler() leaves keineBilder out; the line is only
    // logged.
    if (files.empty()) {
        e.keineBilder = true;
        return e;
    }
    // A check run ends here, so a missing operation is only found when processing.
    if (!process) return e;

    const auto op = ops.find(r->op);
    if (op == ops.end() || !op->second) {
        e.fehltOperation = true;
        return e;
    }
    // The rule's suffix is appended to the current caption, e.g. " (average)".
    if (env.setInfoText && env.infoText) env.setInfoText(env.infoText() + r->suffix);
    nachrichten();
    // Two indent levels cover the operation's log lines; the Einzug guard lowers both on every way
    // out, exceptions included.
    Einzugrauf();
    Einzugrauf();
    nachrichten();
    struct Einzug {
        ~Einzug() {
            Einzugrunter();
            Einzugrunter();
        }
    } einzug;
    // The stacking code reads these globals. P1 variants set all three alignment flags, while
    // plain "p1", "pyramid" and "pyramid1" rows leave the previous values.
    switch (r->param) {
        case Param::SubStack:
            gb_FocusSubStackSize = size;
            gb_FocusSubStackOverlap = overlap;
            break;
        case Param::Ausrichtung:
            gflag_StackScaleSE = r->se != 0;
            gflag_StackScaleSI = r->si != 0;
            gflag_StackShiftSI = r->sh != 0;
            break;
        default:
            break;
    }
    // Geometry rows first copy the window's controls into the globals.
    if (r->op == CommanderOp::Geometrie && env.parameterKopieren) env.parameterKopieren();
    CommanderAufruf aufruf{r->op, r->geometrie, r->methode};
    // The HDR row reads its three bars; the structure position is divided by 10, so the default 10
    // gives 1.0.
    if (r->param == Param::HDR && env.hdrWerte) {
        int structure = 10;
        env.hdrWerte(aufruf.hdrFak, aufruf.hdrFakMax, structure);
        aufruf.hdrStruktur = static_cast<float>(structure) / 10.0f;
    }
    // Set while the HDR stack runs, cleared on every way out.
    struct HDRFlagge {
        // Rows other than HDR write false, so the flag is false while any other operation runs.
        explicit HDRFlagge(bool an) { flagb_HDRaktiv = an; }
        ~HDRFlagge() { flagb_HDRaktiv = false; }
    } hdrFlagge(r->param == Param::HDR);
    // A failure is the line's error; an operation that stopped on Esc ends the run instead.
    e.operationFehler = !op->second(files, z.ordner, aufruf) && !flagb_abbruch;
    return e;
}

// Maps each CommanderOp to a call into the stacking or series code, with an entry for all twelve
// operations. The Aufruf fields are passed only where a function takes them: the geometry code,
// the Simple method name and the HDR values.
CommanderOperationen CommanderStandardOperationen() {
    using F = const std::vector<std::string>&;
    using S = const std::string&;
    using A = const CommanderAufruf&;
    CommanderOperationen o;
    o[CommanderOp::ScaleSE] = [](F f, S d, A) { return AlleScaleSETask(f, d); };
    o[CommanderOp::ScaleSI] = [](F f, S d, A) { return AlleScaleSI(f, d); };
    o[CommanderOp::ShiftSI] = [](F f, S d, A) { return AlleShiftSI(f, d); };
    o[CommanderOp::ShiftSE] = [](F f, S d, A) { return AlleShiftSE(f, d); };
    o[CommanderOp::Geometrie] = [](F f, S d, A a) { return AlleGeometrie(f, d, a.geometrie); };
    o[CommanderOp::Simple1] = [](F f, S d, A a) { return FocusSimple1(f, d, a.methode); };
    o[CommanderOp::Simple2] = [](F f, S d, A a) { return FocusSimple2(f, d, a.methode); };
    o[CommanderOp::P148] = [](F f, S d, A) { return FocusP148(f, d, true); };
    o[CommanderOp::Mitteln] = [](F f, S d, A) { return Mitteln00(f, d, false); };
    o[CommanderOp::CreateSubfolder] = [](F f, S d, A) { return CreateSubfolder(f, d); };
    // The substack size and overlap reach this call through the globals set in
    // CommanderZeileAusfuehren.
    o[CommanderOp::SubStack] = [](F f, S d, A) { return FocusSubStack(f, d); };
    o[CommanderOp::HDR] = [](F f, S d, A a) {
        return HDR00(f, d, a.hdrFak, a.hdrFakMax, a.hdrStruktur, true);
    };
    return o;
}

namespace {

// Runs its function when leaving scope, so doAllCommands restores flags, indent and cursor on
// every return and when an exception escapes.
struct LaufEnde {
    std::function<void()> f;
    ~LaufEnde() { f(); }
};

enum class ZeilenSchritt { Weiter, Abgebrochen, Ausnahme };

// Line i of n: logged and shown, then carried out (process) or checked, and its outcome
// logged; a failed line sets fehlerGesehen. An exception is logged and ends the run.
ZeilenSchritt ZeileBearbeiten(const std::string& line, int i, int n, bool process,
                              std::vector<std::string>& files, CommanderUmgebung& env,
                              const CommanderOperationen& ops, bool& fehlerGesehen) {
    Protokoll_Linie();
    const CommanderZeile z = CommanderZeileZerlegen(line);
    const std::string info = std::string(process ? "Processing " : "Checking ") + z.zeile +
                             "          (" + std::to_string(i + 1) + " of " + std::to_string(n) +
                             " Lines)";
    Protokoll(info);
    CommandProtokollNL(info);
    if (env.setInfoText) env.setInfoText(info);
    nachrichten();
    if (z.art == CommanderZeilenArt::Leer) {
        Protokoll("Empty line");
    } else if (z.art == CommanderZeilenArt::Kommentar) {
        Protokoll("Comment: " + z.zeile);
    } else {
        CommanderErgebnis e;
        try {
            // The workers fit the room for threads now, also for a line that never starts them
            // (its loops ask oneTBB for them); the stacks start theirs after their memory check.
            if (process) TParallel::ArbeiterBegrenzen();
            e = CommanderZeileAusfuehren(z, process, files, env, ops);
        } catch (const std::exception& ex) {
            // A memory shortage gets its own text from SpeicherMangelZeile; any other exception
            // shows what().
            const std::string speicher = SpeicherMangelZeile(ex);
            Protokollfettrot("Line: " + z.zeile + "  -  " +
                             (speicher.empty()
                                  ? "Error: an exception occured (" + std::string(ex.what()) + ")"
                                  : speicher));
            return ZeilenSchritt::Ausnahme;
        } catch (...) {
            Protokollfettrot("Line: " + z.zeile + "  -  Error: an exception occured");
            return ZeilenSchritt::Ausnahme;
        }
        // Errors are bold red. An empty folder is only red and not counted as an error. A setting
        // line, or a line in a processing run, logs nothing more here.
        if (e.fehler()) {
            Protokollfettrot("Line: " + z.zeile + "  -  " + CommanderFehlertext(e, z));
        } else if (e.keineBilder) {
            Protokollrot("Folder: " + z.ordner + ": No images found");
        } else if (!process && !e.einstellung) {
            Protokoll("Checking. Command: " + z.wort + "; folder: " + z.ordner + "; Line ok.");
        }
        nachrichten();
        fehlerGesehen = fehlerGesehen || e.fehler();
        // On cancel the closing rule lines of this line are skipped and the loop stops.
        if (flagb_abbruch) return ZeilenSchritt::Abgebrochen;
    }
    Protokoll_Linie();
    Protokoll(" ");
    return ZeilenSchritt::Weiter;
}

// The run's closing lines and message: the error question (opening the log on Yes), the check's
// result, or the duration of the processing.
void Schlussmeldung(bool process, bool fehlerGesehen, bool abgebrochen,
                    std::chrono::steady_clock::time_point start, BrivelHost* host,
                    CommanderUmgebung& env) {
    const std::string abbruchText = abgebrochen ? " (canceled by user)" : "";
    // Errors take precedence, also after processing. The duration, the label clearing and
    // steuerungFreigeben(true) happen only on the error-free processing path, while LaufEnde
    // clears gflag_aktion in every case.
    if (fehlerGesehen) {
        // Without a host the question counts as No.
        const bool ja = host && host->messageBox(BrivelHost::MessageKind::Question, "",
                                                 "Errors occured\r\nYou can find details in "
                                                 "the log\r\nOpen logfile?" +
                                                     abbruchText,
                                                 false);
        if (ja && env.protokollZeigen) env.protokollZeigen();
    } else if (!process) {
        Protokollfett("All command lines checked" + abbruchText);
        if (host)
            host->messageBox(BrivelHost::MessageKind::Information, "",
                             "A rough check revealed no problems" + abbruchText, true);
    } else {
        Protokollfett("All command lines processed" + abbruchText);
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        // Minutes come from integer division: 150000 ms shows "~ 2".
        Protokoll("Duration: " + std::to_string(ms) + " ms (~ " + std::to_string(ms / 60000) +
                  ") min");
        gflag_aktion = false;
        if (env.nameRechtsLoeschen) env.nameRechtsLoeschen();
        if (env.steuerungFreigeben) env.steuerungFreigeben(true);
        Protokoll("Memory status: " + getProcessMemString());
        if (host)
            host->messageBox(
                BrivelHost::MessageKind::Information, "",
                "All Commands processed on " + TimeToStr(TDateTime::Now()) + abbruchText, true);
    }
}

}  // namespace

bool doAllCommands(const std::vector<std::string>& lines, bool process, CommanderUmgebung& env,
                   const CommanderOperationen& ops) {
    // The cancel flag is reset first, so a cancel left from an earlier run does not stop this one;
    // an empty list returns true without logging.
    flagb_abbruch = false;
    if (lines.empty()) return true;
    BrivelHost* host = getBrivelHost();
    const auto start = std::chrono::steady_clock::now();
    const int n = static_cast<int>(lines.size());
    // The indent depth on entry; LaufEnde lowers the indent back to it when a run ends early.
    const int einzugVorher = gb_Einzugnum;
    std::vector<std::string> files;
    bool fehlerGesehen = false;
    bool ausnahme = false;
    auto setInfo = [&](const std::string& t) {
        if (env.setInfoText) env.setInfoText(t);
    };

    if (host) {
        host->setInfoLinksColor(RGBFarbe(255, 255, 0));
        host->repaintInfoLinks();
        host->processMessages();
        host->setBusyCursor(true);
    }
    // Both flags stay set for the whole run and are cleared by LaufEnde.
    gflag_aktion = true;
    flagb_commander = true;
    LaufEnde ende{[&] {
        files.clear();
        gflag_aktion = false;
        flagb_commander = false;
        while (gb_Einzugnum > einzugVorher) Einzugrunter();
        if (host) {
            host->setInfoLinksColor(RGBFarbe(245, 245, 245));
            host->repaintInfoLinks();
            host->setBusyCursor(false);
        }
    }};

    CommandProtokollNL("");
    Protokoll("");
    Protokoll_Liniefett();
    if (process) Protokoll("Memory status: " + getProcessMemString());
    const std::string startText =
        std::string(process ? "Processing " : "Checking ") + std::to_string(n) + " command lines";
    Protokollfett(startText);
    CommandProtokollNL(startText);
    if (env.setInfoFarbe) env.setInfoFarbe(clYellow);
    setInfo(startText);
    nachrichten();
    Einzugrauf();

    bool abgebrochen = false;
    // Cancel is checked before each line, after the message pump; an exception ends the loop and
    // counts as an error.
    for (int i = 0; i < n; ++i) {
        nachrichten();
        if (flagb_abbruch) {
            abgebrochen = true;
            break;
        }
        const ZeilenSchritt s = ZeileBearbeiten(lines[static_cast<size_t>(i)], i, n, process, files,
                                                env, ops, fehlerGesehen);
        if (s == ZeilenSchritt::Ausnahme) {
            ausnahme = true;
            fehlerGesehen = true;
            break;
        }
        if (s == ZeilenSchritt::Abgebrochen) {
            abgebrochen = true;
            break;
        }
    }

    // Matches the Einzugrauf before the loop; the operations' own levels were already lowered by
    // their guard.
    Einzugrunter();
    if (env.setInfoFarbe) env.setInfoFarbe(RGBFarbe(245, 245, 245));
    setInfo("");
    CommandProtokollNL("");
    CommandProtokollLinie();
    Protokoll("");
    Protokoll_Liniefett();
    Schlussmeldung(process, fehlerGesehen, abgebrochen, start, host, env);
    Protokoll_Liniefett();
    Protokoll("");
    setInfo("");
    // True only when no line had an error and no exception occurred; empty-folder lines do not
    // make it false.
    return !fehlerGesehen && !ausnahme;
}
