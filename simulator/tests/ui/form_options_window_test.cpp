// The options window as the program builds it (the main window's output table in its PGN tabs, the real value
// frames on "Limits", the unit choices on "Units"), shown at its own size and walked page by page and tab by
// tab as a user would: whole captions, nothing collapsed, nothing on top of another control. Each page is
// grabbed to $TW_GRAB_DIR.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/string_grid.h"
#include "foundation/ui/ini_controls.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/tests/ui/layout_check.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/frame_unit_string_selection.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/pty_pair.h"

namespace tidewell {
namespace {

using test::Faults;
using test::ShownPart;

class OptionsWindowAsShown : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
    InstallUnitChoiceFrames();
  }
  static void TearDownTestSuite() {
    InstallUnitChoiceFrameFactory({});
    InstallUnitChoiceSettings({});
  }
  // A click on the page's tab, as a user chooses it.
  static void ClickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_TRUE(test::WaitUntil([&] { return tabs->currentIndex() == index && tabs->widget(index)->isVisible(); }));
    QApplication::processEvents();
  }
  TFramePGNOptionsView* View(const std::string& description) {
    for (TFramePGNOptionsView* v : form->findChildren<TFramePGNOptionsView*>())
      if (v->Row().GetDescription() == description) return v;
    return nullptr;
  }

  TFormOptions* form = nullptr;
};

