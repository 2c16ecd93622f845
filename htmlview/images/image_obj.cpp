#include "htmlview/images/image_obj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"
#include "htmlview/document/block.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/font_obj.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/forms/forms.h"
#include "htmlview/parser/vocabulary.h"

namespace tidewell::htmlview {

namespace {

std::u16string UpperTrim(std::u16string_view s) {
  std::u16string r = css::Trim(s);
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

// The alternative text's font: Arial at 8 points.
ThtFontRequest AltFont(const ThtDocument* doc) {
  return {u"Arial", FontHeightFromPoints(8, doc ? doc->FPixelsPerInch : 96), 0, DEFAULT_CHARSET};
}

CanvasFont AltCanvasFont(const ThtDocument* doc, TColor color) {
  CanvasFont f;
  f.Name = "Arial";
  f.Size = 8;
  f.PixelHeight = std::abs(AltFont(doc).Height);
  f.Color = static_cast<tidewell::TColor>(color & 0xFFFFFF);
  return f;
}

bool IsFallback(const ThtImage* image) {
  return !image || image == PlaceholderImage() || image == ErrorImage();
}

// A positioned picture's offset i (left, top, right, bottom) in `area`: a percentage is of the area's width
// (left, right) or height (top, bottom); AutoValue when the offset is not given.
int PositionedPictureOffset(const TImageObj& o, int i, const ThtRect& area) {
  static constexpr int kIndex[4] = {piLeft, piTop, piRight, piBottom};
  const int given = o.FPositions[i] == UnsetInt ? AutoValue : o.FPositions[i];
  const TProperties* prop = o.Properties();
  if (!prop || given == AutoValue) return given;
  const TPropValue& v = prop->Props[static_cast<size_t>(kIndex[i])];
  if (!VarIsStr(v) || VarStr(v).find(u'%') == std::u16string::npos) return given;
  const int base = i % 2 == 0 ? area.Right - area.Left : area.Bottom - area.Top;
  if (base < 0) return AutoValue;  // a percentage of a height not known is no offset
  const int ppi = o.FDocument ? o.FDocument->FPixelsPerInch : 96;
  return ResolveLengthVariant(v, true, base, o.FEmSize, o.FExSize, AutoValue, ppi);
}

// What a relatively placed picture's percentage offsets are of: the content box of the block around it, with
// no height (Bottom above Top) when that block's height comes from its content; the view when there is none.
ThtRect RelativePictureArea(const TImageObj& o) {
  ThtRect area;
  o.GetContainingRect(area);
  const auto* b = dynamic_cast<const TBlock*>(o.GetContainingBlock());
  if (!b) return area;
  area.Left += b->MargArray[PaddingLeft];
  area.Right -= b->MargArray[PaddingRight];
  area.Top += b->MargArray[PaddingTop];
  area.Bottom -= b->MargArray[PaddingBottom];
  if (!b->HeightGiven()) area.Bottom = area.Top - 1;
  return area;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Creation

TImageObj::TImageObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
    : TSizeableObj(parent, position, l, prop) {
  NotVisible = (prop && prop->GetVisibility() == viHidden) || InHiddenBlock(FOwnerBlock);
  for (int i = 0; l && i < l->Count(); ++i) {
    const TAttribute& a = (*l)[i];
    switch (a.Which) {
      case ActiveSy:
        FHoverImage = true;
        break;
      case AltSy:
        SetAlt(a.CodePage, a.Name);
        Title = FAlt;
        break;
      case BorderSy:
        BorderWidth = std::clamp(a.Value, 0, 10);
        break;
      case IsMapSy:
        IsMap = true;
        break;
      case NameSy:
        if (FDocument && FDocument->IDNameList && !a.Name.empty()) {
          FIdName = a.Name;
          FDocument->IDNameList->AddObject(a.Name, this);
        }
        break;
      case SrcSy:
        FSource = css::Trim(a.Name);
        break;
      case TranspSy:
        Transparent = itrLLCorner;
        break;
      case UseMapSy: {
        UseMap = true;
        MapName = UpperTrim(a.Name);
        if (MapName.size() > 1 && MapName[0] == u'#') MapName.erase(0, 1);
        break;
      }
      default:
        break;
    }
  }
  NoBorder = BorderWidth == 0 && !(prop && prop->HasBorderStyle());
  const TAttribute* t = nullptr;
  if (l && l->Find(TitleSy, t)) Title = t->Name;
}

TImageObj::TImageObj(TCellBasic* parent, const std::u16string& anURL) : TSizeableObj(parent) {
  FSource = anURL;
}

TImageObj::TImageObj(TCellBasic* parent, const TImageObj& s) : TSizeableObj(parent, s) {
  AltHeight = s.AltHeight;
  AltWidth = s.AltWidth;
  FHover = s.FHover;
  FHoverImage = s.FHoverImage;
  FImage = s.FImage;  // shared with the source, not copied
  FSource = s.FSource;
  FCacheKey = s.FCacheKey;
  IsMap = s.IsMap;
  MapName = s.MapName;
  Missing = s.Missing;
  NotVisible = s.NotVisible;
  ObjHeight = s.ObjHeight;
  ObjWidth = s.ObjWidth;
  OrigImage = s.OrigImage;
  Swapped = s.Swapped;
  Transparent = s.Transparent;
  UseMap = s.UseMap;
}

TImageObj::~TImageObj() {
  if (!FDocument) return;
  if (IsCopy()) {
    // A copy leaves the source's lists alone, but gives back the use of a picture it asked for itself (the
    // pictures of its boxes' backgrounds and list markers, made afresh by name): else the shared cache would
    // keep every printed picture for good.
    if (FTookUse) FDocument->Images()->DecUsage(FCacheKey);
    return;
  }
  if (FDocument->IDNameList && !FIdName.empty()) FDocument->IDNameList->RemoveObject(this);
  if (FDocument->ActiveImage == this) FDocument->ActiveImage = nullptr;
  RemoveFromAniList(FImage);
  for (auto it = FDocument->MissingImages.begin(); it != FDocument->MissingImages.end();)
    it = it->Image == this ? FDocument->MissingImages.erase(it) : it + 1;
  if (!css::Trim(FSource).empty() && OrigImage) FDocument->Images()->DecUsage(FCacheKey);
}

std::unique_ptr<TFloatingObj> TImageObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TImageObj>(parent, *this);
}

std::unique_ptr<TSectionBase> TImageObj::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TImageObj>(parent, *this);
}

// ---------------------------------------------------------------------------------------------------------
// The picture

void TImageObj::AddToAniList(ThtImage* image) {
  if (!FDocument || !image) return;
  ThtImageList& l = FDocument->AniList;
  if (std::find(l.begin(), l.end(), image) == l.end()) l.push_back(image);
  if (FDocument->Timer) FDocument->Timer->SetEnabled(true);
}

void TImageObj::RemoveFromAniList(ThtImage* image) {
  if (!FDocument || !image) return;
  ThtImageList& l = FDocument->AniList;
  l.erase(std::remove(l.begin(), l.end(), image), l.end());
}

void TImageObj::TakePicture(ThtImage* picture, bool fromCache) {
  FTookUse = true;
  if (picture->IsAnimated()) {
    ThtImage* used = picture;
    if (fromCache) {
      // A cached animation plays on its own copy for each user.
      FOwned = picture->Clone();
      if (FOwned) used = FOwned.get();
    }
    FImage = used;
    if (FHoverImage) {
      used->SetAnimate(false);
    } else {
      used->SetAnimate(true);
      AddToAniList(used);
    }
  } else {
    FImage = picture;
  }
}

void TImageObj::DrawLogicInline(ICanvas*, TFontObj* fo, int availableWidth, int availableHeight) {
  if (FDisplay == pdNone) {
    // No box: neither the picture nor its margins and border take room in the line.
    ObjWidth = ObjHeight = 0;
    SetClientWidth(0);
    SetClientHeight(0);
    HSpaceL = HSpaceR = VSpaceT = VSpaceB = 0;
    return;
  }
  ThtDocument* doc = FDocument;
  const bool showImages = !doc || doc->ShowImages;
  // Pictures switched off show the placeholder without forgetting their own picture (nor asking for one they
  // have not had yet), so switched on again each shows its picture.
  if (showImages && !FImage) {
    ThtImage* picture = nullptr;
    bool fromCache = false;
    if (!css::Trim(FSource).empty() && doc) {
      if (!doc->GetBitmap && !doc->GetImage) {
        if (doc->ExpandFilename) FSource = css::Trim(doc->ExpandFilename(FSource));
      } else if (doc->OnExpandName) {
        std::u16string result = FSource;
        doc->OnExpandName(doc, FSource, result);
        FSource = css::Trim(result);
      }
      const bool waiting = std::any_of(doc->MissingImages.begin(), doc->MissingImages.end(),
                                       [&](const auto& m) { return m.Name == FSource; });
      if (waiting) {
        Missing = true;
      } else {
        bool delay = false;
        picture = doc->GetTheImage(FSource, Transparent, fromCache, delay, &FCacheKey);
        Missing = delay;
      }
    }
    if (picture) {
      TakePicture(picture, fromCache);
    } else if (Missing) {
      FImage = PlaceholderImage();
      doc->MissingImages.push_back({FSource, this});
    } else {
      FImage = ErrorImage();
    }
    OrigImage = picture;
  }
  ThtImage* const shown = showImages ? FImage : PlaceholderImage();
  const bool fallback = IsFallback(shown);
  if (!NoBorder && fo && !fo->Url().URL.empty()) BorderWidth = std::max(BorderWidth, 1);
  const int picW = shown ? shown->Width() : 16, picH = shown ? shown->Height() : 16;
  if (!ClientSizeKnown || PercentWidth || PercentHeight) {
    // A stand-in picture's square is no shape: a side the style leaves auto follows the attributes' shape.
    const bool attrShape = fallback && AttrWidth > 0 && AttrHeight > 0;
    CalcSize(availableWidth, availableHeight, !fallback, picH, picW, attrShape ? AttrHeight : 0,
             attrShape ? AttrWidth : 0);
    ObjWidth = GetClientWidth();
    ObjHeight = GetClientHeight();
  }
  if (fallback) {
    if (!ClientSizeKnown && (fallback || (SpecWidth < 0 && SpecHeight < 0))) {
      if (!FAlt.empty()) {
        // Each line end (CR LF, CR or LF) starts a new line: the box takes the widest line and the
        // height of all lines (a line end closing the text opens no further line).
        int w = 0, h = 0;
        if (IFontProvider* p = FontProvider()) {
          const ThtFontRequest font = AltFont(doc);
          const std::u16string_view alt = FAlt;
          int lines = 0;
          for (size_t start = 0; start < alt.size();) {
            size_t stop = alt.find_first_of(u"\r\n", start);
            if (stop == std::u16string_view::npos) stop = alt.size();
            w = std::max(w, p->TextWidth(font, alt.substr(start, stop - start)));
            ++lines;
            if (stop == alt.size()) break;
            start = stop + (alt[stop] == u'\r' && stop + 1 < alt.size() && alt[stop + 1] == u'\n' ? 2 : 1);
          }
          ThtTextMetrics tm;
          if (p->GetTextMetrics(font, tm)) h = tm.Height * lines;
        }
        // The text is written from 24 px right of the box's left edge and 4 px below its top and keeps
        // 2 px off the right edge and 1 px off the bottom: the box leaves that room around every line.
        AltWidth = w + 26;
        AltHeight = std::max(h + 5, 24);
      } else {
        AltWidth = std::max(ObjWidth, 24);
        AltHeight = std::max(ObjHeight, 24);
      }
      SetClientWidth(AltWidth);
      SetClientHeight(AltHeight);
    } else {
      AltWidth = ObjWidth;
      AltHeight = ObjHeight;
    }
  }
  DrawRect = {DrawXX, DrawYY, DrawXX + GetClientWidth(), DrawYY + GetClientHeight()};
}

bool TImageObj::PtInDrawRect(int x, int y, int& ix, int& iy) const {
  return !NotVisible && TSizeableObj::PtInDrawRect(x, y, ix, iy);
}

const IhtGraphic* TImageObj::Graphic() const {
  if (!FImage || FImage == ErrorImage()) return nullptr;
  return FImage->Graphic();
}

void TImageObj::DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) {
  ThtDocument* doc = FDocument;
  const int yOff = doc ? doc->YOff : 0;
  const bool showImages = !doc || doc->ShowImages;
  ThtImage* picture = showImages ? FImage : PlaceholderImage();
  const bool fallback = IsFallback(picture) || !showImages;
  const int boxW = GetClientWidth(), boxH = GetClientHeight();
  const int inset = fallback ? 4 : 0;
  int middle = 0;
  if (fo) middle = yBaseline + fo->Descent - fo->FontHeight / 2 - (boxH + VSpaceB - VSpaceT) / 2;
  DrawXX = x;
  DrawYY = y;
  if (FFloating == aNone) {
    if (FPositioning == posAbsolute || FPositioning == posFixed) {
      // The offsets count from the padding box of the positioned block around the picture (document
      // coordinates), or from the view when there is none; a fixed picture's from the view.
      // Without a left (top) offset a right (bottom) one puts the picture's far edge that far in from the
      // rectangle's; with neither the picture stays where the line put it.
      ThtRect area;
      GetContainingRect(area);
      const int shift = FPositioning == posFixed ? 0 : yOff;  // document to screen
      int offset[4];
      for (int i = 0; i < 4; ++i) offset[i] = PositionedPictureOffset(*this, i, area);
      // The offsets place the picture's margin box: its margins and border lie inside them.
      if (offset[0] != AutoValue)
        DrawXX = SatAdd(SatAdd(area.Left, offset[0]), HSpaceL);
      else if (offset[2] != AutoValue)
        DrawXX = SatAdd(area.Right, -SatAdd(SatAdd(offset[2], boxW), HSpaceR));
      if (offset[1] != AutoValue)
        DrawYY = SatAdd(SatAdd(area.Top, offset[1]), VSpaceT) - shift;
      else if (offset[3] != AutoValue)
        DrawYY = SatAdd(area.Bottom, -SatAdd(SatAdd(offset[3], boxH), VSpaceB)) - shift;
    } else {
      switch (VertAlign) {
        case aNone:
        case aTop:
          DrawYY = y + VSpaceT;
          break;
        case aMiddle:
          DrawYY = middle;
          break;
        default:
          DrawYY = yBaseline - boxH - VSpaceB;
          break;
      }
      if (FPositioning == posRelative) {
        // Moved from where the line put it; without a left (top) offset a right (bottom) one moves it the
        // other way.
        const ThtRect area = RelativePictureArea(*this);
        int offset[4];
        for (int i = 0; i < 4; ++i) offset[i] = PositionedPictureOffset(*this, i, area);
        DrawXX = SatAdd(DrawXX, RelativeShift(offset[0], offset[2]));
        DrawYY = SatAdd(DrawYY, RelativeShift(offset[1], offset[3]));
      }
    }
  }
  if (canvas && !(doc && doc->NoOutput) && !NotVisible && picture && !(fallback && (AltHeight < 24 || AltWidth < 24))) {
    const int w = fallback ? picture->Width() : ObjWidth, h = fallback ? picture->Height() : ObjHeight;
    if (w > 0 && h > 0) {
      try {
        if (IsCopy())
          picture->Print(*canvas, DrawXX + inset, DrawYY + inset, w, h, 0xFFFFFF);
        else
          picture->Draw(*canvas, DrawXX + inset, DrawYY + inset, w, h);
      } catch (const std::exception&) {
        // A picture that fails to draw is left out.
      }
    }
  }
  const int screenY = DrawYY;
  if (!IsCopy()) DrawYY += yOff;
  DrawRect = {DrawXX, DrawYY, DrawXX + boxW, DrawYY + boxH};
  if (!canvas || (doc && doc->NoOutput) || NotVisible) return;
  canvas->SetTextAlign(CanvasTextAlign::Top);
  const TColor textColor = fo && fo->TheFont ? fo->TheFont->Color : 0;
  // The frame, the error picture and the text are one box: they stand where the picture was put, moved by its
  // spaces, its alignment and its offsets alike.
  const int left = DrawXX, top = screenY;
  if (fallback && BorderWidth == 0) {
    if (!FAlt.empty()) {
      canvas->SetFont(AltCanvasFont(doc, ThemedColorToRGB(textColor)));
      DrawWrappedText(*canvas, left + 24, top + inset, left + AltWidth - 2, top + AltHeight - 1, FAlt);
    }
    TColor colors[4];
    const bool printing = doc && doc->Printing;
    const TColor shadow = ThemedColorToRGB(static_cast<TColor>(clBtnShadow));
    TColor light = ThemedColorToRGB(static_cast<TColor>(clBtnHighlight));
    if (printing || (doc && (doc->BackGround & 0xFFFFFF) == 0xFFFFFF)) light = 0xC0C0C0;
    colors[0] = colors[1] = shadow;  // left, top
    colors[2] = colors[3] = light;   // right, bottom
    // A black-and-white printer told to print black gets a black frame.
    if (printing && doc->PrintMonoBlack && canvas->Monochrome()) colors[0] = colors[1] = colors[2] = colors[3] = 0;
    const ThtBorderStyle styles[4] = {bssSolid, bssSolid, bssSolid, bssSolid};
    DrawBorder(canvas, {left, top, left + AltWidth, top + AltHeight},
               {left + 1, top + 1, left + AltWidth - 1, top + AltHeight - 1},
               colors, styles, NoColor, -100000, 100000);
  }
  bool anyBorder = false;
  for (int i : {BorderTopWidth, BorderRightWidth, BorderBottomWidth, BorderLeftWidth})
    if (MargArray[i] > 0 && MargArray[i] != UnsetInt && MargArray[i] != AutoValue) anyBorder = true;
  if (anyBorder && fallback && !FAlt.empty()) {
    canvas->SetFont(AltCanvasFont(doc, ThemedColorToRGB(textColor)));
    DrawWrappedText(*canvas, left + 24, top + inset, left + AltWidth - 2, top + AltHeight - 1, FAlt);
  }
  // The focus frame: the image input holds the keyboard focus, or the link around the picture does; a print
  // copy reports the picture of a link where it printed it.
  const TImageFormControlObj* control = doc && doc->Forms ? doc->Forms->ImageControlOf(this) : nullptr;
  const bool linkDrawn = IsCopy() && doc && doc->LinkDrawnEvent && fo && !fo->Url().URL.empty();
  if ((control && control->Active) || (fo && fo->Active) || linkDrawn) {
    const ThtRect frame{left, top, left + boxW, top + boxH};
    if (IsCopy()) {
      if (linkDrawn) doc->LinkDrawnEvent(doc->LinkPage, fo->Url().URL, fo->Url().Target, frame);
    } else if (doc && (!doc->ShowFocusRect || doc->ShowFocusRect())) {
      const int token = canvas->Save();
      canvas->SetBrush(clWhite);
      canvas->DrawFocusRect({frame.Left, frame.Top, frame.Right, frame.Bottom});
      canvas->Restore(token);
    }
  }
}

bool TImageObj::InsertImage(const std::u16string& uName, bool error, bool& reformat) {
  reformat = false;
  if (FImage != PlaceholderImage()) return false;
  if (error) {
    FImage = ErrorImage();
  } else {
    ThtImage* picture = nullptr;
    bool fromCache = false, delay = false;
    if (FDocument) picture = FDocument->GetTheImage(uName, Transparent, fromCache, delay, &FCacheKey);
    if (!picture && delay) return true;
    if (picture) {
      TakePicture(picture, fromCache);
      OrigImage = picture;
    } else {
      FImage = ErrorImage();  // refused, as one that failed to load
    }
  }
  Missing = false;
  reformat = !ClientSizeKnown;
  return true;
}

void TImageObj::ReplaceImage(std::span<const uint8_t> newImage) {
  Transparent = itrNone;
  ThtImageTransparency tr = itrNone;
  std::unique_ptr<ThtImage> image = LoadImageStream(newImage, tr);
  if (!image) return;
  RemoveFromAniList(FImage);
  if (!Swapped) Swapped = true;
  FOwned = std::move(image);  // frees a picture replaced before
  FImage = FOwned.get();
  if (FImage->IsAnimated()) {
    if (FHoverImage) {
      FImage->SetAnimate(false);
      FHover = hvOverUp;  // so that SetHover below takes effect
      SetHover(hvOff);
    } else {
      FImage->SetAnimate(true);
      AddToAniList(FImage);
    }
  }
  if (Missing && FDocument) {
    auto& m = FDocument->MissingImages;
    auto it = std::find_if(m.begin(), m.end(), [&](const auto& e) { return e.Image == this; });
    if (it != m.end()) m.erase(it);
    Missing = false;
  }
  Invalidate();
}

void TImageObj::Invalidate() {
  if (FDocument && FDocument->InvalidatePanel) FDocument->InvalidatePanel(nullptr);
}

void TImageObj::SetHover(ThtHover value) {
  if (value == FHover || !FHoverImage) return;
  auto* gif = dynamic_cast<ThtGifImage*>(FImage);
  if (!gif || !gif->IsAnimated()) return;  // a still GIF has no frames to show
  TGIFImage& g = gif->Gif();
  const int n = g.NumFrames();
  if (value == hvOverUp || value == hvOverDown) {
    if (n == 2) {
      g.SetCurrentFrame(2);
    } else if (n == 3) {
      g.SetCurrentFrame(value == hvOverDown ? 3 : 2);
    } else {
      g.SetAnimate(true);
      AddToAniList(FImage);
    }
  } else {
    g.SetAnimate(false);
    if (n <= 3) g.SetCurrentFrame(1);
    RemoveFromAniList(FImage);
  }
  FHover = value;
  Invalidate();
}

std::u16string TImageObj::MapUrl(const std::u16string& linkUrl, int ix, int iy) const {
  if (!IsMap) return linkUrl;
  char q[32];
  const int n = std::snprintf(q, sizeof q, "?%d,%d", ix, iy);
  std::u16string r = linkUrl;
  r.append(q, q + std::max(0, n));
  return r;
}

// ---------------------------------------------------------------------------------------------------------
// Image maps

std::vector<int> ParseCoords(std::u16string_view value) {
  std::vector<int> out;
  std::u16string_view rest = css::TrimView(value);
  while (!rest.empty() && out.size() < 301) {
    const size_t comma = rest.find(u','), space = rest.find(u' ');
    size_t cut;
    if (comma != std::u16string_view::npos && (space == std::u16string_view::npos || comma < space))
      cut = comma;
    else if (space == std::u16string_view::npos)
      cut = rest.size();
    else
      cut = space;
    const std::u16string_view token = rest.substr(0, cut);
    if (token.empty()) break;
    int v = 0;
    bool ok = true, neg = false;
    size_t i = 0;
    if (i < token.size() && (token[i] == u'-' || token[i] == u'+')) neg = token[i++] == u'-';
    if (i == token.size()) ok = false;
    for (; i < token.size() && ok; ++i) {
      if (token[i] < u'0' || token[i] > u'9') ok = false;
      else v = std::min(v * 10 + (token[i] - u'0'), 100000000);
    }
    out.push_back(ok ? (neg ? -v : v) : 0);
    rest = rest.substr(cut);
    while (!rest.empty() && (rest[0] == u',' || rest[0] == u' ')) rest.remove_prefix(1);
  }
  return out;
}

bool TMapArea::PtInArea(int x, int y) const {
  switch (Shape) {
    case shRect:
      return x >= FBox.Left && x < FBox.Right && y >= FBox.Top && y < FBox.Bottom;
    case shCircle: {
      // The pixel's centre inside the ellipse of the bounding box.
      const double cx = (FBox.Left + FBox.Right) / 2.0, cy = (FBox.Top + FBox.Bottom) / 2.0;
      const double rx = (FBox.Right - FBox.Left) / 2.0, ry = (FBox.Bottom - FBox.Top) / 2.0;
      if (rx <= 0 || ry <= 0) return false;
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      return dx * dx + dy * dy <= 1.0;
    }
    case shPoly: {
      // Winding fill at the pixel's centre.
      const double px = x + 0.5, py = y + 0.5;
      int winding = 0;
      for (size_t i = 0; i < FPoints.size(); ++i) {
        const CanvasPoint a = FPoints[i], b = FPoints[(i + 1) % FPoints.size()];
        const double cross = (b.X - a.X) * (py - a.Y) - (px - a.X) * (b.Y - a.Y);
        if (a.Y <= py) {
          if (b.Y > py && cross > 0) ++winding;
        } else if (b.Y <= py && cross < 0) {
          --winding;
        }
      }
      return winding != 0;
    }
  }
  return false;
}

ThtRect TMapArea::Bounds() const {
  return FBox;
}

void TMapItem::AddArea(const TAttributeList& attrib) {
  auto area = std::make_unique<TMapArea>();
  for (int i = 0; i < attrib.Count(); ++i) {
    const TAttribute& a = attrib[i];
    switch (a.Which) {
      case CoordsSy:
        area->Coords = ParseCoords(a.Name);
        break;
      case HrefSy:
        area->FHRef = a.Name;
        break;
      case NoHrefSy:
        area->FHRef.clear();
        break;
      case TargetSy:
        area->FTarget = a.Name;
        break;
      case TitleSy:
        area->FTitle = a.Name;
        break;
      case ShapeSy: {
        std::u16string s = a.Name.substr(0, 4);
        for (auto& c : s)
          if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (s == u"circ") area->Shape = TMapArea::shCircle;
        else if (s == u"poly") area->Shape = TMapArea::shPoly;
        else if (s == u"rect") area->Shape = TMapArea::shRect;
        break;
      }
      default:
        break;
    }
  }
  const std::vector<int>& c = area->Coords;
  switch (area->Shape) {
    case TMapArea::shRect:
      if (c.size() < 4) return;
      // Corners written in the other order (x2 < x1 or y2 < y1) still make the same box, as browsers take it.
      area->FBox = {std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]) + 1, std::max(c[1], c[3]) + 1};
      break;
    case TMapArea::shCircle:
      if (c.size() < 3) return;
      area->FBox = {c[0] - c[2], c[1] - c[2], c[0] + c[2] + 1, c[1] + c[2] + 1};
      break;
    case TMapArea::shPoly: {
      if (c.size() < 6) return;
      ThtRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (size_t i = 0; i + 1 < c.size(); i += 2) {
        area->FPoints.push_back({c[i], c[i + 1]});
        box = {std::min(box.Left, c[i]), std::min(box.Top, c[i + 1]), std::max(box.Right, c[i] + 1),
               std::max(box.Bottom, c[i + 1] + 1)};
      }
      area->FBox = box;
      break;
    }
  }
  FAreas.push_back(std::move(area));
}

