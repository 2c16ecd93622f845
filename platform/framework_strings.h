#pragma once

// The framework classes through which libraries exchange lists of lines: the root of the objects a list can
// carry, the persistent base with its Assign/AssignTo hand-over, and the list of wide (UTF-16) strings with an
// object per line, its text settings and, as a sorted list, its duplicates policy and case sensitivity.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// What a sorted list does with a line equal to one it holds.
enum class TDuplicates : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

// The sorted lists' search by halving: whether an equal item is there, and in `index` its place, or where the
// searched item belongs. With `stopAtMatch` (a list that refuses or ignores duplicates holds at most one) the
// search stops at the equal item it meets; otherwise it goes on to the place before every equal item.
// `compareAt(i)` is negative when item i sorts before the searched one and 0 when they are equal.
template <class CompareAt>
bool SortedListFind(int count, bool stopAtMatch, CompareAt compareAt, int& index) {
  bool found = false;
  int lo = 0;
  int hi = count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = compareAt(mid);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (stopAtMatch) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

// Root of the objects a framework list can carry in its object slots.
class TFrameworkObject {
 public:
  virtual ~TFrameworkObject() = default;
};

// "Cannot assign a <source class> to a <destination class>".
class EAssignError : public std::runtime_error {
 public:
  explicit EAssignError(const std::string& msg) : std::runtime_error(msg) {}
};

// Objects that copy their settings from another object. Assign takes what it knows and hands any other source
// to the source's AssignTo, which takes what it knows of the destination; when neither knows the other the
// copy fails with EAssignError and nothing changes.
class TFrameworkPersistent {
 public:
  virtual ~TFrameworkPersistent() = default;
  virtual void Assign(const TFrameworkPersistent& source);
  virtual void AssignTo(TFrameworkPersistent& dest) const;
  // The class name the assignment error gives.
  virtual std::string ClassName() const;
};

// The error of the wide-string list ("List index out of bounds (%d)", "String list does not allow duplicates").
class EWideStringListError : public std::runtime_error {
 public:
  explicit EWideStringListError(const std::string& msg) : std::runtime_error(msg) {}
};

// The framework's list of wide strings. The objects are references the list does not own. Sorted, a line goes
// to its place in the order of the comparison (UTF-16 units, a-z folded to A-Z unless CaseSensitive) and the
// duplicates policy decides about equal lines; switching Sorted on, or CaseSensitive while sorted, sorts.
class TWideStringList : public TFrameworkObject, public TFrameworkPersistent {
 public:
  char16_t NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char16_t value) { FNameValueSeparator = value; }
  char16_t QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char16_t value) { FQuoteChar = value; }
  char16_t Delimiter() const { return FDelimiter; }
  void SetDelimiter(char16_t value) { FDelimiter = value; }
  const std::u16string& LineBreak() const { return FLineBreak; }
  void SetLineBreak(std::u16string_view value) { FLineBreak = value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::u16string& Strings(int index) const;
  TFrameworkObject* Objects(int index) const;
  // The index of the line: the end of an unsorted list, its sorted place (or the equal line's index under
  // dupIgnore) in a sorted one.
  int Add(std::u16string_view s) { return AddObject(s, nullptr); }
  int AddObject(std::u16string_view s, TFrameworkObject* obj);
  void Clear() { FItems.clear(); }
  // The first equal line by the list's comparison, or -1.
  int IndexOf(std::u16string_view s) const;
  // Negative, zero or positive, as the list orders two lines.
  int CompareStrings(std::u16string_view a, std::u16string_view b) const;

  std::string ClassName() const override { return "TStringList"; }

 private:
  struct Item {
    std::u16string FString;
    TFrameworkObject* FObject = nullptr;
  };
  // Binary search: true when an equal line is found (the first of them under dupAccept).
  bool Find(std::u16string_view s, int& index) const;
  void Sort();

  std::vector<Item> FItems;
  char16_t FNameValueSeparator = u'=';
  char16_t FQuoteChar = u'"';
  char16_t FDelimiter = u',';
  std::u16string FLineBreak = u"\r\n";
  bool FStrictDelimiter = false;
  bool FSorted = false;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
  bool FCaseSensitive = false;
};

}  // namespace tidewell
