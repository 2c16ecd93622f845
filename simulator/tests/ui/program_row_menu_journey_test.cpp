// The menu of a PGN row in the options window, on the program's own rows. The whole program, started as main
// starts it with its NMEA 0183 and NMEA 2000 ports on pseudo-terminals, Run on. A user right-clicks "Depth" and
// "Windlass control status" on their PGN tabs and takes what the menu offers: an "Edit PGN" that renames the
// depth row, a "Remove PGN" that takes the windlass row away. Whatever the menu offered, the wires afterwards
// still carry what those rows stand for: DPT with the depth row's reference as its offset, PGN 128267 with the
// same depth and offset, and the windlass control status PGN 128776.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/form_add_edit_pgn.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "simulator/tests/ui/program_under_test.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/pty_pair.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_row_menu_journey_test {
namespace {

// The popup menu showing now, or null.
QMenu* VisibleMenu() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible()) return m;
  return nullptr;
}

// The entry of a menu by its text, or null.
QAction* Entry(QMenu* menu, const char* text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// What the user saw in a row's menu and took from it.
struct RowMenuSeen {
  bool Opened = false, EditOffered = false, RemoveOffered = false;
};

class RowMenuJourney : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error(); }
  void TearDown() override { FProgram.Stop(); }

  // A right click in the middle of the row's line on its PGN tab; then `choose` picks an entry of the menu that
  // opened (null: the menu is closed). What was offered is recorded.
  RowMenuSeen RightClickRow(TFormOptions& options, const char* rowName, const char* take) {
    RowMenuSeen seen;
    auto* row = options.findChild<TFramePGNOptionsView*>(rowName);
    if (!row) {
      ADD_FAILURE() << "no row " << rowName;
      return seen;
    }
    QTabWidget* pgns = options.PageControlPGNs;
    for (int i = 0; i < pgns->count(); ++i)
      if (pgns->widget(i)->isAncestorOf(row)) pgns->setCurrentIndex(i);
    QWidget* label = row->childAt(row->width() / 2, row->height() / 2);
    QWidget* target = label ? label : row;
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QMenu* menu = nullptr;
    if (!test::WaitUntil([&] { return (menu = VisibleMenu()) != nullptr; }, 2000)) return seen;
    seen.Opened = true;
    QAction* edit = Entry(menu, "Edit PGN");
    QAction* remove = Entry(menu, "Remove PGN");
    seen.EditOffered = edit && edit->isVisible() && edit->isEnabled();
    seen.RemoveOffered = remove && remove->isVisible() && remove->isEnabled();
    QAction* chosen = take ? Entry(menu, take) : nullptr;
    if (chosen && chosen->isVisible() && chosen->isEnabled()) {
      // The editor the entry may open is answered from its own loop: it renames the row.
      test::AnswerModalDialogs editor([](QWidget* dialog) {
        if (auto* e = qobject_cast<TFormAddEditPGN*>(dialog)) {
          e->EditDescription->setText("Depth below keel");
          e->ButtonOK->click();
        }
      });
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    } else {
      menu->close();
    }
    return seen;
  }

  // Reads both far ends while the program's loop runs, until `done` holds for what they received (or the
  // deadline passes).
  bool ReadUntil(const std::function<bool()>& done, int ms) {
    return test::WaitUntil(
        [&] {
          Sentences += n0183.ReadMasterUntil([](const std::string&) { return false; }, std::chrono::milliseconds(1));
          Frames += n2k.ReadMasterUntil([](const std::string&) { return false; }, std::chrono::milliseconds(1));
          return done();
        },
        ms);
  }
  // The data of every message of a PGN the gateway carried.
  std::vector<std::string> DataOf(uint32_t pgn) const {
    std::vector<std::string> data;
    for (const std::string& b : test::ParseGatewayFrames(Frames).Bodies)
      if (b.size() > 13 && static_cast<uint8_t>(b[0]) == 0x93 &&
          static_cast<uint32_t>(static_cast<uint8_t>(b[3]) | static_cast<uint8_t>(b[4]) << 8 |
                                static_cast<uint8_t>(b[5]) << 16) == pgn)
        data.push_back(b.substr(13));
    return data;
  }

  test::TempDir dir;
  test::PtyPair n0183, n2k;
  std::string Sentences, Frames;
  test::ProgramUnderTest FProgram;

 private:
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
};

