/*
 * Runs the dialog that edits a set of message filters on a working copy. FRows holds the rules and
 * the list widget is a picture of it: Edit loads FRows and FillList draws it, while check marks
 * travel the other way through itemChanged. Adding, editing and removing change FRows first and
 * then redraw the list, so a list row number is also an index into FRows. After Edit returns,
 * GetFilters writes the rows out to the caller's set.
 */
#include "console/form_message_filters.h"

#include "console/form_find_message.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/save_pos.h"
#include "platform/ui/font_aliases.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tidewell {

TFormMessageFilters::TFormMessageFilters(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName("FormMessageFilters");
  setWindowTitle("Filters");
  QFont f(FontAlias("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  setMinimumSize(690, 250);
  resize(690, 250);
  auto* layout = new QHBoxLayout(this);
  ListFilters = new QListWidget(this);
  ListFilters->setObjectName("ListFilters");
  ListFilters->setAccessibleName("Filters");
  layout->addWidget(ListFilters, 1);
  auto* buttons = new QVBoxLayout;
  layout->addLayout(buttons);
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    buttons->addWidget(b);
    return b;
  };
  ButtonAdd = button("ButtonAdd", "Add");
  ButtonEdit = button("ButtonEdit", "Edit");
  ButtonRemove = button("ButtonRemove", "Remove");
  buttons->addStretch(1);
  ButtonOK = button("ButtonOK", "OK");
  ButtonCancel = button("ButtonCancel", "Cancel");
  ButtonHelp = button("ButtonHelp", "Help");
  AddHelpButton(this, ButtonHelp, [] { return 70; });
  connect(ButtonAdd, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(ButtonEdit, &QPushButton::clicked, this, [this] { EditClick(); });
  connect(ButtonRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  // Cancel does not roll FRows back; it only gives the rejected result, and the next Edit loads
  // the rows afresh from its argument.
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListFilters, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
  connect(ListFilters, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // Copies a click on a check box into FRows. The signal reports other changes to an item too,
  // which then just store the same check state again.
  connect(ListFilters, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = ListFilters->row(item);
    if (row >= 0 && row < FRows.Count()) FRows.SetChecked(row, item->checkState() == Qt::Checked);
  });
  // The list is still empty, so this starts Edit and Remove disabled.
  UpdateButtons();
  // The window's place and size are kept in the settings under its name.
  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");
  ComponentsLoaded(this);
}

// The times are only stored here, as the editor may not exist yet; AddClick and EditClick pass
// them on before each showing.
void TFormMessageFilters::SetDefStartEndTime(TDateTime StartTime, TDateTime EndTime) {
  DefStartTime = StartTime;
  DefEndTime = EndTime;
}

const TFilterRows& TFormMessageFilters::Rows() const { return FRows; }

// The dialog is the editor's parent and deletes it, so callers must not.
TFormFindMessage* TFormMessageFilters::FormFindMessage2() {
  if (!FEditor) {
    FEditor = new TFormFindMessage(this, "FormFilterMessage");
    FEditor->SetHelpID(70);
    FEditor->ButtonFind->setText("OK");
    FEditor->CBFindForward->hide();
  }
  return FEditor;
}

// The selected row wins over the current one; the result is -1 when there is neither.
int TFormMessageFilters::SelectedRow() const {
  const auto selected = ListFilters->selectedItems();
  if (!selected.isEmpty()) return ListFilters->row(selected.first());
  return ListFilters->currentRow();
}

void TFormMessageFilters::UpdateButtons() {
  const bool row = SelectedRow() >= 0;
  ButtonEdit->setEnabled(row);
  ButtonRemove->setEnabled(row);
}

void TFormMessageFilters::FillList() {
  const int current = ListFilters->currentRow();
  // Without the block, setting flags and check states would fire itemChanged during the rebuild.
  // It also silences currentRowChanged, hence the direct UpdateButtons call at the end.
  QSignalBlocker block(ListFilters);
  ListFilters->clear();
  for (const TFilterRow& r : FRows.Items()) {
    auto* item = new QListWidgetItem(QString::fromStdString(r.Text), ListFilters);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(r.Checked ? Qt::Checked : Qt::Unchecked);
  }
  // Removing the last of three rows leaves current at 2 and a count of 2, so no row is made
  // current again.
  if (current >= 0 && current < ListFilters->count()) ListFilters->setCurrentRow(current);
  UpdateButtons();
}

int TFormMessageFilters::Edit(const TMessageFilters& Filters) {
  FRows.Load(Filters);
  FillList();
  return exec();
}

void TFormMessageFilters::GetFilters(TMessageFilters* Filters) const { FRows.WriteTo(Filters); }

void TFormMessageFilters::AddClick() {
  TFormFindMessage* editor = FormFindMessage2();
  editor->SetDefStartEndTime(DefStartTime, DefEndTime);
  editor->setWindowTitle("Add filter");
  if (editor->exec() != QDialog::Accepted) return;
  FRows.Add(editor->GetRawFind());
  FillList();
  // The new rule is the last row; FillList's block has ended, so this selection updates the
  // buttons by signal.
  ListFilters->setCurrentRow(FRows.Count() - 1);
}

void TFormMessageFilters::EditClick() {
  const int row = SelectedRow();
  // A double click also lands here, past the button's enabled state, so the row is checked again.
  if (row < 0 || row >= FRows.Count()) return;
  TFormFindMessage* editor = FormFindMessage2();
  editor->setWindowTitle("Edit filter");
  editor->SetRawFind(FRows.Items()[row].Filter);
  editor->SetDefStartEndTime(DefStartTime, DefEndTime);
  if (editor->exec() != QDialog::Accepted) return;
  FRows.Replace(row, editor->GetRawFind());
  FillList();
}

void TFormMessageFilters::RemoveClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  FRows.Remove(row);
  FillList();
}

}  // namespace tidewell
