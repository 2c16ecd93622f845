#include "foundation/settings.h"
#include "simulator/ui/simulator_value_frame_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QPalette>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "foundation/ini_read_order.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/ini_save.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/ui/posted_message.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

class ValueFrameWidgetTest : public test::FrameTestCase {
 protected:
  // A frame showing 0 in an active dialog, its edit ready for keys.
  static void ShowTypingFrame(QDialog& form, const char* name, TFrameSimulatorValueWidget*& frame) {
    form.resize(420, 60);
    frame = new TFrameSimulatorValueWidget(&form);
    frame->setObjectName(name);
    frame->SetValueAsText("0");
    ComponentsLoaded(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  static bool Red(const TValueEdit* edit) {
    return edit->palette().color(QPalette::Base) == TFrameSimulatorValueWidget::RejectColor();
  }
  // The colour the edit is painted in, left of its right-aligned text: what the user sees, whatever the palette says.
  static QColor Painted(QWidget* edit) {
    const QImage img = edit->grab().toImage();
    return img.pixelColor(6, img.height() / 2);
  }
  // Types over the whole text, as a user who selects it first.
  static void TypeOver(TValueEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, text);
  }
};

TEST_F(ValueFrameWidgetTest, ShowsTheValueInItsDisplayUnitAndTakesTypedValues) {
  QDialog form;
  form.setObjectName("FormMain");
  form.resize(420, 60);
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->setObjectName("DataSourceSpeed");
  frame->Cell().SetItem("SOG");
  frame->SetCaption("Speed");
  frame->SetDataType(DT_VesselSpeed);
  frame->Cell().ViewProperties().SetValueUnit("kn");
  frame->SetResolution(0.1);
  frame->SetValueAsText("5,5");
  ComponentsLoaded(&form);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), 5.5 * 1852 / 3600);
  EXPECT_EQ(frame->EditValue()->text(), "5.5");
  EXPECT_EQ(frame->LabelUnit()->text(), "kn");

  // Typed text in knots, taken at Enter; the value is stored in m/s.
  frame->EditValue()->setFocus();
  frame->EditValue()->selectAll();
  QTest::keyClicks(frame->EditValue(), "12.3");
  EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), 5.5 * 1852 / 3600) << "taken before Enter";
  QTest::keyClick(frame->EditValue(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), 12.3 * 1852 / 3600);
  EXPECT_EQ(frame->EditValue()->text(), "12.3");

  // Letters: red edit at once, old value kept at Enter; leaving rewrites the formatted value; the red stays until
  // an entry is accepted.
  QTest::keyClicks(frame->EditValue(), "x");
  EXPECT_EQ(frame->EditValue()->palette().color(QPalette::Base), TFrameSimulatorValueWidget::RejectColor());
  QTest::keyClick(frame->EditValue(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), 12.3 * 1852 / 3600);
  EXPECT_FALSE(frame->IsTextValid());
  EXPECT_EQ(frame->EditValue()->text(), "12.3x") << "the rejected text stays to be put right";
  EXPECT_EQ(frame->EditValue()->palette().color(QPalette::Base), TFrameSimulatorValueWidget::RejectColor());
  test::Grab(&form, "value_frame_rejected");
  frame->EditValue()->clearFocus();
  EXPECT_EQ(frame->EditValue()->text(), "12.3");
  EXPECT_EQ(frame->EditValue()->palette().color(QPalette::Base), TFrameSimulatorValueWidget::RejectColor());
  frame->EditValue()->setFocus();
  frame->EditValue()->selectAll();
  QTest::keyClicks(frame->EditValue(), "7");
  QTest::keyClick(frame->EditValue(), Qt::Key_Return);
  EXPECT_TRUE(frame->IsTextValid());
  EXPECT_EQ(frame->EditValue()->palette().color(QPalette::Base), TFrameSimulatorValueWidget::WindowColor());
  EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), 7 * 1852.0 / 3600);

  // A value set in code shows at once on the GUI thread.
  frame->Cell().SetValue(20 * 1852.0 / 3600);
  EXPECT_EQ(frame->EditValue()->text(), "20.0");
  test::Grab(&form, "value_frame");
}

// A refused entry stays refused (red, not valid) while the user is still at it, and after the user leaves it. A
// value the program then sets, writes through the guarded writes, or shows anew, replaces it: the edit shows that
// value, in the window colour, and the frame's text is valid again, whether the value changed or not. Escape drops
// the entry the same way.
TEST_F(ValueFrameWidgetTest, AValueTheProgramSetsEndsARefusedEntry) {
  QDialog form;
  form.setObjectName("FormMain");
  form.resize(420, 60);
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->setObjectName("RefusedThenSet");
  frame->SetCaption("Value");
  frame->SetValueAsText("4");
  ComponentsLoaded(&form);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TValueEdit* edit = frame->EditValue();
  const auto refuse = [&] {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Return);
  };

  // Still typing: the program's value does not overwrite the refused text, which stays refused.
  refuse();
  ASSERT_FALSE(frame->IsTextValid());
  frame->Cell().SetValue(5);
  EXPECT_EQ(edit->text(), "abc");
  EXPECT_FALSE(frame->IsTextValid());
  EXPECT_TRUE(Red(edit));
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "5");
  EXPECT_TRUE(frame->IsTextValid()) << "the entry was dropped";
  EXPECT_FALSE(Red(edit));
  // Left, the entry stays refused, and red, though the frame is disabled and enabled meanwhile.
  refuse();
  edit->clearFocus();
  frame->setEnabled(false);
  frame->setEnabled(true);
  EXPECT_FALSE(frame->IsTextValid());
  EXPECT_TRUE(Red(edit)) << "a refused entry out of sight";

  const struct {
    const char* what;
    std::function<void()> program;
    const char* shown;
  } cases[] = {
      {"another value", [&] { frame->Cell().SetValue(6); }, "6"},
      {"the same value", [&] { frame->Cell().SetValue(6); }, "6"},
      {"the value shown anew", [&] { frame->SetResolution(0.5); }, "6.0"},
      // A received write-back through the guarded writes, as a peer's command reaches the frame.
      {"a guarded write of the held value", [&] { EXPECT_TRUE(frame->Cell().CheckSetValue(6)); }, "6.0"},
      {"a guarded write of another value", [&] { EXPECT_TRUE(frame->Cell().CheckSetValue(7)); }, "7.0"},
      {"a guarded text write of the held value", [&] { EXPECT_TRUE(frame->Cell().CheckSetStrValue("7")); }, "7.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    refuse();
    edit->clearFocus();
    ASSERT_FALSE(frame->IsTextValid()) << "left, the entry stays refused";
    ASSERT_TRUE(Red(edit));
    c.program();
    EXPECT_EQ(edit->text(), c.shown);
    EXPECT_TRUE(frame->IsTextValid());
    EXPECT_FALSE(Red(edit));
  }
}

