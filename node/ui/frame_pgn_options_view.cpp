#include "node/ui/frame_pgn_options_view.h"

#include "foundation/number_text.h"
#include "foundation/persist_text.h"
#include "foundation/settings.h"
#include "foundation/ui/check_legal.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"
#include "node/option_set.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tidewell {

namespace {

constexpr const char* Section = "N2kPGNOptions";

// The headings of the columns, in the order of the controls.
constexpr const char* HeadSource = "Source";
constexpr const char* HeadPriority = "Priority";
constexpr const char* HeadName = "Enabled / name";
constexpr const char* HeadPGN = "PGN";
constexpr const char* HeadPeriod = "Period (s)";
constexpr const char* HeadOptional = "Optional";

// Row lines and the heading line share these, so that their columns line up.
constexpr int LineMarginX = 2;
constexpr int LineMarginY = 1;
constexpr int LineSpacing = 4;

QHBoxLayout* LineLayout(QWidget* line) {
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(LineMarginX, LineMarginY, LineMarginX, LineMarginY);
  layout->setSpacing(LineSpacing);
  return layout;
}

// Why a stored text is no value of the edit: no number, or one outside the edit's range as it stands when the
// edit loads (a whole number where it shows no decimals). The edit then keeps the row's own value, which the
// next save writes.
std::string StoredValueProblem(const TEditDoubleIni& edit, const std::string& text) {
  std::string why = NumberTextProblem(text);
  if (!why.empty()) return why;
  std::string dotted = text;
  std::replace(dotted.begin(), dotted.end(), ',', '.');
  double v = 0;
  TryStrToFloat(dotted, v);
  const bool whole = edit.Desim() == 0;
  const double min = edit.Check()->Min(), max = edit.Check()->Max();
  if (min == 0 && max == 0)  // no limits
    return whole && v != std::floor(v) ? "is not a whole number" : "";
  return NumberRangeProblem(v, min, max, whole);
}

TEditDoubleIni* NumberEdit(QWidget* parent, const char* name, double min, double max, int desim, const char* hint,
                           int width) {
  // (width 0: the edit is never shown)
  auto* edit = new TEditDoubleIni(parent);
  edit->setObjectName(name);
  edit->Check()->SetMin(min);
  edit->Check()->SetMax(max);
  edit->SetDesim(desim);
  edit->setToolTip(QString::fromUtf8(hint));
  if (width > 0) edit->setFixedWidth(width);
  edit->Ini()->SetIniSection(Section);
  edit->Ini()->SetAutoSave(false);
  edit->Ini()->TextProblem = [edit](const std::string& text) { return StoredValueProblem(*edit, text); };
  // After the edit's own handling: the value and its check follow the text first.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
    if (edit->hasFocus()) ShowRefusedValue(edit);
  });
  return edit;
}

// A screen reader names a row's edit after its row and its column ("Depth, Source"); its hint (the tool tip)
// stays its description.
void NameAfterRowAndColumn(QWidget* edit, const TFramePGNOptions& row, const char* heading) {
  edit->setAccessibleName(QString::fromStdString(row.Caption()) + QStringLiteral(", ") + QString::fromLatin1(heading));
}

QString HintText(const std::string& hint) {
  QString text = QString::fromStdString(hint);
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return text;
}

// Room for `text` inside a line edit: its frame and text margins.
int EditWidthFor(const QFontMetrics& fm, const char* text) {
  return fm.horizontalAdvance(QString::fromLatin1(text)) + 14;
}

int HeadingWidth(const QFontMetrics& fm, const char* text) {
  return fm.horizontalAdvance(QString::fromLatin1(text)) + 2;
}

