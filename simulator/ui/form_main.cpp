#include "simulator/ui/form_main.h"
#include "foundation/ui/page_tabs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "definitions/user_definitions.h"
#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/help_viewer.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/n2k_pgn_options_list.h"
#include "node/option_set.h"
#include "node/ui/form_device_list.h"
#include "node/ui/form_nmea2000_commands.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "node/ui/frame_port_status.h"
#include "platform/ui/posted_message.h"
#include "simulator/n2k_output_table.h"
#include "simulator/program_options.h"
#include "simulator/satellites.h"
#include "simulator/simulator_choice_value_frame.h"
#include "simulator/simulator_slider_value_frame.h"
#include "simulator/ui/binary_bank_widget.h"
#include "simulator/ui/compass_rose.h"
#include "simulator/ui/device_watch.h"
#include "simulator/ui/equipment_frame_widgets.h"
#include "simulator/ui/equipment_settings_panel.h"
#include "simulator/ui/form_at_anchor_simulation.h"
#include "simulator/ui/form_main_pages.h"
#include "simulator/ui/helm_panel.h"
#include "simulator/ui/message_windows.h"
#include "simulator/ui/page_control_misc.h"
#include "simulator/ui/parameter_popup_menu.h"
#include "simulator/ui/simulator_choice_value_frame_widget.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "simulator/ui/tool_windows.h"
#include "simulator/ui/track_panel.h"
#include "version_info.h"

namespace tidewell {

namespace {

// The port settings columns of both status rows as wide as the longer text needs (a device path can be long),
// and never narrower than the 300 pixels they start with; both rows keep their columns lined up.
void FitPortInfo(TFramePortStatus* a, TFramePortStatus* b) {
  int w = 300;
  for (TFramePortStatus* row : {a, b}) w = std::max(w, row->LabelPortInfo->sizeHint().width() + 4);
  for (TFramePortStatus* row : {a, b}) row->SetWidths(0, 0, w, 0, 0);
}

constexpr unsigned WM_COMMANDRESPONSE = 1129;
constexpr unsigned WM_UPDATECHECKRESULT = 1124;
constexpr unsigned WM_UPDATEINSTALLED = 1125;
constexpr unsigned WM_FIRMWAREUPDATEAVAILABLE = 1126;
constexpr unsigned WM_STARTFIRMWAREUPLOAD = 1127;
constexpr unsigned WM_FIRMWAREUPLOADDONE = 1128;

#ifndef TW_UPDATE_FOLDER
#define TW_UPDATE_FOLDER ""
#endif

// The update's reports: the two messages to the window, the progress to the window's progress calls.
class TFormMainUpdateHost : public IProgramUpdateHost {
 public:
  explicit TFormMainUpdateHost(TFormMain& Form) : FForm(Form) {}
  void PostCheckResult(int Result) override { PostMessage(&FForm, WM_UPDATECHECKRESULT, Result); }
  void PostUpdateInstalled(bool Installed) override { PostMessage(&FForm, WM_UPDATEINSTALLED, Installed ? 1 : 0); }
  void StartProgress(const std::string& Msg, const std::string& Title, int64_t Count) override {
    if (FForm.UpdateProgress.Start) FForm.UpdateProgress.Start(Msg, Title, Count, 0);
  }
  bool Progress(int64_t Count) override {
    return FForm.UpdateProgress.Progress ? FForm.UpdateProgress.Progress(Count) : true;
  }
  void SetProgressMsg(const std::string& Msg) override {
    if (FForm.UpdateProgress.SetMsg) FForm.UpdateProgress.SetMsg(Msg);
  }
  void EndProgressError(const std::string& Msg, uint32_t CloseDelayMs) override {
    if (FForm.UpdateProgress.EndError) FForm.UpdateProgress.EndError(Msg, CloseDelayMs);
  }

 private:
  TFormMain& FForm;
};

// The box firmware update's reports: the two messages and the question to the window, the progress to the
// window's progress calls, Run through the Run switch.
class TFormMainFirmwareHost : public IBoxFirmwareUpdateHost {
 public:
  TFormMainFirmwareHost(TFormMain& Form, std::function<void(bool)> SetRunFn)
      : FForm(Form), FSetRun(std::move(SetRunFn)) {}
  bool AskYesNo(const std::string& Text, const std::string& Caption) override {
    return FForm.BoxFirmwareYesNo && FForm.BoxFirmwareYesNo(Text, Caption);
  }
  void PostStartFirmwareUpload() override { PostMessage(&FForm, WM_STARTFIRMWAREUPLOAD); }
  void PostFirmwareUploadDone() override { PostMessage(&FForm, WM_FIRMWAREUPLOADDONE); }
  void StartProgress(const std::string& Msg, const std::string& Title, int64_t Count, uint32_t ShowDelayMs) override {
    if (FForm.UpdateProgress.Start) FForm.UpdateProgress.Start(Msg, Title, Count, ShowDelayMs);
  }
  void Progress(int64_t Count) override {
    if (FForm.UpdateProgress.Progress) FForm.UpdateProgress.Progress(Count);
  }
  void EndProgress(const std::string& Msg, uint32_t CloseDelayMs) override {
    if (FForm.UpdateProgress.End) FForm.UpdateProgress.End(Msg, CloseDelayMs);
  }
  void EndProgressError(const std::string& Msg, uint32_t CloseDelayMs) override {
    if (FForm.UpdateProgress.EndError) FForm.UpdateProgress.EndError(Msg, CloseDelayMs);
  }
  void SetRun(bool On) override { FSetRun(On); }

