#include "htmlview/forms/embedded.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "htmlview/css/css_properties.h"
#include "htmlview/css/css_text.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/forms/forms.h"

namespace tidewell::htmlview {

namespace {

using css::SameText;
using css::Trim;

// A number attribute read as a whole number; `fallback` when its text is none ("40.0" and "x" alike).
int IntOr(const TAttribute& a, int fallback) {
  int64_t v = 0;
  return css::TryStrToInt(css::TrimView(a.Name), v) && v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Meter state

double TMeterState::OnTheBar(double v) const {
  const double whole = std::clamp(std::trunc(v), -1e9, 1e9);
  return std::clamp(whole, Min(), std::max(Min(), Max()));
}

void TMeterState::SetRange(double min, double max) {
  FMin = min;
  FMax = max;
  FPosition = OnTheBar(FPosition);
  UpdateBarColor();
}

void TMeterState::SetLow(double v) {
  if (v == FLow) return;
  if (v > Min() && v < FHigh && v < Max()) FLow = v;
  UpdateBarColor();
}

void TMeterState::SetHigh(double v) {
  if (v == FHigh) return;
  if (v < Max() && v > FLow && v > Min()) FHigh = v;
  UpdateBarColor();
}

void TMeterState::SetOptimum(double v) {
  FOptimum = v;
}

void TMeterState::SetLowColor(TColor c) {
  if (c == FLowColor) return;
  FLowColor = c;
  UpdateBarColor();
}

void TMeterState::SetHighColor(TColor c) {
  if (c == FHighColor) return;
  FHighColor = c;
  UpdateBarColor();
}

void TMeterState::SetPosition(double v) {
  v = OnTheBar(v);
  if (v == FPosition) return;
  FPosition = v;
  UpdateBarColor();
}

TColor TMeterState::BarColor() const {
  const double v = Position();
  if (v < FLow) return FLowColor;
  if (v <= FHigh) return kNormalColor;
  return FHighColor;
}

// ---------------------------------------------------------------------------------------------------------
// The base

TControlObj::TControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
    : TSizeableObj(parent, position, l, prop) {
  StartCurs = position;
  NotVisible = prop && prop->GetVisibility() == viHidden;
  if (TDocumentForms* forms = Forms()) forms->PanelList.push_back(this);
}

TControlObj::TControlObj(TCellBasic* parent, const TControlObj& s) : TSizeableObj(parent, s) {
  FIsCopy = true;
  NotVisible = s.NotVisible;
  SetWidth = s.SetWidth;
  SetHeight = s.SetHeight;
  FControl = s.FControl;
}

TControlObj::~TControlObj() {
  if (FIsCopy) return;
  if (TDocumentForms* forms = Forms()) {
    auto& l = forms->PanelList;
    l.erase(std::remove(l.begin(), l.end(), static_cast<TFloatingObj*>(this)), l.end());
  }
}

// A panel and the bars sit on the line's bottom and never float, whatever their align attribute says; a frame
// keeps the placement its attributes give it, as a picture does.
void TControlObj::SitOnTheBottom() {
  VertAlign = aBottom;
  FFloating = aNone;
}

TDocumentForms* TControlObj::Forms() const {
  return FDocument ? FDocument->Forms.get() : nullptr;
}

void TControlObj::CreateWidget(TFormWidgetKind kind, int width, int height) {
  TDocumentForms* forms = Forms();
  if (forms && forms->Factory) FOwned = forms->Factory->CreateWidget(kind);
  if (!FOwned) FOwned = std::make_unique<TPlainFormWidget>(kind);
  FControl = FOwned.get();
  const bool own = FControl->HasOwnSize();
  FControl->SetBounds(-4000, -4000, own ? FControl->Width() : width, own ? FControl->Height() : height);
  if (SpecWidth > 0 && !PercentWidth) FControl->SetWidth(SpecWidth);
  if (SpecHeight > 0 && !PercentHeight) FControl->SetHeight(SpecHeight);
}

void TControlObj::DrawLogicInline(ICanvas*, TFontObj*, int availableWidth, int availableHeight) {
  if (ClientSizeKnown && !PercentWidth && !PercentHeight) return;
  CalcSize(availableWidth, availableHeight, true, SetHeight, SetWidth);
  if (!FIsCopy && FControl && GetClientWidth() >= 1 && GetClientHeight() >= 1)
    FControl->SetBounds(FControl->Left(), FControl->Top(), GetClientWidth(), GetClientHeight());
}

void TControlObj::PaintPlaceholder(ICanvas* canvas, int x, int y, TFontObj* fo) {
  if (!canvas) return;
  const int token = canvas->Save();  // the page's pen, brush and font come back afterwards
  // Outlined in the text's colour and filled with the control's, each as the page's theme shows it.
  const auto themed = [this](TColor c, ThtStyleElement element) {
    return FDocument ? FDocument->ThemedColorToRGB(c, element) : ThemedColorToRGB(c);
  };
  const TColor pen = fo && fo->TheFont ? themed(fo->TheFont->Color, htseFont) : 0;
  canvas->SetPen(static_cast<tidewell::TColor>(pen & 0xFFFFFF));
  const TColor brush = GetControlColor();
  if (brush == NoColor)
    canvas->SetBrush(0, CanvasBrushStyle::Clear);
  else
    canvas->SetBrush(static_cast<tidewell::TColor>(themed(brush, htseClient) & 0xFFFFFF));
  canvas->Rectangle({x, y, x + GetClientWidth(), y + GetClientHeight()});
  if (!FAlt.empty()) {
    tidewell::CanvasFont cf;
    cf.Name = "Arial";
    cf.Size = 8;
    canvas->SetFont(cf);
    canvas->SetBkMode(false);
    // Word-wrapped inside the box, five pixels from its edges.
    DrawWrappedText(*canvas, x + 5, y + 5, x + GetClientWidth() - 5, y + GetClientHeight() - 5, FAlt);
  }
  canvas->Restore(token);
}

void TControlObj::PutOutOfSight() {
  if (FControl && FControl->Left() != -4000)
    FControl->SetBounds(-4000, FControl->Top(), FControl->Width(), FControl->Height());
}

int TControlObj::InlineTop(int y, int yBaseline, const TFontObj* fo) const {
  if (FFloating != aNone) return y;
  switch (VertAlign) {
    case aNone:
    case aTop:
      return y + VSpaceT;
    case aMiddle: {
      // The margin box centred on the middle of the text cell, whose bottom lies the line's descent below the
      // baseline.
      const int cell = fo ? fo->tmHeight : 0;
      return yBaseline + LineDescent - cell / 2 - (GetClientHeight() + VSpaceB - VSpaceT) / 2;
    }
    default:
      // On the baseline, as a picture stands: the layout gave the line room above it for exactly that.
      return yBaseline - GetClientHeight() - VSpaceB;
  }
}

void TControlObj::DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) {
  TSizeableObj::DrawInline(canvas, x, y, yBaseline, fo);
  const int top = InlineTop(y, yBaseline, fo);
  DrawYY = top + (FDocument ? FDocument->YOff : 0);
  if (!FControl) return;
  // A control that takes no room shows nothing. Its window keeps its last size (it is never made empty), so it
  // goes out of sight instead of standing over the text after it.
  if (GetClientWidth() < 1 || GetClientHeight() < 1) {
    if (!FIsCopy && FControl->OnScreen()) PutOutOfSight();
    return;
  }
  if (!FIsCopy && FControl->OnScreen()) {
    ShowIt = true;
    if (FControl->Left() != x || FControl->Top() != top)
      FControl->SetBounds(x, top, FControl->Width(), FControl->Height());
    const bool want = !NotVisible && WantVisible();
    if (FControl->Visible() != want) FControl->SetVisible(want);
    return;
  }
  if (!NotVisible && !(FDocument && FDocument->NoOutput)) PaintPlaceholder(canvas, x, top, fo);
}

// ---------------------------------------------------------------------------------------------------------
// Panel

TPanelObj::TPanelObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop, bool objectTag)
    : TControlObj(parent, position, l, prop) {
  SitOnTheBottom();
  CreateWidget(fwPanel, 30, 20);
  FControl->SetColor(0xFFFFFF);
  FControl->SetBorder(true);
  for (int i = 0; l && i < l->Count(); ++i) {
    const TAttribute& a = (*l)[i];
    switch (a.Which) {
      case AltSy:
        SetAlt(a.CodePage, a.Name);
        Title = FAlt;
        break;
      case BorderSy:
        // The object's border; the panel keeps its own single one.
        NoBorder = a.Value == 0;
        BorderWidth = std::clamp(a.Value, 0, 10);
        break;
      case NameSy:
        Name = a.Name;
        FControl->SetName(Name);
        break;
      case SrcSy:
        Src = a.Name;
        break;
      case TypeSy:
        Type = a.Name;
        break;
      default:
        break;
    }
  }
  FControl->SetCaption(u"");
  TDocumentForms* forms = Forms();
  if (!objectTag && forms && forms->PanelCreate) forms->PanelCreate(this);
  SetWidth = FControl->Width();
  SetHeight = FControl->Height();
}

TPanelObj::TPanelObj(TCellBasic* parent, const TPanelObj& s) : TControlObj(parent, s) {
  Name = s.Name;
  Type = s.Type;
  Src = s.Src;
  FVisible = s.Visible();
  FSourceForms = s.FSourceForms ? s.FSourceForms : s.Forms();
}

TPanelObj::~TPanelObj() {
  if (FIsCopy) return;
  if (TDocumentForms* forms = Forms(); forms && forms->PanelDestroy) forms->PanelDestroy(this);
}

std::unique_ptr<TFloatingObj> TPanelObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TPanelObj>(parent, *this);
}

