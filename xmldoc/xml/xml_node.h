#pragma once

// The XML object model: the abstract node, its six concrete kinds (element, attribute, text, CDATA section,
// comment, processing instruction) and the document node. Children and attributes live in TXdXMLNodeList
// objects (xml_node_list.h), created on first use. All text is 8-bit bytes, never converted.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xmldoc/strings/xd_base.h"

namespace tidewell {

class TXdStream;
class TXdXMLDocument;
class TXdXMLNodeList;

enum TXdXmlNodeType : uint8_t {
  ntElement = 0,
  ntAttribute = 1,
  ntText = 2,
  ntCData = 3,
  ntEntityRef = 4,
  ntEntity = 5,
  ntProcessingInstr = 6,
  ntComment = 7,
  ntDocument = 8,
  ntDocType = 9,
  ntDocFragment = 10,
  ntNotation = 11,
};

// Every failure of the XML classes.
class EXdXMLDocError : public EXdException {
 public:
  using EXdException::EXdException;
};

class TXdXMLNode : public TXdObject {
 public:
  TXdXMLNode(const TXdXMLNode&) = delete;
  TXdXMLNode& operator=(const TXdXMLNode&) = delete;
  // Frees the whole subtree without recursing, so any depth is safe.
  ~TXdXMLNode() override;

  virtual TXdXmlNodeType NodeType() const = 0;
  // The parent link (null for attributes, the document node and unattached nodes).
  virtual TXdXMLNode* ParentNode() const { return FParentNode; }
  TXdXMLDocument* OwnerDocument() const { return FDocument; }
  // Stores the document here and in every node of the existing lists below.
  void SetOwnerDocument(TXdXMLDocument* doc);

  // The child list, created empty on first use for elements, attributes and the document node; null for
  // the other kinds.
  virtual TXdXMLNodeList* ChildNodes();
  // Replaces the child list (elements, attributes, the document node); the nodes of the new list become
  // this node's children.
  virtual void SetChildNodes(std::unique_ptr<TXdXMLNodeList> list);
  // The attribute list of an element, created on first use; null for the other kinds.
  virtual TXdXMLNodeList* AttributeNodes();
  virtual void SetAttributeNodes(std::unique_ptr<TXdXMLNodeList> list);
  // The lists if they exist, without creating them. These accessors are virtual so that a node class of a
  // caller's own can answer them another way.
  virtual TXdXMLNodeList* PeekChildNodes() const { return FChildNodes.get(); }
  virtual TXdXMLNodeList* PeekAttributeNodes() const { return FAttributeNodes.get(); }

  // The tag name, attribute name or target; "#text", "#cdata-section", "#comment", "#document".
  std::string NodeName() const;
  void SetNodeName(std::string_view value);
  // Element: the text of its single text or CDATA child (empty without children; fails with "Element does
  // not contain a single text node" otherwise). Attribute: its value. Text, CDATA, comment: the text;
  // processing instruction: its data.
  std::string Text() const;
  void SetText(std::string_view value);
  std::string NodeValue() const { return Text(); }
  void SetNodeValue(std::string_view value) { SetText(value); }

  bool IsTextElement() const;
  bool HasChildNodes() const;
  // Attributes are found by their qualified name or, failing that, by their local name.
  bool HasAttribute(std::string_view name) const;
  std::string GetAttribute(std::string_view attrName) const;
  void SetAttribute(std::string_view attrName, std::string_view value);
  std::string Attributes(std::string_view attrName) const { return GetAttribute(attrName); }
  void SetAttributes(std::string_view attrName, std::string_view value) { SetAttribute(attrName, value); }
  TXdXMLNode* NextSibling() const;
  TXdXMLNode* PreviousSibling() const;
  // For elements and attributes: the name after / before its first ":".
  std::string LocalName() const;
  std::string Prefix() const;

  // Inserts a new element at `index` (-1 appends) and returns it.
  TXdXMLNode* AddChild(std::string_view tagName, int index = -1);
  // An unattached copy: an element with its attributes, and with copies of all its children when `deep`.
  std::unique_ptr<TXdXMLNode> CloneNode(bool deep) const;

  // Loading into an element or the document node: the node is cleared (children and attributes) when
  // `clearChildNodes` is set or when the input holds the node itself. A failed load leaves the node as it was.
  void LoadFromStream(TXdStream& stream, bool streamContainOnlyChildNodes = false, bool clearChildNodes = true);
  void LoadFromFile(const std::string& fileName, bool fileContainOnlyChildNodes = false, bool clearChildNodes = true);
  void LoadFromXML(std::string_view xml, bool xmlContainOnlyChildNodes = false, bool clearChildNodes = true);
  // Writes an element (or only its children) or the document node's children; other kinds write nothing.
  void SaveToStream(TXdStream& stream, bool saveOnlyChildNodes = false) const;
  void SaveToFile(const std::string& fileName, bool saveOnlyChildNodes = false) const;
  void SaveToXML(std::string& xml, bool saveOnlyChildNodes = false) const;
  std::string XML() const;
  void SetXML(std::string_view value) { LoadFromXML(value, false, true); }

