// The device list window offscreen with a stand-in information window: rows, scroll range and count, age and
// highlight colours on a grab, clicks, the wheel, "Clear", notices from other threads, the highlight rules
// and the panel width across a restart, and a device that appears from frames through the dispatcher.

#include "node/ui/form_device_list.h"

#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "node/io_wiring.h"
#include "node/receive_dispatch.h"
#include "node/receive_dispatcher.h"
#include "node/tests/n2k_node_test_support.h"
#include "node/tests/ui/message_info_double.h"
#include "node/ui/contrast_text_color.h"
#include "node/ui/n2k_device_info_item.h"
#include "testsupport/node_harness.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <filesystem>
#include <thread>

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr uint64_t BaseName = 0x8012345600000000ULL;

class DeviceListWindow : public test::QtTestCase {
 protected:
  // A picture to look at: into $TW_GRAB_DIR when set, else into the test's own folder.
  QString OutPng(const char* name) const { return QString::fromStdString(grabs.GrabPath(name).string()); }
  test::TempDir grabs;
  void SetUp() override {
    test::InitN2kTables();
    devices.SetRequestSource(255);
    devices.SetRunning(true);
    clock.Advance(1.6);
    devices.Update(*test::AnyMessage(200));
    Open();
  }
  void TearDown() override { devices.SetOnItemUpdate({}); }
  void Open() {
    form = std::make_unique<TFormDeviceList>(devices, [this] { return requestSource; }, nullptr);
    devices.SetOnItemUpdate([f = form.get()](const TN2kBusDevicePtr& d, uint32_t i) { f->UpdateDevice(d, i); });
    info = infoFactory.last;
    form->resize(1027, 400);
    form->show();
    ASSERT_TRUE(test::WaitUntil([&] { return form->isVisible(); }, 5000));
    QCoreApplication::processEvents();
  }
  void AddDevices(int n, int first = 0) {
    for (int i = first; i < first + n; ++i) {
      const auto src = static_cast<uint8_t>(10 + i);
      devices.Update(*test::AddressClaim(src, BaseName + static_cast<uint64_t>(i)));
      devices.Update(*test::AnyMessage(src));
    }
  }
  // Runs the refresh the notices started.
  void Refresh() {
    ASSERT_TRUE(test::WaitUntil([&] { return !form->TimerAddStrings()->isActive(); }, 5000));
    form->TimerAddStringsTimer();
  }
  TDeviceListGrid* grid() { return form->Grid(); }
  QPoint RowPoint(int r) {
    return QPoint(30, grid()->HeaderHeight() + 1 + r * (TDeviceListGrid::DefaultRowHeight + 1) + 7);
  }
  QColor PixelOfRow(int r) {
    const QImage img = grid()->grab().toImage();
    return img.pixelColor(RowPoint(r) + QPoint(60, 4));  // in the cell, right of its text
  }
  // The user drags the splitter's handle dx pixels (negative: the dock panel grows).
  void DragSplitter(int dx) {
    QSplitterHandle* handle = form->Splitter()->handle(1);
    ASSERT_TRUE(handle && handle->isVisible());
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                     handle->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(dx, 0));
    QCoreApplication::processEvents();
  }
  void Wheel(int delta) {
    QWheelEvent e(QPointF(50, 50), grid()->mapToGlobal(QPointF(50, 50)), QPoint(0, 0), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid(), &e);
    EXPECT_TRUE(e.isAccepted());
  }

  test::SettingsSandbox box;
  test::ScopedMessageInfoDouble infoFactory;
  test::FakeClock& clock = test::MessageTestClock();
  test::RecordingSender sender;
  TN2kDevices devices;
  int requestSource = 251;
  std::unique_ptr<TFormDeviceList> form;
  test::MessageInfoDouble* info = nullptr;
};

