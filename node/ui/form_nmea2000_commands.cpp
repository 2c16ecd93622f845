/*
 * Lets the user compose NMEA 2000 messages by hand and send them: ISO requests, group function
 * requests and commands with field/value pairs, a commanded address, and messages written as text.
 * A send action reads the controls into a plain struct, has a Build function make the message and
 * passes it to SendN2kMessage. The pair rows are built step by step on a timer once the group
 * function page is first shown; after that the PGN selectors hand them each newly chosen
 * definition. UpdateActions runs on another timer, enables the buttons and refreshes the problems
 * shown in the pairs, and the group function actions repeat the same check before they send.
 */
#include "node/ui/form_nmea2000_commands.h"

#include "foundation/number_text.h"
#include "foundation/ui/accessible_caption.h"
#include "foundation/ui/page_tabs.h"

#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_field.h"
#include "definitions/pgn_header.h"
#include "foundation/ui/checked_change.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"
#include "foundation/ui/save_pos.h"
#include "messages/n2k_node_services.h"
#include "messages/n2k_pgn_kinds.h"
#include "node/io_wiring.h"
#include "node/n2k_any_message.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tidewell {

// The text the memo holds until a stored one replaces it, which also shows the accepted layouts: a
// "pgn:" header with its data on the lines below, and an "id:" header with data on the same line
// and, if needed, on the next. Comment lines start with two slashes and a blank line separates the
// messages.
const char* const AnyMessageExamples =
    "// Send Product information\n"
    "pgn:126996, source:100, dest:255\n"
    "34 08 9a 02 54 69 64 65 77 65 6c 6c 20 73 69 6d\n"
    "75 6c 61 74 6f 72 20 20 20 20 20 20 20 20 20 20\n"
    "20 20 20 20 31 2e 30 2e 30 2e 30 20 20 20 20 20\n"
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20\n"
    "20 20 20 20 31 2e 30 20 20 20 20 20 20 20 20 20\n"
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20\n"
    "20 20 20 20 30 30 30 30 30 30 30 31 20 20 20 20\n"
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20\n"
    "20 20 20 20 01 01\n"
    "\n"
    "// ISO request for address claim (60928) from 100 to all\n"
    "id:0x18EAFF64 00 EE 00\n"
    "\n"
    "// Group function request for the receive PGN list (126464) of device 22\n"
    "id:0x19ED1664 00 00 EE 01 ff ff ff ff ff ff 01\n"
    "01 01\n";

namespace {

// Makes a whole-number edit. The limits and the number of decimals are set before the value, so
// the default is taken under them. The readers EditUInt and EditByte still clamp for themselves
// and do not rely on min and max.
TEditDoubleIni* Num(QWidget* parent, const char* name, double min, double max, double def, int width = 70) {
  auto* e = new TEditDoubleIni(parent);
  e->setObjectName(name);
  e->Check()->SetMin(min);
  e->Check()->SetMax(max);
  e->SetDesim(0);
  e->SetValue(def);
  e->setFixedWidth(width);
  return e;
}

// Why a stored "Bytes" count is none the pair offers (a hand-edited settings file): such a count is refused where
// the settings are read and reported, rather than taken as a pair that would then go out as nothing at all.
std::string StoredPairBytesProblem(const std::string& text) {
  // A decimal comma is read as a point, so "2,0" and "2.0" both mean 2.
  std::string dotted = text;
  std::replace(dotted.begin(), dotted.end(), ',', '.');
  double v = 0;
  if (!TryStrToFloat(dotted, v)) return "is not a number";
  // Rounded before the test, so 2.4 counts as 2, while 5 is a number but no offered count and gets
  // the second message.
  const double count = std::round(v);
  // The range test comes before the cast, because converting a huge double or a NaN to int is
  // undefined. A NaN fails both comparisons and ends as a problem.
  if (count >= 0 && count <= 8 && IsGroupFunctionPairByteCount(static_cast<int>(count))) return "";
  return "is not one of 0 (none), 1, 2, 3, 4, 8";
}

TCheckBoxIni* Check(QWidget* parent, const char* name, const char* caption, bool def) {
  auto* c = new TCheckBoxIni(parent);
  c->setObjectName(name);
  c->setText(QString::fromUtf8(caption));
  c->setChecked(def);
  return c;
}

// def is an index into items. For the group function lists the texts carry the meaning, since
// ChoiceOf compares them: rewording an entry here without changing ChoiceOf would turn it into "No
// change".
TComboBoxIni* Choice(QWidget* parent, const char* name, std::initializer_list<const char*> items, int def) {
  auto* c = new TComboBoxIni(parent);
  c->setObjectName(name);
  for (const char* i : items) c->addItem(QString::fromUtf8(i));
  c->setCurrentIndex(def);
  return c;
}

// Made without a parent; adding it to a page's layout gives it one, and with that an owner.
QLabel* Info(const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text));
  l->setWordWrap(true);
  return l;
}

// Reads an edit as an unsigned whole number without an undefined cast: negative values, NaN and
// infinity give 0, and large ones stop at the top of 32 bits. So 2.6 gives 3, -1 gives 0 and
// 5000000000 gives 4294967295.
uint32_t EditUInt(const TEditDoubleIni* e) {
  const double v = std::round(e->Value());
  return v <= 0 || !std::isfinite(v) ? 0u : static_cast<uint32_t>(std::min(v, 4294967295.0));
}

// Clamps instead of cutting off the high bits: 300 becomes 255, where a bare cast would give 44.
uint8_t EditByte(const TEditDoubleIni* e) { return static_cast<uint8_t>(std::min<uint32_t>(EditUInt(e), 255)); }

// The choice lists of the group function pages, by their texts.
TGFChoice ChoiceOf(const QComboBox* c) {
  // Compared by text because the lists differ in order: "Use value" is index 0 for the
  // transmission interval and index 2 for the priority. Any other text, an empty one included,
  // counts as no change.
  const QString t = c->currentText();
  if (t == "Use value") return TGFChoice::UseValue;
  if (t == "Restore default") return TGFChoice::RestoreDefault;
  return TGFChoice::NoChange;
}

// Keeps a PGN selector's edits, lists and manufacturer controls in one row.
// The row of a PGN: its number, the list of known PGNs and, for a proprietary one, the manufacturer; a screen
// reader hears each after the row's caption.
QWidget* PGNRow(const QString& caption, TEditDoubleIni* pgn, QComboBox* pgnList, QLabel* mfgLabel, TEditDoubleIni* mfg,
                QComboBox* mfgList) {
  // The layout makes w the parent of the controls, which were created on the page. The window's
  // pointers to them stay valid, and w goes to the form row that receives it. Only the two lists
  // stretch; the number edits keep their fixed widths.
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pgn);
  l->addWidget(pgnList, 1);
  l->addWidget(mfgLabel);
  l->addWidget(mfg);
  l->addWidget(mfgList, 1);
  SayAs(pgn, caption);
  SayAs(pgnList, caption + ", known PGNs");
  SayAs(mfg, caption + ", " + mfgLabel->text());
  SayAs(mfgList, caption + ", manufacturers");
  return w;
}

// A value and the choice of what is done with it, both heard after the row's caption.
QWidget* EditWithChoice(const QString& caption, TEditDoubleIni* e, QComboBox* c) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(e);
  l->addWidget(c);
  // The stretch takes the spare width, so the value and its choice stay together at the left.
  l->addStretch(1);
  SayAs(e, caption);
  SayAs(c, caption + ", setting");
  return w;
}

}  // namespace

// ---- TFrameRequestPGN

TFrameRequestPGN::TFrameRequestPGN(const char* Name, const char* Caption, uint32_t PGN, bool Fixed, QWidget* parent)
    : TFrame(parent) {
  // One request row: a PGN, a destination, a source and a button that sends at once. Fixed locks
  // the PGN for the rows dedicated to one request, while destination and source stay editable.
  setObjectName(Name);
  auto* l = new QGridLayout(this);
  l->setContentsMargins(4, 2, 4, 2);
  LabelCaption = new QLabel(QString::fromUtf8(Caption), this);
  // A null or empty caption hides the label; fromUtf8 turns null into an empty string, so both can
  // be passed.
  LabelCaption->setVisible(Caption && *Caption);
  EditDoubleRequestPGN = Num(this, "EditDoubleRequestPGN", 0, 140000, PGN);
  EditDoubleRequestPGN->setEnabled(!Fixed);
  EditDoubleRequestDestination = Num(this, "EditDoubleRequestDestination", 0, 255, 255, 50);
  EditDoubleRequestSource = Num(this, "EditDoubleRequestSource", 0, 255, 100, 50);
  ButtonSendRequest = new QPushButton(QStringLiteral("Send Request"), this);
  connect(ButtonSendRequest, &QPushButton::clicked, this, &TFrameRequestPGN::ButtonSendRequestClick);
  l->addWidget(LabelCaption, 0, 0, 1, 7);
  l->addWidget(new QLabel(QStringLiteral("PGN to request")), 1, 0);
  l->addWidget(EditDoubleRequestPGN, 1, 1);
  l->addWidget(new QLabel(QStringLiteral("Destination")), 1, 2);
  l->addWidget(EditDoubleRequestDestination, 1, 3);
  l->addWidget(new QLabel(QStringLiteral("Source")), 1, 4);
  l->addWidget(EditDoubleRequestSource, 1, 5);
  l->addWidget(ButtonSendRequest, 1, 6);
  l->setColumnStretch(7, 1);
  // The window holds four of these: a screen reader hears which request each control belongs to.
  const QString group = Caption && *Caption ? QString::fromUtf8(Caption) : QStringLiteral("Request PGN");
  // The spoken name joins the group and the control, for example "Request product information,
  // Destination". A row without a caption uses "Request PGN" as its group.
  const std::pair<QWidget*, const char*> named[] = {{EditDoubleRequestPGN, "PGN to request"},
                                                    {EditDoubleRequestDestination, "Destination"},
                                                    {EditDoubleRequestSource, "Source"},
                                                    {ButtonSendRequest, "Send Request"}};
  for (const auto& [control, caption] : named) control->setAccessibleName(group + ", " + caption);
}

