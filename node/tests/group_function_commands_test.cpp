// The commands window's messages without the window: pairs written from a definition or by hand, the group
// function request and command headers and choices, the commanded address and the PGN selector's key.

#include "node/group_function_commands.h"

#include "definitions/pgn_database.h"
#include "messages/n2k_pgn_kinds.h"
#include "node/tests/alert_test_support.h"
#include "node/tests/n2k_node_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tidewell {
namespace {

using Bytes = std::vector<uint8_t>;

class GroupFunctionCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::InitN2kTables(); }

  static Bytes PairBytes(const TGroupFunctionPair& p) {
    TN2kMessage m("test", 300);
    m.StartMsg(1, 2, 3, 126208);
    p.AddPairData(m);
    m.EndMsg();
    return Bytes(m.Data().begin(), m.Data().end());
  }
  static TGroupFunctionPair Known(PGN64 pgn, uint32_t field) {
    TGroupFunctionPair p;
    p.Header = FindPGNHeaderByKey(pgn);
    p.Field = field;
    return p;
  }
};

TEST_F(GroupFunctionCommands, PairsWrittenFromTheDefinitionOrByHand) {
  ASSERT_TRUE(FindPGNHeaderByKey(126998));
  ASSERT_TRUE(FindPGNHeaderByKey(128259));

  // A variable text: field number, then length, encoding and the text; counted as its length + 2.
  TGroupFunctionPair text = Known(126998, 1);
  text.Text = "Salon";
  EXPECT_EQ(text.GetBytes(), 7);
  EXPECT_EQ(PairBytes(text), (Bytes{1, 7, 1, 'S', 'a', 'l', 'o', 'n'}));

  // With "Raw" the typed text still goes out whole once a byte count is chosen, and takes what it is written in
  // (its length + 2, whatever the count chosen: the message's room is measured by it); none chosen: not counted,
  // nothing.
  const struct {
    int bytes;
    Bytes sent;
    int counted;
  } rawTexts[] = {{2, {1, 6, 1, 'D', 'e', 'c', 'k'}, 6}, {0, {}, 0}};
  for (const auto& c : rawTexts) {
    SCOPED_TRACE(c.bytes);
    TGroupFunctionPair deck = Known(126998, 1);
    deck.Raw = true;
    deck.Bytes = c.bytes;
    deck.Text = "Deck";
    EXPECT_EQ(deck.GetBytes(), c.counted);
    EXPECT_EQ(PairBytes(deck), c.sent);
  }

  // 2 bytes unsigned at 0.01.
  TGroupFunctionPair speed = Known(128259, 2);
  speed.Value = 12.34;
  EXPECT_EQ(speed.GetBytes(), 2);
  EXPECT_DOUBLE_EQ(speed.GetMultiplier(), 0.01);
  EXPECT_EQ(PairBytes(speed), (Bytes{2, 0xD2, 0x04}));

  // A reserved field's number typed by hand: the editor lists no reserved field, so it shows "Bytes",
  // "Multiplier" and "Signed" for it, with "Raw" off as with it on, and the pair is written as they say.
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "Raw" : "not Raw");
    TGroupFunctionPair reserved = Known(128259, 6);
    reserved.Raw = raw;
    reserved.Value = 5;
    EXPECT_EQ(reserved.FieldDefinition(), nullptr);
    EXPECT_EQ(reserved.GetBytes(), 0) << "no bytes chosen: not counted";
    EXPECT_TRUE(PairBytes(reserved).empty());
    reserved.Bytes = 1;
    EXPECT_EQ(PairBytes(reserved), (Bytes{6, 5}));
    reserved.Bytes = 2;
    reserved.Signed = true;
    reserved.Value = -2;
    ASSERT_TRUE(ParseGroupFunctionMultiplier("0,5", reserved.Multiplier));
    EXPECT_DOUBLE_EQ(reserved.GetMultiplier(), 0.5);
    EXPECT_TRUE(reserved.GetSigned());
    EXPECT_EQ(PairBytes(reserved), (Bytes{6, 0xFC, 0xFF}));
  }

  // An unknown PGN: field 3, 2 bytes, multiplier "0,5", signed, -2.
  TGroupFunctionPair raw;
  raw.Field = 3;
  raw.Bytes = 2;
  ASSERT_TRUE(ParseGroupFunctionMultiplier("0,5", raw.Multiplier));
  raw.Signed = true;
  raw.Value = -2;
  EXPECT_EQ(PairBytes(raw), (Bytes{3, 0xFC, 0xFF}));

  // 8 bytes always signed 64-bit.
  raw.Bytes = 8;
  raw.Multiplier = 1;
  raw.Signed = false;
  EXPECT_EQ(PairBytes(raw), (Bytes{3, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Other counts add nothing.
  raw.Bytes = 5;
  EXPECT_TRUE(PairBytes(raw).empty());
}

// With "Raw" a known field goes out scaled by the multiplier in sight: one refused in red holds the pair back, as
// it does for an unknown PGN, instead of the last good one going out unseen.
TEST_F(GroupFunctionCommands, ARefusedMultiplierHoldsBackARawPairOfAKnownField) {
  TGroupFunctionPair p = Known(128259, 2);
  p.Raw = true;
  p.Bytes = 2;
  p.Multiplier = 0.01;        // the last good multiplier
  p.MultiplierValid = false;  // the edit now shows a text that is no number
  p.Value = 12.34;
  EXPECT_FALSE(p.GetCheckOK());
  p.Raw = false;
  EXPECT_TRUE(p.GetCheckOK()) << "with the definition the multiplier is not used";
}

// A refused multiplier holds the pair back only where it is in sight: field 0 of a known PGN without "Raw" hides
// the multiplier and writes nothing, so Send must not go grey for a red edit the user cannot see.
TEST_F(GroupFunctionCommands, ARefusedMultiplierOutOfSightHoldsNothingBack) {
  const struct {
    PGN64 pgn;
    uint32_t field;
    bool raw;
    bool ok;
  } cases[] = {
      {128259, 0, false, true},   // hidden, the pair writes nothing
      {128259, 0, true, false},   // in sight with Raw
      {128259, 2, true, false},   // Raw over a known field
      {128259, 2, false, true},   // the field's own resolution is used
      {65000, 0, false, false},   // unknown PGN: in sight
      {65000, 3, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pgn << " field " << c.field << " raw " << c.raw);
    TGroupFunctionPair p = Known(c.pgn, c.field);
    p.Raw = c.raw;
    p.MultiplierValid = false;
    EXPECT_EQ(p.GetCheckOK(), c.ok);
  }
}

TEST_F(GroupFunctionCommands, FieldZeroOfAKnownPGNIsNotCounted) {
  std::vector<TGroupFunctionPair> pairs(3, Known(128259, 0));
  pairs[1].Field = 2;
  pairs[1].Value = 1;
  TN2kMessage m("test", 300);
  m.StartMsg(1, 2, 3, 126208);
  AddGroupFunctionPairs(m, pairs);
  m.EndMsg();
  EXPECT_EQ(Bytes(m.Data().begin(), m.Data().end()), (Bytes{1, 2, 0x64, 0x00}));
  // Field 0 with "Raw" and bytes counts.
  pairs[0].Raw = true;
  pairs[0].Bytes = 1;
  EXPECT_EQ(pairs[0].GetBytes(), 1);
}

// A number in a byte count there is no writer for is neither written nor counted: the count byte says as many
// pairs as the message then holds, so a receiver reads the pair after it where it is.
TEST_F(GroupFunctionCommands, AByteCountWithoutAWriterIsNotAnnounced) {
  for (const int bytes : {5, 6, 7, 9, -1}) {
    SCOPED_TRACE(bytes);
    std::vector<TGroupFunctionPair> pairs(2);
    pairs[0].Field = 3;
    pairs[0].Bytes = bytes;
    pairs[0].Value = 7;
    pairs[1].Field = 4;
    pairs[1].Bytes = 1;
    pairs[1].Value = 9;
    EXPECT_EQ(pairs[0].GetBytes(), 0);
    TN2kMessage m("test", 300);
    m.StartMsg(1, 2, 3, 126208);
    AddGroupFunctionPairs(m, pairs);
    m.EndMsg();
    EXPECT_EQ(Bytes(m.Data().begin(), m.Data().end()), (Bytes{1, 4, 9}));
  }
  // A fixed text given by hand still fills the count it is given.
  TGroupFunctionPair text = Known(126996, 3);
  ASSERT_NE(text.FieldDefinition(), nullptr);
  ASSERT_TRUE(text.IsTextField());
  ASSERT_FALSE(text.FieldDefinition()->IsVariableLength());
  text.Raw = true;
  text.Bytes = 5;
  text.Text = "Tide";
  EXPECT_EQ(text.GetBytes(), 5);
  const Bytes sent = PairBytes(text);
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 5), (Bytes{3, 'T', 'i', 'd', 'e'}));
}

