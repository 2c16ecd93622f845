#pragma once

// Element boxes from both engines for the layout checks against headless Chromium: each document is a frame of
// one page (the browser starts once per test program), styled with the box font at 20 px and no page margins;
// the committed probe reports getBoundingClientRect of every element with an id. Ours come from DumpLayout of
// the same document laid out in a view of 300 x 150 px and painted once (painting settles the border boxes).

#include <QImage>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "htmlview/document/ht_document.h"
#include "htmlview/document/layout_dump.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/chromium_probe.h"

namespace tidewell::htmlview::test {

inline constexpr int kFrameWidth = 300;   // an iframe's default width
inline constexpr int kFrameHeight = 150;  // and height: the view boxes positioned without a container are placed in

struct TBox {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  int Column = -1;  // a table cell's first column
};
// id -> box
using TBoxes = std::map<std::string, TBox>;

// The style both engines get; the browser also gets the font face and a frame without scroll bars.
inline std::string BaseStyle() {
  return "html,body{margin:0} html,body{font:20px TwBox;line-height:normal}";
}

// faceRules: the box font's @font-face rules (TBoxFont::FaceRules).
inline std::string ChromiumStyle(const std::string& faceRules) {
  return faceRules + " html{overflow:hidden} " + BaseStyle();
}

// A page is written either compact (no white space between tags, as our own generated pages are) or formatted
// as people write them: a newline after the DOCTYPE, the head and body indented, and a line of its own for
// each block-level tag of the body (outside preformatted text; an end tag right after text stays on its line).
enum class TPageForm { Compact, Formatted };

inline std::string FormattedBody(const std::string& body) {
  static const char* const kBlockTags[] = {"div", "p", "ul", "ol", "li", "hr", "table", "tbody", "tr", "td", "th",
                                           "h1", "h2", "h3", "caption", "pre", "blockquote"};
  std::string out;
  bool inPre = false;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '<') {
      const size_t nameStart = i + 1 + (i + 1 < body.size() && body[i + 1] == '/');
      size_t nameEnd = nameStart;
      while (nameEnd < body.size() && std::isalnum(static_cast<unsigned char>(body[nameEnd]))) ++nameEnd;
      std::string name = body.substr(nameStart, nameEnd - nameStart);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const bool closing = nameStart == i + 2;
      bool block = false;
      for (const char* t : kBlockTags) block = block || name == t;
      // Inside pre every character counts; an end tag right after text stays on its line (in pre-wrap text a
      // newline there would be one more line).
      if (block && !inPre && !(closing && i > 0 && body[i - 1] != '>')) out += "\n    ";
      if (name == "pre") inPre = !closing;
    }
    out += body[i];
  }
  return out + "\n";
}

inline std::string Page(const std::string& style, const std::string& body, TPageForm form) {
  if (form == TPageForm::Compact)
    return "<!DOCTYPE HTML><html><head><style>" + style + "</style></head><body>" + body + "</body></html>";
  return "<!DOCTYPE HTML>\n<html>\n  <head>\n    <title>t</title>\n    <style>\n      " + style +
         "\n    </style>\n  </head>\n  <body>" + FormattedBody(body) + "  </body>\n</html>\n";
}

inline std::string ChromiumPage(const std::string& faceRules, const std::string& style, const std::string& body,
                                TPageForm form = TPageForm::Compact) {
  return Page(ChromiumStyle(faceRules) + " " + style, body, form);
}

inline std::string OurPage(const std::string& style, const std::string& body, TPageForm form = TPageForm::Compact) {
  return Page(BaseStyle() + " " + style, body, form);
}

// The frame name of a case's formatted page.
inline std::string FormattedName(const std::string& name) {
  return name + "-formatted";
}

// "frame" -> boxes, from the probe's "frame id left top width height" records.
inline std::map<std::string, TBoxes> ChromiumBoxes(const std::string& json) {
  std::map<std::string, TBoxes> out;
  const size_t a = json.find("\"boxes\":\"");
  if (a == std::string::npos) return out;
  const size_t b = json.find('"', a + 9);
  std::stringstream all(json.substr(a + 9, b - a - 9));
  for (std::string rec; std::getline(all, rec, ';');) {
    std::istringstream in(rec);
    std::string frame, id;
    TBox box;
    if (in >> frame >> id >> box.Left >> box.Top >> box.Width >> box.Height) out[frame][id] = box;
  }
  return out;
}

// Our boxes by id from a layout dump: a node line "kind tag.class#id ... rect=(l,t,r,b)" (the first line of an
// id wins: a table's block comes before its grid) and a table cell line "cell n #id x= y= w= h=".
inline TBoxes DumpBoxes(const std::string& dump) {
  TBoxes out;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const size_t hash = line.find('#');
    if (hash == std::string::npos) continue;
    const size_t end = line.find(' ', hash);
    const std::string id = line.substr(hash + 1, end - hash - 1);
    if (id.empty() || out.count(id)) continue;
    TBox box;
    if (const size_t r = line.find("rect=("); r != std::string::npos) {
      int l = 0, t = 0, ri = 0, bo = 0;
      if (std::sscanf(line.c_str() + r, "rect=(%d,%d,%d,%d)", &l, &t, &ri, &bo) != 4) continue;
      box = {double(l), double(t), double(ri - l), double(bo - t)};
    } else if (const size_t x = line.find(" x="); x != std::string::npos) {
      int l = 0, t = 0, w = 0, h = 0, column = -1;
      if (std::sscanf(line.c_str() + x, " x=%d y=%d w=%d h=%d", &l, &t, &w, &h) != 4) continue;
      std::sscanf(line.c_str() + line.find("cell "), "cell %d", &column);
      box = {double(l), double(t), double(w), double(h), column};
    } else {
      continue;
    }
    out[id] = box;
  }
  return out;
}

// Builds, lays out and paints one of our documents into a white picture (at least `height` high, or as high
// as the document); returns its layout dump.
inline std::string OurLayout(const std::u16string& text, int width = kFrameWidth, QImage* picture = nullptr,
                             int height = 0) {
  ThtDocument doc;
  doc.SetFonts(u"TwBox", u"TwBox", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
  auto buffer = TBuffer::CreateFromText(text, 1252, u"page.htm");
  THtmlParser parser(*buffer);
  parser.MarginWidth = parser.MarginHeight = 0;
  parser.ParseHtml(doc);
  int sw = 0, curs = 0;
  const int laidOut = doc.DoLogic(nullptr, 0, width, kFrameHeight, 0, sw, curs);
  QImage img(width, height > 0 ? height : std::clamp(laidOut, 1, 4000), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainterCanvas canvas(&img);
    doc.Draw(&canvas, {0, 0, width, img.height()}, 100000, 0, 0, 0, 0);
  }
  if (picture) *picture = img;
  return DumpLayout(doc);
}

inline std::string OurLayout(const std::string& asciiPage, int width = kFrameWidth) {
  return OurLayout(std::u16string(asciiPage.begin(), asciiPage.end()), width);
}

}  // namespace tidewell::htmlview::test
