#include "definitions/satellite_prns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "definitions/compiled_enums.h"
#include "definitions/n2k_enum_tables.h"

namespace tidewell {
namespace {

std::string SatelliteName(uint64_t prn) {
  return "NAVSTAR satellite with PRN " + std::to_string(prn);
}

TEST(SatellitePRNs, StartEmptyAndTakeEachPRNOnceToEightBits) {
  FillEnumDescriptions();
  ASSERT_NE(N2kSatellitePRNs, nullptr);
  EXPECT_EQ(FindCompiledEnumDescriptions("N2kSatellitePRNs"), N2kSatellitePRNs);
  EXPECT_EQ(N2kSatellitePRNs->Count(), 0u);
  EXPECT_EQ(N2kSatellitePRNs->Description(13), "unknown");

  // The rows go to a fresh table in the program's table's place, which stays empty for the tests after this one.
  const std::unique_ptr<TN2kEnumDescriptions> fresh(NewN2kSatellitePRNDescriptions());
  struct PutBack {
    TN2kEnumDescriptions* const table = N2kSatellitePRNs;
    ~PutBack() { N2kSatellitePRNs = table; }
  } putBack;
  N2kSatellitePRNs = fresh.get();
  EXPECT_TRUE(AddN2kSatellitePRN(13, "GPS BIIR-2  (PRN 13)"));
  EXPECT_FALSE(AddN2kSatellitePRN(13, "another name"));
  EXPECT_FALSE(AddN2kSatellitePRN(0x10D, "PRN 269 wraps to 13"));
  EXPECT_TRUE(AddN2kSatellitePRN(0x105, "PRN 261 wraps to 5"));

  EXPECT_EQ(N2kSatellitePRNs->Description(13), "GPS BIIR-2  (PRN 13)");
  EXPECT_EQ(N2kSatellitePRNs->Description(5), "PRN 261 wraps to 5");
  EXPECT_EQ(N2kSatellitePRNs->Count(), 2u);
  EXPECT_THROW(N2kSatellitePRNs->Add(5, "twice"), EN2kEnumDuplicate);
}

// One thread fills the table while others show PRN fields and list it: every reader sees either no row or
// the whole row, and nothing is lost. A race shows only now and then (a reader caught inside a rehash), so
// the scene is played on many fresh tables.
void FillWhileReading(TN2kEnumDescriptions& prns) {
  std::atomic<bool> writing{true};
  std::atomic<int> failures{0};
  std::atomic<int> readersStarted{0};

  auto reader = [&](uint64_t stride) {
    uint64_t prn = 0;
    size_t lastCount = 0;
    ++readersStarted;
    do {
      prn = (prn + stride) % 256;
      const bool had = prns.HasKey(prn);
      const std::string text = prns.Description(prn);
      if (text != "unknown" && text != SatelliteName(prn)) ++failures;
      if (had && text == "unknown") ++failures;  // rows are never taken away
      const size_t count = prns.Count();
      if (count < lastCount) ++failures;
      lastCount = count;
      if (prn % 16 == 0) {
        std::vector<std::string> lines;
        const std::vector<uint64_t> keys = prns.GetAsStrings(&lines, false);
        if (keys.size() != lines.size()) ++failures;
        for (size_t i = 0; i < keys.size() && i < lines.size(); ++i)
          if (lines[i] != SatelliteName(keys[i])) ++failures;
      }
    } while (writing.load());
  };

  std::vector<std::thread> readers;
  for (uint64_t stride : {1, 7, 31}) readers.emplace_back(reader, stride);
  std::thread writer([&] {
    while (readersStarted.load() < 3) std::this_thread::yield();
    // The second pass finds every PRN present and must leave its row as it is.
    for (int pass = 0; pass < 2; ++pass)
      for (uint64_t prn = 0; prn < 256; ++prn) prns.AddIfMissing(prn, SatelliteName(prn));
    writing = false;
  });
  writer.join();
  for (std::thread& t : readers) t.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(prns.Count(), 256u);
  for (uint64_t prn = 0; prn < 256; ++prn) EXPECT_EQ(prns.Description(prn), SatelliteName(prn));
}

TEST(SatellitePRNs, ReadersAndOneWriterShareTheTable) {
  for (int round = 0; round < 100 && !HasFailure(); ++round) {
    // Readers go through the base type, as the field display does.
    std::unique_ptr<TN2kEnumDescriptions> table(NewN2kSatellitePRNDescriptions());
    FillWhileReading(*table);
  }
}

}  // namespace
}  // namespace tidewell
