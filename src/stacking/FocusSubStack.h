#pragma once
// Sub-stacks of a long focus series: the overlapping ranges of the file list, each stacked
// with S2 into its own file, and the whole list stacked with S2 at the same time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTaskStackS2;

// A range of 0-based list indices, both inclusive.
struct SubStackBereich {
    int first = 0;
    int last = 0;
    bool operator==(const SubStackBereich&) const = default;
};

// The ranges of n files for size S and overlap O: ranges of S files, each starting S - O
// after the previous; a rest shorter than S - 1 - O is merged into the range before it, and
// every range holds at least five files (n < 5 or S < 5: none). False, with no ranges, when
// S - O <= 0 (the ranges would never advance).
bool SubStackBereiche(int n, int S, int O, std::vector<SubStackBereich>& ranges);

// Stacks files (full paths, in order) of folder in the ranges of gb_FocusSubStackSize and
// gb_FocusSubStackOverlap, on the GUI thread through the host. Sharpness gb_StackSchaerfe;
// gflag_retusche is cleared; Esc is not tested.
//
//  - One TTaskStackS2 stacks all files while two more stack the ranges in pairs (k, k + 1);
//    a last odd range runs alone. Range k is saved as folder/brivel/Substacks/substackKKK.tif
//    (k 0-based, three digits, ZIP TIFF, working depth) by a background writer that owns the
//    image it writes, while the next pair is prepared.
//  - Then the whole stack: folder/brivel/Simple2[_date].TIF (gflag_DateTimeFiles) and the five
//    S2 project files in folder/brivel/workingfiles (ZIP TIFF): Pyramid_MapMittel148S2 (base as
//    ie48RGB), Pyramid_nnXWS2 (ie32f), PyramidSUDiffSS2, PyramidSUDiff0S2, PyramidSUDiff1S2.
//  - Waiting for tasks wakes as soon as one ends and processes events at least every 50 ms.
//  - Run log "log.txt" in the working folder, closed (kept as "log.rtf") on every way out. One
//    that cannot be created logs "Error creating log file" (bold red) and the cause; the run
//    goes on in the window log and fails.
//
// Refused with a bold red line, before anything is created: fewer than two files ("Not enough
// files selected") and an overlap not smaller than the size (also an error box outside the
// Commander). A task that throws (for memory or a thread: below) is logged in bold red with
// its exception and its files are not written; a task that stacked nothing writes nothing (bold
// red). A failed write logs "Error writing image " + path + " to disk" in bold red and the
// others go on; the atomic save leaves an existing file intact. An exception of the run itself
// passes the closing lines.
// A file a task could not read logs path + ": Loading error" (bold red) and the loader's
// reason (red); one of another size than its list's first file path + ": Image sizes differs"
// (bold red; the task still cuts or extends it); each once per run, and either fails the run.
// A file a task found no memory for, or a task that found no memory or no thread itself, ends
// the run instead (false) with the one bold red line of the other series stacks
// (SerienStackLauf::LadefehlerMelden, MangelAbfangen), once every running task has ended:
// nothing is saved from the tasks of that step or after it; range files saved before stay
// (each holds its whole range).
// No range (fewer than five images in the first one): a bold line says why no sub-stack was
// written; Simple2 and the project are written as usual.
// Returns true when every due file was written and nothing failed.
bool FocusSubStack(const std::vector<std::string>& files, const std::string& folder);

// The same run with its three stack task objects made by neu (null: plain TTaskStackS2).
using SubStackTaskFabrik = std::function<std::shared_ptr<TTaskStackS2>()>;
bool FocusSubStack(const std::vector<std::string>& files, const std::string& folder,
                   const SubStackTaskFabrik& neu);
