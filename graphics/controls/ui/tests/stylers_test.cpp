// The form and application stylers on real offscreen forms holding the smooth controls: the order in which
// components are offered a style, the handlers that veto one, re-applying, the combo box, Metro tones, frames,
// the theme-change notifier with a temporary registry, and the application styler's hand-over.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_stylers.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "platform/registry.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// A widget that only records the tones it is given.
class ToneSink : public QWidget, public IVgTones {
 public:
  using QWidget::QWidget;
  void SetColorTones(const TColorTones& ATones) override { Got.push_back(ATones); }
  std::vector<TColorTones> Got;
};

// A form that is also a component, as FindFormStylerStyle expects of forms.
class ComponentForm : public QWidget, public TComponent, public IVgForm {};

class Stylers : public ::testing::Test {
 protected:
  Stylers() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
    form = std::make_unique<QWidget>();
    form->resize(400, 300);
    panel = new TVgSmoothPanel(form.get());
    panel->setObjectName("panel");
    label = new TVgSmoothLabel(form.get());
    label->setObjectName("label");
    label->move(0, 150);
    button = new TVgSmoothButton(form.get());
    button->setObjectName("button");
    button->move(0, 220);
    styler = new TVgFormStyler(form.get());
  }
  ~Stylers() override {
    form.reset();
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  // Records "apply:<name>" and "applied:<name>" for every offered component.
  void Record() {
    styler->OnApplyStyle = [this](TObject*, QObject* c, bool&) { log.push_back("apply:" + c->objectName().toStdString()); };
    styler->OnAppliedStyle = [this](TObject*, QObject* c) { log.push_back("applied:" + c->objectName().toStdString()); };
  }

  test::TempDir dir_;
  test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Path().string()};
  std::unique_ptr<QWidget> form;
  TVgSmoothPanel* panel = nullptr;
  TVgSmoothLabel* label = nullptr;
  TVgSmoothButton* button = nullptr;
  TVgFormStyler* styler = nullptr;
  std::vector<std::string> log;
};

TEST_F(Stylers, StyleTurnsFormBlackAndOffersItInComponentOrder) {
  Record();
  const TColor labelColor = label->Caption().Font().Color();
  const TColor buttonColor = button->Color();
  styler->SetStyle(tsOffice2019Black);
  EXPECT_EQ(FormColor(form.get()), 0x000000u);
  EXPECT_EQ(log, (std::vector<std::string>{"apply:panel", "applied:panel", "apply:label", "applied:label",
                                           "apply:button", "applied:button"}));
  EXPECT_EQ(panel->UIStyle(), tsOffice2019Black);
  EXPECT_EQ(button->UIStyle(), tsOffice2019Black);
  EXPECT_NE(button->Color(), buttonColor);
  EXPECT_EQ(label->Caption().Font().Color(), labelColor);  // the label keeps its look
  // The form's window colour is what shows between the controls.
  form->resize(400, 400);
  const QImage shot = form->grab().toImage();
  EXPECT_EQ(shot.pixel(390, 390) & 0xFFFFFF, 0x000000u);
}

TEST_F(Stylers, VetoSparesOneControl) {
  const TColor before = button->Color();
  styler->OnApplyStyle = [this](TObject*, QObject* c, bool& allow) { allow = c != button; };
  int applied = 0;
  styler->OnAppliedStyle = [&](TObject*, QObject*) { ++applied; };
  styler->SetStyle(tsOffice2016Black);
  EXPECT_EQ(button->Color(), before);
  EXPECT_EQ(button->UIStyle(), tsCustom);
  EXPECT_EQ(panel->UIStyle(), tsOffice2016Black);
  EXPECT_EQ(applied, 2);  // panel and label
}

