#pragma once

// "Filters": edits a filter set, an ordered list of find rules each enabled or not (the check mark). The
// consoles open it as "Accept filters" or "Dismiss filters"; rules are made and changed with a second find
// rule dialog named "FormFilterMessage". The list holds copies, so the console's set changes only on OK, when
// the console reads the rows back with GetFilters.

#include "console/console_tools.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tidewell {

class TFormFindMessage;
class TSavePos;

class TFormMessageFilters : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMessageFilters(QWidget* AOwner);

  void SetDefStartEndTime(TDateTime StartTime, TDateTime EndTime);
  // Fills the list from Filters and shows the dialog modally; the modal result.
  int Edit(const TMessageFilters& Filters);
  // Empties Filters and adds every row's rule in order, enabled as its check mark says.
  void GetFilters(TMessageFilters* Filters) const;

  // The rule editor, created on first use.
  TFormFindMessage* FormFindMessage2();
  const TFilterRows& Rows() const;

  QListWidget* ListFilters;
  QPushButton* ButtonAdd;
  QPushButton* ButtonEdit;
  QPushButton* ButtonRemove;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

  void AddClick();
  void EditClick();
  void RemoveClick();

 private:
  void FillList();
  void UpdateButtons();
  int SelectedRow() const;

  TFilterRows FRows;
  TDateTime DefStartTime = 0;
  TDateTime DefEndTime = 0;
  TFormFindMessage* FEditor = nullptr;
  TSavePos* SavePos1 = nullptr;
};

}  // namespace tidewell
