#pragma once

// The program's yes/no message window: a stay-on-top dialog with a read-only message memo above the buttons
// No, Yes and OK, captioned with the program's name. The settings store asks its "Stop showing errors?"
// question, and shows the damaged settings it read, through it once InstallYesNoMessageBoxHandler has run (at
// start-up, after the application object exists).

#include <QColor>
#include <QDialog>
#include <string>

class QTextEdit;
class QTimer;

namespace tidewell {

class TOptionButton;
class TSavePos;

class TFormYesNo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormYesNo(QWidget* parent = nullptr);

  QTextEdit* MemoMessage;
  TOptionButton* ButtonNo;   // "No", result 2, cancel button
  TOptionButton* ButtonYes;  // "Yes", result 1, default
  TOptionButton* ButtonOK;   // "OK", result 1, default
  TSavePos* SavePos1;        // section "Pos"
  QTimer* Timer1;            // while shown: brought to the front every second

 protected:
  void showEvent(QShowEvent* event) override;
};

// Shows the message (escapes "\n", "\t" and "\\" of UnescapeMessage; a message of fewer than four lines is moved
// down by two blank lines) modally. A caption other than "," replaces the designed caption of that button, an
// empty caption hides it. okOnly shows only OK, otherwise Yes (and No when noVisible). True for Yes or OK.
bool ShowYesNoDialog(const std::string& message, const std::string& noCaption, const std::string& okCaption,
                     const std::string& yesCaption, Qt::Alignment alignment, bool noVisible, bool okOnly,
                     const QColor& colour);
// ShowYesNoDialog keeping the designed captions.
bool ShowYesNoMessage(const std::string& message, Qt::Alignment alignment, bool noVisible, bool okOnly,
                      const QColor& colour);
// A message-box style question: with `error` the line ERROR stands above the text on light red, otherwise the
// text is on light yellow; flags 4 or 1 show only OK, others Yes and No. The answer code of YesNoAnswerCode
// (foundation/persist_text.h): flags 0x208 give 14 for Yes and 2 for No.
int YesNoMessageBox(const std::string& text, bool error, int flags);

// Flags of a box with OK only.
inline constexpr int kYesNoOkOnlyFlags = 1;

// Makes the settings store ask its write-error question through YesNoMessageBox, once per save pass (a pass
// ends when the program is back in its event loop), and show what it could not read in one box (error, OK only)
// once the program is back in its event loop. Needs the application object. Uninstall drops both.
void InstallYesNoMessageBoxHandler();
void UninstallYesNoMessageBoxHandler();

}  // namespace tidewell