void TPanelObj::SetVisible(bool value) {
  if (FIsCopy || !FControl)
    FVisible = value;
  else
    FControl->SetHostVisible(value);
}

void TPanelObj::PutOutOfSight() {
  // Also a panel the host has hidden: the page marks it off the window, so that the host showing it while its
  // place is out of sight does not put it back over the text at its old place.
  if (FControl) FControl->SetVisible(false);
}

void TPanelObj::DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) {
  TControlObj::DrawInline(canvas, x, y, yBaseline, fo);
  TDocumentForms* forms = FIsCopy ? FSourceForms : Forms();
  // Counting pages paints nothing: the host is not asked for a picture then.
  if (!(FIsCopy || (FControl && !FControl->OnScreen())) || NotVisible || !WantVisible() || !forms ||
      !forms->PanelPrint || !canvas || (FDocument && FDocument->NoOutput))
    return;
  const int py = DrawYY - (FDocument ? FDocument->YOff : 0);
  if (!(FDocument && FDocument->ScreenPicture)) {
    forms->PanelPrint(this, *canvas, x, py);
    return;
  }
  // A frame's picture on the window: a host that fails to paint this panel leaves it out of the picture (its
  // box stays), and the rest of the frame and of the page is painted all the same.
  try {
    forms->PanelPrint(this, *canvas, x, py);
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------------------
// Inline frame

TFrameObj::TFrameObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
    : TControlObj(parent, position, l, prop) {
  for (int i = 0; l && i < l->Count(); ++i) {
    const TAttribute& a = (*l)[i];
    switch (a.Which) {
      case AltSy:
        SetAlt(a.CodePage, a.Name);
        break;
      case FrameBorderSy:
        NoBorder = a.Value == 0;
        break;
      case MarginHeightSy:
        frMarginHeight = a.Value;
        break;
      case MarginWidthSy:
        frMarginWidth = a.Value;
        break;
      case ScrollingSy:
        NoScroll = SameText(a.Name, u"NO");
        break;
      case SrcSy:
        FSource = Trim(a.Name);
        break;
      default:
        break;
    }
  }
  CreateFrameViewer();
  TDocumentForms* forms = Forms();
  if (!FUrl.empty() && forms && forms->Factory && forms->Factory->FramesMayLoad()) {
    try {
      FControl->LoadFrame(FUrl);
    } catch (...) {
      // A frame that fails to load stays empty, whatever a host's handler threw inside its load.
    }
  }
  SetWidth = FControl->Width();
  SetHeight = FControl->Height();
}

// A print copy draws through the source's frame viewer (the shared control), so the printed frame shows the page
// loaded on screen: a viewer of its own would hold nothing, as a frame loads its page only when it is created.
TFrameObj::TFrameObj(TCellBasic* parent, const TFrameObj& s) : TControlObj(parent, s) {
  FSource = s.FSource;
  FUrl = s.FUrl;
  frMarginWidth = s.frMarginWidth;
  frMarginHeight = s.frMarginHeight;
  NoScroll = s.NoScroll;
}

std::unique_ptr<TFloatingObj> TFrameObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TFrameObj>(parent, *this);
}

void TFrameObj::CreateFrameViewer() {
  CreateWidget(fwFrame, 300, 150);
  if (FSource.empty()) return;
  TDocumentForms* forms = Forms();
  FUrl = forms && forms->Factory ? forms->Factory->ExpandFrameName(FSource) : FSource;
}

void TFrameObj::DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) {
  TSizeableObj::DrawInline(canvas, x, y, yBaseline, fo);
  const int top = InlineTop(y, yBaseline, fo);
  DrawYY = top + (FDocument ? FDocument->YOff : 0);
  ShowIt = true;
  if (!canvas || !FControl || NotVisible || (FDocument && FDocument->NoOutput)) return;
  // On the window's own paint: the shown document, or a frame's picture drawn within that paint.
  const bool forScreen = FDocument && (!FDocument->IsCopyDoc || FDocument->ScreenPicture);
  if (FControl->OnScreen() || FControl->FrameLoaded())
    FControl->DrawFrame(*canvas, x, top, GetClientWidth(), GetClientHeight(), forScreen);
  else
    PaintPlaceholder(canvas, x, top, fo);
}

