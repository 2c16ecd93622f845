#include "foundation/ui/edit_double.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "foundation/number_helpers.h"

namespace tidewell {

TEditDouble::TEditDouble(QWidget* parent) : QLineEdit(parent), FFormat(UserNumberFormat()) {
  // No check yet: a virtual call here would reach this class's CreateCheck, never a derived one's. The value 0
  // passes the check's default range, which the first use of the check confirms.
  FFloatFormat = BuildFloatFormat(FDigits, FDesim);
  connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
  FValue.store(0);
  UpdateText();
}

TEditDouble::~TEditDouble() {
  disconnect(this, nullptr, this, nullptr);
}

TCheckLimit* TEditDouble::Check() const {
  if (!FCheck) FCheck = const_cast<TEditDouble*>(this)->CreateCheck();
  return FCheck;
}

TCheckLimit* TEditDouble::CreateCheck() {
  auto* check = new TCheckLimit(this);
  check->SetWarningColor(QColor(255, 0, 0));
  check->SetShowHint(true);
  check->OnGetValue = [this] { return ReadValue(); };
  return check;
}

void TEditDouble::SetFormatSettings(const TFormatSettings& fs) {
  FFormat = fs;
  UpdateText();
}

double TEditDouble::ReadValue() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FValue.load();
}

bool TEditDouble::StoreValue(double value) {
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FValue.store(value);
  }
  return Check()->DoCheck();
}

bool TEditDouble::StoreText(const std::string& text) {
  return StoreValue(StrToFloatLenient(text, ReadValue(), FFormat));
}

void TEditDouble::SetValue(double value) {
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const double present = FValue.load();
    if (value != 0 && present != 0 && std::fabs(value - present) / std::fabs(value) < 1e-10) return;
    StoreValue(value);
  }
  UpdateText();
}

void TEditDouble::SetDesim(int value) {
  FDesim = value;
  FFloatFormat = BuildFloatFormat(FDigits, FDesim);
  UpdateText();
}

void TEditDouble::SetDigits(int value) {
  FDigits = value;
  FFloatFormat = BuildFloatFormat(FDigits, FDesim);
  UpdateText();
}

std::string TEditDouble::ValueText() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const double v = FValue.load();
  return (FDesim < 0 && FDigits < 0) ? FormatGeneral(v, FFormat) : FormatFloatPattern(FFloatFormat, v, FFormat);
}

void TEditDouble::UpdateText() {
  const std::string text = ValueText();
  // The text is the value shown with the edit's decimals: the value keeps every digit it has.
  FShowingValue = true;
  setText(QString::fromStdString(text));
  FShowingValue = false;
  FTyped = false;
}

void TEditDouble::keyPressEvent(QKeyEvent* event) {
  const QList<uint> codes = event->text().toUcs4();
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Control characters (Enter, Esc, backspace...) and commands keep their usual meaning.
  if (codes.size() == 1 && codes[0] >= 0x20 && !command) {
    const char32_t key = codes[0];
    // The key replaces the selection: it is judged against the text without the selection, at the selection's
    // start, whichever way the selection was made (after Tab or select-all the caret stands at its end, where a
    // "-" would be refused).
    QString into = text();
    int caret = cursorPosition();
    const int selStart = hasSelectedText() ? selectionStart() : -1;
    const int selLength = hasSelectedText() ? selectionLength() : 0;
    if (selStart >= 0) {
      into.remove(selStart, selLength);
      caret = selStart;
    }
    TFilteredKey filtered = FilterDoubleChar(key, into.toStdString(), caret, FFormat);
    if (filtered.key == 0) {
      if (filtered.moveCaretTo) {
        // The separator already there, in the whole text.
        int to = *filtered.moveCaretTo;
        if (selStart >= 0 && to > selStart) to += selLength;
        setCursorPosition(to);
      }
      event->accept();
      return;
    }
    if (filtered.key != key) {
      insert(QString(QChar(static_cast<char16_t>(filtered.key))));
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TEditDouble::focusOutEvent(QFocusEvent* event) {
  if (FTyped) {
    // What the user typed is shown in the edit's form, and the value is what the user now sees.
    setText(QString::fromStdString(ValueText()));
    FTyped = false;
  } else {
    UpdateText();
  }
  QLineEdit::focusOutEvent(event);
}

void TEditDouble::TextChanged() {
  const QString current = text();
  const QString clean = QString::fromStdString(CleanDoubleText(current.toStdString(), FFormat));
  if (clean != current) {
    const bool focused = hasFocus();
    const int cursor = cursorPosition();
    const int selStart = selectionStart();
    const int selLength = selectionLength();
    setText(clean);  // handled again from the top
    if (focused) {
      if (selStart >= 0 && selLength > 0)
        setSelection(std::min<int>(selStart, clean.size()), std::min<int>(selLength, clean.size() - selStart));
      else
        setCursorPosition(std::min<int>(cursor, clean.size()));
    }
    return;
  }
  if (!FShowingValue) {
    StoreText(current.toStdString());
    FTyped = true;
  }
  if (hasFocus()) {
    const int cursor = cursorPosition();
    deselect();
    setCursorPosition(cursor);
  }
  Change();
}

void TEditDouble::Change() {
  if (OnChange) OnChange(*this);
}

}  // namespace tidewell
