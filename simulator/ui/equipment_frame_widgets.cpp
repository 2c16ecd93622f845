/*
 * Builds the equipment panels by stacking value frames, one for each cell of an equipment object,
 * in columns and tab pages. A panel either works on the object it is given or creates and owns
 * one, and hands the addresses of that object's cells to TValueFrameColumn, which picks the
 * fitting widget and lines the captions up. The engine, AC line and tank panels also keep their
 * frames in a list, so that a frame can later be found by its cell and shown or hidden. Panels
 * with an Init method finish their set-up there, once the saved control states are loaded.
 */
#include "simulator/ui/equipment_frame_widgets.h"
#include "foundation/ui/page_tabs.h"

#include <algorithm>

#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/ui/checked_change.h"
#include "simulator/ui/simulator_choice_value_frame_widget.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"

namespace tidewell {

// The kinds are tried in order and the first match wins, so a kind derived from another one in
// this list must be tested before its base. A null cell fails every cast and, like a cell of no
// listed kind, gets the plain widget. The constructors of the panels below rely on this choice
// when they cast the result to a particular widget type.
TFrameSimulatorValueWidget* CreateValueFrameWidget(TFrameSimulatorValue* cell, QWidget* parent) {
  if (auto* c = dynamic_cast<TFrameSimulatorSliderValue*>(cell)) return new TFrameSimulatorSliderValueWidget(parent, c);
  if (auto* c = dynamic_cast<TFrameSimulatorCheckBoxValue*>(cell))
    return new TFrameSimulatorCheckBoxValueWidget(parent, c);
  if (auto* c = dynamic_cast<TFrameSimulatorDropDownValue*>(cell))
    return new TFrameSimulatorDropDownValueWidget(parent, c);
  if (auto* c = dynamic_cast<TFrameSimulatorRadioButtonValue*>(cell))
    return new TFrameSimulatorRadioButtonValueWidget(parent, c);
  if (auto* c = dynamic_cast<TFrameSimulatorMultiCheckBoxValue*>(cell))
    return new TFrameSimulatorMultiCheckBoxValueWidget(parent, c);
  return new TFrameSimulatorValueWidget(parent, cell);
}

namespace {

// The result is stored in a raw pointer while the unique_ptr stays empty for a given object, so
// only an object created here is deleted with the panel. The panels call this in their initializer
// lists, where members are initialised in declaration order: the owning member must stay declared
// before the raw pointer, or it would be used here before it is constructed.
template <class T>
T* OwnOrGiven(T* given, std::unique_ptr<T>& owned) {
  if (given) return given;
  owned = std::make_unique<T>();
  return owned.get();
}

// Cells are compared by address, not by value or caption, so the caller must pass the very member
// of the equipment object that was added. A copy of a cell finds nothing and gives null.
TFrameSimulatorValueWidget* Find(const std::vector<TFrameSimulatorValueWidget*>& frames,
                                 const TFrameSimulatorValue& cell) {
  for (TFrameSimulatorValueWidget* f : frames)
    if (&f->Cell() == &cell) return f;
  return nullptr;
}

}  // namespace

TValueFrameColumn::TValueFrameColumn(QWidget* parent) : QWidget(parent), FLayout(new QVBoxLayout(this)) {
  // No outer margins, one pixel between frames and alignment to the top: spare height collects
  // below the last frame instead of spreading the rows apart.
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(1);
  FLayout->setAlignment(Qt::AlignTop);
}

TFrameSimulatorValueWidget* TValueFrameColumn::Add(TFrameSimulatorValue* cell, const char* objectName) {
  TFrameSimulatorValueWidget* w = CreateValueFrameWidget(cell, this);
  w->setObjectName(objectName);
  // The height a frame has on creation becomes its limit, so the layout cannot stretch it. A frame
  // that should grow with its content has to have this limit lifted after Add returns, as the bit
  // sets of the engine panel do.
  w->setMaximumHeight(w->height());
  // A time ("00:00:00.000") needs a wider edit than a number.
  if (cell && cell->GetDataType() == DT_Time)
    w->EditValue()->setFixedWidth(std::max(w->EditValue()->width(),
                                           w->EditValue()->fontMetrics().horizontalAdvance("00:00:00.000") + 10));
  FLayout->addWidget(w);
  FFrames.push_back(w);
  // The column's values sit right of its longest caption, so that no caption is cut.
  int margin = 104;
  for (TFrameSimulatorValueWidget* f : FFrames)
    margin = std::max(margin, f->fontMetrics().horizontalAdvance(QString::fromStdString(f->Cell().Caption())) + 10);
  // Every frame is set again, not just the new one, because a longer caption moves the values of
  // the whole column. A longest caption of 130 pixels gives a margin of 140 and a minimum width of
  // 436; one of 90 pixels would give 100, so the margin stays at 104 and the width at 400. This
  // also replaces any minimum size set on an earlier frame of the column.
  for (TFrameSimulatorValueWidget* f : FFrames) {
    f->SetValueMargin(margin);
    f->setMinimumSize(margin + 296, f->height());
  }
  return w;
}

void TValueFrameColumn::AddWidget(QWidget* widget) {
  FLayout->addWidget(widget);
}

// ----- engine

TFrameEngineWidget::TFrameEngineWidget(QWidget* parent, TFrameEngine* engine)
    : TFrame(parent), FEngine(OwnOrGiven(engine, FOwned)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FPageControl = new TPageTabWidget(this);
  FPageControl->setAccessibleName("Engine pages");
  FPageControl->setObjectName("PageControl");
  layout->addWidget(FPageControl);
  TFrameEngine& e = *FEngine;

  // The columns are created without a parent, because addTab or the scroll area's setWidget takes
  // them over. The order of the addTab calls fixes the page numbers that SetHasTransmission uses:
  // Main is 0, Status 1 and Transmission 2.
  auto* main = new TValueFrameColumn();
  main->setObjectName("PanelEngine");
  const std::pair<TFrameSimulatorValue*, const char*> mainFrames[] = {
      {&e.DataSourceGear, "DataSourceGear"},
      {&e.DataSourceSpeed, "DataSourceSpeed"},
      {&e.DataSourceTrim, "DataSourceTrim"},
      {&e.DataSourceBoostPressure, "DataSourceBoostPressure"},
      {&e.DataSourceOilPressure, "DataSourceOilPressure"},
      {&e.DataSourceOilTemperature, "DataSourceOilTemperature"},
      {&e.DataSourceTemperature, "DataSourceTemperature"},
      {&e.DataSourceAlternatorVoltage, "DataSourceAlternatorVoltage"},
      {&e.DataSourceCoolantPressure, "DataSourceCoolantPressure"},
      {&e.DataSourceFuelPressure, "DataSourceFuelPressure"},
      {&e.DataSourceLoad, "DataSourceLoad"},
      {&e.DataSourceTorque, "DataSourceTorque"},
      {&e.DataSourceRoomTemperature, "DataSourceRoomTemperature"},
      {&e.DataSourceTotalHours, "DataSourceTotalHours"},
      {&e.DataSourceFuelRate, "DataSourceFuelRate"},
  };
  // Each frame also goes into FFrames, since FrameOf searches only that list. A cell added to a
  // page but not to the list would still be shown, yet SetHasTransmission could not find its frame
  // and would skip it without any sign.
  for (auto [cell, name] : mainFrames) FFrames.push_back(main->Add(cell, name));
  FPageControl->addTab(main, "Main");

  auto* status = new TValueFrameColumn();
  status->setObjectName("PanelStatus");
  for (auto [cell, name] :
       {std::pair<TFrameSimulatorValue*, const char*>{&e.DataSourceDiscreteStatus1, "DataSourceDiscreteStatus1"},
        {&e.DataSourceDiscreteStatus2, "DataSourceDiscreteStatus2"}}) {
    // The cast is not checked at run time: it holds only as long as both status cells are of the
    // multi check box kind, for which CreateValueFrameWidget makes this widget.
    auto* w = static_cast<TFrameSimulatorMultiCheckBoxValueWidget*>(status->Add(cell, name));
    w->setMinimumWidth(640);
    // Lifts the height limit that Add has just set; otherwise the automatic height could not grow
    // beyond the frame's first height.
    w->setMaximumHeight(QWIDGETSIZE_MAX);
    w->SetItemsArrangement({-1, 2});
    w->SetAutoHeight(true);
    FFrames.push_back(w);
  }
  // The bit sets need more room than the other pages: the page scrolls.
  auto* statusScroll = new QScrollArea();
  statusScroll->setObjectName("TabSheetEngineStatus");
  statusScroll->setFocusPolicy(Qt::NoFocus);  // the bits inside take the focus, scrolled into view
  statusScroll->setWidgetResizable(true);
  statusScroll->setFrameShape(QFrame::NoFrame);
  statusScroll->setWidget(status);
  FPageControl->addTab(statusScroll, "Status");

  auto* transmission = new TValueFrameColumn();
  transmission->setObjectName("PanelTransmission");
  FFrames.push_back(transmission->Add(&e.DataSourceGearOilTemperature, "DataSourceGearOilTemperature"));
  FFrames.push_back(transmission->Add(&e.DataSourceGearOilPressure, "DataSourceGearOilPressure"));
  auto* ts = static_cast<TFrameSimulatorMultiCheckBoxValueWidget*>(
      transmission->Add(&e.DataSourceTransmissionDiscreteStatus, "DataSourceTransmissionDiscreteStatus"));
  // The same release of the height limit as on the status page. This page has no scroll area, so
  // the bit set takes its room directly in the tab.
  ts->setMaximumHeight(QWIDGETSIZE_MAX);
  ts->SetItemsArrangement({-1, 2});
  ts->SetAutoHeight(true);
  FFrames.push_back(ts);
  FPageControl->addTab(transmission, "Transmission");

  FPanelBottom = new QFrame(this);
  FPanelBottom->setObjectName("PanelBottom");
  auto* bottom = new QVBoxLayout(FPanelBottom);
  FCBDependOnRPM = new TCheckBoxIni(FPanelBottom);
  FCBDependOnRPM->setObjectName("CBEngineValuesDependOnRPM");
  FCBDependOnRPM->Ini()->SetGenName("CB");
  FCBDependOnRPM->setText("Engine values depend on RPM");
  FCBDependOnRPM->setToolTip(
      "If this is checked, some values depend on RPM. So e.g., \"Fuel rate\" is at max. RPM and calculated with "
      "coefficient.");
  bottom->addWidget(FCBDependOnRPM);
  layout->addWidget(FPanelBottom);

  // The box switches the mode whenever it changes, also before Init (a loaded state): the engine keeps the user's
  // values from its Init on.
  ConnectCheckedChange(FCBDependOnRPM, this, [this](bool on) { FEngine->SetDependOnRPM(on); });
  FEngine->OnDependOnRPMChange = [this](bool on) {
    // The panel paints its own background only while the mode is on, so the highlight colour marks
    // that the values follow the RPM.
    FPanelBottom->setAutoFillBackground(on);
    QPalette p = FPanelBottom->palette();
    // palette() here is the palette of the whole engine widget, not the panel's altered copy, so
    // switching the mode off brings back the ordinary window colour.
    p.setColor(QPalette::Window, on ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window));
    FPanelBottom->setPalette(p);
  };
}

