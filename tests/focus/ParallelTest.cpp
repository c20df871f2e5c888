#include "focus/TTask.h"
#include "foundation/TThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include "support/KindTest.h"
#include "support/TestSupport.h"

TEST(TParallelFor, VisitsEveryRowOnceWhateverTheStride) {
    struct Case {
        int stride, first, last;
    };
    const Case cases[] = {{0, 0, 6}, {1, 3, 3}, {3, 0, 10}, {100, 1, 7}, {4, 5, 4}};
    TThreadPool pool;
    pool.SetMaxWorkerThreads(8);
    for (const auto& c : cases) {
        std::vector<std::atomic<int>> hits(16);
        TParallel::For(
            c.stride, c.first, c.last, [&](int row) { hits[row]++; }, &pool);
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ(hits[r].load(), (r >= c.first && r <= c.last) ? 1 : 0)
                << "stride " << c.stride << " row " << r;
    }
}

namespace {
// The ids of the process's threads.
std::set<std::string> Faeden() {
    std::set<std::string> ids;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(e.path().filename().string());
    return ids;
}

// Threads in nachher that were not in vorher (threads that ended meanwhile do not count).
std::vector<std::string> Neue(const std::set<std::string>& vorher,
                              const std::set<std::string>& nachher) {
    std::vector<std::string> neu;
    std::set_difference(nachher.begin(), nachher.end(), vorher.begin(), vorher.end(),
                        std::back_inserter(neu));
    return neu;
}

// Starts the workers until all run (a worker may join late on a loaded machine).
void AlleArbeiterStarten() {
    for (int i = 0; i < 40 && TParallel::ArbeiterPlatz() > 0; ++i) TParallel::ArbeiterStarten();
    ASSERT_EQ(TParallel::ArbeiterPlatz(), 0u);
}
}  // namespace

// Once every worker runs, loops and tasks of any pool start no thread (one that could not be
// made there would end the process), whatever ran before in the process.
TEST(TParallelFor, AfterTheWorkersAreStartedNoLoopOrTaskStartsAThread) {
    // Threads of earlier work that end meanwhile.
    for (int i = 0; i < 4; ++i)
        std::thread([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }).detach();
    AlleArbeiterStarten();
    const auto vorher = Faeden();
    EXPECT_GE(static_cast<int>(vorher.size()), TParallel::ArbeiterZahl() + 1);
    TThreadPool pool;
    pool.SetMinWorkerThreads(64);
    pool.SetMaxWorkerThreads(64);
    std::atomic<long> summe{0};
    TParallel::For(
        1, 0, 20000,
        [&](int row) {
            long s = 0;
            for (int i = 0; i < 2000; ++i) s += (row ^ i) & 1;
            summe += s;
        },
        &pool);
    struct Leer : TTaskProc {
        void Invoke() override {}
    };
    std::vector<std::shared_ptr<TTask>> tasks;
    for (int i = 0; i < 32; ++i) tasks.push_back(TTask::Create(std::make_shared<Leer>()));
    for (auto& t : tasks) t->Start();
    TTask::WaitForAll(tasks);
    EXPECT_TRUE(Neue(vorher, Faeden()).empty());
    TParallel::ArbeiterStarten();  // at once: nothing more to start
    EXPECT_TRUE(Neue(vorher, Faeden()).empty());
}

// A worker busy with a task when the workers are started is not waited for: the start
// returns while the task still holds it (the task lets go by itself only after 4 s).
TEST(TParallelFor, StartingTheWorkersDoesNotWaitForABusyOne) {
    std::mutex m;
    std::condition_variable cv;
    bool laeuft = false, frei = false, vonSelbst = false;
    struct Halten : TTaskProc {
        std::function<void()> f;
        void Invoke() override { f(); }
    };
    auto halten = std::make_shared<Halten>();
    halten->f = [&] {
        std::unique_lock l(m);
        laeuft = true;
        cv.notify_all();
        if (!cv.wait_for(l, std::chrono::seconds(4), [&] { return frei; })) vonSelbst = true;
    };
    auto task = TTask::Create(halten);
    task->Start();
    {
        std::unique_lock l(m);
        // Without a worker (one core) the task waits for the caller: nothing is busy.
        cv.wait_for(l, std::chrono::seconds(2), [&] { return laeuft; });
    }
    TParallel::ArbeiterStarten();
    {
        std::lock_guard l(m);
        EXPECT_FALSE(vonSelbst) << "the start waited for the busy worker";
        frei = true;
    }
    cv.notify_all();
    task->Wait();
    AlleArbeiterStarten();
}

namespace {
struct Adder : TTaskProc {
    int value = 0;
    int result = 0;
    bool fail = false;
    void Invoke() override {
        if (fail) throw std::runtime_error("boom");
        result = value * 2;
    }
};
}  // namespace

TEST(TTask, RunsCompletesAndCanBeRerun) {
    auto proc = std::make_shared<Adder>();
    proc->value = 21;
    auto task = TTask::Create(proc);
    EXPECT_EQ(task->Status(), TTaskStatus::Created);
    task->Start();
    TTask::WaitForAll({task});
    EXPECT_EQ(task->Status(), TTaskStatus::Completed);
    EXPECT_EQ(proc->result, 42);
    proc->value = 5;
    task->Start();
    task->Wait();
    EXPECT_EQ(proc->result, 10);
}

