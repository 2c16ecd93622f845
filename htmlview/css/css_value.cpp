#include "htmlview/css/css_value.h"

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
  // The arrays of a table's cells (and of a page's paragraphs) mostly repeat the one before.
  thread_local ThtVMarginArray last;
  if (given == last.FGiven) {
    bool same = true;
    int at = 0;
    for (uint64_t rest = given; rest && same; rest &= rest - 1)
      same = values[std::countr_zero(rest)] == last.FValues[static_cast<size_t>(at++)];
    if (same) {
      FGiven = given;
      FValues = last.FValues;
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
  last = *this;
}

bool operator==(const ThtVMarginArray& a, const ThtVMarginArray& b) {
  if (a.FGiven != b.FGiven) return false;
  const int count = a.GivenCount();
  for (int k = 0; k < count; ++k)
    if (!(a.FValues[static_cast<size_t>(k)] == b.FValues[static_cast<size_t>(k)])) return false;
  return true;
}

}  // namespace tidewell::htmlview
