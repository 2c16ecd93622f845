#include "foundation/settings.h"
#include "simulator/ui/simulator_value_frame_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <cstdio>
#include <thread>

#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/ini_save.h"
#include "platform/registry.h"
#include "platform/ui/posted_message.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

class ValueFrameWidgetTest : public test::FrameTestCase {};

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

}  // namespace
}  // namespace tidewell
