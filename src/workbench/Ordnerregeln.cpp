/*
 * Name choices and checks for the folder and file commands. Paths are compared after
 * weakly_canonical, which resolves links and ".." as far as the path exists.
 */
#include "workbench/Ordnerregeln.h"

#include "foundation/Konstanten.h"
#include "imaging/io/DateiAtomar.h"
#include "workbench/Umbenennen.h"

namespace fs = std::filesystem;

fs::path NeuerOrdnerName(const fs::path& parent) {
    std::string name = "New folder";
    std::error_code ec;
    while (fs::exists(parent / name, ec)) name += "_N";
    return parent / name;
}

bool OrdnerLoeschenErlaubt(const std::string& t, const fs::path& home, std::string& reason) {
    std::error_code ec;
    if (t.empty()) {
        reason = "no folder";
        return false;
    }
    if (!fs::is_directory(t, ec)) {
        reason = "folder not found: " + t;
        return false;
    }
    const fs::path c = fs::weakly_canonical(t, ec);
    // c equals its root path only for a root such as "/". An error from equivalent counts as not
    // home.
    if (c == c.root_path() || (!home.empty() && fs::equivalent(c, home, ec))) {
        reason = "this folder cannot be deleted: " + t;
        return false;
    }
    return true;
}

bool DateiUmbenennenImOrdner(const fs::path& file, const std::string& newName,
                             std::string& reason) {
    if (newName == file.filename().string()) return true;
    if (newName.empty() || newName == "." || newName == ".." ||
        newName.find('/') != std::string::npos) {
        reason = "invalid name";
        return false;
    }
    return DateiUmbenennenOhneErsetzen(file, file.parent_path() / newName, reason);
}

std::string OrdnerLoeschenFrage(const std::string& t) {
    std::error_code ec;
    // An unreadable folder sets ec and gets the second, more cautious question.
    if (fs::is_empty(t, ec) && !ec) return "Delete folder" + ascii_NL + t + "?";
    return "Folder" + ascii_NL + t + ascii_NL + "may contain files. Delete anyway?";
}

bool LiegtImOrdner(const fs::path& p, const fs::path& folder) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(p, ec);
    const fs::path b = fs::weakly_canonical(folder, ec);
    if (a.empty() || b.empty()) return false;
    auto ia = a.begin();
    for (auto ib = b.begin(); ib != b.end(); ++ib) {
        if (ib->empty()) continue;  // trailing separator
        // Whole components are compared, so "/a/bc" does not lie in "/a/b" even though its text
        // starts with it.
        if (ia == a.end() || *ia != *ib) return false;
        ++ia;
    }
    return true;
}

bool OrdnerFuerCommandZeile(const std::string& folder) {
    return folder.find_first_of("<>\r\n") == std::string::npos;
}
