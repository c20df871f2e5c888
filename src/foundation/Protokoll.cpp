/*
 * Builds the program's log lines and routes each one through ProtokollAusgeben, which appends it
 * to the log window's document and the run-log mirror and then writes it to the open run log. The
 * command log gets its lines through the same file-writing helper, but not the windows. Line
 * builders prefix a time stamp and the current indentation held in gb_Einzug; the infolinks
 * variants also show the text in the host's status label when a host exists. The two documents are
 * function-local statics, alive for the whole program.
 */
#include "foundation/Protokoll.h"

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Farben.h"
#include "foundation/Konstanten.h"
#include "foundation/SystemUtils.h"

namespace {

// Negative height means pixels in LogRun terms, so every built line is 13 pixels high.
constexpr int kHoehe = -13;

// A timed line: time stamp, " - ", one tab per indentation level, the text, then the line end.
std::string zeitZeile(const std::string& text) {
    return ProtokollZeitstempel(TDateTime::Now()) + " - " + gb_Einzug + text + ascii_NL;
}

std::string ortszeitZeile(const std::string& text) {
    return TimeToStr(TDateTime::Now()) + " - " + gb_Einzug + text + ascii_NL;
}

// All builders share the log font and height and differ only in style and colour.
void ausgeben(const std::string& line, TFontStyles styles, unsigned color) {
    ProtokollAusgeben(line, styles, FONT_PROTOKOLLS, color, kHoehe);
}

// Memory lines carry no time stamp and no indentation.
std::string speicherZeile(const std::string& text) {
    return text + " used memory: " + getProcessMemString() + ascii_NL;
}

}  // namespace

// Constructed on first use and returned by reference each time, so all callers share one document.
LogDocument& ProtokollRichEd() {
    static LogDocument doc;
    return doc;
}

LogDocument& RichEd0Dokument() {
    static LogDocument doc;
    return doc;
}

namespace {

// Writes text to a log file while it is open. The first failed write closes it and says once,
// in bold red in both windows, which file failed and why; the log goes on in the windows.
void DateiSchreiben(TextWriter* w, const std::string& text) {
    // Nothing happens when there is no writer, when it is no longer open, or when the write
    // succeeded; only a failing write gets past this line.
    if (!w || !w->IsOpen() || w->Write(text)) return;
    const std::string zeile = zeitZeile("Cannot write to file " + w->Path().string() + " (" +
                                        w->Fehler() + "); the log goes on in the window only");
    // The error line goes straight to the documents, not through ProtokollAusgeben, so it is not
    // written to the failing file again.
    ProtokollRichEd().Append(zeile, fsBold, FONT_PROTOKOLLS, clRed, kHoehe);
    RichEd0Dokument().Append(zeile, fsBold, FONT_PROTOKOLLS, clRed, kHoehe);
}

}  // namespace

// A failed write is recorded as a non-empty Fehler() on the writer.
bool RunLogAusgefallen() { return gb_LogDatei && !gb_LogDatei->Fehler().empty(); }

void ProtokollAusgeben(const std::string& text, TFontStyles styles, const std::string& fontName,
                       unsigned color, int height) {
    // The windows get the text before the file, so a failing file never keeps a line out of the
    // windows.
    ProtokollRichEd().Append(text, styles, fontName, color, height);
    RichEd0Dokument().Append(text, styles, fontName, color, height);
    DateiSchreiben(gb_LogDatei.get(), text);
}

void Protokoll(const std::string& text) {
    // An empty text gives a bare line end, with no time stamp or indentation.
    if (text.empty()) {
        ausgeben(ascii_NL, 0, clBlack);
        return;
    }
    ausgeben(zeitZeile(text), 0, clBlack);
}

void ProtokollLeer() { ausgeben(ascii_NL, 0, clBlack); }
void Protokollfett(const std::string& text) { ausgeben(zeitZeile(text), fsBold, clBlack); }
void Protokollfettrot(const std::string& text) { ausgeben(zeitZeile(text), fsBold, clRed); }
void Protokollfettgruen(const std::string& text) { ausgeben(zeitZeile(text), fsBold, clGreen); }
void Protokollfettblau(const std::string& text) { ausgeben(zeitZeile(text), fsBold, clNavy); }
void Protokollrot(const std::string& text) { ausgeben(zeitZeile(text), 0, clRed); }
void Protokollgruen(const std::string& text) { ausgeben(zeitZeile(text), 0, clGreen); }
void Protokollblau(const std::string& text) { ausgeben(zeitZeile(text), 0, clNavy); }

