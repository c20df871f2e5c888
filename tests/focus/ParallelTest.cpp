#include "focus/TTask.h"
#include "foundation/TThreadPool.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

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
