/*
 * Paints a progress bar widget and drives its motion, with the numbers kept in FModel and the look
 * in FAppearance. Setters change one of these or a field of the widget and ask for a repaint; on a
 * tick the model moves on, and paintEvent draws the value and glow position it then holds. One
 * timer serves the normal style and another the marquee style, and SetStyle switches between them.
 * The rectangle stored by the last paint feeds back into the animation tick, which needs it to
 * turn values into pixels. Whole looks come from a style table or a set of colour tones, and the
 * last function publishes the properties.
 */
#include "graphics/controls/ui/vg_smooth_progress_bar.h"

#include <QAccessible>
#include <QPainter>
#include <QResizeEvent>
#include <memory>

#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/json/oziverav.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

using namespace static_gdiplus;

TVgSmoothProgressBar::TVgSmoothProgressBar(QWidget* AParent) : QWidget(AParent) {
  // The size limits are the widget's from the start: written in code they hold at once.
  ControlCommon.Constraints.Bind(this);
  // Qt may leave out what lies behind a widget marked as opaque. With both settings off, the
  // parent stays visible wherever the appearance draws nothing, for instance outside rounded
  // corners.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Tab reaches the bar, but a click on it does not take the focus away from another control.
  setFocusPolicy(Qt::TabFocus);
  resize(150, 17);
  FModel.OnPositionChanged = [this](double v) {
    QAccessibleValueChangeEvent changed(this, v);  // a screen reader follows the bar as it moves
    QAccessible::updateAccessibility(&changed);
    if (OnPositionChanged) OnPositionChanged(this, v);
  };
  FAppearance.OnChange = [this](TObject*) { Repaint(); };
  FAppearance.OwnerDrawValue = [this](TObject*, const std::string& format, std::string& text) {
    if (OnDrawValue) OnDrawValue(&FAppearance, format, text);
  };
  FAnimationTimer.setInterval(10);
  // The same value as the initial FMarqueeInterval, so the timer is right even if
  // SetMarqueeInterval is never called.
  FMarqueeTimer.setInterval(10);
  QObject::connect(&FAnimationTimer, &QTimer::timeout, this, [this] { AnimationTick(); });
  QObject::connect(&FMarqueeTimer, &QTimer::timeout, this, [this] { MarqueeTick(); });
  // Only this timer starts here, because FStyle begins as pbstNormal; SetStyle starts the other
  // one.
  FAnimationTimer.start();
}

// FAppearance is a member, so it is destroyed after this body has run. Clearing its callbacks
// first keeps a late change notice from reaching a widget that is already partly gone.
TVgSmoothProgressBar::~TVgSmoothProgressBar() {
  FAnimationTimer.stop();
  FMarqueeTimer.stop();
  FAppearance.OnChange = nullptr;
  FAppearance.OwnerDrawValue = nullptr;
}

// Dropping the request while hidden loses nothing, since Qt paints a widget afresh when it is
// shown.
void TVgSmoothProgressBar::Repaint() {
  if (isVisible()) update();
}

// Settings with side effects go through the model or a setter, while the marquee colour and size
// are plain fields covered by the single Repaint at the end. Assigning the bar to itself changes
// nothing.
void TVgSmoothProgressBar::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TVgSmoothProgressBar*>(&Source);
  if (s == nullptr || s == this) return;
  FModel.SetStep(s->Step());
  FModel.SetMinimum(s->Minimum());
  FModel.SetMaximum(s->Maximum());
  // The minimum and maximum are in place by now, so the shown value arrives in a model that
  // already has the source's range.
  FModel.SetShownPosition(s->Position());
  FModel.SetGlowAnimation(s->GlowAnimation());
  FModel.CopyProgressAnimation(s->ProgressAnimation());
  FAppearance.Assign(s->FAppearance);
  SetStyle(s->FStyle);
  // Comes after the style: SetStyle may have started the marquee timer with the old interval, and
  // this call then corrects the interval, or stops the timer when the value is 0 or less.
  SetMarqueeInterval(s->FMarqueeInterval);
  FMarqueeColor = s->FMarqueeColor;
  FMarqueeSize = s->FMarqueeSize;
  Repaint();
}

