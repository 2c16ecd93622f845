#include "node/ui/form_options.h"
#include "foundation/ui/page_tabs.h"

#include "definitions/n2k_message_out.h"
#include "definitions/pgn_field.h"
#include "foundation/data_types.h"
#include "foundation/json_values.h"

#include <nlohmann/json.hpp>
#include "foundation/settings.h"
#include "foundation/ui/accessible_caption.h"
#include "foundation/ui/accessible_windows.h"
#include "foundation/ui/check_legal.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/help_viewer.h"
#include "foundation/ui/ini_save.h"
#include "foundation/ui/layout_panels.h"
#include "foundation/ui/save_pos.h"
#include "foundation/ui/string_grid.h"
#include "messages/data_source_registry.h"
#include "messages/data_sources.h"
#include "messages/safe_names.h"
#include "node/n2k_pgn_options_list.h"
#include "node/option_set.h"
#include "node/ui/form_nmea2000_device.h"
#include "node/ui/form_track_selection.h"
#include "node/ui/frame_pgn_options_view.h"
#include "node/ui/ui_services.h"
#include "platform/ui/posted_message.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidgetItem>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace tidewell {

namespace {

constexpr int ControlsLeft = 180;

// The display unit of every quantity kind now (none before the process's tables are built).
std::vector<std::pair<TDataTypeDefinition*, std::string>> UnitsInUse() {
  std::vector<std::pair<TDataTypeDefinition*, std::string>> units;
  if (!detail::ProcessDataTypeTables) return units;
  for (TDataTypeDefinition* d : DataTypeTables().Definitions()) units.emplace_back(d, d->GetSelectedUnit());
  return units;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The drop-down's texts of an option, as the option set keeps them.
QStringList ChoicesOf(const char* Item) {
  QStringList list;
  for (const std::string& c : OptionChoices(*FindOptionDef(Item))) list << Q(c);
  return list;
}

// A whole-number option's edit, within the option's range.
QSpinBox* OptionSpinBox(TOptionSet& Options, const char* Item) {
  const TOptionDef* d = FindOptionDef(Item);
  auto* sb = new QSpinBox;
  sb->setObjectName(QString("Edit") + Item);
  sb->setRange(static_cast<int>(d->Min), static_cast<int>(d->Max));
  sb->setValue(Options.Int(Item));
  sb->setMinimumWidth(100);
  QObject::connect(sb, &QSpinBox::valueChanged, sb, [&Options, Item](int v) { Options.SetInt(Item, v); });
  return sb;
}

// A labelled row: caption at the left, the control from x = 180 (LineUpRows places them).
QWidget* Row(QWidget* page, const char* caption, QWidget* control) {
  auto* row = new QWidget(page);
  row->setProperty("OptionRow", true);
  auto* label = new QLabel(caption, row);
  if (!control->objectName().isEmpty()) label->setObjectName("Label" + control->objectName());
  control->setParent(row);
  // A screen reader names the control after the caption; a plain holder's inputs (a port's drop-down and the
  // edit over it) alike.
  const bool holder = control->metaObject() == &QWidget::staticMetaObject;
  const QList<QWidget*> inputs =
      holder ? control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>{control};
  if (*caption && !inputs.isEmpty()) {
    for (QWidget* input : inputs) {
      NameAfterCaption(input, caption);
      // A drop-down is named by its choice on this platform and labelled by a caption beside it; a holder's
      // caption is not beside its inputs, so the drop-down tells it as its description, and a caption of its
      // own inside the holder, never shown, labels it for a screen reader.
      if (holder && qobject_cast<QComboBox*>(input)) {
        input->setAccessibleDescription(caption);
        auto* labelling = new QLabel(caption, control);
        labelling->setObjectName("Caption" + input->objectName());
        labelling->hide();
        labelling->setBuddy(input);
      }
    }
    label->setBuddy(inputs.front());
  }
  page->layout()->addWidget(row);
  return row;
}

// Lines up the labelled rows under `page`: the controls at x = 180, or further right where a caption of our
// fonts needs more room, so that every caption shows whole; each control at the size it asks for and each row
// as tall and as wide as its control needs.
void LineUpRows(QWidget* page) {
  std::vector<QWidget*> rows;
  for (QWidget* w : page->findChildren<QWidget*>())
    if (w->property("OptionRow").toBool()) rows.push_back(w);
  int left = ControlsLeft;
  for (QWidget* row : rows) {
    auto* label = static_cast<QLabel*>(row->children().at(0));
    if (!label->text().isEmpty()) left = std::max(left, 4 + label->sizeHint().width() + 8);
  }
  for (QWidget* row : rows) {
    auto* label = static_cast<QLabel*>(row->children().at(0));
    auto* control = static_cast<QWidget*>(row->children().at(1));
    const QSize size = control->minimumSize() == control->maximumSize()
                           ? control->minimumSize()
                           : control->sizeHint().expandedTo(control->minimumSize());
    const int height = std::max(26, size.height() + 4);
    control->setGeometry(left, (height - size.height()) / 2, size.width(), size.height());
    const int labelHeight = label->sizeHint().height();
    label->setGeometry(4, (height - labelHeight) / 2, left - 8, labelHeight);
    row->setMinimumSize(left + size.width() + 4, height);
  }
}

// Set on every cell of a disabled device's row.
constexpr int DeviceDisabledRole = Qt::UserRole + 1;
// The grid's columns "Man. ID" and "Uniq. ID".
constexpr int ManufacturerIDCol = 3, UniqueNumberCol = 4;

// A cell of the devices grid. A disabled device's cells are grey (silver while selected) with their text at
// 2 pixels from the left and top. "Man. ID" and "Uniq. ID" of a row not selected are right-aligned, 4 pixels
// from the right and 2 from the top. The "Enabled" and "Info" columns (CheckMark) show a checked box, centred,
// for a cell holding the mark, drawn by the style as every check box of the window, and nothing for an empty
// cell. Other cells of enabled devices are drawn as the grid draws them.
class TDeviceCellDelegate : public QStyledItemDelegate {
 public:
  TDeviceCellDelegate(bool CheckMark, QObject* parent) : QStyledItemDelegate(parent), FCheckMark(CheckMark) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool disabled = index.data(DeviceDisabledRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const bool rightAligned =
        !FCheckMark && !selected && (index.column() == ManufacturerIDCol || index.column() == UniqueNumberCol);
    // The empty row the grid keeps when there is no device has no marks to show.
    const auto* grid = qobject_cast<const TStringGrid*>(option.widget);
    const bool noDevice = grid && !grid->Object(index.row());
    if ((!disabled && !FCheckMark && !rightAligned) || noDevice) {
      // As the grid draws its other cells: the numbers of the selected row too.
      QStyleOptionViewItem cell = option;
      initStyleOption(&cell, index);
      if (!FCheckMark) cell.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
      const QWidget* widget = option.widget;
      (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
      return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (disabled) {
      painter->fillRect(option.rect, selected ? QColor(192, 192, 192) : QColor(128, 128, 128));
    } else {
      // The cell's background as the grid draws it, without its text.
      cell.text.clear();
      style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }
    if (FCheckMark) {
      if (text.isEmpty()) return;
      QStyleOptionButton box;
      box.state = QStyle::State_Enabled | QStyle::State_On;
      const QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
      box.rect = QRect(option.rect.center() - QPoint(r.width() / 2, r.height() / 2), r.size());
      style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
      return;
    }
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(disabled || !selected ? option.palette.color(QPalette::Active, QPalette::Text)
                                          : option.palette.color(QPalette::Active, QPalette::HighlightedText));
    QRect at = option.rect.adjusted(2, 2, 0, 0);
    if (rightAligned) {
      const int width = QFontMetrics(cell.font).horizontalAdvance(text);
      at = QRect(option.rect.left() + option.rect.width() - width - 4, option.rect.top() + 2, width + 4,
                 option.rect.height() - 2);
    }
    painter->setClipRect(option.rect);
    painter->drawText(at, Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
  }

 private:
  bool FCheckMark;
};

QWidget* Page(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(6, 6, 6, 6);
  l->setSpacing(0);
  return page;
}

}  // namespace

TFormOptions::TFormOptions(TOptionSet& Options, TN2kPGNOptionsList& Rows, TN2kSimulatorDevices& Devices,
                           QWidget* parent)
    : QDialog(parent),
      FOptions(Options),
      FRows(Rows),
      FDevices(Devices),
      FPorts(Options),
      FDevicesModel(Options, Devices, &Rows),
      FDeviceEditor(&Devices, {}) {
  setObjectName("FormOptions");
  setWindowTitle("Options");
  // The device dialog is made on first use, owned by this window.
  FDeviceEditor = TN2kDeviceEditor(&Devices, [this](TN2kDeviceEditValues& v) {
    if (!FDeviceDialog) FDeviceDialog = new TFormNMEA2000Device(this);
    FDeviceDialog->OnCheckDeviceOK = FDeviceEditor.OnCheckDeviceOK;
    FDeviceDialog->CurrentDevice = FDeviceEditor.CurrentDevice();
    return FDeviceDialog->RunFunction()(v);
  });
  FDeviceEditor.OnCheckDeviceOK = [this](const TN2kSimulatorDevice* cur, const TN2kSimulatorDevice& m) {
    return CheckDeviceUnique(FDevices, cur, m);
  };

  auto* outer = new QHBoxLayout(this);
  PageControlOptions = new TPageTabWidget(this);
  PageControlOptions->setAccessibleName("Options pages");
  PageControlOptions->setObjectName("PageControlOptions");
  outer->addWidget(PageControlOptions, 1);
  auto* buttons = new QVBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("ButtonCancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  outer->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  TimerSourceChanged = new QTimer(this);
  TimerSourceChanged->setInterval(1000);
  TimerSourceChanged->setSingleShot(false);
  connect(TimerSourceChanged, &QTimer::timeout, this, &TFormOptions::TimerSourceChangedTimer);

  PageControlOptions->addTab(BuildGeneralPage(), "General");
  PageControlOptions->addTab(BuildNMEA0183Page(), "NMEA0183");
  PageControlOptions->addTab(BuildNMEA2000Page(), "NMEA2000");
  PageControlOptions->addTab(BuildTrackPage(), "Track");
  PageControlOptions->addTab(BuildLimitsPage(), "Limits");
  PageControlOptions->addTab(BuildUnitsPage(), "Units");
  for (int i = 0; i < PageControlOptions->count(); ++i) LineUpRows(PageControlOptions->widget(i));
  // A probe that found a box renames its port: the drop-downs show the new text.
  FPorts.OnPortsRefill = [this] { FillPortCombos(); };
  connect(PageControlOptions, &QTabWidget::currentChanged, this,
          [this](int index) { FOptions.SetInt("SelectedMainPage", index); });

  // Other threads only post; the GUI thread does the work.
  FRows.SetOnSourceChanged([this] { PostMessage(this, WM_SOURCECHANGED); });
  FRows.SetOnOptionChangeQueued([this] { PostMessage(this, WM_PGNOPTIONCHANGE); });

  LoadUdpSettings();
  FOptions.TakePortNames();
  UpdateActisenseControls(false);
  AddDevices();
  for (const std::string& caption : UserPGNTabsFromJson(ReadSetting("", UserPGNTabsSection, UserPGNTabsItem, "")))
    AddUserPGNTab(caption);
  // Tall enough for the devices grid and a dozen PGN rows below it; as wide as the rows need (FitPGNColumns).
  resize(900, 860);
  ActionHelp = new QAction(this);
  ActionHelp->setObjectName("ActionHelp");
  ActionHelp->setShortcut(QKeySequence(Qt::Key_F1));
  ActionHelp->setShortcutContext(Qt::WindowShortcut);
  addAction(ActionHelp);
  connect(ActionHelp, &QAction::triggered, this, [this] { ShowHelpContext(HelpContext()); });
  // Where the user last left the window, as every window keeps it; read now, written when the window goes.
  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");
  ComponentsLoaded(SavePos1);
}

TFormOptions::~TFormOptions() {
  FRows.SetOnSourceChanged(nullptr);
  FRows.SetOnOptionChangeQueued(nullptr);
  FDevicesModel.Save();
  SaveUdpSettings();
  for (TFramePGNOptionsView* v : FViews) v->Row().OnOptionApplied = nullptr;
}

// ---- pages

QWidget* TFormOptions::BuildGeneralPage() {
  QWidget* page = Page("TabSheetGeneral");
  auto check = [&](const char* caption, const char* item) {
    auto* cb = new QCheckBox(caption);
    cb->setObjectName(QString("CB") + item);
    cb->setChecked(FOptions.Bool(item));
    connect(cb, &QCheckBox::toggled, this, [this, item](bool on) { FOptions.SetBool(item, on); });
    return cb;
  };
  auto number = [&](const char* item) { return OptionSpinBox(FOptions, item); };
  Row(page, "Delay to start run (ms)", number("RunStartDelay"));
  Row(page, "Open at start", check("Message list", "OpenMessageListAtStart"));
  Row(page, "", check("Message console", "OpenMessageConsoleAtStart"));
  Row(page, "", check("Device list", "OpenDeviceListAtStart"));
  // Two boxes read "Active": each says what it turns on.
  QCheckBox* deviceListActive = check("Active", "DeviceListActive");
  Row(page, "Device list", deviceListActive);
  deviceListActive->setAccessibleName("Device list, Active");
  deviceListActive->setToolTip(QStringLiteral(
      "If this is checked, device list will automatically request device information. If unchecked, device "
      "information will be filled by information messages found on bus."));
  Row(page, "Request source", number("DeviceListRequestSource"));
  Row(page, "Record", check("Sent NMEA0183", "RecordSentNMEA0183"));
  Row(page, "", check("Sent NMEA2000", "RecordSentNMEA2000"));
  Row(page, "", check("Received NMEA0183", "RecordReceivedNMEA0183"));
  Row(page, "", check("Received NMEA2000", "RecordReceivedNMEA2000"));
  EditMaxSavedMessages = number("MaxSavedMessages");
  Row(page, "Max saved messages", EditMaxSavedMessages);
  EditUDPPort = new QSpinBox;
  EditUDPPort->setObjectName("EditUDPPort");
  EditUDPPort->setRange(1, 65535);
  Row(page, "UDP listen port", EditUDPPort);
  CBListenNMEA0183 = new QCheckBox("Listen NMEA0183");
  CBListenNMEA2000 = new QCheckBox("Listen NMEA2000");
  Row(page, "", CBListenNMEA0183);
  Row(page, "", CBListenNMEA2000);
  // The CAN settings go to a simulator box of firmware 1.5 or later; the main window shows them only then.
  auto* canGroup = new QWidget(page);
  canGroup->setObjectName("CLPCANSettings");
  auto* canLayout = new QVBoxLayout(canGroup);
  canLayout->setContentsMargins(0, 0, 0, 0);
  canLayout->setSpacing(0);
  Row(canGroup, "CAN bus settings", check("Raw CAN", "RawCAN"));
  auto* can = new QComboBox;
  can->setObjectName("CBCANBusBaudrate");
  can->addItems(ChoicesOf("CANBusBaudrate"));
  SelectChoice(can, "CANBusBaudrate");
  connect(can, &QComboBox::currentTextChanged, this,
          [this](const QString& t) { FOptions.SetText("CANBusBaudrate", t.toStdString()); });
  Row(canGroup, "CAN bit rate", can);
  page->layout()->addWidget(canGroup);
  QCheckBox* alertHandlingActive = check("Active", "AlertHandlingActive");
  Row(page, "Alert handling", alertHandlingActive);
  alertHandlingActive->setAccessibleName("Alert handling, Active");
  Row(page, "Handler source", number("AlertHandlingSource"));
  static_cast<QVBoxLayout*>(page->layout())->addStretch();
  return page;
}

QWidget* TFormOptions::BuildNMEA0183Page() {
  QWidget* page = Page("TabSheetNMEA0183");
  auto* portHolder = new QWidget;
  portHolder->setFixedSize(260, 24);
  CBSelectNMEA0183Port = new QComboBox(portHolder);
  CBSelectNMEA0183Port->setObjectName("CBSelectNMEA0183Port");
  CBSelectNMEA0183Port->setGeometry(0, 0, 260, 24);
  EditNMEA0183Port = new QLineEdit(portHolder);
  EditNMEA0183Port->setObjectName("EditNMEA0183Port");
  EditNMEA0183Port->setGeometry(CBSelectNMEA0183Port->geometry());  // exactly over the drop-down
  Row(page, "Port", portHolder);
  CBUseListForNMEA0183Port = new QCheckBox("Use list");
  CBUseListForNMEA0183Port->setObjectName("CBUseListForNMEA0183Port");
  Row(page, "", CBUseListForNMEA0183Port);
  auto* baudHolder = new QWidget;
  baudHolder->setFixedSize(120, 24);
  CBNMEA0183BaudRate = new QComboBox(baudHolder);
  CBNMEA0183BaudRate->addItems(ChoicesOf("NMEA0183BaudRate"));
  CBNMEA0183BaudRate->setGeometry(0, 0, 120, 24);
  EditNMEA0183BaudRate = new QLineEdit(baudHolder);
  EditNMEA0183BaudRate->setObjectName("EditNMEA0183BaudRate");
  EditNMEA0183BaudRate->setGeometry(CBNMEA0183BaudRate->geometry());
  Row(page, "Baud rate", baudHolder);
  CBSelectNMEA0183Termination = new QComboBox;
  CBSelectNMEA0183Termination->setObjectName("CBSelectNMEA0183Termination");
  CBSelectNMEA0183Termination->addItems(ChoicesOf("NMEA0183Termination"));
  Row(page, "Message termination", CBSelectNMEA0183Termination);
  connect(CBSelectNMEA0183Termination, &QComboBox::currentTextChanged, this,
          [this](const QString& t) { FOptions.SetText("NMEA0183Termination", t.toStdString()); });
  Row(page, "NMEA0183 HDx send delay (ms)", OptionSpinBox(FOptions, "NMEA0183RapidDelay"));
  for (const char* s : {"HDG", "RMC", "VHW", "RPM", "MWVR", "MWV", "MWD", "GLL", "GGA", "ZDA", "HDT", "VTG", "BWR",
                        "RSA", "MTW", "DPT", "ROT", "VWR", "VWT"}) {
    const std::string item = std::string("Send") + s;
    auto* cb = new QCheckBox(QString("Send ") + s);
    cb->setObjectName(Q("CB" + item));
    cb->setChecked(FOptions.Bool(item));
    connect(cb, &QCheckBox::toggled, this, [this, item](bool on) { FOptions.SetBool(item, on); });
    QWidget* row = Row(page, "", cb);
    if (item == "SendVWT") row->hide();
  }
  static_cast<QVBoxLayout*>(page->layout())->addStretch();

  connect(EditNMEA0183Port, &QLineEdit::textEdited, this,
          [this](const QString& t) { FOptions.SetText("NMEA0183Port", t.toStdString()); });
  WatchTypedBaudRate(EditNMEA0183BaudRate, "NMEA0183BaudRate");
  connect(CBSelectNMEA0183Port, &QComboBox::activated, this, [this] { CBSelectNMEA0183PortChange(); });
  connect(CBNMEA0183BaudRate, &QComboBox::activated, this, [this] { CBSelectNMEA0183PortChange(); });
  connect(CBUseListForNMEA0183Port, &QCheckBox::toggled, this, [this](bool on) {
    FOptions.SetBool("UseListForNMEA0183Port", on);
    // The list names the port a typed text chose.
    if (on) ShowPortInList(CBSelectNMEA0183Port, FOptions.Text("NMEA0183Port"));
    // Both controls show the rate in use, whichever the user sees now.
    EditNMEA0183BaudRate->setText(Q(FOptions.Text("NMEA0183BaudRate")));
    SelectChoice(CBNMEA0183BaudRate, "NMEA0183BaudRate");
    ApplyUseList();
  });
  return page;
}

QWidget* TFormOptions::BuildNMEA2000Page() {
  QWidget* page = Page("TabSheetNMEA2000");
  auto* portHolder = new QWidget;
  portHolder->setFixedSize(360, 24);
  CBSelectNMEA2000Port = new QComboBox(portHolder);
  CBSelectNMEA2000Port->setObjectName("CBSelectNMEA2000Port");
  CBSelectNMEA2000Port->setGeometry(0, 0, 360, 24);
  EditNMEA2000Port = new QLineEdit(portHolder);
  EditNMEA2000Port->setObjectName("EditNMEA2000Port");
  EditNMEA2000Port->setGeometry(CBSelectNMEA2000Port->geometry());
  Row(page, "Port", portHolder);
  CBUseListForNMEA2000Port = new QCheckBox("Use list");
  CBUseListForNMEA2000Port->setObjectName("CBUseListForNMEA2000Port");
  Row(page, "", CBUseListForNMEA2000Port);
  auto* baudHolder = new QWidget;
  baudHolder->setFixedSize(120, 24);
  CBNMEA2000BaudRate = new QComboBox(baudHolder);
  CBNMEA2000BaudRate->addItems(ChoicesOf("NMEA2000BaudRate"));
  CBNMEA2000BaudRate->setGeometry(0, 0, 120, 24);
  EditNMEA2000BaudRate = new QLineEdit(baudHolder);
  EditNMEA2000BaudRate->setObjectName("EditNMEA2000BaudRate");
  EditNMEA2000BaudRate->setGeometry(CBNMEA2000BaudRate->geometry());
  Row(page, "Baud rate", baudHolder);
  CBActisenseStartByte = new QComboBox;
  CBActisenseStartByte->setObjectName("CBActisenseStartByte");
  CBActisenseStartByte->addItems(ChoicesOf("ActisenseStartByte"));
  Row(page, "Protocol start byte", CBActisenseStartByte);
  CBShowActisenseNGT1Messages = new QCheckBox("Show Actisense NGT-1 messages");
  CBShowActisenseNGT1Messages->setObjectName("CBShowActisenseNGT1Messages");
  CBShowActisenseNGT1Messages->setChecked(FOptions.Bool("ShowActisenseNGT1Messages"));
  connect(CBShowActisenseNGT1Messages, &QCheckBox::toggled, this,
          [this](bool on) { FOptions.SetBool("ShowActisenseNGT1Messages", on); });
  Row(page, "", CBShowActisenseNGT1Messages);

  // The menu opens from the keyboard too (the menu key, Shift+F10): the grid's description says so, and lists
  // what the menu holds.
  auto* devLabel = new QLabel("Devices (right click for more options)", page);
  page->layout()->addWidget(devLabel);
  SGDevices = new TStringGrid(page);
  SGDevices->setObjectName("SGDevices");
  SGDevices->setAccessibleName("Devices");
  SGDevices->setAccessibleDescription(
      "Menu key or Shift+F10: add, edit, remove, enable or disable devices, send device information");
  devLabel->setBuddy(SGDevices);
  // Tab leaves the table; the arrows move in it.
  SGDevices->setTabKeyNavigation(false);
  SGDevices->SetColCount(6);
  SGDevices->SetRowCount(1);
  SGDevices->SetFixedRows(1);
  SGDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
  SGDevices->setSelectionMode(QAbstractItemView::SingleSelection);
  // Room for the headings and the six devices of the built-in set, none of them cut by the grid's edge.
  SGDevices->setMinimumHeight(SGDevices->horizontalHeader()->sizeHint().height() +
                              6 * SGDevices->verticalHeader()->defaultSectionSize() + 2 * SGDevices->frameWidth());
  // The heading row is the grid's own row 0 (its cells are what the program reads); it is shown by the header
  // instead, which never scrolls out of view, and the row itself is hidden.
  SGDevices->horizontalHeader()->show();
  SGDevices->horizontalHeader()->setSectionsClickable(false);
  SGDevices->horizontalHeader()->setHighlightSections(false);
  // "Model ID" takes the room the numbers leave.
  SGDevices->horizontalHeader()->setStretchLastSection(true);
  SGDevices->setItemDelegate(new TDeviceCellDelegate(false, SGDevices));
  SGDevices->setItemDelegateForColumn(0, new TDeviceCellDelegate(true, SGDevices));
  SGDevices->setItemDelegateForColumn(1, new TDeviceCellDelegate(true, SGDevices));
  // "Enabled" and "Info" are check boxes to a screen reader: toggled, they run the menu's command on their row.
  SGDevices->SetCheckColumn(0, [this](int row) {
    if (auto d = SGDevices->ObjectAs<TN2kSimulatorDevice>(row)) {
      SGDevices->selectRow(row);
      ActionDeviceEnabledExecute(!d->Enabled());
    }
  });
  SGDevices->SetCheckColumn(1, [this](int row) {
    if (auto d = SGDevices->ObjectAs<TN2kSimulatorDevice>(row)) {
      SGDevices->selectRow(row);
      ActionDeviceSendInfoExecute(!d->SendDeviceInfo());
    }
  });
  // A row is told from the others by its source and model.
  SGDevices->RowDescription = [this](int row) {
    return "Source " + SGDevices->Cell(2, row) + ", " + SGDevices->Cell(5, row);
  };
  page->layout()->addWidget(SGDevices);
  connect(SGDevices, &QTableWidget::cellDoubleClicked, this, [this] { ActionDeviceEditExecute(); });
  // A right-button press first selects the row under the mouse, then the menu opens.
  SGDevices->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SGDevices, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const int row = SGDevices->rowAt(pos.y());
    if (row >= 1) SGDevices->selectRow(row);
    QMenu* menu = DevicesPopupMenu();
    menu->popup(SGDevices->viewport()->mapToGlobal(pos));
    // From the keyboard it opens on its first command, where the keys and a screen reader start.
    if (SGDevices->MenuFromKeyboard()) StartMenuAtFirstCommand(menu);
  });

  auto* group = new QGroupBox("NMEA2000 PGNs to be sent", page);
  group->setObjectName("GroupBoxPGNs");
  auto* gl = new QVBoxLayout(group);
  PageControlPGNs = new TPageTabWidget(group);
  PageControlPGNs->setAccessibleName("PGN groups");
  PageControlPGNs->setObjectName("PageControlPGNs");
  gl->addWidget(PageControlPGNs);
  page->layout()->addWidget(group);
  static_cast<QVBoxLayout*>(page->layout())->setStretchFactor(group, 1);
  for (const auto& [caption, name] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Navigation", "Navigation"},
           {"Wind, temp", "WindTemp"},
           {"Engine, other", "Engine"},
           {"Battery", "Battery"},
           {"Tanks", "Tanks"},
           {"Electric", "ElectricDistribution"},
           {"Misc", "Misc"}})
    AddDesignedPGNTab(caption, name);
  // The option keeps tabs 0 to 20; a tab further right (the user's own tabs) is kept as the last of them.
  connect(PageControlPGNs, &QTabWidget::currentChanged, this, [this](int index) {
    const TOptionDef* d = FindOptionDef("SelectedPGNPage");
    FOptions.SetInt("SelectedPGNPage", std::clamp(index, static_cast<int>(d->Min), static_cast<int>(d->Max)));
  });

  // Right click: over a tab the tab menu, elsewhere on the strip the group box menu; inside a page the row
  // menu for the row or column panel under the mouse.
  PopupMenuPGNsTabs = new QMenu(this);
  PopupMenuPGNsTabs->setObjectName("PopupMenuPGNsTabs");
  auto action = [this](QMenu* menu, const char* name, const char* text, auto&& slot) {
    QAction* a = menu->addAction(text, this, std::forward<decltype(slot)>(slot));
    a->setObjectName(name);
  };
  action(PopupMenuPGNsTabs, "ActionEnablePGNsOnSelectedTab", "Enable all PGNs on this tab",
         [this] { SetPGNsEnabled(PageControlPGNs->currentWidget(), true); });
  action(PopupMenuPGNsTabs, "ActionDisablePGNsOnSelectedTab", "Disable all PGNs on this tab",
         [this] { SetPGNsEnabled(PageControlPGNs->currentWidget(), false); });
  action(PopupMenuPGNsTabs, "ActionResetPriAndDelay", "Reset all PGNs pri/delay on this tab",
         [this] { ResetPGNsPriorityAndDelay(PageControlPGNs->currentWidget()); });
  PopupMenuPGNsGroup = new QMenu(this);
  PopupMenuPGNsGroup->setObjectName("PopupMenuPGNsGroup");
  action(PopupMenuPGNsGroup, "ActionAddPGNTab", "Add tab", [this] { ActionAddPGNTabExecute(); });
  action(PopupMenuPGNsGroup, "ActionEnableAllPGNs", "Enable all PGNs", [this] { SetPGNsEnabled(nullptr, true); });
  action(PopupMenuPGNsGroup, "ActionDisableAllPGNs", "Disable all PGNs", [this] { SetPGNsEnabled(nullptr, false); });
  action(PopupMenuPGNsGroup, "ActionResetAllPGNsPriorityAndDelay", "Reset all PGNs priority and delay",
         [this] { ResetPGNsPriorityAndDelay(nullptr); });
  PageControlPGNs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  WatchMenuRequests(PageControlPGNs->tabBar());
  connect(PageControlPGNs->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QTabBar* bar = PageControlPGNs->tabBar();
    // From the keyboard the point is only where the platform placed the request (the strip's middle): the menu
    // is the shown tab's, so that its commands act on the group the user is on.
    const bool keyboard = MenuAskedFromKeyboard(bar);
    const int tab = keyboard ? bar->currentIndex() : bar->tabAt(pos);
    if (tab >= 0) {
      PageControlPGNs->setCurrentIndex(tab);
      PopupMenuPGNsTabs->popup(bar->mapToGlobal(keyboard ? bar->tabRect(tab).center() : pos));
    } else {
      PopupMenuPGNsGroup->popup(PageControlPGNs->tabBar()->mapToGlobal(pos));
    }
  });
  // The tab bar is only as wide as its tabs: the rest of the strip beside them, and the group box around the
  // tabs, open the group box menu too.
  PageControlPGNs->setContextMenuPolicy(Qt::CustomContextMenu);
  WatchMenuRequests(PageControlPGNs);
  connect(PageControlPGNs, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QWidget* page = PageControlPGNs->currentWidget();
    const QPoint inPage = page ? page->mapFrom(PageControlPGNs, pos) : QPoint();
    // From the keyboard (the menu key): the menu of the row that has the focus, wherever the platform placed
    // the request.
    QWidget* focused = QApplication::focusWidget();
    const bool keyboard = MenuAskedFromKeyboard(PageControlPGNs) && page && focused && page->isAncestorOf(focused);
    if (!keyboard && (!page || !page->rect().contains(inPage))) {
      PopupMenuPGNsGroup->popup(PageControlPGNs->mapToGlobal(pos));
      return;
    }
    PGNPopupControl = nullptr;
    if (keyboard) {
      for (QWidget* w = focused; w && w != page && !PGNPopupControl; w = w->parentWidget())
        if (dynamic_cast<TFramePGNOptionsView*>(w) || dynamic_cast<TColumnPanel*>(w)) PGNPopupControl = w;
    } else {
      PGNPopupControl = PGNControlAt(page, inPage);
    }
    if (!PGNPopupControl) return;
    // A column panel takes new rows; a row the user added may be edited and removed. The program's own rows
    // are neither: it keeps them (the sentences, the equipment and the switch banks hold them) and relies on
    // what they are.
    auto* view = dynamic_cast<TFramePGNOptionsView*>(PGNPopupControl);
    const bool userRow = view && FRows.IsUserRow(&view->Row());
    ActionAddPGN->setVisible(!view);
    for (QAction* a : {ActionEditPGN, ActionRemovePGN}) {
      a->setVisible(view);
      a->setEnabled(userRow);
      a->setToolTip(userRow ? QString() : QStringLiteral("The program's own PGNs cannot be edited or removed"));
    }
    PopupMenuPGNsTab->popup(PageControlPGNs->mapToGlobal(pos));
    // From the keyboard (the menu key on a row) it opens on its first entry, greyed or not, which a reader
    // speaks with the reason it is greyed.
    if (MenuAskedFromKeyboard(PageControlPGNs)) StartMenuAtFirstCommand(PopupMenuPGNsTab);
  });
  group->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(group, &QWidget::customContextMenuRequested, this,
          [this, group](const QPoint& pos) { PopupMenuPGNsGroup->popup(group->mapToGlobal(pos)); });

