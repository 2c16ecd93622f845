#pragma once

// The message console: a live grid over a message store, one message a row. Other parts fill the store and
// announce each message through NewMessage from any thread; the grid catches up on the GUI thread at most
// four times a second and only ever holds the rows on screen. The same window serves the console over the
// shared store, the message list (list mode, over a TListMessages) and the recorded message console (a store
// of its own).

#include "console/console_logic.h"
#include "console/console_tools.h"
#include "console/grid_text.h"
#include "console/message_info.h"
#include "foundation/ui/wheel_steps.h"
#include "messages/raw_messages.h"
#include "node/io_wiring.h"
#include "node/string_grid_col.h"

#include <QEvent>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QImage;
class QLabel;
class QMenu;
class QScrollBar;
class QSplitter;
class QTimer;
class QToolBar;

namespace tidewell {

class TInfoDock;

class TCheckBoxIni;
class TFormFindMessage;
class TFormMessageFilters;
class TFormProgress;
class TEditIni;
class TSavePos;

// The new-messages notice a console posts to itself: 1124 (the first user message number plus 100).
inline constexpr int WM_NEWMESSAGES = 1124;

class TConsoleGrid;

class TFormMessageConsole : public QWidget, public IMessageConsole {
  Q_OBJECT
 public:
  // AMessages null: the console makes a store of its own (5000 messages) and owns it.
  TFormMessageConsole(TRawMessages* AMessages, QWidget* AOwner, bool AListMode, const std::string& AExtName,
                      const std::string& ACaption, const THtmlViewFactory& htmlViewFactory = {});
  ~TFormMessageConsole() override;

  // Any thread: index is the store position AddMessage returned for msg. Touches only DataLock and posts
  // the new-messages event when none is outstanding.
  void NewMessage(const IRawMessagePtr& msg, int64_t index);
  // IMessageConsole: the message is looked up in the store only while a kind is being followed.
  void NewMessage(int64_t Index) override;

  void UpdateCaption();
  void HideMessageInfo();
  int32_t MaxMessages() const { return FMaxMessages; }
  void SetMaxMessages(int32_t value);

  // The kind followed (its latest arrival shown on the second row from the bottom), null for none.
  void SetFollowMessage(const IRawMessagePtr& msg);

  // Highlights, filters and the find state (shared highlight set, the console's own or the common filter sets).
  int32_t MaxHighLights() const { return FMaxHighLights; }
  void SetMaxHighLights(int32_t value);
  int32_t MaxFilters() const { return FMaxFilters; }
  void SetMaxFilters(int32_t value);
  bool UseCommonFilters() const { return FFilterSets.UseCommonFilters(); }
  void SetUseCommonFilters(bool value);
  TMessageHighlights& Highlights() const { return *FHighlights; }
  const TConsoleFilterSets& FilterSets() const { return FFilterSets; }
  int64_t FoundIndex() const { return FFoundIndex; }
  bool FindForward() const { return FFindForward; }
  IRawMessagePtr FollowMessage() const { return FQueue.FollowMessage(); }
  int64_t LastFollowIDShown() const { return LastFollowID; }