TEST(TTask, ExceptionIsReportedByStatusAndWait) {
    auto ok = std::make_shared<Adder>();
    auto bad = std::make_shared<Adder>();
    bad->fail = true;
    auto t1 = TTask::Create(ok), t2 = TTask::Create(bad);
    t1->Start();
    t2->Start();
    EXPECT_THROW(TTask::WaitForAll({t1, t2}), std::runtime_error);
    EXPECT_EQ(t1->Status(), TTaskStatus::Completed);
    EXPECT_EQ(t2->Status(), TTaskStatus::Exception);
}

// A task started from outside any task runs by itself while its starter only polls the status,
// also where oneTBB may use a single thread (a one-core machine).
TEST(TTask, RunsWhileItsStarterOnlyPollsEvenOnOneThread) {
    for (const size_t faeden : {size_t{1}, size_t{2}}) {
        oneapi::tbb::global_control grenze(oneapi::tbb::global_control::max_allowed_parallelism,
                                           faeden);
        auto proc = std::make_shared<Adder>();
        proc->value = 4;
        auto task = TTask::Create(proc);
        task->Start();
        const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (task->Status() != TTaskStatus::Completed && std::chrono::steady_clock::now() < bis)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(task->Status(), TTaskStatus::Completed) << faeden << " thread(s)";
        task->Wait();
        EXPECT_EQ(proc->result, 8);
    }
}

namespace {

constexpr const char* kKerneVar = "BRIVEL_TASK_SCHLEIFE_KERNE";

struct Zaehlen : TTaskProc {
    std::atomic<int>* zahl = nullptr;
    void Invoke() override { ++*zahl; }
};

// A loop over 32 rows whose every row starts a task and waits for it.
void SchleifeMitTasks(TThreadPool* pool, std::atomic<int>& zahl) {
    TParallel::For(
        1, 0, 31,
        [&](int) {
            auto proc = std::make_shared<Zaehlen>();
            proc->zahl = &zahl;
            auto task = TTask::Create(proc);
            task->Start();
            task->Wait();
        },
        pool);
}

struct SchleifeImTask : TTaskProc {
    std::function<void()> f;
    void Invoke() override { f(); }
};

// Pins this process to the first n processors it may use (fewer where it has fewer).
int KerneBegrenzen(int n) {
    cpu_set_t alle, erste;
    CPU_ZERO(&erste);
    if (::sched_getaffinity(0, sizeof alle, &alle) != 0) return 0;
    int genommen = 0;
    for (int c = 0; c < CPU_SETSIZE && genommen < n; ++c)
        if (CPU_ISSET(c, &alle)) {
            CPU_SET(c, &erste);
            ++genommen;
        }
    return ::sched_setaffinity(0, sizeof erste, &erste) == 0 ? genommen : 0;
}

}  // namespace

// The child: pinned to the cores its parent names before oneTBB starts, it runs loops whose
// rows start and wait for tasks: inside a task (in a pool and in the default arena; the task
// waited for or polled) and on the test's own thread. Skipped when run alone.
TEST(TTaskKind, TasksInLoops) {
    const char* kerne = std::getenv(kKerneVar);
    if (!kerne) GTEST_SKIP() << "the child of TTask.StartedInARowOfALoopEndsOnAnyNumberOfCores";
    const int n = KerneBegrenzen(std::atoi(kerne));
    ASSERT_GT(n, 0);
    ASSERT_EQ(oneapi::tbb::info::default_concurrency(), n);
    TThreadPool pool;
    pool.SetMaxWorkerThreads(64);
    struct Fall {
        const char* name;
        TThreadPool* pool;
        bool imTask, gepollt;
    };
    for (const Fall& f : {Fall{"a pool's loop in a task that is waited for", &pool, true, false},
                          Fall{"a pool's loop in a task that is polled", &pool, true, true},
                          Fall{"a loop in the default arena in a task", nullptr, true, false},
                          Fall{"a pool's loop on the starter's own thread", &pool, false, false}}) {
        SCOPED_TRACE(f.name);
        for (int runde = 0; runde < 20; ++runde) {
            std::atomic<int> zahl{0};
            if (!f.imTask) {
                SchleifeMitTasks(f.pool, zahl);
            } else {
                auto proc = std::make_shared<SchleifeImTask>();
                proc->f = [&] { SchleifeMitTasks(f.pool, zahl); };
                auto task = TTask::Create(proc);
                task->Start();
                while (f.gepollt && (task->Status() == TTaskStatus::WaitingToRun ||
                                     task->Status() == TTaskStatus::Running))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                task->Wait();
            }
            ASSERT_EQ(zahl.load(), 32);
        }
    }
}

// A task started inside a row of a parallel loop, and waited for there, ends whatever thread
// runs the row (a worker, the thread that runs the task of the loop, the caller of the loop),
// on one, two and three cores and on all. A child that hangs is killed after a minute.
TEST(TTask, StartedInARowOfALoopEndsOnAnyNumberOfCores) {
    for (const int kerne : {1, 2, 3, CPU_SETSIZE}) {
        SCOPED_TRACE(std::to_string(kerne) + " core(s)");
        brivel_test::KindAuftrag auftrag;
        auftrag.test = "TTaskKind.TasksInLoops";
        auftrag.umgebung = {std::string(kKerneVar) + "=" + std::to_string(kerne)};
        auftrag.frist = std::chrono::seconds(60);
        const brivel_test::TempDir dir;
        auftrag.ausgabe = dir.path() / "kind.txt";
        const brivel_test::KindAusgang k = brivel_test::KindTestLaufen(auftrag);
        std::ifstream aus(auftrag.ausgabe);
        const std::string text{std::istreambuf_iterator<char>(aus), {}};
        EXPECT_TRUE(k.beendet) << "hung";
        EXPECT_TRUE(k.vonSelbst && k.code == 0) << "ended with " << k.code << ":\n" << text;
    }
}