  PopupMenuPGNsTab = new QMenu(this);
  PopupMenuPGNsTab->setObjectName("PopupMenuPGNsTab");
  PopupMenuPGNsTab->setToolTipsVisible(true);
  LetKeysReachGreyedCommands(PopupMenuPGNsTab);
  ActionAddPGN = PopupMenuPGNsTab->addAction("Add PGN", this, &TFormOptions::PopupAddPGN);
  ActionAddPGN->setObjectName("ActionAddPGN");
  ActionEditPGN = PopupMenuPGNsTab->addAction("Edit PGN", this, &TFormOptions::PopupEditPGN);
  ActionEditPGN->setObjectName("ActionEditPGN");
  ActionRemovePGN = PopupMenuPGNsTab->addAction("Remove PGN", this, &TFormOptions::PopupRemovePGN);
  ActionRemovePGN->setObjectName("ActionRemovePGN");

  connect(EditNMEA2000Port, &QLineEdit::textEdited, this, [this](const QString& t) {
    FOptions.SetText("NMEA2000Port", t.toStdString());
    UpdateActisenseControls(false);
  });
  WatchTypedBaudRate(EditNMEA2000BaudRate, "NMEA2000BaudRate");
  connect(CBSelectNMEA2000Port, &QComboBox::activated, this, [this] { CBSelectNMEA2000PortChange(); });
  connect(CBNMEA2000BaudRate, &QComboBox::activated, this, [this] { CBSelectNMEA2000PortChange(); });
  connect(CBActisenseStartByte, &QComboBox::activated, this,
          [this] { FOptions.SetText("ActisenseStartByte", CBActisenseStartByte->currentText().toStdString()); });
  connect(CBUseListForNMEA2000Port, &QCheckBox::toggled, this, [this](bool on) {
    FOptions.SetBool("UseListForNMEA2000Port", on);
    if (on) ShowPortInList(CBSelectNMEA2000Port, FOptions.Text("NMEA2000Port"));
    EditNMEA2000BaudRate->setText(Q(FOptions.Text("NMEA2000BaudRate")));
    SelectChoice(CBNMEA2000BaudRate, "NMEA2000BaudRate");
    ApplyUseList();
  });
  ShowPortEdits();
  return page;
}

