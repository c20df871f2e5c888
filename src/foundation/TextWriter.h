#pragma once
// A plain text file writer that flushes after every write, so that the file is complete
// whatever happens to the process afterwards. Text is written as given (UTF-8 bytes).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

class TextWriter {
public:
    // Deletes an existing file at path and creates a new empty one.
    // Throws std::runtime_error when the file cannot be created.
    static std::unique_ptr<TextWriter> CreateNew(const std::filesystem::path& path);

    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Writes text unchanged. Throws std::runtime_error when the write fails.
    void Write(const std::string& text);
    // Writes text followed by CR LF.
    void WriteLine(const std::string& text);
    // Closes the file; later writes throw.
    void Close();

    bool IsOpen() const { return file_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }

private:
    TextWriter(std::FILE* file, std::filesystem::path path);
    std::FILE* file_;
    std::filesystem::path path_;
};
