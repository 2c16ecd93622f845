// The task pool: groups, ownership of task objects, failures handed back once, worker counts, shutdown.

#include "matrix/mtx_thread_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "matrix/matrix_library.h"

namespace tidewell {
namespace {

// Both counts are file-wide because a destructor takes no arguments and CountRun ignores its
// pointer, and atomic because tasks can touch them from several workers at once.
std::atomic<int> gDestroyed{0};
std::atomic<int> gRan{0};

// Every Counted that dies adds one to gDestroyed, whether its task ran or was refused, so a test
// compares that count with the number of objects it made.
struct Counted : TMtxTaskObject {
  explicit Counted(int v) : Value(v) {}
  ~Counted() override { ++gDestroyed; }
  int Value;
};

void CountRun(TMtxTaskObject*) { ++gRan; }

// The run is counted before the throw, so failed tasks count as well. Values 1, 3 and 5 each raise
// a different type, which shows whose failure came back; 7 is odd but returns normally. The object
// must be a non-null Counted, since the cast checks nothing.
void ThrowForOddValues(TMtxTaskObject* obj) {
  const int v = static_cast<Counted*>(obj)->Value;
  ++gRan;
  if (v == 1) throw std::runtime_error("task 1 failed");
  if (v == 3) throw 3;  // not a standard exception
  if (v == 5) throw std::logic_error("task 5 failed");
}

class MtxThreadPool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters outlive a single test, so each test has to start them from zero.
    gDestroyed = 0;
    gRan = 0;
  }
};

TEST_F(MtxThreadPool, AGroupWithoutTasksReturnsAtOnce) {
  auto pool = CreateMtxThreadPool(4);
  pool->InitPool(4);
  // Waited for on another thread, so that a wait that never ends fails here instead of hanging the run.
  auto empty = std::async(std::launch::async, [&] { pool->CreateTaskGroup()->SyncAll(); });
  ASSERT_EQ(empty.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "SyncAll of no tasks hangs";
  // If SyncAll threw on the other thread, get() raises that exception here, so it is not lost.
  empty.get();
  // The pool still runs what comes next.
  auto group = pool->CreateTaskGroup();
  group->AddTask(CountRun, std::make_unique<Counted>(1));
  group->SyncAll();
  EXPECT_EQ(gRan, 1);
}

TEST_F(MtxThreadPool, ObjectsAreFreedAfterTheirTasksAndRecordsStayTheCallers) {
  auto pool = CreateMtxThreadPool(4);
  pool->InitPool(4);
  auto group = pool->CreateTaskGroup();
  std::vector<int> cells(32, 0);
  for (int i = 0; i < 32; ++i) group->AddTask(CountRun, std::make_unique<Counted>(i));
  // These 32 record tasks and the 32 object tasks above fill the group exactly to its limit of 64.
  // Each record task has a cell of its own, so a plain int is enough.
  for (int& c : cells) group->AddTaskRec([](void* rec) { *static_cast<int*>(rec) += 7; }, &c);
  group->SyncAll();
  EXPECT_EQ(gRan, 32);
  // The group is still alive here, so the objects must be gone by the time SyncAll returns and not
  // only when the group is destroyed.
  EXPECT_EQ(gDestroyed, 32);
  for (int c : cells) EXPECT_EQ(c, 7);
}

// The procedure is chosen by how the task was added, not by its pointers: a record task given a null record runs
// its record procedure with null (it was once taken for an object task and called the empty object procedure),
// and an object task given no object runs its object procedure with null.
TEST_F(MtxThreadPool, NullRecordsAndNullObjectsRunTheProcedureOfTheirKind) {
  // Static storage lets the lambdas below use the counters without a capture; one with captures
  // would not convert to a plain function pointer. Statics also survive a repeated run, hence the
  // reset that follows.
  static std::atomic<int> recCalls{0}, nullRecs{0}, objCalls{0}, nullObjs{0};
  recCalls = nullRecs = objCalls = nullObjs = 0;
  for (const int workers : {1, 3}) {
    auto pool = CreateMtxThreadPool(workers);
    pool->InitPool(workers);
    auto group = pool->CreateTaskGroup();
    int cell = 0;
    for (int i = 0; i < 6; ++i) {
      group->AddTaskRec(
          [](void* rec) {
            ++recCalls;
            if (rec == nullptr)
              ++nullRecs;
            else
              ++*static_cast<int*>(rec);
          },
          i % 2 == 0 ? nullptr : &cell);
      group->AddTask(
          [](TMtxTaskObject* obj) {
            ++objCalls;
            if (obj == nullptr) ++nullObjs;
          },
          i % 3 == 0 ? nullptr : std::make_unique<Counted>(i));
    }
    group->SyncAll();
    EXPECT_EQ(cell, 3) << workers;
  }
  // Totals over two rounds of six. Records are null for i = 0, 2, 4, so 3 per round and 6 in all.
  // Objects are null for i = 0 and 3, so 2 per round and 4 in all, which leaves 4 real objects per
  // round and 8 destroyed.
  EXPECT_EQ(recCalls, 12);
  EXPECT_EQ(nullRecs, 6);
  EXPECT_EQ(objCalls, 12);
  EXPECT_EQ(nullObjs, 4);
  EXPECT_EQ(gDestroyed, 8);
}

TEST_F(MtxThreadPool, TheFirstFailureInTaskOrderIsRaisedAndEveryObjectIsFreed) {
  for (const int workers : {1, 4}) {
    // SetUp runs once for the whole test, so the second worker count needs its own reset.
    gDestroyed = 0;
    gRan = 0;
    auto pool = CreateMtxThreadPool(workers);
    pool->InitPool(workers);
    auto group = pool->CreateTaskGroup();
    for (int i = 0; i < 8; ++i) group->AddTask(ThrowForOddValues, std::make_unique<Counted>(i));
    // With four workers, tasks 1, 3 and 5 may fail in any order in time, yet task 1's error must
    // be the one raised. Neither the int nor the logic_error matches this handler, so either would
    // escape and fail the test.
    try {
      group->SyncAll();
      ADD_FAILURE() << "no failure raised";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "task 1 failed");
    }
    // A failure does not cancel the rest: all eight tasks run, those after task 1 included.
    EXPECT_EQ(gRan, 8) << workers;
    EXPECT_EQ(gDestroyed, 8) << workers;

    // Every worker survived, the one that saw a non-standard exception too.
    auto next = pool->CreateTaskGroup();
    for (int i = 0; i < 16; ++i) next->AddTask(CountRun, std::make_unique<Counted>(i));
    next->SyncAll();
    // The count goes on from the first group: 8 + 16 = 24.
    EXPECT_EQ(gRan, 24);
  }
}

