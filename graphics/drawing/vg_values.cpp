/*
 * Holds the fill, stroke and font settings of the drawing layer, paints banded gradients and
 * registers the value classes for persistence. A setter that finds a new value stores it and calls
 * Changed, which fires OnChanged unless an update is open. Gradient stops report through their
 * collection to the owning fill, and the texture and the font properties report through their own
 * change events. BeginUpdate and EndUpdate must be paired, because reports stay off while the
 * counter is above zero. DrawGradient stands apart from these objects and works only on the canvas
 * and the values passed to it.
 */
#include "graphics/drawing/vg_values.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "graphics/drawing/vg_colors.h"
#include "graphics/drawing/vg_context.h"
#include "graphics/json/vg_errors.h"

namespace tidewell {

namespace {

// The framework's none and default colours are never stored.
TColor MappedColor(TColor AValue) {
  if (AValue == clNone) return clNullColor;
  if (AValue == clDefault) return static_cast<TColor>(0xFF00000Fu);
  return AValue;
}

}  // namespace

// ---- Gradient stops

void TVgGraphicsFillGradientItem::SetColor(TColor AValue) {
  if (AValue == FColor) return;
  FColor = AValue;
  ItemChanged();
}

// The position is stored as given: it is not clamped, and the stops are not reordered.
void TVgGraphicsFillGradientItem::SetPosition(float AValue) {
  if (AValue == FPosition) return;
  FPosition = AValue;
  ItemChanged();
}

void TVgGraphicsFillGradientItem::SetOpacity(float AValue) {
  if (AValue == FOpacity) return;
  FOpacity = AValue;
  ItemChanged();
}

// Copies through the setters, so each value that differs sends its own report to the fill, up to
// three for one call.
void TVgGraphicsFillGradientItem::Assign(const TPersistent& Source) {
  if (const auto* s = dynamic_cast<const TVgGraphicsFillGradientItem*>(&Source)) {
    SetColor(s->FColor);
    SetOpacity(s->FOpacity);
    SetPosition(s->FPosition);
    return;
  }
  TPersistent::Assign(Source);
}

// Tells the item's own base first, then the collection, which passes the change on to the fill. A
// stop outside such a collection stops after the first step.
void TVgGraphicsFillGradientItem::ItemChanged() {
  Changed();
  if (auto* stops = dynamic_cast<TVgGraphicsFillGradientItems*>(Collection())) stops->ItemChanged();
}

// Insert casts the new element to TVgGraphicsFillGradientItem without a check, so the items of
// this collection have to be of that type.
std::unique_ptr<TCollectionItem> TVgGraphicsFillGradientItems::NewItem() const {
  return std::make_unique<TVgGraphicsFillGradientItem>();
}

// An index out of range is moved to the nearest end: with 3 stops, -1 inserts at 0 and 9 appends
// at 3.
TVgGraphicsFillGradientItem* TVgGraphicsFillGradientItems::Insert(int Index) {
  return static_cast<TVgGraphicsFillGradientItem*>(TCollection::Insert(std::clamp(Index, 0, Count())));
}

// An index out of range is ignored rather than reported as an error.
void TVgGraphicsFillGradientItems::Delete(int Index) {
  if (Index >= 0 && Index < Count()) TCollection::Delete(Index);
}

void TVgGraphicsFillGradientItems::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TVgGraphicsFillGradientItems*>(&Source);
  if (!s) {
    TCollection::Assign(Source);
    return;
  }
  // Must come before Clear, which would otherwise empty the source as well.
  if (s == this) return;
  // Copied without telling the fill: whole-collection changes are not stop changes.
  Clear();
  for (int i = 0; i < s->Count(); ++i) {
    const TVgGraphicsFillGradientItem* from = s->Items(i);
    TVgGraphicsFillGradientItem* item = Add();
    // The fields are written directly because the setters would call ItemChanged and reach the
    // fill for each value.
    item->FColor = from->FColor;
    item->FPosition = from->FPosition;
    item->FOpacity = from->FOpacity;
  }
}

