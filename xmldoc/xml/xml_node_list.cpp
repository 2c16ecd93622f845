/*
 * Keeps an owned, ordered array of node pointers and finds nodes in it by position, address or
 * name. Insertions go through RawInsert, which vets the node with the owner and links it to list,
 * parent and document. Slots inside the count may be empty, and slots past it hold null. Short
 * lists are scanned for a name, while longer ones use two hash maps built at the first look-up and
 * dropped when positions or names change.
 */
#include "xmldoc/xml/xml_node_list.h"

#include <algorithm>
#include <new>
#include <utility>

#include "xmldoc/strings/list_support.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell {

namespace {

// An empty slot (a count raised past the nodes) matches no name.
bool Matches(const TXdXMLNode* node, std::string_view name) {
  // A node named "x:id" is found as "x:id" and as "id".
  return node != nullptr && (node->NodeName() == name || node->LocalName() == name);
}

// Number of nodes on the node's parent chain.
int AncestorCount(const TXdXMLNode* node) {
  // The node itself is not counted: the document node gives 0, the top level element under it 1.
  int n = 0;
  for (const TXdXMLNode* p = node != nullptr ? node->ParentNode() : nullptr; p != nullptr; p = p->ParentNode()) ++n;
  return n;
}

std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

}  // namespace

TXdXMLNodeList::~TXdXMLNodeList() {
  Clear();
}

void TXdXMLNodeList::CheckIndex(int index) const {
  if (index < 0 || index >= FCount) throw EXdXMLDocError(XdFormat("Node list index out of bounds (%d)", index));
}

void TXdXMLNodeList::SetCapacity(int newCapacity) {
  // Going below the count would cut off pointers to nodes that the list still owns.
  if (newCapacity < FCount) throw EXdXMLDocError(XdFormat("Node list capacity out of bounds (%d)", newCapacity));
  FList.resize(static_cast<size_t>(newCapacity), nullptr);
  FCapacity = newCapacity;
}

// Raising the count adds empty slots, which code walking the list must test for; lowering it frees
// nodes from the end.
void TXdXMLNodeList::SetCount(int newCount) {
  if (newCount < 0) throw EXdXMLDocError(XdFormat("Node list count out of bounds (%d)", newCount));
  if (newCount > FCapacity) SetCapacity(newCount);
  // New slots hold no node (every slot past the count already does).
  FCount = std::max(FCount, newCount);
  while (FCount > newCount) Delete(FCount - 1);
}

void TXdXMLNodeList::Grow() {
  // From empty, the capacity goes 4, 8, 12, 28, 44, 60, 76, 95: steps of 4, then 16, then a
  // quarter. The check below subtracts so that the comparison itself cannot overflow.
  int delta = 4;
  if (FCapacity > 64)
    delta = FCapacity / 4;
  else if (FCapacity > 8)
    delta = 16;
  if (FCapacity > INT32_MAX - delta) throw std::bad_alloc();
  SetCapacity(FCapacity + delta);
}

TXdXMLNode* TXdXMLNodeList::GetNodeByIndex(int index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)];
}

TXdXMLNode* TXdXMLNodeList::GetNodeByName(std::string_view name) {
  if (TXdXMLNode* node = FindNode(name)) return node;
  TXdXMLDocument* doc = FOwner != nullptr ? FOwner->OwnerDocument() : nullptr;
  if (doc != nullptr && doc->Options().Contains(doNodeAutoCreate)) {
    // An attribute list grows by the attribute asked for (with its empty value), not by a child element
    // outside the list, which the next look-up would miss again.
    if (FOwner->PeekAttributeNodes() == this) {
      // No indentation text is added after an attribute, so the new one is the last node.
      FOwner->SetAttribute(name, "");
      return Last();
    }
    const bool underDocument = FOwner->NodeType() == ntDocument;
    if (!underDocument || doc->DocumentElement() == nullptr) return FOwner->AddChild(name);
  }
  throw EXdXMLDocError(XdFormat("Node \"%s\" not found", std::string(name).c_str()));
}

int TXdXMLNodeList::IndexOf(const TXdXMLNode* node) const {
  // Compares addresses, so a null argument finds the first empty slot.
  for (int i = 0; i < FCount; ++i)
    if (FList[static_cast<size_t>(i)] == node) return i;
  return -1;
}

int TXdXMLNodeList::IndexOf(std::string_view name) const {
  if (FCount <= IndexFrom) {
    for (int i = 0; i < FCount; ++i)
      if (Matches(FList[static_cast<size_t>(i)], name)) return i;
    return -1;
  }
  if (!FIndexed) BuildIndex();
  int found = -1;
  // The earlier of the two hits wins, as in the scan above. With "a:id" at 0 and "id" at 1, a
  // search for "id" gets 1 from the first map and 0 from the second, and returns 0.
  if (auto it = FNameIndex.find(name); it != FNameIndex.end()) found = it->second;
  if (auto it = FLocalNameIndex.find(name); it != FLocalNameIndex.end() && (found < 0 || it->second < found))
    found = it->second;
  return found;
}

