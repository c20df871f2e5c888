#pragma once
// Task objects: one unit of work run on the shared worker pool.
//
// A procedure object (TTaskProc) implements Invoke; TTask::Create wraps it, Start runs it on
// a worker, Status tells where it is, and WaitForAll joins a set of tasks. A finished task can
// be started again (with new parameters set on its procedure).
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include <oneapi/tbb/task_group.h>

enum class TTaskStatus : int {
    Created = 0,
    WaitingToRun = 1,
    Running = 2,
    Completed = 3,
    WaitingForChildren = 4,
    Canceled = 5,
    Exception = 6,
};

class TTaskProc {
public:
    virtual ~TTaskProc() = default;
    virtual void Invoke() = 0;
};

class TTask {
public:
    static std::shared_ptr<TTask> Create(std::shared_ptr<TTaskProc> procedure);

    explicit TTask(std::shared_ptr<TTaskProc> procedure) : procedure_(std::move(procedure)) {}
    ~TTask();
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    // Starts the task; returns itself for chaining. Starting a running task does nothing.
    // A task that cannot be started (no memory, no worker thread) throws, its status Exception.
    TTask& Start();
    TTaskStatus Status() const { return status_.load(); }
    // Waits until the task has ended; rethrows an exception of its Invoke.
    void Wait();
    TTaskProc& Procedure() { return *procedure_; }

    // Waits for every task (no time-out); then rethrows the first exception among them.
    static void WaitForAll(const std::vector<std::shared_ptr<TTask>>& tasks);

private:
    std::shared_ptr<TTaskProc> procedure_;
    std::atomic<TTaskStatus> status_{TTaskStatus::Created};
    std::exception_ptr error_;
    oneapi::tbb::task_group group_;
};
