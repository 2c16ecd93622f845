#include "graphics/controls/ui/vg_smooth_label.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "graphics/controls/ui/smooth_caption_paint.h"
#include "graphics/controls/ui/vg_style_ui.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/json/oziverav.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

using namespace static_gdiplus;

TVgSmoothLabelCaption::TVgSmoothLabelCaption() {
  FFont.SetSize(20);
  FFont.OnChange = [this](TObject*) { Changed(); };
  FPicture.OnChange = [this](TObject*) { Changed(); };
}

void TVgSmoothLabelCaption::SetText(const std::string& V) {
  if (FText == V) return;
  FText = V;
  if (OnTextChanged) OnTextChanged(V);
  Changed();
}

void TVgSmoothLabelCaption::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TVgSmoothLabelCaption*>(&Source);
  if (s == nullptr || s == this) return;
  FLocation = s->FLocation;
  FLeft = s->FLeft;
  FTop = s->FTop;
  FStartColor = s->FStartColor;
  FEndColor = s->FEndColor;
  FGradientType = s->FGradientType;
  FHatchStyle = s->FHatchStyle;
  FStartOpacity = s->FStartOpacity;
  FEndOpacity = s->FEndOpacity;
  FPicture.Assign(s->FPicture);
  if (FText != s->FText) {
    FText = s->FText;
    if (OnTextChanged) OnTextChanged(FText);
  }
  Changed();
}

TVgSmoothLabel::TVgSmoothLabel(QWidget* AParent) : QWidget(AParent) {
  // The size limits are the widget's from the start: written in code they hold at once.
  ControlCommon.Constraints.Bind(this);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  resize(280, 50);
  FCaption.OnChange = [this](TObject*) { HandleChange(); };
  FCaptionShadow.OnChange = [this](TObject*) { HandleChange(); };
  FFill.OnChange = [this](TObject*) { HandleChange(); };
  ControlCommon.Constraints.OnHeldLimitsChanged = [this] { UpdateSize(); };
  // The shadow follows the caption's text when asked; setting it to the same text stops there.
  FCaption.OnTextChanged = [this](const std::string& t) {
    if (FAutoShadowCaption) FCaptionShadow.SetText(t);
  };
}

TVgSmoothLabel::~TVgSmoothLabel() {
  FCaption.OnChange = nullptr;
  FCaptionShadow.OnChange = nullptr;
  FFill.OnChange = nullptr;
  FCaption.OnTextChanged = nullptr;
  ControlCommon.Constraints.OnHeldLimitsChanged = nullptr;
}

void TVgSmoothLabel::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TVgSmoothLabel*>(&Source);
  if (s == nullptr || s == this) return;
  FAutoShadowCaption = s->FAutoShadowCaption;
  FAutoSize = s->FAutoSize;
  // No longer fitting its caption, the label takes any size again (the change below fits only while it does).
  if (!FAutoSize && !FAutoSizing) ControlCommon.Constraints.Hold(std::nullopt);
  FFill.Assign(s->FFill);
  FCaption.Assign(s->FCaption);
  FCaptionShadow.Assign(s->FCaptionShadow);
  FTransparent = s->FTransparent;
  FWordWrap = s->FWordWrap;
  FTextRendering = s->FTextRendering;
  FCaptionShadowVisible = s->FCaptionShadowVisible;
  FCaptionShadowOffsetTop = s->FCaptionShadowOffsetTop;
  FCaptionShadowOffsetLeft = s->FCaptionShadowOffsetLeft;
  HandleChange();
}

void TVgSmoothLabel::HandleChange() {
  if (FAutoSize) UpdateSize();
  update();
  if (OnChange) OnChange(this);
}

void TVgSmoothLabel::SetAutoSize(bool V) {
  if (FAutoSize == V) return;
  FAutoSize = V;
  UpdateSize();  // either way: switching it off fits the label once too
}