// The user selects the whole text to type over it (by hand, or by tabbing in), and the simulation writes a value
// before the first key: the edit shows the new value still selected, so the keys replace it rather than land
// beside it. A caret without a selection gets the new value as before.
TEST_F(ValueFrameWidgetTest, AValueWrittenBetweenSelectingAndTypingKeepsTheSelection) {
  QDialog form;
  form.resize(420, 60);
  QLineEdit before(&form);  // where the Tab comes from
  before.setGeometry(0, 30, 40, 21);
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->setObjectName("SelectThenWrite");
  frame->SetValueAsText("4");
  ComponentsLoaded(&form);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TValueEdit* edit = frame->EditValue();
  const struct {
    const char* how;
    std::function<void()> select;
  } cases[] = {
      {"selected by hand",
       [&] {
         edit->setFocus();
         edit->selectAll();
       }},
      {"tabbed in",
       [&] {
         before.setFocus();
         QTest::keyClick(&before, Qt::Key_Tab);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    frame->Cell().SetValue(4);
    c.select();
    ASSERT_TRUE(edit->hasFocus());
    ASSERT_EQ(edit->selectedText(), "4");
    frame->Cell().SetValue(6);  // the simulation writes before the first key
    EXPECT_EQ(edit->text(), "6");
    EXPECT_EQ(edit->selectedText(), "6") << "the selection went with the write";
    QTest::keyClicks(edit, "5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(frame->Cell().GetValue(), 5) << edit->text().toStdString();
    before.setFocus();
  }
  // Only a caret: nothing to keep, the value is written as the edit showed it before.
  edit->setFocus();
  edit->deselect();
  frame->Cell().SetValue(7);
  EXPECT_EQ(edit->text(), "7");
  EXPECT_FALSE(edit->hasSelectedText());
}

// The user selects text in the edit (the whole of it by tabbing in, or a part by hand), switches to another window
// and back, with or without the simulation writing meanwhile: the selection is where a plain edit keeps it, so the
// first key replaces what was selected and nothing else. A write over a part selected shows the new value with the
// caret after it, as a program's text in a plain edit does: the key lands beside it, and the part the user did not
// select is not typed over.
TEST_F(ValueFrameWidgetTest, ASelectionSurvivesAVisitToAnotherWindow) {
  QDialog form;
  form.resize(420, 60);
  QLineEdit before(&form);  // where the Tab comes from
  before.setGeometry(0, 30, 40, 21);
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->setObjectName("SelectThenSwitch");
  frame->SetResolution(0.1);
  frame->SetValueAsText("4.0");
  ComponentsLoaded(&form);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TValueEdit* edit = frame->EditValue();
  const auto tabIn = [&] {
    before.setFocus();
    QTest::keyClick(&before, Qt::Key_Tab);
  };
  const auto selectTheDecimal = [&] {
    edit->setFocus();
    edit->setSelection(edit->text().size() - 1, 1);
  };
  const struct {
    const char* how;
    std::function<void()> select;
    const char* selected;
    bool visit;       // another window is active while the value is written
    double written;   // NaN: nothing written
    const char* selectedAfter;
    double taken;     // the value after "5" and Enter
  } cases[] = {
      {"tabbed in, a visit", tabIn, "4.0", true, std::nan(""), "4.0", 5},
      {"tabbed in, 6 written during a visit", tabIn, "4.0", true, 6, "6.0", 5},
      {"the decimal selected, a visit", selectTheDecimal, "0", true, std::nan(""), "0", 4.5},
      {"the decimal selected, 6 written", selectTheDecimal, "0", false, 6, "", 6.05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    frame->Cell().SetValue(4);
    c.select();
    ASSERT_TRUE(edit->hasFocus());
    ASSERT_EQ(edit->selectedText().toStdString(), c.selected);
    if (c.visit) {
      QDialog other;
      other.resize(100, 50);
      other.show();
      other.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
      if (!std::isnan(c.written)) frame->Cell().SetValue(c.written);
    } else if (!std::isnan(c.written)) {
      frame->Cell().SetValue(c.written);
    }
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText().toStdString(), c.selectedAfter) << "the selection is not where the user left it";
    QTest::keyClicks(edit, "5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), c.taken) << edit->text().toStdString();
    before.setFocus();
  }
}

TEST_F(ValueFrameWidgetTest, AWorkersValuesReachTheViewThroughMessage1130AndTheDrain) {
  test::ValueUpdateTarget target;  // counts message 1130 and drains on it, as the main window's display pass
  QWidget form;
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->setObjectName("DataSourceDepth");
  frame->SetDataType(DT_Depth);
  frame->SetResolution(0.1);
  ComponentsLoaded(&form);
  std::thread([&] {
    for (int i = 1; i <= 1000; ++i) frame->Cell().SetValue(i / 10.0);
  }).join();
  EXPECT_EQ(frame->EditValue()->text(), "0.0") << "no GUI work on the worker";
  EXPECT_EQ(PendingValueUpdateCount(), 1u) << "one entry per frame until the drain";
  ASSERT_TRUE(test::WaitUntil([&] { return target.Messages() >= 1; }, 5000));
  target.Drain();
  EXPECT_EQ(target.Messages(), 1) << "one wake-up for 1,000 updates";
  EXPECT_EQ(frame->EditValue()->text(), "100.0");

  // EnabledExt from a worker: silver background after the drain.
  std::thread([&] { frame->Cell().SetEnabledExt(false); }).join();
  EXPECT_FALSE(frame->autoFillBackground());
  ASSERT_TRUE(test::WaitUntil([&] { return target.Messages() >= 2; }, 5000));
  target.Drain();
  EXPECT_TRUE(frame->autoFillBackground());
  EXPECT_EQ(frame->palette().color(QPalette::Window), TFrameSimulatorValueWidget::DisabledExtColor());
}

TEST_F(ValueFrameWidgetTest, PersistsItsTextUnderItsItemAndRestoresIt) {
  {
    QDialog form;
    form.setObjectName("FormMain");
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->setObjectName("DataSourceLevel");
    frame->Cell().SetItem("Level");
    frame->Cell().SetIniSection("Controls");
    ComponentsLoaded(&form);
    frame->Cell().SetValue(12.5);
    SaveAllSettings(&form);
    EXPECT_EQ(test::StoredSetting("Controls", "Level"), "12.5");
    frame->Cell().SetEnabledExt(false);
    SaveAllSettings(&form);
    EXPECT_EQ(test::StoredSetting("Controls", "Level"), R"({"Value":12.5,"EnabledExt":false})");
  }
  QDialog form;
  form.setObjectName("FormMain");
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->Cell().SetItem("Level");
  frame->Cell().SetIniSection("Controls");
  frame->SetValueAsText("3");
  ComponentsLoaded(&form);
  EXPECT_EQ(frame->Cell().GetValue(), 12.5) << "a persisted value overrides the start value";
  EXPECT_FALSE(frame->Cell().GetEnabledExt());
  EXPECT_TRUE(frame->autoFillBackground());
  // Where it persists, as the frame tells it.
  EXPECT_EQ(frame->GetIniName(), "");
  EXPECT_EQ(frame->GetIniItemPath(), "Controls.Level");
  frame->Cell().SetIniSection("+");
  EXPECT_EQ(frame->GetIniItemPath(), "Controls.Level") << "\"+\" stands for \"Controls\"";
  frame->Cell().SetIniSection("");
  EXPECT_EQ(frame->GetIniItemPath(), "FormMain-Params.Level") << "no section: the window's own";
  frame->Cell().SetIniName("-");
  EXPECT_EQ(frame->GetIniName(), "-");
}

// A frame that saves as it changes still loads what was stored over its start value: setting the start value
// while loading must not write it over the stored one before it is read.
TEST_F(ValueFrameWidgetTest, AnAutoSavingFrameLoadsItsPersistedValueOverItsStartValue) {
  WriteSetting("", "Controls", "Pair", "42");
  QDialog form;
  form.setObjectName("FormMain");
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->Cell().SetItem("Pair");
  frame->Cell().SetIniSection("Controls");
  frame->SetValueAsText("3");
  frame->SetAutoSave(true);
  ComponentsLoaded(&form);
  EXPECT_EQ(frame->Cell().GetValue(), 42) << "the start value was saved over the stored one before it was read";
  EXPECT_EQ(test::StoredSetting("Controls", "Pair"), "42");
  EXPECT_EQ(frame->EditValue()->text(), "42");
  // Once loaded it saves as it changes.
  frame->Cell().SetValue(7);
  EXPECT_EQ(test::StoredSetting("Controls", "Pair"), "7");
}

TEST_F(ValueFrameWidgetTest, PrefixOverAContainerRenamesTheInnerFrames) {
  QDialog form;
  form.setObjectName("FormMain");
  auto* composite = new TFrame(&form);
  composite->setObjectName("Tank2");
  auto* a = new TFrameSimulatorValueWidget(composite);
  a->Cell().SetItem("Level");
  auto* inner = new QWidget(composite);
  auto* b = new TFrameSimulatorValueWidget(inner);
  b->Cell().SetItem("Capacity");
  PrefixValueFrameSaveNames(composite, "Tank2");
  EXPECT_EQ(a->Cell().GetItem(), "Tank2.Level");
  EXPECT_EQ(b->Ini()->GetItem(), "Tank2.Capacity");
}

// The options window's "Limits" page and the pair editor get their frames through node/ui/ui_services.h.
TEST_F(ValueFrameWidgetTest, TheInstalledFactoryMakesValueFramesForNodeWindows) {
  InstallValueFrameFactory(nullptr);
  QDialog options;
  options.setObjectName("FormOptions");
  EXPECT_EQ(CreateValueFrame(&options, "EditEngineMaxSpeed", "EngineMaxSpeed"), nullptr);
  InstallSimulatorValueFrameFactory();
  IValueFrameControl* max = CreateValueFrame(&options, "EditEngineMaxSpeed", "EngineMaxSpeed");
  ASSERT_NE(max, nullptr);
  EXPECT_EQ(max->Widget()->parent(), &options);
  max->SetCaption("Engine max. speed");
  max->SetDataType(DT_RPM);
  max->SetValueAsText("3000");
  double heardOld = -1;
  max->SetOnValueChange([&](double old) { heardOld = old; });
  ComponentsLoaded(&options);
  EXPECT_DOUBLE_EQ(max->Value()->GetValue(), 50);
  EXPECT_EQ(max->Value()->GetItem(), "EngineMaxSpeed");
  auto* widget = static_cast<TFrameSimulatorValueWidget*>(max->Widget());
  EXPECT_EQ(widget->EditValue()->text(), "3000");
  EXPECT_EQ(widget->LabelUnit()->text(), "RPM");
  widget->EditValue()->setFocus();
  widget->EditValue()->selectAll();
  QTest::keyClicks(widget->EditValue(), "2400");
  QTest::keyClick(widget->EditValue(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(max->Value()->GetValue(), 40);
  EXPECT_TRUE(max->IsTextValid());
  EXPECT_NE(heardOld, -1);
  SaveAllSettings(&options);
  EXPECT_EQ(test::StoredSetting("FormOptions-Params", "EngineMaxSpeed"), "40");
  options.resize(420, 40);
  test::Grab(&options, "limits_value_frame");

  // Frames whose owner keeps the value ("-") store nothing and load nothing: two of them never share one
  // stored item (the limits would all read the last one saved).
  IValueFrameControl* a = CreateValueFrame(&options, "FrameDriftCoefficient", "-");
  IValueFrameControl* b = CreateValueFrame(&options, "FrameAltitudeChangeRate", "-");
  ASSERT_TRUE(a && b);
  a->Value()->SetValue(7);
  b->Value()->SetValue(0.005);
  SaveAllSettings(&options);
  EXPECT_EQ(test::StoredSetting("FormOptions-Params", "-"), "<missing>");
  EXPECT_EQ(test::StoredSetting("FormOptions-Params", "FrameDriftCoefficient"), "<missing>");
  WriteSetting("", "FormOptions-Params", "-", "0.005");
  ComponentsLoaded(&options);
  EXPECT_EQ(a->Value()->GetValue(), 7);
  InstallValueFrameFactory(nullptr);
}

TEST_F(ValueFrameWidgetTest, PostedMessagesArriveInOrderOnTheTargetsThread) {
  struct Receiver : QObject {
    std::vector<std::tuple<unsigned, intptr_t, intptr_t>> got;
    bool event(QEvent* e) override {
      if (e->type() == TPostedMessageEvent::EventType()) {
        auto* m = static_cast<TPostedMessageEvent*>(e);
        got.emplace_back(m->Msg, m->WParam, m->LParam);
        return true;
      }
      return QObject::event(e);
    }
  } r;
  std::thread([&] {
    PostMessage(&r, 1130, 1, 2);
    PostMessage(&r, 1131, 3, 4);
  }).join();
  EXPECT_FALSE(PostMessage(nullptr, 1));
  ASSERT_TRUE(test::WaitUntil([&] { return r.got.size() == 2; }, 5000));
  EXPECT_EQ(r.got[0], std::make_tuple(1130u, intptr_t{1}, intptr_t{2}));
  EXPECT_EQ(r.got[1], std::make_tuple(1131u, intptr_t{3}, intptr_t{4}));
}

// Where the edit and the unit label go, for every placement the view properties offer; the frame is 400 wide and
// its edit 60, starting at 104.
TEST_F(ValueFrameWidgetTest, EveryPlacementPutsTheEditAndItsUnitWhereItSays) {
  struct Case {
    const char* name;
    TValuePositionType type;
    int margin, xPosition, separation, topSeparation;
    const char* unit;
    bool unitVisible;
    int editX;     // the edit's left edge
    int unitGap;   // between the edit's right edge and the unit label; -1: the label sits on the edit's corner
    int unitDrop;  // the unit label's top below the edit's top
  };
  const Case cases[] = {
      {"margin 150", tvpValueMargin, 150, 0, 0, 0, "m", true, 150, 3, 3},
      {"default type, margin 150", tvpDefault, 150, 0, 0, 0, "m", true, 150, 3, 3},
      {"margin 0 leaves the edit at 104", tvpValueMargin, 0, 0, 0, 0, "m", true, 104, 3, 3},
      {"free: the margin does not move it", tvpFree, 150, 0, 0, 0, "m", true, 104, 3, 3},
      {"left at 30", tvpLeft, 0, 30, 0, 0, "m", true, 30, 3, 3},
      {"right, 100 from the right edge", tvpRight, 0, 100, 0, 0, "m", true, 300, 3, 3},
      {"separations 7 and 5", tvpValueMargin, 150, 0, 7, 5, "m", true, 150, 7, 5},
      {"a degree sign sits 1 from the edit", tvpValueMargin, 150, 0, 0, 0, "\u00B0", true, 150, 1, 3},
      {"unit hidden", tvpValueMargin, 150, 0, 0, 0, "m", false, 150, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDialog form;
    form.setObjectName("FormMain");
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->setObjectName("DataSourcePlaced");
    frame->SetCaption("Placed");
    frame->SetDataType(std::string(c.unit) == "m" ? DT_Distance : DT_Angle);
    TValueViewProperties& v = frame->Cell().ViewProperties();
    v.SetValueUnit(c.unit);
    v.SetValuePositionType(c.type);
    v.SetValueXPosition(c.xPosition);
    v.SetValueUnitSeparation(c.separation);
    v.SetValueUnitTopSeparation(c.topSeparation);
    v.SetUnitVisible(c.unitVisible);
    frame->SetValueMargin(c.margin);
    ComponentsLoaded(&form);
    frame->setGeometry(0, 0, 400, 23);
    form.resize(400, 23);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLineEdit* edit = frame->EditValue();
    EXPECT_EQ(edit->x(), c.editX);
    EXPECT_EQ(frame->LabelUnit()->text(), QString::fromUtf8(std::string(c.unit).c_str()));
    if (c.unitGap < 0) {
      EXPECT_EQ(frame->LabelUnit()->pos(), edit->pos());
      EXPECT_FALSE(frame->LabelUnit()->isVisible());
    } else {
      EXPECT_EQ(frame->LabelUnit()->x(), edit->x() + edit->width() + c.unitGap);
      EXPECT_EQ(frame->LabelUnit()->y(), edit->y() + c.unitDrop);
      EXPECT_TRUE(frame->LabelUnit()->isVisible());
    }
  }

  // Visible and Enabled of the view properties reach the edit and its unit.
  QDialog form;
  form.setObjectName("FormMain");
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->setObjectName("DataSourceShown");
  frame->SetDataType(DT_Distance);
  frame->Cell().ViewProperties().SetValueUnit("m");
  ComponentsLoaded(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  frame->Cell().ViewProperties().SetEnabled(false);
  EXPECT_FALSE(frame->EditValue()->isEnabled());
  frame->Cell().ViewProperties().SetEnabled(true);
  EXPECT_TRUE(frame->EditValue()->isEnabled());
  frame->Cell().ViewProperties().SetVisible(false);
  EXPECT_FALSE(frame->EditValue()->isVisible());
  EXPECT_FALSE(frame->LabelUnit()->isVisible());
  // Assigning whole properties copies them and shows the value with them.
  TValueViewProperties shown;
  shown.SetValueUnit("km");
  frame->Cell().SetViewProperties(shown);
  EXPECT_TRUE(frame->EditValue()->isVisible());
  EXPECT_EQ(frame->LabelUnit()->text(), "km");
  // A unit the kind does not know falls back to the kind's selected unit and is cleared.
  frame->Cell().ViewProperties().SetValueUnit("furlong");
  EXPECT_EQ(frame->Cell().ViewProperties().ValueUnit(), "");
  EXPECT_EQ(frame->LabelUnit()->text().toStdString(), GetDataTypeUnitStr(DT_Distance));
}

// Text being typed is judged by the rules in force: when the program changes them before the text is taken (whole
// numbers only, 0 or more, or not), the edit's colour says at once what Enter will do with the text.
TEST_F(ValueFrameWidgetTest, TheColourOfTypedTextFollowsTheRules) {
  QDialog form;
  TFrameSimulatorValueWidget* frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowTypingFrame(form, "TypedRules", frame));
  TValueEdit* edit = frame->EditValue();
  TValueViewProperties& rules = frame->Cell().ViewProperties();
  const struct {
    const char* name;
    bool wholeBefore, positiveBefore, wholeAfter, positiveAfter;
    const char* typed;
    bool taken;
    double value;
  } cases[] = {
      {"whole numbers, then any", true, false, false, false, "2.5", true, 2.5},
      {"any, then whole numbers", false, false, true, false, "2.5", false, 0},
      {"any, then 0 or more", false, false, false, true, "-1", false, 0},
      {"0 or more, then any", false, true, false, false, "-1", true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rules.SetOnlyInteger(c.wholeBefore);
    rules.SetOnlyPositive(c.positiveBefore);
    frame->Cell().SetValue(0);
    ASSERT_NO_FATAL_FAILURE(TypeOver(edit, c.typed));
    ASSERT_EQ(Red(edit), c.taken) << "judged by the rules before the change";
    rules.SetOnlyInteger(c.wholeAfter);
    rules.SetOnlyPositive(c.positiveAfter);
    ASSERT_EQ(edit->text().toStdString(), c.typed) << "the typed text stays while the rules change";
    EXPECT_EQ(frame->IsTextValid(), c.taken);
    EXPECT_EQ(Red(edit), !c.taken) << "the colour says one thing, the frame another";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), c.value);
    EXPECT_EQ(Red(edit), !c.taken) << "after Enter";
    // A refused text stays, to be put right; Escape drops it (with nothing typed, Escape would close the dialog).
    if (!c.taken) QTest::keyClick(edit, Qt::Key_Escape);
  }
}

// The program switches the value's availability (the equipment's "Enabled" box, the value menu, a switch bank heard
// on a receive thread) while the user types: the edit's colour keeps saying what Enter will do with the typed text.
TEST_F(ValueFrameWidgetTest, TheEnabledStateKeepsTheColourOfTypedText) {
  test::ValueUpdateTarget target;
  QDialog form;
  TFrameSimulatorValueWidget* frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowTypingFrame(form, "TypedEnabled", frame));
  TValueEdit* edit = frame->EditValue();
  const struct {
    const char* name;
    bool fromWorker;
  } routes[] = {{"GUI thread", false}, {"worker thread", true}};
  for (const auto& r : routes) {
    SCOPED_TRACE(r.name);
    const auto toggle = [&] {
      const bool to = !frame->Cell().EnabledExt();
      if (r.fromWorker) {
        std::thread([&] { frame->Cell().SetEnabledExt(to); }).join();
        target.Drain();
      } else {
        frame->Cell().SetEnabledExt(to);
      }
      ASSERT_EQ(frame->autoFillBackground(), !to) << "the switch reached the view";
    };
    // Refused text typed, not yet taken: red, and Enter refuses it.
    frame->Cell().ViewProperties().SetOnlyInteger(false);
    frame->Cell().SetValue(0);
    ASSERT_NO_FATAL_FAILURE(TypeOver(edit, "abc"));
    ASSERT_TRUE(Red(edit));
    ASSERT_NO_FATAL_FAILURE(toggle());
    EXPECT_FALSE(frame->IsTextValid());
    EXPECT_TRUE(Red(edit)) << "'abc' shows in the window colour, yet Enter refuses it";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), 0);
    QTest::keyClick(edit, Qt::Key_Escape);

    // A text refused at Enter, then put right: the window colour, and Enter takes it.
    frame->Cell().ViewProperties().SetOnlyInteger(true);
    ASSERT_NO_FATAL_FAILURE(TypeOver(edit, "2.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(Red(edit));
    edit->selectAll();
    QTest::keyClicks(edit, "3");
    ASSERT_FALSE(Red(edit));
    ASSERT_NO_FATAL_FAILURE(toggle());
    EXPECT_TRUE(frame->IsTextValid());
    EXPECT_FALSE(Red(edit)) << "'3' shows red, yet Enter takes it";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(frame->Cell().GetValue(), 3);
    EXPECT_FALSE(Red(edit));
  }
}

// A program's value ends a refused entry on a disabled frame too: the edit shows the disabled look, not red, and
// enabled again the window colour.
TEST_F(ValueFrameWidgetTest, AProgramValueEndsTheRedOfADisabledFrame) {
  QDialog form;
  TFrameSimulatorValueWidget* frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowTypingFrame(form, "DisabledRefused", frame));
  TValueEdit* edit = frame->EditValue();
  ASSERT_NO_FATAL_FAILURE(TypeOver(edit, "abc"));
  QTest::keyClick(edit, Qt::Key_Return);
  edit->clearFocus();
  ASSERT_TRUE(Red(edit));
  frame->setEnabled(false);
  frame->Cell().SetValue(5);
  EXPECT_EQ(edit->text(), "5");
  EXPECT_TRUE(frame->IsTextValid());
  EXPECT_FALSE(Red(edit)) << "the value's own text shows red";
  EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base), QPalette().color(QPalette::Disabled, QPalette::Base))
      << "a disabled edit looks as any disabled edit";
  frame->setEnabled(true);
  EXPECT_FALSE(Red(edit));
  EXPECT_EQ(edit->palette().color(QPalette::Base), TFrameSimulatorValueWidget::WindowColor());

  // Refused text being typed, the frame disabled, the typed text dropped: the value's text is shown, not in red.
  ASSERT_NO_FATAL_FAILURE(TypeOver(edit, "xyz"));
  ASSERT_TRUE(Red(edit));
  frame->setEnabled(false);
  frame->DropTypedText();
  EXPECT_EQ(edit->text(), "5");
  EXPECT_TRUE(frame->IsTextValid());
  EXPECT_FALSE(Red(edit)) << "the value's own text shows red after the typed text was dropped";
}

// The red of a refused entry is what tells the user the entry was not taken: it shows whatever state the frame is
// in, disabled, read-only, or in a window that is not active.
TEST_F(ValueFrameWidgetTest, ARefusedEntryStaysRedOnADisabledOrReadOnlyFrame) {
  QDialog form;
  TFrameSimulatorValueWidget* frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowTypingFrame(form, "RedInEveryState", frame));
  TValueEdit* edit = frame->EditValue();
  ASSERT_NO_FATAL_FAILURE(TypeOver(edit, "abc"));
  QTest::keyClick(edit, Qt::Key_Return);
  edit->clearFocus();
  const std::string red = TFrameSimulatorValueWidget::RejectColor().name().toStdString();
  const auto painted = [edit] { return Painted(edit).name().toStdString(); };
  ASSERT_EQ(painted(), red);
  frame->setEnabled(false);
  EXPECT_EQ(painted(), red) << "disabled";
  frame->setEnabled(true);
  frame->Cell().SetReadOnly(true);
  EXPECT_EQ(painted(), red) << "read-only";
  frame->Cell().SetReadOnly(false);
  QDialog other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(painted(), red) << "window inactive";
}

// The colours change after the frame is shown (another theme, a dark palette): the edit follows them as a plain edit
// beside it does, enabled and disabled, before and after an entry it refused; the red of a refused entry stays red.
TEST_F(ValueFrameWidgetTest, TheEditFollowsAPaletteChangedAfterwards) {
  const QPalette before = QApplication::palette();
  struct RestorePalette {
    QPalette palette;
    ~RestorePalette() { QApplication::setPalette(palette); }
  } restore{before};
  QDialog form;
  TFrameSimulatorValueWidget* frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowTypingFrame(form, "ThemeChange", frame));
  QLineEdit plain(&form);
  plain.setGeometry(104, 30, 60, 21);
  plain.show();
  TValueEdit* edit = frame->EditValue();
  QPalette dark = before;
  dark.setColor(QPalette::Active, QPalette::Base, QColor(30, 30, 40));
  dark.setColor(QPalette::Inactive, QPalette::Base, QColor(30, 30, 40));
  dark.setColor(QPalette::Disabled, QPalette::Base, QColor(50, 50, 60));
  const auto compare = [&](const char* when) {
    SCOPED_TRACE(when);
    QApplication::processEvents();
    EXPECT_EQ(Painted(edit).name().toStdString(), Painted(&plain).name().toStdString()) << "enabled";
    frame->setEnabled(false);
    plain.setEnabled(false);
    EXPECT_EQ(Painted(edit).name().toStdString(), Painted(&plain).name().toStdString()) << "disabled";
    frame->setEnabled(true);
    plain.setEnabled(true);
  };
  QApplication::setPalette(dark);
  compare("the palette changed after the frame was shown");
  ASSERT_EQ(Painted(edit), QColor(30, 30, 40)) << "the new palette did not reach the plain edit either";

  // A refused entry: red in the new palette, in the old one, and the palette followed again once one is taken.
  ASSERT_NO_FATAL_FAILURE(TypeOver(edit, "abc"));
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(Painted(edit), TFrameSimulatorValueWidget::RejectColor());
  QApplication::setPalette(before);
  QApplication::processEvents();
  EXPECT_EQ(Painted(edit), TFrameSimulatorValueWidget::RejectColor()) << "a palette change took the red";
  edit->selectAll();
  QTest::keyClicks(edit, "5");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(frame->Cell().GetValue(), 5);
  QApplication::setPalette(dark);
  compare("the palette changed after an entry was refused and one taken");
  edit->clearFocus();
  compare("the edit left");
}

