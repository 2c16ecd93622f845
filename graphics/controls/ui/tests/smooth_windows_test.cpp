// The progress window and the message box as the program builds them, grabbed offscreen to PNG and checked
// by an independent script (Pillow) at a few pixels against colours it computes from the fill and painter
// formulas: the panel's gradient, the bar's filled and empty parts at 50 %, the buttons' face, the message
// box's shadow and a transparent corner.

#include <QImage>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "graphics/controls/ui/smooth_windows.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// Expected colours come from the formulas, not from the code under test: a vertical gradient between the
// fill's colour pairs (upper half Color -> ColorTo, lower half Mirror -> MirrorTo), the bar's flat
// background, the progress fill's vertical run from Color to ColorTo, and the form's green showing through.
constexpr const char* kCheck = R"PY(
import sys
from PIL import Image

def rgb(c):  # TColor: red in the low byte
    return (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)

def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(rgb(a), rgb(b)))

def near(p, q, tol):
    return max(abs(x - y) for x, y in zip(p[:3], q)) <= tol

fails = []
def check(name, p, q, tol):
    if not near(p, q, tol):
        fails.append(f"{name}: got {p[:3]} want {q} (tol {tol})")

prog = Image.open(sys.argv[1]).convert("RGB")
W, H = prog.size
# Panel: upper half runs 0xFAF1E9 -> 0xEDD8C7 over the inside (border 1 px); at a quarter of the height.
y = H // 4
check("panel upper quarter", prog.getpixel((3, y)), lerp(0xFAF1E9, 0xEDD8C7, (y - 1) / ((H - 2) / 2)), 6)
y = 3 * H // 4
check("panel lower quarter", prog.getpixel((3, y)), lerp(0xEDD8C7, 0xFAF1E9, (y - H / 2) / ((H - 2) / 2)), 6)
# Bar at (45, 245) 544 x 33 at 50 %: empty part is the flat background 0xFFD2AF.
check("bar empty", prog.getpixel((45 + 400, 245 + 16)), rgb(0xFFD2AF), 2)
# Filled part: the upper half runs from 0xFFF1AD towards 0xFF7D1E, so each channel moves monotonically
# between the two down the rows; the lower half is the mirror colour 0xFF7D1E alone (no mirror-to colour).
start, end = rgb(0xFFF1AD), rgb(0xFF7D1E)
column = [prog.getpixel((45 + 100, 245 + row)) for row in range(4, 15)]
for p in column:
    for c in range(3):
        if not (min(start[c], end[c]) - 2 <= p[c] <= max(start[c], end[c]) + 2):
            fails.append(f"bar upper half {p} outside {start} .. {end}")
if not all(a[0] >= b[0] and a[1] >= b[1] for a, b in zip(column, column[1:])):
    fails.append(f"bar upper half does not run towards the end colour: {column}")
check("bar filled lower half", prog.getpixel((45 + 100, 245 + 22)), rgb(0xFF7D1E), 2)
# The transparent corner of the rounded panel shows the form (green).
check("progress corner", prog.getpixel((0, 0)), (0, 255, 0), 0)
# OK button (425, 293) 96 x 28 in tsOffice2003Blue: the middle band of the face is a shade of 0xE3B28D (blue
# dominates, red least).
b = prog.getpixel((425 + 48, 293 + 16))
if not (b[2] > b[1] > b[0]):
    fails.append(f"button middle band {b} is not a shade of the blue face")

box = Image.open(sys.argv[2]).convert("RGB")
W, H = box.size
check("message corner", box.getpixel((0, 0)), (0, 255, 0), 0)
# The shadow (offset 10) darkens the form's green below the panel's bottom edge, away from the corners.
s = box.getpixel((W // 2, H - 4))
if not (s[1] < 250 and s[1] > 60):
    fails.append(f"shadow pixel {s} is not darkened green")
y = H // 4
check("message panel upper quarter", box.getpixel((4, y)), lerp(0xFAF1E9, 0xEDD8C7, (y - 1) / ((H - 12) / 2)), 8)

if fails:
    print("\n".join(fails))
    sys.exit(1)
print("ok")
)PY";

class SmoothWindows : public ::testing::Test {
 protected:
  SmoothWindows() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SmoothWindows() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  static void Green(QWidget& form) {
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(0, 255, 0));
    form.setPalette(pal);
    form.setAutoFillBackground(true);
  }
};

