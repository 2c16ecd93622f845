// NMEA 2000 messages read and built through the compiled-in PGN table.

#include "definitions/n2k_message_definition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "definitions/alert_enum_tables.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/n2k_message_find.h"
#include "messages/tests/n2k_test_support.h"

namespace tidewell {
namespace {

using test::Hex;
using test::Received;
using test::Spaced;
using test::TConstTestSource;
using ::testing::HasSubstr;

class N2kMessageDefinitionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitDataTypes();
    BuildPGNDatabase();
    InitAlertDescriptions();
    InitN2kMessageDefinitions();
  }
  void SetUp() override { test::MessageTestClock(); }
};

TN2kMessagePtr Heading(double heading, uint8_t reference) {
  auto m = std::make_shared<TN2kMessage>();
  m->StartMsg(10, 255, 2, 127250);
  m->AddByte(1);
  m->Add2ByteUDouble(heading, 1e-4);
  m->Add2ByteDouble(0, 1e-4, false);
  m->Add2ByteDouble(0, 1e-4, false);
  m->AddByte(static_cast<uint8_t>(0xFC | reference));
  m->EndMsg();
  return m;
}

TEST_F(N2kMessageDefinitionTest, ReadsFieldsThroughTheTable) {
  auto m = Heading(1.0, 1);
  EXPECT_EQ(MessagePGNHeader(*m), FindPGNHeader(127250, 0));
  EXPECT_NE(MessageFieldData(*m), nullptr);
  EXPECT_EQ(m->GetDescription(), "heading");
  EXPECT_EQ(m->GetFieldCount(), 6u);
  EXPECT_NEAR(m->GetFieldValue(2), 1.0, 1e-4);
  EXPECT_EQ(m->GetFieldValue(3), N2kDoubleNA);
  EXPECT_EQ(m->GetFieldAsUint(5), 1u);
  EXPECT_EQ(m->GetSourceIdentifierField1(), 5);
  // The reference is the identity field: the two references are two kinds of heading.
  EXPECT_EQ(m->GetMsgID(), "N2k out1F1120AFF0001");
  EXPECT_FALSE(m->IsSameTypeFromSameSender(*Heading(1.0, 0)));
  EXPECT_TRUE(m->IsSameTypeFromSameSender(*Heading(2.0, 1)));

  std::vector<std::string> csv;
  m->GetFieldsData(&csv, DotFormatSettings());
  ASSERT_EQ(csv.size(), 13u);
  EXPECT_EQ(csv[6], "heading");
  EXPECT_EQ(csv[7], "1");
  EXPECT_EQ(csv[8], "1");
  EXPECT_EQ(csv[9], "");  // not available

  std::vector<std::string> lines;
  m->GetParsedData(&lines);
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("\tField  2:\t")));
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("\tDescription:\t")));
  std::string html;
  m->GetAsHtml(&html);
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Fields:</td><td><table><tr><td class=\"rt b\">1:</td>"));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"rt b\">6:</td>"));
}

TEST_F(N2kMessageDefinitionTest, ProprietaryMessagesAndTheManufacturerRule) {
  // A proprietary PGN the table has no definition of for this manufacturer: the generic proprietary one.
  auto m = Received(Hex("93 0F 07 54 FF 01 FF 23 00 00 00 00 04 89 98 01 02"));
  ASSERT_TRUE(m);
  EXPECT_EQ(MessagePGNHeader(*m), ProprietaryPGNHeader);
  EXPECT_EQ(m->GetFieldAsUint(1), 137u);
  EXPECT_TRUE(m->Match(TN2kMessageFind({}, 130900, 137, true, 0, false, 0, false, 0, false)));
  EXPECT_FALSE(m->Match(TN2kMessageFind({}, 130900, 135, true, 0, false, 0, false, 0, false)));
}

