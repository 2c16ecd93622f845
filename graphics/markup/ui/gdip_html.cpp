/*
 * Lays out prepared mini-HTML text line by line and, depending on the arguments, draws it, tests a
 * point against its anchors or measures its size. Each turn of the loop lets a measuring pass eat
 * one line off the front of the text and record that line's markup, width, height and offsets.
 * Unless just the height is wanted, the state is then put back and the recorded markup is walked
 * again at its aligned place, to draw or to hit-test. Both passes run through the shared line
 * walker, which calls back for runs and tags. Fonts, colours, anchor and counters travel from line
 * to line in one state object, while results gather in the caller's structure.
 */
#include "graphics/markup/ui/gdip_html.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/markup/html_markup.h"
#include "graphics/markup/markup_line.h"

namespace tidewell {

using namespace static_gdiplus;

namespace {

// The switches of one call, carried from line to line.
struct TState {
  CanvasFont Font;  // working font
  CanvasFont Base;  // the caller's font (after scaling): what closing tags restore from
  bool Anchor = false;
  std::string AnchorRef, AnchorTitle;
  TMarkupSwitches Sw;
  // clNone means no box behind the text, which is also one of the conditions for drawing runs in
  // batches.
  TColor TextBg = clNone;
  // One slot for each kind of tag, not a stack: an inner opening tag of the same kind overwrites
  // what the outer one saved.
  TColor SavedFontBg = clNone, SavedHiBg = clNone, SavedHoverBg = clNone;
  TColor SavedHiColor = 0;
  // Both counters are raised when their tag is met, so the first anchor or image is number 1 and
  // the -1 of ImageUnderPoint matches no image.
  int AnchorCount = 0, ImageCount = 0, ImageUnderPoint = -1;
  int ContOffset = 0;
  // Where the open anchor started: d and top of its first line, and whether that was an earlier line.
  int AnchorStartD = 0, AnchorStartTop = 0;
  // AnchorHit remembers that the test point met a run of the open anchor; the closing tag turns it
  // into the hover rectangle, since the anchor's right edge is not known earlier.
  bool AnchorFromEarlierLine = false, AnchorHit = false;
};

using TLine = TMarkupLine<int>;

// An image hit is complete in itself. A text hit says just that the point lies within a run's
// horizontal extent; Run still checks the height.
struct TPassHits {
  bool ImageHit = false, TextHit = false;
};

// Made for one call: it keeps references to the arguments and results, which must outlive it, and
// a measurement cache that relies on the graphics staying the same.
class TRenderer {
 public:
  TRenderer(TGPGraphics* g, const TGDIPHTMLArgs& a, TGDIPHTMLResults& r) : g_(g), a_(a), R(r) {}

  // Measurements are kept for the length of the call: captions repeat their words and fonts.
  static std::string Key(char kind, const std::string& text, const CanvasFont& f) {
    // The zero byte ends the font name and size and style have fixed lengths, so different fonts
    // and texts do not run together into one key. Colour is left out because it changes no
    // measurement.
    std::string key;
    key.reserve(text.size() + f.Name.size() + 24);
    key += kind;
    key += f.Name;
    key += '\0';
    key.append(reinterpret_cast<const char*>(&f.Size), sizeof f.Size);
    key.append(reinterpret_cast<const char*>(&f.Style), sizeof f.Style);
    key += text;
    return key;
  }
  int Width(const std::string& text, const CanvasFont& f) {
    if (text.empty()) return 0;
    // One lookup both finds and reserves the entry; the 0 stands until the measurement below
    // replaces it.
    auto [it, fresh] = measured_.try_emplace(Key('w', text, f), 0);
    if (fresh) {
      // With DT_CALCRECT the call writes the text's extent back into this rectangle, so the width
      // is read from it afterwards.
      CanvasRect rect{0, 0, 10000, 10000};
      g_->DrawText(text, -1, clNone, TGPGraphics::DT_CALCRECT, f, rect);
      it->second = rect.Right - rect.Left;
    }
    return it->second;
  }
  int Height(const std::string& text, const CanvasFont& f) {
    auto [it, fresh] = measured_.try_emplace(Key('h', text, f), 0);
    if (fresh) it->second = g_->TextHeight(text, f);
    return it->second;
  }
  // The letters "gh" reach above and below the middle of a line, so their height serves as the
  // least height of a line in this font, whatever its text.
  int GH(const CanvasFont& f) { return Height("gh", f); }

