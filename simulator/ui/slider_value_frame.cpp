/*
 * Keeps a caption, a scroll bar and a number edit in step over one TSliderValueModel. A change in
 * a control goes into the model and comes back to the controls through ShowModel, which holds
 * FShowing set so that their change events are not taken as new input. The settings dialog turns
 * its fields into a settings object, and the creator builds a frame from such an object.
 * InstallUserControls registers both under the slider kind; UninstallUserControls clears the
 * creators again and deletes the dialog. Panels are registered separately, by object name.
 */
#include "simulator/ui/slider_value_frame.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

#include "foundation/json_values.h"
#include "foundation/number_text.h"
#include "foundation/ui/accessible_caption.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/layout_panels.h"
#include "node/ui/ui_services.h"

namespace tidewell {

namespace {

// Nothing is persisted until SetIni names the items.
void NotPersisted(TIniControlState* control) { control->Ini()->SetIniSection("-"); }

}  // namespace

TFrameSliderValue::TFrameSliderValue(QWidget* parent) : TFrame(parent) {
  setObjectName("FrameSliderValue");
  resize(273, 23);
  setMinimumHeight(23);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(4);
  LabelValue = new QLabel("LabelValue", this);
  LabelValue->setObjectName("LabelValue");
  SBValue = new QScrollBar(Qt::Horizontal, this);
  SBValue->setObjectName("SBValue");
  SBValue->setPageStep(10);
  EditValue = new TEditDoubleIni(this);
  EditValue->setObjectName("EditValue");
  EditValue->SetDesim(1);
  EditValue->setFixedWidth(70);
  EditValue->Ini()->SetGenName("Edit");
  // EditExt, EditMax and CBEnabled get no place in the row and start hidden; they carry the
  // further persisted values that SetIni names.
  EditExt = new TEditDoubleIni(this);
  EditExt->setObjectName("EditExt");
  EditExt->SetDesim(0);
  EditExt->hide();
  EditMax = new TEditDoubleIni(this);
  EditMax->setObjectName("EditMax");
  EditMax->SetDesim(0);
  EditMax->setToolTip("Max value");
  EditMax->hide();
  CBEnabled = new TCheckBoxIni(this);
  CBEnabled->setObjectName("CBEnabled");
  CBEnabled->Ini()->SetGenName("CB");
  // Checked before toggled is connected below, so SetEnabledExt does not run during construction;
  // showEvent applies the look later.
  CBEnabled->setChecked(true);
  CBEnabled->hide();
  PanelDisabled = new QWidget(this);
  PanelDisabled->setObjectName("PanelDisabled");
  auto* disabled = new QHBoxLayout(PanelDisabled);
  disabled->setContentsMargins(0, 0, 0, 0);
  LabelDisabled = new QLabel("Disabled", PanelDisabled);
  LabelDisabled->setObjectName("LabelDisabled");
  disabled->addWidget(LabelDisabled);
  PanelDisabled->hide();
  LabelValue->setBuddy(EditValue);
  row->addWidget(LabelValue);
  row->addWidget(SBValue, 1);
  row->addWidget(EditValue);
  row->addWidget(PanelDisabled);
  for (TIniControlState* c : std::initializer_list<TIniControlState*>{EditValue, EditExt, EditMax, CBEnabled})
    NotPersisted(c);

  // ShowModel sets the range and the position, and both can emit valueChanged. Without the
  // FShowing test that echo would reach the model as a move by the user.
  connect(SBValue, &QScrollBar::valueChanged, this, [this](int pos) {
    if (FShowing) return;
    FModel.ScrollBarMoved(pos);
    ShowModel();
  });
  EditValue->OnChange = [this](TEditDouble& e) {
    if (FShowing) return;
    FModel.ValueTyped(e.Value());
    ShowModel();
  };
  // The hidden maximum acts only through the model; ShowModel then carries the resulting range and
  // limits to the visible controls.
  EditMax->OnChange = [this](TEditDouble& e) {
    if (FShowing) return;
    FModel.MaxEditChanged(e.Value());
    ShowModel();
  };
  connect(CBEnabled, &QCheckBox::toggled, this, [this](bool on) { SetEnabledExt(on); });
  EditValue->SetValue(FModel.Value);
  EditValue->Check()->SetMin(FModel.CheckMin);
  EditValue->Check()->SetMax(FModel.CheckMax);
  ShowModel();
}

void TFrameSliderValue::ShowModel() {
  FShowing = true;
  // The range goes before the position because a scroll bar clamps its value to the current range:
  // with 0 to 100 still set, position 150 would end at 100.
  SBValue->setRange(FModel.ScrollMin, FModel.ScrollMax);
  SBValue->setValue(FModel.Position);
  EditValue->Check()->SetMin(FModel.CheckMin);
  EditValue->Check()->SetMax(FModel.CheckMax);
  // Text that already stands for the model's value is left alone, so an entry is not reformatted
  // while it is being typed. An empty edit is filled in even when the numbers agree.
  if (EditValue->Value() != FModel.Value || EditValue->text().isEmpty()) EditValue->SetValue(FModel.Value);
  FShowing = false;
}

void TFrameSliderValue::SetIni(const std::string& Name, const std::string& Section) {
  const std::pair<TIniControlState*, std::string> items[] = {
      {EditValue, Name}, {EditExt, Name + "_Ext"}, {EditMax, Name + "_Max"}, {CBEnabled, Name + "_Enabled"}};
  // All four controls get their item and section before the first one is read, so a change handler
  // run by a read finds none of them still in section "-". For Name "Depth" the items are Depth,
  // Depth_Ext, Depth_Max and Depth_Enabled.
  for (const auto& [control, item] : items) {
    control->Ini()->SetSaveName(item);
    control->Ini()->SetIniSection(Section);
  }
  for (const auto& [control, item] : items) {
    if (control->IsLoading())
      control->Loaded();
    else
      control->Ini()->Read();
  }
}

// Rounds before narrowing, so 2.7 gives 3 where a plain cast would give 2. The rounded value has
// to fit an int.
int TFrameSliderValue::ValueAsInteger() const { return static_cast<int>(RoundToInt64(Value())); }

// Like the other setters below, changes the model first and then shows it, so the controls display
// what the model settled on, not necessarily the argument.
void TFrameSliderValue::SetValue(double V) {
  FModel.SetValue(V);
  ShowModel();
}

void TFrameSliderValue::SetMin(double X) {
  FModel.SetMin(X);
  ShowModel();
}

void TFrameSliderValue::SetMax(double X) {
  FModel.SetMax(X);
  ShowModel();
}

void TFrameSliderValue::SetMultiplier(double M) {
  FModel.SetMultiplier(M);
  ShowModel();
}

QString TFrameSliderValue::Caption() const { return LabelValue->text(); }

void TFrameSliderValue::SetCaption(const QString& Text) {
  LabelValue->setText(Text);
  // The scroll bar and the edit carry the caption for a screen reader.
  for (QWidget* control : {static_cast<QWidget*>(SBValue), static_cast<QWidget*>(EditValue)})
    NameAfterCaption(control, Text);
}

// The number of decimals is kept by the edit alone; the model is not told of it.
int TFrameSliderValue::Decimals() const { return EditValue->Desim(); }

void TFrameSliderValue::SetDecimals(int Value) { EditValue->SetDesim(Value); }

bool TFrameSliderValue::EnabledExt() const { return CBEnabled->isChecked(); }

// Changes the look and the flag only: the scroll bar and the edit still take input while the frame
// is marked disabled.
void TFrameSliderValue::SetEnabledExt(bool Value) {
  // Enabled: the parent's face; disabled: a highlighted background of its own.
  setAutoFillBackground(!Value);
  if (Value) {
    setPalette(QPalette());
  } else {
    QPalette p = palette();
    // The Highlight role itself is not changed, so a repeated call with false gives the same
    // colour.
    p.setColor(QPalette::Window, p.color(QPalette::Highlight));
    setPalette(p);
  }
  PanelDisabled->setVisible(!Value);
  // When code calls this with a new value, setChecked fires toggled and the method runs once more;
  // the flag matches by then, so it stops there.
  if (CBEnabled->isChecked() != Value) CBEnabled->setChecked(Value);
}

double TFrameSliderValue::Ext() const { return EditExt->Value(); }

int TFrameSliderValue::ExtAsInteger() const { return static_cast<int>(EditExt->AsInteger()); }

void TFrameSliderValue::showEvent(QShowEvent* event) {
  TFrame::showEvent(event);
  SetEnabledExt(CBEnabled->isChecked());
}

void TFrameSliderValue::resizeEvent(QResizeEvent* event) {
  TFrame::resizeEvent(event);
  QString hint = EditExt->toolTip();
  // Turns a backslash followed by the letter n in the hint into a real line break. After the first
  // pass none is left, so later resizes change nothing.
  if (hint.contains("\\n")) EditExt->setToolTip(hint.replace("\\n", "\n"));
}

// ---- the settings dialog

TFormSliderValueSettings::TFormSliderValueSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("FormSliderValueSettings");
  setWindowTitle("Slider value settings");
  setFont(QFont("Segoe UI"));
  resize(585, 263);
  auto* root = new QHBoxLayout(this);
  auto* fields = new QGridLayout;
  root->addLayout(fields, 1);
  int row = 0;
  // Both widgets go into the current row, and row moves on only after the second, so the calls
  // have to be made in display order.
  const auto label = [&](const char* text, QWidget* edit) {
    fields->addWidget(new QLabel(text, this), row, 0);
    fields->addWidget(edit, row++, 1);
  };
  EditText = new QLineEdit(this);
  EditText->setObjectName("EditText");
  label("Text", EditText);
  EditLinkID = new QLineEdit(this);
  EditLinkID->setObjectName("EditLinkID");
  label("Reference", EditLinkID);
  const auto number = [&](const char* name, const char* text, double start, double min) {
    auto* e = new TEditDouble(this);
    e->setObjectName(name);
    e->Check()->SetMin(min);
    e->Check()->SetMax(1e100);
    e->SetValue(start);
    label(text, e);
    return e;
  };
  EditMin = number("EditMin", "Min", 0, -1e100);
  EditMax = number("EditMax", "Max", 100, -1e100);
  // The multiplier's lower limit is 0, while Min and Max may go down to -1e100.
  EditSliderMultiplier = number("EditSliderMultiplier", "Slider multiplier", 1, 0);
  // After five fields in rows 0 to 4, row is 5: this empty row takes the spare height and keeps
  // the fields at the top.
  fields->setRowStretch(row, 1);
  auto* buttons = new QVBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("ButtonCancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  root->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Nothing here resets the fields, so a dialog that is kept opens again with the entries of the
// last time, cancelled ones included.
std::optional<TJSONValue> TFormSliderValueSettings::GetSettings() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  return MakeSliderValueSettings(EditText->text().toStdString(), EditLinkID->text().toStdString(),
                                 EditSliderMultiplier->Value(), EditMin->Value(), EditMax->Value());
}

// ---- creator and registries

QWidget* CreateSliderValueControl(const TJSONValue* Settings, QWidget* Parent) {
  if (!IsSliderValueSettings(Settings)) return nullptr;
  auto* frame = new TFrameSliderValue(Parent);
  // A layout panel aligns the frame to its top; in a box layout it goes in at index 0, above
  // earlier sliders. With neither, or with a null Parent, the frame is not placed at all.
  if (qobject_cast<TLayoutPanel*>(Parent))
    SetAlign(frame, alTop);
  else if (auto* box = Parent ? qobject_cast<QBoxLayout*>(Parent->layout()) : nullptr)
    box->insertWidget(0, frame);
  frame->SetCaption(QString::fromStdString(GetJSONStr(Settings, "Text", "")));
  // The multiplier first: the limits are counted in its steps.
  frame->SetMultiplier(GetJSONFloat(Settings, "SliderMultiplier", frame->Multiplier()));
  // A missing number falls back to what the frame holds at that moment, so the fallback for Max is
  // read after Min has been applied.
  frame->SetMin(GetJSONFloat(Settings, "Min", frame->Min()));
  frame->SetMax(GetJSONFloat(Settings, "Max", frame->Max()));
  ComponentsLoaded(frame);
  // A child added to a parent that is already visible stays hidden until it is shown itself.
  frame->show();
  return frame;
}

bool RegisterPGNPanel(QWidget* Panel) {
  if (!Panel) return false;
  const std::string name = Panel->objectName().toStdString();
  if (!PGNPanels().Register(name, Panel)) return false;
  // Connected only after a successful registration, so a panel refused for a taken name cannot
  // remove the holder of that name. The name is captured by value, so a later rename does not
  // change the key that is removed.
  QObject::connect(Panel, &QObject::destroyed, [name, Panel] { PGNPanels().Remove(name, Panel); });
  return true;
}

QWidget* FindPGNPanel(const std::string& Name) { return PGNPanels().Find(Name); }

namespace {

// The QPointer becomes null when the dialog is deleted, by whatever route, so the next
// CreateFormSliderValueSettings makes a new one.
QPointer<TFormSliderValueSettings>& SettingsDialog() {
  static QPointer<TFormSliderValueSettings> dialog;
  return dialog;
}

}  // namespace

TFormSliderValueSettings* FormSliderValueSettings() { return SettingsDialog().data(); }

TFormSliderValueSettings* CreateFormSliderValueSettings() {
  if (!SettingsDialog()) SettingsDialog() = new TFormSliderValueSettings(nullptr);
  return SettingsDialog().data();
}

void InstallUserControls() {
  ClearControlCreators();
  RegisterControlCreator(kSliderValueType, kSliderValueText, CreateSliderValueControl,
                         [](const TJSONValue*) -> std::optional<TJSONValue> {
                           // The dialog is looked up at each request and not captured, so the
                           // creator never holds a pointer to a deleted one.
                           return CreateFormSliderValueSettings()->GetSettings();
                         });
  // The name passed in is not used: the panel is registered under its own object name.
  InstallRegisterPGNPanel([](const std::string&, QWidget* panel) { RegisterPGNPanel(panel); });
}

void UninstallUserControls() {
  ClearControlCreators();
  InstallRegisterPGNPanel({});
  // Having no parent, the dialog must be deleted here. With no dialog this deletes null, which
  // does nothing.
  delete SettingsDialog().data();
}

}  // namespace tidewell
