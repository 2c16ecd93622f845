// The field value edit dialog offscreen, the device page's popup and the requests and commands it sends: to a
// recording sender, and through a real gateway port (a pseudo-terminal) where canboatjs reads them at the far
// end; Python's HTML parser reads the page the item writes.

#include "node/ui/n2k_device_info_item.h"

#include "foundation/ui/check_legal.h"
#include "foundation/ui/edit_double.h"
#include "node/io_wiring.h"
#include "node/tests/n2k_node_test_support.h"
#include "node/ui/form_n2k_field_value_request.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives a value edit dialog, static menu helpers and a device item inside one process. The dialog
// tests add rows to a dialog of their own and ask which fields changed. The DeviceItem fixture
// feeds claim, product and configuration messages from address 35 into a device list, then hands
// that device to the item. An edit opens a modal dialog, so a DialogAnswer must be in place before
// the Edit call to fill it in and press a button. What is sent then lands in the recorder or, in
// the last test, on a pseudo-terminal.
constexpr uint64_t DeviceName = 0x80123456789ABCDEULL;

// Gives the payload as spaced hex in the order the bytes are sent, so a three-byte number such as
// 60928 (00EE00) shows up low byte first as "00 EE 00".
std::string DataHex(const TN2kMessagePtr& m) {
  auto d = m->Data();
  return test::ToHex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

// ---- the dialog

class FieldDialog : public test::QtTestCase {
 protected:
  // Each test gets a fresh dialog, so rows cannot leak from one test to the next. As a member it
  // is built after the QtTestCase base and destroyed before it.
  TFormN2kFieldValueRequest dialog;
};

TEST_F(FieldDialog, TextTypedBackIsNotChangedAndEditsAreReported) {
  dialog.Init("Edit configuration information", "Device: x", TN2kFVM_Other);
  dialog.AddStringField(1, "Installation description 1", "Bow", 70, false, true, false);
  dialog.AddStringField(2, "Installation description 2", "Aft", 70, false, true, false);
  QLineEdit* e1 = dialog.FieldEdit(1)->EditString;
  // Goes away from the initial text and back. Row 1 must drop out of the changed list, so the
  // comparison has to be with the initial text and not with a flag set on the first edit.
  e1->setText("Deck");
  e1->setText("Bow");
  dialog.FieldEdit(2)->EditString->setText("Stern");
  // Row 2 counts although its last argument leaves it unticked: with the check box hidden, the
  // changed text alone decides.
  EXPECT_THAT(dialog.GetChangedSelectedFields(), ElementsAre(2u));
  EXPECT_EQ(dialog.GetFieldStringValue(2), "Stern");
  EXPECT_EQ(dialog.FieldEdit(2)->GetStringValue(), "Stern");
  EXPECT_EQ(dialog.FieldEdit(2)->GetValue(), N2kDoubleNA) << "a text row has no number";
  // Field 7 was never added. The dialog's getters answer an unknown field with an empty text or
  // the not-available number, so callers need no check beforehand.
  EXPECT_EQ(dialog.GetFieldStringValue(7), "");
  EXPECT_EQ(dialog.GetFieldValue(7), N2kDoubleNA);
  EXPECT_EQ(dialog.GetFieldIntValue(1), N2kInt64NA);
  EXPECT_EQ(dialog.windowTitle(), "Edit configuration information");
  EXPECT_EQ(dialog.LabelHeader->text(), "Device: x");
  // The kind passed to Init picks the panels: Other shows neither of the two, Command shows the
  // priority and Request shows the period.
  EXPECT_FALSE(dialog.PanelPeriod->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.PanelPriority->isVisibleTo(&dialog));
}

TEST_F(FieldDialog, ANumberOutsideItsLimitsDisablesOkAtTheCheck) {
  dialog.Init("Edit device information", "", TN2kFVM_Other);
  dialog.AddValueField(8, "System instance", 4, 0, 15, 0, false, true, false);
  // Calls the timer's handler directly, which gives the result of a check at once instead of after
  // 500 ms.
  dialog.TimerCheckTimer();
  EXPECT_TRUE(dialog.ButtonOK->isEnabled());
  // One above the upper limit of 15. Typing alone leaves OK as it was; the button follows at the
  // next check.
  dialog.FieldEdit(8)->EditValue->setText("16");
  EXPECT_TRUE(dialog.ButtonOK->isEnabled());  // only the 500 ms check decides
  EXPECT_EQ(dialog.TimerCheck->interval(), 500);
  EXPECT_TRUE(dialog.TimerCheck->isActive());
  dialog.TimerCheckTimer();
  EXPECT_FALSE(dialog.ButtonOK->isEnabled());
  // A value outside its limits is not reported as changed, even though 16 differs from the initial
  // 4.
  EXPECT_TRUE(dialog.GetChangedSelectedFields().empty());
  dialog.FieldEdit(8)->EditValue->setText("5");
  dialog.TimerCheckTimer();
  EXPECT_TRUE(dialog.ButtonOK->isEnabled());
  EXPECT_THAT(dialog.GetChangedSelectedFields(), ElementsAre(8u));
  EXPECT_EQ(dialog.GetFieldIntValue(8), 5);
  EXPECT_EQ(dialog.FieldEdit(8)->GetValue(), 5);
  EXPECT_EQ(dialog.FieldEdit(8)->GetStringValue(), "") << "a number row has no text";
}

TEST_F(FieldDialog, RowsComeBackAscendingAndCheckBoxesDecideSelection) {
  dialog.Init("c", "h", TN2kFVM_Other);
  // The rows are added as 8, 3, 4 and expected back as 3, 4, 8: the field number sets the order,
  // not the order of adding.
  for (uint32_t f : {8u, 3u, 4u}) dialog.AddValueField(f, "f" + std::to_string(f), 1, 0, 31, 0, false, true, false);
  dialog.AddValueField(9, "visible, unticked", 1, 0, 31, 0, true, true, false);
  dialog.AddValueField(10, "visible, ticked", 1, 0, 31, 0, true, true, true);
  // All five rows move from 1 to 2, so only the check boxes can explain a missing field. Field 9
  // has a visible, unticked box and stays out until the box is ticked.
  for (uint32_t f : {8u, 3u, 4u, 9u, 10u}) dialog.FieldEdit(f)->EditValue->setText("2");
  EXPECT_THAT(dialog.GetChangedSelectedFields(), ElementsAre(3u, 4u, 8u, 10u));
  dialog.FieldEdit(9)->CBSelection->setChecked(true);
  EXPECT_THAT(dialog.GetChangedSelectedFields(), ElementsAre(3u, 4u, 8u, 9u, 10u));
  EXPECT_EQ(dialog.FieldEdit(3)->objectName(), "Field_3");

  // A second Init on the same dialog must remove the earlier rows. The child search below also
  // shows that their frames are gone at once, not merely dropped from the lookup.
  dialog.Init("again", "", TN2kFVM_Command);
  dialog.AddStringField(1, "d1", "x", 70, false, true, false);
  EXPECT_EQ(dialog.FieldCount(), 1u);
  EXPECT_EQ(dialog.findChildren<TFrameFieldEdit*>().size(), 1);
  EXPECT_EQ(dialog.FieldEdit(3), nullptr);
  EXPECT_TRUE(dialog.GetChangedSelectedFields().empty());
  EXPECT_TRUE(dialog.PanelPriority->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.PanelPeriod->isVisibleTo(&dialog));
}

TEST_F(FieldDialog, LongTextsStandUnderTheLabelShortOnesBesideIt) {
  dialog.Init("Layout", "Device: Depth/unknown (0)", TN2kFVM_Other);
  dialog.AddStringField(1, "Installation description 1", "a long description", 70, false, true, false);
  dialog.AddStringField(2, "Code", "ab", 2, false, true, false);
  dialog.AddValueField(8, "System instance", 3, 0, 15, 0, true, true, true);
  dialog.resize(560, 360);
  // The geometry is read only after the dialog is shown and pending events are handled, because Qt
  // may put off layout and resize work until then.
  dialog.show();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.isVisible(); }, 5000));
  QCoreApplication::processEvents();
  TFrameFieldEdit* longRow = dialog.FieldEdit(1);
  const QRect label = longRow->LabelFieldName->geometry();
  const QRect edit = longRow->EditString->geometry();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 6. A
  // label covering rows 4 to 23 would put the edit at 30.
  EXPECT_EQ(edit.top(), label.bottom() + 1 + 6);
  EXPECT_EQ(edit.left(), label.left());
  // The edit reaches to 10 pixels from the row's right edge, and the row ends 4 pixels below the
  // edit, so its height follows from its contents.
  EXPECT_EQ(edit.right() + 1, longRow->width() - 10);
  EXPECT_EQ(longRow->height(), edit.bottom() + 1 + 4);
  TFrameFieldEdit* shortRow = dialog.FieldEdit(2);
  const QRect shortEdit = shortRow->EditString->geometry();
  EXPECT_EQ(shortEdit.width(), 255);
  // 265 is the fixed width of 255 plus the same right margin of 10.
  EXPECT_EQ(shortEdit.left(), shortRow->width() - 265);
  EXPECT_EQ(shortRow->height(), 36);
  EXPECT_LT(shortEdit.top(), shortRow->LabelFieldName->geometry().bottom());  // on the label's line
  EXPECT_TRUE(dialog.FieldEdit(8)->CBSelection->isVisible());
  // For a look at it: into $TW_GRAB_DIR when set, else into the test's own folder.
  test::TempDir dir;
  const char* grabDir = std::getenv("TW_GRAB_DIR");
  const fs::path out = (grabDir ? fs::path(grabDir) : dir.Path()) / "field_dialog.png";
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString(out.string())));
  dialog.hide();
}

