/*
 * Builds the modal editor for one outgoing PGN row and the dialog that binds a single field of it
 * to a value. The working state is FFieldsData, a map from field number to definition, data source
 * and row widget: FillFields loads it, BuildRows draws the bound fields, BuildAddMenu offers the
 * rest, and the field actions change it through EditField. The row itself is untouched until
 * AddEditPGN sees OK and copies the sources into its TN2kMessageOut, so Cancel needs no undo. For
 * a new row, a change of key in the selector runs PGNChanged, which refills the map and drops the
 * bindings made so far.
 */
#include "console/form_add_edit_pgn.h"

#include "definitions/n2k_message_out.h"
#include "definitions/pgn_field.h"
#include "definitions/pgn_header.h"
#include "foundation/ui/checked_change.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/edit_double_ini.h"
#include "messages/data_source_registry.h"
#include "messages/data_sources.h"
#include "messages/n2k_enum_descriptions.h"
#include "platform/color.h"
#include "platform/ui/painter_canvas.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tidewell {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The edit belongs to parent, which deletes it, so callers keep plain pointers. The width is fixed
// in pixels.
TEditDoubleIni* Number(QWidget* parent, const char* name, double min, double max, double value, int width) {
  auto* e = new TEditDoubleIni(parent);
  e->setObjectName(name);
  // The editor's inputs describe the row being edited; they are not kept in the settings.
  e->Ini()->SetIniName("-");
  e->Check()->SetMin(min);
  e->Check()->SetMax(max);
  e->SetDesim(0);
  e->SetValue(value);
  e->setFixedWidth(width);
  return e;
}

// The cast is only a type test, and the table is read through the base pointer. Null, for another
// kind of field or a null f, makes the field dialog offer a number instead of a list.
const TN2kEnumDescriptions* EnumOf(const TN2kPGNField* f) {
  return dynamic_cast<const TN2kPGNEnumField*>(f) ? f->ExtData.Enum : nullptr;
}

}  // namespace

// ---- TFramePGNSelector

TFramePGNSelector::TFramePGNSelector(QWidget* parent) : TFrame(parent) {
  setObjectName("FramePGNSelector");
  auto* l = new QGridLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  EditDoublePGN = Number(this, "EditDoublePGN", 0, 140000, 60928, 70);
  LabelMfgCode = new QLabel(QStringLiteral("Mfg code"), this);
  EditDoubleMfgCode = Number(this, "EditDoubleMfgCode", 0, 2046, 0, 50);
  CBMfgCodes = new QComboBox(this);
  CBMfgCodes->setObjectName("CBMfgCodes");
  CBPGNList = new QComboBox(this);
  CBPGNList->setObjectName("CBPGNList");
  l->addWidget(new QLabel(QStringLiteral("PGN"), this), 0, 0);
  l->addWidget(EditDoublePGN, 0, 1);
  l->addWidget(LabelMfgCode, 0, 2);
  l->addWidget(EditDoubleMfgCode, 0, 3);
  l->addWidget(CBMfgCodes, 0, 4);
  l->addWidget(CBPGNList, 1, 0, 1, 5);
  l->setColumnStretch(4, 1);
  // SetEdits hands over pointers to the five widgets, so they all have to exist by now.
  FPGNSelector = new TPGNSelectorData(this);
  FPGNSelector->SetEdits(EditDoublePGN, EditDoubleMfgCode, CBPGNList, CBMfgCodes, LabelMfgCode);
}

// Each input gets its own flag besides the frame's. Qt does not re-enable an explicitly disabled
// child when its parent is enabled, so both directions have to run the loop.
void TFramePGNSelector::SetEnabled(bool v) {
  setEnabled(v);
  for (QWidget* w : std::initializer_list<QWidget*>{EditDoublePGN, EditDoubleMfgCode, CBMfgCodes, CBPGNList})
    w->setEnabled(v);
}

// ---- TFrameMessageFieldInfo