  // Plain runs that follow each other on a line in one font are drawn in one call: a layer text draw costs
  // far more than the few characters it draws. The batch starts where its first run starts; the runs after
  // it keep the positions measured for them (the pen), so a batch can only end up a pixel or two shorter.
  struct TBatch {
    std::string Text;
    // End is where the pen stands after the last run added; a further run joins if it starts
    // exactly there.
    int X = 0, Y = 0, End = 0;
    CanvasFont Font;
    bool Open = false;
  };
  void Batch(const std::string& text, int x, int y, int end, const CanvasFont& f) {
    // With a batch ending at 40, a run at x 40 on the same y and in the same font is added, while
    // one at 60, after an indent or a skipped blank, draws the batch first and starts another.
    if (batch_.Open && (batch_.End != x || batch_.Y != y || !(batch_.Font == f))) Flush();
    if (!batch_.Open) {
      batch_.Open = true;
      batch_.Text.clear();
      batch_.X = x;
      batch_.Y = y;
      batch_.Font = f;
    }
    batch_.Text += text;
    batch_.End = end;
  }
  void Flush() {
    if (!batch_.Open) return;
    // The text stays in the closed batch until the next one clears it, so it can still be passed
    // on here. Batches take runs without a background, hence clNone.
    batch_.Open = false;
    DrawRun(batch_.Text, batch_.X, batch_.Y, clNone, batch_.Font);
  }

  // One call draws the run and, with a background colour, the box behind it first.
  void DrawRun(const std::string& text, int x, int y, TColor bg, const CanvasFont& f) {
    CanvasRect at{x, y, x + 10000, y + 10000};
    g_->DrawText(text, -1, bg, 0, f, at);
  }

