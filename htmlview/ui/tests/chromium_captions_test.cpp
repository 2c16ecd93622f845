// Tables with captions against headless Chromium: the caption and its table are kept clear of a float as one
// (both beside it), automatic side margins place the two as they place a table alone, and the caption's side
// comes from its style as well as from its ALIGN attribute. The table's own box is not compared (the browser's
// takes in the caption); the caption, the cells and what follows are, exactly.

#include <gtest/gtest.h>

#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/ui/tests/box_font.h"
#include "htmlview/ui/tests/chromium_boxes.h"

namespace tidewell::htmlview {
namespace chromium_captions_test {
namespace {

constexpr int kFrameWidth = 600;

std::string Box(int w, int h = 10) {
  return "<div style=\"width:" + std::to_string(w) + "px;height:" + std::to_string(h) + "px\"></div>";
}

struct Case {
  std::string name, style, body;
};

std::vector<Case> Cases() {
  const std::string cells = "<tr><td id=c0>" + Box(40) + "</td><td id=c1>" + Box(20) + "</td></tr>";
  const std::string floatBox = "<div id=f style=\"float:left;width:50px;height:60px\"></div>";
  const std::string after = "<div id=after>" + Box(10) + "</div>";
  auto table = [&](const std::string& captionAttrs, const std::string& caption) {
    return "<table id=t><caption id=cap" + captionAttrs + ">" + caption + "</caption>" + cells + "</table>";
  };
  const std::string text = "ab";
  return {
      {"float", "", floatBox + table("", Box(30, 20))},
      {"floattext", "", floatBox + table("", text)},
      {"floatbottom", "", floatBox + table(" align=bottom", Box(30, 20))},
      {"automargins", "table{margin:0 auto}", table("", Box(30, 20))},
      {"automarginstext", "table{margin:0 auto}", table("", text)},
      {"autoleft", "table{margin-left:auto}", table("", Box(30, 20))},
      {"autoright", "table{margin-right:auto}", table("", Box(30, 20)) + after},
      {"top", "", table("", Box(30, 20)) + after},
      {"bottomalign", "", table(" align=bottom", Box(30, 20)) + after},
      {"bottomcss", "caption{caption-side:bottom}", table("", Box(30, 20)) + after},
      {"bottomstyleattr", "", table(" style=\"caption-side:bottom\"", Box(30, 20)) + after},
      {"bottominherited", "table{caption-side:bottom}", table("", Box(30, 20)) + after},
      {"cssovertakesalign", "caption{caption-side:top}", table(" align=bottom", Box(30, 20)) + after},
      {"alignovertakesinherited", "table{caption-side:top}", table(" align=bottom", Box(30, 20)) + after},
      {"bogusside", "caption{caption-side:left}", table("", Box(30, 20)) + after},
  };
}

const std::string kTableStyle = "td,th{vertical-align:top}";

class ChromiumCaptions : public test::ChromiumBoxFontSuite {
 protected:
  static void SetUpTestSuite() {
    Run(
        [](const std::string& faceRules) {
          TFrames frames;
          for (const Case& c : Cases())
            frames.emplace_back(c.name, test::ChromiumPage(faceRules, kTableStyle + " " + c.style, c.body));
          return frames;
        },
        "testsupport/htmlview/element_box_probe.js", kFrameWidth, 400);
  }
};

TEST_F(ChromiumCaptions, CaptionCellAndFollowingBoxesMatch) {
  const auto theirs = test::ChromiumBoxes(Result->Json);
  ASSERT_FALSE(theirs.empty()) << Result->Json.substr(0, 400);
  int compared = 0;
  for (const Case& c : Cases()) {
    const std::string dump = test::OurLayout(test::OurPage(kTableStyle + " " + c.style, c.body), kFrameWidth);
    SCOPED_TRACE(c.name + "\n" + dump);
    auto frame = theirs.find(c.name);
    ASSERT_NE(frame, theirs.end());
    const test::TBoxes ours = test::DumpBoxes(dump);
    for (const auto& [id, box] : frame->second) {
      if (id == "t") continue;
      SCOPED_TRACE(id);
      auto it = ours.find(id);
      ASSERT_NE(it, ours.end()) << "no box of ours";
      EXPECT_NEAR(it->second.Left, box.Left, 0.01) << "left";
      EXPECT_NEAR(it->second.Width, box.Width, 0.01) << "width";
      EXPECT_NEAR(it->second.Top, box.Top, 0.01) << "top";
      EXPECT_NEAR(it->second.Height, box.Height, 0.01) << "height";
      ++compared;
    }
  }
  EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace chromium_captions_test
}  // namespace tidewell::htmlview
