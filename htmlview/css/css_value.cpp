#include "htmlview/css/css_value.h"

#include <array>

namespace tidewell::htmlview {

const TPropValue& ThtVMarginArray::EmptyValue() {
  static const TPropValue empty;
  return empty;
}

void ThtVMarginArray::Set(int i, TPropValue v) {
  const uint64_t bit = uint64_t{1} << i;
  const uint64_t given = VarIsEmpty(v) ? (FGiven & ~bit) : (FGiven | bit);
  const int count = std::popcount(given);
  std::shared_ptr<TPropValue[]> values;
  if (count > 0) {
    // Always a new block: another array may share the old one.
    values = std::make_shared<TPropValue[]>(static_cast<size_t>(count));
    int to = 0;
    for (uint64_t rest = given; rest; rest &= rest - 1) {
      const int index = std::countr_zero(rest);
      values[static_cast<size_t>(to++)] = index == i ? std::move(v) : (*this)[index];
    }
  }
  FGiven = given;
  FValues = std::move(values);
}

void ThtVMarginArray::AssignAll(TPropValue (&values)[kMarginLast + 1]) {
  uint64_t given = 0;
  for (int i = kMarginFirst; i <= kMarginLast; ++i)
    if (!VarIsEmpty(values[i])) given |= uint64_t{1} << i;
  // The arrays of a table's cells mostly repeat the one before, and a page's headings, paragraphs and list
  // items take turns: the last few arrays made on this thread are looked through for equal values.
  thread_local std::array<ThtVMarginArray, 8> recent;
  thread_local size_t nextRecent = 0;
  for (const ThtVMarginArray& r : recent) {
    if (r.FGiven != given || !r.FValues) continue;
    bool same = true;
    int at = 0;
    for (uint64_t rest = given; rest && same; rest &= rest - 1)
      same = values[std::countr_zero(rest)] == r.FValues[static_cast<size_t>(at++)];
    if (same) {
      FGiven = given;
      FValues = r.FValues;
      return;
    }
  }
  std::shared_ptr<TPropValue[]> block;
  if (given) {
    block = std::make_shared<TPropValue[]>(static_cast<size_t>(std::popcount(given)));
    int to = 0;
    for (uint64_t rest = given; rest; rest &= rest - 1)
      block[static_cast<size_t>(to++)] = std::move(values[std::countr_zero(rest)]);
  }
  FGiven = given;
  FValues = std::move(block);
  if (FValues) {
    recent[nextRecent] = *this;
    nextRecent = (nextRecent + 1) % recent.size();
  }
}

bool operator==(const ThtVMarginArray& a, const ThtVMarginArray& b) {
  if (a.FGiven != b.FGiven) return false;
  const int count = a.GivenCount();
  for (int k = 0; k < count; ++k)
    if (!(a.FValues[static_cast<size_t>(k)] == b.FValues[static_cast<size_t>(k)])) return false;
  return true;
}

}  // namespace tidewell::htmlview