  // One line of the text: consumes it from `text` (measuring) or draws the line's markup. Returns the hits.
  TPassHits Line(std::string& text, TLine& line, const CanvasRect& box, bool measuring, TState& st) {
    TPassHits hits;
    // Taken from the font at the start of the line; font tags further on do not change it.
    const int gh = GH(st.Font);
    int bottom = box.Bottom;
    // The line's box includes the subscript's room. Taking it off puts rules, zigzags and hover
    // rectangles at the foot of the normal text.
    if (!measuring) bottom -= line.SubOffset;
    TMarkupLineWalk<int> walk =
        StartMarkupLine(line, measuring, a_.WordWrap, box.Left, box.Right, st.ContOffset, gh, R.StripVal);
    // Reads the state's font at the time of each call, so a font or style tag affects the runs
    // after it.
    auto measure = [&](const std::string& run, int& h, int& w) {
      h = Height(run, st.Font);
      w = Width(run, st.Font);
    };
    auto onRun = [&](const std::string& raw, const std::string& run, int w, std::string_view rest) {
      const int pen = walk.Pen;
      if (measuring) {
        const int before = walk.D;
        // Positions count from the box's left, both ends included: with 40 used and a run 30 wide,
        // offsets 40 to 70 hit.
        if (st.Anchor && a_.XPos - box.Left >= before && a_.XPos - box.Left <= before + w) {
          hits.TextHit = true;
          if (a_.YPos > box.Top && a_.YPos < box.Top + gh) {
            R.AnchorVal = st.AnchorRef;
            R.FocusAnchor = st.AnchorTitle;
            st.AnchorHit = true;
          }
        }
        return;
      }
      // A lone blank draws nothing, but the walker still moves the pen by its measured width, so
      // the next run starts a new batch.
      if (run == " ") return;
      int y = box.Top;
      // The offset is room added to the line, and the text moves by half of it: a run 16 high sets
      // an offset of 8 and is raised by 4.
      if (st.Sw.Sup) y -= line.SupOffset / 2;
      if (st.Sw.Sub) y += line.SubOffset / 2;
      if (st.Sw.Shadow) {
        // Earlier text must be on the surface before the shadow, and the run itself is drawn after
        // its shadow so that it lies on top.
        Flush();
        CanvasFont sf = st.Font;
        sf.Color = a_.ShadowColor;
        DrawRun(run, pen + a_.ShadowOffset, y + a_.ShadowOffset, clNone, sf);
      }
      // Runs needing no box, underline or zigzag can wait in the batch; the others are drawn at
      // once, since their extra parts belong to this one run.
      if (st.TextBg == clNone && !st.Sw.Error && (st.Font.Style & fsUnderline) == 0) {
        Batch(run, pen, y, pen + w, st.Font);
      } else {
        Flush();
        std::string shown = run;
        // The underline runs on under the gap to the next word of the same anchor.
        if ((st.Font.Style & fsUnderline) != 0 && !rest.empty() && rest[0] != '<') {
          // For "my " followed by "link</a>" the blank stands before the closing tag, so "my _" is
          // drawn. The width was measured without the "_", so the pen is not disturbed. In the
          // drawing pass this sees just the line's own markup: an anchor that closes on a later
          // line gets no "_".
          const std::string from = raw + std::string(rest);
          const size_t close = FindCloseAnchor(from);
          if (close != std::string::npos && from.substr(0, close).find(' ') != std::string::npos) shown += "_";
        }
        DrawRun(shown, pen, y, st.TextBg, st.Font);
      }
      // FocusLink counts from 0 and AnchorCount from 1, so FocusLink 0 means the first anchor.
      if (st.Anchor && st.AnchorCount == a_.FocusLink + 1) R.FocusAnchor = st.AnchorRef;
      if (st.Sw.Error) Zigzag(pen, pen + w, bottom);
    };
    auto onTag = [&](const std::string& tag, bool& itemOnLine, bool& noRoom, bool& endLine) {
      // Indents count from the caller's rectangle, not from the aligned line. These tags draw
      // nothing and return before the flush; the moved pen makes the next run end the batch by
      // itself.
      if (ApplyPenTag(RecogniseTag(tag), a_.Rect.Left, walk, st.ContOffset)) return;
      if (!measuring) Flush();  // what a tag draws comes after the text before it
      // The pen and the used width are passed by reference, so bullets, images and emoji can move
      // them for the runs that follow.
      Tag(tag, measuring, st, line, box, walk.Pen, walk.D, bottom, itemOnLine, noRoom, endLine, hits);
    };
    WalkMarkupLine(text, line, walk, st.Sw, measure, onRun, onTag, [&] { return st.Anchor; });
    // The last runs of the line may still be waiting, and no later call would draw them at the end
    // of the text.
    Flush();
    if (walk.D + 2 > R.XSize) R.XSize = walk.D + 2;
    return hits;
  }

  // Matches the first three characters in either case, without looking for the ">". Writing the
  // bound as i + 2 keeps texts shorter than three characters from wrapping the unsigned size.
  static size_t FindCloseAnchor(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i)
      if (s[i] == '<' && s[i + 1] == '/' && (s[i + 2] == 'A' || s[i + 2] == 'a')) return i;
    return std::string::npos;
  }

  // Strokes two pixels wide alternate between 2 and 4 above the bottom. The start is rounded down
  // to an even pixel: from 13 to 18 it draws 12-14, 14-16 and 16-18.
  void Zigzag(int from, int to, int bottom) {
    TGPPen red(0xFFFF0000, 1);
    int x = from & ~1;
    bool high = false;
    while (x < to) {
      const int y1 = bottom - (high ? 4 : 2), y2 = bottom - (high ? 2 : 4);
      g_->DrawLine(&red, Single(x), Single(y1), Single(x + 2), Single(y2));
      x += 2;
      high = !high;
    }
  }

