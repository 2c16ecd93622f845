/*
 * Keeps messages in arrival order in a bounded deque and, once filtering has been switched on, a
 * second deque with those that pass the filters. Each list has a running total that keeps growing
 * while old messages are dropped from the front, so the gap between total and list size turns a
 * lasting index into a position. Adding, trimming, filter changes and reads share one mutex;
 * methods ending in Locked expect the caller to hold it and must not take it again. Readers that
 * format or test messages copy the shared pointers under the lock and work on them after letting
 * go.
 */
#include "messages/raw_messages.h"

#include <algorithm>

namespace tidewell {

namespace {
// Both the constructor and SetMaxMessages apply this floor, so a requested capacity of 3, 0 or -1
// becomes 10.
constexpr int32_t kMinMessages = 10;
}

TRawMessages::TRawMessages(int32_t AMaxMessages) : FMaxMessages(std::max(AMaxMessages, kMinMessages)) {}

TRawMessages::~TRawMessages() = default;

void TRawMessages::Clear() {
  std::lock_guard lock(DataLock);
  ClearLocked();
}

// The filtered list is emptied but not destroyed, so filtering stays in effect. NextID is left
// alone: after five messages and a clear, the next one gets ID 5 but index 0.
void TRawMessages::ClearLocked() {
  FMessages.clear();
  if (FFilteredMessages) FFilteredMessages->clear();
  FTotal = 0;
  FTotalFiltered = 0;
}

int64_t TRawMessages::AddMessage(const IRawMessagePtr& ARawMessage) {
  if (!ARawMessage) return -1;
  TDropped dropped;  // declared before the lock: released after it
  std::lock_guard lock(DataLock);
  ARawMessage->SetID(NextID);
  // Taken before the increment below, since the total so far is the index of the message being
  // added.
  const int64_t result = FTotal;
  FMessages.push_back(ARawMessage);
  // The filtered list is fed whenever it exists, even with filtering switched off, so switching
  // back on needs no rebuild.
  if (FFilteredMessages && PassesFiltersLocked(*ARawMessage)) {
    FFilteredMessages->push_back(ARawMessage);
    ++FTotalFiltered;
  }
  ++NextID;
  ++FTotal;
  TrimToMaxLocked(dropped);
  return result;
}

void TRawMessages::Sort(int32_t) {}

// Each list is cut by its own size, so the filtered list can still hold messages the held list has
// dropped. The totals stay unchanged, which is what moves the first valid index up: with capacity
// 10 and a total of 25, indexes 15 to 24 remain.
void TRawMessages::TrimToMaxLocked(TDropped& Dropped) {
  const auto max = static_cast<size_t>(FMaxMessages);
  while (FMessages.size() > max) {
    Dropped.Add(std::move(FMessages.front()));
    FMessages.pop_front();
  }
  if (FFilteredMessages) {
    while (FFilteredMessages->size() > max) {
      Dropped.Add(std::move(FFilteredMessages->front()));
      FFilteredMessages->pop_front();
    }
  }
}

int32_t TRawMessages::GetMaxMessages() const {
  std::lock_guard lock(DataLock);
  return FMaxMessages;
}

void TRawMessages::SetMaxMessages(int32_t Value) {
  TDropped dropped;
  std::lock_guard lock(DataLock);
  FMaxMessages = std::max(Value, kMinMessages);
  TrimToMaxLocked(dropped);
}

int64_t TRawMessages::Count() const {
  std::lock_guard lock(DataLock);
  return static_cast<int64_t>(ViewListLocked(FilteringInEffectLocked()).size());
}

int64_t TRawMessages::CountAll() const {
  std::lock_guard lock(DataLock);
  return static_cast<int64_t>(FMessages.size());
}

int64_t TRawMessages::TotalAll() const {
  std::lock_guard lock(DataLock);
  return FTotal;
}

int64_t TRawMessages::Total() const {
  std::lock_guard lock(DataLock);
  return ViewTotalLocked(FilteringInEffectLocked());
}

bool TRawMessages::GetFilteringEnabled() const {
  std::lock_guard lock(DataLock);
  return FilteringInEffectLocked();
}

void TRawMessages::SetFiltering(bool val) {
  std::lock_guard lock(DataLock);
  if (val == FFilteringEnabled) return;
  // The list must exist before the view can use it; building it under the same lock that sets the
  // flag leaves no gap in which an added message could be missed.
  if (val && !FFilteredMessages) RefilterLocked();
  FFilteringEnabled = val;
}

// With 10 messages in the list and a total of 100, index 90 gives position 0 and 99 gives 9; index
// 85 gives -5, already dropped, and 100 gives 10, not yet added.
int64_t TRawMessages::ViewIndexToListIndexLocked(bool filtered, int64_t Index) const {
  return Index + static_cast<int64_t>(ViewListLocked(filtered).size()) - ViewTotalLocked(filtered);
}

bool TRawMessages::PassesFiltersLocked(const IRawMessage& Msg) const {
  // The second argument is the answer for a missing set: without accept filters everything is
  // accepted, without dismiss filters nothing is dismissed.
  return Msg.Match(AcceptFilters.get(), true) && !Msg.Match(DismissFilters.get(), false);
}

IRawMessagePtr TRawMessages::GetMessage(int64_t Index) const {
  std::lock_guard lock(DataLock);
  const bool filtered = FilteringInEffectLocked();
  const TMessageList& list = ViewListLocked(filtered);
  const int64_t p = ViewIndexToListIndexLocked(filtered, Index);
  if (p < 0 || p >= static_cast<int64_t>(list.size())) return nullptr;
  return list[static_cast<size_t>(p)];
}

std::string TRawMessages::GetRawString(int64_t Index) const {
  // Formatting the line needs no lock: the message is ours once we hold a reference.
  const IRawMessagePtr msg = GetMessage(Index);
  return msg ? msg->GetRawString() : std::string();
}

int64_t TRawMessages::GetMessagesCount(int64_t AStart, int64_t ACount) const {
  std::lock_guard lock(DataLock);
  // Compares with the total only, not with the held range. With a total of 100, a start of 95 and
  // a count of 10 give 5; a start of 120 gives -20.
  return std::min(ACount, ViewTotalLocked(FilteringInEffectLocked()) - AStart);
}

void TRawMessages::GetMessages(int64_t& AStart, int64_t ACount, std::vector<IRawMessagePtr>* Messages,
                               int64_t& FilterdCount, const TMessageFilters* Pass, const TMessageFilters* Dismiss,
                               bool MoveStart) const {
  FilterdCount = 0;
  if (!Messages) return;
  Messages->clear();
  std::lock_guard lock(DataLock);
  const bool filtered = FilteringInEffectLocked();
  const TMessageList& list = ViewListLocked(filtered);
  int64_t i = ViewIndexToListIndexLocked(filtered, AStart);
  if (i < 0 && MoveStart) {
    // i is negative here, so this raises AStart to the oldest message in the list: position -5 for
    // index 85 makes it 90. Without MoveStart such a start returns nothing.
    AStart -= i;
    i = 0;
  }
  const auto size = static_cast<int64_t>(list.size());
  while (i >= 0 && i < size && ACount > 0) {
    const IRawMessagePtr& m = list[static_cast<size_t>(i++)];
    if (m->Match(Pass, true) && !m->Match(Dismiss, false)) {
      Messages->push_back(m);
      --ACount;
      // Runs once, for the first message taken, when FilterdCount covers just those skipped before
      // it. From 90 with three skipped, AStart becomes 93; if nothing is taken it stays at 90.
      if (Messages->size() == 1 && MoveStart) AStart += FilterdCount;
    } else {
      ++FilterdCount;
    }
  }
}

// Copies only the pointers, so the lock is held briefly and the caller can format the lines
// afterwards even if the messages are dropped meanwhile.
void TRawMessages::CollectRange(int64_t& AStart, int64_t ACount, bool MoveStart,
                                std::vector<IRawMessagePtr>& Out) const {
  std::lock_guard lock(DataLock);
  const bool filtered = FilteringInEffectLocked();
  const TMessageList& list = ViewListLocked(filtered);
  int64_t i = ViewIndexToListIndexLocked(filtered, AStart);
  if (i < 0 && MoveStart) {
    AStart -= i;
    i = 0;
  }
  if (i < 0) return;
  const auto size = static_cast<int64_t>(list.size());
  for (; i < size && ACount > 0; ++i, --ACount) Out.push_back(list[static_cast<size_t>(i)]);
}

void TRawMessages::GetRawStrings(int64_t& AStart, int64_t ACount, TRawStrings* RawStrings, bool MoveStart) const {
  if (!RawStrings) return;
  std::vector<IRawMessagePtr> msgs;
  CollectRange(AStart, ACount, MoveStart, msgs);
  for (const auto& m : msgs) RawStrings->push_back({m->GetRawString(), m->GetID()});
}

void TRawMessages::GetAllRawStrings(TRawStrings* RawStrings, int64_t MaxCount) const {
  if (!RawStrings) return;
  std::vector<IRawMessagePtr> msgs;
  {
    std::lock_guard lock(DataLock);
    const TMessageList& list = ViewListLocked(FilteringInEffectLocked());
    const auto size = static_cast<int64_t>(list.size());
    // With 50 messages, a MaxCount of 20 starts at position 30; a MaxCount of 0 or above 50 starts
    // at 0.
    const int64_t from = (MaxCount <= 0 || MaxCount > size) ? 0 : size - MaxCount;
    msgs.assign(list.begin() + from, list.end());
  }
  for (const auto& m : msgs) RawStrings->push_back({m->GetRawString(), m->GetID()});
}

bool TRawMessages::CheckOrder(int64_t AStart, const std::vector<IRawMessagePtr>* Messages) const {
  if (!Messages) return false;
  std::lock_guard lock(DataLock);
  const bool filtered = FilteringInEffectLocked();
  const TMessageList& list = ViewListLocked(filtered);
  const int64_t i = ViewIndexToListIndexLocked(filtered, AStart);
  const auto size = static_cast<int64_t>(list.size());
  // Rejecting a range that runs past the end keeps the indexing below in bounds. An empty Messages
  // passes only if AStart itself is held.
  if (i < 0 || i >= size || size - i < static_cast<int64_t>(Messages->size())) return false;
  for (size_t k = 0; k < Messages->size(); ++k) {
    const IRawMessagePtr& m = (*Messages)[k];
    if (!m || m->GetMsgID() != list[static_cast<size_t>(i) + k]->GetMsgID()) return false;
  }
  return true;
}

// Index is moved before each test, so the message at the starting index is not tested itself. Test
// runs without the lock, and the message found may have left the list by the time the caller uses
// its index.
IRawMessagePtr TRawMessages::FindSteps(int64_t& Index, bool FindForward, bool Filtered, const TStepTest& Test) const {
  for (;;) {
    IRawMessagePtr msg;
    {
      std::lock_guard lock(DataLock);
      const TMessageList& list = ViewListLocked(Filtered);
      const int64_t total = ViewTotalLocked(Filtered);
      // Worked out anew in each step, because producers may add, drop or clear between steps.
      const int64_t first = total - static_cast<int64_t>(list.size());
      if (FindForward) {
        ++Index;
        // Below the held range: the oldest held message comes next, under its own index.
        if (Index < first) Index = first;
        if (Index >= total) break;
      } else {
        --Index;
        // A start beyond the end, or a view that shrank since the last step, continues at the
        // newest message; an empty view gives -1 and ends the search below.
        if (Index >= total) Index = total - 1;
        // Nothing older than the oldest held message is left to test.
        if (Index < first || Index < 0) break;
      }
      msg = list[static_cast<size_t>(Index - first)];
    }
    if (Test(*msg)) return msg;
  }
  Index = -1;
  return nullptr;
}

IRawMessagePtr TRawMessages::Find(const IRawMessageFindPtr& FindData, int64_t& Index, bool FindForward) const {
  bool filtered;
  int64_t total;
  {
    std::lock_guard lock(DataLock);
    filtered = FilteringInEffectLocked();
    total = ViewTotalLocked(filtered);
  }
  // FindSteps moves before it tests, so -1 leads to the oldest message and total to the newest.
  if (Index < 0) Index = FindForward ? -1 : total;
  if (!FindData || Index > total) {
    Index = -1;
    return nullptr;
  }
  const IRawMessageFind& rule = *FindData;
  return FindSteps(Index, FindForward, filtered, [&rule](const IRawMessage& m) { return m.Match(rule); });
}

IRawMessagePtr TRawMessages::Find(const std::string& MsgID, int64_t& Index, bool FindForward) const {
  bool filtered;
  {
    std::lock_guard lock(DataLock);
    filtered = FilteringInEffectLocked();
  }
  return FindSteps(Index, FindForward, filtered, [&MsgID](const IRawMessage& m) { return m.GetMsgID() == MsgID; });
}

int64_t TRawMessages::FindFirstIndex(TDateTime TimeStamp) const {
  bool filtered;
  {
    std::lock_guard lock(DataLock);
    filtered = FilteringInEffectLocked();
  }
  // Starting at -1 makes the forward search begin at the oldest message. It goes through them in
  // order, so time stamps need not be sorted, and the result is -1 when none is late enough.
  int64_t index = -1;
  FindSteps(index, true, filtered, [TimeStamp](const IRawMessage& m) { return m.GetUTCTimeStamp() >= TimeStamp; });
  return index;
}

// Reads the first and last message by position in the held list, even while filtering is in
// effect; time stamps are not compared.
void TRawMessages::GetTimeMinMax(TDateTime& Min, TDateTime& Max) const {
  std::lock_guard lock(DataLock);
  if (FMessages.empty()) {
    Min = 0;
    Max = 0;
    return;
  }
  Min = FMessages.front()->GetUTCTimeStamp();
  Max = FMessages.back()->GetUTCTimeStamp();
}

void TRawMessages::GetViewMinMax(int64_t& Min, int64_t& Max, int64_t& UnfilteredCount) const {
  std::lock_guard lock(DataLock);
  const bool filtered = FilteringInEffectLocked();
  Max = ViewTotalLocked(filtered);
  Min = Max - static_cast<int64_t>(ViewListLocked(filtered).size());
  UnfilteredCount = static_cast<int64_t>(FMessages.size());
}

void TRawMessages::ReplaceFilters(std::unique_ptr<TMessageFilters> TRawMessages::*Which, const std::string& Filters) {
  // Reading the XML needs no lock; only the swap and the rebuild do.
  auto fresh = std::make_unique<TMessageFilters>();
  fresh->SetFilters(Filters);
  // The limit is applied only here, so a later SetMaxFilters takes effect with the next
  // replacement.
  fresh->LimitToCount(GetMaxFilters());
  std::unique_ptr<TMessageFilters> old;  // declared before the lock: freed after it
  std::lock_guard lock(DataLock);
  old = std::move(this->*Which);
  this->*Which = std::move(fresh);
  if (FFilteredMessages) RefilterLocked();
}

void TRawMessages::SetAcceptFilters(const std::string& Filters) {
  ReplaceFilters(&TRawMessages::AcceptFilters, Filters);
}

void TRawMessages::SetDismissFilters(const std::string& Filters) {
  ReplaceFilters(&TRawMessages::DismissFilters, Filters);
}

void TRawMessages::Refilter() {
  std::lock_guard lock(DataLock);
  RefilterLocked();
}

// Rebuilds from the held list alone, so older messages that only the filtered list still had are
// lost from the view. Indexes handed out for the filtered view before this no longer fit.
void TRawMessages::RefilterLocked() {
  if (!FFilteredMessages)
    FFilteredMessages = std::make_unique<TMessageList>();
  else
    FFilteredMessages->clear();
  FTotalFiltered = 0;
  for (const auto& m : FMessages) {
    if (PassesFiltersLocked(*m)) {
      FFilteredMessages->push_back(m);
      ++FTotalFiltered;
    }
  }
}

}  // namespace tidewell