void TFrameObj::PutOutOfSight() {
  if (FControl && FControl->Visible()) FControl->SetVisible(false);
}

// ---------------------------------------------------------------------------------------------------------
// Progress and meter

TProgressObj::TProgressObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
    : TControlObj(parent, position, l, prop) {
  SitOnTheBottom();
  CreateWidget(fwProgress, 100, 20);
  int max = 100, value = 0;
  for (int i = 0; l && i < l->Count(); ++i) {
    const TAttribute& a = (*l)[i];
    // A maximum of 0 or less is no range (and an empty range is the busy bar): the bar runs to 1 instead, as
    // a browser shows it, so any value above 0 fills it.
    if (a.Which == MaxSy) max = IntOr(a, 100) > 0 ? IntOr(a, 100) : 1;
    if (a.Which == ValueSy) {
      value = IntOr(a, 0);
      FBusy = false;
    }
  }
  if (FBusy) {
    FControl->SetRange(0, 0);
  } else {
    FControl->SetRange(0, max);
    FControl->SetPosition(value);
  }
  SetWidth = FControl->Width();
  SetHeight = FControl->Height();
}

TProgressObj::TProgressObj(TCellBasic* parent, const TProgressObj& s) : TControlObj(parent, s), FBusy(s.FBusy) {}