TEST_F(N2kMessageDefinitionTest, FormsChosenByContent) {
  // A group-function request with one pair: its own copy of the request form, with the pair appended.
  auto request = Received(Hex("93 18 03 00 ED 01 23 12 00 00 00 00 0D 00 12 F1 01 E8 03 00 00 FF FF 01 05 01"));
  ASSERT_TRUE(request);
  const TPGNHeader* form = MessagePGNHeader(*request);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->StaticObject());
  EXPECT_EQ(form->Description, GroupFunctionHeaders.Request->Description);
  EXPECT_EQ(request->GetFieldCount(), 7u);
  EXPECT_EQ(request->GetFieldAsUint(2), 127250u);
  EXPECT_EQ(request->GetFieldAsUint(6), 5u);
  // A copy gets a copy of its own of that form, reading the same values.
  auto copy = std::dynamic_pointer_cast<TN2kMessage>(request->CopyMessage());
  ASSERT_TRUE(copy);
  EXPECT_NE(MessagePGNHeader(*copy), form);
  EXPECT_EQ(copy->GetFieldCount(), 7u);
  EXPECT_EQ(copy->GetFieldAsUint(6), 5u);
  request.reset();
  EXPECT_EQ(copy->GetFieldAsUint(2), 127250u);

  // Transport protocol: the broadcast announce form by its control byte 32.
  auto bam = Received(Hex("93 13 07 00 EC 00 FF 23 00 00 00 00 08 20 1B 00 04 FF 14 F0 01"));
  ASSERT_TRUE(bam);
  EXPECT_EQ(MessagePGNHeader(*bam), TPConnectionHeaders.BAM);

  // A raw CAN frame of a group function is not a whole message: the generic form.
  auto frame = Received(Hex("93 13 23 23 12 ED 0D 00 00 00 00 00 08 00 00 12 F1 01 E8 03 00"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(MessagePGNHeader(*frame), GroupFunctionHeaders.Generic);
}

// A group-function command received from a gateway (function code 1, the commanded PGN, priority 8 with its
// reserved bits, the number of pairs, then field-number and value pairs): a field whose text needs other
// fields of its PGN (a device function by its class, an alert sub-system by its system, an alert ID by
// category, system and sub-system) takes them from the other parameters of the same command, in any order.
TEST_F(N2kMessageDefinitionTest, GroupFunctionParametersNameEachOther) {
  const auto command = [](uint32_t pgn, std::vector<uint8_t> pairs, uint8_t count) {
    std::vector<uint8_t> data = {
        1, static_cast<uint8_t>(pgn), static_cast<uint8_t>(pgn >> 8), static_cast<uint8_t>(pgn >> 16), 0xF8, count};
    data.insert(data.end(), pairs.begin(), pairs.end());
    // Priority 3, PGN 126208, to 35 from 18, a time stamp of 0 and the data length.
    std::vector<uint8_t> body = {0x93, static_cast<uint8_t>(11 + data.size()), 3, 0x00, 0xED, 0x01, 0x23, 0x12};
    body.insert(body.end(), {0, 0, 0, 0, static_cast<uint8_t>(data.size())});
    body.insert(body.end(), data.begin(), data.end());
    return Received(body);
  };
  struct Case {
    const char* what;
    TN2kMessagePtr msg;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"alert: category 1, system 1, sub-system 4, alert ID 101",
       command(126983, {2, 1, 3, 1, 4, 4, 5, 101, 0}, 4),
       {"alert sub-system: (4) AC Power Source - Generator", "alert ID: (101) Total kWh Import - Unavailable"}},
      {"alert: the same parameters in another order",
       command(126983, {5, 101, 0, 4, 4, 2, 1, 3, 1}, 4),
       {"alert sub-system: (4) AC Power Source - Generator", "alert ID: (101) Total kWh Import - Unavailable"}},
      {"alert: an alert ID without its category, system and sub-system",
       command(126983, {5, 0, 0}, 1),
       {"alert ID: (0) unknown"}},
      {"address claim: device function 145 of device class 60 (7 bits in their byte)",
       command(60928, {5, 145, 7, 60}, 2),
       {"device function: (145) ownship position (GNSS)", "device class: (60) navigation"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.msg);
    std::vector<std::string> parsed;
    c.msg->GetParsedData(&parsed);
    std::string html;
    c.msg->GetAsHtml(&html);
    for (const std::string& line : c.lines) {
      EXPECT_THAT(parsed, ::testing::Contains(::testing::EndsWith("\t" + line)));
      const size_t colon = line.find(": ");
      EXPECT_THAT(html, HasSubstr("<td  colspan=\"2\">" + line.substr(colon + 2) + "</td>"));
    }
  }
}

TEST_F(N2kMessageDefinitionTest, DataFromDataSources) {
  const TN2kMessagePtr written = Heading(1.0, 1);
  std::vector<IDataSourcePtr> sources = {
      std::make_shared<TConstTestSource>(1),
      std::make_shared<TConstTestSource>(1.0),
      nullptr,                                         // not bound: not available
      std::make_shared<TConstTestSource>(0.5, false),  // disabled: not available
      std::make_shared<TConstTestSource>(1),
      nullptr,  // the reserved bits: all ones
  };
  TN2kMessage built;
  built.StartMsg(10, 255, 2, 127250);
  SetMsgData(built, sources);
  built.EndMsg();
  EXPECT_EQ(Spaced(built.Data()), Spaced(written->Data()));
  EXPECT_EQ(built.Body()[12], 8);

  // With the definition and field list given, the same bytes.
  const TPGNHeader* header = FindPGNHeader(127250, 0);
  TN2kMessage explicitly;
  explicitly.StartMsg(10, 255, 2, 127250);
  SetMsgData(explicitly, header, header->Fields(), sources);
  explicitly.EndMsg();
  EXPECT_EQ(Spaced(explicitly.Data()), Spaced(written->Data()));
  // No definition: nothing changes.
  TN2kMessage none;
  none.StartMsg(10, 255, 2, 127250);
  none.AddByte(0x42);
  SetMsgData(none, nullptr, {}, sources);
  none.EndMsg();
  EXPECT_EQ(Spaced(none.Data()), "42");

  // Field by field at the bit position.
  TN2kMessage fields;
  fields.StartMsg(10, 255, 2, 127250);
  for (size_t i = 0; i < header->Fields().size(); ++i)
    AddFieldData(fields, *header->Fields()[i].Field, sources[i].get());
  fields.EndMsg();
  EXPECT_EQ(Spaced(fields.Data()), Spaced(written->Data()));
}

// A proprietary message is rebuilt with its manufacturer's layout, not the generic one of its PGN, and once
// rebuilt it is read through the definition its new data calls for.
TEST_F(N2kMessageDefinitionTest, DataFromDataSourcesKeepsTheManufacturersLayout) {
  // 65359 pilot heading of manufacturer 1851, laid out field by field as a peer decoder describes it: the
  // manufacturer code (11 bits, 0x73B), reserved (2 bits, all ones), the industry code (3 bits, 4), so 0x9F3B;
  // SID 1; true heading 1.0 rad (10000 at 0.0001: 10 27); magnetic heading 0.5 rad (88 13); reserved FF.
  auto m = Received(Hex("93 13 07 4F FF 00 FF 23 00 00 00 00 08 3B 9F 01 10 27 88 13 FF"));
  ASSERT_TRUE(m);
  ASSERT_EQ(MessagePGNHeader(*m), FindPGNHeader(65359, 0x9F3B));
  ASSERT_NE(MessagePGNHeader(*m), FindPGNHeader(65359, 0));

  std::vector<IDataSourcePtr> sources = {
      std::make_shared<TConstTestSource>(1851),
      nullptr,  // reserved: all ones
      std::make_shared<TConstTestSource>(4),
      std::make_shared<TConstTestSource>(2),
      std::make_shared<TConstTestSource>(2.0),
      std::make_shared<TConstTestSource>(0.5, false),  // disabled: not available
      nullptr,
  };
  SetMsgData(*m, sources);
  m->EndMsg();
  EXPECT_EQ(Spaced(m->Data()), "3B 9F 02 20 4E FF FF FF");
  EXPECT_EQ(m->Body()[12], 8);
  EXPECT_EQ(m->GetFieldCount(), 7u);
  EXPECT_NEAR(m->GetFieldValue(5), 2.0, 1e-4);
  EXPECT_EQ(m->GetFieldValue(6), N2kDoubleNA);

  // Rebuilt as another manufacturer's (one the table has no 65359 of): read as the generic proprietary message,
  // not through the layout it had before.
  sources[0] = std::make_shared<TConstTestSource>(137);
  SetMsgData(*m, sources);
  m->EndMsg();
  EXPECT_EQ(Spaced(m->Data().first(2)), "89 98");
  EXPECT_EQ(MessagePGNHeader(*m), ProprietaryPGNHeader);
  EXPECT_EQ(m->GetFieldAsUint(1), 137u);
}

// Field by field, a field that takes no value from a source (texts, hexadecimal identifiers) still takes its
// room, written as not available, so the fields after it land where a receiver reads them.
TEST_F(N2kMessageDefinitionTest, FieldByFieldKeepsTheFieldsAfterTextsAndIdentifiersInPlace) {
  struct Case {
    uint32_t pgn;
    uint16_t mfgCode;
    std::vector<double> values;      // one per field; the text and identifier fields are given one too
    std::vector<std::string> texts;  // how a receiver reads each field but the last
    size_t length;
  };
  const Case cases[] = {
      {126996, 0, {2100, 1234, 1, 2, 3, 4, 2, 5}, {"2100", "1234", "", "", "", "", "2"}, 134},
      {131052, 981, {981, 3, 4, 7, 8, 300}, {"Kobelt", "reserved", "marine", "FFFFFFFF", "FFFFFFFF"}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pgn);
    const TPGNHeader* header = FindPGNHeader(c.pgn, c.mfgCode);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->GetFixedFieldCount(), c.values.size());
    auto built = std::make_shared<TN2kMessage>();
    built->StartMsg(10, 255, 6, static_cast<int32_t>(c.pgn));
    for (size_t i = 0; i < c.values.size(); ++i) {
      const TConstTestSource source(c.values[i]);
      AddFieldData(*built, *header->FieldEntry(static_cast<uint32_t>(i + 1))->Field, &source);
    }
    built->EndMsg();
    EXPECT_EQ(static_cast<size_t>(built->MsgDataLen()), c.length);

    const TN2kMessagePtr read = Received(test::Bytes(built->Body().begin(), built->Body().end()));
    ASSERT_TRUE(read);
    ASSERT_EQ(MessagePGNHeader(*read), header);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      const std::string text = read->GetFieldAsStr(static_cast<uint32_t>(i + 1));
      EXPECT_THAT(text, ::testing::StartsWith(c.texts[i])) << "field " << i + 1;
    }
    EXPECT_DOUBLE_EQ(read->GetFieldValue(static_cast<uint32_t>(c.values.size())), c.values.back());
  }
}