TEST_F(DeviceListWindow, FiveDevicesFiveRowsCountAndTheLeastScrollRange) {
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->docked);  // docked at the first show without being shown
  EXPECT_FALSE(info->window->isVisible());
  EXPECT_FALSE(form->PanelDock()->isVisible());  // no page yet: the grid has the width
  EXPECT_EQ(form->findChild<QLabel*>("LabelPromptTotalItems")->text(), "Total devices");
  AddDevices(5);
  Refresh();
  EXPECT_EQ(form->LabelTotalItems()->text(), "5");
  EXPECT_EQ(form->View().SBMax(), 100);
  const int visible = form->View().VisibleLines();
  EXPECT_EQ(visible, grid()->VisibleLinesFor(grid()->height()));
  EXPECT_EQ(form->ScrollBar()->minimum(), 0);
  EXPECT_EQ(form->ScrollBar()->maximum(), 100 - visible + 1);
  EXPECT_EQ(form->ScrollBar()->pageStep(), visible);
  EXPECT_EQ(form->View().RowTexts(4)[ColSource], "14");
  EXPECT_EQ(form->View().RowTexts(5)[ColSource], "");
  EXPECT_EQ(PixelOfRow(5), QColor(Qt::white));
  form->grab().save(OutPng("device_list_window.png"));

  // Many devices: only the rows that fit are filled.
  AddDevices(60, 5);
  Refresh();
  EXPECT_EQ(form->LabelTotalItems()->text(), "65");
  EXPECT_EQ(form->View().ViewDevices().size(), static_cast<size_t>(visible));
}

// The grid has the window's width until a device's page is asked for; then the docked page takes its kept
// width beside the grid, and "Clear" gives the width back.
TEST_F(DeviceListWindow, TheGridFillsTheWindowUntilAPageIsShownDocked) {
  AddDevices(3);
  Refresh();
  auto* gridArea = form->findChild<QWidget*>("GridArea");
  ASSERT_TRUE(gridArea);
  const int bar = form->ScrollBar()->isVisible() ? form->ScrollBar()->width() : 0;
  EXPECT_FALSE(form->PanelDock()->isVisible());
  EXPECT_GE(gridArea->width(), form->width() - bar - 2);
  EXPECT_GE(grid()->width(), gridArea->width() - 2);
  form->grab().save(OutPng("device_list_no_page.png"));
  // A click selects a device: its page shows in the dock, which leaves the grid the larger part, wide enough
  // for all its columns.
  QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, RowPoint(1));
  ASSERT_TRUE(form->PanelDock()->isVisible());
  EXPECT_GT(gridArea->width(), form->PanelDock()->width());
  int columns = 0;
  for (const TStringGridCol& c : DeviceListColumns()) columns += c.Width + TDeviceListGrid::GridLineWidth;
  EXPECT_GE(gridArea->width(), columns);
  EXPECT_GE(gridArea->width() + form->PanelDock()->width() + form->Splitter()->handleWidth() + bar, form->width() - 2);
  form->grab().save(OutPng("device_list_docked_page.png"));
  EXPECT_THAT(info->page, HasSubstr("Source:"));
  form->ActionClearMessages->trigger();
  EXPECT_FALSE(form->PanelDock()->isVisible());
  EXPECT_GE(gridArea->width(), form->width() - bar - 2);
}

// The window comes back where the user left it, at the size the user gave it (section "Pos").
TEST_F(DeviceListWindow, ComesBackWhereItWasLeft) {
  const QSize size(900, 360);
  form->setGeometry(60, 30, size.width(), size.height());
  ASSERT_TRUE(test::WaitUntil([&] { return form->size() == size; }, 5000));
  const QRect placed = form->geometry();
  const std::string kept = std::to_string(form->x()) + "," + std::to_string(form->y()) + ",900,360";
  devices.SetOnItemUpdate({});
  form.reset();
  EXPECT_EQ(ReadSetting("", "Pos", "FormDeviceList", ""), kept);
  TFormDeviceList again(
      devices, [] { return 251; }, nullptr);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.geometry(), placed);
}

// Devices that came while no window listened (a claim alone sends no notice) are counted when the window
// shows them, not left at 0 beside a listed device.
TEST_F(DeviceListWindow, TheCountIsRightForDevicesThatCameBeforeTheWindow) {
  devices.SetOnItemUpdate({});
  form.reset();
  devices.Update(*test::AddressClaim(10, BaseName));
  devices.Update(*test::AddressClaim(11, BaseName + 1));
  Open();
  EXPECT_EQ(form->View().RowTexts(1)[ColSource], "11");
  EXPECT_EQ(form->LabelTotalItems()->text(), "2");
}

