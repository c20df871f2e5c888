#pragma once
// The folders a run creates beside its series (backup, brivel and its subfolders), with the
// real cause when one cannot be made.
#include <filesystem>
#include <initializer_list>
#include <string>

// Creates folder, one level (its parent must exist); an existing folder is fine. On failure
// fehler says which folder and why: "Error creating directory <folder> (<cause>)", the cause from
// the system ("permission denied", "disk full", "no such file or folder", ...).
bool LaufOrdnerAnlegen(const std::filesystem::path& folder, std::string& fehler);

// Creates the folders in order (a parent before its subfolders) and stops at the first that cannot
// be made: that one is logged in bold red as above and the result is false (the caller refuses its
// run).
bool LaufOrdnerAnlegen(std::initializer_list<std::filesystem::path> folders);