// The menu key on one of a row's edits asks for the row's menu, as it does on the row's check box: the menu a
// keyboard user reaches anywhere on the row. The mouse keeps the edit's own menu (copy, paste). Shift+F10, which
// the platform passes on as a plain key, asks for it too.
class TRowMenuFromEdits : public QObject {
 public:
  explicit TRowMenuFromEdits(QWidget* row) : QObject(row), FRow(row) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) return false;
      auto* w = static_cast<QWidget*>(watched);
      const QPoint at = w->rect().center();
      QContextMenuEvent asked(QContextMenuEvent::Keyboard, at, w->mapToGlobal(at), key->modifiers());
      QApplication::sendEvent(w, &asked);
      return true;
    }
    if (event->type() != QEvent::ContextMenu) return false;
    auto* asked = static_cast<QContextMenuEvent*>(event);
    if (asked->reason() != QContextMenuEvent::Keyboard || qobject_cast<QCheckBox*>(watched)) return false;
    const QPoint at = static_cast<QWidget*>(watched)->mapTo(FRow, asked->pos());
    // Passed on up from the row to whoever offers the row menu.
    QContextMenuEvent rowMenu(QContextMenuEvent::Keyboard, at, FRow->mapToGlobal(at), asked->modifiers());
    QApplication::sendEvent(FRow, &rowMenu);
    return true;
  }

 private:
  QWidget* FRow;
};

}  // namespace

void ShowRefusedValue(QWidget* Edit) {
  const auto* check = Edit->findChild<TCheckLegal*>(QString(), Qt::FindDirectChildrenOnly);
  if (check && !check->OK())
    QToolTip::showText(Edit->mapToGlobal(QPoint(0, Edit->height())), Edit->toolTip(), Edit);
  else if (QToolTip::isVisible())
    QToolTip::hideText();
}

TPGNRowColumnWidths PGNRowColumnWidths(const QFont& font) {
  const QFontMetrics fm(font);
  TPGNRowColumnWidths w;
  w.Source = std::max(EditWidthFor(fm, "253"), HeadingWidth(fm, HeadSource));
  w.Priority = std::max(EditWidthFor(fm, "7"), HeadingWidth(fm, HeadPriority));
  w.PGN = std::max(fm.horizontalAdvance(QStringLiteral("000000")) + 2, HeadingWidth(fm, HeadPGN));
  w.Period = std::max(EditWidthFor(fm, "253.00"), HeadingWidth(fm, HeadPeriod));
  w.Optional = std::max(EditWidthFor(fm, "-180.0"), HeadingWidth(fm, HeadOptional));
  return w;
}

