#pragma once

// A stand-in SVG importer for the picture tests: it takes the view box from the text and counts the
// elements by their opening brackets; drawing is recorded.

#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/pictures/svg_picture.h"

namespace tidewell::test {

class FakeSVGImport : public TVgSVGImport {
 public:
  bool HasElements() const override { return Elements > 0; }
  int ElementCount() const override { return Elements; }
  std::unique_ptr<TVgBitmap> GenerateBitmap(float, float) override { return nullptr; }
  void Clear() override {
    Elements = 0;
    SetViewRect({});
  }
  void Draw(ICanvas&, const TRectF& ARect, bool ANative) override {
    Drawn.push_back(ARect);
    LastNative = ANative;
  }
  void Draw(TVgGraphics&, const TRectF& ARect, bool ANative, bool ARecreateGraphics) override {
    Drawn.push_back(ARect);
    LastNative = ANative;
    LastRecreate = ARecreateGraphics;
    ++DrawnIntoApi;
  }
  void LoadFromText(const std::string& AText) override {
    Clear();
    if (AText.find("<svg") == std::string::npos) throw std::runtime_error("not SVG");
    Elements = 0;
    for (size_t i = AText.find('<'); i != std::string::npos; i = AText.find('<', i + 1))
      if (i + 1 < AText.size() && AText[i + 1] != '/' && AText[i + 1] != '!' && AText[i + 1] != '?') ++Elements;
    std::smatch m;
    static const std::regex box(R"re(viewBox="([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)")re");
    if (std::regex_search(AText, m, box)) {
      const float x = std::stof(m[1]), y = std::stof(m[2]);
      SetViewRect({x, y, x + std::stof(m[3]), y + std::stof(m[4])});
    }
  }
  void LoadFromFile(const std::filesystem::path&) override {}
  void LoadFromStream(std::istream& AStream) override {
    LoadFromText(std::string(std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>()));
  }
  void SaveToStream(std::ostream&) override {}
  void SaveToFile(const std::filesystem::path&) override {}

  int Elements = 0;
  std::vector<TRectF> Drawn;
  bool LastNative = false;
  bool LastRecreate = false;
  int DrawnIntoApi = 0;  // draws through the drawing-object form
};

// Installs the fake as the importer of every new SVG graphic for the life of the object.
struct UseFakeSVGImport {
  UseFakeSVGImport() {
    SetSVGImportFactory([] { return std::unique_ptr<TVgSVGImport>(std::make_unique<FakeSVGImport>()); });
  }
  ~UseFakeSVGImport() { SetSVGImportFactory(nullptr); }
};

}  // namespace tidewell::test