TEST_F(FieldDialog, PeriodAndOffsetChoicesShowTheirCodes) {
  dialog.Init("r", "", TN2kFVM_Request);
  EXPECT_TRUE(dialog.PanelPeriod->isVisibleTo(&dialog));
  struct Case {
    int index;
    const char* hex;
    bool valueShown;
  } periods[] = {{1, "0xFFFFFFFE", false}, {2, "0x00000000", false}, {3, "0x00000000", true}, {0, "0xFFFFFFFF", false}};
  // Index 3 swaps the hex box for the value box, while the hidden hex box still reads 0x00000000.
  // Index 0 comes last, so it is tested as a return from another choice and not just as the
  // starting state.
  for (const Case& c : periods) {
    dialog.CBPeriodType->setCurrentIndex(c.index);
    EXPECT_EQ(dialog.EditPeriodHex->text().toStdString(), c.hex) << c.index;
    EXPECT_EQ(dialog.EditPeriodValue->isVisibleTo(&dialog), c.valueShown) << c.index;
    EXPECT_EQ(dialog.EditPeriodHex->isVisibleTo(&dialog), !c.valueShown) << c.index;
  }
  dialog.CBOffsetType->setCurrentIndex(1);
  EXPECT_EQ(dialog.EditOffsetHex->text(), "0x0000");
  dialog.CBOffsetType->setCurrentIndex(2);
  EXPECT_TRUE(dialog.EditOffsetValue->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.EditOffsetHex->isVisibleTo(&dialog));

  // Each number is marked outside its limits: period 0.05 .. 3600 s, offset 0 .. 655.32 s, priority 0 .. 9.
  const struct {
    // The texts sit on a limit or just beyond it: 655.32 is accepted for the offset, 655.33 is
    // not. StoreText returns the verdict, and the message prints the limits in force when a case
    // fails.
    TEditDouble* edit;
    const char* text;
    bool ok;
  } limits[] = {{dialog.EditPeriodValue, "0.05", true},   {dialog.EditPeriodValue, "0.04", false},
                {dialog.EditPeriodValue, "3600", true},   {dialog.EditPeriodValue, "3601", false},
                {dialog.EditOffsetValue, "655.32", true}, {dialog.EditOffsetValue, "655.33", false},
                {dialog.EditOffsetValue, "-1", false},    {dialog.EditPriority, "9", true},
                {dialog.EditPriority, "10", false}};
  for (const auto& c : limits) {
    EXPECT_EQ(c.edit->StoreText(c.text), c.ok)
        << c.edit->Check()->Min() << ".." << c.edit->Check()->Max() << " v=" << c.edit->Value()
        << c.edit->objectName().toStdString() << " " << c.text;
  }
  // In this request dialog the priority edit is disabled, yet its limits were applied above: they
  // do not depend on the edit being enabled.
  EXPECT_FALSE(dialog.EditPriority->isEnabled());
}

