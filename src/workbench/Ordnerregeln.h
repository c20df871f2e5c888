#pragma once
// Naming rules and guards of the folder trees' and file lists' menus.
#include <filesystem>
#include <string>

// The first free name of "New folder", "New folder_N", "New folder_N_N", ... in parent.
std::filesystem::path NeuerOrdnerName(const std::filesystem::path& parent);

// Whether folder t may be deleted: not empty text, an existing folder, not a file-system root
// and not the home folder. False with the reason otherwise.
bool OrdnerLoeschenErlaubt(const std::string& t, const std::filesystem::path& home,
                           std::string& reason);

// Renames file to newName in its folder without ever replacing a file. An unchanged name does
// nothing and succeeds; an empty name, ".", "..", a name holding "/" or one already taken fail.
bool DateiUmbenennenImOrdner(const std::filesystem::path& file, const std::string& newName,
                             std::string& reason);

// The question before "Delete folder": an empty folder t gives "Delete folder" CR LF t "?",
// any other "Folder" CR LF t CR LF "may contain files. Delete anyway?".
std::string OrdnerLoeschenFrage(const std::string& t);

// Whether p is folder or lies below it, compared after resolving links and "..".
bool LiegtImOrdner(const std::filesystem::path& p, const std::filesystem::path& folder);

// Whether a folder can stand in a command line: no "<", ">" or line break in its path.
bool OrdnerFuerCommandZeile(const std::string& folder);