void TXdXMLNodeList::DropIndex() {
  if (!FIndexed) return;
  FNameIndex.clear();
  FLocalNameIndex.clear();
  FIndexed = false;
}

void TXdXMLNodeList::PrepareIndex() const {
  // After this, look-ups by name only read the list until it next changes.
  if (FCount > IndexFrom && !FIndexed) BuildIndex();
}

void TXdXMLNodeList::IndexNode(int index) const {
  if (FList[static_cast<size_t>(index)] == nullptr) return;
  const TXdXMLNode& node = *FList[static_cast<size_t>(index)];
  // The first node of a name wins, as in a scan from the front.
  FNameIndex.try_emplace(node.NodeName(), index);
  FLocalNameIndex.try_emplace(node.LocalName(), index);
}

void TXdXMLNodeList::BuildIndex() const {
  FNameIndex.clear();
  FLocalNameIndex.clear();
  FNameIndex.reserve(static_cast<size_t>(FCount));
  FLocalNameIndex.reserve(static_cast<size_t>(FCount));
  for (int i = 0; i < FCount; ++i) IndexNode(i);
  // Set last, so a build cut short by an exception is not taken for a complete index.
  FIndexed = true;
}

TXdXMLNode* TXdXMLNodeList::FindNode(std::string_view nodeName) const {
  const int i = IndexOf(nodeName);
  return i >= 0 ? FList[static_cast<size_t>(i)] : nullptr;
}

TXdXMLNode* TXdXMLNodeList::FindNode(std::string_view nodeName, const std::vector<std::string>& nodeAttributes) const {
  for (int i = 0; i < FCount; ++i) {
    TXdXMLNode* node = FList[static_cast<size_t>(i)];
    if (!Matches(node, nodeName)) continue;
    bool ok = true;
    for (const std::string& entry : nodeAttributes) {
      // Splits at the first "=", so "a=b=c" asks for the value "b=c". An entry without "=" matches
      // no node, while "x=" also matches a node that lacks x, since a missing attribute reads as
      // empty.
      const size_t eq = entry.find('=');
      if (eq == std::string::npos ||
          node->GetAttribute(std::string_view(entry).substr(0, eq)) != entry.substr(eq + 1)) {
        ok = false;
        break;
      }
    }
    if (ok) return node;
  }
  return nullptr;
}

TXdXMLNode* TXdXMLNodeList::FindSibling(const TXdXMLNode* node, int delta) const {
  const int i = IndexOf(node);
  if (i < 0) return nullptr;
  const int j = i + delta;
  return (j >= 0 && j < FCount) ? FList[static_cast<size_t>(j)] : nullptr;
}

int TXdXMLNodeList::Add(std::unique_ptr<TXdXMLNode>&& node) {
  Insert(-1, std::move(node));
  return FCount - 1;
}

int TXdXMLNodeList::Insert(int index, std::unique_ptr<TXdXMLNode>&& node) {
  TXdXMLDocument* doc = FOwner != nullptr ? FOwner->OwnerDocument() : nullptr;
  const TXdXmlNodeType t = node->NodeType();
  const bool indent = FOwner != nullptr && FOwner->ParentNode() != nullptr && doc != nullptr &&
                      doc->Options().Contains(doNodeAutoIndent) && t != ntAttribute && t != ntText;
  if (!indent) return RawInsert(index, std::move(node));
  // The formatting text before the node goes in first; it stays when the node itself is refused.
  const std::string& step = doc->NodeIndentStr();
  // With a step of two spaces, the first child appended to the top level element gives a line
  // break, two spaces, the node and a line break, leaving the end tag unindented. The next append
  // needs just the step, the node and a new break. An insertion at a given position ends with the
  // owner's deeper level instead, ready for the sibling that follows.
  if (FCount == 0)
    RawInsert(-1, std::make_unique<TXdXmlTextNode>("\r\n" + Repeat(step, AncestorCount(FOwner->ParentNode()))));
  if (index == -1) RawInsert(-1, std::make_unique<TXdXmlTextNode>(step));
  const int at = RawInsert(index, std::move(node));
  const TXdXMLNode* level = index == -1 ? FOwner->ParentNode() : FOwner;
  RawInsert(at + 1, std::make_unique<TXdXmlTextNode>("\r\n" + Repeat(step, AncestorCount(level))));
  return at;
}

