#pragma once

// HTML forms: the form that groups its controls and builds the submission, and the form-control nodes. Each
// control is an inline node of a text section (it sits at one FormControlMark character) and drives one
// window control (IFormWidget) that the viewer moves to where the section draws the node; a document without
// a viewer, or a print copy, paints a picture of the control instead.
//
// A submission is a list of "name=value" strings in control order, values as typed (no URL encoding).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/document/floating_obj.h"
#include "htmlview/document/font_obj.h"
#include "htmlview/forms/form_widget.h"
#include "htmlview/images/ht_pixmap.h"
#include "htmlview/text/font_cache.h"

namespace tidewell::htmlview {

class ThtDocument;
class TDocumentForms;
class TFormControlObj;
class TImageObj;
class TImageFormControlObj;
class TPanelObj;
class TControlObj;
class TSection;

// Form data of a document: one submission list per form, in form order (kept with history entries).
using TFormData = std::vector<std::vector<std::u16string>>;

// Form controls in document order: a form's, or the whole document's. The list does not own them: a control
// belongs to the text section it stands in.
class TFormControlObjList : public std::vector<TFormControlObj*> {
 public:
  // The control at `index`; an index outside the list throws std::out_of_range.
  TFormControlObj* GetItem(int index) const;
  // Controls not drawn but with a window stay reachable by Tab, shown out of sight at x = -4000;
  // DeactivateTabbing hides them again.
  void ActivateTabbing();
  void DeactivateTabbing();
};

// While a page is read: the element being read (the last on the document's property stack) or one round it
// has display:none, so it gets no box.
bool ReadElementNotDisplayed(const ThtDocument* doc);
// The size attribute of a text input: a positive integer, else the text before the first comma or space read
// as an integer (20 when that is no number), else 15.
int ParseEditSize(const TAttribute* size);
// The key under which a control with a positive tab index enters the document's tab order list.
std::string TabOrderKey(int tabIndex, int count);

class THtmlForm {
 public:
  THtmlForm(TDocumentForms* forms, const TAttributeList* l);
  void InsertControl(TFormControlObj* ctrl);
  // Unchecks the other radio buttons of the radio's name (nothing for a radio without a name).
  void DoRadios(TFormControlObj* radio);
  // A radio group is one Tab stop: its checked button (as the page checked it when `asPage`, else as it is now)
  // when that one is shown, else its first button shown.
  void SetRadioGroupTabStop(const std::u16string& name, bool asPage);
  // Arrow keys on a radio button move to the next or previous radio of its name and check it; other keys go
  // to the viewer.
  void AKeyDown(TFormControlObj* sender, int& key, int shift);
  // Enter in a text edit submits the form (the key is consumed).
  void ControlKeyPress(TFormControlObj* sender, char16_t& key);
  void ResetControls();
  // Every control's strings, disabled ones included, without a button string.
  std::vector<std::u16string> GetFormSubmission() const;
  // The enabled controls' strings and the pressed button's string, handed to the document's submit hook.
  void SubmitTheForm(const std::u16string& buttonSubmission);
  // Restores values from a submission list; a failure stops the restore quietly.
  void SetFormData(const std::vector<std::u16string>& sl);
  void SetSizes();
  // The controls that are no hidden inputs.
  int NonHiddenCount() const;

  TDocumentForms* Forms;
  ThtDocument* Document;
  std::u16string Method = u"Get", Action, Target, EncType;
  TFormControlObjList ControlList;
};

struct TOptionObj {
  std::u16string Value;
  bool Selected = false;
  std::vector<std::u16string> Attributes;  // "NAME=value" lines
};

class ThtOptionStringList {
 public:
  void Add(const std::u16string& text, TOptionObj option);
  int Count() const { return static_cast<int>(FTexts.size()); }
  const std::u16string& Text(int i) const { return FTexts[static_cast<size_t>(i)]; }
  const std::vector<std::u16string>& Texts() const { return FTexts; }
  std::u16string GetValue(int index) const;
  bool GetSelected(int index) const;
  void SetSelected(int index, bool value);
  std::u16string GetAttribute(int index, const std::u16string& attrName) const;

