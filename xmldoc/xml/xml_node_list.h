#pragma once

// The ordered list that owns the children of a node or the attributes of an element: positional access,
// look-up by qualified or local name, insertion vetted by the owner node, and, when the document asks for
// it, formatting text nodes around new nodes so that a built tree saves as indented XML.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xmldoc/xml/xml_node.h"

namespace tidewell {

class TXdXMLNodeList {
 public:
  using TXdXMLNodeListSortCompare = std::function<int(TXdXMLNodeList& list, int index1, int index2)>;

  explicit TXdXMLNodeList(TXdXMLNode* owner) : FOwner(owner) {}
  ~TXdXMLNodeList();
  TXdXMLNodeList(const TXdXMLNodeList&) = delete;
  TXdXMLNodeList& operator=(const TXdXMLNodeList&) = delete;

  TXdXMLNode* Owner() const { return FOwner; }
  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }
  // Below Count fails with "Node list capacity out of bounds (%d)".
  void SetCapacity(int newCapacity);
  // Lowering frees nodes from the end; raising adds empty slots (nil, growing the capacity as needed), which
  // look-ups pass over and a saved document leaves out; a count below 0 fails with
  // "Node list count out of bounds (%d)".
  void SetCount(int newCount);

  // "Node list index out of bounds (%d)" outside 0..Count-1.
  TXdXMLNode* GetNodeByIndex(int index) const;
  // FindNode; when absent and the document has doNodeAutoCreate, a new element appended to the owner
  // (under the document node only while there is no document element), or in an attribute list a new
  // attribute with an empty value appended to it; else `Node "%s" not found`.
  TXdXMLNode* GetNodeByName(std::string_view name);
  TXdXMLNode* Nodes(int index) const { return GetNodeByIndex(index); }
  TXdXMLNode* Nodes(std::string_view name) { return GetNodeByName(name); }

  int IndexOf(const TXdXMLNode* node) const;
  // The first node whose name, or failing that whose local name, equals `name` exactly; -1 when none.
  int IndexOf(std::string_view name) const;
  // So FindNode("trkpt") finds both <trkpt> and <gpx:trkpt>; null when none.
  TXdXMLNode* FindNode(std::string_view nodeName) const;
  // The first node of that name whose attributes match every "attr=value" entry.
  TXdXMLNode* FindNode(std::string_view nodeName, const std::vector<std::string>& nodeAttributes) const;
  TXdXMLNode* First() const { return FCount > 0 ? FList[0] : nullptr; }
  TXdXMLNode* Last() const { return FCount > 0 ? FList[static_cast<size_t>(FCount) - 1] : nullptr; }
  TXdXMLNode* FindSibling(const TXdXMLNode* node, int delta) const;

  // The list takes the node only when it is accepted; on failure the caller still holds it.
  int Add(std::unique_ptr<TXdXMLNode>&& node);
  int Insert(int index, std::unique_ptr<TXdXMLNode>&& node);
  // Removes and frees the node; returns the index (-1 when the name or node is not there).
  int Delete(int index);
  int Delete(std::string_view name);
  int Remove(const TXdXMLNode* node);
  // Takes the node out without freeing it (parent and owner document cleared); null when absent.
  std::unique_ptr<TXdXMLNode> Extract(int index);
  std::unique_ptr<TXdXMLNode> Extract(const TXdXMLNode* node);
  // Puts `newNode` where `oldNode` stands and hands `oldNode` back; the list is unchanged on failure.
  std::unique_ptr<TXdXMLNode> ReplaceNode(const TXdXMLNode* oldNode, std::unique_ptr<TXdXMLNode>&& newNode);
  void Exchange(int index1, int index2);
  void Clear();
  void CustomSort(const TXdXMLNodeListSortCompare& compare);

 private:
  friend class TXdXMLNode;
  friend class TXdXMLDocument;
  int RawInsert(int index, std::unique_ptr<TXdXMLNode>&& node);
  void CheckIndex(int index) const;
  void Grow();
  void RemoveSlot(int index);
  // Moves every node out (the list is left empty) without freeing them.
  void ReleaseAll(std::vector<TXdXMLNode*>& into);

  // Look-up by name in a long list (an element with thousands of attributes) must not scan the list per
  // look-up: past IndexFrom nodes the list keeps the first index of every node name and of every local name.
  // Appends keep the index up to date; every other change (and a renamed node) drops it, and the next
  // look-up rebuilds it.
  static constexpr int IndexFrom = 8;
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using TNameIndex = std::unordered_map<std::string, int, TNameHash, std::equal_to<>>;
  void DropIndex();
  // Builds the index of a long list now, so that later look-ups only read (trees read from several threads).
  void PrepareIndex() const;
  void IndexNode(int index) const;
  void BuildIndex() const;
  mutable TNameIndex FNameIndex;
  mutable TNameIndex FLocalNameIndex;
  mutable bool FIndexed = false;

  std::vector<TXdXMLNode*> FList;  // owned; length = capacity
  int FCount = 0;
  int FCapacity = 0;
  TXdXMLNode* FOwner;
};

}  // namespace tidewell