  void Tag(const std::string& tagText, bool measuring, TState& st, TLine& line, const CanvasRect& box, int& pen, int& d,
           int bottom, bool& itemOnLine, bool& noRoom, bool& endLine, TPassHits& hits) {
    const TMarkupTagInfo t = RecogniseTag(tagText);
    const bool draw = !measuring;
    std::string v;
    auto setStyle = [&](int bit, bool on) { st.Font.Style = on ? (st.Font.Style | bit) : (st.Font.Style & ~bit); };
    using enum TMarkupTag;
    // Style bits, list level and the other shared switches are finished here, including a line end
    // they ask for; the cases below handle the rest.
    if (ApplySwitchTag(t, st.Sw, st.Font.Style, endLine)) return;
    switch (t.Tag) {
      case LI: {
        if (t.Closing) {
          endLine = true;
          break;
        }
        if (itemOnLine) {
          // Stops the measuring walk with the tag still in the text, so the second item opens the
          // next line. The flag starts unset on each line, so the item is accepted there.
          noRoom = true;
          break;
        }
        itemOnLine = true;
        // The list step grows with a scale above 1 and does not shrink below it: 1.5 gives 18, 0.5
        // still gives 12.
        const int u = a_.Scale > 1 ? static_cast<int>(std::nearbyint(12 * a_.Scale)) : 12;
        d += st.Sw.ListLevel * u;
        // The pen stops one step short so that the bullet fills the last step before the text; the
        // step is added after the bullet. On level 2, unscaled, the bullet is at 12 and the text
        // at 24.
        pen += (st.Sw.ListLevel - 1) * u;
        if (draw && !st.Sw.Hidden) {
          std::string type, color, name;
          GetAttribute(t, "TYPE", false, type);
          const bool hasColor = GetAttribute(t, "COLOR", false, color);
          const TColor bullet = hasColor ? MarkupColor(color) : st.Font.Color;
          if (type == "SQUARE") {
            TGPSolidBrush b(ColorToARGB(255, bullet));
            g_->FillRectangle(&b, TGPRectF{Single(pen), Single(box.Top + 2), 8, 8});
          } else if (type == "CIRCLE") {
            TGPSolidBrush b(ColorToARGB(255, bullet));
            g_->FillEllipse(&b, TGPRectF{Single(pen), Single(box.Top + 2), 8, 8});
          } else if (type == "IMAGE") {
            GetAttribute(t, "NAME", false, name);
            IGDIPFillPicture* pic = a_.PictureContainer != nullptr ? a_.PictureContainer->FindPicture(name) : nullptr;
            if (pic != nullptr && !pic->Empty()) {
              pic->GDIPDraw(g_, TGPRectF{Single(pen), Single(box.Top + 2), Single(pic->PixelWidth()),
                                         Single(pic->PixelHeight())});
              // A picture wider than the unscaled step pushes the text on by the surplus, 8 for a
              // picture 20 wide.
              if (pic->PixelWidth() > 12) pen += pic->PixelWidth() - 12;
            }
          } else {
            // In the "Symbol" font: its character "\u00B7" is a round bullet (the character that bullet
            // has in Unicode is drawn, so a Unicode font of that name shows it too) on odd levels, "o" on
            // even ones.
            CanvasFont f = st.Font;
            f.Name = "Symbol";
            // The bullet does not take on the bold, italic or underline of the item's text.
            f.Style = 0;
            f.Color = bullet;
            DrawRun(st.Sw.ListLevel % 2 == 1 ? "\u2022" : "o", pen, box.Top, clNone, f);
          }
        }
        pen += u;
        break;
      }
      case BR:
        R.StripVal += "\r";
        endLine = true;
        break;
      case HR:
        endLine = true;
        if (draw) {
          TGPPen black(0xFF000000, 1);
          // Under the bottom that leaves out the subscript's room, as the other drawing on the line does.
          g_->DrawLine(&black, Single(box.Left), Single(bottom + 1), Single(box.Right), Single(bottom + 1));
        }
        break;
      case P:
        // Alignment and indent stay as they are after a closing tag, until another opening one
        // sets them.
        if (t.Closing) {
          endLine = true;
          st.TextBg = clNone;
          break;
        }
        ReadParagraphLayout(t, st.Sw);
        if (GetAttribute(t, "BGCOLORTO", false, v)) st.TextBg = clNone;
        break;
      case Font:
        if (!t.Closing) {
          if (GetAttribute(t, "FACE", true, v)) st.Font.Name = v;
          // The leading blank keeps the end of BGCOLOR from being found as COLOR.
          if (GetAttribute(t, " COLOR", false, v) && !a_.SuppressColors) st.Font.Color = MarkupColor(v);
          if (draw && !a_.SuppressColors && GetAttribute(t, "BGCOLOR", false, v)) {
            st.SavedFontBg = st.TextBg;
            st.TextBg = MarkupColor(v);
          }
          if (GetAttribute(t, "SIZE", false, v)) st.Font.Size = MarkupFontSize(MarkupNumber(v));
        } else {
          // Goes back to the caller's font, not to that of an enclosing font tag. The style is
          // left alone because its bits belong to their own tags.
          st.Font.Name = st.Base.Name;
          st.Font.Size = st.Base.Size;
          if (draw && !a_.SuppressColors) {
            st.Font.Color = st.Base.Color;
            st.TextBg = st.SavedFontBg;
          }
        }
        break;
      case A: {
        // An opening tag is tested before it is counted, hence the 1 added: the third anchor
        // compares as 3 at both its tags. Without HoverStyle each anchor gets this treatment.
        const bool hoverCase = !a_.HoverStyle || st.AnchorCount + (t.Closing ? 0 : 1) == a_.HoverLink;
        if (!t.Closing) {
          ++st.AnchorCount;
          // The state is put back between the passes and the same anchors are counted again, so
          // the highest number is kept, not a sum.
          R.HyperLinks = std::max(R.HyperLinks, st.AnchorCount);
          if (draw && hoverCase) {
            setStyle(fsUnderline, true);
            if (a_.HoverColor != clNone) {
              st.SavedHoverBg = st.TextBg;
              st.TextBg = a_.HoverColor;
            }
            if (a_.HoverFontColor != clNone) st.Font.Color = a_.HoverFontColor;
          }
          // The hovered anchor keeps the hover font colour set just above; without this test the
          // link colour would replace it.
          if (!a_.SuppressColors && !(a_.HoverStyle && st.AnchorCount == a_.HoverLink && a_.HoverFontColor != clNone))
            st.Font.Color = a_.URLColor;
          GetAttribute(t, "HREF", true, st.AnchorRef);
          // A missing attribute leaves the string empty, so the title of an earlier anchor does
          // not stick to this one.
          GetAttribute(t, "TITLE", true, st.AnchorTitle);
          st.Anchor = true;
          st.AnchorStartD = d;
          st.AnchorStartTop = box.Top;
          st.AnchorFromEarlierLine = false;
          st.AnchorHit = false;
        } else {
          if (draw && hoverCase) {
            setStyle(fsUnderline, false);
            if (a_.HoverColor != clNone) st.TextBg = st.SavedHoverBg;
            if (a_.HoverFontColor != clNone) st.Font.Color = a_.HoverFontColor;
          }
          if (!a_.SuppressColors) st.Font.Color = st.Base.Color;
          st.Anchor = false;
          if (st.AnchorHit) {
            // An anchor begun on an earlier line gets a rectangle for its part on the closing
            // line. Otherwise it runs from the opening tag: with the box at 11, a start of 40 and
            // an end of 90 give 51 to 101.
            if (st.AnchorFromEarlierLine)
              R.HoverRect = CanvasRect{box.Left, box.Top, box.Left + d, bottom};
            else
              R.HoverRect = CanvasRect{box.Left + st.AnchorStartD, st.AnchorStartTop, box.Left + d, bottom};
            R.MouseLink = st.AnchorCount;
            st.AnchorHit = false;
          }
        }
        break;
      }
      case Img:
        Image(t, measuring, st, line, box, pen, d, noRoom, hits);
        break;
      case Hi:
        // Colours matter just for drawing, so a measuring pass neither saves nor changes them
        // here.
        if (draw) {
          if (!t.Closing) {
            st.SavedHiBg = st.TextBg;
            st.SavedHiColor = st.Font.Color;
            st.TextBg = clHighlight;
            st.Font.Color = clHighlightText;
          } else {
            st.TextBg = st.SavedHiBg;
            st.Font.Color = st.SavedHiColor;
          }
        }
        break;
      case Blink:
        if (!t.Closing) {
          // While the Blink argument is off the text is drawn white; it keeps its room, so the
          // line does not move as it blinks.
          if (!a_.Blink) st.Font.Color = 0xFFFFFF;
        } else {
          st.Font.Color = st.Base.Color;
        }
        break;
      case Body:
        if (t.Closing) {
          st.Font.Color = st.Base.Color;
        } else if (draw && !a_.SuppressColors) {
          std::string to;
          // BGCOLOR is also found inside BGCOLORTO because names are matched as substrings, so the
          // longer name must be ruled out first.
          if (!GetAttribute(t, "BGCOLORTO", false, to)) {
            if (GetAttribute(t, "BGCOLOR", false, v)) {
              st.SavedFontBg = st.TextBg;
              st.TextBg = MarkupColor(v);
            }
          } else {
            st.TextBg = clNone;
          }
        }
        break;
      case Emoji:
        if (!st.Sw.Hidden) {
          std::string c = t.Text;
          while (!c.empty() && c.front() == ' ') c.erase(0, 1);
          while (!c.empty() && c.back() == ' ') c.pop_back();
          // The advance is the same whether measuring or drawing, so the pen agrees in both
          // passes.
          pen += DrawEmoji(g_, pen, box.Top, measuring, c);
        }
        break;
      default:  // the switches above, and the form controls of the drawing API's renderer
        break;
    }
  }

