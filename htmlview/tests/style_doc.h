#pragma once

// A document's style side without the HTML builder: a style list with the default sheet, author sheets read
// by the CSS parser, and a property stack on which a test pushes elements the way the builder does
// (inherit from the parent, then combine).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/css/css_parser.h"
#include "htmlview/css/css_properties.h"
#include "htmlview/css/style_list.h"
#include "htmlview/input/buffer.h"

namespace tidewell::htmlview::test {

inline std::u16string CanonicalClass(std::u16string_view cls) {
  std::vector<std::u16string> names;
  size_t i = 0;
  while (i < cls.size()) {
    while (i < cls.size() && cls[i] == u' ') ++i;
    size_t j = i;
    while (j < cls.size() && cls[j] != u' ') ++j;
    if (j > i) names.emplace_back(cls.substr(i, j - i));
    i = j;
  }
  std::sort(names.begin(), names.end());
  std::u16string r;
  for (const auto& n : names) r += (r.empty() ? u"" : u".") + n;
  return r;
}

class StyleDoc {
 public:
  explicit StyleDoc(bool quirks = false, double pointSize = 12, std::u16string font = u"Times New Roman")
      : Styles(quirks), Quirks(quirks) {
    Styles.SetPixelsPerInch(96);
    Styles.Initialize(font, u"Courier New", pointSize, 0x000000, 0xFF0000, 0x800080, 0x0000FF, true, 1252, 1, 5, 5);
    auto p = std::make_unique<TProperties>(&Stack, quirks, 96);
    p->CopyDefault(*Styles.DefProp());
    Stack.Add(std::move(p));
  }
  // Reads a sheet as the content of a style element (or a linked sheet); returns the stop character.
  char16_t Sheet(std::u16string_view css, bool fromLink = true, std::u16string_view media = u"") {
    auto buffer = TBuffer::CreateFromText(css, 1200, u"sheet.css");
    THtmlStyleTagParser parser(Quirks);
    parser.OnMatchMediaQuery = MatchMedia;
    char16_t c = u'?';
    parser.DoStyle(Styles, c, *buffer, u"", media, fromLink);
    return c;
  }
  TProperties& Push(std::u16string_view tag, std::u16string_view cls = u"", std::u16string_view id = u"",
                    std::u16string_view pseudo = u"", std::u16string_view style = u"",
                    const TAttributeList* attributes = nullptr) {
    auto p = std::make_unique<TProperties>(&Stack, Quirks, 96);
    TProperties* raw = p.get();
    raw->Inherit(tag, Stack.Last());
    Stack.Add(std::move(p));
    TProperties* styleProps = nullptr;
    if (!style.empty()) {
      StyleAttrs.push_back(std::make_unique<TProperties>(Quirks, 96));
      styleProps = StyleAttrs.back().get();
      ParseStyleAttribute(style, *styleProps);
    }
    raw->Combine(Styles, 0, tag, CanonicalClass(cls), id, pseudo, u"", styleProps, attributes, Stack.Count() - 2);
    return *raw;
  }
  void Pop() { Stack.Delete(Stack.Count() - 1); }

  TStyleList Styles;
  ThtMediaQueryEvent MatchMedia;  // the window's media matcher, when a test installs one
  TPropStack Stack;
  std::vector<std::unique_ptr<TProperties>> StyleAttrs;
  bool Quirks;
};

// The head of the message-information page (its style element's content).
inline constexpr char16_t kInfoPageSheet[] =
    u"body { font-size : 80%; }.hex { font-family: \"Courier New\", Courier, monospace;}.rt {text-align: right;}"
    u".rl {text-align: left;}.pr20 {padding-right:20px;}.pl20 {padding-left:20px;}.csAll {column-span: all;}"
    u".vmt {vertical-align: middle;}.b {font-weight: bold;}td {vertical-align: text-top;}";
// The device page's.
inline constexpr char16_t kDevicePageSheet[] =
    u"body { font-size : 80%; }.hex { font-family: \"Courier New\", Courier, monospace;}.rt {text-align: right;}"
    u".csAll {column-span: all;}.vmt {vertical-align: middle;}.b {font-weight: bold;}td {vertical-align: "
    u"text-top;}.topic { font-size : 120%; }.i { padding-left: 10px; }";

}  // namespace tidewell::htmlview::test
