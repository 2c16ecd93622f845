/*
 * Keeps the current fill, stroke and font of a drawing object and turns its calls into calls on a
 * context: a native one if asked for and available, else the general one over the canvas. Setters
 * write the context and the own object together under a guard against re-entry. Shapes are filled
 * first and outlined second; texts are split into plain text and markup, which is measured before
 * it is drawn; pictures are placed, then drawn as vectors or bitmaps. Overloads for other
 * coordinate types convert and forward. The context must exist and have a size before the defaults
 * are pushed into it, which fixes the order in the constructors.
 */
#include "graphics/drawing/ui/vg_graphics.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "graphics/drawing/ui/vg_context_general.h"
#include "graphics/drawing/ui/vg_context_win.h"
#include "graphics/json/oziverav.h"
#include "graphics/markup/html_markup.h"
#include "graphics/markup/ui/graphics_html.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/ui/html_picture.h"
#include "graphics/pictures/ui/raster_graphics.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

namespace {

// The first call asks NativeGraphicsContextClass once and keeps its answer, which may be an empty
// function. SetNativeContextFactory overwrites the same variable.
TVgNativeContextFactory& NativeFactory() {
  static TVgNativeContextFactory f = NativeGraphicsContextClass();
  return f;
}

// Narrows to float, which holds whole numbers exactly only up to 16777216; beyond that
// neighbouring coordinates fall together.
TRectF ToRectF(double L, double T, double R, double B) {
  return {static_cast<float>(L), static_cast<float>(T), static_cast<float>(R), static_cast<float>(B)};
}

// A span without extent: its end before its start, or equal to it within a relative tolerance.
bool EmptySpan(float AFrom, float ATo) {
  if (ATo < AFrom) return true;
  // The tolerance grows with the smaller of the two magnitudes but is at least 0.0001. Around
  // 10000 it is 1, so a span from 10000 to 10000.5 counts as empty, while one from 0 to 0.5 does
  // not.
  const float tolerance = std::max(0.0001f, 0.0001f * std::min(std::abs(AFrom), std::abs(ATo)));
  return std::abs(ATo - AFrom) <= tolerance;
}

bool EmptyRect(const TRectF& R) {
  return EmptySpan(R.Left, R.Right) || EmptySpan(R.Top, R.Bottom);
}

bool PictureEmpty(const TPicture* APicture) {
  return APicture == nullptr || APicture->Graphic() == nullptr || APicture->Graphic()->Empty();
}

// The scale in a picture name: the shortest text that reads back as the same Single, always with a point.
// The scale in a picture's per-scale name: the shortest text that reads back as the same float ("1.5", "2",
// "1.1"), always with a point. Writing the float widened to double with many digits would give names such as
// "logo_1.10000002384186" that nobody would put in a container.
std::string ScaleText(float AScale) {
  char buf[32];
  // The longest text to_chars gives for a float is far shorter than the buffer, so the error code
  // needs no test. It also ignores the locale, which keeps the point in the name.
  const auto r = std::to_chars(buf, buf + sizeof buf, AScale);
  return std::string(buf, r.ptr);
}

constexpr TVgGraphicsSides kAllSides = SideBit(gsLeft) | SideBit(gsTop) | SideBit(gsRight) | SideBit(gsBottom);

}  // namespace

// Affects only objects made afterwards, since a context is chosen during construction. An empty
// function turns native contexts off, and CreateContext then falls back to the general one.
void SetNativeContextFactory(TVgNativeContextFactory AFactory) {
  NativeFactory() = std::move(AFactory);
}

// Declared with the context interface; the graphics object is only known here.
ICanvas* TVgGraphicsContext::Canvas() const {
  return FGraphics ? &FGraphics->Canvas() : nullptr;
}

// Image is declared before Canvas so that the canvas, which paints on the image, is destroyed
// first. The canvas holds the address of Image, so this object must not be moved; the owner keeps
// it behind a pointer.
struct TVgGraphics::OwnBitmap {
  // Each side is at least 1 pixel, because a QImage without extent is a null image that cannot be
  // painted on.
  OwnBitmap(int AWidth, int AHeight)
      : Image(std::max(AWidth, 1), std::max(AHeight, 1), QImage::Format_ARGB32_Premultiplied) {
    // A new QImage has undefined contents; without this, places that are never drawn would show
    // noise.
    Image.fill(Qt::transparent);
    Canvas = std::make_unique<QPainterCanvas>(&Image);
  }
  QImage Image;
  std::unique_ptr<QPainterCanvas> Canvas;
};

// ---- construction -------------------------------------------------------------------------------------------------

TVgGraphics::TVgGraphics(ICanvas& ACanvas, bool ANative) : FActiveCanvas(&ACanvas), FNative(ANative) {
  CreateContext();
  // The native context ignores drawing and state calls until it has a size, so the size must come
  // before the defaults are pushed.
  Context().SetSize(1, 1);
  // The virtual setters that ApplyDefaults calls run as this class's own here: while a constructor runs, C++
  // dispatches to the class being built, so a subclass's override of SetFill, SetStroke or SetFont is not
  // reached from construction (it is from every later call). What matters here, the context starting with the
  // API's objects, does not depend on an override.
  ApplyDefaults();
}

TVgGraphics::TVgGraphics(BitmapTag, int AWidth, int AHeight, bool ANative)
    : FNative(ANative), FBitmap(std::make_unique<OwnBitmap>(AWidth, AHeight)) {
  // The canvas belongs to FBitmap, which the initialiser list has already built, and lives as long
  // as this object.
  FActiveCanvas = FBitmap->Canvas.get();
  CreateContext();
  Context().SetSize(static_cast<float>(AWidth), static_cast<float>(AHeight));
  ApplyDefaults();  // this class's own setters, as in the constructor above
}

std::unique_ptr<TVgGraphics> TVgGraphics::CreateNative(ICanvas& ACanvas) {
  return std::make_unique<TVgGraphics>(ACanvas, true);
}

std::unique_ptr<TVgGraphics> TVgGraphics::CreateBitmapCanvas(int AWidth, int AHeight, bool ANative, bool) {
  return std::unique_ptr<TVgGraphics>(new TVgGraphics(BitmapTag{}, AWidth, AHeight, ANative));
}

std::unique_ptr<TVgGraphics> TVgGraphics::CreateNativeBitmapCanvas(int AWidth, int AHeight) {
  return CreateBitmapCanvas(AWidth, AHeight, true, true);
}

// The change handlers capture this object, so they are removed before anything is torn down. The
// contexts go next, while the canvas they draw on still exists. The picture container and the
// image list are borrowed and are not deleted.
TVgGraphics::~TVgGraphics() {
  FFill.OnChanged = nullptr;
  FStroke.OnChanged = nullptr;
  FFont.OnChanged = nullptr;
  FContextNative.reset();
  FContextGeneral.reset();
  FPictureContainer = nullptr;
  FImageList = nullptr;
}

void TVgGraphics::CreateContext() {
  // Native is only a request: the factory may be empty or may return nothing, and in both cases
  // the next line makes the general context. One of the two contexts therefore exists afterwards.
  if (FNative && NativeFactory()) FContextNative = NativeFactory()(*this);
  if (!FContextNative) FContextGeneral = std::make_unique<TVgGraphicsContextGeneral>(this, *FActiveCanvas);
}

// Hooks the change handlers, then hands the object's own fill, stroke and font to the setters.
// These recognise their own objects by address, so the values go to the context without a copy
// onto themselves.
void TVgGraphics::ApplyDefaults() {
  FFill.OnChanged = [this](TObject*) { FillChanged(); };
  FStroke.OnChanged = [this](TObject*) { StrokeChanged(); };
  FFont.OnChanged = [this](TObject*) { FontChanged(); };
  FURLColor = 0xFF0000;
  FURLUnderline = true;
  SetFill(FFill);
  SetStroke(FStroke);
  SetFont(FFont);
}

