#pragma once

// "Message info": one page of details (a message's decoded fields, a bus device) as HTML or as plain text,
// floating on top or docked into a panel of its owner window. Page loads are paced to at most one per
// 0.25 s; a request that comes sooner is kept and shown at the end of that window, so the last of a burst is
// never lost. A refresh keeps the reader's scroll position, caret and selection, and waits while a mouse
// button is held in the HTML view.

#include "console/console_logic.h"
#include "console/html_view.h"
#include "node/ui/info_item.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QMenu;
class QTextEdit;
class QTimer;

namespace tidewell {

class TSavePos;

// Writes a page (HTML or text) into the stream.
using TGetMessagesInfoCB2 = std::function<void(std::string& MsgData)>;
// Writes a text page as lines.
using TGetMessagesInfoCB = std::function<void(std::vector<std::string>& MsgData)>;

class TFormMessageInfo : public QWidget {
  Q_OBJECT
 public:
  // The HTML view comes from the factory (the text-browser stand-in when none is given).
  explicit TFormMessageInfo(QWidget* owner, const THtmlViewFactory& htmlViewFactory = {});
  ~TFormMessageInfo() override;

  void AddHtml(bool ForceShow, const TGetMessagesInfoCB2& Callback);
  void AddHtml(const IInfoItemPtr& AInfoItem, bool ForceShow);
  void UpdateHtml(bool ForceShow, const TGetMessagesInfoCB2& Callback);
  void UpdateHtml(bool ForceShow);
  void AddInfo(const std::vector<std::string>& Data, bool ForceShow);
  void AddInfo(bool ForceShow, const TGetMessagesInfoCB& Callback);
  void AddInfo(bool ForceShow, const TGetMessagesInfoCB2& Callback);
  void UpdateInfo(bool ForceShow, const TGetMessagesInfoCB2& Callback);
  void UpdateInfo(bool ForceShow, const TGetMessagesInfoCB& Callback);
  void UpdateInfo(const std::vector<std::string>& Data, bool ForceShow);
  void Clear();
  void SelectHtml();
  void SelectRichEdit();

  bool Docked() const;
  void SetDocked(bool v) { SetDockedShow(v, true); }
  void SetDockedShow(bool val, bool ShowIfUndocked);
  QWidget* DockParent() const { return FDockParent; }
  void SetDockParent(QWidget* p);
  bool DisableClose() const { return FDisableClose; }
  void SetDisableClose(bool v) { FDisableClose = v; }
  bool Updating() const { return FUpdating; }
  void SetOnDockingChanged(std::function<void()> cb) { FOnDockingChanged = std::move(cb); }
  void SetOnClose(std::function<void()> cb) { FOnClose = std::move(cb); }
  const IInfoItemPtr& InfoItem() const { return FInfoItem; }

  // The parts a user sees, for the owner and for tests.
  IHtmlView* DocViewer() const { return FDocViewer.get(); }
  QTextEdit* RichEdit() const { return RichEdit1; }
  QFrame* PanelBackground() const { return FPanelBackground; }
  QMenu* PopupMenuHtml() const { return FPopupMenuHtml; }
  QAction* ActionDocked() const { return FActionDocked; }
  bool HtmlVisible() const { return FHtmlSelected; }
  bool UpdatePending() const { return FUpdateData; }

  // The refresh timer's work (50 ms while a page waits).
  void TimerUpdateTimer();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  double Now() const;
  void ShowRule(bool ForceShow);
  void LoadRichText(const std::string& text);
  void SetTabStops();
  void PanelInto(QWidget* parent, bool docked);
  void PopupHtmlAboutToShow();

  QFrame* FPanelBackground;
  QTextEdit* RichEdit1;
  std::unique_ptr<IHtmlView> FDocViewer;
  QMenu* FPopupMenuHtml;
  QMenu* FPopupMenuRichEdit;
  QAction* FActionDocked;
  QAction* FActionCopy;
  QAction* FActionSelectAll;
  QTimer* TimerUpdate;
  TSavePos* SavePos1;

  bool FUpdating = false;
  bool FDisableClose = false;
  std::function<void()> FOnDockingChanged;
  std::function<void()> FOnClose;
  QWidget* FDockParent = nullptr;
  std::string DataStream;
  bool FUpdateData = false;
  bool DisableUpdate = false;
  bool FHtmlSelected = false;
  TUpdatePacer FPacer;
  IInfoItemPtr FInfoItem;
};

}  // namespace tidewell