 private:
  TFormMain& FForm;
  std::function<void(bool)> FSetRun;
};

// A measure that fails says nothing of the memory.
bool MemoryIsLow(const std::function<bool()>& IsMemoryLowFn) {
  try {
    return IsMemoryLowFn && IsMemoryLowFn();
  } catch (...) {
    return false;
  }
}

std::string FullPath(const std::string& file) {
  if (file.empty()) return {};
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
  return ec ? std::string() : p.string();
}

}  // namespace

TFormMain::TFormMain(TOptionSet& Options, std::string OptionsFileName, int RunStartDelay, TMessageBox MessageBox,
                     QWidget* parent)
    : QMainWindow(parent),
      FOptions(Options),
      FOptionsFileName(std::move(OptionsFileName)),
      FRunStartDelay(RunStartDelay),
      FMessageBox(std::move(MessageBox)) {
  setObjectName("FormMain");
  FUpdateHost = std::make_unique<TFormMainUpdateHost>(*this);
  SetUpdateFolder(TW_UPDATE_FOLDER);
  FBusDevices = std::make_unique<TN2kDevices>();
  InstallN2kDevices(FBusDevices.get());
  IsMemoryLowFn = [] { return IsMemoryLow(); };
  const auto boxOf = [this](QMessageBox::Icon icon) {
    return [this, icon](const std::string& caption, const std::string& text) {
      auto* box = new QMessageBox(icon, QString::fromStdString(caption), QString::fromStdString(text),
                                  QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    };
  };
  // A caller's own box (a test's) takes every answer; the program's own shows failures as errors, and the
  // update check's answers as information 50 pixels right of and below the window's top-left corner.
  FInformationBox =
      FMessageBox ? FMessageBox : TMessageBox([this](const std::string& caption, const std::string& text) {
        auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(caption),
                                    QString::fromStdString(text), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->move(frameGeometry().topLeft() + QPoint(50, 50));
        box->open();
      });
  if (!FMessageBox) FMessageBox = boxOf(QMessageBox::Critical);
  Starter = [](const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), list);
  };
  // A settings file the read order could not hold was left out at the start: say so, and run on the default
  // settings as without one.
  if (!SettingsFileNameFits(FOptionsFileName)) {
    FMessageBox("Tidewell", "The settings file \"" + FOptionsFileName +
                                "\" cannot be used: a settings file name cannot hold ';' or '|'. The default "
                                "settings are used.");
    FOptionsFileName.clear();
  }
  // FormCreate: the caption, the wiring, the engine (cells, devices, rows, sender) and the widgets.
  CaptionOptionsFile = FOptionsFileName.empty()
                           ? ""
                           : " (" + std::filesystem::path(SettingsFilePath(FOptionsFileName)).filename().string() + ")";
  CaptionVersion = std::string(", ") + TW_VERSION_STRING;
  setWindowTitle(QString::fromStdString(MakeCaption(TW_PRODUCT_NAME)));
  CreateProtocolHandlers([this](std::function<void()> task) {
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
  });
  TSimulatorMainHooks hooks;
  hooks.Run.MessageBox = [this](const std::string& c, const std::string& t) { FMessageBox(c, t); };
  hooks.Run.ShowPortStatus = [this](bool n0183, bool open, const std::string& e) { ShowPortStatus(n0183, open, e); };
  hooks.Run.ShowUdpStatus = [this](bool n0183, const std::string& text) {
    if (TFramePortStatus* row = n0183 ? FPortStatus0183 : FPortStatusN2k)
      row->SetUdpStatus(QString::fromStdString(text));
  };
  // Run has nothing left open: the switch goes off (which stops Run), then the box says why.
  hooks.Run.StopRun = [this](const std::string& c, const std::string& t) {
    if (FCBRun->isChecked())
      FCBRun->setChecked(false);
    else
      ActionRunExecute();
    FMessageBox(c, t);
  };
  hooks.ShowCommStatus = [this](bool n0183, const std::string& text) {
    (n0183 ? FPortStatus0183 : FPortStatusN2k)->SetCommInfo(QString::fromStdString(text));
  };
  // The options window's port list and its probe answers; the window exists by the time these run.
  hooks.Run.EnumCommPorts = [this] {
    if (FFormOptions) FFormOptions->Ports().EnumCommPorts();
  };
  hooks.Run.IsSimulatorPort = [this](const std::string& port) {
    return FFormOptions && FFormOptions->Ports().IsSimulatorPort(port);
  };
  hooks.Box.SetPortIsNotSimulator = [this](const std::string& port) {
    if (FFormOptions) FFormOptions->Ports().SetPortIsNotSimulator(port);
  };
  hooks.Box.SetPortSimulatorSno = [this](const std::string& port, const std::string& sno) {
    if (FFormOptions) FFormOptions->Ports().SetPortSimulatorSno(port, sno);
  };
  hooks.Box.UpdateCaption = [this] { UpdateCaption(); };
  hooks.Box.TimerTestCom = [this](bool start) {
    if (start)
      FTimerTestCom.start();
    else
      FTimerTestCom.stop();
  };
  // A port thread queued a box reply: only a posted message crosses to this thread.
  hooks.CommandResponseReady = [this] { PostMessage(this, WM_COMMANDRESPONSE); };
  hooks.Box.NewerFirmware = [this] { PostMessage(this, WM_FIRMWAREUPDATEAVAILABLE); };
  FEngine = std::make_unique<TSimulatorMain>(FOptions, hooks, std::filesystem::current_path());
  FEngine->ProgramFolder = QCoreApplication::applicationDirPath().toStdString();
  FFirmwareHost = std::make_unique<TFormMainFirmwareHost>(*this, [this](bool on) {
    // The Run switch shows the state, and Run executes whatever it showed before.
    {
      const QSignalBlocker block(FCBRun);
      FCBRun->setChecked(on);
    }
    ActionRunExecute();
  });
  FBoxFirmwareUpdate = std::make_unique<TBoxFirmwareUpdate>(*FFirmwareHost, FEngine->Box());
  FTimerTestCom.setSingleShot(true);
  FTimerTestCom.setInterval(500);
  connect(&FTimerTestCom, &QTimer::timeout, this, [this] { FEngine->Box().TimerTestComTimer(); });
  FMessageWindows = std::make_unique<TMainMessageWindows>(this, FEngine->RawMessagesStore());
  CreateFormOptions();
  FFormOptions->Ports().SetCommTestCB([this](const std::string& port) { return FEngine->Box().TestComPort(port); });
  BuildWidgets();
  FToolWindows = new TToolWindows(*this);
  CreateDeviceWatch();

  // Named so a profile of the event loop can tell the timers apart.
  FTimerMotion.setObjectName("TimerMotion");
  FTimerSendMessages.setObjectName("TimerSendMessages");
  FTimerDisplayUpdate.setObjectName("TimerDisplayUpdate");
  FTimerRunStartDelay.setObjectName("TimerRunStartDelay");
  FTimerTestCom.setObjectName("TimerTestCom");
  FTimerMotion.setInterval(10);
  FTimerMotion.setTimerType(Qt::PreciseTimer);
  connect(&FTimerMotion, &QTimer::timeout, this, &TFormMain::TimerMotionTimer);
  FTimerSendMessages.setInterval(1);
  FTimerSendMessages.setTimerType(Qt::PreciseTimer);
  connect(&FTimerSendMessages, &QTimer::timeout, this, &TFormMain::TimerSendMessagesTimer);
  FTimerDisplayUpdate.setInterval(250);
  connect(&FTimerDisplayUpdate, &QTimer::timeout, this, &TFormMain::TimerDisplayUpdateTimer);
  FTimerDisplayUpdate.start();
  // The window's controls are built: they load their persisted values now, within the options' limits.
  FEngine->OptionsLoaded();
  ComponentsLoaded(this);
  FPanelEquipmentSettings->Apply();
  // The phases follow their loaded "Line enabled" switches from now on.
  FFrameAC->Init();
  FTimerRunStartDelay.setSingleShot(true);
  connect(&FTimerRunStartDelay, &QTimer::timeout, this, [this] {
    FTimerRunStartDelay.stop();
    // Run is disabled while memory is low: the delayed start is one of its starts and gives way too.
    if (MemoryIsLow(IsMemoryLowFn)) return;
    // The delay starts the simulation; a Run the user has started already is left alone, never switched off.
    if (!FCBRun->isChecked()) FCBRun->setChecked(true);  // executes ActionRun once
  });
  FCreating = false;
}

void TFormMain::SetTrueHeading(double Rad) {
  if (FCreating) return;
  FEngine->SetTrueHeading(Rad);
}

TFormMain::~TFormMain() {
  if (!FClosed) FormClose();
  // The frames show the engine's cells: they go before the engine does (the members go before the children).
  delete FPopupMenuParameters;
  FPopupMenuParameters = nullptr;
  delete takeCentralWidget();
}

