#pragma once

// Look-ups in the code-page registry and the charset-alias table. Both are built by InitCodePageRegistry
// (part of the viewer's init function) and released by FinalizeCodePageRegistry; before and after that the
// look-ups find nothing.

#include <memory>
#include <string_view>
#include <vector>

#include "htmlview/input/buff_converter.h"
#include "htmlview/input/code_page_registry_data.h"

namespace tidewell::htmlview {

// The registry's rows, owned: a row leaves with the list. Find looks a code page up in a sorted list (a list
// that is not sorted is searched row by row); adding a row leaves the list unsorted until Sort.
class TBuffConvInfoList {
 public:
  void Add(const TBuffConvInfo& row);
  // Orders the rows by code page (rows of one code page keep their order).
  void Sort();
  // The index of the row of a code page, or -1.
  int Find(int codePage) const;
  const TBuffConvInfo& GetItem(int index) const { return *FRows[static_cast<size_t>(index)]; }
  const TBuffConvInfo& Items(int index) const { return GetItem(index); }
  int Count() const { return static_cast<int>(FRows.size()); }
  bool Sorted() const { return FSorted; }

 private:
  std::vector<std::unique_ptr<TBuffConvInfo>> FRows;
  bool FSorted = false;
};

// The charset aliases, each with its row, owned; names compare without regard to letter case. Sort orders
// them once they are all added (a later Add is not placed in order).
class TBuffCodePageNameList {
 public:
  // Adds the row under its name.
  void Add(const TBuffCodePageName& row);
  void Sort();
  // The index of a name: an exact match ignoring letter case; else the last row (in the list's order) whose
  // whole name occurs inside the lower-cased name; else -1.
  int IndexOf(std::string_view name) const;
  const TBuffCodePageName& GetItem(int index) const { return *FRows[static_cast<size_t>(index)]; }
  const TBuffCodePageName& Items(int index) const { return GetItem(index); }
  int Count() const { return static_cast<int>(FRows.size()); }

 private:
  std::vector<std::unique_ptr<TBuffCodePageName>> FRows;
  bool FSorted = false;
};

void InitCodePageRegistry();
void FinalizeCodePageRegistry();
bool CodePageRegistryReady();

// The registry row of a code page, or nullptr.
const TBuffConvInfo* FindBuffConvInfo(int codePage);
// The converter class of a code page: its row's, else that of the -1 ("Unknown") row. Null when the
// registry is not built.
TBuffConverterClass ConverterClassOf(int codePage);
TBuffConverterClass ConverterClassOf(TConverterKind kind);

// The alias row of a charset name: an exact match ignoring letter case; else the last row (in the table's
// case-insensitive order) whose whole name occurs inside the lower-cased name; else nullptr.
const TBuffCodePageName* FindCodePageName(std::string_view name);
const TBuffCodePageName* FindCodePageName(std::u16string_view name);
// -1 when the name is unknown.
int CharSetToCodePage(std::string_view name);
int CharSetToCodePage(std::u16string_view name);
// The font character set of a code page; 1 (DEFAULT_CHARSET) without a row, for -1 or without a registry.
int CodePageToCharSet(int codePage);

}  // namespace tidewell::htmlview