  void Image(const TMarkupTagInfo& t, bool measuring, TState& st, TLine& line, const CanvasRect& box, int& pen, int& d,
             bool& noRoom, TPassHits& hits) {
    ++st.ImageCount;
    std::string src, alt, v;
    GetAttribute(t, "SRC", true, src);
    // The measuring pass finds the image under the point after choosing its source, so the
    // exchange for the ALT picture shows in the second pass.
    if (GetAttribute(t, "ALT", false, alt) && st.ImageCount == st.ImageUnderPoint) src = alt;
    const int reqW = GetAttribute(t, "WIDTH", false, v) ? MarkupNumber(v) : 0;
    const int reqH = GetAttribute(t, "HEIGHT", false, v) ? MarkupNumber(v) : 0;
    std::string upper = src;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int w = 0, h = 0;
    // Painting waits until the size and the room on the line are known. The closures refer to the
    // pen itself, so they must run before it moves past the image.
    std::function<void()> paint;
    if (upper.rfind("IDX:", 0) == 0) {
      // "IDX:3" gives 3; without digits the number is 0, the first image. An index past the end
      // leaves the size 0 and paints nothing.
      const int n = MarkupNumber(std::string_view(src).substr(4));
      if (a_.Images != nullptr && n < a_.Images->Count()) {
        w = a_.Images->Width();
        h = a_.Images->Height();
        // A printed image of the list takes up its room without being painted.
        if (!a_.Print) paint = [this, n, &pen, &box] { a_.Images->Draw(g_, n, pen, box.Top); };
      }
    } else if (upper.rfind("SSYS:", 0) == 0 || upper.rfind("LSYS:", 0) == 0) {
      const bool large = upper[0] == 'L';
      const std::string ref = src.substr(5);
      int size = 0;
      // This first call does not draw; it asks for the size, which stays 0 for a reference that is
      // no file.
      DrawSystemIcon(g_, pen, box.Top, size, a_.ResFactor, a_.Print, false, large, ref);
      w = h = size;
      paint = [this, large, ref, &pen, &box] {
        int s = 0;
        DrawSystemIcon(g_, pen, box.Top, s, a_.ResFactor, a_.Print, true, large, ref);
      };
    } else if (src.find(':') == std::string::npos && a_.PictureContainer != nullptr) {
      IGDIPFillPicture* pic = a_.PictureContainer->FindPicture(src);
      if (pic != nullptr && !pic->Empty()) {
        w = pic->PixelWidth();
        h = pic->PixelHeight();
        // WIDTH and HEIGHT count only as a pair: a picture of 100 by 50 with WIDTH 20 alone keeps
        // its own size.
        if (reqW >= 1 && reqH >= 1) {
          w = reqW;
          h = reqH;
        }
        paint = [this, pic, w, h, &pen, &box] {
          pic->GDIPDraw(g_, TGPRectF{Single(pen), Single(box.Top), Single(w), Single(h)});
        };
      }
    }
    if (st.Anchor) {
      const int px = a_.XPos - box.Left;
      if (px > d && px < d + w && a_.YPos > box.Top && a_.YPos < box.Top + h) {
        hits.ImageHit = true;
        R.AnchorVal = st.AnchorRef;
        if (!st.AnchorTitle.empty()) R.FocusAnchor = st.AnchorTitle;
        st.ImageUnderPoint = st.ImageCount;
      }
    }
    const int boxWidth = box.Right - box.Left;
    // In a box 100 wide with 80 used, an image 30 wide moves to the next line. One as wide as the
    // box or wider stays, since no later line would have more room and it would be put off for
    // ever.
    if (measuring && boxWidth < d + w && w < boxWidth) {
      noRoom = true;
      --st.ImageCount;  // it is counted again on the next line
      return;
    }
    if (!measuring && paint) paint();
    d += w;
    pen += w;
    if (measuring) line.Height = std::max(line.Height, h);
    const int gh = GH(st.Font);
    if (t.Upper.find("\"TOP") != std::string::npos)
      line.BaseOffset = line.Height - gh;
    else if (t.Upper.find("\"MIDDLE") != std::string::npos)
      line.BaseOffset = (line.Height - gh) / 2;
    // With WRAP the line falls back to the text's height, so the following lines start beside the
    // image instead of below it.
    if (t.Upper.find("WRAP") != std::string::npos) {
      if (measuring) line.Height = gh;
      line.BaseOffset = 0;
    }
  }

