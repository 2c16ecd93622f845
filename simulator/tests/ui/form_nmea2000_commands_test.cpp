// The NMEA 2000 commands window with the program's own value frames: what each page sends, the pair editors
// following the PGN selector, the enable rules and what the window keeps in the settings.

#include "node/ui/form_nmea2000_commands.h"

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"
#include "node/tests/alert_test_support.h"
#include "node/tests/n2k_node_test_support.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/qt/accessible_action.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using Bytes = std::vector<uint8_t>;

class CommandsWindow : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitN2kTables();
  }
  void SetUp() override {
    InstallSimulatorValueFrameFactory();
    form = std::make_unique<TFormNMEA2000Commands>(nullptr);
  }
  void TearDown() override {
    form.reset();
    InstallValueFrameFactory(nullptr);
  }
  // Shows the group function page and waits for its ten pair editors.
  void OpenGroupFunctions(int sub = 0) {
    form->show();
    form->PageControlNMEA2000Commands->setCurrentIndex(1);
    form->PageControlGroupFunction->setCurrentIndex(sub);
    ASSERT_TRUE(test::WaitUntil([&] { return form->GroupFunctionPagesReady(); }, 10000));
    EXPECT_EQ(form->RequestGroupFunctionPairs.size(), 5u);
    EXPECT_EQ(form->CommandGroupFunctionPairs.size(), 5u);
  }
  static void SetPGN(TEditDoubleIni* edit, TPGNSelectorData* selector, double pgn) {
    edit->SetValue(pgn);
    selector->Update();
  }
  static void SetField(TFrameGroupFunctionPair* p, int field) {
    p->EditDoubleGFPairField->SetValue(field);
    p->EditDoubleGFPairFieldChange();
  }
  TN2kMessagePtr Last() {
    auto all = sender.Take();
    return all.empty() ? nullptr : all.back();
  }
  // The one edit the pair shows for its value, as a user finds it: the value frame's, or the text edit.
  static QLineEdit* ValueEntry(TFrameGroupFunctionPair* p) {
    std::vector<QLineEdit*> shown;
    if (p->EditGFPairStrValue->isVisibleTo(p)) shown.push_back(p->EditGFPairStrValue);
    if (p->EditGFPairValue->Widget()->isVisibleTo(p))
      for (QLineEdit* e : p->EditGFPairValue->Widget()->findChildren<QLineEdit*>())
        if (e->isVisibleTo(p)) shown.push_back(e);
    return shown.size() == 1 ? shown[0] : nullptr;
  }
  // "Send Command" is on exactly when the pair's value fits; otherwise the pair says why beside its value, in words
  // that hold each of `said`.
  void ExpectSentOrRefused(TFrameGroupFunctionPair* p, bool fits, std::initializer_list<const char*> said) {
    form->UpdateActions();
    EXPECT_EQ(form->ButtonGFSendCommand->isEnabled(), fits);
    EXPECT_EQ(p->LabelValueProblem->isVisibleTo(form.get()), !fits);
    if (fits) return;
    const std::string reason = p->LabelValueProblem->text().toStdString();
    for (const char* words : said) EXPECT_NE(reason.find(words), std::string::npos) << reason;
  }
  // Sends the command of window `w` with its "Send Command" button, which must be on, and takes the bytes sent.
  void SendCommand(TFormNMEA2000Commands& w, Bytes& ASent) {
    w.UpdateActions();
    ASSERT_TRUE(w.ButtonGFSendCommand->isEnabled()) << "Send Command is off";
    w.ButtonGFSendCommand->click();
    const TN2kMessagePtr m = Last();
    ASSERT_TRUE(m);
    ASent = test::DataOf(m);
  }
  // Types into an edit as a user does and takes it with Return.
  static void TypeInto(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
      QTest::keyClick(e, Qt::Key_Delete);
    else
      QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
  }
  // A screen reader's "Press" on `b`: the focus stays where it was, and the click comes after the button's short
  // press animation.
  static void PressFromTheBus(QPushButton* b) {
    test::DoAccessibleAction(b, QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(test::WaitUntil([&] { return !b->isDown(); }, 5000));
    QCoreApplication::processEvents();
  }
  // The sent group function (PGN 126208 from source 100) as canboatjs decodes it off the gateway's wire.
  static void DecodeByCanboat(const Bytes& ASent, const std::filesystem::path& AModules, nlohmann::json& ADecoded) {
    const std::string wire =
        test::FrameGatewayBody(test::GatewayBody93(3, 126208, 24, 100, 0, std::string(ASent.begin(), ASent.end())));
    test::TempDir dir;
    const std::filesystem::path capture = dir.Write("command.bin", wire), output = dir / "command.json";
    std::string command = test::NodeCommand();
    for (const std::filesystem::path& a :
         {test::SourceDir() / "node/tests/canboat_actisense_decode.js", AModules, capture, output})
      command += " " + test::ShellQuoted(a);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ADecoded = nlohmann::json::parse(test::TempDir::Read(output), nullptr, false);
  }
  // The pairs of the sent group function as canboatjs reads them, after finding one message about APGN that
  // announces and holds ACount pairs.
  static void PairsReadByCanboat(const Bytes& ASent, const std::filesystem::path& AModules, uint32_t APGN,
                                 size_t ACount, nlohmann::json& APairs) {
    nlohmann::json decoded;
    ASSERT_NO_FATAL_FAILURE(DecodeByCanboat(ASent, AModules, decoded));
    ASSERT_TRUE(decoded.is_array() && decoded.size() == 1) << decoded.dump();
    const nlohmann::json& fields = decoded[0]["fields"];
    EXPECT_EQ(fields.value("pgn", 0u), APGN) << fields.dump();
    EXPECT_EQ(fields.value("numberOfParameters", size_t{0}), ACount) << fields.dump();
    ASSERT_TRUE(fields.contains("list") && fields["list"].size() == ACount) << fields.dump();
    APairs = fields["list"];
  }

  test::RecordingSender sender;
  std::unique_ptr<TFormNMEA2000Commands> form;
};

TEST_F(CommandsWindow, RequestRowsSendIsoRequests) {
  form->FrameRequestProductInformation->ButtonSendRequest->click();
  TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PGN(), 59904u);
  EXPECT_EQ(m->Source(), 100);
  EXPECT_EQ(m->Destination(), 255);
  EXPECT_EQ(test::DataOf(m), (Bytes{0x14, 0xF0, 0x01}));
  // The free row asks for what it is given.
  form->FrameRequestPGN1->EditDoubleRequestPGN->SetValue(60928);
  form->FrameRequestPGN1->EditDoubleRequestDestination->SetValue(35);
  form->FrameRequestPGN1->ButtonSendRequest->click();
  m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Destination(), 35);
  EXPECT_EQ(test::DataOf(m), (Bytes{0x00, 0xEE, 0x00}));
}

TEST_F(CommandsWindow, GroupFunctionRequestWithAPairOfAKnownPGN) {
  OpenGroupFunctions();
  SetPGN(form->EditDoubleGFRequestPGN, form->PGNRequestSelector, 128259);
  TFrameGroupFunctionPair* pair = form->RequestGroupFunctionPairs[0];
  // The list: an empty entry and the five fields that are not reserved.
  EXPECT_EQ(pair->CBField->count(), 6);
  EXPECT_TRUE(pair->CBField->isVisibleTo(form.get()));
  EXPECT_FALSE(pair->CBBytes->isVisibleTo(form.get()));
  pair->CBField->setCurrentIndex(2);
  pair->CBFieldChange();
  EXPECT_EQ(pair->GetField(), 2u);
  pair->EditGFPairValue->Value()->SetValue(12.34);
  // The field's own width, resolution and sign, and the value as given.
  EXPECT_EQ(pair->GetBytes(), 2);
  EXPECT_DOUBLE_EQ(pair->GetMultiplier(), 0.01);
  EXPECT_FALSE(pair->GetSigned());
  EXPECT_DOUBLE_EQ(pair->GetValue(), 12.34);
  form->CBGFRequestTransmissionInterval->setCurrentIndex(1);  // "Restore default"
  form->CBGFRequestTransmissionOffset->setCurrentIndex(0);    // "Use value"
  form->EditDoubleGFRequestTransmissionOffset->SetValue(500);
  form->UpdateActions();
  ASSERT_TRUE(form->ButtonSendGFRequest->isEnabled());
  form->ButtonSendGFRequest->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PGN(), 126208u);
  EXPECT_EQ(m->Priority(), 3);
  EXPECT_EQ(test::DataOf(m),
            (Bytes{0x00, 0x03, 0xF5, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x32, 0x00, 0x01, 0x02, 0xD2, 0x04}));

  if (const char* dir = std::getenv("TW_KEEP_GRABS"))
    form->grab().save(QString::fromStdString((std::filesystem::path(dir) / "form_nmea2000_commands.png").string()));
}

