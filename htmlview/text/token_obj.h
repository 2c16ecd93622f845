#pragma once

// Two small text containers that carry text from the parser to the document: TCharCollection gathers the
// characters of one run with the source position of each, TTokenObj is the parser's current text token.
// Both keep their storage between runs (Clear keeps the capacity of the token), so reading text allocates
// only when a run is longer than any before it.

#include <string>
#include <vector>

namespace tidewell::htmlview {

class TCharCollection {
 public:
  TCharCollection();
  void Add(char16_t c, int index);
  // Every character of the string gets the same index.
  void Add(std::u16string_view s, int index);
  void Clear();
  std::u16string AsString() const { return FChars.substr(0, static_cast<size_t>(FCurrentIndex)); }
  int Size() const { return FCurrentIndex; }
  int Capacity() const { return static_cast<int>(FChars.size()); }
  const char16_t* Chars() const { return FChars.data(); }
  const int* Indices() const { return FIndices.data(); }

 private:
  void Grow(int capacity);
  std::u16string FChars;
  std::vector<int> FIndices;
  int FCurrentIndex = 0;
};

class TTokenObj {
 public:
  TTokenObj();
  void AddUnicodeChar(char16_t ch, int ind);
  void AddString(const TCharCollection& s);
  void Clear();
  // The text (cached until the next change).
  const std::u16string& S() const;
  int Count() const { return FCount; }
  int Capacity() const { return static_cast<int>(C.size()) - 1; }
  void SetCapacity(int value);
  // 1-based, as the document code expects.
  char16_t Char(int i) const { return C[static_cast<size_t>(i)]; }
  int Index(int i) const { return I[static_cast<size_t>(i)]; }

 private:
  mutable std::u16string St;
  mutable bool StringOK = true;
  int FCount = 0;
  std::vector<char16_t> C;  // used from index 1
  std::vector<int> I;       // used from index 1
};

}  // namespace tidewell::htmlview