TEST_F(MtxThreadPool, ANonStandardExceptionComesBackToo) {
  auto pool = CreateMtxThreadPool(2);
  pool->InitPool(2);
  auto group = pool->CreateTaskGroup();
  group->AddTask(ThrowForOddValues, std::make_unique<Counted>(3));
  group->AddTask(ThrowForOddValues, std::make_unique<Counted>(5));
  // The int comes from the task added first; the logic_error of the second must not take its
  // place.
  EXPECT_THROW(group->SyncAll(), int);
}

TEST_F(MtxThreadPool, TheSixtyFifthTaskIsRefusedAndNothingIsQueued) {
  auto pool = CreateMtxThreadPool(2);
  pool->InitPool(2);
  auto group = pool->CreateTaskGroup();
  for (int i = 0; i < IMtxAsyncCallGroup::MaxTasks; ++i) group->AddTask(CountRun, std::make_unique<Counted>(i));
  try {
    group->AddTask(CountRun, std::make_unique<Counted>(64));
    ADD_FAILURE() << "accepted";
  } catch (const EMtxThreadPoolError& e) {
    EXPECT_NE(std::string(e.what()).find("64"), std::string::npos) << e.what();
  }
  group->SyncAll();
  EXPECT_EQ(gRan, 64);
  // The 64 accepted objects and the refused one, which was already handed over when AddTask threw.
  EXPECT_EQ(gDestroyed, 65) << "the refused object is not kept";
}

TEST_F(MtxThreadPool, WorkerCounts) {
  // The request is capped at the processor count and raised to at least one: 64 asked on 8 gives
  // 8, 3 gives 3, and 0 or -5 gives 1.
  struct Case {
    int cpus, requested, workers;
  } cases[] = {{8, 64, 8}, {2, 64, 2}, {8, 3, 3}, {8, 0, 1}, {8, -5, 1}, {1, 1, 1}};
  for (const auto& c : cases) {
    auto pool = CreateMtxThreadPool(c.cpus);
    pool->InitPool(c.requested);
    EXPECT_EQ(pool->WorkerCount(), c.workers) << c.cpus << " processors, " << c.requested << " asked";
    auto group = pool->CreateTaskGroup();
    group->AddTask(CountRun, nullptr);
    group->SyncAll();
  }
}