// A text field with "Raw" ticked keeps its text edit, and the text typed there is what goes out.
TEST_F(CommandsWindow, ATextFieldWithRawSendsTheTypedText) {
  OpenGroupFunctions();
  SetPGN(form->EditDoubleGFRequestPGN, form->PGNRequestSelector, 126998);
  TFrameGroupFunctionPair* pair = form->RequestGroupFunctionPairs[0];
  pair->EditDoubleGFPairField->setFocus();
  pair->EditDoubleGFPairField->selectAll();
  QTest::keyClicks(pair->EditDoubleGFPairField, "1");
  QTest::keyClick(pair->EditDoubleGFPairField, Qt::Key_Return);
  QTest::mouseClick(pair->CBRaw, Qt::LeftButton, {}, QPoint(5, pair->CBRaw->height() / 2));
  ASSERT_TRUE(pair->CBRaw->isChecked());
  EXPECT_TRUE(pair->EditGFPairStrValue->isVisibleTo(form.get())) << "no place to type the text";
  pair->EditGFPairStrValue->setFocus();
  QTest::keyClicks(pair->EditGFPairStrValue, "Deck");
  pair->CBBytes->setCurrentIndex(2);  // "2"
  pair->CBBytesChange();
  form->UpdateActions();
  ASSERT_TRUE(form->ButtonSendGFRequest->isEnabled());
  form->ButtonSendGFRequest->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  const Bytes data = test::DataOf(m);
  const Bytes pairs{0x01, 0x01, 0x06, 0x01, 'D', 'e', 'c', 'k'};
  ASSERT_GE(data.size(), pairs.size());
  EXPECT_EQ(Bytes(data.end() - pairs.size(), data.end()), pairs);
}

// "Raw" shows the raw settings of a known field however it is ticked: a screen reader's Toggle on the
// accessibility bus, the space key.
TEST_F(CommandsWindow, RawFollowsTheAccessibilityBusAndTheKeyboard) {
  OpenGroupFunctions();
  SetPGN(form->EditDoubleGFRequestPGN, form->PGNRequestSelector, 128259);
  TFrameGroupFunctionPair* pair = form->RequestGroupFunctionPairs[0];
  ASSERT_TRUE(pair->CBRaw->isVisibleTo(form.get()));
  ASSERT_FALSE(pair->CBBytes->isVisibleTo(form.get()));
  ASSERT_TRUE(test::DoAccessibleAction(pair->CBRaw, QAccessibleActionInterface::toggleAction()));
  EXPECT_TRUE(pair->CBBytes->isVisibleTo(form.get())) << "Toggle on the bus";
  EXPECT_FALSE(pair->CBField->isVisibleTo(form.get()));
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  pair->CBRaw->setFocus(Qt::TabFocusReason);
  QTest::keyClick(pair->CBRaw, Qt::Key_Space);
  EXPECT_FALSE(pair->CBBytes->isVisibleTo(form.get())) << "space key";
  EXPECT_TRUE(pair->CBField->isVisibleTo(form.get()));
}

TEST_F(CommandsWindow, GroupFunctionCommandWithAnEnumerationAndPriority) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  SetField(pair, 4);  // water referenced type: an enumeration
  EXPECT_TRUE(pair->CBEnumValues->isVisibleTo(form.get()));
  ASSERT_GT(pair->CBEnumValues->count(), 1);
  pair->CBEnumValues->setCurrentIndex(1);
  pair->CBEnumValuesChange();
  form->CBGFCommandPriority->setCurrentIndex(2);  // "Use value"
  form->EditDoubleGFCommandPriority->SetValue(3);
  form->ButtonGFSendCommand->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Destination(), 24);
  const Bytes d = test::DataOf(m);
  ASSERT_EQ(d.size(), 8u);
  EXPECT_EQ(Bytes(d.begin(), d.begin() + 7), (Bytes{0x01, 0x03, 0xF5, 0x01, 0xF3, 0x01, 0x04}));
  EXPECT_EQ(d[7], static_cast<uint8_t>(std::lround(pair->EditGFPairValue->Value()->GetValue())));
}

// The value edit makes room for the list of an enumeration beside it: narrow while the list shows, wide for a
// number, and wide again when "Raw" hides the list.
TEST_F(CommandsWindow, TheValueEditNarrowsBesideTheListOfAnEnumeration) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  const auto valueEditWidth = [&] {
    for (QLineEdit* e : pair->EditGFPairValue->Widget()->findChildren<QLineEdit*>())
      if (e->isVisibleTo(form.get())) return e->width();
    return -1;
  };
  const struct {
    int field;
    bool raw;
    bool list;
    int width;
  } cases[] = {{4, false, true, 45}, {2, false, false, 73}, {4, true, false, 73}, {4, false, true, 45}};
  for (const auto& c : cases) {
    pair->CBRaw->setChecked(c.raw);
    SetField(pair, c.field);
    EXPECT_EQ(pair->CBEnumValues->isVisibleTo(form.get()), c.list) << "field " << c.field << " raw " << c.raw;
    EXPECT_EQ(valueEditWidth(), c.width) << "field " << c.field << " raw " << c.raw;
  }
}

// A value picks the entry of the enumeration that has it; a value that no entry has, below zero as well as
// above the last, leaves the list without a choice.
TEST_F(CommandsWindow, TheEnumerationListFollowsTheTypedValue) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  SetField(pair, 4);  // water referenced type
  const struct {
    double value;
    const char* entry;  // nullptr: no entry chosen
  } cases[] = {{1, "pitot tube"}, {0, "paddle wheel"}, {-1, nullptr}, {4, "electro magnetic"}, {-3, nullptr},
               {200, nullptr}, {0.6, "pitot tube"}};
  for (const auto& c : cases) {
    pair->EditGFPairValue->Value()->SetValue(c.value);
    pair->EditGFPairValueChange();
    const int i = pair->CBEnumValues->currentIndex();
    EXPECT_EQ(i >= 0 ? pair->CBEnumValues->itemText(i).toStdString() : std::string("(none)"),
              c.entry ? c.entry : "(none)")
        << "value " << c.value;
  }
}

// A PGN the database does not know leaves no trace of the field chosen for the PGN before it: the pair shows the
// field number with "Bytes", "Multiplier" and "Signed", no field or enumeration list, and the command carries the
// value in the bytes chosen.
TEST_F(CommandsWindow, APGNWithoutDefinitionAfterAKnownFieldShowsTheRawControls) {
  OpenGroupFunctions(1);
  const struct {
    int field;
    const char* kind;
  } cases[] = {{4, "enumeration"}, {3, "number"}, {0, "no field"}};
  for (const auto& c : cases) {
    SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
    TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
    SetField(pair, c.field);
    SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 130001);
    ASSERT_EQ(form->PGNCommandSelector->PGNHeader, nullptr);
    SetField(pair, 4);
    const auto vis = [&](QWidget* w) { return w->isVisibleTo(form.get()); };
    for (QWidget* w : std::initializer_list<QWidget*>{pair->CBBytes, pair->EditDoubleGFPairMultiplier, pair->CBSigned,
                                                      pair->EditGFPairValue->Widget()})
      EXPECT_TRUE(vis(w)) << c.kind << ": " << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{pair->CBField, pair->CBEnumValues, pair->EditGFPairStrValue})
      EXPECT_FALSE(vis(w)) << c.kind << ": " << w->objectName().toStdString();
    pair->EditGFPairValue->Value()->SetValue(7);
    pair->EditGFPairValueChange();
    pair->CBBytes->setCurrentIndex(1);
    pair->CBBytesChange();
    form->UpdateActions();
    ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled()) << c.kind;
    form->ButtonGFSendCommand->click();
    const TN2kMessagePtr m = Last();
    ASSERT_TRUE(m) << c.kind;
    // Command, PGN 130001, priority "No change", one pair: field 4, the value in one byte.
    EXPECT_EQ(test::DataOf(m), (Bytes{0x01, 0xD1, 0xFB, 0x01, 0xF8, 0x01, 0x04, 0x07})) << c.kind;
    pair->CBBytes->setCurrentIndex(0);
    pair->CBBytesChange();
  }
}

// The field list offers no reserved field, so the number of one typed by hand shows "Bytes", "Multiplier" and
// "Signed" with "Raw" off, and the command carries the value as they say: canboatjs, reading the frame at the far
// end of a gateway line, finds the value typed for that field, not "not available".
TEST_F(CommandsWindow, AReservedFieldTypedByHandGoesOutWithTheBytesTheFrameShows) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  ASSERT_FALSE(pair->CBRaw->isChecked());
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::mouseClick(pair->EditDoubleGFPairField, Qt::LeftButton);
  QTest::keyClick(pair->EditDoubleGFPairField, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(pair->EditDoubleGFPairField, "6");  // "Reserved"
  EXPECT_EQ(pair->GetField(), 6u);
  EXPECT_FALSE(pair->CBField->isVisibleTo(form.get()));
  for (QWidget* shown : std::initializer_list<QWidget*>{pair->CBBytes, pair->EditDoubleGFPairMultiplier, pair->CBSigned,
                                                        pair->EditGFPairValue->Widget()})
    EXPECT_TRUE(shown->isVisibleTo(form.get())) << shown->objectName().toStdString();
  pair->EditGFPairValue->Value()->SetValue(5);
  const auto sendWithBytes = [&](int entry) {
    pair->CBBytes->setCurrentIndex(entry);
    pair->CBBytesChange();
    form->UpdateActions();
    EXPECT_TRUE(form->ButtonGFSendCommand->isEnabled());
    form->ButtonGFSendCommand->click();
    const TN2kMessagePtr m = Last();
    return m ? test::DataOf(m) : Bytes{};
  };
  // Command, PGN 128259, priority "No change", one pair: field 6, then the value in the bytes chosen.
  const Bytes head = {0x01, 0x03, 0xF5, 0x01, 0xF8, 0x01, 0x06};
  Bytes one = head;
  one.push_back(0x05);
  EXPECT_EQ(sendWithBytes(1), one);
  Bytes two = head;
  two.insert(two.end(), {0x05, 0x00});
  const Bytes sent = sendWithBytes(2);
  EXPECT_EQ(sent, two);

  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode())
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  // canboatjs reads a field's value with the field's own width: two bytes for this one.
  nlohmann::json pairs;
  ASSERT_NO_FATAL_FAILURE(PairsReadByCanboat(sent, *modules, 128259, 1, pairs));
  EXPECT_EQ(pairs[0].value("parameter", 0), 6) << pairs.dump();
  EXPECT_EQ(pairs[0]["value"], 5) << pairs.dump();
}

