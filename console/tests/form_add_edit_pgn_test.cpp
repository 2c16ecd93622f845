// The user PGN row editor offscreen: the PGN selector frame, the description checks, binding fields to value
// sources and constants, and the row it gives back.

#include "console/form_add_edit_pgn.h"

#include "definitions/n2k_message_out.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/edit_double_ini.h"
#include "messages/data_source_registry.h"
#include "messages/data_sources.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/qt/accessible_action.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace tidewell {
namespace {

// A value source with a fixed reading. The tests find it by its id, and its data type decides
// which fields it is offered for.
class TestSource : public TDataSource {
 public:
  TestSource(std::string id, TDataTypes type, double v) : TDataSource(std::move(id)), FType(type), FValue(v) {}
  double GetValue() const override { return FValue; }
  TDataTypes DataType() const override { return FType; }

 private:
  TDataTypes FType;
  double FValue;
};

class AddEditPGN : public test::QtTestCase {
 protected:
  // Runs once for the suite, before the first form is made. The sources are registered here and
  // not per test, since tests look them up by id in a shared registry. Two are temperatures and
  // one an angle, so a list filtered by angle must hold exactly one of them.
  static void SetUpTestSuite() {
    test::InitN2kTables();
    IDataSourcePtr dest;
    RegisterDataSource(std::make_shared<TestSource>("WaterTemperature", DT_Temperature, 288.15), dest);
    RegisterDataSource(std::make_shared<TestSource>("EngineRoomTemperature", DT_Temperature, 300.0), dest);
    RegisterDataSource(std::make_shared<TestSource>("Heading", DT_Angle, 1.0), dest);
  }
  void SetUp() override { form = std::make_unique<TFormAddEditPGN>(nullptr); }

  // Runs AddEditPGN with the dialog answered by `act` once it shows.
  std::unique_ptr<TFramePGNOptions> Run(TFramePGNOptions* row, const TPGNNameCheck& check, bool& ok,
                                        std::function<void()> act) {
    // Posted before the call below, which blocks in the dialog's own loop; the timer fires inside
    // that loop. With the form as context the callback is dropped if the form goes first.
    QTimer::singleShot(0, form.get(), [this, act] {
      if (test::WaitUntil([&] { return form->isVisible(); }, 5000)) act();
      // Closes whatever `act` left open, also after a failed ASSERT in it, as the dialog's loop
      // would otherwise not end. `ok` is then expected to be false.
      if (form->isVisible()) form->reject();
    });
    // For a new row (`row` null) the result is the row made; an existing row is changed in place.
    return form->AddEditPGN(row, check, ok);
  }
  void ChoosePGN(double pgn) {
    form->FramePGNSelector->EditDoublePGN->SetValue(pgn);
    // Takes the typed value in at once, where typing would wait for the selector's timer.
    form->FramePGNSelector->Selector().Update();
  }

