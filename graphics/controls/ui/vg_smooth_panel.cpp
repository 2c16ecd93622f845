/*
 * Draws and runs a panel widget: a fill, a plain caption, an HTML caption with links and a resize
 * grip. Changes to fill or caption call Refresh, which marks the cached image stale; paintEvent
 * then rebuilds it through DrawPanel and otherwise only copies it. DrawPanel also records where
 * the HTML caption landed, and GetAnchorAt searches that rectangle, so links answer only once the
 * panel has been painted. Events pass through event() first, which settles size requests and
 * caption-bar moves, and then reach the mouse handlers. Styles and tones write into the fill and
 * caption, and the closing function registers the properties for streaming.
 */
#include "graphics/controls/ui/vg_smooth_panel.h"

#include <QApplication>
#include <QFont>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

#include "graphics/controls/ui/smooth_caption_paint.h"
#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/controls/ui/vg_style_ui.h"
#include "graphics/controls/vg_font.h"
#include "graphics/drawing/vg_round.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/json/oziverav.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/markup/ui/gdip_html.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

using namespace static_gdiplus;

namespace {

// plCustom and the centre row belong to neither TopRow nor BottomRow, so code that treats a custom
// place like a top one has to test for it separately, as the caption band in DrawPanel does.
bool TopRow(TVgSmoothPanelLocation l) {
  return l == plTopLeft || l == plTopCenter || l == plTopRight;
}
bool BottomRow(TVgSmoothPanelLocation l) {
  return l == plBottomLeft || l == plBottomCenter || l == plBottomRight;
}

// The caption renderer's settings for the panel's HTML caption; measuring, drawing and hit-testing share them.
TGDIPHTMLArgs HtmlArgs(TVgSmoothPanelCaption& C, float s, const TVgImageList* images,
                       IGDIPPictureContainer* container) {
  // The caller still has to set Rect, and either CheckHeight or CheckAnchor with the pointer
  // position. A setting changed here alters the layout for painting and for link searches alike;
  // if the two differed, a click would find another link than the one shown.
  TGDIPHTMLArgs a;
  a.Font = ToCanvasFont(C.HTMLFont());
  a.Text = C.HTMLText();
  a.Scale = s;
  a.LineSpacing = 2;
  a.PictureContainer = container;
  a.ShadowColor = C.HTMLShadowColor();
  a.URLColor = C.HTMLURLColor();
  a.ShadowOffset = C.HTMLShadowOffset();
  a.WordWrap = C.HTMLWordWrapping();
  a.Images = images;
  return a;
}

}  // namespace

// One table serves both Location and HTMLLocation when the properties are registered. It is built
// at the first call and lives until the program ends, so the reference can be kept.
const std::vector<std::string>& LocationNames() {
  static const std::vector<std::string> names = {"plTopLeft",      "plTopCenter",   "plTopRight",   "plCenterLeft",
                                                 "plCenterCenter", "plCenterRight", "plBottomLeft", "plBottomCenter",
                                                 "plBottomRight",  "plCustom"};
  return names;
}

// Places a box of w x h in the room X, Y, W, H and returns its top left corner. The column is
// chosen first and the row after it. plCustom has no case of its own and would come out centred,
// so callers handle it before they get here.
TVgPlacement PlaceBox(TVgSmoothPanelLocation ALocation, float X, float Y, float W, float H, int w, int h) {
  const int Wr = RoundHalfEven(W), Hr = RoundHalfEven(H);
  TVgPlacement p;
  switch (ALocation) {
    case plTopLeft:
    case plCenterLeft:
    case plBottomLeft:
      p.x = RoundHalfEven(X);
      break;
    case plTopRight:
    case plCenterRight:
    case plBottomRight:
      // A box too wide for the room starts at X and runs over on the right instead of starting
      // left of it: with Wr 100, w 120 and X 5 the result is max(-20, 5) = 5. With w 30 it is 70.
      p.x = std::max(Wr - w, RoundHalfEven(X));
      break;
    default:
      // An empty box, or one as wide as the room or wider, starts at 0. Otherwise half of the
      // right-aligned position is taken: Wr 200, w 50 and X 0 give 150 / 2 = 75.
      p.x = (w > 0 && w < Wr) ? std::max(Wr - w, RoundHalfEven(X)) / 2 : 0;
      break;
  }
  // Only the top row reads Y. With Hr 100 and h 20 the bottom row gives 80 and the centre row 40.
  // A box higher than the room gets a negative y there, so its upper part is cut off.
  if (TopRow(ALocation))
    p.y = RoundHalfEven(Y);
  else if (BottomRow(ALocation))
    p.y = Hr - h;
  else
    p.y = (Hr - h) / 2;
  return p;
}

// --- caption ---

TVgSmoothPanelCaption::TVgSmoothPanelCaption() {
  FFont.SetName("Tahoma");
  FFont.SetHeight(-16);
  FHTMLFont.SetName("Tahoma");
  // The handlers are set after the default names and height, so that setting up raises no change.
  // They capture this, which holds because the caption owns both fonts and the picture. Through
  // them an edit such as Font().SetColor() reaches the panel without a setter of the caption.
  FFont.OnChange = [this](TObject*) { Changed(); };
  FHTMLFont.OnChange = [this](TObject*) { Changed(); };
  FPicture.OnChange = [this](TObject*) { Changed(); };
}

// The plain fields are written directly, not through their setters, so they raise no change one by
// one; the closing Changed() speaks for them all. A source of another type, or the caption itself,
// is ignored. The handlers stay those of the target, which keeps it tied to its own panel.
void TVgSmoothPanelCaption::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TVgSmoothPanelCaption*>(&Source);
  if (s == nullptr || s == this) return;
  FGradientType = s->FGradientType;
  FLocation = s->FLocation;
  FEndColor = s->FEndColor;
  FHatchStyle = s->FHatchStyle;
  FStartOpacity = s->FStartOpacity;
  FText = s->FText;
  FTop = s->FTop;
  FLeft = s->FLeft;
  FEndOpacity = s->FEndOpacity;
  FStartColor = s->FStartColor;
  FHTMLText = s->FHTMLText;
  FHTMLLocation = s->FHTMLLocation;
  FHTMLTop = s->FHTMLTop;
  FHTMLLeft = s->FHTMLLeft;
  FHTMLShadowColor = s->FHTMLShadowColor;
  FHTMLURLColor = s->FHTMLURLColor;
  FHTMLShadowOffset = s->FHTMLShadowOffset;
  FLineColor = s->FLineColor;
  FLine = s->FLine;
  FTextRendering = s->FTextRendering;
  FBackgroundColor = s->FBackgroundColor;
  FBackgroundColorTo = s->FBackgroundColorTo;
  FTextWordWrapping = s->FTextWordWrapping;
  FHTMLWordWrapping = s->FHTMLWordWrapping;
  FTextAlignment = s->FTextAlignment;
  FFont.Assign(s->FFont);
  FHTMLFont.Assign(s->FHTMLFont);
  FPicture.Assign(s->FPicture);
  Changed();
}

// --- panel ---

TVgSmoothPanel::TVgSmoothPanel(QWidget* AParent) : QWidget(AParent) {
  // The size limits are the widget's from the start: written in code they hold at once.
  ControlCommon.Constraints.Bind(this);
  ControlCommon.Padding.Bind(this);
  ControlCommon.Touch.Bind(this);
  // The parent shows through rounded corners and shadows: never an opaque or auto-filled background.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Without tracking, Qt sends moves only while a button is held, and the pointer over a link or
  // the grip would never change its shape.
  setMouseTracking(true);
  resize(256, 128);
  FFill.OnChange = [this](TObject*) { Refresh(); };
  FCaption.OnChange = [this](TObject*) { Refresh(); };
}

