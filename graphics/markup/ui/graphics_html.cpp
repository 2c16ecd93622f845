/*
 * Lays out a text in the caption markup inside a rectangle and draws, measures or hit-tests it on
 * a TVgGraphics; it also strips tags from such a text and marks search hits in it.
 * GraphicsDrawHTML saves the font, fill and stroke, then starts a TRenderer, whose Run loop
 * measures one line with Line, aligns it, and gives the line's own markup to Line again to draw or
 * hit-test. Line sends tags to Tag, which passes pictures to Image and form fields to FormControl.
 * What outlives a line travels in a TState, put back before the second pass so that both passes
 * start alike.
 */
#include "graphics/markup/ui/graphics_html.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/json/oziverav.h"
#include "graphics/markup/html_markup.h"
#include "graphics/markup/markup_line.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/svg_picture.h"
#include "graphics/pictures/ui/html_picture.h"

namespace tidewell {

namespace {

// The switches of one call, carried from line to line.
struct TState {
  TVgGraphicsFont Font;  // working font
  bool Anchor = false;
  std::string AnchorRef;
  TMarkupSwitches Sw;
  TColor TextColor = 0;
  TColor TextBg = clNullColor;
  // One slot for each kind of tag, not a stack: an inner opening tag overwrites what the outer one
  // of its kind saved.
  TColor SavedFontBg = clNullColor, SavedHoverBg = clNullColor, SavedHiBg = clNullColor;
  TColor SavedHiColor = 0;
  TFontStyles SavedHiStyle = 0;
  // AnchorCount and ImageCount go up at the opening tag, so inside the tag they are its 1-based
  // number. ImageUnderPoint is such an image number, or -1 while no linked image lies under the
  // test point.
  int AnchorCount = 0, ImageCount = 0, ImageUnderPoint = -1;
  float ContOffset = 0;
  bool ParaBg = false;
  TColor SavedParaFill = clNullColor;
  // AnchorStartD is a distance from the line box's left edge, while AnchorStartTop is a canvas
  // coordinate. The distance stays good when alignment moves the box sideways.
  float AnchorStartD = 0, AnchorStartTop = 0;
  // AnchorHit waits from the run that was hit until the closing tag, where the rectangle's right
  // end is known.
  bool AnchorFromEarlierLine = false, AnchorHit = false;
  // A floating picture narrows the following lines from the left or the right while they start above its
  // bottom; a floating paragraph keeps the next line at its own left edge and top.
  float FloatLeft = 0, FloatRight = 0, FloatBottom = 0;
  bool ParaFloat = false;
  float ParaFloatLeft = 0, ParaFloatTop = 0;

  TState() = default;
  TState(const TState& o) { *this = o; }
  // Run copies the state before the first pass and puts it back before the second. A new field
  // must be added to this list as well, or it would enter the second pass with what the first one
  // left in it.
  TState& operator=(const TState& o) {
    if (this == &o) return *this;
    Font.Assign(o.Font);
    Anchor = o.Anchor, AnchorRef = o.AnchorRef, Sw = o.Sw, TextColor = o.TextColor, TextBg = o.TextBg;
    SavedFontBg = o.SavedFontBg, SavedHoverBg = o.SavedHoverBg, SavedHiBg = o.SavedHiBg;
    SavedHiColor = o.SavedHiColor, SavedHiStyle = o.SavedHiStyle, AnchorCount = o.AnchorCount;
    ImageCount = o.ImageCount, ImageUnderPoint = o.ImageUnderPoint;
    ContOffset = o.ContOffset, ParaBg = o.ParaBg, SavedParaFill = o.SavedParaFill;
    AnchorStartD = o.AnchorStartD, AnchorStartTop = o.AnchorStartTop;
    AnchorFromEarlierLine = o.AnchorFromEarlierLine, AnchorHit = o.AnchorHit;
    FloatLeft = o.FloatLeft, FloatRight = o.FloatRight, FloatBottom = o.FloatBottom;
    ParaFloat = o.ParaFloat, ParaFloatLeft = o.ParaFloatLeft, ParaFloatTop = o.ParaFloatTop;
    return *this;
  }
};

using TLine = TMarkupLine<float>;

// What one pass found under the test point. An image or control hit has been checked in both
// directions; a text hit only across, and Run still compares its height with the text's band.
struct TPassHits {
  bool ImageHit = false, TextHit = false, ControlHit = false;
};

// A picture named by an image reference: borrowed from the container, or loaded for this drawing only.
struct TRefPicture {
  // Points into Owned or at a picture of the container. Moving the struct keeps it valid, since
  // the owned bitmap stays where it is on the heap.
  const TPicture* Picture = nullptr;
  std::unique_ptr<TVgBitmap> Owned;
};

// Serves one call: it keeps references to the graphics, arguments and results, which must outlive
// it, and its width cache starts empty.
class TRenderer {
 public:
  TRenderer(TVgGraphics& g, const TGraphicsHTMLArgs& a, TGraphicsHTMLResults& r) : g_(g), a_(a), R(r) {}

  // Sets the font only when name, height or style differ. Colour is not compared, so whoever draws
  // must set the font colour too, as DrawRun does.
  void UseFont(const TVgGraphicsFont& f) {
    if (f.Name() != g_.Font().Name() || f.Height() != g_.Font().Height() || f.Style() != g_.Font().Style())
      g_.SetFont(f);
  }
  // Widths are remembered by font and text, because the second pass asks for the same runs again.
  // On a remembered width the graphics' font is not touched, so a caller that goes on measuring or
  // drawing must call UseFont itself.
  float Width(const std::string& text, const TVgGraphicsFont& f) {
    if (text.empty()) return 0;
    const std::string key = f.Name() + '\0' + std::to_string(f.Height()) + '\0' + std::to_string(f.Style()) + text;
    auto [it, fresh] = widths_.try_emplace(key, 0.0f);
    if (fresh) {
      UseFont(f);
      it->second = g_.CalculateText(text, TRectF{0, 0, 10000, 10000}, false, false).Width();
    }
    return it->second;
  }
  // The line height of a font, taken from one letter with an ascender and one with a descender so
  // that it does not depend on the line's text. It leaves f set as the graphics' font.
  float GH(const TVgGraphicsFont& f) {
    UseFont(f);
    return g_.CalculateTextHeight("gh");
  }