// Gives null for a cell that has no frame in this panel, which is why the callers test the result
// before using it.
TFrameSimulatorValueWidget* TFrameEngineWidget::FrameOf(const TFrameSimulatorValue& cell) const {
  return Find(FFrames, cell);
}

void TFrameEngineWidget::Init() {
  FEngine->Init(FCBDependOnRPM->isChecked());
}

void TFrameEngineWidget::SetEngineSettings(const std::string& SaveName, int Instance) {
  FEngine->SetEngineSettings(SaveName, Instance);
}

void TFrameEngineWidget::SetHasTransmission(bool Value) {
  FEngine->SetHasTransmission(Value);
  // The engine is told first, then the view follows: the Transmission tab and the gear and trim
  // frames appear only with a transmission, while the speed frame is shown in both cases.
  FPageControl->setTabVisible(2, Value);
  if (auto* f = FrameOf(FEngine->DataSourceGear)) f->setVisible(Value);
  if (auto* f = FrameOf(FEngine->DataSourceTrim)) f->setVisible(Value);
  if (auto* f = FrameOf(FEngine->DataSourceSpeed)) f->setVisible(true);
  // QTabWidget ignores a request for the page that is already current. Going to page 1 first makes
  // the step to page 0 a real page change even if Main was showing. The panel ends on Main
  // whichever page was open before.
  FPageControl->setCurrentIndex(1);
  FPageControl->setCurrentIndex(0);
}

