#pragma once

// Validation objects a control carries (its object property "Check"): they decide whether the control's value is
// acceptable, paint the control in a warning colour and extend its tool tip with the reason while it is not, and
// can be checked all at once for a window (the dialog buttons do that before saving).

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell {

class TCheckLegal : public QObject {
  Q_OBJECT
 public:
  // The owner is the control checked and painted, and the Qt parent.
  explicit TCheckLegal(QWidget* owner);

  bool OK() const { return FOK; }
  const std::string& Reason() const { return FReason; }
  // Colour of the owner's background while failing; an invalid colour means do not paint.
  const QColor& WarningColor() const { return FWarningColor; }
  void SetWarningColor(const QColor& value) { FWarningColor = value; }
  // Extend the owner's tool tip with the reason while failing.
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value) { FShowHint = value; }
  QWidget* Owner() const { return FOwner; }
  // The test: sets the result with SetResult.
  std::function<void(TCheckLegal& sender)> OnCheck;

  // Runs the test and adjusts the owner's colour and tool tip on a change between passing and failing; the new
  // result. True at once without an owner.
  virtual bool DoCheck();
  void SetResult(bool ok, const std::string& reason);
  // The reason as `format` with its placeholders filled in order ("Not in range [%g,%g]", {1.0, 10.0}):
  // "%" [index ":"] ["-"] [width] ["." precision] type, "%%" a percent sign. Types: "d" an integer (precision:
  // at least that many digits), "u" unsigned, "x" hexadecimal, "f" fixed (precision: decimals, 2 by default),
  // "n" fixed with thousands grouping, "g" general (precision: significant digits, 15), "e" scientific
  // (precision: digits, 15), "s" a text (precision: at most that many characters); numbers in the user's number
  // format. The width pads with blanks in front ("-": behind); "*" takes the width or precision from the next
  // argument; an index ("%1:s", from 0) picks the argument, the next placeholders go on from there. The format
  // may come from settings: a placeholder without an argument of its kind, or of no known type, is left as
  // written (its argument is used up all the same), and widths and precisions stop at 1000.
  using TReasonArg = std::variant<double, int64_t, std::string>;
  void FormatReason(std::string_view format, std::span<const TReasonArg> args);
  void FormatReason(std::string_view format, std::initializer_list<TReasonArg> args) {
    FormatReason(format, std::span<const TReasonArg>(args.begin(), args.size()));
  }

 protected:
  bool FOK = true;
  std::string FReason;

 private:
  QWidget* FOwner;
  QColor FWarningColor;
  QPalette FOldPalette;
  bool FParentColor = true;
  QString FOldHint;
  bool FShowHint = false;
};

// A range check of a double: passes when Min and Max are both 0 (no limit) or Min <= value <= Max (a value that
// is not a number passes); otherwise the reason is "Not in range [Min,Max]".
class TCheckLimit : public TCheckLegal {
  Q_OBJECT
 public:
  explicit TCheckLimit(QWidget* owner);
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  // Store the bound and check at once.
  virtual void SetMin(double value);
  virtual void SetMax(double value);
  // The value tested; 0 without one.
  std::function<double()> OnGetValue;
  virtual double GetValue() const;
  virtual bool DoDoubleCheck(double d) const;
  virtual void OnDoubleCheck();

 private:
  double FMin = 0;
  double FMax = 1e100;
};

// The validation object of a component (its object property "Check"), or nullptr.
TCheckLegal* CheckOf(const QObject* component);

// Walks the owner's own components (not those inside frames) that carry a check and collects the reasons of those
// for which `test` fails (joined by line breaks), stopping after the first when asked to. The first failing
// check's control, or nullptr.
QObject* FindFailingCheck(QObject* owner, const std::function<bool(TCheckLegal&)>& test, bool stopAtFirst,
                          std::string& reasons);
// FindFailingCheck with DoCheck as the test.
QObject* CheckControls(QObject* owner, bool stopAtFirst, std::string& reasons);

}  // namespace tidewell