QWidget* TFormOptions::BuildTrackPage() {
  QWidget* page = Page("TabSheetTrack");
  EditTrackName = new QLineEdit;
  EditTrackName->setObjectName("EditTrackName");
  EditTrackName->setMinimumWidth(260);
  EditTrackName->setText(Q(FOptions.Text("TrackName")));
  // A typed name is the track to follow at the next start.
  connect(EditTrackName, &QLineEdit::textEdited, this,
          [this](const QString& t) { FOptions.SetText("TrackName", t.toStdString()); });
  Row(page, "Track", EditTrackName);
  EditPoints = new QLabel;
  EditPoints->setObjectName("EditPoints");
  EditPoints->setMinimumWidth(120);
  Row(page, "Points", EditPoints);
  EditTotalLength = new QLabel;
  EditTotalLength->setObjectName("EditTotalLength");
  EditTotalLength->setMinimumWidth(120);
  Row(page, "Length (nm)", EditTotalLength);
  EditFirstTrackPoint = OptionSpinBox(FOptions, "FirstTrackPoint");
  EditLastTrackPoint = OptionSpinBox(FOptions, "LastTrackPoint");
  Row(page, "First point", EditFirstTrackPoint);
  Row(page, "Last point", EditLastTrackPoint);
  EditTotalPoints = new QLabel;
  EditTotalPoints->setObjectName("EditTotalPoints");
  EditTotalPoints->setMinimumWidth(120);
  Row(page, "Total points", EditTotalPoints);
  auto* reverse = new QCheckBox("Reverse at end");
  reverse->setObjectName("CBReverse");
  reverse->setChecked(FOptions.Bool("Reverse"));
  connect(reverse, &QCheckBox::toggled, this, [this](bool on) { FOptions.SetBool("Reverse", on); });
  Row(page, "", reverse);
  ButtonSelectTrack = new QPushButton("Select track...");
  ButtonSelectTrack->setObjectName("ButtonSelectTrack");
  connect(ButtonSelectTrack, &QPushButton::clicked, this, &TFormOptions::ButtonSelectTrackClick);
  Row(page, "", ButtonSelectTrack);
  auto* clear = new QPushButton("Clear track");
  clear->setObjectName("ButtonClearTrack");
  connect(clear, &QPushButton::clicked, this, &TFormOptions::ButtonClearTrackClick);
  Row(page, "", clear);
  static_cast<QVBoxLayout*>(page->layout())->addStretch();
  // No track is loaded yet; the name stays (the window shows it when it opens).
  ShowTrackRows(false);
  return page;
}

