#include "foundation/TThreadPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>

#include "foundation/Speicherbudget.h"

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

namespace {

constexpr uint64_t kStapel = uint64_t{4} << 20;  // oneTBB's worker stack
constexpr uint64_t kArena = uint64_t{64} << 20;  // the allocator's arena of a thread
constexpr auto kBeitritt = std::chrono::milliseconds(250);
constexpr auto kHoechstens = std::chrono::seconds(5);

// Worker threads that ran an item of ArbeiterStarten (each is counted once: it stays).
std::atomic<int> gesehen{0};
thread_local bool dieserGesehen = false;
std::mutex startSperre;

struct KeinPlatz : std::bad_alloc {
    explicit KeinPlatz(std::string t) : text(std::move(t)) {}
    const char* what() const noexcept override { return text.c_str(); }
    std::string text;
};

}  // namespace

int ArbeiterZahl() {
    const size_t n = oneapi::tbb::global_control::active_value(
        oneapi::tbb::global_control::max_allowed_parallelism);
    return static_cast<int>(std::clamp<size_t>(n, 1, 4096)) - 1;
}

uint64_t ArbeiterPlatz() {
    const int fehlend = ArbeiterZahl() - gesehen.load();
    if (fehlend <= 0) return 0;
    return static_cast<uint64_t>(fehlend) * (kStapel + kArena) + kArena;
}

void ArbeiterStarten() {
    std::lock_guard lock(startSperre);
    const int gewollt = ArbeiterZahl();
    if (gesehen.load() >= gewollt) return;
    // A worker that cannot be created is started by another worker, where the failure ends
    // the process: without room for all of them none is started.
    const size_t platz = static_cast<size_t>(ArbeiterPlatz());
    void* probe = ::mmap(nullptr, platz, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        throw KeinPlatz("not enough memory for the worker threads (about " + SpeicherText(platz) +
                        ")");
    ::munmap(probe, platz);
    // One item per thread of an arena as wide as the limit: every thread takes one and holds
    // it, asleep, until every worker has been seen, so that the workers still starting get the
    // processor. While workers keep arriving (each one starts the next) the wait goes on, up
    // to 5 s; a quarter of a second without one ends it: a worker busy elsewhere is not
    // waited for.
    const std::thread::id aufrufer = std::this_thread::get_id();
    std::mutex m;
    std::condition_variable alle;
    const auto beginn = std::chrono::steady_clock::now();
    auto letzte = beginn;
    const auto ende = [&] { return std::min(letzte + kBeitritt, beginn + kHoechstens); };
    oneapi::tbb::task_arena arena(gewollt + 1, 1);
    arena.execute([&] {
        oneapi::tbb::parallel_for(
            0, gewollt + 1,
            [&](int) {
                std::unique_lock l(m);
                if (!dieserGesehen && std::this_thread::get_id() != aufrufer) {
                    dieserGesehen = true;
                    void* volatile erste = std::malloc(1);
                    std::free(erste);
                    gesehen.fetch_add(1);
                    letzte = std::chrono::steady_clock::now();
                    alle.notify_all();
                }
                while (gesehen.load() < gewollt && std::chrono::steady_clock::now() < ende())
                    alle.wait_until(l, ende());
            },
            oneapi::tbb::simple_partitioner{});
    });
}

}  // namespace TParallel

int CoreCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}