// The members are destroyed after this body has run. With the handlers cleared, a change raised
// while they go can no longer call Refresh on a panel that is half gone.
TVgSmoothPanel::~TVgSmoothPanel() {
  FFill.OnChange = nullptr;
  FCaption.OnChange = nullptr;
}

// update() only schedules a paint, so several changes in a row cost a single rebuild of the image.
// The flag is needed because a changed colour or text leaves the size as it was, and paintEvent
// could not tell otherwise that the image is old.
void TVgSmoothPanel::Refresh() {
  refreshcache = true;
  update();
}

// Copies the look only: caption, fill and transparency. The grip's settings, cursor, image list,
// picture container and event handlers of the target stay as they are.
void TVgSmoothPanel::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TVgSmoothPanel*>(&Source);
  if (s == nullptr || s == this) return;
  FCaption.Assign(s->FCaption);
  FFill.Assign(s->FFill);
  FTransparent = s->FTransparent;
  // FTransparent is written past its setter here, so the attribute has to be brought in line by
  // hand. If it stayed opaque on a panel that is now transparent, Qt would not paint the parent
  // under the rounded corners.
  setAttribute(Qt::WA_OpaquePaintEvent, !FTransparent);
  Refresh();
}

// FColor is what paintEvent lays under the image of an opaque panel. Taking the fill's first
// colour makes the corners that the rounding leaves free match the fill.
void TVgSmoothPanel::SetFill(const TGDIPFill& V) {
  FFill.Assign(V);
  FColor = FFill.Color();
  Refresh();
}

void TVgSmoothPanel::SetTransparent(bool V) {
  if (FTransparent == V) return;
  FTransparent = V;
  // An opaque panel paints every pixel itself (its colour first): nothing behind it needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent, !V);
  Refresh();
}
// The grip is drawn into the cached image, so this setter and the four ResizeHandle ones below
// must have the image rebuilt; a mere repaint would show the old grip.
void TVgSmoothPanel::SetResizable(bool V) {
  if (FResizable == V) return;
  FResizable = V;
  Refresh();
}
void TVgSmoothPanel::SetResizeHandle(bool V) {
  if (FResizeHandle == V) return;
  FResizeHandle = V;
  Refresh();
}
void TVgSmoothPanel::SetResizeHandleColor(TColor V) {
  if (FResizeHandleColor == V) return;
  FResizeHandleColor = V;
  Refresh();
}
void TVgSmoothPanel::SetResizeHandleOpacity(std::uint8_t V) {
  if (FResizeHandleOpacity == V) return;
  FResizeHandleOpacity = V;
  Refresh();
}
void TVgSmoothPanel::SetResizeHandleSize(std::int32_t V) {
  if (FResizeHandleSize == V) return;
  FResizeHandleSize = V;
  Refresh();
}

// The point is in the panel's own coordinates. The strip ends at y 19 whatever the caption's
// height or the display density, and the column x = 0 is not part of it.
bool TVgSmoothPanel::InMoveArea(const QPoint& P) const {
  return P.y() < 20 && P.x() > 0 && P.x() < width();
}

namespace {

// W serves to find the right edge and MW to measure, and they differ when the fill's picture
// stands on the left. For a room from 0 to 200 and a 32 pixel picture, left gives X 32, W 200, MW
// 168 and p 32, while right gives X 0, W 168, MW 168 and p 0.
struct TCaptionBox {
  float X = 0, W = 0, MW = 0;  // X', W', measuring width
  float bw = 0, bh = 0;
  int p = 0;
};

// Measures the caption as step 3 of the drawing does: room for the fill's picture, then the text box.
TCaptionBox MeasureCaption(TGPGraphics& G, TVgSmoothPanelCaption& C, TGDIPFill& Fill, const TGPRectF& R) {
  TCaptionBox b;
  b.X = R.X;
  b.W = R.Width;
  b.MW = R.Width;
  // The caption gives way only when it shares a corner with the picture. Captions in the centre
  // row, in the middle column or at a custom place keep the full width and may overlap the
  // picture.
  if (IGDIPFillPicture* pic = &Fill.Picture(); !pic->Empty()) {
    const int pw = Fill.PictureSize() == psCustom ? Fill.PictureWidth() : pic->PixelWidth();
    const auto loc = C.Location();
    const bool top = loc == plTopLeft || loc == plTopRight;
    const bool bottom = loc == plBottomLeft || loc == plBottomRight;
    const auto pp = Fill.PicturePosition();
    if ((pp == ppTopLeft && top) || (pp == ppBottomLeft && bottom)) {
      b.X = R.X + pw;
      b.MW = R.Width - pw;
      b.p = pw;
    } else if ((pp == ppTopRight && top) || (pp == ppBottomRight && bottom)) {
      b.W = R.Width - pw;
      b.MW = b.W;
    }
  }
  auto font = SmoothCaptionFont(C.Font());
  // Without word wrapping the text is measured on one line, even if it is longer than MW.
  // DrawPanel draws with the same choice, so the measured box fits what is painted.
  TGPStringFormat format(C.TextWordWrapping() ? 0 : StringFormatFlags::NoWrap);
  TGPRectF box;
  if (G.MeasureString(C.Text(), -1, font.get(), TGPRectF(b.X, R.Y, b.MW, R.Height), &format, box) != Ok)
    box = TGPRectF();
  // The box is also the rectangle the text is drawn into, and it gets one pixel more in width:
  // 57.5 becomes 58.5. After a failed measurement it is 1 wide and 0 high, so a caption is still
  // placed but takes no height.
  b.bw = box.Width + 1;
  b.bh = box.Height;
  return b;
}

}  // namespace

