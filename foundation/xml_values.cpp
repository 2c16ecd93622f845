/*
 * Reads and writes single attributes of pugixml elements as text, integer, float or boolean.
 * Readers look the attribute up through one helper that answers a null attribute for whatever
 * cannot match, and turn that into the caller's default. Writers convert their value to text and
 * meet in one function that checks node and name before it touches the document. The child
 * variants first find the named child element, then use the same paths.
 */
#include "foundation/xml_values.h"

#include "foundation/number_text.h"

namespace tidewell {

namespace {

// Takes an unsigned char because a plain char may be negative for the bytes of a UTF-8 character,
// which must compare as 0x80 or more.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// pugixml wants zero-terminated names; a name with a zero byte inside is not an XML name anyway.
pugi::xml_attribute FindAttr(TXMLNode node, std::string_view name) {
  if (!node || node.type() != pugi::node_element || name.find('\0') != std::string_view::npos) return {};
  return node.attribute(std::string(name).c_str());
}

// The first child element of that name: a processing instruction or declaration of the same name is no element.
TXMLNode FindChild(TXMLNode node, std::string_view childName) {
  if (!node || childName.find('\0') != std::string_view::npos) return {};
  for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && childName == child.name()) return child;
  return {};
}


}  // namespace

bool IsValidXMLName(std::string_view name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string GetXMLAttr(TXMLNode node, std::string_view name, std::string_view def) {
  const pugi::xml_attribute a = FindAttr(node, name);
  // An attribute that is present but empty gives the empty text, not the default.
  return a ? std::string(a.value()) : std::string(def);
}

int GetXMLAttrInt(TXMLNode node, std::string_view name, int def) {
  // The default travels as text and is parsed back, so an absent attribute and a malformed one
  // both end as def.
  return StrToDecimalIntDef(GetXMLAttr(node, name, FormatInt(def)), def);
}

double GetXMLAttrFloat(TXMLNode node, std::string_view name, double def) {
  const pugi::xml_attribute a = FindAttr(node, name);
  // Unlike the integer reader, this returns def directly, so it is not rounded by a trip through
  // text.
  return a ? StrToFloatDef(a.value(), def) : def;
}

bool GetXMLAttrBool(TXMLNode node, std::string_view name, bool def) {
  return GetXMLAttr(node, name, def ? "1" : "0") == "1";
}

void DeleteXMLAttr(TXMLNode node, std::string_view name) {
  if (const pugi::xml_attribute a = FindAttr(node, name)) node.remove_attribute(a);
}

void SetXMLAttr(std::string_view value, TXMLNode node, std::string_view name) {
  if (!node || node.type() != pugi::node_element || !IsValidXMLName(name)) return;
  const std::string n(name);
  pugi::xml_attribute a = node.attribute(n.c_str());
  // An existing attribute keeps its place and only its value changes; a new one goes last.
  if (!a) a = node.append_attribute(n.c_str());
  if (a) a.set_value(std::string(value).c_str());
}

void SetXMLAttrInt(int value, TXMLNode node, std::string_view name) {
  SetXMLAttr(FormatInt(value), node, name);
}

void SetXMLAttrFloat(double value, TXMLNode node, std::string_view name) {
  SetXMLAttr(FormatGeneral(value), node, name);
}

void SetXMLAttrBool(bool value, TXMLNode node, std::string_view name) {
  SetXMLAttr(value ? "1" : "0", node, name);
}

void SetXMLChildAttr(std::string_view value, TXMLNode node, std::string_view childName, std::string_view name) {
  // Both names are checked before a child is appended; otherwise a bad attribute name would leave
  // an empty new element behind.
  if (!node || !IsValidXMLName(childName) || !IsValidXMLName(name)) return;
  if (node.type() != pugi::node_element && node.type() != pugi::node_document) return;
  TXMLNode child = FindChild(node, childName);
  if (!child) child = node.append_child(std::string(childName).c_str());
  // If the append failed, child is null and SetXMLAttr writes nothing.
  SetXMLAttr(value, child, name);
}

void SetXMLChildAttrInt(int value, TXMLNode node, std::string_view childName, std::string_view name) {
  SetXMLChildAttr(FormatInt(value), node, childName, name);
}

std::string GetXMLChildAttr(TXMLNode node, std::string_view childName, std::string_view name, std::string_view def) {
  return GetXMLAttr(FindChild(node, childName), name, def);
}

int GetXMLChildAttrInt(TXMLNode node, std::string_view childName, std::string_view name, int def) {
  return StrToDecimalIntDef(GetXMLChildAttr(node, childName, name, FormatInt(def)), def);
}

}  // namespace tidewell
