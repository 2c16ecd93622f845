#pragma once

// The writer: a node and its subtree as XML bytes on a stream.

namespace tidewell {

class TXdStream;
class TXdXMLNode;

namespace xd_detail {

// Writes an element (only its children with `saveOnlyChildNodes`) or the document node's children;
// other kinds write nothing.
void WriteXml(const TXdXMLNode& node, TXdStream& stream, bool saveOnlyChildNodes);

}  // namespace xd_detail
}  // namespace tidewell
