/*
 * Keeps the whole tree behind one owning pointer to the document node, where null means an
 * inactive document. Loading passes that node to the parser, or none for event-only reading, and
 * the file and string forms of loading and saving wrap the stream forms. The XML declaration has
 * no fields of its own: it is the first child node, whose text is parsed again whenever a value is
 * read or written. Node pointers handed out belong to the tree, so clearing, deactivating or a
 * successful load leaves them dangling.
 */
#include "xmldoc/xml/xml_document.h"

#include <vector>

#include "xmldoc/strings/streams.h"
#include "xmldoc/xml/xml_parser.h"

namespace tidewell {

namespace {

std::unique_ptr<std::string> gDefaultIndent;

bool IsQuoteChar(char c) {
  return c == '"' || c == '\'';
}

}  // namespace

const std::string& DefaultNodeIndentStr() {
  static const std::string kEmpty;
  return gDefaultIndent ? *gDefaultIndent : kEmpty;
}

std::string PseudoAttribute(std::string_view name, std::string_view data, std::string_view def) {
  const size_t at = data.find(name);
  if (name.empty() || at == std::string_view::npos) return std::string(def);
  // The opening quote is looked for up to the last byte but one; either quote kind closes the value.
  size_t open = std::string_view::npos;
  for (size_t i = at + name.size(); i + 1 < data.size(); ++i) {
    if (IsQuoteChar(data[i])) {
      open = i;
      break;
    }
  }
  if (open == std::string_view::npos) return {};
  // For version="1.0" the search for a quote starts at index 7, the quotes sit at 8 and 12, and
  // substr(9, 3) gives 1.0.
  for (size_t i = open + 1; i < data.size(); ++i)
    if (IsQuoteChar(data[i])) return std::string(data.substr(open + 1, i - open - 1));
  // Reached when no closing quote exists. The bound of the first loop ensures open + 1 <
  // data.size(), so this unsigned length cannot wrap below zero.
  return std::string(data.substr(open + 1, data.size() - open - 2));
}

TXdXMLDocument::TXdXMLDocument(bool aActive) : FNodeIndentStr(DefaultNodeIndentStr()) {
  SetActive(aActive);
}

TXdXMLDocument::TXdXMLDocument(std::string_view rootName, std::string_view encodingStr) : TXdXMLDocument(true) {
  SetVersion("1.0");
  SetStandAlone("yes");
  SetEncoding(encodingStr);
  AddChild(rootName);
}

TXdXMLDocument::~TXdXMLDocument() = default;

void TXdXMLDocument::SetActive(bool value) {
  // Activating an active document must keep its tree; without this test a new empty node would
  // replace it.
  if (value == Active()) return;
  if (value)
    FDocumentNode = std::make_unique<TXdXmlDocumentNode>(this);
  else
    FDocumentNode.reset();
}

void TXdXMLDocument::CheckActive() const {
  if (!FDocumentNode) throw EXdXMLDocError("No active document");
}

TXdXMLNode* TXdXMLDocument::Node() const {
  CheckActive();
  return FDocumentNode.get();
}

TXdXMLNodeList* TXdXMLDocument::ChildNodes() const {
  CheckActive();
  return FDocumentNode->ChildNodes();
}

TXdXMLNode* TXdXMLDocument::DocumentElement() const {
  CheckActive();
  const TXdXMLNodeList* children = FDocumentNode->PeekChildNodes();
  if (children == nullptr) return nullptr;
  for (int i = children->Count() - 1; i >= 0; --i) {
    TXdXMLNode* node = children->GetNodeByIndex(i);
    if (node != nullptr && node->NodeType() == ntElement) return node;
  }
  return nullptr;
}

void TXdXMLDocument::SetDocumentElement(std::unique_ptr<TXdXMLNode>&& value) {
  CheckActive();
  if (TXdXMLNode* old = DocumentElement())
    FDocumentNode->ChildNodes()->ReplaceNode(old, std::move(value));  // the old element is freed here
  else
    FDocumentNode->ChildNodes()->Add(std::move(value));
}

// Callers run CheckActive first, because the document node is dereferenced here without a test.
// Just index 0 is looked at, so a declaration placed after another node counts as absent.
TXdXMLNode* TXdXMLDocument::DeclarationNode() const {
  const TXdXMLNodeList* children = FDocumentNode->PeekChildNodes();
  if (children == nullptr || children->Count() == 0) return nullptr;
  TXdXMLNode* first = children->GetNodeByIndex(0);
  return (first != nullptr && first->NodeType() == ntProcessingInstr && first->NodeName() == "xml") ? first : nullptr;
}

std::string TXdXMLDocument::DeclarationValue(std::string_view name) const {
  CheckActive();
  const TXdXMLNode* decl = DeclarationNode();
  return decl != nullptr ? PseudoAttribute(name, decl->NodeValue(), "") : std::string();
}

// Reads the three known values from the old text, overrides the named one and writes the text
// anew; other content of the declaration is dropped. The output order is fixed: setting version
// 1.0, standalone yes, then encoding UTF-8 ends as version="1.0" encoding="UTF-8"
// standalone="yes".
void TXdXMLDocument::StoreDeclarationValue(std::string_view name, std::string_view value) {
  CheckActive();
  TXdXMLNode* decl = DeclarationNode();
  std::string values[3] = {"1.0", "", ""};
  static constexpr const char* kNames[3] = {"version", "encoding", "standalone"};
  if (decl != nullptr) {
    const std::string data = decl->NodeValue();
    // A declaration without a version gets 1.0 here, so a version cleared earlier comes back when
    // another value is written.
    values[0] = PseudoAttribute("version", data, "1.0");
    values[1] = PseudoAttribute("encoding", data, "");
    values[2] = PseudoAttribute("standalone", data, "");
  }
  for (int i = 0; i < 3; ++i)
    if (name == kNames[i]) values[i] = value;
  std::string data;
  for (int i = 0; i < 3; ++i) {
    if (values[i].empty()) continue;
    if (!data.empty()) data += ' ';
    data += kNames[i];
    data += "=\"";
    data += values[i];
    data += '"';
  }
  auto node = std::make_unique<TXdXmlProcessingInstrNode>("xml", data);
  if (decl != nullptr)
    FDocumentNode->ChildNodes()->ReplaceNode(decl, std::move(node));
  else
    FDocumentNode->ChildNodes()->Insert(0, std::move(node));
}

std::string TXdXMLDocument::Version() const {
  return DeclarationValue("version");
}
void TXdXMLDocument::SetVersion(std::string_view value) {
  StoreDeclarationValue("version", value);
}
std::string TXdXMLDocument::Encoding() const {
  return DeclarationValue("encoding");
}
void TXdXMLDocument::SetEncoding(std::string_view value) {
  StoreDeclarationValue("encoding", value);
}
std::string TXdXMLDocument::StandAlone() const {
  return DeclarationValue("standalone");
}
void TXdXMLDocument::SetStandAlone(std::string_view value) {
  StoreDeclarationValue("standalone", value);
}

std::string TXdXMLDocument::XML() const {
  std::string xml;
  SaveToXML(xml);
  return xml;
}

void TXdXMLDocument::Clear(std::string_view rootName, std::string_view encodingStr) {
  // SetActive(true) does nothing on an active document, so the old node has to go first. Neither
  // argument may view text owned by the old tree, as both are read after it is freed.
  FDocumentNode.reset();
  SetActive(true);
  SetVersion("1.0");
  SetStandAlone("yes");
  SetEncoding(encodingStr);
  AddChild(rootName);
}

void TXdXMLDocument::LoadFromStream(TXdStream& stream, bool saxMode) {
  // The declaration set before loading goes with the old tree, but its encoding still applies to a stream
  // that declares none.
  const std::string preset = xd_detail::PresetEncoding(this);
  // The old tree is set aside, not freed, while the stream is parsed: a refused stream leaves the document
  // as it was, declaration included, rather than with part of a tree. Reading events only makes the document
  // inactive whatever the stream holds.
  std::unique_ptr<TXdXMLNode> previous = std::move(FDocumentNode);
  if (saxMode) previous.reset();
  try {
    if (saxMode) {
      xd_detail::ParseStream(this, stream, nullptr, false, preset);
    } else {
      SetActive(true);
      xd_detail::ParseStream(this, stream, FDocumentNode.get(), false, preset);
    }
  } catch (...) {
    // Assigning frees the partly built tree and puts the old one back. On success the old tree is
    // freed with the local pointer when the method ends.
    FDocumentNode = std::move(previous);
    throw;
  }
}

void TXdXMLDocument::LoadFromFile(const std::string& fileName, bool saxMode) {
  TXdFileStream stream(fileName, TXdFileStream::fmOpenRead);
  LoadFromStream(stream, saxMode);
}

void TXdXMLDocument::LoadFromXML(std::string_view xml, bool saxMode) {
  TXdStringStream stream{std::string(xml)};
  LoadFromStream(stream, saxMode);
}

void TXdXMLDocument::SaveToStream(TXdStream& stream) const {
  CheckActive();
  FDocumentNode->SaveToStream(stream, true);
}

void TXdXMLDocument::SaveToFile(const std::string& fileName) const {
  // Checked before the stream is opened, so an inactive document throws without creating a file.
  CheckActive();
  TXdFileStream stream(fileName, TXdFileStream::fmCreate);
  SaveToStream(stream);
}

void TXdXMLDocument::SaveToXML(std::string& xml) const {
  TXdStringStream stream;
  SaveToStream(stream);
  xml = stream.DataString();
}

TXdXMLNode* TXdXMLDocument::AddChild(std::string_view tagName) {
  CheckActive();
  return FDocumentNode->AddChild(tagName);
}

std::unique_ptr<TXdXMLNode> TXdXMLDocument::CreateNode(std::string_view nameOrData, TXdXmlNodeType nodeType,
                                                       std::string_view addlData) const {
  return MakeNode(nameOrData, nodeType, addlData);
}

std::unique_ptr<TXdXMLNode> TXdXMLDocument::CreateElement(std::string_view tagOrData) const {
  return CreateNode(tagOrData, ntElement);
}

bool TXdXMLDocument::IsEmptyDoc() const {
  return !FDocumentNode || !FDocumentNode->HasChildNodes();
}

// Walks the tree with its own stack, so deep nesting does not use up the call stack. Nodes beside
// the document element are not visited, and without that element nothing is prepared. Lists
// created by later edits are not covered, so call it after the last change.
void TXdXMLDocument::MultiThreadPrepare() {
  CheckActive();
  TXdXMLNode* root = DocumentElement();
  if (root == nullptr) return;
  std::vector<TXdXMLNode*> stack{root};
  while (!stack.empty()) {
    TXdXMLNode* node = stack.back();
    stack.pop_back();
    if (node == nullptr) continue;  // an empty slot
    // Asking for the lists is what creates them, so both calls matter even for a node without
    // children or attributes.
    TXdXMLNodeList* children = node->ChildNodes();
    TXdXMLNodeList* attrs = node->AttributeNodes();
    // Look-ups by name in a long list would build its name index on first use: built here, readers only read.
    if (attrs != nullptr) {
      attrs->PrepareIndex();
      for (int i = attrs->Count() - 1; i >= 0; --i) stack.push_back(attrs->GetNodeByIndex(i));
    }
    if (children != nullptr) {
      children->PrepareIndex();
      // Pushed in reverse so that they pop in list order: for children a, b the stack receives b,
      // then a, and a is handled next.
      for (int i = children->Count() - 1; i >= 0; --i) stack.push_back(children->GetNodeByIndex(i));
    }
  }
}

namespace xd_detail {

void InitXmlDefaults() {
  gDefaultIndent = std::make_unique<std::string>("  ");
}
void FinalizeXmlDefaults() {
  gDefaultIndent.reset();
}

std::string PresetEncoding(const TXdXMLDocument* doc) {
  // Encoding() throws on an inactive document, hence the test. LoadFromStream has to call this
  // before it moves the node away, or the result would be empty.
  return (doc != nullptr && doc->Active()) ? doc->Encoding() : std::string();
}

}  // namespace xd_detail

}  // namespace tidewell