  // The tools' commands (the actions call these; the dialogs they open are modal).
  void Find();
  void FindAgain();
  void FollowThis();
  void StopFollow();
  void HighlightThis();
  void RemoveHighlight();
  void ClearHighlights();
  void EditFilters(bool Dismiss);
  void SetFiltersEnabled(bool on);
  void LoadMessages();
  // Loads a file as "Load messages..." does after its dialog.
  void LoadFile(const std::string& FileName);
  void SaveMessagesAs(bool Filtered, bool Export);
  // Saves as "Save ... as" does after its dialog.
  void SaveToFile(const std::string& FileName, TSaveMessagesFormat Format, bool Filtered);
  void Play();
  void Step();
  void Pause();
  void StopPlayback();
  bool Playing() const;
  TConsolePlayback& PlaybackControl() { return *FPlayback; }
  bool Busy() const { return FBusy; }
  bool Loading() const { return FLoading; }
  TFormProgress* FormLoadProgress() const { return FFormLoadProgress.get(); }
  // The enable rules, evaluated now (also every 250 ms while shown).
  void UpdateActions();
  QAction* ActionByName(const char* name) const;
  // Image number of the toolbar's image list (the resource "ConsoleToolbar"): a tile of 24 x 24 pixels, null
  // without the resource.
  static QImage ToolbarImage(int index);
  // The shared find dialog (created on first use) and filters dialog.
  static TFormFindMessage* FormFindMessage();
  static TFormMessageFilters* FormMessageFilters();
  static void FreeSharedDialogs();
  // The process-wide folders of the load and save dialogs.
  static std::string& LoadMessagesInitialDir();
  static std::string& SaveMessagesInitialDir();

  // Commands of the menus and keys.
  void CopySelection();
  void SelectAll();
  void ClearMessages();
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
  void ExtScroll(int count);
  void ShowSelectedInfo(bool ForceShow);
  // The page of `msg` (none when null) in the information window, as ShowSelectedInfo shows the selected one.
  void ShowMessageInfo(const IRawMessagePtr& msg, bool ForceShow);
  // After a navigation key: ShowSelectedInfo(true) once the GUI thread is back in its event loop.
  void ShowSelectedInfoSoon();
  bool InfoPending() const { return FInfoPending; }

  // State a user sees, for the owner and for tests.
  TRawMessages* Messages() const { return FMessages; }
  bool ListMode() const { return FListMode; }
  int VisibleLines() const { return FVisibleLines; }
  const std::vector<IRawMessagePtr>& ViewMessages() const { return FViewMessages; }
  const TConsoleSelection& Selection() const { return FSel; }
  const IRawMessagePtr& SelectedMessage() const { return FSelectedMessage; }
  const IRawMessagePtr& ClickedMessage() const { return FClickedMessage; }
  const TConsoleScroll& Scroll() const { return FScroll; }
  int64_t TotalMessages() const { return FTotalMessages; }
  int64_t FilteredMessages() const { return FFilteredMessages; }
  const std::vector<TStringGridCol>& ColumnSettings() const { return FColumns; }
  TFormMessageInfo* FormMessageInfo() const { return FFormMessageInfo; }
  QWidget* PanelDock() const { return FPanelDock; }
  TConsoleGrid* Grid() const { return FGrid; }
  QScrollBar* SBMessages() const { return FSBMessages; }
  QAction* ActionAutoScroll() const { return FActionAutoScroll; }
  // Ticks of the refresh timer so far, and new-messages events posted by producers.
  int TickCount() const { return FTickCount; }
  uint64_t PostedEvents() const { return FQueue.PostedEvents(); }
  // The texts of a data row on screen (0 = first data row) and column.
  std::string CellText(int row, int col) const;
  // The text a message shows in a grid column, on screen or not.
  std::string MessageCellText(const IRawMessage& msg, int col) const;
  // The grid column of the messages' time.
  int TimeColumn() const { return ColTimeStamp; }
  int SenderColumn() const { return ColSender; }
  int DestinationColumn() const { return ColDestination; }
  // Selects the message at a store position alone, as a click on its row does, scrolling it into view first;
  // false when there is no message there.
  bool SelectPosition(int64_t pos);
  // The row's store position: scroll position + row.
  int64_t RowPosition(int row) const { return FScroll.Position() + row; }

