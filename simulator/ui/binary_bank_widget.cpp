/*
 * Builds the panel for a binary bank and keeps it in step with the bank's mode. The value widgets
 * are bound to cells of the bank, which is held by reference and must outlive the widget. When the
 * bank applies a mode, its callback queues ModeApplied on the widget's thread, which shows or
 * hides the command settings and starts or stops the timer that drives the bank's command timeout.
 */
#include "simulator/ui/binary_bank_widget.h"

#include <QFrame>
#include <cstdio>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "simulator/ui/equipment_frame_widgets.h"
#include "simulator/ui/simulator_value_frame_widget.h"

namespace tidewell {

TFrameBinaryBankWidget::TFrameBinaryBankWidget(QWidget* parent, TFrameBinaryBank& Bank) : TFrame(parent), FBank(Bank) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  root->setSpacing(1);
  auto* top = new TValueFrameColumn(this);
  top->setObjectName("PanelBinaryStatusTop");
  top->Add(&FBank.DataSourceInstance, "DataSourceInstance");
  TFrameSimulatorValueWidget* mode = top->Add(&FBank.EditMode, "EditMode");
  mode->setToolTip("Binary bank mode. See more from help by pressing F1.");
  root->addWidget(top);
  auto* channels = new QWidget(this);
  auto* columns = new QHBoxLayout(channels);
  columns->setContentsMargins(0, 0, 0, 0);
  for (int side = 0; side < 2; ++side) {
    auto* column = new QWidget(channels);
    column->setObjectName(side == 0 ? "PanelLeft" : "PanelRight");
    auto* list = new QVBoxLayout(column);
    list->setContentsMargins(0, 0, 1, 0);
    list->setSpacing(0);
    // Side 0 takes channels 0 to 13 and side 1 takes 14 to 27, so the bank needs at least 28.
    // Object names count from one: index 0 becomes "DataSourceStatus01" and index 27
    // "DataSourceStatus28".
    for (int i = side * 14; i < side * 14 + 14; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "DataSourceStatus%.2d", i + 1);
      TFrameSimulatorValueWidget* w = CreateValueFrameWidget(&FBank.Channels[static_cast<size_t>(i)], column);
      w->setObjectName(name);
      QFont f = w->font();
      f.setPointSize(6);
      w->setFont(f);
      w->SetValueMargin(20);
      w->setMinimumSize(170, 18);
      w->setMaximumHeight(20);
      list->addWidget(w);
      FChannels.push_back(w);
    }
    columns->addWidget(column, 1);
  }
  root->addWidget(channels);
  FPanelBottom = new QFrame(this);
  FPanelBottom->setObjectName("PanelBottom");
  auto* bottom = new QVBoxLayout(FPanelBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto* settings = new TValueFrameColumn(FPanelBottom);
  settings
      ->Add(&FBank.EditDestination, "EditDestination")
      ->setToolTip("Binary bank destination for change command. Note that with broadcast (255) destination  only PGN "
                   "127502 can be used.");
  settings->Add(&FBank.EditCommandPGN, "EditCommandPGN")->setToolTip("PGN to be used for sending control command");
  settings->Add(&FBank.EditBankStatusTimeout, "EditBankStatusTimeout")
      ->setToolTip("Controls will be changed to NA after this time. 0=no timeout.");
  settings->Add(&FBank.EditBankStatusRequestPeriod, "EditBankStatusRequestPeriod")
      ->setToolTip("Period to be used to request switch bank status. 0=no request.");
  bottom->addWidget(settings);
  root->addWidget(FPanelBottom);
  root->addStretch();
  // Hidden until ModeApplied reports control mode, the only mode in which these settings are
  // shown.
  FPanelBottom->hide();
  FTimerCommandTimeout.setObjectName("TimerCommandTimeout");
  FTimerCommandTimeout.setInterval(TFrameBinaryBank::CommandTimeoutIntervalMs);
  connect(&FTimerCommandTimeout, &QTimer::timeout, this, [this] { FBank.TimerCommandTimeoutTimer(); });
  // The mode may change on any thread that sets its cell; the panel and the timer change on this one.
  FBank.OnModeApplied = [this](bool control) {
    // The widget is the context object of the queued call, so Qt drops a call still waiting when
    // the widget is destroyed.
    QMetaObject::invokeMethod(this, [this, control] { ModeApplied(control); }, Qt::QueuedConnection);
  };
}

TFrameBinaryBankWidget::~TFrameBinaryBankWidget() {
  // The callback holds a pointer to this widget, so it is removed before the widget goes. The bank
  // has one such slot, and a second widget on the same bank would take it over.
  FBank.OnModeApplied = nullptr;
}

void TFrameBinaryBankWidget::ModeApplied(bool ControlMode) {
  FPanelBottom->setVisible(ControlMode);
  // Starting a running QTimer would begin its interval again, so a repeated report of control mode
  // leaves it alone.
  if (ControlMode && !FTimerCommandTimeout.isActive())
    FTimerCommandTimeout.start();
  else if (!ControlMode)
    FTimerCommandTimeout.stop();
}

}  // namespace tidewell