// Works before the panel has ever been painted, since it measures on an image of its own. Nothing
// is remembered: each call with a caption text draws the whole fill again, so keep it out of tight
// loops.
float TVgSmoothPanel::GetCaptionHeight() {
  if (FCaption.Text().empty()) return 0;
  // A QImage with a side of 0 is a null image that cannot be painted on, hence at least one pixel
  // each way.
  QImage scratch(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
  float h = 0;
  PaintWithGraphics(scratch, [&](TGPGraphics& g) {
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    // This test and both rectangles must stay the same as in DrawPanel. Another inner width could
    // wrap the text differently, and the height reported would no longer be the height drawn.
    const bool framed = FFill.BorderColor() != clNone && FFill.BorderWidth() != 0;
    // The fill's inner rectangle, as DrawPanel gets it from the fill (drawn on a scratch surface).
    const TGPRectF R = framed ? FFill.Fill(&g, TGPRectF(0, 0, width() - 1, height() - 1))
                              : FFill.Fill(&g, TGPRectF(-1, -1, width() + 1, height() + 1));
    h = MeasureCaption(g, FCaption, FFill, R).bh;
  });
  return h;
}

// Paints from back to front: fill, caption band, caption text, line, HTML caption, grip. R is the
// inner room the fill leaves and everything but a custom place is reckoned from it. Besides
// painting, it stores FHtmlr and FHtmlScale for GetAnchorAt, so it must run to the end whenever
// the image is rebuilt.
void TVgSmoothPanel::DrawPanel(TGPGraphics& G) {
  const int Width = width(), Height = height();
  // A framed fill is kept inside the widget so that its right and bottom border show: 256 pixels
  // give a rectangle from 0 to 255. Without a frame it starts at -1 and ends at 256, which puts
  // its outline on or beyond the widget's edge.
  const bool framed = FFill.BorderColor() != clNone && FFill.BorderWidth() != 0;
  const TGPRectF R = framed ? FFill.Fill(&G, TGPRectF(0, 0, Width - 1, Height - 1), 255, 255, 255, 255, 255)
                            : FFill.Fill(&G, TGPRectF(-1, -1, Width + 1, Height + 1), 255, 255, 255, 255, 255);
  const float s = FCaption.Text().empty() ? 1.0f : GetControlDPIScale(this, nullptr);
  int t = 0;  // the caption's height, rounded: the HTML caption goes below it
  if (!FCaption.Text().empty()) {
    TCaptionBox b = MeasureCaption(G, FCaption, FFill, R);
    t = RoundHalfEven(b.bh);
    const int w = RoundHalfEven(b.bw), h = RoundHalfEven(b.bh);
    int x, y;
    if (FCaption.Location() == plCustom) {
      x = FCaption.Left();
      y = FCaption.Top();
    } else {
      const TVgPlacement pl = PlaceBox(FCaption.Location(), b.X, R.Y, b.W, R.Height, w, h);
      x = pl.x;
      y = pl.y;
    }
    if (FCaption.BackgroundColor() != clNone) {
      // The band is a fill made for this one drawing, with border, mirror gradient and shadow
      // switched off, so that it lies flat on the panel's own fill.
      TGDIPFill band;
      band.SetColor(FCaption.BackgroundColor());
      band.SetColorTo(FCaption.BackgroundColorTo());
      band.SetColorMirror(clNone);
      band.SetColorMirrorTo(clNone);
      band.SetRounding(RoundHalfEven(FFill.Rounding() * s));
      band.SetBorderWidth(0);
      band.SetShadowColor(clNone);
      const auto loc = FCaption.Location();
      const auto rt = FFill.RoundingType();
      // The band is rounded only on the side where it meets a rounded edge of the panel. A top
      // caption on a panel rounded at both ends gets rtTop, a bottom one rtBottom, and one in the
      // centre row keeps square corners.
      TFillRoundingType brt = rtNone;
      if ((TopRow(loc) || loc == plCustom) && (rt == rtTop || rt == rtBoth)) brt = rtTop;
      if (BottomRow(loc) && (rt == rtBottom || rt == rtBoth)) brt = rtBottom;
      band.SetRoundingType(brt);
      // At a custom place the band reaches from the panel's top down to the end of the text: Top 5
      // and a height of 20 give 0 to 25. Elsewhere it starts one pixel above the text, so y 40
      // gives 39 to 60.
      const TGPRectF br = loc == plCustom ? TGPRectF(0, 0, b.W - b.p, b.bh + y)
                                          : TGPRectF(0, static_cast<Single>(y - 1), b.W - b.p, b.bh + 1);
      band.Fill(&G, br);
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const TSmoothCaptionBrush brush = MakeSmoothCaptionBrush(FCaption, fx, fy, b.bw, b.bh);
    if (brush.IsTexture()) {
      // A texture caption is drawn near-aligned in the room the fill's picture and shadow leave, not in its box.
      auto font = SmoothCaptionFont(FCaption.Font());
      TGPStringFormat format;
      const int d = FFill.ShadowColor() != clNone ? FFill.ShadowOffset() : 0;
      G.DrawString(
          FCaption.Text(), -1, font.get(),
          TGPRectF(fx, fy, static_cast<Single>(RoundHalfEven(b.W - 2 - b.p)), static_cast<Single>(Height - d - 1)),
          &format, brush.Brush.get());
    } else if (brush.Brush) {
      auto font = SmoothCaptionFont(FCaption.Font());
      TGPStringFormat format(FCaption.TextWordWrapping() ? 0 : StringFormatFlags::NoWrap);
      // The text is drawn into its own measured box, so the alignment only shifts the lines of a
      // multi-line caption against each other. Where the box stands in the panel is decided by
      // Location.
      if (FCaption.TextAlignment() == taRightJustify) format.SetAlignment(StringAlignmentFar);
      if (FCaption.TextAlignment() == taCenter) format.SetAlignment(StringAlignmentCenter);
      G.DrawString(FCaption.Text(), -1, font.get(), TGPRectF(fx, fy, b.bw, b.bh), &format, brush.Brush.get());
    }
    if (FCaption.LineColor() != clNone && FCaption.Line()) {
      TGPPen pen(ColorToOpaqueARGB(FCaption.LineColor()), 1);
      // The line separates the caption from the rest of the panel: 2 pixels above a caption in the
      // bottom row, right under the text otherwise. With b.X 0 and b.W 200 it runs from x 2 to
      // 198.
      const float ly = BottomRow(FCaption.Location()) ? fy - 2 : fy + b.bh;
      G.DrawLine(&pen, static_cast<Single>(RoundHalfEven(b.X + 2)), ly, static_cast<Single>(RoundHalfEven(b.W - 2)),
                 ly);
    }
  }
  // Cleared before each drawing, so that links of an HTML text removed since then no longer
  // answer. The scale is kept beside it because GetAnchorAt has to lay the text out exactly as it
  // was drawn.
  FHtmlr = QRect();
  FHtmlScale = s;
  if (!FCaption.HTMLText().empty()) {
    const int d = FFill.ShadowColor() != clNone ? FFill.ShadowOffset() : 0;
    const int b2 = 2 * FFill.BorderWidth();
    const bool custom = FCaption.HTMLLocation() == plCustom;
    const int left = RoundHalfEven(FCaption.HTMLLeft() * s);
    TGDIPHTMLArgs a = HtmlArgs(FCaption, s, FImages, FContainer);
    // The first pass only measures; the bottom edge 10000 pixels down keeps the text from being
    // cut. Both rectangles have the same width: for Width 256, shadow 5, border 1 and left 10, the
    // custom one runs from 0 to 239 and the other from 10 to 249.
    a.CheckHeight = true;
    a.Rect =
        custom ? CanvasRect{0, t, Width - d - b2 - left, t + 10000} : CanvasRect{left, t, Width - d - b2, t + 10000};
    TGDIPHTMLResults m;
    GDIPDrawHTML(&G, a, m);
    int hw = m.XSize;
    const int hh = m.YSize;
    if (custom) {
      const int x = left, y = RoundHalfEven(FCaption.HTMLTop() * s);
      hw = std::min(hw, Width - d - b2 - x);
      // A custom caption keeps the full width it was measured with, not the width of its text, so
      // that the second pass breaks the lines at the same places.
      FHtmlr = QRect(x, y, Width - d - b2 - left, hh);
    } else {
      // The box is placed in the room below the plain caption and then moved down by its height.
      // With R.Y 0, R.Height 128, t 20 and hh 30, the bottom row gives 108 - 30 = 78, and y
      // becomes 98.
      const TVgPlacement pl = PlaceBox(FCaption.HTMLLocation(), R.X, R.Y, R.Width, R.Height - t, hw, hh);
      FHtmlr = QRect(pl.x, t + pl.y, hw, hh);
    }
    a.CheckHeight = false;
    // The far edges are computed from the width and height because QRect's right() and bottom()
    // lie one pixel short: left 10 and width 50 give right() 59, where 60 is needed. GetAnchorAt
    // builds the same rectangle.
    a.Rect = CanvasRect{FHtmlr.left(), FHtmlr.top(), FHtmlr.left() + FHtmlr.width(), FHtmlr.top() + FHtmlr.height()};
    TGDIPHTMLResults r;
    GDIPDrawHTML(&G, a, r);
  }
  if (FResizable && FResizeHandle) {
    const int n = FResizeHandleSize;
    const QPointF g = GripCorner(Width, Height);
    const auto gx = static_cast<Single>(g.x()), gy = static_cast<Single>(g.y());
    TGPPen pen(ColorToARGB(FResizeHandleOpacity, FResizeHandleColor), 1);
    // Three diagonal strokes across the grip's square, the shortest in the corner first. For a
    // size of 12, a is 9, 6 and 3, and each stroke runs from the bottom edge at gx + a to the
    // right edge at gy + a.
    for (int k = 3; k >= 1; --k) {
      const float a = static_cast<float>(k * n) / 4;
      G.DrawLine(&pen, gx + a, gy + static_cast<Single>(n), gx + static_cast<Single>(n), gy + a);
    }
  }
}

// Finds a link by laying the HTML caption out again in the rectangle of the last drawing, with the
// renderer asked for a hit instead of a picture. The cheap tests come first because this runs on
// plain mouse moves. An empty result means no link. X and Y are panel coordinates, as is the
// rectangle.
std::string TVgSmoothPanel::GetAnchorAt(int X, int Y, bool Focus) {
  if (FHtmlr.isEmpty() || !FHtmlr.contains(X, Y) || FCaption.HTMLText().empty()) return {};
  TGDIPHTMLArgs a = HtmlArgs(FCaption, FHtmlScale, FImages, FContainer);
  a.CheckAnchor = true;
  a.XPos = X;
  a.YPos = Y;
  a.Rect = CanvasRect{FHtmlr.left(), FHtmlr.top(), FHtmlr.left() + FHtmlr.width(), FHtmlr.top() + FHtmlr.height()};
  TGDIPHTMLResults r;
  bool hit = false;
  // The renderer needs a surface to work with; one pixel is enough, as the image is thrown away.
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  PaintWithGraphics(scratch, [&](TGPGraphics& g) { hit = GDIPDrawHTML(&g, a, r); });
  if (!hit) return {};
  return Focus ? r.FocusAnchor : r.AnchorVal;
}

void TVgSmoothPanel::SetImages(const TVgImageList* V) {
  if (FImages == V) return;
  // Told when the list goes (the list is only read).
  auto* list = const_cast<TVgImageList*>(V);
  // The same component may serve as image list and as picture container. While it still has the
  // other role the notification must stay, or its destruction would go unheard and leave a
  // dangling pointer. SetPictureContainer makes the same test the other way round.
  if (FImages != nullptr && FImages != FContainerComponent) RemoveFreeNotification(const_cast<TVgImageList*>(FImages));
  FImages = V;
  if (list != nullptr) FreeNotification(list);
  Refresh();
}

void TVgSmoothPanel::SetPictureContainer(IGDIPPictureContainer* V) {
  if (FContainer == V) return;
  if (FContainerComponent != nullptr && FContainerComponent != FImages) RemoveFreeNotification(FContainerComponent);
  FContainer = V;
  // Only a container that is also a TComponent can announce its end. For any other kind this
  // pointer stays null, and whoever set the container has to take it back before destroying it.
  FContainerComponent = dynamic_cast<TComponent*>(V);
  if (FContainerComponent != nullptr) FreeNotification(FContainerComponent);
  Refresh();
}

// The two tests are independent, not alternatives, since one component can fill both roles and
// then both must be cleared. Refresh only schedules a paint, so nothing is drawn with the
// component that is just going.
void TVgSmoothPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    FImages = nullptr;
    Refresh();
  }
  if (AComponent == FContainerComponent) {
    FContainer = nullptr;
    FContainerComponent = nullptr;
    Refresh();
  }
}

