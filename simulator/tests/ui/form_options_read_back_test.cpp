// What the options window writes, the next start reads. The window as the program builds it (real value frames,
// the main window's output table) is driven through its controls as a user drives them: every option of the set,
// every value its control can be made to hold, typed or chosen, including what a user types that the control
// does not take. After each step the option's text goes through the settings store and is read as a start reads
// it: no report, and the same text. An option the table does not know how to drive fails the test, so a new
// option comes with its way in.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "node/option_set.h"
#include "node/ui/form_options.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/track_readers.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace form_options_read_back_test {
namespace {

// A track file of one track with its points, as a GPS exchange file holds it.
std::string GpxTrack(const std::string& name, int points) {
  std::string file = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"hand\">\n <trk>\n  <name>" + name + "</name>\n";
  file += "  <trkseg>\n";
  for (int i = 0; i < points; ++i)
    file += "   <trkpt lat=\"59." + std::to_string(10 + i) + "\" lon=\"18.05\"></trkpt>\n";
  return file + "  </trkseg>\n </trk>\n</gpx>\n";
}

class OptionsReadBack : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
    RegisterTrackReaders();
  }

  // ---- what a user does

  void ShowPageOf(QWidget* control) {
    for (QTabWidget* tabs : {form->PageControlOptions, form->PageControlPGNs})
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(control) && tabs->currentIndex() != i)
          QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
  }
  void Click(QAbstractButton* button) {
    ShowPageOf(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }
  void Type(QLineEdit* edit, const std::string& text) {
    ShowPageOf(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  // Every item of a drop-down, one after the other with the keyboard; `after` runs at each.
  void EachItem(QComboBox* box, const std::function<void(const std::string& shown)>& after) {
    ShowPageOf(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    after(box->currentText().toStdString());
    for (int i = 1; i < box->count(); ++i) {
      QTest::keyClick(box, Qt::Key_Down);
      after(box->currentText().toStdString());
    }
  }
  void ClickOK() {
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    ASSERT_FALSE(form->isVisible()) << "OK did not close the window";
    Show();
  }
  void Show() {
    form->FormShow();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  }

  // ---- what the next start reads

  // The option's text as the window left it goes through the store as the program saves it and is read as the
  // next start reads it.
  void ReadBack(const std::string& item, const std::string& how) {
    const std::string text = options->Text(item);
    produced[item].insert(text);
    WriteSetting("", OptionsSection, item, text);
    std::vector<std::string> told;
    SetSettingsProblemHandler([&](const std::string& t) { told.push_back(t); });
    TOptionSet next;
    next.Load();
    SetSettingsProblemHandler(nullptr);
    EXPECT_TRUE(told.empty()) << item << " after " << how << " (\"" << text << "\"): " << told.front();
    EXPECT_EQ(next.Text(item), text) << item << " after " << how;
  }

  std::unique_ptr<TOptionSet> options;
  std::unique_ptr<TFormMain> main;
  TFormOptions* form = nullptr;
  std::map<std::string, std::set<std::string>> produced;
  test::TempDir dir;
};

TEST_F(OptionsReadBack, EveryValueTheWindowCanWriteIsReadAtTheNextStartWithoutAReport) {
  options = std::make_unique<TOptionSet>();
  options->Load();
  main = std::make_unique<TFormMain>(*options, "", 0, [](const std::string&, const std::string&) {});
  form = main->FormOptions();
  ASSERT_NE(form, nullptr);
  form->SetIsParentRunning(false);
  // The CAN settings show once a box of firmware 1.5 or later answered.
  form->findChild<QWidget*>("CLPCANSettings")->setVisible(true);
  Show();

  // Numbers a user may type into a number edit, in range or not.
  const std::vector<std::string> numbers = {"0",       "1",   "7",    "20",   "21",         "50",
                                            "251",     "255", "1000", "2001", "25000",      "600000",
                                            "7000000", "-3",  "2.5",  "1e3",  "99999999999"};
  // Values a user may type into a value frame.
  const std::vector<std::string> values = {"0", "3000", "-5", "0.001", "1e300", "1e999", "123456789012345678901", "-0"};
  // What a user may type as a baud rate with "Use list" off.
  const std::vector<std::string> rates = {"2400",   "4800",   "9600",   "19200", "38400", "57600", "115200",
                                          "230400", "460800", "921600", "1200",  "",      "fast",  " 9600"};

  const auto gateway = "/dev/ttyUSB7 - Actisense NGT-1 (4711)";
  const std::string track1 = dir.Write("harbour.gpx", GpxTrack("Harbour run", 6)).string();
  const std::string track2 = dir.Write("bay.GPX", GpxTrack("Bay", 9)).string();

  std::map<std::string, std::function<void(const std::string& item)>> special;
  special["SelectedMainPage"] = [&](const std::string& item) {
    QTabBar* bar = form->PageControlOptions->tabBar();
    for (int i = bar->count() - 1; i >= 0; --i) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      ReadBack(item, "page " + std::to_string(i));
    }
  };
  special["SelectedPGNPage"] = [&](const std::string& item) {
    ShowPageOf(form->PageControlPGNs);
    QTabBar* bar = form->PageControlPGNs->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      ReadBack(item, "PGN tab " + std::to_string(i));
    }
    // A user with many tabs of his own.
    for (int n = 0; bar->count() < 24; ++n) form->AddUserPGNTab("Mine " + std::to_string(n));
    bar->setFocus();
    while (form->PageControlPGNs->currentIndex() < bar->count() - 1) QTest::keyClick(bar, Qt::Key_Right);
    ReadBack(item, "PGN tab " + std::to_string(bar->count() - 1));
  };
  special["Devices"] = [&](const std::string& item) {
    for (const char* action : {"ActionDisableAllDevices", "ActionEnableAllDevices"}) {
      form->DevicesPopupMenu()->findChild<QAction*>(action)->trigger();
      ReadBack(item, action);
    }
  };
  special["NetworkPorts"] = [&](const std::string& item) {
    for (const char* port : {"10110", "1", "65535", "0", "70000"}) {
      Type(form->EditUDPPort->findChild<QLineEdit*>(), port);
      Click(form->CBListenNMEA0183);
      ClickOK();
      ReadBack(item, std::string("UDP port ") + port + " and OK");
    }
  };
  // The port and its rate: typed with "Use list" off, chosen from the drop-downs with it on.
  const auto portAndRate = [&](QCheckBox* useList, QLineEdit* portEdit, QComboBox* portList, QLineEdit* rateEdit,
                               QComboBox* rateList, const char* portItem, const char* rateItem) {
    if (useList->isChecked()) Click(useList);
    for (const char* port : {"/dev/ttyUSB0", "COM3 - Some adapter", gateway, ""}) {
      Type(portEdit, port);
      ReadBack(portItem, std::string("typing \"") + port + "\"");
    }
    for (const std::string& rate : rates) {
      Type(rateEdit, rate);
      ReadBack(rateItem, "typing \"" + rate + "\"");
    }
    Click(useList);
    EachItem(portList, [&](const std::string& shown) { ReadBack(portItem, "choosing port " + shown); });
    EachItem(rateList, [&](const std::string& shown) {
      ReadBack(rateItem, "choosing rate " + shown);
      ReadBack(portItem, "choosing rate " + shown);
    });
  };
  special["NMEA0183Port"] = [&](const std::string&) {
    portAndRate(form->CBUseListForNMEA0183Port, form->EditNMEA0183Port, form->CBSelectNMEA0183Port,
                form->EditNMEA0183BaudRate, form->CBNMEA0183BaudRate, "NMEA0183Port", "NMEA0183BaudRate");
  };
  special["NMEA2000Port"] = [&](const std::string&) {
    portAndRate(form->CBUseListForNMEA2000Port, form->EditNMEA2000Port, form->CBSelectNMEA2000Port,
                form->EditNMEA2000BaudRate, form->CBNMEA2000BaudRate, "NMEA2000Port", "NMEA2000BaudRate");
  };
  special["NMEA0183BaudRate"] = special["NMEA0183Port"];
  special["NMEA2000BaudRate"] = special["NMEA2000Port"];
  for (const auto& [item, box] :
       {std::pair{"NMEA0183Termination", "CBSelectNMEA0183Termination"},
        std::pair{"CANBusBaudrate", "CBCANBusBaudrate"}, std::pair{"ActisenseStartByte", "CBActisenseStartByte"}})
    special[item] = [&, box = box](const std::string& i) {
      EachItem(form->findChild<QComboBox*>(box), [&](const std::string& shown) { ReadBack(i, "choosing " + shown); });
    };
  // The track: chosen through the file dialog with each of its filters, then its part typed, then cleared.
  special["TrackName"] = [&](const std::string&) {
    const int filters = static_cast<int>(TFormOptions::TrackDialogFilters().size());
    for (int f = 0; f < filters; ++f) {
      const std::string& file = f % 2 ? track2 : track1;
      test::AnswerModalDialogs answer([&](QWidget* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(dialog, nullptr) << d->metaObject()->className();
        dialog->selectNameFilter(dialog->nameFilters().value(f));
        test::ChooseFile(dialog, file);
      });
      Click(form->ButtonSelectTrack);
      for (const char* item : {"TrackName", "TrackPath", "LastFileFilterIndex"})
        ReadBack(item, "choosing " + file + " with filter " + std::to_string(f));
    }
    for (const char* item : {"FirstTrackPoint", "LastTrackPoint"}) {
      QSpinBox* spin = form->findChild<QSpinBox*>(QString("Edit") + item);
      for (const std::string& n : numbers) {
        Type(spin->findChild<QLineEdit*>(), n);
        ReadBack(item, "typing " + n);
      }
    }
    Click(form->findChild<QPushButton*>("ButtonClearTrack"));
    ClickOK();
    for (const char* item : {"TrackName", "TrackPath", "FirstTrackPoint", "LastTrackPoint"})
      ReadBack(item, "Clear track and OK");
  };
  for (const char* item : {"TrackPath", "LastFileFilterIndex", "FirstTrackPoint", "LastTrackPoint"})
    special[item] = special["TrackName"];

  for (const TOptionDef& def : OptionDefinitions()) {
    const std::string item = def.Item;
    SCOPED_TRACE(item);
    // One way in may drive several options.
    if (produced.count(item)) continue;
    if (auto s = special.find(item); s != special.end()) {
      s->second(item);
      continue;
    }
    switch (def.Kind) {
      case TOptionKind::Boolean: {
        auto* box = form->findChild<QCheckBox*>(QString::fromStdString("CB" + item));
        ASSERT_NE(box, nullptr) << "no check box for " << item;
        if (item == "ShowActisenseNGT1Messages") {
          if (form->CBUseListForNMEA2000Port->isChecked()) Click(form->CBUseListForNMEA2000Port);
          Type(form->EditNMEA2000Port, gateway);
        }
        ShowPageOf(box);
        if (!box->isVisible()) {
          // A box the window never shows (the true wind sentence): the window keeps what the file holds.
          ReadBack(item, "showing the page");
          break;
        }
        for (int click = 0; click < 2; ++click) {
          Click(box);
          ReadBack(item, box->isChecked() ? "ticking" : "unticking");
        }
        break;
      }
      case TOptionKind::Integer: {
        auto* spin = form->findChild<QSpinBox*>(QString::fromStdString("Edit" + item));
        ASSERT_NE(spin, nullptr) << "no edit for " << item;
        for (const std::string& n : numbers) {
          Type(spin->findChild<QLineEdit*>(), n);
          ReadBack(item, "typing " + n);
        }
        break;
      }
      case TOptionKind::Value: {
        auto* frame = form->findChild<TFrameSimulatorValueWidget*>(QString::fromStdString("Frame" + item));
        ASSERT_NE(frame, nullptr) << "no value frame for " << item;
        for (const std::string& v : values) {
          Type(frame->EditValue(), v);
          ReadBack(item, "typing " + v);
        }
        break;
      }
      case TOptionKind::Text:
        ADD_FAILURE() << "the table does not say how the window writes " << item;
        break;
    }
  }
  for (const TOptionDef& def : OptionDefinitions())
    EXPECT_TRUE(produced.count(def.Item)) << "nothing of " << def.Item << " was read back";

  // The whole set as the program saves it at close, read by a new start: nothing to tell.
  options->SaveSettings();
  std::vector<std::string> told;
  SetSettingsProblemHandler([&](const std::string& t) { told.push_back(t); });
  TOptionSet next;
  next.Load();
  SetSettingsProblemHandler(nullptr);
  EXPECT_TRUE(told.empty()) << told.front();
  for (const TOptionDef& def : OptionDefinitions()) EXPECT_EQ(next.Text(def.Item), options->Text(def.Item)) << def.Item;
  form->hide();
  main.reset();
}

}  // namespace
}  // namespace form_options_read_back_test
}  // namespace tidewell