// The image stays the property of this object and changes with further drawing. An object that
// draws on a foreign canvas has none and returns null.
const QImage* TVgGraphics::Bitmap() const {
  return FBitmap ? &FBitmap->Image : nullptr;
}

std::unique_ptr<TVgBitmap> TVgGraphics::BitmapPicture() const {
  if (!FBitmap) return nullptr;
  auto png = std::make_unique<TPngImage>();
  // The deep copy cuts the picture loose from the drawing surface, so it outlives this object and
  // does not change with later drawing.
  png->SetImage(FBitmap->Image.copy());
  auto picture = std::make_unique<TVgBitmap>();
  picture->SetGraphic(std::unique_ptr<TGraphic>(std::move(png)));
  return picture;
}

// ---- state --------------------------------------------------------------------------------------------------------

template <class F>
void TVgGraphics::Guarded(F&& AChange) {
  // A change that arrives while another one is running is dropped, not postponed. Setting a value
  // on the own fill, stroke or font can call back through its change handler, and without the
  // counter that could start the same update again.
  if (FBlockUpdate > 0) return;
  ++FBlockUpdate;
  try {
    AChange();
  } catch (...) {
    // The counter must come down on an exception too, or this object would ignore its setters from
    // then on.
    --FBlockUpdate;
    throw;
  }
  --FBlockUpdate;
}

// Copies fill, stroke and font only; the link and highlight settings, the image list and the
// picture container stay as they are. The copies go into the objects directly, so the context
// depends on the change handlers to learn of them. The update brackets group the changes of each
// object.
void TVgGraphics::Assign(const TVgGraphics* Source) {
  if (Source == nullptr || Source == this) return;
  FFill.BeginUpdate();
  FFill.Assign(Source->FFill);
  FFill.EndUpdate();
  FStroke.BeginUpdate();
  FStroke.Assign(Source->FStroke);
  FStroke.EndUpdate();
  FFont.BeginUpdate();
  FFont.AssignSource(Source->FFont);
  FFont.EndUpdate();
}

void TVgGraphics::SetFill(const TVgGraphicsFill& AFill) {
  Guarded([&] {
    // The context is set first, here and in the other setters: if it throws, the own object still
    // has its old value.
    Context().SetFill(AFill);
    // The address test skips the copy when the object's own fill is passed in, as ApplyDefaults
    // does.
    if (&AFill != &FFill) FFill.Assign(AFill);
  });
}

void TVgGraphics::SetFillKind(TVgGraphicsFillKind AKind) {
  Guarded([&] {
    Context().SetFillKind(AKind);
    FFill.SetKind(AKind);
  });
}

void TVgGraphics::SetFillColor(TColor AColor) {
  Guarded([&] {
    Context().SetFillColor(AColor);
    FFill.SetColor(AColor);
  });
}

void TVgGraphics::SetStroke(const TVgGraphicsStroke& AStroke) {
  Guarded([&] {
    Context().SetStroke(AStroke);
    if (&AStroke != &FStroke) FStroke.Assign(AStroke);
  });
}

void TVgGraphics::SetStrokeKind(TVgGraphicsStrokeKind AKind) {
  Guarded([&] {
    Context().SetStrokeKind(AKind);
    FStroke.SetKind(AKind);
  });
}

void TVgGraphics::SetStrokeColor(TColor AColor) {
  Guarded([&] {
    Context().SetStrokeColor(AColor);
    FStroke.SetColor(AColor);
  });
}

void TVgGraphics::SetStrokeWidth(float AWidth) {
  Guarded([&] {
    Context().SetStrokeWidth(AWidth);
    FStroke.SetWidth(AWidth);
  });
}

void TVgGraphics::SetFont(const TVgGraphicsFont& AFont) {
  Guarded([&] {
    Context().SetFont(AFont);
    if (&AFont != &FFont) FFont.AssignSource(AFont);
  });
}

void TVgGraphics::SetFontColor(TColor AColor) {
  Guarded([&] {
    Context().SetFontColor(AColor);
    FFont.SetColor(static_cast<TVgColor32>(AColor));
  });
}

void TVgGraphics::SetFontName(const std::string& AName) {
  Guarded([&] {
    Context().SetFontName(AName);
    FFont.SetName(AName);
  });
}

void TVgGraphics::SetFontSize(int ASize) {
  Guarded([&] {
    Context().SetFontSize(ASize);
    FFont.SetSize(ASize);
  });
}

void TVgGraphics::SetFontStyles(TFontStyles AStyles) {
  Guarded([&] {
    Context().SetFontStyles(AStyles);
    FFont.SetStyle(AStyles);
  });
}

// A canvas-only state holds just what the context stores, not the fill, stroke and font. It must
// be restored with the same flag, or RestoreState would install the fresh state's default objects.
std::unique_ptr<TVgGraphicsSaveState> TVgGraphics::SaveState(bool ACanvasOnly) {
  auto state = std::make_unique<TVgGraphicsSaveState>();
  if (!ACanvasOnly) {
    state->SetFill(FFill);
    state->SetStroke(FStroke);
    state->SetFont(FFont);
  }
  Context().SaveState(*state);
  return state;
}

// Takes ownership of the state, so a state can be restored once. A null state does nothing.
void TVgGraphics::RestoreState(std::unique_ptr<TVgGraphicsSaveState> AState, bool ACanvasOnly) {
  if (!AState) return;
  if (!ACanvasOnly) {
    // These go through the guarded setters, so the context and the own objects are brought back
    // together.
    SetFill(AState->Fill());
    SetStroke(AState->Stroke());
    SetFont(AState->Font());
  }
  Context().RestoreState(*AState);
}

// ---- shapes -------------------------------------------------------------------------------------------------------

void TVgGraphics::DrawLine(const TPointF& AFromPoint, const TPointF& AToPoint, TVgGraphicsModifyPointMode AFrom,
                           TVgGraphicsModifyPointMode ATo) {
  if (StrokePaints()) Context().DrawLine(FStroke, AFromPoint, AToPoint, AFrom, ATo);
}

void TVgGraphics::DrawLine(const TPoint& AFromPoint, const TPoint& AToPoint, TVgGraphicsModifyPointMode AFrom,
                           TVgGraphicsModifyPointMode ATo) {
  DrawLine(TPointF{static_cast<float>(AFromPoint.X), static_cast<float>(AFromPoint.Y)},
           TPointF{static_cast<float>(AToPoint.X), static_cast<float>(AToPoint.Y)}, AFrom, ATo);
}

// A texture is laid over the polygon's bounding rectangle, worked out through a temporary path;
// other fills go to the context as the polygon itself. The outline follows last, so the fill
// cannot cover it.
void TVgGraphics::DrawPolygon(const TVgGraphicsPathPolygon& APolygon) {
  if (FFill.Kind() == gfkTexture) {
    TVgGraphicsPath bounds;
    bounds.AddPolygon(APolygon);
    // A polygon without points has no bounds to draw a texture into.
    if (bounds.Count() > 0) DrawFillTexture(bounds.GetBounds());
  } else if (FillPaints()) {
    Context().FillPolygon(FFill, APolygon);
  }
  if (StrokePaints()) Context().DrawPolygon(FStroke, APolygon);
}

void TVgGraphics::DrawPolyline(const TVgGraphicsPathPolygon& APolyline) {
  if (FillPaints()) Context().FillPolyline(FFill, APolyline);
  if (StrokePaints()) Context().DrawPolyline(FStroke, APolyline);
}