// A proprietary PGN is commanded through its header: the field list offers its second field, reserved as it is,
// beside the manufacturer and industry codes, and the pair goes out in that field's own width, not available,
// where a receiving node reads it as one parameter for that field.
TEST_F(CommandsWindow, TheSecondFieldOfAProprietaryPGNIsOfferedAndSentInItsWidth) {
  OpenGroupFunctions(1);
  form->EditDoubleGFCommandMfgCode->SetValue(1851);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 65359);  // pilot heading (Raymarine)
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  std::vector<std::string> offered;
  for (int i = 0; i < pair->CBField->count(); ++i) offered.push_back(pair->CBField->itemText(i).toStdString());
  ASSERT_EQ(offered.size(), 7u) << "an empty entry, the three header fields and the three fields of the heading";
  EXPECT_EQ(offered[2], "reserved");
  pair->CBField->setCurrentIndex(2);
  pair->CBFieldChange();
  EXPECT_EQ(pair->GetField(), 2u);
  EXPECT_FALSE(pair->CBBytes->isVisibleTo(form.get()));
  EXPECT_FALSE(pair->EditGFPairValue->Widget()->isVisibleTo(form.get())) << "a reserved field takes no value";
  form->UpdateActions();
  ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
  form->ButtonGFSendCommand->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  const Bytes sent = test::DataOf(m);
  // Command, PGN 65359, priority "No change", one pair: field 2 in one byte, not available.
  EXPECT_EQ(sent, (Bytes{0x01, 0x4F, 0xFF, 0x00, 0xF8, 0x01, 0x02, 0xFF}));

  // The node at the far end reads one commanded parameter, field 2 of the proprietary header. (canboatjs does
  // not decode the pairs of a command on a proprietary PGN, so the program's own receiving side reads it.)
  TN2kMessage received("N2k in", TN2kMessage::DefaultCapacity);
  received.StartMsg(100, 24, 3, 126208);
  for (const uint8_t b : sent) received.AddByte(b);
  received.EndMsg();
  std::vector<std::string> lines;
  received.GetParsedData(&lines);
  const auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  EXPECT_TRUE(has("\tField  5:\tnumber of commanded parameters: 1"));
  EXPECT_TRUE(has("\tField  6:\tcommanded field: (2) reserved"));
}

// A field the definition holds in six bytes (a 48-bit address) goes out in its six bytes, and the pair after it
// where a receiver looks for it: canboatjs, at the far end of a gateway line, reads both pairs the command counts.
TEST_F(CommandsWindow, ASixByteFieldGoesOutInItsWidthBeforeTheNextPair) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 130584);  // Bluetooth pairing status
  TFrameGroupFunctionPair* address = form->CommandGroupFunctionPairs[0];
  TFrameGroupFunctionPair* next = form->CommandGroupFunctionPairs[1];
  SetField(address, 4);  // the device's address
  EXPECT_EQ(address->GetBytes(), 6);
  address->EditGFPairValue->Value()->SetValue(0x123456789A);
  SetField(next, 1);
  next->EditGFPairValue->Value()->SetValue(7);
  form->UpdateActions();
  ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
  form->ButtonGFSendCommand->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  const Bytes sent = test::DataOf(m);
  // Command, PGN 130584, priority "No change", two pairs: field 4 in six bytes, field 1 in one.
  EXPECT_EQ(sent, (Bytes{0x01, 0x18, 0xFE, 0x01, 0xF8, 0x02, 0x04, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x07}));

  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode())
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  nlohmann::json pairs;
  ASSERT_NO_FATAL_FAILURE(PairsReadByCanboat(sent, *modules, 130584, 2, pairs));
  EXPECT_EQ(pairs[0].value("parameter", 0), 4) << pairs.dump();
  EXPECT_EQ(pairs[0]["value"], 0x123456789A) << pairs.dump();
  EXPECT_EQ(pairs[1].value("parameter", 0), 1) << pairs.dump();
  EXPECT_EQ(pairs[1]["value"], 7) << pairs.dump();
}

// A field of six bytes holds a bit pattern (a Bluetooth address): every value of the field's width goes out as it
// is, all ones included, with the pair after it where canboatjs, at the far end of a gateway line, looks for it.
TEST_F(CommandsWindow, WideFieldsGoOutAsCanboatReadsThem) {
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode())
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  OpenGroupFunctions(1);
  const struct {
    uint32_t pgn, field;
    double value;
    Bytes bytes;
  } cases[] = {
      {130584, 4, 0, {0, 0, 0, 0, 0, 0}},
      {130584, 4, 1, {1, 0, 0, 0, 0, 0}},
      {130584, 4, 0xA1B2C3D4E5F6, {0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1}},
      {130584, 4, 281474976710654.0, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {130584, 4, 281474976710655.0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {130585, 5, 0x0123456789AB, {0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
      {130585, 5, 281474976710655.0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pgn << " field " << c.field << " value " << std::fixed << c.value);
    SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, c.pgn);
    TFrameGroupFunctionPair* wide = form->CommandGroupFunctionPairs[0];
    TFrameGroupFunctionPair* next = form->CommandGroupFunctionPairs[1];
    SetField(wide, static_cast<int>(c.field));
    ASSERT_EQ(wide->GetBytes(), static_cast<int>(c.bytes.size()));
    wide->EditGFPairValue->Value()->SetValue(c.value);
    SetField(next, 1);
    next->EditGFPairValue->Value()->SetValue(7);
    form->UpdateActions();
    ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
    form->ButtonGFSendCommand->click();
    const TN2kMessagePtr m = Last();
    ASSERT_TRUE(m);
    const Bytes sent = test::DataOf(m);
    // Command, the PGN, priority "No change", two pairs: the wide field, then field 1.
    Bytes expected{0x01};
    for (const int shift : {0, 8, 16}) expected.push_back(static_cast<uint8_t>(c.pgn >> shift));
    expected.insert(expected.end(), {0xF8, 0x02, static_cast<uint8_t>(c.field)});
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    expected.insert(expected.end(), {0x01, 0x07});
    EXPECT_EQ(sent, expected);

    nlohmann::json pairs;
    ASSERT_NO_FATAL_FAILURE(PairsReadByCanboat(sent, *modules, c.pgn, 2, pairs));
    EXPECT_EQ(pairs[0].value("parameter", 0u), c.field) << pairs.dump();
    // canboatjs takes a field of all ones for "no data", as the bus does: it sees the bits as they were typed.
    if (c.value == 281474976710655.0)
      EXPECT_TRUE(pairs[0]["value"].is_null()) << pairs.dump();
    else
      EXPECT_EQ(pairs[0]["value"], static_cast<uint64_t>(c.value)) << pairs.dump();
    EXPECT_EQ(pairs[1].value("parameter", 0), 1) << pairs.dump();
    EXPECT_EQ(pairs[1]["value"], 7) << pairs.dump();
  }
}

// A field with an offset goes out as the value less the offset, scaled: canboatjs, adding the offset back, reads
// the value typed.
TEST_F(CommandsWindow, OffsetFieldsGoOutAsCanboatReadsThem) {
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode())
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  OpenGroupFunctions(1);
  const struct {
    uint32_t pgn, field;
    double value, tolerance;
  } cases[] = {
      // Real and apparent power: whole watts from -2000000000. (canboatjs reads no command on 127513, whose
      // peukert exponent has an offset too: the node's own table holds that field.)
      {65007, 1, 1500, 0},
      {65007, 2, -1500, 0},
      {65007, 1, -2000000000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pgn << " field " << c.field << " value " << c.value);
    SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, c.pgn);
    TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
    SetField(pair, static_cast<int>(c.field));
    pair->EditGFPairValue->Value()->SetValue(c.value);
    form->UpdateActions();
    ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
    form->ButtonGFSendCommand->click();
    const TN2kMessagePtr m = Last();
    ASSERT_TRUE(m);
    nlohmann::json decoded;
    ASSERT_NO_FATAL_FAILURE(DecodeByCanboat(test::DataOf(m), *modules, decoded));
    ASSERT_TRUE(decoded.is_array() && decoded.size() == 1) << decoded.dump();
    const nlohmann::json& fields = decoded[0]["fields"];
    ASSERT_TRUE(fields.contains("list") && fields["list"].size() == 1) << fields.dump();
    EXPECT_EQ(fields["list"][0].value("parameter", 0u), c.field) << fields.dump();
    ASSERT_TRUE(fields["list"][0]["value"].is_number()) << fields.dump();
    EXPECT_NEAR(fields["list"][0]["value"].get<double>(), c.value, c.tolerance) << fields.dump();
  }
}