  // Leading alignment both ways makes (x, y) the top left corner of the text; the large box is
  // there so that its size sets no limit on a run.
  void DrawRun(const std::string& text, float x, float y, TColor color, const TVgGraphicsFont& f) {
    UseFont(f);
    g_.SetFontColor(color);
    g_.DrawText(TRectF{x, y, x + 10000, y + 10000}, text, false, gtaLeading, gtaLeading, gttNone, 0, -1, -1, false);
  }
  // Leaves the fill and stroke colours changed. Code that needs the earlier fill colour must save
  // it first, as the P tag does.
  void FillBox(const TRectF& r, TColor c) {
    g_.SetFillKind(gfkSolid);
    g_.SetFillColor(c);
    g_.SetStrokeKind(gskSolid);
    g_.SetStrokeColor(c);
    g_.DrawRectangle(r);
  }

  // Takes a file reference, inline base64 data, or a name without a colon, which goes to the
  // container. Another reference with a colon, a missing file or an unreadable picture gives a
  // null Picture, and callers then draw nothing.
  TRefPicture FindPicture(const std::string& src) {
    TRefPicture p;
    const std::string upper = MarkupUpper(src);
    try {
      if (upper.rfind("FILE://", 0) == 0) {
        const std::filesystem::path file(src.substr(7));
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
          p.Owned = std::make_unique<TVgBitmap>();
          p.Owned->LoadFromFile(file);
        }
      } else if (upper.rfind("DATA:", 0) == 0) {
        // The position is found in the upper-cased copy and used in src, so MarkupUpper must keep
        // the length of the text.
        const size_t at = upper.find("BASE64,");
        if (at != std::string::npos) {
          p.Owned = std::make_unique<TVgBitmap>();
          LoadBitmapFromBase64(std::string_view(src).substr(at + 7), *p.Owned);
        }
      } else if (src.find(':') == std::string::npos && a_.PictureContainer != nullptr) {
        p.Picture = a_.PictureContainer->FindBitmap(src);
      }
    } catch (const std::exception&) {
      p.Owned.reset();  // an unreadable picture draws nothing
    }
    if (p.Owned) p.Picture = p.Owned.get();
    // Pictures without a positive size count as missing. Image divides by these sizes and
    // BodyPictures steps by them, so a zero would break the proportions or keep the tiling loop
    // from ending.
    if (p.Picture != nullptr && (p.Picture->IsEmptyPicture() || p.Picture->Width() <= 0 || p.Picture->Height() <= 0))
      p.Picture = nullptr;
    return p;
  }

  // One line: consumes it from `text` (measuring) or draws the line's markup in its box.
  TPassHits Line(std::string& text, TLine& line, const TRectF& box, bool measuring, TState& st) {
    TPassHits hits;
    const float gh = GH(st.Font);
    float bottom = box.Bottom;
    // SubOffset is known only once the line has been measured, so the measuring pass keeps the
    // box's own bottom.
    if (!measuring) bottom -= line.SubOffset;
    if (!measuring && st.ParaBg) {
      // The line's box outlined in the current fill colour, not filled.
      g_.SetStrokeColor(g_.Fill().Color());
      g_.SetFillKind(gfkNone);
      g_.DrawRectangle(TRectF{a_.Rect.Left, box.Top, a_.Rect.Right, box.Top + line.Height});
    }
    // The walk keeps two positions: Pen, the canvas x where the next run is drawn, and D, the same
    // place counted from the box's left edge. What takes room on the line must move both.
    TMarkupLineWalk<float> walk =
        StartMarkupLine(line, measuring, a_.WordWrap, box.Left, box.Right, st.ContOffset, gh, R.StripVal);
    auto measure = [&](const std::string& run, float& h, float& w) {
      UseFont(st.Font);
      // Measured as plain text: an escaped "&lt;/b&gt;" in a run is text, never markup again.
      h = g_.CalculateText(run, TRectF{0, 0, 10000, 10000}, false, false).Height();
      w = Width(run, st.Font);
    };
    auto onRun = [&](const std::string&, const std::string& run, float w, std::string_view) {
      const float pen = walk.Pen;
      if (measuring) {
        // The point is turned into a distance from the box to compare with D. Here it need only be
        // below the line's top; as lines go downwards, a later line that also matches overwrites
        // AnchorVal. Whether the point is really on the text is told by Run's return value.
        const float px = a_.XPos - box.Left;
        if (st.Anchor && px >= walk.D && px <= walk.D + w) {
          hits.TextHit = true;
          if (a_.YPos > box.Top) {
            R.AnchorVal = st.AnchorRef;
            st.AnchorHit = true;
          }
        }
        return;
      }
      // A lone space leaves early, so it draws no background and leaves a waiting TextBg for the
      // next run.
      if (run == " ") return;
      float y = box.Top;
      if (st.Sw.Sup) y -= line.SupOffset / 2;
      if (st.Sw.Sub) y += line.SubOffset / 2;
      if (st.Sw.Shadow) DrawRun(run, pen + a_.ShadowOffset, y + a_.ShadowOffset, a_.ShadowColor, st.Font);
      if (st.TextBg != clNullColor) FillBox(TRectF{pen, y, pen + w, y + gh}, st.TextBg);
      st.TextBg = clNullColor;  // a background goes behind one run only
      DrawRun(run, pen, y, st.TextColor, st.Font);
      // FocusLink counts from 0 and AnchorCount from 1: with FocusLink 0 the first anchor matches.
      // The default of no focus would need a count of 0, which an open anchor never has.
      if (st.Anchor && st.AnchorCount == a_.FocusLink + 1) R.FocusAnchor = st.AnchorRef;
      if (st.Sw.Error) Zigzag(pen, pen + w, bottom);
    };
    auto onTag = [&](const std::string& tag, bool& itemOnLine, bool& noRoom, bool& endLine) {
      // Tags that only move the pen are dealt with first; what remains goes to Tag with both walk
      // positions by reference.
      if (ApplyPenTag(RecogniseTag(tag), a_.Rect.Left, walk, st.ContOffset)) return;
      Tag(tag, measuring, st, line, box, walk.Pen, walk.D, bottom, itemOnLine, noRoom, endLine, hits);
    };
    // Takes runs and tags from the front of text. When measuring, that is the text still to be
    // laid out, and what does not fit stays in it for the next line.
    WalkMarkupLine(text, line, walk, st.Sw, measure, onRun, onTag, [&] { return st.Anchor; });
    if (walk.D + 2 > R.XSize) R.XSize = walk.D + 2;
    return hits;
  }