void TVgGraphics::DrawPath(const TVgGraphicsPath& APath, TVgGraphicsPathDrawMode APathMode) {
  // The contexts take the path itself behind their untyped path argument and do not change it.
  void* path = const_cast<TVgGraphicsPath*>(&APath);
  if (FFill.Kind() == gfkTexture) {
    if (APath.Count() > 0) DrawFillTexture(APath.GetBounds());
  } else if (FillPaints()) {
    Context().FillPath(FFill, path, APathMode);
  }
  if (StrokePaints()) Context().DrawPath(FStroke, path, APathMode);
}

// The angles go to the context unchanged. For a texture, the arc is built as a path here only to
// learn its bounds.
void TVgGraphics::DrawArc(const TPointF& ACenter, const TPointF& ARadius, float AStartAngle, float ASweepAngle) {
  if (FillPaints()) {
    if (FFill.Kind() == gfkTexture) {
      TVgGraphicsPath arc;
      arc.AddArc(ACenter, ARadius, AStartAngle, ASweepAngle);
      if (arc.Count() > 0) DrawFillTexture(arc.GetBounds());
    } else {
      Context().FillArc(FFill, ACenter, ARadius, AStartAngle, ASweepAngle);
    }
  }
  if (StrokePaints()) Context().DrawArc(FStroke, ACenter, ARadius, AStartAngle, ASweepAngle);
}

void TVgGraphics::DrawArc(const TPoint& ACenter, const TPoint& ARadius, int AStartAngle, int ASweepAngle) {
  DrawArc(TPointF{static_cast<float>(ACenter.X), static_cast<float>(ACenter.Y)},
          TPointF{static_cast<float>(ARadius.X), static_cast<float>(ARadius.Y)}, static_cast<float>(AStartAngle),
          static_cast<float>(ASweepAngle));
}

// The other rectangle overloads end here. ASides chooses which edges are outlined; the fill covers
// the whole rectangle whatever sides are given.
void TVgGraphics::DrawRectangle(double ALeft, double ATop, double ARight, double ABottom, TVgGraphicsSides ASides,
                                TVgGraphicsModifyRectMode AMode) {
  const TRectF r = ToRectF(ALeft, ATop, ARight, ABottom);
  if (FFill.Kind() == gfkTexture)
    DrawFillTexture(r);
  else if (FillPaints())
    Context().FillRect(FFill, r, AMode);
  if (StrokePaints()) Context().DrawRect(FStroke, r, ASides, AMode);
}

void TVgGraphics::DrawRectangle(double L, double T, double R, double B, TVgGraphicsModifyRectMode AMode) {
  DrawRectangle(L, T, R, B, kAllSides, AMode);
}
void TVgGraphics::DrawRectangle(const TRectF& R, TVgGraphicsModifyRectMode AMode) {
  DrawRectangle(R.Left, R.Top, R.Right, R.Bottom, kAllSides, AMode);
}
void TVgGraphics::DrawRectangle(const TRectF& R, TVgGraphicsSides ASides, TVgGraphicsModifyRectMode AMode) {
  DrawRectangle(R.Left, R.Top, R.Right, R.Bottom, ASides, AMode);
}
void TVgGraphics::DrawRectangle(int L, int T, int R, int B, TVgGraphicsModifyRectMode AMode) {
  DrawRectangle(double(L), double(T), double(R), double(B), kAllSides, AMode);
}
// The casts select the double overload. With plain integers this call would match its own
// signature again and never end.
void TVgGraphics::DrawRectangle(int L, int T, int R, int B, TVgGraphicsSides ASides, TVgGraphicsModifyRectMode AMode) {
  DrawRectangle(double(L), double(T), double(R), double(B), ASides, AMode);
}
void TVgGraphics::DrawRectangle(const TRect& R, TVgGraphicsModifyRectMode AMode) {
  DrawRectangle(R.Left, R.Top, R.Right, R.Bottom, kAllSides, AMode);
}
void TVgGraphics::DrawRectangle(const TRect& R, TVgGraphicsSides ASides, TVgGraphicsModifyRectMode AMode) {
  DrawRectangle(R.Left, R.Top, R.Right, R.Bottom, ASides, AMode);
}

// The rounding and the corner choice shape the fill and the outline alike, so both get the same
// values. A texture takes the plain rectangle.
void TVgGraphics::DrawRoundRectangle(double ALeft, double ATop, double ARight, double ABottom, float ARounding,
                                     TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode AMode) {
  const TRectF r = ToRectF(ALeft, ATop, ARight, ABottom);
  if (FFill.Kind() == gfkTexture)
    DrawFillTexture(r);
  else if (FillPaints())
    Context().FillRoundRect(FFill, r, ARounding, ACorners, AMode);
  if (StrokePaints()) Context().DrawRoundRect(FStroke, r, ARounding, ACorners, AMode);
}

void TVgGraphics::DrawRoundRectangle(const TRectF& R, float ARounding, TVgGraphicsCorners ACorners,
                                     TVgGraphicsModifyRectMode AMode) {
  DrawRoundRectangle(R.Left, R.Top, R.Right, R.Bottom, ARounding, ACorners, AMode);
}
void TVgGraphics::DrawRoundRectangle(int L, int T, int R, int B, int ARounding, TVgGraphicsCorners ACorners,
                                     TVgGraphicsModifyRectMode AMode) {
  DrawRoundRectangle(double(L), double(T), double(R), double(B), static_cast<float>(ARounding), ACorners, AMode);
}
void TVgGraphics::DrawRoundRectangle(const TRect& R, int ARounding, TVgGraphicsCorners ACorners,
                                     TVgGraphicsModifyRectMode AMode) {
  DrawRoundRectangle(R.Left, R.Top, R.Right, R.Bottom, ARounding, ACorners, AMode);
}

void TVgGraphics::DrawEllipse(double ALeft, double ATop, double ARight, double ABottom,
                              TVgGraphicsModifyRectMode AMode) {
  // Fill and outline get the same rectangle and mode, so the two edges are worked out from the
  // same numbers. A texture covers the enclosing rectangle.
  const TRectF r = ToRectF(ALeft, ATop, ARight, ABottom);
  if (FFill.Kind() == gfkTexture)
    DrawFillTexture(r);
  else if (FillPaints())
    Context().FillEllipse(FFill, r, AMode);
  if (StrokePaints()) Context().DrawEllipse(FStroke, r, AMode);
}

void TVgGraphics::DrawEllipse(const TRectF& R, TVgGraphicsModifyRectMode AMode) {
  DrawEllipse(R.Left, R.Top, R.Right, R.Bottom, AMode);
}
void TVgGraphics::DrawEllipse(int L, int T, int R, int B, TVgGraphicsModifyRectMode AMode) {
  DrawEllipse(double(L), double(T), double(R), double(B), AMode);
}
void TVgGraphics::DrawEllipse(const TRect& R, TVgGraphicsModifyRectMode AMode) {
  DrawEllipse(R.Left, R.Top, R.Right, R.Bottom, AMode);
}

// Does not ask whether the stroke paints: the focus frame has its own colour and appears even when
// outlines are switched off.
void TVgGraphics::DrawFocusRectangle(double ALeft, double ATop, double ARight, double ABottom, TColor AColor,
                                     TVgGraphicsModifyRectMode AMode) {
  Context().DrawFocusRectangle(FStroke, ToRectF(ALeft, ATop, ARight, ABottom), AColor, AMode);
}
void TVgGraphics::DrawFocusRectangle(const TRectF& R, TColor AColor, TVgGraphicsModifyRectMode AMode) {
  DrawFocusRectangle(R.Left, R.Top, R.Right, R.Bottom, AColor, AMode);
}
void TVgGraphics::DrawFocusRectangle(int ALeft, int ATop, int ARight, int ABottom, TColor AColor,
                                     TVgGraphicsModifyRectMode AMode) {
  DrawFocusRectangle(TRect{ALeft, ATop, ARight, ABottom}, AColor, AMode);
}
void TVgGraphics::DrawFocusRectangle(const TRect& R, TColor AColor, TVgGraphicsModifyRectMode AMode) {
  DrawFocusRectangle(double(R.Left), double(R.Top), double(R.Right), double(R.Bottom), AColor, AMode);
}