void TFormMain::BuildWidgets() {
  auto* central = new QWidget(this);
  central->setObjectName("PanelAllControls");
  auto* root = new QVBoxLayout(central);

  FPanelCommands = new QWidget(central);
  FPanelCommands->setObjectName("PanelCommands");
  auto* run = new QHBoxLayout(FPanelCommands);
  FCBRun = new QCheckBox("Run", FPanelCommands);
  FCBRun->setObjectName("CBRun");
  FCBRun->setToolTip("Check this to start simulation and send/receive messages.");
  FCBDisableSending = new QCheckBox("Disable sending", FPanelCommands);
  FCBDisableSending->setObjectName("CBDisableSending");
  run->addWidget(FCBRun);
  run->addWidget(FCBDisableSending);
  run->addStretch();
  root->addWidget(FPanelCommands);
  FPanelOutOfMemory = new QLabel("Out of memory!  Please try to clear messages or restart program.", central);
  FPanelOutOfMemory->setObjectName("PanelOutOfMemory");
  FPanelOutOfMemory->setStyleSheet("color: red; font-weight: bold;");
  FPanelOutOfMemory->hide();
  root->addWidget(FPanelOutOfMemory);
  connect(FCBRun, &QCheckBox::toggled, this, [this] { ActionRunExecute(); });
  connect(FCBDisableSending, &QCheckBox::toggled, this, [this](bool on) { FEngine->ActionDisableSendingExecute(on); });

  FPortStatus0183 = new TFramePortStatus(central);
  FPortStatus0183->setObjectName("FrameNMEA0183PortStatus");
  FPortStatusN2k = new TFramePortStatus(central);
  FPortStatusN2k->setObjectName("FrameNMEA2000PortStatus");
  for (TFramePortStatus* row : {FPortStatus0183, FPortStatusN2k}) {
    row->Init();
    row->SetWidths(90, 380, 300, 110, 0);
    row->setMinimumHeight(22);
  }
  FPortStatus0183->LabelName->setText("NMEA0183");
  FPortStatusN2k->LabelName->setText("NMEA2000");
  FPortStatus0183->SetPortInfo(QString::fromStdString(FEngine->Run().PortInfo(true)));
  FPortStatusN2k->SetPortInfo(QString::fromStdString(FEngine->Run().PortInfo(false)));
  FitPortInfo(FPortStatus0183, FPortStatusN2k);
  root->addWidget(FPortStatus0183);
  root->addWidget(FPortStatusN2k);

  // The main area at the left: the navigation values in two columns, below them the compass card, the
  // throttles and the altitude bar, the motion settings and the track. The equipment pages fill the right.
  auto* body = new QWidget(central);
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  auto* mainArea = new QWidget(body);
  mainArea->setObjectName("PanelMainArea");
  auto* mainLayout = new QVBoxLayout(mainArea);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  std::vector<const TMainFrameRow*> navRows;
  for (const TMainFrameRow& r : MainFrameRows())
    if (!*r.Page) navRows.push_back(&r);
  // The navigation data panel (its own help topic) holds the two columns.
  auto* columns = new QWidget(mainArea);
  columns->setObjectName("PanelNavData");
  auto* columnsLayout = new QHBoxLayout(columns);
  columnsLayout->setContentsMargins(0, 0, 0, 0);
  const size_t half = (navRows.size() + 1) / 2;
  columnsLayout->addWidget(BuildFrameColumn(columns, {navRows.begin(), navRows.begin() + half}), 0, Qt::AlignTop);
  columnsLayout->addWidget(BuildFrameColumn(columns, {navRows.begin() + half, navRows.end()}), 0, Qt::AlignTop);
  columnsLayout->addStretch();
  mainLayout->addWidget(columns);
  // The compass card turns with the heading.
  auto* panelCompass = new QFrame(mainArea);
  panelCompass->setObjectName("PanelCompass");
  panelCompass->setFixedSize(200, 200);
  FCompass = new TCompassRose(panelCompass);
  FCompass->setObjectName("CompassRose");
  auto* steer = new QWidget(mainArea);
  steer->setObjectName("PanelSteer");
  auto* steerLayout = new QHBoxLayout(steer);
  steerLayout->setContentsMargins(0, 0, 0, 0);
  FPanelThrottle = new TPanelThrottle(steer, FEngine->Helm, FEngine->ParameterMenu.Throttles);
  FPanelThrottle->OnThrottleMenu = [this](TParameterControlKind kind, const QPoint& at, bool fromKeyboard) {
    if (FPopupMenuParameters) FPopupMenuParameters->PopupFor(nullptr, kind, at, fromKeyboard);
  };
  FPanelAltitude = new TPanelAltitude(steer, FEngine->Helm);
  FEngine->Helm.OnChange = [this] {
    FPanelThrottle->Refresh();
    FPanelAltitude->Refresh();
  };
  steerLayout->addWidget(panelCompass, 0, Qt::AlignTop);
  steerLayout->addWidget(FPanelThrottle);
  steerLayout->addWidget(FPanelAltitude);
  mainLayout->addWidget(steer, 0, Qt::AlignLeft);
  mainLayout->addWidget(new TPanelMotionSettings(mainArea, *FEngine), 0, Qt::AlignLeft);
  FPanelTrack = new TPanelTrack(mainArea, *FEngine);
  // The rudder is the track's while it is followed.
  FPanelTrack->OnFollowChanged = [this](bool following) {
    if (auto* rudder = findChild<QWidget*>("DataSourceRudder")) rudder->setVisible(!following);
  };
  mainLayout->addWidget(FPanelTrack, 0, Qt::AlignLeft);
  mainLayout->addStretch();
  // The main area scrolls on a low screen; its width is what its columns need.
  auto* scroll = new QScrollArea(body);
  scroll->setObjectName("ScrollBoxMain");
  // No focus stop of its own: a control that takes the focus inside is scrolled into view.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(mainArea);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A screen reader names the bar after what it scrolls (a window lower than the main area shows it).
  scroll->verticalScrollBar()->setAccessibleName("Navigation values");
  scroll->setMinimumWidth(mainArea->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
  bodyLayout->addWidget(scroll, 0);
  bodyLayout->addWidget(BuildEquipmentPanels(body), 1);
  root->addWidget(body, 1);
  setCentralWidget(central);

  BuildMenu();
}

void TFormMain::FitToContents() {
  QWidget* central = centralWidget();
  if (!central) return;
  QSize want = central->sizeHint();
  // The main area scrolls only when the screen is too low for it.
  if (auto* scroll = findChild<QScrollArea*>("ScrollBoxMain"); scroll && scroll->widget() && scroll->parentWidget())
    want.rheight() += std::max(0, scroll->widget()->sizeHint().height() - scroll->parentWidget()->sizeHint().height());
  want.rheight() += menuBar()->sizeHint().height();
  if (const QScreen* s = screen()) {
    const QRect avail = s->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    // The equipment pages do not scroll: the width stays what they need even on a narrower screen; the height
    // keeps to the screen, the main area scrolling.
    want.setHeight(std::min(want.height(), avail.height() - frame.height()));
    want = want.expandedTo(minimumSizeHint());
    resize(want);
    // Kept on the screen where it can be.
    QRect g(frameGeometry().topLeft(), want + frame);
    if (g.right() > avail.right()) g.moveRight(avail.right());
    if (g.bottom() > avail.bottom()) g.moveBottom(avail.bottom());
    if (g.left() < avail.left()) g.moveLeft(avail.left());
    if (g.top() < avail.top()) g.moveTop(avail.top());
    move(g.topLeft());
  } else {
    resize(want.expandedTo(minimumSizeHint()));
  }
}

QWidget* TFormMain::BuildFrameColumn(QWidget* parent, const std::vector<const TMainFrameRow*>& Rows) {
  // The column places its values right of its longest caption, so that no caption is cut.
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  std::vector<TFrameSimulatorValueWidget*> widgets;
  for (const TMainFrameRow* row : Rows) {
    TFrameSimulatorValue* cell = &FEngine->Frames[MainFrameLinkID(row->Component)];
    TFrameSimulatorValueWidget* w = nullptr;
    switch (row->Widget) {
      case TMainFrameWidget::Slider:
        w = new TFrameSimulatorSliderValueWidget(column, static_cast<TFrameSimulatorSliderValue*>(cell));
        break;
      case TMainFrameWidget::DropDown:
        w = new TFrameSimulatorDropDownValueWidget(column, static_cast<TFrameSimulatorDropDownValue*>(cell));
        break;
      case TMainFrameWidget::CheckBox:
        w = new TFrameSimulatorCheckBoxValueWidget(column, static_cast<TFrameSimulatorCheckBoxValue*>(cell));
        break;
      case TMainFrameWidget::Value:
        w = new TFrameSimulatorValueWidget(column, cell);
        break;
    }
    w->setObjectName(row->Component);
    layout->addWidget(w);
    widgets.push_back(w);
  }
  int margin = 0;
  for (TFrameSimulatorValueWidget* w : widgets)
    margin = std::max(margin, w->fontMetrics().horizontalAdvance(QString::fromStdString(w->Cell().Caption())));
  margin += 10;
  for (size_t i = 0; i < widgets.size(); ++i) {
    const TMainFrameRow& row = *Rows[i];
    widgets[i]->SetValueMargin(margin);
    // The frames place their parts themselves: the layout gets their size.
    // Positions, dates and times ("00:00:00.000") need a wider edit than a number.
    const std::string link = MainFrameLinkID(row.Component);
    if (row.DataType == DT_Latitude || row.DataType == DT_Longitude || row.DataType == DT_Date ||
        row.DataType == DT_Time || link == "LatitudeDelta" || link == "LongitudeDelta")
      widgets[i]->EditValue()->setFixedWidth(90);
    const int parts = row.Widget == TMainFrameWidget::Slider     ? 220
                      : row.Widget == TMainFrameWidget::DropDown ? 190
                                                                 : 130;
    widgets[i]->setMinimumSize(margin + parts, 24);
    widgets[i]->setMaximumHeight(26);
  }
  return column;
}

QWidget* TFormMain::BuildEquipmentPanels(QWidget* parent) {
  FPages = new TMainPages(this, parent);
  FPages->OnHelpTopic = [this](int topic) { HelpTopicID = topic; };
  // The table's frames that sit on a page, in table order, below what the page already holds.
  const auto pageFrames = [this](const char* page) {
    std::vector<const TMainFrameRow*> rows;
    for (const TMainFrameRow& r : MainFrameRows())
      if (std::string_view(r.Page) == page) rows.push_back(&r);
    if (!rows.empty()) FPages->AddToPage(page, BuildFrameColumn(FPages->Page(page), rows));
  };
  // GPS: the receiver settings, then the fix values.
  FPages->AddToPage("TabSheetGPS", BuildGPSPanel(FPages->Page("TabSheetGPS")));
  pageFrames("TabSheetGPS");
  pageFrames("TabSheetEnvironmental");
  pageFrames("TabSheetBoat");
  // The two batteries: the main one and the start battery.
  for (size_t i = 0; i < 2; ++i) {
    auto* battery = new TFrameBatteryWidget(FPages->Page("TabSheetBatteries"), &FEngine->Batteries[i]);
    battery->setObjectName(QString::fromStdString(FEngine->Batteries[i].Name()));
    FPages->AddToPage("TabSheetBatteries", battery);
  }
  // The engines on tabs of their own: the main (port) engine, the starboard engine and the two generators.
  auto* engines = new TPageTabWidget(FPages->Page("TabSheetEngines"));
  engines->setAccessibleName("Engines");
  engines->setObjectName("PageControlEngines");
  const struct {
    const char* Sheet;
    const char* Caption;
    const char* Name;
    TFrameEngine* Engine;
  } engineTabs[] = {{"TabSheetPort", "Port", "Engine1", &FEngine->Engine1},
                    {"TabSheetStbd", "Stbd", "Engine2", &FEngine->Engine2},
                    {"TabSheetGenerator1", "Generator 1", "Generator1", &FEngine->Generator1},
                    {"TabSheetGenerator2", "Generator 2", "Generator2", &FEngine->Generator2}};
  for (const auto& t : engineTabs) {
    auto* sheet = new QWidget;
    sheet->setObjectName(t.Sheet);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    auto* engine = new TFrameEngineWidget(sheet, t.Engine);
    engine->setObjectName(t.Name);
    engine->setMinimumSize(440, 400);
    // The engine's own set-up (transmission, instance) is the engine object's; the frame shows it.
    if (!t.Engine->HasTransmission()) engine->SetHasTransmission(false);
    if (t.Engine->Tag() > 0)
      if (auto* f = engine->FrameOf(t.Engine->DataSourceRoomTemperature)) f->hide();
    sheetLayout->addWidget(engine);
    engines->addTab(sheet, t.Caption);
  }
  FPages->AddToPage("TabSheetEngines", engines);
  // "Tanks and batteries are time based" heads the tanks page; the settings panel puts it there.
  for (TFrameTank& t : FEngine->Tanks) {
    auto* tank = new TFrameTankWidget(FPages->Page("TabTanks"), &t);
    tank->setObjectName(QString::fromStdString(t.Name()));
    // The percentage only carries the level over a restart.
    if (auto* f = tank->FrameOf(t.DataSourceLevelPercentage)) f->hide();
    FPages->AddToPage("TabTanks", tank);
  }
  FBinaryBank1 = new TFrameBinaryBankWidget(FPages->Page("TabSheetMisc"), FEngine->BinaryBank1);
  FBinaryBank1->setObjectName("BinaryBank1");
  FBinaryBank2 = new TFrameBinaryBankWidget(FPages->Page("TabSheetMisc"), FEngine->BinaryBank2);
  FBinaryBank2->setObjectName("BinaryBank2");
  FPages->AddToPage("TabSheetMisc", FBinaryBank1);
  FPages->AddToPage("TabSheetMisc", FBinaryBank2);
  // The two banks' controls share their captions on one page.
  SetAccessibleGroupOfFrames(FBinaryBank1, "Switch bank 1");
  SetAccessibleGroupOfFrames(FBinaryBank2, "Switch bank 2");
  auto* dc = new TFrameDCWidget(FPages->Page("TabDCAndCharge"), &FEngine->DC1);
  dc->setObjectName("DC1");
  FPages->AddToPage("TabDCAndCharge", dc);
  auto* charger = new TFrameChargerWidget(FPages->Page("TabDCAndCharge"), &FEngine->Charger1);
  charger->setObjectName("Charger1");
  FPages->AddToPage("TabDCAndCharge", charger);
  FFrameAC = new TFrameACWidget(FPages->Page("TabSheetAC"), &FEngine->AC1);
  FFrameAC->setObjectName("AC1");
  FPages->AddToPage("TabSheetAC", FFrameAC);
  pageFrames("TabSheetWindlass");
  FPanelEquipmentSettings =
      new TPanelEquipmentSettings(FPages->Page("TabSheetWindlass"), FEngine->Equipment, FPages->Page("TabTanks"));
  FPages->AddToPage("TabSheetWindlass", FPanelEquipmentSettings);
  FEngine->Equipment.IsAtAnchorShown = [this] { return FFormAtAnchor && FFormAtAnchor->isVisible(); };
  FEngine->Equipment.OpenAtAnchorSimulation = [this] { ActionAtAnchorSimulationExecute(); };
  pageFrames("TabSheetThruster");
  return FPages->PageControlMisc;
}

void TFormMain::BuildMenu() {
  // Every action keeps its design name; the windows behind those still disabled come with their own parts of the
  // program.
  const auto action = [this](QMenu* menu, const char* name, const char* caption, const char* shortcut,
                             std::function<void()> run) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (shortcut) a->setShortcut(QKeySequence(shortcut));
    if (run)
      connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    else
      a->setEnabled(false);
    return a;
  };
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("MenuFile");
  action(file, "ActionOpenSettings", "&Open settings ...", nullptr, [this] { ActionOpenSettingsExecute(); });
  action(file, "ActionSaveSettings", "&Save settings as ...", nullptr, [this] { ActionSaveSettingsExecute(); });
  file->addSeparator();
  QAction* run = action(file, "ActionRun", "&Run", "Ctrl+Alt+R", [this] { FCBRun->toggle(); });
  FActionRun = run;
  run->setCheckable(true);
  run->setToolTip("Check this to start simulation and send/receive messages.");
  run->setChecked(FCBRun->isChecked());
  // The box as it stands once the toggle is handled: a Run that fails unticks it before this arrives.
  connect(FCBRun, &QCheckBox::toggled, run, [this, run] { run->setChecked(FCBRun->isChecked()); });
  file->addSeparator();
  action(file, "ActionExit", "E&xit", nullptr, [this] { ActionExitExecute(); });

  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("MenuTools");
  action(tools, "ActionOptions", "&Options ...", nullptr, [this] { ActionOptionsExecute(); });
  action(tools, "ActionNMEA2000Commands", "&NMEA 2000 Commands...", "Ctrl+Alt+N",
         [this] { ActionNMEA2000CommandsExecute(); });
  action(tools, "ActionShowMessageConsole", "Message &Console...", "Ctrl+Alt+C",
         [this] { FMessageWindows->ShowMessageConsole(); });
  action(tools, "ActionShowMessageList", "Message &list...", "Ctrl+Alt+L",
         [this] { FMessageWindows->ShowMessageList(); });
  action(tools, "ActionShowDeviceList", "&Device list...", "Ctrl+Alt+D", [this] { ActionShowDeviceListExecute(); });
  action(tools, "ActionLoadedMessages", "&Recorded message console...", "Ctrl+Alt+O",
         [this] { FMessageWindows->ShowLoadedMessages(); });
  action(tools, "ActionAtAnchorSimulation", "&At anchor simulation", nullptr,
         [this] { ActionAtAnchorSimulationExecute(); });

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("MenuHelp");
  action(help, "ActionHelpQuickStart", "&Quick start", nullptr, [] { ShowHelpContext(27); });
  action(help, "ActionHelpDefault", "&Contents", nullptr, [] { ShowHelpContext(0); });
  action(help, "ActionHelpVersionHistory", "&Version history", nullptr, [] { ShowHelpContext(2); });
  action(help, "ActionAbout", "&About", nullptr, {});
  help->addSeparator();
  action(help, "ActionCheckUpdate", "Check is &update available", nullptr, [this] { ActionCheckUpdateExecute(); });

  // Window-wide shortcuts outside the menus.
  auto* activate = new QAction(this);
  activate->setObjectName("ActionActivateMain");
  activate->setShortcut(QKeySequence("Ctrl+Alt+M"));
  activate->setShortcutContext(Qt::ApplicationShortcut);
  connect(activate, &QAction::triggered, this, [this] { ActionActivateMainExecute(); });
  addAction(activate);
  // "Disable sending", the check box's action (the box on the command panel shows it).
  auto* disableSending = new QAction("Disable sending", this);
  disableSending->setObjectName("ActionDisableSending");
  disableSending->setCheckable(true);
  connect(disableSending, &QAction::triggered, FCBDisableSending, &QCheckBox::setChecked);
  connect(FCBDisableSending, &QCheckBox::toggled, disableSending, &QAction::setChecked);
  addAction(disableSending);

  OpenSettingsFileDialog = [this] {
    return QFileDialog::getOpenFileName(this, "Open settings", {}, "Settings files (*.ini)").toStdString();
  };
  SaveSettingsFileDialog = [this] {
    QFileDialog dialog(this, "Save settings as", {}, "Settings files (*.ini)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("ini");
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first().toStdString()
               : std::string();
  };
  AskYesNo = [this](const std::string& q) {
    return QMessageBox::question(this, "Tidewell", QString::fromStdString(q), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  // 50 pixels right of and below the window's top-left corner.
  BoxFirmwareYesNo = [this](const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.move(frameGeometry().topLeft() + QPoint(50, 50));
    return box.exec() == QMessageBox::Yes;
  };
  UpdateYesNo = [this](const std::string& q) {
    QMessageBox box(QMessageBox::Information, "Tidewell", QString::fromStdString(q), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.move(frameGeometry().topLeft() + QPoint(50, 50));
    return box.exec() == QMessageBox::Yes;
  };
}

void TFormMain::ActionOpenSettingsExecute() {
  const std::string f = OpenSettingsFileDialog ? OpenSettingsFileDialog() : std::string();
  if (!f.empty()) RestartWithOptions(f, false);
}

void TFormMain::ActionSaveSettingsExecute() {
  const std::string f = SaveSettingsFileDialog ? SaveSettingsFileDialog() : std::string();
  if (!f.empty()) SaveSettingsAs(f);
}

void TFormMain::ActionExitExecute() {
  close();
}

void TFormMain::ActionActivateMainExecute() {
  showNormal();
  raise();
  activateWindow();
}

void TFormMain::SaveSettings(const std::string& Order, bool Force, bool LastSave) {
  // The windows' values and the options: one rewrite of the settings file.
  TSettingsSavePass pass;
  for (TFrameEngine* e : FEngine->Engines()) e->RestoreValues();
  SaveAllSettingsTo(this, Order, Force, LastSave);
  if (Order.empty()) {
    FOptions.SaveSettings();
  } else {
    FOptions.SaveSettingsTo(Order);
    // The user's rows and tabs are the options window's own items, kept outside its controls.
    if (FFormOptions) FFormOptions->SaveUserRowsAndTabsTo(Order);
  }
}

void TFormMain::SaveSettingsAs(const std::string& File) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(File, ec).lexically_normal();
  TIniReadOrder* store = GlobalIniReadOrder();
  if (ec || !store) return;
  // The read order would cut such a name apart and write into a file of another name.
  if (!SettingsFileNameFits(full.string())) {
    FMessageBox("Tidewell",
                "Cannot save the settings in " + full.string() + ": a settings file name cannot hold ';' or '|'.");
    return;
  }
  // A file marked read-only would take every value and drop it without a word.
  if (std::filesystem::exists(full, ec) && !IsFileWritable(full.string())) {
    FMessageBox("Tidewell", "Cannot save the settings in " + full.string() + ": the file is read-only.");
    return;
  }
  // The read order "t" is the chosen file alone: every value goes there, nothing is read back from elsewhere.
  store->SetValue("t", full.string() + ";");
  const int errors = store->ErrorCount();
  SaveSettings("t", true, false);
  // A failed save was told by the store; a file that was never written is nothing to start on. The file in use
  // may be named another way (a link, "..", a relative name): the same file once links are followed.
  if (store->ErrorCount() != errors || !std::filesystem::exists(full, ec)) return;
  if (FullPath(full.string()) != FullPath(SettingsFilePath(FOptionsFileName)) && AskYesNo &&
      AskYesNo("Do you wan't to activate saved settings?"))
    RestartWithOptions(full.string(), false);
}

void TFormMain::CreateFormOptions() {
  // The options window lives as long as this window; its row lines show the output table's rows on the PGN
  // tabs the table names, and load the rows' persisted settings.
  FFormOptions = new TFormOptions(FOptions, FEngine->RowList(), FEngine->Devices(), this);
  // The rows come in the table's order: each row's entry names its page.
  const std::vector<TN2kOutputRowEntry> entries = N2kOutputRows();
  const std::vector<TFramePGNOptions*>& rows = FEngine->Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    TFramePGNOptions* row = rows[i];
    QWidget* panel = nullptr;
    std::string formerName;
    if (i < entries.size()) {
      panel = FFormOptions->findChild<QWidget*>(QString::fromStdString(entries[i].Page));
      formerName = entries[i].FormerName;
    }
    if (!panel) panel = FFormOptions->findChild<QWidget*>("ColumnPanelMisc");
    TFramePGNOptionsView* view = FFormOptions->AddRowView(*row, panel);
    // A renamed row keeps what the user stored under its former name.
    if (view && !formerName.empty()) view->AdoptSettingsStoredAs(formerName);
  }
  // The rows take what their lines loaded (source, priority, period) and link to their devices.
  FEngine->RowList().ApplyAllEdits();
  RunOptionsDialog = [](TFormOptions& form) { return form.exec() == QDialog::Accepted; };
  // The period is in force as soon as the window writes it, while the window is open: the send timer, asleep
  // for up to a second by the old one, is woken by the new one.
  if (auto* delay = FFormOptions->findChild<QSpinBox*>("EditNMEA0183RapidDelay"))
    connect(delay, &QSpinBox::valueChanged, this, &TFormMain::RapidPeriodChanged);
}

void TFormMain::ActionOptionsExecute() {
  if (!FFormOptions) return;
  FFormOptions->SetIsParentRunning(FCBRun->isChecked());
  FFormOptions->FormShow();
  OptionsDialogDone(RunOptionsDialog && RunOptionsDialog(*FFormOptions));
}

void TFormMain::ActionAtAnchorSimulationExecute() {
  constexpr double kDeg = 3.14159265358979323846 / 180;
  if (!FFormAtAnchor) {
    FFormAtAnchor = new TFormAtAnchorSimulation(this);
    FFormAtAnchor->setWindowFlag(Qt::Window);
    FFormAtAnchor->OnVesselMoved = [this](double latDeg, double lonDeg, double heading) {
      // Both coordinates in one write: the sender never reads a position half moved.
      FEngine->SetPositionAndHeading(latDeg, lonDeg, heading);
    };
  }
  FEngine->StopThrottles();
  FPanelTrack->CBFollowTrack()->setChecked(false);
  FFormAtAnchor->SetVesselHeading(TrueHeading());
  // The anchor drops where the cells say the vessel is.
  double lat = 0, lon = 0;
  FEngine->CellPosition(lat, lon);
  FFormAtAnchor->SetVesselLatLon(lat * kDeg, lon * kDeg);
  FFormAtAnchor->show();
  FFormAtAnchor->raise();
}

void TFormMain::ActionNMEA2000CommandsExecute() {
  // Made on first use and kept, with the main window as its owner.
  if (!FFormNMEA2000Commands) FFormNMEA2000Commands = new TFormNMEA2000Commands(this);
  FFormNMEA2000Commands->show();
  FFormNMEA2000Commands->raise();
}

void TFormMain::ActionShowDeviceListExecute() {
  if (!FFormDeviceList) {
    // The device page asks from the "Request source" of the options whether or not the list itself sends
    // requests ("Active"): DeviceListRequestSource() is the list's own source, 255 while it is off.
    FFormDeviceList = new TFormDeviceList(
        *FBusDevices, [this] { return static_cast<int>(FOptions.Int("DeviceListRequestSource")); }, this);
    FFormDeviceList->setWindowFlag(Qt::Window);
    // The bus list tells the window of every device it hears from (on the receive threads); without this the
    // window lists nothing however busy the bus is.
    FBusDevices->SetOnItemUpdate([list = FFormDeviceList](const TN2kBusDevicePtr& Device, uint32_t Index) {
      list->UpdateDevice(Device, Index);
    });
  }
  FFormDeviceList->show();
  if (FFormDeviceList->isMinimized())
    FFormDeviceList->setWindowState(FFormDeviceList->windowState() & ~Qt::WindowMinimized);
  FFormDeviceList->raise();
}

void TFormMain::OptionsDialogDone(bool Ok) {
  // The options are in force as the window leaves them, also after Cancel: what Cancel gives back (the ports, their
  // rates, the start byte, the track, UDP, the message store's size, the limits and the units) is then as before,
  // and what it keeps (the sentence switches, recording, ...) is saved, shown by the window and run on alike.
  ApplyOptions();
  RapidPeriodChanged();
  if (Ok) {
    FEngine->Run().ApplyPortSettings();
    FEngine->Box().SendCANSettings();
    // A box on the NMEA 2000 port is looked for while the port is free.
    if (!FCBRun->isChecked()) FEngine->Box().TestComPort(FOptions.NMEA2000Port());
    FPortRemovalWatch->SetPorts(FOptions.NMEA2000Port(), FOptions.NMEA0183Port());
    // The track the options window holds once it accepted.
    TrackChanged(false);
  }
  N2kMsgCommandByte = FOptions.ActisenseStartByte();
}

void TFormMain::TrackChanged(bool Always) {
  if (!FFormOptions || !FPanelTrack) return;
  // The options window reads its saved track on the first ask.
  const ITrackPtr track = FFormOptions->Track();
  if (Always || track != FEngine->TrackFollower().Track()) FPanelTrack->TrackChanged(track);
}

void TFormMain::ApplyOptions() {
  FEngine->ApplyOptions();
  FMessageWindows->SetMaxSavedMessages(static_cast<int32_t>(FOptions.Int("MaxSavedMessages")));
}

QWidget* TFormMain::BuildGPSPanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName("PanelGPS");
  auto* l = new QGridLayout(panel);
  l->setContentsMargins(4, 0, 4, 4);
  l->setVerticalSpacing(2);
  CBUseGPSCalculatedValues = new TCheckBoxIni(panel);
  CBUseGPSCalculatedValues->setObjectName("CBUseGPSCalculatedValues");
  CBUseGPSCalculatedValues->setText("Use calculated GPS values");
  l->addWidget(CBUseGPSCalculatedValues, 0, 0, 1, 2);
  int row = 1;
  const auto edit = [&](const char* name, const char* caption, double min, double max, int desim, double start) {
    auto* label = new QLabel(caption, panel);
    l->addWidget(label, row, 0);
    auto* e = new TEditDoubleIni(panel);
    label->setBuddy(e);
    e->setObjectName(name);
    e->Check()->SetMin(min);
    e->Check()->SetMax(max);
    e->SetDesim(desim);
    e->SetValue(start);
    e->setFixedWidth(60);
    l->addWidget(e, row++, 1);
    return e;
  };
  EditSatelliteUpdatePeriod = edit("EditSatelliteUpdatePeriod", "Update period (s)", 0, 3600, 2, 1);
  EditSatelliteElevationMask = edit("EditSatelliteElevationMask", "Elevation mask (°)", -90, 90, 1, 10);
  EditSatelliteSNRMask = edit("EditSatelliteSNRMask", "SNR mask (dB)", 0, 50, 1, 0);
  LabelElementSets = new QLabel(panel);
  LabelElementSets->setObjectName("LabelElementSets");
  l->addWidget(LabelElementSets, row++, 0, 1, 3);
  l->setColumnStretch(2, 1);
  connect(CBUseGPSCalculatedValues, &QCheckBox::toggled, this, [this](bool) { UseGPSCalculatedValuesClick(); });
  return panel;
}

void TFormMain::UseGPSCalculatedValuesClick() {
  const bool on = CBUseGPSCalculatedValues->isChecked();
  FEngine->UseGPSCalculatedValues = on;
  // The hand-set values are the model's while it gives them.
  for (const char* link : {"NumberOfSatellites", "GPSHDOP", "GPSVDOP", "GPSTDOP", "GPSPDOP"})
    if (auto* w = findChild<QWidget*>(QString("DataSource") + link)) w->setEnabled(!on);
}

void TFormMain::GPSDisplayStep() {
  constexpr double kDeg = 3.14159265358979323846 / 180;
  FEngine->SatelliteUpdatePeriod = EditSatelliteUpdatePeriod->Value();
  FEngine->SatelliteElevationMask = EditSatelliteElevationMask->Value() * kDeg;
  FEngine->SatelliteSNRMask = EditSatelliteSNRMask->Value();
  FEngine->SatelliteDisplayStep();
  const double shown = FEngine->SatelliteElevationMask / kDeg;
  if (std::fabs(shown - EditSatelliteElevationMask->Value()) > 1e-9) EditSatelliteElevationMask->SetValue(shown);
  const QString sets = QString::fromStdString(ElementSetText(Satellites().ElementSetInfo(), UtcNow()));
  if (LabelElementSets->text() != sets) LabelElementSets->setText(sets);
}

void TFormMain::ShowPortStatus(bool Nmea0183, bool Open, const std::string& Error) {
  TFramePortStatus* row = Nmea0183 ? FPortStatus0183 : FPortStatusN2k;
  if (!row) return;
  row->SetPortStatus(Open, QString::fromStdString(Error));
  row->SetPortInfo(QString::fromStdString(FEngine->Run().PortInfo(Nmea0183)));
  FitPortInfo(FPortStatus0183, FPortStatusN2k);
  if (!Open) row->SetCommInfo({});
}

void TFormMain::ActionRunExecute() {
  FTimerRunStartDelay.stop();
  FTimerSendMessages.stop();
  // Run never starts while memory is low, whoever asks (the delayed start, a firmware update): the box and the
  // File menu's item are disabled then, and a start would open the ports only for the memory guard to stop it.
  const bool want = FCBRun->isChecked();
  const bool on = FEngine->ActionRunExecute(want && !MemoryIsLow(IsMemoryLowFn), WatchSendData.Elapsed());
  if (on != want) {
    const QSignalBlocker block(FCBRun);
    FCBRun->setChecked(on);
  }
  // The File menu's item shows what the box shows, also when Run did not start or the box was set quietly.
  if (FActionRun) FActionRun->setChecked(on);
  if (on) {
    Watch.Reset();
    FTimerSendMessages.setInterval(1);
    FTimerSendMessages.start();
    // The joystick is taken again and the ports in use are remembered by their devices.
    FJoystickInput->InitJoystick(JoystickPrefix);
    FPortRemovalWatch->SetPorts(FOptions.NMEA2000Port(), FOptions.NMEA0183Port());
  }
}

void TFormMain::ActionRunUpdate() {
  const bool low = MemoryIsLow(IsMemoryLowFn);
  // Run cannot start from anywhere while memory is low: the box, the File menu and its shortcut.
  FCBRun->setEnabled(!low);
  if (FActionRun) FActionRun->setEnabled(!low);
  // The at-anchor window steers the vessel while it is shown.
  const bool atAnchor = FFormAtAnchor && FFormAtAnchor->isVisible();
  FPanelThrottle->setVisible(!atAnchor);
  FPanelTrack->SetAtAnchor(atAnchor);
  FEngine->RunUpdate(atAnchor);
}

void TFormMain::CheckMemory() {
  const bool low = MemoryIsLow(IsMemoryLowFn);
  if (low) {
    if (FCBRun->isChecked()) {
      FCBRun->setChecked(false);
      FMessageBox("Tidewell", "Running out of memory! Please try to clear messages or restart program.");
    }
    if (!FPanelOutOfMemory->isVisible()) {
      FPanelOutOfMemory->show();
      FPanelCommands->hide();
    }
  } else if (FPanelOutOfMemory->isVisible()) {
    FPanelOutOfMemory->hide();
    FPanelCommands->show();
  }
}

void TFormMain::ArmRunStartDelay() {
  // The update check's answer arms the delay late, possibly after the user has started Run: nothing to start then.
  if (FCBRun->isChecked()) return;
  if (FOptions.Int("RunStartDelay") > 0) {
    FTimerRunStartDelay.setInterval(FOptions.Int("RunStartDelay"));
    FTimerRunStartDelay.start();
  }
  if (FRunStartDelay > 0) {
    FTimerRunStartDelay.setInterval(FRunStartDelay);
    FTimerRunStartDelay.start();
  }
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FShown) return;
  FShown = true;
  FitToContents();
  SetValueUpdateTarget(this, WM_VALUEUPDATE);
  // Every value control gets the parameter menu.
  FPopupMenuParameters = new TPopupMenuParameters(*FEngine, this);
  InstallValueFramePopupMenu(FPopupMenuParameters);
  // A due update check has the first download; the satellites then keep to their saved or built-in element
  // sets. The first start only schedules the check a week ahead.
  const bool updateDue = IsUpdateCheckDue(UtcToLocal(UtcNow()));
  // The cells hold their saved values now: the vessel and the satellites' observer start where they say.
  FEngine->TakePositionFromCells();
  StartSatellites(!updateDue, FEngine->LongitudeDeg(), FEngine->LatitudeDeg());
  UseGPSCalculatedValuesClick();
  FPages->FormShow();
  FEngine->SettingsLoaded();
  ApplyOptions();
  // A thruster loaded with its power off offers no direction or speed until the power is switched on.
  FEngine->Equipment.ThrusterPowerEnableChange();
  // The saved track, followed again when "Follow track" was on at the last close.
  TrackChanged(true);
  UpdateCaption();
  // The user's own PGN definitions join the database; problems go to the definitions log. A log that cannot be
  // written loses its lines, not the definitions: the load goes on, and the user learns once why no log grows.
  std::string logError;
  try {
    LoadUserDefinitions(UserDefinitionsFile(), [&logError](const std::string& text) {
      try {
        AppendDefinitionsLog(text);
      } catch (const std::exception& e) {
        if (logError.empty()) logError = e.what();
      }
    });
  } catch (...) {
  }
  if (!logError.empty())
    FMessageBox("User definitions log",
                "The problems found in " + UserDefinitionsFile() + " could not be logged: " + logError);
  // The rows the user added in the options window come back now that their PGNs and value sources are known.
  if (FFormOptions) FFormOptions->RestoreUserPGNRows();
  // The windows asked for at start.
  if (FOptions.Bool("OpenMessageListAtStart")) FMessageWindows->ShowMessageList();
  if (FOptions.Bool("OpenMessageConsoleAtStart")) FMessageWindows->ShowMessageConsole();
  if (FOptions.Bool("OpenDeviceListAtStart")) ActionShowDeviceListExecute();
  // A due update check comes first; the run-start delay is armed once it is answered (without an update folder
  // the check fails at once, which schedules the next one).
  if (updateDue)
    FProgramUpdate->StartUpdateCheck(false);
  else
    ArmRunStartDelay();
  if (FFormOptions) FFormOptions->Ports().EnumCommPorts();
  // Ports coming and going; without an event source (no udev, no kernel events) removal goes unnoticed.
  FPortRemovalWatch->SetPorts(FOptions.NMEA2000Port(), FOptions.NMEA0183Port());
  std::string hotplugError;
  FPortRemovalWatch->Start(hotplugError);
  // The engines take their loaded values (gear, speed) as their state.
  for (TFrameEngine* e : FEngine->Engines()) e->Init(e->DependOnRPM());
  Watch.Reset();
  FTimerMotion.start();
}