TFrameMessageFieldInfo::TFrameMessageFieldInfo(uint16_t Field, const std::string& Description,
                                               const std::string& Value, QWidget* parent)
    : QFrame(parent), FField(Field) {
  setObjectName(QStringLiteral("FrameMessageFieldInfo_%1").arg(Field));
  setProperty("Tag", Field);
  // ShowFieldMenu marks the clicked row by changing its Window colour, and Qt paints that colour
  // on a child widget only with auto-fill on.
  setAutoFillBackground(true);
  setFixedHeight(25);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(4, 0, 4, 0);
  // Every row has a layout of its own, so only the fixed widths of the first two labels keep the
  // columns of different rows in line.
  LabelFieldIndex = new QLabel(QString::number(Field), this);
  LabelFieldIndex->setFixedWidth(30);
  LabelFieldDescription = new QLabel(Q(Description), this);
  LabelFieldDescription->setFixedWidth(260);
  LabelValue = new QLabel(Q(Value), this);
  l->addWidget(LabelFieldIndex);
  l->addWidget(LabelFieldDescription);
  l->addWidget(LabelValue, 1);
}

// ---- TFormAddEditMessageField

TFormAddEditMessageField::TFormAddEditMessageField(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAddEditMessageField");
  FDefCaption = "Edit message field";
  setWindowTitle(Q(FDefCaption));
  setFont(QFont("Segoe UI"));
  auto* f = new QFormLayout(this);
  LabelFieldDescription = new QLabel(this);
  f->addRow(QStringLiteral("Field"), LabelFieldDescription);
  auto* modes = new QHBoxLayout;
  RBControl = new QRadioButton(QStringLiteral("Control"), this);
  RBConstant = new QRadioButton(QStringLiteral("Constant"), this);
  modes->addWidget(RBControl);
  modes->addWidget(RBConstant);
  modes->addStretch(1);
  f->addRow(QStringLiteral("Value type"), modes);
  CBDataSources = new QComboBox(this);
  CBDataSources->setObjectName("CBDataSources");
  CBDataSources->setToolTip(QStringLiteral("Select field from the list"));
  f->addRow(QStringLiteral("Control value"), CBDataSources);
  CBEnumValues = new QComboBox(this);
  CBEnumValues->setObjectName("CBEnumValues");
  f->addRow(QStringLiteral("Constant value"), CBEnumValues);
  // CreateValueFrame may give null, so each use of EditConstantValue tests it. Without the frame a
  // numeric constant is taken as 0.
  EditConstantValue = CreateValueFrame(this, "EditConstantValue", "-");
  if (EditConstantValue) {
    EditConstantValue->Widget()->setMinimumSize(220, 23);
    f->addRow(QString(), EditConstantValue->Widget());
  }
  auto* buttons = new QHBoxLayout;
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(cancel);
  f->addRow(buttons);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // FHasEnums is read when the button is clicked, not when it is connected, so these two
  // connections serve every field the dialog is opened for.
  ConnectCheckedChange(RBControl, this, [this](bool) { SetMode(mControl); });
  ConnectCheckedChange(RBConstant, this, [this](bool) { SetMode(FHasEnums ? mEnumConstant : mNumericConstant); });
}

// Shows the one input that fits the mode and hides the other two. RBConstant stands for both
// constant modes, which differ here only in the input they show.
void TFormAddEditMessageField::SetMode(TMode AMode) {
  FMode = AMode;
  {
    // The buttons show the mode; only the user's choice of a button sets it.
    const QSignalBlocker control(RBControl), constant(RBConstant);
    // Qt refuses to uncheck the checked button of an exclusive pair. On the way from control to
    // constant this call therefore does nothing, and checking RBConstant in the next one clears
    // RBControl.
    RBControl->setChecked(AMode == mControl);
    RBConstant->setChecked(AMode != mControl);
  }
  CBDataSources->setVisible(AMode == mControl);
  CBEnumValues->setVisible(AMode == mEnumConstant);
  if (EditConstantValue) EditConstantValue->Widget()->setVisible(AMode == mNumericConstant);
}