// A Bluetooth address is 48 bits: a value beyond them, or below 0, is not sent as some other address. The pair
// says why beside the value and "Send Command" stays off until the value fits.
TEST_F(CommandsWindow, AnAddressTheFieldCannotHoldIsRefusedWithTheReason) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 130584);
  TFrameGroupFunctionPair* address = form->CommandGroupFunctionPairs[0];
  SetField(address, 4);
  const struct {
    double value;
    bool fits;
  } cases[] = {{281474976710656.0, false}, {0x123456789A, true}, {-1, false}, {1e20, false}, {281474976710655.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::fixed << c.value);
    address->EditGFPairValue->Value()->SetValue(c.value);
    ExpectSentOrRefused(address, c.fits, {"bluetooth address", "281474976710655"});
  }
  // The window as a user sees it with a value refused (a picture to look at when TW_GRAB_DIR is set).
  address->EditGFPairValue->Value()->SetValue(-1);
  form->UpdateActions();
  test::TempDir grabs;
  EXPECT_TRUE(form->grab().save(QString::fromStdString(grabs.GrabPath("commands_refused_address.png").string())));
  // Its whole reason shows, inside the row: the text, laid out in the label's width, fits its height.
  QLabel* reason = address->LabelValueProblem;
  const QRect need = reason->fontMetrics().boundingRect(QRect(0, 0, reason->width(), 10000), Qt::TextWordWrap,
                                                        reason->text());
  EXPECT_LE(need.width(), reason->width()) << reason->text().toStdString();
  EXPECT_LE(need.height(), reason->height()) << reason->text().toStdString();
  EXPECT_LE(reason->geometry().right(), address->width());
  address->EditGFPairValue->Value()->SetValue(281474976710655.0);
  form->UpdateActions();
  // Another field leaves nothing to say.
  address->EditGFPairValue->Value()->SetValue(-1);
  ASSERT_TRUE(address->LabelValueProblem->isVisibleTo(form.get()));
  SetField(address, 1);
  EXPECT_FALSE(address->LabelValueProblem->isVisibleTo(form.get()));
  SetField(address, 4);
  address->EditGFPairValue->Value()->SetValue(281474976710655.0);
  form->ButtonGFSendCommand->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(test::DataOf(m), (Bytes{0x01, 0x18, 0xFE, 0x01, 0xF8, 0x01, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// A two-bit field goes out in a byte: a value beyond its bits is refused with the field's range beside the value,
// and "Send Command" stays off until the value fits.
TEST_F(CommandsWindow, ANarrowFieldsValueBeyondItsBitsIsRefusedWithTheReason) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 129538);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  SetField(pair, 10);
  const struct {
    double value;
    bool fits;
  } cases[] = {{4, false}, {3, true}, {-1, false}, {0, true}, {255, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    pair->EditGFPairValue->Value()->SetValue(c.value);
    form->UpdateActions();
    EXPECT_EQ(form->ButtonGFSendCommand->isEnabled(), c.fits);
    EXPECT_EQ(pair->LabelValueProblem->isVisibleTo(form.get()), !c.fits);
    if (!c.fits)
      EXPECT_EQ(pair->LabelValueProblem->text().toStdString(),
                "use antenna altitude for 2D mode takes a whole number from 0 to 3 (2 bits)");
  }
  pair->EditGFPairValue->Value()->SetValue(2);
  form->UpdateActions();
  form->ButtonGFSendCommand->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(test::DataOf(m), (Bytes{0x01, 0x02, 0xFA, 0x01, 0xF8, 0x01, 0x0A, 0x02}));
}

// Pairs that one message has no room for: "Send Command" stays off, and the first pair past the room says why
// beside its value; with room again the command goes out whole.
TEST_F(CommandsWindow, PairsPastTheMessagesRoomKeepSendOffAndSayWhy) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 126998);
  for (int i = 0; i < 3; ++i) {
    TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[static_cast<size_t>(i)];
    SetField(pair, i % 2 ? 2 : 1);
    pair->EditGFPairStrValue->setText(QString(70, QChar('A' + i)));
  }
  form->UpdateActions();
  EXPECT_FALSE(form->ButtonGFSendCommand->isEnabled());
  TFrameGroupFunctionPair* third = form->CommandGroupFunctionPairs[2];
  ASSERT_TRUE(third->LabelValueProblem->isVisibleTo(form.get()));
  EXPECT_EQ(third->LabelValueProblem->text().toStdString(),
            "No room for this pair: the message would take 225 bytes, one message holds 223");
  EXPECT_FALSE(form->CommandGroupFunctionPairs[1]->LabelValueProblem->isVisibleTo(form.get()));
  third->EditGFPairStrValue->setText("short");
  form->UpdateActions();
  EXPECT_FALSE(third->LabelValueProblem->isVisibleTo(form.get()));
  ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
  form->ButtonGFSendCommand->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  const Bytes sent = test::DataOf(m);
  EXPECT_EQ(sent.size(), 6u + 2 * 73 + 1 + 2 + 5);
  EXPECT_EQ(sent[5], 3) << "three pairs counted";
}

// The window closed while a PGN typed into a request's edit waits to be taken, with the focus still in it: the
// edit losing the focus as the window goes takes nothing to pairs that are gone.
TEST_F(CommandsWindow, ClosingWithATypedPGNNotYetTakenEndsCleanly) {
  OpenGroupFunctions();
  SetPGN(form->EditDoubleGFRequestPGN, form->PGNRequestSelector, 128259);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->EditDoubleGFRequestPGN->setFocus();
  form->EditDoubleGFRequestPGN->selectAll();
  QTest::keyClicks(form->EditDoubleGFRequestPGN, "130312");
  ASSERT_TRUE(form->PGNRequestSelector->TimerPGNUpdate->isActive());
  form.reset();
}

// A variable text with "Raw" and a byte count goes out whole: it is counted as written, so pairs past one message's
// room keep Send off here too.
TEST_F(CommandsWindow, RawVariableTextsCountAsTheyAreWritten) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 126998);
  for (int i = 0; i < 3; ++i) {
    TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[static_cast<size_t>(i)];
    SetField(pair, 1);
    pair->CBRaw->setChecked(true);
    pair->CBRawClick();
    pair->CBBytes->setCurrentIndex(1);  // "1"
    pair->CBBytesChange();
    pair->EditGFPairStrValue->setText(QString(70, QChar('A' + i)));
  }
  form->UpdateActions();
  EXPECT_FALSE(form->ButtonGFSendCommand->isEnabled());
  EXPECT_TRUE(form->CommandGroupFunctionPairs[2]->LabelValueProblem->isVisibleTo(form.get()));
  form->CommandGroupFunctionPairs[2]->EditGFPairStrValue->setText("x");
  form->UpdateActions();
  ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
  form->ButtonGFSendCommand->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  const Bytes sent = test::DataOf(m);
  EXPECT_EQ(sent.size(), 6u + 2 * 73 + 1 + 3);
  EXPECT_EQ(sent[5], 3);
}

// A pair's value edit is as high as its field number edit, with the window's font as it came and after it grew or
// shrank: a larger font does not leave the value cut in an edit of the old height.
TEST_F(CommandsWindow, TheValueEditKeepsTheHeightOfTheFieldEdit) {
  OpenGroupFunctions(1);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  QLineEdit* valueEdit = nullptr;
  for (QLineEdit* e : pair->EditGFPairValue->Widget()->findChildren<QLineEdit*>())
    if (e->isVisibleTo(form.get())) valueEdit = e;
  ASSERT_TRUE(valueEdit);
  const QFont start = form->font();
  std::map<double, int> fieldHeights;
  // (Factors the test screen has room for: a window squeezed below what its rows need cuts every control.)
  for (const double factor : {1.0, 1.5, 1.25, 1.0}) {
    SCOPED_TRACE(factor);
    QFont f = start;
    if (start.pointSizeF() > 0)
      f.setPointSizeF(start.pointSizeF() * factor);
    else
      f.setPixelSize(static_cast<int>(std::lround(start.pixelSize() * factor)));
    form->setFont(f);
    // The layout places the row's controls after the change.
    const int fieldHeight = pair->EditDoubleGFPairField->sizeHint().height();
    EXPECT_TRUE(test::WaitUntil([&] { return pair->EditDoubleGFPairField->height() == fieldHeight; }, 5000));
    EXPECT_EQ(valueEdit->height(), pair->EditDoubleGFPairField->height());
    EXPECT_GE(pair->EditGFPairValue->Widget()->height(), valueEdit->y() + valueEdit->height())
        << "the value frame holds its whole edit";
    fieldHeights[factor] = pair->EditDoubleGFPairField->height();
  }
  EXPECT_GT(fieldHeights[1.5], fieldHeights[1.0]) << "the font grew the field edit";
  form->setFont(start);
}

// The field number goes out in one byte: a typed number above it is refused with the reason and stops sending,
// rather than commanding another field.
TEST_F(CommandsWindow, AFieldNumberAboveOneByteIsRefusedWithTheReason) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 65000);  // no definition
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  pair->CBBytes->setCurrentIndex(1);  // "1"
  pair->CBBytesChange();
  pair->EditGFPairValue->Value()->SetValue(5);
  const auto typeField = [&](const char* text) {
    pair->EditDoubleGFPairField->setFocus();
    pair->EditDoubleGFPairField->selectAll();
    QTest::keyClicks(pair->EditDoubleGFPairField, text);
    QTest::keyClick(pair->EditDoubleGFPairField, Qt::Key_Return);
    form->UpdateActions();
  };
  for (const char* text : {"300", "256"}) {
    SCOPED_TRACE(text);
    typeField(text);
    EXPECT_FALSE(form->ButtonGFSendCommand->isEnabled());
    ASSERT_TRUE(pair->LabelValueProblem->isVisibleTo(form.get()));
    const std::string said = pair->LabelValueProblem->text().toStdString();
    EXPECT_NE(said.find("0 to 255"), std::string::npos) << said;
  }
  typeField("255");
  EXPECT_FALSE(pair->LabelValueProblem->isVisibleTo(form.get()));
  ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
  form->ButtonGFSendCommand->click();
  const Bytes d = test::DataOf(Last());
  ASSERT_GE(d.size(), 3u);
  EXPECT_EQ(Bytes(d.end() - 3, d.end()), (Bytes{0x01, 0xFF, 0x05}));
}

