/*
 * Creates the run's folders one level at a time with mkdir and treats a folder that already exists
 * as success. A failure becomes a message naming the folder and the system's cause. The list form
 * logs the first such message in bold red and stops there.
 */
#include "stacking/LaufOrdner.h"

#include <sys/stat.h>

#include <cerrno>

#include "foundation/Protokoll.h"
#include "imaging/io/DateiGemeinsam.h"

namespace fs = std::filesystem;

namespace {

bool istOrdner(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool LaufOrdnerAnlegen(const fs::path& folder, std::string& fehler) {
    if (istOrdner(folder)) return true;
    if (::mkdir(folder.c_str(), 0777) == 0) return true;
    const int err = errno;
    // mkdir can fail with EEXIST when the path appeared in the meantime. Only a directory counts
    // as success; a plain file of that name still fails.
    if (err == EEXIST && istOrdner(folder)) return true;
    fehler = "Error creating directory " + folder.string() + " (" + DateiFehlerText(err) + ")";
    return false;
}

bool LaufOrdnerAnlegen(std::initializer_list<fs::path> folders) {
    for (const fs::path& f : folders) {
        std::string fehler;
        if (!LaufOrdnerAnlegen(f, fehler)) {
            Protokollfettrot(fehler);
            return false;
        }
    }
    return true;
}
