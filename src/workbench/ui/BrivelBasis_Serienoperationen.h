#pragma once
// The series buttons of the main window: alignments, turns and flips, scaling, rename and
// metadata, each run inside the window's run frame.
#include <functional>
#include <string>

class TBrivelBasis_Form;

// Connects the series buttons of the window to their handlers.
void SerienKnoepfeVerbinden(TBrivelBasis_Form& form);

// The crop rectangle the single-image window hands back: `ergebnis` is the window's modal
// result (1 accept, anything else cancel); the four edges are inclusive pixels of the first
// file.
struct BeschneidenAuswahl {
    int ergebnis = 2;
    int links = 0, oben = 0, rechts = 0, unten = 0;
};

// Asks for the crop rectangle on the given file. The default shows MonoForm_Form modally in
// its selection mode (cancel when there is no such window); tests put a stand-in here. An
// empty function restores the default.
void setBeschneidenAuswahlFrage(std::function<BeschneidenAuswahl(const std::string&)> frage);