// ----- battery, DC, charger

TFrameBatteryWidget::TFrameBatteryWidget(QWidget* parent, TFrameBattery* battery)
    : TFrame(parent), FBattery(OwnOrGiven(battery, FOwned)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FLabel = new QLabel(QString::fromStdString(FBattery->LabelBattery), this);
  FLabel->setObjectName("LabelBattery");
  layout->addWidget(FLabel);
  auto* column = new TValueFrameColumn(this);
  column->Add(&FBattery->DataSourceTemperature, "DataSourceTemperature");
  column->Add(&FBattery->DataSourceCurrent, "DataSourceCurrent");
  column->Add(&FBattery->DataSourceVoltage, "DataSourceVoltage");
  layout->addWidget(column);
  SetAccessibleGroupOfFrames(this, FLabel->text());
}

void TFrameBatteryWidget::SetBattTitle(const std::string& Title) {
  // The text now on the label is copied into the battery before the title is set, so a caption
  // changed directly on the label is what SetBattTitle finds. The resulting text then goes back to
  // the label, and the accessible group name is renewed because it was taken from the old text.
  FBattery->LabelBattery = FLabel->text().toStdString();
  FBattery->SetBattTitle(Title);
  FLabel->setText(QString::fromStdString(FBattery->LabelBattery));
  SetAccessibleGroupOfFrames(this, FLabel->text());
}