  // Vets a node about to enter a list owned by this node; throws EXdXMLDocError when it may not.
  virtual void ValidateChild(int index, const TXdXMLNode& node) const;
  // Sets the owner document from `node` (null for none) and, for kinds with a parent link, the link.
  virtual void SetParentNode(TXdXMLNode* node);

 protected:
  TXdXMLNode() = default;

  virtual std::string GetInternalValue() const { return {}; }
  virtual void SetInternalValue(std::string_view) {}
  virtual std::string GetInternalChildValue() const { return {}; }
  virtual void SetInternalChildValue(std::string_view) {}
  virtual bool HoldsChildList() const { return false; }
  virtual bool HoldsAttributeList() const { return false; }

 private:
  friend class TXdXMLNodeList;
  TXdXMLDocument* FDocument = nullptr;
  TXdXMLNode* FParentNode = nullptr;
  // The list this node stands in (null while unattached). An attribute has no parent link, yet the list that
  // finds it by name must hear of a rename.
  TXdXMLNodeList* FContainer = nullptr;
  std::unique_ptr<TXdXMLNodeList> FChildNodes;
  std::unique_ptr<TXdXMLNodeList> FAttributeNodes;
};

// A name of an element, attribute or processing-instruction target: not empty, no TAB, LF, CR or space.
// Fails with "The parameter is incorrect".
void CheckXmlName(std::string_view name);

class TXdXmlElementNode : public TXdXMLNode {
 public:
  explicit TXdXmlElementNode(std::string_view name);
  TXdXmlNodeType NodeType() const override { return ntElement; }
  void ValidateChild(int index, const TXdXMLNode& node) const override;

 protected:
  std::string GetInternalValue() const override { return FInternalValue; }
  void SetInternalValue(std::string_view v) override { FInternalValue = v; }
  bool HoldsChildList() const override { return true; }
  bool HoldsAttributeList() const override { return true; }

 private:
  std::string FInternalValue;
};

class TXdXmlAttributeNode : public TXdXMLNode {
 public:
  explicit TXdXmlAttributeNode(std::string_view name);
  TXdXmlNodeType NodeType() const override { return ntAttribute; }
  void ValidateChild(int index, const TXdXMLNode& node) const override;
  // An attribute has no parent link.
  void SetParentNode(TXdXMLNode* node) override;

 protected:
  std::string GetInternalValue() const override { return FInternalValue; }
  void SetInternalValue(std::string_view v) override { FInternalValue = v; }
  bool HoldsChildList() const override { return true; }

 private:
  std::string FInternalValue;
};

// Text, CDATA section and comment: a node holding one text.
template <TXdXmlNodeType Kind>
class TXdXmlTextualNode : public TXdXMLNode {
 public:
  explicit TXdXmlTextualNode(std::string_view text) : FInternalValue(text) {}
  TXdXmlNodeType NodeType() const override { return Kind; }

 protected:
  std::string GetInternalValue() const override { return FInternalValue; }
  void SetInternalValue(std::string_view v) override { FInternalValue = v; }

 private:
  std::string FInternalValue;
};

using TXdXmlTextNode = TXdXmlTextualNode<ntText>;
using TXdXmlCDataNode = TXdXmlTextualNode<ntCData>;
using TXdXmlCommentNode = TXdXmlTextualNode<ntComment>;

class TXdXmlProcessingInstrNode : public TXdXMLNode {
 public:
  TXdXmlProcessingInstrNode(std::string_view target, std::string_view data);
  TXdXmlNodeType NodeType() const override { return ntProcessingInstr; }

 protected:
  std::string GetInternalValue() const override { return FInternalValue; }
  void SetInternalValue(std::string_view v) override { FInternalValue = v; }
  std::string GetInternalChildValue() const override { return FInternalChildValue; }
  void SetInternalChildValue(std::string_view v) override { FInternalChildValue = v; }

 private:
  std::string FInternalValue;       // target
  std::string FInternalChildValue;  // data
};

class TXdXmlDocumentNode : public TXdXMLNode {
 public:
  explicit TXdXmlDocumentNode(TXdXMLDocument* ownerDoc);
  TXdXmlNodeType NodeType() const override { return ntDocument; }
  void ValidateChild(int index, const TXdXMLNode& node) const override;
  // The document node has no parent.
  void SetParentNode(TXdXMLNode* node) override;

 protected:
  bool HoldsChildList() const override { return true; }
};

// The node of a kind: element, attribute, text, CDATA, processing instruction (target, data) or comment;
// null for ntEntityRef and ntDocFragment; "Invalid node type" for the other kinds.
std::unique_ptr<TXdXMLNode> MakeNode(std::string_view nameOrData, TXdXmlNodeType nodeType,
                                     std::string_view addlData = {});

// "ntElement", "ntAttribute"... for a kind.
const char* XmlNodeTypeName(TXdXmlNodeType nodeType);

}  // namespace tidewell