void TFrameRequestPGN::ButtonSendRequestClick() {
  // The edits are read at the moment of the click. The source comes before the destination in the
  // call, the reverse of their order on screen.
  SendN2kMessage(BuildIsoRequest(EditByte(EditDoubleRequestSource), EditByte(EditDoubleRequestDestination),
                                 EditUInt(EditDoubleRequestPGN)));
}

// ---- TFrameGroupFunctionPair

TFrameGroupFunctionPair::TFrameGroupFunctionPair(QWidget* parent) : TFrame(parent) {
  setToolTip(QStringLiteral("Define field data to be used for request or command. To use pair definition select "
                            "bytes empty or filed empty for known fields."));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(2, 1, 2, 1);
  l->addWidget(new QLabel(QStringLiteral("Field"), this));
  EditDoubleGFPairField = Num(this, "EditDoubleGFPairField", 0, 655320, 0, 50);
  l->addWidget(EditDoubleGFPairField);
  CBField = new QComboBox(this);
  CBField->setObjectName("CBField");
  CBField->setMinimumWidth(160);
  l->addWidget(CBField, 1);
  // The value frame can be null, so its uses in this class are guarded. Without it the pair still
  // offers its field, text and byte controls.
  EditGFPairValue = CreateValueFrame(this, "EditGFPairValue");
  if (EditGFPairValue) {
    EditGFPairValue->SetCaption("Value");
    // Kept like the pair's other controls: written as it changes, so that a program that ends without saving
    // its windows keeps it too.
    EditGFPairValue->SetAutoSave(true);
    // The frame places its caption, edit and unit itself and has no size of its own to offer a layout.
    EditGFPairValue->Widget()->setMinimumSize(190, 23);
    l->addWidget(EditGFPairValue->Widget());
  }
  LabelValueProblem = new QLabel(this);
  LabelValueProblem->setObjectName("LabelValueProblem");
  LabelValueProblem->setStyleSheet(QStringLiteral("color: red;"));
  // The reason names the field and its whole range: it takes the room the row has left and wraps there rather
  // than running under the controls beside it.
  LabelValueProblem->setWordWrap(true);
  LabelValueProblem->hide();
  l->addWidget(LabelValueProblem, 1);
  EditGFPairStrValue = new TEditIni(this);
  EditGFPairStrValue->setObjectName("EditGFPairStrValue");
  l->addWidget(EditGFPairStrValue, 1);
  CBEnumValues = new QComboBox(this);
  CBEnumValues->setObjectName("CBEnumValues");
  l->addWidget(CBEnumValues, 1);
  LabelMultiplier = new QLabel(QStringLiteral("Multiplier"), this);
  l->addWidget(LabelMultiplier);
  EditDoubleGFPairMultiplier = new TEditIni(this);
  EditDoubleGFPairMultiplier->setObjectName("EditDoubleGFPairMultiplier");
  EditDoubleGFPairMultiplier->setText(QStringLiteral("1"));
  EditDoubleGFPairMultiplier->setFixedWidth(60);
  l->addWidget(EditDoubleGFPairMultiplier);
  LabelBytes = new QLabel(QStringLiteral("Bytes"), this);
  l->addWidget(LabelBytes);
  CBBytes = new QComboBox(this);
  CBBytes->setObjectName("CBBytes");
  // The order is relied on by SelectBytesEntry: indexes 0 to 4 equal the byte count, with the
  // blank entry as 0, and index 5 stands for 8.
  for (const char* b : {"", "1", "2", "3", "4", "8"}) CBBytes->addItem(QString::fromUtf8(b));
  CBBytes->setCurrentIndex(0);
  l->addWidget(CBBytes);
  // Hidden store for the byte count: CBBytes is a plain list, so its choice is copied here and
  // Init reads it back from here.
  EditDoubleGFPairBytes = Num(this, "EditDoubleGFPairBytes", 0, 8, 0, 30);
  EditDoubleGFPairBytes->hide();
  // Lets the settings reader turn down a stored count that the list does not offer.
  EditDoubleGFPairBytes->Ini()->TextProblem = StoredPairBytesProblem;
  CBSigned = Check(this, "CBSigned", "Signed", false);
  l->addWidget(CBSigned);
  CBRaw = Check(this, "CBRaw", "Raw", false);
  CBRaw->setToolTip(QStringLiteral("Check this for forcing raw settings visible for known field."));
  l->addWidget(CBRaw);

  // The handlers are connected once the controls exist and hold their starting values, so building
  // the row does not run them on half-made state.
  EditDoubleGFPairField->OnChange = [this](TEditDouble&) { EditDoubleGFPairFieldChange(); };
  // activated fires for a choice by the user and not for setCurrentIndex. That lets the code below
  // select entries in these three lists without starting their handlers.
  connect(CBField, &QComboBox::activated, this, &TFrameGroupFunctionPair::CBFieldChange);
  connect(CBEnumValues, &QComboBox::activated, this, &TFrameGroupFunctionPair::CBEnumValuesChange);
  connect(CBBytes, &QComboBox::activated, this, &TFrameGroupFunctionPair::CBBytesChange);
  ConnectCheckedChange(CBRaw, this, [this](bool) { CBRawClick(); });
  connect(EditDoubleGFPairMultiplier, &QLineEdit::textChanged, this,
          &TFrameGroupFunctionPair::EditDoubleGFPairMultiplierChange);
  // A NAME typed there is refused, or taken, at once.
  connect(EditGFPairStrValue, &QLineEdit::textChanged, this, &TFrameGroupFunctionPair::UpdateValueProblem);
  if (EditGFPairValue) EditGFPairValue->SetOnValueChange([this](double) { EditGFPairValueChange(); });
  // The two edits of a row are as high as each other from the start: the value frame places its edit itself, at
  // its design height, and the layout gives the field number edit the height its font asks for.
  FFieldEditHeight = EditDoubleGFPairField->sizeHint().height();
  // A scale of 1 to 1 serves here just to run the height matching once.
  ChangeScale(1, 1);
  UpdateVisibility();
}

// Puts the pair's name before each control's own caption, such as "Pair 1, Multiplier". The text
// edit and the enumeration list are both called "Value" because either can carry the pair's value.
// The value frame names its inner controls itself.
void TFrameGroupFunctionPair::SetAccessibleGroup(const QString& group) {
  const std::pair<QWidget*, const char*> said[] = {{EditDoubleGFPairField, "Field"},
                                                   {CBField, "Field name"},
                                                   {EditGFPairStrValue, "Value"},
                                                   {CBEnumValues, "Value"},
                                                   {EditDoubleGFPairMultiplier, "Multiplier"},
                                                   {CBBytes, "Bytes"},
                                                   {CBSigned, "Signed"},
                                                   {CBRaw, "Raw"}};
  for (const auto& [control, caption] : said) SayAs(control, group + ", " + caption);
  if (EditGFPairValue) EditGFPairValue->SetAccessibleGroup(group.toStdString());
}

// Loads the stored settings and then brings the values derived from them into line. FBytes,
// FMultiplier and FValue are copies of what the controls hold, so they are read again after
// ReloadAllSettings; Pair would otherwise report the values from before. The field lists stay
// empty until SetPGN supplies a definition.
void TFrameGroupFunctionPair::Init() {
  CBField->clear();
  CBFieldIndexes.clear();
  CBEnumValues->clear();
  CBEnumValuesKeys.clear();
  ReloadAllSettings(this);
  FBytes = static_cast<int>(EditUInt(EditDoubleGFPairBytes));
  // The list is set from FBytes and not loaded itself, so the visible entry and the stored count
  // agree.
  SelectBytesEntry();
  EditDoubleGFPairMultiplierChange();
  if (EditGFPairValue) FValue = EditGFPairValue->Value()->GetValue();
  UpdateVisibility();
}

void TFrameGroupFunctionPair::SelectBytesEntry() {
  // 3 selects index 3 and 8 selects index 5; 0, 5, 6, 7 and anything larger select the blank
  // entry.
  const int index = FBytes >= 1 && FBytes <= 4 ? FBytes : FBytes == 8 ? 5 : 0;
  CBBytes->setCurrentIndex(index);
}

