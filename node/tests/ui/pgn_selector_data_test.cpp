// The PGN selector over a window's own controls, handed over as the PGN edit, the manufacturer-code edit, the PGN
// list, the manufacturer list and the manufacturer caption: typing into the edits moves the lists, choosing a
// row fills the edits, and the manufacturer controls show only for a proprietary PGN.

#include "node/ui/pgn_selector_data.h"

#include "definitions/pgn_database.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/edit_double_ini.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <string>

namespace tidewell {
namespace pgn_selector_data_test {
namespace {

class PGNSelector : public test::QtTestCase {
 protected:
  static void SetUpTestSuite() { test::InitN2kTables(); }
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w :
         {static_cast<QWidget*>(editPGN), static_cast<QWidget*>(editMfgCode), static_cast<QWidget*>(listPGN),
          static_cast<QWidget*>(listMfgCode), static_cast<QWidget*>(labelMfgCode)})
      layout->addWidget(w);
    selector.SetEdits(editPGN, editMfgCode, listPGN, listMfgCode, labelMfgCode);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Types a number into an edit as a user does and leaves it with Return.
  static void Type(TEditDoubleIni* edit, const char* text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  bool MfgCodeShown() const {
    return !labelMfgCode->isHidden() && !editMfgCode->isHidden() && !listMfgCode->isHidden();
  }

  test::SettingsSandbox box;
  QWidget window;
  TEditDoubleIni* editPGN = new TEditDoubleIni(&window);
  TEditDoubleIni* editMfgCode = new TEditDoubleIni(&window);
  QComboBox* listPGN = new QComboBox(&window);
  QComboBox* listMfgCode = new QComboBox(&window);
  QLabel* labelMfgCode = new QLabel("Mfg code", &window);
  TPGNSelectorData selector{&window};
};

TEST_F(PGNSelector, EachControlPlaysItsOwnPart) {
  // Each list holds its own rows: PGN numbers in the one, manufacturer codes in the other.
  ASSERT_GT(listPGN->count(), 100);
  EXPECT_EQ(static_cast<size_t>(listPGN->count()), selector.PGNKeys.size());
  EXPECT_GE(listPGN->findText("127250, ", Qt::MatchStartsWith), 0);
  ASSERT_GT(listMfgCode->count(), 100);
  EXPECT_EQ(static_cast<size_t>(listMfgCode->count()), selector.MfgCodeKeys.size());
  EXPECT_EQ(listMfgCode->findText("127250, ", Qt::MatchStartsWith), -1);

  const struct {
    const char* typed;
    uint32_t pgn;
    bool proprietary;
  } cases[] = {{"127250", 127250, false}, {"130820", 130820, true}, {"129029", 129029, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(editPGN, c.typed);
    uint32_t pgn = 0;
    uint16_t mfg = 0;
    SplitPGNKey(selector.GetPGN(), pgn, mfg);
    EXPECT_EQ(pgn, c.pgn);
    EXPECT_EQ(MfgCodeShown(), c.proprietary);
    // A proprietary PGN's rows are each of one manufacturer: no code typed, no row.
    if (c.proprietary) continue;
    ASSERT_GE(listPGN->currentIndex(), 0);
    EXPECT_TRUE(listPGN->currentText().trimmed().startsWith(QString::number(c.pgn) + ","))
        << listPGN->currentText().toStdString();
  }

  // A proprietary PGN: choosing a manufacturer row with the keys puts its code into the code edit.
  Type(editPGN, "130820");
  ASSERT_TRUE(MfgCodeShown());
  listMfgCode->setFocus();
  QTest::keyClick(listMfgCode, Qt::Key_Home);
  QTest::keyClick(listMfgCode, Qt::Key_Down);
  const int mfgRow = listMfgCode->currentIndex();
  ASSERT_GE(mfgRow, 0);
  EXPECT_EQ(editMfgCode->Value(), static_cast<double>(selector.MfgCodeKeys[static_cast<size_t>(mfgRow)]));

  // Choosing a PGN row with the keys puts its number into the PGN edit.
  listPGN->setFocus();
  QTest::keyClick(listPGN, Qt::Key_Home);
  const int pgnRow = listPGN->currentIndex();
  ASSERT_EQ(pgnRow, 0);
  EXPECT_EQ(editPGN->Value(), listPGN->itemText(0).section(',', 0, 0).trimmed().toDouble());
  EXPECT_EQ(selector.GetPGN(), selector.PGNKeys[0]);
}

// A code typed for a proprietary PGN moves the manufacturer list to that manufacturer's row, whichever row it is
// (the first, one in the middle, the last); a code that no manufacturer has leaves no row chosen rather than the
// row of the code before it.
TEST_F(PGNSelector, TheManufacturerListFollowsTheTypedCode) {
  Type(editPGN, "130820");
  ASSERT_TRUE(MfgCodeShown());
  ASSERT_GE(selector.MfgCodeKeys.size(), 3u);
  for (const size_t row : {size_t{1}, selector.MfgCodeKeys.size() / 2, selector.MfgCodeKeys.size() - 1}) {
    const uint64_t code = selector.MfgCodeKeys[row];
    SCOPED_TRACE(code);
    Type(editMfgCode, std::to_string(code).c_str());
    EXPECT_EQ(listMfgCode->currentIndex(), static_cast<int>(row)) << listMfgCode->currentText().toStdString();
    uint32_t pgn = 0;
    uint16_t mfg = 0;
    SplitPGNKey(selector.GetPGN(), pgn, mfg);
    EXPECT_EQ(pgn, 130820u);
    EXPECT_EQ(mfg, code);
  }
  uint64_t unknown = 2000;
  while (std::find(selector.MfgCodeKeys.begin(), selector.MfgCodeKeys.end(), unknown) != selector.MfgCodeKeys.end())
    ++unknown;
  Type(editMfgCode, std::to_string(unknown).c_str());
  EXPECT_EQ(listMfgCode->currentIndex(), -1) << listMfgCode->currentText().toStdString();
}

}  // namespace
}  // namespace pgn_selector_data_test
}  // namespace tidewell
