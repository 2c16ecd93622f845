/*
 * Shows the helm's throttles, altitude, elevator and motion settings as controls and passes the
 * user's changes to the model. Each of the two helm panels works both ways: a control's signal
 * calls the helm, and Refresh copies the helm's state back with FRefreshing set, so that values
 * being shown are not sent back as commands. The throttle sliders can be made read-only, in which
 * case they still take the focus and are read by a screen reader but refuse keys, wheel and mouse.
 * The motion panel only writes to the engine and has no Refresh.
 */
#include "simulator/ui/helm_panel.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/ui/accessible_caption.h"
#include "foundation/ui/accessible_windows.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "simulator/form_main_engine.h"
#include "simulator/helm_controls.h"
#include "simulator/ui/read_only_controls.h"

namespace tidewell {

namespace {

// A value as a slider or scroll bar holds it: rounded, and at the control's own limit beyond it (a maximum from
// the options may be larger than any the control can show).
int ToControlInt(double Value) {
  // Tested first: clamp would let a NaN through, and converting it to int is undefined.
  if (std::isnan(Value)) return 0;
  // The lower limit is -max and not the smallest int, so a result can always be negated, as the
  // throttle range -max to max requires.
  constexpr double kMost = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::round(Value), -kMost, kMost));
}

// The throttles show RPM; the helm keeps revolutions per second.
int ToRPM(double RevPerSecond) {
  // 40 revolutions per second give 2400 RPM.
  return ToControlInt(RevPerSecond * 60);
}

// What a screen reader reads of a throttle: a slider with its value and range, read-only while it listens (a value
// set over the bus is then refused, as the user's keys are).
class TThrottleAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TThrottleAccessible(TThrottleSlider* s) : QAccessibleWidget(s, QAccessible::Slider) {}
  TThrottleSlider* Throttle() const { return static_cast<TThrottleSlider*>(widget()); }

  // The cast to the second base class is needed before the pointer becomes void*, because that
  // base lies at another address within the object.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::number(Throttle()->value());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = Throttle()->ReadOnly();
    return s;
  }

  QVariant currentValue() const override { return Throttle()->value(); }
  void setCurrentValue(const QVariant& value) override {
    // setValue emits valueChanged, so a value set by a screen reader takes the same way to the
    // helm as one set by the mouse.
    if (!Throttle()->ReadOnly()) Throttle()->setValue(value.toInt());
  }
  QVariant maximumValue() const override { return Throttle()->maximum(); }
  QVariant minimumValue() const override { return Throttle()->minimum(); }
  QVariant minimumStepSize() const override { return Throttle()->singleStep(); }
};

QAccessibleInterface* ThrottleAccessibleFactory(const QString& key, QObject* object) {
  // Null for other class names leaves those widgets to the other accessibility factories.
  if (key != QLatin1String(TThrottleSlider::staticMetaObject.className())) return nullptr;
  auto* throttle = qobject_cast<TThrottleSlider*>(object);
  return throttle ? new TThrottleAccessible(throttle) : nullptr;
}

}  // namespace

TThrottleSlider::TThrottleSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
  // The static initializer runs once, with the first slider, so the factory is not installed again
  // for each further one.
  static const bool installed = [] {
    QAccessible::installFactory(ThrottleAccessibleFactory);
    return true;
  }();
  (void)installed;
}