const TN2kPGNField* TFrameGroupFunctionPair::FieldDefinition() const { return FPGNField; }

// Switches the row to another message definition, or to none when APGNHeader is null. The field
// number is kept and looked up again in the new definition, so the same number may now mean
// another field or none. The definition is held by pointer and must stay alive while the row uses
// it.
void TFrameGroupFunctionPair::SetPGN(const TPGNHeader* APGNHeader) {
  FPGNHeader = APGNHeader;
  FPGN = APGNHeader ? MakePGNKey(APGNHeader->PGN, 0) : 0;
  // Painting is held until the list is complete, so refilling it does not flicker.
  CBField->setUpdatesEnabled(false);
  CBField->clear();
  CBFieldIndexes.clear();
  if (FPGNHeader) {
    // CBFieldIndexes runs parallel to the list and gives the field number of each entry; the blank
    // first entry stands for field 0, which is no field.
    CBField->addItem(QString());
    CBFieldIndexes.push_back(0);
    for (uint32_t i = 1; i <= FPGNHeader->GetFixedFieldCount(); ++i) {
      const TN2kPGNField* field = GroupFunctionPairField(FPGNHeader, i);
      // Fields the pair cannot use are left out, so an entry's index can differ from its field
      // number. If field 2 is skipped, the numbers are 0, 1, 3 and entry 2 means field 3. Both
      // lists must therefore be filled together.
      if (!field) continue;
      CBField->addItem(QString::fromStdString(field->Description));
      CBFieldIndexes.push_back(static_cast<int>(i));
    }
  }
  CBField->setUpdatesEnabled(true);
  // Called directly because the field number itself has not changed and so reports nothing.
  EditDoubleGFPairFieldChange();
  UpdateVisibility();
}

uint32_t TFrameGroupFunctionPair::GetField() const { return EditUInt(EditDoubleGFPairField); }

// Takes a snapshot of the row as plain data, which the checks and the message builders work on. It
// changes nothing in the row and so can be called at any time, also by UpdateVisibility to ask
// what kind of value the field takes.
TGroupFunctionPair TFrameGroupFunctionPair::Pair() const {
  TGroupFunctionPair p;
  p.Header = FPGNHeader;
  p.Field = GetField();
  p.Raw = CBRaw->isChecked();
  p.Bytes = FBytes;
  // The last good multiplier goes along even while the text is wrong; the flag beside it tells the
  // checks so.
  p.Multiplier = FMultiplier;
  p.MultiplierValid = FMultiplierValid;
  p.Signed = CBSigned->isChecked();
  // A value still being typed is judged, and would go out, as the edit shows it.
  p.Value = FValue;
  // FValue is set first and stands if there is no frame to ask; in that case the value counts as
  // valid.
  p.ValueValid = !EditGFPairValue || EditGFPairValue->ShownValue(p.Value);
  p.Text = EditGFPairStrValue->text().toStdString();
  // A NAME is typed into the text edit and read from it exactly: the value frame carries a double.
  if (p.IsWideBinaryField()) p.ValueText = p.Text;
  return p;
}

void TFrameGroupFunctionPair::TakeTypedValue() {
  // Taken, the value reaches FValue through the frame's change listener.
  if (EditGFPairValue) EditGFPairValue->TakeTypedText();
}

// Brings the row into line with its field number: finds the definition, selects the list entry,
// refills the enumeration and gives the value frame the field's type. It runs for a typed number,
// for a list choice and for a new PGN. The order matters: pending text is taken under the old
// rules, then the rules change, then the value is read back and shown.
void TFrameGroupFunctionPair::EditDoubleGFPairFieldChange() {
  // The work below can change controls that report back here. Such a nested call refreshes what is
  // visible and leaves the rest to the outer call.
  if (CBFieldLoopCheck) {
    UpdateVisibility();
    return;
  }
  // A value still being typed was typed for the field shown so far: it is taken first, as leaving the edit would
  // take it, so that the new field's rules (a whole number) apply to it as to any value held.
  TakeTypedValue();
  if (!FPGNHeader) {
    // A PGN without definition: the field of the PGN before it no longer applies, so the pair goes back to the
    // raw controls and a plain number.
    if (FPGNField) {
      FPGNField = nullptr;
      CBEnumValues->clear();
      CBEnumValuesKeys.clear();
      if (EditGFPairValue) {
        EditGFPairValue->SetOnlyInteger(false);
        EditGFPairValue->SetDataType(DT_Number);
        EditGFPairValue->SetResolution(0);
        FValue = EditGFPairValue->Value()->GetValue();
      }
    }
    UpdateVisibility();
    return;
  }
  // Set after the early return above, so each path that sets it also reaches the line that clears
  // it.
  CBFieldLoopCheck = true;
  const int field = static_cast<int>(GetField());
  const auto it = std::find(CBFieldIndexes.begin(), CBFieldIndexes.end(), field);
  // Finds the list position of the field number. With the numbers 0, 1, 3 in the list, field 3
  // gives entry 2, while field 2 and field 0 both give the blank entry 0.
  const int entry = (field != 0 && it != CBFieldIndexes.end()) ? static_cast<int>(it - CBFieldIndexes.begin()) : 0;
  // An empty list has no entry 0, so it gets -1, Qt's index for no selection.
  CBField->setCurrentIndex(CBFieldIndexes.empty() ? -1 : entry);
  // The blank entry leaves the row without a field definition, even though the PGN is known.
  FPGNField = entry > 0 ? GroupFunctionPairField(FPGNHeader, static_cast<uint32_t>(field)) : nullptr;

  CBEnumValues->clear();
  CBEnumValuesKeys.clear();
  // The cast gives null for a null field as well, so a row without a definition simply keeps an
  // empty list. The keys and the texts come from one call and share their order, which lets an
  // index in the list find its key.
  if (auto* en = dynamic_cast<const TN2kPGNEnumField*>(FPGNField)) {
    std::vector<std::string> texts;
    CBEnumValuesKeys = en->FillEnums(&texts, false);
    for (const auto& t : texts) CBEnumValues->addItem(QString::fromStdString(t));
  }
  if (EditGFPairValue) {
    if (FPGNField) {
      // Rounded before the whole-number rule is set: 2.6 held from a field with decimals becomes 3
      // and not a value the new rule would have to refuse.
      if (FPGNField->IsInteger()) EditGFPairValue->Value()->SetValue(std::round(EditGFPairValue->Value()->GetValue()));
      EditGFPairValue->SetOnlyInteger(FPGNField->IsInteger());
      EditGFPairValue->SetDataType(FPGNField->GetRawDataType());
      EditGFPairValue->SetResolution(FPGNField->GetResolution());
    } else {
      EditGFPairValue->SetOnlyInteger(false);
      EditGFPairValue->SetDataType(DT_Number);
      EditGFPairValue->SetResolution(0);
    }
    // A text the field before refused is still being typed: the new field takes it by its own rules, as the list
    // route does by running this twice, so that every route to a field ends alike.
    TakeTypedValue();
    FValue = EditGFPairValue->Value()->GetValue();
  }
  // Cleared before the value is shown again. The next call selects the enumeration entry that
  // matches the value, which needs the refilled keys.
  CBFieldLoopCheck = false;
  EditGFPairValueChange();
  UpdateVisibility();
}

// Carries a choice from the list over to the number edit, which holds the field number for the
// whole row. An index outside the parallel list, such as -1, is ignored.
void TFrameGroupFunctionPair::CBFieldChange() {
  const int i = CBField->currentIndex();
  if (i < 0 || i >= static_cast<int>(CBFieldIndexes.size())) return;
  EditDoubleGFPairField->SetValue(CBFieldIndexes[static_cast<size_t>(i)]);
  // Needed although SetValue can report a change: when the number is already the chosen one,
  // nothing may be reported and the row would not be refreshed.
  EditDoubleGFPairFieldChange();
}

// Sets the value from the chosen enumeration entry. Keys can have gaps, so the index is translated
// through CBEnumValuesKeys and not used as the value.
void TFrameGroupFunctionPair::CBEnumValuesChange() {
  const int i = CBEnumValues->currentIndex();
  if (i < 0 || i >= static_cast<int>(CBEnumValuesKeys.size()) || !EditGFPairValue) return;
  // The entry chosen replaces text still being typed (the list chosen from the accessibility bus leaves the focus
  // in the edit): the edit shows the entry, and the entry is what goes out.
  EditGFPairValue->DropTypedText();
  EditGFPairValue->Value()->SetValue(static_cast<double>(CBEnumValuesKeys[static_cast<size_t>(i)]));
  // Copies the new value into FValue and renews the problem text, whether or not the frame
  // reported the change itself.
  EditGFPairValueChange();
}

// Takes the byte count from the entry's text, so index 5 gives 8 and the blank entry gives 0. The
// hidden edit gets the same number and keeps it for the next Init.
void TFrameGroupFunctionPair::CBBytesChange() {
  const int i = CBBytes->currentIndex();
  FBytes = i <= 0 ? 0 : CBBytes->itemText(i).toInt();
  EditDoubleGFPairBytes->SetValue(FBytes);
  UpdateVisibility();
}