// Unlike the setters below, this one has no test for an unchanged value. Position() is the shown
// value, not the target, so such a test would drop a call meant to halt a bar that shows 20 while
// gliding towards 80.
void TVgSmoothProgressBar::SetPosition(double V) {
  FModel.SetPosition(V);
  Repaint();
}
void TVgSmoothProgressBar::SetMinimum(double V) {
  if (V == Minimum()) return;
  FModel.SetMinimum(V);
  Repaint();
}
void TVgSmoothProgressBar::SetMaximum(double V) {
  if (V == Maximum()) return;
  FModel.SetMaximum(V);
  Repaint();
}
void TVgSmoothProgressBar::SetStep(double V) {
  if (V == Step()) return;
  FModel.SetStep(V);
  Repaint();
}
void TVgSmoothProgressBar::SetGlowAnimation(bool V) {
  if (V == GlowAnimation()) return;
  FModel.SetGlowAnimation(V);
  Repaint();
}
void TVgSmoothProgressBar::SetProgressAnimation(bool V) {
  if (V == ProgressAnimation()) return;
  FModel.SetProgressAnimation(V);
  Repaint();
}
// Keeps the two timers exclusive. In marquee style AnimationTick is no longer called, so neither
// the glide nor the normal glow advances until the style is pbstNormal again.
void TVgSmoothProgressBar::SetStyle(TProgressBarStyle V) {
  if (V == FStyle) return;
  FStyle = V;
  if (V == pbstNormal) {
    FAnimationTimer.start();
    FMarqueeTimer.stop();
  } else {
    FAnimationTimer.stop();
    if (FMarqueeInterval > 0) FMarqueeTimer.start();
  }
  Repaint();
}
// Without an interval the band stands still: a timer at 0 would run on every pass of the event loop.
void TVgSmoothProgressBar::SetMarqueeInterval(std::int32_t V) {
  // Stored even when it is 0 or negative, because SetStyle reads it to decide whether the marquee
  // timer may start.
  FMarqueeInterval = V;
  if (V <= 0) {
    FMarqueeTimer.stop();
    return;
  }
  FMarqueeTimer.setInterval(V);
  // Needed when an earlier interval of 0 stopped the timer while the bar was already in marquee
  // style; a running timer just keeps its new interval.
  if (FStyle == pbstMarquee && !FMarqueeTimer.isActive()) FMarqueeTimer.start();
}
void TVgSmoothProgressBar::SetMarqueeColor(TColor V) {
  if (V == FMarqueeColor) return;
  FMarqueeColor = V;
  Repaint();
}
// The size is half of the band: paintEvent draws one rectangle of this width on each side of the
// glow position, so the initial 60 gives a band 120 pixels long.
void TVgSmoothProgressBar::SetMarqueeSize(std::int32_t V) {
  if (V == FMarqueeSize) return;
  FMarqueeSize = V;
  Repaint();
}
void TVgSmoothProgressBar::SetDirection(TGDIPProgressDirection V) {
  if (V == FDirection) return;
  FDirection = V;
  Repaint();
}

// Measures in FRect, which only paintEvent updates. Before the first paint it is an empty
// rectangle, and between a resize and the next paint it still has the old size.
double TVgSmoothProgressBar::FilledExtent(double APosition) {
  const TGPRectF pr = FAppearance.CalculateProgressRectangle(FRect, Minimum(), Maximum(), APosition, FDirection);
  return FDirection == pbdHorizontal ? pr.Width : pr.Height;
}

// The model knows values but no pixels, so it gets FilledExtent as a function to measure with. A
// repaint follows only when Tick returns true, which spares an idle bar from being redrawn every
// 10 ms.
void TVgSmoothProgressBar::AnimationTick() {
  if (FModel.Tick([this](double p) { return FilledExtent(p); })) Repaint();
}