// The owner is optional; without one the report ends here.
void TVgGraphicsFillGradientItems::ItemChanged() {
  if (FOwner) FOwner->Changed();
}

// ---- Fill

TVgGraphicsFill::TVgGraphicsFill(TVgGraphicsFillKind AKind, TColor AColor, TColor AColorTo, TColor AColorMirror,
                                 TColor AColorMirrorTo)
    : FKind(AKind),
      FDefaultKind(AKind),
      FColor(AColor),
      FDefaultColor(AColor),
      FColorTo(AColorTo),
      FColorMirror(AColorMirror),
      FColorMirrorTo(AColorMirrorTo),
      FDefaultColorTo(AColorTo),
      FDefaultColorMirror(AColorMirror),
      FDefaultColorMirrorTo(AColorMirrorTo),
      FTexture(std::make_unique<TVgBitmap>()) {
  // Any change of the texture is a change of the fill.
  FTexture->OnChange = [this](TObject*) { Changed(); };
}

// The handler captures this fill, so it is detached before the members are destroyed and cannot
// call into a fill that is going away.
TVgGraphicsFill::~TVgGraphicsFill() {
  FTexture->OnChange = nullptr;
}

// The single gate for reports: nothing is sent while an update is open or when no handler is set.
void TVgGraphicsFill::Changed() {
  if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

// The counter stops at zero. Inner calls of a nested update stay silent because the count is still
// positive; the outermost one reports once, whether or not a value changed.
void TVgGraphicsFill::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

// The stop is added first and filled in through its setters, so the fill hears of each value that
// differs from the stop's defaults. Wrap several calls in an update to get one report. The
// collection keeps the stop; the caller only borrows the pointer.
TVgGraphicsFillGradientItem* TVgGraphicsFill::AddGradientItem(TColor AColor, float APosition, float AOpacity) {
  TVgGraphicsFillGradientItem* item = FGradientItems.Add();
  item->SetColor(AColor);
  item->SetPosition(APosition);
  item->SetOpacity(AOpacity);
  return item;
}

// Shared by the colour setters of the fill. The test compares the value as given, and the mapping
// of the none and default colours happens only when storing.
void TVgGraphicsFill::SetColorField(TColor& AField, TColor AValue) {
  if (AValue == AField) return;
  AField = MappedColor(AValue);
  Changed();
}

void TVgGraphicsFill::SetColor(TColor AValue) {
  SetColorField(FColor, AValue);
}
void TVgGraphicsFill::SetColorTo(TColor AValue) {
  SetColorField(FColorTo, AValue);
}
void TVgGraphicsFill::SetColorMirror(TColor AValue) {
  SetColorField(FColorMirror, AValue);
}
void TVgGraphicsFill::SetColorMirrorTo(TColor AValue) {
  SetColorField(FColorMirrorTo, AValue);
}
void TVgGraphicsFill::SetGradientCenterColor(TColor AValue) {
  SetColorField(FGradientCenterColor, AValue);
}

// Generates a setter that ignores an equal value, and otherwise stores it and calls Changed.
// Floats are compared exactly. The colour setters are written out instead because their values go
// through MappedColor, which this macro does not do.
#define TW_VG_SETTER(Class, Name, Type, Field) \
  void Class::Set##Name(Type AValue) {         \
    if (AValue == Field) return;               \
    Field = AValue;                            \
    Changed();                                 \
  }

TW_VG_SETTER(TVgGraphicsFill, Kind, TVgGraphicsFillKind, FKind)
TW_VG_SETTER(TVgGraphicsFill, Orientation, TVgGraphicsFillOrientation, FOrientation)
TW_VG_SETTER(TVgGraphicsFill, Opacity, float, FOpacity)
TW_VG_SETTER(TVgGraphicsFill, TextureMode, TVgGraphicsTextureMode, FTextureMode)
TW_VG_SETTER(TVgGraphicsFill, GradientMode, TVgGraphicsFillGradientMode, FGradientMode)
TW_VG_SETTER(TVgGraphicsFill, GradientType, TVgGraphicsFillGradientType, FGradientType)
TW_VG_SETTER(TVgGraphicsFill, GradientAngle, float, FGradientAngle)