// ---- the menu helpers of info items

class InfoItemHelpers : public test::QtTestCase {};

TEST_F(InfoItemHelpers, InsertAndAppendAtTheirIndexesAndMarkTheirEntries) {
  QMenu menu;
  menu.addAction("A");
  menu.addAction("B");
  auto texts = [](QMenu& m) {
    // Separators carry no text, so they are written as "-" to make their position visible in the
    // comparison.
    std::vector<std::string> t;
    for (QAction* a : m.actions()) t.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return t;
  };
  int clicked = 0;
  // The result is the given index plus one, ready to be the index for the next entry. Starting
  // from A, B this call gives A, x, B.
  EXPECT_EQ(TInfoItem::AddMenuItem(1, &menu, "x", [&] { ++clicked; }), 2);
  // Here the result is still index plus one, 11, although the entry really ends up fourth. The
  // sub-menu helper differs: when it appends, it returns the actual count.
  EXPECT_EQ(TInfoItem::AddMenuItem(10, &menu, "end", {}), 11);  // past the end: appended
  // With the separator in front the menu is -, A, x, B, end. The sub-menu then goes in at 2, which
  // moves x to index 3.
  EXPECT_EQ(TInfoItem::AddSeparator(0, &menu), 1);
  QMenu* sub = TInfoItem::AddSubMenu(2, &menu, "sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_THAT(texts(menu), ElementsAre("-", "A", "sub", "x", "B", "end"));
  // A negative index appends, just as one past the end does.
  EXPECT_EQ(TInfoItem::AddSubMenuItem(-1, sub, "s1", {}), 1);
  EXPECT_EQ(TInfoItem::AddSubMenuItem(5, sub, "s2", {}), 2);  // appended: the new count
  EXPECT_EQ(TInfoItem::AddSubMenuItem(0, sub, "s0", {}), 1);  // inserted: AddBefore + 1
  EXPECT_THAT(texts(*sub), ElementsAre("s0", "s1", "s2"));
  // The tag is set on separators and the sub-menu's entry too. Only A and B, added straight to the
  // menu, lack it, which lets an owner tell its own entries from the item's.
  for (QAction* a : menu.actions())
    EXPECT_EQ(a->property(kInfoItemTagProperty).toInt() == 1, a->text() != "A" && a->text() != "B")
        << a->text().toStdString();
  // Index 3 is x, so the callback given at insertion runs once.
  menu.actions()[3]->trigger();
  EXPECT_EQ(clicked, 1);
  // The window deletes an item's entries before the next opening; a sub-menu goes with its entry.
  QPointer<QMenu> guard(sub);
  // Index 2 is the entry of the sub-menu. The QPointer turns null when its object is destroyed, so
  // it shows that the sub-menu did not outlive its entry.
  delete menu.actions()[2];
  EXPECT_TRUE(guard.isNull());
}

// ---- the device page item

class DeviceItem : public test::QtTestCase {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    devices.SetRequestSource(255);
    devices.SetRunning(true);
    clock.Advance(1.6);
    devices.Update(*test::AnyMessage(200));
    devices.Update(*test::AddressClaim(35, DeviceName));
    test::ProductInfo p;
    // The angle brackets here and the ampersand in the first description need escaping in HTML,
    // but must appear unchanged in the dialog's header.
    p.modelID = "Depth <3000>";
    devices.Update(*test::ProductInformation(35, p));
    // The second description starts empty, so any text typed into it later counts as a change.
    devices.Update(*test::ConfigurationInformation(35, "Bow & keel", "", "call"));
    // Throws away whatever was recorded during the setup, so the counts in a test start from zero.
    sender.Take();
    item = std::make_shared<TN2kDeviceInfoItem>();
    // The source is asked for through a callback that reads the member when called. A test can
    // therefore change requestSource after the popup has been built.
    item->RequestSource = [this] { return requestSource; };
  }
  // The popup as the information window has it, with the item's entries added.
  std::vector<std::string> PopupTexts(QMenu& menu) {
    std::vector<std::string> texts;
    for (QAction* a : menu.actions()) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return texts;
  }
  static void FillOwnEntries(QMenu& menu) {
    menu.addAction("Docked");
    menu.addSeparator();
    menu.addAction("Copy");
    menu.addAction("Select all");
  }
  // Looks up the sub-menu first and the entry within it, because the same entry texts occur in
  // both request sub-menus. Returns null when either level has no match.
  static QAction* Entry(QMenu& menu, const std::string& sub, const std::string& entry) {
    for (QAction* a : menu.actions())
      if (a->text().toStdString() == sub && a->menu())
        for (QAction* e : a->menu()->actions())
          if (e->text().toStdString() == entry) return e;
    return nullptr;
  }

  test::FakeClock& clock = test::MessageTestClock();
  // Declared before the device list and the item, so it is built before them and destroyed after
  // them.
  test::RecordingSender sender;
  TN2kDevices devices;
  std::shared_ptr<TN2kDeviceInfoItem> item;
  int requestSource = 251;
};

