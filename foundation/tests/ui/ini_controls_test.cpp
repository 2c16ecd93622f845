#include "foundation/ui/ini_controls.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/edit_double_ini.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

std::optional<std::string> Stored(const std::string& item) {
  return RegistryReadString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\Form-Params", item);
}

void Store(const std::string& item, const std::string& value) {
  std::string error;
  ASSERT_TRUE(
      RegistryWriteString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\Form-Params", item, value, error))
      << error;
}

class IniControls : public test::QtTestCase {
 protected:
  void SetUp() override { form.setObjectName("Form"); }
  template <class T>
  T* Add(const char* name) {
    auto* control = new T(&form);
    control->setObjectName(name);
    return control;
  }
  test::SettingsSandbox box;
  QDialog form;
};

TEST_F(IniControls, MemoLinesPersistAsQuotedList) {
  auto* memo = Add<TMemoIni>("Memo");
  ComponentsLoaded(&form);
  memo->setPlainText("say \"hi\"\nsecond");
  EXPECT_EQ(Stored("Memo"), "\"say \\0x22hi\\0x22\",\"second\"");

  QDialog again;
  again.setObjectName("Form");
  auto* reread = new TMemoIni(&again);
  reread->setObjectName("Memo");
  ComponentsLoaded(&again);
  EXPECT_EQ(reread->toPlainText(), "say \"hi\"\nsecond");

  TMemoIni orphan;
  orphan.setPlainText("x");
  EXPECT_EQ(orphan.AsString(), "");
  orphan.SetAsString("\"y\"");
  EXPECT_EQ(orphan.toPlainText(), "x");
  memo->SetAsString("");
  EXPECT_EQ(memo->toPlainText(), "");
}

TEST_F(IniControls, CheckBoxStates) {
  struct Case {
    const char* stored;
    Qt::CheckState state;
  };
  for (Case c : {Case{"1", Qt::Checked}, Case{"7", Qt::PartiallyChecked}, Case{"2", Qt::PartiallyChecked},
                 Case{"0", Qt::Unchecked}, Case{" -3 ", Qt::Unchecked}}) {
    QDialog window;
    window.setObjectName("Form");
    auto* check = new TCheckBoxIni(&window);
    check->setObjectName("Check");
    check->setChecked(c.state == Qt::Unchecked);  // designed the other way round
    Store("Check", c.stored);
    ComponentsLoaded(&window);
    EXPECT_EQ(check->checkState(), c.state) << c.stored;
  }
  EXPECT_TRUE(GlobalIniReadOrder()->ReadProblems().empty());
  auto* check = Add<TCheckBoxIni>("Flag");
  ComponentsLoaded(&form);
  check->setChecked(true);
  EXPECT_EQ(Stored("Flag"), "1");
  check->setCheckState(Qt::PartiallyChecked);
  EXPECT_EQ(Stored("Flag"), "2");
}

// A stored text the control cannot hold is reported once, naming where it is and what it holds; the number edit
// keeps its designed value, the check box reads a text that is no number as clear. The next save, whatever it
// writes, puts the value in use in place of the broken text, so that the next start reports nothing.
TEST_F(IniControls, AStoredTextTheControlCannotHoldIsReportedAndAValueInUseTakesItsPlace) {
  struct Case {
    const char* item;
    const char* stored;
    const char* why;
    const char* inUse;
  };
  const Case cases[] = {
      {"Flag", "maybe", "is not a check box state", "0"}, {"Flag", "x", "is not a check box state", "0"},
      {"Flag", "", "is not a check box state", "0"},      {"Flag", "$2", "is not a check box state", "0"},
      {"Flag", "0x1", "is not a check box state", "0"},   {"Delay", "-1e309", "is not a number", "2.5"},
      {"Delay", "lots", "is not a number", "2.5"},        {"Delay", "1.5.2", "is not a number", "2.5"}};
  for (const Case& c : cases) {
    test::SettingsSandbox fresh;
    Store(c.item, c.stored);
    QDialog window;
    window.setObjectName("Form");
    auto* flag = new TCheckBoxIni(&window);
    flag->setObjectName("Flag");
    flag->setChecked(true);
    auto* delay = new TEditDoubleIni(&window);
    delay->setObjectName("Delay");
    delay->SetValue(2.5);
    ComponentsLoaded(&window);
    EXPECT_EQ(flag->isChecked(), std::string(c.item) != "Flag") << c.stored;
    EXPECT_DOUBLE_EQ(delay->Value(), 2.5) << c.stored;
    ASSERT_EQ(GlobalIniReadOrder()->ReadProblems().size(), 1u) << c.stored;
    const std::string report = GlobalIniReadOrder()->ReadProblems()[0];
    EXPECT_NE(report.find(fresh.UserKeyFile().string()), std::string::npos) << report;
    EXPECT_NE(report.find(std::string("value ") + c.item), std::string::npos) << report;
    EXPECT_NE(report.find(std::string("\"") + c.stored + "\" " + c.why), std::string::npos) << report;
    const std::string inUse = c.inUse;
    EXPECT_NE(report.find("\"" + inUse + "\" is used"), std::string::npos) << report;
    // Loaded again (Cancel, a second window): not reported again.
    ReloadAllSettings(&window);
    EXPECT_EQ(GlobalIniReadOrder()->ReadProblems().size(), 1u);
    WriteSetting("", "Pos", "Form", "1,2,3,4");  // the next save writes something else
    EXPECT_EQ(Stored(c.item), inUse);
    SaveAllSettings(&window);
    EXPECT_EQ(Stored(c.item), inUse);

    fresh.Create();  // the next start
    QDialog next;
    next.setObjectName("Form");
    (new TCheckBoxIni(&next))->setObjectName("Flag");
    (new TEditDoubleIni(&next))->setObjectName("Delay");
    ComponentsLoaded(&next);
    EXPECT_TRUE(GlobalIniReadOrder()->ReadProblems().empty()) << GlobalIniReadOrder()->ReadProblems()[0];
  }
}

TEST_F(IniControls, CheckBoxCaptionFollowsItsName) {
  TCheckBoxIni check;
  check.setObjectName("CheckBoxIni1");
  EXPECT_EQ(check.text(), "1");
  check.setObjectName("CheckBoxIniEnable");
  EXPECT_EQ(check.text(), "Enable");
  check.setText("Free caption");
  check.setObjectName("CBOther");
  EXPECT_EQ(check.text(), "Free caption");
}

TEST_F(IniControls, ComboBoxSelectsByTextWithoutRegardToCase) {
  auto* list = Add<TComboBoxIni>("Unit");
  list->addItems({"Knots", "m/s", "km/h"});
  list->setCurrentIndex(1);
  auto* editable = Add<TComboBoxIni>("Port");
  editable->setEditable(true);
  editable->addItems({"/dev/ttyUSB0"});
  Store("Unit", "KNOTS");
  Store("Port", "/dev/pts/7");
  ComponentsLoaded(&form);
  EXPECT_EQ(list->currentText(), "Knots");
  EXPECT_EQ(editable->currentText(), "/dev/pts/7");

  list->SetAsString("furlongs");  // no such item: the selection stays
  EXPECT_EQ(list->currentText(), "Knots");
  list->setCurrentIndex(2);
  EXPECT_EQ(Stored("Unit"), "km/h");
  list->setCurrentIndex(-1);
  EXPECT_EQ(list->AsString(), "");
  editable->setEditText("/dev/ttyS0");
  EXPECT_EQ(Stored("Port"), "/dev/ttyS0");
}

TEST_F(IniControls, NumbersAreStoredWithADotWhateverTheLocale) {
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  auto* speed = Add<TEditDoubleIni>("Speed");
  speed->SetFormatSettings(comma);
  auto* depth = Add<TEditDoubleIni>("Depth");
  depth->SetFormatSettings(comma);
  Store("Depth", "2.25");
  ComponentsLoaded(&form);
  EXPECT_DOUBLE_EQ(depth->Value(), 2.25);
  EXPECT_EQ(depth->text(), "2,25");

  int changes = 0;
  speed->OnChange = [&changes](TEditDouble&) { ++changes; };  // a window's own listener keeps the auto-save
  speed->setText("1,5");
  EXPECT_EQ(Stored("Speed"), "1.5");
  EXPECT_EQ(changes, 1);
  speed->SetValue(1e-7);
  EXPECT_EQ(Stored("Speed"), "1E-7");

  for (auto [value, rounded] : {std::pair{2.5, 2LL}, {3.5, 4LL}, {-2.5, -2LL}}) {
    speed->SetValue(value);
    EXPECT_EQ(speed->AsInteger(), rounded) << value;
  }
  speed->SetAsInteger(7);
  EXPECT_EQ(speed->text(), "7");
}

TEST_F(IniControls, ValuesChangedBeforeSetUpAreNotSaved) {
  auto* edit = Add<TEditIni>("Text");
  auto* number = Add<TEditDoubleIni>("Number");
  edit->setText("designed");
  number->SetValue(5);
  EXPECT_EQ(Stored("Text"), std::nullopt);
  EXPECT_EQ(Stored("Number"), std::nullopt);
  ComponentsLoaded(&form);
  number->SetValue(6);
  EXPECT_EQ(Stored("Number"), "6");
}

// A number edit holding no number (not available, an overflow) has nothing the next start can read: the saves,
// as it changes and at the close, leave the stored number, which the next start shows without a report.
TEST_F(IniControls, ANumberEditHoldingNoNumberKeepsTheStoredOne) {
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(value);
    Store("Depth", "2.25");
    {
      QDialog window;
      window.setObjectName("Form");
      auto* depth = new TEditDoubleIni(&window);
      depth->setObjectName("Depth");
      ComponentsLoaded(&window);
      ASSERT_DOUBLE_EQ(depth->Value(), 2.25);
      depth->SetValue(value);
      EXPECT_EQ(Stored("Depth"), "2.25") << "saved as it changed";
      SaveAllSettingsTo(&window, "", true, true);
    }
    EXPECT_EQ(Stored("Depth"), "2.25") << "saved at the close";
    QDialog next;
    next.setObjectName("Form");
    auto* depth = new TEditDoubleIni(&next);
    depth->setObjectName("Depth");
    ComponentsLoaded(&next);
    EXPECT_DOUBLE_EQ(depth->Value(), 2.25);
    EXPECT_TRUE(GlobalIniReadOrder()->ReadProblems().empty()) << GlobalIniReadOrder()->ReadProblems()[0];
  }
}

// "Save settings as" while a number edit holds no number copies what the settings hold, so that a start on the
// copy shows the user's number; a stored text the edit refused at the start is no number of the user's and is not
// copied (a start on the copy shows the start value, and no report of a bad text).
TEST_F(IniControls, SaveSettingsAsWhileANumberEditHoldsNoNumberCopiesTheStoredNumber) {
  const std::string file = (box.dir / "copy.ini").string();
  const struct {
    const char* stored;
    std::optional<std::string> copied;
  } cases[] = {{"2.25", "2.25"}, {"deep", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Store("Depth", c.stored);
    std::filesystem::remove(file);
    QDialog window;
    window.setObjectName("Form");
    auto* depth = new TEditDoubleIni(&window);
    depth->setObjectName("Depth");
    ComponentsLoaded(&window);
    depth->SetValue(std::numeric_limits<double>::quiet_NaN());
    GlobalIniReadOrder()->SetValue("t", file + ";");
    SaveAllSettingsTo(&window, "t", true, false);
    EXPECT_EQ(IniReadString(file, "Form-Params", "Depth"), c.copied);
  }
}

}  // namespace
}  // namespace tidewell