TEST_F(DeviceListWindow, TheHeaderWrapsOntoItsDoubledRow) {
  EXPECT_EQ(grid()->HeaderHeight(), 2 * TDeviceListGrid::DefaultRowHeight);
  QFont bold = grid()->font();
  bold.setBold(true);
  const QFontMetrics m(bold);
  // Too wide for one line of its 101-pixel column, two lines fit the doubled header.
  EXPECT_GT(m.horizontalAdvance("Last message time"), 101 - 6);
  const QRect wrapped = m.boundingRect(QRect(0, 0, 101 - 6, 100), Qt::TextWordWrap, "Last message time");
  EXPECT_LE(wrapped.height(), grid()->HeaderHeight() + 2);
  EXPECT_GT(wrapped.height(), m.height());
  const QImage img = grid()->grab().toImage();
  img.copy(0, 0, 420, 60).save(OutPng("device_list_header.png"));
  // Ink in the second line of the first header cell.
  bool ink = false;
  for (int y = TDeviceListGrid::DefaultRowHeight + 1; y < grid()->HeaderHeight() - 1; ++y)
    for (int x = 4; x < 95; ++x) ink |= img.pixelColor(x, y).lightness() < 128;
  EXPECT_TRUE(ink);
}

TEST_F(DeviceListWindow, SilentDevicesTurnSilverAtTheRepaintAndLoseTheirHighlight) {
  AddDevices(2);
  Refresh();
  EXPECT_EQ(form->TimerInvalidate()->interval(), 5000);
  EXPECT_TRUE(form->TimerInvalidate()->isActive());
  form->View().Highlights().Add(devices.GetDevice(1), MakeColor(0xFF, 0xFF, 0xC0));
  clock.Advance(61);
  EXPECT_EQ(PixelOfRow(0), QColor(Qt::white));
  EXPECT_EQ(PixelOfRow(1), QColor(0xFF, 0xFF, 0xC0));
  clock.Advance(1);
  EXPECT_EQ(PixelOfRow(0), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(PixelOfRow(1), QColor(0xC0, 0xC0, 0xC0));  // silver: no highlight
  form->View().Highlights().Clear();
}

TEST_F(DeviceListWindow, ClicksShiftRangeAndRightClick) {
  AddDevices(5);
  Refresh();
  QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, RowPoint(1));
  EXPECT_EQ(form->View().SelIndex(), 1);
  EXPECT_EQ(form->DeviceInfoItem()->Device(), devices.GetDevice(1));
  EXPECT_EQ(info->adds, 2);  // the first show's empty page, then the selected device
  EXPECT_THAT(info->page, HasSubstr("<td>11</td>"));
  QTest::mouseClick(grid(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(3));
  const QColor highlight(0x00, 0x78, 0xD7);
  for (int r : {1, 2, 3}) EXPECT_EQ(PixelOfRow(r), highlight) << r;
  for (int r : {0, 4}) EXPECT_EQ(PixelOfRow(r), QColor(Qt::white)) << r;
  EXPECT_EQ(info->adds, 2);  // the page stays on the selected device
  EXPECT_EQ(form->DeviceInfoItem()->Device(), devices.GetDevice(1));
  form->grab().save(OutPng("device_list_selection.png"));

  QTest::mouseClick(grid(), Qt::RightButton, Qt::NoModifier, RowPoint(4));
  EXPECT_EQ(form->View().ClickedDevice(), devices.GetDevice(4));
  EXPECT_EQ(form->View().SelIndex(), 1);
  EXPECT_EQ(form->View().SelStart(), 1);
  EXPECT_EQ(form->View().SelEnd(), 3);
  EXPECT_EQ(info->adds, 2);
  EXPECT_TRUE(test::WaitUntil([&] { return form->PopupMenu()->isVisible(); }, 2000));
  form->PopupMenu()->hide();
  std::vector<std::string> entries;
  for (QAction* a : form->PopupMenu()->actions())
    if (!a->isSeparator()) entries.push_back(a->text().toStdString());
  EXPECT_EQ(entries, (std::vector<std::string>{"Clear", "Show details...", "Highlight this...",
                                               "Remove highlight from this", "Clear highlights"}));
}

TEST_F(DeviceListWindow, TheWheelScrollsWithoutTheGridScrollingItself) {
  AddDevices(5);
  Refresh();
  const int visible = form->View().VisibleLines();
  Wheel(-120);  // one notch down: 120 / 14 = 8 rows
  EXPECT_EQ(form->View().Position(), 8);
  EXPECT_EQ(form->ScrollBar()->value(), 8);
  Wheel(120);
  EXPECT_EQ(form->View().Position(), 0);
  Wheel(120);
  EXPECT_EQ(form->View().Position(), 0);  // never above the first device
  // A notch in the small steps of a touchpad or a high-resolution wheel: the steps add up, so it scrolls as far
  // as a notch at once.
  for (int i = 0; i < 12; ++i) Wheel(-10);
  EXPECT_EQ(form->View().Position(), 8);
  Wheel(120);
  EXPECT_EQ(form->View().Position(), 0);
  for (int notch = 1; notch <= 3; ++notch) {  // every notch as far as the one before
    Wheel(-120);
    EXPECT_EQ(form->View().Position(), 8 * notch);
  }
  Wheel(1200);
  EXPECT_EQ(form->View().Position(), 0);
  for (int i = 0; i < 20; ++i) Wheel(-120);
  EXPECT_EQ(form->View().Position(), 100 - visible + 1);  // never past the last page
  EXPECT_EQ(form->View().RowTexts(0)[ColSource], "");
  form->ScrollBar()->setValue(2);  // the scroll bar
  EXPECT_EQ(form->View().Position(), 2);
  EXPECT_EQ(form->View().RowTexts(0)[ColSource], "12");
}

TEST_F(DeviceListWindow, ClearEmptiesGridPageAndBusList) {
  AddDevices(3);
  Refresh();
  QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, RowPoint(0));
  const int clears = info->clears;
  form->ActionClearMessages->trigger();
  EXPECT_EQ(devices.GetDeviceCount(0, 100), 0);
  EXPECT_EQ(form->LabelTotalItems()->text(), "0");
  EXPECT_EQ(form->View().RowTexts(0)[ColSource], "");
  EXPECT_EQ(form->View().SelIndex(), -1);
  EXPECT_EQ(form->DeviceInfoItem()->Device(), nullptr);
  EXPECT_GT(info->clears, clears);
  EXPECT_EQ(form->ScrollBar()->value(), 0);
  // Devices come back with their claims.
  AddDevices(1, 7);
  Refresh();
  EXPECT_EQ(form->LabelTotalItems()->text(), "1");
  EXPECT_EQ(form->View().RowTexts(0)[ColSource], "17");
}

