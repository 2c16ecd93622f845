#include "htmlview/forms/forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"
#include "htmlview/document/block.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/forms/embedded.h"
#include "htmlview/images/image_obj.h"

namespace tidewell::htmlview {

namespace {

using css::Lower;
using css::SameText;

bool HasAttr(const TAttributeList* l, TAttrSymb sym, const TAttribute** out = nullptr) {
  const TAttribute* a = nullptr;
  const bool found = l && l->Find(sym, a);
  if (out) *out = found ? a : nullptr;
  return found;
}

std::u16string AttrText(const TAttributeList* l, TAttrSymb sym) {
  const TAttribute* a = nullptr;
  return HasAttr(l, sym, &a) ? a->Name : std::u16string();
}

// The text (around white space) as an integer, or `fallback` when it is none.
int IntDef(std::u16string_view s, int fallback) {
  int64_t v = 0;
  if (!css::TryStrToInt(css::TrimView(s), v)) return fallback;
  return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

tidewell::TColor FormCanvasColor(TColor c) {
  return static_cast<tidewell::TColor>(ThemedColorToRGB(c) & 0xFFFFFF);
}

constexpr TColor kBtnFace = 0xF0F0F0, kBtnShadow = 0xA0A0A0, kBtnHighlight = 0xFFFFFF;

void SetCanvasFont(ICanvas* canvas, const ThtFont& font) {
  font.AssignToCanvas(*canvas, font.Color == NoColor ? 0 : static_cast<TColor>(FormCanvasColor(font.Color)));
}

// The ring between two circles about (cx, cy) from angle `from` to `to` (degrees, counter-clockwise from the
// right, as on the screen), filled with `color`.
void FillArcBand(ICanvas* canvas, double cx, double cy, double outer, double inner, double from, double to,
                 TColor color) {
  constexpr int kSteps = 24;
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  std::vector<CanvasPoint> points;
  points.reserve(2 * (kSteps + 1));
  const auto at = [&](double r, double a) {
    return CanvasPoint{static_cast<int>(std::lround(cx + r * std::cos(a * kRadians))),
                       static_cast<int>(std::lround(cy - r * std::sin(a * kRadians)))};
  };
  for (int i = 0; i <= kSteps; ++i) points.push_back(at(outer, from + (to - from) * i / kSteps));
  for (int i = kSteps; i >= 0; --i) points.push_back(at(inner, from + (to - from) * i / kSteps));
  canvas->SetBrush(static_cast<tidewell::TColor>(color & 0xFFFFFF));
  canvas->Polygon(points.data(), static_cast<int>(points.size()));
}

void DrawTextInRect(ICanvas* canvas, int x, int y, const CanvasRect& clip, std::u16string_view text) {
  canvas->SetBkMode(false);
  canvas->SetTextAlign(CanvasTextAlign::Top);
  canvas->ExtTextOut(x, y, &clip, text, nullptr);
}

}  // namespace

int ParseEditSize(const TAttribute* size) {
  if (!size) return 15;
  const std::u16string& s = size->Name;
  const int whole = IntDef(s, 0);
  if (whole > 0) return whole;
  size_t cut = s.size();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == u',' || s[i] == u' ') {
      cut = i;
      break;
    }
  const std::u16string_view head = std::u16string_view(s).substr(0, cut);
  if (head.empty()) return 15;
  // A size of 0 or below would give the edit no width (or a negative one): such a size counts as no number.
  const int v = IntDef(head, 20);
  return v > 0 ? v : 20;
}

bool ReadElementNotDisplayed(const ThtDocument* doc) {
  if (!doc || !doc->FPropStack) return false;
  for (int i = 0; i < doc->FPropStack->Count(); ++i)
    if ((*doc->FPropStack)[i].Display() == pdNone) return true;
  return false;
}

std::string TabOrderKey(int tabIndex, int count) {
  char key[32];
  std::snprintf(key, sizeof key, "%.5d%.3d", tabIndex, count);
  return key;
}

// ---------------------------------------------------------------------------------------------------------
// Options

void ThtOptionStringList::Add(const std::u16string& text, TOptionObj option) {
  FTexts.push_back(text);
  FOptions.push_back(std::move(option));
}

std::u16string ThtOptionStringList::GetValue(int index) const {
  return index >= 0 && index < Count() ? FOptions[static_cast<size_t>(index)].Value : std::u16string();
}

bool ThtOptionStringList::GetSelected(int index) const {
  return index >= 0 && index < Count() && FOptions[static_cast<size_t>(index)].Selected;
}

void ThtOptionStringList::SetSelected(int index, bool value) {
  if (index >= 0 && index < Count()) FOptions[static_cast<size_t>(index)].Selected = value;
}

std::u16string ThtOptionStringList::GetAttribute(int index, const std::u16string& attrName) const {
  if (index < 0 || index >= Count()) return {};
  for (const auto& line : FOptions[static_cast<size_t>(index)].Attributes) {
    const size_t eq = line.find(u'=');
    if (eq != std::u16string::npos && SameText(line.substr(0, eq), attrName)) return line.substr(eq + 1);
  }
  return {};
}

// ---------------------------------------------------------------------------------------------------------
// The form

THtmlForm::THtmlForm(TDocumentForms* forms, const TAttributeList* l)
    : Forms(forms), Document(forms ? forms->Document : nullptr) {
  for (int i = 0; l && i < l->Count(); ++i) {
    const TAttribute& a = (*l)[i];
    switch (a.Which) {
      case ActionSy:
        Action = a.Name;
        break;
      case EncTypeSy:
        EncType = a.Name;
        break;
      case MethodSy:
        Method = a.Name;
        break;
      case TargetSy:
        Target = a.Name;
        break;
      default:
        break;
    }
  }
}

void THtmlForm::InsertControl(TFormControlObj* ctrl) {
  ControlList.push_back(ctrl);
}

int THtmlForm::NonHiddenCount() const {
  // Counted when asked: a control joins its form while it is made, before it knows it is a hidden input.
  return static_cast<int>(
      std::count_if(ControlList.begin(), ControlList.end(), [](const TFormControlObj* c) { return !c->Hidden(); }));
}

void THtmlForm::DoRadios(TFormControlObj* radio) {
  if (radio->FName.empty()) return;
  for (TFormControlObj* c : ControlList) {
    auto* r = dynamic_cast<TRadioButtonFormControlObj*>(c);
    if (!r || r == radio || !SameText(r->FName, radio->FName)) continue;
    r->SetChecked(false);
    r->SetTabStop(false);
    const std::shared_ptr<bool> alive = r->FAlive;
    r->DoOnChange();
    if (!*alive) return;  // the host's change handler freed the page
  }
}

void THtmlForm::SetRadioGroupTabStop(const std::u16string& name, bool asPage) {
  TRadioButtonFormControlObj *first = nullptr, *checked = nullptr;
  for (TFormControlObj* c : ControlList) {
    auto* r = dynamic_cast<TRadioButtonFormControlObj*>(c);
    if (!r || !SameText(r->FName, name)) continue;
    r->SetTabStop(false);
    if (r->NeverShown()) continue;
    if (!first) first = r;
    if (!checked && (asPage ? r->IsChecked : r->Checked())) checked = r;
  }
  if (TRadioButtonFormControlObj* stop = checked ? checked : first) stop->SetTabStop(true);
}

void THtmlForm::AKeyDown(TFormControlObj* sender, int& key, int shift) {
  auto* radio = dynamic_cast<TRadioButtonFormControlObj*>(sender);
  if (key < 37 || key > 40 || !radio) {
    if (Forms->KeyDown) Forms->KeyDown(key, shift);
    return;
  }
  const int arrow = key;
  key = 0;  // the arrow is the group's, also when a handler below frees the page
  const auto it = std::find(ControlList.begin(), ControlList.end(), sender);
  if (it != ControlList.end()) {
    auto peer = [&](TFormControlObj* c) {
      // A disabled button, or one that is never shown, takes neither the focus nor the check: the arrow passes
      // over it, else the group would lose its choice to a button that is never sent or never seen.
      auto* r = dynamic_cast<TRadioButtonFormControlObj*>(c);
      return r && !r->Disabled && !r->NeverShown() && SameText(r->FName, radio->FName) ? r : nullptr;
    };
    TRadioButtonFormControlObj* next = nullptr;
    if (arrow == 39 || arrow == 40) {
      for (auto j = it + 1; j != ControlList.end() && !next; ++j) next = peer(*j);
    } else {
      for (auto j = it; j != ControlList.begin() && !next;) next = peer(*--j);
    }
    if (next) {
      const std::shared_ptr<bool> alive = next->FAlive;
      if (next->TheControl()) next->TheControl()->SetFocus();
      if (!*alive) return;
      next->SetChecked(true);
      DoRadios(next);
      if (!*alive) return;  // a change handler freed the page
      next->SetTabStop(true);
      // Checking a button by key is a click on it, as the mouse's is: the host hears every change of choice.
      next->FormControlClick();
    }
  }
}

void THtmlForm::ControlKeyPress(TFormControlObj* sender, char16_t& key) {
  if (key != 13 || !dynamic_cast<TEditFormControlObj*>(sender)) return;
  key = 0;
  SubmitTheForm(u"");
}

void THtmlForm::ResetControls() {
  for (TFormControlObj* c : ControlList) c->ResetToValue();
}

namespace {
void AppendSubmission(TFormControlObj* c, std::vector<std::u16string>& out) {
  std::u16string s;
  for (int i = 0; c->GetSubmission(i, s); ++i)
    if (!s.empty()) out.push_back(s);
}
}  // namespace

std::vector<std::u16string> THtmlForm::GetFormSubmission() const {
  std::vector<std::u16string> r;
  for (TFormControlObj* c : ControlList) AppendSubmission(c, r);
  return r;
}

void THtmlForm::SubmitTheForm(const std::u16string& buttonSubmission) {
  if (!Forms->SubmitForm) return;
  std::vector<std::u16string> r;
  for (TFormControlObj* c : ControlList)
    if (!c->Disabled) AppendSubmission(c, r);
  if (!buttonSubmission.empty()) r.push_back(buttonSubmission);
  Forms->SubmitForm(Action, Target, EncType, Method, std::move(r));
}

void THtmlForm::SetFormData(const std::vector<std::u16string>& sl) {
  for (TFormControlObj* c : ControlList) {
    c->SetDataInit();
    int index = 0;
    for (const auto& line : sl) {
      const size_t eq = line.find(u'=');
      if (eq == std::u16string::npos || !SameText(line.substr(0, eq), c->FName)) continue;
      c->SetData(index++, line.substr(eq + 1));
    }
  }
}

void THtmlForm::SetSizes() {
  for (TFormControlObj* c : ControlList) c->SetHeightWidth();
}

// ---------------------------------------------------------------------------------------------------------
// The control base

TFormControlObj::TFormControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
    : TFloatingObj(parent, position, l, prop) {
  StartCurs = position;
  if (FDocument) TabEntry.Sequence = FDocument->TabStopCount++;
  TDocumentForms* forms = Forms();
  if (forms) {
    if (!forms->FCurrentForm) {
      forms->HtmlFormList.push_back(std::make_unique<THtmlForm>(forms, nullptr));
      forms->FCurrentForm = forms->HtmlFormList.back().get();
    }
    forms->FormControlList.push_back(this);
    MyForm = forms->FCurrentForm;
    // Known from the start: a radio button gives its group's tab stop by it.
    NotDisplayed = ReadElementNotDisplayed(FDocument);
  }
  // A block that hides what it holds hides the control too, whatever the control's own visibility says.
  NotVisible = (prop && prop->GetVisibility() == viHidden) || InHiddenBlock(FOwnerBlock);
  for (int i = 0; l && i < l->Count(); ++i) {
    const TAttribute& a = (*l)[i];
    switch (a.Which) {
      case DisabledSy:
        Disabled = !(SameText(a.Name, u"no") || a.Name == u"0");
        break;
      case IDSy:
        FID = a.Name;
        break;
      case NameSy:
        FName = a.Name;
        break;
      case OnBlurSy:
        OnBlurMessage = a.Name;
        break;
      case OnChangeSy:
        OnChangeMessage = a.Name;
        break;
      case OnClickSy:
        OnClickMessage = a.Name;
        break;
      case OnFocusSy:
        OnFocusMessage = a.Name;
        break;
      case ReadonlySy:
        Readonly = true;
        break;
      case TabIndexSy: {
        const int t = IntDef(a.Name, 0);
        if (t >= 1 && FDocument && FDocument->TabOrderList) {
          const std::string key = TabOrderKey(t, static_cast<int>(FDocument->TabOrderList->size()));
          FDocument->TabOrderList->emplace(key, &TabEntry);
        }
        break;
      }
      case TitleSy:
        FTitle = a.Name;
        break;
      case ValueSy:
        FValue = a.Name;
        break;
      default:
        break;
    }
  }
  VertAlign = aBottom;
  if (prop) FFont = prop->Font();
  if (MyForm) MyForm->InsertControl(this);
}

TFormControlObj::TFormControlObj(TCellBasic* parent, const TFormControlObj& s) : TFloatingObj(parent, s) {
  FIsCopy = true;
  TabEntry.Sequence = s.TabEntry.Sequence;
  FName = s.FName;
  FID = s.FID;
  FValue = s.FValue;
  MyForm = s.MyForm;
  BordT = s.BordT;
  BordB = s.BordB;
  FHeight = s.FHeight;
  FWidth = s.FWidth;
  Disabled = s.Disabled;
  Readonly = s.Readonly;
  NotVisible = s.NotVisible;
  BkColor = s.BkColor;
  FControl = s.FControl;
  FFont = s.FFont;
  FHasBorderStyle = s.FHasBorderStyle;
}

TFormControlObj::~TFormControlObj() {
  *FAlive = false;
  if (FDocument && FDocument->TabOrderList)
    for (auto it = FDocument->TabOrderList->begin(); it != FDocument->TabOrderList->end(); ++it)
      if (it->second == &TabEntry) {
        FDocument->TabOrderList->erase(it);
        break;
      }
  if (!FIsCopy) {
    if (TDocumentForms* forms = Forms()) {
      auto& l = forms->FormControlList;
      l.erase(std::remove(l.begin(), l.end(), this), l.end());
      for (auto& f : forms->HtmlFormList) {
        auto& c = f->ControlList;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
      }
    }
    if (FOwned) FOwned->Events = {};
  }
}

TDocumentForms* TFormControlObj::Forms() const {
  return FDocument ? FDocument->Forms.get() : nullptr;
}

void TFormControlObj::CreateWidget(TFormWidgetKind kind, TProperties* prop, bool withFont) {
  TDocumentForms* forms = Forms();
  if (forms && forms->Factory) FOwned = forms->Factory->CreateWidget(kind);
  if (!FOwned) FOwned = std::make_unique<TPlainFormWidget>(kind);
  FControl = FOwned.get();
  FControl->SetLeft(-4000);
  if (withFont && prop) FControl->SetFont(FFont);
  FControl->SetEnabled(!Disabled);
  TFormWidgetEvents& e = FControl->Events;
  e.OnEnter = [this] { EnterEvent(); };
  e.OnExit = [this] { ExitEvent(); };
  e.OnClick = [this] { FormControlClick(); };
  e.OnMouseMove = [this](int shift, int x, int y) { HandleMouseMove(shift, x, y); };
}

void TFormControlObj::HandleMouseMove(int shift, int x, int y) {
  if (TDocumentForms* f = Forms(); f && f->ControlMouseMove) f->ControlMouseMove(shift, x, y, this);
}

int TFormControlObj::GetClientHeight() const {
  return FControl ? FControl->Height() : 0;
}

int TFormControlObj::GetClientWidth() const {
  return FControl ? FControl->Width() : 0;
}

void TFormControlObj::SetClientHeight(int value) {
  if (FControl && !FIsCopy) FControl->SetHeight(value);
}

void TFormControlObj::SetClientWidth(int value) {
  if (FControl && !FIsCopy) FControl->SetWidth(value);
}

void TFormControlObj::SetLeft(int v) {
  if (FControl) FControl->SetLeft(v);
}

void TFormControlObj::SetTop(int v) {
  if (FControl) FControl->SetTop(v);
}

void TFormControlObj::SetTabStop(bool v) {
  if (FControl) FControl->SetTabStop(v);
}

void TFormControlObj::Show() {
  if (FControl) FControl->SetVisible(true);
}

void TFormControlObj::Hide() {
  if (FControl) FControl->SetVisible(false);
}

int TFormControlObj::TextHeightA() const {
  ThtSize size;
  GetTextExtent(FFont, u"A", 1, size);
  return size.cy;
}

int TFormControlObj::RowHeight() const {
  // A row is a line of the control's font, or what its window shows for one when that is more.
  return std::max(TextHeightA(), FControl ? FControl->RowHeight() : 0);
}

int TFormControlObj::TextWidth(const std::u16string& s) const {
  ThtSize size;
  GetTextExtent(FFont, s.c_str(), static_cast<int>(s.size()), size);
  return size.cx;
}

void TFormControlObj::ProcessProperties(TProperties* prop) {
  if (!prop) return;
  const TPropValue& w = prop->Props[piWidth];
  PercentWidth = VarIsStr(w) && VarStr(w).find(u'%') != std::u16string::npos;
  ThtVMarginArray vm;
  prop->GetVMarginArray(vm);
  ThtMarginArray m;
  int autoCount = 0;
  const int ppi = FDocument ? FDocument->FPixelsPerInch : 96;
  ResolveMarginArray(vm, 100, 200, prop->EmSize(), prop->ExSize(), 4, autoCount, m, ppi);
  // The block resolver leaves the vertical margins to margin collapsing; a control takes its own.
  ThtMarginContext ctx;
  InitMarginContext(100, 200, prop->EmSize(), prop->ExSize(), 4, ctx);
  ResolveMarginEntry(MarginTop, vm, ctx, ppi, m);
  ResolveMarginEntry(MarginBottom, vm, ctx, ppi, m);
  VSpaceT = VSpaceB = 1;
  auto set = [&](int i) { return m[i] != UnsetInt && m[i] != AutoValue && m[i] != AutoParagraphValue; };
  // A margin replaces the default space only where the style gives one.
  auto given = [&](int i) { return !VarIsEmptyOrUnset(std::as_const(vm)[i]) && set(i); };
  if (given(MarginLeft)) HSpaceL = m[MarginLeft];
  if (given(MarginRight)) HSpaceR = m[MarginRight];
  if (given(MarginTop)) VSpaceT = m[MarginTop];
  if (given(MarginBottom)) VSpaceB = m[MarginBottom];
  FHasBorderStyle = prop->HasBorderStyle();
  if (FHasBorderStyle) {
    auto bw = [&](int i) { return set(i) ? m[i] : 0; };
    HSpaceL += bw(BorderLeftWidth);
    HSpaceR += bw(BorderRightWidth);
    BordT = bw(BorderTopWidth);
    BordB = bw(BorderBottomWidth);
    VSpaceT += BordT;
    VSpaceB += BordB;
  }
  const int width = m[piWidth];
  if (width > 0 && width != UnsetInt && width != AutoValue) {
    if (PercentWidth) {
      // A percentage is resolved against the 100 px base: the value is the percentage itself.
      if (width <= 100)
        FWidth = width;
      else
        PercentWidth = false;
    } else {
      FWidth = width;
    }
  } else if (PercentWidth && width == 0) {
    FWidth = 0;  // 0% is a percentage too: the layout gives the control its least width
  } else {
    PercentWidth = false;
  }
  const int height = m[piHeight];
  if (height > 0 && height != UnsetInt && height != AutoValue) FHeight = height - BordT - BordB;
  ThtAlignmentStyle va;
  if (prop->GetVertAlign(va)) VertAlign = va;
  ThtAlignmentStyle fl;
  if (prop->GetFloat(fl) && fl != aNone) FFloating = fl;
  BkColor = prop->GetBackgroundColor();
}

void TFormControlObj::SetHeightWidth() {}

void TFormControlObj::DrawLogicInline(ICanvas*, TFontObj*, int availableWidth, int) {
  if (PercentWidth && !FIsCopy)
    SetClientWidth(std::max(10, std::min(MulDiv(FWidth, availableWidth, 100), availableWidth - HSpaceL - HSpaceR)));
}

void TFormControlObj::DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj*) {
  const int h = GetClientHeight();
  // A float is given its own top (the layout placed it below its margin and border); painting it again
  // leaves it there.
  int top = FFloating == aNone ? y + VSpaceT : y;
  if (FFloating == aNone) {
    // The line's bottom (y is the top of its text): the layout made the line tall enough for the control
    // standing there, whatever fonts the line's runs have.
    const int lineBottom = yBaseline + LineDescent;
    switch (VertAlign) {
      case aTop:
      case aNone:
        top = y + VSpaceT;
        break;
      case aMiddle:
        top = lineBottom - (h + (lineBottom - y)) / 2;
        break;
      case aBaseline:
        top = yBaseline - h - VSpaceB;
        break;
      case aBottom:
        top = lineBottom - h - VSpaceB;
        break;
      default:
        top = lineBottom;
        break;
    }
    // Radio buttons and check boxes sit a little lower in the line (2 and 1 pixels).
    if (FControl && FControl->Kind() == fwRadio) top += 2;
    if (FControl && FControl->Kind() == fwCheckBox) top += 1;
  }
  DrawXX = x;
  DrawYY = top + (FDocument ? FDocument->YOff : 0);
  DrawInline1(canvas, x, top);
}