TEST_F(OptionsWindowAsShown, PagesTabsLimitsAndRowsAsAUserSeesThem) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  TFormMain main(options, "", 0, [](const std::string&, const std::string&) {});
  form = main.FormOptions();
  ASSERT_NE(form, nullptr);
  form->SetIsParentRunning(false);
  form->FormShow();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

  // Every page and PGN tab at the window's own size.
  const char* pages[] = {"General", "NMEA0183", "NMEA2000", "Track", "Limits", "Units"};
  ASSERT_EQ(form->PageControlOptions->count(), 6);
  for (int i = 0; i < 6; ++i) {
    ClickTab(form->PageControlOptions, i);
    QWidget* page = form->PageControlOptions->widget(i);
    if (i == 2) {
      // The six devices of the built-in set show whole in the grid, the selected last one included.
      TStringGrid* grid = form->SGDevices;
      ASSERT_EQ(grid->RowCount(), 7);
      for (int r = 1; r < grid->RowCount(); ++r)
        EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualItemRect(grid->item(r, 5)))) << "device row " << r;
      for (int t = 0; t < form->PageControlPGNs->count(); ++t) {
        ClickTab(form->PageControlPGNs, t);
        const std::string tab = form->PageControlPGNs->tabText(t).toStdString();
        EXPECT_EQ(Faults(page), std::vector<std::string>{}) << "page NMEA2000, tab " << tab;
        std::string name = "options_NMEA2000_" + tab;
        for (char& c : name)
          if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        test::Grab(form, name);
      }
      continue;
    }
    EXPECT_EQ(Faults(page), std::vector<std::string>{}) << "page " << pages[i];
    test::Grab(form, std::string("options_") + pages[i]);
  }

  // The limits of the motion model: every frame shows with its caption, value and unit, below the one
  // before, and takes what the user types.
  ClickTab(form->PageControlOptions, 4);
  QWidget* page = form->PageControlOptions->widget(4);
  const struct {
    const char* name;
    const char* caption;
    const char* shown;
    const char* unit;
  } frames[] = {{"FrameEngineMaxSpeed", "Engine max. speed", "3000", "RPM"},
                {"FrameGeneratorMaxSpeed", "Generator max. speed", "3000", "RPM"},
                {"FrameDriftCoefficient", "Drift coefficient", "0.0", "%"},
                {"FrameRudderMaxAngle", "Rudder max. angle", "40", "°"},
                {"FrameVesselMaxSpeed", "Vessel max. speed", "20", "kn"},
                {"FrameMaxAltitude", "Max. altitude", "30000", "m"},
                {"FrameElevatorMaxAngle", "Elevator max. angle", "20", "°"},
                {"FrameAltitudeChangeRate", "Altitude change rate", "0.005", ""}};
  int previousBottom = -1;
  for (const auto& f : frames) {
    auto* frame = page->findChild<TFrameSimulatorValueWidget*>(f.name);
    ASSERT_NE(frame, nullptr) << f.name;
    EXPECT_TRUE(frame->isVisible()) << f.name;
    EXPECT_GE(frame->height(), 23) << f.name;
    EXPECT_EQ(frame->CaptionLabel()->text().toStdString(), f.caption);
    EXPECT_TRUE(frame->EditValue()->isVisible()) << f.name;
    EXPECT_EQ(frame->EditValue()->text().toStdString().substr(0, std::string(f.shown).size()), f.shown) << f.name;
    if (*f.unit) {
      EXPECT_EQ(frame->LabelUnit()->text().toStdString(), f.unit) << f.name;
    }
    // The caption ends before the value begins.
    EXPECT_LT(frame->CaptionLabel()->geometry().right(), frame->EditValue()->x()) << f.name;
    const QRect onPage(frame->mapTo(page, QPoint(0, 0)), frame->size());
    EXPECT_GE(onPage.top(), previousBottom) << f.name;
    previousBottom = onPage.bottom();
  }
  // Typing into a frame changes the option once the user goes on to the next field.
  auto* vessel = page->findChild<TFrameSimulatorValueWidget*>("FrameVesselMaxSpeed");
  QTest::mouseClick(vessel->EditValue(), Qt::LeftButton);
  vessel->EditValue()->selectAll();
  QTest::keyClicks(vessel->EditValue(), "25");
  QTest::keyClick(vessel->EditValue(), Qt::Key_Tab);
  EXPECT_NEAR(options.Double("VesselMaxSpeed"), 25 * 1852.0 / 3600, 1e-9);

  // The rows show their captions (not the stored names) whole, under headings that name their columns, and
  // a row's optional value where it has one.
  ClickTab(form->PageControlOptions, 2);
  ClickTab(form->PageControlPGNs, 0);
  TFramePGNOptionsView* magnetic = View("Heading rapid magnetig");
  TFramePGNOptionsView* trueHeading = View("Heading rapid");
  ASSERT_TRUE(magnetic && trueHeading);
  EXPECT_EQ(magnetic->CBPGNEnabled->text().toStdString(), "Heading rapid, magnetic");
  EXPECT_EQ(trueHeading->CBPGNEnabled->text().toStdString(), "Heading rapid, true");
  EXPECT_EQ(magnetic->objectName().toStdString(), "Frame_Headingrapidmagnetig") << "stored under its name";

  for (int t = 0; t < form->PageControlPGNs->count(); ++t) {
    ClickTab(form->PageControlPGNs, t);
    for (TFramePGNOptionsView* v : form->PageControlPGNs->widget(t)->findChildren<TFramePGNOptionsView*>()) {
      const std::string name = v->Row().GetDescription();
      EXPECT_GE(v->CBPGNEnabled->width(), v->CBPGNEnabled->sizeHint().width()) << name;
      // The caption shows as written: an '&' ("Set & Drift") is no keyboard mnemonic.
      EXPECT_TRUE(QKeySequence::mnemonic(v->CBPGNEnabled->text()).isEmpty()) << name;
      EXPECT_EQ(v->CBPGNEnabled->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString(),
                v->Row().Caption());
      // The column heading above each control of the row.
      auto* header = v->parentWidget()->findChild<TFramePGNOptionsHeader*>(QString(), Qt::FindDirectChildrenOnly);
      ASSERT_NE(header, nullptr) << name;
      EXPECT_LT(header->y(), v->y()) << name;
      const std::pair<QWidget*, QLabel*> columns[] = {{v->EditSource, header->LabelSource},
                                                      {v->EditPriority, header->LabelPriority},
                                                      {v->CBPGNEnabled, header->LabelName},
                                                      {v->LabelPGN, header->LabelPGN},
                                                      {v->EditSendDelay, header->LabelPeriod},
                                                      {v->EditOptional, header->LabelOptional}};
      for (const auto& [control, heading] : columns) {
        EXPECT_EQ(control->x(), heading->x()) << name << " " << heading->text().toStdString();
        EXPECT_GE(heading->width(), heading->sizeHint().width()) << heading->text().toStdString();
      }
    }
  }
  EXPECT_EQ(form->findChild<QLabel*>("LabelHeadingSource")->text().toStdString(), "Source");

  // On a low screen each tab scrolls to every one of its rows.
  form->resize(form->width(), form->minimumSizeHint().height());
  QApplication::processEvents();
  for (int t = 0; t < form->PageControlPGNs->count(); ++t) {
    ClickTab(form->PageControlPGNs, t);
    QWidget* tab = form->PageControlPGNs->widget(t);
    auto* scroll = tab->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (TFramePGNOptionsView* v : tab->findChildren<TFramePGNOptionsView*>()) {
      scroll->ensureWidgetVisible(v, 0, 0);
      QApplication::processEvents();
      const QRect inViewport(v->mapTo(scroll->viewport(), QPoint(0, 0)), v->size());
      EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << v->Row().GetDescription();
      EXPECT_EQ(ShownPart(v, scroll->viewport()).size(), v->size()) << v->Row().GetDescription();
    }
  }

  // "Depth" keeps its reference in the optional column.
  ClickTab(form->PageControlPGNs, 0);
  TFramePGNOptionsView* depth = View("Depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_TRUE(depth->EditOptional->isVisible());
  EXPECT_EQ(depth->EditOptional->objectName().toStdString(), "EditReference");
  EXPECT_DOUBLE_EQ(depth->EditOptional->Value(), -1.1);
  EXPECT_FALSE(trueHeading->EditOptional->isVisible());
  form->hide();
}

}  // namespace
}  // namespace tidewell