TEST_F(DeviceListWindow, NoticesFromOtherThreadsAreDrainedByTheRefreshTimer) {
  devices.SetOnItemUpdate({});
  AddDevices(3);  // taken in before anyone listened: no rows yet
  EXPECT_EQ(form->View().RowTexts(0)[ColSource], "");
  std::thread receiver([&] {
    for (int i = 0; i < 200; ++i) form->UpdateDevice(devices.GetDevice(i % 3), static_cast<uint32_t>(i % 3));
  });
  receiver.join();
  EXPECT_EQ(form->View().QueuedCount(), 200u);
  ASSERT_TRUE(test::WaitUntil([&] { return form->TimerAddStrings()->isActive(); }, 5000));  // the posted 1124
  EXPECT_EQ(form->TimerAddStrings()->interval(), 250);
  ASSERT_TRUE(test::WaitUntil([&] { return form->LabelTotalItems()->text() == "3"; }, 5000));
  EXPECT_FALSE(form->TimerAddStrings()->isActive());  // switched itself off
  EXPECT_EQ(form->View().QueuedCount(), 0u);
  EXPECT_EQ(form->View().RowTexts(2)[ColSource], "12");
}

TEST_F(DeviceListWindow, TheSelectionFollowsItsNameAndThePageRefreshes) {
  AddDevices(3);
  Refresh();
  QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, RowPoint(1));
  const uint64_t name = form->View().SelectedDevice()->GetNAME();
  devices.SetOnItemUpdate({});
  devices.Clear();  // the bus list forgets (elsewhere); the devices come back in another order
  devices.Update(*test::AddressClaim(12, BaseName + 2));
  devices.Update(*test::AddressClaim(10, BaseName + 0));
  devices.Update(*test::AddressClaim(11, BaseName + 1));
  const int requests = info->updateRequests;
  form->UpdateDevice(devices.GetDevice(2), 2);
  QCoreApplication::processEvents();
  form->View().RefreshView(form->View().Position(), false);
  EXPECT_EQ(form->View().SelIndex(), 2);
  EXPECT_EQ(form->View().SelectedDevice()->GetNAME(), name);
  EXPECT_EQ(form->DeviceInfoItem()->Device(), devices.GetDevice(2));
  EXPECT_GT(info->updateRequests, requests);
}