void TFormControlObj::DrawInline1(ICanvas* canvas, int x1, int y1) {
  if (!FControl || NeverShown()) return;
  if (!FIsCopy && FControl->OnScreen()) {
    ShowIt = true;
    MatchBackground();
    if (FControl->Left() != x1 || FControl->Top() != y1) FControl->SetBounds(x1, y1, FControl->Width(), FControl->Height());
    if (!FControl->Visible()) FControl->SetVisible(true);
    // A focused check box or radio button is shown by a focus rectangle around it, on the page.
    ThtRect frame;
    if (Active && canvas && FocusFrame(x1, y1, frame) && FDocument && !FDocument->NoOutput &&
        (!FDocument->ShowFocusRect || FDocument->ShowFocusRect())) {
      const int token = canvas->Save();
      canvas->SetBrush(0xFFFFFF);
      canvas->DrawFocusRect({frame.Left, frame.Top, frame.Right, frame.Bottom});
      canvas->Restore(token);
    }
    return;
  }
  if (canvas && !(FDocument && FDocument->NoOutput)) PaintPicture(canvas, x1, y1);
}

bool TFormControlObj::PrintsMonoBlack() const {
  return FDocument && FDocument->PrintMonoBlack;
}

bool TFormControlObj::PrintsMono(const ICanvas* canvas) const {
  return PrintsMonoBlack() && canvas && canvas->Monochrome();
}

