// Members of the smooth controls beyond their drawing: the button's parent font and action, and the theme
// members of the button, panel, label and progress bar (the theme file read back as text).

#include <QAction>
#include <QFont>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <QImage>
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/ui/html_picture.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace smooth_members_test {

// Drives the smooth button, label, panel and progress bar and the picture container through their
// public members, then checks the state, the saved text or the pixels that result. The fixture
// brings up the fonts, the Qt application and the two graphics libraries for each test and shuts
// the libraries down afterwards. Theme tests go through files in a temporary directory,
// persistence through string streams, and direct drawing through a QImage. The two "every member"
// tests mostly hand a control its own current value back, so what they chiefly show is that the
// calls run together and that the control still paints.
class SmoothMembers : public ::testing::Test {
 protected:
  // A QWidget cannot be created without a QApplication, so the application step belongs here,
  // ahead of any test body. The destructor undoes the two library steps in reverse order; a new
  // step needs its counterpart there.
  SmoothMembers() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  // googletest destroys the fixture after the test body has returned, so controls local to a test
  // are gone before the libraries they use are finalized.
  ~SmoothMembers() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  static QFont Font(const char* AFamily, int APixels, bool ABold = false) {
    QFont f(AFamily);
    // The size is in pixels so that the expected TFont height is simply its negative, 20 giving
    // -20; a point size would depend on the screen's resolution.
    f.setPixelSize(APixels);
    f.setBold(ABold);
    return f;
  }
};

// Binary mode keeps the line ends as stored. A file that cannot be opened gives an empty string
// rather than an error, so a theme file that was never written shows up as a failed search for its
// section.
std::string FileText(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SmoothMembers, ButtonTakesItsParentsFontUntilItsOwnIsSet) {
  QWidget form;
  form.setFont(Font("DejaVu Sans", 20));
  // The form owns the button, so the test does not delete it.
  auto* button = new TVgSmoothButton(&form);
  ASSERT_TRUE(button->ParentFont());
  // This has to stay a reference: the checks below read the button's live font through it, and a
  // copy would go on showing the first face and height.
  const TFont& font = button->Appearance().Font();
  EXPECT_EQ(font.Name(), "DejaVu Sans");
  EXPECT_EQ(font.Height(), -20);
  EXPECT_FALSE(button->Appearance().IsFontStored());  // the parent's font is not streamed

  // A later change of the form's font reaches it, and it stays the parent's.
  form.setFont(Font("Liberation Serif", 30, true));
  EXPECT_EQ(font.Name(), "Liberation Serif");
  EXPECT_EQ(font.Height(), -30);
  EXPECT_EQ(font.Style(), 1);  // bold
  EXPECT_TRUE(button->ParentFont());

  // Its own font turns ParentFont off; the form's next change leaves it alone.
  button->Appearance().Font().SetHeight(-11);
  // Nothing calls SetParentFont here: changing the font object itself is what has to reach the
  // button and switch the flag.
  EXPECT_FALSE(button->ParentFont());
  EXPECT_TRUE(button->Appearance().IsFontStored());
  form.setFont(Font("DejaVu Sans", 14));
  // Only the height was set, so the face is still the one last taken from the form, not the form's
  // new one.
  EXPECT_EQ(font.Name(), "Liberation Serif");
  EXPECT_EQ(font.Height(), -11);

  // Turned on again it takes the parent's at once; a new parent gives its font too.
  button->SetParentFont(true);
  // The form got this font while ParentFont was off, so the button must read the parent's present
  // font and not one it remembered.
  EXPECT_EQ(font.Name(), "DejaVu Sans");
  EXPECT_EQ(font.Height(), -14);
  QWidget other;
  other.setFont(Font("Liberation Mono", 17));
  // From here on the second widget owns the button, and it is that widget's font changes that
  // could reach it.
  button->setParent(&other);
  EXPECT_EQ(font.Name(), "Liberation Mono");
  EXPECT_EQ(font.Height(), -17);
  EXPECT_TRUE(button->ParentFont());
  // Scaling changes the font's height: the font is the button's own from then on, and saved with it.
  button->ChangeScale(2, 1, true);
  // The scale is 2 to 1, so 17 pixels become 34, and the height keeps its negative sign.
  EXPECT_EQ(font.Height(), -34);
  EXPECT_FALSE(button->ParentFont());
  EXPECT_TRUE(button->Appearance().IsFontStored());
  std::ostringstream saved;
  TVgPersistence::SaveSettingsToStream(button, saved, TVgPersistence::Settings());
  QWidget third;
  third.setFont(Font("DejaVu Sans", 12));
  auto* back = new TVgSmoothButton(&third);
  std::istringstream in(saved.str());
  TVgPersistence::LoadSettingsFromStream(back, in, TVgPersistence::Settings());
  // The new button began with the font of its own parent, DejaVu Sans at 12 pixels; loading a
  // stored font must switch ParentFont off, or the parent's face would show in the next check.
  EXPECT_FALSE(back->ParentFont());
  EXPECT_EQ(back->Appearance().Font().Name(), "Liberation Mono");
  EXPECT_EQ(back->Appearance().Font().Size(), font.Size());
  // The change is made on the button's current parent; changing the first form would prove nothing
  // after the move.
  other.setFont(Font("DejaVu Sans", 12));
  EXPECT_EQ(font.Height(), -34);
  ASSERT_NE(FindVgClass("TVgSmoothButton")->FindProperty("ParentFont"), nullptr);
}

TEST_F(SmoothMembers, ButtonRunsItsActionWhenNoHandlerIsSet) {
  QWidget form;
  QAction action("&Go");
  int triggered = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
  auto* button = new TVgSmoothButton(&form);
  button->SetModalResult(6);
  button->SetAction(&action);
  EXPECT_EQ(button->Action(), &action);
  // The caption is the action's text as it stands, with the ampersand of its shortcut.
  EXPECT_EQ(button->Caption(), "&Go");
  button->Click();
  EXPECT_EQ(triggered, 1);
  // The modal result is set on the button but read from the form: one click both triggers the
  // action and passes the 6 on.
  EXPECT_EQ(FormModalResult(&form), 6);

  // A handler of its own takes the click instead.
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  button->Click();
  EXPECT_EQ(clicks, 1);
  // Still 1 from the first click: the handler replaces the action and does not run in addition to
  // it.
  EXPECT_EQ(triggered, 1);

  // The button follows the action's state.
  action.setText("&Stop");
  action.setEnabled(false);
  EXPECT_EQ(button->Caption(), "&Stop");
  EXPECT_FALSE(button->isEnabled());
  button->SetAction(nullptr);
  EXPECT_EQ(button->Action(), nullptr);

  // An action that goes is forgotten.
  auto* passing = new QAction("x");
  // The action has no parent, so the test may delete it by hand.
  button->SetAction(passing);
  // It is deleted while still attached. The button has to drop its pointer by itself, or Action()
  // would return a dangling one and the click below could use it.
  delete passing;
  EXPECT_EQ(button->Action(), nullptr);
  // With the handler cleared as well, the next click finds neither a handler nor an action.
  button->OnClick = nullptr;
  button->Click();  // nothing to run
}

TEST_F(SmoothMembers, ThemeFilesCarryTheButtonsColourAndNothingOfLabelOrBar) {
  test::TempDir dir;
  const auto file = dir / "theme.ini";
  TVgSmoothButton button;
  EXPECT_EQ(button.GetThemeId(), "TVgSmoothButton");
  button.SetColor(0x123456);
  button.SaveToTheme(file);
  const std::string text = FileText(file);
  EXPECT_NE(text.find("[TVgSmoothButton]"), std::string::npos) << text;
  // The theme file holds the colour in decimal: 0x123456 is written as Color=1193046.
  EXPECT_NE(text.find("Color=" + std::to_string(0x123456)), std::string::npos) << text;
  TVgSmoothButton other;
  other.LoadFromTheme(file);
  EXPECT_EQ(other.Color(), 0x123456u);
  // A file without the value keeps the colour.
  const auto empty = dir.Write("empty.ini", "[TVgSmoothButton]\n");
  // A colour different from the one just loaded, so that a value left from the first file would be
  // noticed.
  other.SetColor(0x0000FF);
  other.LoadFromTheme(empty);
  EXPECT_EQ(other.Color(), 0x0000FFu);

  TVgSmoothPanel panel;
  EXPECT_EQ(panel.GetThemeId(), "TVgSmoothPanel");
  // The panel saves into the button's file, under a section named after its theme id with ".Fill"
  // added.
  panel.SaveToTheme(file);
  EXPECT_NE(FileText(file).find("[TVgSmoothPanel.Fill]"), std::string::npos);

  TVgSmoothLabel label;
  TVgSmoothProgressBar bar;
  EXPECT_EQ(label.GetThemeID(), "TVgSmoothLabel");
  EXPECT_EQ(bar.GetThemeID(), "TVgSmoothProgressBar");
  // This only builds a path. Neither save may create the file, which is how the test shows that
  // label and bar store nothing.
  const auto untouched = dir / "untouched.ini";
  label.SaveToTheme(untouched);
  bar.SaveToTheme(untouched);
  EXPECT_FALSE(std::filesystem::exists(untouched));
  // Taken after the panel's save, so the comparison covers a file with content; loading must leave
  // it as it was.
  const std::string before = FileText(file);
  label.LoadFromTheme(file);
  bar.LoadFromTheme(file);
  EXPECT_EQ(FileText(file), before);
}

// A call of every member the label, the button and its badge list (those the tests above do not reach).
TEST_F(SmoothMembers, EveryLabelAndButtonMemberRuns) {
  test::TempDir dir;
  TVgSmoothLabel label, other;
  label.Assign(other);
  label.SetCaption(other.Caption());
  label.SetCaptionShadow(other.CaptionShadow());
  label.SetFill(other.Fill());
  label.SetAutoShadowCaption(label.AutoShadowCaption());
  // Negating the current value makes the setter see a real change whatever the default is; setters
  // handed their own value run without one.
  label.SetWordWrap(!label.WordWrap());
  label.SetTransparent(label.Transparent());
  label.SetCaptionShadowVisible(true);
  label.SetCaptionShadowOffsetLeft(label.CaptionShadowOffsetLeft() + 1);
  label.SetCaptionShadowOffsetTop(label.CaptionShadowOffsetTop() + 1);
  label.SetTextRendering(label.TextRendering());
  label.SetVersion("x");
  // The text passed to SetVersion is ignored: the version reads the same as before.
  EXPECT_EQ(label.Version(), "1.6.1.2");
  label.SetComponentStyle(tsOffice2019Black);
  // A reference to the label's own caption, so the settings below are in force when the label is
  // measured and painted.
  TVgSmoothLabelCaption& c = label.Caption();
  c.SetText("Depth");
  c.SetLocation(plCustom);
  c.SetLeft(c.Left() + 2);
  c.SetTop(c.Top() + 2);
  c.SetFont(c.Font());
  c.SetPicture(c.Picture());
  c.SetColorStart(c.ColorStart());
  c.SetColorEnd(c.ColorEnd());
  c.SetOpacityStart(c.OpacityStart());
  c.SetOpacityEnd(c.OpacityEnd());
  c.SetGradientType(c.GradientType());
  c.SetHatchStyle(c.GetHatchStyle());
  label.CaptionShadow().Assign(c);
  label.SetAutoSize(true);
  label.UpdateSize();
  EXPECT_GT(label.TextWidth(), 0);
  label.ChangeScale(2, 1, true);
  EXPECT_EQ(label.SaveToImage((dir / "label.png").string(), 40, 20, 0, 100), 0);
  // grab() renders the widget without showing it, which runs the painting code with all the
  // settings made above.
  label.grab();

  TVgSmoothButton button;
  button.SetCaption("OK");
  button.SetModalResult(1);
  button.SetColor(button.Color());
  button.SetColorDown(0x00FF00);
  button.SetDisabledColor(button.DisabledColor());
  button.SetDisabledFontColor(button.DisabledFontColor());
  button.SetBevelColor(button.BevelColor());
  button.SetBevel(!button.Bevel());
  button.SetShadow(!button.Shadow());
  button.SetShowFocus(!button.ShowFocus());
  button.SetClickDelay(!button.ClickDelay());
  button.SetAllowTimer(true);
  button.SetInitPause(button.InitPause());
  button.SetRepeatInterval(button.RepeatInterval());
  button.SetTextRendering(button.TextRendering());
  button.SetAppearance(button.Appearance());
  button.SetStatus(button.Status());
  button.SetHorizontalSpacing(button.HorizontalSpacing());
  button.SetVerticalSpacing(button.VerticalSpacing());
  button.SetVersion("x");
  EXPECT_EQ(button.Version(), "2.2.3.1");
  button.SetOfficeHint(button.OfficeHint());
  button.SetUIStyle(button.UIStyle());
  button.SetPicture(button.Picture());
  button.SetAutoSizeToPicture(button.AutoSizeToPicture());
  button.SetComponentStyle(button.GetComponentStyle());
  button.SetColorTones(TColorTones{});
  TVgSmoothButtonStatus& badge = button.Status();
  badge.SetVisible(true);
  badge.SetCaption("3");
  badge.SetOffsetLeft(badge.OffsetLeft() - 1);
  badge.SetOffsetTop(badge.OffsetTop() + 1);
  badge.SetAppearance(badge.Appearance());
  // Self-assignment must not clear the badge; the check that it still shows comes after it for
  // that reason.
  badge.Assign(badge);
  EXPECT_TRUE(badge.Shows());
  EXPECT_FALSE(button.IndicatorRect().isEmpty());
  button.XYToIndicator(0, 0);
  button.ChangeScale(1, 1, false);
  button.Click();
  button.grab();
}

// The bar's stepping and going members, and the panel and label drawn straight onto a surface of their own.
TEST_F(SmoothMembers, BarGoesAndStepsAndPanelAndLabelDrawOnAnySurface) {
  TVgSmoothProgressBar bar;
  // Positions are read right after each call with no event loop turn between, so the bar has to
  // jump instead of gliding.
  bar.SetProgressAnimation(false);
  bar.GoToValue(30);
  EXPECT_EQ(bar.Position(), 30);
  bar.Next(5);
  EXPECT_EQ(bar.Position(), 35);
  bar.Previous(15);
  EXPECT_EQ(bar.Position(), 20);
  bar.Next();
  // Without an argument the step is 10: 20 goes to 30, and Previous() brings it back to 20.
  EXPECT_EQ(bar.Position(), 30);
  bar.Previous();
  EXPECT_EQ(bar.Position(), 20);
  bar.GoToEnd();
  EXPECT_EQ(bar.Position(), 100);
  bar.GoToStart();
  EXPECT_EQ(bar.Position(), 0);
  bar.GoToValue(-5);
  EXPECT_EQ(bar.Position(), 0) << "clamped";

  // DrawPanel paints the fill (and the caption) onto whatever surface it is given.
  TVgSmoothPanel panel;
  panel.resize(80, 40);
  // A TColor keeps red in its low byte, then green, then blue: 0x00C000 is green 0xC0, while the
  // label's 0x0000C0 further down is red.
  panel.Fill().SetColor(0x00C000);
  // No second colour and no border leave one flat colour, so the centre pixel can be compared
  // exactly.
  panel.Fill().SetColorTo(clNone);
  panel.Fill().SetBorderColor(clNone);
  QImage surface(80, 40, QImage::Format_ARGB32_Premultiplied);
  surface.fill(Qt::white);
  PaintWithGraphics(surface, [&](static_gdiplus::TGPGraphics& g) { panel.DrawPanel(g); });
  EXPECT_EQ(surface.pixel(40, 20), qRgb(0, 0xC0, 0));
  // The move area is the top 20 rows: row 19 is in it and row 20 is not.
  EXPECT_TRUE(panel.InMoveArea(QPoint(40, 19)));
  EXPECT_FALSE(panel.InMoveArea(QPoint(40, 20)));
  EXPECT_FALSE(panel.InMoveArea(QPoint(0, 5))) << "the edge is not inside";

  // DrawLabel paints an opaque label's fill and its caption; nothing for a label under 2 pixels high.
  TVgSmoothLabel label;
  label.resize(80, 40);
  label.SetTransparent(false);
  label.Fill().SetColor(0x0000C0);
  label.Fill().SetColorTo(clNone);
  label.Fill().SetBorderColor(clNone);
  surface.fill(Qt::white);
  PaintWithGraphics(surface, [&](static_gdiplus::TGPGraphics& g) { label.DrawLabel(g); });
  EXPECT_EQ(surface.pixel(40, 20), qRgb(0xC0, 0, 0));
  label.resize(80, 1);
  surface.fill(Qt::white);
  PaintWithGraphics(surface, [&](static_gdiplus::TGPGraphics& g) { label.DrawLabel(g); });
  // The label is opaque and 1 pixel high, so a fill drawn anyway would colour this row; it has to
  // stay white.
  EXPECT_EQ(surface.pixel(40, 0), qRgb(255, 255, 255));
}

// A call of every member of the picture container, its collection and items.
TEST_F(SmoothMembers, EveryPictureContainerMemberRuns) {
  picture_container::TPictureContainer box;
  auto* items = new picture_container::TPictureCollection(&box);
  // The container keeps this very collection, not a copy, as the next check shows by comparing
  // pointers.
  box.SetItems(items);
  EXPECT_EQ(box.Items(), items);
  EXPECT_EQ(items->GetOwner(), &box);
  picture_container::TPictureItem* first = items->Add();
  first->SetName("logo");
  first->SetTag(7);
  first->SetPicture(first->Picture());
  picture_container::TPictureItem* second = items->Insert(0);
  // Insert(0) put the second item ahead of the first, so index 0 is the second one. The call has
  // to copy into that item and not replace it, because the pointer is used again below.
  items->SetItems(0, *first);
  EXPECT_EQ(items->Items(0)->Name(), "logo");
  EXPECT_EQ(second->Container(), &box);
  EXPECT_NE(first->Bitmap(), nullptr);
  EXPECT_FALSE(items->Animate());
  // Names are matched without regard to case. Both items are now called "logo", so the check asks
  // only that one is found.
  EXPECT_NE(box.FindPicture("LOGO"), nullptr);
  EXPECT_NE(box.FindBitmap("logo"), nullptr);
  int changes = 0;
  box.OnChangeEvent = [&](TObject*) { ++changes; };
  box.Changed();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box.GetVersionNr(), 0x02010100);
  THTMLPicture& p = *first->Picture();
  p.SetStretch(true);
  p.SetIsDB(p.IsDB());
  p.SetID("id");
  p.SetAsynch(false);
  p.SetFrame(1);
  p.FrameNext();
  p.FramePrev();
  // No image was loaded into this picture, so there is no frame to step to, and frame time and
  // frame count answer -1.
  EXPECT_FALSE(p.Step());
  EXPECT_EQ(p.GetFrameTime(1), -1);
  EXPECT_EQ(p.FrameCount(), -1);
  EXPECT_FALSE(p.IsGIF());
  EXPECT_EQ(p.MaxWidth() + p.MaxHeight() + p.FrameXPos() + p.FrameYPos(), 0);
  p.SetWidth(5);
  p.SetHeight(5);
  p.LoadFromClipboardFormat();
  p.SaveToClipboardFormat();
  p.LoadFromResourceName("no such resource");
  // Setting a size and asking for a resource that does not exist must both leave the picture
  // empty.
  EXPECT_TRUE(p.Empty());
}

}  // namespace smooth_members_test
}  // namespace tidewell