TEST_F(RowMenuJourney, TheProgramsOwnRowsCannotBeRenamedOrRemovedAndKeepSending) {
  // Depth 10 m; the depth row's reference stays at its -1.1 m. Both rows ticked.
  const auto settings =
      dir.Write("settings.ini",
                "[FormOptions-Params]\r\nNMEA0183Port=" + n0183.SlavePath() + "\r\nNMEA2000Port=" + n2k.SlavePath() +
                    " - Actisense NGT-1\r\nSendDPT=1\r\n"
                    "[N2kPGNOptions]\r\nFrame_Depth.CBPGNEnabled=1\r\nFrame_Windlasscontrolstatus.CBPGNEnabled=1\r\n"
                    "[Controls]\r\nDepth=10\r\n");
  ASSERT_TRUE(FProgram.Start(settings));
  ASSERT_TRUE(FProgram.ClickRun()) << "Run did not start";

  RowMenuSeen depthEdit, depthRemove, windlass;
  bool optionsShown = false;
  {
    // Tools, Options: the rows' menus; OK.
    test::AnswerModalDialogs answer([&](QWidget* dialog) {
      auto* options = qobject_cast<TFormOptions*>(dialog);
      if (!options) {
        ADD_FAILURE() << "unexpected window " << dialog->metaObject()->className();
        dialog->close();
        return;
      }
      optionsShown = true;
      options->PageControlOptions->setCurrentIndex(
          options->PageControlOptions->indexOf(options->findChild<QWidget*>("TabSheetNMEA2000")));
      depthEdit = RightClickRow(*options, "Frame_Depth", "Edit PGN");
      depthRemove = RightClickRow(*options, "Frame_Depth", nullptr);
      windlass = RightClickRow(*options, "Frame_Windlasscontrolstatus", "Remove PGN");
      QTest::mouseClick(options->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    });
    test::ChooseByKeys(FProgram.Main(), "Tools", "Options ...");
    ASSERT_TRUE(test::WaitUntil([&] { return optionsShown && !QApplication::activeModalWidget(); }));
  }
  EXPECT_TRUE(depthEdit.Opened && windlass.Opened) << "no menu over the rows";
  EXPECT_FALSE(depthEdit.EditOffered) << "\"Edit PGN\" offered on the program's depth row";
  EXPECT_FALSE(depthRemove.RemoveOffered) << "\"Remove PGN\" offered on the program's depth row";
  EXPECT_FALSE(windlass.RemoveOffered) << "\"Remove PGN\" offered on the program's windlass row";

  // From now on: DPT and 128267 say 11.1 m below the surface with the -1.1 m reference, and 128776 goes on.
  Sentences.clear();
  Frames.clear();
  const auto depthSent = [&] {
    for (const std::string& d : DataOf(128267))
      if (d.size() >= 7) {
        const uint32_t depth = static_cast<uint8_t>(d[1]) | static_cast<uint8_t>(d[2]) << 8 |
                               static_cast<uint8_t>(d[3]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(d[4])) << 24;
        const auto offset = static_cast<int16_t>(static_cast<uint8_t>(d[5]) | static_cast<uint8_t>(d[6]) << 8);
        if (depth == 1110 && offset == -1100) return true;
      }
    return false;
  };
  EXPECT_TRUE(ReadUntil([&] { return Sentences.find("$SDDPT,11.1,-1.1*") != std::string::npos; }, 15000))
      << "DPT: " << Sentences.substr(0, 400);
  EXPECT_TRUE(ReadUntil(depthSent, 15000)) << DataOf(128267).size() << " PGN 128267, none of 11.1 m and -1.1 m";
  // The windlass rows send every 5 s.
  EXPECT_TRUE(ReadUntil([&] { return !DataOf(128776).empty(); }, 15000)) << "no PGN 128776";
}

}  // namespace
}  // namespace program_row_menu_journey_test
}  // namespace tidewell
