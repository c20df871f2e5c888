#include "foundation/TextWriter.h"

#include <stdexcept>
#include <system_error>

std::unique_ptr<TextWriter> TextWriter::CreateNew(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("Cannot create file " + path.string());
    return std::unique_ptr<TextWriter>(new TextWriter(f, path));
}

TextWriter::TextWriter(std::FILE* file, std::filesystem::path path)
    : file_(file), path_(std::move(path)) {}

TextWriter::~TextWriter() {
    if (file_) std::fclose(file_);
}

void TextWriter::Write(const std::string& text) {
    if (!file_) throw std::runtime_error("Text file is closed: " + path_.string());
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        throw std::runtime_error("Cannot write to file " + path_.string());
    if (std::fflush(file_) != 0) throw std::runtime_error("Cannot write to file " + path_.string());
}

void TextWriter::WriteLine(const std::string& text) { Write(text + "\r\n"); }

void TextWriter::Close() {
    if (!file_) return;
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) throw std::runtime_error("Cannot close file " + path_.string());
}