namespace {

// Wrapped lines all start at the left edge of the caption's box; the location places the box. The column of
// the location only sets the line alignment (where the lines sit in the height they are given).
std::unique_ptr<TGPStringFormat> LabelFormat(bool AWordWrap, TVgSmoothLabelLocation ALocation) {
  auto f = std::make_unique<TGPStringFormat>(AWordWrap ? 0 : StringFormatFlags::NoWrap);
  if (AWordWrap) {
    switch (ALocation) {
      case plTopCenter:
      case plCenterCenter:
      case plBottomCenter:
        f->SetLineAlignment(StringAlignmentCenter);
        break;
      case plTopRight:
      case plCenterRight:
      case plBottomRight:
        f->SetLineAlignment(StringAlignmentFar);
        break;
      default:
        break;
    }
  }
  return f;
}

}  // namespace

void TVgSmoothLabel::UpdateSize() {
  if (FAutoSizing) {
    // Asked again while fitting (a resize handler switched AutoSize or gave a limit): fit once more after.
    FRefitPending = true;
    return;
  }
  FAutoSizing = true;
  TVgSizeConstraints& limits = ControlCommon.Constraints;
  // A handler that keeps changing things on every resize is not followed for ever.
  for (int pass = 0; pass < 4; ++pass) {
    FRefitPending = false;
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    TGPRectF box;
    PaintWithGraphics(scratch, [&](TGPGraphics& g) {
      auto font = SmoothCaptionFont(FCaption.Font());
      auto format = LabelFormat(FWordWrap, FCaption.Location());
      if (g.MeasureString(FCaption.Text(), -1, font.get(), TGPRectF(0, 0, 10000, 10000), format.get(), box) != Ok)
        box = TGPRectF();
    });
    const QSize fit = limits.Constrain(
        QSize(static_cast<int>(std::nearbyint(box.Width + 2)), static_cast<int>(std::nearbyint(box.Height + 2))));
    // While it fits its caption the label is held at the fitted size: a size given in code does not take, even
    // while the label is hidden (which hears of no resize until it is shown), so its size reads back right.
    limits.Hold(FAutoSize ? std::optional<QSize>(fit) : std::nullopt);
    resize(fit);
    if (!FRefitPending) break;
  }
  FAutoSizing = false;
  // Whatever the last handler did, the hold follows AutoSize.
  if (!FAutoSize) limits.Hold(std::nullopt);
}

int TVgSmoothLabel::TextWidth() {
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  TGPRectF box;
  PaintWithGraphics(scratch, [&](TGPGraphics& g) {
    auto font = SmoothCaptionFont(FCaption.Font());
    TGPStringFormat format(StringFormatFlags::NoWrap);
    g.MeasureString(FCaption.Text(), -1, font.get(), TGPRectF(0, 0, 10000, 10000), &format, box);
  });
  return static_cast<int>(std::nearbyint(box.Width + 2));
}

void TVgSmoothLabel::DrawCaption(TVgSmoothLabelCaption& C, TGPGraphics& G, int ox, int oy, const TGPRectF& r) {
  auto font = SmoothCaptionFont(C.Font());
  auto format = LabelFormat(FWordWrap, C.Location());
  TGPRectF box;
  if (G.MeasureString(C.Text(), -1, font.get(), r, format.get(), box) != Ok) box = TGPRectF();
  const float w = box.Width, h = box.Height, W = r.Width, H = r.Height;
  float px = 0, py = 0;
  const auto loc = C.Location();
  if (loc == plCustom) {
    px = static_cast<float>(FCaption.Left());  // the shadow too sits at the main caption's place
    py = static_cast<float>(FCaption.Top());
  } else {
    if (loc == plTopCenter || loc == plCenterCenter || loc == plBottomCenter) px = (W - w) / 2;
    if (loc == plTopRight || loc == plCenterRight || loc == plBottomRight) px = W - w;
    if (loc == plCenterLeft || loc == plCenterCenter || loc == plCenterRight) py = (H - h) / 2;
    if (loc == plBottomLeft || loc == plBottomCenter || loc == plBottomRight) py = H - h;
  }
  float x = px + ox, y = py + oy;
  if (FFill.ShadowType() == stSurround) {
    x += FFill.ShadowOffset();
    y += FFill.ShadowOffset();
  }
  G.SetTextRenderingHint(FTextRendering == tlAntiAlias ? TextRenderingHintAntiAliasGridFit
                                                       : TextRenderingHintClearTypeGridFit);
  const TSmoothCaptionBrush brush = MakeSmoothCaptionBrush(C, x, y, w, h);
  if (!brush.Brush) return;
  // A texture caption keeps to its measured box; the others get 2 pixels more width.
  G.DrawString(C.Text(), -1, font.get(), TGPRectF(x, y, brush.IsTexture() ? w : w + 2, h), format.get(),
               brush.Brush.get());
}