bool TFormControlObj::GetSubmission(int, std::u16string& s) {
  s.clear();
  return false;
}

void TFormControlObj::DoOnChange() {
  TDocumentForms* forms = Forms();
  if (forms && forms->ObjectChange && !OnChangeMessage.empty() && ValueChanged())
    forms->ObjectChange(this, OnChangeMessage);
}

void TFormControlObj::EnterEvent() {
  if (FIsCopy) return;
  const std::shared_ptr<bool> alive = FAlive;
  Active = true;
  TDocumentForms* forms = Forms();
  if (FDocument && FDocument->InvalidatePanel) FDocument->InvalidatePanel(nullptr);
  if (forms && forms->ControlEnterEvent) forms->ControlEnterEvent(this);
  if (!*alive) return;
  if (forms && forms->ObjectFocus && !OnFocusMessage.empty()) forms->ObjectFocus(this, OnFocusMessage);
  if (!*alive) return;
  if (!OnChangeMessage.empty()) SaveContents();
}

void TFormControlObj::ExitEvent() {
  const std::shared_ptr<bool> alive = FAlive;
  Active = false;
  if (!OnChangeMessage.empty()) DoOnChange();
  if (!*alive) return;
  TDocumentForms* forms = Forms();
  if (forms && forms->ObjectBlur && !OnBlurMessage.empty()) forms->ObjectBlur(this, OnBlurMessage);
  if (!*alive) return;
  if (FDocument && FDocument->InvalidatePanel) FDocument->InvalidatePanel(nullptr);
}