void TThrottleSlider::SetReadOnly(bool Value) {
  // Refresh calls this every time. Returning early keeps the greyed palette from being greyed
  // again and spares a screen reader repeated notices.
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  // Ends a drag in progress, since the release event that would end it is swallowed from now on.
  setSliderDown(false);
  // Shown in a disabled slider's colours, the highlight too (the groove and ticks of a slider that moves are in
  // it); the focus is drawn apart, as a frame (paintEvent).
  const QPalette colours = FReadOnly ? GreyedPalette(palette()) : QPalette();
  // Not read-only: no colours of its own, the window's again.
  setPalette(colours);
  // The event names the flags that changed, not their new values: readOnly is true here in both
  // directions, and the reader asks state() for the value. FReadOnly is therefore set before the
  // event is sent.
  QAccessible::State changed;
  changed.readOnly = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void TThrottleSlider::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  if (!FReadOnly || !hasFocus()) return;
  // The greyed colours hide the handle's own focus mark: a focus frame in the window's highlight shows it.
  QStylePainter painter(this);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  // The parent's palette, because the slider's own is greyed while it is read-only.
  focus.palette = parentWidget() ? parentWidget()->palette() : QPalette();
  // Many styles draw the focus frame only when the focus is marked as coming from the keyboard, so
  // both flags are set.
  focus.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  focus.backgroundColor = focus.palette.color(QPalette::Window);
  // One pixel inside the edge, so the frame is not cut off.
  focus.rect = rect().adjusted(1, 1, -1, -1);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void TThrottleSlider::keyPressEvent(QKeyEvent* event) {
  if (FReadOnly) {
    switch (event->key()) {
      // The keys that move a slider: taken here, so that they move nothing else either.
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        event->accept();
        return;
      // Other keys, such as Tab, still go to the base class.
      default:
        break;
    }
  }
  QSlider::keyPressEvent(event);
}

void TThrottleSlider::wheelEvent(QWheelEvent* event) {
  // Left to the window around it, as a control that takes no wheel does.
  if (FReadOnly)
    event->ignore();
  else
    QSlider::wheelEvent(event);
}

void TThrottleSlider::mousePressEvent(QMouseEvent* event) {
  // Accepted, not ignored: an ignored press would go on to the parent widget.
  if (FReadOnly)
    event->accept();
  else
    QSlider::mousePressEvent(event);
}

void TThrottleSlider::mouseMoveEvent(QMouseEvent* event) {
  if (FReadOnly)
    event->accept();
  else
    QSlider::mouseMoveEvent(event);
}

void TThrottleSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (FReadOnly)
    event->accept();
  else
    QSlider::mouseReleaseEvent(event);
}

