#pragma once

// What the parser hands over for forms, form controls and object tags, and what it asks of a frame viewer.
// The form layer installs the real builder; without one the parser still reads the content of these elements
// (so a select's options never show as text) and creates nothing.

#include <string>
#include <vector>

#include "htmlview/parser/vocabulary.h"

namespace tidewell::htmlview {

class TProperties;
class TSection;

class IHtmlFormBuilder {
 public:
  virtual ~IHtmlFormBuilder() = default;
  // A form element starts (it becomes the document's current form) or ends.
  virtual void BeginForm(const TAttributeList& attributes) = 0;
  virtual void EndForm() = 0;
  // A text area, select or input at this source index, added at the end of the open section; the control takes
  // its sizes from the properties.
  virtual void AddFormControl(TElemSymb sym, const TAttributeList& attributes, TProperties& properties,
                              TSection& section, int tagIndex) = 0;
  // A text area's line (with its CR LF when a line end followed it).
  virtual void AddTextAreaText(const std::u16string& text) = 0;
  // One option of a select: its trimmed text, whether it was selected, its attributes as "NAME=value" lines.
  virtual void AddOption(const std::u16string& text, bool selected, const std::vector<std::u16string>& attributes,
                         int codePage) = 0;
  // The last control's content is complete.
  virtual void ResetToValue() = 0;
  // An object tag with its PARAM tags ("NAME=value" lines each); true when a handler keeps a panel for it (added
  // at the end of the open section), whose fallback content is then not shown.
  virtual bool ObjectTag(const TAttributeList& attributes, const std::vector<std::vector<std::u16string>>& params,
                         TProperties& properties, TSection& section, int tagIndex) = 0;
  // Whether a host handles object tags at all; without one an object tag is passed over and its content read
  // as any other.
  virtual bool HandlesObjectTags() const { return true; }
  // A panel, iframe, progress or meter element at the end of the open section.
  virtual void AddEmbeddedControl(TElemSymb, const TAttributeList&, TProperties&, TSection&, int) {}
};

// The frame viewer's operations on its frame sets (opaque to the parser).
class IFrameSetBuilder {
 public:
  virtual ~IFrameSetBuilder() = default;
  virtual void* CreateSubFrameSet(void* frameSet) = 0;
  virtual void AddFrame(void* frameSet, const TAttributeList& attributes, const std::u16string& fName) = 0;
  virtual void DoAttributes(void* frameSet, const TAttributeList& attributes) = 0;
  virtual void SetTitleAndBase(void* frameSet, const std::u16string& title, const std::u16string& base,
                               const std::u16string& baseTarget) = 0;
};

}  // namespace tidewell::htmlview
