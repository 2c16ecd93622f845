/*
 * Lets the user compose a message search rule and converts it both ways between the widgets and a
 * find rule. GetRawFind gathers the widgets through ReadFields, and SetRawFind goes back through
 * FieldsFromRule and WriteFields. In between, signals keep the widgets in step: check boxes run
 * UpdateUseFields, while the PGN and manufacturer edits run PGNChanged and MfgCodeChanged, which
 * select the matching list rows and show the manufacturer and instance inputs only where they
 * apply. The lists, the page and the default times are set in showEvent, so SetDefStartEndTime has
 * to be called before the dialog is shown.
 */
#include "console/form_find_message.h"

#include "foundation/ui/accessible_caption.h"

#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_database.h"
#include "foundation/date_time_input.h"
#include "foundation/number_text.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/date_time_edits.h"
#include "foundation/ui/help_viewer.h"
#include "foundation/ui/ini_controls.h"
#include "messages/n2k_pgn_kinds.h"
#include "platform/ui/font_aliases.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tidewell {

namespace {

// Hands the widget back so that it can be made, named and stored in one expression.
template <typename T>
T* Named(T* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// A value edit whose rule is not in use: disabled, its value kept but shown as blanks (the text is drawn in
// the field's own colour).
void ShowInUse(QLineEdit* edit, bool inUse) {
  edit->setEnabled(inUse);
  QPalette p = edit->palette();
  // Only the colours for the disabled state change, so enabling the edit shows its text again.
  // text() returns the value all the while, and ReadFields can read it from an edit that looks
  // blank.
  p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Disabled, QPalette::Base));
  edit->setPalette(p);
}

// Text that is not a number gives def, and the result is then limited to lo..hi. With 255, 0 and
// 255, as for the source, "abc" reads as 255, "300" as 255 and "-4" as 0.
double NumberOf(const TEditIni* e, double def, double lo, double hi) {
  const double v = StrToFloatDef(e->text().toStdString(), def);
  return std::clamp(v, lo, hi);
}

}  // namespace

// The button triggers the F1 action, so both ways share one handler. The topic is a function,
// asked at each request, so an id that changes after the dialog was built is still followed.
void AddHelpButton(QWidget* dialog, QPushButton* button, std::function<int()> topic) {
  // An auto-default button becomes the dialog's default while it has the focus, and Enter would
  // then open help.
  button->setAutoDefault(false);
  auto* help = new QAction(dialog);
  help->setObjectName("ActionHelp");
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The shortcut works only once the action belongs to a widget, and its context limits it to this
  // dialog and the widgets inside it.
  dialog->addAction(help);
  QObject::connect(help, &QAction::triggered, dialog, [topic] { ShowHelpContext(topic()); });
  QObject::connect(button, &QPushButton::clicked, help, &QAction::trigger);
}

