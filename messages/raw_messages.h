#pragma once

// The bounded, thread-safe message store behind every console, and its filtered view.
//
// Messages are addressed by absolute indexes: index 0 is the first message added since the last Clear (or,
// in the filtered view, since the last rebuild), and an index stays attached to its message while older ones
// are dropped, so a console can scroll, find and copy while producers keep adding. The current view is the
// filtered list while filtering is in effect, else the held list; its messages carry the indexes
// Total - Count .. Total - 1.
//
// Up to four producer threads add while the GUI reads. One short-held lock guards the lists, counters and
// filter sets; rule tests of a search and the formatting of log lines run outside it.

#include "foundation/date_time.h"
#include "messages/message_filters.h"
#include "messages/raw_message.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell {

class IProgress;
enum TSaveMessagesFormat : int;  // messages/message_logs.h

// One log line with the sequence number of its message.
struct TRawStringItem {
  std::string Text;
  int64_t ID = -1;
};
using TRawStrings = std::vector<TRawStringItem>;

class TRawMessages {
 public:
  // Capacity AMaxMessages, at least 10.
  explicit TRawMessages(int32_t AMaxMessages);
  virtual ~TRawMessages();
  TRawMessages(const TRawMessages&) = delete;
  TRawMessages& operator=(const TRawMessages&) = delete;

  // Empties both lists and the totals; numbering, filter sets and the filtering switch stay.
  virtual void Clear();
  // Numbers the message and appends it (to the filtered list too when it exists and the message passes the
  // filters), dropping the oldest beyond capacity. Returns its absolute index in the unfiltered view; -1 for
  // a null message.
  virtual int64_t AddMessage(const IRawMessagePtr& ARawMessage);
  // Sorting by a column; the plain store keeps arrival order.
  virtual void Sort(int32_t ACol);

  int32_t GetMaxMessages() const;
  // At least 10; drops the oldest messages beyond it at once.
  void SetMaxMessages(int32_t Value);
  // Most rules kept in each filter set.
  int32_t GetMaxFilters() const { return FMaxFilters.load(std::memory_order_relaxed); }
  void SetMaxFilters(int32_t Value) { FMaxFilters.store(Value, std::memory_order_relaxed); }
  // Messages in the current view.
  int64_t Count() const;
  // Messages in the held list.
  int64_t CountAll() const;
  // Total of the current view: one past its newest absolute index.
  int64_t Total() const;
  // Every message added since the store was last cleared, held or dropped, filters aside.
  int64_t TotalAll() const;
  // Filtering is switched on and the filtered list exists.
  bool GetFilteringEnabled() const;
  // Switching on builds the filtered view the first time.
  void SetFiltering(bool val);