void TVgSmoothLabel::DrawLabel(TGPGraphics& G) {
  if (width() < 2 || height() < 2) return;
  TGPRectF r(0, 0, width() - 1, height() - 1);
  if (!FTransparent) {
    const float s = GetControlDPIScale(this, nullptr);
    FFill.BeginUpdate();
    const int offset = FFill.ShadowOffset();
    FFill.SetShadowOffset(static_cast<int>(std::nearbyint(offset * s)));
    r = FFill.Fill(&G, r, 255, 255, 255, 255, 255);
    FFill.SetShadowOffset(static_cast<int>(std::nearbyint(FFill.ShadowOffset() / s)));
    FFill.EndUpdate();
  }
  if (!FCaptionShadow.Text().empty() && FCaptionShadowVisible)
    DrawCaption(FCaptionShadow, G, FCaptionShadowOffsetLeft, FCaptionShadowOffsetTop, r);
  if (!FCaption.Text().empty()) DrawCaption(FCaption, G, 0, 0, r);
}

void TVgSmoothLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPainterCanvas canvas(&painter);
  // The surface as it comes (no smoothing of shapes): the background's edges land on whole pixels, in the
  // widget as in a saved picture and on any surface a caller hands DrawLabel.
  TGPGraphics g(&canvas);
  DrawLabel(g);
}

int TVgSmoothLabel::SaveToImage(const std::string& FileName, int ImageWidth, int ImageHeight, int ImageType,
                                int ImageQualityPercentage) {
  TGPBitmap own(std::max(width(), 1), std::max(height(), 1));
  {
    TGPGraphics g(&own);
    DrawLabel(g);
  }
  // A picture of no width or height cannot be made: the save fails with the bitmap's status.
  TGPBitmap image(ImageWidth, ImageHeight);
  if (const Status made = image.GetLastStatus(); made != Ok) return made;
  {
    TGPGraphics g(&image);
    g.DrawImage(&own, TGPRectF(0, 0, static_cast<Single>(ImageWidth), static_cast<Single>(ImageHeight)));
  }
  CLSID encoder{};
  GetEncoderClsid(ImageType, encoder);
  TQualityParameters quality;
  MakeQualityParameters(ImageQualityPercentage, quality);
  return image.Save(FileName, encoder, &quality.Parameters);
}

void TVgSmoothLabel::Loaded() {
  if (FAutoSize) UpdateSize();
}

bool TVgSmoothLabel::event(QEvent* e) {
  return ControlCommon.RaiseEvents(*this, *this, e, [this](QEvent* ev) { return QWidget::event(ev); });
}

void TVgSmoothLabel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (FAutoSize && !FAutoSizing) UpdateSize();
}

void TVgSmoothLabel::ChangeScale(int M, int D, bool AIsDpiChange) {
  // Only a change of display density resizes the captions.
  if (!AIsDpiChange) return;
  FCaption.Font().SetSize(ROziVerav::MulDivInt(FCaption.Font().Size(), M, D));
  FCaptionShadow.Font().SetSize(ROziVerav::MulDivInt(FCaptionShadow.Font().Size(), M, D));
  HandleChange();
}