// Refills both lists for the field, shows the mode and value of the source it has now, then runs
// the dialog and builds the result from the chosen input. ADataSource is written only after OK. It
// may then be null, which means the field is to have no source: the blank list row or no enum
// value was chosen.
bool TFormAddEditMessageField::EditMessageField(const std::string& ACaption, const std::string& AFieldDescription,
                                                TDataTypes ADataType, IDataSourcePtr& ADataSource,
                                                const TN2kEnumDescriptions* AEnumDescriptions) {
  setWindowTitle(Q(ACaption));
  LabelFieldDescription->setText(Q(AFieldDescription));

  TDataSourceList sources;
  ListDataSources(&sources, ADataType);
  // Sorted by id for the reader. FSources is filled in the same order, because a position in it is
  // used as a row number of CBDataSources.
  std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  CBDataSources->clear();
  FSources.clear();
  // Row 0 is blank and has a null entry in FSources, which keeps the two in step. Choosing it is
  // how the user unbinds a field.
  CBDataSources->addItem(QString());
  FSources.push_back(nullptr);
  for (const auto& [id, ds] : sources) {
    CBDataSources->addItem(Q(id));
    FSources.push_back(ds);
  }
  CBDataSources->setCurrentIndex(0);

  CBEnumValues->clear();
  EnumKeys.clear();
  FHasEnums = AEnumDescriptions != nullptr;
  if (FHasEnums) {
    std::vector<std::string> texts;
    // The position in EnumKeys is the row in CBEnumValues: the key of the chosen text is later
    // read as EnumKeys[i].
    EnumKeys = AEnumDescriptions->GetAsStrings(&texts, true);
    for (const auto& t : texts) CBEnumValues->addItem(Q(t));
    // A combo box selects the first item added to it while empty. Clearing that means OK without a
    // choice binds nothing rather than the first enum value.
    CBEnumValues->setCurrentIndex(-1);
    SetMode(mEnumConstant);
  } else {
    if (EditConstantValue) EditConstantValue->SetDataType(ADataType);
    SetMode(mControl);
  }

  // A source the field already has overrides the starting mode set above. Anything but a
  // TConstDataSource is treated as a control source and looked up in the list by pointer; if the
  // list lacks it, the blank row stays selected.
  if (ADataSource) {
    const auto* constant = dynamic_cast<const TConstDataSource*>(ADataSource.get());
    if (!constant) {
      SetMode(mControl);
      const auto it = std::find(FSources.begin(), FSources.end(), ADataSource);
      if (it != FSources.end()) CBDataSources->setCurrentIndex(static_cast<int>(it - FSources.begin()));
    } else if (FHasEnums) {
      SetMode(mEnumConstant);
      const double v = constant->GetValue();
      // The comparison is false for NaN as well as for negative numbers, so neither reaches the
      // cast to an unsigned type, where the result could be undefined. Rounding first makes
      // 2.9999999 match key 3, where the cast alone would give 2.
      if (v >= 0) {
        const auto key = static_cast<uint64_t>(std::nearbyint(v));
        const auto it = std::find(EnumKeys.begin(), EnumKeys.end(), key);
        if (it != EnumKeys.end()) CBEnumValues->setCurrentIndex(static_cast<int>(it - EnumKeys.begin()));
      }
    } else {
      SetMode(mNumericConstant);
      if (EditConstantValue) EditConstantValue->Value()->SetValue(constant->GetValue());
    }
  }

  if (exec() != QDialog::Accepted) return false;
  if (RBControl->isChecked()) {
    const int i = CBDataSources->currentIndex();
    // Row 0 is the blank one and -1 means no selection, so both give null. A real row is looked up
    // again by the id it shows.
    ADataSource = i > 0 ? FindDataSource(CBDataSources->itemText(i).toStdString()) : nullptr;
  } else if (FHasEnums) {
    const int i = CBEnumValues->currentIndex();
    // With nothing selected the index is -1, so the range test also covers OK without a choice.
    ADataSource = i >= 0 && i < static_cast<int>(EnumKeys.size())
                      ? std::make_shared<TConstEnumDataSource>(static_cast<double>(EnumKeys[static_cast<size_t>(i)]),
                                                               AEnumDescriptions)
                      : nullptr;
  } else {
    const double v = EditConstantValue ? EditConstantValue->Value()->GetValue() : 0;
    ADataSource = std::make_shared<TConstDataSource>(v, ADataType);
  }
  return true;
}

// ---- TFormAddEditPGN