void TVgGraphics::DrawFocusPath(const TVgGraphicsPath& APath, TColor AColor) {
  Context().DrawFocusPath(FStroke, const_cast<TVgGraphicsPath*>(&APath), AColor);
}

// ---- text --------------------------------------------------------------------------------------------------------

namespace {

// The lines of a markup text with "<BR/>" line breaks when drawing may go one line at a time: split at the tag
// as spelled at its first occurrence (other spellings stay inside the lines). Empty when the text does not
// take that path.
std::vector<std::string> BreakLines(const std::string& AText, bool AOptimized) {
  std::vector<std::string> lines;
  // An empty result tells the callers to treat the text as one piece, so it also stands for "no
  // split wanted".
  if (!AOptimized || !ROziVerav::IsHTML(AText)) return lines;
  // Only the search runs on an upper-case copy; the position is then used on the original text.
  // "<BR>" without the slash does not count as a break here.
  const size_t first = MarkupUpper(AText).find("<BR/>");
  if (first == std::string::npos) return lines;
  // For "a<br/>b<BR/>c" the separator is "<br/>", which gives the lines "a" and "b<BR/>c".
  const std::string sep = AText.substr(first, 5);
  size_t from = 0, p;
  while ((p = AText.find(sep, from)) != std::string::npos) {
    lines.push_back(AText.substr(from, p - from));
    from = p + sep.size();
  }
  // The rest after the last break is added even when it is empty, so a text with a break gives at
  // least two entries and is never mistaken for the unsplit case.
  lines.push_back(AText.substr(from));
  return lines;
}

// Markup by the drawing API's test: "</", "/>", or "<BR>" in any case.
bool IsMarkupText(const std::string& AText) { return ROziVerav::IsHTML(AText); }

// The renderer's arguments from the API's highlight, anchor and picture settings.
TGraphicsHTMLArgs HTMLArgsOf(const TVgGraphics& g, const std::string& AText, const TRectF& ARect, bool AWordWrapping) {
  // The flags for measuring and for the anchor test are left to the callers, who set them for each
  // pass.
  TGraphicsHTMLArgs a;
  a.Text = AText;
  a.Rect = ARect;
  a.WordWrap = AWordWrapping;
  a.HighlightFontStyles = g.HighlightFontStyle();
  a.HighlightTextColor = g.HighlightTextColor();
  a.HighlightColor = g.HighlightColor();
  a.ImageList = g.ImageList();
  a.URLUnderline = g.URLUnderline();
  a.PictureContainer = g.PictureContainer();
  a.URLColor = g.URLColor();
  return a;
}


}  // namespace

// The other DrawText overloads lead here. Text that BreakLines can split is drawn line by line;
// everything else goes to InternalDrawText in one piece. The result is the anchor found under the
// point and is empty for a plain drawing call.
std::string TVgGraphics::DrawText(const TRectF& ARect, const std::string& AText, std::string& AControlID,
                                  std::string& AControlValue, std::string& AControlType, bool AWordWrapping,
                                  TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                                  TVgGraphicsTextTrimming ATrimming, float AAngle, float AMinWidth, float AMinHeight,
                                  bool ASupportHTML, bool ATestAnchor, float AX, float AY) {
  // An anchor test is not split, because it needs one layout of the whole text and one answer for
  // the point.
  if (!ATestAnchor) {
    const std::vector<std::string> lines = BreakLines(AText, FOptimizedHTMLDrawing);
    if (!lines.empty()) {
      TRectF current = ARect;
      for (const std::string& line : lines) {
        // Each line is measured inside the rectangle that is left and drawn in its own measured
        // one, one pixel wider. Alignment therefore works within the line's rectangle.
        const TRectF r = CalculateText(line, current, AWordWrapping, ASupportHTML);
        InternalDrawText(TRectF{r.Left, r.Top, r.Right + 1, r.Bottom}, line, AControlID, AControlValue, AControlType,
                         AWordWrapping, AHorizontalAlign, AVerticalAlign, ATrimming, AAngle, AMinWidth, AMinHeight,
                         ASupportHTML, ATestAnchor, AX, AY);
        current.Top += r.Height();
        current.Bottom += r.Height();
      }
      return {};
    }
  }
  return InternalDrawText(ARect, AText, AControlID, AControlValue, AControlType, AWordWrapping, AHorizontalAlign,
                          AVerticalAlign, ATrimming, AAngle, AMinWidth, AMinHeight, ASupportHTML, ATestAnchor, AX, AY);
}

std::string TVgGraphics::DrawText(const TRectF& ARect, const std::string& AText, bool AWordWrapping,
                                  TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                                  TVgGraphicsTextTrimming ATrimming, float AAngle, float AMinWidth, float AMinHeight,
                                  bool ASupportHTML, bool ATestAnchor, float AX, float AY) {
  // This form has no use for the control's data, so the three strings are dropped.
  std::string id, value, type;
  return DrawText(ARect, AText, id, value, type, AWordWrapping, AHorizontalAlign, AVerticalAlign, ATrimming, AAngle,
                  AMinWidth, AMinHeight, ASupportHTML, ATestAnchor, AX, AY);
}

std::string TVgGraphics::DrawText(const TRect& ARect, const std::string& AText, bool AWordWrapping,
                                  TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                                  TVgGraphicsTextTrimming ATrimming, float AAngle, float AMinWidth, float AMinHeight,
                                  bool ASupportHTML, bool ATestAnchor, float AX, float AY) {
  return DrawText(RectToRectF(ARect), AText, AWordWrapping, AHorizontalAlign, AVerticalAlign, ATrimming, AAngle,
                  AMinWidth, AMinHeight, ASupportHTML, ATestAnchor, AX, AY);
}

std::string TVgGraphics::DrawText(double ALeft, double ATop, double ARight, double ABottom, const std::string& AText,
                                  bool AWordWrapping, TVgGraphicsTextAlign AHorizontalAlign,
                                  TVgGraphicsTextAlign AVerticalAlign, TVgGraphicsTextTrimming ATrimming, float AAngle,
                                  float AMinWidth, float AMinHeight, bool ASupportHTML, bool ATestAnchor, float AX,
                                  float AY) {
  return DrawText(ToRectF(ALeft, ATop, ARight, ABottom), AText, AWordWrapping, AHorizontalAlign, AVerticalAlign,
                  ATrimming, AAngle, AMinWidth, AMinHeight, ASupportHTML, ATestAnchor, AX, AY);
}

std::string TVgGraphics::DrawText(int ALeft, int ATop, int ARight, int ABottom, const std::string& AText,
                                  bool AWordWrapping, TVgGraphicsTextAlign AHorizontalAlign,
                                  TVgGraphicsTextAlign AVerticalAlign, TVgGraphicsTextTrimming ATrimming, float AAngle,
                                  float AMinWidth, float AMinHeight, bool ASupportHTML, bool ATestAnchor, float AX,
                                  float AY) {
  return DrawText(TRect{ALeft, ATop, ARight, ABottom}, AText, AWordWrapping, AHorizontalAlign, AVerticalAlign,
                  ATrimming, AAngle, AMinWidth, AMinHeight, ASupportHTML, ATestAnchor, AX, AY);
}