void TVgGraphicsFill::SetGradientCenterPoint(TPointF AValue) {
  // Always a change, even to the same point.
  FGradientCenterPoint = AValue;
  Changed();
}

// Any difference in one of the nine matrix elements counts as a change, with no tolerance.
void TVgGraphicsFill::SetGradientMatrix(const TVgGraphicsMatrix& AValue) {
  if (AValue == FGradientMatrix) return;
  FGradientMatrix = AValue;
  Changed();
}

void TVgGraphicsFill::SetTexture(const TVgBitmap& AValue) {
  if (&AValue == FTexture.get()) return;
  // The copy reports through the texture's own change event.
  FTexture->Assign(AValue);
}

// Holds back the reports of the setters and of the texture while copying, then sends one at the
// end, even when the source is this same fill. From a stroke only the colour is taken: the kind
// becomes solid, the opacity 1 and the other three colours the null colour, while the texture and
// gradient stops stay as they were.
void TVgGraphicsFill::Assign(const TPersistent& Source) {
  BeginUpdate();
  if (const auto* f = dynamic_cast<const TVgGraphicsFill*>(&Source)) {
    if (f != this) {
      SetColor(f->FColor);
      SetColorTo(f->FColorTo);
      SetColorMirror(f->FColorMirror);
      SetColorMirrorTo(f->FColorMirrorTo);
      SetKind(f->FKind);
      SetOrientation(f->FOrientation);
      SetOpacity(f->FOpacity);
      FTexture->Assign(*f->FTexture);
      SetTextureMode(f->FTextureMode);
      SetGradientMode(f->FGradientMode);
      SetGradientAngle(f->FGradientAngle);
      SetGradientCenterPoint(f->FGradientCenterPoint);
      FGradientItems.Assign(f->FGradientItems);
      SetGradientType(f->FGradientType);
      SetGradientCenterColor(f->FGradientCenterColor);
    }
  } else if (const auto* s = dynamic_cast<const TVgGraphicsStroke*>(&Source)) {
    SetColor(s->Color());
    SetColorTo(clNullColor);
    SetColorMirror(clNullColor);
    SetColorMirrorTo(clNullColor);
    SetKind(gfkSolid);
    SetOrientation(gfoVertical);
    SetOpacity(1.0f);
  }
  // If the caller has an update of its own open, the count is still positive here, so Changed
  // stays silent until that update ends.
  --FUpdateCount;
  Changed();
}

// ---- Stroke

TVgGraphicsStroke::TVgGraphicsStroke(TVgGraphicsStrokeKind AKind, TColor AColor)
    : FKind(AKind), FColor(AColor), FDefaultKind(AKind), FDefaultColor(AColor) {}

