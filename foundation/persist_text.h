#pragma once

// Text forms of persisted control values and of the yes/no message window, kept apart from the widgets.

#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Memo lines as one text: every line in double quotes, a double quote inside a line written as "\0x22", lines
// joined by ','. No lines give an empty text.
std::string MemoLinesToText(const std::vector<std::string>& lines);
// The reverse: an empty text gives no lines; a text not starting with a double quote is one line; otherwise
// comma-separated items, each either in double quotes (a doubled quote inside stands for one) or bare up to the
// next comma (trimmed); "\0x22" turns back into a double quote.
std::vector<std::string> MemoTextToLines(std::string_view text);

// A check box state (0 clear, 1 ticked, 2 greyed) from text: a decimal integer clamped to 0..2, 0 when not a
// number.
int CheckStateFromText(std::string_view text);

// Why a stored text is no value of its kind, for the report of a damaged setting; empty when it is one.
// A check box state: a decimal integer (clamped as above).
std::string CheckStateTextProblem(std::string_view text);
// A number: '.' (or ',') as decimal separator, nothing else around it but blanks; within the range of a double.
std::string NumberTextProblem(std::string_view text);

// A window's position and size in whole pixels.
struct TFormRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TFormRect&) const = default;
};
// "left,top,width,height".
std::string FormPositionString(const TFormRect& r);
// Applies a position text to the present rectangle: the four numbers are cut off at ',' in this order, each
// keeping the present value when missing or not a number; left and top only unless noPos, width and height only
// unless noSize. Then the window is pulled back onto the screen: a left at or beyond the screen width, or a top at
// or beyond its height, becomes 0; so does a left (top) whose window ends before pixel 1.
TFormRect ApplyFormPositionText(std::string_view text, TFormRect present, bool noPos, bool noSize, int screenWidth,
                                int screenHeight);

// The message of the yes/no window: every two-character "\n" becomes a line break (CR LF), every "\t" a tab and
// every "\\" one backslash (so that a message can show a backslash before an n or t).
std::string UnescapeMessage(std::string_view text);
// Backslashes doubled, so that UnescapeMessage gives the text back.
std::string EscapeMessage(std::string_view text);

// Answer code of YesNoMessageBox. Yes/OK: 14 when flags has 0x200, else 6 when it has 1, else 1.
// No/closed: 3 when flags has 0x10, else 2 when it has 8, else 7.
int YesNoAnswerCode(bool yes, int flags);
// Whether the window shows only its OK button for these flags (4 or 1); otherwise Yes and No.
bool YesNoShowsOnlyOk(int flags);

}  // namespace tidewell
