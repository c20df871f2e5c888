#pragma once
// File tasks of the task-parallel SE alignments and their batch runner.
//
// A task loads its file, applies its share (dx, dy) and writes the file back with what the
// load read (metadata, colour profile, JPEG quality); a share of 0/0 writes nothing. A task
// that cannot load, carry or write its file throws; the runner logs its message after the
// batch. A task frees its images when its file is done.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "focus/TTask.h"
#include "imaging/bitmap/TIEBitmap.h"

class SerienLauf;

// Tells the waiting GUI thread when the last task of a batch has ended.
struct SerieBatchSignal {
    std::mutex m;
    std::condition_variable cv;
    int offen = 0;
    void Ende();
};

class TTaskSerieDatei : public TTaskProc {
public:
    std::string datei;
    int dx = 0, dy = 0;
    int startTick = 0;
    int dauer = 0;  // milliseconds of the last Invoke
    SerieBatchSignal* signal = nullptr;

    void Invoke() override;

protected:
    virtual void Aendern(const TIEBitmap& quelle, TIEBitmap& ergebnis) = 0;

private:
    TIEBitmap quelle_, ergebnis_;
};

// Content stretched by (dx, dy) pixels (one axis alone is stretched too).
class TTaskStretchContent : public TTaskSerieDatei {
protected:
    void Aendern(const TIEBitmap& quelle, TIEBitmap& ergebnis) override;
};

// Content moved by (dx, dy), the uncovered strip mirror-filled.
class TTaskShift : public TTaskSerieDatei {
protected:
    void Aendern(const TIEBitmap& quelle, TIEBitmap& ergebnis) override;
};

// Slots of a batch.
constexpr int kSerieBatch = 25;
// Longest wait between two event passes while a batch runs (milliseconds).
constexpr int kSerieBatchWarten = 400;

// Runs the files in batches of 25 with task objects made by `neu`, reused for every batch;
// `anteil(p)` gives the share of position p. Per file: backup copy (a file whose backup
// failed is not started), the line "Image " + p + " (" + path + ") - " + sx + "/" + sy, the
// task. Esc is honoured between the full batches. Sets the run's error flag for every
// failed task or backup. The log indentation is the caller's.
void SerieTasksAusfuehren(SerienLauf& lauf, const std::vector<std::string>& files,
                          const std::function<std::unique_ptr<TTaskSerieDatei>()>& neu,
                          const std::function<std::pair<int, int>(int)>& anteil);