// A value typed before a whole-number field is chosen is rounded when it is: the pair sends what the edit then
// shows, never a fraction the field cannot hold.
TEST_F(CommandsWindow, ChoosingAWholeNumberFieldRoundsTheTypedValue) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 127502);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  SetField(pair, 0);
  pair->EditGFPairValue->Value()->SetValue(2.6);
  SetField(pair, 1);  // "Instance", one unsigned byte
  EXPECT_DOUBLE_EQ(pair->EditGFPairValue->Value()->GetValue(), 3);
  form->UpdateActions();
  ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
  form->ButtonGFSendCommand->click();
  const Bytes d = test::DataOf(Last());
  ASSERT_GE(d.size(), 3u);
  EXPECT_EQ(Bytes(d.end() - 3, d.end()), (Bytes{0x01, 0x01, 0x03}));
}

// A field chosen from the accessibility bus (the focus stays in the value edit) over a value typed and not yet
// taken: the typed value is taken first, as leaving the edit would take it, so that a whole-number field rounds it
// and the edit, the enumeration's list and the command all show the value that goes out. Letters stay refused, in
// red, until Escape gives back the value kept, with the entry that has it.
TEST_F(CommandsWindow, AFieldChosenOverTypedTextTakesItFirst) {
  OpenGroupFunctions(1);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const struct {
    uint32_t pgn;
    double held;
    const char* typed;
    int field;
    const char* name;
    const char* shown;  // nullptr: refused until Escape, which shows the value held
    const char* entry;  // the enumeration's entry shown; nullptr: no enumeration
    uint8_t sent;
  } cases[] = {
      {127502, 0, "2.5", 1, "Instance", "3", nullptr, 3},  // one unsigned byte
      {127502, 0, "2.4", 1, "Instance", "2", nullptr, 2},
      {128259, 0, "0.6", 4, "water referenced type", "1", "pitot tube", 1},
      {128259, 1, "abc", 4, "water referenced type", nullptr, "pitot tube", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pgn << " field " << c.field << " over " << c.typed);
    SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, c.pgn);
    TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
    SetField(pair, 0);
    pair->EditGFPairValue->Value()->SetValue(c.held);
    QLineEdit* value = ValueEntry(pair);
    ASSERT_TRUE(value);
    value->setFocus(Qt::TabFocusReason);
    value->selectAll();
    QTest::keyClicks(value, c.typed);
    const int entry = pair->CBField->findText(c.name);
    ASSERT_GE(entry, 0) << c.name;
    pair->CBField->setCurrentIndex(entry);
    emit pair->CBField->activated(entry);
    ASSERT_TRUE(value->hasFocus());
    ASSERT_EQ(pair->GetField(), static_cast<uint32_t>(c.field));
    if (!c.shown) {
      EXPECT_EQ(value->text().toStdString(), c.typed);
      EXPECT_EQ(value->palette().color(QPalette::Base), TFrameSimulatorValueWidget::RejectColor());
      form->UpdateActions();
      EXPECT_FALSE(form->ButtonGFSendCommand->isEnabled()) << "letters in sight are sent as some other value";
      QTest::keyClick(value, Qt::Key_Escape);
    }
    EXPECT_EQ(value->text().toStdString(), c.shown ? c.shown : QString::number(c.held).toStdString())
        << "the edit does not show what goes out";
    EXPECT_NE(value->palette().color(QPalette::Base), TFrameSimulatorValueWidget::RejectColor());
    if (c.entry) EXPECT_EQ(pair->CBEnumValues->currentText().toStdString(), c.entry);
    form->UpdateActions();
    EXPECT_TRUE(form->ButtonGFSendCommand->isEnabled()) << "Send is off, and nothing says why";
    EXPECT_FALSE(pair->LabelValueProblem->isVisibleTo(form.get())) << pair->LabelValueProblem->text().toStdString();
    sender.Take();
    PressFromTheBus(form->ButtonGFSendCommand);
    const TN2kMessagePtr m = Last();
    ASSERT_TRUE(m) << "nothing went out";
    const Bytes d = test::DataOf(m);
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(Bytes(d.end() - 2, d.end()), (Bytes{static_cast<uint8_t>(c.field), c.sent}));
    QTest::keyClick(value, Qt::Key_Escape);
  }
}

TEST_F(CommandsWindow, ABadMultiplierTurnsRedAndStopsSending) {
  OpenGroupFunctions();
  SetPGN(form->EditDoubleGFRequestPGN, form->PGNRequestSelector, 65000);  // no definition
  TFrameGroupFunctionPair* pair = form->RequestGroupFunctionPairs[1];
  EXPECT_TRUE(pair->CBBytes->isVisibleTo(form.get()));
  EXPECT_FALSE(pair->CBRaw->isVisibleTo(form.get()));
  pair->EditDoubleGFPairMultiplier->setText("abc");
  form->UpdateActions();
  EXPECT_FALSE(form->ButtonSendGFRequest->isEnabled());
  EXPECT_TRUE(pair->EditDoubleGFPairMultiplier->styleSheet().contains("red"));
  pair->EditDoubleGFPairMultiplier->setText("0,5");
  form->UpdateActions();
  EXPECT_TRUE(form->ButtonSendGFRequest->isEnabled());
  // Field 3, two signed bytes: -2 at 0.5 is -4.
  SetField(pair, 3);
  pair->CBBytes->setCurrentIndex(2);
  pair->CBBytesChange();
  pair->CBSigned->setChecked(true);
  pair->EditGFPairValue->Value()->SetValue(-2);
  form->ButtonSendGFRequest->click();
  const Bytes d = test::DataOf(Last());
  EXPECT_EQ(Bytes(d.end() - 4, d.end()), (Bytes{0x01, 0x03, 0xFC, 0xFF}));
}

// A value typed into a pair and not yet taken (no Return, no focus change) is what goes out when Send is pressed
// from the accessibility bus, which moves no focus; letters in sight keep the last good value from going out, and
// turn Send off.
TEST_F(CommandsWindow, AValueTypedAndNotLeftIsWhatSendFromTheBusSends) {
  OpenGroupFunctions();
  struct Page {
    const char* name;
    int sub;
    TEditDoubleIni* pgn;
    TPGNSelectorData* selector;
    std::vector<TFrameGroupFunctionPair*>& pairs;
    QPushButton* send;
  };
  const Page pages[] = {
      {"request", 0, form->EditDoubleGFRequestPGN, form->PGNRequestSelector, form->RequestGroupFunctionPairs,
       form->ButtonSendGFRequest},
      {"command", 1, form->EditDoubleGFCommandPGN, form->PGNCommandSelector, form->CommandGroupFunctionPairs,
       form->ButtonGFSendCommand},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    form->PageControlGroupFunction->setCurrentIndex(page.sub);
    SetPGN(page.pgn, page.selector, 127000);  // no definition
    TFrameGroupFunctionPair* p = page.pairs[0];
    SetField(p, 3);
    p->CBBytes->setCurrentIndex(2);
    p->CBBytesChange();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QLineEdit* e = ValueEntry(p);
    ASSERT_TRUE(e);
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    QTest::keyClicks(e, "42");  // no Return: still in the edit
    sender.Take();
    PressFromTheBus(page.send);
    const TN2kMessagePtr m = Last();
    ASSERT_TRUE(m) << "nothing went out";
    const Bytes data = test::DataOf(m);
    const Bytes pair{0x01, 0x03, 42, 0x00};  // one pair: field 3, 42 in 2 bytes
    ASSERT_GE(data.size(), pair.size());
    EXPECT_EQ(Bytes(data.end() - pair.size(), data.end()), pair);

    // Letters in sight: the value accepted before them must not go out, pressed at once or later.
    e->selectAll();
    QTest::keyClicks(e, "abc");
    PressFromTheBus(page.send);
    EXPECT_EQ(Last(), nullptr);
    EXPECT_TRUE(test::WaitUntil([&] { return !page.send->isEnabled(); }, 5000)) << "Send stays on under red letters";
    PressFromTheBus(page.send);
    EXPECT_EQ(Last(), nullptr);
    // Put right, still without leaving the edit: the new value goes out.
    e->selectAll();
    QTest::keyClicks(e, "7");
    EXPECT_TRUE(test::WaitUntil([&] { return page.send->isEnabled(); }, 5000));
    PressFromTheBus(page.send);
    const TN2kMessagePtr again = Last();
    ASSERT_TRUE(again);
    const Bytes seven = test::DataOf(again);
    EXPECT_EQ(Bytes(seven.end() - pair.size(), seven.end()), (Bytes{0x01, 0x03, 7, 0x00}));
  }
}