TFramePGNOptionsView::TFramePGNOptionsView(TFramePGNOptions& Row, QWidget* parent) : TFrame(parent), FRow(Row) {
  setObjectName(QString::fromStdString(Row.Name()));
  QHBoxLayout* layout = LineLayout(this);
  const TPGNRowColumnWidths widths = PGNRowColumnWidths(font());

  EditSource = NumberEdit(this, "EditSource", 0, PGNRowMaxSource, 0, "Source number on NMEA2000 bus", widths.Source);
  EditPriority = NumberEdit(this, "EditPriority", 0, PGNRowMaxPriority, 0, "Message priority", widths.Priority);
  CBPGNEnabled = new TCheckBoxIni(this);
  CBPGNEnabled->setObjectName("CBPGNEnabled");
  CBPGNEnabled->Ini()->SetIniSection(Section);
  CBPGNEnabled->Ini()->SetAutoSave(false);
  LabelPGN = new QLabel(QString::fromStdString(Row.PGNText()), this);
  LabelPGN->setObjectName("LabelPGN");
  // A proprietary key (PGN/manufacturer) is wider than the column: the text wins over the alignment.
  LabelPGN->setFixedWidth(std::max(widths.PGN, LabelPGN->sizeHint().width()));
  EditSendDelay =
      NumberEdit(this, "EditSendDelay", 0, PGNRowMaxSendDelay, 2, "Delay (in s) between each send.", widths.Period);
  EditOptional = NumberEdit(this, "EditOptional", -1e100, 1e100, -1, "", widths.Optional);
  // A row without an optional value leaves its column empty, so that the columns of all rows line up.
  QSizePolicy keep = EditOptional->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  EditOptional->setSizePolicy(keep);
  EditOptional->hide();
  EditSendOffset = NumberEdit(this, "EditSendOffset", PGNRowMinSendOffset, PGNRowMaxSendOffset, 3, "", 0);
  EditSendOffset->hide();
  ShowCaption();

  auto* rowMenu = new TRowMenuFromEdits(this);
  for (QWidget* control : std::initializer_list<QWidget*>{EditSource, EditPriority, CBPGNEnabled, EditSendDelay,
                                                          EditOptional, EditSendOffset})
    control->installEventFilter(rowMenu);

  layout->addWidget(EditSource);
  layout->addWidget(EditPriority);
  layout->addWidget(CBPGNEnabled, 1);
  layout->addWidget(LabelPGN);
  layout->addWidget(EditSendDelay);
  layout->addWidget(EditOptional);
  layout->addWidget(EditSendOffset);

  ShowOptional();
  ShowEdits();

  EditSource->OnChange = [this](TEditDouble& e) { FRow.Edits.Source = e.Value(); };
  EditPriority->OnChange = [this](TEditDouble& e) { FRow.Edits.Priority = e.Value(); };
  EditSendDelay->OnChange = [this](TEditDouble& e) { FRow.Edits.SendDelay = e.Value(); };
  EditSendOffset->OnChange = [this](TEditDouble& e) {
    // A negative offset keeps the one in use, which the edit then shows (and the next save stores).
    const double offset = e.Value() < 0 ? FRow.SendOffset() : e.Value();
    FRow.Edits.SendOffset = offset;
    if (offset != e.Value()) e.SetValue(offset);
  };
  EditOptional->OnChange = [this](TEditDouble& e) { FRow.Edits.Optional = e.Value(); };
  connect(CBPGNEnabled, &QCheckBox::toggled, this, [this](bool on) { FRow.SetPGNEnabled(on); });
  // The row may report from any thread; the edits change on this one. Always queued, also on this thread: the
  // option-change queue applies under the row-list lock, and the save that follows may ask about a failed write;
  // the sender and the receive threads must not wait on that question.
  QPointer<TFramePGNOptionsView> self(this);
  FRow.OnOptionApplied = [self](TPGNOptionChange change) {
    if (!self) return;
    QMetaObject::invokeMethod(
        self,
        [self, change] {
          if (self) self->OptionApplied(change);
        },
        Qt::QueuedConnection);
  };
  // Called under the row's lock on the writing thread, never after this line went (the destructor takes the
  // notice back under that lock); a call still queued when the line goes is dropped with it.
  FRow.SetOnOptionalValueSet([this] {
    QMetaObject::invokeMethod(
        this, [this] { OptionalValueSet(); }, Qt::QueuedConnection);
  });
}

TFramePGNOptionsView::~TFramePGNOptionsView() {
  FRow.OnOptionApplied = nullptr;
  FRow.SetOnOptionalValueSet(nullptr);
}

void TFramePGNOptionsView::ShowEdits() {
  EditSource->SetValue(FRow.Edits.Source);
  EditPriority->SetValue(FRow.Edits.Priority);
  EditSendDelay->SetValue(FRow.Edits.SendDelay);
  EditSendOffset->SetValue(FRow.Edits.SendOffset);
  EditOptional->SetValue(FRow.Edits.Optional);
  // The box is the row's enable state as the user sees and stores it.
  CBPGNEnabled->setChecked(FRow.PGNEnabled());
}

void TFramePGNOptionsView::ShowCaption() {
  // "Set & Drift": the box shows the '&' instead of taking it as a keyboard mnemonic.
  CBPGNEnabled->setText(QString::fromStdString(FRow.Caption()).replace('&', QStringLiteral("&&")));
  NameAfterRowAndColumn(EditSource, FRow, HeadSource);
  NameAfterRowAndColumn(EditPriority, FRow, HeadPriority);
  NameAfterRowAndColumn(EditSendDelay, FRow, HeadPeriod);
  NameAfterRowAndColumn(EditOptional, FRow, HeadOptional);
}

void TFramePGNOptionsView::ShowOptional() {
  const TPGNRowOptionalEdit& optional = FRow.OptionalEdit();
  if (!optional.Used) return;
  EditOptional->setObjectName(QString::fromStdString(optional.Name));
  EditOptional->setToolTip(HintText(optional.Hint));
  EditOptional->Check()->SetMin(optional.Min);
  EditOptional->Check()->SetMax(optional.Max);
  EditOptional->SetDesim(optional.Desim);
  EditOptional->SetValue(FRow.Edits.Optional);
  EditOptional->show();
}

