// The smooth progress bar on screen: the filled and empty parts at 50 %, the glow band's brightest column,
// the real 10 ms timer moving the value, the styles and the persistence registration.

#include <QAccessible>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell {
namespace {

class SmoothProgressBar : public ::testing::Test {
 protected:
  SmoothProgressBar() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SmoothProgressBar() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  // Solid fills without borders, shadows or overlays, so that pixels can be computed.
  static void MakePlain(TVgSmoothProgressBar& b, TColor bg, TColor fg) {
    for (auto [f, c] : {std::pair{&b.Appearance().BackGroundFill(), bg}, {&b.Appearance().ProgressFill(), fg}}) {
      f->SetColor(c);
      f->SetColorTo(c);
      f->SetColorMirror(clNone);
      f->SetColorMirrorTo(clNone);
      f->SetBorderColor(clNone);
      f->SetShadowColor(clNone);
    }
    b.Appearance().SetShadows(false);
    b.Appearance().SetOverlays(false);
  }
};

int Near(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST_F(SmoothProgressBar, FilledAndEmptyPartsAndTheGlowBand) {
  TVgSmoothProgressBar bar;
  bar.AnimationTimer().stop();  // the test steps the ticks
  bar.resize(544, 33);
  MakePlain(bar, 0xFFD2AF, 0x1E7DFF);
  EXPECT_FALSE(bar.autoFillBackground());
  bar.SetProgressAnimation(false);
  bar.SetPosition(50);
  bar.SetGlowAnimation(false);
  QImage img = bar.grab().toImage();
  EXPECT_LE(Near(img.pixel(100, 16), qRgb(0xFF, 0x7D, 0x1E)), 1);  // filled: TColor 0x1E7DFF
  EXPECT_LE(Near(img.pixel(400, 16), qRgb(0xAF, 0xD2, 0xFF)), 1);  // empty
  // The glow rests 150 ticks, then moves 3 px a tick from -40: after 190 ticks it is at 80.
  bar.SetGlowAnimation(true);
  for (int i = 0; i < 190; ++i) bar.AnimationTick();
  ASSERT_EQ(bar.GlowPos(), 80);
  img = bar.grab().toImage();
  if (const char* dir = std::getenv("TW_KEEP_PICTURES")) img.save(QString("%1/smooth_bar_glow.png").arg(dir));
  // White at alpha 120 over the fill at the band's centre (the gradient spans the half grown by a pixel, so
  // the pixel next to the centre has a little less), fading to the fill 30 px away.
  auto over = [](int c) { return static_cast<int>(std::lround(c + (255 - c) * 120 / 255.0)); };
  int brightest = 5;
  for (int x = 5; x < 265; ++x)
    if (qBlue(img.pixel(x, 16)) > qBlue(img.pixel(brightest, 16))) brightest = x;
  EXPECT_LE(std::abs(brightest - 80), 2);
  EXPECT_LE(Near(img.pixel(brightest, 16), qRgb(over(0xFF), over(0x7D), over(0x1E))), 8);
  EXPECT_LE(Near(img.pixel(115, 16), qRgb(0xFF, 0x7D, 0x1E)), 1);
  EXPECT_LE(Near(img.pixel(45, 16), qRgb(0xFF, 0x7D, 0x1E)), 1);
  // The band is clipped to the filled part.
  EXPECT_LE(Near(img.pixel(400, 16), qRgb(0xAF, 0xD2, 0xFF)), 1);
}

// Upright, the glow band rises from the bottom as it moves: its brightest row is as far above the bottom as the
// band has gone, and the fill shows again 30 px above and below it.
TEST_F(SmoothProgressBar, TheUprightGlowBandRisesFromTheBottom) {
  TVgSmoothProgressBar bar;
  bar.AnimationTimer().stop();  // the test steps the ticks
  bar.resize(33, 300);
  MakePlain(bar, 0xFFD2AF, 0x1E7DFF);
  bar.SetDirection(pbdVertical);
  bar.SetProgressAnimation(false);
  bar.SetPosition(100);
  bar.grab();  // the bar knows its painted size
  auto brightestRow = [&] {
    const QImage img = bar.grab().toImage();
    int best = 5;
    for (int y = 5; y < 295; ++y)
      if (qBlue(img.pixel(16, y)) > qBlue(img.pixel(16, best))) best = y;
    return std::pair{best, img};
  };
  for (int i = 0; i < 190; ++i) bar.AnimationTick();
  ASSERT_EQ(bar.GlowPos(), 80);
  auto [row, img] = brightestRow();
  EXPECT_LE(std::abs(row - (300 - 80)), 3);
  EXPECT_LE(Near(img.pixel(16, 300 - 80 - 40), qRgb(0xFF, 0x7D, 0x1E)), 1);
  EXPECT_LE(Near(img.pixel(16, 300 - 80 + 40), qRgb(0xFF, 0x7D, 0x1E)), 1);
  for (int i = 0; i < 30; ++i) bar.AnimationTick();
  ASSERT_EQ(bar.GlowPos(), 170);
  EXPECT_LE(std::abs(brightestRow().first - (300 - 170)), 3);
}

TEST_F(SmoothProgressBar, TheTimerMovesTheValueAndReportsEachStep) {
  QWidget form;
  TVgSmoothProgressBar bar(&form);
  form.show();
  std::vector<double> seen;
  bar.OnPositionChanged = [&](TObject* s, double v) {
    EXPECT_EQ(s, static_cast<TObject*>(&bar));
    seen.push_back(v);
  };
  bar.SetPosition(100);
  EXPECT_EQ(bar.Position(), 0);
  ASSERT_TRUE(test::WaitUntil([&] { return bar.Position() == 100; }, 20000));
  ASSERT_GE(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen.front(), 100.0 / 15);
  EXPECT_EQ(seen.back(), 100);
}

// While a window description is read neither animation runs: a position takes effect at once (and is reported
// once), the glow rests. Afterwards a new value is approached smoothly again.
TEST_F(SmoothProgressBar, WhileLoadingAPositionTakesEffectAtOnce) {
  TVgSmoothProgressBar bar;
  bar.AnimationTimer().stop();
  bar.resize(544, 33);
  (void)bar.grab();
  std::vector<double> seen;
  bar.OnPositionChanged = [&](TObject*, double v) { seen.push_back(v); };
  bar.BeginLoad();
  bar.SetPosition(60);
  EXPECT_EQ(bar.Position(), 60);
  EXPECT_EQ(seen, std::vector<double>{60});
  EXPECT_FALSE(bar.AnimationInProgress());
  for (int i = 0; i < 190; ++i) bar.AnimationTick();
  EXPECT_EQ(bar.GlowPos(), -40) << "the glow rests while loading";
  EXPECT_EQ(seen.size(), 1u);
  bar.Loaded();
  bar.SetPosition(90);
  EXPECT_EQ(bar.Position(), 60);
  bar.AnimationTick();
  EXPECT_DOUBLE_EQ(bar.Position(), 62);
}

// The glow crosses the filled part as it was last painted: a bar resized but not yet painted again keeps the
// old extent, so the band does not run on into a part that is not shown filled yet.
TEST_F(SmoothProgressBar, TheGlowCrossesTheFilledPartAsLastPainted) {
  TVgSmoothProgressBar bar;
  bar.AnimationTimer().stop();
  bar.SetProgressAnimation(false);
  bar.SetPosition(50);
  bar.resize(100, 20);
  (void)bar.grab();  // filled part about 49 px wide
  bar.resize(544, 33);
  // 150 ticks of rest, then 3 px a tick from -40: past 49 after 30 ticks it starts again from -60.
  for (int i = 0; i < 180; ++i) bar.AnimationTick();
  EXPECT_EQ(bar.GlowPos(), -60);
  (void)bar.grab();
  for (int i = 0; i < 150 + 40; ++i) bar.AnimationTick();
  EXPECT_EQ(bar.GlowPos(), 60) << "now over the 270 px the bar was painted with";
}

// Assign takes the other bar's shown value, not its target; the copy then rests there instead of sliding back
// to the target it had before.
TEST_F(SmoothProgressBar, AssignTakesTheShownValueAndRestsThere) {
  TVgSmoothProgressBar source, bar;
  source.AnimationTimer().stop();
  bar.AnimationTimer().stop();
  source.SetProgressAnimation(false);
  source.SetPosition(50);
  source.SetProgressAnimation(true);
  source.SetPosition(90);  // still at 50 on screen, heading for 90
  source.SetMarqueeSize(25);
  source.SetMarqueeColor(0x0000FF);
  bar.Assign(source);
  EXPECT_EQ(bar.MarqueeSize(), 25);
  EXPECT_EQ(bar.MarqueeColor(), 0x0000FFu);
  EXPECT_EQ(bar.Position(), 50);
  EXPECT_EQ(bar.NextPosition(), 0);
  EXPECT_FALSE(bar.AnimationInProgress());
  for (int i = 0; i < 10; ++i) bar.AnimationTick();
  EXPECT_EQ(bar.Position(), 50);
}

// Whichever animation setting the two bars have, the copy shows the value copied and reports nothing: taking
// over a setting is no new position, and switching animation off must not settle the copy on its old target.
TEST_F(SmoothProgressBar, AssignShowsTheCopiedValueWhateverTheAnimationSettings) {
  for (const auto& [sourceAnimates, copyAnimates] : {std::pair{false, true}, {true, false}, {false, false}}) {
    SCOPED_TRACE(std::string("source animates ") + (sourceAnimates ? "yes" : "no") + ", copy " +
                 (copyAnimates ? "yes" : "no"));
    TVgSmoothProgressBar source, bar;
    source.AnimationTimer().stop();
    bar.AnimationTimer().stop();
    source.SetProgressAnimation(false);
    source.SetPosition(50);
    source.SetProgressAnimation(sourceAnimates);
    bar.SetProgressAnimation(false);
    bar.SetPosition(20);
    bar.SetProgressAnimation(copyAnimates);
    std::vector<double> reports;
    bar.OnPositionChanged = [&](TObject*, double v) { reports.push_back(v); };
    bar.Assign(source);
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_EQ(bar.ProgressAnimation(), sourceAnimates);
    EXPECT_TRUE(reports.empty()) << "reported " << reports.front();
    for (int i = 0; i < 5; ++i) bar.AnimationTick();
    EXPECT_EQ(bar.Position(), 50) << "the copy slid away from the value copied";
  }
}

// A value copied from another bar is held to a bound set afterwards as any value is: the copy never shows a
// value beyond its bounds, whether it animates or not, and a target within the new bounds stays.
TEST_F(SmoothProgressBar, AValueCopiedIsHeldToANewBound) {
  const struct {
    const char* name;
    double target, copied;    // the bar's own target, the value it shows after Assign
    double minimum, maximum;  // set in this order, NaN: left alone
    double shown, newTarget;
  } cases[] = {
      {"maximum between the target and the value copied", 20, 80, NAN, 50, 50, 20},
      {"maximum below both", 20, 80, NAN, 10, 10, 10},
      {"maximum above the value copied", 20, 80, NAN, 90, 80, 20},
      {"minimum between the value copied and the target", 70, 10, 40, NAN, 40, 70},
      {"minimum above both", 70, 10, 85, NAN, 85, 85},
  };
  for (const auto& c : cases) {
    for (const bool animate : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (animate ? ", animated" : ", no animation"));
      TVgSmoothProgressBar source, bar;
      source.AnimationTimer().stop();
      bar.AnimationTimer().stop();
      source.SetProgressAnimation(false);
      source.SetPosition(c.copied);
      bar.SetProgressAnimation(false);
      bar.SetPosition(c.target);
      bar.Assign(source);
      ASSERT_EQ(bar.Position(), c.copied);
      bar.SetProgressAnimation(animate);
      if (!std::isnan(c.minimum)) bar.SetMinimum(c.minimum);
      if (!std::isnan(c.maximum)) bar.SetMaximum(c.maximum);
      EXPECT_EQ(bar.NextPosition(), c.newTarget);
      for (int i = 0; i < 400; ++i) {
        bar.AnimationTick();
        ASSERT_LE(bar.Position(), bar.Maximum()) << "tick " << i;
        ASSERT_GE(bar.Position(), bar.Minimum()) << "tick " << i;
      }
      EXPECT_EQ(bar.Position(), c.shown);
      EXPECT_EQ(bar.NextPosition(), c.newTarget);
    }
  }
}

TEST_F(SmoothProgressBar, StylesAndTones) {
  TVgSmoothProgressBar bar;
  bar.Appearance().BackGroundFill().SetColor(0x010101);
  bar.SetComponentStyle(tsCustom);
  EXPECT_EQ(bar.Appearance().BackGroundFill().Color(), 0x010101u);
  bar.SetComponentStyle(tsOffice2019Black);
  EXPECT_EQ(bar.UIStyle(), tsOffice2019Black);
  EXPECT_EQ(bar.Appearance().BackGroundFill().Color(), 0x303132u);
  EXPECT_EQ(bar.Appearance().BackGroundFill().BorderColor(), 0x686868u);
  EXPECT_EQ(bar.Appearance().ProgressFill().Color(), 0x828282u);
  EXPECT_EQ(bar.Appearance().ProgressFill().ColorTo(), clNone);
  EXPECT_EQ(bar.Appearance().ProgressFill().GradientMirrorType(), gtNone);
  EXPECT_FALSE(bar.Appearance().Overlays());
  EXPECT_TRUE(bar.GlowAnimation());
  EXPECT_EQ(bar.Appearance().Font().Color(), 0xFFFFFFu);
  bar.SetComponentStyle(tsOffice2007Luna);
  EXPECT_EQ(bar.Appearance().ProgressFill().ColorMirrorTo(), 0xFFDBC0u);
  EXPECT_TRUE(bar.Appearance().Overlays());
  TColorTones t;
  t.Foreground = {0x111111, 0x222222, 0};
  t.Selected = {0x333333, 0x444444, 0x555555};
  bar.SetColorTones(t);
  EXPECT_EQ(bar.UIStyle(), tsOffice2007Luna);
  EXPECT_EQ(bar.Appearance().BackGroundFill().ColorMirrorTo(), 0x111111u);
  EXPECT_EQ(bar.Appearance().ProgressFill().BorderColor(), 0x444444u);
  EXPECT_EQ(bar.Appearance().Font().Color(), 0x555555u);
  EXPECT_FALSE(bar.GlowAnimation());
}

// The styles' fills: the background's two colours, the progress fill's second and mirror colours and its
// mirror's gradient (tsTerminal leaves the one the bar had).
TEST_F(SmoothProgressBar, StylesSetTheGradientsAndMirrors) {
  struct TCase {
    TVgStyle Style;
    TColor Back, BackTo, ColorTo, Mirror, MirrorTo;
    TVgGradientType MirrorType;
  };
  const std::vector<TCase> cases{
      {tsOffice2007Luna, 0xFFD2AF, 0xFFD2AF, 0xFFDDC4, 0xFFD1AD, 0xFFDBC0, gtVertical},
      {tsTerminal, clBtnFace, clBtnFace, 0xC0C0C0, clNone, clNone, gtHorizontal},
      {tsOffice2010Blue, 0xFDF6EF, 0xF0DAC7, clNone, clNone, clNone, gtVertical},
      {tsWindows10, 0xF7F6F5, 0xF7F6F5, clNone, clNone, clNone, gtVertical},
      {tsOffice2019White, 0xFFFFFF, 0xFFFFFF, clNone, clNone, clNone, gtNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    TVgSmoothProgressBar bar;
    bar.Appearance().ProgressFill().SetGradientMirrorType(gtHorizontal);
    bar.SetGlowAnimation(false);
    bar.SetComponentStyle(c.Style);
    EXPECT_EQ(bar.Appearance().BackGroundFill().Color(), c.Back);
    EXPECT_EQ(bar.Appearance().BackGroundFill().ColorTo(), c.BackTo);
    EXPECT_EQ(bar.Appearance().ProgressFill().ColorTo(), c.ColorTo);
    EXPECT_EQ(bar.Appearance().ProgressFill().ColorMirror(), c.Mirror);
    EXPECT_EQ(bar.Appearance().ProgressFill().ColorMirrorTo(), c.MirrorTo);
    EXPECT_EQ(bar.Appearance().ProgressFill().GradientMirrorType(), c.MirrorType);
    EXPECT_TRUE(bar.GlowAnimation());
  }
}

// A marquee bar shows no filled part whatever its position: only the band runs over the background.
TEST_F(SmoothProgressBar, AMarqueeShowsNoFill) {
  TVgSmoothProgressBar bar;
  bar.resize(544, 33);
  MakePlain(bar, 0xFFD2AF, 0x1E7DFF);
  bar.SetProgressAnimation(false);
  bar.SetPosition(50);
  bar.SetMarqueeSize(10);
  bar.SetStyle(pbstMarquee);
  const QImage img = bar.grab().toImage();
  const double band = bar.GlowPos();
  int checked = 0;
  for (int x = 5; x < 265; x += 10)
    if (std::abs(x - band) > 14) {
      EXPECT_LE(Near(img.pixel(x, 16), qRgb(0xAF, 0xD2, 0xFF)), 1) << x;
      ++checked;
    }
  EXPECT_GT(checked, 20);
}

// Upright, the marquee band runs the bar's height: on a tall narrow bar it goes on up to the top and past it by
// twice its size before it comes in again from twice its size below the bottom.
TEST_F(SmoothProgressBar, AnUprightMarqueeRunsUpToTheTop) {
  TVgSmoothProgressBar bar;
  bar.resize(20, 300);
  MakePlain(bar, 0xFFFFFF, 0xFFFFFF);
  bar.SetDirection(pbdVertical);
  bar.SetMarqueeInterval(0);  // the test steps the band
  bar.SetMarqueeColor(0x0000FF);
  bar.SetMarqueeSize(10);
  bar.SetStyle(pbstMarquee);
  bool reachedTheTop = false;
  double before = bar.GlowPos();
  for (int i = 0; i < 100; ++i) {
    bar.MarqueeTick();
    if (bar.GlowPos() < before) break;
    before = bar.GlowPos();
    if (before >= 292 && before <= 298) {
      const QImage img = bar.grab().toImage();
      int red = 0;
      for (int y = 0; y < 8; ++y)
        if (qRed(img.pixel(10, y)) > 200 && qGreen(img.pixel(10, y)) < 230) ++red;
      reachedTheTop = red > 0;
    }
  }
  EXPECT_TRUE(reachedTheTop) << "the band never showed at the top";
  EXPECT_GT(before, 300 + 2 * 10 - 8);
  EXPECT_LE(before, 300 + 2 * 10 + 8);
  EXPECT_EQ(bar.GlowPos(), -2 * 10);
}

// The glow band shows only over a positive value: on a bar from -50 the glow passes over a filled part that
// ends below 0 unseen, and shows once the value is above 0.
TEST_F(SmoothProgressBar, TheGlowShowsOnlyOverAValueAboveZero) {
  TVgSmoothProgressBar bar;
  bar.AnimationTimer().stop();  // the test steps the ticks
  bar.resize(544, 33);
  MakePlain(bar, 0xFFD2AF, 0x1E7DFF);
  bar.SetProgressAnimation(false);
  bar.SetMinimum(-50);
  bar.SetMaximum(50);
  bar.SetPosition(-20);  // filled up to about 30 %
  bar.grab();            // the bar knows its painted size
  for (int i = 0; i < 190; ++i) bar.AnimationTick();
  ASSERT_EQ(bar.GlowPos(), 80);
  const auto brightness = [&] {
    const QImage img = bar.grab().toImage();
    int most = 0;
    for (int x = 60; x <= 100; ++x) most = std::max(most, qBlue(img.pixel(x, 16)));
    return most;
  };
  EXPECT_LE(std::abs(brightness() - 0x1E), 1) << "the plain fill (TColor 0x1E7DFF)";
  bar.SetPosition(20);
  EXPECT_GT(brightness(), 0x1E + 60) << "white over the fill at the band";
}

// A marquee with an interval of 0 (or less) stands still, however the interval and the style are set, while a
// marquee at 10 ms beside it moves on; given an interval again it moves.
TEST_F(SmoothProgressBar, AMarqueeWithoutIntervalStandsStill) {
  struct TCase {
    const char* Name;
    std::function<void(TVgSmoothProgressBar&)> Set;
  };
  const std::vector<TCase> cases{
      {"interval, then style",
       [](TVgSmoothProgressBar& b) {
         b.SetMarqueeInterval(0);
         b.SetStyle(pbstMarquee);
       }},
      {"style, then interval",
       [](TVgSmoothProgressBar& b) {
         b.SetStyle(pbstMarquee);
         b.SetMarqueeInterval(0);
       }},
      {"style set again",
       [](TVgSmoothProgressBar& b) {
         b.SetStyle(pbstMarquee);
         b.SetMarqueeInterval(0);
         b.SetStyle(pbstNormal);
         b.SetStyle(pbstMarquee);
       }},
      {"a negative interval",
       [](TVgSmoothProgressBar& b) {
         b.SetStyle(pbstMarquee);
         b.SetMarqueeInterval(-5);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QWidget form;
    form.resize(300, 100);
    TVgSmoothProgressBar moving(&form), still(&form);
    for (TVgSmoothProgressBar* b : {&moving, &still}) b->SetMarqueeSize(1000000);  // the band never wraps
    moving.setGeometry(0, 0, 300, 40);
    still.setGeometry(0, 50, 300, 40);
    moving.SetStyle(pbstMarquee);
    c.Set(still);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const double movingFrom = moving.GlowPos(), stillAt = still.GlowPos();
    ASSERT_TRUE(test::WaitUntil([&] { return moving.GlowPos() >= movingFrom + 5 * 8; }));
    EXPECT_EQ(still.GlowPos(), stillAt);
    still.SetMarqueeInterval(10);
    EXPECT_TRUE(test::WaitUntil([&] { return still.GlowPos() > stillAt; }));
  }
}

TEST_F(SmoothProgressBar, RegisteredWithThePersistence) {
  const TVgClassInfo* info = TVgClassRegistry::Instance().FindClass("TVgSmoothProgressBar");
  ASSERT_NE(info, nullptr);
  TVgSmoothProgressBar bar;
  EXPECT_EQ(bar.ClassType(), info);
  EXPECT_EQ(bar.Version(), "1.10.1.2");
  EXPECT_EQ(bar.ValueFormat(), "%.0f%%");
}

// What a screen reader is told of the bar: a progress bar whose value is the position it shows, whose range is
// the bar's, and whose description is the text painted on it (also a replaced one); a reader cannot move it.
TEST_F(SmoothProgressBar, AScreenReaderReadsItsRoleValueAndText) {
  struct Case {
    double min, max, position;
    TGDIPProgressValueType type;
    const char* format;
    const char* replaced;  // by OnDrawValue; null keeps the text
    const char* heard;
  };
  for (const Case& c :
       {Case{0, 100, 40, vtPercentage, "%.0f%%", nullptr, "40%"},
        Case{0, 400, 100, vtPercentage, "%.0f%%", nullptr, "25%"},
        Case{10, 20, 15, vtAbsolute, "%.1f", nullptr, "15.0"}, Case{0, 100, 0, vtPercentage, "%.0f%%", nullptr, "0%"},
        Case{0, 100, 70, vtPercentage, "%.0f%%", "almost there", "almost there"}}) {
    SCOPED_TRACE(c.heard);
    TVgSmoothProgressBar bar;
    bar.setObjectName("bar");
    bar.SetProgressAnimation(false);
    bar.SetMaximum(c.max);
    bar.SetMinimum(c.min);
    bar.Appearance().SetValueType(c.type);
    bar.SetValueFormat(c.format);
    bar.SetPosition(c.position);
    if (c.replaced) bar.OnDrawValue = [&](TObject*, const std::string&, std::string& text) { text = c.replaced; };
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ProgressBar);
    EXPECT_EQ(a->text(QAccessible::Description).toStdString(), c.heard);
    EXPECT_EQ(a->text(QAccessible::Value).toStdString(), c.heard);
    QAccessibleValueInterface* v = a->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->currentValue().toDouble(), c.position);
    EXPECT_DOUBLE_EQ(v->minimumValue().toDouble(), c.min);
    EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), c.max);
    v->setCurrentValue(c.min);  // a reader cannot move a job's progress
    EXPECT_DOUBLE_EQ(bar.Position(), c.position);
  }
}

}  // namespace
}  // namespace tidewell
