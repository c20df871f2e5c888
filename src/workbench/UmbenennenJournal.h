#pragma once
// The journal of a rename run that moves files to temporary names to free the names the run
// wants (Umbenennen.h). A run killed meanwhile leaves files under those names; the journal
// lets the next rename run in the folder, or the next program start, give each of them back
// its old or its new name.
//
// The journal is the hidden file ".brivel-rename.journal" in the folder of the files, written
// atomically and flushed to disk before the first file moves. It names the files by their
// names in that folder (no folder part), so a moved folder keeps a valid journal. Its phase
// says which way a recovery goes:
//   Freimachen  the holders are moving to their temporary names, no file has its new name
//               yet: each goes back to its old name (its new one when the old is taken).
//   Umbenennen  the files are taking their new names: each holder goes on to its new name
//               (back to its old one when the new is taken).
// A file that can take neither name stays under its temporary name with a red line, and the
// journal stays for a later attempt; a rename run leaves such a folder alone until then. No
// recovery step replaces an existing file.
//
// A recovery trusts an entry only when its temporary name is one a run gives (the old name +
// "~rename", or + "~rename" and a number from 2) and that file exists; other entries and
// damaged lines (a cut last line) are reported in red and left alone, the intact ones are
// recovered. Lines may end in CR LF. A journal that is a link or not a regular file is
// refused whole, and so is one whose head or phase cannot be read. The journal and its note
// are written only as regular files of their own (never through a link, never over another
// kind of file).
//
// A run holds an exclusive lock (flock) on its journal from its first write until it removed
// or left it; a recovery that finds the journal locked leaves the folder alone.
//
// Folders with an open journal are also noted in the log folder (gb_ProtokollOrdner +
// "rename-journals/", one small file per folder), so the program start finds them; nothing is
// noted while gb_ProtokollOrdner is empty.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

enum class UmbenennenPhase { Freimachen = 1, Umbenennen = 2 };

// One holder of a wanted name: file names in the journal's folder.
struct UmbenennenEintrag {
    std::string temp, alt, neu;
};

// The lock of a run on its folder's journal; released when it goes.
class UmbenennenJournalSperre {
public:
    UmbenennenJournalSperre() = default;
    ~UmbenennenJournalSperre();
    UmbenennenJournalSperre(UmbenennenJournalSperre&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    UmbenennenJournalSperre(const UmbenennenJournalSperre&) = delete;
    UmbenennenJournalSperre& operator=(const UmbenennenJournalSperre&) = delete;
    bool Gehalten() const { return fd_ >= 0; }
    // Takes over the descriptor of the journal's new content (releasing the old one).
    void Uebernehmen(int fd);

private:
    int fd_ = -1;
};

// Writes the journal of folder. With sperre the run's lock moves to the new journal; the
// first write of a run (sperre not yet held) refuses to replace a journal that is there
// ("file exists"). Without sperre an existing journal is replaced. False with the reason.
bool UmbenennenJournalSchreiben(const std::filesystem::path& folder, UmbenennenPhase phase,
                                const std::vector<UmbenennenEintrag>& eintraege,
                                std::string& reason, UmbenennenJournalSperre* sperre = nullptr);

// Removes the journal of folder and its note in the log folder.
void UmbenennenJournalLoeschen(const std::filesystem::path& folder);

// What a recovery did: the phase of the journal it found and how many files it moved from
// their temporary names to their old and to their new names (both 0 when it moved none).
struct UmbenennenRueckschau {
    UmbenennenPhase phase = UmbenennenPhase::Freimachen;
    size_t zuAlt = 0, zuNeu = 0;
    size_t Bewegt() const { return zuAlt + zuNeu; }
};

// Finishes a run killed in folder, if its journal is there: logs a head line ("Interrupted
// rename in <folder> finished:", in red "... could not be finished: N file(s) keep(s) ...")
// and each file it moves, red lines for files that keep their temporary names, then a red
// line on the status label saying what to do ("Move <names> out of <folder>, then rename
// again ..."). False when the journal stays: such a file remains, the journal cannot be
// read, or a live run holds it. was (when given) receives what it did.
bool UmbenennenWiederherstellen(const std::filesystem::path& folder,
                                UmbenennenRueckschau* was = nullptr);

// The line that tells what a recovery that moved files did in folder, "" when it moved none:
//   first phase   "An interrupted rename in <folder> was undone: N files have their old names"
//   second phase  "Interrupted rename in <folder> finished: N files renamed"
// followed, for files that took the other name, by ", M files their new names" or ", M files
// kept their old names" (singular forms for one file).
std::string UmbenennenRueckschauText(const std::filesystem::path& folder,
                                     const UmbenennenRueckschau& was);

// Why folder's journal stays, for the refusal of a rename there: "journal <path> still holds
// <temporary names of files that exist>" (the first three, then "and N more"), or what keeps
// it ("a rename run is working there", "it cannot be read (<reason>)"). "" when the journal
// is gone or holds no such file: it was finished meanwhile.
std::string UmbenennenJournalOffen(const std::filesystem::path& folder);

// Program start: recovers every folder noted in the log folder and the given folders; false
// when a journal stays or the note folder is not read (each with its red lines). Each
// recovery that settled its journal after moving files is told by its
// UmbenennenRueckschauText, logged after all recoveries; when every journal was settled the
// last of these lines is also on the status label, else the red line saying what to do stays
// there. Only notes of the program's own form are read or removed (16 hexadecimal digits and
// ".txt", regular files of this user); a note whose folder is gone is removed with a log line,
// one whose rename finished silently. A note folder that is a link (or not a folder) is not
// followed: one red line asks to remove it, nothing is read or removed. Notes are written
// only into a note folder of its own.
bool UmbenennenBeimStart(const std::vector<std::string>& folders);

// Test hook: runs with a running count (from 0 when set) before each change on disk of a
// rename run (journal written or removed, a file renamed); a test kills the process there.
void SetUmbenennenSchrittHook(std::function<void(int)> hook);
// Runs the hook (renames of Umbenennen.cpp call it too).
void UmbenennenSchritt();

// Lets the windows repaint during a long rename or recovery: processes the host's pending
// events when 100 ms passed on the run clock (Laufuhr.h) since this last did, at once on the
// first call. Called once per file by the runs and the recovery.
void UmbenennenNachrichten();