std::string TVgGraphics::DrawText(const TRect& ARect, const std::string& AText, std::string& AControlID,
                                  std::string& AControlValue, std::string& AControlType, bool AWordWrapping,
                                  TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                                  TVgGraphicsTextTrimming ATrimming, float AAngle, float AMinWidth, float AMinHeight,
                                  bool ASupportHTML, bool ATestAnchor, float AX, float AY) {
  return DrawText(RectToRectF(ARect), AText, AControlID, AControlValue, AControlType, AWordWrapping, AHorizontalAlign,
                  AVerticalAlign, ATrimming, AAngle, AMinWidth, AMinHeight, ASupportHTML, ATestAnchor, AX, AY);
}

std::string TVgGraphics::DrawText(double ALeft, double ATop, double ARight, double ABottom, const std::string& AText,
                                  std::string& AControlID, std::string& AControlValue, std::string& AControlType,
                                  bool AWordWrapping, TVgGraphicsTextAlign AHorizontalAlign,
                                  TVgGraphicsTextAlign AVerticalAlign, TVgGraphicsTextTrimming ATrimming, float AAngle,
                                  float AMinWidth, float AMinHeight, bool ASupportHTML, bool ATestAnchor, float AX,
                                  float AY) {
  return DrawText(ToRectF(ALeft, ATop, ARight, ABottom), AText, AControlID, AControlValue, AControlType, AWordWrapping,
                  AHorizontalAlign, AVerticalAlign, ATrimming, AAngle, AMinWidth, AMinHeight, ASupportHTML, ATestAnchor,
                  AX, AY);
}

std::string TVgGraphics::DrawText(int ALeft, int ATop, int ARight, int ABottom, const std::string& AText,
                                  std::string& AControlID, std::string& AControlValue, std::string& AControlType,
                                  bool AWordWrapping, TVgGraphicsTextAlign AHorizontalAlign,
                                  TVgGraphicsTextAlign AVerticalAlign, TVgGraphicsTextTrimming ATrimming, float AAngle,
                                  float AMinWidth, float AMinHeight, bool ASupportHTML, bool ATestAnchor, float AX,
                                  float AY) {
  return DrawText(TRect{ALeft, ATop, ARight, ABottom}, AText, AControlID, AControlValue, AControlType, AWordWrapping,
                  AHorizontalAlign, AVerticalAlign, ATrimming, AAngle, AMinWidth, AMinHeight, ASupportHTML, ATestAnchor,
                  AX, AY);
}

// Text at a point is drawn in a box of 10000 by 10000 with leading alignment, which makes the
// point its top left corner. CalculateText without a rectangle measures in a box of the same size.
std::string TVgGraphics::DrawText(const TPointF& APoint, const std::string& AText, float AAngle, bool ASupportHTML,
                                  bool ATestAnchor, float AX, float AY) {
  return DrawText(TRectF{APoint.X, APoint.Y, APoint.X + 10000, APoint.Y + 10000}, AText, false, gtaLeading,
                  gtaLeading, gttNone, AAngle, -1, -1, ASupportHTML, ATestAnchor, AX, AY);
}

// Draws one piece of text, as markup or plain, and undoes its changes to the context on leaving.
// ARect is a copy, so growing it to the minimum size does not reach the caller.
std::string TVgGraphics::InternalDrawText(TRectF ARect, const std::string& AText, std::string& AControlID,
                                          std::string& AControlValue, std::string& AControlType, bool AWordWrapping,
                                          TVgGraphicsTextAlign AHorizontalAlign,
                                          TVgGraphicsTextAlign AVerticalAlign, TVgGraphicsTextTrimming ATrimming,
                                          float AAngle, float AMinWidth, float AMinHeight, bool ASupportHTML,
                                          bool ATestAnchor, float AX, float AY) {
  TVgGraphicsContext& ctx = Context();
  // The context paints text in its fill colour, so the font colour takes that place for the
  // duration of the call. The API's own fill object is left out of it and keeps its value.
  const TColor previous = ctx.GetFillColor();
  ctx.SetFillColor(static_cast<TColor>(FFont.Color()));
  struct Restore {
    TVgGraphicsContext& ctx;
    TColor fill;
    float angle;
    // Runs on each way out, exceptions included: the rotation is undone first, then the fill
    // colour comes back.
    ~Restore() {
      ctx.ResetTextAngle(angle);
      ctx.SetFillColor(fill);
    }
  };
  // A minimum of -1 means none. The rectangle only grows, downwards and to the right: a height of
  // 10 with a minimum of 20 moves Bottom to Top + 20.
  if (AMinHeight > -1 && AMinHeight > ARect.Height()) ARect.Bottom = ARect.Top + AMinHeight;
  if (AMinWidth > -1 && AMinWidth > ARect.Width()) ARect.Right = ARect.Left + AMinWidth;
  // The context returns the rectangle to use once the text angle is set, so everything below works
  // with r and not with ARect.
  const TRectF r = ctx.SetTextAngle(ARect, AAngle);
  // Created only after the angle is set, because its destructor resets that angle.
  Restore restore{ctx, previous, AAngle};
  std::string result;
  if (ASupportHTML && IsMarkupText(AText)) {
    // Only markup can hold controls, so the outputs are cleared here; for plain text the caller's
    // strings stay as they were.
    AControlID.clear();
    AControlValue.clear();
    AControlType.clear();
    TGraphicsHTMLArgs args = HTMLArgsOf(*this, AText, r, AWordWrapping);
    // The first pass only measures. Its size and line count decide where the second pass draws.
    args.CheckHeight = true;
    TGraphicsHTMLResults measured;
    GraphicsDrawHTML(*this, args, measured);
    const float w = measured.XSize + 1, h = measured.YSize + 1;
    TRectF layout = r;
    // A block that is not wrapped, or has fewer than two lines, is moved as a whole by the
    // alignments. A wrapped text of several lines keeps the full rectangle, since its line breaks
    // depend on that width.
    if (!AWordWrapping || measured.LineCount < 2) {
      auto place = [](float lo, float hi, float size, TVgGraphicsTextAlign align) {
        // With a range of 0 to 100 and a size of 41, centring gives 29.5, trailing 59 and leading
        // 0. A size larger than the range gives a start before it when centred or trailing.
        return align == gtaCenter ? lo + (hi - lo - size) / 2 : align == gtaTrailing ? hi - size : lo;
      };
      const float x = place(r.Left, r.Right, w, AHorizontalAlign), y = place(r.Top, r.Bottom, h, AVerticalAlign);
      layout = TRectF{x, y, x + w, y + h};
    }
    args.Rect = layout;
    args.CheckHeight = false;
    // With the anchor test on, the second pass looks for the link at the given point, rounded to
    // whole coordinates.
    args.CheckAnchor = ATestAnchor;
    args.XPos = static_cast<int>(std::nearbyint(AX));
    args.YPos = static_cast<int>(std::nearbyint(AY));
    TGraphicsHTMLResults drawn;
    drawn.ControlID = AControlID;
    // Saves the context alone, because only the clip is about to change. Fill, stroke and font are
    // not part of this state.
    auto state = SaveState(true);
    // Clips to the available rectangle rather than to the layout, which may be larger and start
    // outside it.
    ClipRect(r);
    const bool hit = GraphicsDrawHTML(*this, args, drawn);
    RestoreState(std::move(state), true);
    AControlID = drawn.ControlID;
    AControlValue = drawn.ControlValue;
    AControlType = drawn.ControlType;
    // The anchor's value is passed on only when the renderer reports a hit, so an empty result
    // means there is no link at the point.
    if (hit) result = drawn.AnchorVal;
  } else if (!ATestAnchor) {
    // Plain text has no anchors, so an anchor test on it neither draws nor finds anything.
    ctx.DrawText(AText, r, AWordWrapping, AHorizontalAlign, AVerticalAlign, ATrimming, AAngle);
  }
  return result;
}