bool TMapItem::GetURL(int x, int y, std::u16string& aTitle, TUrlTarget& urlTarg) const {
  urlTarg.Clear();
  for (const auto& a : FAreas) {
    if (!a->PtInArea(x, y)) continue;
    if (a->FHRef.empty()) return false;
    urlTarg.URL = a->FHRef;
    urlTarg.Target = a->FTarget;
    aTitle = a->FTitle;
    return true;
  }
  return false;
}

bool PtInImage(const TFloatingObjList& list, int x, int y, int& ix, int& iy, int& posn, bool& aMap, bool& uMap,
               TMapItem*& mapItem, TImageObj*& imageObj) {
  // What is painted last is on top: of two overlapping pictures the later takes the point.
  for (auto it = list.end(); it != list.begin();) {
    auto* img = dynamic_cast<TImageObj*>((--it)->get());
    if (!img || !img->PtInDrawRect(x, y, ix, iy)) continue;
    aMap = img->IsMap;
    posn = img->StartCurs;
    imageObj = img;
    uMap = false;
    mapItem = nullptr;
    if (img->UseMap && img->Document())
      for (const auto& m : img->Document()->MapList)
        if (m->MapName == img->MapName) {
          uMap = true;
          mapItem = m.get();
          break;
        }
    return true;
  }
  return false;
}

}  // namespace tidewell::htmlview
