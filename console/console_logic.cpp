/*
 * Decides what a message console shows, using plain values passed in by the window and no drawing
 * calls. Store positions are 64-bit running numbers, and a view is a half-open range whose end is
 * one past the newest message. A refresh updates the range with SetCounts, hands the resulting
 * position and any index from TakeFollow to the planner's Tick, and gets back the top row to show.
 * Keys and searches compute a selection and top row in the same positions. Only the new-message
 * queue takes a lock; the other types rely on their caller for that.
 */
#include "console/console_logic.h"

#include "foundation/number_text.h"

#include <algorithm>
#include <limits>

namespace tidewell {

// A period of 0 means the message isn't expected again, so it never goes stale. Four periods
// decide below 20 s and the 80 s cap above: a period of 0.1 s gives 0.4 s, one of 30 s gives 80 s
// rather than 120.
bool IsStaleMessage(double periodSeconds, double ageSeconds) {
  if (periodSeconds == 0) return false;
  return ageSeconds > 80.0 || ageSeconds > 4.0 * periodSeconds;
}

// ---- TConsoleScroll --------------------------------------------------------------------------------------

void TConsoleScroll::Reset() {
  FMinimum = 0;
  FPosition = 0;
  FPageSize = FMinSBMessagesMax;
  FMaximum = FMinSBMessagesMax;
}

// With a view of 100 to 1100 and 20 visible lines, the maximum becomes 1100 and the page 20, so
// the last top position is 1081. That leaves one empty row below message 1099.
bool TConsoleScroll::SetCounts(int64_t viewMin, int64_t viewMax, int32_t visibleLines) {
  const int64_t oldMinimum = FMinimum;
  // The same steps the window's scroll bar needs to stay valid at each of them: the minimum never above the
  // maximum, the page never above the range.
  const int64_t m = std::max<int64_t>(FMinSBMessagesMax, viewMax);
  FMinimum = std::min(FMinimum, m - 1);
  FMaximum = std::max(FPageSize, m);
  FMinimum = viewMin;
  FPageSize = std::min<int64_t>(std::max(visibleLines, 1), FMaximum);
  FMaximum = std::max(FPageSize, m);
  // The old position may now lie outside the range, for example when the oldest messages were
  // dropped, so it is clamped again.
  SetPosition(FPosition);
  return FMinimum != oldMinimum;
}

void TConsoleScroll::SetPosition(int64_t pos) {
  // The max keeps the upper bound from falling below the minimum, which std::clamp requires.
  const int64_t last = std::max(FMinimum, FMaximum - FPageSize + 1);
  FPosition = std::clamp(pos, FMinimum, last);
}

int64_t TConsoleScroll::LimitTop(int64_t top, int64_t viewMax, int32_t visibleLines) const {
  return std::max(FMinimum, std::min(top, viewMax - visibleLines + 1));
}

int32_t TConsoleScroll::BarMaximum() const {
  return ToBar(std::max(FMinimum, FMaximum - FPageSize + 1));
}

// Saturates at both ends, so a position above the view maps to 0 and a very distant one can't
// overflow the bar's int.
int32_t TConsoleScroll::ToBar(int64_t pos) const {
  const int64_t rel = pos - FMinimum;
  return static_cast<int32_t>(std::clamp<int64_t>(rel, 0, std::numeric_limits<int32_t>::max()));
}

// ---- refresh decisions -----------------------------------------------------------------------------------

TTickDecision TRefreshPlanner::Tick(const TTickInput& in) {
  TTickDecision d;
  d.Top = in.Position;
  if (in.AutoScroll) {
    d.Top = in.ScrollMaximum - in.VisibleLines;
  } else if (in.Following && in.NewFollowIndex > 0) {
    // The followed kind stands on the second row from the bottom.
    d.Top = in.NewFollowIndex - in.VisibleLines + 2;
  }
  // Compared with the position from before the counts were updated, so a shift caused by the clamp
  // there also counts as a move.
  d.Full = d.Top != in.PositionBefore;
  if (in.ListMode && !d.Full) {
    // Every fourth list tick without a full refresh asks for the check; full ticks leave the
    // counter as it is.
    if (FListOrderCheckCounter >= 3) {
      FListOrderCheckCounter = 0;
      d.CheckOrder = true;
    } else {
      ++FListOrderCheckCounter;
    }
  }
  return d;
}

bool NeedsFullRefill(bool full, int64_t countFromTop, int64_t rowsOnScreen, bool autoScroll, bool following) {
  return full || countFromTop != rowsOnScreen || autoScroll || following;
}

// ---- selection -------------------------------------------------------------------------------------------

void TConsoleSelection::Click(int64_t pos, bool shift) {
  AllSelected = false;
  // SelIndex stays put as the anchor: from 10, shift-clicks on 4 and then 15 select 4 to 10 and
  // then 10 to 15.
  if (shift && SelIndex >= 0) {
    SelStart = std::min(SelIndex, pos);
    SelEnd = std::max(SelIndex, pos);
    return;
  }
  Clear();
  SelIndex = pos;
}

void TConsoleSelection::SelectAll(int64_t viewMin, int64_t viewMax) {
  SelStart = viewMin;
  SelEnd = viewMax;
  if (SelIndex < 0) SelIndex = SelEnd;
  AllSelected = true;
}

bool TConsoleSelection::IsSelected(int64_t pos, bool rowHasMessage) const {
  if (AllSelected) return true;
  if (SelIndex >= 0 && SelStart >= 0 && SelStart <= pos && pos <= SelEnd) return true;
  // A single selection needs a message in its row, while the range and select-all cases above also
  // mark empty rows.
  return rowHasMessage && pos == SelIndex;
}

// ---- navigation ------------------------------------------------------------------------------------------

namespace {

// The row (from the top) on which a message stands when it is "second from the bottom".
int64_t SecondFromBottom(int32_t visibleLines) {
  return std::max<int64_t>(0, visibleLines - 2);
}

}  // namespace

TNavResult NavigateKey(TNavKey key, const TNavState& s) {
  TNavResult r{false, s.SelIndex, s.Top};
  if (s.ViewMax <= s.ViewMin) return r;
  const int64_t last = s.ViewMax - 1;
  const int64_t v = std::max(1, s.VisibleLines);
  if (s.SelIndex < 0) {
    // The first key, whichever it is, only selects the top row on screen: the view stays where the user put it.
    r.SelIndex = std::clamp(s.Top, s.ViewMin, last);
    r.Moved = true;
    return r;
  }
  const bool backward = key == TNavKey::Up || key == TNavKey::PageUp || key == TNavKey::Home;
  // At the edge nothing changes and Moved stays false. A selection already dropped from the store
  // counts as being at the oldest edge, and Down then brings it back to ViewMin.
  if (backward ? s.SelIndex <= s.ViewMin : s.SelIndex >= last) return r;
  const int64_t topLimit = std::max(s.ScrollMin, s.ViewMax - v + 1);
  int64_t sel = s.SelIndex;
  int64_t top = s.Top;
  switch (key) {
    case TNavKey::Up:
      sel = std::min(sel - 1, last);
      if (sel < top) top = sel;
      break;
    case TNavKey::Down:
      sel = std::max(sel + 1, s.ViewMin);
      // One row, also when the selection was scrolled out of view below.
      if (sel - top > SecondFromBottom(s.VisibleLines)) ++top;
      break;
    case TNavKey::PageUp:
      sel = std::clamp(sel - v, s.ViewMin, last);
      top = std::max(s.ScrollMin, top - v);
      break;
    case TNavKey::PageDown:
      sel = std::clamp(sel + v, s.ViewMin, last);
      if (sel - top > SecondFromBottom(s.VisibleLines)) top = std::min(top + v, topLimit);
      break;
    case TNavKey::Home:
      sel = s.ViewMin;
      top = s.ScrollMin;
      break;
    case TNavKey::End:
      sel = last;
      // With 20 lines and a last message at 1099 the top is 1081, the same value as topLimit.
      top = std::max(s.ScrollMin, last - SecondFromBottom(s.VisibleLines));
      break;
  }
  r.Moved = true;
  r.SelIndex = sel;
  r.Top = std::max(s.ScrollMin, top);
  return r;
}

int64_t TopForFoundUp(int64_t pos, const TNavState& s) {
  return pos < s.Top ? std::max(s.ScrollMin, pos) : s.Top;
}

// With 20 lines and top 100, a match at 130 gives top 112, while one at 118 or less leaves the
// view alone.
int64_t TopForFoundDown(int64_t pos, const TNavState& s) {
  const int64_t row = SecondFromBottom(s.VisibleLines);
  return pos - s.Top > row ? pos - row : s.Top;
}

std::string PeriodText(double periodSeconds) {
  // The negated test also turns NaN into empty text.
  if (!(periodSeconds > 0)) return {};
  std::string text = FormatFixed(periodSeconds, 3, 1);
  if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
  return text;
}

std::string JoinCopyLines(const TRawStrings& lines) {
  std::string text;
  for (const TRawStringItem& line : lines) {
    text += line.Text;
    text += "\r\n";
  }
  return text;
}

// ---- new-message queue -----------------------------------------------------------------------------------

bool TNewMessageQueue::Add(const IRawMessagePtr& msg, int64_t index) {
  std::lock_guard lock(DataLock);
  if (FFollowMessage && msg && msg->IsSameTypeFromSameSender(*FFollowMessage)) {
    NewFollowMessage = msg;
    NewFollowIndex = index;
  }
  NewItems.push_back(index);
  // The item is queued either way; the event already outstanding covers it.
  if (EventOutstanding) return false;
  EventOutstanding = true;
  ++FPostedEvents;
  return true;
}

// Must run before the items are taken: a message added during the reading then posts a new event
// instead of waiting unannounced.
void TNewMessageQueue::EventHandled() {
  std::lock_guard lock(DataLock);
  EventOutstanding = false;
}

void TNewMessageQueue::SetFollowMessage(IRawMessagePtr msg) {
  std::lock_guard lock(DataLock);
  FFollowMessage = std::move(msg);
  if (!FFollowMessage) {
    NewFollowMessage.reset();
    NewFollowIndex = 0;
  }
}

IRawMessagePtr TNewMessageQueue::FollowMessage() const {
  std::lock_guard lock(DataLock);
  return FFollowMessage;
}

bool TNewMessageQueue::Following() const {
  std::lock_guard lock(DataLock);
  return FFollowMessage != nullptr;
}

void TNewMessageQueue::TakeFollow(int64_t& index, IRawMessagePtr& msg) {
  std::lock_guard lock(DataLock);
  index = NewFollowIndex;
  msg = NewFollowMessage;
  // Resetting the index makes one arrival move the view once only.
  NewFollowIndex = 0;
}

// Advances a cursor instead of erasing from the front. Storage is released for reuse only by the
// call that finds nothing left, so callers should take items until it returns false; index is then
// untouched.
bool TNewMessageQueue::TakeItem(int64_t& index) {
  std::lock_guard lock(DataLock);
  if (FirstItem >= NewItems.size()) {
    NewItems.clear();
    FirstItem = 0;
    return false;
  }
  index = NewItems[FirstItem++];
  return true;
}

void TNewMessageQueue::ClearItems() {
  std::lock_guard lock(DataLock);
  NewItems.clear();
  FirstItem = 0;
}

size_t TNewMessageQueue::PendingItems() const {
  std::lock_guard lock(DataLock);
  return NewItems.size() - FirstItem;
}

uint64_t TNewMessageQueue::PostedEvents() const {
  std::lock_guard lock(DataLock);
  return FPostedEvents;
}

}  // namespace tidewell
