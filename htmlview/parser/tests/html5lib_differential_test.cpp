// The tokenizer against html5lib's: over the information page, a tag-soup page and a few thousand generated
// documents, both token streams (normalised: names in lower case, white-space runs one space) must agree.
//
// Deliberate differences, kept out of the generated documents:
// - control characters 1..8 (each becomes "?" here), NUL and form feeds inside text;
// - "<% ... %>" server blocks, which disappear here and are text to html5lib;
// - "_" and "." in attribute names, which end a name here;
// - numeric references 128..159 (the byte in the page's code page here, the windows-1252 character always
//   in html5lib) and references without ";" (decoded here when the value is below 256);
// - "<!-->" and "<!--->", which html5lib takes as empty comments while a comment here ends only at "-->";
//   and "-- >" (dashes, spaces, ">"), which ends a comment here but not in html5lib;
// - attributes on end tags, duplicated attribute names (html5lib keeps the first and drops the rest), and the
//   raw-text elements (style, script, textarea, title) whose content the document builder reads itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <sstream>

#include "htmlview/parser/html_tokenizer.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace {

using test::Utf8;

class Html5libDifferentialTest : public test::HtmlViewTest {};

std::string Normalise(std::u16string_view s) {
  std::string out;
  bool white = false;
  for (char16_t c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      white = true;
      continue;
    }
    if (white) out.push_back(' ');
    white = false;
    out += Utf8(std::u16string_view(&c, 1));
  }
  if (white) out.push_back(' ');
  return out;
}

