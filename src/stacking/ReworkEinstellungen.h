#pragma once
// Stored settings of the rework window: its values in the settings store, and the settings
// files ("*.fse") that hold the nine slider positions.
#include <filesystem>
#include <optional>
#include <string>

#include "stacking/ReworkRechnen.h"

// A store of int values (the ui backs it with QSettings). A reader answers nothing for a
// missing value and for one that does not parse as an int.
class ReworkSpeicher {
public:
    virtual ~ReworkSpeicher() = default;
    virtual std::optional<int> leseInt(const std::string& name) const = 0;
    virtual void schreibeInt(const std::string& name, int value) = 0;
};

// Every stored value; the initial values are the window's design values.
struct ReworkFensterWerte {
    int Top = 100;
    int Left = 100;
    int Width = 1000;
    int Height = 760;
    int Radio_PaintType = 0;  // 0 .. 8
    ReworkRegler Regler;
    int Spin_gausskante = 5;  // 1 .. 17
    bool operator==(const ReworkFensterWerte&) const = default;
};

// Reads the values in the order "BrivelFinish_FormTop", "BrivelFinish_FormLeft",
// "BrivelFinish_FormWidth", "BrivelFinish_FormHeight", "Radio_PaintType", "Track_Finish0" ..
// "Track_Finish6", "Track_FinishBrightness", "Track_FinishKontrast",
// "Spin_BrivelFinish_gausskante". A missing or malformed value keeps what werte holds;
// positions are clamped to 0 .. 100, the Gauss length to 1 .. 17, and a drawing type outside
// 0 .. 8 gives 0.
void leseReworkEinstellungen(const ReworkSpeicher& store, ReworkFensterWerte& werte);
// Writes every value in the same order.
void schreibeReworkEinstellungen(ReworkSpeicher& store, const ReworkFensterWerte& werte);

// The nine lines "f0=" .. "f6=", "b=", "c=" with the positions, each ended by CR LF.
std::string FseText(const ReworkRegler& regler);
// Parses a settings file's text: spaces are removed everywhere; lines "name=value" with names
// matched regardless of case, the first line of a name wins, other lines are ignored. Every
// one of f0 .. f6, b and c must be there with an integer value, else nothing is returned.
// Values are clamped to the sliders' range 0 .. 100.
std::optional<ReworkRegler> FseLesen(const std::string& text);

// Writes the settings file atomically (an earlier file stays when the write fails).
bool FseSchreiben(const std::filesystem::path& datei, const ReworkRegler& regler,
                  std::string& fehler);