// Passes the full length of the widget along the direction of travel, together with the half width
// of the band. The band moves on every call, so the repaint is unconditional.
void TVgSmoothProgressBar::MarqueeTick() {
  FModel.MarqueeTick(FDirection == pbdHorizontal ? width() : height(), FMarqueeSize);
  Repaint();
}

// Draws in two layers: first the appearance for the shown value, then the moving light band on
// top. The band is two gradient rectangles that meet at the glow position, fading from transparent
// to alpha 120 and back to transparent.
void TVgSmoothProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPainterCanvas canvas(&painter);
  TGPGraphics g(&canvas);
  g.SetSmoothingMode(SmoothingMode::AntiAlias);
  g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
  const CanvasRect r{0, 0, width(), height()};
  // Kept for FilledExtent, so that the next tick measures in the rectangle just drawn.
  FRect = r;
  const double shown = FStyle == pbstNormal ? Position() : 0;
  FAppearance.Draw(&g, r, Minimum(), Maximum(), shown, FDirection, 1.0f);
  // The normal glow needs a position above 0, as it lights the filled part only; the marquee band
  // is drawn whatever the position.
  if (!((FModel.GlowAnimationActive() && Position() > 0) || FStyle == pbstMarquee)) return;
  const bool marquee = FStyle == pbstMarquee;
  const TColor c = marquee ? FMarqueeColor : 0xFFFFFF;
  const float w = static_cast<float>(marquee ? FMarqueeSize : 30);
  // Declared outside the block so that the region object lives until the drawing it clips is
  // finished.
  std::unique_ptr<TGPRegion> clip;
  if (!marquee) {
    clip = std::make_unique<TGPRegion>(
        FAppearance.CalculateProgressRectangle(r, Minimum(), Maximum(), Position(), FDirection));
    g.SetClip(clip.get(), CombineModeReplace);
  }
  const TGPRectF R = FAppearance.GetInsideRectF(r);
  const float gp = static_cast<float>(FModel.GlowPos());
  TGPRectF first, second;
  LinearGradientMode mode;
  if (FDirection == pbdHorizontal) {
    // With a glow position of 100 and a width of 30, the first rectangle runs from 70 to 100 and
    // the second from 100 to 130, so the brightest line is at 100.
    first = TGPRectF(gp - w, R.Y, w, R.Height);
    second = TGPRectF(gp, R.Y, w, R.Height);
    mode = LinearGradientModeHorizontal;
  } else {
    // The vertical bar counts from the bottom, so the position is subtracted from the height. With
    // height 200, position 40 and width 30, the rectangles cover 130 to 160 and 160 to 190, and
    // the band climbs as the position grows.
    first = TGPRectF(R.X, R.Height - gp - w, R.Width, w);
    second = TGPRectF(R.X, R.Height - gp, R.Width, w);
    mode = LinearGradientModeVertical;
  }
  // A GDI+ gradient repeats outside its rectangle, so rounding at the edge could show a line in
  // the colour of the opposite end. The brush therefore reaches one pixel further on each side: a
  // fill from 70 to 100 gets a gradient from 69 to 101.
  auto grown = [](const TGPRectF& q) { return TGPRectF(q.X - 1, q.Y - 1, q.Width + 2, q.Height + 2); };
  TGPLinearGradientBrush b1(grown(first), ColorToARGB(0, c), ColorToARGB(120, c), mode);
  g.FillRectangle(&b1, first);
  TGPLinearGradientBrush b2(grown(second), ColorToARGB(120, c), ColorToARGB(0, c), mode);
  g.FillRectangle(&b2, second);
  g.ResetClip();
}

// The base handling is passed in as a function, so RaiseEvents can place it among the bound
// handlers. It must name QWidget::event explicitly, since a plain call to event would come back
// here without end.
bool TVgSmoothProgressBar::event(QEvent* e) {
  return ControlCommon.RaiseEvents(*this, *this, e, [this](QEvent* ev) { return QWidget::event(ev); });
}

void TVgSmoothProgressBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Repaint();
}