void TFrameBatteryWidget::SetName(const std::string& Name) {
  // The widget and its battery object are renamed together; renaming only one would leave the
  // component name and the name given to the cells apart.
  setObjectName(QString::fromStdString(Name));
  FBattery->SetName(Name);
}

TFrameDCWidget::TFrameDCWidget(QWidget* parent, TFrameDC* dc) : TFrame(parent), FDC(OwnOrGiven(dc, FOwned)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* column = new TValueFrameColumn(this);
  column->Add(&FDC->DataSourceInstance, "DataSourceInstance");
  column->Add(&FDC->DataSourceType, "DataSourceType");
  column->Add(&FDC->DataSourceStateOfCharge, "DataSourceStateOfCharge");
  column->Add(&FDC->DataSourceStateOfHealth, "DataSourceStateOfHealth");
  column->Add(&FDC->DataSourceTimeRemaining, "DataSourceTimeRemaining");
  column->Add(&FDC->DataSourceRippleVoltage, "DataSourceRippleVoltage");
  layout->addWidget(column);
  // Its controls share captions with the charger's on one page.
  SetAccessibleGroupOfFrames(this, "DC source");
}

TFrameChargerWidget::TFrameChargerWidget(QWidget* parent, TFrameCharger* charger)
    : TFrame(parent), FCharger(OwnOrGiven(charger, FOwned)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* column = new TValueFrameColumn(this);
  column->Add(&FCharger->DataSourceInstance, "DataSourceInstance");
  column->Add(&FCharger->DataSourceBatteryInstance, "DataSourceBatteryInstance");
  column->Add(&FCharger->DataSourceOperatingState, "DataSourceOperatingState");
  column->Add(&FCharger->DataSourceChargeMode, "DataSourceChargeMode");
  column->Add(&FCharger->DataSourceEnabled, "DataSourceEnabled");
  column->Add(&FCharger->DataSourceEqualizationPending, "DataSourceEqualizationPending")
      ->setToolTip("Equalization pending");
  column->Add(&FCharger->DataSourceEqualizationTimeRemaining, "DataSourceEqualizationTimeRemaining")
      ->setToolTip("Equlization time remaining");
  layout->addWidget(column);
  SetAccessibleGroupOfFrames(this, "Charger");
}

// ----- AC

TFrameACLineWidget::TFrameACLineWidget(QWidget* parent, TFrameACLine* line) : TFrame(parent), FLine(line) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* settings = new QFrame(this);
  settings->setObjectName("PanelACLineSettings");
  auto* settingsLayout = new QVBoxLayout(settings);
  FCBLineEnabled = new TCheckBoxIni(settings);
  FCBLineEnabled->setObjectName("CBLineEnabled");
  FCBLineEnabled->Ini()->SetGenName("CB");
  FCBLineEnabled->setText("Line enabled");
  // Set before any handler is connected, so the box starts from the line's state without writing
  // back to it.
  FCBLineEnabled->setChecked(FLine->LineEnabled());
  settingsLayout->addWidget(FCBLineEnabled);
  layout->addWidget(settings);
  auto* column = new TValueFrameColumn(this);
  FFrames.push_back(column->Add(&FLine->DataSourceVoltage, "DataSourceVoltage"));
  FFrames.push_back(column->Add(&FLine->DataSourceCurrent, "DataSourceCurrent"));
  FFrames.push_back(column->Add(&FLine->DataSourceFrequency, "DataSourceFrequency"));
  FFrames.push_back(column->Add(&FLine->DataSourceBreakerSize, "DataSourceBreakerSize"));
  layout->addWidget(column);
}