int TXdXMLNodeList::RawInsert(int index, std::unique_ptr<TXdXMLNode>&& node) {
  // The checks and the growth, which can throw, come before the release below, so a refused node
  // still belongs to the caller.
  if (FOwner != nullptr) FOwner->ValidateChild(index, *node);
  if (index != -1 && (index < 0 || index > FCount))
    throw EXdXMLDocError(XdFormat("Node list index out of bounds (%d)", index));
  if (FCount == FCapacity) Grow();
  const int at = index == -1 ? FCount : index;
  // An append moves no node, so the index stays and takes the newcomer at the end of this method;
  // its higher position cannot displace an earlier node of the same name.
  if (at != FCount) DropIndex();
  for (int i = FCount; i > at; --i) FList[static_cast<size_t>(i)] = FList[static_cast<size_t>(i) - 1];
  TXdXMLNode* raw = node.release();
  FList[static_cast<size_t>(at)] = raw;
  ++FCount;
  raw->FContainer = this;
  raw->SetParentNode(FOwner);
  if (FIndexed) IndexNode(at);
  return at;
}

void TXdXMLNodeList::RemoveSlot(int index) {
  // Later nodes move down by one, which makes the indexed positions stale. The node is unlinked
  // but not freed: that is left to Delete, or to the new owner after Extract.
  DropIndex();
  if (TXdXMLNode* node = FList[static_cast<size_t>(index)]) node->FContainer = nullptr;
  for (int i = index; i + 1 < FCount; ++i) FList[static_cast<size_t>(i)] = FList[static_cast<size_t>(i) + 1];
  --FCount;
  FList[static_cast<size_t>(FCount)] = nullptr;
}

int TXdXMLNodeList::Delete(int index) {
  CheckIndex(index);
  TXdXMLNode* node = FList[static_cast<size_t>(index)];
  RemoveSlot(index);
  delete node;
  return index;
}

int TXdXMLNodeList::Delete(std::string_view name) {
  const int i = IndexOf(name);
  if (i >= 0) Delete(i);
  return i;
}

int TXdXMLNodeList::Remove(const TXdXMLNode* node) {
  const int i = IndexOf(node);
  if (i >= 0) Delete(i);
  return i;
}

std::unique_ptr<TXdXMLNode> TXdXMLNodeList::Extract(int index) {
  CheckIndex(index);
  TXdXMLNode* node = FList[static_cast<size_t>(index)];
  // Clears the parent link and the document of the whole subtree, as the node now belongs to the
  // caller.
  if (node != nullptr) node->SetParentNode(nullptr);
  RemoveSlot(index);
  return std::unique_ptr<TXdXMLNode>(node);
}

std::unique_ptr<TXdXMLNode> TXdXMLNodeList::Extract(const TXdXMLNode* node) {
  const int i = IndexOf(node);
  return i >= 0 ? Extract(i) : nullptr;
}

std::unique_ptr<TXdXMLNode> TXdXMLNodeList::ReplaceNode(const TXdXMLNode* oldNode,
                                                        std::unique_ptr<TXdXMLNode>&& newNode) {
  const int index = IndexOf(oldNode);
  // The old node leaves first, because a document node takes one element and an attribute one
  // child, so the new node would be refused beside it. If `oldNode` is not in the list, the index
  // is -1 and Extract throws before anything changes.
  std::unique_ptr<TXdXMLNode> old = Extract(index);
  try {
    Insert(index, std::move(newNode));
  } catch (...) {
    RawInsert(index, std::move(old));  // put the old node back where it stood
    throw;
  }
  return old;
}

void TXdXMLNodeList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  DropIndex();
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
}

void TXdXMLNodeList::ReleaseAll(std::vector<TXdXMLNode*>& into) {
  DropIndex();
  // Filled from last to first, so a caller popping from the back meets the first node first. The
  // caller now owns the nodes, which keep their parent links, and must free them.
  for (int i = FCount - 1; i >= 0; --i)
    if (TXdXMLNode* node = FList[static_cast<size_t>(i)]) {  // empty slots hold none
      node->FContainer = nullptr;
      into.push_back(node);
    }
  FList.clear();
  FCount = FCapacity = 0;
}

void TXdXMLNodeList::Clear() {
  std::vector<TXdXMLNode*> nodes;
  ReleaseAll(nodes);
  for (TXdXMLNode* node : nodes) delete node;  // each node frees its own subtree without recursing
}

void TXdXMLNodeList::CustomSort(const TXdXMLNodeListSortCompare& compare) {
  if (FCount <= 1) return;
  DropIndex();
  // The callback gets positions, which stand for whatever the swaps have put there by then. It
  // must not search this list by name: that could rebuild the index in mid-sort, and the swaps do
  // not drop it.
  auto cmp = [&](int a, int b) { return compare(*this, a, b); };
  auto exchange = [this](int a, int b) { std::swap(FList[static_cast<size_t>(a)], FList[static_cast<size_t>(b)]); };
  xd_detail::QuickSort(0, FCount - 1, cmp, exchange);
}

}  // namespace tidewell
