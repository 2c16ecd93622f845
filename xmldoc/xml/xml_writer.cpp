/*
 * Serializes an element or document subtree as XML text into a stream. The walk keeps its own
 * stack of nodes instead of recursing, so the depth of the tree does not use up the call stack. An
 * element is visited twice, once for its start tag and once, after its children, for its end tag.
 * Comment, CDATA and instruction contents are adjusted on the way so that they cannot close their
 * construct early, and the pieces gather in a buffer that must be flushed at the end.
 */
#include "xmldoc/xml/xml_writer.h"

#include <string>
#include <string_view>
#include <vector>

#include "xmldoc/strings/streams.h"
#include "xmldoc/strings/xml_entities.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell::xd_detail {

namespace {

constexpr size_t kFlushThreshold = 32768;

// Collects small pieces and writes them in blocks of at least kFlushThreshold bytes.
class OutputBuffer {
 public:
  // Between writes the buffer holds less than the threshold, and a larger piece bypasses it, so an
  // append never outgrows this reservation.
  explicit OutputBuffer(TXdStream& stream) : stream_(stream) { buf_.reserve(2 * kFlushThreshold); }

  void Write(std::string_view piece) {
    if (piece.empty()) return;
    if (piece.size() >= kFlushThreshold) {
      // What is already buffered must go first, or the large piece would overtake it.
      Flush();
      stream_.WriteBuffer(piece.data(), static_cast<int64_t>(piece.size()));
      return;
    }
    buf_.append(piece);
    if (buf_.size() >= kFlushThreshold) Flush();
  }

  void Flush() {
    if (buf_.empty()) return;
    stream_.WriteBuffer(buf_.data(), static_cast<int64_t>(buf_.size()));
    buf_.clear();
  }

 private:
  TXdStream& stream_;
  std::string buf_;
};

// A comment may hold neither "--" nor end in "-": a space goes between such dashes.
std::string SafeComment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Testing the output rather than the input also separates longer runs: "a---" becomes "a- - -
    // ", the last space coming from the check after the loop.
    if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
    out += c;
  }
  if (!out.empty() && out.back() == '-') out += ' ';
  return out;
}

// "]]>" would end the section early: it is split over two sections.
std::string SafeCData(std::string_view text) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find("]]>"); at != std::string_view::npos; at = text.find("]]>", from)) {
    out.append(text.substr(from, at + 2 - from));
    out += "]]><![CDATA[";
    // Resumes at the ">" so that it opens the next section: "a]]>b" is cut into "a]]" and ">b",
    // and no character is lost.
    from = at + 2;
  }
  out.append(text.substr(from));
  return out;
}

// "?>" inside the data would end the instruction early.
std::string SafeInstructionData(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    if (c == '>' && !out.empty() && out.back() == '?') out += ' ';
    out += c;
  }
  return out;
}

// Pushes in reverse, so that the first child is on top and is written first.
void PushChildren(std::vector<const TXdXMLNode*>& stack, const TXdXMLNode& node) {
  if (const TXdXMLNodeList* children = node.PeekChildNodes())
    for (int i = children->Count() - 1; i >= 0; --i)
      if (const TXdXMLNode* child = children->GetNodeByIndex(i)) stack.push_back(child);  // empty slots left out
}

}  // namespace

void WriteXml(const TXdXMLNode& node, TXdStream& stream, bool saveOnlyChildNodes) {
  const TXdXmlNodeType kind = node.NodeType();
  if (kind != ntElement && kind != ntDocument) return;
  const TXdXMLDocument* doc = node.OwnerDocument();
  // With poIgnoreXMLReferences the parser keeps references undecoded, so text goes out as stored;
  // encoding would escape them twice.
  const bool encode = doc == nullptr || !doc->ParseOptions().Contains(poIgnoreXMLReferences);
  auto text = [encode](std::string_view s) { return encode ? XmlEncode(s, true) : std::string(s); };

  OutputBuffer out(stream);
  std::vector<const TXdXMLNode*> stack;
  if (kind == ntDocument || saveOnlyChildNodes)
    PushChildren(stack, node);
  else
    stack.push_back(&node);
  // Parent of the node handled last. When an element is popped and equals it, a child was just
  // finished, so this is the second visit.
  const TXdXMLNode* lastParent = nullptr;

  while (!stack.empty()) {
    const TXdXMLNode* n = stack.back();
    stack.pop_back();
    switch (n->NodeType()) {
      case ntElement: {
        if (lastParent == n) {  // all its children are written
          out.Write("</");
          out.Write(n->NodeName());
          out.Write(">");
          break;
        }
        out.Write("<");
        out.Write(n->NodeName());
        if (const TXdXMLNodeList* attrs = n->PeekAttributeNodes()) {
          for (int i = 0; i < attrs->Count(); ++i) {
            const TXdXMLNode* attr = attrs->GetNodeByIndex(i);
            if (attr == nullptr) continue;  // an empty slot
            const std::string value = attr->Text();
            out.Write(" ");
            out.Write(attr->NodeName());
            if (encode || value.find('"') == std::string::npos) {
              out.Write("=\"");
              out.Write(text(value));
              out.Write("\"");
            } else {
              out.Write("='");
              out.Write(value);
              out.Write("'");
            }
          }
        }
        // Goes below its children to be popped again after the last one; if it is still on top
        // afterwards, nothing was pushed.
        stack.push_back(n);
        PushChildren(stack, *n);
        if (stack.back() != n) {
          out.Write(">");
        } else {  // no child, or only empty slots
          stack.pop_back();
          out.Write("/>");
        }
        break;
      }
      case ntText:
        out.Write(text(n->NodeValue()));
        break;
      case ntCData:
        out.Write("<![CDATA[");
        out.Write(SafeCData(n->NodeValue()));
        out.Write("]]>");
        break;
      case ntProcessingInstr: {
        out.Write("<?");
        out.Write(n->NodeName());
        const std::string data = n->NodeValue();
        if (!data.empty()) {
          out.Write(" ");
          out.Write(SafeInstructionData(data));
        }
        out.Write("?>");
        break;
      }
      case ntComment:
        out.Write("<!--");
        out.Write(SafeComment(n->NodeValue()));
        out.Write("-->");
        break;
      default:
        throw EXdXMLDocError("Invalid node type");
    }
    lastParent = n->ParentNode();
    if (lastParent != nullptr && lastParent->NodeType() == ntDocument && n->NodeType() != ntElement) out.Write("\r\n");
  }
  // The buffer has no flushing destructor, so without this the tail would be lost.
  out.Flush();
}

}  // namespace tidewell::xd_detail
