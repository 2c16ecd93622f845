/*
 * Fills text tables from rows and keeps a process-wide index of them by name. BuildEnumList
 * creates a table, adds its rows, stores it in the caller's variable and registers it, after which
 * FindCompiledEnumDescriptions can return it. The index takes no lock, so registration must be
 * finished before other threads search it.
 */
#include "definitions/compiled_enums.h"

#include <functional>
#include <map>
#include <string>

namespace tidewell {
namespace {

struct TCompiledEnums {
  std::map<std::string, TN2kEnumDescriptions*, std::less<>> ByName;
  std::vector<std::string> Names;
};

TCompiledEnums& Compiled() {
  // Built on first use and never destroyed, like the tables it points to.
  static auto* compiled = new TCompiledEnums();
  return *compiled;
}

}  // namespace

void AddEnumRows(TN2kEnumDescriptions& table, std::span<const TEnumRow> rows) {
  for (const TEnumRow& row : rows) {
    if (row.First == row.Last)
      table.Add(row.First, row.Text);
    else
      table.AddRange(row.First, row.Last, row.Text);
  }
}

TN2kEnumDescriptions* BuildEnumList(const TEnumListSource& source) {
  TN2kEnumDescriptions* table = source.Create != nullptr ? source.Create() : new TN2kEnumDescriptions();
  AddEnumRows(*table, source.Rows);
  *source.Variable = table;
  RegisterCompiledEnumDescriptions(source.Name, table);
  return table;
}

void RegisterCompiledEnumDescriptions(std::string_view name, TN2kEnumDescriptions* table) {
  auto& compiled = Compiled();
  // The first table under a name wins. A repeated name changes neither the map nor Names, so Names
  // stays free of duplicates and in order of registration.
  if (compiled.ByName.try_emplace(std::string(name), table).second) compiled.Names.emplace_back(name);
}

TN2kEnumDescriptions* FindCompiledEnumDescriptions(std::string_view name) {
  const auto& byName = Compiled().ByName;
  auto it = byName.find(name);
  return it != byName.end() ? it->second : nullptr;
}

std::vector<std::string> CompiledEnumDescriptionNames() {
  return Compiled().Names;
}

}  // namespace tidewell