// Gives the bar a flat look: overlays, shadows and glow go off, and each fill gets one colour in
// all four gradient places. The background takes the foreground tone and the filled part the
// selected tone.
void TVgSmoothProgressBar::SetColorTones(const TColorTones& ATones) {
  FAppearance.SetOverlays(false);
  FAppearance.SetShadows(false);
  FModel.SetGlowAnimation(false);
  auto four = [](TGDIPFill& f, TColor c, TColor border) {
    // The updates are bracketed so that the six colour changes count as one change of the fill.
    f.BeginUpdate();
    f.SetColor(c);
    f.SetColorTo(c);
    f.SetColorMirror(c);
    f.SetColorMirrorTo(c);
    f.SetBorderColor(border);
    f.EndUpdate();
  };
  four(FAppearance.BackGroundFill(), ATones.Foreground.BrushColor, ATones.Foreground.BorderColor);
  four(FAppearance.ProgressFill(), ATones.Selected.BrushColor, ATones.Selected.BorderColor);
  FAppearance.Font().SetColor(ATones.Selected.TextColor);
  Repaint();
}

// Applies a look in two steps: first the common defaults, then the differences from the table row.
// tsCustom is only remembered and leaves the present colours alone, and a style without a row gets
// just the defaults.
void TVgSmoothProgressBar::SetComponentStyle(TVgStyle AStyle) {
  FVgStyle = AStyle;
  if (AStyle == tsCustom) return;
  constexpr TColor N = clNone;
  constexpr int keep = -1;
  // The bg fields go to the background fill and the fields from c to border go to the progress
  // fill, with cm and cmto as its mirror pair. The mirror is an int rather than the enum so that
  // it can also hold keep.
  struct Row {
    TVgStyle style;
    TColor bg, bgTo, bgBorder, c, cto, cm, cmto, border;
    int mirror;  // TVgGradientType, or keep
    bool flat;
    TColor font;  // clNone: clWindowText
  };
  // Rows are found by style, so their order has no meaning. The loop below does not stop at a
  // match, so a second row for the same style would be applied over the first.
  static constexpr Row rows[] = {
      {tsOffice2003Blue, 0xFFD2AF, 0xFFD2AF, 0xC0C0C0, 0xFCE1CB, 0xE0A57D, N, N, 0x962D00, gtVertical, false, N},
      {tsOffice2003Silver, 0xE6D8D8, 0xE6D8D8, 0xC0C0C0, 0xECE2E1, 0xB39698, N, N, 0x947C7C, gtVertical, false, N},
      {tsOffice2003Olive, 0xCFF0EA, 0xCFF0EA, 0xC0C0C0, 0xCFF0EA, 0x8CC0B1, N, N, 0x588060, gtVertical, false, N},
      {tsOffice2003Classic, 0xF2F2F2, 0xF2F2F2, 0xC0C0C0, 0xFFFFFF, 0xC9D1D5, N, N, 0x808080, gtVertical, false, N},
      {tsOffice2007Luna, 0xFFD2AF, 0xFFD2AF, 0xC0C0C0, 0xFFEFE3, 0xFFDDC4, 0xFFD1AD, 0xFFDBC0, 0xFFD1AD, gtVertical,
       false, N},
      {tsOffice2007Obsidian, 0x5C534C, 0x5C534C, 0xC0C0C0, 0xF9F8F8, 0xE4E2DF, 0xD1CBC7, 0xE2DEDB, 0, gtVertical, false,
       N},
      {tsWindowsXP, 0xB6B6B6, 0xB6B6B6, 0xC0C0C0, 0xFFFFFF, clBtnFace, N, N, 0, gtVertical, false, N},
      {tsWhidbey, 0xF5F9FA, 0xF5F9FA, 0xC0C0C0, 0xF5F9FA, 0xA8C0C0, N, N, 0x962D00, gtVertical, false, N},
      {tsOffice2007Silver, 0xCAC1BA, 0xCAC1BA, 0xC0C0C0, 0xFAEEEB, 0xE5DBD7, 0xE2D8D4, 0xD1C7C5, 0, gtVertical, false,
       N},
      {tsWindowsVista, 0xFDF8F1, 0xFDF8F1, 0xFDDE99, 0xFDF8F1, 0xFCEFD5, N, N, 0xFDDE99, gtVertical, false, N},
      {tsWindows7, 0xFDF8F1, 0xFDF8F1, 0xFDDE99, 0xFDFBFA, 0xFDF3EB, N, N, 0xFBD6B8, gtVertical, false, N},
      {tsTerminal, clBtnFace, clBtnFace, 0x808080, 0xC0C0C0, 0xC0C0C0, N, N, 0x808080, keep, false, N},
      {tsOffice2010Blue, 0xFDF6EF, 0xF0DAC7, 0xC7B29F, 0xEDDBCD, N, N, N, 0x5B391E, gtVertical, false, N},
      {tsOffice2010Silver, 0xFFFFFF, 0xEDE5E0, 0xD2CDC8, 0xEDE9E5, N, N, N, 0x7C6D66, gtVertical, false, N},
      {tsOffice2010Black, 0xBFBFBF, 0x919191, 0xD7D7D6, 0x828282, N, N, N, 0x6D6D6D, gtVertical, false, N},
      {tsWindows8, 0xF7F6F5, 0xF7F6F5, 0xE4E3E2, 0xF7E0C9, N, N, N, N, gtVertical, true, N},
      {tsWindows10, 0xF7F6F5, 0xF7F6F5, 0xE4E3E2, 0xF7E0C9, N, N, N, N, gtVertical, true, N},
      {tsOffice2013White, 0xFFFFFF, 0xFFFFFF, 0xD4D4D4, 0xFCE2C8, N, N, N, N, gtVertical, true, N},
      {tsOffice2013LightGray, 0xF6F6F6, 0xF6F6F6, 0xC6C6C6, 0xFCE2C8, N, N, N, N, gtVertical, true, N},
      {tsOffice2013Gray, 0xE5E5E5, 0xE5E5E5, 0xABABAB, 0xFCE2C8, N, N, N, N, gtVertical, true, N},
      {tsOffice2016White, 0xFFFFFF, 0xFFFFFF, 0xD4D4D4, 0xE3BDA3, N, N, N, 0xE3BDA3, gtVertical, true, N},
      {tsOffice2016Gray, 0xB2B2B2, 0xB2B2B2, 0x444444, 0xE3BDA3, N, N, N, 0xE3BDA3, gtVertical, true, N},
      {tsOffice2016Black, 0x363636, 0x363636, 0x444444, 0x6A6A6A, N, N, N, 0x6A6A6A, gtVertical, true, N},
      {tsOffice2019White, 0xFFFFFF, 0xFFFFFF, 0xABABAB, 0xE3BDA3, N, N, N, 0xE3BDA3, gtNone, true, 0x444648},
      {tsOffice2019Gray, 0xB8BBBE, 0xB8BBBE, 0x808080, 0x666666, N, N, N, 0x666666, gtNone, true, 0x232425},
      {tsOffice2019Black, 0x303132, 0x303132, 0x686868, 0x828282, N, N, N, 0x828282, gtNone, true, 0xFFFFFF},
  };
  // Set again on each call, because an earlier flat style or SetColorTones may have switched these
  // off or changed the font colour.
  FAppearance.SetOverlays(true);
  FAppearance.SetShadows(true);
  FModel.SetGlowAnimation(true);
  FAppearance.Font().SetColor(clWindowText);
  for (const Row& r : rows) {
    if (r.style != AStyle) continue;
    TGDIPFill& bg = FAppearance.BackGroundFill();
    TGDIPFill& pf = FAppearance.ProgressFill();
    bg.BeginUpdate();
    bg.SetColor(r.bg);
    bg.SetColorTo(r.bgTo);
    bg.SetBorderColor(r.bgBorder);
    bg.EndUpdate();
    pf.BeginUpdate();
    pf.SetColor(r.c);
    pf.SetColorTo(r.cto);
    pf.SetColorMirror(r.cm);
    pf.SetColorMirrorTo(r.cmto);
    pf.SetBorderColor(r.border);
    // For keep, as in the tsTerminal row, the fill retains the mirror type it already has.
    if (r.mirror != keep) pf.SetGradientMirrorType(static_cast<TVgGradientType>(r.mirror));
    pf.EndUpdate();
    if (r.flat) {
      FAppearance.SetOverlays(false);
      FAppearance.SetShadows(false);
    }
    if (r.font != N) FAppearance.Font().SetColor(r.font);
  }
  Repaint();
}