TEST_F(Stylers, CustomChangesNothingEnablingReapplies) {
  styler->SetStyle(tsOffice2019White);
  EXPECT_EQ(FormColor(form.get()), 0xFFFFFFu);
  Record();
  styler->SetStyle(tsCustom);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(FormColor(form.get()), 0xFFFFFFu);
  styler->SetEnabled(false);
  EXPECT_TRUE(log.empty());
  styler->SetEnabled(true);  // re-applies the current style, tsCustom included
  EXPECT_EQ(FormColor(form.get()), clBtnFace);
  EXPECT_EQ(log.size(), 6u);
  // A disabled styler offers nothing.
  log.clear();
  styler->SetEnabled(false);
  styler->SetStyle(tsWindows7);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(panel->UIStyle(), tsCustom);  // as the re-apply above left it
}

TEST_F(Stylers, FormColoursOfTheStyles) {
  const std::pair<TVgStyle, TColor> cases[] = {
      {tsOffice2013White, 0xFFFFFF}, {tsOffice2016White, 0xFFFFFF},   {tsOffice2019White, 0xFFFFFF},
      {tsOffice2013LightGray, 0xC0C0C0}, {tsOffice2013Gray, 0x808080}, {tsOffice2016Gray, 0x808080},
      {tsOffice2016Black, 0x000000}, {tsOffice2019Black, 0x000000},   {tsOffice2019Gray, 0x666666},
      {tsWindows10, clBtnFace},      {tsOffice2007Obsidian, clBtnFace}};
  for (const auto& [style, colour] : cases) {
    styler->SetStyle(style);
    EXPECT_EQ(FormColor(form.get()), colour) << int(style);
  }
}

TEST_F(Stylers, ComboBoxListsStylesAndSelects) {
  auto* combo = new QComboBox(form.get());
  styler->SetStyle(tsWindows8);
  styler->SetComboBox(combo);
  ASSERT_EQ(combo->count(), 26);
  EXPECT_EQ(combo->itemText(25).toStdString(), "Custom");
  EXPECT_EQ(combo->currentText().toStdString(), "Windows 8");
  EXPECT_FALSE(combo->isEditable());
  const int index = combo->findText("Office 2007 Black");
  ASSERT_GE(index, 0);
  combo->setCurrentIndex(index);
  emit combo->activated(index);
  EXPECT_EQ(styler->Style(), tsOffice2007Obsidian);
  EXPECT_EQ(panel->UIStyle(), tsOffice2007Obsidian);
  // The selection handler itself, as a caller hands it the combo box; nothing without a selection.
  combo->setCurrentIndex(combo->findText("Office 2013 Gray"));
  styler->HandleStyleSelect(combo);
  EXPECT_EQ(styler->Style(), tsOffice2013Gray);
  combo->setCurrentIndex(-1);
  styler->HandleStyleSelect(combo);
  EXPECT_EQ(styler->Style(), tsOffice2013Gray);
  // A removed combo box is forgotten.
  delete combo;
  EXPECT_EQ(styler->ComboBox(), nullptr);
}

TEST_F(Stylers, DarkMetroWithRed) {
  auto* sink = new ToneSink(form.get());
  styler->SetMetroStyle(msDark);
  styler->SetMetroColor(0x0000FF);
  EXPECT_TRUE(sink->Got.empty());  // Metro is still off
  styler->SetMetro(true);
  ASSERT_EQ(sink->Got.size(), 1u);
  const TColorTones& t = sink->Got.back();
  EXPECT_EQ(t.Background.BrushColor, 0x000000u);
  EXPECT_EQ(t.Selected.BrushColor, 0x0000FFu);
  EXPECT_EQ(t.Hover.BrushColor, 0x0000CCu);
  EXPECT_EQ(panel->Fill().Color(), 0x000000u);
  EXPECT_EQ(panel->Caption().BackgroundColor(), 0x0000FFu);
  EXPECT_EQ(button->Color(), t.Foreground.BrushColor);
  EXPECT_EQ(styler->Style(), tsCustom);
  EXPECT_EQ(FormColor(form.get()), clBtnFace);  // tones leave the form's colour alone
}