QWidget* TFormOptions::BuildLimitsPage() {
  QWidget* page = Page("TabSheetLimits");
  auto* dual = new QCheckBox("Dual engine simulation");
  dual->setObjectName("CBDualEngineSimulation");
  dual->setChecked(FOptions.Bool("DualEngineSimulation"));
  connect(dual, &QCheckBox::toggled, this, [this](bool on) { FOptions.SetBool("DualEngineSimulation", on); });
  Row(page, "", dual);
  struct {
    const char* item;
    const char* caption;
    TDataTypes kind;
    double resolution;  // SI units; 0: the quantity's own
  } frames[] = {{"EngineMaxSpeed", "Engine max. speed", DT_RPM, 0},
                {"GeneratorMaxSpeed", "Generator max. speed", DT_RPM, 0},
                {"DriftCoefficient", "Drift coefficient", DT_Percentage, 0.1},
                {"RudderMaxAngle", "Rudder max. angle", DT_Angle, 0},
                {"VesselMaxSpeed", "Vessel max. speed", DT_VesselSpeed, 1},
                {"MaxAltitude", "Max. altitude", DT_Distance, 0},
                {"ElevatorMaxAngle", "Elevator max. angle", DT_Angle, 0},
                {"AltitudeChangeRate", "Altitude change rate", DT_Number, 0.0001}};
  int margin = ControlsLeft;
  for (const auto& f : frames)
    margin = std::max(margin, page->fontMetrics().horizontalAdvance(QString::fromUtf8(f.caption)) + 14);
  for (const auto& f : frames) {
    // The frame's value is the option's; it does not persist by itself.
    IValueFrameControl* frame = CreateValueFrame(page, std::string("Frame") + f.item, "-");
    // Without its frames the page would offer the user nothing to set: a start-up that forgot to install
    // the value frames is a program fault, not something to hide.
    if (!frame)
      throw std::logic_error(std::string("Options window: no value frame for \"") + f.item +
                             "\" (the value frame factory is not installed)");
    frame->SetCaption(f.caption);
    // The value sits where the other pages put their controls, or right of the caption where our fonts need
    // more room.
    frame->SetValueMargin(margin);
    frame->SetDataType(f.kind);
    if (f.resolution > 0) frame->SetResolution(f.resolution);
    frame->Value()->SetValue(FOptions.Double(f.item));
    const std::string item = f.item;
    frame->SetOnValueChange([this, frame, item](double) { FOptions.SetDouble(item, frame->Value()->GetValue()); });
    page->layout()->addWidget(frame->Widget());
    FValueFrames.push_back({frame, item});
  }
  static_cast<QVBoxLayout*>(page->layout())->addStretch();
  return page;
}

QWidget* TFormOptions::BuildUnitsPage() {
  QWidget* page = Page("TabSheetUnits");
  auto* scroll = new QScrollArea(page);
  scroll->setFocusPolicy(Qt::NoFocus);  // the choices inside take the focus, scrolled into view
  auto* inner = new QWidget;
  inner->setObjectName("PanelUnits");
  auto* l = new QVBoxLayout(inner);
  for (TDataTypeDefinition* d : GetSelectableDataTypeDefinitions())
    if (QWidget* w = CreateUnitChoiceFrame(inner, "UnitString" + d->Name(), d->DataType())) l->addWidget(w);
  l->addStretch();
  scroll->setWidget(inner);
  scroll->setWidgetResizable(true);
  page->layout()->addWidget(scroll);
  // Every frame takes its saved choice.
  UnitChoiceSettings(inner, true);
  return page;
}

// ---- PGN tabs

QWidget* TFormOptions::AddPGNTab(const std::string& Caption, const std::string& Name, int Tag) {
  auto* tab = new QWidget;
  tab->setObjectName(Q("TabSheet" + Name));
  tab->setProperty("Tag", Tag);
  auto* tl = new QVBoxLayout(tab);
  tl->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(tab);
  scroll->setWidgetResizable(true);
  // No focus stop of its own: the row that takes the focus is scrolled into view.
  scroll->setFocusPolicy(Qt::NoFocus);
  tl->addWidget(scroll);
  auto* multi = new TMultiColumnPanel;
  multi->setObjectName(Q("MultiColumnPanel" + Name));
  multi->SetBorderWidth(5);
  multi->SetAdjustHeight(true);
  auto* left = new TColumnPanel(multi);
  left->setObjectName(Q("ColumnPanel" + Name));
  left->SetAlign(alLeft);
  left->SetWidthPercentage(50);
  auto* right = new TColumnPanel(multi);
  right->setObjectName(Q("ColumnPanel" + Name + "Right"));
  right->SetAlign(alLeft);
  right->SetWidthPercentage(50);
  scroll->setWidget(multi);
  RegisterPGNPanel(left->objectName().toStdString(), left);
  RegisterPGNPanel(right->objectName().toStdString(), right);
  PageControlPGNs->addTab(tab, Q(Caption));
  FitPGNTab(tab);
  return tab;
}

void TFormOptions::AddDesignedPGNTab(const std::string& Caption, const std::string& Name) {
  AddPGNTab(Caption, Name, 0);
}

TFormOptions::TAddTabResult TFormOptions::AddUserPGNTab(const std::string& Caption, std::string Name) {
  try {
    if (Name.empty()) Name = MakeSafeName(Caption, SafeNameAll);
    // Names are told apart without regard to case: "NAVIGATION" is the Navigation tab, not a second one.
    const QList<QWidget*> named = findChildren<QWidget*>();
    const auto taken = [&](const std::string& name) {
      const QString n = Q(name);
      return std::any_of(named.begin(), named.end(),
                         [&](const QWidget* w) { return w->objectName().compare(n, Qt::CaseInsensitive) == 0; });
    };
    if (taken("TabSheet" + Name)) return TAddTabResult::Exists;
    // The new tab's columns take names of their own: a name another tab's column has ("Navigation Right" makes
    // "ColumnPanelNavigationRight", the Navigation tab's right column) would put that tab's rows on this one.
    for (const std::string& column : {"ColumnPanel" + Name, "ColumnPanel" + Name + "Right"})
      if (taken(column)) return TAddTabResult::Error;
    AddPGNTab(Caption, Name, UserPGNTabTag);
    return TAddTabResult::Added;
  } catch (...) {
    return TAddTabResult::Error;
  }
}

void TFormOptions::SaveUserPGNTabs() {
  std::vector<std::string> captions;
  for (int i = 0; i < PageControlPGNs->count(); ++i)
    if (PageControlPGNs->widget(i)->property("Tag").toInt() & UserPGNTabTag)
      captions.push_back(PageControlPGNs->tabText(i).toStdString());
  WriteSetting("", UserPGNTabsSection, UserPGNTabsItem, UserPGNTabsJson(captions));
}

void TFormOptions::ActionAddPGNTabExecute() {
  std::string name;
  while (TextPrompt("Add user PGN tab", "Given name for new user PGN tab", name, 3)) {
    switch (AddUserPGNTab(name)) {
      case TAddTabResult::Added:
        PageControlPGNs->setCurrentIndex(PageControlPGNs->count() - 1);
        SaveUserPGNTabs();
        return;
      case TAddTabResult::Exists:
        ShowMessageText("Name \"" + name + "\" already exists! Use another name.");
        break;
      case TAddTabResult::Error:
        ShowMessageText("Error adding new PGN tab.");
        return;
    }
  }
}

TFramePGNOptions* TFormOptions::AddN2kPGNOptions(const std::string& ADescription, int64_t ASource, int64_t APriority,
                                                 int64_t APGN, double ASendDelay, TFramePGNBuildMessage ABuildMessage,
                                                 QWidget* AParent) {
  TFramePGNOptions* row =
      FRows.AddN2kPGNOptions(ADescription, ASource, APriority, APGN, ASendDelay, std::move(ABuildMessage));
  if (row) AddRowView(*row, AParent);
  return row;
}