void TFrameGroupFunctionPair::CBRawClick() { UpdateVisibility(); }

void TFrameGroupFunctionPair::EditDoubleGFPairMultiplierChange() {
  // Parsed into a local first, so that a text that is no number leaves FMultiplier untouched.
  double v = 0;
  FMultiplierValid = ParseGroupFunctionMultiplier(EditDoubleGFPairMultiplier->text().toStdString(), v);
  if (FMultiplierValid) FMultiplier = v;
  // Red while the text is not a number; the last good multiplier stays in use.
  EditDoubleGFPairMultiplier->setStyleSheet(FMultiplierValid ? QString() : QStringLiteral("background-color: red;"));
}

// Passes the frame's value on to FValue and to the enumeration list. The flag stops a nested
// report from entering again while the list is being set.
void TFrameGroupFunctionPair::EditGFPairValueChange() {
  if (CBEnumValuesLoopCheck || !EditGFPairValue) return;
  CBEnumValuesLoopCheck = true;
  // The frame's value is taken even while a refused text stands in the edit: a value the program sets meanwhile
  // (an entry of the list) is what the edit shows once the text is dropped. The refused text itself holds Send back
  // through the frame's validity.
  FValue = EditGFPairValue->Value()->GetValue();
  // The keys are unsigned, and casting a negative double to uint64_t is undefined, so the sign is
  // tested before the cast. With the keys 0, 1, 5 a value of 4.6 rounds to 5 and selects index 2,
  // while 3 matches no key and clears the selection with -1.
  if (!CBEnumValuesKeys.empty()) {
    // No entry has a value below zero: such a value selects none.
    const double rounded = std::round(FValue);
    const auto it = rounded < 0 ? CBEnumValuesKeys.end()
                                : std::find(CBEnumValuesKeys.begin(), CBEnumValuesKeys.end(),
                                            static_cast<uint64_t>(rounded));
    CBEnumValues->setCurrentIndex(it == CBEnumValuesKeys.end() ? -1 : static_cast<int>(it - CBEnumValuesKeys.begin()));
  }
  CBEnumValuesLoopCheck = false;
  UpdateValueProblem();
}

void TFrameGroupFunctionPair::SetRoomProblem(const std::string& problem) {
  FRoomProblem = problem;
  // Also with the same room: a value typed since the last check may have brought or ended a problem of its own.
  UpdateValueProblem();
}

void TFrameGroupFunctionPair::UpdateValueProblem() {
  std::string problem = Pair().ValueProblem();
  // The pair's own problem comes first; lack of room in the message is shown when the pair has
  // nothing wrong in itself.
  if (problem.empty()) problem = FRoomProblem;
  LabelValueProblem->setText(QString::fromStdString(problem));
  // Hidden when there is nothing to say, so that the label takes no width from the controls beside
  // it.
  LabelValueProblem->setVisible(!problem.empty());
}

void TFrameGroupFunctionPair::ChangeScale(int M, int D) {
  ScaleM = M;
  ScaleD = D;
  MatchValueEditHeight();
}

void TFrameGroupFunctionPair::MatchValueEditHeight() {
  if (!EditGFPairValue) return;
  // Taken from the edit's current size hint and not computed from ScaleM and ScaleD, so repeated
  // font changes leave no rounding error behind.
  const int height = EditDoubleGFPairField->sizeHint().height();
  EditGFPairValue->SetValueHeight(height);
  // The frame keeps the room around its edit it was designed with (23 for an edit of 21), so that the row holds
  // the whole edit.
  EditGFPairValue->Widget()->setMinimumHeight(std::max(23, height + 2));
}

void TFrameGroupFunctionPair::changeEvent(QEvent* event) {
  TFrame::changeEvent(event);
  // The children have the new font by now: the field number edit's height for it is known, and the layout gives
  // it that height next.
  if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange) return;
  const int height = EditDoubleGFPairField->sizeHint().height();
  // The two heights serve as the scale: a change from 21 to 28 is passed on as 28 over 21. The
  // test above zero keeps an unset height from becoming the divisor.
  if (height != FFieldEditHeight && FFieldEditHeight > 0) ChangeScale(height, FFieldEditHeight);
  FFieldEditHeight = height;
}

// Decides from the Raw box, the PGN definition and the field definition which controls the row
// shows, and changes no value while doing so. It has to run after a change to any of the three. At
// its end it renews the problem text, since a problem depends on the same state.
void TFrameGroupFunctionPair::UpdateVisibility() {
  const bool raw = CBRaw->isChecked();
  // Without a definition the raw controls show anyway, so the box would have nothing to switch.
  CBRaw->setVisible(FPGNHeader != nullptr);
  // With a known PGN and field 0 the list of names shows, so that a field can be picked. A number
  // the list does not have, such as 99, shows the raw controls, as does a PGN without a
  // definition. Raw forces them for a known field as well.
  const bool rawControls = raw || (!FPGNField && (!FPGNHeader || GetField() != 0));
  CBField->setVisible(!rawControls);
  CBBytes->setVisible(rawControls);
  LabelBytes->setVisible(rawControls);
  EditDoubleGFPairMultiplier->setVisible(rawControls);
  LabelMultiplier->setVisible(rawControls);
  CBSigned->setVisible(rawControls);
  const bool isEnum = !raw && dynamic_cast<const TN2kPGNEnumField*>(FPGNField) != nullptr;
  CBEnumValues->setVisible(isEnum);
  // The list of an enumeration takes its room beside the value.
  if (EditGFPairValue) EditGFPairValue->SetValueWidth(isEnum ? 45 : 73);
  // A text field keeps its text edit with "Raw" on: the typed text is what the pair sends. A NAME (without
  // "Raw") is typed there too, to go out exactly as typed.
  const bool isText = dynamic_cast<const TN2kPGNStrField*>(FPGNField) != nullptr;
  const bool typedWhole = Pair().IsWideBinaryField();
  EditGFPairStrValue->setVisible(isText || typedWhole);
  if (EditGFPairValue) {
    // A reserved field offers no value to fill in unless Raw is on.
    const bool reserved = !raw && FPGNField && FPGNField->IsReserved();
    EditGFPairValue->Widget()->setVisible(!reserved && !isText && !typedWhole);
  }
  UpdateValueProblem();
}

// ---- TPairsInitializer

TPairsInitializer::TPairsInitializer(std::vector<TFrameGroupFunctionPair*>& APairs, QWidget* AParent,
                                     std::string ANamePrefix, TPGNSelectorData& APGNSelector)
    : Pairs(APairs), PairsParent(AParent), NamePrefix(std::move(ANamePrefix)), PGNSelector(APGNSelector) {}

// Adds one row to the panel and to the list of pairs. The timer in the window calls it once a
// tick, so the window stays responsive while the rows are made. InitIndex counts the rows so far
// and gives the next one its name and number.
void TPairsInitializer::AddPair(QWidget* Owner) {
  (void)Owner;  // the window owns the frames through their Qt parent
  // The panel stays hidden from the first row until TimerInitTimer has added the last, so the rows
  // appear together.
  if (InitIndex == 0) PairsParent->hide();
  auto* frame = new TFrameGroupFunctionPair(PairsParent);
  frame->setObjectName(QString::fromStdString(NamePrefix + std::to_string(InitIndex)));
  // The object name counts from 0 and the spoken name from 1: the row named GFRequestPair0 is
  // heard as "Pair 1".
  frame->SetAccessibleGroup("Pair " + QString::number(InitIndex + 1));
  PairsParent->layout()->addWidget(frame);
  // The row has its name and its place under the panel before the loading steps run. Init comes
  // after ComponentsLoaded and copies the loaded values into the row's own fields.
  ComponentsLoaded(frame);
  frame->Init();
  Pairs.push_back(frame);
  ++InitIndex;
}

// ---- TFormNMEA2000Commands