namespace {

// Several cursors share a Qt shape where Qt offers nothing closer, as crDrag and crMultiDrag do.
// Any number not listed gives the plain arrow, so a value read from a window description cannot
// fail here.
Qt::CursorShape CursorShapeOf(TVgSmoothPanel::TCursor ACursor) {
  using P = TVgSmoothPanel;
  switch (ACursor) {
    case P::crNone:
      return Qt::BlankCursor;
    case P::crCross:
      return Qt::CrossCursor;
    case P::crIBeam:
      return Qt::IBeamCursor;
    case P::crSizeNESW:
      // Qt's backward diagonal is the one from bottom left to top right, hence the pairing with
      // NESW; the forward one belongs to NWSE, the direction of the grip.
      return Qt::SizeBDiagCursor;
    case P::crSizeNS:
      return Qt::SizeVerCursor;
    case P::crSizeNWSE:
      return Qt::SizeFDiagCursor;
    case P::crSizeWE:
      return Qt::SizeHorCursor;
    case P::crUpArrow:
      return Qt::UpArrowCursor;
    case P::crHourGlass:
    case P::crSQLWait:
      return Qt::WaitCursor;
    case P::crDrag:
    case P::crMultiDrag:
      return Qt::DragCopyCursor;
    case P::crNoDrop:
    case P::crNo:
      return Qt::ForbiddenCursor;
    case P::crHSplit:
      return Qt::SplitHCursor;
    case P::crVSplit:
      return Qt::SplitVCursor;
    case P::crAppStart:
      return Qt::BusyCursor;
    case P::crHelp:
      return Qt::WhatsThisCursor;
    case P::crHandPoint:
      return Qt::PointingHandCursor;
    case P::crSize:
    case P::crSizeAll:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

void TVgSmoothPanel::SetCursor(TCursor V) {
  FCursor = V;
  ShowNormalCursor();
}

// Puts the panel's own cursor back after a link, the grip or a drag has changed it. For crDefault
// the cursor is unset rather than made an arrow, so that the parent's cursor shows through.
void TVgSmoothPanel::ShowNormalCursor() {
  if (FCursor == crDefault)
    unsetCursor();
  else
    setCursor(CursorShapeOf(FCursor));
}

void TVgSmoothPanel::Loaded() {
  // Waits for the end of loading because StyleElements is itself one of the loaded settings. When
  // a visual style applies, its tones replace the colours that were just read.
  ApplyVisualStyle();
}

void TVgSmoothPanel::ApplyVisualStyle() {
  // Colours set by hand survive unless a custom visual style is in use and the seClient bit is set
  // in StyleElements. This runs again on each style or palette change, so tones win over later
  // edits too.
  if (!UsesCustomVisualStyle() || (FStyleElements & (1u << seClient)) == 0) return;
  // The style defines what it has; the rest comes from the standard tones.
  TColorTones tones;
  InitDefaultTones(tones);
  GetStyleServicesTones(tones);
  SetColorTones(tones);
}

// SetColorTones sets the panel's font and palette, and setPalette sends a PaletteChange straight
// back here. Without the flag that event would apply the tones again and again.
void TVgSmoothPanel::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (!FSettingOwnFont && (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange)) ApplyVisualStyle();
}

// The order of the blocks matters: hints, then size requests, then the end of a running drag, then
// a press on the caption bar, and last the common handling, through which the mouse handlers below
// are reached. The QPointer checks are for a handler that deletes the panel: after that no member
// may be touched, so the event just counts as handled.
bool TVgSmoothPanel::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip && FAnchorHint) {
    auto* help = static_cast<QHelpEvent*>(e);
    std::string anchor = GetAnchorAt(help->pos().x(), help->pos().y(), false);
    if (!anchor.empty()) {
      if (OnAnchorHint) OnAnchorHint(this, anchor);
      const QPoint at = AnchorHintPos(help->globalPos());
      QToolTip::showText(at, QString::fromStdString(anchor), this);
      PlaceShownTip(at);
      return true;
    }
  }
  if (e->type() == QEvent::Resize) {
    if (FRestoringSize) {
      // A size refused: the panel is back at its own, which is no new size to tell of.
      FShownSize = size();
      return QWidget::event(e);
    }
    // A new size of the shown panel is asked for first: the handler may trim it or refuse it.
    if (isVisible() && !FTakingSize && FShownSize.isValid() && size() != FShownSize) {
      const QSize asked = size();
      int w = asked.width(), h = asked.height();
      bool allow = true;
      QPointer<TVgSmoothPanel> self(this);
      ControlCommon.Raise<int&, int&, bool&>("OnCanResize", this, w, h, allow);
      if (!self) return true;
      const QSize taken = allow ? QSize(w, h) : FShownSize;
      if (taken != asked) {
        (allow ? FTakingSize : FRestoringSize) = true;
        resize(taken);
        FTakingSize = FRestoringSize = false;
        // size() is read back instead of using taken, since the widget's size limits may have
        // changed it. The outer event stops here: the nested one has already told of the final
        // size.
        FShownSize = size();
        return true;
      }
    }
    FShownSize = size();
  }
  // A move by the caption bar, the window system's or the panel's own, and a resize by the grip end with the
  // first mouse event the panel hears with the button up: its release, a move, or a new press whose release went
  // elsewhere (to the window system, which holds the pointer while it moves the window, or to another window).
  // Only the release belonged to the drag; the others go on to be handled as any other. The caption bar is
  // dragged with the left button, the grip with any.
  if (FSystemMoving || FMoving || FMouseDown) {
    // The release that ends a caption-bar move is swallowed here. A release at the end of a grip
    // drag goes on, and mouseReleaseEvent ends that one.
    if (e->type() == QEvent::MouseButtonRelease && !FMouseDown) {
      EndMove();
      e->accept();
      return true;
    }
    const Qt::MouseButtons held = FMouseDown ? Qt::MouseButtons(Qt::AllButtons) : Qt::MouseButtons(Qt::LeftButton);
    const bool movedButtonUp = e->type() == QEvent::MouseMove && !(static_cast<QMouseEvent*>(e)->buttons() & held);
    const bool pressedAgain = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (movedButtonUp || pressedAgain) {
      QPointer<TVgSmoothPanel> self(this);
      EndDrag();
      if (!self) return true;
    }
  }
  // The caption bar of a movable panel is no part of its client area: a press there moves the panel and
  // raises none of the panel's mouse events (nor clicks an anchor); neither does the release that ends it.
  // OnMouseActivate hears of it as a press on a caption, and may eat it: then the panel stays.
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
    auto* m = static_cast<QMouseEvent*>(e);
    const QPoint p = m->position().toPoint();
    // A child control lying in the strip keeps its presses. On the free part any button's press is
    // swallowed, but only the left one starts a move.
    if (FCanMove && InMoveArea(p) && childAt(p) == nullptr) {
      constexpr int kCaptionHit = 2;
      QPointer<TVgSmoothPanel> self(this);
      const bool eaten = ControlCommon.RaiseMouseActivate(*this, m, kCaptionHit);
      if (!self) return true;
      if (!eaten && m->button() == Qt::LeftButton) StartMove(m);
      e->accept();
      return true;
    }
  }
  return ControlCommon.RaiseEvents(*this, *this, e, [this](QEvent* ev) { return QWidget::event(ev); });
}

