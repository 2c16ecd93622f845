// What the parser hands to the form layer (recorded by a fake builder): forms and their blocks, selects with
// options without end tags, text areas, object tags with parameters, and the frame-set calls of a frame viewer.

#include <gtest/gtest.h>

#include "htmlview/document/tests/table_test_support.h"
#include "htmlview/parser/form_builder.h"

namespace tidewell::htmlview {
namespace {

// An empty list gives an empty string, so a log line that ends in a joined attribute list then
// ends in a bare space, as in "option [Three] ".
std::string Join(const std::vector<std::u16string>& v) {
  std::string r;
  for (const auto& s : v) r += (r.empty() ? "" : ",") + test::Utf8(s);
  return r;
}

// Turns the parser's callbacks into lines of text in Log, so one vector comparison checks their
// arguments and their order together. Sections, properties and the trailing integers are left out
// of the lines.
class RecordingBuilder : public IHtmlFormBuilder {
 public:
  void BeginForm(const TAttributeList& a) override { Log.push_back("form " + Join(a.CreateStringList())); }
  void EndForm() override { Log.push_back("/form"); }
  void AddFormControl(TElemSymb sym, const TAttributeList& a, TProperties&, TSection&, int) override {
    Log.push_back(std::string("control ") + ElemSymbIdent(sym) + " " + Join(a.CreateStringList()));
  }
  void AddTextAreaText(const std::u16string& text) override {
    std::string t = test::Utf8(text);
    // Shows a CR LF pair as a visible backslash and n. The search can restart from the front after
    // a replacement because the inserted text holds no CR LF, so the loop ends. A bare LF would
    // stay as it is and fail the comparison.
    for (size_t p; (p = t.find("\r\n")) != std::string::npos;) t.replace(p, 2, "\\n");
    Log.push_back("text [" + t + "]");
  }
  // The selected flag and the attribute list are logged separately. A selected option therefore
  // reads "selected SELECTED=", first from the flag and then from its attribute.
  void AddOption(const std::u16string& text, bool selected, const std::vector<std::u16string>& a, int) override {
    Log.push_back("option [" + test::Utf8(text) + "]" + (selected ? " selected" : "") + " " + Join(a));
  }
  void ResetToValue() override { Log.push_back("reset"); }
  bool ObjectTag(const TAttributeList& a, const std::vector<std::vector<std::u16string>>& params, TProperties&,
                 TSection&, int) override {
    std::string p;
    for (const auto& v : params) p += "(" + Join(v) + ")";
    Log.push_back("object " + Join(a.CreateStringList()) + " " + p);
    // The answer steers the parser: true makes it drop the fallback content of the object element,
    // false makes it read that content as ordinary page content.
    return KeepPanel;
  }
  std::vector<std::string> Log;
  bool KeepPanel = false;
};

class FormParseTest : public test::TableTest {
 protected:
  // Parses with the recorder attached, whereas Parse() serves the tests that run without a form
  // builder. The parser is local and holds just a pointer to the fixture's recorder, which
  // outlives it. Tests that parse in a loop call SetUp() before each round.
  void ParseWith(std::u16string_view html) {
    buffer = TBuffer::CreateFromText(html, 1252, u"test.htm");
    THtmlParser parser(*buffer);
    parser.FormBuilder = &builder;
    parser.ParseHtml(*doc);
  }
  // Gives an empty string if the first node is not a block, so a comparison with expected text
  // fails instead of dereferencing null.
  std::string BodyText() {
    auto* body = dynamic_cast<TBlock*>((*doc)[0]);
    return body ? CellText(*body->MyCell) : "";
  }
  RecordingBuilder builder;
};

// An option's text ends at the next option tag or at the end of the select: " One " arrives as
// "One" and "Two  " as "Two". The reset call comes after the last option.
TEST_F(FormParseTest, SelectOptionsWithoutEndTagsAreTrimmedOnePerOption) {
  ParseWith(u"<select name=s><option value=1> One <option selected>Two  <option>Three</select>after");
  EXPECT_EQ(builder.Log, (std::vector<std::string>{"control SelectSy NAME=s", "option [One] VALUE=1",
                                                   "option [Two] selected SELECTED=", "option [Three] ",
                                                   "reset"}));
  EXPECT_EQ(BodyText(), "after");  // option texts never show as text
}

TEST_F(FormParseTest, AnUnclosedSelectEndsWhereAnotherControlOrAParagraphStarts) {
  const struct {
    const char16_t* page;
    const char* after;
  } cases[] = {
      {u"<select name=s><option>One<input name=i>after", "after"},
      {u"<select name=s><option>One<p>after", "after"},
  };
  for (const auto& c : cases) {
    // GoogleTest runs SetUp() once per test, not once per loop round, so it is called by hand
    // here. The recorder's log is cleared as well, or the second page would be compared with the
    // first page's options too.
    SetUp();
    builder.Log.clear();
    ParseWith(c.page);
    std::vector<std::string> options;
    // Other callbacks are logged too, so just the option lines are compared; rfind with position 0
    // matches at the start of the line alone.
    for (const std::string& line : builder.Log)
      if (line.rfind("option", 0) == 0) options.push_back(line);
    EXPECT_EQ(options, (std::vector<std::string>{"option [One] "})) << test::Utf8(c.page);
    EXPECT_EQ(BodyText(), c.after) << test::Utf8(c.page);
  }
}

// The text arrives line by line, with the break attached to the line it ends: an empty first line,
// then "first & <b>" with its break, then "last" without one. Entities are decoded, but a tag such
// as <b> stays text. The LF of the page reaches the builder as CR LF, which the recorder shows as
// \n.
TEST_F(FormParseTest, TextAreaStartingWithALineBreakStartsWithAnEmptyLine) {
  ParseWith(u"<textarea name=t>\nfirst &amp; <b>\nlast</TEXTAREA>after");
  EXPECT_EQ(builder.Log, (std::vector<std::string>{"control TextAreaSy NAME=t", "text [\\n]",
                                                   "text [first & <b>\\n]", "text [last]", "reset"}));
  EXPECT_EQ(BodyText(), "after");
}

// The second form tag closes the first form without an EndForm call, so the log holds a single
// "/form", the one for form b. A builder has to treat BeginForm as the end of a form still open.
TEST_F(FormParseTest, FormsBecomeBlocksAndAFormStartEndsTheOpenForm) {
  ParseWith(u"<form action=a><input name=i>x<form action=b>y</form>z");
  EXPECT_EQ(builder.Log, (std::vector<std::string>{"form ACTION=a", "control InputSy NAME=i", "form ACTION=b",
                                                   "/form"}));
  auto* body = dynamic_cast<TBlock*>((*doc)[0]);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(CellText(*body->MyCell), "x y z");
  EXPECT_EQ(body->MyCell->Count(), 3);  // two form blocks and the text after them
}

TEST_F(FormParseTest, FormsAndControlsInsidePreformattedText) {
  ParseWith(u"<pre>a\r\n<form action=f>b <input name=i> c\r\n<textarea name=t>t1\r\nt2</textarea>d\r\n"
            u"<select name=s><option>o1<option>o2</select>e</form>f\r\n<form action=g>g\r\n</pre>z");
  // Form g has no end tag, yet the end of the pre element still produces its "/form", unlike a
  // form that is cut off by another form tag.
  EXPECT_EQ(builder.Log,
            (std::vector<std::string>{"form ACTION=f", "control InputSy NAME=i", "control TextAreaSy NAME=t",
                                      "text [t1\\n]", "text [t2]", "reset", "control SelectSy NAME=s",
                                      "option [o1] ", "option [o2] ", "reset", "/form", "form ACTION=g", "/form"}));
  auto* body = dynamic_cast<TBlock*>((*doc)[0]);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->MyCell->Count(), 2);  // the pre block and "z"
  auto* pre = dynamic_cast<TBlock*>((*body->MyCell)[0]);
  ASSERT_NE(pre, nullptr);
  // The pre block: "a", a form block (its lines, the text around the controls kept in order), "f", the second
  // form (closed at the end of the pre element).
  ASSERT_EQ(pre->MyCell->Count(), 4);
  auto* form = dynamic_cast<TBlock*>((*pre->MyCell)[1]);
  ASSERT_NE(form, nullptr);
  // A control adds no characters to the text, so the blanks on both sides of the input meet: "b "
  // and " c" give two spaces. The single spaces before d and e stand for the line breaks in the
  // source.
  EXPECT_EQ(CellText(*form->MyCell), "b  c d e");
  // Inside the form block the text must stay preformatted; an ordinary paragraph section here
  // would mean that the form tag had ended the pre mode.
  for (TSectionBase* s : *form->MyCell) EXPECT_NE(dynamic_cast<TPreFormated*>(s), nullptr);
  EXPECT_EQ(CellText(*pre->MyCell), "a b  c d e f g");
}

// The tags vanish but their text stays, and they break no line: a, L, b and c run together as
// "aLbc" within the one pre block.
TEST_F(FormParseTest, FieldsetTagsInsidePreformattedTextAreDropped) {
  Parse(u"<pre>a<fieldset><legend>L</legend>b</fieldset>c</pre>");
  auto* body = dynamic_cast<TBlock*>((*doc)[0]);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->MyCell->Count(), 1);
  EXPECT_EQ(CellText(*body->MyCell), "aLbc");
}

