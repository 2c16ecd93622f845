/*
 * Builds the editor rows and the dialog that holds them, with the user's input kept apart from the
 * widgets. A row pushes edits into the TFieldEditRow it was given, and the dialog's answers are
 * read back from FRequest, which hands out those records. Callers run Init first and then add
 * fields, while a repeating timer polls FRequest to enable OK. The mode decides whether the period
 * or the priority panel shows, and the lists of the period panel swap a hex display for a number
 * editor.
 */
#include "node/ui/form_n2k_field_value_request.h"

#include "foundation/ui/check_legal.h"
#include "foundation/ui/edit_double.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tidewell {

// ---- TFrameFieldEdit -----------------------------------------------------------------------------------------

namespace {
// The check box spans x 4 to 20, so a label at 24 leaves a gap of 4. LayoutRow also takes the
// label's left edge as the left edge of a long text's editor.
constexpr int kLabelLeft = 24;
constexpr int kLabelTop = 10;
constexpr int kLabelHeight = 16;
}  // namespace

// Row is kept by reference, not copied, so the record must outlive this frame. The number editor
// starts hidden; EditStringField or EditValueField then fills the row and picks the editor that
// shows.
TFrameFieldEdit::TFrameFieldEdit(TFieldEditRow& Row, QWidget* parent) : QFrame(parent), FRow(Row) {
  setObjectName("PanelFieldEdit");
  CBSelection = new QCheckBox(this);
  CBSelection->setObjectName("CBSelection");
  CBSelection->setGeometry(4, kLabelTop, 16, kLabelHeight);
  LabelFieldName = new QLabel(this);
  LabelFieldName->setObjectName("LabelFieldName");
  LabelFieldName->setGeometry(kLabelLeft, kLabelTop, 240, kLabelHeight);
  EditString = new QLineEdit(this);
  EditString->setObjectName("EditString");
  EditValue = new TEditDouble(this);
  EditValue->setObjectName("EditValue");
  EditValue->hide();
  // textChanged also fires for setText and clear, so FFilling keeps the filling of the row from
  // being recorded as an edit by the user.
  connect(EditString, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!FFilling) FRow.StringEdited(t.toStdString());
  });
  EditValue->OnChange = [this](TEditDouble& e) {
    if (!FFilling) FRow.ValueEdited(e.Value());
  };
  // Not held back by FFilling: during filling the box passes on the same CheckSelection that FRow
  // has just been given.
  connect(CBSelection, &QCheckBox::toggled, this, [this](bool on) { FRow.SetChecked(on); });
  setFixedHeight(36);
}

// Places the visible editor by hand, since the row has no layout of its own. The height depends on
// the row's kind and text length, not on its width, so calling setFixedHeight from within
// resizeEvent settles instead of repeating.
void TFrameFieldEdit::LayoutRow() {
  const QRect label = LabelFieldName->geometry();
  QWidget* editor = FRow.IsStringRow() ? static_cast<QWidget*>(EditString) : EditValue;
  if (FRow.IsStringRow() && FRow.Len() > 2) {
    // A long text goes under its label, across the panel.
    const int top = label.bottom() + 1 + 6;
    // With the label at top 10 and height 16, bottom() is 25 (Qt's inclusive edge), so the editor
    // starts at 32. It is 22 high, ends at 53 and makes the row 58 high. In a row 560 wide the
    // editor gets 526; the minimum of 20 keeps the width positive in a very narrow one.
    editor->setGeometry(label.left(), top, std::max(width() - 10 - label.left(), 20), 22);
    setFixedHeight(editor->geometry().bottom() + 1 + 4);
  } else {
    // Right-aligned with a margin of 10: in a row 560 wide the editor runs from 295 to 550.
    editor->setGeometry(width() - 265, 7, 255, 22);
    setFixedHeight(36);
  }
}

void TFrameFieldEdit::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  LayoutRow();
}

void TFrameFieldEdit::EditStringField(uint32_t AField, const std::string& AFieldName, const std::string& AVal,
                                      int ALen, bool ShowSelection, bool EnableSelection, bool CheckSelection) {
  FFilling = true;
  // FRow is filled before LayoutRow runs, because the layout asks it for the kind of row and the
  // text length.
  FRow.EditStringField(AField, AFieldName, AVal, ALen, ShowSelection, EnableSelection, CheckSelection);
  LabelFieldName->setText(QString::fromStdString(AFieldName));
  EditString->setText(QString::fromStdString(AVal));
  EditString->show();
  EditValue->hide();
  CBSelection->setVisible(ShowSelection);
  CBSelection->setEnabled(EnableSelection);
  CBSelection->setChecked(CheckSelection);
  LayoutRow();
  FFilling = false;
}