bool TFormMain::event(QEvent* e) {
  // FormActivate: the message information windows of the console and the list hide.
  if (e->type() == QEvent::WindowActivate && FMessageWindows) {
    FMessageWindows->HideMessageInfo();
    if (FShown && !FClosed) TrackChanged(false);
  }
  // 1130: nothing here; the display pass drains the queue.
  if (e->type() == TPostedMessageEvent::EventType()) {
    const unsigned msg = static_cast<TPostedMessageEvent*>(e)->Msg;
    if (msg == WM_VALUEUPDATE) return true;
    if (msg == WM_COMMANDRESPONSE) {
      if (!FClosed) FEngine->Box().WMCommandResponse();
      return true;
    }
    if (msg == WM_UPDATECHECKRESULT) {
      if (!FClosed) WMUpdateCheckResult(static_cast<int>(static_cast<TPostedMessageEvent*>(e)->WParam));
      return true;
    }
    if (msg == WM_UPDATEINSTALLED) {
      if (!FClosed) WMUpdateInstalled(static_cast<TPostedMessageEvent*>(e)->WParam != 0);
      return true;
    }
    if (msg == WM_FIRMWAREUPDATEAVAILABLE || msg == WM_STARTFIRMWAREUPLOAD || msg == WM_FIRMWAREUPLOADDONE) {
      if (FClosed) return true;
      if (msg == WM_FIRMWAREUPDATEAVAILABLE) FBoxFirmwareUpdate->WMFirmwareUpdateAvailable();
      if (msg == WM_STARTFIRMWAREUPLOAD) FBoxFirmwareUpdate->WMStartFirmwareUpload();
      if (msg == WM_FIRMWAREUPLOADDONE) FBoxFirmwareUpdate->WMFirmwareUploadDone();
      return true;
    }
  }
  return QMainWindow::event(e);
}