TEST_F(SmoothWindows, LaidOutAsTheProgramBuildsThem) {
  QWidget form;
  const TSmoothProgressWindow w = BuildSmoothProgressWindow(&form);
  EXPECT_EQ(form.size(), QSize(635, 335));
  EXPECT_EQ(w.Label->size(), QSize(620, 193));
  EXPECT_EQ(w.Bar->size(), QSize(544, 33));
  EXPECT_EQ(w.OK->size(), QSize(96, 28));
  EXPECT_EQ(w.OK->ModalResult(), 1);
  EXPECT_EQ(w.Cancel->ModalResult(), 2);
  EXPECT_EQ(w.Panel->Fill().Rounding(), 8);
  EXPECT_EQ(w.Bar->Maximum(), 100);
  EXPECT_EQ(w.Bar->Position(), 0);
  QWidget box;
  const TSmoothMessageBox m = BuildSmoothMessageBox(&box);
  EXPECT_EQ(m.Label->size(), QSize(609, 161));
  EXPECT_EQ(m.Yes->size(), QSize(153, 57));
  EXPECT_EQ(m.Yes->ModalResult(), 6);
  EXPECT_EQ(m.No->ModalResult(), 7);
  EXPECT_EQ(m.Panel->Fill().ShadowOffset(), 10);
}

// The progress window widened for a long message, and made its own size again: the panel covers the window,
// and the bar, anchored left, right and bottom, keeps its margins to the window's edges.
TEST_F(SmoothWindows, TheProgressBarStretchesWithItsWindow) {
  QWidget form;
  const TSmoothProgressWindow w = BuildSmoothProgressWindow(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.resize(1200, 335);
  EXPECT_EQ(w.Panel->geometry(), QRect(0, 0, 1200, 335));
  EXPECT_EQ(w.Bar->geometry(), QRect(45, 245, 1200 - 45 - 46, 33));
  form.resize(635, 400);
  EXPECT_EQ(w.Bar->geometry(), QRect(45, 310, 544, 33));
  form.resize(635, 335);
  EXPECT_EQ(w.Bar->geometry(), QRect(45, 245, 544, 33));
}

// The progress window's OK and Cancel wear the blue style; the message box's Yes and No keep a button's own
// plain grey face. Read from the drawn windows: the face halfway down, beside the caption.
TEST_F(SmoothWindows, OnlyTheProgressWindowsButtonsAreBlue) {
  QWidget form;
  const TSmoothProgressWindow w = BuildSmoothProgressWindow(&form);
  QWidget box;
  const TSmoothMessageBox m = BuildSmoothMessageBox(&box);
  const QImage progress = form.grab().toImage(), message = box.grab().toImage();
  auto middle = [](const QImage& AImage, const QWidget* AButton) {
    return QColor(AImage.pixel(AButton->x() + 8, AButton->geometry().center().y()));
  };
  for (const TVgSmoothButton* b : {w.OK, w.Cancel}) {
    SCOPED_TRACE(b->Caption());
    const QColor c = middle(progress, b);
    EXPECT_TRUE(c.blue() > c.green() + 10 && c.green() > c.red()) << c.name().toStdString();
  }
  for (const TVgSmoothButton* b : {m.Yes, m.No}) {
    SCOPED_TRACE(b->Caption());
    const QColor c = middle(message, b);
    const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
    EXPECT_LE(spread, 6) << c.name().toStdString() << " is no grey";
    EXPECT_EQ(b->Color(), 0x808080u);
  }
}

TEST_F(SmoothWindows, ScreenshotsMatchTheFormulas) {
  const std::string python = test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3 with Pillow (python3-pil) is missing";
  test::TempDir dir;
  const char* keep = std::getenv("TW_KEEP_PICTURES");
  const QString where = keep ? QString(keep) : QString::fromStdString(dir.Path().string());

  QWidget form;
  Green(form);
  const TSmoothProgressWindow w = BuildSmoothProgressWindow(&form);
  w.Label->Caption().SetText("Copying the track files");
  w.Bar->SetGlowAnimation(false);
  w.Bar->SetProgressAnimation(false);
  w.Bar->SetPosition(50);
  const QString prog = where + "/smooth_progress_window.png";
  ASSERT_TRUE(form.grab().toImage().save(prog));

  QWidget boxForm;
  Green(boxForm);
  const TSmoothMessageBox m = BuildSmoothMessageBox(&boxForm);
  m.Label->Caption().SetText("Stop the simulation?");
  m.Panel->Caption().SetLine(true);
  const QString box = where + "/smooth_message_box.png";
  ASSERT_TRUE(boxForm.grab().toImage().save(box));

  const std::string script = (dir.Path() / "check.py").string();
  std::ofstream(script) << kCheck;
  const std::string out = (dir.Path() / "out.txt").string();
  const std::string cmd = python + " " + script + " '" + prog.toStdString() + "' '" + box.toStdString() + "' >" +
                          out + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rc, 0) << text;
}

}  // namespace
}  // namespace tidewell
