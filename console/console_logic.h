#pragma once

// What a message console decides without drawing anything: the scroll range over the store's 64-bit running
// positions, the refresh decision of each timer tick, the selection, the navigation keys, the copy text, the
// colour rules of a row, the hand-over of new messages from the producer threads and the pacing of the
// information window's page loads. The windows (console/message_console.h, console/message_info.h) only
// apply these decisions; no Qt here.

#include "messages/raw_message.h"
#include "messages/raw_messages.h"
#include "node/ui/contrast_text_color.h"
#include "platform/color.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell {

// A list entry has not been renewed in time: it has a period and is older than 80 s or than four periods.
bool IsStaleMessage(double periodSeconds, double ageSeconds);

// The vertical scroll range over store positions. Minimum, Maximum, PageSize and Position follow the
// console's rules in positions (64-bit, so a store that has run for months keeps counting); the scroll bar
// of the window only sees them relative to Minimum, which stays small because the store holds a bounded
// number of messages.
class TConsoleScroll {
 public:
  explicit TConsoleScroll(int32_t minSBMessagesMax = 5) : FMinSBMessagesMax(minSBMessagesMax) { Reset(); }

  int64_t Minimum() const { return FMinimum; }
  int64_t Maximum() const { return FMaximum; }
  int64_t PageSize() const { return FPageSize; }
  int64_t Position() const { return FPosition; }
  int32_t MinSBMessagesMax() const { return FMinSBMessagesMax; }
  void SetMinSBMessagesMax(int32_t value) { FMinSBMessagesMax = value; }

  // Minimum and position 0, page size and maximum MinSBMessagesMax.
  void Reset();
  // Takes the view's range [viewMin, viewMax) and the rows that fit. Returns true when the minimum moved.
  bool SetCounts(int64_t viewMin, int64_t viewMax, int32_t visibleLines);
  // Position kept within [Minimum, Maximum].
  void SetPosition(int64_t pos);
  // The highest top row that still fills the grid: viewMax - visibleLines + 1, not below Minimum.
  int64_t LimitTop(int64_t top, int64_t viewMax, int32_t visibleLines) const;

  // The scroll bar's integer view: value 0 is Minimum; BarMaximum is the last top position.
  int32_t BarMaximum() const;
  int32_t BarValue() const { return ToBar(FPosition); }
  int32_t ToBar(int64_t pos) const;
  int64_t FromBar(int32_t value) const { return FMinimum + value; }

 private:
  int32_t FMinSBMessagesMax;
  int64_t FMinimum = 0;
  int64_t FMaximum = 5;
  int64_t FPageSize = 5;
  int64_t FPosition = 0;
};

// What one tick of the 250 ms refresh timer does: which top row to show and whether to refill every row.
struct TTickInput {
  int64_t PositionBefore = 0;  // scroll position when the tick started
  int64_t Position = 0;        // scroll position after the counts were updated
  int64_t ScrollMaximum = 0;
  int32_t VisibleLines = 0;
  bool AutoScroll = false;
  bool Following = false;
  int64_t NewFollowIndex = 0;  // taken from the new-message queue; 0 when none arrived
  bool ListMode = false;
};
struct TTickDecision {
  int64_t Top = 0;
  bool Full = false;
  bool CheckOrder = false;  // ask the store whether the rows on screen still have its order
};
class TRefreshPlanner {
 public:
  TTickDecision Tick(const TTickInput& in);
  int32_t ListOrderCheckCounter() const { return FListOrderCheckCounter; }

 private:
  int32_t FListOrderCheckCounter = 0;
};

// Whether a refresh rewrites every row rather than only the list entries that changed.
bool NeedsFullRefill(bool full, int64_t countFromTop, int64_t rowsOnScreen, bool autoScroll, bool following);

// The selection of a console, in store positions: none (SelIndex -1), one message, a range with SelIndex as
// its anchor, or everything.
struct TConsoleSelection {
  int64_t SelIndex = -1;
  int64_t SelStart = -1;
  int64_t SelEnd = -1;
  bool AllSelected = false;