// The parameters are collected first and handed over in one ObjectTag call, one attribute list per
// param tag, so the first log line already shows both of them.
TEST_F(FormParseTest, ObjectFallbackHiddenOnlyWhenTheHandlerKeepsThePanel) {
  for (bool keep : {true, false}) {
    SetUp();
    // Assigning a fresh recorder clears the log and KeepPanel in one step. The parser is given the
    // address of this same member, so the flag must be set before ParseWith.
    builder = RecordingBuilder();
    builder.KeepPanel = keep;
    ParseWith(u"<object type=x><param name=a value=1> <param name=b value=2>fallback</object>after");
    ASSERT_FALSE(builder.Log.empty());
    EXPECT_EQ(builder.Log[0], "object TYPE=x (NAME=a,VALUE=1)(NAME=b,VALUE=2)");
    EXPECT_EQ(BodyText(), keep ? "after" : "fallbackafter") << keep;
  }
}

// With the panel kept, d follows a on the same line and e starts the next: "ad e". With the
// fallback shown, the break right after the param tag is swallowed, so fb joins a, and c on the
// next line joins d: "afb cd e".
TEST_F(FormParseTest, InPreformattedTextAnObjectsFallbackKeepsItsLines) {
  for (bool keep : {true, false}) {
    SetUp();
    builder = RecordingBuilder();
    builder.KeepPanel = keep;
    ParseWith(u"<pre>a<object type=x><param name=p value=1>\nfb\nc</object>d\ne</pre>");
    ASSERT_FALSE(builder.Log.empty());
    EXPECT_EQ(builder.Log[0], "object TYPE=x (NAME=p,VALUE=1)");
    // Kept: the fallback goes; passed: it is read as preformatted text from the line after the parameters.
    EXPECT_EQ(BodyText(), keep ? "ad e" : "afb cd e") << keep;
  }
  // Without a host for object tags the parameters are dropped and the rest is text as usual.
  SetUp();
  // Here the break after the param tag survives, unlike with a builder attached: a, fb and c stand
  // on three lines, which reads "a fb c".
  Parse(u"<pre>a<object><param name=p value=1>\nfb</object>\nc</pre>");
  EXPECT_EQ(BodyText(), "a fb c");
}

