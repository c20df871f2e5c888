#pragma once
// Worker pools and the row-parallel loop.
//
// A pool is a oneTBB task arena whose concurrency is the pool's maximum worker count
// (at least its minimum, at least 1, at most the machine's hardware threads). Changing a
// limit re-creates the arena lazily.
#include <cstdint>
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

// Worker threads oneTBB may use now: its parallelism limit (max_allowed_parallelism, at
// least 1) less the calling thread.
int ArbeiterZahl();

// Address space that starting the workers still reserves: for each worker not yet seen
// running, its stack (oneTBB's 4 MB) and the allocator arena its first allocation reserves
// (64 MB), and one arena more for the arena's alignment; 0 once every worker runs. A memory
// check before a run holds it against an address-space limit only (SpeicherPruefen).
uint64_t ArbeiterPlatz();
// Memory that starting the workers still takes resident: 256 KB for each worker not yet seen
// running (its touched stack pages, its arena's first chunk and the kernel's share: starting 7
// workers grew VmRSS by 0.5 MB and a memory cgroup's usage by 1.0-1.5 MB, 31 workers 1.3 MB
// and 3.0-3.3 MB); 0 once every worker runs. A memory check before a run adds it to the need.
uint64_t ArbeiterBelegung();

// Bounds the allocator's arenas to one for each worker and the caller (M_ARENA_MAX), so that
// the other threads a run starts (writers, read-ahead) share those instead of reserving 64 MB
// of address space each. glibc fixes its bound once the process has made nine arenas: the
// program calls this first thing, before any thread; ArbeiterStarten calls it too.
void AllokatorArenenBegrenzen();

// Threads of the program's own that a run starts at once beside the workers and its caller:
// the stacks' writers and their helpers (P1, the most: its three writers, four threads that
// measure its variants and their writes, nine in all).
constexpr int kEigeneFaeden = 9;
// Workers oneTBB starts beyond its parallelism limit: a worker still leaving one arena is not
// handed to the next, which gets a new thread. Seen in P1 (whose own threads run loops in
// several arenas at once): up to 5 with a limit of 1 worker, 1 or 2 with 3 or 8, more under a
// debugger. oneTBB offers no bound on this below its hard limit of 256, so this is a margin
// that covers what was seen, not a guarantee.
constexpr int kUeberzaehligeArbeiter = 8;

// Threads a run may start: the workers oneTBB may use without ArbeiterBegrenzen's cap, the
// caller, kEigeneFaeden and kUeberzaehligeArbeiter.
int LaufFaeden();

// Caps oneTBB's parallelism (a global_control kept until the next call) so that its workers
// fit the room for threads that the system's limits leave (FadenGrenzeLesen), less
// kEigeneFaeden and kUeberzaehligeArbeiter; workers already running count as had. No cap when
// the room holds every worker, or when no limit can be read. Returns false when not one more
// worker fits and none runs: the cap is 1 then (a loop runs on its caller alone).
// TParallel::For calls it before its first loop; ArbeiterStarten before every start.
bool ArbeiterBegrenzen();

// Starts every worker thread oneTBB may use now, before a run needs them: oneTBB starts its
// workers from one another, where a thread that cannot be made ends the process. First the
// workers are capped to the room for threads (ArbeiterBegrenzen). Each worker
// makes its first allocation here, so that its arena is reserved too
// (AllokatorArenenBegrenzen first). While workers keep
// joining it waits for the rest (at most 5 s); after a quarter of a second without one (the
// rest busy with tasks) it returns: the next call tries again. Once all run (they stay for
// the process) this returns at once.
// Throws a std::system_error resource_unavailable_try_again when the room for threads holds
// no worker (ArbeiterBegrenzen false), and a std::bad_alloc whose text is "not enough memory
// for the worker threads (about <ArbeiterPlatz()>)" when the address space has no room for
// them; none is started then.
void ArbeiterStarten();
}  // namespace TParallel

// Number of processor cores the program uses for its pools.
int CoreCount();