TFormNMEA2000Commands::TFormNMEA2000Commands(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Builds the pages, connects the actions and then loads the settings. The pair rows are left out
  // here and made when the group function page is first needed, which keeps opening the window
  // quick.
  setObjectName("FormNMEA2000Commands");
  DefCaption = "NMEA 2000 commands";
  setWindowTitle(QString::fromStdString(DefCaption));
  auto* top = new QVBoxLayout(this);
  PageControlNMEA2000Commands = new TPageTabWidget(this);
  PageControlNMEA2000Commands->setAccessibleName("Commands");
  PageControlNMEA2000Commands->setObjectName("PageControlNMEA2000Commands");
  top->addWidget(PageControlNMEA2000Commands);
  // Hidden edits that hold the selected page and sub-page, so they are kept as settings like the
  // visible values. The range 0 to 3 matches the four pages in the order they are added below.
  EditSelectedPage = Num(this, "EditSelectedPage", 0, 3, 0);
  EditSelectedPage->hide();
  EditSelectedGroupFunction = Num(this, "EditSelectedGroupFunction", 0, 1, 0);
  EditSelectedGroupFunction->hide();

  // "Request"
  {
    auto* page = new QWidget;
    page->setObjectName("TabSheetRequest");
    auto* l = new QVBoxLayout(page);
    l->addWidget(Info("Send ISO request PGN (59904) to request given PGN to given source"));
    // Three rows with a fixed PGN, and a last one where the user enters the number.
    FrameRequestISOAddressClaim =
        new TFrameRequestPGN("FrameRequestISOAddressClaim", "Request ISO address claim", 60928, true, page);
    FrameRequestProductInformation =
        new TFrameRequestPGN("FrameRequestProductInformation", "Request product information", 126996, true, page);
    FrameRequestConfigurationInformation = new TFrameRequestPGN("FrameRequestConfigurationInformation",
                                                                "Request Configuration information", 126998, true, page);
    FrameRequestPGN1 = new TFrameRequestPGN("FrameRequestPGN1", "", 126996, false, page);
    for (auto* f : {FrameRequestISOAddressClaim, FrameRequestProductInformation, FrameRequestConfigurationInformation,
                    FrameRequestPGN1})
      l->addWidget(f);
    l->addStretch(1);
    PageControlNMEA2000Commands->addTab(page, QStringLiteral("Request"));
  }

  // "Group function"
  {
    PageControlGroupFunction = new TPageTabWidget;
    PageControlGroupFunction->setAccessibleName("Group functions");
    PageControlGroupFunction->setObjectName("PageControlGroupFunction");

    auto* req = new QWidget;
    req->setObjectName("TabSheetGFRequest");
    auto* rl = new QVBoxLayout(req);
    rl->addWidget(Info("Send group function (PGN 126208) request for given PGN to given source"));
    auto* rf = new QFormLayout;
    EditDoubleGFRequestSource = Num(req, "EditDoubleGFRequestSource", 0, 255, 100, 50);
    EditDoubleGFRequestDestination = Num(req, "EditDoubleGFRequestDestination", 0, 255, 255, 50);
    EditDoubleGFRequestPGN = Num(req, "EditDoubleGFRequestPGN", 0, 140000, 126993);
    CBGFRequestPGNList = new QComboBox(req);
    CBGFRequestPGNList->setObjectName("CBGFRequestPGNList");
    LabelGFRequestMfgCode = new QLabel(QStringLiteral("Mfg code"), req);
    EditDoubleGFRequestMfgCode = Num(req, "EditDoubleGFRequestMfgCode", 0, 2046, 0, 50);
    CBGFRequestMfgCodes = new QComboBox(req);
    CBGFRequestMfgCodes->setObjectName("CBGFRequestMfgCodes");
    EditDoubleGFRequestTransmissionInterval = Num(req, "EditDoubleGFRequestTransmissionInterval", 0, 655320, 60000);
    // Starts at index 2, "No change", so the 60000 beside it has no effect until "Use value" is
    // chosen.
    CBGFRequestTransmissionInterval = Choice(req, "CBGFRequestTransmissionInterval",
                                             {"Use value", "Restore default", "No change"}, 2);
    EditDoubleGFRequestTransmissionOffset = Num(req, "EditDoubleGFRequestTransmissionOffset", 0, 655320, 500);
    // This list has no "Restore default", which is why the send action reduces its result to two
    // cases.
    CBGFRequestTransmissionOffset = Choice(req, "CBGFRequestTransmissionOffset", {"Use value", "No change"}, 1);
    CBGFRequestAsTP = Check(req, "CBGFRequestAsTP", "Send as ISO-TP", false);
    rf->addRow(QStringLiteral("Source"), EditDoubleGFRequestSource);
    rf->addRow(QStringLiteral("Destination"), EditDoubleGFRequestDestination);
    rf->addRow(QStringLiteral("PGN to request"),
               PGNRow(QStringLiteral("PGN to request"), EditDoubleGFRequestPGN, CBGFRequestPGNList,
                      LabelGFRequestMfgCode, EditDoubleGFRequestMfgCode, CBGFRequestMfgCodes));
    rf->addRow(QStringLiteral("Transm. interval (ms)"),
               EditWithChoice(QStringLiteral("Transm. interval (ms)"), EditDoubleGFRequestTransmissionInterval,
                              CBGFRequestTransmissionInterval));
    rf->addRow(QStringLiteral("Transm. offset (ms)"),
               EditWithChoice(QStringLiteral("Transm. offset (ms)"), EditDoubleGFRequestTransmissionOffset,
                              CBGFRequestTransmissionOffset));
    rf->addRow(QString(), CBGFRequestAsTP);
    rl->addLayout(rf);
    PanelGFRequestPairs = new QWidget(req);
    PanelGFRequestPairs->setObjectName("PanelGFRequestPairs");
    // Not assigned to anything because the panel takes it over; AddPair reaches it again through
    // layout().
    new QVBoxLayout(PanelGFRequestPairs);
    PanelGFRequestPairs->layout()->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(PanelGFRequestPairs);
    ButtonSendGFRequest = new QPushButton(QStringLiteral("Send Request"), req);
    ButtonSendGFRequest->setObjectName("ButtonSendGFRequest");
    rl->addWidget(ButtonSendGFRequest, 0, Qt::AlignLeft);
    rl->addStretch(1);
    PageControlGroupFunction->addTab(req, QStringLiteral("Request"));

    auto* cmd = new QWidget;
    cmd->setObjectName("TabSheetGFCommand");
    auto* cl = new QVBoxLayout(cmd);
    cl->addWidget(Info("Send group function (PGN 126208) command for given PGN to given source"));
    auto* cf = new QFormLayout;
    EditDoubleGFCommandSource = Num(cmd, "EditDoubleGFCommandSource", 0, 255, 100, 50);
    EditDoubleGFCommandDestination = Num(cmd, "EditDoubleGFCommandDestination", 0, 255, 24, 50);
    EditDoubleGFCommandDestination->setToolTip(QStringLiteral(
        "Destination for command group function. Note that devices should not handle broadcast (255) for command."));
    EditDoubleGFCommandPGN = Num(cmd, "EditDoubleGFCommandPGN", 0, 140000, 60928);
    CBGFCommandPGNList = new QComboBox(cmd);
    CBGFCommandPGNList->setObjectName("CBGFCommandPGNList");
    LabelGFCommandMfgCode = new QLabel(QStringLiteral("Mfg code"), cmd);
    EditDoubleGFCommandMfgCode = Num(cmd, "EditDoubleGFCommandMfgCode", 0, 2046, 0, 50);
    CBGFCommandMfgCodes = new QComboBox(cmd);
    CBGFCommandMfgCodes->setObjectName("CBGFCommandMfgCodes");
    EditDoubleGFCommandPriority = Num(cmd, "EditDoubleGFCommandPriority", 0, 7, 6, 40);
    // The list starts at "No change", and its order differs from that of the interval list;
    // ChoiceOf reads the texts, so the difference does no harm.
    CBGFCommandPriority = Choice(cmd, "CBGFCommandPriority", {"No change", "Restore default", "Use value"}, 0);
    CBGFCommandAsTP = Check(cmd, "CBGFCommandAsTP", "Send as ISO-TP", false);
    cf->addRow(QStringLiteral("Source"), EditDoubleGFCommandSource);
    cf->addRow(QStringLiteral("Destination"), EditDoubleGFCommandDestination);
    cf->addRow(QStringLiteral("PGN to command"),
               PGNRow(QStringLiteral("PGN to command"), EditDoubleGFCommandPGN, CBGFCommandPGNList,
                      LabelGFCommandMfgCode, EditDoubleGFCommandMfgCode, CBGFCommandMfgCodes));
    cf->addRow(QStringLiteral("Priority setting"),
               EditWithChoice(QStringLiteral("Priority setting"), EditDoubleGFCommandPriority, CBGFCommandPriority));
    cf->addRow(QString(), CBGFCommandAsTP);
    cl->addLayout(cf);
    PanelGFCommandPairs = new QWidget(cmd);
    PanelGFCommandPairs->setObjectName("PanelGFCommandPairs");
    new QVBoxLayout(PanelGFCommandPairs);
    PanelGFCommandPairs->layout()->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(PanelGFCommandPairs);
    ButtonGFSendCommand = new QPushButton(QStringLiteral("Send Command"), cmd);
    ButtonGFSendCommand->setObjectName("ButtonGFSendCommand");
    cl->addWidget(ButtonGFSendCommand, 0, Qt::AlignLeft);
    cl->addStretch(1);
    PageControlGroupFunction->addTab(cmd, QStringLiteral("Command"));
    PageControlNMEA2000Commands->addTab(PageControlGroupFunction, QStringLiteral("Group function"));
  }

  // "Address"
  {
    auto* page = new QWidget;
    page->setObjectName("TabSheetAddress");
    auto* l = new QVBoxLayout(page);
    l->addWidget(Info("Send Commanded Address PGN (65240) to change source"));
    auto* f = new QFormLayout;
    // Device addresses end at 253: in NMEA 2000, 254 is the null address and 255 the global one,
    // so neither can be given to a device.
    Edit65240NewAddress = Num(page, "Edit65240NewAddress", 0, 253, 30, 50);
    Label65240Destination = new QLabel(QStringLiteral("255"), page);
    Label65240Destination->setToolTip(QStringLiteral("This PGN can be sent only to global (255) address."));
    Edit65240Source = Num(page, "Edit65240Source", 0, 253, 100, 50);
    Edit65240IndustryGroup = Num(page, "Edit65240IndustryGroup", 0, 7, 4, 50);
    Edit65240DeviceFunction = Num(page, "Edit65240DeviceFunction", 0, 255, 130, 50);
    // The limits of the NAME parts are the largest values their bit fields hold: 5 bits give 31
    // for the upper instance, 3 bits give 7 for the lower, 21 bits give 2097151 for the unique
    // number and 4 bits give 15 for the system instance.
    Edit65240DeviceInstanceUpper = Num(page, "Edit65240DeviceInstanceUpper", 0, 31, 0, 50);
    Edit65240DeviceInstanceLower = Num(page, "Edit65240DeviceInstanceLower", 0, 7, 0, 50);
    Edit65240ManufacturerCode = Num(page, "Edit65240ManufacturerCode", 0, 2046, 2046, 50);
    Edit65240UniqueNumber = Num(page, "Edit65240UniqueNumber", 0, 2097151, 1);
    Edit65240DeviceClass = Num(page, "Edit65240DeviceClass", 0, 127, 75, 50);
    Edit65240SystemInstance = Num(page, "Edit65240SystemInstance", 0, 15, 0, 50);
    CBSend65240AsTP = Check(page, "CBSend65240AsTP", "Send as ISO-TP", true);
    f->addRow(QStringLiteral("New address"), Edit65240NewAddress);
    f->addRow(QStringLiteral("Destination"), Label65240Destination);
    f->addRow(QStringLiteral("Source"), Edit65240Source);
    f->addRow(QStringLiteral("Industry group"), Edit65240IndustryGroup);
    f->addRow(QStringLiteral("Device function"), Edit65240DeviceFunction);
    f->addRow(QStringLiteral("Device instance upper"), Edit65240DeviceInstanceUpper);
    f->addRow(QStringLiteral("Device instance lower"), Edit65240DeviceInstanceLower);
    f->addRow(QStringLiteral("Manufacturer code"), Edit65240ManufacturerCode);
    f->addRow(QStringLiteral("Unique number"), Edit65240UniqueNumber);
    f->addRow(QStringLiteral("Device class"), Edit65240DeviceClass);
    f->addRow(QStringLiteral("System instance"), Edit65240SystemInstance);
    f->addRow(QString(), CBSend65240AsTP);
    l->addLayout(f);
    ButtonSendCommandedAddress = new QPushButton(QStringLiteral("Send"), page);
    l->addWidget(ButtonSendCommandedAddress, 0, Qt::AlignLeft);
    l->addStretch(1);
    PageControlNMEA2000Commands->addTab(page, QStringLiteral("Address"));
  }

  // "Any Message"
  {
    auto* page = new QWidget;
    page->setObjectName("TabSheetAnyMessage");
    auto* l = new QVBoxLayout(page);
    l->addWidget(Info("Send data from memo"));
    auto* row = new QHBoxLayout;
    EditAnyMessageSource = Num(page, "EditAnyMessageSource", 0, 255, 100, 50);
    EditAnyMessageDestination = Num(page, "EditAnyMessageDestination", 0, 255, 22, 50);
    EditAnyMessagePriority = Num(page, "EditAnyMessagePriority", 0, 7, 6, 40);
    EditAnyMessagePeriod = Num(page, "EditAnyMessagePeriod", 0, 120000, 0, 70);
    // The period is not kept: every start of the program sends once until asked otherwise.
    EditAnyMessagePeriod->Ini()->SetIniName("-");
    EditAnyMessagePeriod->setToolTip(QStringLiteral("0:send once, >0:send period (ms)"));
    CBAnyMessageSendAsTP = Check(page, "CBAnyMessageSendAsTP", "Send as ISO-TP", false);
    ButtonSendAnyMessage = new QPushButton(QStringLiteral("Send"), page);
    ButtonSendAnyMessage->setObjectName("ButtonSendAnyMessage");
    const std::pair<const char*, QWidget*> items[] = {{"Default source", EditAnyMessageSource},
                                                      {"Default destination", EditAnyMessageDestination},
                                                      {"Default priority", EditAnyMessagePriority},
                                                      {"Period", EditAnyMessagePeriod}};
    for (const auto& [caption, w] : items) {
      auto* label = new QLabel(QString::fromUtf8(caption), page);
      // The buddy ties the label to its edit, which gives the edit a name for a screen reader.
      label->setBuddy(w);
      row->addWidget(label);
      row->addWidget(w);
    }
    row->addWidget(CBAnyMessageSendAsTP);
    row->addWidget(ButtonSendAnyMessage);
    row->addStretch(1);
    l->addLayout(row);
    auto* dataLabel = new QLabel(QStringLiteral("Data"), page);
    l->addWidget(dataLabel);
    // The visible memo does not store its text. The hidden MemoIniAnyMessage does: its text is
    // copied here after loading and copied back when the window is destroyed.
    MemoAnyMessageData = new QPlainTextEdit(page);
    MemoAnyMessageData->setObjectName("MemoAnyMessageData");
    MemoAnyMessageData->setLineWrapMode(QPlainTextEdit::NoWrap);
    dataLabel->setBuddy(MemoAnyMessageData);
    // Tab goes on to the next control, as from the other memos: the keyboard is not held in the data.
    MemoAnyMessageData->setTabChangesFocus(true);
    MemoAnyMessageData->setContextMenuPolicy(Qt::CustomContextMenu);
    // The mouse events of a QPlainTextEdit go to its viewport, so a filter on the memo itself
    // would not see them.
    MemoAnyMessageData->viewport()->installEventFilter(this);
    l->addWidget(MemoAnyMessageData, 1);
    MemoIniAnyMessage = new TMemoIni(page);
    MemoIniAnyMessage->setObjectName("MemoIniAnyMessage");
    MemoIniAnyMessage->setPlainText(QString::fromUtf8(AnyMessageExamples));
    MemoIniAnyMessage->hide();
    PopupAnyMessage = new QMenu(this);
    ActionSendAsSingleFrame = PopupAnyMessage->addAction(QStringLiteral("Send as single frame"));
    ActionSendAsSingleFrame->setCheckable(true);
    // triggered fires when the user picks the entry and not for setChecked, so updating the check
    // mark does not edit the text.
    connect(ActionSendAsSingleFrame, &QAction::triggered, this, &TFormNMEA2000Commands::ActionSendAsSingleFrameExecute);
    connect(MemoAnyMessageData, &QWidget::customContextMenuRequested, this,
            &TFormNMEA2000Commands::PopupAnyMessagePopup);
    PageControlNMEA2000Commands->addTab(page, QStringLiteral("Any Message"));
  }

  TimerAnyMessagePeriodic = new QTimer(this);
  connect(TimerAnyMessagePeriodic, &QTimer::timeout, this, &TFormNMEA2000Commands::TimerAnyMessagePeriodicTimer);
  TimerInit = new QTimer(this);
  // One pair is made per tick, so two groups of five take about half a second.
  TimerInit->setInterval(50);
  connect(TimerInit, &QTimer::timeout, this, &TFormNMEA2000Commands::TimerInitTimer);
  TimerActionUpdate = new QTimer(this);
  // Polling catches changes that no connected signal reports to this window, such as values edited
  // inside a pair.
  TimerActionUpdate->setInterval(250);
  connect(TimerActionUpdate, &QTimer::timeout, this, &TFormNMEA2000Commands::UpdateActions);

  // The selectors and the panels must exist before the initializers, which are given both and keep
  // using them.
  PGNRequestSelector = new TPGNSelectorData(this);
  PGNCommandSelector = new TPGNSelectorData(this);
  GFRequestPairInitializer = std::make_unique<TPairsInitializer>(RequestGroupFunctionPairs, PanelGFRequestPairs,
                                                                 "GFRequestPair", *PGNRequestSelector);
  GFCommandPairInitializer = std::make_unique<TPairsInitializer>(CommandGroupFunctionPairs, PanelGFCommandPairs,
                                                                 "GFCommandPair", *PGNCommandSelector);

  connect(ButtonSendGFRequest, &QPushButton::clicked, this, &TFormNMEA2000Commands::ActionSendGFRequestExecute);
  connect(ButtonGFSendCommand, &QPushButton::clicked, this, &TFormNMEA2000Commands::ActionGFSendCommandExecute);
  connect(ButtonSendCommandedAddress, &QPushButton::clicked, this,
          &TFormNMEA2000Commands::ActionSendCommandedAddressExecute);
  connect(ButtonSendAnyMessage, &QPushButton::clicked, this, &TFormNMEA2000Commands::ActionSendAnyMessageExecute);
  connect(MemoAnyMessageData, &QPlainTextEdit::cursorPositionChanged, this,
          &TFormNMEA2000Commands::MemoAnyMessageData1Click);
  // Connected after the pages were added, so that the change reported for the first page does not
  // overwrite the stored selection. Index 1 is the group function page; reaching it starts the
  // building of the pairs.
  connect(PageControlNMEA2000Commands, &QTabWidget::currentChanged, this, [this](int i) {
    EditSelectedPage->SetValue(i);
    if (i == 1) BuildGroupFunctionPages();
    UpdateActions();
  });
  connect(PageControlGroupFunction, &QTabWidget::currentChanged, this, [this](int i) {
    EditSelectedGroupFunction->SetValue(i);
    UpdateActions();
  });

  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");
  SavePos1->Ini()->SetIniSection("Pos");
  resize(900, 560);
  // Comes after the controls have been created and named, so that loading reaches them. The memo's
  // text is copied on the next line because it is not final before this.
  ComponentsLoaded(this);
  MemoAnyMessageData->setPlainText(MemoIniAnyMessage->toPlainText());
  TimerActionUpdate->start();
  UpdateActions();
}

