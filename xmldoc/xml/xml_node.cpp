/*
 * Implements the nodes of an XML tree: building, renaming, copying, loading and saving them. A
 * node owns its children and attributes through two lists, and the kind given by NodeType decides
 * which operations work, do nothing or throw. A list taking in a node calls back ValidateChild to
 * vet it and SetParentNode to hand down parent and document. Freeing, setting the document and
 * deep copying keep waiting nodes in a vector instead of recursing. Parsing and writing are passed
 * on to xd_detail, and LoadFromStream restores the node when a parse throws.
 */
#include "xmldoc/xml/xml_node.h"

#include <utility>
#include <vector>

#include "xmldoc/strings/streams.h"
#include "xmldoc/xml/xml_document.h"
#include "xmldoc/xml/xml_node_list.h"
#include "xmldoc/xml/xml_parser.h"
#include "xmldoc/xml/xml_writer.h"

namespace tidewell {

namespace {

// The failure helpers are noreturn, so a switch branch may end in one without a break or return,
// as in SetNodeName and MakeNode.
[[noreturn]] void Fail(const std::string& msg) {
  throw EXdXMLDocError(msg);
}
[[noreturn]] void ParameterIncorrect() {
  Fail("The parameter is incorrect");
}
[[noreturn]] void InvalidNodeType() {
  Fail("Invalid node type");
}
[[noreturn]] void NotForKind(const char* kindWord) {
  Fail(XdFormat("This operation can not be performed with a node of type %s", kindWord));
}

bool IsNameBlank(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The upper-case word used in the messages of NodeName and Text writes.
const char* KindWord(TXdXmlNodeType t) {
  switch (t) {
    case ntText:
      return "TEXT";
    case ntCData:
      return "CDATA";
    case ntComment:
      return "COMMENT";
    case ntDocument:
      return "DOCUMENT";
    case ntDocFragment:
      return "DOCFRAGMENT";
    default:
      return "";
  }
}

}  // namespace

// The table is indexed by the enum value, so its order must follow TXdXmlNodeType:
// ntProcessingInstr is 6 and its name stands at index 6. A new kind needs an entry here and a
// higher bound below; values from 12 up give an empty string instead of reading past the table.
const char* XmlNodeTypeName(TXdXmlNodeType nodeType) {
  static constexpr const char* kNames[] = {
      "ntElement",         "ntAttribute", "ntText",     "ntCData",   "ntEntityRef",   "ntEntity",
      "ntProcessingInstr", "ntComment",   "ntDocument", "ntDocType", "ntDocFragment", "ntNotation"};
  return nodeType < 12 ? kNames[nodeType] : "";
}

void CheckXmlName(std::string_view name) {
  if (name.empty()) ParameterIncorrect();
  for (char c : name)
    if (IsNameBlank(c)) ParameterIncorrect();
}

// ---------------------------------------------------------------------------------------------------------
// Tear-down and walks without recursion: a file may nest elements deeper than the call stack allows.

TXdXMLNode::~TXdXMLNode() {
  // Each waiting node hands its own children and attributes to this vector before it is deleted,
  // so its destructor finds nothing left to descend into. The list holding this node is not told,
  // so a node standing in a list must be freed through that list.
  std::vector<TXdXMLNode*> pending;
  if (FChildNodes) FChildNodes->ReleaseAll(pending);
  if (FAttributeNodes) FAttributeNodes->ReleaseAll(pending);
  while (!pending.empty()) {
    TXdXMLNode* node = pending.back();
    pending.pop_back();
    if (node->FChildNodes) node->FChildNodes->ReleaseAll(pending);
    if (node->FAttributeNodes) node->FAttributeNodes->ReleaseAll(pending);
    delete node;  // its lists are empty now: no further descent
  }
}

namespace {

// Calls `visit` for `root` and every node in the existing lists below it, depth first, children before
// attributes.
template <typename Visit>
void WalkExisting(TXdXMLNode* root, Visit visit) {
  // Slots are pushed from last to first, and attributes before children, because the stack pops in
  // reverse. For an element with attribute a and children c1 and c2 it gets a, c2, c1, so the
  // visits go c1 with its subtree, c2, then a.
  std::vector<TXdXMLNode*> stack{root};
  while (!stack.empty()) {
    TXdXMLNode* node = stack.back();
    stack.pop_back();
    if (node == nullptr) continue;  // an empty slot
    visit(node);
    if (TXdXMLNodeList* attrs = node->PeekAttributeNodes())
      for (int i = attrs->Count() - 1; i >= 0; --i) stack.push_back(attrs->GetNodeByIndex(i));
    if (TXdXMLNodeList* children = node->PeekChildNodes())
      for (int i = children->Count() - 1; i >= 0; --i) stack.push_back(children->GetNodeByIndex(i));
  }
}

}  // namespace

void TXdXMLNode::SetOwnerDocument(TXdXMLDocument* doc) {
  WalkExisting(this, [doc](TXdXMLNode* node) { node->FDocument = doc; });
}

// The document goes to the whole subtree, so attaching a large branch costs a walk over it. Null
// clears both links, which Extract uses when a node leaves its list.
void TXdXMLNode::SetParentNode(TXdXMLNode* node) {
  SetOwnerDocument(node != nullptr ? node->OwnerDocument() : nullptr);
  FParentNode = node;
}

void TXdXmlAttributeNode::SetParentNode(TXdXMLNode* node) {
  SetOwnerDocument(node != nullptr ? node->OwnerDocument() : nullptr);
}

// The parent link stays null, which ends an upward walk here and keeps Insert from adding
// indentation text at the top level, where ValidateChild would refuse it.
void TXdXmlDocumentNode::SetParentNode(TXdXMLNode* node) {
  SetOwnerDocument(node != nullptr ? node->OwnerDocument() : nullptr);
}

// ---------------------------------------------------------------------------------------------------------

TXdXMLNodeList* TXdXMLNode::ChildNodes() {
  if (!HoldsChildList()) return nullptr;
  if (!FChildNodes) FChildNodes = std::make_unique<TXdXMLNodeList>(this);
  return FChildNodes.get();
}

TXdXMLNodeList* TXdXMLNode::AttributeNodes() {
  if (!HoldsAttributeList()) return nullptr;
  if (!FAttributeNodes) FAttributeNodes = std::make_unique<TXdXMLNodeList>(this);
  return FAttributeNodes.get();
}

namespace {

// Makes `list` a list of `owner`: its nodes take `owner` as parent.
void Adopt(TXdXMLNodeList& list, TXdXMLNode* owner) {
  for (int i = 0; i < list.Count(); ++i)
    if (TXdXMLNode* node = list.GetNodeByIndex(i)) node->SetParentNode(owner);
}

}  // namespace

void TXdXMLNode::SetChildNodes(std::unique_ptr<TXdXMLNodeList> list) {
  // The kind is checked before anything changes. A null list leaves the node without one, and
  // ChildNodes() then creates an empty list when next asked.
  if (!HoldsChildList()) NotForKind(XmlNodeTypeName(NodeType()));
  if (list) {
    list->FOwner = this;
    Adopt(*list, this);
  }
  FChildNodes = std::move(list);
}

void TXdXMLNode::SetAttributeNodes(std::unique_ptr<TXdXMLNodeList> list) {
  if (!HoldsAttributeList()) NotForKind(XmlNodeTypeName(NodeType()));
  if (list) {
    list->FOwner = this;
    Adopt(*list, this);
  }
  FAttributeNodes = std::move(list);
}

std::string TXdXMLNode::NodeName() const {
  switch (NodeType()) {
    case ntElement:
    case ntAttribute:
    case ntProcessingInstr:
      return GetInternalValue();
    case ntText:
      return "#text";
    case ntCData:
      return "#cdata-section";
    case ntComment:
      return "#comment";
    case ntDocument:
      return "#document";
    case ntDocFragment:
      return "#document-fragment";
    default:
      return {};
  }
}

void TXdXMLNode::SetNodeName(std::string_view value) {
  // The name is checked first, so an empty one fails with the parameter error even on a text node.
  // Entity references, entities, document types and notations accept a valid name and ignore it.
  CheckXmlName(value);
  const TXdXmlNodeType t = NodeType();
  switch (t) {
    case ntElement:
    case ntAttribute:
    case ntProcessingInstr:
      SetInternalValue(value);
      // The list holding the node may find it by name through an index.
      if (FContainer != nullptr) FContainer->DropIndex();
      return;
    case ntText:
    case ntCData:
    case ntComment:
    case ntDocument:
    case ntDocFragment:
      NotForKind(KindWord(t));
    case ntEntityRef:
    case ntEntity:
    case ntDocType:
    case ntNotation:
      return;
    default:
      InvalidNodeType();
  }
}

// An element with no children counts as a text element, and so does one whose single slot is
// empty, which lets SetText fill it. Two text children do not qualify.
bool TXdXMLNode::IsTextElement() const {
  if (NodeType() != ntElement) return false;
  const TXdXMLNodeList* children = FChildNodes.get();
  if (children == nullptr || children->Count() == 0) return true;
  if (children->Count() != 1) return false;
  const TXdXMLNode* only = children->GetNodeByIndex(0);
  return only == nullptr || only->NodeType() == ntText || only->NodeType() == ntCData;
}

std::string TXdXMLNode::Text() const {
  switch (NodeType()) {
    case ntElement:
      if (!IsTextElement()) Fail("Element does not contain a single text node");
      [[fallthrough]];
    case ntAttribute:
      // An element gets here with at most one text or CDATA child, so the call goes one level
      // down. FChildNodes is read directly because reading must not create a list.
      return (FChildNodes && FChildNodes->Count() > 0 && FChildNodes->GetNodeByIndex(0) != nullptr)
                 ? FChildNodes->GetNodeByIndex(0)->Text()
                 : std::string();
    case ntText:
    case ntCData:
    case ntComment:
      return GetInternalValue();
    case ntProcessingInstr:
      return GetInternalChildValue();
    default:
      return {};
  }
}

void TXdXMLNode::SetText(std::string_view value) {
  switch (NodeType()) {
    case ntElement:
      if (!IsTextElement()) Fail("Element does not contain a single text node");
      [[fallthrough]];
    case ntAttribute: {
      TXdXMLNodeList* children = ChildNodes();
      if (children->Count() == 1 && children->GetNodeByIndex(0) != nullptr)
        children->GetNodeByIndex(0)->SetText(value);
      else if (children->Count() == 1) {
        // The empty slot must go first: it counts as a child, so an attribute would refuse the
        // text as a second one and an element would stop being a text element.
        children->SetCount(0);  // an empty slot gives way to the text
        children->Add(std::make_unique<TXdXmlTextNode>(value));
      } else
        children->Add(std::make_unique<TXdXmlTextNode>(value));
      return;
    }
    case ntText:
    case ntCData:
    case ntComment:
      SetInternalValue(value);
      return;
    case ntProcessingInstr:
      SetInternalChildValue(value);
      return;
    case ntDocument:
      NotForKind(KindWord(ntDocument));
    default:
      InvalidNodeType();
  }
}

bool TXdXMLNode::HasChildNodes() const {
  return FChildNodes && FChildNodes->Count() > 0;
}

bool TXdXMLNode::HasAttribute(std::string_view name) const {
  return FAttributeNodes && FAttributeNodes->IndexOf(name) >= 0;
}

std::string TXdXMLNode::GetAttribute(std::string_view attrName) const {
  // A missing attribute and one with an empty value both give an empty string; HasAttribute tells
  // them apart.
  if (!FAttributeNodes) return {};
  const TXdXMLNode* attr = FAttributeNodes->FindNode(attrName);
  return attr != nullptr ? attr->Text() : std::string();
}

void TXdXMLNode::SetAttribute(std::string_view attrName, std::string_view value) {
  TXdXMLNodeList* attrs = AttributeNodes();
  if (attrs == nullptr) NotForKind(XmlNodeTypeName(NodeType()));
  // The look-up also matches local names, so setting "lang" changes an existing "xml:lang" instead
  // of adding a second attribute.
  if (TXdXMLNode* attr = attrs->FindNode(attrName)) {
    attr->SetText(value);
    return;
  }
  // A bad name throws in the constructor and the value is set before the attribute joins the list,
  // so a failure up to there leaves the existing attributes as they were.
  auto attr = std::make_unique<TXdXmlAttributeNode>(attrName);
  attr->SetText(value);
  attrs->Add(std::move(attr));
}

TXdXMLNode* TXdXMLNode::NextSibling() const {
  // FindSibling finds this node by scanning the parent's list from the front, so stepping through
  // n children this way takes on the order of n squared steps.
  if (FParentNode == nullptr || !FParentNode->FChildNodes) return nullptr;
  return FParentNode->FChildNodes->FindSibling(this, 1);
}

TXdXMLNode* TXdXMLNode::PreviousSibling() const {
  if (FParentNode == nullptr || !FParentNode->FChildNodes) return nullptr;
  return FParentNode->FChildNodes->FindSibling(this, -1);
}

std::string TXdXMLNode::LocalName() const {
  const TXdXmlNodeType t = NodeType();
  if (t != ntElement && t != ntAttribute) return {};
  const std::string name = GetInternalValue();
  // Splits at the first colon: "a:b:c" has the local name "b:c" and the prefix "a". A name without
  // a colon is its own local name, with an empty prefix.
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string TXdXMLNode::Prefix() const {
  const TXdXmlNodeType t = NodeType();
  if (t != ntElement && t != ntAttribute) return {};
  const std::string name = GetInternalValue();
  const size_t colon = name.find(':');
  return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

TXdXMLNode* TXdXMLNode::AddChild(std::string_view tagName, int index) {
  TXdXMLNodeList* children = ChildNodes();
  if (children == nullptr) NotForKind(XmlNodeTypeName(NodeType()));
  auto element = std::make_unique<TXdXmlElementNode>(tagName);
  // The pointer is taken before ownership moves into the list. With automatic indentation a text
  // node may follow the element, so it cannot be fetched as the last node.
  TXdXMLNode* result = element.get();
  children->Insert(index, std::move(element));
  return result;
}

namespace {

// A copy of one node without its children (an element keeps its attributes).
std::unique_ptr<TXdXMLNode> CloneShallow(const TXdXMLNode& src) {
  // Entity references and document fragments give null, which CloneNode tests for; a document
  // node, entity, document type or notation throws.
  switch (src.NodeType()) {
    case ntElement: {
      auto copy = std::make_unique<TXdXmlElementNode>(src.NodeName());
      if (TXdXMLNodeList* attrs = src.PeekAttributeNodes())
        for (int i = 0; i < attrs->Count(); ++i)
          if (const TXdXMLNode* attr = attrs->GetNodeByIndex(i)) copy->AttributeNodes()->Add(CloneShallow(*attr));
      return copy;
    }
    case ntAttribute: {
      auto copy = std::make_unique<TXdXmlAttributeNode>(src.NodeName());
      copy->SetNodeValue(src.NodeValue());
      return copy;
    }
    case ntText:
      return std::make_unique<TXdXmlTextNode>(src.NodeValue());
    case ntCData:
      return std::make_unique<TXdXmlCDataNode>(src.NodeValue());
    case ntComment:
      return std::make_unique<TXdXmlCommentNode>(src.NodeValue());
    case ntProcessingInstr:
      return std::make_unique<TXdXmlProcessingInstrNode>(src.NodeName(), src.NodeValue());
    case ntEntityRef:
    case ntDocFragment:
      return nullptr;
    default:
      throw EXdXMLDocError("Invalid node type");
  }
}

}  // namespace

std::unique_ptr<TXdXMLNode> TXdXMLNode::CloneNode(bool deep) const {
  std::unique_ptr<TXdXMLNode> root = CloneShallow(*this);
  // Only an element has children left to copy here: an attribute's value has already come over in
  // CloneShallow.
  if (!deep || !root || NodeType() != ntElement) return root;
  // Pairs of (source element, its copy) whose children still have to be copied.
  std::vector<std::pair<const TXdXMLNode*, TXdXMLNode*>> pending{{this, root.get()}};
  // The order in which elements leave the stack does not matter, since each pass appends one
  // element's children in their source order. The copy belongs to no document, so Add puts in no
  // indentation besides the formatting text being copied.
  while (!pending.empty()) {
    auto [src, dst] = pending.back();
    pending.pop_back();
    const TXdXMLNodeList* children = src->PeekChildNodes();
    if (children == nullptr) continue;
    for (int i = 0; i < children->Count(); ++i) {
      const TXdXMLNode* child = children->GetNodeByIndex(i);
      if (child == nullptr) continue;
      std::unique_ptr<TXdXMLNode> copy = CloneShallow(*child);
      if (!copy) continue;
      TXdXMLNode* placed = copy.get();
      dst->ChildNodes()->Add(std::move(copy));
      if (child->NodeType() == ntElement) pending.emplace_back(child, placed);
    }
  }
  return root;
}

// ---------------------------------------------------------------------------------------------------------

void TXdXMLNode::LoadFromStream(TXdStream& stream, bool streamContainOnlyChildNodes, bool clearChildNodes) {
  const TXdXmlNodeType t = NodeType();
  if (t != ntElement && t != ntDocument) NotForKind(XmlNodeTypeName(t));
  const std::string preset = xd_detail::PresetEncoding(FDocument);
  // A refused input must leave the node as it was. The content to be replaced is set aside rather than freed
  // (the parse sees the node empty, as it would after a clear) and comes back when the parse fails; an
  // appending load drops what it appended.
  const bool replace = clearChildNodes || !streamContainOnlyChildNodes;
  const std::string oldName = GetInternalValue();
  std::unique_ptr<TXdXMLNodeList> oldChildren;
  std::unique_ptr<TXdXMLNodeList> oldAttributes;
  int appendFrom = 0;
  if (replace) {
    // Moving the lists out leaves both members null. Their nodes still name this node as parent,
    // so moving them back needs no new adoption; after a successful parse they are freed on
    // return.
    oldChildren = std::move(FChildNodes);
    oldAttributes = std::move(FAttributeNodes);
  } else if (FChildNodes) {
    // With 3 children before the load and 5 when it fails, positions 4 and 3 are deleted, from the
    // end, and the first 3 stay.
    appendFrom = FChildNodes->Count();
  }
  try {
    xd_detail::ParseStream(FDocument, stream, this, streamContainOnlyChildNodes, preset);
  } catch (...) {
    if (replace) {
      FChildNodes = std::move(oldChildren);
      FAttributeNodes = std::move(oldAttributes);
      // SetNodeName makes the holding list drop its name index. The comparison keeps the document
      // node out: its internal name is empty both times, and setting it would throw.
      if (GetInternalValue() != oldName) SetNodeName(oldName);
    } else if (FChildNodes) {
      while (FChildNodes->Count() > appendFrom) FChildNodes->Delete(FChildNodes->Count() - 1);
    }
    throw;
  }
}

void TXdXMLNode::LoadFromFile(const std::string& fileName, bool fileContainOnlyChildNodes, bool clearChildNodes) {
  TXdFileStream stream(fileName, TXdFileStream::fmOpenRead);
  LoadFromStream(stream, fileContainOnlyChildNodes, clearChildNodes);
}

void TXdXMLNode::LoadFromXML(std::string_view xml, bool xmlContainOnlyChildNodes, bool clearChildNodes) {
  // The stream gets its own copy of the text, made before the node is emptied.
  TXdStringStream stream{std::string(xml)};
  LoadFromStream(stream, xmlContainOnlyChildNodes, clearChildNodes);
}

void TXdXMLNode::SaveToStream(TXdStream& stream, bool saveOnlyChildNodes) const {
  xd_detail::WriteXml(*this, stream, saveOnlyChildNodes);
}

void TXdXMLNode::SaveToFile(const std::string& fileName, bool saveOnlyChildNodes) const {
  TXdFileStream stream(fileName, TXdFileStream::fmCreate);
  SaveToStream(stream, saveOnlyChildNodes);
}

void TXdXMLNode::SaveToXML(std::string& xml, bool saveOnlyChildNodes) const {
  TXdStringStream stream;
  SaveToStream(stream, saveOnlyChildNodes);
  // The caller's string is assigned last, so it keeps its old content when writing throws.
  xml = stream.DataString();
}

std::string TXdXMLNode::XML() const {
  std::string xml;
  SaveToXML(xml, false);
  return xml;
}

// ---------------------------------------------------------------------------------------------------------
// Child validation.

void TXdXMLNode::ValidateChild(int, const TXdXMLNode&) const {}

void TXdXmlElementNode::ValidateChild(int, const TXdXMLNode& node) const {
  // The test relies on the enum order: values 0 to 4 are element, attribute, text, CDATA and
  // entity reference. Attributes pass because the element's attribute list is vetted here too.
  const TXdXmlNodeType t = node.NodeType();
  if (t <= ntEntityRef || t == ntProcessingInstr || t == ntComment) return;
  ParameterIncorrect();
}

void TXdXmlAttributeNode::ValidateChild(int, const TXdXMLNode& node) const {
  const TXdXmlNodeType t = node.NodeType();
  // CDATA is refused here, unlike in an element. An empty slot counts as the one allowed child.
  if (t != ntText && t != ntEntityRef) ParameterIncorrect();
  if (PeekChildNodes() != nullptr && PeekChildNodes()->Count() > 0)
    Fail("Only one child is allowed in an attribute node");
}

void TXdXmlDocumentNode::ValidateChild(int, const TXdXMLNode& node) const {
  const TXdXmlNodeType t = node.NodeType();
  // Empty slots and other kinds do not count against the new element. To swap the top level
  // element the old one must leave the list first, as ReplaceNode arranges.
  if (t == ntElement) {
    if (const TXdXMLNodeList* children = PeekChildNodes())
      for (int i = 0; i < children->Count(); ++i)
        if (children->GetNodeByIndex(i) != nullptr && children->GetNodeByIndex(i)->NodeType() == ntElement)
          Fail("Only one top level element is allowed in an XML document");
    return;
  }
  if (t == ntProcessingInstr || t == ntComment || t == ntDocType) return;
  ParameterIncorrect();
}

// ---------------------------------------------------------------------------------------------------------
// Constructors and the factory.

TXdXmlElementNode::TXdXmlElementNode(std::string_view name) : FInternalValue(name) {
  // Throwing here ends construction, so no element comes into being with a refused name;
  // SetNodeName applies the same check later.
  CheckXmlName(name);
}

TXdXmlAttributeNode::TXdXmlAttributeNode(std::string_view name) : FInternalValue(name) {
  CheckXmlName(name);
}

TXdXmlProcessingInstrNode::TXdXmlProcessingInstrNode(std::string_view target, std::string_view data)
    : FInternalValue(target), FInternalChildValue(data) {
  CheckXmlName(target);
}

TXdXmlDocumentNode::TXdXmlDocumentNode(TXdXMLDocument* ownerDoc) {
  SetOwnerDocument(ownerDoc);
}

std::unique_ptr<TXdXMLNode> MakeNode(std::string_view nameOrData, TXdXmlNodeType nodeType, std::string_view addlData) {
  // Only processing instructions use `addlData`. A null result must be tested before it goes to a
  // list, because Insert reads the node's kind at once.
  switch (nodeType) {
    case ntElement:
      return std::make_unique<TXdXmlElementNode>(nameOrData);
    case ntAttribute:
      return std::make_unique<TXdXmlAttributeNode>(nameOrData);
    case ntText:
      return std::make_unique<TXdXmlTextNode>(nameOrData);
    case ntCData:
      return std::make_unique<TXdXmlCDataNode>(nameOrData);
    case ntProcessingInstr:
      return std::make_unique<TXdXmlProcessingInstrNode>(nameOrData, addlData);
    case ntComment:
      return std::make_unique<TXdXmlCommentNode>(nameOrData);
    case ntEntityRef:
    case ntDocFragment:
      return nullptr;
    default:
      InvalidNodeType();
  }
}

}  // namespace tidewell
