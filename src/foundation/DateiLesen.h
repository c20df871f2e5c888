#pragma once
// Reading a file whole or in pieces under one set of rules, and the texts of file errors.
// A file is opened without waiting (a FIFO or device never blocks the caller) and read only
// when it is a regular file of at most a given size; every refusal has a reason for messages.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The cause of a failed system call, for messages: "permission denied", "disk full", ...
std::string DateiFehlerText(int err);

// A byte count for messages ("512 bytes", "40 KB", "600 MB").
std::string DateiGroesseText(uint64_t bytes);

// Opens a regular file of at most maxBytes for reading; fd (close-on-exec, blocking reads)
// and its size on success. Refusals: "the file does not exist", "cannot open the file
// (<cause>)", "the path is a folder, not a file", "not a regular file[ (a pipe)]", "the file is
// too large (<size>; at most <size>)".
bool DateiOeffnen(const std::filesystem::path& file, int& fd, uint64_t& size, std::string& reason,
                  uint64_t maxBytes);

// Reads up to n bytes from offset off of fd into out (fewer at the end of the file).
bool DateiStueckLesen(int fd, uint64_t off, size_t n, std::vector<uint8_t>& out,
                      std::string& reason);

// Reads a whole regular file of at most maxBytes; an empty file gives no bytes. False with
// DateiOeffnen's or the read's reason.
bool DateiLesenBis(const std::filesystem::path& file, uint64_t maxBytes,
                   std::vector<uint8_t>& bytes, std::string& reason);
