/*
 * Keeps the log as a vector of formatted runs in which no two neighbours share a format; Append,
 * SetRuns and eraseRange each merge equal neighbours to keep that rule. Every change ends in
 * notify, which tells listeners whether text was appended, the last line was removed, or
 * everything must be re-read. Last-line access works on byte offsets into PlainText and maps them
 * back onto the runs. Files are written through a locked temporary that is renamed into place and
 * read back as rich text or plain text.
 */
#include "foundation/LogDocument.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "foundation/RtfReader.h"
#include "foundation/RtfWriter.h"
#include "foundation/DateiLesen.h"

void LogDocument::Append(const std::string& text, TFontStyles styles, const std::string& fontName,
                         unsigned color, int height) {
    // Empty text adds nothing and notifies no one.
    if (text.empty()) return;
    LogRun run{text, styles, color, fontName, height};
    // Merging with the last run keeps runs_ free of equal neighbours; the listener still gets the
    // local run, whose text is only the newly added piece, not the merged run.
    if (!runs_.empty() && runs_.back().SameFormat(run))
        runs_.back().text += text;
    else
        runs_.push_back(run);
    notify(Change::Appended, &run);
}

void LogDocument::Clear() {
    runs_.clear();
    notify(Change::Reset, nullptr);
}

void LogDocument::SetRuns(std::vector<LogRun> runs) {
    runs_.clear();
    for (LogRun& r : runs) {
        // Loaded runs follow the same rules as Append: empty runs are dropped and equal neighbours
        // are joined.
        if (r.text.empty()) continue;
        if (!runs_.empty() && runs_.back().SameFormat(r))
            runs_.back().text += r.text;
        else
            runs_.push_back(std::move(r));
    }
    notify(Change::Reset, nullptr);
}

std::string LogDocument::PlainText() const {
    std::string s;
    for (const LogRun& r : runs_) s += r.text;
    return s;
}

// Example: in "ab\r\ncd\r\n\r\n" (10 bytes), e steps back over all trailing line ends to 6 and b
// to 4, so the range is "cd" at [4, 6); le counts only the one CR LF right after it (2), so the
// final empty line stays.
bool LogDocument::lastLineRange(size_t& begin, size_t& end, size_t& lineEndLen) const {
    const std::string text = PlainText();
    size_t e = text.size();
    while (e > 0 && (text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
    // Content that is empty or holds only line ends has no last line.
    if (e == 0) return false;
    size_t b = e;
    while (b > 0 && text[b - 1] != '\r' && text[b - 1] != '\n') --b;
    size_t le = 0;
    if (e < text.size() && text[e] == '\r') ++le;
    if (e + le < text.size() && text[e + le] == '\n') ++le;
    begin = b;
    end = e;
    lineEndLen = le;
    return true;
}

std::string LogDocument::LastLine() const {
    size_t b = 0, e = 0, le = 0;
    if (!lastLineRange(b, e, le)) return "";
    return PlainText().substr(b, e - b);
}

bool LogDocument::DeleteLastLine() {
    size_t b = 0, e = 0, le = 0;
    if (!lastLineRange(b, e, le)) return false;
    // Removes the line's text together with the line end counted by lastLineRange.
    eraseRange(b, e - b + le);
    notify(Change::LastLineDeleted, nullptr);
    return true;
}

// Each run loses its overlap [cb, ce) with [pos, pos + len); runs left empty vanish, and runs that
// meet across the gap with equal format are joined.
void LogDocument::eraseRange(size_t pos, size_t len) {
    size_t start = 0;
    std::vector<LogRun> out;
    for (LogRun& r : runs_) {
        const size_t rb = start;
        const size_t re = start + r.text.size();
        start = re;
        const size_t cb = std::max(rb, pos);
        const size_t ce = std::min(re, pos + len);
        if (cb < ce) r.text.erase(cb - rb, ce - cb);
        if (r.text.empty()) continue;
        if (!out.empty() && out.back().SameFormat(r))
            out.back().text += r.text;
        else
            out.push_back(std::move(r));
    }
    runs_ = std::move(out);
}

std::string LogDocument::ToRtf() const { return RunsToRtf(runs_); }

void LogDocument::SaveToRtf(const std::filesystem::path& path) const {
    const std::string rtf = ToRtf();
    std::filesystem::path tmp = path;
    // The process id in the name keeps two processes saving the same path off each other's
    // temporary.
    tmp += ".tmp" + std::to_string(::getpid());
    // The temporary is made anew and never opened through a link another program put there.
    ::unlink(tmp.c_str());
    const int fd =
        ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) throw std::runtime_error("Cannot create file " + path.string());
    // Held until it is renamed: the cleanup of temporaries leaves a locked one alone.
    ::flock(fd, LOCK_EX);
    size_t geschrieben = 0;
    while (geschrieben < rtf.size()) {
        const ssize_t n = ::write(fd, rtf.data() + geschrieben, rtf.size() - geschrieben);
        // An interrupted write is retried; an error or a zero-byte write ends the loop, and the
        // short count then makes ok false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        geschrieben += static_cast<size_t>(n);
    }
    // close is checked too, because a write error can first show up there.
    const bool ok = ::close(fd) == 0 && geschrieben == rtf.size();
    std::error_code ec;
    // The rename happens within one folder, so path is replaced in a single step and never holds a
    // half-written file.
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        // The same error_code is reused; a failure to remove the temporary is not reported.
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("Cannot write file " + path.string());
    }
}

void LogDocument::LoadFromFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    std::string grund;
    // DateiLesenBis reads at most kLogDocumentMaxBytes, and its reason is put into the message.
    if (!DateiLesenBis(path, kLogDocumentMaxBytes, bytes, grund))
        throw std::runtime_error("Cannot read file " + path.string() + ": " + grund);
    const std::string content(bytes.begin(), bytes.end());
    if (IsRtf(content)) {
        std::vector<LogRun> runs;
        std::string reason;
        // A refused document throws before SetRuns, so the current content and listeners stay
        // untouched.
        if (!RtfLesen(content, runs, reason))
            throw std::runtime_error("Cannot read file " + path.string() + ": " + reason);
        SetRuns(std::move(runs));
    } else {
        std::vector<LogRun> runs;
        // Text that does not look like rich text becomes one run with no style, colour 0, no font
        // name and default height.
        runs.push_back(LogRun{content, 0, 0, "", 0});
        SetRuns(std::move(runs));
    }
}

int LogDocument::AddListener(Listener listener) {
    // Ids start at 1 and only increase, so a removed id is never handed out again.
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void LogDocument::RemoveListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->first == id) {
            listeners_.erase(it);
            return;
        }
    }
}

void LogDocument::notify(Change change, const LogRun* run) {
    // Listeners are called on a copy, so one may add or remove listeners during the call without
    // breaking the loop; a listener removed this way still gets the current change.
    const auto copy = listeners_;
    for (const auto& l : copy) l.second(change, run);
}
