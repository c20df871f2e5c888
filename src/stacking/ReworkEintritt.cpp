/*
 * Finds a series' project and working folders, checks that the project files of a stack method
 * exist, and opens the rework window for an S2 or a P1 result. ReworkS2 and ReworkP1 set the mode
 * and file paths of the shared ReworkDaten, prepare the window through the host, show it and, when
 * the window composed an image, copy ReworkDaten.View's bitmap into the main window's right view.
 * Missing files stop the opening with a message box, and the window is not shown. A completed
 * opening ends by pointing the right view's save dialog at the project folder.
 */
#include "stacking/ReworkEintritt.h"

#include <filesystem>

#include "focus/TparaBild.h"
#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/ReworkKern.h"

namespace fs = std::filesystem;

namespace {

bool EndetMit(const std::string& s, const std::string& e) {
    // The size test comes first; without it s.size() - e.size() would wrap around for a suffix
    // longer than s.
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string Pfad(const std::string& ordner, const std::string& name) {
    return ordner + name + ".tif";
}

// Shows the window and, when it composed an image, gives the right view a copy of it.
bool ZeigenUndUebernehmen(BrivelHost& host, bool glaetten) {
    // When the window is not shown, the right view is left untouched and false is returned.
    if (!host.reworkZeigen()) return false;
    BildAnsicht* rechts = host.viewRechts();
    if (rechts == nullptr) return true;
    rechts->IEBitmap().Assign(ReworkDaten.View.IEBitmap());
    // The smoothing runs only when pBild0 is set; otherwise the handed-back image reaches the view
    // as composed.
    if (glaetten && pBild0 != nullptr) pBild0->BitmapParFilterGaussFloS(rechts->IEBitmap(), 3);
    rechts->Update();
    host.repaintView(BrivelHost::Ansicht::Rechts);
    return true;
}

bool Pruefen(BrivelHost& host, const std::string& arbeitsordner,
             const std::vector<std::string>& namen) {
    const std::string fehlend = ReworkFehlendeDateien(arbeitsordner, namen);
    if (fehlend.empty()) return true;
    host.messageBox(BrivelHost::MessageKind::Error, "Brivel", fehlend, true);
    return false;
}

}  // namespace

ReworkOrdnerPaar ReworkOrdner(const std::string& folder) {
    std::string f = folder;
    const std::string wf = "/brivel/" + ORDNER_WORKINGFILESS;
    // Example: "/x/s/brivel/" + ORDNER_WORKINGFILESS loses that suffix here, "/x/s/brivel" loses
    // its 7 characters "/brivel" on the next line, and "/x/s/" loses its slash, so all three give
    // the project folder "/x/s/brivel/".
    if (EndetMit(f, wf)) f.erase(f.size() - wf.size());
    if (EndetMit(f, "/brivel")) f.erase(f.size() - 7);
    if (EndetMit(f, "/")) f.pop_back();
    ReworkOrdnerPaar p;
    p.Projektordner = f + "/brivel/";
    p.Arbeitsordner = p.Projektordner + ORDNER_WORKINGFILESS + "/";
    return p;
}

const std::vector<std::string>& ReworkDateienS2() {
    static const std::vector<std::string> namen{PYR_MAPMITTEL148S2S, PYR_NNXWS2S, PYR_SUDIFFSS2S,
                                                PYR_SUDIFF0S2S, PYR_SUDIFF1S2S};
    return namen;
}

const std::vector<std::string>& ReworkDateienP1() {
    static const std::vector<std::string> namen{
        PYR_MAPMITTEL148P1S, PYR_NNXWP1S,    PYR_SUDIFF0P1S, PYR_SUDIFF1P1S, PYR_SUDIFF2P1S,
        PYR_SUDIFF3P1S,      PYR_SUDIFF4P1S, PYR_SUDIFF5P1S, PYR_SUDIFF6P1S};
    return namen;
}

std::string ReworkFehlendeDateien(const std::string& arbeitsordner,
                                  const std::vector<std::string>& namen) {
    std::error_code ec;
    // The result starts from whether the folder exists, so a missing folder gives the box even for
    // an empty name list.
    bool ok = fs::is_directory(arbeitsordner, ec);
    std::string text = "Not all necessary project files found" + ascii_NL + ascii_NL +
                       "Files missing: " + ascii_NL;
    for (const std::string& n : namen) {
        // exists reports false when it fails, so a file that cannot be checked is listed as
        // missing.
        if (fs::exists(Pfad(arbeitsordner, n), ec)) continue;
        text += n + ".tif" + ascii_NL;
        ok = false;
    }
    return ok ? "" : text;
}

void ReworkS2(const std::string& folder, bool imSpeicher) {
    BrivelHost* host = getBrivelHost();
    if (host == nullptr) return;
    const ReworkOrdnerPaar o = ReworkOrdner(folder);
    TReworkKern& k = ReworkDaten;
    k.VorbereitenS2(imSpeicher);
    k.Projektordner = o.Projektordner;
    k.Arbeitsordner = o.Arbeitsordner;
    host->reworkVorbereiten(false);
    // In memory no file path is set: DateiBasis and the band paths keep what an earlier opening
    // left, and Oeffnen does not read them in this mode.
    if (imSpeicher) {
        ZeigenUndUebernehmen(*host, true);
    } else {
        // Returning here also skips the save dialog's folder and filter settings below.
        if (!Pruefen(*host, o.Arbeitsordner, ReworkDateienS2())) return;
        k.DateiBasis = Pfad(o.Arbeitsordner, PYR_MAPMITTEL148S2S);
        k.DateiDetailSumme = Pfad(o.Arbeitsordner, PYR_SUDIFFSS2S);
        k.DateiGewichte = Pfad(o.Arbeitsordner, PYR_NNXWS2S);
        k.DateiBand[0] = Pfad(o.Arbeitsordner, PYR_SUDIFF0S2S);
        k.DateiBand[1] = Pfad(o.Arbeitsordner, PYR_SUDIFF1S2S);
        ZeigenUndUebernehmen(*host, false);
        // Only the from-files branch clears the save dialog's file name.
        host->setSaveDialogRechtsFileName("");
    }
    host->setSaveDialogRechtsFolder(o.Projektordner);
    host->setSaveDialogRechtsFilterIndex(1);
}

void ReworkP1(const std::string& folder, bool) {
    BrivelHost* host = getBrivelHost();
    if (host == nullptr) return;
    const ReworkOrdnerPaar o = ReworkOrdner(folder);
    if (!Pruefen(*host, o.Arbeitsordner, ReworkDateienP1())) return;
    TReworkKern& k = ReworkDaten;
    k.VorbereitenP1();
    k.Projektordner = o.Projektordner;
    k.Arbeitsordner = o.Arbeitsordner;
    k.DateiBasis = Pfad(o.Arbeitsordner, PYR_MAPMITTEL148P1S);
    // P1 has no detail-sum file, so the S2 path an earlier opening set is cleared.
    k.DateiDetailSumme.clear();
    k.DateiGewichte = Pfad(o.Arbeitsordner, PYR_NNXWP1S);
    const auto& namen = ReworkDateienP1();
    // namen[2 + i] relies on the order of ReworkDateienP1: its entries 2 .. 8 are bands 0 .. 6,
    // after the base and the weights.
    for (int i = 0; i < 7; ++i) k.DateiBand[i] = Pfad(o.Arbeitsordner, namen[2 + i]);
    host->reworkVorbereiten(true);
    ZeigenUndUebernehmen(*host, false);
    host->setSaveDialogRechtsFileName("");
    host->setSaveDialogRechtsFolder(o.Projektordner);
    host->setSaveDialogRechtsFilterIndex(1);
}
