#pragma once

// The PGN selector's logic: a PGN number edit, a manufacturer-code edit and their two pick lists kept in step,
// giving the 64-bit key of the selection and its definition. The commands window and the PGN selector frame
// bind their own controls to it.

#include "definitions/pgn_database.h"

#include <QObject>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QTimer;

namespace tidewell {

class TEditDoubleIni;
class TPGNHeader;

// A PGN number edit, a manufacturer-code edit and their two pick lists kept in step; reports the definition of
// the PGN they select.
class TPGNSelectorData : public QObject {
  Q_OBJECT
 public:
  explicit TPGNSelectorData(QObject* parent);

  // Takes the controls, fills both lists, brings everything in step and installs the change handlers.
  void SetEdits(TEditDoubleIni* AEditPGN, TEditDoubleIni* AEditMfgCode, QComboBox* ACBPGN, QComboBox* ACBMfgCode,
                QLabel* ALabelMfgCode);
  // Stops the timer, takes the key from the edits and, when it changed, brings the lists in step.
  void Update();

  PGN64 Key() const { return FPGN64; }
  PGN64 GetPGN() const { return FPGN64; }
  // Shows the key in the edits and lists and looks up its definition; OnPGNChange does not fire. Nothing for the
  // current key.
  void SetPGN(PGN64 AKey);
  const TPGNHeader* PGNHeader = nullptr;
  std::function<void(TPGNSelectorData& Sender)> OnPGNChange;

  QComboBox* CBPGN = nullptr;
  std::vector<PGN64> PGNKeys;
  QComboBox* CBMfgCode = nullptr;
  std::vector<uint64_t> MfgCodeKeys;
  QLabel* LabelMfgCode = nullptr;
  TEditDoubleIni* EditPGN = nullptr;
  TEditDoubleIni* EditMfgCode = nullptr;
  QTimer* TimerPGNUpdate;

 private:
  // Step 2: the key from the edits; true when it changed.
  bool KeyFromEdits();
  void ShowMfgCode(bool Show);
  void ListsFromKey();

  PGN64 FPGN64 = ~PGN64{0};
};

}  // namespace tidewell