TEST_F(Stylers, FramesAreStyledInside) {
  auto* frame = new TVgSmoothPanel(form.get());
  frame->setObjectName("frame");
  frame->setProperty("Frame", true);
  auto* inner = new TVgSmoothPanel(frame);
  inner->setObjectName("inner");
  Record();
  styler->SetStyle(tsWindows10);
  // On a form a frame's contents come before the frame itself.
  EXPECT_EQ(log, (std::vector<std::string>{"apply:panel", "applied:panel", "apply:label", "applied:label",
                                           "apply:button", "applied:button", "apply:inner", "applied:inner",
                                           "apply:frame", "applied:frame"}));
  // A styler on the frame serves only the frame's contents and leaves the form's colour.
  auto* frameStyler = new TVgFormStyler(frame);
  log.clear();
  frameStyler->OnApplyStyle = styler->OnApplyStyle;
  frameStyler->OnAppliedStyle = styler->OnAppliedStyle;
  SetFormColor(form.get(), 0x123456);
  frameStyler->SetStyle(tsOffice2016Gray);
  EXPECT_EQ(log, (std::vector<std::string>{"apply:inner", "applied:inner"}));
  EXPECT_EQ(FormColor(form.get()), 0x123456u);
  // Tones go the same way: on a frame, its contents only, and the colours change.
  TColorTones tones;
  InitMetroTones(false, 0x0000FF, tones);  // dark: black backgrounds
  frameStyler->ApplyColorTonesToFrame(frame, tones);
  EXPECT_EQ(inner->Fill().Color(), 0u);
  EXPECT_NE(panel->Fill().Color(), 0u);
  EXPECT_EQ(FormColor(form.get()), 0x123456u);
}

// The desktop's look changing, as the widget system tells it: its theme-change event to the window, a new
// application palette, a new widget style of the window. Asked to adapt, the styler re-detects the theme
// (from a temporary registry here) and applies the style it finds; else it changes nothing.
TEST_F(Stylers, ThemeChangeReadaptsWhenAsked) {
  ASSERT_NE(styler->Notifier(), nullptr);
  EXPECT_FALSE(styler->Notifier()->isVisible());
  form->show();
  std::string error;
  auto officeTheme = [&](const char* AValue) {
    ASSERT_TRUE(RegistryWriteString(TRegistryRoot::CurrentUser, "Software\\Microsoft\\Office\\16.0\\Common", "UI Theme",
                                    AValue, error))
        << error;
  };
  const QPalette appPalette = QApplication::palette();
  const bool appPaletteSet = QCoreApplication::testAttribute(Qt::AA_SetPalette);
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  struct Change {
    const char* Name;
    std::function<void()> Make;
  };
  const Change changes[] = {
      {"theme-change event to the window",
       [&] {
         QEvent change(QEvent::ThemeChange);
         QCoreApplication::sendEvent(form.get(), &change);
       }},
      {"application palette",
       [&] {
         QPalette p = appPalette;
         p.setColor(QPalette::Window, QColor(0x20, 0x30, 0x40));
         QApplication::setPalette(p);
       }},
      {"widget style of the window", [&] { form->setStyle(fusion.get()); }},
  };

  officeTheme("4");
  changes[0].Make();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(styler->Style(), tsCustom);  // not asked to adapt
  styler->SetAutoThemeAdapt(true);
  EXPECT_EQ(styler->Style(), tsOffice2019Black);
  EXPECT_EQ(panel->UIStyle(), tsOffice2019Black);
  for (const Change& change : changes) {
    SCOPED_TRACE(change.Name);
    const bool gray = styler->Style() != tsOffice2019Gray;  // each change to the other theme
    officeTheme(gray ? "3" : "4");
    change.Make();
    const TVgStyle expected = gray ? tsOffice2019Gray : tsOffice2019Black;
    EXPECT_TRUE(test::WaitUntil([&] { return styler->Style() == expected; })) << styler->Style();
    EXPECT_EQ(panel->UIStyle(), expected);
    EXPECT_EQ(FormColor(form.get()), gray ? 0x666666u : 0x000000u);
  }
  QApplication::setPalette(appPalette);
  QCoreApplication::setAttribute(Qt::AA_SetPalette, appPaletteSet);
  form->setStyle(nullptr);
}