void TFormControlObj::FormControlClick() {
  TDocumentForms* forms = Forms();
  if (forms && forms->ObjectClick) forms->ObjectClick(this, OnClickMessage);
}

// ---------------------------------------------------------------------------------------------------------
// Text entry

TTypedFormControlObj::TTypedFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                           TProperties* prop)
    : TFormControlObj(parent, position, l, prop) {
  FInputType = Lower(AttrText(l, TypeSy));
}

TEditBaseFormControlObj::TEditBaseFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                                 TProperties* prop)
    : TTypedFormControlObj(parent, position, l, prop) {
  const TAttribute* a = nullptr;
  if (HasAttr(l, MaxLengthSy, &a)) FMaxLength = std::max(0, IntDef(a->Name, 0));
  FPlaceholder = AttrText(l, PlaceholderSy);
  if (HasAttr(l, SpellCheckSy, &a)) FSpellCheck = !SameText(a->Name, u"false");
}

void TFormControlObj::GiveControlBackground() {
  if (FControl && BkColor != NoColor) FControl->SetColor(BkColor);
}

void TEditBaseFormControlObj::ProcessProperties(TProperties* prop) {
  TFormControlObj::ProcessProperties(prop);
  GiveControlBackground();
}

TEditFormControlObj::TEditFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                         TProperties* prop)
    : TEditBaseFormControlObj(parent, position, l, prop) {
  CodePage = prop ? prop->CodePage() : 0;
  const TAttribute* size = nullptr;
  HasAttr(l, SizeSy, &size);
  EditSize = ParseEditSize(size);
  CreateWidget(fwEdit, prop, true);
  FControl->SetWidth(120);
  if (prop && prop->HasBorderStyle()) FControl->SetBorder(false);
  FHeight = FControl->Height();
  tmAveCharWidth = FFont.tmAveCharWidth > 0 ? FFont.tmAveCharWidth : CharAdvance(FFont, u'x');
  FControl->SetText(FValue);
  FControl->SetPassword(FInputType == u"password");
  if (!FPlaceholder.empty()) FControl->SetPlaceholder(FPlaceholder);
  if (FMaxLength != 0) FControl->SetMaxLength(FMaxLength);
  FControl->SetReadOnly(Readonly);
  FControl->Events.OnKeyPress = [this](char16_t& key) {
    if (MyForm) MyForm->ControlKeyPress(this, key);
  };
}

TEditFormControlObj::TEditFormControlObj(TCellBasic* parent, const TEditFormControlObj& s)
    : TEditBaseFormControlObj(parent, s), EnterContents(s.EnterContents), tmAveCharWidth(s.tmAveCharWidth),
      EditSize(s.EditSize) {}

std::unique_ptr<TFloatingObj> TEditFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TEditFormControlObj>(parent, *this);
}

void TEditFormControlObj::SetHeightWidth() {
  FControl->SetHeight(std::max(FHeight, std::max(10, TextHeightA())));
  if (PercentWidth) {
    FControl->SetBounds(-4000, FControl->Top(), 10, FControl->Height());
  } else if (FWidth >= 10) {
    FControl->SetWidth(FWidth);
  } else {
    FControl->SetWidth(tmAveCharWidth * EditSize + 23);
  }
}

bool TEditFormControlObj::GetSubmission(int index, std::u16string& s) {
  if (index != 0) return false;
  s = FName + u"=" + FControl->Text();
  return true;
}

void TEditFormControlObj::ResetToValue() {
  FControl->SetText(FValue);
}

void TEditFormControlObj::SetData(int, const std::u16string& v) {
  FControl->SetText(v);
}

void TEditFormControlObj::SaveContents() {
  EnterContents = FControl->Text();
}

bool TEditFormControlObj::ValueChanged() const {
  return FControl->Text() != EnterContents;
}

void TEditFormControlObj::PaintPicture(ICanvas* canvas, int x1, int y1) {
  const int w = FControl->Width(), h = FControl->Height();
  const bool border = !FHasBorderStyle;
  const TColor color = FControl->Color();
  if (border) {
    DrawFormControlFrame(*canvas, x1, y1, x1 + w, y1 + h, color, false, PrintsMonoBlack(), false, FDocument);
  } else {
    FillRectColor(*canvas, x1, y1, x1 + w, y1 + h, FormCanvasColor(color));
  }
  const int a = border ? 4 : 2;
  SetCanvasFont(canvas, FFont);
  std::u16string text = FControl->Text();
  // Paper is no safer place for a password than the screen: it prints as the edit shows it, one "*" a character.
  if (FInputType == u"password") text.assign(text.size(), u'*');
  DrawTextInRect(canvas, x1 + a, y1 + (h - std::abs(FFont.Height)) / 2 - 1, {x1 + a, y1, x1 + w - a / 2, y1 + h},
                 text);
}

TTextAreaFormControlObj::TTextAreaFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                                 TProperties* prop)
    : TEditBaseFormControlObj(parent, position, l, prop) {
  CodePage = prop ? prop->CodePage() : 0;
  const TAttribute* a = nullptr;
  // Zero or fewer rows or columns would leave the text area no room (or a negative one): such a count is no count.
  if (HasAttr(l, RowsSy, &a) && IntDef(a->Name, 0) > 0) Rows = IntDef(a->Name, 5);
  if (HasAttr(l, ColsSy, &a) && IntDef(a->Name, 0) > 0) Cols = IntDef(a->Name, 30);
  CreateWidget(fwMemo, prop, true);
  if (HasAttr(l, WrapSy, &a)) {
    if (SameText(a->Name, u"off"))
      Wrap = 0;
    else if (SameText(a->Name, u"hard"))
      Wrap = 2;
  }
  FControl->SetWrap(Wrap);
  if (prop && prop->HasBorderStyle()) FControl->SetBorder(false);
  FControl->SetReadOnly(Readonly);
  if (!FPlaceholder.empty()) FControl->SetPlaceholder(FPlaceholder);
  if (FMaxLength != 0) FControl->SetMaxLength(FMaxLength);
}

TTextAreaFormControlObj::TTextAreaFormControlObj(TCellBasic* parent, const TTextAreaFormControlObj& s)
    : TEditBaseFormControlObj(parent, s), EnterContents(s.EnterContents), Wrap(s.Wrap), Rows(s.Rows), Cols(s.Cols),
      TheText(s.TheText) {}

std::unique_ptr<TFloatingObj> TTextAreaFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TTextAreaFormControlObj>(parent, *this);
}

void TTextAreaFormControlObj::SetHeightWidth() {
  // Rows and columns size the text area inside the frame and the scroll bars.
  if (FHeight >= 10)
    FControl->SetHeight(FHeight);
  else
    FControl->SetClientHeight(RowHeight() * Rows + 5);
  if (PercentWidth)
    FControl->SetBounds(-4000, FControl->Top(), 50, FControl->Height());
  else if (FWidth >= 10)
    FControl->SetWidth(FWidth);
  else
    FControl->SetClientWidth(TextWidth(u"s") * Cols + 5);
}

