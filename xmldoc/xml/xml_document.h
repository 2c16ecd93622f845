#pragma once

// The XML document: owns the document node and its tree, loads it through the parser from a stream, a file
// or a byte string, writes it back through the writer, exposes the XML declaration's pseudo-attributes and
// offers parse callbacks that turn the same parser into an event-driven reader.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "xmldoc/xml/xml_node.h"
#include "xmldoc/xml/xml_node_list.h"

namespace tidewell {

class TXdStream;
class TXdStringList;

// A small set of enumeration members (at most 8).
template <typename E>
class TXdSet {
 public:
  TXdSet() = default;
  TXdSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  bool Contains(E m) const { return (FBits >> static_cast<int>(m)) & 1u; }
  TXdSet& Include(E m) {
    FBits = static_cast<uint8_t>(FBits | (1u << static_cast<int>(m)));
    return *this;
  }
  TXdSet& Exclude(E m) {
    FBits = static_cast<uint8_t>(FBits & ~(1u << static_cast<int>(m)));
    return *this;
  }
  bool Empty() const { return FBits == 0; }
  bool operator==(const TXdSet&) const = default;

 private:
  uint8_t FBits = 0;
};

enum TXdXMLDocOption : uint8_t { doNodeAutoCreate = 0, doNodeAutoIndent = 1 };
enum TXdXMLParseOption : uint8_t { poPreserveWhiteSpace = 0, poIgnoreXMLReferences = 1 };
using TXdXMLDocOptions = TXdSet<TXdXMLDocOption>;
using TXdXMLParseOptions = TXdSet<TXdXMLParseOption>;

class TXdXMLDocument;
using TAlXMLParseDocument = std::function<void(TXdXMLDocument& sender)>;
using TAlXMLParseStartElementEvent = std::function<void(TXdXMLDocument& sender, const std::string& path,
                                                        const std::string& name, const TXdStringList& attributes)>;
using TAlXMLParseEndElementEvent =
    std::function<void(TXdXMLDocument& sender, const std::string& path, const std::string& name)>;
using TAlXMLParseTextEvent =
    std::function<void(TXdXMLDocument& sender, const std::string& path, const std::string& text)>;
using TAlXMLParseProcessingInstructionEvent = std::function<void(TXdXMLDocument& sender, const std::string& path,
                                                                 const std::string& target, const std::string& data)>;

class TXdXMLDocument {
 public:
  // No document node yet; then Active set to `aActive`.
  explicit TXdXMLDocument(bool aActive);
  // An active document holding the declaration (version "1.0", `encoding`, standalone "yes") and an empty
  // root element.
  TXdXMLDocument(std::string_view rootName, std::string_view encodingStr);
  ~TXdXMLDocument();
  TXdXMLDocument(const TXdXMLDocument&) = delete;
  TXdXMLDocument& operator=(const TXdXMLDocument&) = delete;

  bool Active() const { return FDocumentNode != nullptr; }
  void SetActive(bool value);
  // The document node; "No active document" when inactive.
  TXdXMLNode* Node() const;
  TXdXMLNodeList* ChildNodes() const;
  // The last element among the document node's children; null when none.
  TXdXMLNode* DocumentElement() const;
  // Replaces the document element in place (the old one is freed) or appends `value`.
  void SetDocumentElement(std::unique_ptr<TXdXMLNode>&& value);

  // The XML declaration's pseudo-attributes (empty without a declaration). Writing one rewrites the
  // declaration in place, or inserts one first; an empty value leaves that pseudo-attribute out.
  std::string Version() const;
  void SetVersion(std::string_view value);
  std::string Encoding() const;
  void SetEncoding(std::string_view value);
  std::string StandAlone() const;
  void SetStandAlone(std::string_view value);

  const std::string& NodeIndentStr() const { return FNodeIndentStr; }
  void SetNodeIndentStr(std::string_view value) { FNodeIndentStr = value; }
  TXdXMLDocOptions Options() const { return FOptions; }
  void SetOptions(TXdXMLDocOptions value) { FOptions = value; }
  TXdXMLParseOptions ParseOptions() const { return FParseOptions; }
  void SetParseOptions(TXdXMLParseOptions value) { FParseOptions = value; }
  // Joins the element names of the paths handed to the parse callbacks; "." after construction.
  char PathSeparator() const { return fPathSeparator; }
  void SetPathSeparator(char value) { fPathSeparator = value; }
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t value) { FTag = value; }
  std::string XML() const;
  void SetXML(std::string_view value) { LoadFromXML(value, false); }

  // Frees the tree, then builds the declaration and root element as the second constructor does.
  void Clear(std::string_view rootName, std::string_view encodingStr);

  // Tree mode (saxMode off) replaces the tree by what the stream holds (the declaration set before is
  // replaced too, but its encoding still decodes a stream without an XML declaration). SAX mode leaves the
  // document inactive and only fires the callbacks. A declaration without an encoding declares UTF-8, and so
  // does a stream without a declaration when nothing was set before. A refused stream leaves the document as
  // it was.
  void LoadFromStream(TXdStream& stream, bool saxMode = false);
  void LoadFromFile(const std::string& fileName, bool saxMode = false);
  void LoadFromXML(std::string_view xml, bool saxMode = false);
  void SaveToStream(TXdStream& stream) const;
  void SaveToFile(const std::string& fileName) const;
  void SaveToXML(std::string& xml) const;

  TXdXMLNode* AddChild(std::string_view tagName);
  // A new node that belongs to the caller until it is inserted into a list.
  std::unique_ptr<TXdXMLNode> CreateNode(std::string_view nameOrData, TXdXmlNodeType nodeType = ntElement,
                                         std::string_view addlData = {}) const;
  std::unique_ptr<TXdXMLNode> CreateElement(std::string_view tagOrData) const;
  bool IsEmptyDoc() const;
  // Creates every lazily created list under the document element (and the name index of every long one), so
  // that the finished tree can then be read from several threads.
  void MultiThreadPrepare();

  TAlXMLParseProcessingInstructionEvent OnParseProcessingInstruction;
  TAlXMLParseDocument OnParseStartDocument;
  TAlXMLParseDocument OnParseEndDocument;
  TAlXMLParseStartElementEvent OnParseStartElement;
  TAlXMLParseEndElementEvent OnParseEndElement;
  TAlXMLParseTextEvent OnParseText;
  TAlXMLParseTextEvent OnParseComment;
  TAlXMLParseTextEvent OnParseCData;

 private:
  void CheckActive() const;
  TXdXMLNode* DeclarationNode() const;
  std::string DeclarationValue(std::string_view name) const;
  void StoreDeclarationValue(std::string_view name, std::string_view value);

  intptr_t FTag = 0;
  std::unique_ptr<TXdXMLNode> FDocumentNode;
  std::string FNodeIndentStr;
  TXdXMLDocOptions FOptions;
  TXdXMLParseOptions FParseOptions;
  char fPathSeparator = '.';
};

// The value of a pseudo-attribute in a declaration's data (`name="value"`), or `def` when the name does
// not occur.
std::string PseudoAttribute(std::string_view name, std::string_view data, std::string_view def);

// The indentation every new document starts with ("  "; empty before library initialisation).
const std::string& DefaultNodeIndentStr();

namespace xd_detail {
void InitXmlDefaults();
void FinalizeXmlDefaults();
// The encoding a load into a node of `doc` starts from: the document's declared Encoding, if any.
std::string PresetEncoding(const TXdXMLDocument* doc);
}  // namespace xd_detail

}  // namespace tidewell
