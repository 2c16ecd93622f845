#pragma once

// The scanner behind every XML load: reads a stream in chunks, fires the document's parse callbacks and,
// given a container node, builds the tree under it.

#include <string_view>

namespace tidewell {

class TXdStream;
class TXdXMLDocument;
class TXdXMLNode;

namespace xd_detail {

// Parses from the stream's position to its end. `document` supplies the options and callbacks (null: none).
// Without a container nothing is built (SAX mode). With an element as container and
// `containOnlyChildNodes` false, the first start tag names the container itself. `presetEncoding` decodes
// character references of a stream that does not start with an XML declaration; empty means UTF-8.
// Fails with EXdXMLDocError "Xml Parse error" (or a node failure) at the first problem.
void ParseStream(TXdXMLDocument* document, TXdStream& stream, TXdXMLNode* container, bool containOnlyChildNodes,
                 std::string_view presetEncoding);

}  // namespace xd_detail
}  // namespace tidewell