bool TTextAreaFormControlObj::GetSubmission(int index, std::u16string& s) {
  if (index != 0) return false;
  s = FName + u"=";
  if (Wrap == 2) {
    const auto lines = FControl->DisplayLines();
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? u"\r\n" : u"") + lines[i];
  } else {
    s += FControl->Text();
  }
  return true;
}

void TTextAreaFormControlObj::ResetToValue() {
  FControl->SetSelection(0, 0);
  FControl->SetText(TheText);
}

void TTextAreaFormControlObj::SetData(int, const std::u16string& v) {
  FControl->SetText(v);
}

void TTextAreaFormControlObj::SaveContents() {
  EnterContents = FControl->Text();
}

bool TTextAreaFormControlObj::ValueChanged() const {
  return FControl->Text() != EnterContents;
}

void TTextAreaFormControlObj::PaintPicture(ICanvas* canvas, int x1, int y1) {
  const int w = FControl->Width(), h = FControl->Height();
  const bool border = !FHasBorderStyle;
  if (border) {
    DrawFormControlFrame(*canvas, x1, y1, x1 + w, y1 + h, FControl->Color(), false, PrintsMonoBlack(), false,
                         FDocument);
  } else {
    FillRectColor(*canvas, x1, y1, x1 + w, y1 + h, FormCanvasColor(FControl->Color()));
  }
  const int a = border ? 4 : 2;
  SetCanvasFont(canvas, FFont);
  const auto lines = FControl->DisplayLines();
  const int th = TextHeightA();
  for (int i = 0; i < std::min<int>(Rows, static_cast<int>(lines.size())); ++i)
    DrawTextInRect(canvas, x1 + a, y1 + a + i * th, {x1 + a, y1 + a, x1 + w - 2 * a, y1 + h - 2 * a},
                   lines[static_cast<size_t>(i)]);
}

// ---------------------------------------------------------------------------------------------------------
// Buttons

TButtonFormControlObj::TButtonFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                             TProperties* prop)
    : TTypedFormControlObj(parent, position, l, prop) {
  // The kind's caption stands in only for a missing value: an empty value is an empty caption (and is what a
  // pressed submit button sends).
  const bool valued = HasAttr(l, ValueSy);
  if (FInputType == u"submit") {
    Which = 0;
    if (!valued) FValue = u"Submit";
  } else if (FInputType == u"reset") {
    Which = 1;
    if (!valued) FValue = u"Reset";
  } else if (FInputType == u"file") {
    Which = 3;
    FValue.clear();
    FName.clear();
    FID.clear();
    ForgetId();  // the element's id names its edit
  } else {
    Which = 2;
    if (!valued) FValue = u"Button";
  }
  CreateWidget(fwButton, prop, true);
  FControl->SetCaption(Which == 3 ? u"Browse..." : FValue);
  FControl->Events.OnClick = [this] { ButtonClick(); };
}

std::unique_ptr<TFloatingObj> TButtonFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TButtonFormControlObj>(parent, *this);
}

void TButtonFormControlObj::ProcessProperties(TProperties* prop) {
  TTypedFormControlObj::ProcessProperties(prop);
  if (!MyEdit || !prop) return;
  // A file input is one box drawn as its edit and this button: its margins and border go round the pair. The
  // edit takes the left side, the top and the bottom, the button keeps the right side, and nothing stands
  // between them. The style's width is the whole box's: the button keeps the width its caption needs and the
  // edit takes the rest (see SetHeightWidth and DrawLogicInline); a share of the line makes both shares, so
  // neither counts as a least width of the line. The style's height is both parts'. The float stays the
  // button's; the edit keeps its own place.
  const int height = MyEdit->FHeight;
  const ThtAlignmentStyle floating = MyEdit->FFloating;
  MyEdit->ProcessProperties(prop);
  MyEdit->FWidth = 0;
  MyEdit->FHeight = FHeight > 0 ? FHeight : height;
  MyEdit->PercentWidth = PercentWidth;
  MyEdit->FFloating = floating;
  MyEdit->HSpaceR = 0;
  HSpaceL = 0;
}

void TButtonFormControlObj::SetHeightWidth() {
  const int a = TextHeightA();
  FControl->SetHeight(FHeight < a ? a + 8 : FHeight);
  const int natural = TextWidth(FControl->Caption()) + 20;
  if (!MyEdit) {
    FControl->SetWidth(FWidth < 10 || PercentWidth ? natural : FWidth);
    return;
  }
  // The browse button: its edit was sized before it (it comes first in the form) and gives up this width.
  FControl->SetWidth(natural);
  if (FWidth >= 10 && !PercentWidth) MyEdit->SetClientWidth(std::max(0, FWidth - natural));
}

void TButtonFormControlObj::DrawLogicInline(ICanvas* canvas, TFontObj* fo, int availableWidth, int availableHeight) {
  if (!MyEdit || !PercentWidth) {
    TTypedFormControlObj::DrawLogicInline(canvas, fo, availableWidth, availableHeight);
    return;
  }
  if (IsCopyNode()) return;
  // The edit's share of the line was measured before this one (its character comes first): the whole box
  // takes the share, the edit what the button leaves of it.
  const int whole =
      std::max(10, std::min(MulDiv(FWidth, availableWidth, 100), availableWidth - MyEdit->HSpaceL - HSpaceR));
  MyEdit->SetClientWidth(std::max(0, whole - GetClientWidth()));
}

void TButtonFormControlObj::ButtonClick() {
  const std::shared_ptr<bool> alive = FAlive;
  FormControlClick();
  if (!*alive) return;
  switch (Which) {
    case 1:
      if (MyForm) MyForm->ResetControls();
      break;
    case 0:
      if (MyForm) MyForm->SubmitTheForm(FName.empty() ? std::u16string() : FName + u"=" + FValue);
      break;
    case 3: {
      TDocumentForms* forms = Forms();
      if (forms && forms->FileBrowse && MyEdit) {
        std::u16string s = MyEdit->TheControl()->Text();
        forms->FileBrowse(MyEdit, s);
        if (*alive) MyEdit->TheControl()->SetText(s);
      }
      break;
    }
    default:
      break;
  }
}

void TButtonFormControlObj::PaintPicture(ICanvas* canvas, int x1, int y1) {
  // A button with a window prints the window's own picture, taken once (not on a black-and-white printer,
  // which gets a white raised box); failures leave the drawn stand-in.
  const bool mono = PrintsMono(canvas);
  const int w = FControl->Width(), h = FControl->Height();
  if (!mono) {
    try {
      // A print copy keeps the picture for its next pages; the page's own control takes a fresh one.
      std::unique_ptr<ThtPixmap> fresh;
      const ThtPixmap* picture = PaintBitmap.get();
      if (!picture) {
        fresh = std::make_unique<ThtPixmap>();
        if (FControl->PaintTo(*fresh) && !fresh->Empty()) {
          picture = fresh.get();
          if (FIsCopy) PaintBitmap = std::move(fresh);
        }
      }
      if (picture) {
        picture->Draw(*canvas, {x1, y1, x1 + w, y1 + h});
        return;
      }
    } catch (const std::exception&) {
    }
  }
  DrawFormControlFrame(*canvas, x1, y1, x1 + w, y1 + h, mono ? 0xFFFFFF : kBtnFace, false, mono, true, FDocument);
  SetCanvasFont(canvas, FFont);
  const std::u16string caption = FControl->Caption();
  const int tw = TextWidth(caption);
  DrawTextInRect(canvas, x1 + (w - tw) / 2, y1 + (h - TextHeightA()) / 2, {x1, y1, x1 + w, y1 + h}, caption);
}

// ---------------------------------------------------------------------------------------------------------
// Selects