void TFramePGNOptionsView::AdoptSettingsStoredAs(const std::string& FormerDescription) {
  const std::string own = objectName().toStdString() + ".";
  const std::string former = MakePGNFrameName(FormerDescription) + ".";
  if (former == own) return;
  // No stored text is a lone control character: it stands for "not stored".
  static const std::string kAbsent(1, '\x01');
  bool adopted = false;
  for (QWidget* control : findChildren<QWidget*>()) {
    TIniSave* ini = IniSaveOf(control);
    if (!ini) continue;
    // The item names the frames the control sits in: this line's name is one of them.
    const std::string item = ini->GetItem();
    const std::string order = ini->GetIniName(), section = ini->GetSection();
    const size_t at = item.find(own);
    if (order == "-" || section == "-" || at == std::string::npos || (at > 0 && item[at - 1] != '.')) continue;
    if (ReadSetting(order, section, item, kAbsent) != kAbsent) continue;
    const std::string formerItem = item.substr(0, at) + former + item.substr(at + own.size());
    const std::string value = ReadSetting(order, section, formerItem, kAbsent);
    if (value == kAbsent) continue;
    WriteSetting(order, section, item, value);
    adopted = true;
  }
  if (adopted) ReloadAllSettings(this);
}

TEditDoubleIni* TFramePGNOptionsView::RefusedEdit() const {
  for (TEditDoubleIni* edit : {EditSource, EditPriority, EditSendDelay, EditOptional, EditSendOffset})
    if (!edit->Check()->OK()) return edit;
  return nullptr;
}

void TFramePGNOptionsView::DropRefusedValues() {
  const auto drop = [](TEditDoubleIni* edit, std::atomic<double>& shown, double inUse) {
    if (edit->Check()->OK()) return;
    shown = inUse;
    edit->SetValue(inUse);
  };
  drop(EditSource, FRow.Edits.Source, FRow.Source());
  drop(EditPriority, FRow.Edits.Priority, FRow.Priority());
  drop(EditSendDelay, FRow.Edits.SendDelay, FRow.SendDelay());
  drop(EditSendOffset, FRow.Edits.SendOffset, FRow.SendOffset());
  drop(EditOptional, FRow.Edits.Optional, FRow.GetOptionalValue());
}

void TFramePGNOptionsView::OptionApplied(TPGNOptionChange) {
  ShowEdits();
  SaveAllSettings(this);
}

void TFramePGNOptionsView::OptionalValueSet() {
  EditOptional->SetValue(FRow.GetOptionalValue());
  EditOptional->Ini()->Save();
  FRow.OptionalValueShown();
}

void TFramePGNOptionsView::resizeEvent(QResizeEvent* event) {
  TFrame::resizeEvent(event);
  if (FRow.OptionalEdit().Used) EditOptional->setToolTip(HintText(FRow.OptionalEdit().Hint));
}

TFramePGNOptionsHeader::TFramePGNOptionsHeader(QWidget* parent) : QWidget(parent) {
  setObjectName("PGNOptionsHeader");
  QHBoxLayout* layout = LineLayout(this);
  const TPGNRowColumnWidths widths = PGNRowColumnWidths(font());
  auto heading = [&](const char* name, const char* text, int width) {
    auto* label = new QLabel(QString::fromLatin1(text), this);
    label->setObjectName(name);
    if (width > 0) label->setFixedWidth(width);
    layout->addWidget(label, width > 0 ? 0 : 1);
    return label;
  };
  LabelSource = heading("LabelHeadingSource", HeadSource, widths.Source);
  LabelPriority = heading("LabelHeadingPriority", HeadPriority, widths.Priority);
  LabelName = heading("LabelHeadingName", HeadName, 0);
  LabelPGN = heading("LabelHeadingPGN", HeadPGN, widths.PGN);
  LabelPeriod = heading("LabelHeadingPeriod", HeadPeriod, widths.Period);
  LabelOptional = heading("LabelHeadingOptional", HeadOptional, widths.Optional);
  resize(width(), sizeHint().height());
}

}  // namespace tidewell
