// Members of the smooth controls beyond their drawing: the button's parent font and action, and the theme
// members of the button, panel, label and progress bar (the theme file read back as text).

#include <QAction>
#include <QFont>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_rtti.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace smooth_members_test {

class SmoothMembers : public ::testing::Test {
 protected:
  SmoothMembers() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SmoothMembers() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  static QFont Font(const char* AFamily, int APixels, bool ABold = false) {
    QFont f(AFamily);
    f.setPixelSize(APixels);
    f.setBold(ABold);
    return f;
  }
};

std::string FileText(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SmoothMembers, ButtonTakesItsParentsFontUntilItsOwnIsSet) {
  QWidget form;
  form.setFont(Font("DejaVu Sans", 20));
  auto* button = new TVgSmoothButton(&form);
  ASSERT_TRUE(button->ParentFont());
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
  EXPECT_FALSE(button->ParentFont());
  EXPECT_TRUE(button->Appearance().IsFontStored());
  form.setFont(Font("DejaVu Sans", 14));
  EXPECT_EQ(font.Name(), "Liberation Serif");
  EXPECT_EQ(font.Height(), -11);

  // Turned on again it takes the parent's at once; a new parent gives its font too.
  button->SetParentFont(true);
  EXPECT_EQ(font.Name(), "DejaVu Sans");
  EXPECT_EQ(font.Height(), -14);
  QWidget other;
  other.setFont(Font("Liberation Mono", 17));
  button->setParent(&other);
  EXPECT_EQ(font.Name(), "Liberation Mono");
  EXPECT_EQ(font.Height(), -17);
  EXPECT_TRUE(button->ParentFont());
  // Scaling with the form keeps it the parent's.
  button->ChangeScale(2, 1, true);
  EXPECT_EQ(font.Height(), -34);
  EXPECT_TRUE(button->ParentFont());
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
  EXPECT_EQ(button->Caption(), "&Go");
  button->Click();
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(FormModalResult(&form), 6);

  // A handler of its own takes the click instead.
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  button->Click();
  EXPECT_EQ(clicks, 1);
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
  button->SetAction(passing);
  delete passing;
  EXPECT_EQ(button->Action(), nullptr);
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
  EXPECT_NE(text.find("Color=" + std::to_string(0x123456)), std::string::npos) << text;
  TVgSmoothButton other;
  other.LoadFromTheme(file);
  EXPECT_EQ(other.Color(), 0x123456u);
  // A file without the value keeps the colour.
  const auto empty = dir.Write("empty.ini", "[TVgSmoothButton]\n");
  other.SetColor(0x0000FF);
  other.LoadFromTheme(empty);
  EXPECT_EQ(other.Color(), 0x0000FFu);

  TVgSmoothPanel panel;
  EXPECT_EQ(panel.GetThemeId(), "TVgSmoothPanel");
  panel.SaveToTheme(file);
  EXPECT_NE(FileText(file).find("[TVgSmoothPanel.Fill]"), std::string::npos);

  TVgSmoothLabel label;
  TVgSmoothProgressBar bar;
  EXPECT_EQ(label.GetThemeID(), "TVgSmoothLabel");
  EXPECT_EQ(bar.GetThemeID(), "TVgSmoothProgressBar");
  const auto untouched = dir / "untouched.ini";
  label.SaveToTheme(untouched);
  bar.SaveToTheme(untouched);
  EXPECT_FALSE(std::filesystem::exists(untouched));
  const std::string before = FileText(file);
  label.LoadFromTheme(file);
  bar.LoadFromTheme(file);
  EXPECT_EQ(FileText(file), before);
}

}  // namespace smooth_members_test
}  // namespace tidewell
