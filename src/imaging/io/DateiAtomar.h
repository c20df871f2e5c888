#pragma once
// Atomic file replacement: the content is written to a temporary file in the target's
// folder, which is then renamed over the target. On any failure the temporary file is
// removed and the target stays as it was.
//
// Where the file system allows it the temporary file has no name while it is written
// (O_TMPFILE); it gets one just before the rename, so a process killed meanwhile leaves
// nothing behind. Elsewhere it is a hidden ".<name>.brivel-XXXXXX" beside the target.
// Every temporary is locked (flock, exclusive) from before it has a name until its writer
// closes it; a write into a folder first removes the folder's stale temporaries, those that
// no live writer locks (a killed writer's lock goes with its process) and that are not this
// process's own (OrdnerTemporaereAufraeumen); inside a TemporaereAufraeumRunde only the first
// write into a folder does. Only names with that mark are ever removed: a user's
// ".<name>.backup" stays.
// The file is flushed to disk before the rename and the folder after it.
//
// A target without write permission is refused (also for root); a writable target's mode
// is kept. Failures name the cause ("permission denied", "disk full", a temporary removed
// meanwhile, a folder gone, ...).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Writes the content into the (already created, empty) temporary file; on failure returns
// false and sets reason. The path may be a /proc/self/fd link to an unnamed file.
using DateiInhaltSchreiber =
    std::function<bool(const std::filesystem::path& temp, std::string& reason)>;

// What a save does with a symbolic link at the target's name.
enum class ZielLink {
    Folgen,    // a user's image: the file the link names is replaced
    Ersetzen,  // the program's own file: the link itself is replaced by the new file; a
               // folder or special file at the name is refused ("not a regular file")
};

// Runs write on a temporary file beside target and renames it over target. The new file
// takes the mode of the file it replaces (or 0666 less the umask for a new file or a link
// that is replaced).
bool DateiAtomarSchreiben(const std::filesystem::path& target, const DateiInhaltSchreiber& write,
                          std::string& reason, ZielLink link = ZielLink::Folgen);

// Renames one file without replacing anything at the target (renameat2 RENAME_NOREPLACE, else
// a hard link and the removal of the old name); false with the system's reason.
bool DateiUmbenennenOhneErsetzen(const std::filesystem::path& alt, const std::filesystem::path& neu,
                                 std::string& reason);

// Replaces file with the bytes through DateiAtomarSchreiben. False with error
// "Cannot save \"<file>\": <reason>".
bool DateiBytesErsetzen(const std::filesystem::path& file, const std::vector<uint8_t>& bytes,
                        std::string& error, ZielLink link = ZielLink::Folgen);

// How the program's own hidden files (rename journals, their notes) are saved.
struct EigeneDateiOptionen {
    bool ersetzen = true;  // false: an existing target is refused ("file exists")
    // When set, the new file is locked (flock, exclusive) before it takes its name and
    // *sperre gets the descriptor that holds the lock; the caller closes it.
    int* sperre = nullptr;
};

// Saves the program's own file atomically as DateiAtomarSchreiben does, but never through a
// link: a target that is a symbolic link or anything but a regular file is refused and left
// as it is ("not a file of this program").
bool DateiEigeneSchreiben(const std::filesystem::path& target, const std::string& inhalt,
                          std::string& reason, const EigeneDateiOptionen& optionen = {});

// The errno of the last atomic save on this thread that failed on a system call or refused a
// write-protected target (EACCES), 0 when it failed otherwise (the content writer) or did not
// fail. Reset with DateiAtomarFehlerZuruecksetzen.
int DateiAtomarFehler();
void DateiAtomarFehlerZuruecksetzen();

// A new, empty file beside a target for a writer that puts it in place itself (backups,
// file transfers): unnamed while the file system allows it, else under
// DateiTemporaerMuster's name; locked from before it has a name until the object goes. The
// destructor removes a named file that was not put in place and closes the descriptor, so
// a process killed meanwhile leaves nothing, or an unlocked temporary that the next write
// into the folder removes. Failures keep the errno (Fehler()).
class DateiNeben {
public:
    DateiNeben() = default;
    ~DateiNeben();
    DateiNeben(const DateiNeben&) = delete;
    DateiNeben& operator=(const DateiNeben&) = delete;