TFramePGNOptionsView* TFormOptions::AddRowView(TFramePGNOptions& Row, QWidget* AParent) {
  if (AParent) ShowRowHeader(AParent);
  auto* view = new TFramePGNOptionsView(Row, AParent);
  SetAlign(view, alTop);
  view->show();
  ComponentsLoaded(view);
  FViews.push_back(view);
  FitPGNColumns(view->minimumSizeHint().width());
  for (int i = 0; i < PageControlPGNs->count(); ++i)
    if (PageControlPGNs->widget(i)->isAncestorOf(view)) FitPGNTab(PageControlPGNs->widget(i));
  return view;
}

void TFormOptions::ShowRowHeader(QWidget* Panel) {
  auto* header = Panel->findChild<TFramePGNOptionsHeader*>(QString(), Qt::FindDirectChildrenOnly);
  if (header) return;
  header = new TFramePGNOptionsHeader(Panel);
  header->setObjectName("PGNOptionsHeader" + Panel->objectName());
  // The heading line goes above the rows whatever was placed in the panel before.
  header->lower();
  SetAlign(header, alTop);
  header->show();
}

void TFormOptions::FitPGNColumns(int RowWidth) {
  if (RowWidth <= FPGNRowWidth) return;
  FPGNRowWidth = RowWidth;
  // Each column of a tab gets half of it: the tab is made as wide as two whole lines need, so that no caption
  // is cut. The window grows with its tabs; it scrolls only when the screen is narrower.
  for (int i = 0; i < PageControlPGNs->count(); ++i) FitPGNTab(PageControlPGNs->widget(i));
}

void TFormOptions::FitPGNTab(QWidget* Tab) {
  auto* multi = Tab->findChild<TMultiColumnPanel*>();
  auto* scroll = Tab->findChild<QScrollArea*>();
  if (!multi || !scroll) return;
  const auto inset = [](const TLayoutPanel* p) { return p->BorderWidth() + p->BevelWidth(); };
  int columns = 0;
  for (const TColumnPanel* c : multi->findChildren<TColumnPanel*>(QString(), Qt::FindDirectChildrenOnly))
    columns += FPGNRowWidth + 2 * inset(c);
  const int width = columns + 2 * inset(multi);
  multi->setMinimumWidth(width);
  // As tall as its longest column, so that the tab scrolls to the last row instead of cutting the rows off.
  int height = 0;
  for (const TColumnPanel* c : multi->findChildren<TColumnPanel*>(QString(), Qt::FindDirectChildrenOnly))
    height = std::max(height, c->ContentHeight());
  multi->setMinimumHeight(height + 2 * inset(multi));
  scroll->setMinimumWidth(width + scroll->verticalScrollBar()->sizeHint().width() + 2 * scroll->frameWidth());
}

void TFormOptions::OrderPGNRowFocus() {
  for (int i = 0; i < PageControlPGNs->count(); ++i) {
    auto* multi = PageControlPGNs->widget(i)->findChild<TMultiColumnPanel*>();
    if (!multi) continue;
    QWidget* previous = nullptr;
    for (const TColumnPanel* column : multi->findChildren<TColumnPanel*>(QString(), Qt::FindDirectChildrenOnly)) {
      std::vector<TFramePGNOptionsView*> rows;
      for (TFramePGNOptionsView* v : column->findChildren<TFramePGNOptionsView*>(QString(), Qt::FindDirectChildrenOnly))
        rows.push_back(v);
      // Top to bottom as the column shows them.
      std::stable_sort(rows.begin(), rows.end(),
                       [](const TFramePGNOptionsView* a, const TFramePGNOptionsView* b) { return a->y() < b->y(); });
      for (TFramePGNOptionsView* v : rows)
        for (QWidget* w : std::initializer_list<QWidget*>{v->EditSource, v->EditPriority, v->CBPGNEnabled,
                                                          v->EditSendDelay, v->EditOptional}) {
          if (previous) QWidget::setTabOrder(previous, w);
          previous = w;
        }
    }
  }
}

void TFormOptions::OrderWindowFocus() {
  // OK and Cancel end the Tab order: the pages (built after them) and the rows (added later) come first.
  auto* ok = findChild<QPushButton*>("ButtonOK", Qt::FindDirectChildrenOnly);
  auto* cancel = findChild<QPushButton*>("ButtonCancel", Qt::FindDirectChildrenOnly);
  QWidget* last = previousInFocusChain();
  if (ok && cancel && last != cancel) {
    if (last != ok) QWidget::setTabOrder(last, ok);
    QWidget::setTabOrder(ok, cancel);
  }
}

TFramePGNOptionsView* TFormOptions::ViewOf(const TFramePGNOptions* Row) const {
  for (TFramePGNOptionsView* v : FViews)
    if (&v->Row() == Row) return v;
  return nullptr;
}

void TFormOptions::ReloadIni() {
  // Controls already loaded keep their first value unless asked to read again; new ones load now.
  for (TFramePGNOptionsView* v : FViews) {
    ComponentsLoaded(v);
    ReloadAllSettings(v);
  }
  // Rows apply their edits and link to their devices: SimulatorDevicesLock, then PGNsLock.
  FRows.ApplyAllEdits();
}

std::vector<TFramePGNOptionsView*> TFormOptions::ViewsOnTab(QWidget* Tab) const {
  std::vector<TFramePGNOptionsView*> views;
  for (TFramePGNOptionsView* v : FViews)
    if (!Tab || Tab->isAncestorOf(v)) views.push_back(v);
  return views;
}

std::vector<TFramePGNOptions*> TFormOptions::RowsOnTab(QWidget* Tab) const {
  std::vector<TFramePGNOptions*> rows;
  for (TFramePGNOptionsView* v : ViewsOnTab(Tab)) rows.push_back(&v->Row());
  return rows;
}

void TFormOptions::SetPGNsEnabled(QWidget* Tab, bool Enabled) {
  // The box is what the user sees and what is stored: ticking it enables the row.
  for (TFramePGNOptionsView* v : ViewsOnTab(Tab)) {
    v->Row().SetPGNEnabled(Enabled);
    v->ShowEdits();
  }
}

void TFormOptions::ResetPGNsPriorityAndDelay(QWidget* Tab) {
  for (TFramePGNOptionsView* v : ViewsOnTab(Tab)) {
    v->Row().ResetPriorityAndDelay();
    v->ShowEdits();
  }
}

// Source refresh: a burst of address changes gives one refresh one second after the last.
void TFormOptions::TimerSourceChangedTimer() {
  TimerSourceChanged->stop();
  for (int r = 1; r < SGDevices->RowCount(); ++r) {
    auto d = SGDevices->ObjectAs<TN2kSimulatorDevice>(r);
    if (!d) break;
    FillDeviceRow(r, *d);
  }
  for (TFramePGNOptionsView* v : FViews) v->Row().ApplyOption(TPGNOptionChange::PGNoc_Source);
}

bool TFormOptions::event(QEvent* e) {
  if (e->type() == TPostedMessageEvent::EventType()) {
    const auto* m = static_cast<TPostedMessageEvent*>(e);
    if (m->Msg == WM_SOURCECHANGED) {
      TimerSourceChanged->stop();
      TimerSourceChanged->start();
    } else if (m->Msg == WM_PGNOPTIONCHANGE) {
      FRows.ApplyNextOptionChange();
    }
    return true;
  }
  return QDialog::event(e);
}

// ---- tab menu

QWidget* TFormOptions::PGNControlAt(QWidget* Page, const QPoint& Pos) const {
  if (!Page) return nullptr;
  for (QWidget* w = Page->childAt(Pos); w && w != Page; w = w->parentWidget()) {
    if (dynamic_cast<TFramePGNOptionsView*>(w) || dynamic_cast<TColumnPanel*>(w)) return w;
  }
  return nullptr;
}

void TFormOptions::PopupAddPGN() {
  auto* panel = dynamic_cast<TColumnPanel*>(PGNPopupControl);
  if (!panel) return;
  // The user's stored rows are in the list first: a new row is checked against them and saved with them.
  RestoreUserPGNRows();
  const TPGNNameCheck nameCheck = [this](const std::string& rowName) { return PGNRowNameFree(rowName, nullptr); };
  bool ok = false;
  std::unique_ptr<TFramePGNOptions> row = ShowAddEditPGN(panel, nullptr, nameCheck, ok);
  if (!ok || !row) return;
  const uint8_t source = row->Source();
  TFramePGNOptions* added = FRows.AppendN2kPGNOptions(std::move(row));
  TFramePGNOptionsView* view = AddRowView(*added, panel);
  added->ApplyEdits();
  added->ResetPriorityAndDelay();
  added->Edits.Source = source;  // keeps the source it was given
  added->SetSource(source);
  view->ShowEdits();
  // The new row's controls take their place in the Tab order: after the rows above them, before OK and Cancel.
  OrderPGNRowFocus();
  OrderWindowFocus();
  SaveUserPGNRows();
}

void TFormOptions::PopupEditPGN() {
  auto* view = dynamic_cast<TFramePGNOptionsView*>(PGNPopupControl);
  if (!view || !FRows.IsUserRow(&view->Row())) return;
  TFramePGNOptions* edited = &view->Row();
  // The row may keep its own description or take a new one, but not another row's: a row shown under the
  // name of another would be one of two lines alike, and a later start could not tell them apart.
  const TPGNNameCheck nameCheck = [this, edited](const std::string& rowName) {
    return PGNRowNameFree(rowName, edited);
  };
  bool ok = false;
  ShowAddEditPGN(view->parentWidget(), edited, nameCheck, ok);
  if (!ok) return;
  view->ShowCaption();
  view->ShowEdits();
  SaveUserPGNRows();
}

bool TFormOptions::PGNRowNameFree(const std::string& RowName, const TFramePGNOptions* Edited) const {
  // A row name in use (by the name a row was made with, or the one its description gives now) would make two
  // rows share their stored settings, or show two lines alike.
  for (int32_t i = 0; TFramePGNOptions* r = FRows.N2kPGNOptions(i); ++i)
    if (r != Edited && (r->Name() == RowName || MakePGNFrameName(r->GetDescription()) == RowName)) return false;
  return true;
}

void TFormOptions::PopupRemovePGN() {
  auto* view = dynamic_cast<TFramePGNOptionsView*>(PGNPopupControl);
  if (!view || !FRows.IsUserRow(&view->Row())) return;
  TFramePGNOptions* row = &view->Row();
  std::erase(FViews, view);
  PGNPopupControl = nullptr;
  delete view;
  FRows.RemoveN2kPGNOptions(row);  // under the locks, in their order
  SaveUserPGNRows();
}

namespace {

// The enumeration a field's constants are keys of; null for a field of another kind.
const TN2kEnumDescriptions* FieldEnumeration(const TN2kPGNField* Field) {
  return dynamic_cast<const TN2kPGNEnumField*>(Field) ? Field->ExtData.Enum : nullptr;
}

}  // namespace

