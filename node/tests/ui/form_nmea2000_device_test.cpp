// The device editor's dialog offscreen: code lists in step with the number edits, values in and out, and the
// force question before OK.

#include "node/ui/form_nmea2000_device.h"

#include "definitions/n2k_enum_tables.h"
#include "foundation/ui/edit_double.h"
#include "node/n2k_simulator_devices.h"
#include "node/tests/n2k_node_test_support.h"
#include "node/ui/ui_services.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>

#include <functional>
#include <string>

namespace tidewell {
namespace {

// Drives the device editor's dialog with no user present, at two levels. The first tests set
// edits, lists and values directly on the dialog object and check that each side follows the
// other. The later ones put a real device into a set and let the editor run the same dialog
// modally, so a value travels from device to edits, through OK and back to the device. Text typed
// into an edit is compared with the device's field in text form, and a recording sender shows
// whether an edit caused bus traffic. The yes/no box is shared by the whole program, so it is
// reset after each test.
class DeviceDialog : public test::QtTestCase {
 protected:
  // A test may have installed a box that refers to its own local variables. Those are gone once
  // the test body ends, so the box must be dropped before anything can ask again.
  void TearDown() override { InstallYesNoBox({}); }
  TFormNMEA2000Device dialog;
};

TEST_F(DeviceDialog, TypingAClassSelectsItsRowAndRefillsTheFunctions) {
  // A row starts with its code right-aligned to five characters and followed by a comma: 60 gives
  // three spaces before it, 145 two.
  dialog.EditDeviceClass->SetValue(60);
  EXPECT_TRUE(dialog.ComboBoxClassCodes->currentText().startsWith("   60, ")) << dialog.ComboBoxClassCodes->currentText().toStdString();
  std::vector<std::string> expected;
  // The expected rows come from the same table the dialog lists, so the test holds when the table
  // grows.
  ListDeviceFunctions(60, expected);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(dialog.ComboBoxFunctionCodes->count(), static_cast<int>(expected.size()));
  EXPECT_EQ(dialog.ComboBoxFunctionCodes->itemText(0).toStdString(), expected[0]);
  // Must follow the class: 145 is looked up among the rows just filled for class 60.
  dialog.EditDeviceFunction->SetValue(145);
  EXPECT_TRUE(dialog.ComboBoxFunctionCodes->currentText().startsWith("  145, "));

  dialog.EditDeviceClass->SetValue(0);  // a class without a function table
  EXPECT_EQ(dialog.ComboBoxFunctionCodes->count(), 0);
  dialog.EditDeviceClass->SetValue(61);  // no such class: no row selected
  EXPECT_EQ(dialog.ComboBoxClassCodes->currentIndex(), -1);

  ASSERT_GT(dialog.ComboBoxManufacturers->count(), 2);
  // The code is read back from the row's own text, so no manufacturer number has to be written
  // here. Row 2 must exist, hence the count check before it.
  const int code = CodeOfListRow(dialog.ComboBoxManufacturers->itemText(2).toStdString());
  dialog.EditManufacturerCode->SetValue(code);
  EXPECT_EQ(dialog.ComboBoxManufacturers->currentIndex(), 2);
}

// Choosing a row of a code list, by the keyboard or by the window's own handler, puts the row's code into the
// list's number edit.
TEST_F(DeviceDialog, ChoosingAListRowPutsItsCodeIntoTheEdit) {
  // Focus and key presses need a window that is really on screen.
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // The class list stands last on purpose. Choosing a class refills the function list, and a class
  // without functions would leave it empty, failing the check for more than two rows if functions
  // came later.
  const struct {
    QComboBox* list;
    TEditDouble* edit;
    void (TFormNMEA2000Device::*handler)();
  } lists[] = {
      {dialog.ComboBoxFunctionCodes, dialog.EditDeviceFunction, &TFormNMEA2000Device::ComboBoxFunctionCodesChange},
      {dialog.ComboBoxIndustryGroups, dialog.EditIndustryGroup, &TFormNMEA2000Device::ComboBoxIndustryGroupsChange},
      {dialog.ComboBoxManufacturers, dialog.EditManufacturerCode, &TFormNMEA2000Device::ComboBoxManufacturersChange},
      {dialog.ComboBoxClassCodes, dialog.EditDeviceClass, &TFormNMEA2000Device::ComboBoxClassCodesChange},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.list->objectName().toStdString());
    ASSERT_GT(l.list->count(), 2);
    // The user: the list has the focus, Home then Down chooses its second row.
    l.list->setFocus();
    // Home first makes Down a real change wherever the list stood: from row 0 Home does nothing
    // and Down goes to 1, from row 1 it goes to 0 and back to 1.
    QTest::keyClick(l.list, Qt::Key_Home);
    QTest::keyClick(l.list, Qt::Key_Down);
    const int row = l.list->currentIndex();
    ASSERT_GE(row, 0);
    EXPECT_EQ(l.edit->Value(), CodeOfListRow(l.list->itemText(row).toStdString()));
    // The handler itself, on a row chosen without a signal.
    const int last = l.list->count() - 1;
    {
      // With signals blocked the edit still holds the code of the row chosen by keys, so only the
      // handler call below can bring in the last row's code. The inner block ends the blocking
      // before that call. With at least three rows, the last one is not the second.
      const QSignalBlocker quiet(l.list);
      l.list->setCurrentIndex(last);
    }
    (dialog.*l.handler)();
    EXPECT_EQ(l.edit->Value(), CodeOfListRow(l.list->itemText(last).toStdString()));
  }
}

TEST_F(DeviceDialog, ValuesRoundTripAndDefaults) {
  // Read before anything is shown, so these are the values a new dialog starts with.
  TN2kDeviceEditValues v = dialog.Values();
  EXPECT_EQ(v.ModelID, "Tidewell");
  EXPECT_EQ(v.Source, 110);
  EXPECT_EQ(v.DeviceClass, 25);
  EXPECT_EQ(v.DeviceFunction, 130);
  EXPECT_EQ(v.UniqueNumber, 2097150);
  // The literal is split because a hex escape takes as many hex digits as follow: unsplit, the d
  // and e would be read into it. The name is five characters in six UTF-8 bytes, so a conversion
  // through another encoding would show.
  v.ModelID = "V\xC3\xA4""der";
  v.Source = 42;
  v.Enabled = true;
  v.DeviceClass = 60;
  v.DeviceFunction = 145;
  // Class and function change together here, 25 to 60 and 130 to 145. The refill of the function
  // list caused by the new class must not cost the function its value.
  dialog.ShowValues(v);
  const TN2kDeviceEditValues back = dialog.Values();
  EXPECT_EQ(back.ModelID, v.ModelID);
  EXPECT_EQ(back.Source, 42);
  EXPECT_TRUE(back.Enabled);
  EXPECT_EQ(back.DeviceFunction, 145);
}

// Closing hands the check a device built from the edits. An empty answer lets the dialog close
// without a question; other text is shown with the force question added, and the reply decides.
TEST_F(DeviceDialog, AFailedCheckAsksWhetherToForce) {
  std::string asked;
  // The box captures these by reference, so setting answer later changes its next reply without
  // installing it again.
  bool answer = false, warned = false;
  // The box shows the check's complaint as an error, with the warning sign, not as a plain question.
  InstallYesNoBox([&](const std::string& text, bool warning) {
    asked = text;
    warned = warning;
    return answer;
  });
  // Complains about 110, the address a new dialog starts with, so the first close fails without an
  // edit being touched; 111 passes.
  dialog.OnCheckDeviceOK = [](const TN2kSimulatorDevice*, const TN2kSimulatorDevice& m) {
    return m.Source() == 110 ? std::string("Source address has to be unique!") : std::string();
  };
  EXPECT_FALSE(dialog.FormCloseQuery());
  EXPECT_EQ(asked, "Source address has to be unique!\nForce setting?");
  EXPECT_TRUE(warned);
  answer = true;
  EXPECT_TRUE(dialog.FormCloseQuery());
  // Cleared so that an empty text at the end proves the box was not asked again.
  asked.clear();
  dialog.EditSource->SetValue(111);
  EXPECT_TRUE(dialog.FormCloseQuery());
  EXPECT_EQ(asked, "");

  dialog.show();
  test::WaitUntil([&] { return dialog.isVisible(); });
  // When the variable is set, its value is the file name under which a picture of the dialog is
  // kept for looking at.
  if (const char* keep = std::getenv("TW_KEEP_PNG")) dialog.grab().save(keep);
  EXPECT_FALSE(dialog.grab().isNull());
}


// ---- the dialog run on a device of a set, answered as a user answers it

using DeviceDialogRead = std::function<std::string(const TN2kSimulatorDevice&)>;

// Widening to 64 bits gives integer fields of different widths one text form, so 254 compares
// directly with the table's "254".
std::string DeviceDialogNumber(int64_t v) {
  return std::to_string(v);
}

// The device is held both by the set and by the fixture, so a test can read it after the dialog
// has closed.
class DeviceDialogOnADevice : public DeviceDialog {
 protected:
  void SetUp() override {
    device = std::make_shared<TN2kSimulatorDevice>();
    devices.AddDevice(device);
    // Drops whatever adding the device recorded, so later counts cover the test's own actions.
    sender.Take();
  }
  // Edits the device in the dialog: `act` runs on the shown dialog, then OK is clicked. True for OK.
  bool EditThenOk(const std::function<void(TFormNMEA2000Device&)>& act) {
    TN2kDeviceEditor editor(&devices, dialog.RunFunction());
    // Must exist before EditDevice is called: a modal dialog holds that call until it is closed,
    // so the answer has to come from inside it.
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* shown = qobject_cast<TFormNMEA2000Device*>(d);
      // Another kind of dialog is left unanswered here; it is not the one under test.
      if (!shown) return;
      act(*shown);
      shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const bool ok = editor.EditDevice(device.get());
    // Exactly one dialog: none would mean the editor never asked, a second that an unexpected
    // question came up.
    EXPECT_EQ(answer.Answered(), 1);
    return ok;
  }