// A value that is no number (a value not available, an overflow) has nothing the settings can hold: whichever save
// comes while the frame holds it, the next start shows the value stored before, in the plain form and in the object
// form alike, never the start value. A number again is stored as before.
TEST_F(ValueFrameWidgetTest, AValueWithoutANumberNeverCostsTheStoredOne) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    const char* stored;
    bool enabledExt;
  } forms[] = {{"42", true}, {R"({"Value":42,"EnabledExt":false})", false}};
  const struct {
    const char* how;
    bool autoSave;
    std::function<void(QDialog&)> save;
  } saves[] = {
      {"saved as it changes", true, [](QDialog&) {}},
      {"the window's settings accepted", false, [](QDialog& form) { SaveAllSettings(&form); }},
      {"the save at the close", false, [](QDialog& form) { SaveAllSettingsTo(&form, "", true, true); }},
  };
  const auto start = [](QDialog& form, bool autoSave) {
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->Cell().SetItem("Pair");
    frame->Cell().SetIniSection("Controls");
    frame->SetValueAsText("3");
    frame->SetAutoSave(autoSave);
    ComponentsLoaded(&form);
    return frame;
  };
  for (const auto& f : forms)
    for (const auto& s : saves)
      for (const double value : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf}) {
        SCOPED_TRACE(std::string(f.stored) + ", " + s.how + ", " + std::to_string(value));
        WriteSetting("", "Controls", "Pair", f.stored);
        {
          QDialog form;
          TFrameSimulatorValueWidget* frame = start(form, s.autoSave);
          ASSERT_EQ(frame->Cell().GetValue(), 42);
          frame->Cell().SetValue(value);
          s.save(form);
        }
        EXPECT_EQ(test::StoredSetting("Controls", "Pair"), f.stored);
        QDialog form;
        TFrameSimulatorValueWidget* frame = start(form, false);
        EXPECT_EQ(frame->Cell().GetValue(), 42) << "the next start shows the start value";
        EXPECT_EQ(frame->Cell().GetEnabledExt(), f.enabledExt);
      }

  // A number after one that was none is stored, in either form.
  for (const auto& f : forms) {
    SCOPED_TRACE(f.stored);
    WriteSetting("", "Controls", "Pair", f.stored);
    QDialog form;
    TFrameSimulatorValueWidget* frame = start(form, true);
    frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
    frame->Cell().SetValue(7.5);
    EXPECT_EQ(test::StoredSetting("Controls", "Pair"), f.enabledExt ? "7.5" : R"({"Value":7.5,"EnabledExt":false})");
  }
}