void TFormMain::TimerMotionTimer() {
  FTimerMotion.stop();
  const double dt = Watch.Elapsed();
  Watch.Reset();
  FEngine->MotionPass(dt);
  FTimerMotion.start();
}

void TFormMain::TimerSendMessagesTimer() {
  FTimerSendMessages.stop();
  FEngine->SendPass(WatchSendData.Elapsed());
  if (!FEngine->Running()) return;
  ArmSendTimer();
}

void TFormMain::ArmSendTimer() {
  // Asleep until the next sentence set or box request is due (at least a millisecond): waking every
  // millisecond for nothing cost more than all the sending.
  FSendTimerRapidDelay = FOptions.Int("NMEA0183RapidDelay");
  const double wait = (FEngine->NextSendPassDue() - WatchSendData.Elapsed()) * 1000;
  FTimerSendMessages.setInterval(std::isfinite(wait) ? static_cast<int>(std::clamp(std::ceil(wait), 1.0, 1000.0)) : 1);
  FTimerSendMessages.start();
}

void TFormMain::RapidPeriodChanged() {
  // Only a timer that sleeps (Run is on) is woken; the schedule keeps its phase, so a lowered period sends once
  // at the next wake and then at the new period, a raised one waits out the rest of its period.
  if (!FTimerSendMessages.isActive() || FOptions.Int("NMEA0183RapidDelay") == FSendTimerRapidDelay) return;
  FTimerSendMessages.stop();
  ArmSendTimer();
}

