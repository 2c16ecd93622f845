// Forms without windows: pages parsed with the document's form builder (plain widgets stand in for the
// viewer's), submissions, radio groups, sizes, data restore, tab order, and the embedded bars and panels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/forms/embedded.h"
#include "htmlview/forms/form_document_builder.h"
#include "htmlview/forms/forms.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/null_canvas.h"
#include "htmlview/tests/tree_nodes.h"
#include "platform/canvas.h"

namespace tidewell::htmlview {
namespace {

using Strings = std::vector<std::string>;

Strings U8(const std::vector<std::u16string>& v) {
  Strings r;
  for (const auto& s : v) r.push_back(test::Utf8(s));
  return r;
}

class FormsTest : public test::DocTest {
 protected:
  void Load(std::u16string_view html) {
    buffer = TBuffer::CreateFromText(html, 1252, u"test.htm");
    THtmlParser parser(*buffer);
    TDocumentFormBuilder builder(*doc);
    parser.FormBuilder = &builder;
    parser.ParseHtml(*doc);
    forms().SubmitForm = [this](const std::u16string& action, const std::u16string&, const std::u16string&,
                                const std::u16string& method, std::vector<std::u16string> results) {
      Submitted.push_back(test::Utf8(method) + " " + test::Utf8(action));
      Results = U8(results);
    };
  }
  TDocumentForms& forms() { return *doc->Forms; }
  THtmlForm& form(int i = 0) { return *forms().HtmlFormList.at(static_cast<size_t>(i)); }
  template <class T = TFormControlObj>
  T* control(int i) {
    return dynamic_cast<T*>(forms().FormControlList.at(static_cast<size_t>(i)));
  }
  TPlainFormWidget& widget(int i) { return static_cast<TPlainFormWidget&>(*control(i)->TheControl()); }
  Strings Submission(int i = 0) { return U8(form(i).GetFormSubmission()); }
  template <class T>
  std::vector<T*> Embedded() {
    std::vector<T*> r;
    for (TFloatingObj* p : forms().PanelList)
      if (auto* t = dynamic_cast<T*>(p)) r.push_back(t);
    return r;
  }

