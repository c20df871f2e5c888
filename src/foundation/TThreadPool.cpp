#include "foundation/TThreadPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>

bool TThreadPool::SetMinWorkerThreads(int value) {
    std::lock_guard lock(mutex_);
    if (value < 1) return false;
    min_ = value;
    arena_.reset();
    return true;
}

bool TThreadPool::SetMaxWorkerThreads(int value) {
    std::lock_guard lock(mutex_);
    if (value < 1) return false;
    max_ = value;
    arena_.reset();
    return true;
}

oneapi::tbb::task_arena& TThreadPool::Arena() {
    std::lock_guard lock(mutex_);
    // More slots than the machine has threads would only be refused (with a warning) by oneTBB.
    if (!arena_)
        arena_ = std::make_unique<oneapi::tbb::task_arena>(
            std::clamp(std::max(min_, max_), 1, oneapi::tbb::info::default_concurrency()));
    return *arena_;
}

namespace TParallel {

void For(int stride, int first, int last, const std::function<void(int)>& fn, TThreadPool* pool) {
    if (last < first) return;
    if (stride < 1) stride = 1;
    const long count = static_cast<long>(last) - first + 1;
    const long chunks = (count + stride - 1) / stride;
    auto body = [&] {
        oneapi::tbb::parallel_for(0L, chunks, [&](long c) {
            const long begin = first + c * stride;
            const long end = std::min<long>(begin + stride, static_cast<long>(last) + 1);
            for (long row = begin; row < end; ++row) fn(static_cast<int>(row));
        });
    };
    if (pool)
        pool->Arena().execute(body);
    else
        body();
}

void ArbeiterStarten() {
    // Threads known to run: the caller and the workers started so far.
    static std::atomic<int> bereit{1};
    static std::mutex sperre;
    const int n = static_cast<int>(
        std::min<size_t>(oneapi::tbb::info::default_concurrency(),
                         oneapi::tbb::global_control::active_value(
                             oneapi::tbb::global_control::max_allowed_parallelism)));
    if (n <= bereit.load()) return;
    std::lock_guard lock(sperre);
    if (n <= bereit.load()) return;
    // Room for every worker: its stack (oneTBB's 4 MB) and the allocator's arena its first
    // allocation reserves (64 MB, mapped at twice that while it is aligned). A worker that
    // cannot be created is started by another worker, where the failure ends the process.
    const size_t platz = static_cast<size_t>(n - 1) * (size_t{68} << 20) + (size_t{64} << 20);
    void* probe = ::mmap(nullptr, platz, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no room for the worker threads");
    ::munmap(probe, platz);
    // Every worker takes one item and holds it, asleep, until all have one (or a while has
    // passed): the workers still starting get the processor.
    std::mutex m;
    std::condition_variable alle;
    int dabei = 0;
    const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    oneapi::tbb::parallel_for(
        0, n,
        [&](int) {
            std::unique_lock l(m);
            if (++dabei == n) alle.notify_all();
            alle.wait_until(l, bis, [&] { return dabei >= n; });
        },
        oneapi::tbb::simple_partitioner{});
    if (dabei >= n) bereit = n;
}

}  // namespace TParallel

int CoreCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}
