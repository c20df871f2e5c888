#include "foundation/TThreadPool.h"

#include <algorithm>
#include <thread>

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

}  // namespace TParallel

int CoreCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}