// The body runs while the child widgets still exist. Afterwards the members, the pair lists among
// them, are destroyed, and last of all the QWidget base deletes the children, so anything a child
// does then must not reach back to the lists.
TFormNMEA2000Commands::~TFormNMEA2000Commands() {
  // A PGN typed and not yet taken is taken when the edit loses the focus as the window goes: the pair lists it
  // would be given to are gone by then.
  for (TPGNSelectorData* s : {PGNRequestSelector, PGNCommandSelector})
    if (s) s->OnPGNChange = nullptr;
  // The typed text is kept by the saving memo.
  MemoIniAnyMessage->setPlainText(MemoAnyMessageData->toPlainText());
}

// Returns to the stored page on showing, after checking that it exists.
void TFormNMEA2000Commands::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  const int page = static_cast<int>(EditUInt(EditSelectedPage));
  if (page >= 0 && page < PageControlNMEA2000Commands->count()) PageControlNMEA2000Commands->setCurrentIndex(page);
  setWindowTitle(QString::fromStdString(MakeCaption(DefCaption)));
  // Needed besides the tab handler: when the stored page is already the current one,
  // setCurrentIndex reports no change and nothing else would start the building.
  if (PageControlNMEA2000Commands->currentIndex() == 1) BuildGroupFunctionPages();
  UpdateActions();
}