TEST_F(DeviceItem, IsAnInfoItemAndWritesTheDevicePage) {
  // Calls through the base class, as a window that knows only info items would.
  std::shared_ptr<TInfoItem> base = item;
  std::string page = "old";
  base->GetAsHtml(&page);
  // Without a device the old text is cleared, neither kept nor appended to.
  EXPECT_EQ(page, "");  // no device: an empty page
  item->SetDevice(devices.GetDevice(0));
  base->GetAsHtml(&page);
  std::string expected;
  devices.GetDevice(0)->GetAsHtml(expected);
  EXPECT_EQ(page, expected);
  EXPECT_THAT(page, HasSubstr("<h2>NMEA 2000 device</h2>"));
}

TEST_F(DeviceItem, PopupWithoutADeviceOffersOnlyTheGlobalRequests) {
  QMenu menu;
  FillOwnEntries(menu);
  // The item puts its entries in front of those already present and closes them with a separator
  // of its own.
  item->FillPopup(&menu);
  EXPECT_THAT(PopupTexts(menu), ElementsAre("Request globally...", "-", "Docked", "-", "Copy", "Select all"));
  for (QAction* a : menu.actions()) {
    // Separators have no text to tell them apart, so the window's own is found by its index, 3.
    // The one at index 1 belongs to the item and must be tagged.
    const bool own = a->text() == "Docked" || a->text() == "Copy" || a->text() == "Select all" ||
                     (a->isSeparator() && a == menu.actions()[3]);
    EXPECT_EQ(a->property(kInfoItemTagProperty).toInt() == 1, !own) << a->text().toStdString();
  }
  std::vector<std::string> sub;
  for (QAction* a : menu.actions()[0]->menu()->actions()) sub.push_back(a->text().toStdString());
  EXPECT_THAT(sub, ElementsAre("Request ISO address claim", "Request product information",
                               "Request configuration information", "Request message list"));
}