  test::SettingsSandbox box;
  // Declared after the sandbox and so destroyed before it: anything the form stores on its way out
  // still goes to the sandbox.
  std::unique_ptr<TFormAddEditPGN> form;
};

TEST_F(AddEditPGN, SelectorFollowsTypingAfterThePause) {
  TFramePGNSelector frame(nullptr);
  int changes = 0;
  frame.Selector().OnPGNChange = [&](TPGNSelectorData&) { ++changes; };
  frame.show();
  frame.EditDoublePGN->setFocus();
  frame.EditDoublePGN->selectAll();
  QTest::keyClicks(frame.EditDoublePGN, "130306");
  // Six keys have been typed and nothing is reported yet; the running timer is all there is to
  // see.
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(frame.Selector().TimerPGNUpdate->isActive());
  // Restarted without delay, so the test need not sit through the real pause but still goes
  // through the timer's own timeout.
  frame.Selector().TimerPGNUpdate->start(0);
  ASSERT_TRUE(test::WaitUntil([&] { return changes > 0; }, 5000));
  // One report for the whole number, not one for each of its six digits.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(frame.PGN(), PGN64{130306});
  ASSERT_NE(frame.PGNHeader(), nullptr);
  EXPECT_GE(frame.CBPGNList->currentIndex(), 0);

  // Unknown: no row, no definition; an unknown proprietary key gets the generic proprietary definition.
  frame.EditDoublePGN->SetValue(65000);
  frame.Selector().Update();
  EXPECT_EQ(frame.CBPGNList->currentIndex(), -1);
  EXPECT_EQ(frame.PGNHeader(), nullptr);
  frame.EditDoublePGN->SetValue(130999);
  frame.EditDoubleMfgCode->SetValue(1999);
  // The PGN and the manufacturer code form one key; both are set before this single update.
  frame.Selector().Update();
  EXPECT_TRUE(frame.LabelMfgCode->isVisible());
  EXPECT_NE(frame.PGNHeader(), nullptr);
  // The current key again: nothing.
  changes = 0;
  frame.SetPGN(frame.PGN());
  EXPECT_EQ(changes, 0);
  // A key set from code is taken over, as the edit shows below, but not reported through
  // OnPGNChange. Update() is what reports.
  frame.SetPGN(127250);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(frame.LabelMfgCode->isVisible());
  EXPECT_EQ(frame.EditDoublePGN->Value(), 127250);
}

// The check is asked about the row name a description gives, the name the row stores its settings under: a
// description that differs from a row's only from its "(" on, or in blanks and signs a name leaves out, is that
// row's. At least 3 characters, counted as the user counts them.
TEST_F(AddEditPGN, DescriptionChecks) {
  bool ok = false;
  std::vector<std::string> asked;
  // Refuses a single name, the one that "Water temp. (1)" gives, and records what it was asked.
  const TPGNNameCheck free = [&](const std::string& name) {
    asked.push_back(name);
    return name != MakePGNFrameName("Water temp. (1)");
  };
  const std::string tooShort = "Description must have at least 3 characters";
  const std::string taken = "Description must be unique.";
  // "Water temp. (mine)" is cut at its "(" and so gives the name of "Water temp. (1)": taken.
  // "Water temperature" gives a name of its own and is free.
  const struct {
    const char* description;
    std::string hint;
  } cases[] = {{"ab", tooShort},          {"\xC3\x96l", tooShort},  // "Öl": two characters in three bytes
               {"\xC3\x96ls", ""},        {"abc", ""},
               {"Water temp.", taken},    {"Water temp. (mine)", taken},
               {"  Water_temp. ", taken}, {"Water temperature", ""}};
  Run(nullptr, free, ok, [&] {
    ChoosePGN(130312);
    for (const auto& c : cases) {
      // Forgets the questions of the case before and of choosing the PGN, so that one edit is seen
      // to ask exactly once.
      asked.clear();
      form->EditDescription->setText(QString::fromUtf8(c.description));
      EXPECT_EQ(form->LabelDescriptionHint->text().toStdString(), c.hint) << c.description;
      EXPECT_EQ(form->ButtonOK->isEnabled(), c.hint.empty()) << c.description;
      // Whether a description that is too short is put to the check at all is left open.
      if (c.hint != tooShort) {
        EXPECT_EQ(asked, std::vector<std::string>{MakePGNFrameName(c.description)}) << c.description;
      }
    }
    // No definition: no OK.
    ChoosePGN(65000);
    // The description is still the valid "Water temperature", so it is the PGN alone that takes OK
    // away.
    EXPECT_FALSE(form->ButtonOK->isEnabled());
  });
  // The callback did not press OK; Run rejected the dialog.
  EXPECT_FALSE(ok);
}

// A proprietary PGN is sent only in its manufacturer's layout: without it the row would have no fields and
// nothing to send, so there is no OK.
TEST_F(AddEditPGN, AProprietaryPGNIsAddedOnlyWithItsManufacturersLayout) {
  bool ok = false;
  // 65280 has a layout for code 295 and none for 1234, and 130820 has none for 1234 either. 130312
  // is not proprietary and needs no code.
  const struct {
    double pgn, mfgCode;
    bool offered;
  } cases[] = {{65280, 295, true}, {65280, 1234, false}, {130820, 1234, false}, {130312, 0, true}};
  Run(nullptr, {}, ok, [&] {
    form->EditDescription->setText("My proprietary row");
    for (const auto& c : cases) {
      // Set before the PGN, because ChoosePGN updates the selector and that takes both values in
      // together.
      form->FramePGNSelector->EditDoubleMfgCode->SetValue(c.mfgCode);
      ChoosePGN(c.pgn);
      EXPECT_EQ(form->ButtonOK->isEnabled(), c.offered) << c.pgn << "/" << c.mfgCode;
    }
  });
  EXPECT_FALSE(ok);
}

TEST_F(AddEditPGN, ANewRowWithAFieldBoundToAValueSource) {
  bool ok = false;
  int dialogs = 0;
  // Replaces the field dialog, so no second modal window opens. Setting `ds` and returning true
  // counts as the user's choice; the checks inside show what the dialog would have been opened
  // with.
  form->EditField = [&](const std::string& caption, const std::string& field, TDataTypes type, IDataSourcePtr& ds,
                        const TN2kEnumDescriptions* enums) {
    ++dialogs;
    EXPECT_EQ(caption.rfind("Add field to PGN 130312", 0), 0u) << caption;
    EXPECT_EQ(field, "actual");
    EXPECT_EQ(type, DT_Temperature);
    EXPECT_EQ(enums, nullptr);
    ds = FindDataSource("WaterTemperature");
    return true;
  };
  std::unique_ptr<TFramePGNOptions> row = Run(nullptr, {}, ok, [&] {
    ChoosePGN(130312);
    form->EditDescription->setText("Water temperature row");
    form->EditSource->SetValue(42);
    // Reserved fields are never offered; the menu holds 1 to 5.
    QStringList items;
    // The fields are numbered from 1 and the actions from 0, so field 4, "actual", is action 3 in
    // the checks below.
    for (QAction* a : form->MenuAddField->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{"1. SID", "2. Instance", "3. source", "4. actual", "5. target"}));
    form->AddField(4);
    // A field that is in use cannot be added a second time; its menu entry stays but is disabled.
    EXPECT_FALSE(form->MenuAddField->actions()[3]->isEnabled());
    ASSERT_NE(form->FieldsData().at(4).InfoFrame, nullptr);
    EXPECT_EQ(form->FieldsData().at(4).InfoFrame->objectName(), "FrameMessageFieldInfo_4");
    form->ButtonOK->click();
  });
  EXPECT_EQ(dialogs, 1);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->GetDescription(), "Water temperature row");
  EXPECT_EQ(row->GetPGN(), PGN64{130312});
  EXPECT_EQ(row->Source(), 42);
  ASSERT_NE(row->GetMessageOut(), nullptr);
  EXPECT_EQ(row->GetMessageOut()->GetDataSource(4), FindDataSource("WaterTemperature"));
  EXPECT_EQ(row->GetMessageOut()->GetDataSource(5), nullptr);
  // The new row starts with the priority and period of its message's definition, as nothing else
  // was entered.
  EXPECT_EQ(row->DefPriority(), row->GetMessageOut()->GetDefPriority());
  EXPECT_DOUBLE_EQ(row->DefSendDelay(), row->GetMessageOut()->GetDefPeriod());
}