TEST_F(DeviceListWindow, HighlightsAndPanelWidthSurviveARestart) {
  AddDevices(2);
  Refresh();
  TColor answer = MakeColor(0xFF, 0xFF, 0xC0);  // light yellow
  form->ChooseColor = [&](TColor& c) {
    c = answer;
    return true;
  };
  QTest::mouseClick(grid(), Qt::RightButton, Qt::NoModifier, RowPoint(0));
  form->PopupMenu()->hide();
  form->UpdateActions();
  EXPECT_TRUE(form->ActionHighlightThis->isEnabled());
  form->ActionHighlightThis->trigger();
  EXPECT_EQ(form->View().ClickedDevice(), nullptr);  // used up
  answer = MakeColor(0x00, 0x00, 0x80);  // dark blue
  QTest::mouseClick(grid(), Qt::RightButton, Qt::NoModifier, RowPoint(1));
  form->PopupMenu()->hide();
  form->ActionHighlightThis->trigger();
  EXPECT_EQ(PixelOfRow(0), QColor(0xFF, 0xFF, 0xC0));
  EXPECT_EQ(PixelOfRow(1), QColor(0x00, 0x00, 0x80));
  EXPECT_EQ(form->View().RowColors(0, LocalTimeNow()).Text, clBlack);
  EXPECT_EQ(form->View().RowColors(1, LocalTimeNow()).Text, clWhite);
  form->grab().save(OutPng("device_list_highlights.png"));
  QTest::mouseClick(grid(), Qt::RightButton, Qt::NoModifier, RowPoint(1));
  form->PopupMenu()->hide();
  form->UpdateActions();
  EXPECT_FALSE(form->ActionHighlightThis->isEnabled());  // two rules at most
  EXPECT_TRUE(form->ActionRemoveHighlight->isEnabled());

  const std::string stored = ReadSetting("", "FormMessageConsole-Params", "ItemHighlights", "");
  EXPECT_THAT(stored, HasSubstr("<DeviceMatch>8012345600000000</DeviceMatch>"));
  // A device's page shows in the dock at its share ("ItemInfoWidth" keeps 710 until the user drags); the user
  // drags the splitter to make it wider than that.
  QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, RowPoint(0));
  ASSERT_TRUE(form->PanelDock()->isVisible());
  const int share = form->PanelDock()->width();
  EXPECT_LT(share, form->width() / 2);
  EXPECT_EQ(ReadSettingFloat("", "FormDeviceList-Params", "ItemInfoWidth", 0), 0) << "no drag, nothing kept";
  DragSplitter(-(700 - share));
  EXPECT_EQ(form->PanelDock()->width(), 700);
  EXPECT_EQ(ReadSettingFloat("", "FormDeviceList-Params", "ItemInfoWidth", 0), 700);

  // Restart: a new window reads both back at its first show.
  devices.SetOnItemUpdate({});
  form.reset();
  Open();
  Refresh();
  QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, RowPoint(0));
  ASSERT_TRUE(form->PanelDock()->isVisible());
  EXPECT_EQ(form->PanelDock()->width(), 700) << "the user's width";
  EXPECT_TRUE(form->View().Highlights().IsHighlighted(devices.GetDevice(0)));
  EXPECT_EQ(form->View().Highlights().GetColor(devices.GetDevice(1), 0), MakeColor(0x00, 0x00, 0x80));
  form->ActionClearHighlights->trigger();
  EXPECT_EQ(form->View().Highlights().Count(), 0);
}

// End to end: a gateway at the far end of a pseudo-terminal sends claims and traffic; the devices reach the
// window through the port, the receive handler, the dispatcher and the bus list's notices.
TEST_F(DeviceListWindow, DevicesAppearFromFramesThroughTheDispatcher) {
  devices.SetOnItemUpdate({});
  SetN2kMessageSender(nullptr);
  CreateProtocolHandlers();
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  std::string error;
  TProtocolWiring* w = ProtocolWiring();
  ASSERT_TRUE(w->N2kComThread->SetPortSettings(pty.SlavePath(), 230400, error)) << error;
  ASSERT_TRUE(w->N2kComThread->Initialize(error)) << error;
  InstallN2kDevices(&devices);
  InitReceiveDispatcher();
  devices.SetOnItemUpdate([f = form.get()](const TN2kBusDevicePtr& d, uint32_t i) { f->UpdateDevice(d, i); });
  test::GatewayPeer peer(pty);
  auto claim = [](uint64_t name) {
    std::string b(8, '\0');
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(name >> (8 * i));
    return b;
  };
  for (uint8_t src : {40, 41, 42}) {
    ASSERT_TRUE(peer.SendFrame(test::GatewayBody93(6, 60928, 255, src, 100, claim(BaseName + src))));
    ASSERT_TRUE(peer.SendFrame(test::GatewayBody93(2, 127250, 255, src, 110, std::string(8, '\xFF'))));
  }
  const bool shown = test::WaitUntil([&] {
    return form->LabelTotalItems()->text() == "3" && form->View().RowTexts(2)[ColSource] == "42";
  }, 10000);
  devices.SetOnItemUpdate({});
  FreeProtocolHandlers();
  SetReceivedN2kMessageDispatcher(nullptr);
  InstallN2kDevices(nullptr);
  SetN2kMessageSender(&sender);
  ASSERT_TRUE(shown) << form->LabelTotalItems()->text().toStdString();
  EXPECT_EQ(form->View().RowTexts(0)[ColSource], "40");
  EXPECT_EQ(form->View().RowTexts(1)[ColUniqueNumber], std::to_string(devices.GetDevice(1)->UniqueNumber()));
}