  // Draws a red zigzag of 2-pixel steps between 2 and 4 pixels above bottom. From 13.7 with bottom
  // 30, the start is cut to 13 and then to the even 12, and the line runs (12, 28), (14, 26), (16,
  // 28). The last step may end past to.
  void Zigzag(float from, float to, float bottom) {
    g_.SetStrokeKind(gskSolid);
    g_.SetStrokeColor(0x0000FF);
    g_.SetStrokeWidth(1);
    float x = static_cast<float>(static_cast<int>(std::floor(from)) & ~1);
    bool high = false;
    while (x < to) {
      g_.DrawLine(TPointF{x, bottom - (high ? 4.0f : 2.0f)}, TPointF{x + 2, bottom - (high ? 2.0f : 4.0f)});
      x += 2;
      high = !high;
    }
  }

  // Runs in both passes. What changes widths, such as font name and size, is applied in both, or
  // the line would be drawn differently from how it was measured; painting is kept behind draw.
  // Setting noRoom means the tag belongs on the next line, endLine that the line ends with it.
  void Tag(const std::string& tagText, bool measuring, TState& st, TLine& line, const TRectF& box, float& pen,
           float& d, float bottom, bool& itemOnLine, bool& noRoom, bool& endLine, TPassHits& hits) {
    const TMarkupTagInfo t = RecogniseTag(tagText);
    const bool draw = !measuring;
    std::string v;
    auto setStyle = [&](int bit, bool on) {
      st.Font.SetStyle(static_cast<TFontStyles>(on ? (st.Font.Style() | bit) : (st.Font.Style() & ~bit)));
    };
    auto color = [&](const std::string& value) {
      return !value.empty() && value[0] == '#' ? TVgGraphics::HTMLToColor(value) : TVgGraphics::TextToColor(value);
    };
    using enum TMarkupTag;
    int style = st.Font.Style();
    // Bold, italic and similar switches are changed in an int copy of the style, so it has to be
    // written back to the font here.
    if (ApplySwitchTag(t, st.Sw, style, endLine)) {
      st.Font.SetStyle(static_cast<TFontStyles>(style));
      return;
    }
    switch (t.Tag) {
      case LI: {
        if (t.Closing) {
          endLine = true;
          break;
        }
        // One item a line: a second item tag asks for a new line instead of being placed.
        if (itemOnLine) {
          noRoom = true;
          break;
        }
        itemOnLine = true;
        // A nested item's bullet and text move in by a level each, as d counts them.
        d = st.Sw.ListLevel * 12.0f + d;
        // At level 2, d grows by 24 while the pen moves 12 to the bullet and 12 more past it
        // below, so both end up 24 further on. The bullet stands 12 before the item's text.
        pen += (st.Sw.ListLevel - 1) * 12.0f;
        if (draw && !st.Sw.Hidden) {
          std::string type, c;
          GetAttribute(t, "TYPE", false, type);
          const bool hasColor = GetAttribute(t, "COLOR", false, c);
          const TColor bullet = hasColor ? color(c) : st.TextColor;
          if (type == "SQUARE" || type == "CIRCLE") {
            // The fill colour is put back after the bullet, since the outline of a coloured
            // paragraph's later lines is taken from the current fill colour.
            const TColor fill = g_.Fill().Color();
            g_.SetFillKind(gfkSolid);
            g_.SetFillColor(bullet);
            g_.SetStrokeKind(gskNone);
            const TRectF r{pen, box.Top + 2, pen + 8, box.Top + 10};
            if (type == "SQUARE")
              g_.DrawRectangle(r);
            else
              g_.DrawEllipse(r);
            g_.SetFillColor(fill);
          } else if (type.empty()) {
            // The bullet uses a plain copy of the font, so a bold or underlined item keeps a plain
            // bullet. Odd levels get a dot, even levels an "o"; a TYPE other than SQUARE and
            // CIRCLE draws no bullet but keeps its room.
            TVgGraphicsFont f;
            f.Assign(st.Font);
            f.SetStyle(0);
            DrawRun(st.Sw.ListLevel % 2 == 1 ? "\u2022" : "o", pen, box.Top, bullet, f);
          }
        }
        pen += 12;
        break;
      }
      case BR:
        R.StripVal += "\r";
        endLine = true;
        break;
      case HR:
        endLine = true;
        if (draw) {
          g_.SetStrokeKind(gskSolid);
          g_.SetStrokeWidth(1);
          g_.SetStrokeColor(GetAttribute(t, "COLOR", false, v) ? color(v) : 0);
          // Under the bottom that leaves out the subscript's room, as the other drawing on the line does.
          g_.DrawLine(TPointF{box.Left, bottom + 1}, TPointF{box.Right, bottom + 1});
        }
        break;
      case P:
        if (t.Closing) {
          endLine = true;
          if (draw && st.ParaBg) g_.SetFillColor(st.SavedParaFill);
          st.ParaBg = false;
          break;
        }
        ReadParagraphLayout(t, st.Sw);
        if (GetAttribute(t, "FLOAT", false, v) && (v == "LEFT" || v == "RIGHT")) {
          // Only noted here; Run uses it once the line is done to place the next line at the same
          // top.
          st.ParaFloat = true;
          st.ParaFloatLeft = box.Left;
          st.ParaFloatTop = box.Top;
        }
        if (GetAttribute(t, "BGCOLOR", false, v)) {
          std::string to;
          const TColor bg = color(v);
          if (draw) {
            // Saved before FillBox changes it, and put back at the closing tag.
            st.SavedParaFill = g_.Fill().Color();
            if (GetAttribute(t, "BGCOLORTO", false, to)) {
              g_.SetStrokeColor(bg);
            } else {
              FillBox(TRectF{a_.Rect.Left, box.Top, a_.Rect.Right, box.Bottom}, bg);
            }
          }
          st.ParaBg = true;
        }
        break;
      case Font:
        if (!t.Closing) {
          if (GetAttribute(t, "FACE", true, v)) st.Font.SetName(v);
          // The blank in the name keeps BGCOLOR from being read as COLOR, since the one name ends
          // with the other.
          if (GetAttribute(t, " COLOR", false, v) && !a_.SuppressColors) st.TextColor = color(v);
          if (draw && !a_.SuppressColors && GetAttribute(t, "BGCOLOR", false, v)) {
            st.SavedFontBg = st.TextBg;
            st.TextBg = color(v);
          }
          if (GetAttribute(t, "SIZE", false, v)) SetFontSize(st.Font, MarkupFontSize(MarkupNumber(v)), 1);
          if (GetAttribute(t, "STYLE", false, v)) {
            // "FONT-SIZE:12PT" is cut after its 10-character name and before "PT", giving 12.
            // Without "PT" the whole rest goes to MarkupNumber. Read after SIZE, it wins when both
            // are given.
            const size_t at = v.find("FONT-SIZE:");
            if (at != std::string::npos) {
              std::string size = v.substr(at + 10);
              size = size.substr(0, size.find("PT"));
              SetFontSize(st.Font, MarkupNumber(size), 1);
            }
          }
        } else {
          // Goes back to the font the call started with, not to that of an enclosing FONT tag. The
          // style bits stay, as they belong to other tags.
          st.Font.SetName(base_.Name());
          st.Font.SetHeight(base_.Height());
          if (draw && !a_.SuppressColors) {
            st.TextColor = static_cast<TColor>(base_.Color());
            st.TextBg = st.SavedFontBg;
          }
        }
        break;
      case A: {
        // Without HoverStyle the link styling goes to every anchor, with it only to number
        // HoverLink. The opening tag has not been counted yet, hence the 1: for HoverLink 2 the
        // second anchor gives 1 + 1 when opened and 2 + 0 when closed.
        const bool hoverCase = !a_.HoverStyle || st.AnchorCount + (t.Closing ? 0 : 1) == a_.HoverLink;
        if (!t.Closing) {
          ++st.AnchorCount;
          // Anchors are met again in the second pass, but AnchorCount is put back before it, so
          // the highest number seen is the number of anchors laid out.
          R.HyperLinks = std::max(R.HyperLinks, st.AnchorCount);
          const bool hoverFont = hoverCase && a_.HoverFontColor != clNullColor;
          if (draw && hoverCase) {
            if (a_.URLUnderline) setStyle(fsUnderline, true);
            if (a_.HoverColor != clNullColor) {
              st.SavedHoverBg = st.TextBg;
              st.TextBg = a_.HoverColor;
            }
            if (hoverFont) st.TextColor = a_.HoverFontColor;
          }
          if (!a_.SuppressColors && !(draw && hoverFont)) st.TextColor = a_.URLColor;
          // The target is the first double-quoted value, whatever its attribute's name.
          st.AnchorRef.clear();
          // With no quote the target is empty; with an opening quote only, it runs to the end of
          // the tag.
          if (const size_t q1 = t.Text.find('"'); q1 != std::string::npos) {
            const size_t q2 = t.Text.find('"', q1 + 1);
            st.AnchorRef = t.Text.substr(q1 + 1, q2 == std::string::npos ? std::string::npos : q2 - q1 - 1);
          }
          st.Anchor = true;
          st.AnchorStartD = d;
          st.AnchorStartTop = box.Top;
          st.AnchorFromEarlierLine = false;
          st.AnchorHit = false;
        } else {
          if (draw && hoverCase) {
            if (a_.URLUnderline) setStyle(fsUnderline, false);
            if (a_.HoverColor != clNullColor) st.TextBg = st.SavedHoverBg;
            if (a_.HoverFontColor != clNullColor) st.TextColor = a_.HoverFontColor;
          }
          if (!a_.SuppressColors) st.TextColor = static_cast<TColor>(base_.Color());
          st.Anchor = false;
          // The hover rectangle is built at the closing tag. An anchor begun on an earlier line
          // gets only its part on this line, from the line's left edge. MouseLink is the anchor's
          // 1-based number.
          if (st.AnchorHit) {
            R.HoverRect = st.AnchorFromEarlierLine
                              ? TRectF{box.Left, box.Top, box.Left + d, bottom}
                              : TRectF{box.Left + st.AnchorStartD, st.AnchorStartTop, box.Left + d, bottom};
            R.MouseLink = st.AnchorCount;
            st.AnchorHit = false;
          }
        }
        break;
      }
      case Img:
        Image(t, measuring, st, line, box, pen, d, noRoom, hits);
        break;
      case Control:
        FormControl(t, measuring, line, box, pen, d, noRoom, hits);
        break;
      case Hi:
        if (!t.Closing) {
          if (draw) {
            st.SavedHiBg = st.TextBg;
            st.SavedHiColor = st.TextColor;
            st.SavedHiStyle = st.Font.Style();
            st.TextColor = a_.HighlightTextColor;
            st.TextBg = a_.HighlightColor;
          }
          st.Font.SetStyle(a_.HighlightFontStyles);
        } else if (draw) {
          st.TextBg = st.SavedHiBg;
          st.TextColor = st.SavedHiColor;
          st.Font.SetStyle(st.SavedHiStyle);
        }
        break;
      case Blink:
        if (!t.Closing) {
          // In the off phase the text is painted white instead of left out, so its room and the
          // layout stay the same.
          if (!a_.Blink) st.TextColor = 0xFFFFFF;
        } else {
          st.TextColor = static_cast<TColor>(base_.Color());
        }
        break;
      case Body:
        if (t.Closing) {
          st.TextColor = static_cast<TColor>(base_.Color());
          break;
        }
        if (draw && !a_.SuppressColors) BodyPictures(t);
        if (draw && !a_.SuppressColors && GetAttribute(t, "BGCOLOR", false, v)) {
          std::string to;
          if (GetAttribute(t, "BGCOLORTO", false, to))
            g_.SetStrokeColor(color(v));
          else
            FillBox(TRectF{a_.Rect.Left - 2, a_.Rect.Top, a_.Rect.Right, a_.Rect.Bottom}, color(v));
        }
        break;
      default:  // the switches above; emoji references are not drawn here
        break;
    }
  }