 private:
  std::vector<std::u16string> FTexts;
  std::vector<TOptionObj> FOptions;
};

class TFormControlObj : public TFloatingObj {
 public:
  TFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TFormControlObj(TCellBasic* parent, const TFormControlObj& source);  // print copy: shares the widget
  ~TFormControlObj() override;

  // TFloatingObj
  int GetClientHeight() const override;
  int GetClientWidth() const override;
  void SetClientHeight(int value) override;
  void SetClientWidth(int value) override;
  void DrawLogicInline(ICanvas* canvas, TFontObj* fo, int availableWidth, int availableHeight) override;
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;

  virtual IFormWidget* TheControl() const { return FControl; }
  const std::u16string& Name() const { return FName; }
  const std::u16string& ID() const { return FID; }
  const std::u16string& Title() const { return FTitle; }
  const std::u16string& Value() const { return FValue; }
  // A hidden input, or a control that is not displayed: it has no box, no window on show and no place in
  // the keyboard order, and still sends its value.
  virtual bool Hidden() const { return NotDisplayed; }
  // Hidden, or kept in its line but not visible: its window is never shown nor painted, and Tab, arrow keys and
  // a radio group's tab stop pass it by.
  bool NeverShown() const { return Hidden() || NotVisible; }
  virtual int Left() const { return FControl ? FControl->Left() : -4000; }
  virtual int Top() const { return FControl ? FControl->Top() : 0; }
  virtual void SetLeft(int v);
  virtual void SetTop(int v);
  virtual bool TabStop() const { return FControl && FControl->TabStop(); }
  virtual void SetTabStop(bool v);
  // The control's place in the keyboard order before the controls without one; -1 when it has none.
  virtual int TabOrder() const { return Hidden() ? -1 : TabEntry.TabOrder; }
  virtual void SetTabOrder(int v) {
    if (!Hidden()) TabEntry.TabOrder = v;
  }
  virtual void Show();
  virtual void Hide();
  virtual void ProcessProperties(TProperties* prop);
  virtual void SetHeightWidth();
  virtual bool GetSubmission(int index, std::u16string& s);
  virtual void ResetToValue() {}
  virtual void SetDataInit() {}
  virtual void SetData(int /*index*/, const std::u16string& /*v*/) {}
  virtual void SaveContents() {}
  virtual bool ValueChanged() const { return false; }
  virtual void DoOnChange();
  // Picture of the control for a print copy or a document without windows.
  virtual void PaintPicture(ICanvas*, int, int) {}
  // The window takes the CSS background colour, when one is set (edits, text areas, drop-downs, list boxes).
  void GiveControlBackground();
  // The focus rectangle drawn on the page around the control at (left, top) while it has the focus; false
  // for controls that show their focus themselves.
  virtual bool FocusFrame(int /*left*/, int /*top*/, ThtRect& /*r*/) const { return false; }
  // Before the window is shown where the page drew the control: colours that follow the page.
  virtual void MatchBackground() {}
  // The document prints "monochrome black": black-and-white devices then take the plain forms.
  bool PrintsMonoBlack() const;
  // A print copy drawing on a black-and-white device with PrintMonoBlack.
  bool PrintsMono(const ICanvas* canvas) const;
  // Height of "A" in the control's font (the unit of its rows).
  int TextHeightA() const;
  // Height of one row of a text area or list: TextHeightA, or the window's own row when that is taller.
  int RowHeight() const;

  void EnterEvent();
  void ExitEvent();
  void FormControlClick();
  // The pointer moved over the window (shift state, position inside it): the viewer's mouse handling hears it.
  void HandleMouseMove(int shift, int x, int y);
  // Shows the window at (x1, y1), or paints the control's picture there (print copies, no windows).
  virtual void DrawInline1(ICanvas* canvas, int x1, int y1);

  std::u16string FName, FID, FTitle, FValue;
  bool Active = false;
  int CodePage = 0;
  THtmlForm* MyForm = nullptr;
  int BordT = 0, BordB = 0;
  int FHeight = 0, FWidth = 0;
  bool Disabled = false, Readonly = false;
  TColor BkColor = NoColor;
  bool ShowIt = false;
  // The element or one round it has display:none.
  bool NotDisplayed = false;
  // visibility:hidden, the element's own or inherited.
  bool NotVisible = false;
  std::u16string OnBlurMessage, OnChangeMessage, OnClickMessage, OnFocusMessage;
  // The control's place in the keyboard order when its tab index is positive (set by the layout).
  ThtTabControl TabEntry;
  // False once the node is freed: a host's handler may load another page (freeing this node) while the node
  // is still inside one of its own event handlers, which then stops.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  // The window's picture, taken once when a print copy first paints a button, and printed from then on.
  std::unique_ptr<ThtPixmap> PaintBitmap;

