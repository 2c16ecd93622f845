#pragma once

// Value cells whose value is picked from named choices: a drop-down list, a row of radio buttons, and a set of
// check boxes whose value is a bit set. All three build their items from the text Choices: items separated by
// ";" (blanks belong to the items), each a plain text or "<integer>=<text>". A running value numbers the plain
// items: 0 for the first item, then the previous item's value plus 1 ("A;5=B;C" gives 0, 5, 6).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/simulator_value_frame.h"

namespace tidewell {

struct TChoiceItem {
  int64_t Value = 0;
  std::string Text;
};

// One item: Text is the whole item unless it starts with an integer and "=" (an "=" that is the first
// character or follows a backslash does not count); then Value is that integer and Text the part after "=".
// Otherwise Value keeps what it had.
void ParseChoiceItem(std::string_view Item, int64_t& Value, std::string& Text);
// Every item of a choices text with its value, in order. An empty text has no items.
std::vector<TChoiceItem> ParseChoices(std::string_view Choices);

// What the three kinds share: the choices text and the items built from it.
class TFrameSimulatorChoiceValue : public TFrameSimulatorValue {
 public:
  const std::string& Choices() const { return FChoices; }
  // Nothing for the same text; otherwise stores it and, unless loading, rebuilds the items and shows the value.
  void SetChoices(const std::string& Value);
  const std::vector<TChoiceItem>& Items() const { return FItems; }
  // Builds the items again from the text (the view's RefreshView calls it first).
  void RebuildChoices();

 protected:
  virtual void BuildItems();
  std::vector<TChoiceItem> FItems;

 private:
  std::string FChoices;
};

// A drop-down list; the range runs from the smallest to the largest choice value.
class TFrameSimulatorDropDownValue : public TFrameSimulatorChoiceValue {
 public:
  TFrameSimulatorDropDownValue();
  // The list index shown for the value: the first item with the value rounded to an integer; -1 when no item
  // has it, or for a value that is not a number or too large to round.
  int IndexForValue(double Value) const;
  // The value of a selected index: the dictionary key that maps to it. False for an index no key maps to (the
  // second of two items with the same value).
  bool ValueForIndex(int Index, double& Value) const;

 protected:
  void BuildItems() override;

 private:
  std::map<int64_t, int> FChoicesDictionary;
};

// A row of radio buttons, one per item; the range runs from the smallest to the largest choice value.
class TFrameSimulatorRadioButtonValue : public TFrameSimulatorChoiceValue {
 public:
  TFrameSimulatorRadioButtonValue();
  // The item checked for the value: value rounded to an integer equals the item's value.
  static bool IsItemChecked(const TChoiceItem& Item, double Value);

 protected:
  void BuildItems() override;
};

// A set of check boxes; box n stands for bit n of the value (64 bits wide). Items with values from 0 to 59 get
// a box; an item with 60 or more gets none and the running value does not advance past it; a negative value
// gets none either (it names no bit). The range's Max becomes the sum of the boxes' bits.
class TFrameSimulatorMultiCheckBoxValue : public TFrameSimulatorChoiceValue {
 public:
  TFrameSimulatorMultiCheckBoxValue();
  // The bits of the value: the value rounded to an integer when above 0, else 0.
  static uint64_t BitsOfValue(double Value);
  // The value of a set of checked items' values.
  static double ValueOfBits(const std::vector<int64_t>& CheckedValues);

 protected:
  void BuildItems() override;
};

}  // namespace tidewell