  std::unique_ptr<TBuffer> buffer;
  std::vector<std::string> Submitted;
  Strings Results;
};

TEST_F(FormsTest, APageWithoutFormsMakesNoFormAndNoControl) {
  Load(u"<h2>Info</h2><table><tr><td class=b>Name</td><td>Value</td></tr></table>");
  EXPECT_TRUE(forms().HtmlFormList.empty());
  EXPECT_TRUE(forms().FormControlList.empty());
  EXPECT_TRUE(forms().PanelList.empty());
}

TEST_F(FormsTest, AControlOutsideAFormGetsOneImplicitForm) {
  Load(u"<input name=a value=1><input name=b value=2>");
  ASSERT_EQ(forms().HtmlFormList.size(), 1u);
  EXPECT_EQ(form().ControlList.size(), 2u);
  EXPECT_EQ(Submission(), (Strings{"a=1", "b=2"}));
}

// What a host reads of a form and its controls through their accessors.
TEST_F(FormsTest, TheFormAndItsControlsAnswerTheirAccessors) {
  Load(
      u"<form><input type=hidden name=h value=v><input type=Text name=a id=I title=\"the title\" value=x>"
      u"<input type=hidden name=g><select name=s><option>o</select><input type=radio name=r tabindex=2>"
      u"</form>");
  // A hidden input joins its form while it is made; it is still no visible control of the form.
  EXPECT_EQ(form().NonHiddenCount(), 3);
  auto* edit = control<TEditFormControlObj>(1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(test::Utf8(edit->Name()), "a");
  EXPECT_EQ(test::Utf8(edit->ID()), "I");
  EXPECT_EQ(test::Utf8(edit->Title()), "the title");
  EXPECT_EQ(test::Utf8(edit->Value()), "x");
  EXPECT_EQ(test::Utf8(edit->InputType()), "text");
  auto* hidden = control(0);
  EXPECT_TRUE(hidden->Hidden());
  EXPECT_EQ(hidden->TheControl(), nullptr);
  EXPECT_EQ(hidden->Left(), -4000);
  EXPECT_EQ(hidden->Top(), 0);
  EXPECT_EQ(hidden->GetClientWidth(), 0);
  EXPECT_EQ(hidden->GetClientHeight(), 0);
  EXPECT_FALSE(hidden->TabStop());
  hidden->SetTabOrder(3);
  EXPECT_EQ(hidden->TabOrder(), -1);
  Layout(600);
  // The radio's tab index gave it the first place of the keyboard order; the edit has none.
  auto* radio = control<TRadioButtonFormControlObj>(4);
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->TabOrder(), 0);
  EXPECT_EQ(edit->TabOrder(), -1);
  edit->SetTabOrder(1);
  EXPECT_EQ(forms().TabOrder().at(1), edit);
  radio->SetColor(0x123456);
  EXPECT_EQ(radio->Color(), 0x123456u);
  auto* select = control<TComboFormControlObj>(3);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->TheOptions().Count(), 1);
  EXPECT_GT(std::abs(select->TheFont().Height), 0);
}

TEST_F(FormsTest, DisabledAttributeValues) {
  Load(u"<form action=go method=post><input name=a value=1 disabled><input name=b value=2 disabled=No>"
       u"<input name=c value=3 disabled=0><input name=d value=4 disabled=yes><input name=e value=5></form>");
  const bool expected[] = {true, false, false, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(control(i)->Disabled, expected[i]) << i;
  EXPECT_FALSE(widget(0).Enabled());
  // The form's data keeps disabled controls; a submission leaves them out.
  EXPECT_EQ(Submission(), (Strings{"a=1", "b=2", "c=3", "d=4", "e=5"}));
  form().SubmitTheForm(u"");
  EXPECT_EQ(Submitted, (Strings{"post go"}));
  EXPECT_EQ(Results, (Strings{"b=2", "c=3", "e=5"}));
}

TEST_F(FormsTest, InputTypes) {
  Load(u"<input type=colour name=a><input type=PassWord name=p value=secret><input type=file name=f value=x>"
       u"<input type=hidden name=h value=v><input type=reset><input type=submit name=s>");
  EXPECT_NE(control<TEditFormControlObj>(0), nullptr);
  EXPECT_FALSE(widget(0).Password);
  ASSERT_NE(control<TEditFormControlObj>(1), nullptr);
  EXPECT_TRUE(widget(1).Password);
  // A file input: an emptied edit and its browse button, on one line.
  auto* fileEdit = control<TEditFormControlObj>(2);
  auto* browse = control<TButtonFormControlObj>(3);
  ASSERT_TRUE(fileEdit && browse);
  EXPECT_EQ(browse->MyEdit, fileEdit);
  EXPECT_EQ(browse->Which, 3);
  EXPECT_EQ(test::Utf8(browse->TheControl()->Caption()), "Browse...");
  EXPECT_EQ(fileEdit->TheControl()->Text(), u"");
  EXPECT_TRUE(control(4)->Hidden());
  EXPECT_EQ(test::Utf8(control(5)->TheControl()->Caption()), "Reset");
  EXPECT_EQ(test::Utf8(control(6)->TheControl()->Caption()), "Submit");
  EXPECT_EQ(Submission(), (Strings{"a=", "p=secret", "f=", "h=v"}));
  // The browse button hands the edit's text to the host and writes the answer back.
  forms().FileBrowse = [](TFormControlObj*, std::u16string& s) { s = u"/tmp/" + s + u"chosen.txt"; };
  browse->ButtonClick();
  EXPECT_EQ(test::Utf8(fileEdit->TheControl()->Text()), "/tmp/chosen.txt");
}

// The marks the text takes for the controls: one each, two for a file input (never a line break after them),
// and the picture's mark for an image input, whose control stays out of the section's controls.
TEST_F(FormsTest, ControlsTakeTheirMarksInTheText) {
  Load(u"<p>a<input name=e>b<input type=file name=f>c<input type=image src=x.png name=i>d</p>");
  TSection* text = nullptr;
  for (TSection* t : test::AllNodes<TSection>(*doc, true))
    if (t->Len > 0) text = t;
  ASSERT_NE(text, nullptr);
  const std::u16string marks = {u'a', FormControlMark, u'b', FormControlMark, FormControlMark, u'c', ObjectMark, u'd',
                                u' '};
  EXPECT_EQ(test::Utf8(text->BuffS), test::Utf8(marks));
  EXPECT_EQ(text->Brk[3], twNo);
  EXPECT_EQ(text->Brk[4], twNo);
  EXPECT_EQ(text->Brk[1], twYes);
  EXPECT_EQ(text->FormControls.Count(), 3);
  EXPECT_EQ(text->Images.Count(), 1);
  EXPECT_NE(dynamic_cast<TImageObj*>(text->Images[0]), nullptr);
}

// A file input's id names the input, that is its edit: the browse button beside it carries no id of its own and
// must not take the name over (a link to "#pick" goes to the edit, and the button's removal leaves the name).
TEST_F(FormsTest, AFileInputsIdNamesItsEdit) {
  Load(u"<input type=file id=pick name=f><input id=after>");
  auto* fileEdit = control<TEditFormControlObj>(0);
  auto* browse = control<TButtonFormControlObj>(1);
  ASSERT_TRUE(fileEdit && browse);
  ASSERT_NE(doc->IDNameList, nullptr);
  EXPECT_EQ(doc->IDNameList->Find(u"pick"), fileEdit);
  EXPECT_EQ(doc->IDNameList->Find(u"after"), control(2));
  EXPECT_TRUE(browse->FHtmlId.empty());
}

// A bordered file input is one box: the frame goes round the edit and the browse button together, the same
// whether the input starts its line or follows text; the edit makes room for the left border (and margin), the
// button for the right one, and nothing stands between them.
TEST_F(FormsTest, ABorderedFileInputIsFramedWholeWhereverItStands) {
  struct Case {
    const char16_t* page;
    int left, right;  // the room outside each end: margin and border
  };
  const Case cases[] = {
      {u"<p><input type=file name=f style='border:2px solid'></p>next", 2, 2},
      {u"<p>text <input type=file name=f style='border:2px solid'></p>next", 2, 2},
      {u"<p>text <input type=file name=f style='border:3px solid;margin:0 5px 0 7px'> after</p>", 10, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Utf8(c.page));
    SetUp();
    Load(c.page);
    Layout(600);
    int first = -1;
    const TSection* text = nullptr;
    for (int p = 0; p < doc->Len && first < 0; ++p) {
      char16_t ch = 0;
      const TSectionBase* obj = nullptr;
      if (doc->GetChAtPos(p, ch, obj) && ch == FormControlMark) {
        first = p;
        text = dynamic_cast<const TSection*>(obj);
      }
    }
    ASSERT_GE(first, 0);
    ASSERT_NE(text, nullptr);
    TInlineList& list = *doc->InlineList;
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetStartB(0), first);
    EXPECT_EQ(list.GetEndB(0), first + 2);
    auto* edit = control<TEditFormControlObj>(0);
    auto* browse = control<TButtonFormControlObj>(1);
    ASSERT_TRUE(edit && browse);
    EXPECT_EQ(edit->HSpaceL, c.left);
    EXPECT_EQ(edit->HSpaceR, 0);
    EXPECT_EQ(browse->HSpaceL, 0);
    EXPECT_EQ(browse->HSpaceR, c.right);
    EXPECT_EQ(edit->VSpaceT, browse->VSpaceT);
    EXPECT_EQ(edit->VSpaceB, browse->VSpaceB);
    // Painted: one frame, from the edit's left edge to the button's right one.
    test::NullCanvas canvas;
    doc->Draw(&canvas, ThtRect{0, 0, 600, 400}, 600, 0, 0, 0, 0);
    ASSERT_FALSE(text->Lines.empty());
    const auto& borders = text->Lines[0].BorderList;
    ASSERT_EQ(borders.size(), 1u);
    EXPECT_EQ(borders[0].BRect.Left, edit->DrawXX);
    EXPECT_EQ(borders[0].BRect.Right, browse->DrawXX + browse->GetClientWidth());
    EXPECT_EQ(browse->DrawXX, edit->DrawXX + edit->GetClientWidth());
  }
}

// A button without a value attribute shows its kind's default caption; an empty value is an empty caption,
// and a pressed submit button with an empty value sends its name with the empty value.
TEST_F(FormsTest, AButtonsEmptyValueIsAnEmptyCaption) {
  struct Case {
    const char16_t* attrs;
    const char* caption;
  };
  const Case cases[] = {
      {u"type=button", "Button"},          {u"type=submit", "Submit"},          {u"type=reset", "Reset"},
      {u"type=button value=''", ""},       {u"type=submit value=''", ""},       {u"type=reset value=\"\"", ""},
      {u"type=button value", ""},          {u"type=submit value=Go", "Go"},     {u"type=reset value=' '", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Utf8(c.attrs));
    SetUp();
    Load(std::u16string(u"<form action=go><input name=b ") + c.attrs + u"></form>");
    auto* button = control<TButtonFormControlObj>(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(test::Utf8(button->TheControl()->Caption()), c.caption);
  }
  SetUp();
  Load(u"<form action=go><input name=a value=1><input type=submit name=b value=''></form>");
  control<TButtonFormControlObj>(1)->ButtonClick();
  EXPECT_EQ(Results, (Strings{"a=1", "b="}));
}

// A file input's style width is the width of the whole box: the edit takes what the browse button leaves. A
// percentage is a share of the line's width for the pair. The style's height is both parts' height.
TEST_F(FormsTest, AFileInputsStyleWidthSizesTheWholeBox) {
  struct Case {
    const char16_t* style;
    int whole;  // the edit's and the button's widths together, at a line width of 600
  };
  const Case cases[] = {
      {u"width:200px;border:4px solid", 200},
      {u"width:200px", 200},
      {u"width:50%", 300},
      {u"width:25%", 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Utf8(c.style));
    SetUp();
    Load(std::u16string(u"<p><input type=file name=f style='") + c.style + u"'></p><p><input type=file name=g></p>");
    Layout(600);
    auto* edit = control<TEditFormControlObj>(0);
    auto* browse = control<TButtonFormControlObj>(1);
    ASSERT_TRUE(edit && browse);
    EXPECT_EQ(edit->GetClientWidth() + browse->GetClientWidth(), c.whole);
    // The button keeps the width its caption needs, as in a file input without a style.
    EXPECT_EQ(browse->GetClientWidth(), control(3)->GetClientWidth());
  }
  SetUp();
  Load(u"<p><input type=file name=f style='height:50px;border:4px solid'></p>");
  Layout(600);
  auto* edit = control<TEditFormControlObj>(0);
  auto* browse = control<TButtonFormControlObj>(1);
  ASSERT_TRUE(edit && browse);
  EXPECT_EQ(browse->GetClientHeight(), 42);
  EXPECT_EQ(edit->GetClientHeight(), 42);
}

// A control that is not displayed (display:none on itself or on any element round it) has no box: it takes no
// character and no room in the text, its window is never shown, Tab never reaches it; its value is still sent.
TEST_F(FormsTest, AControlThatIsNotDisplayedIsNeitherShownNorReachedButSent) {
  const char16_t* const pages[] = {
      u"<p>a<span style='display:none'><input name=f value=1></span>b</p>",
      u"<p>a<input name=f value=1 style='display:none;border:4px solid;width:60px'>b</p>",
      u"<p>a<span style='display:none'><b><select name=f><option>1</select></b></span>b</p>",
      u"<div style='display:none'><p>a<input name=f value=1>b</p></div><p>ab</p>",
      u"<p>a<span style='display:none'><input type=file name=f></span>b</p>",
      u"<p>a<input type=file name=f style='display:none;border:4px solid'>b</p>",
  };
  for (const char16_t* page : pages) {
    SCOPED_TRACE(test::Utf8(page));
    SetUp();
    Load(std::u16string(u"<form>") + page + u"<input name=shown value=2></form>");
    forms().FileBrowse = [](TFormControlObj*, std::u16string& s) { s = u"1"; };
    if (auto* browse = dynamic_cast<TButtonFormControlObj*>(forms().FormControlList.at(1))) browse->ButtonClick();
    const int shown = static_cast<int>(forms().FormControlList.size()) - 1;
    int marks = 0;
    for (TSection* t : test::AllNodes<TSection>(*doc, true))
      marks += static_cast<int>(std::count(t->BuffS.begin(), t->BuffS.end(), FormControlMark));
    EXPECT_EQ(marks, 1);
    Layout(600);
    test::NullCanvas canvas;
    doc->Draw(&canvas, ThtRect{0, 0, 600, 400}, 600, 0, 0, 0, 0);
    forms().FormControlList.ActivateTabbing();
    EXPECT_EQ(forms().TabOrder(), (std::vector<TFormControlObj*>{control(shown)}));
    for (int i = 0; i < shown; ++i) {
      EXPECT_FALSE(control(i)->ShowIt) << i;
      EXPECT_FALSE(control(i)->TheControl()->Visible()) << i;
    }
    EXPECT_EQ(Submission(), (Strings{"f=1", "shown=2"}));
  }
}

TEST_F(FormsTest, EditSizeAttribute) {
  const std::pair<const char16_t*, int> cases[] = {{u"", 15},         {u" size=20", 20},  {u" size=\"20,3\"", 20},
                                                   {u" size=\"20 px\"", 20}, {u" size=\"x,y\"", 20}, {u" size=\",\"", 15},
                                                   {u" size=0", 20},  {u" size=-3", 20}};
  for (const auto& [attr, size] : cases) {
    SetUp();
    Load(std::u16string(u"<input name=a") + attr + u">");
    EXPECT_EQ(control<TEditFormControlObj>(0)->EditSize, size) << test::Utf8(attr);
  }
  // The width follows: average character width x size + 23.
  SetUp();
  Load(u"<input name=a size=20>");
  Layout(600);
  auto* e = control<TEditFormControlObj>(0);
  EXPECT_EQ(e->TheControl()->Width(), e->tmAveCharWidth * 20 + 23);
}

TEST_F(FormsTest, SelectKindAndListRows) {
  std::u16string options;
  for (int i = 1; i <= 12; ++i) options += u"<option>o" + std::u16string(1, static_cast<char16_t>(u'a' + i));
  Load(u"<select name=a>" + options + u"</select><select name=b multiple>" + options + u"</select>" +
       u"<select name=c size=1>" + options + u"</select><select name=d size=3>" + options + u"</select>");
  Layout(2000);
  EXPECT_NE(control<TComboFormControlObj>(0), nullptr);
  auto* lb = control<TListBoxFormControlObj>(1);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(lb->LBSize, 8);
  EXPECT_NE(control<TComboFormControlObj>(2), nullptr);
  ASSERT_NE(control<TListBoxFormControlObj>(3), nullptr);
  EXPECT_EQ(control<TListBoxFormControlObj>(3)->LBSize, 3);
  // The list box is eight rows of the font high; a drop-down keeps its own height.
  EXPECT_EQ(lb->TheControl()->Height(), 8 * lb->TextHeightA() + 4);  // eight rows and the frame
  EXPECT_EQ(control(0)->TheControl()->Height(), 21);
}

// A list or text area sized by zero or negative rows or columns would get no room (or a negative one) and
// vanish from the page: such a size counts as not given.
TEST_F(FormsTest, ZeroOrNegativeRowsAndColumnsKeepTheNaturalSize) {
  Load(
      u"<select name=a multiple size=0><option>x<option>y<option>z</select>"
      u"<select name=b multiple size=-2><option>x<option>y</select>"
      u"<textarea name=t rows=0 cols=-4>a</textarea><textarea name=u rows=-1 cols=0>b</textarea>"
      u"<textarea name=v>c</textarea>");
  Layout(2000);
  auto* a = control<TListBoxFormControlObj>(0);
  auto* b = control<TListBoxFormControlObj>(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->LBSize, 3);
  EXPECT_EQ(b->LBSize, 2);
  EXPECT_EQ(a->TheControl()->Height(), 3 * a->TextHeightA() + 4);
  for (int i : {2, 3}) {
    auto* t = control<TTextAreaFormControlObj>(i);
    EXPECT_EQ(t->Rows, 5) << i;
    EXPECT_EQ(t->Cols, 30) << i;
    EXPECT_EQ(t->TheControl()->Height(), control(4)->TheControl()->Height()) << i;
    EXPECT_EQ(t->TheControl()->Width(), control(4)->TheControl()->Width()) << i;
  }
}

TEST_F(FormsTest, OptionTextsValuesAndSelection) {
  Load(u"<select name=s><option value=1>One<option>  <option selected>Three<option value=\"\">Four</select>"
       u"<select name=m multiple><option selected>a<option>b<option selected value=cc>c</select>"
       u"<select name=n><option>x<option>y</select>");
  auto* combo = control<TComboFormControlObj>(0);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(test::Utf8(combo->TheOptions().Text(1)), " ");
  EXPECT_EQ(test::Utf8(combo->TheOptions().GetValue(1)), " ");
  EXPECT_EQ(test::Utf8(combo->TheOptions().GetValue(3)), "Four");
  EXPECT_EQ(combo->TheControl()->ItemIndex(), 2);
  EXPECT_EQ(Submission(), (Strings{"s=Three", "m=a", "m=cc", "n=x"}));
}

TEST_F(FormsTest, CheckBoxesAndRadioGroups) {
  Load(u"<form><input type=checkbox name=c checked><input type=checkbox name=d value=yes>"
       u"<input type=radio name=r value=1 checked><input type=radio name=R value=2 checked>"
       u"<input type=radio name=r value=3><input type=radio name=q value=a><input type=radio name=q value=b></form>");
  EXPECT_EQ(Submission(), (Strings{"c=on", "R=2"}));
  auto* r1 = control<TRadioButtonFormControlObj>(2);
  auto* r2 = control<TRadioButtonFormControlObj>(3);
  auto* r3 = control<TRadioButtonFormControlObj>(4);
  // The later checked radio of a group wins; it alone of its group keeps a tab stop.
  EXPECT_FALSE(r1->IsChecked);
  EXPECT_FALSE(r1->TabStop());
  EXPECT_TRUE(r2->TabStop());
  EXPECT_FALSE(r3->TabStop());
  // An unchecked group: the first radio has the tab stop.
  EXPECT_TRUE(control(5)->TabStop());
  EXPECT_FALSE(control(6)->TabStop());
  // A click checks one radio of the group and unchecks the others.
  r3->SetChecked(true);
  r3->RadioClick();
  EXPECT_FALSE(r2->Checked());
  EXPECT_EQ(Submission(), (Strings{"c=on", "r=3"}));
  // Arrow keys move within the group (right/down forward, left/up back) and check; at the ends nothing moves.
  int key = 37;
  form().AKeyDown(r3, key, 0);
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r3->Checked());
  key = 38;
  form().AKeyDown(r1, key, 0);
  EXPECT_TRUE(r2->Checked());
  // Other keys reach the viewer.
  int seen = 0;
  forms().KeyDown = [&](int& k, int) { seen = k; };
  key = 65;
  form().AKeyDown(r1, key, 0);
  EXPECT_EQ(seen, 65);
  // Reset goes back to the document's state.
  control<TCheckBoxFormControlObj>(0)->SetChecked(false);
  form().ResetControls();
  EXPECT_EQ(Submission(), (Strings{"c=on", "R=2"}));
}

TEST_F(FormsTest, PercentageWidths) {
  Load(u"<input name=a style=\"width:150%\"><input name=b style=\"width:50%\">"
       u"<input name=c style=\"width:1%\"><input name=d style=\"width:80px\">");
  Layout(600);
  auto* a = control<TEditFormControlObj>(0);
  EXPECT_FALSE(a->PercentWidth);
  EXPECT_EQ(a->TheControl()->Width(), a->tmAveCharWidth * 15 + 23);
  EXPECT_EQ(control(1)->TheControl()->Width(), 300);
  EXPECT_EQ(control(2)->TheControl()->Width(), 10);
  EXPECT_EQ(control(3)->TheControl()->Width(), 80);
}

TEST_F(FormsTest, ImageInputSubmitsItsClickOnce) {
  Load(u"<form action=a><input type=image name=pt src=x.png><input name=t value=v></form>");
  ASSERT_EQ(forms().ImageControls.size(), 1u);
  auto* image = static_cast<TImageFormControlObj*>(forms().ImageControls[0].get());
  EXPECT_EQ(forms().ImageControlOf(image->MyImage), image);
  EXPECT_EQ(Submission(), (Strings{"t=v"}));
  image->ImageClick(12, 7);
  EXPECT_EQ(Results, (Strings{"pt.x=12", "pt.y=7", "t=v"}));
  EXPECT_EQ(Submission(), (Strings{"t=v"}));
}

TEST_F(FormsTest, EnterInAnEditSubmitsButNotInATextArea) {
  Load(u"<form action=a><input name=e value=x><textarea name=t>l1\nl2</textarea>"
       u"<input type=submit name=go value=Go></form>");
  char16_t key = 13;
  EXPECT_FALSE(control(1)->TheControl()->Events.OnKeyPress);  // a text area keeps its Enter
  control(0)->TheControl()->Events.OnKeyPress(key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Results, (Strings{"e=x", "t=l1\r\nl2"}));
  // A named submit button adds its own string.
  control<TButtonFormControlObj>(2)->ButtonClick();
  EXPECT_EQ(Results, (Strings{"e=x", "t=l1\r\nl2", "go=Go"}));
  // Without a submit hook nothing is submitted.
  forms().SubmitForm = nullptr;
  Submitted.clear();
  key = 13;
  control(0)->TheControl()->Events.OnKeyPress(key);
  EXPECT_TRUE(Submitted.empty());
}

// The maximum length holds what the user types (the viewer's edits): the text the page gives is shown and
// submitted whole, also after a reset.
TEST_F(FormsTest, TextAreaMaxLengthAndHardWrap) {
  Load(
      u"<form><textarea name=t maxlength=5 wrap=HARD>abcdefgh</textarea><input name=i maxlength=3 value=hello>"
      u"</form>");
  auto* t = control<TTextAreaFormControlObj>(0);
  EXPECT_EQ(t->Wrap, 2);
  EXPECT_EQ(t->FMaxLength, 5);
  EXPECT_EQ(widget(0).MaxLength, 5);
  EXPECT_EQ(test::Utf8(t->TheControl()->Text()), "abcdefgh");
  EXPECT_EQ(widget(1).MaxLength, 3);
  EXPECT_EQ(Submission(), (Strings{"t=abcdefgh", "i=hello"}));
  widget(1).SetText(u"x");
  form().ResetControls();
  EXPECT_EQ(Submission(), (Strings{"t=abcdefgh", "i=hello"}));
}

// A form inside a list item or directly inside a list is a form: its action, method and controls; the item
// goes on after it, and a control after the list belongs to no form of the list.
TEST_F(FormsTest, AFormInsideAListOrListItem) {
  struct Case {
    const char16_t* page;
    const char* method;
    Strings controls;
  } cases[] = {
      {u"<ul><li>Search: <form action=\"find.cgi\" method=post><input name=q><input type=submit></form> more"
       u"</li><li>two</li></ul><input name=after>",
       "post",
       {"q="}},
      {u"<ol><li>one<form action=find.cgi><input name=q value=1></form><li>two</ol><input name=after>", "Get", {"q=1"}},
      // Directly in the list.
      {u"<ol><form action=find.cgi method=POST><input name=q value=2></form><li>item</ol><input name=after>",
       "POST",
       {"q=2"}},
      {u"<dl><dt>term<dd><form action=find.cgi><input name=q value=3></form></dl><input name=after>", "Get", {"q=3"}},
  };
  for (const Case& c : cases) {
    SetUp();
    Load(c.page);
    ASSERT_GE(forms().HtmlFormList.size(), 2u) << test::Utf8(c.page);
    EXPECT_EQ(test::Utf8(form(0).Action), "find.cgi") << test::Utf8(c.page);
    EXPECT_EQ(test::Utf8(form(0).Method), c.method) << test::Utf8(c.page);
    EXPECT_EQ(Submission(0), c.controls) << test::Utf8(c.page);
    // The control after the list is in a form of its own (the implicit one).
    TFormControlObj* after = forms().FormControlList.back();
    EXPECT_EQ(test::Utf8(after->FName), "after");
    EXPECT_NE(after->MyForm, &form(0)) << test::Utf8(c.page);
    EXPECT_TRUE(after->MyForm->Action.empty());
  }
  // The list item keeps its text on both sides of the form: the form's block lies inside the first item.
  SetUp();
  Load(cases[0].page);
  Layout(600);
  std::string text;
  for (int p = 0; p < doc->Len; ++p) {
    char16_t ch = 0;
    const TSectionBase* obj = nullptr;
    if (doc->GetChAtPos(p, ch, obj) && ch >= u' ' && ch < 0x7F) text.push_back(static_cast<char>(ch));
  }
  EXPECT_EQ(text, "Search:  more two  ");  // each text ends in its closing space
  const TFormControlObj* q = control(0);
  const auto* item = dynamic_cast<const TBlockLI*>(q->FOwnerCell->FOwnerBlock->FOwnerCell->FOwnerBlock);
  ASSERT_NE(item, nullptr) << "the form's block is the first item's";
}

// A form control with a CSS border and a picture, bar, meter, frame or panel with one: the border box frames
// the object's own character, also where the object ends its paragraph, block or cell.
TEST_F(FormsTest, ABorderedObjectFramesItsOwnCharacter) {
  const char16_t* pages[] = {
      u"<div><img style='border:3px solid red' width=20 height=20></div><p>next</p>",
      u"<p>text <img style='border:3px solid red' width=20 height=20></p><p>next</p>",
      u"<p><img style='border:3px solid red' width=20 height=20> after</p>",
      u"<table><tr><td>x<img style='border:3px solid red' width=20 height=20></td><td>y</td></tr></table>",
      u"<p>bar <progress style='border:2px solid' value=1 max=2></progress></p>next",
      u"<p>meter <meter style='border:2px solid' value=1></meter></p>next",
      u"<div><iframe style='border:2px solid' width=40 height=20></iframe></div>next",
      u"<div><panel style='border:2px solid' width=40 height=20></panel></div>next",
      u"<p>edit <input style='border:2px solid' name=e></p>next",
  };
  for (const char16_t* page : pages) {
    SetUp();
    Load(page);
    Layout(600);
    int object = -1;
    for (int p = 0; p < doc->Len && object < 0; ++p) {
      char16_t ch = 0;
      const TSectionBase* obj = nullptr;
      if (doc->GetChAtPos(p, ch, obj) && (ch == ObjectMark || ch == FormControlMark)) object = p;
    }
    ASSERT_GE(object, 0) << test::Utf8(page);
    TInlineList& list = *doc->InlineList;
    ASSERT_EQ(list.Count(), 1) << test::Utf8(page);
    EXPECT_EQ(list.GetStartB(0), object) << test::Utf8(page);
    EXPECT_EQ(list.GetEndB(0), object + 1) << test::Utf8(page);
  }
}

// Drop-downs and list boxes take their CSS background colour, as edits and text areas do.
// The space above and below a control: one pixel, or the margins the style gives (the border adds to them).
TEST_F(FormsTest, ControlsTakeTheirVerticalMargins) {
  Load(
      u"<input name=a><select name=s style='margin-top:3px;margin-bottom:5px'><option>o</select>"
      u"<input name=b style='margin:2px 7px 0 6px;border:solid 2px'>");
  Layout(600);
  const std::array<int, 4> expected[] = {{1, 1, 0, 0}, {3, 5, 0, 0}, {4, 2, 8, 9}};
  for (int i = 0; i < 3; ++i) {
    TFormControlObj* c = control(i);
    EXPECT_EQ((std::array<int, 4>{c->VSpaceT, c->VSpaceB, c->HSpaceL, c->HSpaceR}), expected[i]) << i;
  }
}

TEST_F(FormsTest, ControlsTakeTheirBackgroundColour) {
  Load(
      u"<select name=a style='background-color:#ff0000'><option>x</select>"
      u"<select name=b size=3 style='background-color:#00ff00'><option>y</select>"
      u"<input name=c style='background-color:#0000ff'><textarea name=d style='background-color:#ffff00'></textarea>"
      u"<select name=e><option>z</select><input type=checkbox name=f style='background-color:#ff0000'>");
  // The plain widgets start white.
  const TColor expected[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFFFF, 0xFFFFFF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(control(i)->TheControl()->Color() & 0xFFFFFF, expected[i] & 0xFFFFFF) << i;
}

TEST_F(FormsTest, FormDataRoundTripAndRestore) {
  Load(u"<form><input name=a value=1><input type=checkbox name=c value=x checked>"
       u"<select name=s multiple><option>p<option>q<option>r</select></form>"
       u"<form><input type=hidden name=h value=old><textarea name=t></textarea></form>");
  TFormData data = forms().GetFormControlData();
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(U8(data[0]), (Strings{"a=1", "c=x"}));
  EXPECT_EQ(U8(data[1]), (Strings{"h=old", "t="}));
  data[0] = {u"A=typed", u"s=q", u"s=R", u"junk", u"c"};
  data[1] = {u"h=new", u"t=x=y"};
  forms().SetFormControlData(data);
  // Names match without regard to case; the check box is cleared when no line names its value.
  EXPECT_EQ(Submission(0), (Strings{"a=typed", "s=q", "s=r"}));
  EXPECT_EQ(Submission(1), (Strings{"h=new", "t=x=y"}));
}

// Restoring a radio group's choice (going back to the page) leaves the page's default unchecked.
TEST_F(FormsTest, RestoredRadioChoiceReplacesTheDefault) {
  Load(
      u"<form><input type=radio name=r value=1 checked><input type=radio name=r value=2>"
      u"<input type=radio name=q value=a checked><input type=radio name=q value=b></form>");
  form().SetFormData({u"R=2", u"q=a"});
  EXPECT_EQ(Submission(), (Strings{"r=2", "q=a"}));
  EXPECT_FALSE(control(0)->TabStop());
  EXPECT_TRUE(control(1)->TabStop());
}

TEST_F(FormsTest, TabIndexOrder) {
  EXPECT_EQ(TabOrderKey(3, 12), "00003012");
  Load(u"<input name=a><input name=b tabindex=2><input name=c tabindex=1><input name=d tabindex=2>"
       u"<input type=hidden name=h tabindex=1><input name=e tabindex=0>");
  Layout(800);
  std::string order;
  for (TFormControlObj* c : forms().TabOrder()) order += test::Utf8(c->FName);
  EXPECT_EQ(order, "cbdae");
}

TEST_F(FormsTest, ListBoxChangeComparesEveryItem) {
  std::u16string options;
  for (int i = 0; i < 60; ++i) options += u"<option>x";
  Load(u"<select name=s multiple onchange=changed>" + options + u"</select>");
  std::vector<std::string> changes;
  forms().ObjectChange = [&](TFormControlObj*, const std::u16string& m) { changes.push_back(test::Utf8(m)); };
  auto* lb = control<TListBoxFormControlObj>(0);
  lb->EnterEvent();
  lb->TheControl()->SetSelected(55, true);
  lb->ExitEvent();
  EXPECT_EQ(changes, (Strings{"changed"}));
  lb->EnterEvent();
  lb->ExitEvent();
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(FormsTest, FocusAndClickHooks) {
  Load(u"<input name=a onfocus=F onblur=B onchange=C onclick=K>");
  Strings log;
  forms().ObjectFocus = [&](TFormControlObj*, const std::u16string& m) { log.push_back("focus " + test::Utf8(m)); };
  forms().ObjectBlur = [&](TFormControlObj*, const std::u16string& m) { log.push_back("blur " + test::Utf8(m)); };
  forms().ObjectChange = [&](TFormControlObj*, const std::u16string& m) { log.push_back("change " + test::Utf8(m)); };
  forms().ObjectClick = [&](TFormControlObj*, const std::u16string& m) { log.push_back("click " + test::Utf8(m)); };
  forms().ControlEnterEvent = [&](TFormControlObj*) { log.push_back("enter"); };
  IFormWidget& w = *control(0)->TheControl();
  w.Events.OnEnter();
  EXPECT_TRUE(control(0)->Active);
  w.SetText(u"new");
  w.Events.OnClick();
  w.Events.OnExit();
  EXPECT_FALSE(control(0)->Active);
  EXPECT_EQ(log, (Strings{"enter", "focus F", "click K", "change C", "blur B"}));
}

TEST_F(FormsTest, ControlsTakeTheirPlaceInTheLine) {
  Load(u"<p>ab<input name=a>cd<input type=checkbox name=c></p>");
  Layout(800);
  auto* e = control(0);
  // Widths: "ab" 20 px, then the edit; the check box after "cd".
  EXPECT_EQ(e->TheControl()->Width(), e->TotalWidth() - e->HSpaceL - e->HSpaceR);
  EXPECT_EQ(control(1)->TheControl()->Width(), 13);
  EXPECT_EQ(control(1)->VertAlign, aBaseline);
}

// A middle-aligned control's bottom margin stays inside its line: the line is that much taller.
TEST_F(FormsTest, AMiddleAlignedControlsBottomMarginStaysInItsLine) {
  const auto page = [](int bottom) {
    return u"<p style='margin:0'>ab<input name=a style='vertical-align:middle;height:40px;margin:0 0 " +
           std::u16string(bottom ? u"12" : u"0") + u"px 0'></p><p style='margin:0'>cd</p>";
  };
  Load(page(0));
  const int without = Layout(600);
  SetUp();
  Load(page(12));
  EXPECT_EQ(Layout(600), without + 12);
}

TEST_F(FormsTest, AHiddenInputTakesNoRoom) {
  Load(u"<form><input type=hidden name=h value=v></form><p>after</p>");
  const int withHidden = Layout(600);
  SetUp();
  Load(u"<form></form><p>after</p>");
  EXPECT_EQ(withHidden, Layout(600));
}

TEST_F(FormsTest, PrintCopySharesTheControlsAndPaintsPictures) {
  Load(u"<form><input name=a value=typed><input type=checkbox name=c checked><select name=s><option>o1</select>"
       u"<textarea name=t>x\ny</textarea><input type=submit><input type=radio name=r checked></form>");
  Layout(800);
  auto copy = doc->CreateCopy();
  EXPECT_TRUE(copy->Forms->FormControlList.empty());  // the copy registers nothing
  int sw = 0, curs = 0;
  copy->DoLogic(nullptr, 0, 800, 0, 0, sw, curs);
  copy.reset();
  EXPECT_EQ(forms().FormControlList.size(), 6u);
  EXPECT_EQ(test::Utf8(control(0)->TheControl()->Text()), "typed");
}

// A canvas that hands back the pen and brush colours as Save and Restore do, and keeps the brush of every
// ellipse drawn.
class TPenKeepingCanvas : public test::NullCanvas {
 public:
  void SetPen(tidewell::TColor color, int, CanvasPenStyle, CanvasPenCap) override { Pen = color; }
  void SetBrush(tidewell::TColor color, CanvasBrushStyle) override { Brush = color; }
  void Ellipse(const CanvasRect&) override { EllipseBrushes.push_back(Brush); }
  int Save() override {
    Saved.push_back({Pen, Brush});
    return static_cast<int>(Saved.size());
  }
  void Restore(int token) override {
    if (token < 1 || token > static_cast<int>(Saved.size())) return;
    Pen = Saved[static_cast<size_t>(token - 1)].first;
    Brush = Saved[static_cast<size_t>(token - 1)].second;
    Saved.resize(static_cast<size_t>(token - 1));
  }
  tidewell::TColor Pen = NoColor, Brush = NoColor;
  std::vector<tidewell::TColor> EllipseBrushes;
  std::vector<std::pair<tidewell::TColor, tidewell::TColor>> Saved;
};

// A control's print picture leaves the canvas as it found it: what the page draws next keeps its own pen and
// brush (a checked radio button's dot stays black all the same).
TEST_F(FormsTest, APrintPictureGivesThePenAndBrushBack) {
  Load(u"<form><input name=a value=typed><input type=checkbox name=c><input type=checkbox name=c2 checked>"
       u"<input type=radio name=r><input type=radio name=q checked><select name=s><option>o1</select>"
       u"<select name=l size=3><option>o1</select><textarea name=t>x</textarea><input type=submit></form>");
  Layout(800);
  ASSERT_EQ(forms().FormControlList.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    TPenKeepingCanvas canvas;
    canvas.SetPen(0x00FF00, 1, CanvasPenStyle::Solid, CanvasPenCap::Round);
    canvas.SetBrush(0xFF0000, CanvasBrushStyle::Solid);
    control(i)->PaintPicture(&canvas, 10, 10);
    EXPECT_EQ(canvas.Pen, 0x00FF00u) << i;
    EXPECT_EQ(canvas.Brush, 0xFF0000u) << i;
    EXPECT_TRUE(canvas.Saved.empty()) << i;
  }
  TPenKeepingCanvas canvas;
  control<TRadioButtonFormControlObj>(4)->PaintPicture(&canvas, 10, 10);
  ASSERT_FALSE(canvas.EllipseBrushes.empty());
  EXPECT_EQ(canvas.EllipseBrushes.back(), 0u) << "the dot";
}

// ---------------------------------------------------------------------------------------------------------
// Every member of the form classes, called once; what each does is checked where it is stated.

// A form made from its tag: of two attributes of one kind the later wins, and a form without a method is a
// "Get" form. The form's own operations, each called once (their effects are the subject of the tests above).
TEST_F(FormsTest, EveryMemberOfTheForm) {
  TAttributeList tag;
  const auto add = [&](TAttrSymb sym, const char16_t* name, const char16_t* value) {
    tag.Add(std::make_unique<TAttribute>(sym, 0.0, name, value, 1252));
  };
  add(ActionSy, u"ACTION", u"first.cgi");
  add(MethodSy, u"METHOD", u"post");
  add(TargetSy, u"TARGET", u"frame");
  add(EncTypeSy, u"ENCTYPE", u"text/plain");
  add(ActionSy, u"ACTION", u"second.cgi");
  add(MethodSy, u"METHOD", u"PUT");
  THtmlForm made(doc->Forms.get(), &tag);
  EXPECT_EQ(made.Document, doc.get());
  EXPECT_EQ(made.Forms, doc->Forms.get());
  EXPECT_EQ(test::Utf8(made.Action), "second.cgi");
  EXPECT_EQ(test::Utf8(made.Method), "PUT");
  EXPECT_EQ(test::Utf8(made.Target), "frame");
  EXPECT_EQ(test::Utf8(made.EncType), "text/plain");
  THtmlForm bare(doc->Forms.get(), nullptr);
  EXPECT_EQ(test::Utf8(bare.Method), "Get");
  EXPECT_TRUE(bare.Action.empty() && bare.Target.empty() && bare.EncType.empty() && bare.ControlList.empty());

  Load(
      u"<form action=go><input type=hidden name=h value=v><input name=e value=x>"
      u"<input type=radio name=r value=1 checked><input type=radio name=r value=2></form>");
  THtmlForm& f = form();
  EXPECT_EQ(f.Document, doc.get());
  const TFormControlObjList& list = f.ControlList;
  EXPECT_EQ(list.GetItem(1), control(1));
  EXPECT_THROW(list.GetItem(4), std::out_of_range);
  EXPECT_THROW(list.GetItem(-1), std::out_of_range);
  EXPECT_EQ(f.NonHiddenCount(), 3);
  bare.InsertControl(control(0));
  bare.InsertControl(control(1));
  EXPECT_EQ(bare.ControlList.size(), 2u);
  EXPECT_EQ(bare.NonHiddenCount(), 1);  // a hidden input is no visible control
  f.DoRadios(control(3));
  EXPECT_EQ(Submission(), (Strings{"h=v", "e=x"}));
  int key = 38;
  f.AKeyDown(control(3), key, 0);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Submission(), (Strings{"h=v", "e=x", "r=1"}));
  char16_t enter = 13;
  f.ControlKeyPress(control(1), enter);
  EXPECT_EQ(enter, 0);
  EXPECT_EQ(Results, (Strings{"h=v", "e=x", "r=1"}));
  f.SetFormData({u"e=restored", u"r=2"});
  EXPECT_EQ(U8(f.GetFormSubmission()), (Strings{"h=v", "e=restored", "r=2"}));
  f.SubmitTheForm(u"go=1");
  EXPECT_EQ(Results, (Strings{"h=v", "e=restored", "r=2", "go=1"}));
  f.ResetControls();
  EXPECT_EQ(Submission(), (Strings{"h=v", "e=x", "r=1"}));
  f.SetSizes();
  EXPECT_EQ(control(1)->GetClientWidth(), control<TEditFormControlObj>(1)->tmAveCharWidth * 15 + 23);
}

// Controls that were not drawn but have a window are shown out of sight, to stay in the Tab order; a drawn
// control and a hidden input are left alone; deactivating hides them again.
TEST_F(FormsTest, ControlsNotDrawnStayReachableByTab) {
  Load(u"<input name=drawn><input name=notDrawn><input type=hidden name=h>");
  TFormControlObjList& list = forms().FormControlList;
  TFormControlObj* drawn = list.GetItem(0);
  TFormControlObj* notDrawn = list.GetItem(1);
  drawn->ShowIt = true;
  drawn->SetLeft(30);
  drawn->Hide();
  notDrawn->SetLeft(50);
  notDrawn->Hide();
  list.ActivateTabbing();
  EXPECT_EQ(drawn->Left(), 30);
  EXPECT_FALSE(drawn->TheControl()->Visible());
  EXPECT_EQ(notDrawn->Left(), -4000);
  EXPECT_TRUE(notDrawn->TheControl()->Visible());
  list.DeactivateTabbing();
  EXPECT_FALSE(notDrawn->TheControl()->Visible());
  EXPECT_EQ(list.GetItem(2)->TheControl(), nullptr);
}

// A control class of a host's own: its versions of the members the page calls on every control are the ones
// called, when the page hides and shows controls for Tab, sorts them into keyboard order, draws them and hears
// a change.
class TLoggingEdit : public TEditFormControlObj {
 public:
  TLoggingEdit(TCellBasic* parent, Strings& log) : TEditFormControlObj(parent, 0, nullptr, nullptr), FLog(log) {}
  int Left() const override {
    FLog.push_back("Left");
    return TEditFormControlObj::Left();
  }
  void SetLeft(int v) override {
    FLog.push_back("SetLeft " + std::to_string(v));
    TEditFormControlObj::SetLeft(v);
  }
  void Show() override {
    FLog.push_back("Show");
    TEditFormControlObj::Show();
  }
  void Hide() override {
    FLog.push_back("Hide");
    TEditFormControlObj::Hide();
  }
  int TabOrder() const override { return 0; }
  void DoOnChange() override { FLog.push_back("DoOnChange"); }
  void DrawInline1(ICanvas*, int x1, int) override { FLog.push_back("DrawInline1 " + std::to_string(x1)); }

 private:
  Strings& FLog;
};

TEST_F(FormsTest, AControlClassOfItsOwnIsCalledWhereThePageCallsEveryControl) {
  Load(u"<input name=a>");
  Strings log;
  auto own = std::make_unique<TLoggingEdit>(doc.get(), log);
  ASSERT_EQ(forms().FormControlList.back(), own.get());
  // Shown out of sight for Tab while not drawn, then hidden again.
  own->TheControl()->SetLeft(40);
  own->TheControl()->SetVisible(false);
  forms().FormControlList.ActivateTabbing();
  EXPECT_EQ(own->TheControl()->Left(), -4000);
  EXPECT_TRUE(own->TheControl()->Visible());
  forms().FormControlList.DeactivateTabbing();
  EXPECT_FALSE(own->TheControl()->Visible());
  // Its own keyboard place puts it before the page's edit.
  EXPECT_EQ(forms().TabOrder().front(), own.get());
  own->OnChangeMessage = u"changed";
  own->ExitEvent();
  own->DrawInline(nullptr, 10, 20, 30, nullptr);
  std::erase(log, "Left");
  EXPECT_EQ(log, (Strings{"SetLeft -4000", "Show", "Hide", "DoOnChange", "DrawInline1 10"}));
}

// The members every control has, on every kind of control: fields written and read back, the accessors that
// forward to the window (none for a hidden input, which answers fixed values and ignores writes), the
// events, the sizing and drawing calls.
TEST_F(FormsTest, EveryMemberOfTheControlBase) {
  Load(
      u"<form><input name=e><textarea name=t></textarea><input type=button value=B><select name=c><option>o"
      u"</select><select name=l multiple><option>o</select><input type=checkbox name=k>"
      u"<input type=radio name=r><input type=hidden name=h value=v></form>");
  Layout(800);
  std::vector<std::string> moves;
  forms().ControlMouseMove = [&](int shift, int x, int y, TFormControlObj* obj) {
    moves.push_back(std::to_string(shift) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    test::Utf8(obj->FName));
  };
  test::NullCanvas canvas;
  for (TFormControlObj* c : forms().FormControlList) {
    SCOPED_TRACE(test::Utf8(c->FName));
    c->FID = u"id";
    c->FTitle = u"title";
    c->FValue = c->Value();
    EXPECT_EQ(c->Name(), c->FName);
    EXPECT_EQ(test::Utf8(c->ID()), "id");
    EXPECT_EQ(test::Utf8(c->Title()), "title");
    c->Active = false;
    const int codePage = c->CodePage;
    c->CodePage = codePage;
    EXPECT_EQ(c->PaintBitmap, nullptr);  // only a print copy takes a picture
    EXPECT_EQ(c->MyForm, &form());
    c->BordT = c->BordB = 0;
    c->FHeight = c->FWidth = 0;
    c->Disabled = c->Readonly = false;
    EXPECT_EQ(c->BkColor, NoColor);
    c->ShowIt = false;
    c->OnBlurMessage = c->OnChangeMessage = c->OnClickMessage = c->OnFocusMessage = u"";
    const ThtAlignmentStyle align = c->VertAlign;
    c->VertAlign = align;
    c->HSpaceL = c->HSpaceR = 0;
    c->VSpaceT = c->VSpaceB = 1;
    c->PercentWidth = false;
    c->ProcessProperties(nullptr);
    c->SetHeightWidth();
    c->DrawLogicInline(&canvas, nullptr, 400, 100);
    c->DrawInline(&canvas, 5, 5, 21, nullptr);
    c->DrawInline1(&canvas, 5, 5);
    c->SetDataInit();
    c->SetData(0, c->FValue);
    c->ResetToValue();
    c->SaveContents();
    c->DoOnChange();
    c->EnterEvent();
    EXPECT_TRUE(c->Active);
    c->ExitEvent();
    EXPECT_FALSE(c->Active);
    c->FormControlClick();
    c->HandleMouseMove(1, 2, 3);
    std::u16string s = u"stale";
    c->GetSubmission(0, s);
    EXPECT_FALSE(c->GetSubmission(100, s));
    if (c->Hidden()) {
      c->SetLeft(12);
      c->SetTop(34);
      c->SetClientWidth(56);
      c->SetClientHeight(78);
      c->SetTabOrder(3);
      c->SetTabStop(true);
      c->Show();
      c->Hide();
      EXPECT_EQ(c->TheControl(), nullptr);
      EXPECT_EQ((std::array<int, 5>{c->Left(), c->Top(), c->GetClientWidth(), c->GetClientHeight(), c->TabOrder()}),
                (std::array<int, 5>{-4000, 0, 0, 0, -1}));
      EXPECT_FALSE(c->TabStop());
      continue;
    }
    IFormWidget* w = c->TheControl();
    ASSERT_NE(w, nullptr);
    c->SetLeft(12);
    c->SetTop(34);
    c->SetClientWidth(56);
    c->SetClientHeight(78);
    EXPECT_EQ((std::array<int, 4>{c->Left(), c->Top(), c->GetClientWidth(), c->GetClientHeight()}),
              (std::array<int, 4>{12, 34, 56, 78}));
    EXPECT_EQ((std::array<int, 4>{w->Left(), w->Top(), w->Width(), w->Height()}), (std::array<int, 4>{12, 34, 56, 78}));
    c->SetTabOrder(7);
    EXPECT_EQ(c->TabOrder(), 7);
    c->SetTabStop(false);
    EXPECT_FALSE(c->TabStop());
    EXPECT_FALSE(w->TabStop());
    c->SetTabStop(true);
    EXPECT_TRUE(c->TabStop());
    c->Hide();
    EXPECT_FALSE(w->Visible());
    c->Show();
    EXPECT_TRUE(w->Visible());
  }
  // Every control forwards the pointer's moves with itself to the viewer.
  EXPECT_EQ(moves.size(), forms().FormControlList.size());
  EXPECT_EQ(moves.front(), "1 2 3 e");
  // The base answers no submission string: a plain button submits nothing, whatever was in the string.
  std::u16string s = u"stale";
  EXPECT_FALSE(control(2)->GetSubmission(0, s));
  EXPECT_TRUE(s.empty());
}

// A percentage width takes that share of the width the line offers, less the control's side spaces, never
// less than 10 pixels.
TEST_F(FormsTest, APercentageWidthSharesTheLinesWidth) {
  Load(u"<input name=e>");
  TFormControlObj* c = control(0);
  c->PercentWidth = true;
  c->HSpaceL = 4;
  c->HSpaceR = 6;
  const struct {
    int percent, available, width;
  } cases[] = {{50, 300, 150}, {100, 300, 290}, {95, 300, 285}, {50, 10, 10}, {1, 300, 10}};
  for (const auto& k : cases) {
    c->FWidth = k.percent;
    c->DrawLogicInline(nullptr, nullptr, k.available, 100);
    EXPECT_EQ(c->GetClientWidth(), k.width) << k.percent << "% of " << k.available;
  }
}

// Each kind of control's own members, written or called once; a print copy takes each kind's state and shares
// the window, which it never frees.
TEST_F(FormsTest, EveryKindOfControlAndItsPrintCopy) {
  Load(
      u"<form><input name=e value=ev size=9 maxlength=4 placeholder=ph spellcheck=FALSE>"
      u"<textarea name=t rows=3 cols=7 wrap=off>tt</textarea><input type=file name=f>"
      u"<select name=c placeholder=pick><option value=1>one<option selected>two</select>"
      u"<select name=l size=3><option>a<option selected>b</select><input type=checkbox name=k checked>"
      u"<input type=radio name=r value=x checked><input type=hidden name=h value=v>"
      u"<input type=image name=i src=x.png></form>");
  Layout(800);
  auto* edit = control<TEditFormControlObj>(0);
  auto* memo = control<TTextAreaFormControlObj>(1);
  auto* browse = control<TButtonFormControlObj>(3);
  auto* combo = control<TComboFormControlObj>(4);
  auto* list = control<TListBoxFormControlObj>(5);
  auto* check = control<TCheckBoxFormControlObj>(6);
  auto* radio = control<TRadioButtonFormControlObj>(7);
  auto* hidden = control<THiddenFormControlObj>(8);
  ASSERT_TRUE(edit && memo && browse && combo && list && check && radio && hidden);
  ASSERT_EQ(forms().ImageControls.size(), 1u);
  auto* image = static_cast<TImageFormControlObj*>(forms().ImageControls[0].get());

  // Typed and text-entry members.
  EXPECT_EQ(test::Utf8(edit->InputType()), "");
  EXPECT_EQ(test::Utf8(edit->FInputType), "");
  EXPECT_EQ(test::Utf8(browse->InputType()), "file");
  EXPECT_EQ(test::Utf8(edit->FPlaceholder), "ph");
  EXPECT_FALSE(edit->FSpellCheck);
  EXPECT_TRUE(memo->FSpellCheck);
  EXPECT_EQ(edit->FMaxLength, 4);
  EXPECT_EQ(edit->EditSize, 9);
  EXPECT_GT(edit->tmAveCharWidth, 0);
  edit->SaveContents();
  EXPECT_EQ(test::Utf8(edit->EnterContents), "ev");
  EXPECT_EQ((std::array<int, 3>{memo->Rows, memo->Cols, memo->Wrap}), (std::array<int, 3>{3, 7, 0}));
  memo->AddStr(u"+more");
  EXPECT_EQ(test::Utf8(memo->TheText), "tt+more");
  memo->ResetToValue();
  memo->SaveContents();
  EXPECT_EQ(test::Utf8(memo->EnterContents), "tt+more");
  EXPECT_EQ(browse->Which, 3);
  EXPECT_EQ(browse->MyEdit, control(2));
  browse->ButtonClick();  // no browse hook: nothing happens

  // Selects.
  ThtOptionStringList& options = combo->TheOptions();
  EXPECT_EQ(options.Count(), 2);
  EXPECT_EQ(test::Utf8(options.Text(0)), "one");
  EXPECT_EQ(options.Texts().size(), 2u);
  EXPECT_EQ(test::Utf8(options.GetValue(0)), "1");
  EXPECT_EQ(test::Utf8(options.GetAttribute(0, u"value")), "1");
  EXPECT_TRUE(options.GetSelected(1));
  options.SetSelected(1, false);
  EXPECT_FALSE(options.GetSelected(1));
  options.SetSelected(1, true);
  // Outside the list: an empty string, false, and nothing written.
  for (int outside : {-1, 2}) {
    EXPECT_EQ(options.GetValue(outside), u"");
    EXPECT_FALSE(options.GetSelected(outside));
    options.SetSelected(outside, true);
    EXPECT_EQ(options.GetAttribute(outside, u"value"), u"");
  }
  EXPECT_EQ(options.Count(), 2);
  TOptionObj option;
  option.Value = u"3";
  option.Selected = true;
  option.Attributes = {u"VALUE=3", u"LABEL=three"};
  options.Add(u"three", option);
  EXPECT_EQ(test::Utf8(options.GetAttribute(2, u"label")), "three");
  combo->AddStr(u"", false, {u"VALUE=4"}, 1252);
  EXPECT_EQ(test::Utf8(options.Text(3)), " ");
  EXPECT_EQ(test::Utf8(options.GetValue(3)), "4");
  EXPECT_EQ(combo->LastSelected(), 2);
  EXPECT_GT(std::abs(combo->TheFont().Height), 0);
  EXPECT_GE(combo->Longest, 3);
  EXPECT_EQ(combo->LBSize, -1);
  EXPECT_EQ(test::Utf8(combo->FPlaceholder), "pick");
  combo->SaveContents();
  EXPECT_EQ(combo->EnterIndex, 1);
  EXPECT_EQ(list->LBSize, 3);
  EXPECT_FALSE(list->Multiple);
  list->SaveContents();
  EXPECT_EQ(list->EnterItems, 2);
  EXPECT_EQ(list->EnterSelected, (std::vector<bool>{false, true}));

  // Check boxes and radio buttons.
  EXPECT_TRUE(check->IsChecked);
  check->SetChecked(false);
  check->SaveContents();
  EXPECT_FALSE(check->WasChecked);
  check->SetChecked(true);
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(radio->IsChecked);
  radio->SaveContents();
  EXPECT_TRUE(radio->WasChecked);
  radio->SetColor(0x00FF00);
  EXPECT_EQ(radio->Color(), 0x00FF00u);
  radio->RadioClick();
  EXPECT_TRUE(radio->Checked());

  // Image and hidden inputs.
  EXPECT_NE(image->MyImage, nullptr);
  EXPECT_EQ((std::array<int, 2>{image->XPos, image->YPos}), (std::array<int, 2>{-1, -1}));
  image->XTmp = image->YTmp = 0;
  EXPECT_TRUE(hidden->Hidden());
  hidden->SetData(0, u"w");
  EXPECT_EQ(test::Utf8(hidden->FValue), "w");

  // Print copies.
  const auto copyOf = [](TFormControlObj* c) { return c->Clone(c->FOwnerCell); };
  for (TFormControlObj* c : forms().FormControlList) {
    SCOPED_TRACE(test::Utf8(c->FName));
    c->BordT = 2;
    c->BordB = 3;
    c->FHeight = 40;
    c->FWidth = 50;
    c->Readonly = true;
    c->BkColor = 0x123456;
    c->FID = u"the-id";
    const auto copy = copyOf(c);
    auto* k = dynamic_cast<TFormControlObj*>(copy.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(typeid(*k), typeid(*c));
    EXPECT_EQ(k->MyForm, c->MyForm);
    EXPECT_EQ((std::array<int, 4>{k->BordT, k->BordB, k->FHeight, k->FWidth}), (std::array<int, 4>{2, 3, 40, 50}));
    EXPECT_EQ(k->Disabled, c->Disabled);
    EXPECT_TRUE(k->Readonly);
    EXPECT_EQ(k->BkColor, 0x123456u);
    EXPECT_EQ(k->FID, c->FID);
    EXPECT_EQ(k->FName, c->FName);
    EXPECT_EQ(k->TheControl(), c->TheControl());
  }
  const auto same = [&](auto* c, auto expect) {
    const auto copy = copyOf(c);
    expect(*dynamic_cast<std::remove_pointer_t<decltype(c)>*>(copy.get()));
  };
  same(edit, [&](TEditFormControlObj& k) {
    EXPECT_EQ(k.FInputType, edit->FInputType);
    EXPECT_EQ((std::array<int, 3>{k.FMaxLength, k.EditSize, k.tmAveCharWidth}),
              (std::array<int, 3>{4, 9, edit->tmAveCharWidth}));
    EXPECT_EQ(test::Utf8(k.FPlaceholder), "ph");
    EXPECT_FALSE(k.FSpellCheck);
    EXPECT_EQ(test::Utf8(k.EnterContents), "ev");
  });
  same(memo, [&](TTextAreaFormControlObj& k) {
    EXPECT_EQ((std::array<int, 3>{k.Rows, k.Cols, k.Wrap}), (std::array<int, 3>{3, 7, 0}));
    EXPECT_EQ(test::Utf8(k.TheText), "tt+more");
    EXPECT_EQ(test::Utf8(k.EnterContents), "tt+more");
  });
  same(browse, [&](TButtonFormControlObj& k) {
    EXPECT_EQ(k.Which, 3);
    EXPECT_EQ(k.FInputType, u"file");
  });
  same(combo, [&](TComboFormControlObj& k) {
    EXPECT_EQ(&k.TheOptions(), &combo->TheOptions());  // shared, freed with the page's control only
    EXPECT_EQ((std::array<int, 3>{k.LBSize, k.Longest, k.EnterIndex}), (std::array<int, 3>{-1, combo->Longest, 1}));
    EXPECT_EQ(k.TheFont().Height, combo->TheFont().Height);
  });
  same(list, [&](TListBoxFormControlObj& k) {
    EXPECT_EQ(k.EnterItems, 2);
    EXPECT_EQ(k.EnterSelected, list->EnterSelected);
    EXPECT_EQ(k.LBSize, 3);
  });
  same(check, [&](TCheckBoxFormControlObj& k) {
    EXPECT_TRUE(k.IsChecked);
    EXPECT_FALSE(k.WasChecked);
  });
  same(radio, [&](TRadioButtonFormControlObj& k) {
    EXPECT_TRUE(k.IsChecked);
    EXPECT_TRUE(k.WasChecked);
  });
  {
    const auto copy = copyOf(image);
    EXPECT_EQ(static_cast<TImageFormControlObj*>(copy.get())->MyImage, image->MyImage);
  }
  // The copies are gone; the page's windows and values are not.
  EXPECT_EQ(forms().FormControlList.size(), 10u);  // the image input's control is the last
  EXPECT_EQ(test::Utf8(edit->TheControl()->Text()), "ev");
  EXPECT_EQ(combo->TheOptions().Count(), 4);
}

// The value a control remembers on entering (text, choice, list of choices, check) is what its change is
// measured against: a change is reported once, an unchanged value never.
TEST_F(FormsTest, EachKindReportsAChangeAgainstWhatItRemembered) {
  Load(
      u"<form><input name=e onchange=E><textarea name=t onchange=T></textarea>"
      u"<select name=c onchange=C><option>a<option>b</select>"
      u"<select name=l multiple onchange=L><option>a<option>b</select>"
      u"<input type=checkbox name=k onchange=K><input type=radio name=r onchange=R></form>");
  Strings changes;
  forms().ObjectChange = [&](TFormControlObj*, const std::u16string& m) { changes.push_back(test::Utf8(m)); };
  const std::function<void(IFormWidget&)> change[] = {
      [](IFormWidget& w) { w.SetText(u"typed"); }, [](IFormWidget& w) { w.SetText(u"typed"); },
      [](IFormWidget& w) { w.SetItemIndex(1); },   [](IFormWidget& w) { w.SetSelected(1, true); },
      [](IFormWidget& w) { w.SetChecked(true); },  [](IFormWidget& w) { w.SetChecked(true); },
  };
  for (int i = 0; i < 6; ++i) {
    TFormControlObj* c = control(i);
    SCOPED_TRACE(test::Utf8(c->FName));
    changes.clear();
    c->SaveContents();
    c->DoOnChange();
    EXPECT_TRUE(changes.empty());
    change[i](*c->TheControl());
    c->DoOnChange();
    EXPECT_EQ(changes, (Strings{test::Utf8(c->OnChangeMessage)}));
  }
}

// A print copy takes its button's picture from the window once and prints that picture from then on.
TEST_F(FormsTest, APrintedButtonTakesTheWindowsPictureOnce) {
  class PictureWidget : public TPlainFormWidget {
   public:
    PictureWidget(TFormWidgetKind kind, int& taken) : TPlainFormWidget(kind), Taken(taken) {}
    bool PaintTo(ThtPixmap& bitmap) override {
      ++Taken;
      bitmap.SetSize(Width(), Height(), 0xFFFF0000u);
      return true;
    }
    int& Taken;
  };
  class PictureFactory : public IFormWidgetFactory {
   public:
    std::unique_ptr<IFormWidget> CreateWidget(TFormWidgetKind kind) override {
      return std::make_unique<PictureWidget>(kind, Taken);
    }
    std::u16string ExpandFrameName(const std::u16string& src) override { return src; }
    bool FramesMayLoad() const override { return false; }
    int Taken = 0;
  };
  class BitmapCanvas : public test::NullCanvas {
   public:
    void DrawBitmap(const CanvasRect& dest, const CanvasBitmap& bitmap, const CanvasRect&) override {
      Drawn.push_back({dest.Left, dest.Top, dest.Right, dest.Bottom, static_cast<int>(bitmap.Pixels[0] & 0xFFFFFF)});
    }
    std::vector<std::array<int, 5>> Drawn;
  };
  static PictureFactory factory;  // outlives the page's controls
  factory.Taken = 0;
  forms().Factory = &factory;
  Load(u"<form><input type=submit value=Go></form>");
  forms().Factory = nullptr;
  auto* button = control(0);
  button->SetClientWidth(60);
  button->SetClientHeight(20);
  BitmapCanvas canvas;
  const auto copy = button->Clone(button->FOwnerCell);
  auto* printed = static_cast<TFormControlObj*>(copy.get());
  printed->DrawInline1(&canvas, 10, 20);
  printed->DrawInline1(&canvas, 10, 120);
  EXPECT_EQ(factory.Taken, 1);
  ASSERT_NE(printed->PaintBitmap, nullptr);
  EXPECT_EQ((std::array<int, 2>{printed->PaintBitmap->Width(), printed->PaintBitmap->Height()}),
            (std::array<int, 2>{60, 20}));
  EXPECT_EQ(canvas.Drawn, (std::vector<std::array<int, 5>>{{10, 20, 70, 40, 0xFF0000}, {10, 120, 70, 140, 0xFF0000}}));
  // The page's own control, when it has no window on screen, paints a fresh picture each time: it keeps none.
  button->DrawInline1(&canvas, 0, 0);
  button->DrawInline1(&canvas, 0, 0);
  EXPECT_EQ(factory.Taken, 3);
  EXPECT_EQ(button->PaintBitmap, nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Embedded controls

TEST_F(FormsTest, ProgressBars) {
  Load(
      u"<progress></progress><progress value=40 max=200></progress><progress value=x max=y></progress>"
      u"<progress value=\"40.0\" max=\"80.0\"></progress>");
  auto bars = Embedded<TProgressObj>();
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_TRUE(bars[0]->Busy());
  EXPECT_EQ(bars[0]->GetControl()->Maximum(), 0);
  EXPECT_FALSE(bars[1]->Busy());
  EXPECT_EQ(bars[1]->GetControl()->Maximum(), 200);
  EXPECT_EQ(bars[1]->GetControl()->Position(), 40);
  EXPECT_EQ(bars[2]->GetControl()->Maximum(), 100);
  EXPECT_EQ(bars[2]->GetControl()->Position(), 0);
  // Whole numbers only: "40.0" is no number, and gives the default.
  EXPECT_FALSE(bars[3]->Busy());
  EXPECT_EQ(bars[3]->GetControl()->Maximum(), 100);
  EXPECT_EQ(bars[3]->GetControl()->Position(), 0);
}

TEST_F(FormsTest, MeterColours) {
  constexpr TColor red = 0x0000FF, blue = 0xFF0000, yellow = 0x00FFFF;
  const std::pair<const char16_t*, TColor> cases[] = {
      {u"low=30 high=70 value=50", blue},
      {u"low=30 high=70 value=10", red},
      {u"low=30 high=70 value=90", yellow},
      {u"high=100 value=100", blue},
      {u"high=100 value=101", blue},          // high at the maximum: refused
      {u"high=100 max=200 value=150", blue},  // high read before max, against the default maximum
      {u"high=90 value=95", yellow},
      {u"max=50 high=60 value=55", blue},    // high above max: refused
      {u"high=70 low=80 value=75", yellow},  // low not below high: refused
      // Numbers that are not whole give the defaults: low 0 (not above the minimum, refused), value 0, which
      // lies below the unset low limit (the smallest positive double).
      {u"low=30.5 value=30", blue},
      {u"low=30 high=70 value=0.5", red},
      {u"value=0.5", red},
  };
  for (const auto& [attrs, colour] : cases) {
    SetUp();
    Load(std::u16string(u"<meter ") + attrs + u"></meter>");
    auto meters = Embedded<TMeterObj>();
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0]->GetControl()->BarColor(), colour) << test::Utf8(attrs);
  }
  // A high equal to the maximum is refused; numbers that are not whole leave the limits unset.
  SetUp();
  Load(u"<meter high=100 low=0.5 value=0.25></meter>");
  const TMeterState& s = Embedded<TMeterObj>()[0]->State();
  EXPECT_EQ(s.High(), TMeterState().High());
  EXPECT_EQ(s.Low(), TMeterState().Low());
  EXPECT_EQ(s.Position(), 0);
}

// A meter without a window keeps its position as a bar shows it, whole and within the range, whatever the order of
// its attributes; its node and its control report the same position.
TEST_F(FormsTest, AMetersPositionLiesWithinItsRange) {
  const std::pair<const char16_t*, double> cases[] = {
      {u"value=150", 100},         {u"value=-5", 0},
      {u"value=150 max=200", 150}, {u"max=200 value=150", 150},
      {u"value=60 max=40", 40},    {u"min=20 value=10", 20},
      {u"value=10 min=20", 20},    {u"min=10 max=5 value=7", 10},  // no room: only the minimum
  };
  for (const auto& [attrs, position] : cases) {
    SetUp();
    Load(std::u16string(u"<meter ") + attrs + u"></meter>");
    TMeterObj* meter = Embedded<TMeterObj>().at(0);
    EXPECT_EQ(meter->State().Position(), position) << test::Utf8(attrs);
    EXPECT_EQ(meter->GetControl()->Position(), position) << test::Utf8(attrs);
  }
  // A host's position: whole, and stopped at the range's ends.
  SetUp();
  Load(u"<meter low=30 high=70 value=50></meter>");
  TMeterObj* meter = Embedded<TMeterObj>().at(0);
  const std::pair<double, double> written[] = {{250, 100}, {42.7, 42}, {-3, 0}, {90, 90}};
  for (const auto& [value, position] : written) {
    meter->SetPosition(value);
    EXPECT_EQ(meter->State().Position(), position) << value;
    EXPECT_EQ(meter->GetControl()->Position(), position) << value;
  }
  EXPECT_EQ(meter->GetControl()->BarColor(), TColor{0x00FFFF});  // 90: above the high limit
}

TEST_F(FormsTest, AMetersColoursAndOptimumCanBeChangedLater) {
  constexpr TColor red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00, grey = 0x808080;
  Load(u"<meter low=30 high=70 value=10></meter>");
  TMeterObj* meter = Embedded<TMeterObj>().at(0);
  EXPECT_EQ(meter->GetControl()->BarColor(), red);
  meter->SetLowColor(green);
  EXPECT_EQ(meter->GetControl()->BarColor(), green);
  meter->SetOptimum(5);  // kept, and no colour follows from it
  EXPECT_EQ(meter->State().Optimum(), 5);
  EXPECT_EQ(meter->GetControl()->BarColor(), green);
  meter->SetPosition(90);
  meter->SetHighColor(grey);
  EXPECT_EQ(meter->GetControl()->BarColor(), grey);
  meter->SetPosition(50);
  EXPECT_EQ(meter->GetControl()->BarColor(), blue);
}

TEST_F(FormsTest, PanelsAndTheirHost) {
  Strings log;
  forms().PanelCreate = [&](TPanelObj* p) {
    log.push_back("create " + test::Utf8(p->Name));
    if (p->Name == u"hide") p->SetVisible(false);
  };
  forms().PanelDestroy = [&](TPanelObj* p) { log.push_back("destroy " + test::Utf8(p->Name)); };
  Load(u"<panel name=one border=25 width=40 height=30></panel><panel name=hide border=0></panel>");
  auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]->BorderWidth, 10);
  EXPECT_FALSE(panels[0]->NoBorder);
  EXPECT_TRUE(panels[1]->NoBorder);
  EXPECT_FALSE(panels[1]->Visible());
  EXPECT_EQ(panels[0]->GetControl()->Width(), 40);
  EXPECT_EQ(panels[0]->GetControl()->Height(), 30);
  Layout(600);
  EXPECT_EQ(panels[0]->GetClientWidth(), 40);
  doc->Clear();
  EXPECT_EQ(log, (Strings{"create one", "create hide", "destroy one", "destroy hide"}));
}

TEST_F(FormsTest, ObjectTagKeepsAPanelOnlyWhenTheHostWantsIt) {
  for (bool want : {false, true}) {
    SetUp();
    Strings seen;
    forms().ObjectTag = [&](TPanelObj*, const std::vector<std::u16string>& attrs,
                            const std::vector<std::u16string>& params) {
      seen = U8(attrs);
      for (const auto& p : params) seen.push_back(test::Utf8(p));
      return want;
    };
    Load(u"<object type=x/y><param name=a value=1><param name=b>fallback</object>");
    EXPECT_EQ(seen, (Strings{"TYPE=x/y", "a=1", "b"}));
    EXPECT_EQ(Embedded<TPanelObj>().size(), want ? 1u : 0u);
  }
}

// The host hears of the panels a page makes with the panel element; an object element's panel is the object
// handler's business, which has decided about it already.
TEST_F(FormsTest, OnlyPanelElementsAreReportedMade) {
  Strings made;
  forms().PanelCreate = [&](TPanelObj* p) { made.push_back(test::Utf8(p->Name)); };
  forms().ObjectTag = [](TPanelObj*, const std::vector<std::u16string>&, const std::vector<std::u16string>&) {
    return true;
  };
  Load(u"<panel name=first></panel><object name=second type=x/y></object><panel name=third></panel>");
  const auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(test::Utf8(panels[1]->Name), "second");
  EXPECT_EQ(made, (Strings{"first", "third"}));
}

// A canvas that keeps the brush colour of every rectangle drawn.
class TBoxBrushCanvas : public test::NullCanvas {
 public:
  void SetBrush(tidewell::TColor color, CanvasBrushStyle style) override {
    Brush = style == CanvasBrushStyle::Clear ? NoColor : color;
  }
  void Rectangle(const CanvasRect&) override { Boxes.push_back(Brush); }
  tidewell::TColor Brush = NoColor;
  std::vector<tidewell::TColor> Boxes;
};

// A printed panel's box is filled with the panel's colour as the page's theme shows backgrounds: a system
// colour follows the theme when the page's backgrounds do, whatever its text does, and keeps the fixed scheme
// otherwise.
TEST_F(FormsTest, APrintedPanelsBoxIsFilledInTheThemedBackground) {
  const tidewell::TColor custom = 0x3C14B4;
  const tidewell::TColor fixed = tidewell::ColorToRGB(tidewell::clBtnFace);
  ASSERT_NE(custom, fixed);
  const struct {
    TStyleElements elements;
    tidewell::TColor fill;
  } cases[] = {{seClient, custom}, {seFont | seBorder, fixed}, {AllStyleElements, custom}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    SetUp();
    doc->StyleColor = [=](TColor v) -> std::optional<TColor> {
      if (v == static_cast<TColor>(tidewell::clBtnFace)) return TColor(custom);
      return std::nullopt;
    };
    doc->SetStyleElements(c.elements);
    forms().PanelCreate = [](TPanelObj* p) { p->GetControl()->SetColor(tidewell::clBtnFace); };
    Load(u"<p>text</p><panel width=60 height=30></panel>");
    ASSERT_EQ(Embedded<TPanelObj>().size(), 1u);
    auto copy = doc->CreateCopy();
    copy->Printing = true;
    int sw = 0, curs = 0;
    const int height = copy->DoLogic(nullptr, 0, 400, 400, 0, sw, curs);
    TBoxBrushCanvas canvas;
    copy->Draw(&canvas, ThtRect{0, 0, 400, std::max(height, 100)}, 400, 0, 0, 0, 0);
    EXPECT_EQ(canvas.Boxes, (std::vector<tidewell::TColor>{c.fill}));
  }
}

// A canvas that keeps the printed boxes and where each piece of text went.
class TBoxTextCanvas : public test::NullCanvas {
 public:
  void Rectangle(const CanvasRect& r) override { Boxes.push_back({r.Left, r.Top, r.Right, r.Bottom}); }
  int ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int* advances) override {
    Texts.push_back({test::Utf8(std::u16string(text)), {x, y, clip ? clip->Right : -1, clip ? clip->Bottom : -1}});
    return NullCanvas::ExtTextOut(x, y, clip, text, advances);
  }
  std::vector<std::array<int, 4>> Boxes;
  std::vector<std::pair<std::string, std::array<int, 4>>> Texts;
};

