/*
 * Tests LookupNMEA0183Header, which answers through a finder function installed with
 * SetNMEA0183HeaderFinder and remembers short keys for each thread. Two tables of fake definitions
 * sit behind two finders, and each definition's text names its table, so a wrong or stale answer
 * shows up as a wrong string. The tables and the installed finder are shared by the whole program:
 * each test fills the tables first, installs a finder, and removes it at the end so that later
 * tests start without one.
 */
#include "messages/nmea0183_msg_header.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

// The text given to the constructor comes back as formatter and as description. The tests read the
// formatter to see which table answered; the remaining overrides only make the class concrete.
class FakeHeader : public INMEA0183MsgHeader {
 public:
  explicit FakeHeader(std::string Formatter) : formatter_(std::move(Formatter)) {}
  const std::string& GetMsgFormatter() const override { return formatter_; }
  const std::string& GetDescription() const override { return formatter_; }
  int GetFieldCount(std::string_view) const override { return 0; }
  int GetFieldIndex(int) const override { return -1; }
  std::string GetFieldParsedData(std::string_view, int, std::string_view) const override { return {}; }
  std::string GetFieldParsedAsHtml(std::string_view, int) const override { return {}; }
  std::string GetAsValueStr(std::string_view, int, const TFormatSettings&) const override { return {}; }
  std::string GetIdentifierStr(std::string_view) const override { return {}; }

 private:
  std::string formatter_;
};

// Two tables of definitions behind two lookups, so that a test can tell which lookup answered. Keys of up
// to five characters, with bytes that a packed key must keep apart ("A" and "A\0", "" and "\0").
struct Table {
  // With std::less<> a string_view can be looked up without building a string, and keys are
  // compared over their full length, zero bytes included. Map nodes stay in place on insertion, so
  // the pointers handed out by Find remain valid.
  std::map<std::string, FakeHeader, std::less<>> headers;
  // Atomic because the worker threads may call Find at the same time; the map needs no lock as
  // long as nobody inserts while they run.
  std::atomic<int> calls{0};
  const INMEA0183MsgHeader* Find(std::string_view key) {
    ++calls;
    const auto it = headers.find(key);
    return it == headers.end() ? nullptr : &it->second;
  }
};
Table first, second;
const INMEA0183MsgHeader* FindInFirst(std::string_view key) {
  return first.Find(key);
}
const INMEA0183MsgHeader* FindInSecond(std::string_view key) {
  return second.Find(key);
}

std::vector<std::string> Keys() {
  std::vector<std::string> keys = {"",
                                   std::string(1, '\0'),
                                   "A",
                                   std::string("A\0", 2),
                                   "GGA",
                                   "RMC",
                                   "VTG",
                                   "GSA",
                                   "GSV",
                                   "HDT",
                                   "HDG",
                                   "MWV",
                                   "DBT",
                                   "DPT",
                                   "VHW",
                                   "MTW",
                                   "XDR",
                                   "GG",
                                   "GGAX",
                                   "PGRME",
                                   "\xFF\xFF\xFF",
                                   "ggA",
                                   "AGG"};
  return keys;
}

void FillTables() {
  // Each test calls this, so that it also works when run alone. The second call changes nothing,
  // which keeps earlier pointers and answers good.
  if (!first.headers.empty()) return;
  const std::vector<std::string> keys = Keys();
  for (size_t i = 0; i < keys.size(); ++i) {
    // The first table knows every other key, the second the rest and a few of the first's.
    if (i % 2 == 0) first.headers.try_emplace(keys[i], "first " + keys[i]);
    // Index 4 ("GGA") is in the first table only, index 19 ("PGRME") in the second only, and index
    // 6 ("VTG") in both with different texts, which would expose an answer remembered from the
    // wrong finder.
    if (i % 2 == 1 || i % 6 == 0) second.headers.try_emplace(keys[i], "second " + keys[i]);
  }
}

std::string Answer(std::string_view key) {
  const INMEA0183MsgHeader* h = LookupNMEA0183Header(key);
  return h ? h->GetMsgFormatter() : "(none)";
}

// Reads the map directly instead of through Find, so working out the expected answer does not
// raise the call counter.
std::string Expected(Table& table, const std::string& key) {
  const auto it = table.headers.find(key);
  return it == table.headers.end() ? "(none)" : it->second.GetMsgFormatter();
}

TEST(NMEA0183MsgHeader, RememberedAnswersAreTheInstalledLookupsAnswers) {
  FillTables();
  const std::vector<std::string> keys = Keys();
  // The fixed seed gives the same sequence of keys on each run, so a failure can be repeated.
  std::mt19937 rng(99);
  SetNMEA0183HeaderFinder(nullptr);
  EXPECT_EQ(LookupNMEA0183Header("GGA"), nullptr);
  for (int pass = 0; pass < 6; ++pass) {
    // Installed again and again, in turns: nothing remembered from one lookup answers for the other.
    Table& table = pass % 2 == 0 ? first : second;
    SetNMEA0183HeaderFinder(pass % 2 == 0 ? &FindInFirst : &FindInSecond);
    for (int i = 0; i < 2000; ++i) {
      const std::string& key = keys[rng() % keys.size()];
      ASSERT_EQ(Answer(key), Expected(table, key)) << "pass " << pass << ", key '" << key << "'";
    }
  }
  SetNMEA0183HeaderFinder(nullptr);
  EXPECT_EQ(LookupNMEA0183Header("GGA"), nullptr) << "a removed lookup answers nothing";
}

TEST(NMEA0183MsgHeader, AFormatterIsLookedUpOncePerThread) {
  FillTables();
  SetNMEA0183HeaderFinder(&FindInFirst);
  // Other tests may have raised the counter already, so only the difference from here on counts.
  const int before = first.calls.load();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Answer("GGA"), "first GGA");
  EXPECT_EQ(first.calls.load() - before, 1);
  // Longer keys are not remembered: every lookup asks.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Answer("PGRME"), "(none)");
  EXPECT_EQ(first.calls.load() - before, 11);

  // Threads remember for themselves and get the same answers.
  std::vector<std::thread> threads;
  // The workers only count mismatches; the test thread checks the total once they have all been
  // joined.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<uint32_t>(t));
      const std::vector<std::string> keys = Keys();
      for (int i = 0; i < 5000; ++i) {
        const std::string& key = keys[rng() % keys.size()];
        if (Answer(key) != Expected(first, key)) ++wrong;
      }
    });
  // The finder may be removed only after the join: a thread still running would get null for keys
  // the table knows and count them as wrong.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  SetNMEA0183HeaderFinder(nullptr);
}

}  // namespace
}  // namespace tidewell
