#pragma once
// The series buttons of the main window: alignments, turns and flips, scaling, rename and
// metadata, each run inside the window's run frame.
class TBrivelBasis_Form;

// Connects the series buttons of the window to their handlers.
void SerienKnoepfeVerbinden(TBrivelBasis_Form& form);