std::unique_ptr<TFloatingObj> TProgressObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TProgressObj>(parent, *this);
}

TMeterObj::TMeterObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
    : TControlObj(parent, position, l, prop) {
  SitOnTheBottom();
  CreateWidget(fwMeter, 100, 20);
  TMeterState& m = Meter();
  // The value is placed once the range is read, so that it stands where the page puts it whatever the order
  // of the attributes (a position is kept within the range it is written against).
  int value = 0;
  for (int i = 0; l && i < l->Count(); ++i) {
    const TAttribute& a = (*l)[i];
    switch (a.Which) {
      case HighSy:
        m.SetHigh(IntOr(a, 100));
        break;
      case LowSy:
        m.SetLow(IntOr(a, 0));
        break;
      case MaxSy:
        m.SetMax(IntOr(a, 100));
        break;
      case MinSy:
        m.SetMin(IntOr(a, 0));
        break;
      case OptimumSy:
        m.SetOptimum(IntOr(a, 50));
        break;
      case ValueSy:
        value = IntOr(a, 0);
        break;
      default:
        break;
    }
  }
  m.SetPosition(value);
  UpdateBar();
  SetWidth = FControl->Width();
  SetHeight = FControl->Height();
}

// A copy (for printing) shares the window but keeps the state as it was, in itself.
TMeterObj::TMeterObj(TCellBasic* parent, const TMeterObj& s) : TControlObj(parent, s), FState(s.State()) {
  // A window keeps them in its bar, not in its copied part.
  FState.SetRange(s.State().Min(), s.State().Max());
  FState.SetPosition(s.State().Position());
}

