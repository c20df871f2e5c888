/*
 * Records everything the host is told. Each dialog appends a Meldung to meldungen; a set callback
 * may then choose the answer, otherwise a fixed default is returned. Event pumping counts the
 * calls and notifies beimPumpen. The rework calls either defer to test callbacks or drive the
 * rework state directly.
 */
#include "support/HeadlessHost.h"

#include "stacking/ReworkKern.h"

void HeadlessHost::processMessages() {
    ++pumpen;
    if (beimPumpen) beimPumpen(pumpen);
}

bool HeadlessHost::messageBox(MessageKind kind, const std::string& title, const std::string& text,
                              bool defaultAnswer) {
    meldungen.push_back({kind, title, text});
    // The callback receives the entry just recorded, so it can decide by title and text.
    // Non-Question kinds always return defaultAnswer.
    if (kind == MessageKind::Question && beiFrage) return beiFrage(meldungen.back());
    return defaultAnswer;
}

void HeadlessHost::abortBox(const std::string& title, const std::string& text) {
    meldungen.push_back({MessageKind::Error, title, text, true});
}

BrivelHost::JaNeinAlle HeadlessHost::jaNeinAlleBox(const std::string& title,
                                                   const std::string& text) {
    meldungen.push_back({MessageKind::Warning, title, text});
    return beiJaNeinAlle ? beiJaNeinAlle(meldungen.back()) : JaNeinAlle::Nein;
}

bool HeadlessHost::reworkZeigen() {
    ++reworkGezeigt;
    if (reworkFenster) return reworkFenster();
    // A failed opening stops here without composing, and its error text is recorded under the
    // title "Brivel".
    const TReworkKern::Oeffnung o = ReworkDaten.Oeffnen();
    if (!o.ok) {
        meldungen.push_back({MessageKind::Error, "Brivel", o.fehler});
        return false;
    }
    ReworkDaten.Uebernehmen(ReworkDaten.Komponiere(reworkRegler));
    return true;
}

void HeadlessHost::reworkS2Uebergeben(const TIEBitmap& basis, const TIEBitmap& band0,
                                      const TIEBitmap& band1) {
    ++reworkAufrufe;
    reworkBasis.Assign(basis);
    reworkBand0.Assign(band0);
    reworkBand1.Assign(band1);
    // The base is copied into the right view first, so reworkS2Bild edits that copy in place
    // before Update.
    rechts.IEBitmap().Assign(basis);
    if (reworkS2Bild) reworkS2Bild(rechts.IEBitmap());
    rechts.Update();
}