 protected:
  TDocumentForms* Forms() const;
  // Makes the window control (the viewer's, or the plain stand-in) and wires its events.
  void CreateWidget(TFormWidgetKind kind, TProperties* prop, bool withFont);
  int TextWidth(const std::u16string& s) const;
  bool IsCopyNode() const { return FIsCopy; }

  IFormWidget* FControl = nullptr;
  std::unique_ptr<IFormWidget> FOwned;
  ThtFont FFont;
  bool FIsCopy = false;
  bool FHasBorderStyle = false;
};

class TTypedFormControlObj : public TFormControlObj {
 public:
  TTypedFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TTypedFormControlObj(TCellBasic* parent, const TTypedFormControlObj& s)
      : TFormControlObj(parent, s), FInputType(s.FInputType) {}
  const std::u16string& InputType() const { return FInputType; }
  std::u16string FInputType;
};

class TEditBaseFormControlObj : public TTypedFormControlObj {
 public:
  TEditBaseFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TEditBaseFormControlObj(TCellBasic* parent, const TEditBaseFormControlObj& s)
      : TTypedFormControlObj(parent, s),
        FPlaceholder(s.FPlaceholder),
        FSpellCheck(s.FSpellCheck),
        FMaxLength(s.FMaxLength) {}
  void ProcessProperties(TProperties* prop) override;
  std::u16string FPlaceholder;
  bool FSpellCheck = true;
  int FMaxLength = 0;
};

class TEditFormControlObj : public TEditBaseFormControlObj {
 public:
  TEditFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TEditFormControlObj(TCellBasic* parent, const TEditFormControlObj& s);
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  void SetHeightWidth() override;
  bool GetSubmission(int index, std::u16string& s) override;
  void ResetToValue() override;
  void SetData(int index, const std::u16string& v) override;
  void SaveContents() override;
  bool ValueChanged() const override;
  void PaintPicture(ICanvas* canvas, int x1, int y1) override;

  std::u16string EnterContents;
  int tmAveCharWidth = 0;
  int EditSize = 15;
};

class TTextAreaFormControlObj : public TEditBaseFormControlObj {
 public:
  TTextAreaFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TTextAreaFormControlObj(TCellBasic* parent, const TTextAreaFormControlObj& s);
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  void AddStr(const std::u16string& s) { TheText += s; }
  void SetHeightWidth() override;
  bool GetSubmission(int index, std::u16string& s) override;
  void ResetToValue() override;
  void SetData(int index, const std::u16string& v) override;
  void SaveContents() override;
  bool ValueChanged() const override;
  void PaintPicture(ICanvas* canvas, int x1, int y1) override;

  std::u16string EnterContents;
  int Wrap = 1;
  int Rows = 5, Cols = 30;
  std::u16string TheText;
};

class TButtonFormControlObj : public TTypedFormControlObj {
 public:
  TButtonFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TButtonFormControlObj(TCellBasic* parent, const TButtonFormControlObj& s)
      : TTypedFormControlObj(parent, s), Which(s.Which), MyEdit(s.MyEdit) {}
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  void ProcessProperties(TProperties* prop) override;
  bool FloatsWithPrevious() const override { return MyEdit != nullptr; }
  void SetHeightWidth() override;
  void DrawLogicInline(ICanvas* canvas, TFontObj* fo, int availableWidth, int availableHeight) override;
  void ButtonClick();
  void PaintPicture(ICanvas* canvas, int x1, int y1) override;

  int Which = 2;  // 0 submit, 1 reset, 2 button, 3 browse
  TEditFormControlObj* MyEdit = nullptr;
};

class TOptionsFormControlObj : public TFormControlObj {
 public:
  TOptionsFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TOptionsFormControlObj(TCellBasic* parent, const TOptionsFormControlObj& s)
      : TFormControlObj(parent, s), FOptions(s.FOptions), LBSize(s.LBSize), Longest(s.Longest) {}
  void AddStr(const std::u16string& s, bool selected, const std::vector<std::u16string>& attr, int codePage);
  ThtOptionStringList& TheOptions() { return *FOptions; }
  const ThtFont& TheFont() const { return FFont; }
  void ProcessProperties(TProperties* prop) override;
  // The last option marked selected, -1 when none.
  int LastSelected() const;