  // The body's pictures: BACKGROUND tiled over the layout rectangle from its top-left corner, row by row at
  // the picture's own size; BGTOPLEFT and BGTOPRIGHT once in those corners.
  void BodyPictures(const TMarkupTagInfo& t) {
    std::string v;
    const TRectF& r = a_.Rect;
    if (GetAttribute(t, "BACKGROUND", true, v)) {
      // FindPicture looks up only names without a colon, so the prefix is taken off and the rest
      // used as the container's name.
      if (MarkupUpper(v).rfind("IDX:", 0) == 0) v.erase(0, 4);
      const TRefPicture pic = FindPicture(v);
      if (pic.Picture != nullptr) {
        const float w = static_cast<float>(pic.Picture->Width()), h = static_cast<float>(pic.Picture->Height());
        // Whole tiles are drawn and no clip is set here: in a rectangle 100 wide, a picture 40
        // wide is placed at 0, 40 and 80, the last reaching to 120.
        for (float y = r.Top; y < r.Bottom; y += h)
          for (float x = r.Left; x < r.Right; x += w) g_.DrawBitmap(x, y, pic.Picture);
      }
    }
    if (GetAttribute(t, "BGTOPLEFT", true, v)) {
      const TRefPicture pic = FindPicture(v);
      if (pic.Picture != nullptr) g_.DrawBitmap(r.Left, r.Top, pic.Picture);
    }
    if (GetAttribute(t, "BGTOPRIGHT", true, v)) {
      const TRefPicture pic = FindPicture(v);
      if (pic.Picture != nullptr) g_.DrawBitmap(r.Right - static_cast<float>(pic.Picture->Width()), r.Top, pic.Picture);
    }
  }

