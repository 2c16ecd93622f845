#pragma once

// The parser's form builder for a document: forms, form controls with their options and text, object tags
// with their panels, and the embedded controls (panel, iframe, progress, meter), created as nodes of the
// document's text sections.

#include "htmlview/parser/form_builder.h"

namespace tidewell::htmlview {

class ThtDocument;
class TFormControlObj;

class TDocumentFormBuilder : public IHtmlFormBuilder {
 public:
  explicit TDocumentFormBuilder(ThtDocument& document) : FDoc(document) {}
  void BeginForm(const TAttributeList& attributes) override;
  void EndForm() override;
  void AddFormControl(TElemSymb sym, const TAttributeList& attributes, TProperties& properties, TSection& section,
                      int tagIndex) override;
  void AddTextAreaText(const std::u16string& text) override;
  void AddOption(const std::u16string& text, bool selected, const std::vector<std::u16string>& attributes,
                 int codePage) override;
  void ResetToValue() override;
  bool ObjectTag(const TAttributeList& attributes, const std::vector<std::vector<std::u16string>>& params,
                 TProperties& properties, TSection& section, int tagIndex) override;
  bool HandlesObjectTags() const override;
  void AddEmbeddedControl(TElemSymb sym, const TAttributeList& attributes, TProperties& properties,
                          TSection& section, int tagIndex) override;

 private:
  ThtDocument& FDoc;
  TFormControlObj* FLast = nullptr;
};

}  // namespace tidewell::htmlview
