#pragma once
// Worker pools and the row-parallel loop.
//
// A pool is a oneTBB task arena whose concurrency is the pool's maximum worker count
// (at least its minimum, at least 1, at most the machine's hardware threads). Changing a
// limit re-creates the arena lazily.
#include <functional>
#include <memory>
#include <mutex>

#include <oneapi/tbb/task_arena.h>

class TThreadPool {
public:
    TThreadPool() = default;
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    bool SetMinWorkerThreads(int value);
    bool SetMaxWorkerThreads(int value);
    int MinWorkerThreads() const { return min_; }
    int MaxWorkerThreads() const { return max_; }

    // The arena the pool's loops run in.
    oneapi::tbb::task_arena& Arena();

private:
    int min_ = 1;
    int max_ = 1;
    std::unique_ptr<oneapi::tbb::task_arena> arena_;
    std::mutex mutex_;
};

namespace TParallel {
// Runs fn(row) for every row first .. last (inclusive), handing runs of `stride` consecutive
// rows to the pool's workers; returns when every row is done. A stride below 1 counts as 1.
// Without a pool the loop runs in the default arena.
void For(int stride, int first, int last, const std::function<void(int)>& fn,
         TThreadPool* pool = nullptr);

// Starts every worker thread oneTBB may use now (its parallelism limit counts), before a run
// needs them: oneTBB starts its workers from one another, where a thread that cannot be made
// ends the process. Once they all run (they stay for the process) this returns at once.
// Throws std::system_error (resource_unavailable_try_again) when the address space has no
// room for their stacks.
void ArbeiterStarten();
}  // namespace TParallel

// Number of processor cores the program uses for its pools.
int CoreCount();
