/*
 * Creates a text file afresh and writes to it, flushing after every write, so that a failing write
 * closes the file and keeps its cause instead of throwing. CreateNew removes a regular file found
 * at the path, creates the file exclusively and wraps the descriptor in a stream that the writer
 * owns. A test hook, held in one static, can fail any write before its bytes go out. Scheitern and
 * Close both clear file_ before closing, so the destructor never closes the stream a second time.
 */
#include "foundation/TextWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "foundation/DateiLesen.h"

namespace {

std::function<int(const std::filesystem::path&)>& eingespeisterFehler() {
    // One hook for every writer; while it is empty no fault is injected.
    static std::function<int(const std::filesystem::path&)> f;
    return f;
}

std::string Ursache(int err) { return DateiFehlerText(err); }

[[noreturn]] void NichtAngelegt(const std::filesystem::path& path, const std::string& ursache) {
    throw std::runtime_error("Cannot create file " + path.string() + " (" + ursache + ")");
}

}  // namespace

std::unique_ptr<TextWriter> TextWriter::CreateNew(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) NichtAngelegt(path, "not a regular file");
        // Only a regular file seen by lstat gets here; the exclusive open below then creates the
        // new file.
        if (::unlink(path.c_str()) != 0) NichtAngelegt(path, Ursache(errno));
    }
    // O_EXCL: a link or file that appeared since is refused, never followed or reused.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) NichtAngelegt(path, Ursache(errno));
    std::FILE* f = ::fdopen(fd, "wb");
    // No stream owns the descriptor yet, so it is closed by hand before throwing.
    if (!f) {
        const int err = errno;
        ::close(fd);
        NichtAngelegt(path, Ursache(err));
    }
    return std::unique_ptr<TextWriter>(new TextWriter(f, path));
}

TextWriter::TextWriter(std::FILE* file, std::filesystem::path path)
    : file_(file), path_(std::move(path)) {}

TextWriter::~TextWriter() {
    if (file_) std::fclose(file_);
}

void TextWriter::SchreibfehlerEinspeisen(std::function<int(const std::filesystem::path&)> fehler) {
    eingespeisterFehler() = std::move(fehler);
}

void TextWriter::Scheitern(int err) {
    // A failed write that left errno at 0 is reported as EIO, so Fehler() is never empty after a
    // failure.
    fehler_ = Ursache(err != 0 ? err : EIO);
    std::FILE* f = file_;
    file_ = nullptr;
    std::fclose(f);
}

bool TextWriter::Write(const std::string& text) {
    if (!file_) return false;
    if (const auto& f = eingespeisterFehler()) {
        if (const int err = f(path_)) {
            Scheitern(err);
            return false;
        }
    }
    // Cleared so that a stale errno from earlier calls is not taken as this write's cause.
    errno = 0;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        Scheitern(errno);
        return false;
    }
    // The flush hands the bytes to the system before returning, so a write failure shows up at
    // this write.
    if (std::fflush(file_) != 0) {
        Scheitern(errno);
        return false;
    }
    return true;
}

bool TextWriter::WriteLine(const std::string& text) { return Write(text + "\r\n"); }

bool TextWriter::Close() {
    // Already closed: true unless an earlier write failed.
    if (!file_) return fehler_.empty();
    std::FILE* f = file_;
    // Cleared before fclose, so even a failing close leaves nothing for the destructor to close.
    file_ = nullptr;
    errno = 0;
    if (std::fclose(f) != 0) {
        fehler_ = Ursache(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}