void TVgSmoothPanel::PlaceShownTip(const QPoint& ATopLeft) {
  // The tip window puts itself below the pointer (clear of the cursor's shape); the anchor's hint goes where it
  // was asked to, kept on the screen it is on.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Qt offers no public access to its tip window, so it is found by its class name among the
    // top-level widgets. This works only after showText has created it.
    if (!w->inherits("QTipLabel") || !w->isVisible()) continue;
    QPoint p = ATopLeft;
    // No screen is found for a point outside all of them; the panel's own then sets the limits.
    const QScreen* screen = QGuiApplication::screenAt(ATopLeft);
    if (screen == nullptr) screen = this->screen();
    if (screen != nullptr) {
      const QRect room = screen->geometry();
      // On a screen from 0 to 1919 a tip 300 wide may start at 1620 at most. The inner max matters
      // for a tip wider than the screen: std::clamp needs an upper bound not below the lower one,
      // and the tip then starts at the left edge.
      p.setX(std::clamp(p.x(), room.left(), std::max(room.left(), room.right() + 1 - w->width())));
      p.setY(std::clamp(p.y(), room.top(), std::max(room.top(), room.bottom() + 1 - w->height())));
    }
    w->move(p);
  }
}

// Depends on Resizable alone, so the corner can be dragged even when ResizeHandle is off and no
// grip is drawn. The edges of the square count as inside.
bool TVgSmoothPanel::InGrip(const QPoint& P) const {
  if (!FResizable) return false;
  const int n = FResizeHandleSize;
  const QPointF g = GripCorner(width(), height());
  return P.x() >= g.x() && P.x() <= g.x() + n && P.y() >= g.y() && P.y() <= g.y() + n;
}

// Drawing and hit-testing both start from this corner, so the grip reacts where it is seen. For a
// width of 256, shadow offset 5, grip size 12 and rounding 10 the inset is 20.33 and x is 235.67;
// with rounding 0 a fixed 3 is added instead, giving 236.
QPointF TVgSmoothPanel::GripCorner(int AWidth, int AHeight) const {
  // A third of the rounding, not rounded down: the square moves in by fractions of a pixel as the corner rounds.
  const double inset =
      FFill.ShadowOffset() + FResizeHandleSize + FFill.Rounding() / 3.0 + (FFill.Rounding() == 0 ? 3 : 0);
  return {AWidth - inset, AHeight - inset};
}

void TVgSmoothPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Transparent: the parent (painted first) shows where the fill leaves room, at rounded corners and around
  // shadows; otherwise the panel's own colour does.
  if (!FTransparent) painter.fillRect(rect(), ToQColor(FColor));
  // A framed fill is drawn one pixel smaller than the widget, which leaves nothing at a side of 1.
  if (width() > 1 && height() > 1) {
    if (refreshcache || FCache.size() != size()) {
      FCache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds undefined pixels. Starting from transparent lets the parent, or the
      // panel's own colour, show wherever the fill does not reach.
      FCache.fill(Qt::transparent);
      PaintWithGraphics(FCache, [&](TGPGraphics& g) {
        g.SetSmoothingMode(SmoothingMode::AntiAlias);
        const auto hint = FCaption.TextRendering();
        g.SetTextRenderingHint(hint == tAntiAlias          ? TextRenderingHintAntiAlias
                               : hint == tAntiAliasGridFit ? TextRenderingHintAntiAliasGridFit
                                                           : TextRenderingHintClearTypeGridFit);
        DrawPanel(g);
      });
      refreshcache = false;
      ++FCacheBuilds;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, 0, FCache);
  }
  // Runs at each paint, after the cached image, so what the handler draws lies on top and is never
  // kept in the image.
  if (OnDraw) OnDraw(this, painter, rect());
}

void TVgSmoothPanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A hidden widget hears the same pending size again on every grab: only a new size makes the cache stale.
  if (e->size() != FCache.size()) Refresh();
}

void TVgSmoothPanel::StartMove(QMouseEvent* e) {
  // A panel that is a window of its own asks the window system to move it; where the platform refuses (one
  // without window management), it follows the mouse itself, as a panel inside a window does.
  if (StartSystemMove()) {
    FSystemMoving = true;
    return;
  }
  FMoving = true;
  // Kept in screen coordinates, because the panel itself moves under the pointer and local ones
  // would shift with it. A grip drag uses the same field for local coordinates; the two drags
  // never read each other's value, as each sets it when it starts.
  FOldPos = e->globalPosition().toPoint();
}

bool TVgSmoothPanel::StartSystemMove() {
  // The tests run in this order because windowHandle() is null until a native window exists, and
  // for a panel inside another window.
  return isWindow() && windowHandle() != nullptr && windowHandle()->startSystemMove();
}

void TVgSmoothPanel::EndDrag() {
  if (FMouseDown) {
    // The grip's resize is the panel's own and tells no one.
    FMouseDown = false;
    // Undoes the grabMouse() of the press. Without it the panel would go on receiving all mouse
    // input after the drag.
    releaseMouse();
    ShowNormalCursor();
    return;
  }
  EndMove();
}

void TVgSmoothPanel::EndMove() {
  // The flags are cleared before the handler is told, so that it finds the move over, even if it
  // opens a dialog. The handler comes last because it may delete the panel.
  FSystemMoving = false;
  FMoving = false;
  ShowNormalCursor();
  if (OnEndMoveSize) OnEndMoveSize(this);
}

void TVgSmoothPanel::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // A press on a child control is the child's, even one it leaves unhandled over a link or the grip.
  if (childAt(p) != nullptr) {
    QWidget::mousePressEvent(e);
    return;
  }
  // The press point decides: a press can come without a move before it.
  FOldAnchor = GetAnchorAt(p.x(), p.y(), false);
  FOnAnchor = !FOldAnchor.empty();
  // A link answers to the press, not to the release. Afterwards the press is still tested against
  // the grip, so where the two overlap both take effect.
  if (FOnAnchor && OnAnchorClick) {
    QPointer<TVgSmoothPanel> self(this);
    OnAnchorClick(this, FOldAnchor);
    if (!self) return;
  }
  if (InGrip(p)) {
    FMouseDown = true;
    FOldPos = p;
    ControlCommon.KeepPress();  // the resize is this press's drag
    // With the mouse grabbed, the moves keep coming when the pointer leaves the panel, as it does
    // whenever the panel lags behind or is held at a smaller size.
    grabMouse();
    return;
  }
  QWidget::mousePressEvent(e);
}

void TVgSmoothPanel::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (FMouseDown) {
    // The size grows by the way the pointer went since the last move: a width of 256, pressed at x
    // 250 and now at 260, becomes 266. The top left corner stays put, so local coordinates serve
    // here.
    int w = p.x() + width() - FOldPos.x(), h = p.y() + height() - FOldPos.y();
    // The new size is a request: an OnCanResize handler may change it or refuse it.
    QPointer<TVgSmoothPanel> self(this);
    if (w != width() || h != height()) resize(w, h);
    if (!self) return;
    FOldPos = p;
    return;
  }
  if (FMoving) {
    const QPoint g = e->globalPosition().toPoint();
    move(pos() + (g - FOldPos));
    FOldPos = g;
    return;
  }
  const std::string anchor = GetAnchorAt(p.x(), p.y(), false);
  FOnAnchor = !anchor.empty();
  // A tip names the link it was shown for, so it is taken down as soon as the pointer is over
  // another link or none.
  if (FAnchorHint && anchor != FOldAnchor) QToolTip::hideText();
  FOldAnchor = anchor;
  // The link's hand goes before the grip's arrow where both lie under the pointer.
  if (FOnAnchor)
    setCursor(Qt::PointingHandCursor);
  else if (InGrip(p))
    setCursor(Qt::SizeFDiagCursor);
  else
    ShowNormalCursor();
  QWidget::mouseMoveEvent(e);
}

void TVgSmoothPanel::mouseReleaseEvent(QMouseEvent* e) {
  // Any release shows the normal cursor again (until the next move finds an anchor or the grip under it).
  ShowNormalCursor();
  // A caption-bar move has ended in event() already.
  if (FMouseDown) {
    EndDrag();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void TVgSmoothPanel::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TVgSmoothPanel::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (OnMouseLeave) OnMouseLeave(this);
}

void TVgSmoothPanel::SetColorTones(const TColorTones& ATones) {
  // The caption's own changes refresh the panel, the fill's are held back: one refresh at the end.
  FCaption.SetBackgroundColor(ATones.Selected.BrushColor);
  FCaption.SetBackgroundColorTo(ATones.Selected.BrushColor);
  FCaption.SetColorStart(ATones.Selected.TextColor);
  FCaption.SetColorEnd(ATones.Selected.TextColor);
  FCaption.SetLineColor(ATones.Background.BorderColor);
  FCaption.HTMLFont().SetColor(ATones.Background.TextColor);
  FCaption.Font().SetName(GetDefaultFontName());
  // The panel's own font, which the controls on it take while they keep their parent's: the default face, in
  // the background's text colour. (A palette set here is the panel's own doing: no visual style to take.)
  FSettingOwnFont = true;
  QFont own = font();
  own.setFamily(QString::fromStdString(GetDefaultFontName()));
  setFont(own);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, ToQColor(ATones.Background.TextColor));
  setPalette(colours);
  FSettingOwnFont = false;
  FFill.BeginUpdate();
  // All four colours get the same tone, which turns the gradient and its mirror into one flat
  // colour. With the rounding and the shadow gone too, the panel becomes a plain framed rectangle.
  FFill.SetColor(ATones.Background.BrushColor);
  FFill.SetColorTo(ATones.Background.BrushColor);
  FFill.SetColorMirror(ATones.Background.BrushColor);
  FFill.SetColorMirrorTo(ATones.Background.BrushColor);
  FFill.SetBorderColor(ATones.Background.BorderColor);
  FFill.SetRounding(0);
  FFill.SetShadowColor(clNone);
  FFill.EndUpdate();
  Refresh();
}