void TFormMain::TimerDisplayUpdateTimer() {
  FTimerDisplayUpdate.stop();
  ProcessValueUpdates();
  FPanelEquipmentSettings->Refresh();
  FPanelAltitude->Refresh();
  FEngine->Helm.ShowEngineSpeeds();
  if (FEngine->Running()) FPanelTrack->Refresh();
  FBoxFirmwareUpdate->CheckSearchTimeout();
  if (FCompass) FCompass->SetRotation(FEngine->State().TrueHeading * 180 / 3.14159265358979323846);
  GPSDisplayStep();
  FToolWindows->DisplayStep();
  ActionRunUpdate();
  FTimerDisplayUpdate.start();
  CheckMemory();
}

void TFormMain::UpdateCaption() {
  CaptionBoxInfo = FEngine->Box().CaptionBoxInfo();
  setWindowTitle(QString::fromStdString(MakeCaption(TW_PRODUCT_NAME)));
  if (FMessageWindows) FMessageWindows->UpdateCaptions();
  if (FFormDeviceList) FFormDeviceList->UpdateCaption();
  // The CAN settings only mean something to a box whose firmware takes them.
  if (FFormOptions)
    if (auto* can = FFormOptions->findChild<QWidget*>("CLPCANSettings"))
      can->setVisible(!FEngine->Box().FwVersion().IsOlder("1.5"));
}

