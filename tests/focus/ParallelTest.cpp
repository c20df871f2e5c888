#include "focus/TTask.h"
#include "foundation/TThreadPool.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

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
int Faeden() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}
}  // namespace

// Once every worker runs, loops and tasks of any pool start no thread (one that could not be
// made there would end the process).
TEST(TParallelFor, AfterTheWorkersAreStartedNoLoopOrTaskStartsAThread) {
    TParallel::ArbeiterStarten();
    const int vorher = Faeden();
    EXPECT_GE(vorher, oneapi::tbb::info::default_concurrency());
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
    EXPECT_EQ(Faeden(), vorher);
    TParallel::ArbeiterStarten();  // at once: nothing more to start
    EXPECT_EQ(Faeden(), vorher);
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
