#pragma once
// A rich-text log: a list of formatted runs with append, last-line access, plain text and
// rich-text files. Views observe it through listeners.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/LogRun.h"

// The largest log file LoadFromFile reads: far above any real log (a long session's is a few
// megabytes), below what would take gigabytes of memory to show.
constexpr uint64_t kLogDocumentMaxBytes = uint64_t{128} << 20;

class LogDocument {
public:
    enum class Change {
        Appended,         // the run passed to the listener was added at the end
        LastLineDeleted,  // the last line holding text was removed with its line end
        Reset             // the content changed otherwise; re-read all runs
    };
    using Listener = std::function<void(Change, const LogRun* appended)>;

    // Adds text with that formatting at the end.
    void Append(const std::string& text, TFontStyles styles, const std::string& fontName,
                unsigned color, int height);
    void Clear();
    // Replaces the whole content.
    void SetRuns(std::vector<LogRun> runs);

    const std::vector<LogRun>& Runs() const { return runs_; }
    bool IsEmpty() const { return runs_.empty(); }
    std::string PlainText() const;

    // The last line that holds text, without its line end ("" when there is none).
    std::string LastLine() const;
    // Removes that line with its line end; returns false when there is none.
    bool DeleteLastLine();

    // Whole content as a rich-text document.
    std::string ToRtf() const;
    // Writes ToRtf() to path through a temporary file in the same folder.
    // Throws std::runtime_error on failure.
    void SaveToRtf(const std::filesystem::path& path) const;
    // Replaces the content by a rich-text or plain-text file. Throws std::runtime_error when
    // the file cannot be read, is not a regular file (refused without waiting), is larger than
    // kLogDocumentMaxBytes ("Cannot read file <path>: the file is too large (<size>; at most
    // 128 MB)") or the rich-text reader refuses it (the content stays).
    void LoadFromFile(const std::filesystem::path& path);

    int AddListener(Listener listener);
    void RemoveListener(int id);

private:
    // Byte range [begin, end) of the last line holding text, plus its line end length.
    bool lastLineRange(size_t& begin, size_t& end, size_t& lineEndLen) const;
    void eraseRange(size_t pos, size_t len);
    void notify(Change change, const LogRun* run);

    std::vector<LogRun> runs_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListenerId_ = 1;
};