  bool Run() {
    // These results start afresh, and MouseLink stays -1 unless an anchor is hit. AnchorVal and
    // HoverRect are not reset and keep the caller's values without a hit.
    R.StripVal.clear();
    R.FocusAnchor.clear();
    R.XSize = R.YSize = 0;
    R.HyperLinks = 0;
    R.MouseLink = -1;
    TState st;
    st.Font = a_.Font;
    if (a_.Scale > 0) {
      // The font's pixel height times the scale, rounded.
      const double px = std::nearbyint(a_.Font.Size * 96.0 / 72.0 * a_.Scale);
      st.Font.Size = px * 72.0 / 96.0;
    }
    st.Base = st.Font;
    std::string text = PrepareHTMLText(a_.Text);
    const int lineLeft = a_.Rect.Left + 1, lineRight = a_.Rect.Right;
    int top = a_.Rect.Top;
    bool result = false;
    while (!text.empty()) {
      // Sub- and superscript end with their line even without a closing tag.
      st.Sw.Sub = st.Sw.Sup = false;
      if (st.Anchor) st.AnchorFromEarlierLine = true;
      const TState before = st;
      TLine line;
      const int m = GH(st.Font);
      // This pass removes the line from the text, and an empty line accepts its first run whatever
      // the width, so the loop moves on.
      Line(text, line, CanvasRect{lineLeft, top, lineRight, a_.Rect.Bottom}, true, st);
      // Spacing goes between lines; the last one gets none.
      if (!text.empty()) line.Height += a_.LineSpacing;
      // The alignment is read after the pass, so a paragraph tag inside the line already applies
      // to that line. Centred between 1 and 201, a width of 100 starts at 51.
      const int left = AlignLineLeft(st.Sw, lineLeft, lineRight, line.Width);
      const CanvasRect box{left, top, lineRight, top + line.Height + line.SupOffset + line.SubOffset};
      if (!a_.CheckHeight) {
        // The second pass starts from the same switches and fonts as the first; the image the first found
        // under the test point is the one whose ALT picture it shows.
        const int underPoint = st.ImageUnderPoint;
        st = before;
        st.ImageUnderPoint = underPoint;
        // A copy is needed because Line eats the text it is given and a measuring pass also clears
        // line.Markup.
        std::string markup = line.Markup;
        const TPassHits hits = Line(markup, line, box, a_.CheckAnchor, st);
        const int baseBottom = box.Bottom - line.BaseOffset;
        // An image hit is enough; a text hit must also lie within one text height above the row's
        // foot.
        if (hits.ImageHit || (hits.TextHit && a_.YPos > baseBottom - m && a_.YPos < baseBottom)) result = true;
      } else {
        // Only measuring: the anchor switch and target as they were when the line began.
        st.Anchor = before.Anchor;
        st.AnchorRef = before.AnchorRef;
      }
      const int grow = line.Height + line.SupOffset + line.SubOffset;
      top += grow;
      R.YSize += grow;
      // Stops once another line of this height would pass the bottom. A height check goes on, as
      // it wants the size of the whole text.
      if (!a_.CheckHeight && top + m > a_.Rect.Bottom) text.clear();
    }
    // An empty text still counts as one line.
    if (R.YSize == 0) R.YSize = GH(st.Font);
    R.YSize += 2;
    return result;
  }

