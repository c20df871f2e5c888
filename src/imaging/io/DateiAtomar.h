#pragma once
// Atomic file replacement: the content is written to a temporary file in the target's
// folder, which is then renamed over the target. On any failure the temporary file is
// removed and the target stays as it was.
//
// Where the file system allows it the temporary file has no name while it is written
// (O_TMPFILE); it gets one just before the rename, so a process killed meanwhile leaves
// nothing behind. Elsewhere it is a hidden ".<name>.brivel-XXXXXX" beside the target; such
// leftovers of an earlier, killed save of the same target are removed by the next save.
// Only names with that mark are ever removed: a user's ".<name>.backup" stays.
// The file is flushed to disk before the rename and the folder after it.
//
// A target without write permission is refused (also for root); a writable target's mode
// is kept. Failures name the cause ("permission denied", "disk full", ...).
#include <filesystem>
#include <functional>
#include <string>

// Writes the content into the (already created, empty) temporary file; on failure returns
// false and sets reason. The path may be a /proc/self/fd link to an unnamed file.
using DateiInhaltSchreiber =
    std::function<bool(const std::filesystem::path& temp, std::string& reason)>;

// Runs write on a temporary file beside target and renames it over target. The new file
// takes the mode of the file it replaces (or 0666 less the umask for a new file). A target
// that is a symbolic link is written through the link.
bool DateiAtomarSchreiben(const std::filesystem::path& target, const DateiInhaltSchreiber& write,
                          std::string& reason);

// The mkstemp pattern of a named temporary beside target: "<folder>/.<name>.brivel-XXXXXX".
// Every writer of this program that needs a named temporary (atomic saves, file transfers)
// takes it from here, so that DateiTemporaereAufraeumen knows it.
std::string DateiTemporaerMuster(const std::filesystem::path& target);

// Removes the named temporaries of target that an earlier, killed write left beside it:
// regular files of this user whose name is the pattern above with its six letters or digits.
void DateiTemporaereAufraeumen(const std::filesystem::path& target);

// Test hook: when set, it runs after the content was written and before the rename; false
// makes the save fail as if interrupted there.
using DateiVorUmbenennenHook = std::function<bool(const std::filesystem::path& temp)>;
void SetDateiVorUmbenennenHook(DateiVorUmbenennenHook hook);

// Test switch: false makes saves use named temporary files as on file systems without
// O_TMPFILE.
void SetDateiAtomarUnbenannt(bool allowed);
