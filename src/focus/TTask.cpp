#include "focus/TTask.h"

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
    try {
        group_.run([this] {
            status_ = TTaskStatus::Running;
            try {
                procedure_->Invoke();
                status_ = TTaskStatus::Completed;
            } catch (...) {
                error_ = std::current_exception();
                status_ = TTaskStatus::Exception;
            }
        });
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