TEST_F(FormParseTest, WithoutABuilderObjectContentIsShownAndParamsIgnored) {
  // The option's text "o" stays out of the body even though no builder takes it.
  Parse(u"<object><param name=a value=1>fallback</object><select><option>o</select>z");
  auto* body = dynamic_cast<TBlock*>((*doc)[0]);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(CellText(*body->MyCell), "fallbackz");
}

// Frame sets are opaque handles to the parser, so small integers cast to pointers serve as handles
// and are never dereferenced. The log can then show which frame set a call was meant for.
class RecordingFrames : public IFrameSetBuilder {
 public:
  void* CreateSubFrameSet(void* fs) override {
    Log.push_back("sub of " + std::to_string(reinterpret_cast<intptr_t>(fs)));
    // The tests pass 1 as the handle of the outermost frame set, so counting up before returning
    // makes the first nested one 2 and keeps the two apart.
    return reinterpret_cast<void*>(++Next);
  }
  void AddFrame(void* fs, const TAttributeList& a, const std::u16string& name) override {
    Log.push_back("frame " + std::to_string(reinterpret_cast<intptr_t>(fs)) + " " + Join(a.CreateStringList()) +
                  " " + test::Utf8(name));
  }
  void DoAttributes(void* fs, const TAttributeList& a) override {
    Log.push_back("attrs " + std::to_string(reinterpret_cast<intptr_t>(fs)) + " " + Join(a.CreateStringList()));
  }
  void SetTitleAndBase(void* fs, const std::u16string& title, const std::u16string& base,
                       const std::u16string& target) override {
    std::string line = "title " + std::to_string(reinterpret_cast<intptr_t>(fs)) + " " + test::Utf8(title);
    // Base and target are logged just when at least one is set, which keeps the line for a plain
    // page down to "title 1 T".
    if (!base.empty() || !target.empty()) line += " base " + test::Utf8(base) + " " + test::Utf8(target);
    Log.push_back(line);
  }
  std::vector<std::string> Log;
  intptr_t Next = 1;
};