 private:
  TGPGraphics* g_;
  std::unordered_map<std::string, int> measured_;
  // Empty between lines, as each one ends with a flush.
  TBatch batch_;
  const TGDIPHTMLArgs& a_;
  TGDIPHTMLResults& R;
};

}  // namespace

// Without graphics the results stay untouched. A height check returns false; a drawing call
// collects no text hits, so there just an image inside an anchor can make it true.
bool GDIPDrawHTML(TGPGraphics* Graphics, const TGDIPHTMLArgs& Args, TGDIPHTMLResults& Results) {
  if (Graphics == nullptr) return false;
  TRenderer renderer(Graphics, Args, Results);
  return renderer.Run();
}

// The returned advance is the text's height in the default canvas font, not in the emoji font it
// is drawn with, and does not follow the font of the surrounding text.
int DrawEmoji(TGPGraphics* Graphics, int x, int y, bool Measuring, const std::string& Text) {
  const CanvasFont canvasDefault;  // the default font of a new canvas
  if (!Measuring) {
    CanvasFont emoji;
    emoji.Name = "Noto Color Emoji";
    emoji.Size = canvasDefault.Size;
    emoji.Color = 0;
    CanvasRect at{x, y - 2, x + 100, y + 100};
    Graphics->DrawText(Text, -1, clNone, 0, emoji, at);
  }
  return Graphics->TextHeight(Text, canvasDefault);
}

