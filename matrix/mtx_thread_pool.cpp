#include "matrix/mtx_thread_pool.h"

#include <sched.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {

TMtxThreadPoolFactory ThreadPoolFactory = nullptr;

namespace {

class TIOPortThreadGroup;

// One task; its address is what the queue carries.
struct TIOAsyncCall {
  std::unique_ptr<TMtxTaskObject> fData;
  TMtxProc fProc = nullptr;
  void* fRec = nullptr;
  TMtxRecProc fRecProc = nullptr;
  // Which of the two the task calls: set by the kind of task added, never inferred from the pointers (a record
  // task may be given a null record, an object task a null object).
  bool fIsRecTask = false;
  TIOPortThreadGroup* fGroup = nullptr;
  std::exception_ptr fFatalException;
  TIOAsyncCall* fNext = nullptr;

  void Execute() {
    if (fIsRecTask)
      fRecProc(fRec);
    else
      fProc(fData.get());
  }
};

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class TMtxIOCompletionThrdPool final : public IMtxThreadPool,
                                       public std::enable_shared_from_this<TMtxIOCompletionThrdPool> {
 public:
  explicit TMtxIOCompletionThrdPool(int32_t numCPU) : fNumCPU(numCPU < 1 ? 1 : numCPU) {}

  ~TMtxIOCompletionThrdPool() override {
    {
      std::lock_guard g(fQueueLock);
      fEndMarkers += static_cast<int32_t>(fThreadList.size());
    }
    fWork.notify_all();
    fThreadList.clear();  // joins every worker
  }

  void InitPool(int32_t maxNumThreads) override {
    fNumThreads = 0;
    fMaxThreads = maxNumThreads < fNumCPU ? maxNumThreads : fNumCPU;
    // Without a worker SyncAll could never return.
    const int32_t count = fMaxThreads < 1 ? 1 : fMaxThreads;
    fThreadList.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) fThreadList.emplace_back([this] { Run(); });
  }

  std::shared_ptr<IMtxAsyncCallGroup> CreateTaskGroup() override;

  int32_t WorkerCount() const override { return static_cast<int32_t>(fThreadList.size()); }

  void AddAsyncCall(TIOAsyncCall* call) {
    {
      std::lock_guard g(fQueueLock);
      call->fNext = nullptr;
      if (fTail) fTail->fNext = call;
      else fHead = call;
      fTail = call;
    }
    fWork.notify_one();
  }

  // Finishing tasks and the waiters of SyncAll meet here: the pool outlives the groups, so a worker that has
  // counted its task finished never touches the group again.
  std::mutex fDoneLock;
  std::condition_variable fDone;

 private:
  void Run();

  std::vector<std::jthread> fThreadList;
  int32_t fMaxThreads = 0;
  int32_t fNumThreads = 0;
  const int32_t fNumCPU;

  std::mutex fQueueLock;
  std::condition_variable fWork;
  TIOAsyncCall* fHead = nullptr;
  TIOAsyncCall* fTail = nullptr;
  int32_t fEndMarkers = 0;
};

class TIOPortThreadGroup final : public IMtxAsyncCallGroup {
 public:
  explicit TIOPortThreadGroup(TMtxIOCompletionThrdPool& pool) : fPool(pool) {}

  // A group dropped without SyncAll still waits for its tasks: they point into it.
  ~TIOPortThreadGroup() override { WaitForTasks(); }

  void AddTask(TMtxProc proc, std::unique_ptr<TMtxTaskObject> obj) override {
    TIOAsyncCall& call = Next();
    call.fProc = proc;
    call.fData = std::move(obj);
    Post(call);
  }

  void AddTaskRec(TMtxRecProc proc, void* rec) override {
    TIOAsyncCall& call = Next();
    call.fRecProc = proc;
    call.fRec = rec;
    call.fIsRecTask = true;
    Post(call);
  }

  void SyncAll() override {
    WaitForTasks();
    std::exception_ptr first;
    for (int32_t i = 0; i < fCallIdx; ++i) {
      if (!fTasks[i].fFatalException) continue;
      if (!first) first = fTasks[i].fFatalException;
      fTasks[i].fFatalException = nullptr;
    }
    if (first) std::rethrow_exception(first);
  }

  void TaskFinished(TIOAsyncCall& call) {
    call.fData.reset();
    // Once the count drops the group may be gone: nothing of it is read afterwards, its pool reference neither.
    TMtxIOCompletionThrdPool& pool = fPool;
    bool last;
    {
      std::lock_guard g(pool.fDoneLock);
      last = fRefCnt.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    if (last) pool.fDone.notify_all();
  }

 private:
  TIOAsyncCall& Next() {
    if (fCallIdx >= MaxTasks)
      throw EMtxThreadPoolError("A task group holds at most " + std::to_string(MaxTasks) + " tasks");
    TIOAsyncCall& call = fTasks[fCallIdx];
    call.fGroup = this;
    return call;
  }

  void Post(TIOAsyncCall& call) {
    // Counted before the post, so a waiter never sees 0 while a task is queued; a failed post takes it back.
    fRefCnt.fetch_add(1, std::memory_order_acq_rel);
    try {
      fPool.AddAsyncCall(&call);
    } catch (...) {
      fRefCnt.fetch_sub(1, std::memory_order_acq_rel);
      call = TIOAsyncCall{};
      throw;
    }
    ++fCallIdx;
  }

  // Tasks are short compute kernels: spin a few microseconds before blocking.
  void WaitForTasks() {
    for (int i = 0; i < 4000 && fRefCnt.load(std::memory_order_acquire) > 0; ++i) SpinPause();
    if (fRefCnt.load(std::memory_order_acquire) == 0) return;
    std::unique_lock lock(fPool.fDoneLock);
    fPool.fDone.wait(lock, [this] { return fRefCnt.load(std::memory_order_acquire) == 0; });
  }

  std::atomic<int32_t> fRefCnt{0};
  int32_t fCallIdx = 0;
  TMtxIOCompletionThrdPool& fPool;
  TIOAsyncCall fTasks[MaxTasks];
};

std::shared_ptr<IMtxAsyncCallGroup> TMtxIOCompletionThrdPool::CreateTaskGroup() {
  return std::make_shared<TIOPortThreadGroup>(*this);
}

void TMtxIOCompletionThrdPool::Run() {
  for (;;) {
    TIOAsyncCall* call;
    {
      std::unique_lock lock(fQueueLock);
      fWork.wait(lock, [this] { return fHead != nullptr || fEndMarkers > 0; });
      if (!fHead) {
        --fEndMarkers;
        return;
      }
      call = fHead;
      fHead = call->fNext;
      if (!fHead) fTail = nullptr;
    }
    // Whatever a task throws is kept for SyncAll, and the task always counts as finished.
    try {
      call->Execute();
    } catch (...) {
      call->fFatalException = std::current_exception();
    }
    call->fGroup->TaskFinished(*call);
  }
}

}  // namespace

int32_t AffinityProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n < 1 ? 1 : n;
}

std::shared_ptr<IMtxThreadPool> CreateMtxThreadPool(int32_t logicalProcessors) {
  return std::make_shared<TMtxIOCompletionThrdPool>(logicalProcessors);
}

std::shared_ptr<IMtxThreadPool> CreateIOCompletionThrdPool() {
  return CreateMtxThreadPool(AffinityProcessorCount());
}

}  // namespace tidewell