// The other pages' number edits take each key: what is typed and not left goes out.
TEST_F(CommandsWindow, NumbersTypedAndNotLeftOnTheOtherPagesGoOut) {
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  struct Case {
    const char* name;
    int page;
    QLineEdit* edit;
    QPushButton* send;
    std::function<void(const TN2kMessagePtr&)> check;
  };
  const Case cases[] = {
      {"request destination", 0, form->FrameRequestPGN1->EditDoubleRequestDestination,
       form->FrameRequestPGN1->ButtonSendRequest, [](const TN2kMessagePtr& m) { EXPECT_EQ(m->Destination(), 35); }},
      {"new address", 2, form->Edit65240NewAddress, form->ButtonSendCommandedAddress,
       [](const TN2kMessagePtr& m) { EXPECT_EQ(test::DataOf(m).back(), 35); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->PageControlNMEA2000Commands->setCurrentIndex(c.page);
    c.edit->setFocus(Qt::TabFocusReason);
    c.edit->selectAll();
    QTest::keyClicks(c.edit, "35");
    sender.Take();
    PressFromTheBus(c.send);
    const TN2kMessagePtr m = Last();
    ASSERT_TRUE(m);
    c.check(m);
  }
}

TEST_F(CommandsWindow, TypingAProprietaryPGNShowsTheManufacturerAfterThePause) {
  OpenGroupFunctions();
  EXPECT_FALSE(form->LabelGFRequestMfgCode->isVisibleTo(form.get()));
  form->EditDoubleGFRequestPGN->setFocus();
  form->EditDoubleGFRequestPGN->selectAll();
  QTest::keyClicks(form->EditDoubleGFRequestPGN, "130820");
  // Nothing yet: the update waits 500 ms after the last key.
  EXPECT_TRUE(form->PGNRequestSelector->TimerPGNUpdate->isActive());
  EXPECT_EQ(form->PGNRequestSelector->TimerPGNUpdate->interval(), 500);
  EXPECT_FALSE(form->LabelGFRequestMfgCode->isVisibleTo(form.get()));
  form->PGNRequestSelector->TimerPGNUpdate->start(0);
  ASSERT_TRUE(test::WaitUntil([&] { return form->LabelGFRequestMfgCode->isVisibleTo(form.get()); }, 5000));
  EXPECT_TRUE(form->EditDoubleGFRequestMfgCode->isVisibleTo(form.get()));
}

TEST_F(CommandsWindow, CommandedAddressWithTheDefaults) {
  form->ButtonSendCommandedAddress->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PGN(), 65240u);
  EXPECT_EQ(m->Destination(), 255);
  EXPECT_EQ(m->Source(), 100);
  EXPECT_EQ(test::DataOf(m), (Bytes{0x01, 0x00, 0xC0, 0xFF, 0x00, 0x82, 0x96, 0xC0, 0x1E}));
}

TEST_F(CommandsWindow, AnyMessageSendsTheBlockAtTheCaret) {
  form->MemoAnyMessageData->setPlainText("pgn:127250, source:13\n01 02 03\n\nid:18EAFFFE 00 EE 00\n\n// nothing\n");
  auto caretTo = [&](int line) {
    QTextCursor c(form->MemoAnyMessageData->document()->findBlockByNumber(line));
    form->MemoAnyMessageData->setTextCursor(c);
  };
  caretTo(1);
  // The block at the caret shows red.
  const auto marks = form->MemoAnyMessageData->extraSelections();
  ASSERT_EQ(marks.size(), 1);
  EXPECT_EQ(marks[0].cursor.selectedText(), QString("pgn:127250, source:13") + QChar(0x2029) + "01 02 03");
  form->ButtonSendAnyMessage->click();
  TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PGN(), 127250u);
  EXPECT_EQ(m->Source(), 13);
  EXPECT_EQ(m->Destination(), 22);
  EXPECT_EQ(m->Priority(), 6);
  EXPECT_EQ(test::DataOf(m), (Bytes{1, 2, 3}));

  caretTo(3);
  form->ButtonSendAnyMessage->click();
  m = Last();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PGN(), 59904u);
  EXPECT_EQ(m->Source(), 254);

  // No header above the caret: nothing to send.
  caretTo(5);
  form->UpdateActions();
  EXPECT_FALSE(form->ButtonSendAnyMessage->isEnabled());

  // A period of 20 ms sends every 50 ms until stopped.
  caretTo(0);
  form->EditAnyMessagePeriod->SetValue(20);
  form->ButtonSendAnyMessage->click();
  EXPECT_EQ(form->ButtonSendAnyMessage->text(), "Stop");
  EXPECT_EQ(form->TimerAnyMessagePeriodic->interval(), 50);
  EXPECT_FALSE(form->EditAnyMessagePeriod->isEnabled());
  ASSERT_TRUE(test::WaitUntil([&] { return sender.Count() >= 3; }, 5000));
  form->ButtonSendAnyMessage->click();
  EXPECT_EQ(form->ButtonSendAnyMessage->text(), "Send");
  EXPECT_FALSE(form->TimerAnyMessagePeriodic->isActive());
  EXPECT_TRUE(form->EditAnyMessagePeriod->isEnabled());
}

TEST_F(CommandsWindow, SendAsSingleFrameWritesTheKeyIntoTheHeaderLine) {
  form->show();
  form->PageControlNMEA2000Commands->setCurrentIndex(3);
  form->MemoAnyMessageData->setPlainText("pgn:127250, source:13\n01 02 03\n");
  QCoreApplication::processEvents();
  // A press on the data line: the entry is greyed out.
  const QRect second = form->MemoAnyMessageData->cursorRect(
      QTextCursor(form->MemoAnyMessageData->document()->findBlockByNumber(1)));
  QTest::mouseClick(form->MemoAnyMessageData->viewport(), Qt::LeftButton, {}, second.center());
  form->ActionSendAsSingleFrameUpdate();
  EXPECT_FALSE(form->ActionSendAsSingleFrame->isEnabled());
  const QRect first = form->MemoAnyMessageData->cursorRect(
      QTextCursor(form->MemoAnyMessageData->document()->findBlockByNumber(0)));
  QTest::mouseClick(form->MemoAnyMessageData->viewport(), Qt::LeftButton, {}, first.center());
  form->ActionSendAsSingleFrameUpdate();
  ASSERT_TRUE(form->ActionSendAsSingleFrame->isEnabled());
  EXPECT_FALSE(form->ActionSendAsSingleFrame->isChecked());
  form->ActionSendAsSingleFrameExecute();
  EXPECT_EQ(form->MemoAnyMessageData->document()->findBlockByNumber(0).text(), "frame:1, pgn:127250, source:13");
  form->ActionSendAsSingleFrameUpdate();
  EXPECT_TRUE(form->ActionSendAsSingleFrame->isChecked());
}

TEST_F(CommandsWindow, InputsAndTheTypedTextAreKept) {
  EXPECT_TRUE(form->MemoAnyMessageData->toPlainText().startsWith("// Send Product information"));
  form->EditAnyMessageSource->SetValue(42);
  form->Edit65240NewAddress->SetValue(77);
  form->MemoAnyMessageData->setPlainText("pgn:127250\n01\n");
  form.reset();
  form = std::make_unique<TFormNMEA2000Commands>(nullptr);
  EXPECT_EQ(form->EditAnyMessageSource->Value(), 42);
  EXPECT_EQ(form->Edit65240NewAddress->Value(), 77);
  EXPECT_EQ(form->MemoAnyMessageData->toPlainText(), "pgn:127250\n01\n");
}