TFormAddEditPGN::TFormAddEditPGN(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAddEditPGN");
  setWindowTitle(QStringLiteral("Edit PGN"));
  setMinimumSize(840, 480);
  setFont(QFont("Segoe UI"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  EditDescription = new QLineEdit(this);
  EditDescription->setObjectName("EditDescription");
  LabelDescriptionHint = new QLabel(this);
  LabelDescriptionHint->setObjectName("LabelDescriptionHint");
  auto* desc = new QHBoxLayout;
  desc->addWidget(EditDescription, 1);
  desc->addWidget(LabelDescriptionHint);
  form->addRow(QStringLiteral("Description"), desc);
  FramePGNSelector = new TFramePGNSelector(this);
  form->addRow(FramePGNSelector);
  EditSource = Number(this, "EditSource", 0, 253, 100, 50);
  form->addRow(QStringLiteral("Source"), EditSource);
  top->addLayout(form);
  top->addWidget(new QLabel(QStringLiteral("Fields (Right click below to Add/Edit/Remove fields)"), this));
  ScrollBoxFields = new QScrollArea(this);
  ScrollBoxFields->setObjectName("ScrollBoxFields");
  ScrollBoxFields->setWidgetResizable(true);
  // Made without a parent because QScrollArea::setWidget below takes ownership of it.
  PanelFields = new QWidget;
  PanelFields->setObjectName("PanelFields");
  FRowsLayout = new QVBoxLayout(PanelFields);
  FRowsLayout->setContentsMargins(0, 0, 0, 0);
  FRowsLayout->setSpacing(0);
  // This stretch has to stay the last item. BuildRows inserts its rows at 0, 1, 2 and so on, ahead
  // of it, which packs them at the top of the panel.
  FRowsLayout->addStretch(1);
  ScrollBoxFields->setWidget(PanelFields);
  PanelFields->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives the position in PanelFields' own coordinates, which ShowFieldMenu needs for
  // childAt and mapToGlobal.
  connect(PanelFields, &QWidget::customContextMenuRequested, this, &TFormAddEditPGN::ShowFieldMenu);
  top->addWidget(ScrollBoxFields, 1);
  auto* buttons = new QHBoxLayout;
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonOK->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName("ButtonCancel");
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(EditDescription, &QLineEdit::textChanged, this, &TFormAddEditPGN::CheckDescription);

  PopupMenuField = new QMenu(this);
  MenuAddField = PopupMenuField->addMenu(QStringLiteral("Add field"));
  ActionEditField = PopupMenuField->addAction(QStringLiteral("Edit field"));
  ActionRemoveField = PopupMenuField->addAction(QStringLiteral("Remove field"));
  ComponentsLoaded(this);

  // The field dialog is made at the first call and kept for later ones, so EditMessageField has to
  // refill its lists each time. The actions below call it only through EditField, so a replacement
  // there takes over both adding and editing.
  EditField = [this](const std::string& c, const std::string& d, TDataTypes t, IDataSourcePtr& ds,
                     const TN2kEnumDescriptions* e) {
    if (!FFieldDialog) FFieldDialog = std::make_unique<TFormAddEditMessageField>(this);
    return FFieldDialog->EditMessageField(c, d, t, ds, e);
  };
}

// FFieldDialog has a Qt parent as well as a unique_ptr. Members are destroyed before the QWidget
// base, and a dying child takes itself off its parent's list, so the dialog is deleted once.
TFormAddEditPGN::~TFormAddEditPGN() = default;

// A key without a header gives just the number text and a space.
std::string TFormAddEditPGN::KeyCaption() const {
  const TPGNHeader* h = FramePGNSelector->PGNHeader();
  return PGNKeyToStr(FramePGNSelector->PGN()) + " " + (h ? h->RawDescription() : std::string());
}

// InfoFrame is a plain pointer, so clearing the map alone would leave the row widgets standing in
// PanelFields. Entries without a row hold null, which delete accepts.
void TFormAddEditPGN::ClearFields() {
  for (auto& [n, d] : FFieldsData) delete d.InfoFrame;
  FFieldsData.clear();
}

// Loads the map from one of two places. An existing row gives its own message with the sources
// bound to it; a new row gets a temporary message built from the key, used for its field list
// only, so each source starts as null. The temporary ends with this method, while the Field
// pointers taken from it stay in the map.
void TFormAddEditPGN::FillFields(PGN64 Key) {
  ClearFields();
  const TN2kMessageOut* out = FPGNOptions ? FPGNOptions->GetMessageOut() : nullptr;
  std::unique_ptr<TN2kMessageOut> fresh;
  if (!out) {
    if (FPGNOptions) return;  // a row built by the program: nothing to bind
    // A new row offers the fields of the definition.
    fresh = TN2kMessageOut::Create2(Key);
    out = fresh.get();
  }
  for (int i = 1; i <= out->FieldCount() && i <= 0xFFFF; ++i) {
    TFieldData d;
    d.FieldIndex = static_cast<uint16_t>(i);
    // GetField takes an 8-bit number, so the index is capped rather than left to wrap: i = 300
    // asks for field 255, where a bare cast would ask for 44. The entry keeps number 300, and its
    // source is read under 300 too.
    d.Field = out->GetField(static_cast<uint8_t>(std::min(i, 255)));
    if (!d.Field) continue;
    d.DS = FPGNOptions ? out->GetDataSource(static_cast<uint16_t>(i)) : nullptr;
    FFieldsData[d.FieldIndex] = d;
  }
}

// Throws the row widgets away and makes new ones for the bound fields. The map is ordered by field
// number and so are the rows: with sources on fields 2 and 5, they go in at positions 0 and 1.
// Callers must not use an older TFrameMessageFieldInfo pointer afterwards.
void TFormAddEditPGN::BuildRows() {
  for (auto& [n, d] : FFieldsData) {
    delete d.InfoFrame;
    // The second loop skips some entries. Without the null they would keep a pointer to a deleted
    // widget, and the next rebuild would delete it again.
    d.InfoFrame = nullptr;
  }
  int at = 0;
  for (auto& [n, d] : FFieldsData) {
    // Reserved fields get no row but stay in the map, so a source one of them already has is
    // written back on OK.
    if (!d.DS || !d.Field || d.Field->IsReserved()) continue;
    d.InfoFrame = new TFrameMessageFieldInfo(n, d.Field->Description, d.DS->GetRefDescription(), PanelFields);
    FRowsLayout->insertWidget(at++, d.InfoFrame);
  }
}

// A field that has a source is listed but disabled, so the menu has to be rebuilt after each
// change of a DS.
void TFormAddEditPGN::BuildAddMenu() {
  MenuAddField->clear();
  for (const auto& [n, d] : FFieldsData) {
    if (!d.Field || d.Field->IsReserved()) continue;
    QAction* a = MenuAddField->addAction(QStringLiteral("%1. %2").arg(n).arg(Q(d.Field->Description)));
    a->setProperty("Tag", n);
    a->setEnabled(!d.DS);
    // A plain local copy, because a C++17 lambda cannot capture a name from a structured binding.
    const uint16_t field = n;
    connect(a, &QAction::triggered, this, [this, field] { AddField(field); });
  }
}

// Sets the hint and FDescriptionOK together, testing the length before the name. With no name
// check installed, any description that is long enough passes.
void TFormAddEditPGN::CheckDescription() {
  const QString text = EditDescription->text();
  // Characters as the user counts them ("Öl" is two), not the bytes of their encoding.
  if (text.toUcs4().size() < 3) {
    FDescriptionOK = false;
    LabelDescriptionHint->setText(QStringLiteral("Description must have at least 3 characters"));
  } else {
    // What must be free is the name the row would store its settings under: descriptions that differ only
    // from their first "(" on, or in what a safe name leaves out, give the same row.
    FDescriptionOK = !FCheckNameFreeCB || FCheckNameFreeCB(MakePGNFrameName(text.toStdString()));
    LabelDescriptionHint->setText(FDescriptionOK ? QString() : QStringLiteral("Description must be unique."));
  }
  UpdateOK();
}

// The row is built over the key's binding: a key without a layout to send (a proprietary PGN of a manufacturer
// the table lacks) would give a row without fields that sends nothing.
void TFormAddEditPGN::UpdateOK() {
  // The two conditions change by separate paths, the description in CheckDescription and the key
  // in PGNChanged, and both of those end here.
  ButtonOK->setEnabled(FDescriptionOK && TN2kMessageOut::FindLayout(FramePGNSelector->PGN()) != nullptr);
}

// Field numbers belong to one PGN, so bindings made under the previous key are not carried over.
// The map comes first, since the rows and the menu are both drawn from it.
void TFormAddEditPGN::PGNChanged() {
  FillFields(FramePGNSelector->PGN());
  BuildRows();
  BuildAddMenu();
  UpdateOK();
}

// The dialog works on a local pointer that starts as null, so Cancel leaves the map as it was. The
// iterator is used again after EditField returns, so nothing run in there may remove the entry. OK
// without a source leaves the field unbound, and it gets no row.
void TFormAddEditPGN::AddField(uint16_t Field) {
  auto it = FFieldsData.find(Field);
  if (it == FFieldsData.end() || !it->second.Field) return;
  IDataSourcePtr ds;
  if (!EditField("Add field to PGN " + KeyCaption(), it->second.Field->Description, it->second.Field->DataType, ds,
                 EnumOf(it->second.Field)))
    return;
  it->second.DS = ds;
  BuildRows();
  BuildAddMenu();
}

// Works on a copy of the pointer and stores it only on OK. If it comes back null, BuildRows leaves
// the field out and BuildAddMenu offers it again.
void TFormAddEditPGN::EditSelectedField(uint16_t Field) {
  auto it = FFieldsData.find(Field);
  if (it == FFieldsData.end() || !it->second.Field) return;
  IDataSourcePtr ds = it->second.DS;
  if (!EditField("Edit PGN " + KeyCaption() + " field", it->second.Field->Description, it->second.Field->DataType, ds,
                 EnumOf(it->second.Field)))
    return;
  it->second.DS = ds;
  BuildRows();
  BuildAddMenu();
}

void TFormAddEditPGN::RemoveSelectedField(uint16_t Field) {
  // Only for an existing row; a new row keeps its binding until the field is edited to no source.
  if (!FPGNOptions) return;
  auto it = FFieldsData.find(Field);
  if (it == FFieldsData.end()) return;
  // Only this row goes, so the others need no rebuild. The pointer is set to null at once because
  // ClearFields and BuildRows delete whatever it holds.
  delete it->second.InfoFrame;
  it->second.InfoFrame = nullptr;
  it->second.DS = nullptr;
  BuildAddMenu();
}

// Clicks on empty space offer only the add submenu. Its items do their work through their own
// triggered connections, so just the edit and remove actions are handled after exec.
void TFormAddEditPGN::ShowFieldMenu(const QPoint& pos) {
  // The row under the click (or a control inside one) becomes the selected field.
  QWidget* w = PanelFields->childAt(pos);
  TFrameMessageFieldInfo* row = nullptr;
  // childAt gives the innermost widget, often one of the row's labels, so the loop climbs through
  // the parents until it meets the row or the panel.
  for (; w && w != PanelFields; w = w->parentWidget())
    if ((row = qobject_cast<TFrameMessageFieldInfo*>(w))) break;
  ActionEditField->setVisible(row != nullptr);
  ActionRemoveField->setVisible(row != nullptr);
  // Choosing an item of the add submenu runs AddField before exec returns, and its BuildRows may
  // delete this row. The QPointer then reads as null, and the method leaves without touching the
  // old widget.
  QPointer<TFrameMessageFieldInfo> selected(row);
  if (row) {
    QPalette p = row->palette();
    p.setColor(QPalette::Window, ToQColor(clHighlight));
    row->setPalette(p);
  }
  QAction* chosen = PopupMenuField->exec(PanelFields->mapToGlobal(pos));
  if (!selected) return;
  // An empty palette makes the row take its colours from its parent again.
  selected->setPalette(QPalette());
  // The number is taken out first, because both actions can delete the row they are called for. A
  // dismissed menu gives a null action, which matches neither.
  const uint16_t field = selected->Field();
  if (chosen == ActionEditField) EditSelectedField(field);
  else if (chosen == ActionRemoveField) RemoveSelectedField(field);
}

// Resets the reused dialog, loads it for a new or an existing row, runs it and writes the result
// on OK. OnPGNChange is connected only from the end of loading until the dialog closes, so setting
// the key while loading does not refill the map.
std::unique_ptr<TFramePGNOptions> TFormAddEditPGN::AddEditPGN(TFramePGNOptions* APGNOptions,
                                                              const TPGNNameCheck& ACheckNameFree, bool& ok) {
  ok = false;
  ClearFields();
  FPGNOptions = APGNOptions;
  FDescriptionOK = false;
  FCheckNameFreeCB = ACheckNameFree;
  TPGNSelectorData& selector = FramePGNSelector->Selector();
  if (APGNOptions) {
    selector.SetPGN(APGNOptions->GetPGN());
    // An existing row keeps its key; only its description and its bindings are open to change.
    FramePGNSelector->SetEnabled(false);
    EditDescription->setText(Q(APGNOptions->GetDescription()));
    EditSource->SetValue(APGNOptions->Source());
    FillFields(APGNOptions->GetPGN());
    BuildRows();
    BuildAddMenu();
  } else {
    selector.SetPGN(0);
    FramePGNSelector->SetEnabled(true);
    EditDescription->clear();
    EditSource->SetValue(100);
    // Called by hand, since OnPGNChange is not connected yet and SetPGN does not lead here.
    PGNChanged();
  }
  // setText and clear send textChanged only when the text really changes, and the dialog may still
  // hold the same text from its last use. FDescriptionOK was reset above, so the check has to run
  // regardless.
  CheckDescription();
  selector.OnPGNChange = [this](TPGNSelectorData&) { PGNChanged(); };

  std::unique_ptr<TFramePGNOptions> created;
  if (exec() == QDialog::Accepted) {
    ok = true;
    const PGN64 key = FramePGNSelector->PGN();
    TFramePGNOptions* row = APGNOptions;
    if (!row) {
      auto out = TN2kMessageOut::Create2(key);
      // Rounded and limited before the narrowing cast: 99.6 becomes 100, and 300 becomes 253
      // instead of wrapping to 44.
      const uint8_t source = static_cast<uint8_t>(std::clamp(std::nearbyint(EditSource->Value()), 0.0, 253.0));
      created = TFramePGNOptions::Create2(EditDescription->text().toStdString(), source, out->GetDefPriority(), key,
                                          out->GetDefPeriod(), nullptr, nullptr);
      // The default priority and period are read from out above, before the move empties it.
      created->SetMessageOut(std::move(out));
      row = created.get();
    } else {
      row->SetDescription(EditDescription->text().toStdString());
      if (row->GetMessageOut()) row->GetMessageOut()->ClearFields();
    }
    // A row built by the program has no message here, and then only its description is changed.
    if (TN2kMessageOut* out = row->GetMessageOut()) {
      for (int i = 1; i <= out->FieldCount(); ++i) {
        const auto it = FFieldsData.find(static_cast<uint16_t>(i));
        // Every field is written, with null where the map has no source, so a field removed in the
        // editor also loses its source in the row.
        out->SetDataSource(static_cast<uint16_t>(i), it == FFieldsData.end() ? nullptr : it->second.DS);
      }
    }
  }
  // The dialog outlives this call, and the next one sets a key before its own loading is done.
  selector.OnPGNChange = nullptr;
  return created;
}

// The installed function may be copied, so the editor pointer sits in a shared slot and all copies
// use one editor. Both QPointers turn null when their widget goes: a deleted editor is made anew
// at the next call, and a deleted owner is passed on as no parent rather than as a stale pointer.
void InstallAddEditPGNEditor(QWidget* owner) {
  QPointer<QWidget> guard(owner);
  auto editor = std::make_shared<QPointer<TFormAddEditPGN>>();
  InstallShowAddEditPGN([guard, editor](QWidget*, TFramePGNOptions* row, const TPGNNameCheck& check, bool& ok) {
    if (!*editor) *editor = new TFormAddEditPGN(guard.data());
    return (*editor)->AddEditPGN(row, check, ok);
  });
}

}  // namespace tidewell
