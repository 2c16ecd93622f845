/*
 * Turns the parser's calls about forms into nodes of a document. A new control joins the form
 * current in the document's TDocumentForms, and the builder remembers it so that text or options
 * arriving later reach it. Options are only gathered in the node until ResetToValue puts them into
 * its widget. Object tags go another way: a panel is built first and offered to the host, which
 * decides whether it enters the section.
 */
#include "htmlview/forms/form_document_builder.h"

#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/forms/embedded.h"
#include "htmlview/forms/forms.h"

namespace tidewell::htmlview {

void TDocumentFormBuilder::BeginForm(const TAttributeList& attributes) {
  TDocumentForms& forms = *FDoc.Forms;
  forms.HtmlFormList.push_back(std::make_unique<THtmlForm>(&forms, &attributes));
  forms.FCurrentForm = forms.HtmlFormList.back().get();
}

void TDocumentFormBuilder::EndForm() {
  // With no form current, the next control made opens a form without attributes and makes it
  // current, so later stray controls share it.
  FDoc.Forms->FCurrentForm = nullptr;
}

void TDocumentFormBuilder::AddFormControl(TElemSymb sym, const TAttributeList& attributes, TProperties& properties,
                                          TSection& section, int tagIndex) {
  // A control that is not displayed has no box, and one that is not visible keeps its room unseen: no frame either.
  if (properties.HasBorderStyle() && !ReadElementNotDisplayed(&FDoc) && properties.GetVisibility() != viHidden)
    FDoc.ProcessInlineObject(tagIndex, properties);
  FLast = htmlview::AddFormControl(section, sym, &attributes, tagIndex, &properties);
  // A file input returns its button, already tied to its edit, and the button's ProcessProperties
  // shares margins, border and size between the two.
  if (FLast) FLast->ProcessProperties(&properties);
}

void TDocumentFormBuilder::AddTextAreaText(const std::u16string& text) {
  // Text that follows a control of another kind fails the cast and is dropped.
  if (auto* t = dynamic_cast<TTextAreaFormControlObj*>(FLast)) t->AddStr(text);
}

void TDocumentFormBuilder::AddOption(const std::u16string& text, bool selected,
                                     const std::vector<std::u16string>& attributes, int codePage) {
  if (auto* o = dynamic_cast<TOptionsFormControlObj*>(FLast)) o->AddStr(text, selected, attributes, codePage);
}

void TDocumentFormBuilder::ResetToValue() {
  if (FLast) FLast->ResetToValue();
}

bool TDocumentFormBuilder::HandlesObjectTags() const {
  const TDocumentForms* forms = FDoc.Forms.get();
  // Without a query handler, having an ObjectTag callback is enough to say yes.
  return forms && forms->ObjectTag && (!forms->HasObjectTagHandler || forms->HasObjectTagHandler());
}

bool TDocumentFormBuilder::ObjectTag(const TAttributeList& attributes,
                                     const std::vector<std::vector<std::u16string>>& params, TProperties& properties,
                                     TSection& section, int tagIndex) {
  TDocumentForms& forms = *FDoc.Forms;
  if (!forms.ObjectTag) return false;
  auto panel = std::make_unique<TPanelObj>(section.FOwnerCell, section.Len, &attributes, &properties, true);
  panel->ProcessProperties(&properties);
  std::vector<std::u16string> lines;
  for (const auto& p : params) {
    // A PARAM's NAME, as NAME=value when it also has a VALUE.
    std::u16string name, value;
    bool hasValue = false;
    for (const auto& line : p) {
      // Only the first = splits, so NAME=movie with VALUE=a=b gives movie=a=b, and an empty VALUE=
      // still gives movie=.
      const size_t eq = line.find(u'=');
      if (eq == std::u16string::npos) continue;
      if (line.compare(0, eq, u"NAME") == 0) name = line.substr(eq + 1);
      if (line.compare(0, eq, u"VALUE") == 0) {
        value = line.substr(eq + 1);
        hasValue = true;
      }
    }
    if (!name.empty()) lines.push_back(hasValue ? name + u"=" + value : name);
  }
  const bool want = forms.ObjectTag(panel.get(), attributes.CreateStringList(), lines);
  if (!want) return false;  // the panel is freed (it leaves the panel list) and the fallback content shows
  // The border waits for the host's yes, so a refused panel leaves no frame round the fallback
  // content.
  if (properties.HasBorderStyle()) FDoc.ProcessInlineObject(tagIndex, properties);
  section.AddObject(std::move(panel), tagIndex);
  return true;
}

void TDocumentFormBuilder::AddEmbeddedControl(TElemSymb sym, const TAttributeList& attributes,
                                              TProperties& properties, TSection& section, int tagIndex) {
  htmlview::AddEmbeddedControl(section, sym, &attributes, tagIndex, &properties);
}

}  // namespace tidewell::htmlview