TEST_F(Stylers, LoadedAppliesTheLoadedStyleOnce) {
  Record();
  styler->BeginLoad();
  styler->SetStyle(tsOffice2010Blue);
  styler->SetAppColor(0x00FF00);
  EXPECT_TRUE(log.empty());
  styler->Loaded();
  EXPECT_EQ(log.size(), 6u);
  EXPECT_EQ(panel->UIStyle(), tsOffice2010Blue);
}

TEST_F(Stylers, AppStylerHandsItsStyleToEveryForm) {
  QWidget second;
  auto* secondPanel = new TVgSmoothPanel(&second);
  auto* secondStyler = new TVgFormStyler(&second);
  auto app = std::make_unique<TVgAppStyler>();
  app->SetStyle(tsOffice2013Gray);
  styler->SetAppStyle(app.get());  // takes over the application's style
  EXPECT_EQ(styler->Style(), tsOffice2013Gray);
  EXPECT_EQ(panel->UIStyle(), tsOffice2013Gray);
  secondStyler->SetAppStyle(app.get());
  secondStyler->SetAppStyle(app.get());
  EXPECT_EQ(app->Forms().size(), 2u);
  int changes = 0;
  app->OnChange = [&](TObject*) { ++changes; };
  app->SetStyle(tsOffice2016Black);
  EXPECT_EQ(panel->UIStyle(), tsOffice2016Black);
  EXPECT_EQ(secondPanel->UIStyle(), tsOffice2016Black);
  EXPECT_EQ(FormColor(&second), 0x000000u);
  EXPECT_EQ(changes, 1);
  // Tones from the application: every form gets them, the styler notes Metro and dark.
  TColorTones tones;
  InitMetroTones(false, 0x00FF00, tones);
  app->SetColorTones(tones);
  EXPECT_EQ(app->MetroStyle(), msDark);
  EXPECT_EQ(app->MetroColor(), 0x00FF00u);
  EXPECT_EQ(panel->Fill().Color(), 0u);
  EXPECT_EQ(secondPanel->Fill().Color(), 0u);
  EXPECT_TRUE(styler->Metro());
  // Unregistered, a form styler hears nothing more of the application's style; registered again, it does.
  app->UnRegisterFormStyler(secondStyler);
  app->UnRegisterFormStyler(secondStyler);
  EXPECT_EQ(app->Forms().size(), 1u);
  app->SetStyle(tsOffice2019White);
  EXPECT_EQ(secondPanel->UIStyle(), tsOffice2016Black);
  app->RegisterFormStyler(secondStyler);
  EXPECT_EQ(app->Forms().size(), 2u);
  // A destroyed form styler leaves the list; a destroyed application styler is forgotten by the rest.
  delete secondStyler;
  EXPECT_EQ(app->Forms().size(), 1u);
  app.reset();
  EXPECT_EQ(styler->AppStyle(), nullptr);
}

TEST_F(Stylers, FindFormStylerStyleSeesTheStylerOfAComponentForm) {
  ComponentForm cform;
  EXPECT_EQ(FindFormStylerStyle(&cform, tsWindows8), tsWindows8);
  auto* s = new TVgFormStyler(&cform);
  s->SetStyle(tsOffice2010Silver);
  EXPECT_EQ(FindFormStylerStyle(&cform, tsWindows8), tsOffice2010Silver);
  s->SetEnabled(false);
  EXPECT_EQ(FindFormStylerStyle(&cform, tsWindows8), tsWindows8);
  delete s;  // leaves both the widget tree and the component list
  EXPECT_EQ(cform.ComponentCount(), 0);
}

TEST_F(Stylers, VersionAndStyleList) {
  EXPECT_EQ(styler->GetVersionNr(), 0x02040001);
  EXPECT_EQ(styler->Version(), "2.4.0.1");
  const auto styles = TVgFormStyler::GetStyles();
  ASSERT_EQ(styles.size(), 26u);
  for (const auto& [name, style] : styles) EXPECT_NE(style, tsWhidbey) << name;
}

}  // namespace
}  // namespace tidewell
