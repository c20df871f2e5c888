/*
 * Maps each stored setting name to a member of EinstellungenWerte through a table of member
 * pointers, so reading and writing share one list of names and one order. Reading first fills the
 * window rectangle with screen-based defaults. It then walks the table with the left folder
 * preset, and finally walks both remembered folders up to one that exists. Writing puts the window
 * state first and the rectangle only for a normal window, then the table, with a fixed brush value
 * inserted after the seventh row.
 */
#include "workbench/Einstellungen.h"

#include <filesystem>
#include <system_error>
#include <variant>

namespace {

using W = EinstellungenWerte;
using Feld = std::variant<int W::*, bool W::*, std::string W::*>;

// One row of the table: a stored name and the member it loads into. The variant's alternative
// decides whether the value is stored as text or as a number.
struct Eintrag {
    const char* name;
    Feld feld;
};

// Rows 6 to 55 in reading order (the window rectangle and state are handled apart).
const Eintrag kWerte[] = {
    {"Panel_DateienLinksBreite", &W::Panel_DateienLinksBreite},
    {"Panel_ViewLinksBreite", &W::Panel_ViewLinksBreite},
    {"FolderTreeHoehe", &W::FolderTreeHoehe},
    {"SaveDialogRechts_InitialDir", &W::SaveDialogRechts_InitialDir},
    {"gb_aktFolderLinks", &W::gb_aktFolderLinks},
    {"gb_aktFolderRechts", &W::gb_aktFolderRechts},
    {"Pinselradius", &W::Pinselradius},
    {"Pinselhaerte", &W::Pinselhaerte},
    {"Pinselopazitaet", &W::Pinselopazitaet},
    {"PanelLinksViewBreite", &W::Panel_ViewLinksBreite},
    {"Spin_KanteAnalyse2", &W::Spin_KanteAnalyse2},
    {"Spin_KontrastHelligkeit2", &W::Spin_KontrastHelligkeit2},
    {"Spin_Kontrast2", &W::Spin_Kontrast2},
    {"Spin_PHaerte", &W::Spin_PHaerte},
    {"Spin_PStruktur", &W::Spin_PStruktur},
    {"Spin_HDRfak", &W::Spin_HDRfak},
    {"Check_FocusScaleSE", &W::Check_FocusScaleSE},
    {"Check_FocusScaleSI", &W::Check_FocusScaleSI},
    {"Check_FocusShift", &W::Check_FocusShift},
    {"FocusSubStackSize", &W::FocusSubStackSize},
    {"FocusSubStackOverlap", &W::FocusSubStackOverlap},
    {"Spin_HDRStructure", &W::Spin_HDRStructure},
    {"PageControl_BildCommand", &W::PageControl_BildCommand},
    {"PageControl_Werkzeuge", &W::PageControl_Werkzeuge},
    {"Check_16BitRGB", &W::Check_16BitRGB},
    {"Check_AutomaticBackup", &W::Check_AutomaticBackup},
    {"Check_DateTimeFiles", &W::Check_DateTimeFiles},
    {"OptionenDateilisteDblClick", &W::OptionenDateilisteDblClick},
    {"OptionenDateilisteIcons", &W::OptionenDateilisteIcons},
    {"Check_InitialEinpassen", &W::Check_InitialEinpassen},
    {"Spin_WallisVerstaerkung", &W::Spin_WallisVerstaerkung},
    {"Spin_WallisMittelwertEinfluss", &W::Spin_WallisMittelwertEinfluss},
    {"Spin_WallisGrenze", &W::Spin_WallisGrenze},
    {"Spin_WallisFilterkante", &W::Spin_WallisFilterkante},
    {"Spin_WallisMittelwertZiel", &W::Spin_WallisMittelwertZiel},
    {"Spin_WallisKontrastZiel", &W::Spin_WallisKontrastZiel},
    {"CheckBox_linkseinpassen", &W::CheckBox_linkseinpassen},
    {"ComboBox_DefaultCommand", &W::ComboBox_DefaultCommand},
    {"OptionenAutor", &W::OptionenAutor},
    {"OptionenCopyright", &W::OptionenCopyright},
    {"ExternalProgram", &W::ExternalProgram},
    {"BetrachterFormHistoX", &W::BetrachterFormHistoX},
    {"BetrachterFormHistoY", &W::BetrachterFormHistoY},
    {"BetrachterFormHistoBreite", &W::BetrachterFormHistoBreite},
    {"BetrachterFormHistoHoehe", &W::BetrachterFormHistoHoehe},
    {"RadioGroup_HistoDarstellung", &W::RadioGroup_HistoDarstellung},
    {"Check_HistoRot", &W::Check_HistoRot},
    {"Check_HistoGruen", &W::Check_HistoGruen},
    {"Check_HistoBlau", &W::Check_HistoBlau},
    {"Check_HistoGrau", &W::Check_HistoGrau},
};

// "Panel_ViewLinksBreite" and "PanelLinksViewBreite" point at the same member, so when both are
// stored the later row wins on reading.
void lese(const EinstellungenSpeicher& store, W& w, const Eintrag& e) {
    std::visit(
        [&](auto member) {
            using M = std::remove_reference_t<decltype(w.*member)>;
            // A missing value leaves the member as it was. Booleans are read as numbers, where any
            // nonzero value is true.
            if constexpr (std::is_same_v<M, std::string>) {
                if (auto v = store.leseString(e.name)) w.*member = *v;
            } else if constexpr (std::is_same_v<M, bool>) {
                if (auto v = store.leseInt(e.name)) w.*member = (*v != 0);
            } else {
                if (auto v = store.leseInt(e.name)) w.*member = *v;
            }
        },
        e.feld);
}

void schreibe(EinstellungenSpeicher& store, const W& w, const Eintrag& e) {
    std::visit(
        [&](auto member) {
            using M = std::remove_cvref_t<decltype(w.*member)>;
            // A bool is written as 1 or 0, so it reads back through leseInt.
            if constexpr (std::is_same_v<M, std::string>)
                store.schreibeString(e.name, w.*member);
            else if constexpr (std::is_same_v<M, bool>)
                store.schreibeInt(e.name, (w.*member) ? 1 : 0);
            else
                store.schreibeInt(e.name, w.*member);
        },
        e.feld);
}

bool istOrdner(const std::string& path) {
    std::error_code ec;
    // An error counts as not a folder, so the caller walks up past it.
    return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

}  // namespace

std::string ordnerHoch(const std::string& path) {
    std::string p = path;
    // Example: "/a/b/" becomes "/a/b", and the cut at the last separator gives "/a".
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto pos = p.rfind('/');
    // "/" is tested after the drop because it keeps its separator. Otherwise pos 0 would return
    // "/" again, and a caller walking up from a missing "/" would never end.
    if (pos == std::string::npos || p == "/") return "";
    if (pos == 0) return "/";
    return p.substr(0, pos);
}

std::string existierenderOrdner(std::string folder, const std::string& picturesOrdner) {
    while (!folder.empty() && !istOrdner(folder)) folder = ordnerHoch(folder);
    if (folder.empty()) folder = picturesOrdner;
    return folder;
}

void leseEinstellungen(const EinstellungenSpeicher& store, EinstellungenWerte& w,
                       const EinstellungenUmgebung& u) {
    // The defaults leave a tenth of the screen on each side: 1920×1080 gives 192, 108, 1536 and
    // 864. Width and height use X and Y as already read, so a stored X without a stored width
    // still gives equal margins.
    w.BasisFormX = store.leseInt("BasisFormX").value_or(u.screenWidth / 10);
    w.BasisFormY = store.leseInt("BasisFormY").value_or(u.screenHeight / 10);
    w.BasisFormBreite = store.leseInt("BasisFormBreite").value_or(u.screenWidth - 2 * w.BasisFormX);
    w.BasisFormHoehe = store.leseInt("BasisFormHoehe").value_or(u.screenHeight - 2 * w.BasisFormY);
    w.Fensterstatus = FensterNormal;
    // Only 0, 1 and 2 are accepted; any other stored number keeps FensterNormal.
    if (auto v = store.leseInt("Fensterstatus"); v && *v >= FensterNormal && *v <= FensterMaximiert)
        w.Fensterstatus = *v;

    // Preset before the table is read, so a missing "gb_aktFolderLinks" leaves the program's
    // Samples folder rather than the struct's value.
    w.gb_aktFolderLinks = u.appOrdner + "Samples/";
    for (const Eintrag& e : kWerte) lese(store, w, e);

    // Runs after the table, so a stored folder that no longer exists is replaced by its nearest
    // existing parent.
    w.gb_aktFolderLinks = existierenderOrdner(w.gb_aktFolderLinks, u.picturesOrdner);
    w.gb_aktFolderRechts = existierenderOrdner(w.gb_aktFolderRechts, u.picturesOrdner);
}

void schreibeEinstellungen(EinstellungenSpeicher& store, const EinstellungenWerte& w) {
    store.schreibeInt("Fensterstatus", w.Fensterstatus);
    // A minimized or maximized window writes no rectangle, so the last normal rectangle in the
    // store is kept.
    if (w.Fensterstatus == FensterNormal) {
        store.schreibeInt("BasisFormX", w.BasisFormX);
        store.schreibeInt("BasisFormY", w.BasisFormY);
        store.schreibeInt("BasisFormBreite", w.BasisFormBreite);
        store.schreibeInt("BasisFormHoehe", w.BasisFormHoehe);
    }
    // Rows 6 to 12, then the unused brush value, then the rest in table order.
    constexpr size_t kBisPinselradius = 7;
    // The first seven rows end with Pinselradius. The fixed 0 for "StackPinselradius" follows,
    // then Pinselhaerte and the rest.
    for (size_t i = 0; i < kBisPinselradius; ++i) schreibe(store, w, kWerte[i]);
    store.schreibeInt("StackPinselradius", 0);
    for (size_t i = kBisPinselradius; i < std::size(kWerte); ++i) schreibe(store, w, kWerte[i]);
}