// Helm and Switches are kept by reference and must outlive the panel; the destructor still writes
// to Switches.
TPanelThrottle::TPanelThrottle(QWidget* parent, THelmControls& Helm, TThrottleControls& Switches)
    : QWidget(parent), FHelm(Helm), FSwitches(Switches) {
  setObjectName("PanelThrottle");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  FLabelRPM = new QLabel(this);
  FLabelRPM->setObjectName("LabelRPM");
  grid->addWidget(FLabelRPM, 0, 0, 1, 2);
  const auto slider = [&](const char* name, int column) {
    auto* s = new TThrottleSlider(this);
    s->setObjectName(name);
    s->setMinimumHeight(160);
    s->setTickPosition(QSlider::TicksBothSides);
    // The filter catches menu requests before the slider handles them.
    s->installEventFilter(this);
    grid->addWidget(s, 1, column, Qt::AlignHCenter);
    return s;
  };
  FPort = slider("ControlPortThrottle", 0);
  FStbd = slider("ControlStbdThrottle", 1);
  const auto box = [&](const char* name, const char* text, int row, int column, int columns = 1) {
    auto* b = new TCheckBoxIni(this);
    b->setObjectName(name);
    b->setText(text);
    grid->addWidget(b, row, column, 1, columns);
    return b;
  };
  FAutoGearPort = box("CBAutoGearPort", "Auto", 2, 0);
  FAutoGearStbd = box("CBAutoGearStbd", "Auto", 2, 1);
  FAutoGearPort->setToolTip("Automatic gear of the port engine");
  FAutoGearStbd->setToolTip("Automatic gear of the starboard engine");
  FLock = box("CBLockThrottle", "Lock throttles", 3, 0, 2);
  FCenterThrottle = new QPushButton("Center throttle", this);
  FCenterThrottle->setObjectName("ButtonCenterThrottle");
  grid->addWidget(FCenterThrottle, 4, 0, 1, 2);
  FCenterRudder = new QPushButton("Center rudder", this);
  FCenterRudder->setObjectName("ButtonCenterRudder");
  grid->addWidget(FCenterRudder, 5, 0, 1, 2);

  // Divided by 60.0 to keep the fraction: 90 RPM is 1.5 revolutions per second, where an integer
  // division would give 1.
  connect(FPort, &QSlider::valueChanged, this, [this](int rpm) {
    if (!FRefreshing) FHelm.SetPortThrottle(rpm / 60.0);
  });
  connect(FStbd, &QSlider::valueChanged, this, [this](int rpm) {
    if (!FRefreshing) FHelm.SetStbdThrottle(rpm / 60.0);
  });
  connect(FLock, &QCheckBox::toggled, this, [this](bool on) {
    if (!FRefreshing) FHelm.SetLockThrottleChecked(on);
  });
  // Loading the boxes' saved state gives the engines their automatic gear.
  connect(FAutoGearPort, &QCheckBox::toggled, this, [this](bool on) {
    if (!FRefreshing) FHelm.SetAutoGearPort(on);
  });
  connect(FAutoGearStbd, &QCheckBox::toggled, this, [this](bool on) {
    if (!FRefreshing) FHelm.SetAutoGearStbd(on);
  });
  // The two buttons need no FRefreshing guard, as Refresh does not click them.
  connect(FCenterThrottle, &QPushButton::clicked, this, [this] { FHelm.CenterThrottle(); });
  connect(FCenterRudder, &QPushButton::clicked, this, [this] { FHelm.CenterRudder(); });
  // OnChange holds one handler, so this panel replaces whatever was set before. From here a change
  // of the switches redraws the whole panel.
  FSwitches.OnChange = [this] { Refresh(); };
  Refresh();
}

TPanelThrottle::~TPanelThrottle() {
  // The handler captures this panel and would otherwise be called after the panel is gone.
  FSwitches.OnChange = nullptr;
}

void TPanelThrottle::Refresh() {
  // Stays set to the end, since each guarded handler tests it before it writes to the helm.
  FRefreshing = true;
  const int max = ToRPM(FHelm.MaxEngineSpeed());
  FLabelRPM->setText(QString("Max. %1 RPM").arg(max));
  // The label above the throttles tells a screen reader their range too.
  NameAfterCaption(FPort, "Port throttle", FLabelRPM->text());
  NameAfterCaption(FStbd, "Stbd throttle", FLabelRPM->text());
  for (auto [s, value, readOnly] : {std::tuple{FPort, FHelm.PortThrottle(), FSwitches.PortThrottleReadOnly},
                                    std::tuple{FStbd, FHelm.StbdThrottle(), FSwitches.StbdThrottleReadOnly}}) {
    // setRange can clamp the old value and so emit a change of its own; the blocker silences that
    // as well as setValue.
    const QSignalBlocker block(s);
    // The range comes before the value. Otherwise a new value beyond the old limits would be cut:
    // 2400 under an old maximum of 1800 would show as 1800.
    s->setRange(-max, max);
    // With a maximum of 2400 the ticks are 240 apart and a page step is 120. A maximum below 10,
    // zero included, would give 0, so 1 is the least.
    s->setTickInterval(std::max(1, max / 10));
    s->setPageStep(std::max(1, max / 20));
    s->setValue(ToRPM(value));
    // The value is set first; read-only stops input events and the accessibility setter, not
    // setValue called from here.
    s->SetReadOnly(readOnly);
  }
  // With a single engine the starboard controls and the lock are hidden, but they are still
  // refreshed below and above.
  const bool dual = FHelm.DualEngine();
  FStbd->setVisible(dual);
  FAutoGearStbd->setVisible(dual);
  FLock->setVisible(dual);
  {
    const QSignalBlocker block(FLock);
    FLock->setChecked(FSwitches.LockThrottleChecked);
  }
  FLock->setEnabled(FSwitches.LockThrottleEnabled);
  FAutoGearPort->setEnabled(FSwitches.AutoGearPortEnabled);
  FAutoGearStbd->setEnabled(FSwitches.AutoGearStbdEnabled);
  // The listening rules switch an engine's automatic gear off.
  if (!FSwitches.AutoGearPortEnabled) {
    // Blocked, so clearing the tick calls no helm method. Refresh never sets the tick again: once
    // the box is enabled, it stays off until it is ticked or loaded.
    const QSignalBlocker block(FAutoGearPort);
    FAutoGearPort->setChecked(false);
  }
  if (!FSwitches.AutoGearStbdEnabled) {
    const QSignalBlocker block(FAutoGearStbd);
    FAutoGearStbd->setChecked(false);
  }
  FRefreshing = false;
}