void DrawSystemIcon(TGPGraphics* Graphics, int x, int y, int& Size, double Scale, bool Print, bool ADraw, bool Large,
                    const std::string& Reference) {
  Size = 0;
  // A number is an index into the system's image list, which has no stand-in here.
  if (!Reference.empty() && MarkupNumber(Reference) > 0 &&
      Reference.find_first_not_of("0123456789 ") == std::string::npos)
    return;
  // Catches what the test above lets through: an empty reference, blanks and zero.
  if (Reference.find_first_not_of("0123456789 ") == std::string::npos) return;
  const int side = Large ? 32 : 16;
  // Set before anything is loaded, so a caller can lay out the icon without drawing it, and its
  // room is kept even if no image comes out below.
  Size = side;
  if (!ADraw) return;
  QFileIconProvider provider;
  const QFileInfo info(QString::fromStdString(Reference));
  const QIcon icon = info.exists() ? provider.icon(info) : provider.icon(QFileIconProvider::File);
  // The fixed format makes each scan line an array of QRgb values, which the copying loop relies
  // on.
  QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return;
  TGPBitmap bmp(image.width(), image.height(), PixelFormats::ARGB32);
  for (int yy = 0; yy < image.height(); ++yy) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(yy));
    for (int xx = 0; xx < image.width(); ++xx) bmp.SetPixel(xx, yy, line[xx]);
  }
  // The scale enlarges the icon on paper alone; the reported Size stays at 16 or 32.
  const Single s = Print ? Single(side * Scale) : Single(side);
  Graphics->DrawImage(&bmp, TGPRectF{Single(x), Single(y), s, s});
}

}  // namespace tidewell