void Protokoll_infolinks(const std::string& text) {
    ausgeben(zeitZeile(text), 0, clBlack);
    infolinks(text);
}

void Protokoll_infolinksrot(const std::string& text) {
    ausgeben(ortszeitZeile(text), 0, clRed);
    infolinks(text);
}

void Protokoll_infolinksgruen(const std::string& text) {
    ausgeben(ortszeitZeile(text), 0, clGreen);
    infolinks(text);
}

void Protokoll_infolinksblau(const std::string& text) {
    ausgeben(ortszeitZeile(text), 0, clNavy);
    infolinks(text);
}

// A rule is indentation plus 61 '=' and a line end, with no time stamp.
void Protokoll_Linie() { ausgeben(gb_Einzug + std::string(61, '=') + ascii_NL, 0, clBlack); }
void Protokoll_Liniefett() {
    ausgeben(gb_Einzug + std::string(61, '=') + ascii_NL, fsBold, clBlack);
}
void Protokoll_LinieKreuzfett() {
    ausgeben(gb_Einzug + std::string(61, '#') + ascii_NL, fsBold, clBlack);
}

void ProtokollSpeicher(const std::string& text) {
    const std::string line = speicherZeile(text);
    ausgeben(line, fsBold, clPurple);
    // The same memory line is also written to the command log.
    CommandProtokollNL(line);
}

namespace {
// Joins text to the last line: that line is read, removed with its line end, and written again in
// full with the new colour and no style, so any earlier formatting of it is lost. With no last
// line, text becomes a new line.
void anLetzteZeile(const std::string& text, unsigned color) {
    LogDocument& doc = ProtokollRichEd();
    const std::string last = doc.LastLine();
    doc.DeleteLastLine();
    ausgeben(last + text + ascii_NL, 0, color);
}
}  // namespace

void ProtokollL(const std::string& text) { anLetzteZeile(text, clBlack); }
void ProtokollLrot(const std::string& text) { anLetzteZeile(text, clRed); }

void infolinks(const std::string& text) {
    // Without a host, the status label is left alone.
    if (BrivelHost* host = getBrivelHost()) {
        host->setInfoLinksText(" " + text);
        host->repaintInfoLinks();
    }
}

void Einzug0() {
    gb_Einzugnum = 0;
    gb_Einzug.clear();
}

void Einzugrauf() {
    ++gb_Einzugnum;
    // The indentation string is one tab per level.
    gb_Einzug.assign(static_cast<size_t>(gb_Einzugnum), '\t');
}

void Einzugrunter() {
    // Einzugrunter never lets the level drop below 0.
    gb_Einzugnum = gb_Einzugnum <= 1 ? 0 : gb_Einzugnum - 1;
    gb_Einzug.assign(static_cast<size_t>(gb_Einzugnum), '\t');
}

void CommandProtokoll(const std::string& text) { DateiSchreiben(gb_CommandLogDatei.get(), text); }

void CommandProtokollNL(const std::string& text) {
    DateiSchreiben(gb_CommandLogDatei.get(), text + ascii_NL);
}

// The command log's rule is 71 '=' long, not 61.
void CommandProtokollLinie() { CommandProtokollNL(std::string(71, '=')); }

void CommandProtokollSpeicher(const std::string& text) { CommandProtokollNL(speicherZeile(text)); }

// Closing block: empty line, closing message, bold rule, then two empty lines.
void EndeProtokoll(bool canceled) {
    Protokoll("");
    Protokoll(std::string("Aktion beendet") + (canceled ? " (canceled by user)" : ""));
    Protokoll_Liniefett();
    Protokoll("");
    Protokoll("");
}

void EndeProtokoll_infolinks(bool canceled) {
    Protokoll("");
    Protokoll_infolinks(std::string("Operation completed") +
                        (canceled ? " (canceled by user)" : ""));
    // After the message the status label returns to its resting colour.
    if (BrivelHost* host = getBrivelHost()) {
        host->setInfoLinksColor(INFOLINKS_FARBE_RUHE);
        host->repaintInfoLinks();
    }
    Protokoll_Liniefett();
    Protokoll("");
    Protokoll("");
}