void RegisterSmoothLabelClasses() {
  using C = TVgSmoothLabelCaption;
  RegisterVgClass<C>("TVgSmoothLabelCaption", "TPersistent")
      .Object(
          "Picture", "TVgGDIPPicture", [](const C& c) -> TObject* { return &const_cast<C&>(c).Picture(); }, nullptr)
      .String("Text", &C::Text, &C::SetText)
      .Enumeration("Location", "TVgSmoothLabelLocation", LocationNames(), &C::Location, &C::SetLocation)
      .Object(
          "Font", "TFont", [](const C& c) -> TObject* { return &const_cast<C&>(c).Font(); }, nullptr)
      .Ordinal("Left", tkInteger, "Integer", &C::Left, &C::SetLeft)
      .Ordinal("Top", tkInteger, "Integer", &C::Top, &C::SetTop)
      .Color("ColorStart", "TColor", VgColorGetter(&C::ColorStart), VgColorSetter(&C::SetColorStart))
      .Color("ColorEnd", "TColor", VgColorGetter(&C::ColorEnd), VgColorSetter(&C::SetColorEnd))
      .Ordinal("OpacityStart", tkInteger, "Byte", &C::OpacityStart, &C::SetOpacityStart)
      .Ordinal("OpacityEnd", tkInteger, "Byte", &C::OpacityEnd, &C::SetOpacityEnd)
      .Enumeration("GradientType", "TVgGradientType", GradientTypeNames(), &C::GradientType, &C::SetGradientType)
      .Ordinal("HatchStyle", tkEnumeration, "HatchStyle", &C::GetHatchStyle, &C::SetHatchStyle)
      .Event("OnChange", "TNotifyEvent", &C::OnChangeEvent);
  using L = TVgSmoothLabel;
  RegisterControlCommonClasses();
  auto builder = RegisterVgClass<L>("TVgSmoothLabel", "TComponent");
  builder.Boolean("AutoShadowCaption", &L::AutoShadowCaption, &L::SetAutoShadowCaption)
      .Boolean("AutoSize", &L::AutoSize, &L::SetAutoSize)
      .Object(
          "Fill", "TGDIPFill", [](const L& l) -> TObject* { return &const_cast<L&>(l).Fill(); }, nullptr)
      .Object(
          "Caption", "TVgSmoothLabelCaption", [](const L& l) -> TObject* { return &const_cast<L&>(l).Caption(); },
          nullptr)
      .Object(
          "CaptionShadow", "TVgSmoothLabelCaption",
          [](const L& l) -> TObject* { return &const_cast<L&>(l).CaptionShadow(); }, nullptr)
      .Boolean("CaptionShadowVisible", &L::CaptionShadowVisible, &L::SetCaptionShadowVisible)
      .Ordinal("CaptionShadowOffsetLeft", tkInteger, "Integer", &L::CaptionShadowOffsetLeft,
               &L::SetCaptionShadowOffsetLeft)
      .Ordinal("CaptionShadowOffsetTop", tkInteger, "Integer", &L::CaptionShadowOffsetTop,
               &L::SetCaptionShadowOffsetTop)
      .String("Version", &L::Version, &L::SetVersion)
      .Boolean("Transparent", &L::Transparent, &L::SetTransparent)
      .Boolean("WordWrap", &L::WordWrap, &L::SetWordWrap)
      .Enumeration("TextRendering", "TTextRenderingHint", {"tAntiAlias", "tClearType"}, &L::TextRendering,
                   &L::SetTextRendering)
      .Event("OnChange", "TNotifyEvent", &L::OnChange);
  PublishControlCommon(
      builder, &L::ControlCommon,
      {"Align",          "Anchors",      "Constraints", "DragCursor", "DragKind",    "DragMode",  "Visible",
       "ShowHint",       "PopupMenu",    "OnMouseMove", "OnMouseUp",  "OnMouseDown", "OnResize",  "OnClick",
       "OnContextPopup", "OnDblClick",   "OnDragDrop",  "OnDragOver", "OnEndDock",   "OnEndDrag", "OnMouseActivate",
       "OnMouseEnter",   "OnMouseLeave", "OnStartDock", "OnStartDrag"});
}

}  // namespace tidewell
