#pragma once
// The program log: one sink that writes each finished line to the log window's document, to
// the running stack's "log.txt" (gb_LogDatei) and to the run-log mirror RichEd0; the line
// builders around it, the indentation, the command log and the status label.
// GUI thread only.
#include <string>

#include "foundation/LogDocument.h"

// The log window's document (its rich edit) and the main window's run-log mirror.
LogDocument& ProtokollRichEd();
LogDocument& RichEd0Dokument();

// The sink. It never throws: the first line the run log (or the command log) cannot take
// closes that file and adds one bold red line "Cannot write to file <path> (<cause>); the log
// goes on in the window only" to both documents; later lines go to the windows only.
void ProtokollAusgeben(const std::string& text, TFontStyles styles, const std::string& fontName,
                       unsigned color, int height);

// True when the open run log gb_LogDatei failed a write (the run's log on disk is incomplete).
bool RunLogAusgefallen();

// Line builders (time stamp HH:mm:ss.zzz, " - ", indentation, text, CR LF).
void Protokoll(const std::string& text);  // "" writes CR LF alone
void ProtokollLeer();
void Protokollfett(const std::string& text);
void Protokollfettrot(const std::string& text);
void Protokollfettgruen(const std::string& text);
void Protokollfettblau(const std::string& text);
void Protokollrot(const std::string& text);
void Protokollgruen(const std::string& text);
void Protokollblau(const std::string& text);
void Protokoll_infolinks(const std::string& text);
// Time as HH:mm:ss (no milliseconds), then as above; the text also goes to the status label.
void Protokoll_infolinksrot(const std::string& text);
void Protokoll_infolinksgruen(const std::string& text);
void Protokoll_infolinksblau(const std::string& text);
// Rules: indentation + 61 "=" or "#" + CR LF.
void Protokoll_Linie();
void Protokoll_Liniefett();
void Protokoll_LinieKreuzfett();
// text + " used memory: " + memory, bold purple, no time stamp; also to the command log.
void ProtokollSpeicher(const std::string& text);
// Append text to the last line of the log window (black or red).
void ProtokollL(const std::string& text);
void ProtokollLrot(const std::string& text);

// Status label of the main window: " " + text, repainted at once. No log line.
void infolinks(const std::string& text);

// Indentation.
void Einzug0();
void Einzugrauf();
void Einzugrunter();

// Command log (skipped while gb_CommandLogDatei is null).
void CommandProtokoll(const std::string& text);
void CommandProtokollNL(const std::string& text);
void CommandProtokollLinie();
void CommandProtokollSpeicher(const std::string& text);

// Closing blocks of an operation; callers pass flagb_abbruch.
void EndeProtokoll(bool canceled);
void EndeProtokoll_infolinks(bool canceled);

// Colour of the status label after an operation (a light grey).
constexpr unsigned INFOLINKS_FARBE_RUHE = 16119285;