void TFrameFieldEdit::EditValueField(uint32_t AField, const std::string& AFieldName, double AVal, int AMin, int AMax,
                                     int ADesim, bool ShowSelection, bool EnableSelection, bool CheckSelection) {
  FFilling = true;
  FRow.EditValueField(AField, AFieldName, AVal, AMin, AMax, ADesim, ShowSelection, EnableSelection, CheckSelection);
  LabelFieldName->setText(QString::fromStdString(AFieldName));
  // Clearing the unused text edit can fire textChanged; FFilling stops that empty text from
  // reaching the number row.
  EditString->clear();
  EditString->hide();
  // Decimals and limits go in before the value, so that the text is made and judged by this
  // field's rules and not by earlier ones.
  EditValue->SetDesim(ADesim);
  if (TCheckLimit* check = EditValue->Check()) {  // the editor shows a value outside the limits in red
    check->SetMin(AMin);
    check->SetMax(AMax);
  }
  EditValue->SetValue(AVal);
  EditValue->UpdateText();
  EditValue->show();
  CBSelection->setVisible(ShowSelection);
  CBSelection->setEnabled(EnableSelection);
  CBSelection->setChecked(CheckSelection);
  LayoutRow();
  FFilling = false;
}

// ---- TFormN2kFieldValueRequest ------------------------------------------------------------------------------

namespace {

// The order of the items matters: the change handlers of the period and offset lists decide by
// index, not by text.
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (const char* i : items) c->addItem(i);
  c->setCurrentIndex(0);
  return c;
}

// Disabled for input, because it displays the code that belongs to the chosen list entry.
QLineEdit* HexEdit(QWidget* parent, const char* name, const char* text) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setEnabled(false);
  return e;
}

TEditDouble* Number(QWidget* parent, const char* name, int desim, double value, double min, double max) {
  auto* e = new TEditDouble(parent);
  e->setObjectName(name);
  e->Check()->SetMin(min);
  e->Check()->SetMax(max);
  e->SetDesim(desim);
  e->SetValue(value);
  e->UpdateText();
  return e;
}

}  // namespace

TFormN2kFieldValueRequest::TFormN2kFieldValueRequest(QWidget* parent) : QDialog(parent) {
  setObjectName("FormN2kFieldValueRequest");
  setWindowTitle("Request");
  resize(560, 360);
  auto* layout = new QVBoxLayout(this);

  auto* panelHeader = new QWidget(this);
  panelHeader->setObjectName("PanelHeader");
  auto* headerLayout = new QHBoxLayout(panelHeader);
  LabelHeader = new QLabel(panelHeader);
  LabelHeader->setObjectName("LabelHeader");
  headerLayout->addWidget(LabelHeader);
  layout->addWidget(panelHeader);

  ScrollBoxFields = new QScrollArea(this);
  ScrollBoxFields->setObjectName("ScrollBoxFields");
  ScrollBoxFields->setWidgetResizable(true);
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it and
  // the rows in it.
  FFieldsHost = new QWidget;
  FFieldsLayout = new QVBoxLayout(FFieldsHost);
  FFieldsLayout->setContentsMargins(0, 0, 0, 0);
  FFieldsLayout->setSpacing(0);

  PanelPeriod = new QWidget(FFieldsHost);
  PanelPeriod->setObjectName("PanelPeriod");
  auto* period = new QHBoxLayout(PanelPeriod);
  period->addWidget(new QLabel("Period", PanelPeriod));
  CBPeriodType = Combo(PanelPeriod, "CBPeriodType", {"No change", "Restore default", "Disable", "User setting"});
  period->addWidget(CBPeriodType);
  EditPeriodHex = HexEdit(PanelPeriod, "EditPeriodHex", "0xFFFFFFFF");
  period->addWidget(EditPeriodHex);
  EditPeriodValue = Number(PanelPeriod, "EditPeriodValue", 3, 1, 0.05, 3600);
  EditPeriodValue->hide();
  period->addWidget(EditPeriodValue);
  period->addWidget(new QLabel("Offset", PanelPeriod));
  CBOffsetType = Combo(PanelPeriod, "CBOffsetType", {"No change", "Transmit immediately", "User setting"});
  period->addWidget(CBOffsetType);
  EditOffsetHex = HexEdit(PanelPeriod, "EditOffsetHex", "0xFFFF");
  period->addWidget(EditOffsetHex);
  EditOffsetValue = Number(PanelPeriod, "EditOffsetValue", 2, 0, 0, 655.32);
  EditOffsetValue->hide();
  period->addWidget(EditOffsetValue);
  FFieldsLayout->addWidget(PanelPeriod);
  // Connected after the lists are filled, so neither handler runs during construction; the edits
  // made above already match index 0.
  connect(CBPeriodType, &QComboBox::currentIndexChanged, this, [this] { CBPeriodTypeChange(); });
  connect(CBOffsetType, &QComboBox::currentIndexChanged, this, [this] { CBOffsetTypeChange(); });

  PanelPriority = new QWidget(FFieldsHost);
  PanelPriority->setObjectName("PanelPriority");
  auto* priority = new QHBoxLayout(PanelPriority);
  priority->addWidget(new QLabel("Priority", PanelPriority));
  CBPriorityType = Combo(PanelPriority, "CBPriorityType", {"No change", "Restore default", "User setting"});
  priority->addWidget(CBPriorityType);
  EditPriority = Number(PanelPriority, "EditPriority", 0, 8, 0, 9);
  EditPriority->setEnabled(false);
  priority->addWidget(EditPriority);
  FFieldsLayout->addWidget(PanelPriority);
  // The stretch must stay the last item: it keeps the rows at the top, and NewRow inserts just
  // before it.
  FFieldsLayout->addStretch(1);
  ScrollBoxFields->setWidget(FFieldsHost);
  layout->addWidget(ScrollBoxFields, 1);

  auto* panelButtons = new QWidget(this);
  panelButtons->setObjectName("PanelButtons");
  auto* buttons = new QHBoxLayout(panelButtons);
  buttons->addStretch(1);
  ButtonCancel = new QPushButton("Cancel", panelButtons);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonOK = new QPushButton("OK", panelButtons);
  ButtonOK->setObjectName("ButtonOK");
  ButtonOK->setDefault(true);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(ButtonOK);
  layout->addWidget(panelButtons);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

  TimerCheck = new QTimer(this);
  TimerCheck->setObjectName("TimerCheck");
  // OK follows an edit at the next tick, so up to half a second later.
  TimerCheck->setInterval(500);
  connect(TimerCheck, &QTimer::timeout, this, [this] { TimerCheckTimer(); });
  TimerCheck->start();
}