TEST_F(MtxThreadPool, TasksRunInParallelUpToTheWorkerCount) {
  // Four tasks, each waiting (up to a deadline) until all four have started: each sees all four only if four
  // workers run them at once. The deadline keeps a pool with fewer workers from hanging the test.
  auto pool = CreateMtxThreadPool(4);
  pool->InitPool(4);
  struct Rec {
    std::atomic<int> started{0};
    std::atomic<int> sawAll{0};
  } rec;
  auto group = pool->CreateTaskGroup();
  for (int i = 0; i < 4; ++i)
    group->AddTaskRec(
        [](void* p) {
          auto* r = static_cast<Rec*>(p);
          ++r->started;
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (r->started.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
          // The started count never falls, so a task that saw four keeps seeing four. With a
          // single worker the first three tasks would time out at 1, 2 and 3, and only the last
          // would count, leaving sawAll at 1.
          if (r->started.load() == 4) ++r->sawAll;
        },
        &rec);
  group->SyncAll();
  EXPECT_EQ(rec.started, 4);
  EXPECT_EQ(rec.sawAll, 4) << "the tasks did not all run at once";
}

TEST_F(MtxThreadPool, AGroupDroppedWithoutSyncWaitsForItsTasks) {
  auto pool = CreateMtxThreadPool(2);
  pool->InitPool(2);
  std::latch release(1);
  std::atomic<bool> done{false};
  struct Rec {
    std::latch* release;
    std::atomic<bool>* done;
  } rec{&release, &done};
  // Declared outside the block so that it can be joined after the group is gone; destroying a
  // thread that is still joinable ends the program.
  std::thread releaser;
  {
    auto group = pool->CreateTaskGroup();
    group->AddTaskRec(
        [](void* p) {
          auto* r = static_cast<Rec*>(p);
          r->release->wait();
          *r->done = true;
        },
        &rec);
    // The task blocks on the latch until this thread opens it, so the group's destructor, which
    // runs at the closing brace, can meet a task that is still unfinished.
    releaser = std::thread([&] { release.count_down(); });
  }
  EXPECT_TRUE(done);
  releaser.join();
}

TEST_F(MtxThreadPool, SeveralCallersShareOnePool) {
  auto pool = CreateMtxThreadPool(4);
  pool->InitPool(4);
  std::vector<std::thread> callers;
  std::atomic<long> total{0};
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        std::vector<long> parts(IMtxAsyncCallGroup::MaxTasks, 0);
        // Each round has its own group, so groups of up to four callers are in the pool together,
        // and SyncAll must have finished this caller's parts before they are summed.
        auto group = pool->CreateTaskGroup();
        for (long& p : parts)
          group->AddTaskRec([](void* rec) { for (int i = 1; i <= 100; ++i) *static_cast<long*>(rec) += i; }, &p);
        group->SyncAll();
        for (long p : parts) total += p;
      }
    });
  for (auto& c : callers) c.join();
  // Each part is 1 + 2 + ... + 100 = 5050; 64 parts, 50 rounds and 4 callers make 64,640,000.
  EXPECT_EQ(total, 4L * 50 * 64 * 5050);
}

TEST_F(MtxThreadPool, TheProcessorCountFollowsTheAffinityMask) {
  int narrowed = 0;
  std::thread t([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    // A pid of 0 means the calling thread, so only this short-lived thread is narrowed and the
    // test's own thread keeps its mask.
    if (sched_setaffinity(0, sizeof one, &one) == 0) narrowed = AffinityProcessorCount();
    else narrowed = -1;
  });
  t.join();
  if (narrowed == -1) GTEST_SKIP() << "the affinity mask cannot be set here";
  EXPECT_EQ(narrowed, 1);
  EXPECT_GE(AffinityProcessorCount(), 1);
}

TEST_F(MtxThreadPool, InitMatrixLibrarySetsTheFactory) {
  InitMatrixLibrary();
  // An assertion that ends the test, because the next line calls through this pointer.
  ASSERT_NE(ThreadPoolFactory, nullptr);
  auto pool = ThreadPoolFactory();
  pool->InitPool(64);
  EXPECT_EQ(pool->WorkerCount(), AffinityProcessorCount());
}

}  // namespace
}  // namespace tidewell
