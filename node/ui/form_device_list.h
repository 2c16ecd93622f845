#pragma once

// "Device list": the devices of the bus device list in a virtual grid, one row per device in the list's order,
// with the page of the selected device in a docked information panel. The bus list tells the window of every
// message it takes in, on the receive threads; the window queues the positions and refreshes its rows on the
// GUI thread at most four times a second. Rows of devices silent for 62 s or more turn grey (repainted every
// 5 s). The decisions live in node/device_list_view.h; this window only applies them.

#include "foundation/ui/wheel_steps.h"
#include "node/device_list_view.h"
#include "node/n2k_devices.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QScrollBar;
class QSplitter;
class QTimer;

namespace tidewell {

class IMessageInfoWindow;
class TInfoDock;
class TN2kDeviceInfoItem;
class TSavePos;

// The grid: owner-drawn rows of 14 pixels under a header row of twice that, painted from the view. The wheel
// never scrolls the grid itself: it calls OnExtScroll with -(delta / row height), truncated, and counts as
// handled.
class TDeviceListGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int DefaultRowHeight = 14;
  static constexpr int GridLineWidth = 1;
  static constexpr int FixedRows = 1;

  TDeviceListGrid(TDeviceListView& View, QWidget* parent);

  int HeaderHeight() const { return 2 * DefaultRowHeight; }
  // The data row under y (grid row minus the header), -1 on the header.
  int DataRowAt(int y) const;
  // Rows that fit: client height div (line + row height) - fixed rows + 1.
  int VisibleLinesFor(int clientHeight) const;
  // Column widths as shown (the last column reaches to the grid's right edge).
  std::vector<int> ColumnWidths() const;

  std::function<void(int Count)> OnExtScroll;
  std::function<void(int Row, Qt::MouseButton Button, bool Shift)> OnMouseDown;
  std::function<void()> OnDoubleClick;
  std::function<void()> OnResize;
  // Now, for the age colouring: local time, the clock of a device's last-message time (LocalTimeNow when
  // unset).
  std::function<TDateTime()> Now;

  // What a screen reader's table of the grid reads: the devices the window counts ("Total devices"), not only
  // those on screen.
  TDeviceListView& View() const { return FView; }
  // After the rows or the selection changed: a reader hears of it (nothing while none listens).
  void TellReaders();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TDeviceListView& FView;
  TWheelSteps FWheel{DefaultRowHeight};
};

class TFormDeviceList : public QWidget {
  Q_OBJECT
 public:
  static constexpr unsigned WM_DEVICEUPDATE = 1124;

  // RequestSource gives the option "DeviceListRequestSource" when the page sends.
  TFormDeviceList(TN2kDevices& ADevices, std::function<int()> RequestSource, QWidget* AOwner);
  ~TFormDeviceList() override;

  // The bus list's item-update callback (any thread): queues the position and posts WM_DEVICEUPDATE.
  void UpdateDevice(const TN2kBusDevicePtr& Device, uint32_t index);
  void UpdateCaption();

  TDeviceListView& View() { return FView; }
  TDeviceListGrid* Grid() const { return StringGrid1; }
  QScrollBar* ScrollBar() const { return SBMessages; }
  QLabel* LabelTotalItems() const { return FLabelTotalItems; }
  QWidget* PanelDock() const { return FPanelDock; }
  QSplitter* Splitter() const { return SplitterMessageInfo; }
  QMenu* PopupMenu() const { return PopupMenu1; }
  IMessageInfoWindow* FormItemInfo() const { return FFormItemInfo.get(); }
  const std::shared_ptr<TN2kDeviceInfoItem>& DeviceInfoItem() const { return FDeviceInfoItem; }
  QTimer* TimerAddStrings() const { return FTimerAddStrings; }
  QTimer* TimerInvalidate() const { return FTimerInvalidate; }

  // The colour dialog of "Highlight this..." (tests answer it): true and the colour for OK.
  std::function<bool(TColor& Color)> ChooseColor;

  QAction* ActionClearMessages;
  QAction* ActionShowMessageInfo;
  QAction* ActionHighlightThis;
  QAction* ActionRemoveHighlight;
  QAction* ActionClearHighlights;

  // The refresh tick (250 ms after a notice).
  void TimerAddStringsTimer();
  void ShowSelectedInfo(bool ForceShow);
  void ClearMessages();
  void HighlightThis();
  void RemoveHighlight();
  void ClearHighlights();
  void SaveHighlights();
  void LoadHighlights();
  void UpdateActions();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void GridResized();
  void SyncScrollBar();
  void ExtScroll(int n);
  void InfoDockingChanged();

  TN2kDevices& FDevices;
  TDeviceListView FView;
  std::shared_ptr<TDeviceHighlights> FHighlights;
  std::shared_ptr<TN2kDeviceInfoItem> FDeviceInfoItem;
  std::unique_ptr<IMessageInfoWindow> FFormItemInfo;
  std::string DefCaption;
  bool FirstShow = true;
  bool FSyncing = false;
  int FMaxHighLights = 2;

  TDeviceListGrid* StringGrid1;
  QScrollBar* SBMessages;
  QSplitter* SplitterMessageInfo;
  QWidget* FPanelDock;
  std::unique_ptr<TInfoDock> FInfoDock;
  QLabel* FLabelPromptTotalItems;
  QLabel* FLabelTotalItems;
  QMenu* PopupMenu1;
  QTimer* FTimerAddStrings;
  QTimer* FTimerInvalidate;
  TSavePos* SavePos1;
};

}  // namespace tidewell