void TFormN2kFieldValueRequest::Init(const std::string& ACaption, const std::string& AHeader,
                                     TFormN2kFieldValueEditModes AMode) {
  // The frames go before FRequest.Init because each holds a reference to a record of FRequest.
  // Deleting a frame also takes it out of the layout and its parent.
  for (auto& [field, row] : FFieldEdits) delete row;
  FFieldEdits.clear();
  FRequest.Init();
  setWindowTitle(QString::fromStdString(ACaption));
  LabelHeader->setText(QString::fromStdString(AHeader));
  // TN2kFVM_Other matches neither test and hides both panels.
  PanelPeriod->setVisible(AMode == TN2kFVM_Request);
  PanelPriority->setVisible(AMode == TN2kFVM_Command);
}

// Makes an unfilled row and registers it under its field number. For a number already present it
// returns null and the Add methods ignore the call, so the first definition of a field stands.
TFrameFieldEdit* TFormN2kFieldValueRequest::NewRow(uint32_t AField) {
  if (FFieldEdits.count(AField)) return nullptr;  // each field at most once between two Init calls
  // The frame refers to FRequest's own record, so that reference has to stay valid while further
  // fields are added.
  auto* row = new TFrameFieldEdit(FRequest.Row(AField), FFieldsHost);
  row->setObjectName(QString("Field_%1").arg(AField));
  // Below the rows already there (before the closing stretch).
  FFieldsLayout->insertWidget(FFieldsLayout->count() - 1, row);
  FFieldEdits[AField] = row;
  return row;
}

void TFormN2kFieldValueRequest::AddStringField(uint32_t AField, const std::string& AFieldName, const std::string& AVal,
                                               int ALen, bool ShowSelection, bool EnableSelection,
                                               bool CheckSelection) {
  if (TFrameFieldEdit* row = NewRow(AField))
    row->EditStringField(AField, AFieldName, AVal, ALen, ShowSelection, EnableSelection, CheckSelection);
}

void TFormN2kFieldValueRequest::AddValueField(uint32_t AField, const std::string& AFieldName, double AVal, int AMin,
                                              int AMax, int ADesim, bool ShowSelection, bool EnableSelection,
                                              bool CheckSelection) {
  if (TFrameFieldEdit* row = NewRow(AField))
    row->EditValueField(AField, AFieldName, AVal, AMin, AMax, ADesim, ShowSelection, EnableSelection, CheckSelection);
}

TFrameFieldEdit* TFormN2kFieldValueRequest::FieldEdit(uint32_t AField) const {
  auto it = FFieldEdits.find(AField);
  return it == FFieldEdits.end() ? nullptr : it->second;
}

void TFormN2kFieldValueRequest::TimerCheckTimer() {
  ButtonOK->setEnabled(FRequest.AllValid());
}

void TFormN2kFieldValueRequest::CBPeriodTypeChange() {
  static const char* const hex[] = {"0xFFFFFFFF", "0xFFFFFFFE", "0x00000000"};
  const int i = CBPeriodType->currentIndex();
  const bool user = i == 3;
  // Index 1, "Restore default", shows 0xFFFFFFFE. The clamp keeps the lookup in range for -1,
  // which a list without a selection returns, and treats it as 0. With 3 chosen the text is set
  // but hidden, and the number editor shows instead.
  EditPeriodHex->setText(user ? "0x00000000" : hex[std::clamp(i, 0, 2)]);
  EditPeriodHex->setVisible(!user);
  EditPeriodValue->setVisible(user);
}

void TFormN2kFieldValueRequest::CBOffsetTypeChange() {
  const int i = CBOffsetType->currentIndex();
  const bool user = i == 2;
  // With "User setting" the hidden hex edit keeps its last text; going back to another entry sets
  // it again.
  if (!user) EditOffsetHex->setText(i == 0 ? "0xFFFF" : "0x0000");
  EditOffsetHex->setVisible(!user);
  EditOffsetValue->setVisible(user);
}

}  // namespace tidewell