  // Finds the picture and its size, tests the point, then either asks for a new line or draws and
  // moves on. Both passes must reach the same size, or later runs would be drawn away from their
  // measured places.
  void Image(const TMarkupTagInfo& t, bool measuring, TState& st, TLine& line, const TRectF& box, float& pen,
             float& d, bool& noRoom, TPassHits& hits) {
    ++st.ImageCount;
    std::string src, alt, v;
    GetAttribute(t, "SRC", true, src);
    // Images are numbered alike in both passes, so the one found under the point when measuring is
    // recognised here when drawn. Only images inside an anchor are ever recorded as such.
    if (GetAttribute(t, "ALT", false, alt) && st.ImageCount == st.ImageUnderPoint) src = alt;
    // A width or height that is zero or not a number counts as not given.
    const bool hasW = GetAttribute(t, "WIDTH", false, v) && MarkupNumber(v) > 0;
    const float reqW = hasW ? static_cast<float>(MarkupNumber(v)) : 0;
    const bool hasH = GetAttribute(t, "HEIGHT", false, v) && MarkupNumber(v) > 0;
    const float reqH = hasH ? static_cast<float>(MarkupNumber(v)) : 0;
    // An image-list picture keeps the list's size, scaled to the screen resolution; it is drawn through the
    // canvas underneath.
    int listIndex = -1;
    if (MarkupUpper(src).rfind("IDX:", 0) == 0) {
      const int n = MarkupNumber(std::string_view(src).substr(4));
      // An index outside the list leaves listIndex at -1. The reference then goes to FindPicture,
      // which finds nothing because of its colon, and the image takes no room.
      if (a_.ImageList != nullptr && n >= 0 && n < a_.ImageList->Count()) listIndex = n;
    }
    const TRefPicture pic = listIndex < 0 ? FindPicture(src) : TRefPicture{};
    float w = 0, h = 0;
    if (listIndex >= 0) {
      float dpiX = 96, dpiY = 96;
      // Without a screen the size stays as in the list. At 120 dots per inch, a picture 16 wide
      // becomes 16 * 120 / 96 = 20.
      if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpiX = static_cast<float>(screen->logicalDotsPerInchX());
        dpiY = static_cast<float>(screen->logicalDotsPerInchY());
      }
      w = std::nearbyint(static_cast<float>(a_.ImageList->Width()) * dpiX / 96);
      h = std::nearbyint(static_cast<float>(a_.ImageList->Height()) * dpiY / 96);
    } else if (pic.Picture != nullptr) {
      const float pw = static_cast<float>(pic.Picture->Width()), ph = static_cast<float>(pic.Picture->Height());
      if (hasW && hasH) {
        w = reqW, h = reqH;
      } else if (hasW) {
        // The missing side follows the picture's proportions: 200 by 100 with WIDTH 50 becomes 50
        // by 25.
        w = reqW, h = std::nearbyint(ph * reqW / pw);
      } else if (hasH) {
        h = reqH, w = std::nearbyint(pw * reqH / ph);
      } else {
        w = pw, h = ph;
      }
    }
    float x = pen;
    std::string floating;
    if (GetAttribute(t, "FLOAT", false, floating) && floating != "LEFT" && floating != "RIGHT") floating.clear();
    if (floating == "RIGHT") x = box.Right - w;
    if (floating == "LEFT") x = a_.Rect.Left;
    if (st.Anchor) {
      const float px = a_.XPos - box.Left;
      if (px > d && px < d + w && a_.YPos > box.Top && a_.YPos < box.Top + h) {
        hits.ImageHit = true;
        R.AnchorVal = st.AnchorRef;
        st.ImageUnderPoint = st.ImageCount;
      }
    }
    const float boxWidth = box.Right - box.Left;
    // A picture wider than the whole line is placed anyway, since no later line could hold it.
    // With a box of 100 and 80 used, a width of 30 moves to the next line, while 120 stays and
    // sticks out.
    if (measuring && !(boxWidth >= d + w || boxWidth <= w)) {
      noRoom = true;
      // The tag is met again on the next line and counted there, so this count is taken back.
      --st.ImageCount;
      return;
    }
    if (!measuring && listIndex >= 0 && !a_.Print) {
      // Images lower than the text sit at its bottom, or centred with ALIGN "MIDDLE", or at the top with "TOP".
      const float gh = GH(st.Font);
      float top = box.Top;
      // For a text height of 20 and a picture 16 high, the top moves down by 4, by 2 with MIDDLE,
      // and not at all with TOP.
      if (h < gh && t.Upper.find("\"TOP") == std::string::npos)
        top += t.Upper.find("\"MIDDLE") != std::string::npos ? std::floor((gh - h) / 2) : gh - h;
      // bits only points at the pixels, so image must live until the drawing is done. The format
      // is fixed at 4 bytes a pixel, which makes the stride, counted in pixels, the row's bytes
      // divided by 4.
      const QImage image = a_.ImageList->Image(listIndex).convertToFormat(QImage::Format_ARGB32);
      CanvasBitmap bits;
      bits.Pixels = reinterpret_cast<const uint32_t*>(image.constBits());
      bits.Width = image.width();
      bits.Height = image.height();
      bits.Stride = static_cast<int>(image.bytesPerLine() / 4);
      const int left = static_cast<int>(std::nearbyint(x)), y = static_cast<int>(std::nearbyint(top));
      g_.Canvas().DrawBitmap(CanvasRect{left, y, left + static_cast<int>(w), y + static_cast<int>(h)}, bits,
                             CanvasRect{0, 0, image.width(), image.height()});
    }
    if (!measuring && pic.Picture != nullptr) {
      TVgBitmapFlags flags;
      flags.Stretch = true;
      g_.DrawBitmap(TRectF{x, box.Top, x + w, box.Top + h}, pic.Picture, flags);
    }
    // A gap of 2 follows a picture; one that was not found adds neither width nor gap.
    if (w > 0) {
      d += w + 2;
      pen += w + 2;
    }
    const float gh = GH(st.Font);
    if (!floating.empty()) {
      // Beside the following lines, not below them: the line keeps its text height.
      line.BaseOffset = h - gh;
      (floating == "LEFT" ? st.FloatLeft : st.FloatRight) = w;
      st.FloatBottom = box.Top + h;
      // Counts the line as full, as the picture stands at its right end.
      if (floating == "RIGHT") d = boxWidth;
      return;
    }
    // Only the measuring pass may raise the height; when drawing, the box has already been made
    // from it.
    if (measuring) line.Height = std::max(line.Height, h);
    if (t.Upper.find("\"TOP") != std::string::npos)
      line.BaseOffset = line.Height - gh;
    else if (t.Upper.find("\"MIDDLE") != std::string::npos)
      line.BaseOffset = (line.Height - gh) / 2;
    // The picture does not raise the line: the height set just above goes back to that of the
    // text.
    if (t.Upper.find("WRAP") != std::string::npos) {
      if (measuring) line.Height = gh;
      line.BaseOffset = 0;
    }
  }