void TFormMain::SetUpdateFolder(const std::string& Folder, const std::filesystem::path& Downloads,
                                const std::filesystem::path& ProgramFile) {
  FUpdateFolder = Folder;
  FProgramUpdate = std::make_unique<TProgramUpdate>(*FUpdateHost, Folder, TVersion(TCEVersionInfo().FileVersion()),
                                                    ProgramFile, Downloads);
}

void TFormMain::ActionCheckUpdateExecute() {
  // While the start-up check still waits for its answer, that answer is shown.
  FProgramUpdate->StartUpdateCheck(true);
}

void TFormMain::WMUpdateCheckResult(int Result) {
  const TUpdateAnswer answer =
      UpdateCheckAnswer(Result, FProgramUpdate->UpdateVersion(), FProgramUpdate->UserUpdateCheckRequest(),
                        FProgramUpdate->CheckFailure());
  bool yes = false;
  if (answer.Show) {
    if (answer.YesNo) {
      yes = UpdateYesNo ? UpdateYesNo(answer.Text) : false;
    } else {
      FInformationBox("Tidewell", answer.Text);
    }
  }
  if (FProgramUpdate->CheckAnswered(Result, yes, UtcToLocal(UtcNow()))) ArmRunStartDelay();
}

void TFormMain::WMUpdateInstalled(bool Installed) {
  const bool delayHeld = FProgramUpdate->DownloadHoldsRunStartDelay();
  // The new program starts with the settings file in use.
  if (FProgramUpdate->UpdateInstalled(Installed) && RestartWithOptions("", true)) return;
  // The update did not take over: this program goes on, and starts Run as its start-up asked.
  if (delayHeld) ArmRunStartDelay();
}