// A value that is no number (not received, an overflow) over settings that hold nothing of the user's (nothing, a
// text the frame could not read, an EnabledExt that is no true/false) while the user set nothing else: the settings
// stay as they were, at OK and at the close alike, so that such a frame touches no file.
TEST_F(ValueFrameWidgetTest, AValueWithNoNumberOverNoStoredNumberWritesNothing) {
  const char* const cases[] = {nullptr, "abc", "1,5", "", R"({"EnabledExt":1})"};
  int n = 0;
  for (const char* stored : cases)
    for (const bool autoSave : {false, true}) {
      const std::string item = "Empty" + std::to_string(n++);
      SCOPED_TRACE(std::string(stored ? stored : "<nothing>") + (autoSave ? ", saved as it changes" : ""));
      if (stored) WriteSetting("", "Controls", item, stored);
      {
        QDialog form;
        auto* frame = new TFrameSimulatorValueWidget(&form);
        frame->Cell().SetItem(item);
        frame->Cell().SetIniSection("Controls");
        frame->SetValueAsText("3");
        frame->SetAutoSave(autoSave);
        ComponentsLoaded(&form);
        frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
        SaveAllSettings(&form);                     // OK
        SaveAllSettingsTo(&form, "", true, true);  // the close
      }
      EXPECT_EQ(test::StoredSetting("Controls", item), stored ? stored : "<missing>");
    }
}