// tsCustom is only remembered and leaves the colours alone. For another style the common settings
// come first and the matching row is laid over them; a style without a row keeps just the common
// ones.
void TVgSmoothPanel::SetComponentStyle(TVgStyle AStyle) {
  FVgStyle = AStyle;
  if (AStyle == tsCustom) return;
  struct Row {
    TVgStyle style;
    TColor c, cto, cm, cmto, border, text, textEnd, line;
    bool flat;
    TGlowMode glow;
  };
  // N means that there is no such colour, while a plain 0 in a row is black. A row with N for cm
  // therefore draws a single gradient from c to cto.
  constexpr TColor N = clNone;
  static constexpr Row rows[] = {
      {tsOffice2003Blue, 0xFDEADA, 0xE4AE88, N, N, 0xDFD2C5, 0, 0, 0, false, gmNone},
      {tsOffice2003Silver, 0xF7F3F3, 0xE6D8D8, N, N, 0x927476, 0, 0, 0, false, gmNone},
      {tsOffice2003Olive, 0xCFF0EA, 0x8CC0B1, N, N, 0x6B7760, 0, 0, 0, false, gmNone},
      {tsOffice2003Classic, 0xFFFFFF, 0xC9D1D5, N, N, 0x808080, 0, 0, 0, false, gmNone},
      {tsOffice2007Luna, 0xFAF1E9, 0xEDD8C7, 0xEDD8C7, 0xFFF2E7, 0xE3B28D, 0xB0721C, 0x9F661A, 0xB0721C, false, gmNone},
      {tsOffice2007Obsidian, 0xCFC6C1, 0xC5BBB4, 0xC5BBB4, 0xECECE5, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, false, gmNone},
      {tsWindowsXP, clBtnFace, clBtnFace, N, N, 0, 0, 0, 0, false, gmNone},
      {tsWhidbey, 0xFFFFFF, 0xD9E9EC, N, N, 0x828F92, 0, 0, 0, false, gmNone},
      {tsOffice2007Silver, 0xF6F1EE, 0xE7DCD5, 0xE7DCD5, 0xF4F4EE, 0x74706F, 0xB0721C, 0x9F661A, 0xB0721C, false,
       gmNone},
      {tsWindowsVista, 0xFDF8F1, 0xFCEFD5, N, N, 0xFDDE99, 0, 0, 0xFDDE99, false, gmNone},
      {tsWindows7, 0xFCEBDC, 0xFCDBC1, N, N, 0xCEA27D, 0, 0, 0xCEA27D, false, gmNone},
      {tsTerminal, clBtnFace, clBtnFace, N, N, 0, 0, 0, 0, false, gmNone},
      {tsOffice2010Blue, 0xFDF6EF, 0xF0DAC7, N, N, 0xC7B29F, 0x5B391E, 0x5B391E, 0x5B391E, false, gmRadial},
      {tsOffice2010Silver, 0xFFFFFF, 0xEDE5E0, N, N, 0xD2CDC8, 0x5B391E, 0x5B391E, 0x5B391E, false, gmRadial},
      {tsOffice2010Black, 0xBFBFBF, 0x919191, N, N, 0x6D6D6D, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, false, gmRadial},
      {tsWindows8, 0xFFFFFF, 0xFFFFFF, N, N, 0xE4E3E2, 0, 0, 0xE4E3E2, true, gmRadial},
      {tsWindows10, 0xFFFFFF, 0xFFFFFF, N, N, 0xE4E3E2, 0, 0, 0xE4E3E2, true, gmRadial},
      {tsOffice2013White, 0xFFFFFF, 0xFFFFFF, N, N, 0xD4D4D4, 0, 0, 0xD4D4D4, true, gmRadial},
      {tsOffice2013LightGray, 0xFFFFFF, 0xFFFFFF, N, N, 0xC6C6C6, 0, 0, 0xC6C6C6, true, gmRadial},
      {tsOffice2013Gray, 0xFFFFFF, 0xFFFFFF, N, N, 0xABABAB, 0, 0, 0xABABAB, true, gmRadial},
      {tsOffice2016White, 0xFFFFFF, 0xFFFFFF, N, N, 0xD4D4D4, 0x505050, 0x505050, 0xD4D4D4, true, gmRadial},
      {tsOffice2016Gray, 0xB2B2B2, 0xB2B2B2, N, N, 0x444444, 0x424242, 0x424242, 0x444444, true, gmNone},
      {tsOffice2016Black, 0x363636, 0x363636, N, N, 0x444444, 0xA6A6A6, 0xA6A6A6, 0x444444, true, gmNone},
      {tsOffice2019White, 0xFFFFFF, 0xFFFFFF, N, N, 0xC4C6C8, 0x444648, 0x444648, 0xC4C6C8, true, gmNone},
      {tsOffice2019Gray, 0xB8BBBE, 0xB8BBBE, N, N, 0x666666, 0x232425, 0x232425, 0x666666, true, gmNone},
      {tsOffice2019Black, 0x303132, 0x303132, N, N, 0xADB0B3, 0xFFFFFF, 0xFFFFFF, 0xADB0B3, true, gmNone},
  };
  FFill.BeginUpdate();
  FFill.SetGradientType(gtVertical);
  FFill.SetGlow(gmNone);
  FFill.SetRounding(10);
  FFill.SetShadowColor(0x808080);
  FCaption.SetBackgroundColor(clNone);
  FCaption.SetBackgroundColorTo(clNone);
  for (const Row& r : rows) {
    if (r.style != AStyle) continue;
    FFill.SetColor(r.c);
    FFill.SetColorTo(r.cto);
    FFill.SetColorMirror(r.cm);
    FFill.SetColorMirrorTo(r.cmto);
    if (r.cm != clNone) FFill.SetGradientMirrorType(gtVertical);
    FFill.SetBorderColor(r.border);
    FFill.SetGlow(r.glow);
    FCaption.SetColorStart(r.text);
    FCaption.SetColorEnd(r.textEnd);
    FCaption.SetLineColor(r.line);
    // Overrides the rounding of 10 set above: tsWindows10 ends with square corners and no shadow
    // offset, while tsWindows7 keeps the 10.
    if (r.flat) {
      FFill.SetRounding(0);
      FFill.SetShadowOffset(0);
    }
    if (AStyle == tsOffice2007Luna) FFill.SetGradientType(gtVertical);
  }
  FFill.EndUpdate();
  FColor = FFill.Color();
  Refresh();
}

void TVgSmoothPanel::SaveToTheme(const std::filesystem::path& FileName) {
  // A theme file holds only the panel's fill, under its theme id with ".Fill" added; caption and
  // grip are not stored. LoadFromTheme must use the same key, or it would not find what was saved.
  FFill.SaveToFile(FileName, GetThemeId() + ".Fill");
}

void TVgSmoothPanel::LoadFromTheme(const std::filesystem::path& FileName) {
  FFill.LoadFromFile(FileName, GetThemeId() + ".Fill");
}

// Scales the rounding and the plain caption's font: going from 96 to 144, a rounding of 10 becomes
// 15 and a font height of -16 becomes -24. The HTML font is left alone, as HtmlArgs hands the
// renderer a scale when it draws.
void TVgSmoothPanel::ChangeScale(int M, int D, bool) {
  FFill.SetRounding(ROziVerav::MulDivInt(FFill.Rounding(), M, D));
  FCaption.Font().SetHeight(ROziVerav::MulDivInt(FCaption.Font().Height(), M, D));
  Refresh();
}