    // Creates the file beside target, after removing the folder's stale temporaries.
    bool Anlegen(const std::filesystem::path& target);
    int Fd() const { return fd_; }
    // The path to write through: a /proc/self/fd link while the file has no name.
    const std::filesystem::path& Pfad() const { return pfad_; }
    // Flushes the content to disk.
    bool Sichern();
    // Gives the file target's name (in the folder Anlegen was given), replacing a file of
    // that name only when ersetzen (else EEXIST), and flushes the folder. The descriptor
    // stays open and locked until the object goes or Abgeben.
    bool Einsetzen(const std::filesystem::path& target, bool ersetzen);
    // Hands the open descriptor (and its lock) to the caller.
    int Abgeben();
    int Fehler() const { return fehler_; }
    // The cause of a failure after Anlegen in words: a temporary removed meanwhile or a folder
    // gone is named as such, else DateiFehlerText(err).
    std::string Ursache(int err) const;

private:
    bool scheitern(int err);
    void anmelden(const std::string& name);
    void abmelden();
    int fd_ = -1;
    std::filesystem::path pfad_, benannt_, ordner_;
    std::string name_;
    int fehler_ = 0;
    // What the process-wide list of live temporaries holds of this one.
    bool angemeldet_ = false;
    unsigned long long dev_ = 0, ino_ = 0;
    std::string tempName_;
};

// Flushes a folder's entries to disk.
void OrdnerSichern(const std::filesystem::path& folder);

// The mkstemp pattern of a named temporary beside target: "<folder>/.<name>.brivel-XXXXXX".
// Every writer of this program that needs a named temporary takes it from here (or from
// DateiNeben), so that the cleanup knows it.
std::string DateiTemporaerMuster(const std::filesystem::path& target);

// Removes the stale temporaries in folder: regular files of this user named by the pattern
// above (any target, six letters or digits) or ".brivel-backup-<digits>.tmp" (older
// backups' temporaries) that no process holds locked, and "log.rtf.tmp<pid>" (a run log's
// temporary) of a process that is gone and holds no lock on it. The temporaries of this
// process's live writers (DateiNeben, by name and by device and inode) are never touched,
// nor opened: where locks are per process (network file systems) or a folder is reached by
// two paths, a lock alone does not tell them. Inside a TemporaereAufraeumRunde the folder
// counts as cleaned for the round. Runs call it on the folder of their run log.
void OrdnerTemporaereAufraeumen(const std::filesystem::path& folder);

// While one of these lives (a run, a series operation), a writer cleans each folder once,
// at its first write there, not before every write. Without one every write cleans its
// folder first. Any thread; nested and parallel scopes share one round, which ends with the
// last of them.
class TemporaereAufraeumRunde {
public:
    TemporaereAufraeumRunde();
    ~TemporaereAufraeumRunde();
    TemporaereAufraeumRunde(const TemporaereAufraeumRunde&) = delete;
    TemporaereAufraeumRunde& operator=(const TemporaereAufraeumRunde&) = delete;
};

// Test hook: when set, it runs after the content was written and before the rename; false
// makes the save fail as if interrupted there.
using DateiVorUmbenennenHook = std::function<bool(const std::filesystem::path& temp)>;
void SetDateiVorUmbenennenHook(DateiVorUmbenennenHook hook);

// Test hook: when set and it returns an errno for the target, the atomic save fails at its
// start with that cause, as if the system call had failed.
void SetDateiAtomarFehlerHook(std::function<int(const std::filesystem::path& target)> hook);

// Test switch: false makes saves use named temporary files as on file systems without
// O_TMPFILE.
void SetDateiAtomarUnbenannt(bool allowed);

// Test switch: true makes the cleanup's lock probe find every temporary unlocked, as where a
// lock of this process does not reach its other descriptors (per-process locks of network
// file systems, a second path to the folder).
void SetDateiSperrenUnsichtbar(bool unsichtbar);
