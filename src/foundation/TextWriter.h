#pragma once
// A plain text file writer that flushes after every write, so that the file is complete
// whatever happens to the process afterwards. Text is written as given (UTF-8 bytes).
// Only creating a file throws; a write that fails (disk full, I/O error) closes the file and
// is reported by the result and Fehler(), so that a log that cannot be written never ends
// the program.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class TextWriter {
public:
    // Replaces a regular file at path (deleted first) by a new empty one, or creates it. The
    // file is never opened through a symbolic link, and anything but a regular file at path
    // (a link, a folder, a pipe, ...) is left alone and refused. Throws std::runtime_error
    // "Cannot create file <path> (<cause>)" when the file cannot be created.
    static std::unique_ptr<TextWriter> CreateNew(const std::filesystem::path& path);

    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Writes text unchanged and flushes. False when the write fails: the file is then closed
    // and Fehler() says why; every later write is false and writes nothing.
    bool Write(const std::string& text);
    // Writes text followed by CR LF.
    bool WriteLine(const std::string& text);
    // Closes the file; later writes are false. False when the last bytes could not be written.
    bool Close();

    bool IsOpen() const { return file_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }
    // The cause of the failed write ("disk full", ...), "" while none failed.
    const std::string& Fehler() const { return fehler_; }

    // Tests: called before every write with the file's path; a non-zero errno it returns
    // fails that write as the system would. An empty function removes the fault.
    static void SchreibfehlerEinspeisen(std::function<int(const std::filesystem::path&)> fehler);

private:
    TextWriter(std::FILE* file, std::filesystem::path path);
    void Scheitern(int err);
    std::FILE* file_;
    std::filesystem::path path_;
    std::string fehler_;
};