TEST_F(DeviceItem, PopupWithADeviceHasSevenEntriesAndRequestsGoFromTheSourceReadWhenSending) {
  item->SetDevice(devices.GetDevice(0));
  QMenu menu;
  FillOwnEntries(menu);
  item->FillPopup(&menu);
  EXPECT_THAT(PopupTexts(menu),
              ElementsAre("Edit device information...", "Edit configuration information...", "-", "Request device...",
                          "-", "Request globally...", "-", "Docked", "-", "Copy", "Select all"));
  // The last member reads source>destination:requested PGN, so "17>35:126998" asks device 35 for
  // its configuration information on behalf of address 17.
  struct Case {
    const char* sub;
    const char* entry;
    int source;
    const char* sent;
  } cases[] = {
      {"Request device...", "Request ISO address claim", 251, "251>255:60928"},  // all devices, not the device
      {"Request device...", "Request product information", 200, "200>35:126996"},
      {"Request device...", "Request configuration information", 17, "17>35:126998"},
      {"Request device...", "Request message list", 251, "251>35:126464"},
      {"Request globally...", "Request ISO address claim", 251, "251>255:60928"},
      {"Request globally...", "Request product information", 251, "251>255:126996"},
      {"Request globally...", "Request configuration information", 251, "251>255:126998"},
      {"Request globally...", "Request message list", 251, "251>255:126464"},
  };
  for (const Case& c : cases) {
    // Set after the popup was filled, so a source remembered at that time would fail the cases
    // with 200 and 17.
    requestSource = c.source;
    QAction* a = Entry(menu, c.sub, c.entry);
    ASSERT_NE(a, nullptr) << c.sub << " " << c.entry;
    a->trigger();
    auto sent = sender.Take();
    ASSERT_EQ(sent.size(), 1u) << c.entry;
    EXPECT_EQ(test::RequestText(*sent[0]), c.sent);
    EXPECT_EQ(sent[0]->Priority(), 6);
  }
  // The device went away meanwhile: its entries do nothing, the one addressed to all devices too; the global
  // ones still send.
  item->SetDevice(nullptr);
  // The popup is still the one built with the device, so its entries have to look at the item's
  // current device when they are triggered.
  for (const char* entry : {"Request ISO address claim", "Request product information",
                            "Request configuration information", "Request message list"})
    Entry(menu, "Request device...", entry)->trigger();
  EXPECT_EQ(sender.Count(), 0u);
  Entry(menu, "Request globally...", "Request ISO address claim")->trigger();
  EXPECT_EQ(sender.Count(), 1u);
}

