#include "foundation/TThreadPool.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include "foundation/FadenGrenze.h"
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
    // A path that never started its workers (ArbeiterStarten) is capped before its first loop.
    static std::once_flag begrenzt;
    std::call_once(begrenzt, [] { ArbeiterBegrenzen(); });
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
    // Under a limit of one a queued task still gets a worker of its own.
    return std::max(static_cast<int>(std::clamp<size_t>(n, 1, 4096)) - 1, 1);
}

namespace {
std::mutex deckelSperre;
std::unique_ptr<oneapi::tbb::global_control> deckel;  // the cap, while one is needed
std::atomic<int> gewuenscht{0};                       // workers without the cap
}  // namespace

constexpr uint64_t kFreiHalten = kEigeneFaeden + kUeberzaehligeArbeiter;

int LaufFaeden() { return std::max(gewuenscht.load(), ArbeiterZahl()) + 1 + kFreiHalten; }

bool ArbeiterBegrenzen() {
    std::lock_guard lock(deckelSperre);
    // The room first: reading it takes a while, and the cap stays until the new one is set.
    const std::optional<uint64_t> raum = FadenGrenzeLesen(0).raum;
    deckel.reset();
    const int wunsch = ArbeiterZahl();
    gewuenscht = wunsch;
    if (!raum) return true;
    const uint64_t neu = *raum > kFreiHalten ? *raum - kFreiHalten : 0;
    const uint64_t moeglich = static_cast<uint64_t>(gesehen.load()) + neu;
    if (moeglich >= static_cast<uint64_t>(wunsch)) return true;
    deckel = std::make_unique<oneapi::tbb::global_control>(
        oneapi::tbb::global_control::max_allowed_parallelism, static_cast<size_t>(moeglich) + 1);
    return moeglich > 0;
}

uint64_t ArbeiterPlatz() {
    const int fehlend = ArbeiterZahl() - gesehen.load();
    if (fehlend <= 0) return 0;
    return static_cast<uint64_t>(fehlend) * (kStapel + kArena) + kArena;
}

uint64_t ArbeiterBelegung() {
    constexpr uint64_t kBelegt = uint64_t{256} << 10;
    const int fehlend = ArbeiterZahl() - gesehen.load();
    return fehlend > 0 ? static_cast<uint64_t>(fehlend) * kBelegt : 0;
}

void AllokatorArenenBegrenzen() {
    static std::mutex m;
    static int arenen = 0;
    std::lock_guard lock(m);
    const int n = ArbeiterZahl() + 1;
    if (n <= arenen) return;
    arenen = n;
    ::mallopt(M_ARENA_MAX, arenen);
}

void ArbeiterStarten() {
    std::lock_guard lock(startSperre);
    if (!ArbeiterBegrenzen())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no room for a worker thread");
    const int gewollt = ArbeiterZahl();
    AllokatorArenenBegrenzen();
    if (gesehen.load() >= gewollt) return;
    // A worker that cannot be created is started by another worker, where the failure ends
    // the process: without room for all of them none is started.
    const size_t platz = static_cast<size_t>(ArbeiterPlatz());
    void* probe = ::mmap(nullptr, platz, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        throw KeinPlatz("not enough memory for the worker threads (about " + SpeicherText(platz) +
                        ")");
    ::munmap(probe, platz);
    // One queued item per worker (queued, as tasks are, so that a one-thread limit gets its
    // worker too): each worker takes one and holds it, asleep, until every worker has been
    // seen, so that the workers still starting get the processor. The caller waits while
    // workers keep arriving (each one starts the next), up to 5 s; a quarter of a second
    // without one ends the wait: a worker busy elsewhere is not waited for, and the items it
    // takes later only count it (their state outlives this call).
    struct Stand {
        std::mutex m;
        std::condition_variable alle;
        std::chrono::steady_clock::time_point beginn, letzte;
        std::chrono::steady_clock::time_point ende() const {
            return std::min(letzte + kBeitritt, beginn + kHoechstens);
        }
    };
    // An arena as wide as the limit (the default one is only as wide as the machine); it is
    // kept, as items may still wait in it.
    static std::map<int, std::unique_ptr<oneapi::tbb::task_arena>> arenen;
    auto& arena = arenen[gewollt];
    if (!arena) arena = std::make_unique<oneapi::tbb::task_arena>(gewollt + 1, 1);
    auto stand = std::make_shared<Stand>();
    stand->beginn = stand->letzte = std::chrono::steady_clock::now();
    for (int i = 0; i < gewollt; ++i)
        arena->enqueue([stand, gewollt] {
            std::unique_lock l(stand->m);
            if (!dieserGesehen) {
                dieserGesehen = true;
                void* volatile erste = std::malloc(1);
                std::free(erste);
                gesehen.fetch_add(1);
                stand->letzte = std::chrono::steady_clock::now();
                stand->alle.notify_all();
            }
            while (gesehen.load() < gewollt && std::chrono::steady_clock::now() < stand->ende())
                stand->alle.wait_until(l, stand->ende());
        });
    std::unique_lock l(stand->m);
    while (gesehen.load() < gewollt && std::chrono::steady_clock::now() < stand->ende())
        stand->alle.wait_until(l, stand->ende());
}

}  // namespace TParallel

int CoreCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}