void TFormOptions::SaveUserPGNRows() {
  TJSONValue list = TJSONValue::array();
  for (int32_t i = 0; TFramePGNOptions* row = FRows.N2kPGNOptions(i); ++i) {
    if (!FRows.IsUserRow(row)) continue;
    TJSONValue entry = TJSONValue::object();
    entry["Description"] = row->GetDescription();
    // The name the row was made with: its line's settings (tick, priority, period) are stored under it, and a
    // description edited since must not leave them behind.
    entry["Name"] = row->Name();
    entry["PGN"] = static_cast<uint64_t>(row->GetPGN());
    entry["Source"] = row->Source();
    const TFramePGNOptionsView* view = ViewOf(row);
    if (view && view->parentWidget()) entry["Panel"] = view->parentWidget()->objectName().toStdString();
    TJSONValue fields = TJSONValue::array();
    if (const TN2kMessageOut* out = row->GetMessageOut()) {
      for (int f = 1; f <= out->FieldCount() && f <= 0xFFFF; ++f) {
        const TN2kPGNField* field = out->GetField(static_cast<uint8_t>(std::min(f, 255)));
        const IDataSourcePtr source = out->GetDataSource(static_cast<uint16_t>(f));
        // Reserved fields bind themselves; an unbound field is sent as not available.
        if (!field || field->IsReserved() || !source) continue;
        TJSONValue binding = TJSONValue::object();
        binding["Field"] = f;
        if (!source->GetLinkID().empty()) {
          binding["Source"] = source->GetLinkID();
        } else if (const auto* constant = dynamic_cast<const TConstDataSource*>(source.get())) {
          binding["Constant"] = constant->GetValue();
          binding["DataType"] = static_cast<int>(constant->DataType());
        } else {
          continue;
        }
        fields.push_back(std::move(binding));
      }
    }
    entry["Fields"] = std::move(fields);
    list.push_back(std::move(entry));
  }
  for (const std::string& kept : FUnrestoredUserRows) list.push_back(TJSONValue::parse(kept, nullptr, false));
  WriteSetting("", OptionsSection, UserPGNRowsItem, list.dump());
}

void TFormOptions::SaveUserRowsAndTabsTo(const std::string& Order) {
  // No stored text is a lone control character: it stands for "not stored".
  static const std::string kAbsent(1, '\x01');
  for (const auto& [section, item] :
       {std::pair{OptionsSection, UserPGNRowsItem}, std::pair{UserPGNTabsSection, UserPGNTabsItem}}) {
    // None stored is none to keep: the file gets an empty list, not the one an earlier save left in it.
    const std::string value = ReadSetting("", section, item, kAbsent);
    WriteSetting(Order, section, item, value != kAbsent ? value : "[]");
  }
}

void TFormOptions::RestoreUserPGNRows() {
  if (FUserRowsRestored) return;
  FUserRowsRestored = true;
  const TJSONValue list = TJSONValue::parse(ReadSetting("", OptionsSection, UserPGNRowsItem, ""), nullptr, false);
  if (!list.is_array()) return;
  bool added = false;
  for (const TJSONValue& entry : list) {
    const std::string description = GetJSONStr(&entry, "Description", "");
    const TJSONValue* pgn = entry.is_object() && entry.contains("PGN") ? &entry["PGN"] : nullptr;
    std::unique_ptr<TN2kMessageOut> out =
        pgn && pgn->is_number_unsigned() ? TN2kMessageOut::Create2(pgn->get<uint64_t>()) : nullptr;
    // The name the row was first made with (its line's settings are stored under it), else the one its
    // description gives (a row stored before names were kept).
    std::string name = GetJSONStr(&entry, "Name", "");
    const std::string safe = name.starts_with("Frame_") ? name.substr(6) : std::string();
    if (safe.empty() || MakeSafeName(safe, SafeNameAll) != safe) name = MakePGNFrameName(description);
    bool free = !description.empty();
    for (int32_t i = 0; TFramePGNOptions* r = FRows.N2kPGNOptions(i); ++i)
      if (r->Name() == name) free = false;
    // Kept for a later start: a PGN no longer defined (the user's definitions file changed), or a name a row
    // of this start already has.
    if (!out || !out->PGNHeader() || !free) {
      if (entry.is_object()) FUnrestoredUserRows.push_back(entry.dump());
      continue;
    }
    if (const TJSONValue* fields = GetJSONArray(&entry, "Fields")) {
      // In field order: a repeating group's count comes before the fields of its copies.
      for (const TJSONValue& binding : *fields) {
        const int f = GetJSONInt(&binding, "Field", 0);
        if (f < 1 || f > out->FieldCount()) continue;
        IDataSourcePtr source;
        if (binding.contains("Source")) {
          source = FindDataSource(GetJSONStr(&binding, "Source", ""));
        } else if (binding.contains("Constant")) {
          const double value = GetJSONFloat(&binding, "Constant", 0);
          const TN2kEnumDescriptions* enums = FieldEnumeration(out->GetField(static_cast<uint8_t>(std::min(f, 255))));
          if (enums)
            source = std::make_shared<TConstEnumDataSource>(value, enums);
          else {
            const int kind = GetJSONInt(&binding, "DataType", DT_Number);
            source = std::make_shared<TConstDataSource>(
                value, kind >= 0 && kind < DT_Dummy ? static_cast<TDataTypes>(kind) : DT_Number);
          }
        }
        if (source) out->SetDataSource(static_cast<uint16_t>(f), source);
      }
    }
    const int source = std::clamp(GetJSONInt(&entry, "Source", 100), 0, 253);
    const PGN64 key = pgn->get<uint64_t>();
    auto row = TFramePGNOptions::Create2(description, static_cast<uint8_t>(source), out->GetDefPriority(), key,
                                         out->GetDefPeriod(), nullptr, nullptr);
    row->SetName(name);
    row->SetMessageOut(std::move(out));
    TFramePGNOptions* made = FRows.AppendN2kPGNOptions(std::move(row));
    QWidget* panel = findChild<TColumnPanel*>(Q(GetJSONStr(&entry, "Panel", "")));
    if (!panel) panel = findChild<TColumnPanel*>("ColumnPanelMisc");
    // The line reads what the row's settings hold (its tick, priority, period, source).
    AddRowView(*made, panel);
    added = true;
  }
  if (!added) return;
  FRows.ApplyAllEdits();
  OrderPGNRowFocus();
  OrderWindowFocus();
}

// ---- ports

void TFormOptions::ShowPortEdits() {
  EditNMEA0183Port->setText(Q(FOptions.Text("NMEA0183Port")));
  EditNMEA2000Port->setText(Q(FOptions.Text("NMEA2000Port")));
  EditNMEA0183BaudRate->setText(Q(FOptions.Text("NMEA0183BaudRate")));
  EditNMEA2000BaudRate->setText(Q(FOptions.Text("NMEA2000BaudRate")));
  CBUseListForNMEA0183Port->setChecked(FOptions.Bool("UseListForNMEA0183Port"));
  CBUseListForNMEA2000Port->setChecked(FOptions.Bool("UseListForNMEA2000Port"));
  ApplyUseList();
}

void TFormOptions::SelectChoice(QComboBox* Box, const char* Item) {
  const TOptionDef& def = *FindOptionDef(Item);
  const std::string text = FOptions.Text(Item);
  const int choice = OptionChoiceIndex(def, text);
  const QString shown = Q(choice >= 0 ? OptionChoices(def)[static_cast<size_t>(choice)] : text);
  int index = Box->findText(shown);
  if (index < 0 && def.Typed && OptionTextProblem(def, text).empty()) {
    // In the port's order of rates.
    const auto rates = def.Typed();
    const auto rank = [&rates](const QString& rate) {
      return std::find(rates.begin(), rates.end(), rate.toStdString()) - rates.begin();
    };
    index = 0;
    while (index < Box->count() && rank(Box->itemText(index)) < rank(shown)) ++index;
    Box->insertItem(index, shown);
  }
  if (index >= 0) Box->setCurrentIndex(index);
}

void TFormOptions::WatchTypedBaudRate(QLineEdit* Edit, const char* Item) {
  Edit->setToolTip("Baud rate");
  auto* check = new TCheckLegal(Edit);
  check->SetWarningColor(QColor(255, 0, 0));
  check->SetShowHint(true);
  check->OnCheck = [Edit, Item](TCheckLegal& c) {
    const std::string why = OptionTextProblem(*FindOptionDef(Item), Edit->text().toStdString());
    c.SetResult(why.empty(), why);
  };
  connect(Edit, &QLineEdit::textEdited, this, [this, Item](const QString& text) {
    if (OptionTextProblem(*FindOptionDef(Item), text.toStdString()).empty()) FOptions.SetText(Item, text.toStdString());
  });
  connect(Edit, &QLineEdit::textChanged, check, [Edit, check] {
    check->DoCheck();
    if (Edit->hasFocus()) ShowRefusedValue(Edit);
  });
}

void TFormOptions::ApplyUseList() {
  if (FIsParentRunning) return;
  const bool l0183 = CBUseListForNMEA0183Port->isChecked();
  const bool l2000 = CBUseListForNMEA2000Port->isChecked();
  CBSelectNMEA0183Port->setVisible(l0183);
  CBNMEA0183BaudRate->setVisible(l0183);
  EditNMEA0183Port->setVisible(!l0183);
  EditNMEA0183BaudRate->setVisible(!l0183);
  CBSelectNMEA2000Port->setVisible(l2000);
  CBNMEA2000BaudRate->setVisible(l2000);
  EditNMEA2000Port->setVisible(!l2000);
  EditNMEA2000BaudRate->setVisible(!l2000);
}

void TFormOptions::SetIsParentRunning(bool value) {
  FIsParentRunning = value;
  for (QComboBox* cb : {CBSelectNMEA0183Port, CBNMEA0183BaudRate, CBSelectNMEA2000Port, CBNMEA2000BaudRate})
    cb->setVisible(!value);
  for (QLineEdit* e : {EditNMEA0183Port, EditNMEA0183BaudRate, EditNMEA2000Port, EditNMEA2000BaudRate}) {
    e->setVisible(value);
    e->setEnabled(!value);
  }
  CBUseListForNMEA0183Port->setEnabled(!value);
  CBUseListForNMEA2000Port->setEnabled(!value);
  if (!value) ApplyUseList();
}

void TFormOptions::UpdateActisenseControls(bool SelectStartByte) {
  const bool ngt = FOptions.IsActisenseN2kPort();
  CBShowActisenseNGT1Messages->setVisible(ngt);
  if (ngt && SelectStartByte) FOptions.SetText("ActisenseStartByte", "0x94");
  SelectChoice(CBActisenseStartByte, "ActisenseStartByte");
}

void TFormOptions::FillPortCombos() {
  const auto entries = FPorts.DropDownEntries();
  for (auto [cb, item] :
       {std::pair{CBSelectNMEA0183Port, "NMEA0183Port"}, std::pair{CBSelectNMEA2000Port, "NMEA2000Port"}}) {
    cb->clear();
    for (const TComPortEntry* e : entries) cb->addItem(Q(e->Text), e->Port ? Q(e->Port->PortName) : QString());
    ShowPortInList(cb, FOptions.Text(item));
  }
}

void TFormOptions::ShowPortInList(QComboBox* Box, const std::string& PortText) {
  const std::string name = PortNameFromText(PortText);
  int index = name.empty() && Box->count() > 0 ? 0 : -1;
  for (int i = 1; i < Box->count() && !name.empty(); ++i)
    if (Box->itemData(i).toString().toStdString() == name) index = i;
  Box->setCurrentIndex(index);
  // A port the list does not hold is shown as its text, never as another port's entry.
  Box->setPlaceholderText(index < 0 ? Q(PortText) : QString());
}