// Answers the shared dialog: `edit` runs on it before OK (or Cancel when it returns false).
class DialogAnswer {
 public:
  // The callback holds this, so the object has to stay where it was built. Position and header are
  // taken before the edit runs and therefore show the dialog as it opened.
  explicit DialogAnswer(std::function<bool(TFormN2kFieldValueRequest&)> edit)
      : answer([this, edit](QWidget* w) {
          auto* d = qobject_cast<TFormN2kFieldValueRequest*>(w);
          if (!d) return;
          positions.push_back(d->pos());
          header = d->LabelHeader->text().toStdString();
          if (edit(*d)) {
            // Brings OK up to date with the text just typed. A click on a disabled button does
            // nothing, so a dialog with a value out of limits would stay open.
            d->TimerCheckTimer();
            d->ButtonOK->click();
          } else {
            d->ButtonCancel->click();
          }
        }) {}
  test::AnswerModalDialogs answer;
  std::vector<QPoint> positions;
  std::string header;
};

TEST_F(DeviceItem, CommandsSendExactlyTheChangedFields) {
  item->SetDevice(devices.GetDevice(0));
  // (One answerer per opening: the dialog is the same window every time.)
  {
    DialogAnswer ok([](TFormN2kFieldValueRequest&) { return true; });
    item->EditDeviceInformation();
    // Proves that the dialog did open; otherwise the zero count of messages further down would
    // mean nothing.
    EXPECT_EQ(ok.answer.Answered(), 1);
  }
  {
    DialogAnswer ok([](TFormN2kFieldValueRequest&) { return true; });
    item->EditConfigurationInformation();
    EXPECT_EQ(ok.answer.Answered(), 1);
    // The header is model, slash, manufacturer name and its code in brackets, with the angle
    // brackets of the model left as they are.
    EXPECT_EQ(ok.header, "Device: Depth <3000>/" + devices.GetDevice(0)->GetManufacturerName() + " (" +
                             std::to_string(devices.GetDevice(0)->ManufacturerCode()) + ")");
  }
  EXPECT_EQ(sender.Count(), 0u);  // OK without a change
  {
    DialogAnswer cancel([](TFormN2kFieldValueRequest& d) {
      d.FieldEdit(8)->EditValue->setText("5");
      return false;
    });
    item->EditDeviceInformation();
  }
  EXPECT_EQ(sender.Count(), 0u);  // Cancel
  requestSource = 1;
  {
    DialogAnswer ok([](TFormN2kFieldValueRequest& d) {
      // The 5 typed before Cancel must not have become the starting value, or this same 5 would
      // not count as a change.
      d.FieldEdit(8)->EditValue->setText("5");
      return true;
    });
    item->EditDeviceInformation();
  }
  auto sent = sender.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->PGN(), 126208u);
  EXPECT_EQ(sent[0]->Source(), 1);
  EXPECT_EQ(sent[0]->Destination(), 35);
  EXPECT_EQ(sent[0]->Priority(), 6);
  // Function 01 (command), PGN 60928 as 00 EE 00, F8 with priority 8 (leave unchanged) in its low
  // half, one pair, then field 8 with value 5.
  EXPECT_EQ(DataHex(sent[0]), "01 00 EE 00 F8 01 08 05");

  {
    DialogAnswer ok([](TFormN2kFieldValueRequest& d) {
      d.FieldEdit(1)->EditString->setText("Deck");
      d.FieldEdit(2)->EditString->setText("Aft");
      return true;
    });
    item->EditConfigurationInformation();
  }
  sent = sender.Take();
  ASSERT_EQ(sent.size(), 1u);  // the follow-up request waits for its timer; the GUI thread is free meanwhile
  // PGN 126998 is 16 F0 01, followed by two pairs. Each text has a length that counts itself and
  // the type byte: "Deck" is 4 + 2 = 06, "Aft" is 3 + 2 = 05. The 01 after it marks plain text.
  EXPECT_EQ(DataHex(sent[0]), "01 16 F0 01 F8 02 01 06 01 44 65 63 6B 02 05 01 41 66 74");
  // Take emptied the recorder, so a count of 1 can only be the follow-up. It asks the device for
  // its configuration again, from the same source as the command.
  ASSERT_TRUE(test::WaitUntil([&] { return sender.Count() == 1; }, 5000));
  sent = sender.Take();
  EXPECT_EQ(test::RequestText(*sent[0]), "1>35:126998");
}

