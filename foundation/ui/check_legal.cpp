/*
 * Runs validity checks for widgets and shows a failure on the widget itself, through its palette
 * and tool tip. DoCheck calls OnCheck, which leaves its outcome in FOK and FReason, then compares
 * it with the outcome before, so that the looks are saved as a check begins to fail and put back
 * once it passes. TCheckLimit supplies an OnCheck that tests a number against two limits.
 * FormatReason builds reason texts from a printf-like format and typed arguments. CheckControls
 * runs the checks of an owner's components and joins the reasons of those that fail.
 */
#include "foundation/ui/check_legal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "foundation/number_helpers.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/prop_access.h"

namespace tidewell {

TCheckLegal::TCheckLegal(QWidget* owner) : QObject(owner), FOwner(owner) {}

// Only stores the outcome; the widget's looks follow when DoCheck reads it after OnCheck returns.
void TCheckLegal::SetResult(bool ok, const std::string& reason) {
  FOK = ok;
  FReason = reason;
}

namespace {

// Width and precision above this are taken as this: a reason text may come from settings, and "%999999999d"
// must not fill the memory.
constexpr int kMaxReasonField = 1000;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long,
// counts as one.
size_t CodePointCount(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The first `count` characters (code points) of a UTF-8 text.
std::string_view FirstCodePoints(std::string_view text, size_t count) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut falls just before the lead byte of the next character, so no character is split.
      if (n == count) return text.substr(0, i);
      ++n;
    }
  }
  return text;
}

// "%e": one digit, the separator, precision - 1 digits, "E", the exponent's sign and at least three digits.
std::string FormatScientific(double v, int precision, const TFormatSettings& fs) {
  if (!std::isfinite(v)) return FormatGeneral(v, fs);
  char buf[64];
  // The format is this function's own; only the number comes from the caller.
  std::snprintf(buf, sizeof buf, "%.*E", std::clamp(precision, 1, 18) - 1, v);
  std::string out(buf);
  if (const size_t point = out.find('.'); point != std::string::npos) out[point] = fs.DecimalSeparator;
  const size_t e = out.find('E');
  // Pads the exponent to three digits after its sign: "1.5E+05" has two, so one zero goes in at e
  // + 2 and gives "1.5E+005".
  if (e != std::string::npos && out.size() - (e + 2) < 3) out.insert(e + 2, 3 - (out.size() - (e + 2)), '0');
  return out;
}

}  // namespace

void TCheckLegal::FormatReason(std::string_view format, std::span<const TReasonArg> args) {
  std::string out;
  const TReasonArg* const first = args.data();
  const size_t count = args.size();
  size_t next = 0;  // the argument the next placeholder without an index takes
  auto digits = [&format](size_t& i) {
    int n = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      // Capped at every digit, so n * 10 cannot overflow however long the run of digits is; an
      // index is capped the same way.
      n = std::min(n * 10 + (format[i] - '0'), kMaxReasonField);
      ++i;
    }
    return n;
  };
  // A width or precision: digits, or "*" for the next argument, which must be an integer.
  auto number = [&](size_t& i, int& n, bool& ok) {
    if (i < format.size() && format[i] == '*') {
      ++i;
      if (next < count && std::holds_alternative<int64_t>(first[next]))
        n = static_cast<int>(std::clamp<int64_t>(std::get<int64_t>(first[next]), 0, kMaxReasonField));
      else
        ok = false;
      ++next;
      return;
    }
    n = digits(i);
  };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // "%" [index ":"] ["-"] [width] ["." precision] type
    const size_t start = i;
    size_t j = i + 1;
    bool ok = true;
    // Digits here are an index only if a colon follows. In "%5d" j stays put and the 5 is read
    // again as the width; in "%1:d" the index moves `next`, so later placeholders without an index
    // go on from argument 2.
    if (const size_t d = j; d < format.size() && format[d] >= '0' && format[d] <= '9') {
      size_t k = d;
      const int index = digits(k);
      if (k < format.size() && format[k] == ':') {
        next = static_cast<size_t>(index);
        j = k + 1;
      }
    }
    const bool left = j < format.size() && format[j] == '-';
    if (left) ++j;
    int width = 0, precision = -1;
    number(j, width, ok);
    if (j < format.size() && format[j] == '.') {
      ++j;
      number(j, precision, ok);
    }
    // The format ended before a type letter: the unfinished placeholder is copied as written.
    if (j >= format.size()) {
      out += format.substr(start);
      break;
    }
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[j])));
    i = j;
    std::string piece;
    // An unknown type takes no argument, while a known type uses one up even if its kind turns out
    // not to fit.
    if (std::string_view("duxefgns").find(type) == std::string_view::npos || next >= count) {
      ok = false;
    } else {
      const TReasonArg& arg = first[next++];
      const int64_t* whole = std::get_if<int64_t>(&arg);
      const double* real = std::get_if<double>(&arg);
      const std::string* text = std::get_if<std::string>(&arg);
      const TFormatSettings& fs = UserNumberFormat();
      if (type == 'd' || type == 'u' || type == 'x') {
        if (!whole) {
          ok = false;
        } else if (type == 'd') {
          piece = FormatInt(*whole, std::max(precision, 1));
        } else if (type == 'u') {
          // A negative number wraps to its unsigned 64-bit value: -1 gives 18446744073709551615.
          piece = std::to_string(static_cast<uint64_t>(*whole));
          if (static_cast<int>(piece.size()) < precision)
            piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
        } else {
          piece = FormatHex(static_cast<uint64_t>(*whole), std::max(precision, 1));
        }
      } else if (type == 's') {
        if (!text)
          ok = false;
        else
          piece = precision < 0 ? *text : std::string(FirstCodePoints(*text, static_cast<size_t>(precision)));
      } else if (!whole && !real) {
        ok = false;
      } else {
        const double v = real ? *real : static_cast<double>(*whole);
        if (type == 'f')
          piece = FormatFixed(v, precision < 0 ? 2 : std::min(precision, 18), 1, fs);
        else if (type == 'n')
          piece = FloatToDigitsStr(v, precision < 0 ? 2 : std::min(precision, 18), fs);
        else if (type == 'g')
          piece = FormatGeneral(v, fs, precision < 0 ? 15 : std::clamp(precision, 1, 17));
        else
          piece = FormatScientific(v, precision < 0 ? 15 : precision, fs);
      }
    }
    if (!ok) {
      // A placeholder without an argument of its kind, or of no known type, stays as written.
      out += format.substr(start, j + 1 - start);
      continue;
    }
    // Width is measured in characters, not bytes: "é" under "%5s" gets four spaces.
    const size_t shown = CodePointCount(piece);
    const size_t pad = static_cast<size_t>(width) > shown ? static_cast<size_t>(width) - shown : 0;
    if (!left) out.append(pad, ' ');
    out += piece;
    if (left) out.append(pad, ' ');
  }
  FReason = std::move(out);
}