// A NAME field takes no value, but a built message carries it as the not-available NAME (all ones), not as the
// bytes the message held there (a NAME of zeros, which no device has); the fields after it keep their place.
TEST_F(N2kMessageDefinitionTest, BuiltMessagesCarryNameFieldsAsNotAvailable) {
  const TPGNHeader* header = FindPGNHeader(126983, 0);
  ASSERT_NE(header, nullptr);
  auto built = std::make_shared<TN2kMessage>();
  built->StartMsg(10, 255, 2, 126983);
  for (uint32_t n = 1; n <= header->GetFixedFieldCount(); ++n) {
    const TN2kPGNField& field = *header->FieldEntry(n)->Field;
    ASSERT_TRUE(field.IsNumeric() || field.Description.find("NAME") != std::string::npos) << field.Description;
    const TConstTestSource source(5);
    AddFieldData(*built, field, &source);
  }
  built->EndMsg();
  const TN2kMessagePtr read = Received(test::Bytes(built->Body().begin(), built->Body().end()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetFieldAsStr(6), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(read->GetFieldAsStr(17), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(read->GetFieldValue(7), 5);
  EXPECT_EQ(read->GetFieldValue(18), 5);
}

// Every message keeps its definition inside itself. A definition with a form of its own (a group-function
// request owns a per-message copy of its form) shows a definition built twice, or dropped and not destroyed,
// as a leak under the sanitizers; one destroyed too early, or bound to another message's bytes, as a wrong
// value or a use after free.
TEST_F(N2kMessageDefinitionTest, DefinitionsLiveInTheirMessagesWhateverTheThreads) {
  const test::Bytes request = Hex("93 18 03 00 ED 01 23 12 00 00 00 00 0D 00 12 F1 01 E8 03 00 00 FF FF 01 05 01");
  const test::Bytes heading = Hex("93 13 02 12 F1 01 FF 0A 00 00 00 00 08 01 10 27 FF 7F FF 7F FD");
  const test::Bytes unknown = Hex("94 07 02 00 00 01 0A 01 AB");
  for (int round = 0; round < 25; ++round) {
    const TN2kMessagePtr messages[] = {Received(request), Received(heading), Received(unknown)};
    for (const auto& m : messages) ASSERT_TRUE(m);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    constexpr size_t kThreads = 6;
    std::vector<const IN2kMsgDefinition*> seen(kThreads * 3, nullptr);
    std::vector<TN2kMessagePtr> copies(kThreads);
    std::vector<uint32_t> values(kThreads * 3, 0);
    for (size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        for (size_t i = 0; i < 3; ++i) {
          seen[t * 3 + i] = messages[i]->ResolvePGNHeader();
          values[t * 3 + i] = messages[i]->GetFieldAsUint(i == 1 ? 5 : 2);
        }
        // Copies made while other threads still resolve the same message.
        copies[t] = std::dynamic_pointer_cast<TN2kMessage>(messages[t % 2]->CopyMessage());
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    for (size_t t = 0; t < kThreads; ++t) {
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(seen[t * 3 + i], seen[i]) << "thread " << t << ", message " << i;
      EXPECT_EQ(values[t * 3], 127250u);
      EXPECT_EQ(values[t * 3 + 1], 1u);
      EXPECT_EQ(values[t * 3 + 2], N2kUInt32NA);
    }
    ASSERT_NE(seen[0], nullptr);
    ASSERT_NE(seen[1], nullptr);
    EXPECT_EQ(seen[2], nullptr);
    EXPECT_FALSE(MessagePGNHeader(*messages[0])->StaticObject());
    EXPECT_EQ(MessagePGNHeader(*messages[1]), FindPGNHeader(127250, 0));

    // The copies read their own bytes through their own definitions, also once the originals are gone.
    const TPGNHeader* requestForm = MessagePGNHeader(*messages[0]);
    for (const auto& m : messages) EXPECT_EQ(m.use_count(), 1);
    for (size_t t = 0; t < kThreads; ++t) {
      ASSERT_TRUE(copies[t]);
      EXPECT_NE(copies[t]->ResolvePGNHeader(), seen[t % 2]);
      if (t % 2 == 0) {
        EXPECT_NE(MessagePGNHeader(*copies[t]), requestForm);
      }
      ASSERT_NE(MessageFieldData(*copies[t]), nullptr);
      EXPECT_EQ(MessageFieldData(*copies[t])->Bytes().data(), copies[t]->GetRawData().data());
    }
  }

  // A copy of a copy, and a message rebuilt after it was read: each reads what it holds now.
  auto original = Received(request);
  ASSERT_EQ(original->GetFieldAsUint(6), 5u);
  auto copy = std::dynamic_pointer_cast<TN2kMessage>(original->CopyMessage());
  original.reset();
  auto copyOfCopy = std::dynamic_pointer_cast<TN2kMessage>(copy->CopyMessage());
  copy.reset();
  ASSERT_TRUE(copyOfCopy);
  EXPECT_EQ(copyOfCopy->GetFieldAsUint(2), 127250u);
  EXPECT_EQ(copyOfCopy->GetFieldAsUint(6), 5u);

  auto rebuilt = Heading(1.0, 1);
  EXPECT_EQ(rebuilt->GetFieldAsUint(5), 1u);
  rebuilt->StartMsg(10, 255, 3, 126208);
  for (const uint8_t b : Hex("00 12 F1 01 E8 03 00 00 FF FF 01 07 01")) rebuilt->AddByte(b);
  rebuilt->EndMsg();
  EXPECT_EQ(rebuilt->GetFieldAsUint(2), 127250u);
  EXPECT_EQ(rebuilt->GetFieldAsUint(6), 7u);
  EXPECT_FALSE(MessagePGNHeader(*rebuilt)->StaticObject());
}

}  // namespace
}  // namespace tidewell