// A value that is no number over a stored "not available" alone, with nothing set by the user: the stored text stays
// as it is (no number made up beside it), at OK and at the close, and the next start reads the same flag.
TEST_F(ValueFrameWidgetTest, AValueWithNoNumberOverAStoredEnabledExtAloneLeavesItAsItWas) {
  int n = 0;
  for (const char* stored : {R"({"EnabledExt":false})", R"({"EnabledExt":true})"})
    for (const bool startsAvailable : {true, false})
      for (const bool autoSave : {false, true}) {
        const std::string item = "Flag" + std::to_string(n++);
        SCOPED_TRACE(std::string(stored) + (startsAvailable ? "" : ", form not available") +
                     (autoSave ? ", saved as it changes" : ""));
        WriteSetting("", "Controls", item, stored);
        const auto start = [&](QDialog& form, bool save) {
          auto* frame = new TFrameSimulatorValueWidget(&form);
          frame->Cell().SetItem(item);
          frame->Cell().SetIniSection("Controls");
          frame->Cell().SetEnabledExt(startsAvailable);
          frame->SetValueAsText("3");
          frame->SetAutoSave(save);
          ComponentsLoaded(&form);
          return frame;
        };
        {
          QDialog form;
          start(form, autoSave)->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
          SaveAllSettings(&form);                    // OK
          SaveAllSettingsTo(&form, "", true, true);  // the close
        }
        EXPECT_EQ(test::StoredSetting("Controls", item), stored);
        QDialog next;
        EXPECT_EQ(start(next, false)->Cell().GetEnabledExt(), std::string(stored).find("true") != std::string::npos);
      }
}

