#pragma once

// A readable dump of the symbols a tokenizer yields: one line per symbol with the source position of a tag,
// its attributes (symbol, name, value text, Value), and for text the characters with their positions. The
// raw content after a style or script start tag is skipped up to its end tag, as the raw-content readers
// of document building do.

#include <string>

#include "htmlview/parser/html_tokenizer.h"
#include "htmlview/tests/htmlview_fixture.h"

namespace tidewell::htmlview::test {

inline std::string Escaped(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == 0xA0)
      out += "\\u00A0";
    else
      out += Utf8(std::u16string_view(&c, 1));
  }
  return out;
}

inline std::string DumpTokens(TBuffer& buffer, IHtmlParserContext& context) {
  THtmlTokenizer t(buffer, context);
  std::string out;
  t.GetCh();
  for (;;) {
    t.Next();
    out += ElemSymbIdent(t.Sy);
    if (t.Sy == StringSy) {
      out += " \"" + Escaped(t.LCToken.S()) + "\" @";
      for (int i = 1; i <= t.LCToken.Count(); ++i) out += (i > 1 ? "," : "") + std::to_string(t.LCToken.Index(i));
    } else if (t.Sy != EofSy) {
      out += " @" + std::to_string(t.TagIndex);
      if (t.IsXhtmlEndSy) out += " /";
    }
    out += "\n";
    for (int i = 0; i < t.Attributes.Count() && t.Sy != StringSy && t.Sy != EofSy; ++i) {
      const TAttribute& a = t.Attributes[i];
      out += std::string("  ") + AttrSymbIdent(a.Which) + " " + Utf8(a.WhichName) + "=\"" + Escaped(a.Name) +
             "\" Value=" + std::to_string(a.Value) + "\n";
    }
    if (t.Sy == StyleSy || t.Sy == ScriptSy) {
      while (t.LCh != '<' && t.LCh != 0) t.GetCh();
      out += "  (raw content skipped)\n";
    }
    if (t.Sy == EofSy) break;
  }
  return out;
}

}  // namespace tidewell::htmlview::test
