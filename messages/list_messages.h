#pragma once

// The message store in list form: the latest message of each MsgID, with an estimate of the interval
// between messages of that MsgID, sortable by column.

#include "messages/raw_messages.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tidewell {

class TListMessages : public TRawMessages {
 public:
  explicit TListMessages(int32_t AMaxMessages);

  // A message of a new MsgID is appended (and the lists sorted); a repeat replaces the earlier message of
  // its MsgID in place, takes over its period estimate and returns its position in the current view (-1
  // when it is not in it). The list holds one message per MsgID and is never trimmed.
  int64_t AddMessage(const IRawMessagePtr& ARawMessage) override;
  // Sorts by column 2 (period), 3 (sender), 4 (destination), 5 (priority), 6 (message) or 7 (description);
  // the same column again flips the direction; any other column switches sorting off.
  void Sort(int32_t ACol) override;

  bool GetSortAscending() const { return FSortAscending.load(std::memory_order_relaxed); }
  int32_t GetSortSelection() const { return FSortSelection.load(std::memory_order_relaxed); }

 protected:
  void TrimToMaxLocked(TDropped&) override {}
  void ClearLocked() override;
  void DoSortLocked();

 private:
  std::unordered_map<std::string, IRawMessagePtr> FListMessages;
  std::atomic<bool> FSortAscending{true};
  std::atomic<int32_t> FSortSelection{-1};
};

}  // namespace tidewell
