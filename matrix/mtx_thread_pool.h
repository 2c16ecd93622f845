#pragma once

// The matrix library's task pool: a caller opens a task group, adds up to 64 independent tasks and waits for
// all of them with SyncAll, which hands back the first failure. Tasks go through one first-in first-out queue
// that a fixed set of worker threads drains. The library's own operations are single-threaded and never use
// the pool; it is here for callers that cut a computation into pieces (bench/matrix_pool does).

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>

namespace tidewell {

// The object a task works on; the group owns it and destroys it when the task has finished.
class TMtxTaskObject {
 public:
  virtual ~TMtxTaskObject() = default;
};

using TMtxProc = void (*)(TMtxTaskObject* obj);
using TMtxRecProc = void (*)(void* rec);

// Misuse of the pool: a 65th task in a group.
class EMtxThreadPoolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IMtxAsyncCallGroup {
 public:
  static constexpr int MaxTasks = 64;
  virtual ~IMtxAsyncCallGroup() = default;
  // Queues proc(obj); the group takes obj and destroys it after the task ran (failed or not).
  virtual void AddTask(TMtxProc proc, std::unique_ptr<TMtxTaskObject> obj) = 0;
  // Queues proc(rec); rec stays the caller's.
  virtual void AddTaskRec(TMtxRecProc proc, void* rec) = 0;
  // Returns when every added task has finished; raises the failure of the first task (in the order added)
  // that failed, the others are dropped. Called once per group, from the thread that added the tasks.
  virtual void SyncAll() = 0;
};

class IMtxThreadPool {
 public:
  virtual ~IMtxThreadPool() = default;
  // Starts min(maxNumThreads, logical processors) workers, at least one. Called once, before any group.
  virtual void InitPool(int32_t maxNumThreads) = 0;
  // A new group bound to this pool; the pool must outlive every group whose SyncAll has not returned.
  virtual std::shared_ptr<IMtxAsyncCallGroup> CreateTaskGroup() = 0;
  // The workers running.
  virtual int32_t WorkerCount() const = 0;
};

using TMtxThreadPoolFactory = std::shared_ptr<IMtxThreadPool> (*)();

// The pool on the processors this process may run on (its affinity mask).
std::shared_ptr<IMtxThreadPool> CreateIOCompletionThrdPool();
// The same pool counting logicalProcessors processors (tests).
std::shared_ptr<IMtxThreadPool> CreateMtxThreadPool(int32_t logicalProcessors);

// The library's pool factory, set by InitMatrixLibrary.
extern TMtxThreadPoolFactory ThreadPoolFactory;

// The processors this process may run on, from its affinity mask (1 when it cannot be read).
int32_t AffinityProcessorCount();

}  // namespace tidewell