TEST_F(AddEditPGN, EditingAnExistingRowRemovesAndRebindsFields) {
  auto row = TFramePGNOptions::Create2("Temperatures", 100, 5, 130312, 2, nullptr, nullptr);
  row->SetMessageOut(TN2kMessageOut::Create2(130312));
  row->GetMessageOut()->SetDataSource(4, FindDataSource("WaterTemperature"));
  const TN2kPGNField* sourceField = row->GetMessageOut()->GetField(3);
  ASSERT_NE(sourceField, nullptr);
  // A second bound field that the dialog will not touch, to show that removing field 4 leaves
  // field 3 alone.
  row->GetMessageOut()->SetDataSource(
      3, std::make_shared<TConstEnumDataSource>(3, sourceField->ExtData.Enum));
  bool ok = false;
  Run(row.get(), {}, ok, [&] {
    // An existing row keeps its PGN; just its description, its values and its fields can be
    // edited.
    EXPECT_FALSE(form->FramePGNSelector->EditDoublePGN->isEnabled());
    EXPECT_EQ(form->EditDescription->text(), "Temperatures");
    ASSERT_NE(form->FieldsData().at(4).InfoFrame, nullptr);
    EXPECT_FALSE(form->MenuAddField->actions()[3]->isEnabled());
    form->RemoveSelectedField(4);
    EXPECT_EQ(form->FieldsData().at(4).InfoFrame, nullptr);
    // Removing the field gives its menu entry back, so the field can be bound again.
    EXPECT_TRUE(form->MenuAddField->actions()[3]->isEnabled());
    form->EditDescription->setText("Temperatures 2");
    form->ButtonOK->click();
  });
  ASSERT_TRUE(ok);
  // Read from the same object that was passed in: OK writes into the existing row and its message.
  EXPECT_EQ(row->GetDescription(), "Temperatures 2");
  EXPECT_EQ(row->GetMessageOut()->GetDataSource(4), nullptr);
  EXPECT_NE(row->GetMessageOut()->GetDataSource(3), nullptr);
}

