/*
 * Keeps an ordered list of shared find rules, tests them as alternatives, and turns them into XML
 * text and back. On saving, each rule writes its own element; on loading, each child element is
 * offered to the registered creators, which decide the class of the rule. GetFilters and
 * SetFilters wrap these two paths in a whole document, and a single rule can also be built from
 * JSON.
 */
#include "messages/message_filters.h"

#include "foundation/hex_text.h"
#include "foundation/json_values.h"
#include "foundation/xml_values.h"
#include "messages/message_registry.h"

#include <algorithm>
#include <sstream>

namespace tidewell {

void TMessageFilters::Enum(const TMessageFilterEnumCB& CB) const {
  for (const auto& f : FFilters)
    if (f) CB(*f);
}

bool TMessageFilters::Test(const TMessageFilterTestCB& CB, bool ForNil) const {
  // ForNil survives only when no enabled rule is met: two disabled rules give ForNil, one enabled
  // rule that fails gives false.
  bool result = ForNil;
  for (const auto& f : FFilters) {
    if (!f || !f->GetEnabled()) continue;
    if (CB(*f)) return true;
    result = false;
  }
  return result;
}

void TMessageFilters::LimitToCount(int32_t FilterCount) {
  // Handled before the cast, since -1 as size_t would be huge and leave the set uncut.
  if (FilterCount <= 0) {
    FFilters.clear();
  } else if (static_cast<size_t>(FilterCount) < FFilters.size()) {
    FFilters.resize(static_cast<size_t>(FilterCount));
  }
}

void TMessageFilters::GetXml(TXMLNode RootNode) const {
  if (!RootNode) return;
  for (const auto& f : FFilters)
    if (f) f->GetXml(RootNode.append_child("Filter"));
}

void TMessageFilters::LoadFilters(TXMLNode RootNode, bool AddDisabled) {
  if (!RootNode) return;
  for (TXMLNode child : RootNode.children()) {
    if (child.type() != pugi::node_element) continue;
    for (const auto& creator : MessageFilterCreators()) {
      std::shared_ptr<TRawMessageFind> rule = creator(child);
      if (!rule) continue;
      // The first creator whose rule is kept ends the search, so a child adds at most one rule.
      if (rule->GetEnabled() || AddDisabled) {
        FFilters.push_back(std::move(rule));
        break;
      }
    }
  }
}

std::string TMessageFilters::GetFilters() const {
  pugi::xml_document doc;
  TXMLNode root = doc.append_child("MessageFilters");
  GetXml(root);
  std::ostringstream out;
  root.print(out, "", pugi::format_raw);
  return out.str();
}

void TMessageFilters::SetFilters(const std::string& val) {
  FFilters.clear();
  if (std::all_of(val.begin(), val.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; })) return;
  pugi::xml_document doc;
  if (!doc.load_string(val.c_str())) return;
  // The root element's name is not checked; only its children matter.
  LoadFilters(doc.document_element(), true);
}

std::string GetFilterNodeType(TXMLNode Node) {
  return GetXMLAttr(Node, "Type", "");
}

std::string GetFilterJSONType(const TJSONValue& Json) {
  return GetJSONStr(&Json, "Type", "");
}

IRawMessageFindPtr CreateFilterFromJSON(const TJSONValue& Json, bool AddDisabled) {
  for (const auto& creator : MessageFilterJSONCreators()) {
    std::shared_ptr<TRawMessageFind> rule = creator(Json);
    if (rule && (rule->GetEnabled() || AddDisabled)) return rule;
  }
  return nullptr;
}

}  // namespace tidewell
