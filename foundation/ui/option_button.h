#pragma once

// Dialog buttons that run the persistence walkers of their owner (the window or frame they sit in):
//   obOK      validate; when valid save every setting, result 1 (the dialog closes)
//   obCancel  restore every setting, result 2 (the dialog closes)
//   obSave    validate; when valid save every setting, the dialog stays
//   obRestore restore every setting, the dialog stays
//   obNone    only the button's own ModalResult, when set
// Validation runs CheckControls on the owner (every failing check with CheckAll, else the first), focuses the
// failing control and, with ShowReason, shows the reasons.

#include <QPushButton>
#include <functional>

class QShortcut;

namespace tidewell {

enum TOptionButtonType { obNone, obOK, obCancel, obSave, obRestore };

class TOptionButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(bool ShowReason READ ShowReason WRITE SetShowReason)
  Q_PROPERTY(bool CheckAll READ CheckAll WRITE SetCheckAll)
  Q_PROPERTY(tidewell::TOptionButtonType ButtonType READ ButtonType WRITE SetButtonType)
 public:
  explicit TOptionButton(QWidget* parent = nullptr);

  // Also names the button and, while its caption is empty or still contains "Button", captions it: obOK
  // "ButtonOK"/"OK" (default button), obCancel "ButtonCancel"/"Cancel" (cancel button), obSave
  // "ButtonSave"/"&Save", obRestore "ButtonRestore"/"&Restore".
  void SetButtonType(TOptionButtonType type);
  TOptionButtonType ButtonType() const { return FButtonType; }
  bool ShowReason() const { return FShowReason; }
  void SetShowReason(bool value) { FShowReason = value; }
  bool CheckAll() const { return FCheckAll; }
  void SetCheckAll(bool value) { FCheckAll = value; }
  // The result a click gives the owning dialog (0: none).
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int value) { FModalResult = value; }
  // A cancel button is clicked by Esc in its window.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value);

  // Runs before the button's own handling.
  std::function<void()> OnClick;

 private:
  void Clicked();
  bool Validate(QObject* owner, int& result);

  TOptionButtonType FButtonType = obNone;
  bool FShowReason = false;
  bool FCheckAll = false;
  bool FCancel = false;
  int FModalResult = 0;
  QShortcut* FEscape = nullptr;
};

}  // namespace tidewell