TFormFindMessage::TFormFindMessage(QWidget* AOwner, const std::string& Name) : QDialog(AOwner) {
  setObjectName(QString::fromStdString(Name));
  setWindowTitle("Find message");
  QFont f(FontAlias("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  resize(635, 281);

  auto* outer = new QHBoxLayout(this);
  auto* rules = new QVBoxLayout;
  outer->addLayout(rules, 1);
  auto* buttons = new QVBoxLayout;
  outer->addLayout(buttons);
  ButtonFind = Named(new QPushButton("Find", this), "ButtonFind");
  ButtonFind->setDefault(true);
  ButtonCancel = Named(new QPushButton("Cancel", this), "ButtonCancel");
  CBFindForward = Named(new TCheckBoxIni(this), "CBFindForward");
  CBFindForward->setText("Find forward");
  CBFindForward->setChecked(true);
  ButtonHelp = Named(new QPushButton("Help", this), "ButtonHelp");
  AddHelpButton(this, ButtonHelp, [this] { return FHelpID; });
  buttons->addWidget(ButtonFind);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(CBFindForward);
  buttons->addStretch(1);
  buttons->addWidget(ButtonHelp);
  connect(ButtonFind, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* type = new QGroupBox("Message type", this);
  auto* typeLayout = new QHBoxLayout(type);
  RBNMEA0183 = Named(new QRadioButton("NMEA0183", type), "RBNMEA0183");
  RBNMEA2000 = Named(new QRadioButton("NMEA2000", type), "RBNMEA2000");
  RBNMEA2000->setChecked(true);
  typeLayout->addWidget(RBNMEA0183);
  typeLayout->addWidget(RBNMEA2000);
  typeLayout->addStretch(1);
  rules->addWidget(type);

  auto* times = new QGridLayout;
  auto timeRow = [&](int row, const char* caption, const char* cbName, const char* dateName, const char* timeName,
                     const char* hint, TCheckBoxIni*& cb, TDateEditPicker*& date, TTimeEdit*& time) {
    cb = Named(new TCheckBoxIni(this), cbName);
    cb->setText(caption);
    cb->setToolTip(hint);
    date = Named(new TDateEditPicker(this), dateName);
    time = Named(new TTimeEdit(this), timeName);
    // A row not in use shows an empty, disabled edit where its date picker stands; the picker keeps the date.
    auto* unused = Named(new QLineEdit(this), (std::string(dateName) + "Unused").c_str());
    unused->setEnabled(false);
    unused->hide();
    times->addWidget(cb, row, 0);
    times->addWidget(date, row, 1);
    // Shares the grid cell with the picker. UpdateUseFields shows exactly one of the two.
    times->addWidget(unused, row, 1);
    times->addWidget(time, row, 2);
    SayAs(date, QString(caption) + ", date");
    SayAs(unused, QString(caption) + ", date");
    SayAs(time, QString(caption) + ", time");
    connect(cb, &QCheckBox::toggled, this, [this] { UpdateUseFields(); FChanged = true; });
    // The date and time are part of the rule too.
    connect(date->DateEdit, &QLineEdit::textChanged, this, [this] { FChanged = true; });
    connect(time, &QLineEdit::textChanged, this, [this] { FChanged = true; });
  };
  timeRow(0, "Start time", "CBUseStartTime", "DateStart", "TimeStart",
          "Start time rule is valid when message time >= defined time", CBUseStartTime, DateStart, TimeStart);
  timeRow(1, "End time", "CBUseEndTime", "DateEnd", "TimeEnd",
          "End time rule is valid when message time <= defined time", CBUseEndTime, DateEnd, TimeEnd);
  rules->addLayout(times);

  PageControl1 = Named(new QStackedWidget(this), "PageControl1");
  rules->addWidget(PageControl1, 1);
  auto* page0183 = Named(new QWidget(PageControl1), "TabSheetNMEA0183");
  auto* l0183 = new QGridLayout(page0183);
  auto* textLabel = new QLabel("Text", page0183);
  l0183->addWidget(textLabel, 0, 0);
  EditNMEA0183FindText = Named(new TEditIni(page0183), "EditNMEA0183FindText");
  textLabel->setBuddy(EditNMEA0183FindText);
  EditNMEA0183FindText->setToolTip("Type text to be find. E.g. RMC or $GPRMC");
  l0183->addWidget(EditNMEA0183FindText, 0, 1);
  l0183->setRowStretch(1, 1);
  auto* page2000 = Named(new QWidget(PageControl1), "TabSheetNMEA2000");
  auto* l2000 = new QGridLayout(page2000);
  auto* dataLabel = new QLabel("Data", page2000);
  l2000->addWidget(dataLabel, 0, 0);
  EditNMEA2000FindData = Named(new TEditIni(page2000), "EditNMEA2000FindData");
  dataLabel->setBuddy(EditNMEA2000FindData);
  EditNMEA2000FindData->setToolTip(
      "Type data to be find in hex like FFDC. You can separate bytes with space FF DC.");
  l2000->addWidget(EditNMEA2000FindData, 0, 1, 1, 3);
  CBUsePGN = Named(new TCheckBoxIni(page2000), "CBUsePGN");
  CBUsePGN->setText("PGN");
  CBUsePGN->setToolTip("Select or type PGN value for rule. Some PGNs has instance or ID, which can be used also as rule.");
  EditPGN = Named(new TEditIni(page2000), "EditPGN");
  EditPGN->setText("0");
  ComboBoxSelectPGN = Named(new QComboBox(page2000), "ComboBoxSelectPGN");
  l2000->addWidget(CBUsePGN, 1, 0);
  l2000->addWidget(EditPGN, 1, 1);
  l2000->addWidget(ComboBoxSelectPGN, 1, 2, 1, 2);
  CBUseInstance = Named(new TCheckBoxIni(page2000), "CBUseInstance");
  CBUseInstance->setText("Instance/ID");
  EditInstance = Named(new TEditIni(page2000), "EditInstance");
  EditInstance->setText("0");
  l2000->addWidget(CBUseInstance, 2, 0);
  l2000->addWidget(EditInstance, 2, 1);
  LabelMfgCode = Named(new QLabel("Mfg code", page2000), "LabelMfgCode");
  EditMfgCode = Named(new TEditIni(page2000), "EditMfgCode");
  EditMfgCode->setText("2045");
  ComboBoxManufacturers = Named(new QComboBox(page2000), "ComboBoxManufacturers");
  l2000->addWidget(LabelMfgCode, 3, 0);
  l2000->addWidget(EditMfgCode, 3, 1);
  l2000->addWidget(ComboBoxManufacturers, 3, 2, 1, 2);
  CBUseSource = Named(new TCheckBoxIni(page2000), "CBUseSource");
  CBUseSource->setText("Source");
  CBUseSource->setToolTip("Message sender source address.");
  EditSource = Named(new TEditIni(page2000), "EditSource");
  EditSource->setText("255");
  CBUseDestination = Named(new TCheckBoxIni(page2000), "CBUseDestination");
  CBUseDestination->setText("Destination");
  CBUseDestination->setToolTip("Message destination address.");
  EditDestination = Named(new TEditIni(page2000), "EditDestination");
  EditDestination->setText("255");
  l2000->addWidget(CBUseSource, 4, 0);
  l2000->addWidget(EditSource, 4, 1);
  l2000->addWidget(CBUseDestination, 5, 0);
  l2000->addWidget(EditDestination, 5, 1);
  l2000->setColumnStretch(3, 1);
  l2000->setRowStretch(6, 1);
  // Each edit is heard as the rule it sets; the lists beside them as what they choose from.
  LabelMfgCode->setBuddy(EditMfgCode);
  SayAs(EditPGN, "PGN");
  SayAs(ComboBoxSelectPGN, "PGN, known PGNs");
  SayAs(EditInstance, "Instance/ID");
  SayAs(ComboBoxManufacturers, "Mfg code, manufacturers");
  SayAs(EditSource, "Source");
  SayAs(EditDestination, "Destination");
  // The order of these two calls fixes the page numbers, 0 for NMEA0183 and 1 for NMEA2000, which
  // SetPage, ReadFields and EditFindTab rely on.
  PageControl1->addWidget(page0183);
  PageControl1->addWidget(page2000);
  PageControl1->setCurrentIndex(1);

  // A hidden edit that carries the page number as text. SetPage writes it and showEvent reads it
  // back to choose the page.
  EditFindTab = Named(new TEditIni(this), "EditFindTab");
  EditFindTab->setText("1");
  EditFindTab->hide();

  // Connected after the starting values are in, so the setText and setChecked calls above do not
  // run handlers that need widgets still to be made. Both radio buttons send toggled when the
  // choice moves, and only the one switched on sets the page.
  connect(RBNMEA0183, &QRadioButton::toggled, this, [this](bool on) { if (on) SetPage(0); });
  connect(RBNMEA2000, &QRadioButton::toggled, this, [this](bool on) { if (on) SetPage(1); });
  for (TCheckBoxIni* cb : {CBUsePGN, CBUseInstance, CBUseSource, CBUseDestination})
    connect(cb, &QCheckBox::toggled, this, [this] { UpdateUseFields(); FChanged = true; });
  for (TEditIni* e : {EditNMEA0183FindText, EditNMEA2000FindData, EditInstance, EditSource, EditDestination})
    connect(e, &QLineEdit::textChanged, this, [this] { FChanged = true; });
  // These two edits have handlers of their own, because other widgets depend on them; the handlers
  // also set FChanged.
  connect(EditPGN, &QLineEdit::textChanged, this, [this] { PGNChanged(); });
  connect(EditMfgCode, &QLineEdit::textChanged, this, [this] { MfgCodeChanged(); });
  // activated is sent only for a choice by the user, not for setCurrentIndex. That lets PGNChanged
  // and MfgCodeChanged select the row matching a typed number without the row being written back
  // over the text.
  connect(ComboBoxSelectPGN, qOverload<int>(&QComboBox::activated), this, [this](int i) { PGNRowChosen(i); });
  connect(ComboBoxManufacturers, qOverload<int>(&QComboBox::activated), this, [this](int i) { MfgRowChosen(i); });
  ComponentsLoaded(this);
}

// Only stores the range. It is used at the next showEvent, so a dialog already on screen keeps its
// times.
void TFormFindMessage::SetDefStartEndTime(TDateTime AStartTime, TDateTime AEndTime) {
  DefStartTime = AStartTime;
  DefEndTime = AEndTime;
}

bool TFormFindMessage::FindForward() const { return CBFindForward->isChecked(); }

// Keeps the stacked page, the hidden page number and the radio buttons in agreement, whichever of
// them started the change. Checking a button here calls this method again through toggled; the
// isChecked tests end it there, as the button is already on.
void TFormFindMessage::SetPage(int index) {
  PageControl1->setCurrentIndex(index);
  EditFindTab->setText(QString::number(index));
  if (index == 0 && !RBNMEA0183->isChecked()) RBNMEA0183->setChecked(true);
  if (index != 0 && !RBNMEA2000->isChecked()) RBNMEA2000->setChecked(true);
  FChanged = true;
}

// Unreadable text counts as 0, and a larger number is cut to 131071. The lower limit is -1, so
// callers have to expect a negative value.
int32_t TFormFindMessage::PGNValue() const {
  return static_cast<int32_t>(NumberOf(EditPGN, 0, -1, 131071));
}

// Unreadable text gives 2045, the same number the edit starts with.
int32_t TFormFindMessage::MfgValue() const {
  return static_cast<int32_t>(NumberOf(EditMfgCode, 2045, -1, 131071));
}

// Brings visibility and enabled state in line with the check boxes. With the PGN rule in use,
// PGNChanged decides about the manufacturer and instance inputs; without it they are all hidden.
// It can set FChanged on the way, so showEvent clears that flag after calling it.
void TFormFindMessage::UpdateUseFields() {
  if (FUpdating) return;
  const bool usePGN = CBUsePGN->isChecked();
  ComboBoxSelectPGN->setEnabled(usePGN);
  if (usePGN) {
    PGNChanged();
  } else {
    CBUseInstance->hide();
    EditInstance->hide();
    ComboBoxSelectPGN->setCurrentIndex(-1);
    LabelMfgCode->hide();
    EditMfgCode->hide();
    ComboBoxManufacturers->hide();
  }
  ShowInUse(EditPGN, usePGN);
  // Comes after PGNChanged, which may just have cleared this check box.
  ShowInUse(EditInstance, CBUseInstance->isChecked());
  ShowInUse(EditSource, CBUseSource->isChecked());
  ShowInUse(EditDestination, CBUseDestination->isChecked());
  // A time row not in use shows blank, like the other fields: its date and time are kept for when the row is
  // ticked again.
  for (const auto& [use, date, time] : {std::tuple{CBUseStartTime, DateStart, TimeStart},
                                        std::tuple{CBUseEndTime, DateEnd, TimeEnd}}) {
    const bool inUse = use->isChecked();
    date->setEnabled(inUse);
    date->setVisible(inUse);
    if (auto* unused = findChild<QLineEdit*>(date->objectName() + "Unused")) unused->setVisible(!inUse);
    ShowInUse(time, inUse);
  }
}

// Shows the inputs that the typed PGN calls for and selects its row in the list. FChanged is set
// before the early return, so a new number counts as a change even while the PGN rule is off.
void TFormFindMessage::PGNChanged() {
  FChanged = true;
  if (!CBUsePGN->isChecked()) return;
  const int32_t pgn = PGNValue();
  // The sign is tested first because PGNValue may give -1, which as an unsigned number would be
  // 4294967295.
  const bool proprietary = pgn >= 0 && IsProprietaryPGN(static_cast<uint32_t>(pgn));
  LabelMfgCode->setVisible(proprietary);
  EditMfgCode->setVisible(proprietary);
  ComboBoxManufacturers->setVisible(proprietary);
  // The manufacturer code takes part in this test and in the row lookup below, so a change of the
  // code has to come through here too.
  const bool instance = PGNHasInstanceField(pgn, MfgValue());
  CBUseInstance->setVisible(instance);
  EditInstance->setVisible(instance);
  // Clearing a ticked box sends toggled, which runs UpdateUseFields and then this method once
  // more. The box is clear by then, no further signal follows, and the nesting ends.
  if (!instance) CBUseInstance->setChecked(false);
  ShowInUse(EditInstance, CBUseInstance->isChecked());
  ComboBoxSelectPGN->setCurrentIndex(FirstRowStartingWith(FPGNRows, PGNRowPrefix(pgn, MfgValue())));
}

// The list row is selected first. PGNChanged then follows, because both the instance inputs and
// the matching PGN row depend on the code.
void TFormFindMessage::MfgCodeChanged() {
  ComboBoxManufacturers->setCurrentIndex(FirstRowStartingWith(FMfgRows, MfgRowPrefix(MfgValue())));
  PGNChanged();
}

void TFormFindMessage::PGNRowChosen(int index) {
  if (index < 0 || index >= static_cast<int>(FPGNRows.size())) return;
  // Starts from the numbers in the edits, so whatever ParsePGNRow leaves unset keeps its present
  // value. Both are held in locals because the setText calls below run handlers that move the list
  // selection.
  int32_t pgn = PGNValue(), mfg = MfgValue();
  if (!ParsePGNRow(FPGNRows[index], pgn, mfg)) return;
  // Each setText runs its handler at once if the text changes. With the manufacturer in place
  // first, the PGN's handler looks up the new pair and not the new PGN with the old code.
  EditMfgCode->setText(QString::number(mfg));
  EditPGN->setText(QString::number(pgn));
}

// Writes only the edit. MfgCodeChanged does the rest through textChanged, and a row that cannot be
// parsed changes nothing.
void TFormFindMessage::MfgRowChosen(int index) {
  if (index < 0 || index >= static_cast<int>(FMfgRows.size())) return;
  int32_t mfg = 0;
  if (ParseMfgRow(FMfgRows[index], mfg)) EditMfgCode->setText(QString::number(mfg));
}

// Without a valid date the row reads as 0, whatever the time edit holds. A blank or invalid time
// does not spoil a valid date: ReadTimeRow is told by its second argument whether there is a time
// to use.
TDateTime TFormFindMessage::ReadRow(TDateEditPicker* date, TTimeEdit* time) const {
  if (!date->Valid()) return 0;
  return ReadTimeRow(date->Date(), time->Valid() && !time->text().trimmed().isEmpty(), time->Time());
}

// Keeps the time as given in FStartTime or FEndTime, chosen by which picker was passed, so date
// has to be DateStart or DateEnd. The edits get the local date and time of day, or are blanked
// when WriteTimeRow reports an empty row.
void TFormFindMessage::WriteRow(TDateEditPicker* date, TTimeEdit* time, TDateTime utc) {
  (date == DateStart ? FStartTime : FEndTime) = utc;
  const TTimeRowText t = WriteTimeRow(utc);
  if (t.Empty) {
    date->SetDateString("");
    time->setText("");
    return;
  }
  date->SetDate(t.LocalDate);
  // As the edit writes a time itself, so that it reads it back (':' between the numbers whatever the locale's
  // separator).
  time->setText(QString::fromStdString(TimeToEditText(t.LocalTimeOfDay, time->FormatSettings())));
}

// Reads both pages, whichever is showing, and N2kPage tells which one the rule is for. Values
// whose rule is switched off are read as well, each with its own flag beside it.
TFindRuleFields TFormFindMessage::ReadFields() const {
  TFindRuleFields F;
  F.N2kPage = PageControl1->currentIndex() != 0;
  F.N0183Text = EditNMEA0183FindText->text().toStdString();
  F.Data = EditNMEA2000FindData->text().toStdString();
  F.PGN = PGNValue();
  F.UsePGN = CBUsePGN->isChecked();
  F.MfgCode = MfgValue();
  // The limit is the largest unsigned 32-bit number, which a double holds exactly.
  F.Instance = NumberOf(EditInstance, 0, 0, 4294967295.0);
  F.UseInstance = CBUseInstance->isChecked();
  F.Source = NumberOf(EditSource, 255, 0, 255);
  F.UseSource = CBUseSource->isChecked();
  F.Destination = NumberOf(EditDestination, 255, 0, 255);
  F.UseDestination = CBUseDestination->isChecked();
  F.StartTime = ReadRow(DateStart, TimeStart);
  F.UseStartTime = CBUseStartTime->isChecked();
  F.EndTime = ReadRow(DateEnd, TimeEnd);
  F.UseEndTime = CBUseEndTime->isChecked();
  return F;
}

// Writes the time rows and then only the page the rule is for; the edits on the other page keep
// what they had. The setters run the change handlers as they go, which is why the order on the
// NMEA2000 page matters.
void TFormFindMessage::WriteFields(const TFindRuleFields& F) {
  CBUseStartTime->setChecked(F.UseStartTime);
  WriteRow(DateStart, TimeStart, F.StartTime);
  CBUseEndTime->setChecked(F.UseEndTime);
  WriteRow(DateEnd, TimeEnd, F.EndTime);
  if (!F.N2kPage) {
    SetPage(0);
    EditNMEA0183FindText->setText(QString::fromStdString(F.N0183Text));
  } else {
    SetPage(1);
    EditNMEA2000FindData->setText(QString::fromStdString(F.Data));
    // The manufacturer code goes in before the PGN, so the handler of the PGN edit already finds
    // the right pair.
    EditMfgCode->setText(QString::number(F.MfgCode));
    CBUsePGN->setChecked(F.UsePGN);
    EditPGN->setText(QString::number(F.PGN));
    // Cast to an integer because QString::number writes a double with six significant digits:
    // 4294967295 would come out as 4.29497e+09.
    EditInstance->setText(QString::number(static_cast<int64_t>(F.Instance)));
    EditSource->setText(QString::number(static_cast<int>(F.Source)));
    CBUseSource->setChecked(F.UseSource);
    EditDestination->setText(QString::number(static_cast<int>(F.Destination)));
    CBUseDestination->setChecked(F.UseDestination);
    // After the PGN: the instance row shows only for a PGN with an instance field.
    UpdateUseFields();
    // Ticked only now, since PGNChanged clears this box whenever the PGN it sees has no instance
    // field, and earlier that could still have been the previous PGN.
    CBUseInstance->setChecked(F.UseInstance);
  }
  // setChecked sends toggled only when the state really changes, so the widgets are brought in
  // line here for both pages, whatever signals were sent above.
  UpdateUseFields();
}

IRawMessageFindPtr TFormFindMessage::GetRawFind() const { return MakeFindRule(ReadFields()); }

// A null rule leaves the dialog as it is. The present fields are passed along as the starting
// point for the ones taken from the rule.
void TFormFindMessage::SetRawFind(const IRawMessageFindPtr& Rule) {
  if (!Rule) return;
  WriteFields(FieldsFromRule(Rule.get(), ReadFields()));
}

void TFormFindMessage::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FChanged = false;
  // Only a number text of 0 opens the NMEA0183 page; any other number, or text that is no number,
  // opens the NMEA2000 page.
  SetPage(StrToIntDef(EditFindTab->text().toStdString(), 1) != 0 ? 1 : 0);
  if (!FListsFilled) {
    // The lists are filled at the first show and then kept. Combo rows and vector entries go in
    // together and in the same order, because PGNRowChosen and MfgRowChosen use the row number as
    // an index into the vectors.
    FListsFilled = true;
    std::vector<PGN64> keys;
    ListPGNDefinitions(FPGNRows, keys);
    ListManufacturerCodes(FMfgRows);
    for (const std::string& r : FPGNRows) ComboBoxSelectPGN->addItem(QString::fromStdString(r));
    for (const std::string& r : FMfgRows) ComboBoxManufacturers->addItem(QString::fromStdString(r));
    // Adding to an empty combo box selected its first row, so the selection is set again from the
    // code in the edit. The PGN list gets the same from UpdateUseFields below.
    ComboBoxManufacturers->setCurrentIndex(FirstRowStartingWith(FMfgRows, MfgRowPrefix(MfgValue())));
  }
  UpdateUseFields();
  // Times inside the store's range are kept from the last use.
  const TDateTime start = ReadRow(DateStart, TimeStart), end = ReadRow(DateEnd, TimeEnd);
  // Written only when the default differs from what the row reads as, so a time that is kept also
  // keeps the text in its edits.
  if (const TDateTime t = DefaultRowTime(start, DefStartTime, DefEndTime, true); t != start)
    WriteRow(DateStart, TimeStart, t);
  if (const TDateTime t = DefaultRowTime(end, DefStartTime, DefEndTime, false); t != end) WriteRow(DateEnd, TimeEnd, t);
  // Cleared last, because SetPage, UpdateUseFields and the edits written above all set it. From
  // here on it records changes made after the dialog was shown.
  FChanged = false;
}

}  // namespace tidewell
