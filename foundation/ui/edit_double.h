#pragma once

// An edit that holds one double: only number characters get in, text and value stay in step in the user's
// number format, and the value is checked against a range (property "Check", a TCheckLimit painting the edit red
// with the reason in its tool tip while out of range).
//
// The value follows the text a user types (or a caller sets); the text follows the value on SetValue, SetDigits,
// SetDesim and when the edit loses the focus. A text the edit writes from its value shows the value with the
// edit's decimals and leaves the value as it is: a value set to 0.45 shows "0.5" with one decimal and stays 0.45,
// whatever the edit shows. What a user typed is taken as shown once the edit loses the focus (typed 3.14159 with
// two decimals: 3.14). Other threads may read the value at any time (ReadValue, Value).

#include <QLineEdit>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "foundation/number_text.h"
#include "foundation/ui/check_legal.h"

namespace tidewell {

class TEditDouble : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(int Desim READ Desim WRITE SetDesim)
  Q_PROPERTY(int Digits READ Digits WRITE SetDigits)
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(tidewell::TCheckLimit* Check READ Check)
 public:
  explicit TEditDouble(QWidget* parent = nullptr);
  ~TEditDouble() override;

  // The value as last stored, read without the lock.
  double Value() const { return FValue.load(); }
  // Ignored when both the new and the present value are non-zero and differ by less than 1e-10 relative to the
  // new one (the text is not rewritten either); otherwise stored, checked and shown.
  virtual void SetValue(double value);
  // The value under the lock.
  virtual double ReadValue() const;
  // Stores the value without touching the text, then runs the check; its result.
  virtual bool StoreValue(double value);
  // Stores the number read from the text (StrToFloatLenient, the present value when there is none).
  virtual bool StoreText(const std::string& text);

  // Decimals shown (-1 free) and minimum integer digits shown (-1 free).
  int Desim() const { return FDesim; }
  virtual void SetDesim(int value);
  int Digits() const { return FDigits; }
  virtual void SetDigits(int value);
  const std::string& FloatFormat() const { return FFloatFormat; }

  // The validation object, made by CreateCheck on first use: after construction, so that the CreateCheck of a
  // class derived from this one is the one that runs.
  TCheckLimit* Check() const;

  // The number format of the text; the user's by default.
  const TFormatSettings& FormatSettings() const { return FFormat; }
  void SetFormatSettings(const TFormatSettings& fs);

  // Rewrites the text from the value: the shortest form when Desim and Digits are free, else FloatFormat. The
  // value is kept as it is.
  void UpdateText();

  // Fired after the text changed and its value was stored; listeners see clean texts only.
  std::function<void(TEditDouble& sender)> OnChange;

 protected:
  virtual TCheckLimit* CreateCheck();
  // The text changed and its value is stored: fires OnChange.
  virtual void Change();
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void TextChanged();
  // The value as UpdateText shows it.
  std::string ValueText() const;

  mutable std::recursive_mutex FLock;
  std::atomic<double> FValue{0};
  int FDesim = -1;
  int FDigits = -1;
  mutable TCheckLimit* FCheck = nullptr;
  std::string FFloatFormat;
  TFormatSettings FFormat;
  // UpdateText is writing the text: the value stays.
  bool FShowingValue = false;
  // The text was typed or set since the edit last showed its value.
  bool FTyped = false;
};

}  // namespace tidewell
