/*
 * Connects a panel of check boxes and number fields to the equipment simulation. A change in most
 * controls runs Apply, which copies the whole group of settings over, while the windlass run time
 * goes both ways: typing sets the count, and Refresh shows the running count. FRefreshing keeps
 * these two directions apart. The constructor copies nothing by itself, so the simulation receives
 * values only when a control changes.
 */
#include "simulator/ui/equipment_settings_panel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <cmath>

#include "foundation/ui/accessible_caption.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "simulator/equipment_simulation.h"

namespace tidewell {

TPanelEquipmentSettings::TPanelEquipmentSettings(QWidget* parent, TEquipmentSimulation& Equipment,
                                                 QWidget* TanksPage)
    : QWidget(parent), FEquipment(Equipment) {
  setObjectName("PanelEquipmentSettings");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  // A box given a page is created on that page and put at the top of its box layout instead of
  // into this grid, but its changes still come to this panel's Apply.
  const auto box = [&](const char* name, const char* text, int row, QWidget* page = nullptr) {
    auto* b = new TCheckBoxIni(page ? page : this);
    b->setObjectName(name);
    b->setText(text);
    if (!page)
      grid->addWidget(b, row, 0);
    else if (auto* pageLayout = qobject_cast<QBoxLayout*>(page->layout()))
      pageLayout->insertWidget(0, b);
    connect(b, &QCheckBox::toggled, this, [this] { Apply(); });
    return b;
  };
  const auto edit = [&](const char* name, double min, double max, int desim, double start, int row) {
    auto* e = new TEditDoubleIni(this);
    e->setObjectName(name);
    e->Check()->SetMin(min);
    e->Check()->SetMax(max);
    e->SetDesim(desim);
    // The start value is set before OnChange is assigned, so it does not reach the simulation
    // through the handler.
    e->SetValue(start);
    e->setFixedWidth(70);
    e->OnChange = [this](TEditDouble&) { Apply(); };
    grid->addWidget(e, row, 1);
    return e;
  };
  CBRunTanksBatteries = box("CBRunTanksBatteries", "Tanks and batteries are time based", 0, TanksPage);
  auto* labelRunTime = new QLabel("Windlass run time (s)", this);
  grid->addWidget(labelRunTime, 1, 0);
  EditWindlassRunTime = edit("EditWindlassRunTime", 0, 1e9, 0, 0, 1);
  labelRunTime->setBuddy(EditWindlassRunTime);
  CBWindlassOpenAnchorSimulation =
      box("CBWindlassOpenAnchorSimulation", "Open at anchor simulation when chain at bottom (m)", 2);
  EditWindlassChainOnBottom = edit("EditWindlassChainOnBottom", -1, 20, 1, 2.5, 2);
  CBStopWindlassRunOnRodeMultipleOfDepth =
      box("CBStopWindlassRunOnRodeMultipleOfDepth", "Stop rode run on multiple of depth", 3);
  EditStopWindlassRunOnRodeDepthMultiple = edit("EditStopWindlassRunOnRodeDepthMultiple", -1, 20, 1, 2.5, 3);
  // The edits right of a check box carry its text for a screen reader.
  NameAfterCaption(EditWindlassChainOnBottom, CBWindlassOpenAnchorSimulation->text());
  NameAfterCaption(EditStopWindlassRunOnRodeDepthMultiple, CBStopWindlassRunOnRodeMultipleOfDepth->text());
  // The run time typed in (or loaded) is where the windlass counts on from.
  EditWindlassRunTime->OnChange = [this](TEditDouble& e) {
    // This handler replaces the one that edit() assigned, so the run time does not pass through
    // Apply. Otherwise ticking a box could not be told apart from entering a new count.
    if (!FRefreshing) FEquipment.WindlassRunTime = e.Value();
  };
  grid->setColumnStretch(2, 1);
}

void TPanelEquipmentSettings::Apply() {
  // The box for the anchor simulation needs no test of its own: it is assigned before
  // EditWindlassChainOnBottom, so once that edit exists the box does too.
  if (!CBRunTanksBatteries || !EditWindlassChainOnBottom || !CBStopWindlassRunOnRodeMultipleOfDepth ||
      !EditStopWindlassRunOnRodeDepthMultiple)
    return;  // still being built
  FEquipment.RunTanksBatteries = CBRunTanksBatteries->isChecked();
  TWindlassSettings& w = FEquipment.Windlass;
  w.OpenAnchorSimulation = CBWindlassOpenAnchorSimulation->isChecked();
  w.ChainOnBottom = EditWindlassChainOnBottom->Value();
  w.StopOnRodeMultipleOfDepth = CBStopWindlassRunOnRodeMultipleOfDepth->isChecked();
  w.RodeDepthMultiple = EditStopWindlassRunOnRodeDepthMultiple->Value();
}

void TPanelEquipmentSettings::Refresh() {
  const double counted = FEquipment.WindlassRunTime.load();
  // The field is left alone while it has the focus, so typing is not overwritten. A count of 12.4
  // against a shown 12 rounds to the same second and changes nothing.
  if (EditWindlassRunTime->hasFocus() || std::round(counted) == std::round(EditWindlassRunTime->Value())) return;
  // Shown in whole seconds; the count itself keeps its fractions.
  FRefreshing = true;
  // At 12.6 the field becomes 13. Without FRefreshing the change handler would write that 13 back
  // and the count would lose its fraction.
  EditWindlassRunTime->SetValue(std::round(counted));
  FRefreshing = false;
}

}  // namespace tidewell