  void Clear() { *this = TConsoleSelection{}; }
  bool HasRange() const { return SelIndex >= 0 && SelStart >= 0 && SelEnd >= 0; }
  // A left click on position pos: with shift (and an anchor) the range between anchor and pos, otherwise pos
  // alone.
  void Click(int64_t pos, bool shift);
  // Everything from viewMin to viewMax; the anchor goes to viewMax when nothing was selected.
  void SelectAll(int64_t viewMin, int64_t viewMax);
  // Whether the row at pos draws as selected; rowHasMessage: the row shows a message.
  bool IsSelected(int64_t pos, bool rowHasMessage) const;
};

// The navigation keys over store positions.
enum class TNavKey { Up, Down, PageUp, PageDown, Home, End };
struct TNavState {
  int64_t SelIndex = -1;
  int64_t Top = 0;        // scroll position
  int64_t ViewMin = 0;    // oldest kept position
  int64_t ViewMax = 0;    // one past the newest
  int64_t ScrollMin = 0;  // the scroll bar's minimum
  int32_t VisibleLines = 1;
};
struct TNavResult {
  bool Moved = false;  // a selection was made or moved
  int64_t SelIndex = -1;
  int64_t Top = 0;
};
TNavResult NavigateKey(TNavKey key, const TNavState& s);
// Where the view stands after Alt+Up / Alt+Down found the message at pos.
int64_t TopForFoundUp(int64_t pos, const TNavState& s);
int64_t TopForFoundDown(int64_t pos, const TNavState& s);

// The "Period" column: "%6.3f" with '.' when above 0, else empty.
std::string PeriodText(double periodSeconds);

// Each log line followed by CR LF.
std::string JoinCopyLines(const TRawStrings& lines);

// The hand-over of new messages from any thread to the console's GUI thread. Everything here is guarded by
// one short-held lock (the console's DataLock); nothing in it calls the store or the window.
class TNewMessageQueue {
 public:
  // Records a message at store position index (and takes it as the latest of the followed kind when it is one).
  // Returns true when the caller must post the new-messages event: none is outstanding.
  bool Add(const IRawMessagePtr& msg, int64_t index);
  // The GUI thread is about to read what was announced (the refresh tick); the next Add posts again. Clearing
  // at the tick rather than when the event arrives keeps it to at most one event per refresh at any rate.
  void EventHandled();
  void SetFollowMessage(IRawMessagePtr msg);
  IRawMessagePtr FollowMessage() const;
  bool Following() const;
  // Takes NewFollowIndex (resetting it to 0) and the latest followed message (which stays).
  void TakeFollow(int64_t& index, IRawMessagePtr& msg);
  bool TakeItem(int64_t& index);
  void ClearItems();
  size_t PendingItems() const;
  uint64_t PostedEvents() const;

 private:
  mutable std::mutex DataLock;
  std::vector<int64_t> NewItems;
  size_t FirstItem = 0;
  IRawMessagePtr FFollowMessage;
  IRawMessagePtr NewFollowMessage;
  int64_t NewFollowIndex = 0;
  bool EventOutstanding = false;
  uint64_t FPostedEvents = 0;
};

// At most one page load per interval; a request inside the interval waits for its end instead of being
// dropped, so the last page of a burst is always shown. Times in seconds of any monotonic clock.
class TUpdatePacer {
 public:
  explicit TUpdatePacer(double interval = 0.25) : FInterval(interval) {}
  void Request() { FPending = true; }
  bool Pending() const { return FPending; }
  // A pending request may be loaded now.
  bool Due(double now) const { return FPending && (!FHasLoaded || now - FLastLoad >= FInterval); }
  // A page was loaded now (also by a direct load); the pending request is served.
  void Loaded(double now) {
    FHasLoaded = true;
    FLastLoad = now;
    FPending = false;
  }
  void Cancel() { FPending = false; }

 private:
  double FInterval;
  bool FHasLoaded = false;
  double FLastLoad = 0;
  bool FPending = false;
};

}  // namespace tidewell
