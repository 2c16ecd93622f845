/*
 * Stores characters and their source indices in parallel arrays that grow with some slack. A
 * TCharCollection is filled first and then appended to a TTokenObj by AddString, which bridges
 * their layouts: the collection keeps characters from 0 but indices from 1, while the token keeps
 * both from 1. The token builds its string only when S() is called after a change.
 */
#include "htmlview/text/token_obj.h"

namespace tidewell::htmlview {

TCharCollection::TCharCollection() {
  Grow(300);
}

void TCharCollection::Grow(int capacity) {
  FChars.resize(static_cast<size_t>(capacity));
  // One element longer than FChars, because slot 0 is unused.
  FIndices.resize(static_cast<size_t>(capacity) + 1);
}

void TCharCollection::Add(char16_t c, int index) {
  ++FCurrentIndex;
  // The count is already raised here, so the 300th character grows the storage to 350.
  if (FCurrentIndex >= Capacity()) Grow(Capacity() + 50);
  FChars[static_cast<size_t>(FCurrentIndex - 1)] = c;
  FIndices[static_cast<size_t>(FCurrentIndex)] = index;
}

void TCharCollection::Add(std::u16string_view s, int index) {
  const int n = static_cast<int>(s.size());
  if (FCurrentIndex + n >= Capacity()) Grow(FCurrentIndex + n + 50);
  for (int k = 0; k < n; ++k) {
    FChars[static_cast<size_t>(FCurrentIndex + k)] = s[static_cast<size_t>(k)];
    FIndices[static_cast<size_t>(FCurrentIndex + k + 1)] = index;
  }
  FCurrentIndex += n;
}

// The storage is kept for the next run, so that reading text allocates only for a run longer than any before.
void TCharCollection::Clear() {
  FCurrentIndex = 0;
}

TTokenObj::TTokenObj() {
  SetCapacity(300);
}

void TTokenObj::SetCapacity(int value) {
  C.resize(static_cast<size_t>(value) + 1);
  I.resize(static_cast<size_t>(value) + 1);
  if (FCount > value) {
    FCount = value;
    // A stale string needs no cut, since S() rebuilds it from FCount.
    if (StringOK) St.resize(static_cast<size_t>(value));
  }
}

void TTokenObj::AddUnicodeChar(char16_t ch, int ind) {
  if (FCount >= Capacity()) SetCapacity(Capacity() + 50);
  ++FCount;
  C[static_cast<size_t>(FCount)] = ch;
  I[static_cast<size_t>(FCount)] = ind;
  StringOK = false;
}

void TTokenObj::AddString(const TCharCollection& s) {
  const int n = s.Size();
  if (FCount + n >= Capacity()) SetCapacity(FCount + n + 50);
  for (int k = 0; k < n; ++k) {
    C[static_cast<size_t>(FCount + k + 1)] = s.Chars()[k];
    I[static_cast<size_t>(FCount + k + 1)] = s.Indices()[k + 1];
  }
  FCount += n;
  StringOK = false;
}

void TTokenObj::Clear() {
  FCount = 0;
  St.clear();
  // The emptied string already matches a count of zero.
  StringOK = true;
}

const std::u16string& TTokenObj::S() const {
  if (!StringOK) {
    St.assign(C.begin() + 1, C.begin() + 1 + FCount);
    StringOK = true;
  }
  return St;
}

}  // namespace tidewell::htmlview