TOptionsFormControlObj::TOptionsFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                               TProperties* prop)
    : TFormControlObj(parent, position, l, prop) {
  CodePage = prop ? prop->CodePage() : 0;
  const TAttribute* a = nullptr;
  LBSize = HasAttr(l, SizeSy, &a) ? IntDef(a->Name, -1) : -1;
}

void TOptionsFormControlObj::AddStr(const std::u16string& s, bool selected, const std::vector<std::u16string>& attr,
                                    int) {
  const std::u16string text = s.empty() ? u" " : s;
  TOptionObj o;
  o.Selected = selected;
  o.Attributes = attr;
  for (const auto& line : attr) {
    const size_t eq = line.find(u'=');
    if (eq != std::u16string::npos && SameText(line.substr(0, eq), u"value") && eq + 1 < line.size())
      o.Value = line.substr(eq + 1);
  }
  if (o.Value.empty()) o.Value = text;
  FOptions->Add(text, std::move(o));
  Longest = std::max(Longest, TextWidth(text));
}

void TOptionsFormControlObj::ProcessProperties(TProperties* prop) {
  TFormControlObj::ProcessProperties(prop);
  GiveControlBackground();
}

int TOptionsFormControlObj::LastSelected() const {
  int last = -1;
  for (int i = 0; i < FOptions->Count(); ++i)
    if (FOptions->GetSelected(i)) last = i;
  return last;
}

TListBoxFormControlObj::TListBoxFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                               TProperties* prop)
    : TOptionsFormControlObj(parent, position, l, prop) {
  Multiple = HasAttr(l, MultipleSy);
  CreateWidget(fwListBox, prop, true);
  FControl->SetMultiSelect(Multiple);
  if (prop && prop->HasBorderStyle()) FControl->SetBorder(false);
}

std::unique_ptr<TFloatingObj> TListBoxFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TListBoxFormControlObj>(parent, *this);
}

void TListBoxFormControlObj::SetHeightWidth() {
  // No size, or one of no rows (a list that would vanish or take a negative height), shows up to eight options.
  if (LBSize < 1) LBSize = std::clamp(FOptions->Count(), 1, 8);
  // The rows fill the list inside its frame: LBSize of them show whole.
  FControl->SetClientHeight(FHeight >= 10 ? FHeight : RowHeight() * LBSize);
  if (PercentWidth)
    FControl->SetBounds(-4000, FControl->Top(), 10, FControl->Height());
  else
    FControl->SetWidth(FWidth >= 10 ? FWidth : FControl->ScrollBarWidth() + Longest + 10);
}

bool TListBoxFormControlObj::GetSubmission(int index, std::u16string& s) {
  if (index < 0 || index >= FControl->ItemCount()) return false;
  s.clear();
  const bool on = Multiple ? FControl->Selected(index) : FControl->ItemIndex() == index;
  if (on) s = FName + u"=" + FOptions->GetValue(index);
  return true;
}

void TListBoxFormControlObj::ResetToValue() {
  FControl->SetItems(FOptions->Texts());
  if (Multiple) {
    for (int i = 0; i < FOptions->Count(); ++i) FControl->SetSelected(i, FOptions->GetSelected(i));
  } else {
    FControl->SetItemIndex(LastSelected());
  }
  if (FControl->ItemIndex() < 0 && FOptions->Count() > 0) FControl->SetItemIndex(0);
  FControl->SetTopIndex(0);
}

void TListBoxFormControlObj::SetData(int index, const std::u16string& v) {
  if (index == 0) {
    FControl->SetItemIndex(0);
    if (Multiple)
      for (int i = 0; i < FControl->ItemCount(); ++i) FControl->SetSelected(i, false);
  }
  for (int i = 0; i < FOptions->Count(); ++i)
    if (SameText(FOptions->GetValue(i), v)) {
      if (Multiple)
        FControl->SetSelected(i, true);
      else
        FControl->SetItemIndex(i);
    }
  FControl->SetTopIndex(0);
}

void TListBoxFormControlObj::SaveContents() {
  EnterItems = FControl->ItemCount();
  EnterSelected.assign(static_cast<size_t>(EnterItems), false);
  for (int i = 0; i < EnterItems; ++i) EnterSelected[static_cast<size_t>(i)] = FControl->Selected(i);
}

bool TListBoxFormControlObj::ValueChanged() const {
  if (FControl->ItemCount() != EnterItems) return true;
  for (int i = 0; i < EnterItems; ++i)
    if (FControl->Selected(i) != EnterSelected[static_cast<size_t>(i)]) return true;
  return false;
}

void TListBoxFormControlObj::PaintPicture(ICanvas* canvas, int x1, int y1) {
  const int w = FControl->Width(), h = FControl->Height();
  // With a CSS border style the page draws the border: the window has none, the picture neither.
  const bool border = !FHasBorderStyle;
  if (border)
    DrawFormControlFrame(*canvas, x1, y1, x1 + w, y1 + h, FControl->Color(), false, PrintsMonoBlack(), false,
                         FDocument);
  else
    FillRectColor(*canvas, x1, y1, x1 + w, y1 + h, FormCanvasColor(FControl->Color()));
  const int a = border ? 4 : 2;
  SetCanvasFont(canvas, FFont);
  const int th = TextHeightA();
  const int first = std::max(0, FControl->TopIndex());
  for (int i = first; i < FControl->ItemCount() && i < first + std::max(LBSize, 1); ++i)
    DrawTextInRect(canvas, x1 + a, y1 + a + (i - first) * th, {x1 + a, y1 + a, x1 + w - a, y1 + h - a},
                   FControl->ItemText(i));
}

TComboFormControlObj::TComboFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                           TProperties* prop)
    : TOptionsFormControlObj(parent, position, l, prop) {
  CreateWidget(fwCombo, prop, true);
  FPlaceholder = AttrText(l, PlaceholderSy);
  if (!FPlaceholder.empty()) FControl->SetPlaceholder(FPlaceholder);
}

std::unique_ptr<TFloatingObj> TComboFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TComboFormControlObj>(parent, *this);
}

void TComboFormControlObj::SetHeightWidth() {
  if (FHeight >= 10) FControl->SetHeight(FHeight);
  if (PercentWidth)
    FControl->SetBounds(-4000, FControl->Top(), 10, FControl->Height());
  else
    FControl->SetWidth(FWidth >= 10 ? FWidth : FControl->ScrollBarWidth() + Longest + 10);
}

bool TComboFormControlObj::GetSubmission(int index, std::u16string& s) {
  if (index != 0) return false;
  const int i = FControl->ItemIndex();
  s = i >= 0 && i < FOptions->Count() ? FName + u"=" + FOptions->GetValue(i) : std::u16string();
  return true;
}

void TComboFormControlObj::ResetToValue() {
  FControl->SetItems(FOptions->Texts());
  FControl->SetItemIndex(std::max(LastSelected(), 0));
}

void TComboFormControlObj::SetData(int, const std::u16string& v) {
  for (int i = 0; i < FOptions->Count(); ++i)
    if (SameText(FOptions->GetValue(i), v)) FControl->SetItemIndex(i);
}

void TComboFormControlObj::SaveContents() {
  EnterIndex = FControl->ItemIndex();
}

bool TComboFormControlObj::ValueChanged() const {
  return FControl->ItemIndex() != EnterIndex;
}

void TComboFormControlObj::PaintPicture(ICanvas* canvas, int x1, int y1) {
  const int w = FControl->Width(), h = FControl->Height();
  DrawFormControlFrame(*canvas, x1, y1, x1 + w, y1 + h, FControl->Color(), false, PrintsMonoBlack(), false, FDocument);
  SetCanvasFont(canvas, FFont);
  const int i = FControl->ItemIndex();
  if (i >= 0 && i < FControl->ItemCount())
    DrawTextInRect(canvas, x1 + 4, y1 + 4, {x1 + 4, y1 + 4, x1 + w - 4, y1 + h + 1}, FControl->ItemText(i));
}

// ---------------------------------------------------------------------------------------------------------
// Check boxes and radio buttons