std::unique_ptr<TFloatingObj> TMeterObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TMeterObj>(parent, *this);
}

TMeterState& TMeterObj::Meter() {
  TMeterState* window = FIsCopy || !FControl ? nullptr : FControl->MeterState();
  return window ? *window : FState;
}

const TMeterState& TMeterObj::State() const {
  return const_cast<TMeterObj*>(this)->Meter();
}

void TMeterObj::SetPosition(double value) {
  if (value == State().Position()) return;
  Meter().SetPosition(value);
  UpdateBar();
}

void TMeterObj::SetLow(double v) {
  Meter().SetLow(v);
  UpdateBar();
}

void TMeterObj::SetHigh(double v) {
  Meter().SetHigh(v);
  UpdateBar();
}

void TMeterObj::SetOptimum(double v) {
  Meter().SetOptimum(v);
}

void TMeterObj::SetLowColor(TColor c) {
  if (c == State().LowColor()) return;
  Meter().SetLowColor(c);
  UpdateBar();
}

void TMeterObj::SetHighColor(TColor c) {
  if (c == State().HighColor()) return;
  Meter().SetHighColor(c);
  UpdateBar();
}

void TMeterObj::UpdateBar() {
  if (!FControl || FIsCopy) return;
  const TMeterState& m = Meter();
  auto whole = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9)); };
  const int min = whole(m.Min()), max = whole(m.Max());
  // A meter's window holds the range in its bar already. No room between the ends: an empty bar, never the
  // busy one an empty range makes.
  if (!FControl->MeterState()) FControl->SetRange(min, max > min ? max : min + 1);
  FControl->SetPosition(max > min ? whole(m.Position()) : min);
  FControl->SetBarColor(m.BarColor());
}

// ---------------------------------------------------------------------------------------------------------
// Creation from the parser

TControlObj* AddEmbeddedControl(TSection& section, TElemSymb which, const TAttributeList* l, int index,
                                TProperties* prop) {
  TCellBasic* cell = section.FOwnerCell;
  const int pos = section.Len;
  std::unique_ptr<TControlObj> obj;
  switch (which) {
    case PanelSy:
      obj = std::make_unique<TPanelObj>(cell, pos, l, prop, false);
      break;
    case IFrameSy:
      obj = std::make_unique<TFrameObj>(cell, pos, l, prop);
      break;
    case ProgressSy:
      obj = std::make_unique<TProgressObj>(cell, pos, l, prop);
      break;
    case MeterSy:
      obj = std::make_unique<TMeterObj>(cell, pos, l, prop);
      break;
    default:
      return nullptr;
  }
  TControlObj* raw = obj.get();
  section.AddObject(std::move(obj), index);
  raw->ProcessProperties(prop);
  return raw;
}

}  // namespace tidewell::htmlview