// A "Bytes" count the pair does not offer, found in a hand-edited settings file, is reported where the settings
// are read, and the pair keeps none: it is neither shown with a count nor announced in the message. The counts
// the pair offers are read as they stand.
TEST_F(CommandsWindow, AStoredByteCountThePairDoesNotOfferIsReportedAndNotSent) {
  OpenGroupFunctions();
  const struct {
    const char* stored;
    int bytes;  // as read: 0 when refused
  } cases[] = {{"5", 0}, {"7", 0}, {"12", 0}, {"3", 3}, {"8", 8}};
  struct Place {
    std::string order, section, field, bytes;
  };
  std::vector<Place> places;
  for (TFrameGroupFunctionPair* pair : form->RequestGroupFunctionPairs) {
    TIniSave* field = pair->EditDoubleGFPairField->Ini();
    TIniSave* bytes = pair->EditDoubleGFPairBytes->Ini();
    places.push_back({bytes->GetIniName(), bytes->GetSection(), field->GetItem(), bytes->GetItem()});
  }
  form.reset();
  ASSERT_EQ(places.size(), std::size(cases));
  for (size_t i = 0; i < places.size(); ++i) {
    WriteSetting(places[i].order, places[i].section, places[i].field, std::to_string(10 + i));
    WriteSetting(places[i].order, places[i].section, places[i].bytes, cases[i].stored);
  }

  form = std::make_unique<TFormNMEA2000Commands>(nullptr);
  OpenGroupFunctions();
  SetPGN(form->EditDoubleGFRequestPGN, form->PGNRequestSelector, 65000);  // no definition: the counts as given
  const std::vector<std::string>& problems = GlobalIniReadOrder()->ReadProblems();
  for (size_t i = 0; i < places.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.stored);
    const TFrameGroupFunctionPair* pair = form->RequestGroupFunctionPairs[i];
    EXPECT_EQ(pair->GetField(), 10 + i);
    EXPECT_EQ(pair->GetBytes(), c.bytes);
    EXPECT_EQ(pair->CBBytes->currentText(), c.bytes ? QString::number(c.bytes) : QString());
    const std::string told = "\"" + std::string(c.stored) + "\" is not one of 0 (none), 1, 2, 3, 4, 8";
    const bool reported = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
      return p.find(places[i].bytes) != std::string::npos && p.find(told) != std::string::npos;
    });
    EXPECT_EQ(reported, c.bytes == 0) << ::testing::PrintToString(problems);
  }

  // The request announces the two pairs it holds, and holds them.
  form->UpdateActions();
  ASSERT_TRUE(form->ButtonSendGFRequest->isEnabled());
  form->ButtonSendGFRequest->click();
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  const Bytes data = test::DataOf(m);
  ASSERT_GE(data.size(), 10u);
  EXPECT_EQ(Bytes(data.begin() + 10, data.end()), (Bytes{2, 13, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A pair's value is written as it is typed, like the pair's other controls: a window opened after a program
// that never saved its windows (it was killed) finds them all, in that pair only.
TEST_F(CommandsWindow, APairKeepsItsTypedValueWithoutTheWindowsSave) {
  OpenGroupFunctions();
  SetPGN(form->EditDoubleGFRequestPGN, form->PGNRequestSelector, 65000);  // no definition
  TFrameGroupFunctionPair* pair = form->RequestGroupFunctionPairs[1];
  SetField(pair, 3);
  pair->CBBytes->setCurrentIndex(2);
  pair->CBBytesChange();
  pair->EditDoubleGFPairMultiplier->setText("0,5");
  pair->CBSigned->setChecked(true);
  QLineEdit* value = nullptr;
  for (QLineEdit* e : pair->EditGFPairValue->Widget()->findChildren<QLineEdit*>())
    if (e->isVisible()) value = e;
  ASSERT_NE(value, nullptr);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  value->setFocus();
  value->selectAll();
  QTest::keyClicks(value, "-2");
  QTest::keyClick(value, Qt::Key_Return);
  ASSERT_EQ(pair->GetValue(), -2);

  // The first window is left as a killed program leaves it: unsaved.
  auto next = std::make_unique<TFormNMEA2000Commands>(nullptr);
  next->show();
  next->PageControlNMEA2000Commands->setCurrentIndex(1);
  ASSERT_TRUE(test::WaitUntil([&] { return next->GroupFunctionPagesReady(); }, 10000));
  const TFrameGroupFunctionPair* kept = next->RequestGroupFunctionPairs[1];
  const TFrameGroupFunctionPair* other = next->RequestGroupFunctionPairs[0];
  const struct {
    const char* what;
    double kept, other, expected;
  } cases[] = {{"field", static_cast<double>(kept->GetField()), static_cast<double>(other->GetField()), 3},
               {"bytes", static_cast<double>(kept->GetBytes()), static_cast<double>(other->GetBytes()), 2},
               {"signed", kept->GetSigned() ? 1.0 : 0.0, other->GetSigned() ? 1.0 : 0.0, 1},
               {"value", kept->GetValue(), other->GetValue(), -2}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.kept, c.expected) << c.what;
    EXPECT_EQ(c.other, 0) << c.what << " of the first pair";
  }
  EXPECT_EQ(kept->EditDoubleGFPairMultiplier->text(), "0,5");
  EXPECT_EQ(other->EditDoubleGFPairMultiplier->text(), "1");
  next.reset();
}

// A refused value, then an entry chosen from the enumeration's list (another entry, or the one the list still
// shows): the value edit shows the entry's value, no longer refused, and the command carries it.
TEST_F(CommandsWindow, AnEnumerationEntryChosenAfterARefusedEntryIsTakenAndSent) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const struct {
    const char* entry;
    int value;
  } cases[] = {{"paddle wheel", 0}, {"pitot tube", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    SetField(pair, 4);  // water referenced type
    pair->EditGFPairValue->Value()->SetValue(1);
    pair->EditGFPairValueChange();
    ASSERT_EQ(pair->CBEnumValues->currentText(), "pitot tube");
    QLineEdit* value = ValueEntry(pair);
    ASSERT_TRUE(value);
    TypeInto(value, "abc");
    form->UpdateActions();
    EXPECT_FALSE(form->ButtonGFSendCommand->isEnabled()) << "a refused text is not sent";
    // The user leaves the edit for the list and chooses an entry.
    pair->CBEnumValues->setFocus();
    const int entry = pair->CBEnumValues->findText(c.entry);
    ASSERT_GE(entry, 0);
    pair->CBEnumValues->setCurrentIndex(entry);
    emit pair->CBEnumValues->activated(entry);
    EXPECT_EQ(value->text(), QString::number(c.value));
    EXPECT_NE(value->palette().color(QPalette::Base), TFrameSimulatorValueWidget::RejectColor());
    EXPECT_TRUE(pair->EditGFPairValue->IsTextValid());
    EXPECT_EQ(pair->GetValue(), c.value) << "the value shown is the value sent";
    Bytes d;
    ASSERT_NO_FATAL_FAILURE(SendCommand(*form, d)) << "the chosen entry can be sent";
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(Bytes(d.end() - 2, d.end()), (Bytes{0x04, static_cast<uint8_t>(c.value)}));
  }
}

// Letters typed and not taken, an entry chosen from the enumeration's list from the accessibility bus (the focus
// stays in the edit), then Escape: the edit and the list both show the entry, and the command carries it, not the
// value from before the letters.
TEST_F(CommandsWindow, EscapeAfterAnEntryChosenOverLettersSendsTheEntryShown) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  SetField(pair, 4);  // water referenced type
  pair->EditGFPairValue->Value()->SetValue(1);
  pair->EditGFPairValueChange();
  ASSERT_EQ(pair->CBEnumValues->currentText(), "pitot tube");
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QLineEdit* value = ValueEntry(pair);
  ASSERT_TRUE(value);
  value->setFocus(Qt::TabFocusReason);
  value->selectAll();
  QTest::keyClicks(value, "abc");
  const int entry = pair->CBEnumValues->findText("paddle wheel");
  ASSERT_GE(entry, 0);
  pair->CBEnumValues->setCurrentIndex(entry);
  emit pair->CBEnumValues->activated(entry);
  ASSERT_TRUE(value->hasFocus());
  QTest::keyClick(value, Qt::Key_Escape);
  ASSERT_EQ(value->text(), "0");
  EXPECT_EQ(pair->CBEnumValues->currentText(), "paddle wheel");
  sender.Take();
  form->UpdateActions();
  ASSERT_TRUE(form->ButtonGFSendCommand->isEnabled());
  PressFromTheBus(form->ButtonGFSendCommand);
  const TN2kMessagePtr m = Last();
  ASSERT_TRUE(m);
  const Bytes d = test::DataOf(m);
  ASSERT_GE(d.size(), 2u);
  EXPECT_EQ(Bytes(d.end() - 2, d.end()), (Bytes{0x04, 0x00})) << "sent another value than the one shown";
}

// An entry chosen from the enumeration's list over text typed and not yet taken (from the accessibility bus, so
// the focus stays in the value edit): the edit shows the entry at once, not the typed text, and the command carries
// the entry, whether the typed text was a number or letters and whether the user then leaves the edit or not;
// canboatjs, at the far end of a gateway line, reads the entry's value.
TEST_F(CommandsWindow, AnEntryChosenOverTypedTextIsShownAndSent) {
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode())
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  SetField(pair, 4);  // water referenced type
  // A second pair, so that the command is longer than one frame: canboatjs takes an 8-byte payload of a
  // multi-frame PGN for one frame of it.
  SetField(form->CommandGroupFunctionPairs[1], 1);
  form->CommandGroupFunctionPairs[1]->EditGFPairValue->Value()->SetValue(7);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QLineEdit* value = ValueEntry(pair);
  ASSERT_TRUE(value);
  const struct {
    const char* typed;
    bool leave;  // the user moves on to the list before Send
  } cases[] = {{"2", false}, {"abc", false}, {"2", true}, {"abc", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typed << (c.leave ? ", then left" : ""));
    pair->EditGFPairValue->Value()->SetValue(1);
    pair->EditGFPairValueChange();
    ASSERT_EQ(pair->CBEnumValues->currentText(), "pitot tube");
    value->setFocus(Qt::TabFocusReason);
    value->selectAll();
    QTest::keyClicks(value, c.typed);
    const int entry = pair->CBEnumValues->findText("paddle wheel");
    ASSERT_GE(entry, 0);
    pair->CBEnumValues->setCurrentIndex(entry);
    emit pair->CBEnumValues->activated(entry);
    ASSERT_TRUE(value->hasFocus());
    EXPECT_EQ(value->text().toStdString(), "0") << "the edit does not show the entry chosen";
    if (c.leave) pair->CBEnumValues->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(pair->CBEnumValues->currentText(), "paddle wheel");
    EXPECT_NE(value->palette().color(QPalette::Base), TFrameSimulatorValueWidget::RejectColor());
    form->UpdateActions();
    EXPECT_TRUE(form->ButtonGFSendCommand->isEnabled()) << "the entry chosen cannot be sent";
    sender.Take();
    PressFromTheBus(form->ButtonGFSendCommand);
    const TN2kMessagePtr m = Last();
    ASSERT_TRUE(m) << "nothing went out";
    const Bytes sent = test::DataOf(m);
    nlohmann::json pairs;
    ASSERT_NO_FATAL_FAILURE(PairsReadByCanboat(sent, *modules, 128259, 2, pairs));
    EXPECT_EQ(pairs[0].value("parameter", 0), 4) << pairs.dump();
    EXPECT_EQ(pairs[0]["value"], 0) << "another value went out than the entry chosen: " << pairs.dump();
    EXPECT_EQ(pairs[1].value("parameter", 0), 1) << pairs.dump();
    QTest::keyClick(value, Qt::Key_Escape);
  }
}

// A two-bit field with a value typed and not taken (no Enter, the focus still in the edit): "Send Command" and the
// reason beside the value judge the typed number, as the edit's colour does, whether it puts right a value the field
// cannot hold or replaces a fitting one with one it cannot; Send from the accessibility bus sends what is typed.
TEST_F(CommandsWindow, ATypedValueNotYetTakenIsJudgedAgainstTheFieldsBits) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 129538);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  SetField(pair, 10);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QLineEdit* value = ValueEntry(pair);
  ASSERT_TRUE(value);
  const struct {
    double held;
    const char* typed;
    bool fits;
  } cases[] = {{4, "2", true}, {3, "5", false}, {1, "-1", false}, {255, "0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    pair->EditGFPairValue->Value()->SetValue(c.held);
    value->setFocus(Qt::TabFocusReason);
    value->selectAll();
    QTest::keyClicks(value, c.typed);
    ASSERT_TRUE(value->hasFocus());
    ExpectSentOrRefused(pair, c.fits, {"takes a whole number from 0 to 3 (2 bits)"});
    if (c.fits) {
      sender.Take();
      PressFromTheBus(form->ButtonGFSendCommand);
      const TN2kMessagePtr m = Last();
      const auto typed = static_cast<uint8_t>(std::atoi(c.typed));
      EXPECT_TRUE(m && test::DataOf(m) == (Bytes{0x01, 0x02, 0xFA, 0x01, 0xF8, 0x01, 0x0A, typed}))
          << (m ? "another value went out" : "nothing went out");
    }
    QTest::keyClick(value, Qt::Key_Escape);
  }
}