// What a screen reader's table of the grid holds: its row count and the source cell of each row.
struct ReaderTable {
  int rows = -1;
  std::vector<std::string> sources;
};
ReaderTable ReadDeviceTable(QWidget* grid) {
  ReaderTable t;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(grid);
  QAccessibleTableInterface* table = a ? a->tableInterface() : nullptr;
  if (!table) return t;
  t.rows = table->rowCount();
  for (int r = 0; r < t.rows; ++r) {
    QAccessibleInterface* cell = table->cellAt(r, ColSource);
    t.sources.push_back(cell ? cell->text(QAccessible::Name).toStdString() : std::string("?"));
  }
  return t;
}

// A device that has only claimed its address: the window shows it with its first other message (a claim sends
// the window no notice), and the reader's table shows the same devices as the screen all along.
TEST_F(DeviceListWindow, TheReaderAndTheScreenShowTheSameDevicesAfterAClaim) {
  const auto screen = [&] {
    std::vector<std::string> sources;
    for (int r = 0; r < static_cast<int>(form->View().ViewDevices().size()); ++r)
      sources.push_back(form->View().RowTexts(r)[ColSource]);
    return sources;
  };
  devices.Update(*test::AddressClaim(50, BaseName + 50));
  ASSERT_EQ(devices.GetDeviceCount(0, 10), 1);
  QCoreApplication::processEvents();
  ReaderTable read = ReadDeviceTable(grid());
  EXPECT_EQ(form->LabelTotalItems()->text(), "0");
  EXPECT_TRUE(screen().empty());
  EXPECT_EQ(read.rows, 0);

  devices.Update(*test::AnyMessage(50));
  ASSERT_TRUE(test::WaitUntil([&] { return form->LabelTotalItems()->text() == "1"; }, 5000));
  read = ReadDeviceTable(grid());
  EXPECT_EQ(screen(), std::vector<std::string>{"50"});
  EXPECT_EQ(read.rows, 1);
  EXPECT_EQ(read.sources, std::vector<std::string>{"50"});

  // A second device claims; the next notice from any device brings it to the screen and the reader alike.
  devices.Update(*test::AddressClaim(51, BaseName + 51));
  devices.Update(*test::AnyMessage(50));
  Refresh();
  EXPECT_EQ(form->LabelTotalItems()->text(), "2");  // the refresh counts every device of the list
  EXPECT_EQ(screen(), (std::vector<std::string>{"50", "51"}));
  EXPECT_EQ(ReadDeviceTable(grid()).sources, (std::vector<std::string>{"50", "51"}));
}

// Outside UTC a device heard just now is white, and grey once silent for 62 s: its last-message time and the
// clock it is compared with are both local time. The row shows that time as the local time of day.
TEST_F(DeviceListWindow, AgeColouringHoldsInEveryTimeZone) {
  int i = 0;
  for (const char* zone : {"Europe/Helsinki", "America/St_Johns", "UTC"}) {
    SCOPED_TRACE(zone);
    test::ScopedTimeZone tz(zone);
    form->ClearMessages();
    AddDevices(1, i++);
    Refresh();
    ASSERT_EQ(form->View().ViewDevices().size(), 1u);
    EXPECT_EQ(form->View().RowTexts(0)[ColTimeStamp], FormatDateTime("hh:nn:ss.zzz", UtcToLocal(UtcNow())));
    EXPECT_EQ(PixelOfRow(0), QColor(Qt::white));
    clock.Advance(61);
    EXPECT_EQ(PixelOfRow(0), QColor(Qt::white));
    clock.Advance(1);
    EXPECT_EQ(PixelOfRow(0), QColor(0xC0, 0xC0, 0xC0));
  }
}

}  // namespace
}  // namespace tidewell
