#include "focus/TTask.h"

#include <thread>

#include <oneapi/tbb/task.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

namespace {

// Whether the calling thread is one of oneTBB's workers (a worker inside a pool's execute,
// between the rows of its loop, runs no task as oneTBB sees it). Asked once per thread: an
// observer switched on is told at once whether the calling thread is a worker, and, until it
// is switched off, of other threads entering the arena, which are not asked about.
bool AufArbeiter() {
    thread_local const bool arbeiter = [] {
        struct Frage : oneapi::tbb::task_scheduler_observer {
            const std::thread::id frager = std::this_thread::get_id();
            bool arbeiter = false;
            void on_scheduler_entry(bool istArbeiter) override {
                if (std::this_thread::get_id() == frager) arbeiter = istArbeiter;
            }
        } frage;
        frage.observe(true);
        frage.observe(false);
        return frage.arbeiter;
    }();
    return arbeiter;
}

// Whether a task started now goes to this thread's own queue: on a worker, and on any thread
// while it runs a task (a task body or a row of a parallel loop, also on the GUI thread when
// its wait took the task). A wait inside a task takes tasks from that queue, never queued
// ones: a task queued there waits for a thread outside every task, and there may be none (the
// rows of a loop that a task runs each waiting for the task its row queued never ended).
bool InEigeneSchlange() { return oneapi::tbb::task::current_context() != nullptr || AufArbeiter(); }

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
        // On a worker or inside a task the new one goes to this thread's own queue, where its
        // wait runs it unless another thread of the arena took it first. From a thread outside
        // the workers and every task (the GUI thread, which may poll the status rather than
        // wait) it is queued for the workers: a queued task gets a worker even on one core.
        if (InEigeneSchlange())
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