// "Not available" set while the value is no number is the user's choice: it reaches the next start with the
// stored number, whether saved as it changes or at the close.
TEST_F(ValueFrameWidgetTest, AnEnabledExtChangedWhileTheValueIsNoNumberIsKept) {
  for (const bool autoSave : {false, true}) {
    SCOPED_TRACE(autoSave ? "saved as it changes" : "saved at the close");
    WriteSetting("", "Controls", "Pair", "42");
    const auto start = [&](QDialog& form, bool save) {
      auto* frame = new TFrameSimulatorValueWidget(&form);
      frame->Cell().SetItem("Pair");
      frame->Cell().SetIniSection("Controls");
      frame->SetValueAsText("3");
      frame->SetAutoSave(save);
      ComponentsLoaded(&form);
      return frame;
    };
    {
      QDialog form;
      TFrameSimulatorValueWidget* frame = start(form, autoSave);
      frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
      frame->Cell().SetEnabledExt(false);
      SaveAllSettingsTo(&form, "", true, true);
    }
    QDialog form;
    TFrameSimulatorValueWidget* frame = start(form, false);
    EXPECT_EQ(frame->Cell().GetValue(), 42);
    EXPECT_FALSE(frame->Cell().GetEnabledExt()) << "the user's 'not available' was lost at the close";
  }
}