// Scales the two font heights and leaves the widget's own size alone. A change from 96 to 120 dpi
// turns a height of 12 into 12 * 120 / 96 = 15.
void TVgSmoothProgressBar::ChangeScale(int M, int D, bool) {
  FAppearance.Font().SetHeight(ROziVerav::MulDivInt(FAppearance.Font().Height(), M, D));
  FAppearance.ProgressFont().SetHeight(ROziVerav::MulDivInt(FAppearance.ProgressFont().Height(), M, D));
  update();
}

// Appearance has no setter, because the bar owns a single appearance object that is changed in
// place and never replaced. Its getter casts const away so that callers receive an object they can
// write to.
void RegisterSmoothProgressBarClasses() {
  using B = TVgSmoothProgressBar;
  RegisterControlCommonClasses();
  auto builder = RegisterVgClass<B>("TVgSmoothProgressBar", "TComponent");
  builder.Float("Step", "Double", &B::Step, &B::SetStep)
      .Float("Minimum", "Double", &B::Minimum, &B::SetMinimum)
      .Float("Maximum", "Double", &B::Maximum, &B::SetMaximum)
      .Float("Position", "Double", &B::Position, &B::SetPosition)
      .Boolean("GlowAnimation", &B::GlowAnimation, &B::SetGlowAnimation)
      .Boolean("ProgressAnimation", &B::ProgressAnimation, &B::SetProgressAnimation)
      .Object(
          "Appearance", "TGDIPProgress", [](const B& b) -> TObject* { return &const_cast<B&>(b).Appearance(); },
          nullptr)
      .String("Version", &B::Version, &B::SetVersion)
      .Enumeration("Style", "TProgressBarStyle", {"pbstNormal", "pbstMarquee"}, &B::Style, &B::SetStyle)
      .Ordinal("MarqueeInterval", tkInteger, "Integer", &B::MarqueeInterval, &B::SetMarqueeInterval)
      .Color("MarqueeColor", "TColor", VgColorGetter(&B::MarqueeColor), VgColorSetter(&B::SetMarqueeColor))
      .Ordinal("MarqueeSize", tkInteger, "Integer", &B::MarqueeSize, &B::SetMarqueeSize)
      .Enumeration("Direction", "TGDIPProgressDirection", {"pbdHorizontal", "pbdVertical"}, &B::Direction,
                   &B::SetDirection)
      .Enumeration("UIStyle", "TVgStyle", VgStyleNames(), &B::UIStyle, &B::SetUIStyle)
      .Event("OnDrawValue", "TGDIPProgressDrawValueEvent", &B::OnDrawValue)
      .Event("OnChange", "TNotifyEvent", &B::OnChange)
      .Event("OnPositionChanged", "TVgSmoothProgressBarPositionChanged", &B::OnPositionChanged)
      // Streamed beside the published properties: always 0, and a value read changes nothing.
      .Ordinal(
          "VUDStyle", tkInteger, "Integer", [](const B&) { return 0; }, [](B&, std::int64_t) {});
  PublishControlCommon(builder, &B::ControlCommon,
                       {"Align",           "Anchors",      "Constraints",  "PopupMenu", "ParentShowHint", "ShowHint",
                        "Visible",         "Hint",         "TabStop",      "OnMouseUp", "OnMouseMove",    "OnMouseDown",
                        "OnMouseActivate", "OnMouseEnter", "OnMouseLeave", "OnResize",  "OnDblClick",     "OnClick",
                        "OnDragDrop",      "OnDragOver",   "OnStartDrag",  "OnEndDrag"});
}

}  // namespace tidewell