  std::shared_ptr<ThtOptionStringList> FOptions = std::make_shared<ThtOptionStringList>();
  int LBSize = -1;
  int Longest = 3;
};

class TListBoxFormControlObj : public TOptionsFormControlObj {
 public:
  TListBoxFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TListBoxFormControlObj(TCellBasic* parent, const TListBoxFormControlObj& s)
      : TOptionsFormControlObj(parent, s), EnterItems(s.EnterItems), EnterSelected(s.EnterSelected),
        Multiple(s.Multiple) {}
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  void SetHeightWidth() override;
  bool GetSubmission(int index, std::u16string& s) override;
  void ResetToValue() override;
  void SetData(int index, const std::u16string& v) override;
  void SaveContents() override;
  bool ValueChanged() const override;
  void PaintPicture(ICanvas* canvas, int x1, int y1) override;

  int EnterItems = 0;
  std::vector<bool> EnterSelected;  // every item's flag (not only the first ones)
  bool Multiple = false;
};

class TComboFormControlObj : public TOptionsFormControlObj {
 public:
  TComboFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TComboFormControlObj(TCellBasic* parent, const TComboFormControlObj& s)
      : TOptionsFormControlObj(parent, s), EnterIndex(s.EnterIndex), FPlaceholder(s.FPlaceholder) {}
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  void SetHeightWidth() override;
  bool GetSubmission(int index, std::u16string& s) override;
  void ResetToValue() override;
  void SetData(int index, const std::u16string& v) override;
  void SaveContents() override;
  bool ValueChanged() const override;
  void PaintPicture(ICanvas* canvas, int x1, int y1) override;

  int EnterIndex = -1;
  std::u16string FPlaceholder;
};

class TCheckBoxFormControlObj : public TFormControlObj {
 public:
  TCheckBoxFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TCheckBoxFormControlObj(TCellBasic* parent, const TCheckBoxFormControlObj& s)
      : TFormControlObj(parent, s), WasChecked(s.WasChecked), IsChecked(s.IsChecked) {}
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  bool Checked() const { return FControl && FControl->Checked(); }
  void SetChecked(bool v) {
    if (FControl) FControl->SetChecked(v);
  }
  bool GetSubmission(int index, std::u16string& s) override;
  void ResetToValue() override;
  void SetDataInit() override;
  void SetData(int index, const std::u16string& v) override;
  void SaveContents() override;
  bool ValueChanged() const override;
  void PaintPicture(ICanvas* canvas, int x1, int y1) override;
  bool FocusFrame(int left, int top, ThtRect& r) const override;

  bool WasChecked = false, IsChecked = false;
};

class TRadioButtonFormControlObj : public TFormControlObj {
 public:
  TRadioButtonFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TRadioButtonFormControlObj(TCellBasic* parent, const TRadioButtonFormControlObj& s)
      : TFormControlObj(parent, s), WasChecked(s.WasChecked), IsChecked(s.IsChecked) {}
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  bool Checked() const { return FControl && FControl->Checked(); }
  void SetChecked(bool v) {
    if (FControl) FControl->SetChecked(v);
  }
  bool GetSubmission(int index, std::u16string& s) override;
  void ResetToValue() override;
  void SetData(int index, const std::u16string& v) override;
  void SaveContents() override;
  bool ValueChanged() const override;
  void PaintPicture(ICanvas* canvas, int x1, int y1) override;
  bool FocusFrame(int left, int top, ThtRect& r) const override;
  void MatchBackground() override;
  void RadioClick();
  // The colour of the radio button and of the panel it stands on.
  TColor Color() const { return FControl ? FControl->Color() : NoColor; }
  void SetColor(TColor value) {
    if (FControl) FControl->SetColor(value);
  }