// Works as in the fill: silent during an update or without a handler.
void TVgGraphicsStroke::Changed() {
  if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

void TVgGraphicsStroke::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

// Maps the none and default colours as the fill does, which is why this setter does not come from
// the macro.
void TVgGraphicsStroke::SetColor(TColor AValue) {
  if (AValue == FColor) return;
  FColor = MappedColor(AValue);
  Changed();
}

TW_VG_SETTER(TVgGraphicsStroke, Kind, TVgGraphicsStrokeKind, FKind)
TW_VG_SETTER(TVgGraphicsStroke, Width, float, FWidth)
TW_VG_SETTER(TVgGraphicsStroke, Opacity, float, FOpacity)

#undef TW_VG_SETTER

void TVgGraphicsStroke::Assign(const TPersistent& Source) {
  // The setters below stay silent until the count drops again, so a copy of four values gives one
  // report.
  BeginUpdate();
  if (const auto* s = dynamic_cast<const TVgGraphicsStroke*>(&Source)) {
    if (s != this) {
      SetColor(s->FColor);
      SetKind(s->FKind);
      SetOpacity(s->FOpacity);
      SetWidth(s->FWidth);
    }
  } else if (const auto* f = dynamic_cast<const TVgGraphicsFill*>(&Source)) {
    // A fill supplies only its first colour. The rest is reset, so a half-transparent gradient
    // fill gives a solid, opaque stroke of width 1.
    SetColor(f->Color());
    SetKind(gskSolid);
    SetOpacity(1.0f);
    SetWidth(1.0f);
  }
  --FUpdateCount;
  Changed();
}

// ---- Font

TVgGraphicsFont::TVgGraphicsFont() {
  // Set before the handler is installed, so this first height does not go through Changed.
  SetHeight(-11);
  // Every change of a font property is a change of this font.
  OnChange = [this](TObject*) { Changed(); };
}

// OnChange is the event of the font base and is taken by the constructor; OnChanged is the one for
// users of this class. The first leads to the second through here, where an open update can hold
// it back.
void TVgGraphicsFont::Changed() {
  if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

void TVgGraphicsFont::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

// The base copy may touch many properties, each reporting through OnChange. The raised counter
// swallows those reports and one follows at the end.
void TVgGraphicsFont::Assign(const TPersistent& Source) {
  ++FUpdateCount;
  TFont::Assign(Source);
  --FUpdateCount;
  Changed();
}

// ---- Saved state

TVgGraphicsSaveState::TVgGraphicsSaveState() = default;

// ---- Banded gradient

void DrawGradient(ICanvas& ACanvas, TColor AColor, TColor AColorTo, const CanvasRect& ARect, float ARounding,
                  TVgGraphicsCorners ACorners, bool AHorizontal) {
  // Cuts the rectangle into bands one unit thick along the gradient's direction, gives each its
  // own colour, shortens those at rounded corners and joins equal neighbours before painting.
  const int L = ARect.Left, T = ARect.Top, R = ARect.Right, B = ARect.Bottom;
  int64_t steps = AHorizontal ? int64_t{R} - L : int64_t{B} - T;
  // A reversed rectangle has no band to paint (a paint must not fail on a caller's empty shape).
  if (steps < 0) return;
  // Avoids dividing by zero below. The band thickness then comes out as 0, so the single band is
  // empty and nothing is painted.
  if (steps == 0) steps = 1;
  // With at most 65536 bands the last offset is 65535, which just fits the 0xFFFF limit tested in
  // the loop.
  if (steps > 65536) throw std::range_error("Range check error");
  const int N = static_cast<int>(steps);
  const TColor c0 = ColorToRGB(AColor), c1 = ColorToRGB(AColorTo);
  // The red channel is in the lowest byte, then green, then blue.
  const int r0 = c0 & 0xFF, g0 = (c0 >> 8) & 0xFF, b0 = (c0 >> 16) & 0xFF;
  // Change of the channel per band, divided by N and not N - 1, so the last band stops one step
  // short of the end colour: 0 to 100 in 5 bands gives 0, 20, 40, 60, 80.
  const float dr = static_cast<float>((c1 & 0xFF) - r0) / static_cast<float>(N);
  const float dg = static_cast<float>(((c1 >> 8) & 0xFF) - g0) / static_cast<float>(N);
  const float db = static_cast<float>(((c1 >> 16) & 0xFF) - b0) / static_cast<float>(N);
  const float s = static_cast<float>(AHorizontal ? R - L : B - T) / static_cast<float>(N);
  const bool tl = ACorners & CornerBit(gcTopLeft), tr = ACorners & CornerBit(gcTopRight);
  const bool bl = ACorners & CornerBit(gcBottomLeft), br = ACorners & CornerBit(gcBottomRight);
  const float rounding = ARounding;
  // How far a band k units from the end is cut back to follow a quarter circle of radius rounding.
  // For a radius of 10, k = 2 gives 10 - sqrt(100 - 64) = 4, and k = 10 gives 0. It needs 0 <= k
  // <= rounding, which the conditions at the calls ensure; a larger k could make the root's
  // argument negative.
  auto inset = [rounding](int k) {
    const float d =
        std::sqrt(rounding * rounding - (rounding - static_cast<float>(k)) * (rounding - static_cast<float>(k)));
    return static_cast<int>(std::nearbyint(rounding - d));
  };

  // "round" here is the drawing layer's: halves to the even neighbour. Each band is a solid rectangle in its
  // colour; bands of one colour that continue each other (same extent across) are painted as one rectangle,
  // which paints the same pixels with fewer canvas calls.
  const int saved = ACanvas.Save();
  CanvasRect pending{};
  TColor pendingColor = 0;
  bool havePending = false;
  // Paints the collected rectangle, if there is one, so it can be called before the first band and
  // after the last.
  auto flush = [&] {
    if (!havePending) return;
    ACanvas.SetBrush(pendingColor, CanvasBrushStyle::Solid);
    ACanvas.FillRect(pending);
    havePending = false;
  };
  for (int i = 0; i < N; ++i) {
    // Channel value of band i. The clamp keeps rounding errors from wrapping around in the
    // conversion to a byte.
    const auto ch = [i](int start, float delta) {
      return static_cast<uint8_t>(
          std::clamp<long>(start + static_cast<long>(std::nearbyint(static_cast<float>(i) * delta)), 0, 255));
    };
    const TColor band = MakeColor(ch(r0, dr), ch(g0, dg), ch(b0, db));
    const long o = static_cast<long>(std::nearbyint(static_cast<float>(i) * s));
    if (o < 0 || o > 0xFFFF) {
      // The Restore at the end is not reached when this throws, so the canvas state is put back
      // first.
      ACanvas.Restore(saved);
      throw std::range_error("Range check error");
    }
    CanvasRect r;
    const int thick = static_cast<int>(s);  // truncated
    if (AHorizontal) {
      r = {L + static_cast<int>(o), T, std::min(R, L + static_cast<int>(o) + thick), B};
      // The first bands follow the left corners and the last ones the right. With 100 bands and a
      // rounding of 10 these are bands 0 to 10 and 90 to 99; band 95 is cut by inset(5) = 1. In a
      // short rectangle where both ranges meet, the left corners win if either is rounded.
      if (static_cast<float>(i) <= rounding && (tl || bl)) {
        const int m = inset(i);
        if (tl) r.Top += m;
        if (bl) r.Bottom -= m;
      } else if (static_cast<float>(i) >= static_cast<float>(N) - rounding && (tr || br)) {
        const int m = inset(N - i);
        if (tr) r.Top += m;
        if (br) r.Bottom -= m;
      }
    } else {
      // The same scheme turned by a quarter: bands run from top to bottom, and the corners cut
      // their left and right ends.
      r = {L, T + static_cast<int>(o), R, std::min(B, T + static_cast<int>(o) + thick)};
      if (static_cast<float>(i) <= rounding && (tl || tr)) {
        const int m = inset(i);
        if (tl) r.Left += m;
        if (tr) r.Right -= m;
      } else if (static_cast<float>(i) >= static_cast<float>(N) - rounding && (bl || br)) {
        const int m = inset(N - i);
        if (bl) r.Left += m;
        if (br) r.Right -= m;
      }
    }
    if (r.Width() <= 0 || r.Height() <= 0) continue;  // an empty band paints nothing
    // Joins only bands that touch, share a colour and have equal ends across, so the differing
    // cuts at rounded corners break a run. With a channel going from 0 to 4 in 16 bands the step
    // is 0.25; bands 0 to 2 all round to 0 and become one rectangle 3 units thick.
    const bool continues =
        havePending && band == pendingColor &&
        (AHorizontal ? r.Left == pending.Right && r.Top == pending.Top && r.Bottom == pending.Bottom
                     : r.Top == pending.Bottom && r.Left == pending.Left && r.Right == pending.Right);
    if (continues) {
      (AHorizontal ? pending.Right : pending.Bottom) = AHorizontal ? r.Right : r.Bottom;
      continue;
    }
    flush();
    pending = r;
    pendingColor = band;
    havePending = true;
  }
  // The last run has no following band to trigger its painting.
  flush();
  ACanvas.Restore(saved);
}

// ---- Persistence

void RegisterGraphicsValueClasses() {
  // These lists carry names without values, so their order is what ties a name to its enumerator;
  // keep it in step with the enum.
  const std::vector<std::string> fillKinds = {"gfkNone", "gfkSolid", "gfkGradient", "gfkTexture"};
  const std::vector<std::string> orientations = {"gfoHorizontal", "gfoVertical", "gfoCustom"};
  using I = TVgGraphicsFillGradientItem;
  // Properties are registered with the ordinary getters and setters, so a value written through
  // them gets the same colour mapping and change reports as one set in code.
  RegisterVgClass<I>("TVgGraphicsFillGradientItem", "TCollectionItem")
      .Color("Color", "TGraphicsColor", &I::Color, &I::SetColor)
      .Float("Position", "Single", &I::Position, &I::SetPosition)
      .Float("Opacity", "Single", &I::Opacity, &I::SetOpacity);
  // The collection adds no properties of its own to its registration.
  RegisterVgClass<TVgGraphicsFillGradientItems>("TVgGraphicsFillGradientItems", "TCollection");
  using F = TVgGraphicsFill;
  // Texture has a getter but no setter: it hands out the fill's own bitmap, which can be changed
  // in place but not swapped. The opacity, the gradient settings and the stops are not among the
  // properties registered here.
  RegisterVgClass<F>("TVgGraphicsFill", "TPersistent")
      .Enumeration("Kind", "TVgGraphicsFillKind", fillKinds, &F::Kind, &F::SetKind)
      .Enumeration("Orientation", "TVgGraphicsFillOrientation", orientations, &F::Orientation, &F::SetOrientation)
      .Color("Color", "TGraphicsColor", &F::Color, &F::SetColor)
      .Color("ColorTo", "TGraphicsColor", &F::ColorTo, &F::SetColorTo)
      .Color("ColorMirror", "TGraphicsColor", &F::ColorMirror, &F::SetColorMirror)
      .Color("ColorMirrorTo", "TGraphicsColor", &F::ColorMirrorTo, &F::SetColorMirrorTo)
      .Enumeration("TextureMode", "TVgGraphicsTextureMode",
                   {"gtmOriginal", "gtmFit", "gtmStretch", "gtmCenter", "gtmTile"}, &F::TextureMode, &F::SetTextureMode)
      .Object(
          "Texture", "TVgBitmap", [](const F& f) -> TObject* { return &f.Texture(); }, nullptr)
      .Event("OnChanged", "TNotifyEvent", &F::OnChanged);
  using S = TVgGraphicsStroke;
  // As with the fill, the opacity is not registered.
  RegisterVgClass<S>("TVgGraphicsStroke", "TPersistent")
      .Enumeration("Kind", "TVgGraphicsStrokeKind",
                   {"gskNone", "gskSolid", "gskDash", "gskDot", "gskDashDot", "gskDashDotDot"}, &S::Kind, &S::SetKind)
      .Color("Color", "TGraphicsColor", &S::Color, &S::SetColor)
      .Float("Width", "Single", &S::Width, &S::SetWidth)
      .Event("OnChanged", "TNotifyEvent", &S::OnChanged);
  // The font, saved state, path and context are registered by name and parent only, with no
  // properties listed.
  RegisterVgClass<TVgGraphicsFont>("TVgGraphicsFont", "TFont");
  RegisterVgClass<TVgGraphicsSaveState>("TVgGraphicsSaveState", "TPersistent");
  RegisterVgClass<TVgGraphicsPath>("TVgGraphicsPath", "TPersistent");
  using C = TVgGraphicsColorObject;
  RegisterVgClass<C>("TVgGraphicsColorObject", "TObject").Color("Color", "TGraphicsColor", &C::Color, &C::SetColor);
  RegisterVgClass<TVgGraphicsContext>("TVgGraphicsContext", "TObject");
}

}  // namespace tidewell