void TFormOptions::CBSelectNMEA0183PortChange() {
  const int i = CBSelectNMEA0183Port->currentIndex();
  if (i < 0) {
    // The port in use is not in the list (unplugged, or typed): the rate chosen is still that port's.
    FOptions.SetText("NMEA0183BaudRate", CBNMEA0183BaudRate->currentText().toStdString());
    EditNMEA0183BaudRate->setText(Q(FOptions.Text("NMEA0183BaudRate")));
    return;
  }
  const std::string port = CBSelectNMEA0183Port->currentData().toString().toStdString();
  ChooseNMEA0183Port(FOptions, port, CBNMEA0183BaudRate->currentText().toStdString());
  EditNMEA0183Port->setText(Q(FOptions.Text("NMEA0183Port")));
  EditNMEA0183BaudRate->setText(Q(FOptions.Text("NMEA0183BaudRate")));
}

void TFormOptions::CBSelectNMEA2000PortChange() {
  const int i = CBSelectNMEA2000Port->currentIndex();
  if (i < 0) {
    FOptions.SetText("NMEA2000BaudRate", CBNMEA2000BaudRate->currentText().toStdString());
    EditNMEA2000BaudRate->setText(Q(FOptions.Text("NMEA2000BaudRate")));
    return;
  }
  const bool ngt = ChooseNMEA2000Port(FOptions, CBSelectNMEA2000Port->currentText().toStdString(),
                                      CBNMEA2000BaudRate->currentText().toStdString());
  EditNMEA2000Port->setText(Q(FOptions.Text("NMEA2000Port")));
  EditNMEA2000BaudRate->setText(Q(FOptions.Text("NMEA2000BaudRate")));
  CBShowActisenseNGT1Messages->setVisible(ngt);
  SelectChoice(CBActisenseStartByte, "ActisenseStartByte");
}

// ---- devices

void TFormOptions::FillDeviceRow(int Row, const TN2kSimulatorDevice& Device) {
  SGDevices->SetCell(0, Row, Device.Enabled() ? "\u2713" : "");
  SGDevices->SetCell(1, Row, Device.SendDeviceInfo() ? "\u2713" : "");
  SGDevices->SetCell(2, Row, QString::number(Device.Source()));
  SGDevices->SetCell(3, Row, QString::number(Device.ManufacturerCode()));
  SGDevices->SetCell(4, Row, QString::number(Device.UniqueNumber()));
  // Right-aligned in a row not selected (the cells' drawing places them); selected, the grid's own drawing.
  for (int c : {ManufacturerIDCol, UniqueNumberCol})
    if (QTableWidgetItem* item = SGDevices->item(Row, c)) item->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
  // The "Enabled" and "Info" marks sit centred in their cells.
  for (int c : {0, 1})
    if (QTableWidgetItem* item = SGDevices->item(Row, c)) item->setTextAlignment(Qt::AlignCenter);
  SGDevices->SetCell(5, Row, Q(Device.ModelID));
  for (int c = 0; c < 6; ++c)
    if (QTableWidgetItem* item = SGDevices->item(Row, c)) item->setData(DeviceDisabledRole, !Device.Enabled());
}

void TFormOptions::AddDevices() {
  // The grid keeps one data row, empty while there is no device; the first device added fills it.
  StringGridClear(SGDevices);
  const char* headers[] = {"Enabled", "Info", "Source", "Man. ID", "Uniq. ID", "Model ID"};
  for (int c = 0; c < 6; ++c) SGDevices->SetCell(c, 0, headers[c]);
  SGDevices->setHorizontalHeaderLabels({headers[0], headers[1], headers[2], headers[3], headers[4], headers[5]});
  SGDevices->setRowHidden(0, true);
  for (int c = 0; c < 5; ++c) SGDevices->setColumnWidth(c, c < 3 ? 60 : 80);
  for (size_t i = 0; auto d = FDevices.Device(i); ++i) AddDeviceRow(d);
  // The list starts on its first device (where Tab into the table stops), not on the last one added.
  if (SGDevices->ObjectAs<TN2kSimulatorDevice>(1)) StringGridSelectRow(SGDevices, 1);
}

void TFormOptions::AddDeviceRow(const TN2kSimulatorDevicePtr& Device) {
  const int row = StringGridAddRow(SGDevices, false);
  SGDevices->SetObject(row, Device);
  FillDeviceRow(row, *Device);
  StringGridSelectRow(SGDevices, row);
}

TN2kSimulatorDevicePtr TFormOptions::SelectedDevice() const {
  const int row = StringGridSelectedRow(SGDevices);
  return row >= 0 ? SGDevices->ObjectAs<TN2kSimulatorDevice>(row) : nullptr;
}

void TFormOptions::ActionDeviceAddExecute() {
  TN2kSimulatorDevicePtr d = FDeviceEditor.AddDevice();
  if (!d) return;
  AddDeviceRow(d);
  FDevicesModel.AddDevice(d);
  TimerSourceChangedTimer();
}

void TFormOptions::ActionDeviceEditExecute() {
  TN2kSimulatorDevicePtr d = SelectedDevice();
  if (!d || (FIsParentRunning && d->Enabled())) return;
  if (FDeviceEditor.EditDevice(d.get())) FDevicesModel.DeviceEdited();
  TimerSourceChangedTimer();
}

void TFormOptions::ActionDeviceRemoveExecute() {
  TN2kSimulatorDevicePtr d = SelectedDevice();
  if (!d || !YesNoBox(RemoveDeviceQuestion(*d), true)) return;
  // The last device's row stays, emptied: the grid always keeps one data row.
  StringGridDeleteRow(SGDevices, StringGridSelectedRow(SGDevices));
  FDevicesModel.RemoveDevice(d);
}

void TFormOptions::ActionDeviceEnabledExecute(bool Checked) {
  TN2kSimulatorDevicePtr d = SelectedDevice();
  if (!d) return;
  FDevicesModel.SetDeviceEnabled(*d, Checked);
  FillDeviceRow(StringGridSelectedRow(SGDevices), *d);
}

void TFormOptions::ActionDeviceSendInfoExecute(bool Checked) {
  auto d = SelectedDevice();
  if (!d) return;
  FDevicesModel.SetDeviceSendInfo(*d, Checked);
  FillDeviceRow(StringGridSelectedRow(SGDevices), *d);
}

void TFormOptions::ActionEnableAllDevicesExecute() {
  FDevicesModel.EnableAll();
  for (int r = 1; r < SGDevices->RowCount(); ++r)
    if (auto d = SGDevices->ObjectAs<TN2kSimulatorDevice>(r)) FillDeviceRow(r, *d);
}

void TFormOptions::ActionDisableAllDevicesExecute() {
  FDevicesModel.DisableAll();
  for (int r = 1; r < SGDevices->RowCount(); ++r)
    if (auto d = SGDevices->ObjectAs<TN2kSimulatorDevice>(r)) FillDeviceRow(r, *d);
}

QMenu* TFormOptions::DevicesPopupMenu() {
  if (!FDevicesMenu) {
    FDevicesMenu = new QMenu(this);
    FDevicesMenu->setObjectName("PopupMenuDevices");
    FDevicesMenu->setToolTipsVisible(true);
    LetKeysReachGreyedCommands(FDevicesMenu);
    auto add = [this](const char* name, const char* text) {
      QAction* a = FDevicesMenu->addAction(text);
      a->setObjectName(name);
      return a;
    };
    connect(add("ActionDeviceAdd", "Add"), &QAction::triggered, this, [this] { ActionDeviceAddExecute(); });
    connect(add("ActionDeviceEdit", "Edit"), &QAction::triggered, this, [this] { ActionDeviceEditExecute(); });
    connect(add("ActionDeviceRemove", "Remove"), &QAction::triggered, this, [this] { ActionDeviceRemoveExecute(); });
    QAction* enabled = add("ActionDeviceEnabled", "Enabled");
    enabled->setCheckable(true);
    connect(enabled, &QAction::triggered, this, [this](bool on) { ActionDeviceEnabledExecute(on); });
    QAction* info = add("ActionDeviceSendInfo", "Send device information");
    info->setCheckable(true);
    connect(info, &QAction::triggered, this, [this](bool on) { ActionDeviceSendInfoExecute(on); });
    FDevicesMenu->addSeparator();
    connect(add("ActionEnableAllDevices", "Enable all devices"), &QAction::triggered, this,
            [this] { ActionEnableAllDevicesExecute(); });
    connect(add("ActionDisableAllDevices", "Disable all devices"), &QAction::triggered, this,
            [this] { ActionDisableAllDevicesExecute(); });
  }
  // "Edit", "Remove", "Enabled" and the info check need a selected device; an enabled device is not edited
  // while the program runs.
  const auto d = SelectedDevice();
  for (const char* name : {"ActionDeviceRemove", "ActionDeviceEnabled", "ActionDeviceSendInfo"})
    FDevicesMenu->findChild<QAction*>(name)->setEnabled(d != nullptr);
  QAction* edit = FDevicesMenu->findChild<QAction*>("ActionDeviceEdit");
  const bool runningDevice = d && FIsParentRunning && d->Enabled();
  edit->setEnabled(d && !runningDevice);
  edit->setToolTip(runningDevice ? QStringLiteral("An enabled device cannot be edited while the program runs")
                                 : QString());
  FDevicesMenu->findChild<QAction*>("ActionDeviceEnabled")->setChecked(d && d->Enabled());
  FDevicesMenu->findChild<QAction*>("ActionDeviceSendInfo")->setChecked(d && d->SendDeviceInfo());
  return FDevicesMenu;
}

// ---- track

void TFormOptions::ShowTrackRows(bool Visible) {
  for (QWidget* w : {static_cast<QWidget*>(EditPoints), static_cast<QWidget*>(EditTotalPoints),
                     static_cast<QWidget*>(EditTotalLength), static_cast<QWidget*>(EditFirstTrackPoint),
                     static_cast<QWidget*>(EditLastTrackPoint)})
    w->parentWidget()->setVisible(Visible);
}

void TFormOptions::ShowTrackInfo(const ITrackPtr& Track) {
  const bool has = Track != nullptr;
  ShowTrackRows(has);
  if (!has) {
    EditTrackName->clear();
    return;
  }
  const int count = Track->GetCount();
  EditPoints->setText(QString::number(count));
  EditTotalPoints->setText(QString::number(count));
  EditTotalLength->setText(QString::number(Track->GetTotalLength() / 1852.0, 'f', 3));
  const int top = std::max(0, count - 1);
  const int last = EditLastTrackPoint->value();
  EditFirstTrackPoint->setMaximum(top);
  EditLastTrackPoint->setMaximum(top);
  if (last == 0 || last > top) EditLastTrackPoint->setValue(top);
}

std::string TFormOptions::SelectTrackInFile(const std::string& File) {
  std::vector<std::string> tracks;
  ListTracksInFile(File, tracks, -1, false, {});
  if (tracks.empty()) {
    ShowMessageText("No tracks found on file: " + File);
    return "";
  }
  if (tracks.size() == 1) return tracks[0];
  if (SelectTrack) return SelectTrack(tracks);
  if (!FTrackSelection) FTrackSelection = new TFormTrackSelection(this);
  return FTrackSelection->Select(tracks);
}

