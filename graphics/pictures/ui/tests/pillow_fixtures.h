#pragma once

// The picture files Pillow writes (graphics/pictures/tests/data/make_fixtures.py) in a temp folder, with what
// Pillow reads back from each; and a Python runner for checks of our output by Pillow.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "testsupport/build_paths.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {

struct PillowFile {
  int Width = 0, Height = 0;
  std::string Format;
};

inline std::string RunCapture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

struct PillowFixtureSet {
  TempDir dir;
  std::string python = PythonWith("PIL");
  std::map<std::string, PillowFile> files;

  PillowFixtureSet() {
    if (python.empty()) return;
    const std::string script = (SourceDir() / "graphics/pictures/tests/data/make_fixtures.py").string();
    const auto j =
        nlohmann::json::parse(RunCapture(python + " '" + script + "' '" + dir.Path().string() + "'"), nullptr, false);
    if (j.is_discarded()) return;
    for (auto& [name, v] : j.items()) files[name] = {v[0].get<int>(), v[1].get<int>(), v[2].get<std::string>()};
  }
  std::filesystem::path Path(const std::string& name) const { return dir.Path() / name; }
  std::string Bytes(const std::string& name) const { return TempDir::Read(Path(name)); }
  // Pillow's reading of a file: "WIDTH HEIGHT FORMAT".
  std::string PillowSees(const std::filesystem::path& file) const {
    return RunCapture(python + " -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); im.load(); " +
                      "print(im.size[0], im.size[1], im.format)\" '" + file.string() + "' 2>&1");
  }
};

}  // namespace tidewell::test
