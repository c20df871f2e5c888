#pragma once
// Atomic file replacement: the content is written to a temporary file in the target's
// folder, which is then renamed over the target. On any failure the temporary file is
// removed and the target stays as it was.
#include <filesystem>
#include <functional>
#include <string>

// Writes the content into the (already created, empty) temporary file; on failure returns
// false and sets reason.
using DateiInhaltSchreiber =
    std::function<bool(const std::filesystem::path& temp, std::string& reason)>;

// Runs write on a temporary file beside target and renames it over target. The new file
// takes the mode of the file it replaces (or 0666 less the umask for a new file). A target
// that is a symbolic link is written through the link.
bool DateiAtomarSchreiben(const std::filesystem::path& target, const DateiInhaltSchreiber& write,
                          std::string& reason);

// Test hook: when set, it runs after the content was written and before the rename; false
// makes the save fail as if interrupted there.
using DateiVorUmbenennenHook = std::function<bool(const std::filesystem::path& temp)>;
void SetDateiVorUmbenennenHook(DateiVorUmbenennenHook hook);