QStringList TFormOptions::TrackDialogFilters() {
  QStringList filters{"All files (*)"};
  // The registry gives "name|pattern|name|pattern..." with patterns separated by ';'.
  const QStringList parts = QString::fromStdString(TrackFileFilter()).split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns.trimmed() + ")";
  }
  return filters;
}

void TFormOptions::ButtonSelectTrackClick() {
  QFileDialog dialog(this, "Select track");
  dialog.setObjectName("OpenDialogTrack");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList filters = TrackDialogFilters();
  dialog.setNameFilters(filters);
  // The stored index counts from 1, as the filter list is shown to the user.
  const int index = FOptions.Int("LastFileFilterIndex");
  if (index >= 1 && index <= filters.size()) dialog.selectNameFilter(filters[index - 1]);
  const std::string path = FOptions.Text("TrackPath");
  if (!path.empty()) dialog.setDirectory(QFileInfo(QString::fromStdString(path)).absolutePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  FOptions.SetInt("LastFileFilterIndex", static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
  const std::string file = dialog.selectedFiles().first().toStdString();
  const std::string name = SelectTrackInFile(file);
  if (name.empty()) return;
  FOptions.SetText("TrackPath", file);
  FOptions.SetText("TrackName", name);
  EditTrackName->setText(Q(name));
  // The hourglass goes away again whatever the loader does.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct RestoreCursor {
    ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  FTempTrack = LoadTrackWithProgress(file, name);
  FTrackDropped = FTempTrack == nullptr;
  ShowTrackInfo(FTempTrack);
}

void TFormOptions::ButtonClearTrackClick() {
  FTempTrack = nullptr;
  FTrackDropped = true;
  ShowTrackInfo(nullptr);
}

const ITrackPtr& TFormOptions::Track() {
  if (!FTrackLoaded) LoadTrack();
  return FTrack;
}

void TFormOptions::LoadTrack() {
  FTrackLoaded = true;
  const std::string path = FOptions.Text("TrackPath");
  FTrack = path.empty() ? nullptr : LoadTrackWithProgress(path, FOptions.Text("TrackName"));
  ShowTrackInfo(FTrack);
}

// ---- life cycle

void TFormOptions::LoadUdpSettings() {
  const TUdpListenSettings s = FOptions.UdpListenSettings();
  EditUDPPort->setValue(s.Port);
  CBListenNMEA0183->setChecked(s.NMEA0183);
  CBListenNMEA2000->setChecked(s.NMEA2000);
}

void TFormOptions::SaveUdpSettings() {
  FOptions.SetUdpListenSettings({EditUDPPort->value(), CBListenNMEA0183->isChecked(), CBListenNMEA2000->isChecked()});
}

void TFormOptions::FormShow() {
  FTempTrack = Track();
  FTrackDropped = false;
  EditTrackName->setText(Q(FOptions.Text("TrackName")));
  ShowTrackInfo(FTrack);
  // After ShowTrackInfo: the part of the track followed as the page shows it.
  FShown = TShownState{.NMEA0183Port = FOptions.Text("NMEA0183Port"),
                       .NMEA2000Port = FOptions.Text("NMEA2000Port"),
                       .NMEA0183BaudRate = FOptions.Text("NMEA0183BaudRate"),
                       .NMEA2000BaudRate = FOptions.Text("NMEA2000BaudRate"),
                       .ActisenseStartByte = FOptions.Text("ActisenseStartByte"),
                       .TrackName = FOptions.Text("TrackName"),
                       .TrackPath = FOptions.Text("TrackPath"),
                       .FirstTrackPoint = EditFirstTrackPoint->value(),
                       .LastTrackPoint = EditLastTrackPoint->value(),
                       .MaxSavedMessages = static_cast<int>(FOptions.Int("MaxSavedMessages")),
                       .Units = UnitsInUse(),
                       .Limits = {}};
  for (const TValueFrameItem& f : FValueFrames) FShown->Limits.push_back(FOptions.Double(f.Item));
  PageControlOptions->setCurrentIndex(FOptions.Int("SelectedMainPage"));
  const int pgnPage = FOptions.Int("SelectedPGNPage");
  PageControlPGNs->setCurrentIndex(pgnPage < PageControlPGNs->count() ? pgnPage : 0);
  SelectChoice(CBSelectNMEA0183Termination, "NMEA0183Termination");
  OrderPGNRowFocus();
  OrderWindowFocus();
  if (FIsParentRunning) return;
  FPorts.EnumCommPorts();
  FillPortCombos();
  SelectChoice(CBNMEA0183BaudRate, "NMEA0183BaudRate");
  SelectChoice(CBNMEA2000BaudRate, "NMEA2000BaudRate");
  SelectChoice(CBActisenseStartByte, "ActisenseStartByte");
}

QLineEdit* TFormOptions::RefusedEdit() const {
  const auto refuses = [](QLineEdit* e) {
    const auto* check = e->findChild<TCheckLegal*>(QString(), Qt::FindDirectChildrenOnly);
    return !e->isHidden() && e->isEnabled() && check && !check->OK();
  };
  for (QLineEdit* e : {EditNMEA0183BaudRate, EditNMEA2000BaudRate})
    if (refuses(e)) return e;
  for (TFramePGNOptionsView* v : FViews)
    if (TEditDoubleIni* e = v->RefusedEdit()) return e;
  return nullptr;
}

bool TFormOptions::ButtonOKClick() {
  // A limit typed and not left is taken as leaving its box takes it: OK pressed from the accessibility bus moves
  // no focus. Text a frame refuses leaves its limit as it was.
  for (const TValueFrameItem& f : FValueFrames) f.Frame->TakeTypedText();
  if (QLineEdit* refused = RefusedEdit()) {
    // Its page and tab come forward, scrolled to it, and it says why where the user typed.
    for (QTabWidget* tabs : {PageControlOptions, PageControlPGNs})
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(refused)) tabs->setCurrentIndex(i);
    for (QWidget* w = refused->parentWidget(); w; w = w->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(refused);
    refused->setFocus(Qt::OtherFocusReason);
    ShowRefusedValue(refused);
    return false;
  }
  if (FTempTrack != FTrack) FTrack = FTempTrack;
  FTrackLoaded = true;
  // The saved track goes only when the user dropped it here: a track file that cannot be read just now (a
  // drive not mounted) keeps its place in the settings.
  if (!FTrack && FTrackDropped) {
    FOptions.SetText("TrackName", "");
    FOptions.SetText("TrackPath", "");
    EditFirstTrackPoint->setValue(0);
    EditLastTrackPoint->setValue(0);
  }
  FRows.ApplyAllEdits();
  SaveUdpSettings();
  FOptions.TakePortNames();
  FPorts.EndProbing();
  UnitChoiceSettings(PageControlOptions->widget(5), false);
  // What the frames refused is not kept: they show the limits in use when the window opens again.
  for (const TValueFrameItem& f : FValueFrames) f.Frame->DropTypedText();
  return true;
}

void TFormOptions::DropRefusedValues() {
  for (TFramePGNOptionsView* v : FViews) v->DropRefusedValues();
  // A limit typed and not left is dropped before the window goes: the focus leaving it then would take it.
  for (const TValueFrameItem& f : FValueFrames) f.Frame->DropTypedText();
  for (auto [edit, item] :
       {std::pair{EditNMEA0183BaudRate, "NMEA0183BaudRate"}, std::pair{EditNMEA2000BaudRate, "NMEA2000BaudRate"}})
    edit->setText(Q(FOptions.Text(item)));
  QToolTip::hideText();
}

void TFormOptions::ButtonCancelClick() {
  DropRefusedValues();
  FTempTrack = nullptr;
  FTrackDropped = false;
  if (FShown) {
    // The ports go back to what the window showed when it opened, not to the store: ports accepted earlier in
    // the session are written there only when the program closes. The baud rates and the start byte go back
    // with the ports they were picked with: a port given back is not opened at a cancelled rate, a gateway is
    // not driven with a box's byte, nor a box with a gateway's.
    FOptions.SetText("NMEA0183Port", FShown->NMEA0183Port);
    FOptions.SetText("NMEA2000Port", FShown->NMEA2000Port);
    FOptions.SetText("NMEA0183BaudRate", FShown->NMEA0183BaudRate);
    FOptions.SetText("NMEA2000BaudRate", FShown->NMEA2000BaudRate);
    FOptions.SetText("ActisenseStartByte", FShown->ActisenseStartByte);
    // A track chosen and then cancelled leaves the saved name and file together as they were, and the part of
    // the saved track followed as it was, not cut to the cancelled track's length. The point edits take their
    // whole range first (the cancelled track lowered it); ShowTrackInfo limits them to the saved track again.
    FOptions.SetText("TrackName", FShown->TrackName);
    FOptions.SetText("TrackPath", FShown->TrackPath);
    for (auto [edit, item, value] : {std::tuple{EditFirstTrackPoint, "FirstTrackPoint", FShown->FirstTrackPoint},
                                     std::tuple{EditLastTrackPoint, "LastTrackPoint", FShown->LastTrackPoint}}) {
      edit->setMaximum(static_cast<int>(FindOptionDef(item)->Max));
      edit->setValue(value);
    }
    // The message store's size goes back as well: a lowered size put in force would drop recorded messages the
    // user did not mean to give up.
    EditMaxSavedMessages->setValue(FShown->MaxSavedMessages);
    FOptions.SetInt("MaxSavedMessages", FShown->MaxSavedMessages);
    // The limits go back as the window showed them: each frame writes into the options as soon as it takes a
    // value (leaving its box takes what was typed, a mouse click on Cancel among others), and a limit kept there
    // would be saved at the close and run on at the next start while this run goes on with the old one.
    for (size_t i = 0; i < FValueFrames.size() && i < FShown->Limits.size(); ++i) {
      FOptions.SetDouble(FValueFrames[i].Item, FShown->Limits[i]);
      FValueFrames[i].Frame->Value()->SetValue(FShown->Limits[i]);
    }
  }
  ShowPortEdits();
  SelectChoice(CBNMEA0183BaudRate, "NMEA0183BaudRate");
  SelectChoice(CBNMEA2000BaudRate, "NMEA2000BaudRate");
  UpdateActisenseControls(false);
  EditTrackName->setText(Q(FOptions.Text("TrackName")));
  ShowTrackInfo(FTrack);
  LoadUdpSettings();
  UnitChoiceSettings(PageControlOptions->widget(5), true);
  // The units go back to what the window showed when it opened: with none stored yet, reading the choices again
  // keeps the units chosen on the page. A unit given back shows at once in every choice of its kind.
  if (FShown)
    for (const auto& [definition, unit] : FShown->Units)
      if (definition->GetSelectedUnit() != unit) definition->SetUnit(unit);
}

void TFormOptions::reject() {
  ButtonCancelClick();
  QDialog::reject();
}

int TFormOptions::HelpContext() const {
  static constexpr int Topics[] = {19, 30, 21, 25, 22, 130};
  const int i = PageControlOptions->currentIndex();
  return i >= 0 && i < 6 ? Topics[i] : 0;
}

}  // namespace tidewell