// The printed box of a panel with an alt text holds that text, word-wrapped five pixels inside the box's edges.
TEST_F(FormsTest, APrintedPanelsAltTextLiesFivePixelsInsideItsBox) {
  Load(u"<panel alt=\"Radar picture\" width=200 height=60></panel>");
  ASSERT_EQ(Embedded<TPanelObj>().size(), 1u);
  auto copy = doc->CreateCopy();
  copy->Printing = true;
  int sw = 0, curs = 0;
  const int height = copy->DoLogic(nullptr, 0, 400, 400, 0, sw, curs);
  TBoxTextCanvas canvas;
  copy->Draw(&canvas, ThtRect{0, 0, 400, std::max(height, 100)}, 400, 0, 0, 0, 0);
  ASSERT_EQ(canvas.Boxes.size(), 1u);
  const auto box = canvas.Boxes[0];
  ASSERT_EQ(box[2] - box[0], 200);
  ASSERT_EQ(box[3] - box[1], 60);
  ASSERT_EQ(canvas.Texts.size(), 1u);
  EXPECT_EQ(canvas.Texts[0].first, "Radar picture");
  EXPECT_EQ(canvas.Texts[0].second, (std::array<int, 4>{box[0] + 5, box[1] + 5, box[2] - 5, box[3] - 5}));
}

