#pragma once
// What the main window's run frame does around an operation (TBrivelBasis_Form::LaufStarten).
#include <string>
#include <vector>

struct LaufArt {
    // Name in the log line of a refused selection ("Error abort <name>): ...").
    std::string operation;
    // Check that at least two images are selected and take them as the file list.
    bool dateiliste = true;
    // The preliminary-result note above the right view while the operation runs, from the
    // first image the operation shows there when the view held one before; after a cancel
    // that left such an image there, "Canceled by user: an unfinished preview, not a result".
    bool vorlaeufigerHinweis = false;
    // "Basic memory status" before and "Final memory status" after the operation.
    bool speicherZeilen = false;
    // Afterwards the right view's save dialog starts in the series' "brivel/" folder.
    bool saveDialogOrdner = false;
    // Afterwards the left tree re-opens its folder (the operation may have created folders).
    bool baumZurueck = true;
    // The closing block ("Operation completed" in the log and the status label); without it
    // the status label only returns to its idle colour.
    bool abschlussBlock = true;
};

struct LaufKontext {
    std::vector<std::string> dateien;  // selected files in processing order
    std::string ordner;                // folder of the left file list
    // Set by an operation whose run returned false: after the closing steps the status label
    // turns red (until the next run) and reads "Operation completed with errors - see the log"
    // (a cancelled run keeps "Operation completed (canceled by user)"), and the error box
    // "Error occured! Please check the log." follows, outside the Commander.
    bool fehlgeschlagen = false;
    // The operation showed that error box itself (after its first closing block).
    bool boxGezeigt = false;
    // Set by the frame when the operation threw: "an exception occured (<what>)", logged in
    // bold red after "Error: " and added to the error box; the run counts as failed.
    std::string ausnahme;
};
