/*
 * Moves a simulated vessel around its anchor: the chart and the sliders feed TAtAnchorSimulation,
 * and three timers step it. The usual path is ReadSettings, then a call on the simulation, then
 * SyncTimers, because the simulation decides which timers should run and the window only follows.
 * Each move comes back through the simulation's OnVesselMoved, which repaints the chart and passes
 * the position on. Showing the window hands the stored anchor to the simulation, hiding it stops
 * the work, and closing it writes the settings.
 */
#include "simulator/ui/form_at_anchor_simulation.h"
#include "foundation/ui/page_tabs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/settings.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/ini_save.h"
#include "foundation/ui/save_pos.h"

namespace tidewell {

namespace {

constexpr const char* kSection = "FormAtAnchorSimulation";

}  // namespace

// Makes one slider with its cell. The widget keeps a plain pointer to the cell while FCells owns
// it; the cell's address stays the same when the vector grows, as only the unique_ptr moves. The
// start text holds until ComponentsLoaded, at the end of the constructor, brings in a persisted
// value.
TFrameSimulatorSliderValueWidget* TFormAtAnchorSimulation::Slider(QWidget* parent, const char* name,
                                                                  const char* caption, TDataTypes type,
                                                                  const char* unit, double min, double max,
                                                                  const char* start, const char* hint) {
  auto cell = std::make_unique<TFrameSimulatorSliderValue>();
  cell->SetCaption(caption);
  cell->SetItem(name);
  cell->SetIniSection(kSection);
  cell->SetDataType(type);
  // The unit must not be null, since its first character is read; an empty one leaves the cell's
  // own unit alone.
  if (*unit) cell->ViewProperties().SetValueUnit(unit);
  // Equal limits mean "set none": the angle sliders pass 0, 0 and keep the range the cell gives
  // them.
  if (min != max) {
    cell->SetSliderMin(min);
    cell->SetSliderMax(max);
  }
  cell->SetValueAsText(start);
  auto* w = new TFrameSimulatorSliderValueWidget(parent, cell.get());
  w->setObjectName(name);
  w->setToolTip(hint);
  w->setMinimumSize(340, 24);
  FCells.push_back(std::move(cell));
  return w;
}

// A null Random gets a default TAnchorRandom, so FRandom is never empty when the body passes it on
// by reference.
TFormAtAnchorSimulation::TFormAtAnchorSimulation(QWidget* parent, std::unique_ptr<TAnchorRandom> Random)
    : QWidget(parent, Qt::Window), FRandom(Random ? std::move(Random) : std::make_unique<TAnchorRandom>()) {
  setWindowTitle("At anchor simulation");
  setObjectName("FormAtAnchorSimulation");
  auto* root = new QHBoxLayout(this);
  PanelAtAnchor = new QFrame(this);
  PanelAtAnchor->setObjectName("PanelAtAnchor");
  PanelAtAnchor->setMinimumSize(300, 300);
  root->addWidget(PanelAtAnchor, 1);
  AtAnchor = new TAtAnchor(PanelAtAnchor);
  // The chart must exist first, as the simulation is built on its geometry. At the end the
  // simulation goes before both things it was given: FRandom is declared ahead of it, and the
  // chart is a child widget, deleted only after the members.
  FSimulation = std::make_unique<TAtAnchorSimulation>(AtAnchor->Geometry(), *FRandom);
  // The window's own OnVesselMoved is looked up at each step, so the owner can set it after
  // construction or leave it empty.
  FSimulation->OnVesselMoved = [this](double lat, double lon, double heading) {
    AtAnchor->update();
    if (OnVesselMoved) OnVesselMoved(lat, lon, heading);
  };

  auto* side = new QWidget(this);
  auto* sideLayout = new QVBoxLayout(side);
  auto* panelVessel = new QWidget(side);
  panelVessel->setObjectName("PanelVessel");
  auto* vessel = new QVBoxLayout(panelVessel);
  EditAlarmRadius = Slider(panelVessel, "EditAlarmRadius", "Radius", DT_Distance, "m", 20, 500, "50",
                           "Radius of safe anchorage area");
  EditMoveSpeed = Slider(panelVessel, "EditMoveSpeed", "Move speed", DT_VesselSpeed, "kn", 0, 8, "8",
                         "Vessel move speed for next calculated point.");
  vessel->addWidget(EditAlarmRadius);
  vessel->addWidget(EditMoveSpeed);
  sideLayout->addWidget(panelVessel);

  PageControl1 = new TPageTabWidget(side);
  PageControl1->setAccessibleName("Vessel movement");
  PageControl1->setObjectName("PageControl1");
  auto* manual = new QWidget(PageControl1);
  auto* manualLayout = new QVBoxLayout(manual);
  manualLayout->addWidget(new QLabel("Click on anchorage area to move vessel around", manual));
  manualLayout->addStretch();
  PageControl1->addTab(manual, "Manual");
  auto* random = new QWidget(PageControl1);
  auto* randomLayout = new QVBoxLayout(random);
  randomLayout->addWidget(new QLabel("Click on anchorage area to change average point.", random));
  auto* avgRow = new QHBoxLayout();
  CBEnableRandomAvgPointGeneration = new QCheckBox("Randomly generate new avg. point in every (min)", random);
  CBEnableRandomAvgPointGeneration->setObjectName("CBEnableRandomAvgPointGeneration");
  CBEnableRandomAvgPointGeneration->setToolTip("If enabled, new average point will be randomly calculated in every given time.");
  // Only a stored "0" switches this off; with nothing stored the default "1" leaves it on.
  CBEnableRandomAvgPointGeneration->setChecked(ReadSetting("", kSection, "CBEnableRandomAvgPointGeneration", "1") != "0");
  EditRandomAvgPointGenerationPeriod = new QSpinBox(random);
  EditRandomAvgPointGenerationPeriod->setObjectName("EditRandomAvgPointGenerationPeriod");
  // The range is set before the value so that a stored number is held to it: 90 becomes 60, and 0
  // becomes 1.
  EditRandomAvgPointGenerationPeriod->setRange(1, 60);
  EditRandomAvgPointGenerationPeriod->setValue(
      static_cast<int>(ReadSettingFloat("", kSection, "EditRandomAvgPointGenerationPeriod", 5)));
  avgRow->addWidget(CBEnableRandomAvgPointGeneration);
  avgRow->addWidget(EditRandomAvgPointGenerationPeriod);
  randomLayout->addLayout(avgRow);
  EditRandomDistanceMin = Slider(random, "EditRandomDistanceMin", "Distance min.", DT_Distance, "m", 4, 500, "20",
                                 "Distance variation for random value");
  EditRandomDistanceVariation = Slider(random, "EditRandomDistanceVariation", "Distance variation", DT_Distance, "m",
                                       4, 500, "50", "Distance variation for random value");
  EditRandomDirectionAverage = Slider(random, "EditRandomDirectionAverage", "Direction avg.", DT_Angle, "\u00B0", 0,
                                      0, "70", "Direction average for random value");
  EditRandomDirectionVariation = Slider(random, "EditRandomDirectionVariation", "Direction variation", DT_Angle,
                                        "\u00B0", 0, 0, "40", "Direction variation for random value");
  EditRandomHeadingVariation = Slider(random, "EditRandomHeadingVariation", "Heading variation", DT_Angle, "\u00B0",
                                      0, 0, "40", "Heading variation for random value");
  for (QWidget* w : {static_cast<QWidget*>(EditRandomDistanceMin), static_cast<QWidget*>(EditRandomDistanceVariation),
                     static_cast<QWidget*>(EditRandomDirectionAverage),
                     static_cast<QWidget*>(EditRandomDirectionVariation),
                     static_cast<QWidget*>(EditRandomHeadingVariation)})
    randomLayout->addWidget(w);
  randomLayout->addStretch();
  PageControl1->addTab(random, "Random");
  // The sliders start right of the widest caption (measured in the font in use), so that none is covered; the
  // window keeps its width and the sliders give up the room. All seven line up in one column.
  const std::vector<TFrameSimulatorSliderValueWidget*> sliders = {EditAlarmRadius,
                                                                  EditMoveSpeed,
                                                                  EditRandomDistanceMin,
                                                                  EditRandomDistanceVariation,
                                                                  EditRandomDirectionAverage,
                                                                  EditRandomDirectionVariation,
                                                                  EditRandomHeadingVariation};
  int margin = 0;
  // The size hint is the width the caption needs, whatever width the label has now. A caption at x
  // 4 that needs 110 pixels asks for a margin of 120.
  for (TFrameSimulatorSliderValueWidget* s : sliders)
    margin = std::max(margin, s->CaptionLabel()->x() + s->CaptionLabel()->sizeHint().width() + 6);
  for (TFrameSimulatorSliderValueWidget* s : sliders) s->SetValueMargin(margin);
  sideLayout->addWidget(PageControl1, 1);
  root->addWidget(side, 1);

  // None of the timers starts here; SyncTimers starts them once the simulation asks for it.
  TimerAtAnchorMovement = new QTimer(this);
  TimerAtAnchorMovement->setInterval(TAtAnchorSimulation::MovementIntervalMs);
  TimerCalculatePos = new QTimer(this);
  TimerCalculatePos->setInterval(TAtAnchorSimulation::CalculatePosIntervalMs);
  TimerGenerateNewAvgPoint = new QTimer(this);
  // Five minutes, the same as the spin box's default; SyncTimers puts the simulation's own
  // interval in its place.
  TimerGenerateNewAvgPoint->setInterval(300000);
  // A movement step does not read the sliders, so a speed changed during a move reaches the
  // settings only at the next ReadSettings, such as the next position calculation.
  connect(TimerAtAnchorMovement, &QTimer::timeout, this, [this] {
    FSimulation->MovementTick();
    SyncTimers();
  });
  connect(TimerCalculatePos, &QTimer::timeout, this, [this] {
    ReadSettings();
    FSimulation->CalculatePosTick();
    SyncTimers();
  });
  connect(TimerGenerateNewAvgPoint, &QTimer::timeout, this, [this] {
    ReadSettings();
    FSimulation->NewAvgPointTick();
    SyncTimers();
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    ReadSettings();
    // Index 1 is "Random" only because it is the second page added; a page put before it would
    // need a change here.
    FSimulation->SetRandomPage(index == 1);
    SyncTimers();
  });
  // Connected after the stored state was set, so loading does not run this. The page is tested
  // too, so that generation is not switched on while "Manual" is in front.
  connect(CBEnableRandomAvgPointGeneration, &QCheckBox::toggled, this, [this](bool on) {
    FSimulation->SetAvgPointGeneration(on && FSimulation->RandomPage());
    SyncTimers();
  });
  connect(EditRandomAvgPointGenerationPeriod, &QSpinBox::valueChanged, this, [this](int minutes) {
    FSimulation->SetAvgPointPeriod(minutes);
    SyncTimers();
  });
  // The radius is passed on as the slider moves, while the other sliders wait for ReadSettings.
  // Changes made before the window is visible, such as loading the persisted value, are skipped
  // because showEvent reads the slider itself.
  EditAlarmRadius->SliderCell().SetOnChange([this](TFrameSimulatorValue*, double) {
    if (!isVisible()) return;
    FSimulation->SetAlarmRadius(EditAlarmRadius->SliderCell().GetValue());
    if (EditAlarmRadius->SliderCell().GetValue() < TAtAnchorSimulation::MinAlarmRadius)
      EditAlarmRadius->SliderCell().SetValue(TAtAnchorSimulation::MinAlarmRadius);
    AtAnchor->update();
  });
  // Clicks on the chart go to the simulation with the settings as they stand.
  AtAnchor->Geometry().OnNewLatLon = [this](double lat, double lon, bool clicked) {
    ReadSettings();
    FSimulation->SetNewTarget(lat, lon, clicked);
    // A click on the "Random" page moved the average point: show it on the sliders.
    if (clicked && FSimulation->RandomPage()) {
      // Without this the next ReadSettings would undo the click: if it turned the average
      // direction from 70 to 120, the slider would still say 70 and write that back.
      EditRandomDirectionAverage->SliderCell().SetValue(FSimulation->Settings.RandomDirectionAverage);
      EditRandomDistanceMin->SliderCell().SetValue(FSimulation->Settings.RandomDistanceMin);
    }
    SyncTimers();
  };
  // This size comes before ComponentsLoaded, so that a stored one can replace it.
  resize(760, 420);
  // The window's place and size, kept in section "Pos" as the other windows keep theirs.
  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");
  // The sliders load their persisted values (and the window its place) now.
  ComponentsLoaded(this);
}

// Members, FCells among them, are destroyed before the QWidget base deletes its children, so the
// order has to be forced here. findChildren also reaches the sliders nested in the pages.
TFormAtAnchorSimulation::~TFormAtAnchorSimulation() {
  // The sliders show cells this window owns: they go first, while their cells live. Otherwise a window that is
  // freed while active hands the focus away during QWidget's destructor, and the edit losing it would show the
  // value of a cell already freed.
  for (TFrameSimulatorSliderValueWidget* w : findChildren<TFrameSimulatorSliderValueWidget*>()) delete w;
}

// Copies one way and overwrites every field it names, so a value the simulation changes by itself
// must be put on its control before the next call.
void TFormAtAnchorSimulation::ReadSettings() {
  TAtAnchorSettings& s = FSimulation->Settings;
  s.AlarmRadius = EditAlarmRadius->SliderCell().GetValue();
  s.MoveSpeed = EditMoveSpeed->SliderCell().GetValue();
  s.RandomDistanceMin = EditRandomDistanceMin->SliderCell().GetValue();
  s.RandomDistanceVariation = EditRandomDistanceVariation->SliderCell().GetValue();
  s.RandomDirectionAverage = EditRandomDirectionAverage->SliderCell().GetValue();
  s.RandomDirectionVariation = EditRandomDirectionVariation->SliderCell().GetValue();
  s.RandomHeadingVariation = EditRandomHeadingVariation->SliderCell().GetValue();
  s.RandomAvgPointGeneration = CBEnableRandomAvgPointGeneration->isChecked();
  s.RandomAvgPointGenerationPeriod = EditRandomAvgPointGenerationPeriod->value();
}

void TFormAtAnchorSimulation::SyncTimers() {
  // A running timer is left alone, because QTimer::start would begin its wait again; this runs
  // after every movement tick and could otherwise keep a slower timer from firing.
  const auto set = [](QTimer* t, bool on) {
    if (on && !t->isActive()) t->start();
    if (!on && t->isActive()) t->stop();
  };
  set(TimerAtAnchorMovement, FSimulation->MovementTimer());
  set(TimerCalculatePos, FSimulation->CalculatePosTimer());
  // Changing the interval of an active QTimer also restarts its wait, so it is written only when
  // it differs. It comes before the start below, so that a first run already has the right period.
  if (TimerGenerateNewAvgPoint->interval() != FSimulation->AvgPointIntervalMs())
    TimerGenerateNewAvgPoint->setInterval(FSimulation->AvgPointIntervalMs());
  set(TimerGenerateNewAvgPoint, FSimulation->AvgPointTimer());
}

void TFormAtAnchorSimulation::SaveAnchor() {
  WriteSettingFloat("", kSection, "EditAnchorLatitude", AtAnchor->Geometry().AnchorLatitude(), -1);
  WriteSettingFloat("", kSection, "EditAnchorLongitude", AtAnchor->Geometry().AnchorLongitude(), -1);
}

void TFormAtAnchorSimulation::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ReadSettings();
  // The window always opens on "Manual". The signals are blocked because the page handler would
  // otherwise call the simulation and the timers before Show has prepared them.
  PageControl1->blockSignals(true);
  PageControl1->setCurrentIndex(0);
  PageControl1->blockSignals(false);
  // With no anchor stored, -1000 is passed for both, which no real latitude or longitude can be.
  FSimulation->Show(ReadSettingFloat("", kSection, "EditAnchorLatitude", -1000),
                    ReadSettingFloat("", kSection, "EditAnchorLongitude", -1000));
  if (EditAlarmRadius->SliderCell().GetValue() < TAtAnchorSimulation::MinAlarmRadius)
    EditAlarmRadius->SliderCell().SetValue(TAtAnchorSimulation::MinAlarmRadius);
  // Saved after Show, so that the anchor kept is the one the simulation starts with.
  SaveAnchor();
  SyncTimers();
  AtAnchor->update();
}

void TFormAtAnchorSimulation::hideEvent(QHideEvent* event) {
  // Hide comes first: SyncTimers only follows the simulation's state and would otherwise leave the
  // timers running behind a hidden window.
  FSimulation->Hide();
  SyncTimers();
  QWidget::hideEvent(event);
}

// Closing saves and then hides; the window object stays, so it can be shown again with its
// controls as they were.
void TFormAtAnchorSimulation::closeEvent(QCloseEvent* event) {
  SaveAnchor();
  SaveAllSettings(this);
  // The check box and the spin box are plain Qt controls that the constructor read by hand, so
  // they are written by hand under the same keys.
  WriteSetting("", kSection, "CBEnableRandomAvgPointGeneration", CBEnableRandomAvgPointGeneration->isChecked() ? "1" : "0");
  WriteSettingFloat("", kSection, "EditRandomAvgPointGenerationPeriod", EditRandomAvgPointGenerationPeriod->value(), 0);
  QWidget::closeEvent(event);
}

}  // namespace tidewell