TCheckBoxFormControlObj::TCheckBoxFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                                 TProperties* prop)
    : TFormControlObj(parent, position, l, prop) {
  if (FValue.empty()) FValue = u"on";
  IsChecked = HasAttr(l, CheckedSy);
  CreateWidget(fwCheckBox, prop, false);
  FControl->SetBounds(-4000, 0, 13, 13);
  FControl->SetChecked(IsChecked);
  VertAlign = aBaseline;
  FControl->Events.OnKeyDown = [this](int& key, int shift) {
    if (MyForm) MyForm->AKeyDown(this, key, shift);
  };
}

std::unique_ptr<TFloatingObj> TCheckBoxFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TCheckBoxFormControlObj>(parent, *this);
}

bool TCheckBoxFormControlObj::GetSubmission(int index, std::u16string& s) {
  if (index != 0) return false;
  s = Checked() ? FName + u"=" + FValue : std::u16string();
  return true;
}

void TCheckBoxFormControlObj::ResetToValue() {
  SetChecked(IsChecked);
}

void TCheckBoxFormControlObj::SetDataInit() {
  SetChecked(false);
}

void TCheckBoxFormControlObj::SetData(int, const std::u16string& v) {
  if (SameText(v, FValue)) SetChecked(true);
}

void TCheckBoxFormControlObj::SaveContents() {
  WasChecked = Checked();
}

bool TCheckBoxFormControlObj::ValueChanged() const {
  return Checked() != WasChecked;
}

bool TCheckBoxFormControlObj::FocusFrame(int left, int top, ThtRect& r) const {
  r = {left - 3, top - 3, left + 16, top + 16};
  return true;
}

void TCheckBoxFormControlObj::PaintPicture(ICanvas* canvas, int x1, int y1) {
  const int w = FControl->Width(), h = FControl->Height();
  DrawFormControlFrame(*canvas, x1, y1, x1 + w, y1 + h, 0xFFFFFF, Disabled, PrintsMonoBlack(), false, FDocument);
  if (Checked()) {
    // The tick's black pen is the picture's own: what the page draws next gets its pen back.
    const int token = canvas->Save();
    const int m = y1 + h / 2;
    canvas->SetPen(0, 1);
    canvas->MoveTo(x1 + 3, m);
    canvas->LineTo(x1 + 5, m + 2);
    canvas->LineTo(x1 + 9, m - 2);
    canvas->Restore(token);
  }
}

TRadioButtonFormControlObj::TRadioButtonFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                                       TProperties* prop)
    : TFormControlObj(parent, position, l, prop) {
  IsChecked = HasAttr(l, CheckedSy);
  CreateWidget(fwRadio, prop, false);
  FControl->SetName(FName);  // the window's IDName
  const int ppi = FDocument ? FDocument->FPixelsPerInch : 96;
  if (ppi <= 100)
    FControl->SetBounds(-4000, 0, 13, 14);
  else
    FControl->SetBounds(-4000, 0, 16, 16);
  VertAlign = aBaseline;
  FControl->SetChecked(IsChecked);
  if (MyForm) {
    // The last button the page checks is the group's check.
    if (IsChecked)
      for (TFormControlObj* c : MyForm->ControlList) {
        auto* r = dynamic_cast<TRadioButtonFormControlObj*>(c);
        if (!r || r == this || !SameText(r->FName, FName)) continue;
        r->IsChecked = false;
        r->SetChecked(false);
      }
    MyForm->SetRadioGroupTabStop(FName, true);
  } else {
    SetTabStop(!NeverShown());
  }
  FControl->Events.OnClick = [this] { RadioClick(); };
  FControl->Events.OnKeyDown = [this](int& key, int shift) {
    if (MyForm) MyForm->AKeyDown(this, key, shift);
  };
}

std::unique_ptr<TFloatingObj> TRadioButtonFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TRadioButtonFormControlObj>(parent, *this);
}

void TRadioButtonFormControlObj::RadioClick() {
  const std::shared_ptr<bool> alive = FAlive;
  if (MyForm) MyForm->DoRadios(this);
  if (!*alive) return;
  SetTabStop(true);
  FormControlClick();
}

bool TRadioButtonFormControlObj::GetSubmission(int index, std::u16string& s) {
  if (index != 0) return false;
  s = Checked() ? FName + u"=" + FValue : std::u16string();
  return true;
}

void TRadioButtonFormControlObj::ResetToValue() {
  SetChecked(IsChecked);
  // The tab stop goes back with the check, as the page had it; not left on a button the user had clicked.
  if (MyForm) MyForm->SetRadioGroupTabStop(FName, true);
}

void TRadioButtonFormControlObj::SetData(int, const std::u16string& v) {
  if (!SameText(v, FValue)) return;
  SetChecked(true);
  // The restored choice replaces the page's: one button of a group stays checked, or the form would send two
  // values for one name.
  if (!MyForm || FName.empty()) {
    SetTabStop(!NeverShown());
    return;
  }
  for (TFormControlObj* c : MyForm->ControlList) {
    auto* r = dynamic_cast<TRadioButtonFormControlObj*>(c);
    if (!r || r == this || !SameText(r->FName, FName)) continue;
    r->SetChecked(false);
  }
  MyForm->SetRadioGroupTabStop(FName, false);
}

void TRadioButtonFormControlObj::SaveContents() {
  WasChecked = Checked();
}

bool TRadioButtonFormControlObj::ValueChanged() const {
  return Checked() != WasChecked;
}

void TRadioButtonFormControlObj::MatchBackground() {
  // A radio button's window shows the colour of what lies behind it: its cell's background, else the page's.
  const TColor color = FOwnerCell && FOwnerCell->BkGnd ? FOwnerCell->BkColor
                       : FDocument                     ? FDocument->BackGround
                                                       : NoColor;
  if (color != NoColor && FControl->Color() != color) FControl->SetColor(color);
}

bool TRadioButtonFormControlObj::FocusFrame(int left, int top, ThtRect& r) const {
  const int ppi = FDocument ? FDocument->FPixelsPerInch : 96;
  r = ppi <= 100 ? ThtRect{left - 3, top - 2, left + 16, top + 16} : ThtRect{left - 2, top - 2, left + 18, top + 18};
  return true;
}

void TRadioButtonFormControlObj::PaintPicture(ICanvas* canvas, int x1, int y1) {
  const bool mono = PrintsMono(canvas);
  const int token = canvas->Save();
  canvas->SetPen(0xFFFFFF);
  canvas->SetBrush(Disabled && !mono ? kBtnFace : 0xFFFFFF);
  canvas->Ellipse({x1, y1, x1 + 14, y1 + 14});
  // The sunken edge inside the circle: its upper-left half (from the top-right round to the bottom-left) in
  // the shadow colour two pixels wide, the lower-right half in the highlight colour; one black pixel in mono.
  const double cx = x1 + 7.0, cy = y1 + 7.0;
  FillArcBand(canvas, cx, cy, 7.0, mono ? 6.0 : 5.0, 45.0, 225.0, mono ? 0 : kBtnShadow);
  FillArcBand(canvas, cx, cy, 7.0, mono ? 6.0 : 5.0, 225.0, 405.0, mono ? 0 : kBtnHighlight);
  if (Checked()) {
    canvas->SetPen(0);
    canvas->SetBrush(0);
    canvas->Ellipse({x1 + 5, y1 + 5, x1 + 9, y1 + 9});
  }
  // The dot's black is the picture's own: what the page draws next gets its pen and brush back.
  canvas->Restore(token);
}

// ---------------------------------------------------------------------------------------------------------
// Image and hidden inputs

TImageFormControlObj::TImageFormControlObj(TCellBasic* parent, int position, const TAttributeList* l,
                                           TProperties* prop)
    : TFormControlObj(parent, position, l, prop) {
  CreateWidget(fwImageButton, prop, false);
  FControl->SetBounds(-4000, 0, 1, 1);
}

