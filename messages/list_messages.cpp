#include "messages/list_messages.h"

#include <nlohmann/json.hpp>

#include "foundation/number_text.h"

#include <algorithm>
#include <cmath>

namespace tidewell {

namespace {

constexpr double kMaxPeriodGap = 80.0;
constexpr double kMaxPeriodDeviation = 2.0;

double EstimatePeriod(TDateTime oldUtc, double oldPeriod, TDateTime newUtc) {
  // Whole milliseconds, rounded: a half second apart must read 0.5, not 0.499.
  double interval = static_cast<double>(RoundToInt64(std::fabs(newUtc - oldUtc) * 86400000.0)) / 1000.0;
  if (interval > kMaxPeriodGap) {
    interval = 0;
  } else if (oldPeriod > 0) {
    const double allowed = std::min(2 * oldPeriod, kMaxPeriodDeviation);
    if (std::fabs(oldPeriod - interval) > allowed) interval = 0;
  }
  if (interval == 0) return 0;
  if (oldPeriod <= 0) return interval;
  return 0.75 * oldPeriod + 0.25 * interval;
}

// Replaces Old by New in place; the position, or -1 when Old is not in the list.
int64_t ReplaceInList(std::deque<IRawMessagePtr>& list, const IRawMessage* Old, const IRawMessagePtr& New) {
  auto it = std::find_if(list.begin(), list.end(), [Old](const IRawMessagePtr& m) { return m.get() == Old; });
  if (it == list.end()) return -1;
  *it = New;
  return it - list.begin();
}

// 'a'..'z' as 'A'..'Z', nothing else changed.
std::string UpperAsciiLetters(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A message with its sort keys read once, so the sort itself calls no message code.
struct TSortEntry {
  double Period = 0;
  std::string First;
  std::string Sender;
  std::string MsgID;
  IRawMessagePtr Msg;
};

TSortEntry MakeSortEntry(int32_t selection, const IRawMessagePtr& m) {
  TSortEntry e;
  e.Msg = m;
  e.Sender = m->GetSender();
  e.MsgID = m->GetMsgID();
  switch (selection) {
    case 2:
      e.Period = m->GetPeriod();
      break;
    case 3:
      break;
    case 4:
      e.First = m->GetDestination();
      break;
    case 5:
      e.First = m->GetPriority();
      break;
    case 6:
      e.First = m->GetMessage();
      break;
    case 7:
      e.First = UpperAsciiLetters(m->GetDescription());
      break;
  }
  return e;
}

// <0, 0, >0 on the first key of the selection.
int CompareFirstKey(int32_t selection, const TSortEntry& l, const TSortEntry& r) {
  switch (selection) {
    case 2:
      return l.Period < r.Period ? -1 : (l.Period > r.Period ? 1 : 0);
    case 3:
      return l.Sender.compare(r.Sender);
    default:
      return l.First.compare(r.First);
  }
}

void SortList(std::deque<IRawMessagePtr>& list, int32_t selection, bool ascending) {
  std::vector<TSortEntry> entries;
  entries.reserve(list.size());
  for (const auto& m : list) entries.push_back(MakeSortEntry(selection, m));
  std::sort(entries.begin(), entries.end(), [selection, ascending](const TSortEntry& l, const TSortEntry& r) {
    int c = CompareFirstKey(selection, l, r);
    if (!ascending) c = -c;
    if (c != 0) return c < 0;
    // Only the first key follows the direction; the rest always ascend.
    if (selection != 3) {
      c = l.Sender.compare(r.Sender);
      if (c != 0) return c < 0;
    }
    return l.MsgID < r.MsgID;
  });
  for (size_t i = 0; i < entries.size(); ++i) list[i] = std::move(entries[i].Msg);
}

}  // namespace

TListMessages::TListMessages(int32_t AMaxMessages) : TRawMessages(AMaxMessages) {}

void TListMessages::ClearLocked() {
  TRawMessages::ClearLocked();
  FListMessages.clear();
}

int64_t TListMessages::AddMessage(const IRawMessagePtr& ARawMessage) {
  if (!ARawMessage) return -1;
  const std::string msgID = ARawMessage->GetMsgID();
  IRawMessagePtr old;  // declared before the lock: released after it
  std::lock_guard lock(DataLock);
  // A message numbered by another store keeps its number.
  if (ARawMessage->GetID() < 0) ARawMessage->SetID(NextID++);
  auto it = FListMessages.find(msgID);
  if (it != FListMessages.end()) {
    old = std::exchange(it->second, ARawMessage);
    const int64_t heldPos = ReplaceInList(FMessages, old.get(), ARawMessage);
    // The filtered list is kept current even while filtering is off, or switching it on would show a
    // message that the list no longer holds.
    const int64_t filteredPos = FFilteredMessages ? ReplaceInList(*FFilteredMessages, old.get(), ARawMessage) : -1;
    ARawMessage->SetPeriod(EstimatePeriod(old->GetUTCTimeStamp(), old->GetPeriod(), ARawMessage->GetUTCTimeStamp()));
    return FilteringInEffectLocked() ? filteredPos : heldPos;
  }
  FListMessages.emplace(msgID, ARawMessage);
  const auto result = static_cast<int64_t>(FMessages.size());
  FMessages.push_back(ARawMessage);
  if (FFilteredMessages && PassesFiltersLocked(*ARawMessage)) {
    FFilteredMessages->push_back(ARawMessage);
    ++FTotalFiltered;
  }
  DoSortLocked();
  ++FTotal;
  return result;
}

void TListMessages::Sort(int32_t ACol) {
  std::lock_guard lock(DataLock);
  if (ACol == FSortSelection) {
    FSortAscending = !FSortAscending;
  } else {
    FSortAscending = true;
    FSortSelection = ACol;
  }
  DoSortLocked();
}

void TListMessages::DoSortLocked() {
  const int32_t selection = FSortSelection;
  if (selection < 0) return;
  if (selection < 2 || selection > 7) {
    FSortSelection = -1;
    return;
  }
  const bool ascending = FSortAscending;
  SortList(FMessages, selection, ascending);
  if (FFilteredMessages) SortList(*FFilteredMessages, selection, ascending);
}

}  // namespace tidewell