TEST_F(DeviceItem, TheDialogIsPlacedAtTheReferenceCornerOnlyTheFirstTime) {
  QWidget host;
  host.setGeometry(150, 120, 300, 200);
  auto* panel = new QWidget(&host);
  panel->setGeometry(20, 30, 100, 100);
  host.show();
  ASSERT_TRUE(test::WaitUntil([&] { return host.isVisible(); }, 5000));
  item->SetPosRefControl(panel);
  item->SetDevice(devices.GetDevice(0));
  EXPECT_TRUE(item->FirstDialogOpen());
  // With the host where it was asked to be, this is (150 + 20, 120 + 30) = (170, 150), and the
  // second opening is expected at (210, 200).
  const QPoint corner = panel->mapToGlobal(QPoint(0, 0));
  std::vector<QPoint> positions;
  for (int i = 0; i < 2; ++i) {
    DialogAnswer a([](TFormN2kFieldValueRequest& d) {
      // Runs after the position was noted, so each recorded position is where the dialog opened,
      // not where it was moved to.
      d.move(d.pos() + QPoint(40, 50));  // the user moves it
      return false;
    });
    // Uses a different edit each time: the two share one dialog, so the position left by the first
    // carries over to the second.
    if (i == 0)
      item->EditDeviceInformation();
    else
      item->EditConfigurationInformation();
    ASSERT_EQ(a.positions.size(), 1u);
    positions.push_back(a.positions[0]);
  }
  EXPECT_EQ(positions[0], corner);
  EXPECT_EQ(positions[1], corner + QPoint(40, 50));  // left where the user put it
  EXPECT_FALSE(item->FirstDialogOpen());
}

