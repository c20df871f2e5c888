#include "focus/TTask.h"

#include <oneapi/tbb/task_arena.h>

namespace {
// How many task bodies this thread is running, one inside the other.
thread_local int tTaskTiefe = 0;

struct InTask {
    InTask() { ++tTaskTiefe; }
    ~InTask() { --tTaskTiefe; }
};
}  // namespace

std::shared_ptr<TTask> TTask::Create(std::shared_ptr<TTaskProc> procedure) {
    return std::make_shared<TTask>(std::move(procedure));
}

TTask::~TTask() {
    // Never leave a worker running on a freed task.
    group_.wait();
}

TTask& TTask::Start() {
    const TTaskStatus s = status_.load();
    if (s == TTaskStatus::WaitingToRun || s == TTaskStatus::Running) return *this;
    error_ = nullptr;
    status_ = TTaskStatus::WaitingToRun;
    auto lauf = [this] {
        const InTask innen;
        status_ = TTaskStatus::Running;
        try {
            procedure_->Invoke();
            status_ = TTaskStatus::Completed;
        } catch (...) {
            error_ = std::current_exception();
            status_ = TTaskStatus::Exception;
        }
    };
    try {
        // From inside a task the new one goes to this worker's own queue, where its wait runs
        // it. From outside (the GUI thread, which may poll the status rather than wait) it is
        // queued for the workers: a queued task gets a worker even on a one-core machine.
        if (tTaskTiefe > 0)
            group_.run(std::move(lauf));
        else
            oneapi::tbb::this_task_arena::enqueue(group_.defer(std::move(lauf)));
    } catch (...) {
        // Not started (no memory for it, no worker thread): not left waiting to run.
        status_ = TTaskStatus::Exception;
        throw;
    }
    return *this;
}

void TTask::Wait() {
    group_.wait();
    if (error_) std::rethrow_exception(error_);
}

void TTask::WaitForAll(const std::vector<std::shared_ptr<TTask>>& tasks) {
    std::exception_ptr first;
    for (const auto& t : tasks) {
        if (!t) continue;
        try {
            t->Wait();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}