bool TFormMain::RestartWithOptions(const std::string& FileName, bool Always) {
  // The file in use, not its name: a name holding the settings' variables ("%PROGDIR%\x.ini") is no path.
  const std::string current = FullPath(SettingsFilePath(FOptionsFileName));
  std::string file = FileName.empty() ? current : FileName;
  if (!FileName.empty() && !Always && FullPath(FileName) == current) return false;
  // The new program would leave such a name out and run on the default settings.
  if (!SettingsFileNameFits(file)) {
    FMessageBox("Tidewell", "Cannot open the settings in " + file + ": a settings file name cannot hold ';' or '|'.");
    return false;
  }
  // A new program that does not start (its file moved or replaced) leaves this one open: closing would leave the
  // user with nothing running.
  if (Starter && !Starter({"-options", file})) {
    FMessageBox("Tidewell", file.empty() ? "Tidewell could not be started again: the program did not start. This "
                                           "one stays open."
                                         : "Tidewell could not be started again with the settings file \"" + file +
                                               "\": the program did not start. This one stays open.");
    return false;
  }
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  return true;
}

void TFormMain::FormClose() {
  if (FClosed) return;
  FClosed = true;
  // Everything closing saves (Run stopped, the main window's values, the windows that save their positions as
  // they go) is one pass: each settings file is written once, at the end of this close, and a settings folder that
  // cannot be written asks once, not once per value.
  BeginFinalSettingsSavePass();
  FTimerRunStartDelay.stop();
  FTimerTestCom.stop();
  if (FCBRun && FCBRun->isChecked()) {
    const QSignalBlocker block(FCBRun);
    FCBRun->setChecked(false);
    FEngine->ActionRunExecute(false, WatchSendData.Elapsed());
  }
  SaveSettings("", false, true);
  FTimerSendMessages.stop();
  FTimerMotion.stop();
  FTimerDisplayUpdate.stop();
  if (FPopupMenuParameters) FPopupMenuParameters->TimerRunMessageHandlers().stop();
  InstallValueFramePopupMenu(nullptr);
  FEngine->Helm.OnChange = nullptr;
  SetValueUpdateTarget(static_cast<QObject*>(nullptr));
  ProcessValueUpdates();
  // The options window shows the rows and devices: it goes (writing its devices and UDP settings) before them.
  delete FFormOptions;
  FFormOptions = nullptr;
  // The at-anchor window saves its settings as it closes.
  if (FFormAtAnchor) FFormAtAnchor->close();
  delete FFormAtAnchor;
  FFormAtAnchor = nullptr;
  // The firmware tool (it waits for a loader still running), the sender, then the port and handler threads,
  // before the windows go; then the satellite updater.
  FBoxFirmwareUpdate.reset();
  FEngine->Shutdown();
  FPortRemovalWatch->Stop();
  // The alert selection and the about box go.
  FToolWindows->Close();
  StopSatellites();
  // Nothing records any more: the message windows go.
  FMessageWindows->Close();
  // Nothing feeds the bus list any more: its window goes, then the list.
  FBusDevices->SetOnItemUpdate({});
  delete FFormDeviceList;
  FFormDeviceList = nullptr;
  InstallN2kDevices(nullptr);
  CommitFinalSettingsSavePass();
}

void TFormMain::CreateDeviceWatch() {
  // The port throttle as the joystick moves it: the throttle slider's range in RPM, -max ... +max engine speed
  // (the stick forward is ahead); the helm takes it as the throttle's own move (lock, engine, model step).
  TJoystickThrottleTarget throttle;
  throttle.SliderMin = [this] { return -FEngine->Helm.MaxEngineSpeed() * 60; };
  throttle.SliderMax = [this] { return FEngine->Helm.MaxEngineSpeed() * 60; };
  // A throttle that listens to the bus is not the stick's.
  throttle.SetValue = [this](int32_t rpm) {
    if (!FEngine->Helm.ThrottleListens(true)) FEngine->Helm.SetPortThrottle(rpm / 60.0);
  };
  // The rudder is a slider cell of the main table.
  auto& rudder = static_cast<TFrameSimulatorSliderValue&>(FEngine->Frames["Rudder"]);
  FJoystickInput = new TJoystickInput(rudder, std::move(throttle), this);
  FPortRemovalWatch = new TPortRemovalWatch(
      [this] { return FCBRun->isChecked(); },
      [this](const TPortRemovalAction& a) { ApplyPortRemoval(a.PortsChanged, a.StopRun, a.Message); }, this);
}

void TFormMain::ApplyPortRemoval(bool PortsChanged, bool StopRun, const std::string& Message) {
  if (FClosed) return;
  if (PortsChanged && FFormOptions) FFormOptions->Ports().SetPortsChanged(true);
  if (StopRun && FCBRun->isChecked()) {
    FCBRun->setChecked(false);  // stops Run
    FMessageBox(TW_PRODUCT_NAME, Message);
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

}  // namespace tidewell