// With nothing stored yet there is no number to keep, but the user's "not available" still reaches the next start,
// which shows the start value.
TEST_F(ValueFrameWidgetTest, AnEnabledExtChangedWhileNoNumberWasEverStoredIsKept) {
  const auto start = [](QDialog& form) {
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->Cell().SetItem("Pair");
    frame->Cell().SetIniSection("Controls");
    frame->SetValueAsText("3");
    ComponentsLoaded(&form);
    return frame;
  };
  {
    QDialog form;
    TFrameSimulatorValueWidget* frame = start(form);
    frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
    frame->Cell().SetEnabledExt(false);
    SaveAllSettingsTo(&form, "", true, true);
  }
  QDialog form;
  TFrameSimulatorValueWidget* frame = start(form);
  EXPECT_EQ(frame->Cell().GetValue(), 3);
  EXPECT_FALSE(frame->Cell().GetEnabledExt());
}

// "Save settings as" while the value is no number copies what the settings hold, so that a start on the copy
// shows the user's value.
TEST_F(ValueFrameWidgetTest, SaveSettingsAsWhileTheValueIsNoNumberCopiesTheStoredOne) {
  for (const char* stored : {"42", R"({"Value":42,"EnabledExt":false})"}) {
    SCOPED_TRACE(stored);
    WriteSetting("", "Controls", "Pair", stored);
    const std::string file = (box.dir / "copy.ini").string();
    std::filesystem::remove(file);
    QDialog form;
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->Cell().SetItem("Pair");
    frame->Cell().SetIniSection("Controls");
    frame->SetValueAsText("3");
    ComponentsLoaded(&form);
    frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
    GlobalIniReadOrder()->SetValue("t", file + ";");
    SaveAllSettingsTo(&form, "t", true, false);
    EXPECT_EQ(IniReadString(file, "Controls", "Pair").value_or("<missing>"), stored)
        << "a start on the copy shows the start value";
  }
}

// A computed frame stores the number it read, not the one it computes: that one being no number still leaves the
// user's "not available" to be stored.
TEST_F(ValueFrameWidgetTest, AComputedFrameHoldingNaNStillStoresItsEnabledExt) {
  WriteSetting("", "Controls", "Pair", "0.5");
  {
    QDialog form;
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->Cell().SetComputed(true);
    frame->Cell().SetItem("Pair");
    frame->Cell().SetIniSection("Controls");
    ComponentsLoaded(&form);
    frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
    frame->Cell().SetEnabledExt(false);
    SaveAllSettingsTo(&form, "", true, true);
  }
  EXPECT_EQ(test::StoredSetting("Controls", "Pair"), R"({"Value":0.5,"EnabledExt":false})");
}

