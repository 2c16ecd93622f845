#pragma once

// An ordered set of find rules, used as accept or dismiss filters by the message stores and edited by the
// filter windows; stored as XML text.

#include "foundation/json_values.h"
#include "foundation/xml_values.h"
#include "messages/message_find.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tidewell {

using TMessageFilterTestCB = std::function<bool(const IRawMessageFind& Filter)>;
using TMessageFilterEnumCB = std::function<void(const IRawMessageFind& Filter)>;

class TMessageFilters {
 public:
  void Add(IRawMessageFindPtr Filter) { FFilters.push_back(std::move(Filter)); }
  void Clear() { FFilters.clear(); }
  // Rules in the set, disabled ones included.
  int32_t Count() const { return static_cast<int32_t>(FFilters.size()); }
  // Calls CB for every rule in order, disabled ones included.
  void Enum(const TMessageFilterEnumCB& CB) const;
  // ForNil when the set has no enabled rule; otherwise whether some enabled rule satisfies CB.
  bool Test(const TMessageFilterTestCB& CB, bool ForNil) const;
  // Keeps the first FilterCount rules; 0 or less empties the set.
  void LimitToCount(int32_t FilterCount);
  // Adds one "Filter" child per rule to RootNode.
  void GetXml(TXMLNode RootNode) const;
  // Appends the rules that the registered creators make of RootNode's children; disabled ones only when
  // AddDisabled is true. Children no creator accepts are skipped.
  void LoadFilters(TXMLNode RootNode, bool AddDisabled);
  // The set as the markup of a "MessageFilters" element (no declaration, no indentation).
  std::string GetFilters() const;
  // Replaces the set by the rules of such a text, disabled ones included; text that does not parse gives an
  // empty set.
  void SetFilters(const std::string& val);

 private:
  std::vector<IRawMessageFindPtr> FFilters;
};

// The "Type" attribute or member of a stored rule; empty when missing.
std::string GetFilterNodeType(TXMLNode Node);
std::string GetFilterJSONType(const TJSONValue& Json);

// The first enabled rule that a registered JSON creator makes of Json (any rule when AddDisabled is true);
// null when none.
IRawMessageFindPtr CreateFilterFromJSON(const TJSONValue& Json, bool AddDisabled);

}  // namespace tidewell