// Python's HTML parser reads the page the item writes: well formed, values equal to the device's fields.
TEST_F(DeviceItem, PythonReadsThePage) {
  const std::string python = test::PythonWith("html.parser");
  if (python.empty()) TW_PEER_MISSING() << "no python3 with html.parser";
  item->SetDevice(devices.GetDevice(0));
  std::string page;
  item->GetAsHtml(&page);
  test::TempDir dir;
  const auto file = dir.Write("page.html", page);
  // The script keeps a stack of open tags, leaving out br and meta, which have no end tag. An end
  // tag that does not match the top, or a tag left open, fails an assert. Each table row is
  // printed with its cells joined by "|", after character references were turned back into
  // characters.
  const auto script = dir.Write("read.py", R"PY(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []; self.rows = []; self.cell = None; self.cells = []
    def handle_starttag(self, tag, attrs):
        if tag in ('br', 'meta'): return
        self.stack.append(tag)
        if tag == 'td': self.cell = ''
        if tag == 'tr': self.cells = []
    def handle_endtag(self, tag):
        assert self.stack and self.stack[-1] == tag, (self.stack, tag)
        self.stack.pop()
        if tag == 'td': self.cells.append(self.cell); self.cell = None
        if tag == 'tr': self.rows.append(self.cells)
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()
assert not p.stack, p.stack
for r in p.rows: print('|'.join(r))
)PY");
  // Python's error output is merged into the same pipe, so a failed assert appears in the message
  // when the exit status is not zero.
  FILE* f = popen((python + " " + script.string() + " " + file.string() + " 2>&1").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  ASSERT_EQ(pclose(f), 0) << out;
  const auto d = devices.GetDevice(0);
  EXPECT_THAT(out, HasSubstr("Source:|35\n"));
  // The line breaks on both sides tie the match to a whole row, so a longer value or a label
  // ending in the same words does not pass.
  EXPECT_THAT(out, HasSubstr("\nModel ID:|Depth <3000>\n"));
  EXPECT_THAT(out, HasSubstr("\nInstallation description 1:|Bow & keel\n"));
  EXPECT_THAT(out, HasSubstr("\nUnique number:|" + std::to_string(d->UniqueNumber()) + "\n"));
  EXPECT_THAT(out, HasSubstr("\nManufacturer:|" + d->GetManufacturerName() + "\n"));
  EXPECT_THAT(out, HasSubstr("\nSystem instance:|" + std::to_string(d->SystemInstance()) + "\n"));
}

// The commands and requests on a real gateway port; canboatjs decodes them at the far end.
TEST_F(DeviceItem, CanboatjsDecodesTheCommandsAtTheFarEndOfAPty) {
  const auto modules = test::FindPeerModules();
  if (!modules) TW_PEER_MISSING() << "npm peers @canboat/canboatjs not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  sender.~RecordingSender();  // the port's sender takes over
  // Builds a new recorder in the same storage, because the fixture still destroys this member at
  // the end and needs a live object there.
  new (&sender) test::RecordingSender();
  // Clears the current sender before the handlers are created, so that the commands go to the port
  // and not into the recorder.
  SetN2kMessageSender(nullptr);
  CreateProtocolHandlers();
  // Writes the frames under the command byte of a received message, so the far end reads them as a
  // gateway's output.
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  std::string error;
  TProtocolWiring* w = ProtocolWiring();
  // The port settings come before Initialize, which opens the slave side while the peer reads from
  // the other end.
  ASSERT_TRUE(w->N2kComThread->SetPortSettings(pty.SlavePath(), 230400, error)) << error;
  ASSERT_TRUE(w->N2kComThread->Initialize(error)) << error;
  test::GatewayPeer peer(pty);
  item->SetDevice(devices.GetDevice(0));
  requestSource = 3;
  {
    DialogAnswer ok([](TFormN2kFieldValueRequest& d) {
      d.FieldEdit(8)->EditValue->setText("5");
      // Typed after field 8, but expected first in the decoded list: the command carries its
      // fields in ascending order.
      d.FieldEdit(3)->EditValue->setText("2");
      return true;
    });
    item->EditDeviceInformation();
  }
  {
    DialogAnswer ok([](TFormN2kFieldValueRequest& d) {
      d.FieldEdit(1)->EditString->setText("Deck");
      d.FieldEdit(2)->EditString->setText("Aft");
      return true;
    });
    item->EditConfigurationInformation();
  }
  std::vector<std::string> frames;
  // Two commands and the follow-up request make three frames. The third depends on a timer, so
  // each read is kept to 50 ms and control returns to the wait in between.
  ASSERT_TRUE(test::WaitUntil([&] {
    frames = peer.ReadFrames(3, std::chrono::milliseconds(50));
    return frames.size() >= 3;
  }, 10000));
  FreeProtocolHandlers();
  // With the handlers gone, the fixture's recorder becomes the current sender again for the
  // teardown.
  SetN2kMessageSender(&sender);

  test::TempDir dir;
  const fs::path capture = dir.Write("capture.bin", peer.Received());
  std::string command = test::NodeCommand();
  // The decoder gets the peer modules, the captured bytes and the output file as arguments, each
  // quoted so that a space in a path does not split it.
  for (const fs::path& a :
       {test::SourceDir() / "node/tests/canboat_actisense_decode.js", *modules, capture, dir / "decoded.json"})
    command += ' ' + test::ShellQuoted(a);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(dir / "decoded.json"));
  // Exactly three, so an unexpected extra message in the capture fails as well as a lost one.
  ASSERT_EQ(decoded.size(), 3u) << decoded.dump();
  for (const auto& d : decoded) {
    EXPECT_EQ(d["src"], 3) << d.dump();
    EXPECT_EQ(d["dst"], 35) << d.dump();
    EXPECT_EQ(d["prio"], 6) << d.dump();
  }
  const std::string info = decoded[0].dump();
  EXPECT_EQ(decoded[0]["pgn"], 126208) << info;
  EXPECT_EQ(decoded[0]["fields"]["functionCode"], "Command") << info;
  EXPECT_EQ(decoded[0]["fields"]["pgn"], 60928) << info;
  EXPECT_EQ(decoded[0]["fields"]["priority"], 8) << info;  // no change
  EXPECT_EQ(decoded[0]["fields"]["numberOfParameters"], 2) << info;
  const auto& pairs = decoded[0]["fields"]["list"];
  ASSERT_EQ(pairs.size(), 2u) << info;
  EXPECT_EQ(pairs[0]["parameter"], 3) << info;
  EXPECT_EQ(pairs[0]["value"], 2) << info;
  EXPECT_EQ(pairs[1]["parameter"], 8) << info;
  EXPECT_EQ(pairs[1]["value"], 5) << info;
  const std::string cfg = decoded[1].dump();
  EXPECT_EQ(decoded[1]["pgn"], 126208) << cfg;
  EXPECT_EQ(decoded[1]["fields"]["functionCode"], "Command") << cfg;
  EXPECT_EQ(decoded[1]["fields"]["pgn"], 126998) << cfg;
  const auto& texts = decoded[1]["fields"]["list"];
  ASSERT_EQ(texts.size(), 2u) << cfg;
  EXPECT_EQ(texts[0]["parameter"], 1) << cfg;
  // The decoder returns the bare text, which confirms that the length and type bytes in front of
  // it were read as such and not as characters.
  EXPECT_EQ(texts[0]["value"], "Deck") << cfg;
  EXPECT_EQ(texts[1]["parameter"], 2) << cfg;
  EXPECT_EQ(texts[1]["value"], "Aft") << cfg;
  // PGN 59904 is the ISO request, here for 126998: the same follow-up that the recorder test sees,
  // now decoded from the port.
  EXPECT_EQ(decoded[2]["pgn"], 59904);
  EXPECT_EQ(decoded[2]["fields"]["pgn"], 126998);
}

}  // namespace
}  // namespace tidewell
