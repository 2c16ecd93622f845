/*
 * Turns a semicolon-separated choice text into numbered items and maps them to and from a frame's
 * numeric value. SetChoices stores the text and, unless the frame is loading, has RebuildChoices
 * call BuildItems and then announce the change. The drop-down and radio button frames treat an
 * item's value as the frame value itself and take their range from the items. The multi check box
 * frame treats it as a bit number, so its frame value is the sum of the checked bits.
 */
#include "simulator/simulator_choice_value_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/number_text.h"

namespace tidewell {

// Value keeps what the caller put in unless a number precedes the first '='. "3=Low" gives 3 and
// "Low", while "x=Low", "=Low" and "a\=b" remain whole as text.
void ParseChoiceItem(std::string_view Item, int64_t& Value, std::string& Text) {
  Text = std::string(Item);
  const size_t eq = Item.find('=');
  if (eq == std::string_view::npos || eq == 0 || Item[eq - 1] == '\\') return;
  int number;
  if (!TryStrToInt(Item.substr(0, eq), number)) return;
  Value = number;
  Text = std::string(Item.substr(eq + 1));
}

// Items without a number continue from the one before: "Off;5=On;Auto" gives 0, 5 and 6. A
// trailing semicolon adds an item with empty text.
std::vector<TChoiceItem> ParseChoices(std::string_view Choices) {
  std::vector<TChoiceItem> items;
  if (Choices.empty()) return items;
  int64_t running = 0;
  size_t start = 0;
  while (true) {
    const size_t end = Choices.find(';', start);
    const std::string_view item = Choices.substr(start, end == std::string_view::npos ? end : end - start);
    TChoiceItem c;
    c.Value = running;
    ParseChoiceItem(item, c.Value, c.Text);
    items.push_back(c);
    running = c.Value + 1;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return items;
}

void TFrameSimulatorChoiceValue::SetChoices(const std::string& Value) {
  if (Value == FChoices) return;
  FChoices = Value;
  if (IsLoading()) return;
  RebuildChoices();
  UpdateViewValue(tvvuImmediate);
}

void TFrameSimulatorChoiceValue::RebuildChoices() {
  // Built first, so that whoever is notified finds the new items.
  BuildItems();
  NotifyChoicesChanged();
}

void TFrameSimulatorChoiceValue::BuildItems() {
  FItems = ParseChoices(FChoices);
}

namespace {

// The range of the choice values; left as it was without choices.
void RangeFromItems(TFrameSimulatorValue& frame, const std::vector<TChoiceItem>& items) {
  if (items.empty()) return;
  // Explicit numbers may come in any order, so both ends are searched: "5=A;2=B" gives the range 2
  // to 5.
  auto [mn, mx] = std::minmax_element(items.begin(), items.end(),
                                      [](const TChoiceItem& a, const TChoiceItem& b) { return a.Value < b.Value; });
  frame.SetRange(static_cast<double>(mn->Value), static_cast<double>(mx->Value));
}

// The value rounded to an integer; false when it is not a number or too large to round.
bool RoundedChoice(double value, int64_t& rounded) {
  // The limit lies just below 2^63, which keeps the rounded result within int64_t; it also rejects
  // infinities.
  if (std::isnan(value) || std::fabs(value) >= 9.2e18) return false;
  rounded = RoundToInt64(value);
  return true;
}

}  // namespace

TFrameSimulatorDropDownValue::TFrameSimulatorDropDownValue() {
  ViewProperties().SetValuePositionType(tvpFree);
  ViewProperties().SetVisible(false);
}

void TFrameSimulatorDropDownValue::BuildItems() {
  TFrameSimulatorChoiceValue::BuildItems();
  FChoicesDictionary.clear();
  // emplace keeps the first entry of a repeated value: with "1=A;1=B", value 1 selects index 0.
  // The clear above is needed for the same reason, or old indexes would survive.
  for (size_t i = 0; i < FItems.size(); ++i) FChoicesDictionary.emplace(FItems[i].Value, static_cast<int>(i));
  RangeFromItems(*this, FItems);
}

int TFrameSimulatorDropDownValue::IndexForValue(double Value) const {
  int64_t rounded;
  if (!RoundedChoice(Value, rounded)) return -1;
  auto it = FChoicesDictionary.find(rounded);
  return it == FChoicesDictionary.end() ? -1 : it->second;
}

// Searches the dictionary backwards from index to value. It returns false and leaves Value alone
// for a negative index, one past the end, or a later duplicate that got no entry.
bool TFrameSimulatorDropDownValue::ValueForIndex(int Index, double& Value) const {
  if (Index < 0) return false;
  for (const auto& [key, index] : FChoicesDictionary)
    if (index == Index) {
      Value = static_cast<double>(key);
      return true;
    }
  return false;
}

TFrameSimulatorRadioButtonValue::TFrameSimulatorRadioButtonValue() {
  ViewProperties().SetValuePositionType(tvpFree);
  ViewProperties().SetVisible(false);
}

void TFrameSimulatorRadioButtonValue::BuildItems() {
  TFrameSimulatorChoiceValue::BuildItems();
  RangeFromItems(*this, FItems);
}

// The value is rounded first, so 2.4 checks the item with value 2; NaN checks none.
bool TFrameSimulatorRadioButtonValue::IsItemChecked(const TChoiceItem& Item, double Value) {
  int64_t rounded;
  return RoundedChoice(Value, rounded) && rounded == Item.Value;
}

TFrameSimulatorMultiCheckBoxValue::TFrameSimulatorMultiCheckBoxValue() {
  ViewProperties().SetValuePositionType(tvpFree);
  ViewProperties().SetVisible(false);
}

void TFrameSimulatorMultiCheckBoxValue::BuildItems() {
  FItems.clear();
  const std::string& text = Choices();
  if (text.empty()) return;
  uint64_t bits = 0;
  int64_t running = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(';', start);
    const std::string_view item =
        std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    TChoiceItem c;
    c.Value = running;
    ParseChoiceItem(item, c.Value, c.Text);
    // Bit numbers 0 to 59 are accepted. An item of 60 or more is dropped without moving the count:
    // in "A;70=B;C", C gets bit 1. A negative one is dropped too, but the count goes on from it.
    if (c.Value < 60) {
      if (c.Value >= 0) {
        FItems.push_back(c);
        bits |= uint64_t{1} << c.Value;
      }
      running = c.Value + 1;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The maximum is the value with every item checked: "A;3=B" uses bits 0 and 3, giving 1 + 8 = 9.
  if (bits > 0) SetRangeMax(static_cast<double>(bits));
}

uint64_t TFrameSimulatorMultiCheckBoxValue::BitsOfValue(double Value) {
  // Written as a negation so that NaN also gives no bits.
  if (!(Value > 0)) return 0;
  // As a double this literal is 2^64; stopping here keeps the cast below within range.
  if (Value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(RoundHalfEven(Value));
}

double TFrameSimulatorMultiCheckBoxValue::ValueOfBits(const std::vector<int64_t>& CheckedValues) {
  uint64_t bits = 0;
  for (int64_t v : CheckedValues)
    if (v >= 0 && v < 64) bits |= uint64_t{1} << v;
  return static_cast<double>(bits);
}

}  // namespace tidewell