// The settings can hold the user's "not available" with no number (what a close writes while the value is no number
// and none was stored). Setting the value available again while it still is no number is as much the user's choice:
// it reaches the next start, saved when accepted or at the close.
TEST_F(ValueFrameWidgetTest, AnEnabledExtSetBackOverAStoredEnabledExtAloneIsKept) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    const char* how;
    std::function<void(QDialog&)> save;
  } saves[] = {
      {"the window's settings accepted", [](QDialog& form) { SaveAllSettings(&form); }},
      {"the save at the close", [](QDialog& form) { SaveAllSettingsTo(&form, "", true, true); }},
  };
  const auto start = [](QDialog& form) {
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->Cell().SetItem("Pair");
    frame->Cell().SetIniSection("Controls");
    frame->SetValueAsText("3");
    ComponentsLoaded(&form);
    return frame;
  };
  for (const auto& s : saves)
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf}) {
      SCOPED_TRACE(std::string(s.how) + ", " + std::to_string(value));
      WriteSetting("", "Controls", "Pair", R"({"EnabledExt":false})");
      {
        QDialog form;
        TFrameSimulatorValueWidget* frame = start(form);
        ASSERT_EQ(frame->Cell().GetValue(), 3);
        ASSERT_FALSE(frame->Cell().GetEnabledExt());
        frame->Cell().SetValue(value);
        frame->Cell().SetEnabledExt(true);
        s.save(form);
      }
      QDialog form;
      TFrameSimulatorValueWidget* frame = start(form);
      EXPECT_EQ(frame->Cell().GetValue(), 3);
      EXPECT_TRUE(frame->Cell().GetEnabledExt())
          << "the settings still hold " << test::StoredSetting("Controls", "Pair");
    }
}

// The same over three starts from nothing stored: "not available" set while the value is no number, then taken back.
TEST_F(ValueFrameWidgetTest, AnEnabledExtSetBackWhileTheValueIsNoNumberIsKept) {
  const auto start = [](QDialog& form) {
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->Cell().SetItem("Fresh");
    frame->Cell().SetIniSection("Controls");
    frame->SetValueAsText("3");
    ComponentsLoaded(&form);
    return frame;
  };
  for (const bool available : {false, true}) {
    QDialog form;
    TFrameSimulatorValueWidget* frame = start(form);
    ASSERT_EQ(frame->Cell().GetEnabledExt(), !available);
    frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
    frame->Cell().SetEnabledExt(available);
    SaveAllSettingsTo(&form, "", true, true);
  }
  QDialog form;
  TFrameSimulatorValueWidget* frame = start(form);
  EXPECT_EQ(frame->Cell().GetValue(), 3);
  EXPECT_TRUE(frame->Cell().GetEnabledExt())
      << "the settings still hold " << test::StoredSetting("Controls", "Fresh");
}

// A frame the window starts "not available": the user making it available while the value is no number is kept
// with the stored number.
TEST_F(ValueFrameWidgetTest, AFrameStartingNotAvailableKeepsTheAvailableSetWhileTheValueIsNoNumber) {
  const auto start = [](QDialog& form) {
    auto* frame = new TFrameSimulatorValueWidget(&form);
    frame->Cell().SetItem("Pair");
    frame->Cell().SetIniSection("Controls");
    frame->Cell().SetEnabledExt(false);
    frame->SetValueAsText("3");
    ComponentsLoaded(&form);
    return frame;
  };
  WriteSetting("", "Controls", "Pair", "42");
  {
    QDialog form;
    TFrameSimulatorValueWidget* frame = start(form);
    ASSERT_FALSE(frame->Cell().GetEnabledExt());
    frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
    frame->Cell().SetEnabledExt(true);
    SaveAllSettingsTo(&form, "", true, true);
  }
  QDialog form;
  TFrameSimulatorValueWidget* frame = start(form);
  EXPECT_EQ(frame->Cell().GetValue(), 42);
  EXPECT_TRUE(frame->Cell().GetEnabledExt())
      << "the settings hold " << test::StoredSetting("Controls", "Pair");
}

// A number accepted (OK, or saved as it changed) is the stored one: the value becoming no number afterwards keeps
// that number, not the one read at the start.
TEST_F(ValueFrameWidgetTest, ANumberAcceptedThenNoNumberKeepsTheAcceptedOne) {
  for (const bool autoSave : {false, true}) {
    SCOPED_TRACE(autoSave ? "saved as it changes" : "accepted with OK");
    WriteSetting("", "Controls", "Pair", "42");
    const auto start = [](QDialog& form, bool save) {
      auto* frame = new TFrameSimulatorValueWidget(&form);
      frame->Cell().SetItem("Pair");
      frame->Cell().SetIniSection("Controls");
      frame->SetValueAsText("3");
      frame->SetAutoSave(save);
      ComponentsLoaded(&form);
      return frame;
    };
    {
      QDialog form;
      TFrameSimulatorValueWidget* frame = start(form, autoSave);
      frame->Cell().SetValue(7);
      if (!autoSave) SaveAllSettings(&form);
      frame->Cell().SetValue(std::numeric_limits<double>::quiet_NaN());
      SaveAllSettingsTo(&form, "", true, true);
    }
    QDialog form;
    EXPECT_EQ(start(form, false)->Cell().GetValue(), 7) << "the accepted 7 was lost";
  }
}

// Loading finishes once: Loaded called again on a loaded frame neither puts the start value over the value read from
// the settings nor writes it there.
TEST_F(ValueFrameWidgetTest, ASecondLoadedKeepsTheStoredValue) {
  WriteSetting("", "Controls", "Pair", "42");
  QDialog form;
  auto* frame = new TFrameSimulatorValueWidget(&form);
  frame->Cell().SetItem("Pair");
  frame->Cell().SetIniSection("Controls");
  frame->SetValueAsText("3");
  frame->SetAutoSave(true);
  ComponentsLoaded(&form);
  ASSERT_EQ(frame->Cell().GetValue(), 42);
  frame->Loaded();
  EXPECT_EQ(frame->Cell().GetValue(), 42) << "the start value replaced the stored one";
  EXPECT_EQ(test::StoredSetting("Controls", "Pair"), "42");
  EXPECT_EQ(frame->EditValue()->text(), "42");
}

}  // namespace
}  // namespace tidewell