// A value over a multiplier of 0 is no number the field holds: the pair says "out of range" in its width, not
// the value as typed.
TEST_F(GroupFunctionCommands, AZeroMultiplierSendsOutOfRange) {
  const struct {
    int bytes;
    bool sign;
    double value;
    Bytes code;
  } cases[] = {
      {1, false, 5, {0xFE}},
      {1, true, 5, {0x7E}},
      {2, false, 5, {0xFE, 0xFF}},
      {2, true, 5, {0xFE, 0x7F}},
      {2, true, -5, {0xFE, 0x7F}},
      {2, true, 0, {0xFE, 0x7F}},
      {3, false, 5, {0xFE, 0xFF, 0xFF}},
      {4, false, 5, {0xFE, 0xFF, 0xFF, 0xFF}},
      {4, true, 5, {0xFE, 0xFF, 0xFF, 0x7F}},
      {8, true, 5, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, signed " << c.sign << ", value " << c.value);
    TGroupFunctionPair p;
    p.Field = 3;
    p.Bytes = c.bytes;
    p.Signed = c.sign;
    p.Value = c.value;
    double multiplier = -1;
    ASSERT_TRUE(ParseGroupFunctionMultiplier("0", multiplier));
    p.Multiplier = multiplier;
    Bytes expected{3};
    expected.insert(expected.end(), c.code.begin(), c.code.end());
    EXPECT_EQ(PairBytes(p), expected);
  }
}

// A variable text is counted as the bytes that go out: a text ISO-8859-1 holds goes one byte a character, any
// other as UTF-16, and a long one is cut to 70 bytes (35 of UTF-16, whole characters). The count is the length byte
// a receiver reads to find the pair after it.
TEST_F(GroupFunctionCommands, AVariableTextIsCountedAsItIsWritten) {
  std::string omegas;
  for (int i = 0; i < 40; ++i) omegas += "\u03A9";
  const struct {
    const char* what;
    std::string text;
    int bytes;
  } cases[] = {{"plain", "Salon", 7},
               {"Latin-1", "Caf\u00E9!", 7},
               {"Greek", "\u03A9mega", 12},
               {"empty", "", 2},
               {"long plain", std::string(80, 'x'), 72},
               {"long Greek", omegas, 36},
               {"emoji", "a\U0001F600", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TGroupFunctionPair p = Known(126998, 1);
    p.Text = c.text;
    EXPECT_EQ(p.GetBytes(), c.bytes);
    const Bytes sent = PairBytes(p);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(static_cast<int>(sent.size()) - 1, p.GetBytes()) << "the field number, then the counted bytes";
    EXPECT_EQ(sent[1], p.GetBytes()) << "the length byte a receiver reads";
  }
}

// An address or a NAME is a pattern of bits: every value of its width, all ones included, goes out as it is, and
// a value that is no whole number of those bits is refused with the reason, neither written nor counted.
TEST_F(GroupFunctionCommands, ABinaryFieldGoesOutBitForBit) {
  const double all48 = 281474976710655.0;  // 2^48 - 1
  const struct {
    PGN64 key;
    uint32_t field;
    double value;
    Bytes sent;  // after the field number; empty: refused
  } cases[] = {
      {130584, 4, 0, {0, 0, 0, 0, 0, 0}},
      {130584, 4, 0x123456789A, {0x9A, 0x78, 0x56, 0x34, 0x12, 0x00}},
      {130584, 4, all48 - 1, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {130584, 4, all48, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {130585, 5, all48, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {130584, 4, all48 + 1, {}},
      {130584, 4, -1, {}},
      {130584, 4, 1e20, {}},
      {130584, 4, 2.5, {}},
      {130584, 4, N2kDoubleNA, {}},
      {130585, 5, std::numeric_limits<double>::quiet_NaN(), {}},
      // A NAME with the arbitrary-address bit: the top bit of 64.
      {126983, 6, 13835058055282163712.0, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
      {126983, 6, 18446744073709551616.0, {}},
      // A 32-bit identifier shown in hexadecimal.
      {MakePGNKey(131052, 981), 4, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {MakePGNKey(131052, 981), 4, 4294967296.0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " field " << c.field << " value " << std::fixed << c.value);
    std::vector<TGroupFunctionPair> pairs(2);
    pairs[0].Header = pairs[1].Header = FindPGNHeaderByKey(c.key);
    pairs[0].Field = c.field;
    ASSERT_NE(pairs[0].FieldDefinition(), nullptr);
    pairs[0].Value = c.value;
    pairs[1].Raw = true;
    pairs[1].Field = 1;
    pairs[1].Bytes = 1;
    pairs[1].Value = 7;
    EXPECT_EQ(pairs[0].GetBytes(), static_cast<int>(pairs[0].FieldDefinition()->ByteLen));
    TN2kMessage m("test", 300);
    m.StartMsg(1, 2, 3, 126208);
    AddGroupFunctionPairs(m, pairs);
    m.EndMsg();
    const Bytes written(m.Data().begin(), m.Data().end());
    if (c.sent.empty()) {
      EXPECT_FALSE(pairs[0].GetCheckOK());
      const std::string problem = pairs[0].ValueProblem();
      EXPECT_NE(problem.find(pairs[0].FieldDefinition()->Description), std::string::npos) << problem;
      EXPECT_NE(problem.find("whole number"), std::string::npos) << problem;
      EXPECT_EQ(written, (Bytes{1, 1, 7})) << "only the pair that goes out is counted";
    } else {
      EXPECT_TRUE(pairs[0].GetCheckOK());
      EXPECT_EQ(pairs[0].ValueProblem(), "");
      Bytes expected{2, static_cast<uint8_t>(c.field)};
      expected.insert(expected.end(), c.sent.begin(), c.sent.end());
      expected.insert(expected.end(), {1, 7});
      EXPECT_EQ(written, expected);
    }
  }
  // With "Raw" the hand-given bytes hold, as for any field, and nothing is refused.
  TGroupFunctionPair raw = Known(130584, 4);
  raw.Raw = true;
  raw.Bytes = 1;
  raw.Value = all48;
  EXPECT_TRUE(raw.GetCheckOK());
  EXPECT_EQ(PairBytes(raw), (Bytes{4, 0xFE}));
}

// A field narrower than its bytes goes out in whole bytes, whose codes for "out of range" are not the field's: over
// every known PGN, each such field takes every code of its bits (its largest and smallest go out as those codes)
// and refuses, with its range, a value one step beyond either end, which would otherwise reach the receiver as
// another value of the field.
TEST_F(GroupFunctionCommands, ANarrowFieldRefusesAValueItsBitsCannotHold) {
  std::vector<std::string> names;
  std::vector<PGN64> keys;
  ListPGNDefinitions(names, keys);
  int narrow = 0;
  for (const PGN64 key : keys) {
    const TPGNHeader* h = FindPGNHeaderByKey(key);
    if (!h) continue;
    for (uint32_t field = 1; field <= h->GetFixedFieldCount() && field <= 255; ++field) {
      TGroupFunctionPair p = Known(key, field);
      const TN2kPGNField* f = p.FieldDefinition();
      if (!f || p.IsTextField() || p.IsBinaryField() || p.IsReservedField()) continue;
      const int bits = f->BitLength;
      if (bits <= 0 || bits >= f->ByteLen * 8) continue;
      ++narrow;
      SCOPED_TRACE(testing::Message() << key << " field " << field << " (" << f->Description << ", " << bits
                                      << (f->Signed ? " bits signed)" : " bits)"));
      const double step = f->GetResolution();
      double offset = 0;
      if (const auto* shifted = dynamic_cast<const TN2kPGNDoubleOffsetField*>(f)) offset = shifted->FOffset;
      const int64_t lowest = f->Signed ? -(int64_t{1} << (bits - 1)) : 0;
      const int64_t highest = f->Signed ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
      for (const int64_t code : {lowest, highest}) {
        p.Value = static_cast<double>(code) * step + offset;
        EXPECT_TRUE(p.GetCheckOK()) << p.ValueProblem();
        const Bytes sent = PairBytes(p);
        ASSERT_EQ(sent.size(), static_cast<size_t>(1 + f->ByteLen));
        uint64_t got = 0;
        for (int i = 0; i < f->ByteLen; ++i) got |= uint64_t{sent[1 + i]} << (8 * i);
        EXPECT_EQ(got, static_cast<uint64_t>(code) & ((uint64_t{1} << (8 * f->ByteLen)) - 1)) << code;
      }
      // Not available goes out as the field's own code: all ones, but for the sign of a signed field. A field of
      // one bit has no such code (all ones is 1): there it is refused.
      p.Value = N2kDoubleNA;
      if (bits == 1) {
        EXPECT_FALSE(p.GetCheckOK());
        EXPECT_NE(p.ValueProblem().find("(1 bits)"), std::string::npos) << p.ValueProblem();
      } else {
        EXPECT_TRUE(p.GetCheckOK()) << p.ValueProblem();
        const Bytes sent = PairBytes(p);
        ASSERT_EQ(sent.size(), static_cast<size_t>(1 + f->ByteLen));
        uint64_t got = 0;
        for (int i = 0; i < f->ByteLen; ++i) got |= uint64_t{sent[1 + i]} << (8 * i);
        const uint64_t na = f->Signed ? (uint64_t{1} << (bits - 1)) - 1 : (uint64_t{1} << bits) - 1;
        EXPECT_EQ(got & ((uint64_t{1} << bits) - 1), na) << "not available";
      }
      // Beyond either end, and (unsigned) a value a little below zero that rounds to it: the writer would send
      // its "out of range".
      std::vector<double> beyond{static_cast<double>(lowest - 1), static_cast<double>(highest + 1)};
      if (!f->Signed) beyond.push_back(-0.4);
      for (const double code : beyond) {
        std::vector<TGroupFunctionPair> pairs{p};
        pairs[0].Value = code * step + offset;
        EXPECT_FALSE(pairs[0].GetCheckOK()) << code;
        const std::string problem = pairs[0].ValueProblem();
        EXPECT_NE(problem.find(f->Description), std::string::npos) << problem;
        EXPECT_NE(problem.find("(" + std::to_string(bits) + " bits)"), std::string::npos) << problem;
        TN2kMessage m("test", 300);
        m.StartMsg(1, 2, 3, 126208);
        AddGroupFunctionPairs(m, pairs);
        m.EndMsg();
        EXPECT_EQ(Bytes(m.Data().begin(), m.Data().end()), Bytes{0}) << "a refused pair is neither sent nor counted";
      }
    }
  }
  EXPECT_GT(narrow, 0) << "the table has fields narrower than their bytes";
  // The reason in the user's units.
  TGroupFunctionPair onOff = Known(129538, 10);
  onOff.Value = 4;
  EXPECT_EQ(onOff.ValueProblem(), "use antenna altitude for 2D mode takes a whole number from 0 to 3 (2 bits)");
  onOff.Value = 3;
  EXPECT_EQ(onOff.ValueProblem(), "");
  // With "Raw" the hand-given bytes hold, as for any field.
  onOff.Raw = true;
  onOff.Bytes = 1;
  onOff.Value = 200;
  EXPECT_TRUE(onOff.GetCheckOK());
  EXPECT_EQ(PairBytes(onOff), (Bytes{10, 200}));
}

// A number field with an offset and a float field go out as a receiver reads them: the value less the offset,
// scaled; the IEEE bytes of the value in the field's width. The bytes are Python's struct.pack of the values
// ('<B' of (1.186 - 1) / 0.002, '<I' of 1500 + 2000000000, '<f', '<d').
TEST_F(GroupFunctionCommands, OffsetAndFloatFieldsGoOutAsTheReceiverReadsThem) {
  const struct {
    PGN64 key;
    uint32_t field;
    double value;
    Bytes sent;  // after the field number
  } cases[] = {
      {127513, 9, 1.186, {0x5D}},  // peukert exponent: resolution 0.002, offset 1
      {127513, 9, 1.5, {0xFA}},
      {127513, 9, 1.0, {0x00}},
      {65007, 1, 1500, {0xDC, 0x99, 0x35, 0x77}},  // real power: offset -2000000000 W
      {65007, 2, -1500, {0x24, 0x8E, 0x35, 0x77}},
      {129045, 4, 1.5, {0x00, 0x00, 0xC0, 0x3F}},  // 32-bit floats
      {129045, 7, -0.25, {0x00, 0x00, 0x80, 0xBE}},
      {130321, 7, 35.5, {0x00, 0x00, 0x0E, 0x42}},
      {MakePGNKey(131052, 981), 6, 1.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}},  // a 64-bit float
      {MakePGNKey(131052, 981), 6, -1234.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x4A, 0x93, 0xC0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " field " << c.field << " value " << c.value);
    TGroupFunctionPair p = Known(c.key, c.field);
    ASSERT_NE(p.FieldDefinition(), nullptr);
    p.Value = c.value;
    EXPECT_TRUE(p.GetCheckOK());
    EXPECT_EQ(p.GetBytes(), static_cast<int>(c.sent.size()));
    Bytes expected{static_cast<uint8_t>(c.field)};
    expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    EXPECT_EQ(PairBytes(p), expected);
  }
}

// One message holds what one fast packet holds: pairs past its room are neither written nor counted, and no text
// goes out cut short. Five texts of 70 characters on a command: two fit (6 + 2 x 73 bytes), the third would not.
TEST_F(GroupFunctionCommands, PairsPastTheMessagesRoomAreNeitherWrittenNorCounted) {
  std::vector<TGroupFunctionPair> pairs(5);
  for (size_t i = 0; i < pairs.size(); ++i) {
    pairs[i] = Known(126998, i % 2 ? 2 : 1);
    ASSERT_TRUE(pairs[i].IsTextField());
    pairs[i].Text = std::string(70, static_cast<char>('A' + i));
    ASSERT_EQ(GroupFunctionPairBytes(pairs[i]), 73u);
  }
  EXPECT_EQ(GroupFunctionPairsThatFit(pairs, kGroupFunctionCommandHeaderBytes), 2u);
  TGroupFunctionCommand c;
  c.PGN = 126998;
  const TN2kMessagePtr m = BuildGroupFunctionCommand(c, pairs);
  const Bytes data(m->Data().begin(), m->Data().end());
  EXPECT_LE(data.size(), kGroupFunctionMaxBytes);
  ASSERT_EQ(data.size(), kGroupFunctionCommandHeaderBytes + 2 * 73);
  EXPECT_EQ(data[5], 2) << "the count is the pairs written";
  // Each written text whole: its field number, its length and kind, then its 70 characters.
  for (size_t i = 0; i < 2; ++i) {
    const size_t at = kGroupFunctionCommandHeaderBytes + i * 73;
    EXPECT_EQ(data[at], i % 2 ? 2 : 1);
    EXPECT_EQ(std::string(data.begin() + static_cast<std::ptrdiff_t>(at + 3),
                          data.begin() + static_cast<std::ptrdiff_t>(at + 73)),
              std::string(70, static_cast<char>('A' + i)));
  }
  // Short pairs all fit.
  for (auto& p : pairs) p.Text = "x";
  EXPECT_EQ(GroupFunctionPairsThatFit(pairs, kGroupFunctionCommandHeaderBytes), 5u);
  EXPECT_EQ(BuildGroupFunctionCommand(c, pairs)->Data()[5], 5);
}

// The field number goes out in one byte: a larger one is refused with the reason, never sent as another field,
// and the pair is not counted.
TEST_F(GroupFunctionCommands, AFieldNumberAboveOneByteIsRefused) {
  const struct {
    PGN64 key;
    uint32_t field;
    bool refused;
  } cases[] = {{127513, 255, false}, {127513, 256, true}, {127513, 300, true}, {0, 300, true}, {0, 65535, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " field " << c.field);
    std::vector<TGroupFunctionPair> pairs(1);
    pairs[0].Header = c.key ? FindPGNHeaderByKey(c.key) : nullptr;
    pairs[0].Raw = c.key != 0;
    pairs[0].Field = c.field;
    pairs[0].Bytes = 1;
    pairs[0].Value = 5;
    TN2kMessage m("test", 300);
    m.StartMsg(1, 2, 3, 126208);
    AddGroupFunctionPairs(m, pairs);
    m.EndMsg();
    const Bytes written(m.Data().begin(), m.Data().end());
    if (c.refused) {
      EXPECT_FALSE(pairs[0].GetCheckOK());
      EXPECT_NE(pairs[0].ValueProblem().find("0 to 255"), std::string::npos) << pairs[0].ValueProblem();
      EXPECT_EQ(written, (Bytes{0}));
    } else {
      EXPECT_TRUE(pairs[0].GetCheckOK());
      EXPECT_EQ(written, (Bytes{1, 255, 5}));
    }
  }
}

TEST_F(GroupFunctionCommands, MultiplierAndCheck) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1", true, 1}, {"0,5", true, 0.5}, {"2.5e-3", true, 0.0025}, {"abc", false, 0}, {"", false, 0}};
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(ParseGroupFunctionMultiplier(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  TGroupFunctionPair raw;
  raw.MultiplierValid = false;
  EXPECT_FALSE(raw.GetCheckOK());
  // A field definition does not need the multiplier.
  TGroupFunctionPair known = Known(128259, 2);
  known.MultiplierValid = false;
  EXPECT_TRUE(known.GetCheckOK());
  known.ValueValid = false;
  EXPECT_FALSE(known.GetCheckOK());
}

TEST_F(GroupFunctionCommands, RequestAndCommandHeadersAndChoices) {
  TGroupFunctionRequest r;
  r.Interval = TGFChoice::RestoreDefault;
  r.Offset = TGFChoice::UseValue;
  r.OffsetMs = 500;
  const TN2kMessagePtr req = BuildGroupFunctionRequest(r, {});
  EXPECT_EQ(req->PGN(), 126208u);
  EXPECT_EQ(req->Priority(), 3);
  EXPECT_EQ(req->Source(), 100);
  EXPECT_EQ(req->Destination(), 255);
  EXPECT_EQ(test::DataOf(req), (Bytes{0x00, 0x11, 0xF0, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x32, 0x00, 0x00}));
  r.Interval = TGFChoice::UseValue;
  r.IntervalMs = 60000;
  r.Offset = TGFChoice::NoChange;
  EXPECT_EQ(test::DataOf(BuildGroupFunctionRequest(r, {})),
            (Bytes{0x00, 0x11, 0xF0, 0x01, 0x60, 0xEA, 0x00, 0x00, 0xFF, 0xFF, 0x00}));

  TGroupFunctionCommand c;
  const struct {
    TGFChoice choice;
    uint8_t byte;
  } priorities[] = {{TGFChoice::UseValue, 0xF3}, {TGFChoice::NoChange, 0xF8}, {TGFChoice::RestoreDefault, 0xF9}};
  for (const auto& p : priorities) {
    c.Priority = p.choice;
    c.PriorityValue = 3;
    const TN2kMessagePtr cmd = BuildGroupFunctionCommand(c, {});
    EXPECT_EQ(cmd->Destination(), 24);
    EXPECT_EQ(test::DataOf(cmd), (Bytes{0x01, 0x00, 0xEE, 0x00, p.byte, 0x00}));
  }
}

TEST_F(GroupFunctionCommands, CommandedAddressWithTheDefaultName) {
  TN2kNameFields name;
  name.IndustryGroup = 4;
  name.DeviceFunction = 130;
  name.DeviceInstanceUpper = 0;
  name.DeviceInstanceLower = 0;
  name.ManufacturerCode = 2046;
  name.UniqueNumber = 1;
  name.DeviceClass = 75;
  name.SystemInstance = 0;
  const TN2kMessagePtr m = BuildCommandedAddress(100, name, 30, true);
  EXPECT_EQ(m->PGN(), 65240u);
  EXPECT_EQ(m->Destination(), 255);
  EXPECT_EQ(m->Priority(), 6);
  EXPECT_EQ(test::DataOf(m), (Bytes{0x01, 0x00, 0xC0, 0xFF, 0x00, 0x82, 0x96, 0xC0, 0x1E}));
}

TEST_F(GroupFunctionCommands, SelectorKeyCarriesTheManufacturerOnlyForProprietaryPGNs) {
  EXPECT_EQ(PGNSelectorKey(127250, 137), PGN64{127250});
  ASSERT_TRUE(IsProprietaryPGN(130820));
  EXPECT_EQ(PGNSelectorKey(130820, 137), MakePGNKey(130820, 137));
}

}  // namespace
}  // namespace tidewell