// Split text is measured line by line, as DrawText draws it. The heights are added while the width
// stays that of ARect: three lines of 16 give a Bottom of Top + 48.
TRectF TVgGraphics::CalculateText(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                                  bool ASupportHTML) {
  const std::vector<std::string> lines = BreakLines(AText, FOptimizedHTMLDrawing);
  if (lines.empty()) return InternalCalculateText(AText, ARect, AWordWrapping, ASupportHTML);
  float sum = 0;
  for (const std::string& line : lines) sum += InternalCalculateText(line, ARect, AWordWrapping, ASupportHTML).Height();
  TRectF r = ARect;
  r.Bottom = r.Top + sum;
  return r;
}

TRectF TVgGraphics::InternalCalculateText(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                                          bool ASupportHTML) {
  TRectF r = ARect;
  // A width that rounds to zero leaves no room for text, so the height is zero too. The test comes
  // before the one for empty text and keeps the width as it was.
  if (std::nearbyint(ARect.Width()) <= 0) {
    r.Bottom = r.Top;
    return r;
  }
  // Without text, the result shrinks to the top left corner.
  if (AText.empty()) {
    r.Right = r.Left;
    r.Bottom = r.Top;
    return r;
  }
  if (ASupportHTML && IsMarkupText(AText)) {
    TGraphicsHTMLArgs args = HTMLArgsOf(*this, AText, ARect, AWordWrapping);
    // Runs the same measuring pass InternalDrawText starts with, so a measured text and a drawn
    // one agree.
    args.CheckHeight = true;
    TGraphicsHTMLResults measured;
    GraphicsDrawHTML(*this, args, measured);
    return TRectF{ARect.Left, ARect.Top, ARect.Left + measured.XSize, ARect.Top + measured.YSize + 1};
  }
  r = Context().CalculateText(AText, ARect, AWordWrapping);
  // One extra pixel of height, as in the markup branch above, so both kinds of text follow the
  // same rule.
  r.Bottom += 1;
  return r;
}

TRectF TVgGraphics::CalculateText(const std::string& AText) { return CalculateText(AText, TRectF{0, 0, 10000, 10000}); }
TRect TVgGraphics::CalculateText(const std::string& AText, const TRect& ARect, bool AWordWrapping,
                                 bool ASupportHTML) {
  // Measures in floating point and converts only the finished result, so rounding does not add up
  // over the lines.
  return RectFToRect(CalculateText(AText, RectToRectF(ARect), AWordWrapping, ASupportHTML));
}
TSizeF TVgGraphics::CalculateTextSize(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                                      bool ASupportHTML) {
  const TRectF r = CalculateText(AText, ARect, AWordWrapping, ASupportHTML);
  return TSizeF{r.Width(), r.Height()};
}
TSizeF TVgGraphics::CalculateTextSize(const std::string& AText) {
  const TRectF r = CalculateText(AText);
  return TSizeF{r.Width(), r.Height()};
}
float TVgGraphics::CalculateTextWidth(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                                      bool ASupportHTML) {
  return CalculateText(AText, ARect, AWordWrapping, ASupportHTML).Width();
}
float TVgGraphics::CalculateTextWidth(const std::string& AText) { return CalculateText(AText).Width(); }
float TVgGraphics::CalculateTextHeight(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                                       bool ASupportHTML) {
  return CalculateText(AText, ARect, AWordWrapping, ASupportHTML).Height();
}
float TVgGraphics::CalculateTextHeight(const std::string& AText) { return CalculateText(AText).Height(); }
TSize TVgGraphics::CalculateTextSize(const std::string& AText, const TRect& ARect, bool AWordWrapping,
                                     bool ASupportHTML) {
  return SizeFToSize(CalculateTextSize(AText, RectToRectF(ARect), AWordWrapping, ASupportHTML));
}
int TVgGraphics::CalculateTextWidth(const std::string& AText, const TRect& ARect, bool AWordWrapping,
                                    bool ASupportHTML) {
  // nearbyint rounds halves to the even number in the default mode: 12.5 becomes 12 and 13.5
  // becomes 14. The whole number can be smaller than the real width, so use the float overload
  // where a text must fit.
  return static_cast<int>(std::nearbyint(CalculateTextWidth(AText, RectToRectF(ARect), AWordWrapping, ASupportHTML)));
}
int TVgGraphics::CalculateTextHeight(const std::string& AText, const TRect& ARect, bool AWordWrapping,
                                     bool ASupportHTML) {
  return static_cast<int>(std::nearbyint(CalculateTextHeight(AText, RectToRectF(ARect), AWordWrapping, ASupportHTML)));
}
TRect TVgGraphics::CalculateTextInt(const std::string& AText) { return RectFToRect(CalculateText(AText)); }
TSize TVgGraphics::CalculateTextSizeInt(const std::string& AText) { return SizeFToSize(CalculateTextSize(AText)); }
int TVgGraphics::CalculateTextWidthInt(const std::string& AText) {
  return static_cast<int>(std::nearbyint(CalculateTextWidth(AText)));
}
int TVgGraphics::CalculateTextHeightInt(const std::string& AText) {
  return static_cast<int>(std::nearbyint(CalculateTextHeight(AText)));
}

std::string TVgGraphics::ApplyHilight(const std::string& AText, const std::string& AHilight, const std::string& ATag,
                                      bool ADoCase) {
  return HilightHTML(AText, AHilight, ATag, ADoCase);
}

// ---- pictures -----------------------------------------------------------------------------------------------------

bool TVgGraphics::HasSVGElements(const TPicture* APicture) {
  if (APicture == nullptr) return false;
  const auto* svg = dynamic_cast<const TVgSVGBitmap*>(APicture->Graphic());
  return svg != nullptr && svg->SVG() != nullptr && svg->SVG()->HasElements();
}

// Returns false when there is nothing to draw as vectors, which tells the callers to go on with
// the bitmap.
bool TVgGraphics::DrawSVG(const TPicture* APicture, const TRectF& R) {
  if (!HasSVGElements(APicture)) return false;
  // Into this object: the picture follows its transform and clip, its origin taken as it is.
  static_cast<const TVgSVGBitmap*>(APicture->Graphic())->SVG()->Draw(*this, R, true, true);
  return true;
}

TRectF TVgGraphics::GetBitmapDrawRectangle(const TRectF& ARect, const TPicture* ABitmap, TVgBitmapFlags F) {
  // The namespace is spelled out because the member functions of the same name hide the free
  // function inside the class.
  return tidewell::GetBitmapDrawRectangle(ARect, ABitmap, F.AspectRatio, F.Stretch, F.Center, F.Cropping);
}

TRect TVgGraphics::GetBitmapDrawRectangle(const TRect& ARect, const TPicture* ABitmap, TVgBitmapFlags F) {
  return tidewell::GetBitmapDrawRectangle(ARect, ABitmap, F.AspectRatio, F.Stretch, F.Center, F.Cropping);
}

TRectF TVgGraphics::GetBitmapDrawRectangle(double ALeft, double ATop, double ARight, double ABottom,
                                           const TPicture* ABitmap, TVgBitmapFlags AFlags) {
  return GetBitmapDrawRectangle(ToRectF(ALeft, ATop, ARight, ABottom), ABitmap, AFlags);
}

TRect TVgGraphics::GetBitmapDrawRectangle(int ALeft, int ATop, int ARight, int ABottom, const TPicture* ABitmap,
                                          TVgBitmapFlags AFlags) {
  return GetBitmapDrawRectangle(TRect{ALeft, ATop, ARight, ABottom}, ABitmap, AFlags);
}