// A refused value, then a text field chosen: the value edit goes out of sight, and what it held no longer stops
// the command, which carries the text typed.
TEST_F(CommandsWindow, ARefusedValueHiddenByATextFieldDoesNotStopSending) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 126998);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QLineEdit* value = ValueEntry(pair);
  ASSERT_TRUE(value);
  TypeInto(value, "abc");
  EXPECT_FALSE(pair->EditGFPairValue->IsTextValid());
  pair->CBField->setFocus();
  pair->CBField->setCurrentIndex(1);
  emit pair->CBField->activated(1);
  ASSERT_EQ(pair->GetField(), 1u);
  EXPECT_FALSE(pair->EditGFPairValue->Widget()->isVisibleTo(form.get()));
  pair->EditGFPairStrValue->setText("Salon");
  form->UpdateActions();
  EXPECT_FALSE(pair->LabelValueProblem->isVisibleTo(form.get())) << pair->LabelValueProblem->text().toStdString();
  Bytes sent;
  ASSERT_NO_FATAL_FAILURE(SendCommand(*form, sent)) << "nothing in sight stops the command";
  EXPECT_EQ(sent, (Bytes{0x01, 0x16, 0xF0, 0x01, 0xF8, 0x01, 0x01, 0x07, 0x01, 'S', 'a', 'l', 'o', 'n'}));
}

// A NAME is 64 bits, more than a double holds whole, and every NAME of a device that takes any address lies above
// 2^63: it goes out bit for bit as typed, in decimal or after "0x" in hexadecimal. A text that 64 bits cannot hold,
// or that is no whole number, is refused with the reason beside it and "Send Command" stays off. A window opened
// later finds the NAME as typed; canboatjs, reading the command off a gateway's wire, finds it in the NAME field.
TEST_F(CommandsWindow, ANameTypedIntoAPairGoesOutAsTyped) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 126983);
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  SetField(pair, 6);  // data source NAME
  ASSERT_EQ(pair->GetBytes(), 8);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QLineEdit* entry = ValueEntry(pair);
  ASSERT_TRUE(entry);
  const struct {
    const char* typed;
    uint64_t name;
    bool fits;
  } cases[] = {
      {"13906834518169354239", 0xC0FF00500D9FFFFFull, true},
      {"0xC0FF00500D9FFFFF", 0xC0FF00500D9FFFFFull, true},
      {"9007199254740993", 9007199254740993ull, true},  // 2^53 + 1
      {"18446744073709551615", 0xFFFFFFFFFFFFFFFFull, true},
      {"0", 0, true},
      {"18446744073709551616", 0, false},
      {"0x1C0FF00500D9FFFFF", 0, false},
      {"-1", 0, false},
      {"1.5", 0, false},
      {"C0FF00500D9FFFFF", 0, false},
      {"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto(entry, c.typed);
    ExpectSentOrRefused(pair, c.fits, {"data source NAME", "18446744073709551615"});
    if (!c.fits) continue;
    EXPECT_EQ(entry->text().toStdString(), c.typed) << "the NAME shown is the NAME typed";
    Bytes d;
    ASSERT_NO_FATAL_FAILURE(SendCommand(*form, d));
    Bytes expected{0x01, 0x07, 0xF0, 0x01, 0xF8, 0x01, 0x06};
    for (int i = 0; i < 8; ++i) expected.push_back(static_cast<uint8_t>(c.name >> (8 * i)));
    EXPECT_EQ(d, expected) << "the NAME typed is the NAME sent";
  }

  // "Raw" gives the value back to the value frame; a value refused there does not stop the NAME once "Raw" is off.
  pair->CBRaw->setChecked(true);
  QLineEdit* raw = ValueEntry(pair);
  ASSERT_TRUE(raw);
  EXPECT_NE(raw, entry);
  TypeInto(raw, "abc");
  pair->CBRaw->setChecked(false);
  ASSERT_EQ(ValueEntry(pair), entry);
  TypeInto(entry, "13906834518169354239");
  Bytes sent;
  ASSERT_NO_FATAL_FAILURE(SendCommand(*form, sent));
  ASSERT_EQ(sent.size(), 15u);
  EXPECT_EQ(Bytes(sent.end() - 8, sent.end()), (Bytes{0xFF, 0xFF, 0x9F, 0x0D, 0x50, 0x00, 0xFF, 0xC0}));

  // The next window finds the NAME as typed and sends it again.
  auto next = std::make_unique<TFormNMEA2000Commands>(nullptr);
  next->show();
  next->PageControlNMEA2000Commands->setCurrentIndex(1);
  next->PageControlGroupFunction->setCurrentIndex(1);
  ASSERT_TRUE(test::WaitUntil([&] { return next->GroupFunctionPagesReady(); }, 10000));
  TFrameGroupFunctionPair* kept = next->CommandGroupFunctionPairs[0];
  EXPECT_EQ(kept->GetField(), 6u);
  ASSERT_EQ(ValueEntry(kept), kept->EditGFPairStrValue);
  EXPECT_EQ(kept->EditGFPairStrValue->text().toStdString(), "13906834518169354239");
  Bytes again;
  ASSERT_NO_FATAL_FAILURE(SendCommand(*next, again));
  EXPECT_EQ(again, sent);
  next.reset();

  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode())
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  nlohmann::json pairs;
  ASSERT_NO_FATAL_FAILURE(PairsReadByCanboat(sent, *modules, 126983, 1, pairs));
  EXPECT_EQ(pairs[0].value("parameter", 0), 6) << pairs.dump();
  // canboatjs finds the NAME field in its eight bytes but hands it on as a JavaScript number, which keeps 53 of its
  // bits: the bytes compared above hold every bit.
  ASSERT_TRUE(pairs[0]["value"].is_number()) << pairs.dump();
  EXPECT_EQ(pairs[0]["value"].get<double>(), static_cast<double>(0xC0FF00500D9FFFFFull)) << pairs.dump();
}

// A field chosen over text typed for the field before, with the focus left in the value edit: set as a number from
// the accessibility bus or chosen from the field list, it ends alike. The text is judged by the new field's rules,
// the edit's colour says what Send does, and both routes send the same bytes.
TEST_F(CommandsWindow, AFieldNumberSetFromTheBusJudgesTypedTextByTheNewField) {
  OpenGroupFunctions(1);
  SetPGN(form->EditDoubleGFCommandPGN, form->PGNCommandSelector, 128259);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  TFrameGroupFunctionPair* pair = form->CommandGroupFunctionPairs[0];
  struct Outcome {
    std::string shown;
    bool red = false, send = false;
    Bytes sent;
  };
  const auto choose = [&](int from, int to, const char* typed, bool fromTheBus, Outcome& out) {
    SetField(pair, from);
    pair->EditGFPairValue->Value()->SetValue(0);
    QLineEdit* value = ValueEntry(pair);
    ASSERT_TRUE(value);
    value->setFocus(Qt::TabFocusReason);
    value->selectAll();
    QTest::keyClicks(value, typed);
    if (fromTheBus) {
      QAccessibleInterface* field = QAccessible::queryAccessibleInterface(pair->EditDoubleGFPairField);
      ASSERT_TRUE(field && field->editableTextInterface());
      field->editableTextInterface()->replaceText(0, pair->EditDoubleGFPairField->text().size(), QString::number(to));
    } else {
      // The first fields of this PGN are none reserved: entry n of the list (after the empty one) is field n.
      ASSERT_LT(to, pair->CBField->count());
      pair->CBField->setCurrentIndex(to);
      emit pair->CBField->activated(to);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(pair->GetField(), static_cast<uint32_t>(to));
    ASSERT_TRUE(value->hasFocus());
    form->UpdateActions();
    out.shown = value->text().toStdString();
    out.red = value->palette().color(QPalette::Base) == TFrameSimulatorValueWidget::RejectColor();
    out.send = form->ButtonGFSendCommand->isEnabled();
    EXPECT_EQ(out.red, !out.send) << "the edit's colour and Send disagree over '" << out.shown << "'";
    if (out.send) ASSERT_NO_FATAL_FAILURE(SendCommand(*form, out.sent));
    QTest::keyClick(value, Qt::Key_Escape);
  };
  const struct {
    int from, to;
    const char* typed;
    bool sent;
  } cases[] = {
      {1, 2, "2.5", true},   // refused as a SID, taken as a speed
      {2, 1, "2.5", true},   // taken as a speed, then rounded as a SID
      {1, 2, "abc", false},  // refused by both
      {2, 4, "0.6", true},   // a speed, then an entry of the enumeration
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.from << " -> " << c.to << " over " << c.typed);
    Outcome bus, list;
    ASSERT_NO_FATAL_FAILURE(choose(c.from, c.to, c.typed, true, bus));
    ASSERT_NO_FATAL_FAILURE(choose(c.from, c.to, c.typed, false, list));
    EXPECT_EQ(list.send, c.sent);
    EXPECT_EQ(bus.shown, list.shown);
    EXPECT_EQ(bus.red, list.red);
    EXPECT_EQ(bus.send, list.send);
    EXPECT_EQ(bus.sent, list.sent);
  }
}

}  // namespace
}  // namespace tidewell
