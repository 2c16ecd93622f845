/*
 * Turns the numbers in two edits into one 64-bit key, and the key back into list selections, a
 * definition and the visibility of the manufacturer controls. User input flows through Update,
 * KeyFromEdits and ListsFromKey; SetPGN goes the other way, from a key to the controls. Both paths
 * compare with FPGN64, so an unchanged key ends the work early. SetEdits has to run first: until
 * then Update and SetPGN leave the selection alone.
 */
#include "node/ui/pgn_selector_data.h"

#include "definitions/n2k_enum_tables.h"
#include "foundation/ui/edit_double_ini.h"
#include "messages/n2k_pgn_kinds.h"
#include "node/group_function_commands.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tidewell {

namespace {

// NaN and infinity give 0 and large values stop at 4294967295, since converting a double outside
// the target's range is undefined; 126996.4 gives 126996.
uint32_t EditUInt(const TEditDoubleIni* e) {
  const double v = std::round(e->Value());
  return v <= 0 || !std::isfinite(v) ? 0u : static_cast<uint32_t>(std::min(v, 4294967295.0));
}

}  // namespace

// ---- TPGNSelectorData

TPGNSelectorData::TPGNSelectorData(QObject* parent) : QObject(parent), TimerPGNUpdate(new QTimer(this)) {
  TimerPGNUpdate->setInterval(500);
  // Each keystroke restarts the single shot, so Update runs once, 500 ms after the last one.
  TimerPGNUpdate->setSingleShot(true);
  connect(TimerPGNUpdate, &QTimer::timeout, this, &TPGNSelectorData::Update);
}

void TPGNSelectorData::SetEdits(TEditDoubleIni* AEditPGN, TEditDoubleIni* AEditMfgCode, QComboBox* ACBPGN,
                                QComboBox* ACBMfgCode, QLabel* ALabelMfgCode) {
  EditPGN = AEditPGN;
  EditMfgCode = AEditMfgCode;
  LabelMfgCode = ALabelMfgCode;
  CBMfgCode = ACBMfgCode;
  CBPGN = ACBPGN;

  std::vector<std::string> texts;
  // Row i of each list belongs to key i of its vector; the handlers and ListsFromKey rely on that
  // equal order.
  MfgCodeKeys = ListManufacturerCodes(texts);
  CBMfgCode->clear();
  for (const auto& t : texts) CBMfgCode->addItem(QString::fromStdString(t));
  texts.clear();
  ListPGNDefinitions(texts, PGNKeys);
  CBPGN->clear();
  for (const auto& t : texts) CBPGN->addItem(QString::fromStdString(t));

  // Drops any earlier key, so that the Update below sees a change and sets lists and definition.
  FPGN64 = ~PGN64{0};
  Update();

  // Typing waits for a pause; leaving the edit or choosing from a list acts at once.
  for (TEditDoubleIni* e : {EditPGN, EditMfgCode}) {
    connect(e, &QLineEdit::textEdited, TimerPGNUpdate, qOverload<>(&QTimer::start));
    connect(e, &QLineEdit::editingFinished, this, &TPGNSelectorData::Update);
  }
  // The activated signal comes only from a user's choice, so the setCurrentIndex calls in
  // ListsFromKey do not lead back here.
  connect(CBPGN, &QComboBox::activated, this, [this](int i) {
    // No row gives PGN 0 and code 0.
    uint32_t pgn = 0;
    uint16_t mfg = 0;
    if (i >= 0 && i < static_cast<int>(PGNKeys.size())) SplitPGNKey(PGNKeys[static_cast<size_t>(i)], pgn, mfg);
    EditPGN->SetValue(pgn);
    EditMfgCode->SetValue(mfg);
    Update();
  });
  connect(CBMfgCode, &QComboBox::activated, this, [this](int i) {
    if (i < 0 || i >= static_cast<int>(MfgCodeKeys.size())) return;
    EditMfgCode->SetValue(static_cast<double>(MfgCodeKeys[static_cast<size_t>(i)]));
    Update();
  });
}

void TPGNSelectorData::ShowMfgCode(bool Show) {
  for (QWidget* w : {static_cast<QWidget*>(LabelMfgCode), static_cast<QWidget*>(EditMfgCode),
                     static_cast<QWidget*>(CBMfgCode)})
    if (w) w->setVisible(Show);
}

bool TPGNSelectorData::KeyFromEdits() {
  const uint32_t pgn = EditUInt(EditPGN);
  // Limited before narrowing: 70000 becomes 65535, where a plain cast would wrap to 4464.
  const auto mfg = static_cast<uint16_t>(std::min<uint32_t>(EditUInt(EditMfgCode), 0xFFFF));
  const PGN64 key = PGNSelectorKey(pgn, mfg);
  if (key == FPGN64) return false;
  FPGN64 = key;
  PGNHeader = FindPGNHeaderByKey(key);
  ShowMfgCode(IsProprietaryPGN(pgn));
  // The listener already sees the new key and definition, but the lists follow only after this
  // method returns.
  if (OnPGNChange) OnPGNChange(*this);
  return true;
}

void TPGNSelectorData::ListsFromKey() {
  int index = -1;
  CBPGN->setCurrentIndex(FindPGNKeyIndex(PGNKeys, index, FPGN64) ? index : -1);
  uint32_t pgn = 0;
  uint16_t mfg = 0;
  SplitPGNKey(FPGN64, pgn, mfg);
  const auto it = std::find(MfgCodeKeys.begin(), MfgCodeKeys.end(), uint64_t{mfg});
  CBMfgCode->setCurrentIndex(it == MfgCodeKeys.end() ? -1 : static_cast<int>(it - MfgCodeKeys.begin()));
}

void TPGNSelectorData::SetPGN(PGN64 AKey) {
  if (AKey == FPGN64 || !EditPGN || !EditMfgCode) return;
  FPGN64 = AKey;
  uint32_t pgn = 0;
  uint16_t mfg = 0;
  SplitPGNKey(AKey, pgn, mfg);
  EditPGN->SetValue(pgn);
  EditMfgCode->SetValue(mfg);
  TimerPGNUpdate->stop();
  ListsFromKey();
  ShowMfgCode(IsProprietaryPGN(pgn));
  PGNHeader = FindPGNHeaderByKey(AKey);
}

void TPGNSelectorData::Update() {
  TimerPGNUpdate->stop();
  if (!EditPGN || !EditMfgCode || !CBPGN || !CBMfgCode) return;
  if (KeyFromEdits()) ListsFromKey();
}

}  // namespace tidewell
