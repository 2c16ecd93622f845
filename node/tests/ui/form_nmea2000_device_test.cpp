// The device editor's dialog offscreen: code lists in step with the number edits, values in and out, and the
// force question before OK.

#include "node/ui/form_nmea2000_device.h"

#include "definitions/n2k_enum_tables.h"
#include "node/ui/ui_services.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSpinBox>

namespace tidewell {
namespace {

class DeviceDialog : public test::QtTestCase {
 protected:
  void TearDown() override { InstallYesNoBox({}); }
  TFormNMEA2000Device dialog;
};

TEST_F(DeviceDialog, TypingAClassSelectsItsRowAndRefillsTheFunctions) {
  dialog.EditDeviceClass->setValue(60);
  EXPECT_TRUE(dialog.ComboBoxClassCodes->currentText().startsWith("   60, ")) << dialog.ComboBoxClassCodes->currentText().toStdString();
  std::vector<std::string> expected;
  ListDeviceFunctions(60, expected);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(dialog.ComboBoxFunctionCodes->count(), static_cast<int>(expected.size()));
  EXPECT_EQ(dialog.ComboBoxFunctionCodes->itemText(0).toStdString(), expected[0]);
  dialog.EditDeviceFunction->setValue(145);
  EXPECT_TRUE(dialog.ComboBoxFunctionCodes->currentText().startsWith("  145, "));

  dialog.EditDeviceClass->setValue(0);  // a class without a function table
  EXPECT_EQ(dialog.ComboBoxFunctionCodes->count(), 0);
  dialog.EditDeviceClass->setValue(61);  // no such class: no row selected
  EXPECT_EQ(dialog.ComboBoxClassCodes->currentIndex(), -1);

  ASSERT_GT(dialog.ComboBoxManufacturers->count(), 2);
  const int code = CodeOfListRow(dialog.ComboBoxManufacturers->itemText(2).toStdString());
  dialog.EditManufacturerCode->setValue(code);
  EXPECT_EQ(dialog.ComboBoxManufacturers->currentIndex(), 2);
}

TEST_F(DeviceDialog, ValuesRoundTripAndDefaults) {
  TN2kDeviceEditValues v = dialog.Values();
  EXPECT_EQ(v.ModelID, "Tidewell");
  EXPECT_EQ(v.Source, 110);
  EXPECT_EQ(v.DeviceClass, 25);
  EXPECT_EQ(v.DeviceFunction, 130);
  EXPECT_EQ(v.UniqueNumber, 2097150);
  v.ModelID = "V\xC3\xA4""der";
  v.Source = 42;
  v.Enabled = true;
  v.DeviceClass = 60;
  v.DeviceFunction = 145;
  dialog.ShowValues(v);
  const TN2kDeviceEditValues back = dialog.Values();
  EXPECT_EQ(back.ModelID, v.ModelID);
  EXPECT_EQ(back.Source, 42);
  EXPECT_TRUE(back.Enabled);
  EXPECT_EQ(back.DeviceFunction, 145);
}

TEST_F(DeviceDialog, AFailedCheckAsksWhetherToForce) {
  std::string asked;
  bool answer = false;
  InstallYesNoBox([&](const std::string& text, bool) {
    asked = text;
    return answer;
  });
  dialog.OnCheckDeviceOK = [](const TN2kSimulatorDevice*, const TN2kSimulatorDevice& m) {
    return m.Source() == 110 ? std::string("Source address has to be unique!") : std::string();
  };
  EXPECT_FALSE(dialog.FormCloseQuery());
  EXPECT_EQ(asked, "Source address has to be unique!\nForce setting?");
  answer = true;
  EXPECT_TRUE(dialog.FormCloseQuery());
  asked.clear();
  dialog.EditSource->setValue(111);
  EXPECT_TRUE(dialog.FormCloseQuery());
  EXPECT_EQ(asked, "");

  dialog.show();
  test::WaitUntil([&] { return dialog.isVisible(); });
  if (const char* keep = std::getenv("TW_KEEP_PNG")) dialog.grab().save(keep);
  EXPECT_FALSE(dialog.grab().isNull());
}

}  // namespace
}  // namespace tidewell
