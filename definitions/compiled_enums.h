#pragma once

// Building blocks of the compiled-in enumeration tables, and the lookup of those tables by the names the
// rest of the program (the compiled-in PGN table above all) uses for them.
//
// The compiled-in tables are created without a name, so they stay out of N2kEnumDescriptionsByName, which
// holds only the tables the user definitions file adds; they are found here instead.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/n2k_enum_descriptions.h"

namespace tidewell {

// One row of a compiled-in table: a value, or a closed range of values that share one text.
struct TEnumRow {
  uint32_t First;
  uint32_t Last;
  const char* Text;

  constexpr TEnumRow(uint32_t value, const char* text) : First(value), Last(value), Text(text) {}
  constexpr TEnumRow(uint32_t first, uint32_t last, const char* text) : First(first), Last(last), Text(text) {}
};

// One compiled-in table: its name, the process-wide variable that holds it, its rows, and for a table of a
// derived type the function that creates it empty.
struct TEnumListSource {
  std::string_view Name;
  TN2kEnumDescriptions** Variable;
  std::span<const TEnumRow> Rows;
  TN2kEnumDescriptions* (*Create)() = nullptr;
};

// Adds the rows to the table, ranges through AddRange.
void AddEnumRows(TN2kEnumDescriptions& table, std::span<const TEnumRow> rows);

// Creates one unnamed table for the source, fills it, stores it in the source's variable and enters it
// under the source's name in the compiled-in lookup. The table lives to the end of the process.
TN2kEnumDescriptions* BuildEnumList(const TEnumListSource& source);

// Enters a compiled-in table under its name; a name entered twice keeps its first table.
void RegisterCompiledEnumDescriptions(std::string_view name, TN2kEnumDescriptions* table);

// The compiled-in table of that name (case-sensitive), or nullptr when there is none or it is not built yet.
// Written only while the program starts, read without a lock afterwards.
TN2kEnumDescriptions* FindCompiledEnumDescriptions(std::string_view name);

// The names of the compiled-in tables built so far, in building order.
std::vector<std::string> CompiledEnumDescriptionNames();

}  // namespace tidewell
