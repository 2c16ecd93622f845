#pragma once

// Character-reference coding of 8-bit byte strings: the XML encoder the writer applies to texts and
// attribute values, the decoder the parser applies to them, and the table of HTML 4.01 character entities.

#include <cstdint>
#include <string>
#include <string_view>

#include "xmldoc/strings/xd_base.h"

namespace tidewell {

class TXdStringList;

// `"`, `&`, `'`, `<` and `>` replaced by "&#34;" "&#38;" "&#39;" "&#60;" "&#62;" (numeric) or by "&quot;"
// "&amp;" "&apos;" "&lt;" "&gt;"; every other byte copied.
std::string XmlEncode(std::string_view text, bool useNumericReferences);

// Decodes the five predefined entity references and decimal and hexadecimal character references (a
// reference body of at most nine bytes before its ";"); anything else stays as written. A character
// reference is written as UTF-8; one that names no XML character (0, other control characters than TAB,
// LF and CR, surrogates, U+FFFE, U+FFFF, or beyond U+10FFFF) becomes U+FFFD.
void XmlDecode(std::string& text);
std::string XmlDecoded(std::string_view text);
// The same, writing character references in the given code page (characters it cannot hold become "?").
void XmlDecode(std::string& text, int codePage);

// accumulator * 16 plus the value of a hexadecimal digit; EXdException "Wrong HEX-character found" for
// any other byte.
int HexDigitValue(int accumulator, char digit);

// A code point carried in the object slot of a string list line.
class TXdCodePoint : public TXdObject {
 public:
  explicit TXdCodePoint(uint32_t value) : Value(value) {}
  uint32_t Value;
};

// The 252 HTML 4.01 character entities, sorted case-sensitively by name, each line's object a
// TXdCodePoint. Null before library initialisation.
const TXdStringList* HtmlEntities();

namespace xd_detail {
void InitEntityTable();
void FinalizeEntityTable();
}  // namespace xd_detail

}  // namespace tidewell