// Connects the selectors to their edits and starts making the pairs, once in the life of the
// window. The flag is set first, so a later change of tab or another showing returns at once and
// adds no second set of rows.
void TFormNMEA2000Commands::BuildGroupFunctionPages() {
  if (FGroupFunctionBuilt) return;
  FGroupFunctionBuilt = true;
  PGNRequestSelector->SetEdits(EditDoubleGFRequestPGN, EditDoubleGFRequestMfgCode, CBGFRequestPGNList,
                               CBGFRequestMfgCodes, LabelGFRequestMfgCode);
  PGNCommandSelector->SetEdits(EditDoubleGFCommandPGN, EditDoubleGFCommandMfgCode, CBGFCommandPGNList,
                               CBGFCommandMfgCodes, LabelGFCommandMfgCode);
  const int sub = static_cast<int>(EditUInt(EditSelectedGroupFunction));
  // Any stored number other than 1 opens the request page.
  PageControlGroupFunction->setCurrentIndex(sub == 1 ? 1 : 0);
  // The shown sub-page gets its pairs first.
  if (sub == 1) PairsInitializers = {GFCommandPairInitializer.get(), GFRequestPairInitializer.get()};
  else PairsInitializers = {GFRequestPairInitializer.get(), GFCommandPairInitializer.get()};
  TimerInit->start();
}

// Makes one pair per tick for the group at the front of the queue. After the fifth it shows the
// panel, connects the group to its PGN selector and moves on to the next group. The timer stops
// when the queue is empty.
void TFormNMEA2000Commands::TimerInitTimer() {
  if (PairsInitializers.empty()) {
    TimerInit->stop();
    return;
  }
  TPairsInitializer* init = PairsInitializers.front();
  init->AddPair(this);
  if (init->InitIndex < 5) return;
  init->PairsParent->show();
  init->InitDone = true;
  // A pointer to the window's own list is captured, not a copy. It stays valid until the window
  // goes, which is why the destructor clears OnPGNChange.
  std::vector<TFrameGroupFunctionPair*>* pairs = &init->Pairs;
  // Set when the group is complete, so a PGN chosen earlier does not reach just some of its rows.
  init->PGNSelector.OnPGNChange = [pairs](TPGNSelectorData& s) {
    for (TFrameGroupFunctionPair* p : *pairs) p->SetPGN(s.PGNHeader);
  };
  // Called once by hand, because the current PGN was chosen before the listener existed and the
  // rows have not been told of it.
  init->PGNSelector.OnPGNChange(init->PGNSelector);
  PairsInitializers.pop_front();
  if (PairsInitializers.empty()) TimerInit->stop();
  UpdateActions();
}

bool TFormNMEA2000Commands::GroupFunctionPagesReady() const {
  return GFRequestPairInitializer->InitDone && GFCommandPairInitializer->InitDone;
}

// Keeps the order of the rows, which PairsCanGo relies on in the same way when it matches results
// to frames by index.
std::vector<TGroupFunctionPair> TFormNMEA2000Commands::PairsOf(const std::vector<TFrameGroupFunctionPair*>& Frames) const {
  std::vector<TGroupFunctionPair> pairs;
  pairs.reserve(Frames.size());
  for (const TFrameGroupFunctionPair* f : Frames) pairs.push_back(f->Pair());
  return pairs;
}

namespace {

// Send may be pressed with a value still being typed (from the accessibility bus, which moves no focus): the
// pairs go out with what the user sees, or not at all while it is refused.
void TakeTypedValues(const std::vector<TFrameGroupFunctionPair*>& frames) {
  for (TFrameGroupFunctionPair* f : frames) f->TakeTypedValue();
}

}  // namespace

// Typed text is taken first, so that the check and the message both see it. The check then runs
// again here and does not rely on the button's state, which can be up to a timer tick old.
void TFormNMEA2000Commands::ActionSendGFRequestExecute() {
  TakeTypedValues(RequestGroupFunctionPairs);
  if (!ActionSendGFRequestUpdate()) return;
  TGroupFunctionRequest r;
  r.Source = EditByte(EditDoubleGFRequestSource);
  r.Destination = EditByte(EditDoubleGFRequestDestination);
  r.PGN = EditUInt(EditDoubleGFRequestPGN);
  r.Interval = ChoiceOf(CBGFRequestTransmissionInterval);
  // The number goes along whatever the choice is; r.Interval tells the builder how to treat it.
  r.IntervalMs = EditDoubleGFRequestTransmissionInterval->Value();
  // Anything but "Use value" becomes "No change", so restoring a default is never asked for the
  // offset.
  r.Offset = ChoiceOf(CBGFRequestTransmissionOffset) == TGFChoice::UseValue ? TGFChoice::UseValue : TGFChoice::NoChange;
  r.OffsetMs = EditDoubleGFRequestTransmissionOffset->Value();
  r.SendAsTP = CBGFRequestAsTP->isChecked();
  SendN2kMessage(BuildGroupFunctionRequest(r, PairsOf(RequestGroupFunctionPairs)));
}

namespace {

// Whether every pair is good and one message has room for them all; a pair past the room says so.
bool PairsCanGo(const std::vector<TFrameGroupFunctionPair*>& frames, size_t headerBytes) {
  // Besides answering, this sets or clears the room problem in every row, so the texts beside the
  // pairs follow each call. UpdateActions makes such a call on each tick.
  std::vector<TGroupFunctionPair> pairs;
  for (const TFrameGroupFunctionPair* f : frames) pairs.push_back(f->Pair());
  // The number of pairs, counted from the first, that fit behind the header. Rows from this index
  // on get the message.
  const size_t fit = GroupFunctionPairsThatFit(pairs, headerBytes);
  size_t used = headerBytes;
  for (size_t i = 0; i < frames.size(); ++i) {
    // A running total that includes the pair itself. With a header of 10 and pairs of 3, 0 and 5
    // bytes it goes 13, 13, 18, and a third pair without room would name 18 bytes.
    used += GroupFunctionPairBytes(pairs[i]);
    frames[i]->SetRoomProblem(i < fit ? std::string()
                                      : "No room for this pair: the message would take " + std::to_string(used) +
                                            " bytes, one message holds " + std::to_string(kGroupFunctionMaxBytes));
  }
  // Room alone is not enough: a single pair that fails its own check also holds the message back.
  return fit == pairs.size() &&
         std::all_of(pairs.begin(), pairs.end(), [](const TGroupFunctionPair& p) { return p.GetCheckOK(); });
}

}  // namespace

bool TFormNMEA2000Commands::ActionSendGFRequestUpdate() {
  // Requests and commands have headers of different kinds, so each check passes its own header
  // length and the room left for pairs follows from it.
  return PairsCanGo(RequestGroupFunctionPairs, kGroupFunctionRequestHeaderBytes);
}

