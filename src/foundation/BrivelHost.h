#pragma once
// What the core asks of the program's main window. The ui implements it; tests implement it
// headless. Core code reaches widgets only through this interface.
#include <string>

class BildAnsicht;
class TIEBitmap;

class BrivelHost {
public:
    enum class MessageKind { Information, Warning, Error, Question };

    virtual ~BrivelHost() = default;

    // Lets the windows handle pending events (paint, input, the Esc key).
    virtual void processMessages() = 0;

    // Status label of the main window ("infolinks"); colour as 0x00BBGGRR.
    virtual void setInfoLinksText(const std::string& text) = 0;
    virtual void setInfoLinksColor(unsigned color) = 0;
    // Repaints the status label at once (after its text or colour changed).
    virtual void repaintInfoLinks() {}

    // Message box; returns true for "yes"/OK. A headless host returns defaultAnswer.
    // An Error box shows OK when defaultAnswer is true and a single Abort button otherwise.
    virtual bool messageBox(MessageKind kind, const std::string& title, const std::string& text,
                            bool defaultAnswer) = 0;
    // Error box whose only button is Abort (a run that failed badly).
    virtual void abortBox(const std::string& title, const std::string& text) {
        messageBox(MessageKind::Error, title, text, false);
    }

    // Warning box with the buttons Yes, No and All; Geschlossen when it was closed without
    // one. A host without that box asks a yes/no question (No by default).
    enum class JaNeinAlle { Ja, Nein, Alle, Geschlossen };
    virtual JaNeinAlle jaNeinAlleBox(const std::string& title, const std::string& text) {
        return messageBox(MessageKind::Question, title, text, false) ? JaNeinAlle::Ja
                                                                     : JaNeinAlle::Nein;
    }

    // Views of the main window (null in a host without views). After changing a view's
    // bitmap call repaintView, which redraws it and refreshes its labels.
    enum class Ansicht { Links, Rechts };
    virtual BildAnsicht* viewLinks() { return nullptr; }
    virtual BildAnsicht* viewRechts() { return nullptr; }
    virtual void repaintView(Ansicht) {}
    // Redraws a view model the caller owns (not one of the main window's) after its Update().
    virtual void repaintAnsicht(BildAnsicht&) {}
    // Fits the view's image into the view.
    virtual void fitView(Ansicht) {}
    // Gives both views the same width and repaints them.
    virtual void viewsGleichBreit() {}
    // Width, height, format and zoom labels under the left and right view.
    virtual void setInfoLinks() {}
    virtual void setInfoRechts() {}
    // Name labels above the views ("Label_NameLinks", "Label_NameRechts"); colour 0x00BBGGRR.
    virtual void setNameLinks(const std::string&) {}
    virtual void setNameRechts(const std::string&, unsigned /*color*/ = 0) {}
    // Progress meter "RzMeter", 0..100.
    virtual void setProgress(int) {}

    // Processor cores the stacks size their pools by ("Core number").
    virtual int coreCount() const;
    // Hourglass cursor while a long operation runs.
    virtual void setBusyCursor(bool) {}
    // Initial folder of the right view's save dialog.
    virtual void setSaveDialogRechtsFolder(const std::string&) {}
    // File name and filter index (1 = the first filter) of the right view's save dialog.
    virtual void setSaveDialogRechtsFileName(const std::string&) {}
    virtual void setSaveDialogRechtsFilterIndex(int) {}

    // Rework window: shows the controls of the mode (P1: seven bands and contrast; S2: two
    // bands and the S2 note). The mode, paths and images are in the rework state (core).
    virtual void reworkVorbereiten(bool p1) { (void)p1; }
    // Brings the rework window to the front and shows it modally. True when a composition of
    // this showing completed, so that the rework state's view holds the image to hand back.
    // A host without the window answers false.
    virtual bool reworkZeigen() { return false; }
    // The S2 stack's hand-over from the workbench: its contrast-reduced base (ie48RGB) and its
    // detail bands 0 and 1 go to the rework window, opened modally with them; on return the
    // right view holds the image the stack saves. A host without the window leaves the right
    // view as it is.
    virtual void reworkS2Uebergeben(const TIEBitmap& basis, const TIEBitmap& band0,
                                    const TIEBitmap& band1) {
        (void)basis;
        (void)band0;
        (void)band1;
    }
};

// A host that does nothing: no views, no boxes (each answers its default), no events.
class NullHost : public BrivelHost {
public:
    void processMessages() override {}
    void setInfoLinksText(const std::string&) override {}
    void setInfoLinksColor(unsigned) override {}
    bool messageBox(MessageKind, const std::string&, const std::string&,
                    bool defaultAnswer) override {
        return defaultAnswer;
    }
};

// The host of this process; null until the main window (or a test) installs one.
BrivelHost* getBrivelHost();
void setBrivelHost(BrivelHost* host);

// Calls the host's processMessages when a host is installed.
void HostProcessMessages();
