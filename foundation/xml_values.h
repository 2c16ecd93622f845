#pragma once

// Forgiving accessors for single attribute values of XML elements. A null node is accepted everywhere;
// nothing raises: a missing or malformed value gives the caller's default, and a writer given something
// the document cannot hold (a name that is not an XML name, a node that is not an element) writes nothing.
// Numbers are written and read with '.' whatever the user's locale.

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace tidewell {

// An element of an XML document; a default-constructed node is the null node.
using TXMLNode = pugi::xml_node;

// True for a name XML allows for elements and attributes (letters, '_' or ':' first; then also digits, '-'
// and '.'; bytes of UTF-8 characters count as letters).
bool IsValidXMLName(std::string_view name);

std::string GetXMLAttr(TXMLNode node, std::string_view name, std::string_view def);
// A decimal integer; the default when absent or not one ("12x").
int GetXMLAttrInt(TXMLNode node, std::string_view name, int def);
double GetXMLAttrFloat(TXMLNode node, std::string_view name, double def);
// True exactly when the text is "1" ("true" is false); the default when absent.
bool GetXMLAttrBool(TXMLNode node, std::string_view name, bool def);
void DeleteXMLAttr(TXMLNode node, std::string_view name);

void SetXMLAttr(std::string_view value, TXMLNode node, std::string_view name);
void SetXMLAttrInt(int value, TXMLNode node, std::string_view name);
// The shortest text (up to 15 significant digits) with '.'.
void SetXMLAttrFloat(double value, TXMLNode node, std::string_view name);
void SetXMLAttrBool(bool value, TXMLNode node, std::string_view name);

// The first child element of that name (appended when there is none) gets the attribute.
void SetXMLChildAttr(std::string_view value, TXMLNode node, std::string_view childName, std::string_view name);
void SetXMLChildAttrInt(int value, TXMLNode node, std::string_view childName, std::string_view name);
// The attribute of the first child element of that name; the default when there is no such child.
std::string GetXMLChildAttr(TXMLNode node, std::string_view childName, std::string_view name, std::string_view def);
int GetXMLChildAttrInt(TXMLNode node, std::string_view childName, std::string_view name, int def);

}  // namespace tidewell
