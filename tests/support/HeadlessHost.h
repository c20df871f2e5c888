#pragma once
// A host without windows: two view models, and a record of what it was told. Used by tests
// and by runs started without the main window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BrivelHost.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/ReworkRechnen.h"

class HeadlessHost : public BrivelHost {
public:
    struct Meldung {
        MessageKind kind;
        std::string title, text;
        bool nurAbbrechen = false;  // shown by abortBox: Abort is the only button
    };

    void processMessages() override;
    void setInfoLinksText(const std::string& text) override { infoLinks = text; }
    void setInfoLinksColor(unsigned color) override { infoLinksFarbe = color; }
    bool messageBox(MessageKind kind, const std::string& title, const std::string& text,
                    bool defaultAnswer) override;
    void abortBox(const std::string& title, const std::string& text) override;
    // Recorded as a Warning; answered by beiJaNeinAlle (No when unset).
    JaNeinAlle jaNeinAlleBox(const std::string& title, const std::string& text) override;

    BildAnsicht* viewLinks() override { return &links; }
    BildAnsicht* viewRechts() override { return &rechts; }
    // Records the view, the version it was drawn at and the events processed before.
    void repaintAnsicht(BildAnsicht& view) override {
        neuGezeichnet.push_back({&view, view.Version(), pumpen});
    }
    void setNameLinks(const std::string& text) override { nameLinks = text; }
    void setProgress(int value) override { fortschritt.push_back(value); }
    int coreCount() const override { return kerne > 0 ? kerne : BrivelHost::coreCount(); }
    void setSaveDialogRechtsFolder(const std::string& folder) override {
        speicherOrdnerRechts = folder;
    }

    void setSaveDialogRechtsFileName(const std::string& name) override {
        speicherNameRechts = name;
    }
    void setSaveDialogRechtsFilterIndex(int index) override { speicherFilterRechts = index; }
    // Rework window: records the mode; a showing opens the rework state headless (loads,
    // factor, one composition with reworkRegler) unless reworkFenster replaces it. A failed
    // opening is recorded as an error box and answers false.
    void reworkVorbereiten(bool p1) override { reworkModi.push_back(p1); }
    bool reworkZeigen() override;
    // S2 hand-over: records copies of the three images; the right view then shows the base,
    // or what reworkS2Bild makes of the view's bitmap when set.
    void reworkS2Uebergeben(const TIEBitmap& basis, const TIEBitmap& band0,
                            const TIEBitmap& band1) override;

    BildAnsicht links, rechts;
    std::string infoLinks, nameLinks, speicherOrdnerRechts;
    unsigned infoLinksFarbe = 0;
    std::vector<int> fortschritt;
    std::vector<Meldung> meldungen;
    std::string speicherNameRechts = "-";
    int speicherFilterRechts = 0;
    std::vector<bool> reworkModi;  // one entry per reworkVorbereiten: true for P1
    int reworkGezeigt = 0;
    ReworkRegler reworkRegler;
    std::function<bool()> reworkFenster;
    TIEBitmap reworkBasis, reworkBand0, reworkBand1;
    int reworkAufrufe = 0;
    std::function<void(TIEBitmap&)> reworkS2Bild;
    // Answers Question boxes when set (else the default answer).
    std::function<bool(const Meldung&)> beiFrage;
    // Answers the Yes/No/All boxes when set.
    std::function<JaNeinAlle(const Meldung&)> beiJaNeinAlle;
    int kerne = 0;   // 0: the machine's core count
    int pumpen = 0;  // how often events were processed
    struct Zeichnung {
        const BildAnsicht* view;
        uint64_t version;
        int pumpen;
    };
    std::vector<Zeichnung> neuGezeichnet;  // every repaintAnsicht, in order
    // Called on every processMessages, e.g. to press Esc at a chosen moment.
    std::function<void(int)> beimPumpen;
};
