#pragma once
// The main window's stored settings: the values, their names, the rules for missing values and
// the order in which they are read and written. The store itself (QSettings) lives in the ui.
#include <optional>
#include <string>

// A key-value store of numbers and texts. A reader answers nothing for a missing value and
// for a value that does not parse as its type.
class EinstellungenSpeicher {
public:
    virtual ~EinstellungenSpeicher() = default;
    virtual std::optional<int> leseInt(const std::string& name) const = 0;
    virtual std::optional<std::string> leseString(const std::string& name) const = 0;
    virtual void schreibeInt(const std::string& name, int value) = 0;
    virtual void schreibeString(const std::string& name, const std::string& value) = 0;
};

// Window states as stored.
enum FensterStatus : int { FensterNormal = 0, FensterMinimiert = 1, FensterMaximiert = 2 };

// Every stored value, under its stored name. The initial values are the design values of the
// controls; the ui fills the struct from its controls before reading, so that a value missing
// in the store keeps what the control shows.
struct EinstellungenWerte {
    int BasisFormX = 0;
    int BasisFormY = 0;
    int BasisFormBreite = 0;
    int BasisFormHoehe = 0;
    int Fensterstatus = FensterNormal;
    int Panel_DateienLinksBreite = 196;
    int Panel_ViewLinksBreite =
        410;  // stored twice, as "Panel_ViewLinksBreite" and "PanelLinksViewBreite"
    int FolderTreeHoehe = 390;
    std::string SaveDialogRechts_InitialDir;
    std::string gb_aktFolderLinks;
    std::string gb_aktFolderRechts;
    int Pinselradius = 50;
    int Pinselhaerte = 49;
    int Pinselopazitaet = 100;
    int Spin_KanteAnalyse2 = 3;
    int Spin_KontrastHelligkeit2 = -1;
    int Spin_Kontrast2 = 12;
    int Spin_PHaerte = 50;
    int Spin_PStruktur = 50;
    int Spin_HDRfak = 49;
    bool Check_FocusScaleSE = false;
    bool Check_FocusScaleSI = false;
    bool Check_FocusShift = false;
    int FocusSubStackSize = 10;
    int FocusSubStackOverlap = 2;
    int Spin_HDRStructure = 10;
    int PageControl_BildCommand = 0;
    int PageControl_Werkzeuge = 1;
    bool Check_16BitRGB = false;
    bool Check_AutomaticBackup = true;
    bool Check_DateTimeFiles = true;
    int OptionenDateilisteDblClick = 2;
    int OptionenDateilisteIcons = 1;
    bool Check_InitialEinpassen = true;
    int Spin_WallisVerstaerkung = 8;
    int Spin_WallisMittelwertEinfluss = 5;
    int Spin_WallisGrenze = 31;
    int Spin_WallisFilterkante = 6;
    int Spin_WallisMittelwertZiel = 110;
    int Spin_WallisKontrastZiel = 60;
    bool CheckBox_linkseinpassen = false;
    std::string ComboBox_DefaultCommand = "S2";
    std::string OptionenAutor;
    std::string OptionenCopyright;
    std::string ExternalProgram;
    int BetrachterFormHistoX = 0;
    int BetrachterFormHistoY = 0;
    int BetrachterFormHistoBreite = 0;
    int BetrachterFormHistoHoehe = 0;
    int RadioGroup_HistoDarstellung = 2;
    bool Check_HistoRot = true;
    bool Check_HistoGruen = true;
    bool Check_HistoBlau = true;
    bool Check_HistoGrau = false;
};

// What reading needs to know of the machine.
struct EinstellungenUmgebung {
    int screenWidth = 0;
    int screenHeight = 0;
    std::string appOrdner;       // program folder with a trailing separator
    std::string picturesOrdner;  // the user's pictures folder
};

// Reads every stored value into werte (missing or malformed values keep what werte holds, with
// the rules for the window rectangle and the left folder), then walks both remembered folders
// up to an existing folder, or to the pictures folder.
void leseEinstellungen(const EinstellungenSpeicher& store, EinstellungenWerte& werte,
                       const EinstellungenUmgebung& umgebung);

// Writes every value: the window state first, the rectangle only for a normal window, then the
// rest, with "StackPinselradius" always 0.
void schreibeEinstellungen(EinstellungenSpeicher& store, const EinstellungenWerte& werte);

// The parent folder: a trailing separator is dropped, then everything from the last separator
// on; "/x" gives "/", "/" and a path without separator give "".
std::string ordnerHoch(const std::string& path);

// A remembered folder: walked up while it does not exist; empty ends at the pictures folder.
std::string existierenderOrdner(std::string folder, const std::string& picturesOrdner);
