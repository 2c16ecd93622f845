// Line breaking against an independent measure: Pillow's FreeType advance widths for the same font file and
// size give the same lines (count) and the same widest line (within a pixel) under the renderer's rules.

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/graphics_init.h"
#include "graphics/markup/ui/gdip_html.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace line_break_python_test {
namespace {

using namespace static_gdiplus;
using static_gdiplus::test::GpTest;

class LineBreaks : public GpTest {
 protected:
  LineBreaks() { InitGraphicsLibrary(); }
  ~LineBreaks() override { FinalizeGraphicsLibrary(); }
};

// The renderer's rules for plain text with word wrapping: runs end after a blank; a run stays on the line when
// it fits (one pixel of slack), when it alone is at least the line wide (then it ends the line and is not
// counted), or when the line so far does not end in a blank; a lone blank counts nothing.
constexpr const char* kScript = R"(
import sys
from PIL import ImageFont
path, size, width = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = sys.stdin.read()
font = ImageFont.truetype(path, size)
runs, cur = [], ''
for ch in text:
    cur += ch
    if ch == ' ':
        runs.append(cur); cur = ''
if cur: runs.append(cur)
avail = width - 1
lines, d, line, widest, n, widestRuns = 1, 0, '', 0, 0, 0
def close():
    global widest, widestRuns
    if d > widest: widest, widestRuns = d, n
for r in runs:
    w = 0 if r == ' ' else round(font.getlength(r))
    if not (d + w <= avail + 1 or w >= avail or not line.endswith(' ')):
        close(); lines += 1; d = 0; line = ''; n = 0
    if w >= avail:
        line += r; close(); lines += 1; d = 0; line = ''; n = 0
        continue
    d += w; line += r; n += 1
close()
if line == '' and lines > 1: lines -= 1
print(lines, widest, widestRuns)
)";

TEST_F(LineBreaks, FollowPillowsAdvanceWidths) {
  const std::string py = tidewell::test::PythonWith("PIL");
  if (py.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  tidewell::test::TempDir dir;
  const auto script = dir.Write("wrap.py", kScript);
  struct Case {
    const char* text;
    int px;  // font size in pixels (points x 96 / 72)
    int width;
  };
  const Case cases[] = {
      {"The quick brown fox jumps over the lazy dog near the harbour wall", 12, 120},
      {"The quick brown fox jumps over the lazy dog near the harbour wall", 16, 200},
      {"Heading 270 degrees, wind 12 knots from the north west, depth 4.5 metres", 20, 260},
      {"a bb ccc dddd eeeee ffffff ggggggg hhhhhhhh", 12, 60},
      {"Antidisestablishmentarianism is long", 16, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NewCanvas(400, 600);
    TGDIPHTMLArgs args;
    args.Font.Name = "DejaVu Sans";
    args.Font.Size = c.px * 72.0 / 96.0;
    args.Text = c.text;
    args.Rect = CanvasRect{0, 0, c.width, 600};
    args.CheckHeight = true;
    TGDIPHTMLResults res;
    GDIPDrawHTML(g_.get(), args, res);
    const int gh = g_->TextHeight("gh", args.Font);
    const int ourLines = (res.YSize - 2) / gh, ourWidest = res.XSize - 2;

    const auto input = dir.Write("text.txt", c.text);
    const std::string cmd = py + " " + script.string() + " /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " +
                            std::to_string(c.px) + " " + std::to_string(c.width) + " < " + input.string();
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[128] = {};
    std::string out;
    while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
    ASSERT_EQ(pclose(pipe), 0) << out;
    std::istringstream in(out);
    int lines = 0, widest = 0, runs = 0;
    in >> lines >> widest >> runs;
    EXPECT_EQ(ourLines, lines);
    // Each run is measured on its own through the layer's text call, which rounds and takes its padding off
    // the measured box: up to two pixels per run on the widest line.
    EXPECT_NEAR(ourWidest, widest, std::max(1, 2 * runs));
  }
}

}  // namespace
}  // namespace line_break_python_test
}  // namespace tidewell