// Runs in the same order as the request: take typed text, check, read the controls, send. The
// priority number is passed along with the choice, which tells the builder whether it applies.
void TFormNMEA2000Commands::ActionGFSendCommandExecute() {
  TakeTypedValues(CommandGroupFunctionPairs);
  if (!ActionGFSendCommandUpdate()) return;
  TGroupFunctionCommand c;
  c.Source = EditByte(EditDoubleGFCommandSource);
  c.Destination = EditByte(EditDoubleGFCommandDestination);
  c.PGN = EditUInt(EditDoubleGFCommandPGN);
  c.Priority = ChoiceOf(CBGFCommandPriority);
  c.PriorityValue = static_cast<int>(EditUInt(EditDoubleGFCommandPriority));
  c.SendAsTP = CBGFCommandAsTP->isChecked();
  SendN2kMessage(BuildGroupFunctionCommand(c, PairsOf(CommandGroupFunctionPairs)));
}

bool TFormNMEA2000Commands::ActionGFSendCommandUpdate() {
  return PairsCanGo(CommandGroupFunctionPairs, kGroupFunctionCommandHeaderBytes);
}

// Collects the parts of the NAME that identifies the device to be moved and sends it with the new
// address. There is no destination to read, since the page shows 255 as fixed. EditByte caps the
// one-byte parts at 255; the narrower limits are those set on the edits.
void TFormNMEA2000Commands::ActionSendCommandedAddressExecute() {
  TN2kNameFields name;
  name.IndustryGroup = EditByte(Edit65240IndustryGroup);
  name.DeviceFunction = EditByte(Edit65240DeviceFunction);
  name.DeviceInstanceUpper = EditByte(Edit65240DeviceInstanceUpper);
  name.DeviceInstanceLower = EditByte(Edit65240DeviceInstanceLower);
  name.ManufacturerCode = static_cast<uint16_t>(EditUInt(Edit65240ManufacturerCode));
  name.UniqueNumber = EditUInt(Edit65240UniqueNumber);
  name.DeviceClass = EditByte(Edit65240DeviceClass);
  name.SystemInstance = EditByte(Edit65240SystemInstance);
  SendN2kMessage(BuildCommandedAddress(EditByte(Edit65240Source), name, EditByte(Edit65240NewAddress),
                                       CBSend65240AsTP->isChecked()));
}

// Sends the message or messages of the block at the caret. The text, the caret and the defaults
// are read anew on each call, so periodic sending follows what the user edits or where the caret
// moves. If parsing yields nothing, nothing is sent.
void TFormNMEA2000Commands::SendAnyMessageBlock() {
  const std::vector<std::string> lines = SplitAnyMessageLines(MemoAnyMessageData->toPlainText().toStdString());
  TAnyMessageDefaults d;
  d.Source = static_cast<int>(EditUInt(EditAnyMessageSource));
  d.Destination = static_cast<int>(EditUInt(EditAnyMessageDestination));
  d.Priority = static_cast<int>(EditUInt(EditAnyMessagePriority));
  d.SendAsTP = CBAnyMessageSendAsTP->isChecked();
  // In a plain text document a block is one line, so the block number serves as the index into
  // lines.
  const int caret = MemoAnyMessageData->textCursor().blockNumber();
  for (const TAnyMessage& m : ParseAnyMessageBlock(lines, caret, d)) SendN2kMessage(BuildAnyMessage(m, d.SendAsTP));
}

// One button starts and stops. While the timer runs, a press just stops it, restores the button
// and the period edit, and sends nothing.
void TFormNMEA2000Commands::ActionSendAnyMessageExecute() {
  if (TimerAnyMessagePeriodic->isActive()) {
    TimerAnyMessagePeriodic->stop();
    EditAnyMessagePeriod->setEnabled(true);
    ButtonSendAnyMessage->setText(QStringLiteral("Send"));
    return;
  }
  if (!ActionSendAnyMessageUpdate()) return;
  const int interval = AnyMessageTimerInterval(EditAnyMessagePeriod->Value());
  // The first message goes out at once and the timer adds the rest: with an interval of 1000 they
  // go at 0, 1000, 2000 ms. An interval of 0 or less ends after this single send.
  SendAnyMessageBlock();
  if (interval <= 0) return;
  TimerAnyMessagePeriodic->start(interval);
  // Locked while sending, because the running timer keeps the interval it was started with.
  EditAnyMessagePeriod->setEnabled(false);
  ButtonSendAnyMessage->setText(QStringLiteral("Stop"));
}

bool TFormNMEA2000Commands::ActionSendAnyMessageUpdate() {
  // While sending periodically the button means "Stop" and must stay usable, even with the caret
  // away from any message.
  if (TimerAnyMessagePeriodic->isActive()) return true;
  const std::vector<std::string> lines = SplitAnyMessageLines(MemoAnyMessageData->toPlainText().toStdString());
  // A negative result means that no header line belongs to the caret's position.
  return FindAnyMessageHeaderLine(lines, MemoAnyMessageData->textCursor().blockNumber()) >= 0;
}

void TFormNMEA2000Commands::TimerAnyMessagePeriodicTimer() { SendAnyMessageBlock(); }

// Sets the menu entry for the line under the mouse, not the line of the caret. A row that no
// longer exists gives an invalid block, which disables the entry and removes its check mark.
void TFormNMEA2000Commands::ActionSendAsSingleFrameUpdate() {
  const QTextBlock b = MemoAnyMessageData->document()->findBlockByNumber(MouseDownRow);
  const std::string line = b.isValid() ? b.text().toStdString() : std::string();
  // The header test works on the cleaned line, while the single-frame mark is read from the line
  // as typed.
  const bool header = b.isValid() && IsAnyMessageHeaderLine(AnyMessageCleanLine(line));
  ActionSendAsSingleFrame->setEnabled(header);
  ActionSendAsSingleFrame->setChecked(header && AnyMessageLineSingleFrame(line));
}

void TFormNMEA2000Commands::ActionSendAsSingleFrameExecute() {
  const QTextBlock b = MemoAnyMessageData->document()->findBlockByNumber(MouseDownRow);
  // Tested again because the text may have changed since the menu was opened.
  if (!b.isValid() || !IsAnyMessageHeaderLine(AnyMessageCleanLine(b.text().toStdString()))) return;
  // The new state is the opposite of what the text says, not the action's check mark, so the text
  // remains the one source.
  const bool single = !AnyMessageLineSingleFrame(b.text().toStdString());
  QTextCursor c(b);
  // Selects the whole line, and insertText then replaces it in place. Edited through a cursor, the
  // change can be undone and the other lines stay as they are.
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.insertText(QString::fromStdString(SetAnyMessageLineSingleFrame(b.text().toStdString(), single)));
}

void TFormNMEA2000Commands::PopupAnyMessagePopup(const QPoint& pos) {
  // Taken from the menu's position, since a menu opened from the keyboard comes without a mouse
  // press. The row must be known before the entry is updated, and the entry before the menu shows.
  MouseDownRow = MemoAnyMessageData->cursorForPosition(pos).blockNumber();
  ActionSendAsSingleFrameUpdate();
  PopupAnyMessage->popup(MemoAnyMessageData->viewport()->mapToGlobal(pos));
}

bool TFormNMEA2000Commands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MemoAnyMessageData->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* me = static_cast<QMouseEvent*>(event);
    // The event's position is in viewport coordinates, as cursorForPosition expects. The event is
    // passed on afterwards, so the click still moves the caret.
    MouseDownRow = MemoAnyMessageData->cursorForPosition(me->position().toPoint()).blockNumber();
  }
  return QWidget::eventFilter(watched, event);
}

void TFormNMEA2000Commands::MemoAnyMessageData1Click() {
  // Keeps a nested caret report from starting the marking again while it is under way.
  if (InsideCheckingMessagesToSend) return;
  InsideCheckingMessagesToSend = true;
  // The block of the message at the caret in red; the text and the user's selection stay as they are.
  QList<QTextEdit::ExtraSelection> marks;
  const std::vector<std::string> lines = SplitAnyMessageLines(MemoAnyMessageData->toPlainText().toStdString());
  if (const auto block = AnyMessageBlockLines(lines, MemoAnyMessageData->textCursor().blockNumber())) {
    QTextCursor c(MemoAnyMessageData->document()->findBlockByNumber(block->first));
    const QTextBlock last = MemoAnyMessageData->document()->findBlockByNumber(block->second);
    // A block's length includes its line separator, so one is taken off to end behind the last
    // character. A last line "01 01" starting at 40 has length 6, and the selection ends at 45.
    c.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    QTextEdit::ExtraSelection s;
    s.cursor = c;
    s.format.setForeground(Qt::red);
    marks.push_back(s);
  }
  // Replaces the earlier marks. With no message at the caret the list is empty, which removes the
  // red.
  MemoAnyMessageData->setExtraSelections(marks);
  InsideCheckingMessagesToSend = false;
  UpdateActions();
}

// Asks the three checks in turn and sets the buttons. The two group function checks also write the
// problem texts of their pairs, so those are refreshed even when no button changes.
void TFormNMEA2000Commands::UpdateActions() {
  ButtonSendGFRequest->setEnabled(ActionSendGFRequestUpdate());
  ButtonGFSendCommand->setEnabled(ActionGFSendCommandUpdate());
  ButtonSendAnyMessage->setEnabled(ActionSendAnyMessageUpdate());
}

}  // namespace tidewell
