/*
 * Connects Qt controls to their TIniSave, so that a change by the user or by code reaches the
 * settings. Each change signal calls DoAutoSave, which goes on to save only when the persisted
 * text differs from the one last noted. Loading runs the other way, from Loaded through TIniSave
 * into the control's persisted property. Each control's destructor calls FinishIni itself, while
 * its own AsString and properties still answer; the null FIni left behind tells handlers to do
 * nothing.
 */
#include "foundation/ui/ini_controls.h"

#include <QEvent>

#include "foundation/item_names.h"
#include "foundation/persist_text.h"

namespace tidewell {

namespace {

std::vector<std::string> SplitLines(const QString& text) {
  std::vector<std::string> lines;
  // Splitting an empty string would give one empty line; an empty memo has none. "a\n" does give
  // two, "a" and "".
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
  return lines;
}

// Keeps a renamed check box's or combo box's caption in step with its name.
void FollowRename(QObject* self, std::string& lastName, const QString& newName, const QString& caption,
                  const std::function<void(const QString&)>& setCaption) {
  const std::string prefix = DefaultGenName(self->metaObject()->className());
  const std::string next = SyncCaptionWithName(lastName, newName.toStdString(), caption.toStdString(), prefix);
  // Moves on even when the caption stays, so that the next rename starts from the present name.
  lastName = newName.toStdString();
  if (next != caption.toStdString()) setCaption(QString::fromStdString(next));
}

}  // namespace

// ---- shared state ----

TIniControlState::TIniControlState(QObject* self, const char* propName) : FIni(new TIniSave(self)) {
  FIni->SetAutoSave(true);
  FIni->SetPropName(propName);
}

void TIniControlState::Loaded() {
  FLoading = false;
  // Writing the stored text into the control fires its change signal, but TIniSave refuses to save
  // while Load runs.
  FIni->Load();
}

void TIniControlState::HandleShowHide(QEvent* event) {
  if (!FIni || event->spontaneous()) return;
  if (event->type() == QEvent::Show)
    FIni->ReleaseLastSave();
  else if (event->type() == QEvent::Hide)
    FIni->DoLastSave();
}

void TIniControlState::FinishIni(bool lastSave) {
  // The final save is skipped when hiding the control already did it; the plain auto-save ignores
  // that mark and compares again.
  if (lastSave)
    FIni->DoLastSave();
  else
    FIni->DoAutoSave();
  // The TIniSave is also a QObject child of the control; deleting it here removes it from the
  // children the control would delete later.
  delete FIni;
  FIni = nullptr;
}

// ---- TEditIni ----

TEditIni::TEditIni(QWidget* parent) : QLineEdit(parent), TIniControlState(this, "Text") {
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (FIni) FIni->DoAutoSave();
  });
}

TEditIni::~TEditIni() {
  FinishIni(true);
  // TIniControlState is destroyed before the QLineEdit part, so a handler still connected after
  // this destructor could read an FIni that is gone.
  disconnect(this, nullptr, this, nullptr);
}

bool TEditIni::event(QEvent* event) {
  HandleShowHide(event);
  return QLineEdit::event(event);
}

// ---- TMemoIni ----

TMemoIni::TMemoIni(QWidget* parent) : QPlainTextEdit(parent), TIniControlState(this, "AsString") {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (FIni) FIni->DoAutoSave();
  });
}

TMemoIni::~TMemoIni() {
  FinishIni(true);
  disconnect(this, nullptr, this, nullptr);
}

std::string TMemoIni::AsString() const {
  if (!parentWidget()) return {};
  return MemoLinesToText(SplitLines(toPlainText()));
}

void TMemoIni::SetAsString(const std::string& value) {
  if (!parentWidget()) return;
  if (value.empty()) {
    clear();
    return;
  }
  // setPlainText fires textChanged, which would save at once. The earlier setting is put back
  // afterwards, not simply true, since a caller may have turned auto-save off.
  const bool autoSave = FIni->AutoSave();
  FIni->SetAutoSave(false);
  QStringList lines;
  for (const std::string& line : MemoTextToLines(value)) lines << QString::fromStdString(line);
  setPlainText(lines.join('\n'));
  FIni->SetAutoSave(autoSave);
}

bool TMemoIni::event(QEvent* event) {
  HandleShowHide(event);
  return QPlainTextEdit::event(event);
}

// ---- TCheckBoxIni ----

TCheckBoxIni::TCheckBoxIni(QWidget* parent) : QCheckBox(parent), TIniControlState(this, "AsString") {
  FIni->TextProblem = [](const std::string& text) { return CheckStateTextProblem(text); };
  FIni->ReadsReportedText = true;  // a stored text that is no number clears the box
  connect(this, &QCheckBox::stateChanged, this, [this] {
    if (FIni) FIni->DoAutoSave();
  });
  connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
    FollowRename(this, FName, name, text(), [this](const QString& caption) { setText(caption); });
  });
}

TCheckBoxIni::~TCheckBoxIni() {
  // This class does not handle show and hide, so the plain auto-save is enough here.
  FinishIni(false);
  disconnect(this, nullptr, this, nullptr);
}

std::string TCheckBoxIni::AsString() const {
  switch (checkState()) {
    case Qt::Unchecked:
      return "0";
    case Qt::Checked:
      return "1";
    default:
      return "2";
  }
}

void TCheckBoxIni::SetAsString(const std::string& value) {
  const int state = CheckStateFromText(value);
  setCheckState(state == 0 ? Qt::Unchecked : (state == 1 ? Qt::Checked : Qt::PartiallyChecked));
}

// ---- TComboBoxIni ----

TComboBoxIni::TComboBoxIni(QWidget* parent) : QComboBox(parent), TIniControlState(this, "AsString") {
  connect(this, &QComboBox::currentTextChanged, this, [this] {
    if (FIni) FIni->DoAutoSave();
  });
  connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
    // Without an edit field the current text is the selected item's, which a rename must not
    // touch.
    if (isEditable()) FollowRename(this, FName, name, currentText(), [this](const QString& c) { setEditText(c); });
  });
}

TComboBoxIni::~TComboBoxIni() {
  FinishIni(true);
  disconnect(this, nullptr, this, nullptr);
}

std::string TComboBoxIni::AsString() const {
  if (isEditable()) return currentText().toStdString();
  return currentIndex() >= 0 ? itemText(currentIndex()).toStdString() : std::string();
}

void TComboBoxIni::SetAsString(const std::string& value) {
  const QString text = QString::fromStdString(value);
  if (isEditable()) {
    setEditText(text);
    return;
  }
  const int index = findText(text, Qt::MatchFixedString);  // whole text, without regard to case
  // With "Red" selected and a text "Blue" that is not in the list, the index is -1 and "Red"
  // stays.
  if (index >= 0) setCurrentIndex(index);
}

bool TComboBoxIni::event(QEvent* event) {
  HandleShowHide(event);
  return QComboBox::event(event);
}

}  // namespace tidewell
