#pragma once
// Renaming a series by rules.
//
// UmbenennenPlanen is pure: it maps each old path to the new path its rule forms (or none).
// Positions and counts are in characters of the UTF-8 names. DateienUmbenennenAusfuehren
// renames on disk and logs each file; no rename ever replaces an existing file. Names held
// by files of the same run are freed first (the holders move to temporary names beside them,
// old name + "~rename"), so a run may renumber a selection over its own numbers. Of two files
// aimed at one name the first wins. A journal in the folder (UmbenennenJournal.h) lets a run
// killed meanwhile be finished; each run first finishes one left in its folders and renames
// nothing in a folder whose journal stays (a file that could take neither name, a journal it
// cannot read, another run at work there): each of its files gets the red error line. Nor
// does it rename anything in a folder whose files that recovery moved: the list was taken
// before, so its names may be gone or belong to other files. One line says so ("Interrupted
// rename in <folder> finished: N files renamed; nothing else was renamed there. Select the
// files again to rename them.", or "An interrupted rename in <folder> was undone: ..." for a
// run killed while freeing names); no file there gets a line of its own, and it is no error.
// The windows repaint during the run (UmbenennenNachrichten).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The rule and the fields of the rename window.
struct UmbenennenRegel {
    int aktion = 0;         // 0 .. 6
    std::string alt, neu;   // 0 replace in the middle
    std::string einfuegen;  // 1 insert or append
    int einfuegenStelle = 0;
    bool anhaengen = true;
    int loeschPos = 0, stellenZahl = 0;  // 2 delete
    std::string anfangErsetzen;          // 3 replace the first part
    int zahlStellenAnfang = 0;
    bool nameKomplett = false;
    std::string prefix, suffix;  // 4 numbered list, 5 date
    int nummStellen = 3, nummStart = 0, nummSchrittweite = 1;
    bool reverse = false;
};

struct UmbenennenPlan {
    std::string alt;
    std::string neu;     // "" when the rule formed no name
    std::string fehler;  // why the formed name is refused ("" when it is not)
};

// The recording date of a file as yyyymmdd_hhmmss from its EXIF original date, or "" when the
// file has none or it does not have that form.
std::string AufnahmeZeit(const std::string& path);

// aufnahmeZeit is asked for rules 5 and 6 only.
std::vector<UmbenennenPlan> UmbenennenPlanen(
    const std::vector<std::string>& files, const UmbenennenRegel& regel,
    const std::function<std::string(const std::string&)>& aufnahmeZeit = AufnahmeZeit);

// What a run did.
struct UmbenennenErgebnis {
    size_t umbenannt = 0;  // files that took their new name
    // Files that the recovery of an interrupted rename moved from their temporary names.
    size_t wiederhergestellt = 0;
    // A red line: a refused file ("Error - renaming impossible!!!"), a journal that stays, a
    // name not freed.
    bool fehler = false;
};

// Plans, renames and logs each file. False only for an empty list; ergebnis (when given)
// receives what the run did.
bool DateienUmbenennenAusfuehren(const std::vector<std::string>& files,
                                 const UmbenennenRegel& regel,
                                 UmbenennenErgebnis* ergebnis = nullptr);

// The rename button's lines around the run: the header ("Time of start: ") and the end
// ("rename files completed at", "Aktion beendet"; both views cleared when ansichtenLeeren: a
// rename may have taken the names they show). The window's run frame writes the closing block.
void UmbenennenLaufBeginnen();
void UmbenennenLaufBeenden(bool ansichtenLeeren = true);

// Test hook: runs after the holders of wanted names were moved to their temporary names.
void SetUmbenennenPhasenHook(std::function<void()> hook);