// Works out where the picture goes, then tries it as vectors and then as a bitmap. Both kinds use
// the same placed rectangle.
void TVgGraphics::DrawBitmap(const TRectF& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags) {
  if (ABitmap == nullptr) return;
  const TRectF r = GetBitmapDrawRectangle(ARect, ABitmap, AFlags);
  // Comes before the empty test, so drawing an SVG does not depend on what its graphic reports as
  // empty.
  if (DrawSVG(ABitmap, r)) return;
  if (PictureEmpty(ABitmap)) return;
  const TGraphic& g = *ABitmap->Graphic();
  Context().DrawBitmap(g, {0, 0, static_cast<float>(g.Width()), static_cast<float>(g.Height())}, r, 1.0f);
}

void TVgGraphics::DrawBitmap(double L, double T, double R, double B, const TPicture* ABitmap, TVgBitmapFlags AFlags) {
  DrawBitmap(ToRectF(L, T, R, B), ABitmap, AFlags);
}
void TVgGraphics::DrawBitmap(const TRect& R, const TPicture* ABitmap, TVgBitmapFlags AFlags) {
  DrawBitmap(RectToRectF(R), ABitmap, AFlags);
}

void TVgGraphics::DrawBitmap(int ALeft, int ATop, int ARight, int ABottom, const TPicture* ABitmap,
                             TVgBitmapFlags AFlags) {
  DrawBitmap(TRect{ALeft, ATop, ARight, ABottom}, ABitmap, AFlags);
}

void TVgGraphics::DrawBitmap(float ALeft, float ATop, const TPicture* ABitmap) {
  if (ABitmap == nullptr) return;
  // Gives the picture a rectangle of its own size, with the point as its top left corner.
  const TRectF r{ALeft, ATop, ALeft + static_cast<float>(ABitmap->Width()),
                 ATop + static_cast<float>(ABitmap->Height())};
  DrawBitmap(r, ABitmap, TVgBitmapFlags{.AspectRatio = true, .Center = true});
}

void TVgGraphics::DrawBitmap(int ALeft, int ATop, const TPicture* ABitmap) {
  DrawBitmap(static_cast<float>(ALeft), static_cast<float>(ATop), ABitmap);
}

// Cuts a piece out of a picture by drawing the picture, shifted, into a bitmap of the piece's
// size. The new picture belongs to the caller; it is null when a side rounds to zero or less.
std::unique_ptr<TVgBitmap> TVgGraphics::CreateBitmapPart(const TRectF& S, const TPicture& ABitmap) {
  const int w = static_cast<int>(std::nearbyint(S.Width())), h = static_cast<int>(std::nearbyint(S.Height()));
  if (w <= 0 || h <= 0) return nullptr;
  auto part = CreateBitmapCanvas(w, h, FNative);
  part->BeginScene();
  // For a source of (10, 20, 42, 52) the bitmap is 32 by 32 and the picture is drawn at (-10,
  // -20), which brings the source corner to (0, 0). What lies outside the bitmap is lost, and
  // places the picture does not reach stay transparent.
  part->DrawBitmap(-S.Left, -S.Top, &ABitmap);
  part->EndScene();
  return part->BitmapPicture();
}

// Empty rectangles are refused before anything is created. A vector picture is drawn whole into
// the destination without a detour over pixels; a bitmap is cut first and the piece then placed by
// the flags.
void TVgGraphics::DrawBitmapPart(const TRectF& ASource, const TRectF& ADestination, const TPicture* ABitmap,
                                 TVgBitmapFlags AFlags) {
  if (ABitmap == nullptr || EmptyRect(ADestination) || EmptyRect(ASource)) return;
  if (DrawSVG(ABitmap, ADestination)) return;
  if (PictureEmpty(ABitmap)) return;
  const auto part = CreateBitmapPart(ASource, *ABitmap);
  if (part) DrawBitmap(ADestination, part.get(), AFlags);
}

void TVgGraphics::DrawBitmapPart(const TRect& ASource, const TRect& ADestination, const TPicture* ABitmap,
                                 TVgBitmapFlags AFlags) {
  DrawBitmapPart(RectToRectF(ASource), RectToRectF(ADestination), ABitmap, AFlags);
}
void TVgGraphics::DrawBitmapPart(double ASourceLeft, double ASourceTop, double ASourceRight, double ASourceBottom,
                                 double ALeft, double ATop, double ARight, double ABottom, const TPicture* ABitmap,
                                 TVgBitmapFlags AFlags) {
  DrawBitmapPart(ToRectF(ASourceLeft, ASourceTop, ASourceRight, ASourceBottom), ToRectF(ALeft, ATop, ARight, ABottom),
                 ABitmap, AFlags);
}
void TVgGraphics::DrawBitmapPart(int ASourceLeft, int ASourceTop, int ASourceRight, int ASourceBottom, int ALeft,
                                 int ATop, int ARight, int ABottom, const TPicture* ABitmap, TVgBitmapFlags AFlags) {
  DrawBitmapPart(TRect{ASourceLeft, ASourceTop, ASourceRight, ASourceBottom}, TRect{ALeft, ATop, ARight, ABottom},
                 ABitmap, AFlags);
}

// Hands out the piece instead of drawing it. Null covers all cases without a piece, vector
// pictures included, which are not turned into pixels here.
std::unique_ptr<TVgBitmap> TVgGraphics::DrawBitmapPartSync(const TRectF& ASource, const TRectF& ADestination,
                                                           const TPicture* ABitmap, TVgBitmapFlags) {
  if (PictureEmpty(ABitmap) || EmptyRect(ADestination) || EmptyRect(ASource) || HasSVGElements(ABitmap)) return nullptr;
  return CreateBitmapPart(ASource, *ABitmap);
}

// Tries the name with the scale first and then the plain name: "logo" at 1.5 looks for "logo_1.5",
// at 2 for "logo_2", and falls back to "logo".
TPicture* TVgGraphics::GetBitmapFromPictureContainer(picture_container::TPictureContainer* APictureContainer,
                                                     const std::string& AName, bool AApplyScale, float AScale) {
  if (APictureContainer == nullptr || AName.empty()) return nullptr;
  if (AApplyScale) {
    // A scale of zero or less means not given; the DPI scale takes its place.
    const float scale = AScale > 0 ? AScale : GetDPIScale(nullptr, 96);
    if (TPicture* p = APictureContainer->FindBitmap(AName + "_" + ScaleText(scale))) return p;
  }
  return APictureContainer->FindBitmap(AName);
}

void TVgGraphics::DrawBitmapWithName(const TRectF& ARect, const std::string& ABitmapName, bool AApplyScale,
                                     float AScale, TVgBitmapFlags AFlags) {
  // A name the container does not know draws nothing.
  if (TPicture* p = GetBitmapFromPictureContainer(FPictureContainer, ABitmapName, AApplyScale, AScale))
    DrawBitmap(ARect, p, AFlags);
}

void TVgGraphics::DrawBitmapWithName(const TRect& ARect, const std::string& ABitmapName, bool AApplyScale, float AScale,
                                     TVgBitmapFlags AFlags) {
  DrawBitmapWithName(RectToRectF(ARect), ABitmapName, AApplyScale, AScale, AFlags);
}
void TVgGraphics::DrawBitmapWithName(double ALeft, double ATop, double ARight, double ABottom,
                                     const std::string& ABitmapName, bool AApplyScale, float AScale,
                                     TVgBitmapFlags AFlags) {
  DrawBitmapWithName(ToRectF(ALeft, ATop, ARight, ABottom), ABitmapName, AApplyScale, AScale, AFlags);
}
void TVgGraphics::DrawBitmapWithName(int ALeft, int ATop, int ARight, int ABottom, const std::string& ABitmapName,
                                     bool AApplyScale, float AScale, TVgBitmapFlags AFlags) {
  DrawBitmapWithName(TRect{ALeft, ATop, ARight, ABottom}, ABitmapName, AApplyScale, AScale, AFlags);
}