TEST_F(FormParseTest, FrameSetsCallTheFrameViewer) {
  auto buf = TBuffer::CreateFromText(
      u"<html><head><title>T</title></head><frameset cols=\"50%,*\"><frame src=a.htm>"
      u"<frameset rows=\"1,2\"><frame src=b.htm></frameset><noframes>no<frame src=x></noframes></frameset>",
      1252, u"f.htm");
  THtmlParser parser(*buf);
  EXPECT_TRUE(parser.IsFrame());
  RecordingFrames frames;
  // The same parser is used after IsFrame(), so the question must not use up the input. In the
  // expected log a set's attributes come before its frames, the nested set closes before its
  // parent, and the frame inside noframes does not appear.
  parser.ParseFrame(frames, reinterpret_cast<void*>(1), u"main");
  // Each frame set, the nested one too, receives the title at its end.
  EXPECT_EQ(frames.Log,
            (std::vector<std::string>{"attrs 1 COLS=50%,*", "frame 1 SRC=a.htm main", "sub of 1", "attrs 2 ROWS=1,2",
                                      "frame 2 SRC=b.htm main", "title 2 T", "title 1 T"}));
  // A frameset tag that comes after a body tag does not make the page a frame set.
  auto plain = TBuffer::CreateFromText(u"<html><body><frameset></frameset>", 1252, u"p.htm");
  THtmlParser p2(*plain);
  EXPECT_FALSE(p2.IsFrame());
}

// The head of a frame-set document: the base and its target reach the frame set with the title; meta
// elements, background sounds and scripts (in the head and inside the frame set) reach the frame viewer's
// handlers; a script's text is not markup.
TEST_F(FormParseTest, AFrameSetDocumentsHeadReachesTheFrameViewer) {
  auto buf = TBuffer::CreateFromText(
      u"<html><head><title> Frames &amp; more </title><base href=\"http://h/d/\" target=right>"
      u"<meta http-equiv=refresh content=\"5; url=x.htm\"><bgsound src=s.wav loop=2>"
      u"<script type=text/js>if (a<b) document.write('<frameset><p>')</script></head>"
      u"<frameset rows=*><script>go()</script><frame src=a.htm></frameset>",
      1252, u"f.htm");
  THtmlParser parser(*buf);
  // All three handlers write to one list, so the order between meta, sound and script events is
  // checked too. They are in place before IsFrame() is called, so an event raised by that call
  // would show up here.
  std::vector<std::string> events;
  const TMetaType meta = [&](const std::u16string& httpEq, const std::u16string& name, const std::u16string& content) {
    events.push_back("meta " + test::Utf8(httpEq) + "|" + test::Utf8(name) + "|" + test::Utf8(content));
  };
  parser.SoundEvent = [&](const std::u16string& src, int loop, bool terminate) {
    events.push_back("sound " + test::Utf8(src) + " " + std::to_string(loop) + (terminate ? " end" : ""));
  };
  parser.ScriptEvent = [&](const std::u16string&, const std::u16string& type, const std::u16string&,
                           const std::u16string& text) {
    events.push_back("script " + test::Utf8(type) + " " + test::Utf8(text));
  };
  EXPECT_TRUE(parser.IsFrame());
  EXPECT_TRUE(events.empty()) << "asking raises nothing";
  RecordingFrames frames;
  parser.ParseFrame(frames, reinterpret_cast<void*>(1), u"top", meta);
  // The title arrives with its entity decoded but its outer blanks kept, hence the double spaces
  // around "Frames & more".
  EXPECT_EQ(frames.Log, (std::vector<std::string>{"attrs 1 ROWS=*", "frame 1 SRC=a.htm top",
                                                  "title 1  Frames & more  base http://h/d/ right"}));
  EXPECT_EQ(events,
            (std::vector<std::string>{"meta refresh||5; url=x.htm", "sound s.wav 2",
                                      "script text/js if (a<b) document.write('<frameset><p>')", "script  go()"}));

  // A page whose only frameset tag is in a script's text is no frame set; a frameset after a script is.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"<html><head><script>document.write('<frameset cols=*>')</script></head><body>x", false},
      {u"<script src=\"a.js\"/><frameset cols=*></frameset>", true},
      {u"<script><!-- x --></script><frameset cols=*></frameset>", true},
      {u"<?xml version=\"1.0\"?><frameset cols=*></frameset>", false},
  };
  // The self-closed script ends at its slash, so the frameset after it counts, while a leading XML
  // declaration rules the page out despite its frameset tag. The position check demands that
  // IsFrame() leaves the buffer at its start, ready for the real parse.
  for (const auto& [page, isFrame] : cases) {
    auto b = TBuffer::CreateFromText(page, 1252, u"g.htm");
    THtmlParser p(*b);
    EXPECT_EQ(p.IsFrame(), isFrame) << test::Utf8(page);
    EXPECT_EQ(b->Position(), 0);
  }
}

}  // namespace
}  // namespace tidewell::htmlview