  // The refresh timer's work (250 ms after the first announcement), public for the owner's tests.
  void TimerAddStringsTimer();
  void UpdateCounts(bool Force);
  void RefreshView(int64_t AStart, bool Full);

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  friend class TConsoleGrid;
  int AddColumn(const std::string& Name, const std::string& Caption, int Width);
  void GridResized();
  void FillRow(int row, const IRawMessagePtr& msg);
  void DrawRow(class QPainter& p, int row, const QRect& rowRect);
  const TGridCellText& HeaderCaption(int col);
  const TGridCellText& CellLayoutText(int row, int col) const;
  void GridMouseDown(int row, int col, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  // The menu opened from the keyboard: on the selected message.
  void PopupFromKeyboard();
  // Before a command runs: the menus it was chosen from go, also when it was chosen through the accessibility
  // interface (which runs the command and leaves the menu open), so that a window the command opens gets the
  // keyboard and the mouse.
  void HidePopupMenus();
  void HeaderClick(int col);
  void ApplyScrollBar();
  void ScrollBarMoved(int value);
  void ClearSelection();
  void InfoDockingChanged();
  bool FollowingKind() const { return FQueue.Following(); }
  void SetSelIndex(int64_t pos);
  void CreateToolActions();
  void LoadHighlights();
  void SaveHighlights();
  // Sets the holder's text, and that of the holders of the same setting in the other consoles.
  void SetSharedSetting(TEditIni* Holder, const std::string& Text);
  void LoadFilters();
  void StoreFilters();
  void ApplyFiltering(const IRawMessagePtr& top);
  IRawMessagePtr TopMessage() const;
  void StartLoadSave(bool ALoading);
  void EndLoadSave();
  bool LoadSaveProgress();
  std::string ConsoleSettingsName() const;

  int32_t FMaxMessages = 5000;
  int FVisibleLines = 1;
  std::vector<IRawMessagePtr> FViewMessages;
  // The texts of a row on screen, laid out once: a row that stays on screen across a scroll keeps them.
  struct TRowTexts {
    const IRawMessage* Msg = nullptr;
    int64_t ID = -1;
    std::vector<TGridCellText> Cells;
  };
  std::vector<std::shared_ptr<TRowTexts>> FRowTexts;
  // While set, a refresh that only moves the rows scrolls the painted picture instead of painting it all: the
  // callers that change nothing but the view's position set it (wheel, scroll bar, the new-messages tick).
  bool FScrollPicture = false;
  struct TScrollPicture {
    TFormMessageConsole& C;
    bool Old;
    explicit TScrollPicture(TFormMessageConsole& c, bool allow = true) : C(c), Old(c.FScrollPicture) {
      C.FScrollPicture = allow;
    }
    ~TScrollPicture() { C.FScrollPicture = Old; }
    TScrollPicture(const TScrollPicture&) = delete;
    TScrollPicture& operator=(const TScrollPicture&) = delete;
  };
  int64_t PictureShift(const std::vector<std::shared_ptr<TRowTexts>>& previous, int64_t moved) const;
  TConsoleSelection FSel;
  IRawMessagePtr FClickedMessage;
  IRawMessagePtr FSelectedMessage;
  int64_t LastFollowID = -1;
  int64_t FTotalMessages = 0;
  int64_t FFilteredMessages = 0;
  TNewMessageQueue FQueue;
  TRawMessages* FMessages = nullptr;
  bool FOwnsMessages = false;
  TFormMessageInfo* FFormMessageInfo = nullptr;
  bool FListMode = false;
  TRefreshPlanner FPlanner;
  std::string FExtName;
  std::string FCaption;
  TConsoleScroll FScroll;
  bool OpenMessageInfoOnActivate = false;
  bool FirstShow = true;
  bool FUpdatingBar = false;
  bool FInfoPending = false;
  std::vector<TStringGridCol> FColumns;
  int ColSource = 0, ColTimeStamp = 0, ColPeriod = 0, ColSender = 0, ColDestination = 0, ColPriority = 0,
      ColMessage = 0, ColDescription = 0, ColData = 0;
  std::shared_ptr<TMessageHighlights> FHighlights;
  int32_t FMaxHighLights = 2;
  int32_t FMaxFilters = 1;
  TConsoleFilterSets FFilterSets;
  int64_t FFoundIndex = -1;
  bool FFindForward = true;
  std::unique_ptr<TFormProgress> FFormLoadProgress;
  bool FLoading = false;
  bool FBusy = false;
  // Whether a workbook can be written: asked on the first export, then kept.
  bool FExcelTested = false;
  bool FHasExcel = false;
  std::unique_ptr<TConsolePlayback> FPlayback;
  TEditIni* EditMessageHighlights;
  TEditIni* EditMessageAcceptFilters;
  TEditIni* EditMessageDismissFilters;
  TEditIni* EditLoadMessagesInitialDir;
  TEditIni* EditSaveMessagesInitialDir;
  TEditIni* EditLoadMessagesFileFilterIndex;
  TEditIni* EditFormatFilter;
  QTimer* TimerActions;
  QMenu* MenuMessageFilters = nullptr;
  QMenu* MenuPlayback = nullptr;
  int FTickCount = 0;
  std::unique_ptr<TGridTextLayout> FCellLayout;
  std::unique_ptr<TGridTextLayout> FHeaderLayout;
  std::vector<TGridCellText> FHeaderTexts;

  QToolBar* ToolBar1;
  TConsoleGrid* FGrid;
  QScrollBar* FSBMessages;
  QScrollBar* FHScroll;
  QSplitter* SplitterMessageInfo;
  QWidget* FPanelDock;
  std::unique_ptr<TInfoDock> FInfoDock;
  QLabel* LabelTotalMessages;
  QWidget* PanelFiltered;
  QLabel* LabelFilteredMessages;
  TEditIni* EditMessageInfoWidth;
  TCheckBoxIni* CBMessageInfoDocked;
  TSavePos* SavePos1;
  QMenu* PopupMenu1 = nullptr;
  QAction* FActionAutoScroll;
  QAction* ActionCopy = nullptr;
  QAction* ActionSelectAll = nullptr;
  // "Copy" needs a selection and "Select all" a message to select: kept right whenever either changes, so a
  // shortcut pressed straight after a click acts.
  void UpdateSelectionActions();
  QAction* ActionClear;
  QAction* ActionShowDetails;
  QTimer* TimerAddStrings;
  QTimer* TimerInvalidate;
  QTimer* TimerInfoActivate;
};

// The console's grid: a header row and the data rows on screen, painted by the console. The wheel scrolls
// through OnExtScroll (rows, negative = up), never by itself.
class TConsoleGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int DefaultRowHeight = 14;
  static constexpr int GridLineWidth = 1;
  explicit TConsoleGrid(TFormMessageConsole* console, QWidget* parent);
  std::function<void(int)> OnExtScroll;
  // Rows of the grid including the header (row 0).
  int RowAt(int y) const { return y / (DefaultRowHeight + GridLineWidth); }
  int ColAt(int x) const;
  QRect RowRect(int row) const;
  QRect CellRect(int col, int row) const;
  // Moves the data rows' picture up by `rows` (down when negative) and paints the rows that come into view.
  void ScrollRows(int rows);
  int HorizontalOffset() const { return FHOffset; }
  void SetHorizontalOffset(int v);
  int TotalWidth() const;

  // What a screen reader's table of the grid is made of: the console and the grid columns shown (in order).
  TFormMessageConsole* Console() const { return FConsole; }
  QList<int> ShownColumns() const;
  // After the messages, the columns or the selection changed: a reader hears that the table changed and of the
  // message the selection moved to (nothing while no reader listens).
  void TellReaders();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  void TellFocusedRow();
  TFormMessageConsole* FConsole;
  int FHOffset = 0;
  TWheelSteps FWheel{DefaultRowHeight};
};

// Makes the console grids read as tables by screen readers (each grid installs it; more calls change nothing).
void InstallConsoleGridAccessibility();

}  // namespace tidewell
