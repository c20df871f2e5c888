#pragma once
// Command files ("*.cmf"): the Commander's lines as a rich-text document.
//
// Save writes one paragraph per line (atomically; the old file stays on failure). Load takes
// a rich-text file's lines or, for any other file, its text lines. Append reads text lines
// too: UTF-8 (a byte-order mark is dropped), or Windows-1252 when the file is not valid UTF-8;
// a rich-text file gives its command lines as Load does. Lines end in LF or CR LF. Failures
// return false with the reason (naming the file) and leave lines unchanged.
//
// Both read only regular files of at most kCommandDateiMaxBytes, opened as image files are
// (a pipe or device is refused without waiting), and refuse a rich-text document that the
// reader refuses.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Far above any real list (tens of thousands of lines).
constexpr uint64_t kCommandDateiMaxBytes = uint64_t{4} << 20;

std::string CommandDateiRtf(const std::vector<std::string>& lines);
bool CommandDateiSpeichern(const std::filesystem::path& file, const std::vector<std::string>& lines,
                           std::string& reason);
bool CommandDateiLaden(const std::filesystem::path& file, std::vector<std::string>& lines,
                       std::string& reason);
bool CommandDateiAnhaengenLesen(const std::filesystem::path& file, std::vector<std::string>& lines,
                                std::string& reason);

// The text the editor gets for an added line: a line break first when text does not end in
// one, then line and a line break.
std::string CommanderZeileAnfuegen(const std::string& text, const std::string& line);
