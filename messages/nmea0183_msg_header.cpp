#include "messages/nmea0183_msg_header.h"

#include <array>
#include <atomic>
#include <cstdint>

#include "messages/message_text.h"
#include "messages/raw_message.h"

namespace tidewell {

void INMEA0183MsgHeader::AppendFieldLine(std::string_view AMsg, int FieldIndex, std::string& Out,
                                         std::string_view NewLine) const {
  AppendFieldCaption(Out, GetFieldIndex(FieldIndex));
  AppendFieldParsedData(AMsg, FieldIndex, Out, NewLine);
}

void INMEA0183MsgHeader::AppendFieldLines(std::string_view AMsg, TParsedLines& Out, std::string_view NewLine) const {
  const int count = GetFieldCount(AMsg);
  for (int i = 0; i < count; ++i) {
    AppendFieldLine(AMsg, i, Out.Text, NewLine);
    Out.EndLine();
  }
}

namespace {

struct TInstalledFinder {
  std::atomic<TNMEA0183HeaderFinder> Finder{nullptr};
  // Counts the installations: what a thread remembers of one lookup is forgotten when another is installed.
  std::atomic<uint64_t> Generation{1};
};

// Written while the program starts, read by every receive thread.
TInstalledFinder& Installed() {
  static TInstalledFinder installed;
  return installed;
}

// The answers of the installed lookup for the formatters a thread met last. Every received sentence asks
// for its definition once; a formatter key of three characters or fewer is packed into one number (its
// length in the top byte), so a remembered answer costs a compare instead of hashing a string and searching
// the table. Two answers per set of keys: the one used less recently makes room.
class TRememberedHeaders {
 public:
  static bool Packs(std::string_view Key) { return Key.size() <= 3; }

  const INMEA0183MsgHeader* Find(std::string_view Key, uint64_t Generation, TNMEA0183HeaderFinder Finder) {
    const uint32_t packed = Pack(Key);
    TSet& set = FSets[SetOf(packed)];
    for (uint8_t way = 0; way < 2; ++way) {
      const TEntry& e = set.Ways[way];
      if (e.Generation == Generation && e.Key == packed) {
        set.Recent = way;
        return e.Header;
      }
    }
    const uint8_t way = set.Recent ^ 1;
    TEntry& e = set.Ways[way];
    e.Header = Finder(Key);
    e.Key = packed;
    e.Generation = Generation;
    set.Recent = way;
    return e.Header;
  }

 private:
  struct TEntry {
    uint64_t Generation = 0;  // 0: empty
    uint32_t Key = 0;
    const INMEA0183MsgHeader* Header = nullptr;
  };
  struct TSet {
    std::array<TEntry, 2> Ways{};
    uint8_t Recent = 0;
  };
  static constexpr size_t kSetBits = 7;

  static uint32_t Pack(std::string_view Key) {
    uint32_t packed = static_cast<uint32_t>(Key.size()) << 24;
    for (size_t i = 0; i < Key.size(); ++i) packed |= static_cast<uint32_t>(static_cast<uint8_t>(Key[i])) << (8 * i);
    return packed;
  }
  static size_t SetOf(uint32_t Packed) {
    uint32_t h = Packed * 0x9E3779B1u;
    h ^= h >> 15;
    return h & ((1u << kSetBits) - 1);
  }

  std::array<TSet, size_t{1} << kSetBits> FSets{};
};

}  // namespace

void SetNMEA0183HeaderFinder(TNMEA0183HeaderFinder Finder) {
  TInstalledFinder& installed = Installed();
  installed.Finder.store(Finder);
  installed.Generation.fetch_add(1);
}

const INMEA0183MsgHeader* LookupNMEA0183Header(std::string_view AMsg) {
  TInstalledFinder& installed = Installed();
  const uint64_t generation = installed.Generation.load(std::memory_order_acquire);
  const TNMEA0183HeaderFinder finder = installed.Finder.load(std::memory_order_acquire);
  if (!finder) return nullptr;
  if (!TRememberedHeaders::Packs(AMsg)) return finder(AMsg);
  thread_local TRememberedHeaders remembered;
  return remembered.Find(AMsg, generation, finder);
}

}  // namespace tidewell