  // Places a form field on the line, draws the kinds it can and reports the one under the test
  // point or asked for by its ID. A field other than CHECK and RADIO needs a WIDTH of digits and
  // blanks, or it is left out altogether.
  void FormControl(const TMarkupTagInfo& t, bool measuring, TLine& line, const TRectF& box, float& pen, float& d,
                   bool& noRoom, TPassHits& hits) {
    std::string type, width, height, id, value, v;
    GetAttribute(t, "TYPE=", false, type);
    const bool hasWidth = GetAttribute(t, "WIDTH=", false, width) && !width.empty() &&
                          width.find_first_not_of("0123456789 ") == std::string::npos;
    float ch = 25;
    if (GetAttribute(t, "HEIGHT=", false, height)) {
      double hv = 0;
      // A HEIGHT that cannot be read leaves the default of 25.
      if (ROziVerav::TryStrToFloatDot(height, hv)) ch = static_cast<float>(hv);
    }
    GetAttribute(t, "ID=", true, id);
    if (GetAttribute(t, "VALUE=", true, value)) value = ROziVerav::UnFixMarkup(value);
    const bool box2 = type == "CHECK" || type == "RADIO";
    if (!hasWidth && !box2) return;
    const float cw0 = static_cast<float>(MarkupNumber(width));
    float cw = 0, cht = 0;
    const float gh = GH(base_);
    if (box2) {
      // The box follows the resolution: 16 + 2 = 18 at factor 1 and 20 + 2 = 22 at 1.25.
      cw = cht = static_cast<float>(std::nearbyint(a_.ResFactor * 16) + 2);
    } else if (type == "BUTTON") {
      cw = cw0, cht = 22;
    } else if (type == "COMBO") {
      cw = cw0, cht = 25;
    } else {
      cw = cw0, cht = gh + 10;
    }
    const float boxWidth = box.Right - box.Left;
    const bool fits = boxWidth >= d + cw || boxWidth <= cw;
    if (measuring) {
      // HEIGHT sets the line's height, not the control's: 40 gives a line of 38. At 25 or less a
      // button's line is 23, and a combo's 25, since the line is at least as high as the control.
      line.Height = ch > 25 ? ch - 2 : (box2 ? 16.0f : 23.0f);
      if (fits) line.Height = std::max(line.Height, cht);
    }
    if (measuring && !fits) {
      noRoom = true;
      return;
    }
    const float lineH = measuring ? line.Height : box.Bottom - box.Top;
    // The control is centred between the top and bottom of the line.
    const TRectF r{pen, box.Top + (lineH - cht) / 2, pen + cw, box.Top + (lineH - cht) / 2 + cht};
    const bool active = a_.ActiveControl && id == a_.ActiveControlID;
    const bool pointInside = a_.XPos > r.Left && a_.XPos < r.Right && a_.YPos > r.Top && a_.YPos < r.Bottom;
    // Kinds other than these three draw nothing here; their rectangle and value are only reported.
    if (!measuring) {
      if (type == "CHECK") {
        g_.DrawCheckBox(r, MarkupUpper(value) == "TRUE", active, true, 1);
      } else if (type == "RADIO") {
        g_.DrawRadioButton(r, MarkupUpper(value) == "TRUE", active, true, 1);
      } else if (type == "BUTTON") {
        const TRectF b{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
        g_.DrawButton(b, active, pointInside, true, true, 1);
        DrawRun(value, b.Left + 2, b.Top + 2, static_cast<TColor>(base_.Color()), base_);
      }
    }
    if (!measuring || a_.CheckAnchor || a_.CheckHeight) {
      // With CheckAnchor, a ControlID handed in by the caller finds that control wherever the
      // point is. An empty ID is ruled out, or it would match controls without one.
      if (pointInside || (a_.CheckAnchor && !R.ControlID.empty() && R.ControlID == id)) {
        R.AnchorVal = "ctrl";
        R.ControlRect = r;
        R.ControlValue = value;
        R.ControlID = id;
        R.ControlType = type;
        hits.ControlHit = true;
      }
    }
    d += cw;
    pen += cw;
  }

  // Clears the results, then lays out line by line until the text is used up or the rectangle is
  // full. Returns whether the test point lies on a linked image, a control or, when hit-testing,
  // an anchor's text.
  bool Run() {
    // With CheckAnchor the ID is input for FormControl, so it is kept.
    if (!a_.CheckAnchor) R.ControlID.clear();
    R.ControlType.clear();
    R.ControlValue.clear();
    R.AnchorVal.clear();
    R.FocusAnchor.clear();
    R.StripVal.clear();
    R.MouseLink = -1;
    R.LineCount = 0;
    R.HyperLinks = 0;
    R.XSize = R.YSize = 0;
    R.ControlRect = TRectF{};
    TState st;
    // A copy, because the graphics' font changes with the runs; closing tags go back to it.
    base_.Assign(g_.Font());
    st.Font.Assign(base_);
    st.TextColor = static_cast<TColor>(base_.Color());
    std::string text = PrepareGraphicsHTMLText(a_.Text);
    float top = a_.Rect.Top;
    float paraLeft = -1;  // the left edge a floating paragraph hands to the next line
    bool result = false;
    while (!text.empty()) {
      float lineLeft = a_.Rect.Left + 1, lineRight = a_.Rect.Right;
      // A negative value means none. It is used for one line and then cleared.
      if (paraLeft >= 0) lineLeft = paraLeft;
      paraLeft = -1;
      if (top < st.FloatBottom) {
        lineLeft += st.FloatLeft;
        lineRight -= st.FloatRight;
      } else {
        st.FloatLeft = st.FloatRight = st.FloatBottom = 0;
      }
      // Sub- and superscript end with their line; the other switches carry on into the next.
      st.Sw.Sub = st.Sw.Sup = false;
      if (st.Anchor) st.AnchorFromEarlierLine = true;
      // Each line's remaining text is trimmed of its leading and trailing blanks.
      const size_t first = text.find_first_not_of(' ');
      text.erase(0, first == std::string::npos ? text.size() : first);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // Remaining blanks make no line of their own.
      if (text.empty()) break;
      const TState before = st;
      TLine line;
      const float m = GH(st.Font);
      // The height is not known yet, so the box reaches to the bottom of the rectangle. This pass
      // must take something from text, or the loop would not end; its hits are not used, only the
      // line's sizes and markup and what it left in st and R.
      Line(text, line, TRectF{lineLeft, top, lineRight, a_.Rect.Bottom}, true, st);
      ++R.LineCount;
      // Added after measuring, so it makes the line box higher without changing the text's own
      // height.
      line.Height += static_cast<float>(a_.LineSpacing);
      // The paragraph indent moves both edges of the line box.
      const float left = AlignLineLeft(st.Sw, lineLeft, lineRight, line.Width);
      const float right = lineRight + static_cast<float>(st.Sw.Indent);
      const TRectF box{left, top, right, top + line.Height + line.SupOffset + line.SubOffset};
      if (!a_.CheckHeight) {
        // The second pass starts from the same switches as the first; the image the first found under the
        // test point is the one whose ALT picture it shows.
        const int underPoint = st.ImageUnderPoint;
        st = before;
        st.ImageUnderPoint = underPoint;
        std::string markup = line.Markup;
        // With CheckAnchor this pass measures again in the aligned box and draws nothing. Only a
        // measuring pass reports text hits, so a drawing call can return true only for an image or
        // a control.
        const TPassHits hits = Line(markup, line, box, a_.CheckAnchor, st);
        const float baseBottom = box.Bottom - line.BaseOffset;
        // The text band is m high and ends BaseOffset above the box's bottom. With the bottom at
        // 40, an offset of 0 and m of 15, a point between 25 and 40 counts, the ends left out.
        if (hits.ControlHit || hits.ImageHit || (hits.TextHit && a_.YPos > baseBottom - m && a_.YPos < baseBottom))
          result = true;
      } else {
        st.Anchor = before.Anchor;
        st.AnchorRef = before.AnchorRef;
      }
      const float grow = line.Height + line.SupOffset + line.SubOffset;
      if (st.ParaFloat) {
        // The layout does not move down after a floating paragraph's line.
        st.ParaFloat = false;
        top = std::nearbyint(st.ParaFloatTop);
        paraLeft = st.ParaFloatLeft;
      } else {
        top += grow;
        R.YSize += grow;
      }
      // Stops when one more line of this line's starting font would pass the bottom: at a bottom
      // of 100 and m of 15, a top of 85 still goes on, 86 does not. The first line is laid out
      // however low the rectangle is. CheckHeight goes on, to get the full height.
      if (!a_.CheckHeight && top + m > a_.Rect.Bottom) text.clear();
    }
    // When no line added any height, as with an empty text, one line of the starting font is
    // reported.
    if (R.YSize == 0) R.YSize = GH(base_);
    return result;
  }

 private:
  TVgGraphics& g_;
  const TGraphicsHTMLArgs& a_;
  TGraphicsHTMLResults& R;
  TVgGraphicsFont base_;
  std::unordered_map<std::string, float> widths_;
};

// The API's font, fill and stroke as they were on entry, put back however the call ends.
class TKeepGraphicsState {
 public:
  explicit TKeepGraphicsState(TVgGraphics& g)
      : g_(g),
        fillColor_(g.Fill().Color()),
        strokeColor_(g.Stroke().Color()),
        fillKind_(g.Fill().Kind()),
        strokeKind_(g.Stroke().Kind()),
        strokeWidth_(g.Stroke().Width()) {
    // Assign makes a copy, so later font changes on the graphics do not reach it.
    font_.Assign(g.Font());
  }
  // The font is set without UseFont's comparison, which would miss a run that changed only the
  // colour.
  ~TKeepGraphicsState() {
    g_.SetFont(font_);
    g_.SetFillColor(fillColor_);
    g_.SetFillKind(fillKind_);
    g_.SetStrokeColor(strokeColor_);
    g_.SetStrokeKind(strokeKind_);
    g_.SetStrokeWidth(strokeWidth_);
  }
  // A copy would put the state back a second time, at the wrong moment.
  TKeepGraphicsState(const TKeepGraphicsState&) = delete;
  TKeepGraphicsState& operator=(const TKeepGraphicsState&) = delete;