TEST_F(AddEditPGN, TheFieldDialogOpensAnEnumerationConstantOnItsKey) {
  TFormAddEditMessageField dialog(nullptr);
  const TN2kMessageOut out(130312, 0);
  const TN2kPGNField* f = out.GetField(3);
  ASSERT_NE(f, nullptr);
  IDataSourcePtr ds = std::make_shared<TConstEnumDataSource>(3, f->ExtData.Enum);
  // Neither a row nor the -1 of an empty choice, so a callback that never ran can be told from a
  // box without a selection.
  int row = -2;
  bool constant = false;
  QTimer::singleShot(0, &dialog, [&] {
    test::WaitUntil([&] { return dialog.isVisible(); }, 5000);
    row = dialog.CBEnumValues->currentIndex();
    constant = dialog.RBConstant->isChecked();
    EXPECT_EQ(dialog.Mode(), TFormAddEditMessageField::mEnumConstant);
    EXPECT_TRUE(dialog.CBEnumValues->currentText().trimmed().startsWith("3,"));
    // Switch to a value source of the field's kind.
    dialog.RBControl->click();
    EXPECT_EQ(dialog.CBDataSources->itemText(0), "");
    dialog.CBDataSources->setCurrentIndex(dialog.CBDataSources->findText("Heading"));
    dialog.accept();
  });
  // The data type passed in decides which sources are listed, here angles, while `ds` goes in as
  // the constant 3 and comes out as the source chosen.
  ASSERT_TRUE(dialog.EditMessageField("Edit", "source", DT_Angle, ds, f->ExtData.Enum));
  EXPECT_GE(row, 0);
  EXPECT_TRUE(constant);
  EXPECT_EQ(ds, FindDataSource("Heading"));
  // Only sources of the asked kind are listed, sorted, after an empty entry.
  EXPECT_EQ(dialog.CBDataSources->count(), 2);
}

// The mode buttons set the mode however the user picks one: a screen reader's Toggle on the accessibility bus,
// the arrow keys between the two.
TEST_F(AddEditPGN, TheFieldDialogsModeFollowsTheAccessibilityBusAndTheKeyboard) {
  TFormAddEditMessageField dialog(nullptr);
  const TN2kMessageOut out(130312, 0);
  const TN2kPGNField* f = out.GetField(3);
  ASSERT_NE(f, nullptr);
  IDataSourcePtr ds = std::make_shared<TConstEnumDataSource>(3, f->ExtData.Enum);
  // A function of its own because a failing ASSERT returns from it alone: the reject() after the
  // call still closes the dialog, and the test does not hang in its loop.
  const auto pick = [&] {
    ASSERT_TRUE(test::WaitUntil([&] { return dialog.isVisible(); }, 5000));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(dialog.Mode(), TFormAddEditMessageField::mEnumConstant);
    EXPECT_TRUE(test::DoAccessibleAction(dialog.RBControl, QAccessibleActionInterface::toggleAction()));
    EXPECT_EQ(dialog.Mode(), TFormAddEditMessageField::mControl) << "Toggle on the bus";
    EXPECT_TRUE(dialog.CBDataSources->isVisible());
    EXPECT_FALSE(dialog.CBEnumValues->isVisible());
    dialog.RBControl->setFocus(Qt::TabFocusReason);
    // Within a group of radio buttons an arrow key moves the focus and checks the button it lands
    // on, without a click.
    QTest::keyClick(dialog.RBControl, Qt::Key_Right);
    EXPECT_TRUE(dialog.RBConstant->isChecked());
    EXPECT_EQ(dialog.Mode(), TFormAddEditMessageField::mEnumConstant) << "right arrow";
    EXPECT_TRUE(dialog.CBEnumValues->isVisible());
    EXPECT_FALSE(dialog.CBDataSources->isVisible());
  };
  QTimer::singleShot(0, &dialog, [&] {
    pick();
    dialog.reject();
  });
  dialog.EditMessageField("Edit", "source", DT_Angle, ds, f->ExtData.Enum);
}

}  // namespace
}  // namespace tidewell