bool TCheckLegal::DoCheck() {
  if (!FOwner) return true;
  // Both must be read before OnCheck, which overwrites them.
  const bool was = FOK;
  const std::string previousReason = FReason;
  if (OnCheck) OnCheck(*this);
  const bool now = FOK;
  if (FWarningColor.isValid()) {
    // Saved only on the change from passing to failing; a second failure in a row would otherwise
    // save the warning colours as the old palette.
    if (was && !now) {
      // Remembers whether the widget had no palette of its own, so that the way back can set an
      // empty one and let it inherit again.
      FParentColor = !FOwner->testAttribute(Qt::WA_SetPalette);
      FOldPalette = FOwner->palette();
      QPalette warning = FOwner->palette();
      warning.setColor(QPalette::Base, FWarningColor);
      warning.setColor(QPalette::Window, FWarningColor);
      FOwner->setPalette(warning);
    } else if (!was && now) {
      FOwner->setPalette(FParentColor ? QPalette() : FOldPalette);
    }
  }
  if (FShowHint) {
    if (was && !now) FOldHint = FOwner->toolTip();
    // While the check keeps failing, a changed reason is added to the saved tip, not to the one
    // shown, so reasons do not pile up.
    if (!now && FReason != previousReason)
      FOwner->setToolTip(FOldHint + " " + QString::fromStdString(FReason));
    else if (!was && now)
      FOwner->setToolTip(FOldHint);
  }
  return FOK;
}

TCheckLimit::TCheckLimit(QWidget* owner) : TCheckLegal(owner) {
  OnCheck = [this](TCheckLegal&) { OnDoubleCheck(); };
}

// The check runs at once against the other limit as it stands: after SetMin(5) with FMax still 0,
// a value of 7 fails until SetMax follows.
void TCheckLimit::SetMin(double value) {
  FMin = value;
  DoCheck();
}

void TCheckLimit::SetMax(double value) {
  FMax = value;
  DoCheck();
}

double TCheckLimit::GetValue() const {
  return OnGetValue ? OnGetValue() : 0;
}

bool TCheckLimit::DoDoubleCheck(double d) const {
  // Two zero limits mean no limit at all; otherwise both ends belong to the range.
  if (FMin == 0 && FMax == 0) return true;
  return !(d < FMin) && !(d > FMax);
}

void TCheckLimit::OnDoubleCheck() {
  // The reason is cleared on a pass, so the next failure differs from it and DoCheck writes the
  // tool tip again.
  FOK = DoDoubleCheck(GetValue());
  if (FOK)
    FReason.clear();
  else
    FormatReason("Not in range [%g,%g]", {FMin, FMax});
}

// Null when the "Check" property holds no TCheckLegal; FindFailingCheck skips such components.
TCheckLegal* CheckOf(const QObject* component) {
  return qobject_cast<TCheckLegal*>(GetPropObject(component, "Check"));
}

// `test` returns true for a check that passes. Reasons are appended to what `reasons` already
// holds, one per line, and the result is the first failing component even when the search goes on
// to gather the rest; null means none failed.
QObject* FindFailingCheck(QObject* owner, const std::function<bool(TCheckLegal&)>& test, bool stopAtFirst,
                          std::string& reasons) {
  QObject* first = nullptr;
  for (QObject* component : OwnedComponents(owner)) {
    TCheckLegal* check = CheckOf(component);
    if (!check || test(*check)) continue;
    if (!reasons.empty()) reasons += "\n";
    reasons += check->Reason();
    if (!first) first = component;
    if (stopAtFirst) break;
  }
  return first;
}

QObject* CheckControls(QObject* owner, bool stopAtFirst, std::string& reasons) {
  return FindFailingCheck(
      owner, [](TCheckLegal& check) { return check.DoCheck(); }, stopAtFirst, reasons);
}

}  // namespace tidewell