  // Declared before the set, so it is built first and destroyed last, and is there for the set's
  // whole life.
  test::RecordingSender sender;
  TN2kSimulatorDevices devices;
  TN2kSimulatorDevicePtr device;
};

// A device may hold values no edit offers (an address lost to a claim, a system instance set over the bus, the
// largest unique number): the edits show them marked, and OK without a change leaves the device as it was and
// sends nothing.
TEST_F(DeviceDialogOnADevice, OkWithoutAChangeKeepsValuesOutsideTheEditsRanges) {
  device->SetSource(254);
  // The name fields are changed in a copy and handed back in one call, so the device takes them
  // together.
  TN2kNameFields f = device->NameFields();
  f.SystemInstance = 15;
  f.UniqueNumber = 2097151;
  f.DeviceFunction = 255;
  f.ManufacturerCode = 2047;
  device->SetNameFields(f);
  device->ProductCode = 65535;
  device->N2kVersion = 20000;
  device->LoadEquivalency = 253;
  device->SetSendDeviceInfoPeriod(10);
  // Each value lies above its edit's upper limit, some by one (254 against 253), some far off
  // (20000 against 10000). The reason is only part of the tool tip, so it is searched for, not
  // compared whole.
  const struct {
    const char* edit;
    const char* value;
    const char* reason;
    DeviceDialogRead read;
  } cases[] = {
      {"EditSource", "254", "Not in range [0,253]", [](auto& d) { return DeviceDialogNumber(d.Source()); }},
      {"EditSystemInstance", "15", "Not in range [0,14]",
       [](auto& d) { return DeviceDialogNumber(d.NameFields().SystemInstance); }},
      {"EditUniqueNumber", "2097151", "Not in range [0,2097150]",
       [](auto& d) { return DeviceDialogNumber(d.NameFields().UniqueNumber); }},
      {"EditDeviceFunction", "255", "Not in range [0,252]",
       [](auto& d) { return DeviceDialogNumber(d.NameFields().DeviceFunction); }},
      {"EditManufacturerCode", "2047", "Not in range [0,2046]",
       [](auto& d) { return DeviceDialogNumber(d.NameFields().ManufacturerCode); }},
      {"EditProductCode", "65535", "Not in range [0,65534]", [](auto& d) { return DeviceDialogNumber(d.ProductCode); }},
      {"EditN2kVersion", "20000", "Not in range [0,10000]", [](auto& d) { return DeviceDialogNumber(d.N2kVersion); }},
      {"EditLoadEquivalency", "253", "Not in range [0,252]",
       [](auto& d) { return DeviceDialogNumber(d.LoadEquivalency); }},
      {"EditSendDeviceInfoPeriod", "10", "Not in range [0,7]",
       [](auto& d) { return DeviceDialogNumber(static_cast<int64_t>(d.SendDeviceInfoPeriod())); }},
  };
  // Makes sure the device really took the values. Had a setter cut one down to the range, the test
  // would no longer cover what it is for.
  for (const auto& c : cases) ASSERT_EQ(c.read(*device), c.value) << c.edit;
  // The setters above may have sent something; only what OK causes is to be counted.
  sender.Take();
  ASSERT_TRUE(EditThenOk([&](TFormNMEA2000Device& d) {
    for (const auto& c : cases) {
      auto* edit = d.findChild<QLineEdit*>(c.edit);
      // A failed ASSERT leaves only this lambda. OK is still clicked afterwards, so the modal
      // dialog closes and the test does not hang.
      ASSERT_NE(edit, nullptr) << c.edit;
      EXPECT_EQ(edit->text().toStdString(), c.value) << c.edit;
      EXPECT_NE(edit->toolTip().toStdString().find(c.reason), std::string::npos)
          << c.edit << ": \"" << edit->toolTip().toStdString() << "\"";
    }
  }));
  for (const auto& c : cases) EXPECT_EQ(c.read(*device), c.value) << c.edit;
  EXPECT_EQ(sender.Count(), 0u) << "nothing changed, nothing to tell the bus";
}

// Every edit and box of the dialog reaches the device: each is given a value the device does not hold yet.
TEST_F(DeviceDialogOnADevice, EveryEditAndBoxReachesTheDevice) {
  // The rows are typed in this order, so class 60 is in place, with its functions listed, before
  // function 145 is typed.
  const struct {
    const char* edit;
    const char* typed;
    DeviceDialogRead read;
  } edits[] = {
      {"EditSwCode", "2.0.1.7", [](auto& d) { return d.SWCode; }},
      {"EditModelID", "Bilge pump", [](auto& d) { return d.ModelID; }},
      {"EditProductCode", "1234", [](auto& d) { return DeviceDialogNumber(d.ProductCode); }},
      {"EditModelSerialCode", "SN-77", [](auto& d) { return d.ModelSerialCode; }},
      {"EditModelVersion", "3.1", [](auto& d) { return d.ModelVersion; }},
      {"EditN2kVersion", "2101", [](auto& d) { return DeviceDialogNumber(d.N2kVersion); }},
      {"EditCertificationLevel", "7", [](auto& d) { return DeviceDialogNumber(d.CertificationLevel); }},
      {"EditLoadEquivalency", "3", [](auto& d) { return DeviceDialogNumber(d.LoadEquivalency); }},
      {"EditIndustryGroup", "2", [](auto& d) { return DeviceDialogNumber(d.NameFields().IndustryGroup); }},
      {"EditManufacturerCode", "275", [](auto& d) { return DeviceDialogNumber(d.NameFields().ManufacturerCode); }},
      {"EditDeviceClass", "60", [](auto& d) { return DeviceDialogNumber(d.NameFields().DeviceClass); }},
      {"EditDeviceFunction", "145", [](auto& d) { return DeviceDialogNumber(d.NameFields().DeviceFunction); }},
      {"EditUniqueNumber", "4321", [](auto& d) { return DeviceDialogNumber(d.NameFields().UniqueNumber); }},
      {"EditDeviceInstanceLower", "5", [](auto& d) { return DeviceDialogNumber(d.NameFields().DeviceInstanceLower); }},
      {"EditDeviceInstanceUpper", "17",
       [](auto& d) { return DeviceDialogNumber(d.NameFields().DeviceInstanceUpper); }},
      {"EditSystemInstance", "9", [](auto& d) { return DeviceDialogNumber(d.NameFields().SystemInstance); }},
      {"EditDefaultPriority", "3", [](auto& d) { return DeviceDialogNumber(d.DefaultPriority()); }},
      {"EditSource", "120", [](auto& d) { return DeviceDialogNumber(d.Source()); }},
      {"EditSendDeviceInfoPeriod", "4",
       [](auto& d) { return DeviceDialogNumber(static_cast<int64_t>(d.SendDeviceInfoPeriod())); }},
      {"EditManufacturerInformation", "Call the yard", [](auto& d) { return d.ManufacturerInformation; }},
      {"EditInstallationDescription1", "Engine room", [](auto& d) { return d.InstallationDescription1; }},
      {"EditInstallationDescription2", "Port side", [](auto& d) { return d.InstallationDescription2; }},
  };
  const struct {
    const char* box;
    std::function<bool(const TN2kSimulatorDevice&)> read;
  } boxes[] = {
      {"CBEnabled", [](auto& d) { return d.Enabled(); }},
      {"CBSendDeviceInfo", [](auto& d) { return d.SendDeviceInfo(); }},
      {"CBSendConfigurationInfo", [](auto& d) { return d.SendConfigurationInfo(); }},
      {"CBResponseRequests", [](auto& d) { return d.RespondToRequests(); }},
      {"CBAddressClaim", [](auto& d) { return d.UseAddressClaiming(); }},
      {"CBSendHeartbeat", [](auto& d) { return d.SendHeartbeat(); }},
  };
  // A value the device already held would pass at the end even if its edit were not connected to
  // anything.
  for (const auto& e : edits) ASSERT_NE(e.read(*device), e.typed) << e.edit;
  // Boxes have no typed value: each is clicked once, so the device must end up with the opposite
  // of what is remembered here.
  std::vector<bool> before;
  for (const auto& b : boxes) before.push_back(b.read(*device));
  ASSERT_TRUE(EditThenOk([&](TFormNMEA2000Device& d) {
    for (const auto& e : edits) {
      auto* edit = d.findChild<QLineEdit*>(e.edit);
      ASSERT_NE(edit, nullptr) << e.edit;
      edit->setText(QString::fromUtf8(e.typed));
    }
    for (const auto& b : boxes) {
      auto* box = d.findChild<QCheckBox*>(b.box);
      ASSERT_NE(box, nullptr) << b.box;
      box->click();
    }
  }));
  for (const auto& e : edits) EXPECT_EQ(e.read(*device), e.typed) << e.edit;
  for (size_t i = 0; i < std::size(boxes); ++i) EXPECT_NE(boxes[i].read(*device), before[i]) << boxes[i].box;
  // The set must find the same device under its new address, 120, not just the device report it.
  EXPECT_EQ(devices.DeviceBySource(120), device);
}

}  // namespace
}  // namespace tidewell