TFrameSimulatorValueWidget* TFrameACLineWidget::FrameOf(const TFrameSimulatorValue& cell) const {
  return Find(FFrames, cell);
}

void TFrameACLineWidget::Init() {
  // Until Init runs, a change of the box, such as a loaded state, does not reach the line. The
  // state is therefore applied once by hand, and only later changes come through the connection.
  FLine->SetLineEnabled(FCBLineEnabled->isChecked());
  ConnectCheckedChange(FCBLineEnabled, this, [this](bool on) { FLine->SetLineEnabled(on); });
}

TFrameACWidget::TFrameACWidget(QWidget* parent, TFrameAC* ac) : TFrame(parent), FAC(OwnOrGiven(ac, FOwned)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* column = new TValueFrameColumn(this);
  column->Add(&FAC->DataSourceInstance, "DataSourceInstance");
  layout->addWidget(column);
  FPages = new TPageTabWidget(this);
  FPages->setAccessibleName("Phases");
  FPages->setObjectName("PageControlACLines");
  const char* titles[] = {"Phase A", "Phase B", "Phase C"};
  const char* names[] = {"Line1", "Line2", "Line3"};
  for (int i = 0; i < 3; ++i) {
    // Each page works on a line inside the AC object, so that object must outlive the use of the
    // pages. The page has no parent yet; addTab takes it over.
    FLines[i] = new TFrameACLineWidget(nullptr, &FAC->Lines[i]);
    FLines[i]->setObjectName(names[i]);
    FPages->addTab(FLines[i], titles[i]);
  }
  layout->addWidget(FPages);
}

void TFrameACWidget::Init() {
  for (TFrameACLineWidget* line : FLines) line->Init();
}

// ----- tank

TFrameTankWidget::TFrameTankWidget(QWidget* parent, TFrameTank* tank)
    : TFrame(parent), FTank(OwnOrGiven(tank, FOwned)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* column = new TValueFrameColumn(this);
  FFrames.push_back(column->Add(&FTank->DataSourceLevel, "DataSourceLevel"));
  auto* panel = new TValueFrameColumn(this);
  panel->setObjectName("PanelTypeAndCapacity");
  FFrames.push_back(panel->Add(&FTank->DataSourceLevelPercentage, "DataSourceLevelPercentage"));
  FFrames.push_back(panel->Add(&FTank->DataSourceCapacity, "DataSourceCapacity"));
  FFrames.push_back(panel->Add(&FTank->DataSourceType, "DataSourceType"));
  // back() is the type frame, the one pushed just before. Likewise front() below is the level
  // frame, because it was added first; its trimmed caption names the group, so the order of these
  // pushes matters.
  FFrames.back()->setToolTip("Tank type. See PGN 127505 definition.");
  // The tank's other values say whose they are: every tank has a capacity and a type.
  SetAccessibleGroupOfFrames(panel, FFrames.front()->CaptionLabel()->text().trimmed());
  layout->addWidget(column);
  layout->addWidget(panel);
  auto* separator = new QFrame(this);
  separator->setObjectName("PanelTankSeparator");
  separator->setFrameShape(QFrame::HLine);
  layout->addWidget(separator);
}

TFrameSimulatorValueWidget* TFrameTankWidget::FrameOf(const TFrameSimulatorValue& cell) const {
  return Find(FFrames, cell);
}

void TFrameTankWidget::SetName(const std::string& Name) {
  setObjectName(QString::fromStdString(Name));
  FTank->SetName(Name);
}

void TFrameTankWidget::Init() {
  FTank->Init();
  // The percentage frame is hidden explicitly, so showing the parent again does not bring it back.
  // Its cell stays part of the tank and FrameOf still finds it.
  if (auto* f = FrameOf(FTank->DataSourceLevelPercentage)) f->hide();
}

}  // namespace tidewell
