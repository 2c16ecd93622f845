#pragma once

// The user PGN row editor ("Edit PGN"): a sendable NMEA 2000 row of the user's choice whose fields take their
// values from the program's named value sources or from constants; the field dialog ("Edit message field") that
// binds one field; and the PGN selector frame they use. The options window reaches the editor through
// node/ui/ui_services.h (InstallAddEditPGNEditor).

#include "messages/data_source.h"
#include "foundation/ui/component_tree.h"
#include "node/frame_pgn_options.h"
#include "node/ui/pgn_selector_data.h"
#include "node/ui/ui_services.h"

#include <QDialog>
#include <QFrame>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QComboBox;
class QScrollArea;
class QVBoxLayout;

namespace tidewell {

class TEditDoubleIni;
class TN2kEnumDescriptions;
class TN2kPGNField;

// PGN and manufacturer code typed or chosen from lists.
class TFramePGNSelector : public TFrame {
  Q_OBJECT
 public:
  explicit TFramePGNSelector(QWidget* parent);

  PGN64 PGN() const { return FPGNSelector->GetPGN(); }
  void SetPGN(PGN64 AKey) { FPGNSelector->SetPGN(AKey); }
  const TPGNHeader* PGNHeader() const { return FPGNSelector->PGNHeader; }
  TPGNSelectorData& Selector() { return *FPGNSelector; }
  // The frame and its four inputs.
  void SetEnabled(bool v);

  TEditDoubleIni* EditDoublePGN;
  QLabel* LabelMfgCode;
  TEditDoubleIni* EditDoubleMfgCode;
  QComboBox* CBMfgCodes;
  QComboBox* CBPGNList;

 private:
  TPGNSelectorData* FPGNSelector;
};

// One bound field of the editor.
class TFrameMessageFieldInfo : public QFrame {
  Q_OBJECT
 public:
  TFrameMessageFieldInfo(uint16_t Field, const std::string& Description, const std::string& Value, QWidget* parent);
  uint16_t Field() const { return FField; }
  QLabel* LabelFieldIndex;
  QLabel* LabelFieldDescription;
  QLabel* LabelValue;

 private:
  uint16_t FField;
};

// "Edit message field": a field bound to a value source of its quantity, or to a constant.
class TFormAddEditMessageField : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAddEditMessageField(QWidget* parent);

  // Shows the dialog for the field (modal). True on OK with ADataSource replaced.
  bool EditMessageField(const std::string& ACaption, const std::string& AFieldDescription, TDataTypes ADataType,
                        IDataSourcePtr& ADataSource, const TN2kEnumDescriptions* AEnumDescriptions);

  QLabel* LabelFieldDescription;
  QRadioButton* RBControl;
  QRadioButton* RBConstant;
  QComboBox* CBDataSources;
  QComboBox* CBEnumValues;
  IValueFrameControl* EditConstantValue;
  QPushButton* ButtonOK;

  enum TMode { mControl, mEnumConstant, mNumericConstant };
  TMode Mode() const { return FMode; }

 private:
  void SetMode(TMode AMode);

  std::string FDefCaption;
  std::vector<uint64_t> EnumKeys;
  std::vector<IDataSourcePtr> FSources;  // one per row of CBDataSources (row 0: none)
  TMode FMode = mControl;
  bool FHasEnums = false;
};

// "Edit PGN".
class TFormAddEditPGN : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAddEditPGN(QWidget* parent);
  ~TFormAddEditPGN() override;

  // A new row (APGNOptions null; returned on OK) or an edit of APGNOptions (the same pointer's data changed on OK,
  // nothing returned). ok tells whether OK closed the dialog.
  std::unique_ptr<TFramePGNOptions> AddEditPGN(TFramePGNOptions* APGNOptions, const TPGNNameCheck& ACheckNameFree,
                                               bool& ok);

  QLineEdit* EditDescription;
  QLabel* LabelDescriptionHint;
  TFramePGNSelector* FramePGNSelector;
  TEditDoubleIni* EditSource;
  QWidget* PanelFields;
  QScrollArea* ScrollBoxFields;
  QPushButton* ButtonOK;
  QMenu* PopupMenuField;
  QMenu* MenuAddField;
  QAction* ActionEditField;
  QAction* ActionRemoveField;

  // The field dialog; the real one unless a test put another in.
  std::function<bool(const std::string& ACaption, const std::string& AFieldDescription, TDataTypes ADataType,
                     IDataSourcePtr& ADataSource, const TN2kEnumDescriptions* AEnumDescriptions)>
      EditField;

  // What the menu and rows show (for the window's own logic and tests).
  struct TFieldData {
    uint16_t FieldIndex = 0;
    const TN2kPGNField* Field = nullptr;
    IDataSourcePtr DS;
    TFrameMessageFieldInfo* InfoFrame = nullptr;
  };
  const std::map<uint16_t, TFieldData>& FieldsData() const { return FFieldsData; }
  bool DescriptionOK() const { return FDescriptionOK; }
  // The right-click actions on a field (SelectedField: the row's field, 0 for none).
  void AddField(uint16_t Field);
  void EditSelectedField(uint16_t Field);
  void RemoveSelectedField(uint16_t Field);
  void UpdateOK();

 private:
  void ClearFields();
  void FillFields(PGN64 Key);
  void BuildRows();
  void BuildAddMenu();
  void CheckDescription();
  void PGNChanged();
  void ShowFieldMenu(const QPoint& pos);
  std::string KeyCaption() const;

  std::map<uint16_t, TFieldData> FFieldsData;
  TFramePGNOptions* FPGNOptions = nullptr;
  TPGNNameCheck FCheckNameFreeCB;
  bool FDescriptionOK = false;
  QVBoxLayout* FRowsLayout;
  std::unique_ptr<TFormAddEditMessageField> FFieldDialog;
};

// Installs the editor behind ShowAddEditPGN (made on first use, owned by `owner`).
void InstallAddEditPGNEditor(QWidget* owner);

}  // namespace tidewell