// Looks for the picture in three steps: the bitmap stored in the item for the scale, the
// container's picture under the item's name with the scale, and last the plain name.
void TVgGraphics::DrawScaledBitmap(const TRectF& ARect, const TVgScaledBitmaps* ABitmaps, float AScale,
                                   TVgBitmapFlags AFlags) {
  if (ABitmaps == nullptr) return;
  const float scale = AScale > 0 ? AScale : GetDPIScale(nullptr, 96);
  const TVgScaledBitmap* item = ABitmaps->GetItemByScale(scale);
  if (item == nullptr) return;
  if (!PictureEmpty(item->Bitmap())) {
    DrawBitmap(ARect, item->Bitmap(), AFlags);
    return;
  }
  // AScale is passed on as it came, because the lookup replaces a value of zero or less in the
  // same way as above.
  const TPicture* named = GetBitmapFromPictureContainer(FPictureContainer, item->BitmapName(), true, AScale);
  if (!PictureEmpty(named))
    DrawBitmap(ARect, named, AFlags);
  else
    DrawBitmapWithName(ARect, item->BitmapName(), false, item->Scale(), AFlags);
}

void TVgGraphics::DrawScaledBitmap(const TRect& ARect, const TVgScaledBitmaps* ABitmaps, float AScale,
                                   TVgBitmapFlags AFlags) {
  DrawScaledBitmap(RectToRectF(ARect), ABitmaps, AScale, AFlags);
}
void TVgGraphics::DrawScaledBitmap(double ALeft, double ATop, double ARight, double ABottom,
                                   const TVgScaledBitmaps* ABitmaps, float AScale, TVgBitmapFlags AFlags) {
  DrawScaledBitmap(ToRectF(ALeft, ATop, ARight, ABottom), ABitmaps, AScale, AFlags);
}
void TVgGraphics::DrawScaledBitmap(int ALeft, int ATop, int ARight, int ABottom, const TVgScaledBitmaps* ABitmaps,
                                   float AScale, TVgBitmapFlags AFlags) {
  DrawScaledBitmap(TRect{ALeft, ATop, ARight, ABottom}, ABitmaps, AScale, AFlags);
}

// Finds a picture for a scale without drawing it. The scale is used as given for choosing the
// item, and the container comes from the argument rather than from a drawing object. An empty
// picture is reported as null, so a caller needs only one test.
const TPicture* TVgGraphics::GetScaledBitmap(const TVgScaledBitmaps* ABitmaps, float AScale,
                                             picture_container::TPictureContainer* APictureContainer) {
  if (ABitmaps == nullptr) return nullptr;
  const TVgScaledBitmap* item = ABitmaps->GetItemByScale(AScale);
  if (item == nullptr) return nullptr;
  if (!PictureEmpty(item->Bitmap())) return item->Bitmap();
  const TPicture* p = GetBitmapFromPictureContainer(APictureContainer, item->BitmapName(), true, AScale);
  return PictureEmpty(p) ? nullptr : p;
}

void TVgGraphics::DrawTexture(const TRectF& R, const TPicture* ATexture, TVgGraphicsTextureMode AMode) {
  if (PictureEmpty(ATexture)) return;
  const float W = static_cast<float>(ATexture->Width()), H = static_cast<float>(ATexture->Height());
  const TRectF whole{0, 0, W, H};
  switch (AMode) {
    case gtmOriginal: {
      // Keeps the original size and cuts off what does not fit: a texture 100 wide in a rectangle
      // 60 wide shows its left 60 pixels, and a smaller one is not enlarged.
      const float iw = std::min(R.Right, R.Left + W) - R.Left, ih = std::min(R.Bottom, R.Top + H) - R.Top;
      if (iw <= 0 || ih <= 0) return;
      DrawBitmapPart(TRectF{0, 0, iw, ih}, TRectF{R.Left, R.Top, R.Left + iw, R.Top + ih}, ATexture);
      break;
    }
    case gtmFit: {
      // These sizes are divisors below.
      if (W <= 0 || H <= 0 || R.Width() <= 0 || R.Height() <= 0) return;
      // The side that needs the stronger reduction sets the factor for both. For 200 by 100 in a
      // square of 100 the ratios are 2 and 1, so k is 0.5 and the result is 100 by 50, placed 25
      // below the top.
      const float k = 1 / std::max(W / R.Width(), H / R.Height());
      const float w = W * k, h = H * k;
      // Whole coordinates keep the edges on pixel boundaries.
      const float l = std::trunc(R.Left + (R.Width() - w) / 2), t = std::trunc(R.Top + (R.Height() - h) / 2);
      DrawBitmapPart(whole, TRectF{l, t, l + std::nearbyint(w), t + std::nearbyint(h)}, ATexture,
                     TVgBitmapFlags{.Stretch = true});
      break;
    }
    case gtmStretch:
      DrawBitmapPart(whole, R, ATexture, TVgBitmapFlags{.Stretch = true});
      break;
    case gtmCenter: {
      // The size is kept, so a texture larger than R reaches past it on both sides: 100 wide in a
      // rectangle from 0 to 60 starts at -20.
      const float l = std::trunc(R.Left + std::nearbyint((R.Width() - W) / 2));
      const float t = std::trunc(R.Top + std::nearbyint((R.Height() - H) / 2));
      DrawBitmapPart(whole, TRectF{l, t, l + W, t + H}, ATexture, TVgBitmapFlags{.AspectRatio = true, .Center = true});
      break;
    }
    case gtmTile: {
      if (W <= 0 || H <= 0) return;
      // One more than the whole tiles that fit, and the loops below also include the upper bound.
      // For a width of 100 and tiles of 30 that gives starts at 0, 30, 60, 90 and 120.
      const int columns = static_cast<int>(std::trunc(R.Width() / W)) + 1;
      const int rows = static_cast<int>(std::trunc(R.Height() / H)) + 1;
      for (int c = 0; c <= columns; ++c)
        for (int r = 0; r <= rows; ++r) {
          const TRectF cell{R.Left + W * c, R.Top + H * r, R.Left + W * c + W, R.Top + H * r + H};
          // Drops the surplus cells, such as the one at 120 in a width of 100. A cell that only
          // partly overlaps R is drawn whole.
          if (RectsIntersect(cell, R)) DrawBitmap(cell, ATexture);
        }
      break;
    }
  }
}

// ---- class operations ---------------------------------------------------------------------------------------------

bool TVgGraphics::PointInPath(const TPoint& APoint, const TVgGraphicsPath& APath) {
  // Whole coordinates are widened to float, so the same test serves mouse positions and drawing
  // coordinates.
  return APath.IsPointVisible({static_cast<float>(APoint.X), static_cast<float>(APoint.Y)});
}

bool TVgGraphics::PointInPolygon(const TPoint& APoint, const TVgGraphicsPathPolygon& APolygon) {
  return PointInPolygonF({static_cast<float>(APoint.X), static_cast<float>(APoint.Y)}, APolygon);
}

bool TVgGraphics::PointInRect(const TPoint& APoint, const TRect& ARect) {
  // Needs the namespace because the member of the same name would otherwise be found first.
  return tidewell::PointInRect({static_cast<float>(APoint.X), static_cast<float>(APoint.Y)}, RectToRectF(ARect));
}

// Makes the two classes known by name together with the name of their parent. The native context
// is not among them; objects get it through the factory.
void RegisterDrawingApiClasses() {
  RegisterVgClass<TVgGraphicsContextGeneral>("TVgGraphicsContextGeneral", "TVgGraphicsContext");
  RegisterVgClass<TVgGraphics>("TVgGraphics", "TObject");
}

}  // namespace tidewell
