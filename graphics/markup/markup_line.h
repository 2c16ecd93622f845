#pragma once

// One line of a markup text, walked the same way by both renderers (whole pixels on the caption surface,
// Single units through the drawing API): runs and tags are cut off the text in order, the sub- and
// superscript offsets, the line height, the stripped text, hidden runs, the line-break rules and the pen and
// used width are kept here; what a run or a tag draws or hit-tests is the renderer's.

#include <algorithm>
#include <string>
#include <string_view>

#include "graphics/markup/html_markup.h"

namespace tidewell {

// What the measuring pass hands to the drawing pass of a line.
template <class N>
struct TMarkupLine {
  std::string Markup;
  N Width{}, Height{};
  N SupOffset{}, SubOffset{}, BaseOffset{};
};

template <class N>
struct TMarkupLineWalk {
  bool Measuring = true, WordWrap = true;
  N BoxWidth{};
  N ContOffset{};  // the "<OFS>" offset of continuation lines
  std::string* StripVal = nullptr;
  // Where the pen is and how much of the line is used; tags move both.
  N Pen{}, D{};
};

// The walk of one line in the box [ABoxLeft, ABoxRight]: the pen starts at the box's left, moved on by the
// continuation offset when drawing; a measuring pass starts the line's markup afresh at the height AMinHeight.
template <class N>
TMarkupLineWalk<N> StartMarkupLine(TMarkupLine<N>& ALine, bool AMeasuring, bool AWordWrap, N ABoxLeft, N ABoxRight,
                                   N AContOffset, N AMinHeight, std::string& AStripVal) {
  if (AMeasuring) {
    ALine.Markup.clear();
    ALine.Height = AMinHeight;
  }
  TMarkupLineWalk<N> walk;
  walk.Measuring = AMeasuring;
  walk.WordWrap = AWordWrap;
  walk.BoxWidth = ABoxRight - ABoxLeft;
  walk.ContOffset = AContOffset;
  walk.StripVal = &AStripVal;
  walk.Pen = ABoxLeft + (AMeasuring ? N{} : AContOffset);
  return walk;
}

// "<IND>" and "<OFS>": IND moves the pen to x from ARectLeft unless the line is already past x; OFS puts pen,
// used width and the continuation offset at x; a closing O tag sets the offset back to 0. False for other tags.
template <class N>
bool ApplyPenTag(const TMarkupTagInfo& ATag, N ARectLeft, TMarkupLineWalk<N>& AWalk, N& AContOffset) {
  if (ATag.Tag != TMarkupTag::Ind && ATag.Tag != TMarkupTag::Ofs) return false;
  std::string v;
  if (ATag.Tag == TMarkupTag::Ofs && ATag.Closing) {
    AContOffset = N{};
  } else if (GetAttribute(ATag, "X", false, v)) {
    const N x = static_cast<N>(MarkupNumber(v));
    if (ATag.Tag == TMarkupTag::Ofs) {
      AWalk.Pen = AWalk.D = AContOffset = x;
    } else if (AWalk.D < x) {
      AWalk.D = x;
      AWalk.Pen = ARectLeft + x;
    }
  }
  return true;
}

// Walks one line off `text` (the whole remaining text when measuring, the line's markup when drawing).
// AMeasure(run, height, width) gives a run's height and width in the current font. ARun(raw, run, w, rest) sees
// every visible run before the pen and used width move on (w is 0 for a lone blank; rest is the text after
// the run). ATag(tag, itemOnLine, noRoom, endLine) evaluates a tag. AAnchorOpen tells whether an anchor is
// open (a long run inside one does not end the line).
template <class N, class Measure, class Run, class Tag, class AnchorOpen>
void WalkMarkupLine(std::string& text, TMarkupLine<N>& line, TMarkupLineWalk<N>& walk, const TMarkupSwitches& sw,
                    Measure&& AMeasure, Run&& ARun, Tag&& ATag, AnchorOpen&& AAnchorOpen) {
  std::string lineText;  // the visible text so far on this line
  bool lineEnded = false, itemOnLine = false;
  while (!text.empty() && !lineEnded) {
    if (text[0] != '<') {
      const std::string raw(CutRun(text, walk.WordWrap));
      if (raw.empty()) break;
      const std::string run = ResolveRunEntities(raw);
      N rh{}, measured{};
      AMeasure(run, rh, measured);
      if (sw.Sub && line.SubOffset < rh / 4) line.SubOffset = rh / 2;
      if (sw.Sup && line.SupOffset < rh / 4) line.SupOffset = rh / 2;
      if (walk.Measuring) line.Height = std::max(line.Height, rh);
      if (walk.StripVal != nullptr) *walk.StripVal += run;
      if (sw.Hidden) {
        text.erase(0, raw.size());
        continue;
      }
      const bool blank = run == " ";
      const N w = blank ? N{} : measured;
      // Where a run goes: a word split by tags is never broken, and a run that alone fills the line stays.
      const N avail = walk.BoxWidth - walk.ContOffset;
      if (walk.Measuring && walk.WordWrap && !RunStaysOnLine(walk.D, w, avail, lineText)) break;
      bool countWidth = true;
      if (walk.Measuring && w >= avail && sw.Align == maLeft && !AAnchorOpen()) {
        lineEnded = true;  // the long run ends the line after it
        countWidth = false;
      }
      ARun(raw, run, w, std::string_view(text).substr(raw.size()));
      if (countWidth) walk.D += w;
      // A lone blank counts nothing in the line's width but is skipped over on the surface.
      walk.Pen += blank && !walk.Measuring ? measured : w;
      lineText += run;
      line.Markup += raw;
      text.erase(0, raw.size());
      continue;
    }
    const std::string_view tagView = CutTag(text);
    if (tagView.empty()) {
      text.clear();  // an unterminated tag ends the text
      break;
    }
    const std::string tag(tagView);
    bool noRoom = false, endLine = false;
    ATag(tag, itemOnLine, noRoom, endLine);
    if (noRoom && walk.Measuring) break;
    line.Markup += tag;
    text.erase(0, tag.size());
    if (endLine) lineEnded = true;
  }
  if (walk.Measuring) line.Width = walk.D;
}

}  // namespace tidewell
