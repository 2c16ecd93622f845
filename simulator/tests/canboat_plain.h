#pragma once

// What canboatjs, an independent decoder, reads of messages the engine built: each message as one canboat plain
// line (canboat_decode_plain.js), decoded in order.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "messages/n2k_message.h"
#include "testsupport/build_paths.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {

// One plain canboat line of a built message.
inline std::string PlainLine(const IRawMessagePtr& msg) {
  const auto n2k = std::dynamic_pointer_cast<TN2kMessage>(msg);
  if (!n2k) return {};
  const auto data = n2k->Data();
  char head[96];
  std::snprintf(head, sizeof head, "2026-12-15T04:00:00.000Z,%u,%u,%u,%u,%zu", unsigned(n2k->Priority()),
                unsigned(n2k->PGN()), unsigned(n2k->Source()), unsigned(n2k->Destination()), data.size());
  std::string line = head;
  for (uint8_t x : data) {
    char hex[4];
    std::snprintf(hex, sizeof hex, ",%02x", x);
    line += hex;
  }
  return line + "\n";
}

// The messages decoded by canboatjs, one entry each (see canboat_decode_plain.js); the caller has checked the
// peers are there (TW_SKIP_WITHOUT_CANBOAT).
template <class Messages>
nlohmann::json CanboatDecode(const Messages& messages, const TempDir& dir) {
  std::string text;
  for (const auto& msg : messages) text += PlainLine(msg);
  const auto input = dir.Write("built.txt", text);
  const auto output = dir.Path() / "built.json";
  std::string command = NodeCommand();
  for (const std::filesystem::path& argument :
       {SourceDir() / "simulator/tests/canboat_decode_plain.js", *FindPeerModules(), input, output}) {
    command += ' ';
    command += ShellQuoted(argument);
  }
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return nlohmann::json::parse(TempDir::Read(output), nullptr, false);
}

}  // namespace tidewell::test

#define TW_SKIP_WITHOUT_CANBOAT()                                                                          \
  if (!::tidewell::test::FindPeerModules())                                                                \
    TW_PEER_MISSING()                                                                                      \
        << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)"; \
  if (!::tidewell::test::HaveNode()) TW_PEER_MISSING() << "node is not installed"
