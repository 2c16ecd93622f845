#pragma once

// The mini-HTML markup of captions: preparation of a text (character references, line breaks), cutting it
// into text runs and tags, recognising tags by their first letters, reading attributes, colours and sizes.
// The renderers read the prepared text left to right, one line at a time.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/color.h"

namespace tidewell {

// The caption renderer's preparation: named references, numeric references, the first "<#", carriage returns
// to "<BR>", line feeds dropped. An "&amp;" ends as "&" without being decoded again.
std::string PrepareHTMLText(std::string_view AText);

// The drawing API renderer's preparation: named references by the text utilities' table, "&amp;" to "&"
// until none is left, the first "<#", numeric references, carriage returns to "<BR>", line feeds dropped.
std::string PrepareGraphicsHTMLText(std::string_view AText);

// "&nbsp;", "&lt;" and "&gt;" (any letter case) in a text run.
std::string ResolveRunEntities(std::string_view ARun);

// The code point of a numeric reference's digits ("65", "x41"); -1 when they are no 1 to 6 digits.
long ParseNumericReference(std::string_view ADigits);

// The text run at the start of ATail (up to the next "<"; with word wrapping up to and including the first
// blank). ATail must not start with "<".
std::string_view CutRun(std::string_view ATail, bool AWordWrap);

// The tag at the start of ATail (which starts with "<"): up to and including its ">". Empty when the rest
// is to be dropped (at most two characters, or no ">").
std::string_view CutTag(std::string_view ATail);

enum class TMarkupTag : std::uint8_t {
  None,
  B,
  I,
  U,
  S,
  UL,
  LI,
  BR,
  HR,
  P,
  Font,
  A,
  Img,
  Ind,
  Ofs,
  Sub,
  Sup,
  Shad,
  Hi,
  E,
  Blink,
  Z,
  Body,
  Emoji,
  Control
};

struct TMarkupTagInfo {
  TMarkupTag Tag = TMarkupTag::None;
  bool Closing = false;
  // The tag's text between its letters and ">" as written, and upper-cased (a-z only).
  std::string Text, Upper;
};

// Recognises a tag by its first one or two letters (case-insensitive); a closing tag needs more than three
// characters from "</" on. Unknown tags give TMarkupTag::None.
TMarkupTagInfo RecogniseTag(std::string_view ATag);

// The value of an attribute: found by substring in the upper-cased tag text, between the first and the
// second double quote after it (to the end without a second). From the text as written when AKeepCase is
// set, else from the upper-cased copy. Empty and false when the name does not occur; empty and true when no
// quote follows it. Form controls name theirs with the "=" ("WIDTH=").
bool GetAttribute(const TMarkupTagInfo& ATag, std::string_view AName, bool AKeepCase, std::string& AValue);

// Decimal digits after leading blanks, up to the first other character; 0 without any.
int MarkupNumber(std::string_view AValue);

// "#RRGGBB" (either case) or a colour name compared in lower case; an unknown name gives 0 (black).
TColor MarkupColor(std::string_view AValue);

// SIZE 1 to 5 selects 8, 10, 12, 14, 16; any other number stays.
int MarkupFontSize(int ASize);

// Plain ASCII upper-casing (a-z only), as tag names and attribute texts are compared.
std::string MarkupUpper(std::string_view AText);

enum TMarkupAlign : std::uint8_t { maLeft, maRight, maCenter };

// The switches tags turn on and off that both renderers keep alike, carried from line to line.
struct TMarkupSwitches {
  int ListLevel = 0;  // open "<UL>"
  bool Shadow = false, Sub = false, Sup = false, Error = false, Hidden = false;
  TMarkupAlign Align = maLeft;  // paragraph alignment and indent of the following lines
  int Indent = 0;
};

// The tags whose effect is the same in both renderers: the font style bits (fsBold ...) of B, I, U and S,
// the list level of UL (a "</UL>" without an open list turns underline off; "<UL>" ends the line), SUB, SUP,
// SHAD, E and Z. False (nothing changed) for any other tag.
bool ApplySwitchTag(const TMarkupTagInfo& ATag, TMarkupSwitches& ASwitches, int& AStyle, bool& AEndLine);

// ALIGN ("RIGHT", then "LEFT", then "CENTER": a later match wins) and INDENT of an opening "<P>".
void ReadParagraphLayout(const TMarkupTagInfo& ATag, TMarkupSwitches& ASwitches);

// Whether a run of width AWidth stays on a wrapped line already AUsed wide with AAvail room: when it fits
// (one unit of slack), when it alone fills the line, or when the line's text so far does not end in a blank
// (a word split by tags is never broken).
template <class N>
bool RunStaysOnLine(N AUsed, N AWidth, N AAvail, std::string_view ALineText) {
  const bool endsInBlank = !ALineText.empty() && ALineText.back() == ' ';
  return AUsed + AWidth <= AAvail + 1 || AWidth >= AAvail || !endsInBlank;
}

// The left edge of a line box of width AWidth between ALeft and ARight by the alignment, plus the indent.
template <class N>
N AlignLineLeft(const TMarkupSwitches& ASwitches, N ALeft, N ARight, N AWidth) {
  N left = ALeft;
  if (ASwitches.Align == maRight && ARight - AWidth > left) left = ARight - AWidth;
  if (ASwitches.Align == maCenter && (ARight - left - AWidth) / 2 > 0) left += (ARight - left - AWidth) / 2;
  return left + static_cast<N>(ASwitches.Indent);
}

}  // namespace tidewell