  // The view's message at an absolute index; null when it is not held.
  IRawMessagePtr GetMessage(int64_t Index) const;
  std::string GetRawString(int64_t Index) const;
  // min(ACount, Total - AStart).
  int64_t GetMessagesCount(int64_t AStart, int64_t ACount) const;
  // Up to ACount messages of the view from AStart on that Pass accepts and Dismiss does not (null sets accept
  // everything). FilterdCount counts those skipped. With MoveStart, a start below the held range moves to the
  // first held message, and AStart then moves past the skipped messages in front of the first one taken.
  void GetMessages(int64_t& AStart, int64_t ACount, std::vector<IRawMessagePtr>* Messages, int64_t& FilterdCount,
                   const TMessageFilters* Pass, const TMessageFilters* Dismiss, bool MoveStart) const;
  // Appends the log lines of up to ACount messages of the view from AStart on.
  void GetRawStrings(int64_t& AStart, int64_t ACount, TRawStrings* RawStrings, bool MoveStart) const;
  // Appends the log lines of the last MaxCount messages of the view, all of them for MaxCount <= 0.
  void GetAllRawStrings(TRawStrings* RawStrings, int64_t MaxCount) const;
  // Whether the view still holds, from AStart on, messages of the same MsgIDs as Messages in that order.
  bool CheckOrder(int64_t AStart, const std::vector<IRawMessagePtr>* Messages) const;
  // Searches the view from the message after (forward) or before (backward) Index for one that matches the
  // rule; a negative Index starts at the oldest (forward) or newest (backward) message. Index becomes the
  // absolute index of the message found, -1 when none.
  IRawMessagePtr Find(const IRawMessageFindPtr& FindData, int64_t& Index, bool FindForward) const;
  // The same for a MsgID; backward from 0 or less finds nothing.
  IRawMessagePtr Find(const std::string& MsgID, int64_t& Index, bool FindForward) const;
  // The absolute index of the first message of the view whose UTC time is not earlier than TimeStamp.
  int64_t FindFirstIndex(TDateTime TimeStamp) const;
  // UTC time stamps of the oldest and newest held message; 0 when empty.
  void GetTimeMinMax(TDateTime& Min, TDateTime& Max) const;
  // Min and Max: the view's index range [Min, Max); UnfilteredCount: the held list's count.
  void GetViewMinMax(int64_t& Min, int64_t& Max, int64_t& UnfilteredCount) const;
  // Replace the filter sets from their XML text and rebuild the filtered view when it exists.
  void SetAcceptFilters(const std::string& Filters);
  void SetDismissFilters(const std::string& Filters);
  // Rebuilds the filtered view from the held messages; its indexes start again at 0.
  void Refilter();
  // Writes the held list, or the filtered list when SaveOnlyFiltered and it exists, to a log file
  // (messages/message_logs.h). Raises EMessageLogError when the file cannot be replaced or written.
  void SaveMessages(const std::string& FileName, TSaveMessagesFormat SaveMessagesFormat,
                    const std::shared_ptr<IProgress>& Progress, bool SaveOnlyFiltered);

 protected:
  using TMessageList = std::deque<IRawMessagePtr>;

  // Messages taken out of the lists under the lock and released after it, so that freeing a message never
  // holds up the other producers.
  struct TDropped {
    IRawMessagePtr First;
    std::vector<IRawMessagePtr> More;
    void Add(IRawMessagePtr m) {
      if (!First)
        First = std::move(m);
      else
        More.push_back(std::move(m));
    }
  };

  // Everything below is guarded by DataLock.
  bool FilteringInEffectLocked() const { return FFilteringEnabled && FFilteredMessages; }
  const TMessageList& ViewListLocked(bool filtered) const { return filtered ? *FFilteredMessages : FMessages; }
  int64_t ViewTotalLocked(bool filtered) const { return filtered ? FTotalFiltered : FTotal; }
  // Position in the view's list of an absolute index; outside [0, size) when not held.
  int64_t ViewIndexToListIndexLocked(bool filtered, int64_t Index) const;
  // Accepted by the accept filters (or no enabled accept rule) and not dismissed.
  bool PassesFiltersLocked(const IRawMessage& Msg) const;
  // Drops the oldest messages beyond capacity, held list first, then the filtered list.
  virtual void TrimToMaxLocked(TDropped& Dropped);
  virtual void ClearLocked();
  virtual void RefilterLocked();

  mutable std::mutex DataLock;
  TMessageList FMessages;
  std::unique_ptr<TMessageList> FFilteredMessages;
  int32_t FMaxMessages = 10;
  std::atomic<int32_t> FMaxFilters{1};
  int64_t NextID = 0;
  int64_t FTotal = 0;
  int64_t FTotalFiltered = 0;
  bool FFilteringEnabled = false;
  std::unique_ptr<TMessageFilters> AcceptFilters;
  std::unique_ptr<TMessageFilters> DismissFilters;

 private:
  using TStepTest = std::function<bool(const IRawMessage&)>;
  // Steps Index through the chosen view one message at a time, taking the lock per step and testing outside
  // it, until Test accepts a message or the view ends.
  IRawMessagePtr FindSteps(int64_t& Index, bool FindForward, bool Filtered, const TStepTest& Test) const;
  void ReplaceFilters(std::unique_ptr<TMessageFilters> TRawMessages::*Which, const std::string& Filters);
  // Up to ACount messages of the view from AStart on (see GetRawStrings).
  void CollectRange(int64_t& AStart, int64_t ACount, bool MoveStart, std::vector<IRawMessagePtr>& Out) const;
};

}  // namespace tidewell
