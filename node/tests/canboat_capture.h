#pragma once

// canboatjs at the far end of the node's NMEA 2000 port: the port opened on a pseudo-terminal in the received-
// message layout canboatjs's Actisense reader takes, and the captured bytes decoded by
// node/tests/canboat_actisense_decode.js into one JSON object per message.

#include "node/io_wiring.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/temp_dir.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::test {

// Creates the protocol handlers and opens the NMEA 2000 port on the pty; false with the reason.
inline bool OpenCanboatGatewayPort(PtyPair& pty, std::string& error) {
  CreateProtocolHandlers();
  if (!pty.Ok()) {
    error = pty.Error();
    return false;
  }
  TProtocolWiring* w = ProtocolWiring();
  w->N2kComThread->SetPortSettings(pty.SlavePath(), 230400, error);
  if (!w->N2kComThread->Initialize(error)) return false;
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  return true;
}

// The captured bytes decoded by canboatjs; nothing, with the command line in error, when the decoder fails.
inline std::optional<nlohmann::json> CanboatDecodeCapture(const std::string& bytes,
                                                          const std::filesystem::path& modules, std::string& error) {
  const auto text = CanboatDecodeCaptureText(bytes, modules, error);
  if (!text) return std::nullopt;
  return nlohmann::json::parse(*text);
}

// canboatjs encodes messages ([{"pgn", "fields"}], field names as canboatjs names them) with
// node/tests/canboat_encode.js: their data payloads as bytes, in order; nothing, with the command line in error,
// when the encoder fails.
inline std::optional<std::vector<std::string>> CanboatEncodePayloads(const nlohmann::json& messages,
                                                                     const std::filesystem::path& modules,
                                                                     std::string& error) {
  TempDir dir;
  const std::filesystem::path input = dir.Write("encode.json", messages.dump());
  const std::filesystem::path output = dir / "encoded.json";
  const std::filesystem::path script = SourceDir() / "node/tests/canboat_encode.js";
  std::string command = NodeCommand();
  for (const std::filesystem::path& argument : {script, modules, input, output}) {
    command += ' ';
    command += ShellQuoted(argument);
  }
  if (std::system(command.c_str()) != 0) {
    error = command;
    return std::nullopt;
  }
  std::vector<std::string> payloads;
  for (const auto& hex : nlohmann::json::parse(TempDir::Read(output))) payloads.push_back(FromHex(hex.get<std::string>()));
  return payloads;
}

}  // namespace tidewell::test