std::unique_ptr<TFloatingObj> TImageFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TImageFormControlObj>(parent, *this);
}

void TImageFormControlObj::ProcessProperties(TProperties* prop) {
  if (MyImage) MyImage->ProcessProperties(prop);
}

bool TImageFormControlObj::GetSubmission(int index, std::u16string& s) {
  if (XPos < 0 || index > 1) return false;
  const std::u16string prefix = FName.empty() ? u"" : FName + u".";
  const int v = index == 0 ? XPos : YPos;
  std::string n = std::to_string(v);
  s = prefix + (index == 0 ? u"x=" : u"y=") + std::u16string(n.begin(), n.end());
  if (index == 1) XPos = -1;
  return true;
}

void TImageFormControlObj::ImageClick(int x, int y) {
  if (NeverShown()) return;  // a picture no one sees is not clicked
  const std::shared_ptr<bool> alive = FAlive;
  if (FControl && FControl->Enabled()) FControl->SetFocus();
  if (!*alive) return;
  FormControlClick();
  if (!*alive) return;
  XTmp = x;
  YTmp = y;
  XPos = XTmp;
  YPos = YTmp;
  if (!Disabled && MyForm) MyForm->SubmitTheForm(u"");
}

std::unique_ptr<TFloatingObj> THiddenFormControlObj::Clone(TCellBasic* parent) const {
  return std::make_unique<THiddenFormControlObj>(parent, *this);
}

bool THiddenFormControlObj::GetSubmission(int index, std::u16string& s) {
  if (index != 0) return false;
  s = FName + u"=" + FValue;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The document's forms

void TDocumentForms::Clear() {
  // From here on no window event reaches a control of this page: freeing one widget can move the focus to
  // another whose node is about to go with its section, and the forms themselves go now.
  for (TFormControlObj* c : FormControlList) {
    if (c->TheControl()) c->TheControl()->Events = {};
    c->MyForm = nullptr;
  }
  // The image controls first: they take themselves off the lists below.
  auto images = std::move(ImageControls);
  images.clear();
  auto undisplayed = std::move(UndisplayedControls);
  undisplayed.clear();
  FCurrentForm = nullptr;
  HtmlFormList.clear();
  FormControlList.clear();
  PanelList.clear();
}

void TDocumentForms::HideControls() {
  for (TFormControlObj* c : FormControlList) c->ShowIt = false;
  for (TFloatingObj* p : PanelList) static_cast<TControlObj*>(p)->ShowIt = false;
}

void TDocumentForms::SetSizes() {
  for (auto& f : HtmlFormList) f->SetSizes();
}

TFormControlObj* TFormControlObjList::GetItem(int index) const {
  return at(static_cast<size_t>(index));
}

void TFormControlObjList::ActivateTabbing() {
  for (TFormControlObj* c : *this) {
    IFormWidget* w = c->TheControl();
    if (c->ShowIt || !w || c->NeverShown()) continue;
    // Through the control, so that a control class of a host's own moves and shows its window its own way.
    if (c->Left() != -4000) c->SetLeft(-4000);
    if (!w->Visible()) c->Show();
  }
}

void TFormControlObjList::DeactivateTabbing() {
  for (TFormControlObj* c : *this)
    if (!c->ShowIt && c->TheControl() && c->TheControl()->Visible()) c->Hide();
}

std::vector<TFormControlObj*> TDocumentForms::TabOrder() const {
  std::vector<TFormControlObj*> first, rest;
  for (TFormControlObj* c : FormControlList) {
    if (c->NeverShown()) continue;
    (c->TabOrder() >= 0 ? first : rest).push_back(c);
  }
  std::stable_sort(first.begin(), first.end(), [](auto* a, auto* b) { return a->TabOrder() < b->TabOrder(); });
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

TFormData TDocumentForms::GetFormControlData() const {
  TFormData r;
  for (const auto& f : HtmlFormList) r.push_back(f->GetFormSubmission());
  return r;
}

void TDocumentForms::SetFormControlData(const TFormData& data) {
  try {
    for (size_t i = 0; i < data.size() && i < HtmlFormList.size(); ++i) HtmlFormList[i]->SetFormData(data[i]);
  } catch (const std::exception&) {
    // A restore that fails stops quietly: what was restored stays.
  }
}

TImageFormControlObj* TDocumentForms::ImageControlOf(const TImageObj* image) const {
  for (const auto& c : ImageControls)
    if (auto* ic = static_cast<TImageFormControlObj*>(c.get()); ic->MyImage == image) return ic;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Creation from the parser

TFormControlObj* AddFormControl(TSection& section, TElemSymb which, const TAttributeList* l, int index,
                                TProperties* prop) {
  TCellBasic* cell = section.FOwnerCell;
  const int pos = section.Len;
  ThtDocument* doc = section.FDocument;
  TDocumentForms* forms = doc ? doc->Forms.get() : nullptr;
  // A window is made shown (out of sight), where Tab would still find it: one that is never shown is hidden.
  auto add = [&](std::unique_ptr<TFormControlObj> c, bool noBreak) {
    TFormControlObj* raw = c.get();
    if (raw->NeverShown()) raw->Hide();
    // display:none on the control or on any element round it: the control gets no character in the text, so
    // it takes no room and is never drawn.
    if (raw->NotDisplayed)
      forms->UndisplayedControls.push_back(std::move(c));
    else
      section.AddFormControlObj(std::move(c), index, noBreak);
    return raw;
  };
  if (which == SelectSy) {
    const TAttribute* size = nullptr;
    const bool list = HasAttr(l, MultipleSy) || (HasAttr(l, SizeSy, &size) && IntDef(size->Name, 0) > 1);
    if (list) return add(std::make_unique<TListBoxFormControlObj>(cell, pos, l, prop), false);
    return add(std::make_unique<TComboFormControlObj>(cell, pos, l, prop), false);
  }
  if (which == TextAreaSy) return add(std::make_unique<TTextAreaFormControlObj>(cell, pos, l, prop), false);
  const std::u16string type = Lower(AttrText(l, TypeSy));
  if (type == u"submit" || type == u"reset" || type == u"button")
    return add(std::make_unique<TButtonFormControlObj>(cell, pos, l, prop), false);
  if (type == u"radio") return add(std::make_unique<TRadioButtonFormControlObj>(cell, pos, l, prop), false);
  if (type == u"checkbox") return add(std::make_unique<TCheckBoxFormControlObj>(cell, pos, l, prop), false);
  if (type == u"hidden") return add(std::make_unique<THiddenFormControlObj>(cell, pos, l, prop), false);
  if (type == u"image") {
    auto image = std::make_unique<TImageObj>(cell, pos, l, prop);
    TImageObj* img = image.get();
    section.AddObject(std::move(image), index);
    // The control is no inline object of its own: the picture stands for it.
    auto ctrl = std::make_unique<TImageFormControlObj>(cell, pos, l, prop);
    ctrl->MyImage = img;
    TImageFormControlObj* raw = ctrl.get();
    if (raw->NeverShown()) raw->Hide();
    if (forms) forms->ImageControls.push_back(std::move(ctrl));
    return raw;
  }
  if (type == u"file") {
    auto* edit = static_cast<TEditFormControlObj*>(add(std::make_unique<TEditFormControlObj>(cell, pos, l, prop), true));
    edit->FValue.clear();
    edit->TheControl()->SetText(u"");
    auto* button = static_cast<TButtonFormControlObj*>(
        add(std::make_unique<TButtonFormControlObj>(cell, section.Len, l, prop), true));
    button->MyEdit = edit;
    // The button took the id over while it was made and gave it up again: the name is the edit's.
    if (doc && doc->IDNameList && !edit->FHtmlId.empty())
      doc->IDNameList->AddObject(edit->FHtmlId, edit);
    return button;
  }
  return add(std::make_unique<TEditFormControlObj>(cell, pos, l, prop), false);
}

}  // namespace tidewell::htmlview
