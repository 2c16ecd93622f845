#pragma once

// The small dialogs other windows use: the one-line text prompt ("Get text"), the large yes/no box built from
// the smooth controls, the list from which the user re-opens an alert window, and the about box.

#include <QDialog>
#include <memory>
#include <string>

#include "graphics/pictures/modal_result.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tidewell {

class TAlertWindowsUi;
class TCEVersionInfo;
class TSavePos;
class TVgSmoothButton;
class TVgSmoothLabel;
class TVgSmoothPanel;


// ----- text prompt

class TFormRequestText : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRequestText(QWidget* AOwner = nullptr);

  QLabel* LabelInfo;
  QLineEdit* EditText;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

  // OK is enabled while the text has at least the minimum length (RequestTextMinLength).
  void UpdateOK();

 protected:
  void showEvent(QShowEvent* e) override;
};

// The minimum length of the prompt's text, set by each RequestText.
extern int RequestTextMinLength;
// The prompt, null before the first RequestText.
TFormRequestText* FormRequestText();

// Asks for a line of text: caption, info and the text to start from. With AX >= 0 the whole window, frame
// included, opens at (AX - width / 3, AY), kept 10 pixels inside the screen. AText gets the edited text whatever the
// answer. Returns mrOk or mrCancel.
int RequestText(std::string& AText, const std::string& ACaption, const std::string& AInfo, int AX, int AY,
                int AMinLength);

// ----- yes/no box

class TFormMessageBox : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMessageBox(QWidget* AOwner = nullptr);

  TVgSmoothPanel* PanelMain;
  TVgSmoothLabel* LabelMessage;
  TVgSmoothButton* ButtonYes;  // mrYes
  TVgSmoothButton* ButtonNo;   // mrNo

  // The question AMsg under the caption ACaption (its line only when there is a caption), centred on ACaller
  // (the screen's centre without one), modal; true only for "Yes".
  bool AskYesNo(QWidget* ACaller, const std::string& AMsg, const std::string& ACaption);
};

// The one yes/no box: made by the main window with itself as owner (CreateFormMessageBox), else on first use.
void CreateFormMessageBox(QWidget* AOwner);
TFormMessageBox* FormMessageBox();

// ----- alert selection

class TFormSelectAlert : public QDialog {
  Q_OBJECT
 public:
  TFormSelectAlert(TAlertWindowsUi& Alerts, QWidget* AOwner = nullptr);

  QListWidget* ListBoxAlerts;
  // Shows the alert window of a row (when it still exists) and closes the selection.
  void ShowRow(int Row);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TAlertWindowsUi& FAlerts;
};

// ----- about box

// The texts the about box shows (they belong to the maker and the distributor).
struct TAboutTexts {
  std::string ProductName;
  std::string Distributor;
  std::string Credits;
};
// The program's texts.
TAboutTexts DefaultAboutTexts();
// The disclaimer: the limited-warranty notice, the "as is" statement and the limitation of liability naming
// the distributor, as three paragraphs separated by empty lines.
std::string AboutDisclaimer(const std::string& ProductName, const std::string& Distributor);

class TAboutBoxQuayline : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBoxQuayline(QWidget* AOwner = nullptr, const TAboutTexts& Texts = DefaultAboutTexts());
  ~TAboutBoxQuayline() override;

  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* LabelDisclaimer;
  QPlainTextEdit* MemoDisclaimer;
  QPlainTextEdit* MemoCredits;
  QPushButton* OKButton;
  TSavePos* SavePos1;
  // The running program's version information, read on first use.
  TCEVersionInfo& VersionInfo();

 private:
  std::unique_ptr<TCEVersionInfo> FVersionInfo;
};

// Installs the text prompt (at the mouse) and the yes/no box into the node windows' services
// (node/ui/ui_services.h).
void InstallSmallDialogs();

}  // namespace tidewell
