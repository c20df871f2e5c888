#pragma once
// The Commander: a batch of text lines, one command a line, checked or carried out.
//
// CommanderZeileZerlegen is pure: it cuts a line into its word, parameters, folder and setting
// value. CommanderZeileAusfuehren runs one cut line over the dispatch table; doAllCommands
// runs a list of lines and writes the log window, the command log and the closing boxes.
// The window's parts (info label, track bars, log window) are reached through
// CommanderUmgebung; operations through CommanderOperationen, where a missing entry makes its
// line an error.
#include <functional>
#include <map>
#include <string>
#include <vector>

enum class CommanderZeilenArt { Leer, Kommentar, Befehl };

struct CommanderZeile {
    CommanderZeilenArt art = CommanderZeilenArt::Leer;
    std::string zeile;         // blanks (not tabs) trimmed at both ends
    std::string wortteil;      // before the first "<", its last character dropped when none
    std::string parameter;     // after the first "_" of the word part, else the word part
    std::string wort;          // before the first "_", trimmed, lower case
    std::string ordner;        // between "<" and ">", trimmed
    std::string wert;          // setting words: after the first blank, trimmed, lower case
    bool einstellung = false;  // "denoise", "soft", "structure", "sharpness"
};

CommanderZeile CommanderZeileZerlegen(const std::string& line);

// The operations a row can start.
enum class CommanderOp {
    CreateSubfolder,
    ScaleSE,
    ScaleSI,
    ShiftSI,
    ShiftSE,
    Geometrie,
    Mitteln,
    Simple1,
    Simple2,
    SubStack,
    P148,
    HDR
};

struct CommanderAufruf {
    CommanderOp op;
    int geometrie = 0;    // Geometrie: 1 flip horizontal, 2 flip vertical, 3 right, 4 left
    std::string methode;  // Simple1 / Simple2
    // HDR: brightness track position and maximum, structure track position / 10.
    int hdrFak = 49;
    int hdrFakMax = 100;
    float hdrStruktur = 1.0f;
};

// A row's operation: receives the line's files and folder. Exceptions reach the run.
using CommanderOperation =
    std::function<bool(const std::vector<std::string>& files, const std::string& folder,
                       const CommanderAufruf& aufruf)>;
using CommanderOperationen = std::map<CommanderOp, CommanderOperation>;

// The operations present in this build.
CommanderOperationen CommanderStandardOperationen();

// The parts of the window a run drives. Unset members are skipped.
struct CommanderUmgebung {
    std::function<std::string()> infoText;                // caption of the info label
    std::function<void(const std::string&)> setInfoText;  // set and repaint
    std::function<void(unsigned)> setInfoFarbe;           // info label colour
    std::function<void(int)> setStruktur;                 // structure track bar position
    std::function<void(int)> setSchaerfe;                 // sharpness track bar position
    std::function<int()> trackMaximum;                    // of both (100)
    std::function<void()> parameterKopieren;              // controls to globals
    std::function<void(int& fak, int& max, int& structure)> hdrWerte;  // HDR track bars
    std::function<void()> protokollZeigen;                             // show the log window
    std::function<void(bool)> steuerungFreigeben;                      // the six control groups
    std::function<void()> nameRechtsLoeschen;  // clear the right view's label
};

struct CommanderErgebnis {
    bool ungueltig = false;        // no table word matched
    bool ordnerFehler = false;     // the folder does not exist
    bool parameterFehler = false;  // a value could not be taken
    bool fehltOperation = false;   // the row's operation is not part of this build
    bool operationFehler = false;  // the operation returned false (not after a cancel)
    bool keineBilder = false;      // a command line whose folder holds no images
    bool einstellung = false;      // a valid setting line
    bool fehler() const {
        return ungueltig || ordnerFehler || parameterFehler || fehltOperation || operationFehler;
    }
};

// "Error: ..." for the flags of r and the line's word and folder.
std::string CommanderFehlertext(const CommanderErgebnis& r, const CommanderZeile& z);

// One command or setting line. files is the run's list, refilled for every command line.
CommanderErgebnis CommanderZeileAusfuehren(const CommanderZeile& z, bool process,
                                           std::vector<std::string>& files, CommanderUmgebung& env,
                                           const CommanderOperationen& ops);

// Runs the lines (a snapshot). process false only checks. Returns false when a line had an
// error, an operation failed (logged with its line; later lines still run) or an operation
// threw (logged with its line, and the run ends there); the error box follows.
bool doAllCommands(const std::vector<std::string>& lines, bool process, CommanderUmgebung& env,
                   const CommanderOperationen& ops);