// A control sized as a share of a width that has shrunk to nothing keeps its window's last size: a window is
// never given an empty size.
TEST_F(FormsTest, AControlsWindowKeepsItsSizeWhenItsShareComesToNothing) {
  Load(u"<panel width=\"50%\" height=30></panel><progress value=3 width=\"50%\" height=\"10%\"></progress>");
  for (TControlObj* c : std::vector<TControlObj*>{Embedded<TPanelObj>().at(0), Embedded<TProgressObj>().at(0)}) {
    c->DrawLogicInline(nullptr, nullptr, 400, 300);
    const int width = c->GetControl()->Width(), height = c->GetControl()->Height();
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    c->DrawLogicInline(nullptr, nullptr, 0, 300);
    ASSERT_EQ(c->GetClientWidth(), 0);
    EXPECT_EQ(c->GetControl()->Width(), width);
    EXPECT_EQ(c->GetControl()->Height(), height);
  }
}

// A panel's alt text is also its title, before a title attribute; a frame keeps its border and margin
// attributes, and so does its print copy.
TEST_F(FormsTest, PanelsAndFramesKeepTheirAttributes) {
  Load(
      u"<panel alt=\"Radar picture\" title=other></panel><panel title=\"From the title\"></panel><panel></panel>"
      u"<iframe frameborder=0 marginwidth=7 marginheight=9 scrolling=No></iframe><iframe frameborder=1></iframe>"
      u"<iframe></iframe>");
  const auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(panels.size(), 3u);
  const Strings titles{"Radar picture", "From the title", ""};
  const Strings alts{"Radar picture", "", ""};
  for (size_t i = 0; i < panels.size(); ++i) {
    EXPECT_EQ(test::Utf8(panels[i]->Title), titles[i]) << i;
    EXPECT_EQ(test::Utf8(panels[i]->Alt()), alts[i]) << i;
  }
  const auto frames = Embedded<TFrameObj>();
  ASSERT_EQ(frames.size(), 3u);
  struct Want {
    bool noBorder, noScroll;
    int marginWidth, marginHeight;
  };
  const Want want[] = {{true, true, 7, 9}, {false, false, 0, 0}, {false, false, 0, 0}};
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const std::unique_ptr<TFloatingObj> copied = frames[i]->Clone(frames[i]->FOwnerCell);
    for (const TFrameObj* f : {static_cast<const TFrameObj*>(frames[i]), static_cast<const TFrameObj*>(copied.get())}) {
      EXPECT_EQ(f->NoBorder, want[i].noBorder);
      EXPECT_EQ(f->NoScroll, want[i].noScroll);
      EXPECT_EQ(f->frMarginWidth, want[i].marginWidth);
      EXPECT_EQ(f->frMarginHeight, want[i].marginHeight);
    }
  }
}