// Our token stream in the same form as data/html5lib_tokens.py prints.
std::string OurTokens(const std::string& utf8) {
  auto buffer = TBuffer::CreateFromStream(test::Bytes(utf8), u"");
  buffer->SetCodePage(65001);
  TSimpleParserContext context(65001);
  THtmlTokenizer t(*buffer, context);
  std::string out;
  std::u16string pending;
  bool havePending = false;
  auto flush = [&] {
    if (havePending) out += "T " + Normalise(pending) + "\n";
    pending.clear();
    havePending = false;
  };
  t.GetCh();
  for (t.Next(); t.Sy != EofSy; t.Next()) {
    if (t.Sy == StringSy) {
      pending += t.LCToken.S();
      havePending = true;
      continue;
    }
    flush();
    const TElemSymb start = StartSymbolOf(t.Sy);
    const bool endTag = start != CommandSy && start != t.Sy;
    const std::string name = t.Sy == CommandSy ? "?" : Utf8(ElemSymbNames(t.Sy));
    if (endTag) {
      out += "E " + name + "\n";
    } else {
      out += "S " + name;
      for (int i = 0; i < t.Attributes.Count(); ++i) {
        std::u16string lower = t.Attributes[i].WhichName;
        for (auto& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
        out += " " + Utf8(lower) + "=" + Normalise(t.Attributes[i].Name);
      }
      out += "\n";
    }
    if (t.Sy == StyleSy || t.Sy == ScriptSy) {
      // The raw content, as html5lib's bare tokenizer reads it: text.
      for (t.GetCh(); t.LCh != '<' && t.LCh != 0; t.GetCh()) pending.push_back(t.LCh);
      havePending = !pending.empty();
    }
  }
  flush();
  return out;
}

// Runs the Python side over the files; one output block per file. The paths go over in a list file in `dir`:
// thousands of them on one command line pass the system's limit on the length of one argument (the shell's
// command) once the temp folder's path is a little longer than /tmp.
std::vector<std::string> Html5libTokens(const std::string& python, const std::vector<std::string>& files,
                                        const tidewell::test::TempDir& dir) {
  std::string list;
  for (const auto& f : files) list += f + "\n";
  const std::string listFile = dir.Write("files.txt", list).string();
  const std::string cmd =
      python + " '" + (tidewell::test::TestDataDir() / "html5lib_tokens.py").string() + "' --list '" + listFile + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  std::vector<std::string> blocks;
  size_t start = 0;
  for (size_t end; (end = out.find("=====\n", start)) != std::string::npos; start = end + 6) {
    blocks.push_back(out.substr(start, end - start));
  }
  return blocks;
}

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::string Document() {
    std::string doc;
    const int items = Pick(5, 40);
    for (int i = 0; i < items; ++i) {
      switch (Pick(0, 9)) {
        case 0:
        case 1:
        case 2:
          doc += StartTag();
          break;
        case 3:
        case 4:
          doc += "</" + Word() + (Pick(0, 3) == 0 ? " " : "") + ">";
          break;
        case 5:
          doc += Entity();
          break;
        case 6:
          doc += "<!--" + Text() + (Pick(0, 3) ? "-->" : "--!>");
          break;
        case 7:
          doc += Pick(0, 1) ? " < " : "\n\t";
          break;
        default:
          doc += Text();
          break;
      }
    }
    return doc;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  template <size_t N>
  const char* Of(const char* const (&list)[N]) {
    return list[static_cast<size_t>(Pick(0, N - 1))];
  }

  std::string Word() {
    static const char* const kWords[] = {"p",     "div",  "span", "b",   "i",  "a",      "td",   "tr",
                                         "table", "h1",   "ul",   "li",  "em", "strong", "font", "center",
                                         "small", "code", "P",    "Div", "TD", "nobr"};
    return Of(kWords);
  }
  std::string Text() {
    static const char* const kTexts[] = {
        "hello", "two words",  "Caf\xC3\xA9", "\xE4\xB8\x80\xE4\xBA\x8C", "x=1", "  spaced  out ", "line\nbreak",
        "a>b",   "semi;colon", "end."};
    return Of(kTexts);
  }
  std::string Entity() {
    static const char* const kEntities[] = {"&amp;",    "&lt;",     "&gt;",     "&quot;",  "&nbsp;", "&copy;",
                                            "&eacute;", "&Alpha;",  "&hellip;", "&euro;",  "&#65;",  "&#x41;",
                                            "&#233;",   "&#x4E00;", "&#8364;",  "&#X263A;"};
    return Of(kEntities);
  }
  std::string Value() {
    switch (Pick(0, 4)) {
      case 0:
        return "=\"" + Text() + Entity() + "\"";
      case 1:
        return "='" + Text() + "'";
      case 2:
        return std::string("=") + Of({"12", "50%", "abc", "x1", "center", "2.5"});
      case 3:
        return " = \"" + std::string(Of({"a b", "", "100px"})) + "\"";
      default:
        return "";
    }
  }
  std::string StartTag() {
    static const char* const kNames[] = {"class",   "id",    "href", "width", "title",  "data-x",
                                         "colspan", "align", "lang", "x1",    "BORDER", "Src"};
    std::string tag = "<" + Word();
    std::vector<std::string> used;
    const int attrs = Pick(0, 3);
    for (int i = 0; i < attrs; ++i) {
      std::string name = Of(kNames);
      std::string lower = name;
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (std::find(used.begin(), used.end(), lower) != used.end()) continue;
      used.push_back(lower);
      tag += (Pick(0, 3) == 0 ? "\n  " : " ") + name + Value();
    }
    return tag + (Pick(0, 5) == 0 ? "/>" : ">");
  }

  std::mt19937 rng_;
};

TEST_F(Html5libDifferentialTest, TokenStreamsAgree) {
  const std::string python = tidewell::test::PythonWith("html5lib");
  if (python.empty()) TW_PEER_MISSING() << "python3-html5lib is not installed";

  tidewell::test::TempDir dir;
  std::vector<std::string> docs;
  std::vector<std::string> names;
  for (const char* fixture : {"info_page.htm", "tag_soup.htm"}) {
    docs.push_back(tidewell::test::TempDir::Read(tidewell::test::TestDataDir() / fixture));
    names.push_back(fixture);
  }
  Generator gen(32);
  for (int i = 0; i < 3000; ++i) {
    docs.push_back(gen.Document());
    names.push_back("generated " + std::to_string(i));
  }
  std::vector<std::string> files;
  for (size_t i = 0; i < docs.size(); ++i) files.push_back(dir.Write(std::to_string(i) + ".htm", docs[i]).string());
  const std::vector<std::string> theirs = Html5libTokens(python, files, dir);
  ASSERT_EQ(theirs.size(), docs.size());
  int failures = 0;
  for (size_t i = 0; i < docs.size(); ++i) {
    const std::string ours = OurTokens(docs[i]);
    if (ours != theirs[i] && ++failures <= 5) {
      ADD_FAILURE() << names[i] << "\n--- document\n"
                    << docs[i] << "\n--- ours\n"
                    << ours << "--- html5lib\n"
                    << theirs[i];
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace tidewell::htmlview