 private:
  TVgGraphics& g_;
  TVgGraphicsFont font_;
  TColor fillColor_, strokeColor_;
  TVgGraphicsFillKind fillKind_;
  TVgGraphicsStrokeKind strokeKind_;
  float strokeWidth_;
};

// With keep the text stays as it is, which makes a comparison case-sensitive.
std::string Upper(std::string_view s, bool keep) { return keep ? std::string(s) : MarkupUpper(s); }

// Copies one tag or character reference whole from s at i into out; false when s[i] starts neither.
bool CopyMarkupUnit(std::string_view s, size_t& i, std::string& out) {
  if (s[i] == '<') {
    const size_t end = s.find('>', i);
    // A tag without its closing bracket takes the whole rest of the text.
    const size_t stop = end == std::string_view::npos ? s.size() : end + 1;
    out.append(s.substr(i, stop - i));
    i = stop;
    return true;
  }
  if (s[i] == '&') {
    const size_t semi = s.find(';', i);
    // The semicolon must come within 9 bytes of the ampersand; otherwise the ampersand is an
    // ordinary character. VisibleCharLength uses the same limit, and the two must agree.
    if (semi != std::string_view::npos && semi - i <= 9) {
      out.append(s.substr(i, semi + 1 - i));
      i = semi + 1;
      return true;
    }
  }
  return false;
}

// The length in the markup of one character of the stripped, unescaped text starting at i.
size_t VisibleCharLength(std::string_view s, size_t i) {
  if (s[i] == '&') {
    const size_t semi = s.find(';', i);
    if (semi != std::string_view::npos && semi - i <= 9) return semi + 1 - i;
  }
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so a euro sign gives 3. Cutting inside
  // one would leave broken text.
  size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

// keep is made before the renderer, so the font, fill and stroke are put back after it is gone,
// also when drawing throws.
bool GraphicsDrawHTML(TVgGraphics& Graphics, const TGraphicsHTMLArgs& Args, TGraphicsHTMLResults& Results) {
  TKeepGraphicsState keep(Graphics);
  TRenderer renderer(Graphics, Args, Results);
  return renderer.Run();
}

// Removes everything between a pair of angle brackets and leaves character references as they are.
// At the first closing bracket without an opening one before it, or a bracket without its partner,
// it stops and copies the rest unchanged.
std::string StripTags(std::string_view AText) {
  std::string out;
  std::string_view s = AText;
  for (;;) {
    const size_t lt = s.find('<'), gt = s.find('>');
    if (lt == std::string_view::npos || gt == std::string_view::npos || lt > gt) break;
    out.append(s.substr(0, lt));
    s.remove_prefix(gt + 1);
  }
  out.append(s);
  return out;
}

// Puts the ATag pair around each hit of AHilight, after removing the marks of an earlier call.
// Hits do not overlap: "aa" is found once in "aaa". Positions found in upper-cased text are used
// in the original, so upper-casing must not change its length.
std::string HilightHTML(std::string_view AText, std::string_view AHilight, std::string_view ATag, bool ADoCase) {
  const std::string tag = MarkupUpper(ATag);
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  std::string text(AText);
  // Each search starts at the front again, so a mark that forms when another is cut out goes too.
  for (const std::string& mark : {open, close}) {
    size_t p;
    while ((p = MarkupUpper(text).find(mark)) != std::string::npos) text.erase(p, mark.size());
  }
  // An empty search text only removes old marks. It must not get further: it would be found at
  // each position without moving on, and the loops below would not end.
  if (AHilight.empty()) return text;
  const std::string needle = Upper(AHilight, ADoCase);
  // A closing tag is what makes the text count as markup here.
  if (text.find("</") == std::string::npos) {
    // Plain text: the marks go around the escaped hits.
    const std::string hay = Upper(text, ADoCase);
    std::string out;
    size_t from = 0, p;
    while ((p = hay.find(needle, from)) != std::string::npos) {
      out += ROziVerav::FixMarkup(std::string_view(text).substr(from, p - from));
      out += open + ROziVerav::FixMarkup(std::string_view(text).substr(p, needle.size())) + close;
      from = p + needle.size();
    }
    out += ROziVerav::FixMarkup(std::string_view(text).substr(from));
    return out;
  }
  // Markup: hits are found in the visible text; the markup is copied up to each hit, and the hit's own
  // characters (with any tags inside) between the marks, closed and reopened around a "</FONT" inside it.
  const std::string visible = Upper(ROziVerav::UnFixMarkup(StripTags(text)), ADoCase);
  std::string out;
  // i is the place in the markup and seen the same place in visible, in bytes; the two must move
  // together. from is where the next search in visible starts.
  size_t i = 0, seen = 0, from = 0, p;
  auto copyVisible = [&](size_t count, bool inHit) {
    while (i < text.size() && count > 0) {
      if (text[i] == '<') {
        if (inHit && MarkupUpper(text.substr(i, 6)) == "</FONT") out += close + open;
        CopyMarkupUnit(text, i, out);
        continue;
      }
      const size_t n = VisibleCharLength(text, i);
      const std::string unit = text.substr(i, n);
      out += unit;
      i += n;
      // A reference is one visible character; a UTF-8 sequence is as many bytes as it has.
      const size_t advance = unit[0] == '&' ? ROziVerav::UnFixMarkup(unit).size() : n;
      seen += advance;
      // Stops at zero: the count is unsigned and would wrap round if a character had more bytes
      // than were still wanted.
      count = count > advance ? count - advance : 0;
    }
  };
  while ((p = visible.find(needle, from)) != std::string::npos) {
    // With "a", a bold "b" and "c", a search for "b" hits at 1: "a" is copied, then the opening
    // bold tag, then the marks around "b". The closing bold tag and "c" follow with the rest of
    // the text.
    copyVisible(p - seen, false);
    while (i < text.size() && text[i] == '<') CopyMarkupUnit(text, i, out);  // tags before the hit stay outside
    out += open;
    copyVisible(needle.size(), true);
    out += close;
    from = p + needle.size();
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace tidewell