bool TPanelThrottle::eventFilter(QObject* watched, QEvent* event) {
  // Only the two sliders are handled here, so the choice of kind below has just two cases.
  if (watched != FPort && watched != FStbd) return QWidget::eventFilter(watched, event);
  const TParameterControlKind kind =
      watched == FPort ? TParameterControlKind::PortThrottle : TParameterControlKind::StbdThrottle;
  if (event->type() == QEvent::ContextMenu) {
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    if (OnThrottleMenu) OnThrottleMenu(kind, asked->globalPos(), asked->reason() == QContextMenuEvent::Keyboard);
    // The request ends here even when no OnThrottleMenu is set, so the slider never sees it.
    return true;
  }
  // The platform may make no menu event of these keys; where it does (the menu key on X11), that came first and
  // the open menu has the key.
  if (event->type() == QEvent::KeyPress && AsksForMenu(static_cast<QKeyEvent*>(event)) && OnThrottleMenu) {
    auto* throttle = static_cast<QWidget*>(watched);
    // A key has no pointer position, so the menu is asked for at the middle of the throttle, with
    // true for the keyboard.
    OnThrottleMenu(kind, throttle->mapToGlobal(throttle->rect().center()), true);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

TPanelAltitude::TPanelAltitude(QWidget* parent, THelmControls& Helm) : QWidget(parent), FHelm(Helm) {
  setObjectName("PanelAltitude");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  auto* labelAltitude = new QLabel("Alt.", this);
  auto* labelElevator = new QLabel("Elev.", this);
  grid->addWidget(labelAltitude, 0, 0);
  grid->addWidget(labelElevator, 0, 1);
  FAltitude = new QScrollBar(Qt::Vertical, this);
  FAltitude->setObjectName("SBAltitude");
  FAltitude->setMinimumHeight(160);
  grid->addWidget(FAltitude, 1, 0, Qt::AlignHCenter);
  FElevator = new QScrollBar(Qt::Vertical, this);
  FElevator->setObjectName("SBElevator");
  FElevator->setMinimumHeight(160);
  grid->addWidget(FElevator, 1, 1, Qt::AlignHCenter);
  FEditElevator = new QLineEdit(this);
  FEditElevator->setObjectName("EditElevator");
  FEditElevator->setReadOnly(true);
  FEditElevator->setFixedWidth(44);
  FAltitude->setToolTip("Altitude");
  FElevator->setToolTip("Elevator");
  labelAltitude->setBuddy(FAltitude);
  labelElevator->setBuddy(FElevator);
  // The angle below the bars is the elevator's.
  NameAfterCaption(FEditElevator, labelElevator->text());
  grid->addWidget(FEditElevator, 2, 0, 1, 2);
  connect(FAltitude, &QScrollBar::valueChanged, this, [this](int position) {
    // Without the guard, Refresh would report its own setValue as a new altitude position.
    if (!FRefreshing) FHelm.AltitudePositionChanged(position);
  });
  connect(FElevator, &QScrollBar::valueChanged, this, [this](int position) {
    if (!FRefreshing) FHelm.SetElevatorPosition(position);
  });
  // Replaces the scroll bars' default ranges with the helm's before the panel is used.
  Refresh();
}

void TPanelAltitude::Refresh() {
  FRefreshing = true;
  // Set before the position, which the bar would otherwise clamp to its old range. Limits beyond
  // what an int holds are cut to it.
  FAltitude->setRange(ToControlInt(FHelm.AltitudeMin()), ToControlInt(FHelm.AltitudeMax()));
  // A twentieth of the range: 0 to 1000 gives a page step of 50. An empty or very small range
  // gives 1.
  FAltitude->setPageStep(std::max(1, ToControlInt((FHelm.AltitudeMax() - FHelm.AltitudeMin()) / 20)));
  FAltitude->setValue(FHelm.AltitudePosition());
  // The range is the same on both sides of zero, so the middle of the bar is elevator position 0.
  FElevator->setRange(-FHelm.ElevatorRange(), FHelm.ElevatorRange());
  FElevator->setValue(FHelm.ElevatorPosition());
  // The angle is read from the helm and not worked out from the bar's position, which may be in
  // other units.
  FEditElevator->setText(QString::number(FHelm.Elevator()) + QChar(0x00B0));
  FRefreshing = false;
}

// Engine is kept by reference and used by both handlers, so it must outlive the panel.
TPanelMotionSettings::TPanelMotionSettings(QWidget* parent, TSimulatorMain& Engine) : QWidget(parent), FEngine(Engine) {
  setObjectName("PanelMotionSettings");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  auto* labelYaw = new QLabel("Yaw setting", this);
  grid->addWidget(labelYaw, 0, 0);
  FYawSetting = new TComboBoxIni(this);
  labelYaw->setBuddy(FYawSetting);
  FYawSetting->setObjectName("EditYAWSetting");
  // In the order of their values.
  FYawSetting->addItems(
      {"Automatic with current and wind", "Manual with current and wind", "Manual, no current or wind"});
  grid->addWidget(FYawSetting, 0, 1);
  auto* labelSpeedMultiplier = new QLabel("Speed multiplier", this);
  grid->addWidget(labelSpeedMultiplier, 1, 0);
  FSpeedMultiplier = new TEditDoubleIni(this);
  labelSpeedMultiplier->setBuddy(FSpeedMultiplier);
  FSpeedMultiplier->setObjectName("EditSpeedMultiplier");
  FSpeedMultiplier->Check()->SetMin(1);
  FSpeedMultiplier->Check()->SetMax(100);
  FSpeedMultiplier->SetDesim(1);
  // Set before OnChange is hooked, so this starting value is not written to the engine.
  FSpeedMultiplier->SetValue(1);
  FSpeedMultiplier->setFixedWidth(60);
  grid->addWidget(FSpeedMultiplier, 1, 1, Qt::AlignLeft);
  grid->setColumnStretch(2, 1);
  // Loading the saved values sets the model too.
  connect(FYawSetting, &QComboBox::currentIndexChanged, this, [this](int i) { FEngine.SetYawSetting(i); });
  FSpeedMultiplier->OnChange = [this](TEditDouble& e) {
    const double v = e.Value();
    // The range is tested here too, because the handler takes whatever value the edit reports. 1
    // and 100 pass; 0.5, 250 or a NaN leave the last multiplier in force.
    if (std::isfinite(v) && v >= 1 && v <= 100) FEngine.SpeedMultiplier = v;
  };
  // The list chose its first row when it was filled, before the signal was connected, so the
  // engine is told of the starting choice here.
  FEngine.SetYawSetting(FYawSetting->currentIndex());
}

}  // namespace tidewell