TEST_F(FormsTest, FramesWithoutAViewerLoadNothing) {
  Load(u"<iframe src=\" inner.htm \" width=200 height=100 scrolling=no></iframe><iframe></iframe>");
  auto frames = Embedded<TFrameObj>();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(test::Utf8(frames[0]->FSource), "inner.htm");
  EXPECT_TRUE(frames[0]->NoScroll);
  EXPECT_EQ(static_cast<TPlainFormWidget*>(frames[0]->GetControl())->LoadedUrl, u"");
  EXPECT_TRUE(frames[1]->FUrl.empty());
}

// A frame's align attribute places it as a picture's does; the panel and the bars sit on the line's bottom
// whatever their align says.
TEST_F(FormsTest, AFrameFollowsItsAlignAttribute) {
  Load(
      u"<iframe align=left width=40 height=20></iframe><iframe align=right width=40 height=20></iframe>"
      u"<iframe align=middle width=40 height=20></iframe><iframe align=top width=40 height=20></iframe>"
      u"<iframe width=40 height=20></iframe>"
      u"<progress align=left></progress><meter align=middle></meter><panel align=right></panel>");
  auto frames = Embedded<TFrameObj>();
  ASSERT_EQ(frames.size(), 5u);
  const std::pair<ThtAlignmentStyle, ThtAlignmentStyle> want[] = {
      {aLeft, aNone}, {aRight, aNone}, {aNone, aMiddle}, {aNone, aTop}, {aNone, aBottom}};
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i]->FFloating, want[i].first);
    EXPECT_EQ(frames[i]->VertAlign, want[i].second);
  }
  for (TControlObj* c : {static_cast<TControlObj*>(Embedded<TProgressObj>().at(0)),
                         static_cast<TControlObj*>(Embedded<TMeterObj>().at(0)),
                         static_cast<TControlObj*>(Embedded<TPanelObj>().at(0))}) {
    EXPECT_EQ(c->FFloating, aNone);
    EXPECT_EQ(c->VertAlign, aBottom);
  }
}

}  // namespace
}  // namespace tidewell::htmlview