  bool WasChecked = false, IsChecked = false;
};

class TImageFormControlObj : public TFormControlObj {
 public:
  TImageFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TImageFormControlObj(TCellBasic* parent, const TImageFormControlObj& s)
      : TFormControlObj(parent, s), MyImage(s.MyImage), XPos(s.XPos), YPos(s.YPos) {}
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  void ProcessProperties(TProperties* prop) override;
  bool GetSubmission(int index, std::u16string& s) override;
  // A click on the picture at (x, y) inside it.
  void ImageClick(int x, int y);

  TImageObj* MyImage = nullptr;
  int XPos = -1, YPos = -1, XTmp = 0, YTmp = 0;
};

class THiddenFormControlObj : public TFormControlObj {
 public:
  THiddenFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
      : TFormControlObj(parent, position, l, prop) {}
  THiddenFormControlObj(TCellBasic* parent, const THiddenFormControlObj& s) : TFormControlObj(parent, s) {}
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  bool Hidden() const override { return true; }
  // Nothing of it is shown, so it takes no room in its line, whatever its style says.
  void ProcessProperties(TProperties*) override {}
  void SetTabStop(bool) override {}
  bool GetSubmission(int index, std::u16string& s) override;
  void SetData(int, const std::u16string& v) override { FValue = v; }
};

// The forms, controls and embedded panels of one document, and the hooks through which they reach the viewer.
class TDocumentForms {
 public:
  explicit TDocumentForms(ThtDocument* document) : Document(document) {}
  void Clear();
  // Every control's and panel's ShowIt becomes false (drawing sets it again for what it paints).
  void HideControls();
  // Sizes of every control from its font (start of each layout).
  void SetSizes();
  // The controls in keyboard order: those with a positive tab index first (by index, then document order),
  // then the others in document order.
  std::vector<TFormControlObj*> TabOrder() const;
  TFormData GetFormControlData() const;
  void SetFormControlData(const TFormData& data);
  // The image input whose picture this is, or none.
  TImageFormControlObj* ImageControlOf(const TImageObj* image) const;

  ThtDocument* Document;
  std::vector<std::unique_ptr<THtmlForm>> HtmlFormList;
  TFormControlObjList FormControlList;
  std::vector<TFloatingObj*> PanelList;  // embedded controls (panels, frames, bars)
  // Image inputs: their picture sits in the text, so they are no inline objects themselves.
  std::vector<std::unique_ptr<TFormControlObj>> ImageControls;
  // Controls that are not displayed: they belong to their form but to no text.
  std::vector<std::unique_ptr<TFormControlObj>> UndisplayedControls;
  THtmlForm* FCurrentForm = nullptr;
  IFormWidgetFactory* Factory = nullptr;

  // Hooks (each called only when set).
  std::function<void(const std::u16string& action, const std::u16string& target, const std::u16string& encType,
                     const std::u16string& method, std::vector<std::u16string> results)>
      SubmitForm;
  std::function<void(TFormControlObj* obj, const std::u16string& message)> ObjectClick, ObjectFocus, ObjectBlur,
      ObjectChange;
  std::function<void(TFormControlObj* obj, std::u16string& s)> FileBrowse;
  std::function<void(TFormControlObj* obj)> ControlEnterEvent;
  std::function<void(int& key, int shift)> KeyDown;
  std::function<void(int shift, int x, int y, TFormControlObj* obj)> ControlMouseMove;
  // Panels: made (panel elements), freed, and painted by the host into a picture (print copies, documents
  // without windows).
  std::function<void(TPanelObj* panel)> PanelCreate, PanelDestroy;
  std::function<void(TPanelObj* panel, ICanvas& canvas, int x, int y)> PanelPrint;
  // An object element: the host sees its panel, the attributes and the PARAM lines ("NAME=value") and answers
  // whether the panel stays in the document.
  std::function<bool(TPanelObj* panel, const std::vector<std::u16string>& attributes,
                     const std::vector<std::u16string>& params)>
      ObjectTag;
  // Whether the host has an object handler now (it may assign or clear one at any time); without it the
  // tag is passed over and its content shown. Unset: having ObjectTag is enough.
  std::function<bool()> HasObjectTagHandler;
};

// Creates the node of a control element at the section's end (for a file input the edit and its browse
// button, for an image input the picture and its control). Returns the last node made.
TFormControlObj* AddFormControl(TSection& section, TElemSymb which, const TAttributeList* l, int index,
                                TProperties* prop);

}  // namespace tidewell::htmlview