void RegisterSmoothPanelClasses() {
  using C = TVgSmoothPanelCaption;
  // The names given here are the keys of a window description, so renaming one cuts off
  // descriptions already written. Objects without a setter, such as the fonts and the picture, are
  // filled in place; their getters cast const away for that.
  RegisterVgClass<C>("TVgSmoothPanelCaption", "TPersistent")
      .Object(
          "Picture", "TVgGDIPPicture", [](const C& c) -> TObject* { return &const_cast<C&>(c).Picture(); }, nullptr)
      .String("Text", &C::Text, &C::SetText)
      .Enumeration("Location", "TVgSmoothPanelLocation", LocationNames(), &C::Location, &C::SetLocation)
      .Ordinal("Left", tkInteger, "Integer", &C::Left, &C::SetLeft)
      .Ordinal("Top", tkInteger, "Integer", &C::Top, &C::SetTop)
      .Object(
          "Font", "TFont", [](const C& c) -> TObject* { return &const_cast<C&>(c).Font(); }, nullptr)
      .Color("ColorStart", "TColor", VgColorGetter(&C::ColorStart), VgColorSetter(&C::SetColorStart))
      .Color("ColorEnd", "TColor", VgColorGetter(&C::ColorEnd), VgColorSetter(&C::SetColorEnd))
      .Ordinal("OpacityStart", tkInteger, "Byte", &C::OpacityStart, &C::SetOpacityStart)
      .Ordinal("OpacityEnd", tkInteger, "Byte", &C::OpacityEnd, &C::SetOpacityEnd)
      .Enumeration("GradientType", "TVgGradientType", GradientTypeNames(), &C::GradientType, &C::SetGradientType)
      .Ordinal("HatchStyle", tkEnumeration, "HatchStyle", &C::GetHatchStyle, &C::SetHatchStyle)
      .Color("BackgroundColor", "TColor", VgColorGetter(&C::BackgroundColor), VgColorSetter(&C::SetBackgroundColor))
      .Color("BackgroundColorTo", "TColor", VgColorGetter(&C::BackgroundColorTo),
             VgColorSetter(&C::SetBackgroundColorTo))
      .Boolean("Line", &C::Line, &C::SetLine)
      .Color("LineColor", "TColor", VgColorGetter(&C::LineColor), VgColorSetter(&C::SetLineColor))
      .Enumeration("TextRendering", "TVgSmoothPanelTextRenderingHint",
                   {"tAntiAlias", "tAntiAliasGridFit", "tClearType"}, &C::TextRendering, &C::SetTextRendering)
      .Boolean("TextWordWrapping", &C::TextWordWrapping, &C::SetTextWordWrapping)
      .Enumeration("TextAlignment", "TAlignment", AlignmentNames(), &C::TextAlignment, &C::SetTextAlignment)
      .String("HTMLText", &C::HTMLText, &C::SetHTMLText)
      .Enumeration("HTMLLocation", "TVgSmoothPanelLocation", LocationNames(), &C::HTMLLocation, &C::SetHTMLLocation)
      .Ordinal("HTMLLeft", tkInteger, "Integer", &C::HTMLLeft, &C::SetHTMLLeft)
      .Ordinal("HTMLTop", tkInteger, "Integer", &C::HTMLTop, &C::SetHTMLTop)
      .Object(
          "HTMLFont", "TFont", [](const C& c) -> TObject* { return &const_cast<C&>(c).HTMLFont(); }, nullptr)
      .Color("HTMLURLColor", "TColor", VgColorGetter(&C::HTMLURLColor), VgColorSetter(&C::SetHTMLURLColor))
      .Color("HTMLShadowColor", "TColor", VgColorGetter(&C::HTMLShadowColor), VgColorSetter(&C::SetHTMLShadowColor))
      .Ordinal("HTMLShadowOffset", tkInteger, "Integer", &C::HTMLShadowOffset, &C::SetHTMLShadowOffset)
      .Boolean("HTMLWordWrapping", &C::HTMLWordWrapping, &C::SetHTMLWordWrapping)
      .Event("OnChange", "TNotifyEvent", &C::OnChangeEvent);
  using P = TVgSmoothPanel;
  RegisterControlCommonClasses();
  // The builder is kept in a variable because PublishControlCommon, at the end, adds to the same
  // class.
  auto builder = RegisterVgClass<P>("TVgSmoothPanel", "TComponent");
  builder.Boolean("AnchorHint", &P::AnchorHint, &P::SetAnchorHint)
      .Boolean("CanMove", &P::CanMove, &P::SetCanMove)
      .Boolean("Resizable", &P::Resizable, &P::SetResizable)
      .Boolean("ResizeHandle", &P::ResizeHandle, &P::SetResizeHandle)
      .Color("ResizeHandleColor", "TColor", VgColorGetter(&P::ResizeHandleColor),
             VgColorSetter(&P::SetResizeHandleColor))
      .Ordinal("ResizeHandleOpacity", tkInteger, "Byte", &P::ResizeHandleOpacity, &P::SetResizeHandleOpacity)
      .Ordinal("ResizeHandleSize", tkInteger, "Integer", &P::ResizeHandleSize, &P::SetResizeHandleSize)
      .Boolean("Transparent", &P::Transparent, &P::SetTransparent)
      .Object(
          "Caption", "TVgSmoothPanelCaption", [](const P& p) -> TObject* { return &const_cast<P&>(p).Caption(); },
          nullptr)
      .Object(
          "Fill", "TGDIPFill", [](const P& p) -> TObject* { return &const_cast<P&>(p).Fill(); }, nullptr)
      // Component references: written as the component's name, found among the root object's components.
      .Object(
          "Images", "TVgImageList", [](const P& p) -> TObject* { return const_cast<TVgImageList*>(p.Images()); },
          [](P& p, TObject* v) { p.SetImages(dynamic_cast<TVgImageList*>(v)); })
      .Object(
          "PictureContainer", "TGDIPPictureContainer",
          [](const P& p) -> TObject* { return dynamic_cast<TObject*>(p.PictureContainer()); },
          [](P& p, TObject* v) { p.SetPictureContainer(dynamic_cast<IGDIPPictureContainer*>(v)); })
      .String("Version", &P::Version, &P::SetVersion)
      .Object(
          "OfficeHint", "TVgHintInfo", [](const P& c) -> TObject* { return &const_cast<P&>(c).OfficeHint(); }, nullptr)
      .Ordinal("Cursor", tkInteger, "TCursor", &P::Cursor, &P::SetCursor)
      .Set("StyleElements", "TStyleElements", {"seFont", "seClient", "seBorder"}, &P::StyleElements,
           &P::SetStyleElements)
      .Enumeration("UIStyle", "TVgStyle", VgStyleNames(), &P::UIStyle, &P::SetUIStyle)
      .Event("OnAnchorClick", "TVgSmoothPanelAnchorClickEvent", &P::OnAnchorClick)
      .Event("OnAnchorHint", "TVgSmoothPanelAnchorHintEvent", &P::OnAnchorHint)
      .Event("OnDraw", "TVgSmoothPanelDrawEvent", &P::OnDraw)
      .Event("OnEndMoveSize", "TNotifyEvent", &P::OnEndMoveSize)
      .Event("OnMouseEnter", "TNotifyEvent", &P::OnMouseEnter)
      .Event("OnMouseLeave", "TNotifyEvent", &P::OnMouseLeave)
      // Streamed beside the published properties: always 0, and a value read changes nothing.
      .Ordinal(
          "VUDStyle", tkInteger, "Integer", [](const P&) { return 0; }, [](P&, std::int64_t) {});
  // Only the common settings and events named in this list are published for the panel; one left
  // out would not be written to a description. OnMouseEnter and OnMouseLeave are missing because
  // the panel registers its own above.
  PublishControlCommon(
      builder, &P::ControlCommon,
      {"Align",          "Anchors",    "Constraints", "PopupMenu",     "DragMode",        "DragCursor", "DragKind",
       "Visible",        "ShowHint",   "TabOrder",    "TabStop",       "Padding",         "Touch",      "OnCanResize",
       "OnContextPopup", "OnDblClick", "OnDockDrop",  "OnDockOver",    "OnDragDrop",      "OnDragOver", "OnEndDock",
       "OnEndDrag",      "OnEnter",    "OnExit",      "OnGetSiteInfo", "OnMouseActivate", "OnResize",   "OnStartDock",
       "OnStartDrag",    "OnUnDock",   "OnMouseMove", "OnMouseUp",     "OnMouseDown",     "OnClick",    "OnKeyDown",
       "OnKeyUp",        "OnKeyPress", "OnGesture"});
}

}  // namespace tidewell
