// The smooth controls through the JSON persistence: every published property (and "VUDStyle") is written,
// Python's json module finds them in the saved files, and a fresh control loaded from the file has every value
// back; a control saved in a style comes back in it. And the panel's visual-style step: the tones of a visual
// style the application chose, after loading and on a change of style or palette, never the start-up look.

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "graphics/controls/ui/smooth_windows.h"
#include "graphics/controls/ui/tests/red_picture.h"
#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/pictures/ui/gdip_picture.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace smooth_persistence_test {
namespace {

class SmoothPersistence : public ::testing::Test {
 protected:
  SmoothPersistence() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SmoothPersistence() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
};

// A value as text, whatever its type, so that one table holds properties of every type.
template <class V>
std::string Text(const V& v) {
  if constexpr (std::is_convertible_v<V, std::string>) {
    return std::string(v);
  } else if constexpr (std::is_floating_point_v<V>) {
    std::ostringstream s;
    s << v;
    return s.str();
  } else {
    return std::to_string(static_cast<long long>(v));
  }
}

// One published property: where the JSON carries it, a value other than the default, and how it reads.
template <class T>
struct Prop {
  std::string path;
  std::function<void(T&)> set;
  std::function<std::string(T&)> get;
};
template <class T, class G>
Prop<T> P(std::string path, std::function<void(T&)> set, G get) {
  return {std::move(path), std::move(set), [get](T& c) { return Text(get(c)); }};
}

// The dotted paths of every member of a JSON document, by Python's json module (array items as [i]).
std::set<std::string> PythonPaths(const std::string& python, const test::TempDir& dir,
                                  const std::filesystem::path& file) {
  const auto script = dir.Write("paths.py",
                                "import json, sys\n"
                                "def walk(v, at, out):\n"
                                "    if isinstance(v, dict):\n"
                                "        for k, x in v.items():\n"
                                "            p = at + '.' + k if at else k\n"
                                "            out.append(p)\n"
                                "            walk(x, p, out)\n"
                                "    elif isinstance(v, list):\n"
                                "        for i, x in enumerate(v):\n"
                                "            walk(x, '%s[%d]' % (at, i), out)\n"
                                "out = []\n"
                                "walk(json.load(open(sys.argv[1])), '', out)\n"
                                "print('\\n'.join(out))\n");
  const auto listed = dir.Path() / "paths.txt";
  const std::string cmd = python + " '" + script.string() + "' '" + file.string() + "' > '" + listed.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::set<std::string> paths;
  std::istringstream lines(test::TempDir::Read(listed));
  for (std::string line; std::getline(lines, line);) paths.insert(line);
  return paths;
}

// A picture property's image as the persistence carries it (the file's bytes): a red square, known by its size.
void LoadRedPicture(TVgGDIPPicture& APicture, int ASize) {
  std::stringstream png = test::RedPngStream(ASize);
  APicture.LoadFromStream(png);
}
std::string PictureSize(TVgGDIPPicture& APicture) {
  return APicture.Empty() ? "empty" : std::to_string(APicture.Width()) + "x" + std::to_string(APicture.Height());
}

// Sets every property of a control to a value of its own, saves the control to a file, has Python find each
// property in it, loads the file into a fresh control and compares every property.
template <class T>
void RoundTrip(const std::string& name, const std::vector<Prop<T>>& props, const std::vector<std::string>& alsoWritten,
               TComponent& root) {
  SCOPED_TRACE(name);
  test::TempDir dir;
  TVgPersistenceSettings settings = TVgPersistence::Settings();
  settings.RootObject = &root;
  T source, fresh, target;
  for (const Prop<T>& p : props) p.set(source);
  for (const Prop<T>& p : props) ASSERT_NE(p.get(source), p.get(fresh)) << p.path << " is no value of its own";
  const auto file = dir.Path() / (name + ".json");
  TVgPersistence::SaveSettingsToFile(&source, file, settings);
  TVgPersistence::LoadSettingsFromFile(&target, file, settings);
  for (const Prop<T>& p : props) EXPECT_EQ(p.get(target), p.get(source)) << p.path;

  const std::string python = test::PythonWith("json");
  if (python.empty()) TW_PEER_MISSING() << "no python3 that can import json";
  const std::set<std::string> paths = PythonPaths(python, dir, file);
  for (const Prop<T>& p : props) EXPECT_TRUE(paths.count(p.path)) << p.path << " missing from " << file;
  for (const std::string& p : alsoWritten) EXPECT_TRUE(paths.count(p)) << p << " missing from " << file;
}

// The image list and picture container a panel refers to by name, as components of the root object.
struct Root {
  TComponent root;
  TVgImageList* images = new TVgImageList(16, 16, &root);
  TGDIPPictureContainer* pictures = new TGDIPPictureContainer(&root);
  Root() {
    images->SetName("Images1");
    pictures->SetName("Pictures1");
  }
};

TEST_F(SmoothPersistence, PanelEveryPropertyComesBack) {
  Root r;
  using T = TVgSmoothPanel;
  auto cap = [](T& p) -> TVgSmoothPanelCaption& { return p.Caption(); };
  const std::vector<Prop<T>> props = {
      P<T>(
          "AnchorHint", [](T& p) { p.SetAnchorHint(true); }, [](T& p) { return p.AnchorHint(); }),
      P<T>(
          "CanMove", [](T& p) { p.SetCanMove(true); }, [](T& p) { return p.CanMove(); }),
      P<T>(
          "Resizable", [](T& p) { p.SetResizable(true); }, [](T& p) { return p.Resizable(); }),
      P<T>(
          "ResizeHandle", [](T& p) { p.SetResizeHandle(false); }, [](T& p) { return p.ResizeHandle(); }),
      P<T>(
          "ResizeHandleColor", [](T& p) { p.SetResizeHandleColor(0x123456); },
          [](T& p) { return p.ResizeHandleColor(); }),
      P<T>(
          "ResizeHandleOpacity", [](T& p) { p.SetResizeHandleOpacity(77); },
          [](T& p) { return p.ResizeHandleOpacity(); }),
      P<T>(
          "ResizeHandleSize", [](T& p) { p.SetResizeHandleSize(21); }, [](T& p) { return p.ResizeHandleSize(); }),
      P<T>(
          "Transparent", [](T& p) { p.SetTransparent(false); }, [](T& p) { return p.Transparent(); }),
      P<T>(
          "Fill.Color", [](T& p) { p.Fill().SetColor(0x0A0B0C); }, [](T& p) { return p.Fill().Color(); }),
      P<T>(
          "Fill.Rounding", [](T& p) { p.Fill().SetRounding(3); }, [](T& p) { return p.Fill().Rounding(); }),
      P<T>(
          "Images", [&r](T& p) { p.SetImages(r.images); }, [](T& p) { return p.Images() ? p.Images()->Name() : ""; }),
      P<T>(
          "PictureContainer", [&r](T& p) { p.SetPictureContainer(r.pictures); },
          [&r](T& p) { return p.PictureContainer() == r.pictures ? "Pictures1" : ""; }),
      P<T>(
          "OfficeHint.Title", [](T& p) { p.OfficeHint().SetTitle("Depth"); },
          [](T& p) { return p.OfficeHint().Title(); }),
      P<T>(
          "OfficeHint.Notes", [](T& p) { p.OfficeHint().Notes().Add("Below keel"); },
          [](T& p) { return p.OfficeHint().Notes().Count() == 1 ? p.OfficeHint().Notes().Get(0) : ""; }),
      P<T>(
          "Cursor", [](T& p) { p.SetCursor(T::crHandPoint); }, [](T& p) { return p.Cursor(); }),
      P<T>(
          "StyleElements", [](T& p) { p.SetStyleElements(1u << T::seFont); }, [](T& p) { return p.StyleElements(); }),
      // The caption.
      P<T>(
          "Caption.Text", [&](T& p) { cap(p).SetText("Chart"); }, [&](T& p) { return cap(p).Text(); }),
      P<T>(
          "Caption.Location", [&](T& p) { cap(p).SetLocation(plBottomRight); },
          [&](T& p) { return cap(p).Location(); }),
      P<T>(
          "Caption.Left", [&](T& p) { cap(p).SetLeft(3); }, [&](T& p) { return cap(p).Left(); }),
      P<T>(
          "Caption.Top", [&](T& p) { cap(p).SetTop(4); }, [&](T& p) { return cap(p).Top(); }),
      P<T>(
          "Caption.Font.Name", [&](T& p) { cap(p).Font().SetName("Liberation Mono"); },
          [&](T& p) { return cap(p).Font().Name(); }),
      P<T>(
          "Caption.Font.Height", [&](T& p) { cap(p).Font().SetHeight(-19); },
          [&](T& p) { return cap(p).Font().Height(); }),
      P<T>(
          "Caption.ColorStart", [&](T& p) { cap(p).SetColorStart(0x010203); },
          [&](T& p) { return cap(p).ColorStart(); }),
      P<T>(
          "Caption.ColorEnd", [&](T& p) { cap(p).SetColorEnd(clNone); }, [&](T& p) { return cap(p).ColorEnd(); }),
      P<T>(
          "Caption.OpacityStart", [&](T& p) { cap(p).SetOpacityStart(100); },
          [&](T& p) { return cap(p).OpacityStart(); }),
      P<T>(
          "Caption.OpacityEnd", [&](T& p) { cap(p).SetOpacityEnd(200); }, [&](T& p) { return cap(p).OpacityEnd(); }),
      P<T>(
          "Caption.GradientType", [&](T& p) { cap(p).SetGradientType(gtHatch); },
          [&](T& p) { return cap(p).GradientType(); }),
      P<T>(
          "Caption.HatchStyle", [&](T& p) { cap(p).SetHatchStyle(gdiplus::HatchStyleCross); },
          [&](T& p) { return cap(p).GetHatchStyle(); }),
      P<T>(
          "Caption.BackgroundColor", [&](T& p) { cap(p).SetBackgroundColor(0x445566); },
          [&](T& p) { return cap(p).BackgroundColor(); }),
      P<T>(
          "Caption.BackgroundColorTo", [&](T& p) { cap(p).SetBackgroundColorTo(0x778899); },
          [&](T& p) { return cap(p).BackgroundColorTo(); }),
      P<T>(
          "Caption.Line", [&](T& p) { cap(p).SetLine(false); }, [&](T& p) { return cap(p).Line(); }),
      P<T>(
          "Caption.LineColor", [&](T& p) { cap(p).SetLineColor(clNone); }, [&](T& p) { return cap(p).LineColor(); }),
      P<T>(
          "Caption.TextRendering", [&](T& p) { cap(p).SetTextRendering(tClearType); },
          [&](T& p) { return cap(p).TextRendering(); }),
      P<T>(
          "Caption.TextWordWrapping", [&](T& p) { cap(p).SetTextWordWrapping(false); },
          [&](T& p) { return cap(p).TextWordWrapping(); }),
      P<T>(
          "Caption.TextAlignment", [&](T& p) { cap(p).SetTextAlignment(taRightJustify); },
          [&](T& p) { return cap(p).TextAlignment(); }),
      P<T>(
          "Caption.HTMLText", [&](T& p) { cap(p).SetHTMLText("<b>Depth</b>"); },
          [&](T& p) { return cap(p).HTMLText(); }),
      P<T>(
          "Caption.HTMLLocation", [&](T& p) { cap(p).SetHTMLLocation(plTopRight); },
          [&](T& p) { return cap(p).HTMLLocation(); }),
      P<T>(
          "Caption.HTMLLeft", [&](T& p) { cap(p).SetHTMLLeft(7); }, [&](T& p) { return cap(p).HTMLLeft(); }),
      P<T>(
          "Caption.HTMLTop", [&](T& p) { cap(p).SetHTMLTop(8); }, [&](T& p) { return cap(p).HTMLTop(); }),
      P<T>(
          "Caption.HTMLFont.Color", [&](T& p) { cap(p).HTMLFont().SetColor(0x00AA00); },
          [&](T& p) { return cap(p).HTMLFont().Color(); }),
      P<T>(
          "Caption.HTMLURLColor", [&](T& p) { cap(p).SetHTMLURLColor(0x00AA00); },
          [&](T& p) { return cap(p).HTMLURLColor(); }),
      P<T>(
          "Caption.HTMLShadowColor", [&](T& p) { cap(p).SetHTMLShadowColor(0x111111); },
          [&](T& p) { return cap(p).HTMLShadowColor(); }),
      P<T>(
          "Caption.HTMLShadowOffset", [&](T& p) { cap(p).SetHTMLShadowOffset(9); },
          [&](T& p) { return cap(p).HTMLShadowOffset(); }),
      P<T>(
          "Caption.HTMLWordWrapping", [&](T& p) { cap(p).SetHTMLWordWrapping(false); },
          [&](T& p) { return cap(p).HTMLWordWrapping(); }),
      P<T>(
          "Caption.Picture", [&](T& p) { LoadRedPicture(cap(p).Picture(), 9); },
          [&](T& p) { return PictureSize(cap(p).Picture()); }),
  };
  RoundTrip<T>("panel", props, {"Version", "UIStyle", "VUDStyle"}, r.root);
}

TEST_F(SmoothPersistence, LabelEveryPropertyComesBack) {
  TComponent root;
  using T = TVgSmoothLabel;
  const std::vector<Prop<T>> props = {
      P<T>(
          "AutoShadowCaption", [](T& l) { l.SetAutoShadowCaption(false); }, [](T& l) { return l.AutoShadowCaption(); }),
      P<T>(
          "AutoSize", [](T& l) { l.SetAutoSize(true); }, [](T& l) { return l.AutoSize(); }),
      P<T>(
          "Fill.Color", [](T& l) { l.Fill().SetColor(0x0A0B0C); }, [](T& l) { return l.Fill().Color(); }),
      P<T>(
          "Caption.Text", [](T& l) { l.Caption().SetText("Depth"); }, [](T& l) { return l.Caption().Text(); }),
      P<T>(
          "Caption.Location", [](T& l) { l.Caption().SetLocation(plCustom); },
          [](T& l) { return l.Caption().Location(); }),
      P<T>(
          "Caption.Left", [](T& l) { l.Caption().SetLeft(5); }, [](T& l) { return l.Caption().Left(); }),
      P<T>(
          "Caption.Top", [](T& l) { l.Caption().SetTop(6); }, [](T& l) { return l.Caption().Top(); }),
      P<T>(
          "Caption.Font.Size", [](T& l) { l.Caption().Font().SetSize(13); },
          [](T& l) { return l.Caption().Font().Size(); }),
      P<T>(
          "Caption.ColorStart", [](T& l) { l.Caption().SetColorStart(0x0000FF); },
          [](T& l) { return l.Caption().ColorStart(); }),
      P<T>(
          "Caption.ColorEnd", [](T& l) { l.Caption().SetColorEnd(clNone); },
          [](T& l) { return l.Caption().ColorEnd(); }),
      P<T>(
          "Caption.OpacityStart", [](T& l) { l.Caption().SetOpacityStart(10); },
          [](T& l) { return l.Caption().OpacityStart(); }),
      P<T>(
          "Caption.OpacityEnd", [](T& l) { l.Caption().SetOpacityEnd(20); },
          [](T& l) { return l.Caption().OpacityEnd(); }),
      P<T>(
          "Caption.GradientType", [](T& l) { l.Caption().SetGradientType(gtHorizontal); },
          [](T& l) { return l.Caption().GradientType(); }),
      P<T>(
          "Caption.HatchStyle", [](T& l) { l.Caption().SetHatchStyle(gdiplus::HatchStyleDiagonalCross); },
          [](T& l) { return l.Caption().GetHatchStyle(); }),
      P<T>(
          "CaptionShadow.Text", [](T& l) { l.CaptionShadow().SetText("Shade"); },
          [](T& l) { return l.CaptionShadow().Text(); }),
      P<T>(
          "CaptionShadow.ColorStart", [](T& l) { l.CaptionShadow().SetColorStart(0x808080); },
          [](T& l) { return l.CaptionShadow().ColorStart(); }),
      P<T>(
          "CaptionShadowVisible", [](T& l) { l.SetCaptionShadowVisible(true); },
          [](T& l) { return l.CaptionShadowVisible(); }),
      P<T>(
          "CaptionShadowOffsetLeft", [](T& l) { l.SetCaptionShadowOffsetLeft(3); },
          [](T& l) { return l.CaptionShadowOffsetLeft(); }),
      P<T>(
          "CaptionShadowOffsetTop", [](T& l) { l.SetCaptionShadowOffsetTop(4); },
          [](T& l) { return l.CaptionShadowOffsetTop(); }),
      P<T>(
          "Transparent", [](T& l) { l.SetTransparent(false); }, [](T& l) { return l.Transparent(); }),
      P<T>(
          "WordWrap", [](T& l) { l.SetWordWrap(true); }, [](T& l) { return l.WordWrap(); }),
      P<T>(
          "TextRendering", [](T& l) { l.SetTextRendering(tlClearType); }, [](T& l) { return l.TextRendering(); }),
  };
  RoundTrip<T>("label", props, {"Version", "Caption.Picture"}, root);
}

TEST_F(SmoothPersistence, ButtonEveryPropertyComesBack) {
  TComponent root;
  using T = TVgSmoothButton;
  const std::vector<Prop<T>> props = {
      P<T>(
          "AllowTimer", [](T& b) { b.SetAllowTimer(true); }, [](T& b) { return b.AllowTimer(); }),
      P<T>(
          "InitPause", [](T& b) { b.SetInitPause(300); }, [](T& b) { return b.InitPause(); }),
      P<T>(
          "RepeatInterval", [](T& b) { b.SetRepeatInterval(50); }, [](T& b) { return b.RepeatInterval(); }),
      P<T>(
          "ClickDelay", [](T& b) { b.SetClickDelay(false); }, [](T& b) { return b.ClickDelay(); }),
      P<T>(
          "AutoSizeToPicture", [](T& b) { b.SetAutoSizeToPicture(true); }, [](T& b) { return b.AutoSizeToPicture(); }),
      P<T>(
          "Appearance.Rounding", [](T& b) { b.Appearance().SetRounding(3); },
          [](T& b) { return b.Appearance().Rounding(); }),
      P<T>(
          "Appearance.Font.Name", [](T& b) { b.Appearance().Font().SetName("Liberation Sans"); },
          [](T& b) { return b.Appearance().Font().Name(); }),
      P<T>(
          "Status.Visible", [](T& b) { b.Status().SetVisible(true); }, [](T& b) { return b.Status().Visible(); }),
      P<T>(
          "Status.Caption", [](T& b) { b.Status().SetCaption("3"); }, [](T& b) { return b.Status().Caption(); }),
      P<T>(
          "Status.OffsetLeft", [](T& b) { b.Status().SetOffsetLeft(-2); },
          [](T& b) { return b.Status().OffsetLeft(); }),
      P<T>(
          "Bevel", [](T& b) { b.SetBevel(false); }, [](T& b) { return b.Bevel(); }),
      P<T>(
          "BevelColor", [](T& b) { b.SetBevelColor(0x102030); }, [](T& b) { return b.BevelColor(); }),
      P<T>(
          "Color", [](T& b) { b.SetColor(0x405060); }, [](T& b) { return b.Color(); }),
      P<T>(
          "OfficeHint.Title", [](T& b) { b.OfficeHint().SetTitle("Yes"); },
          [](T& b) { return b.OfficeHint().Title(); }),
      P<T>(
          "Shadow", [](T& b) { b.SetShadow(true); }, [](T& b) { return b.Shadow(); }),
      P<T>(
          "DisabledColor", [](T& b) { b.SetDisabledColor(0x111213); }, [](T& b) { return b.DisabledColor(); }),
      P<T>(
          "DisabledFontColor", [](T& b) { b.SetDisabledFontColor(clNone); },
          [](T& b) { return b.DisabledFontColor(); }),
      P<T>(
          "TextRendering", [](T& b) { b.SetTextRendering(btAntiAlias); }, [](T& b) { return b.TextRendering(); }),
      P<T>(
          "ShowFocus", [](T& b) { b.SetShowFocus(false); }, [](T& b) { return b.ShowFocus(); }),
      P<T>(
          "HorizontalSpacing", [](T& b) { b.SetHorizontalSpacing(7); }, [](T& b) { return b.HorizontalSpacing(); }),
      P<T>(
          "VerticalSpacing", [](T& b) { b.SetVerticalSpacing(8); }, [](T& b) { return b.VerticalSpacing(); }),
      P<T>(
          "ModalResult", [](T& b) { b.SetModalResult(6); }, [](T& b) { return b.ModalResult(); }),
      P<T>(
          "Caption", [](T& b) { b.SetCaption("Yes"); }, [](T& b) { return b.Caption(); }),
      P<T>(
          "Picture", [](T& b) { LoadRedPicture(b.Picture(), 11); }, [](T& b) { return PictureSize(b.Picture()); }),
  };
  RoundTrip<T>("button", props, {"Version", "UIStyle", "VUDStyle"}, root);
}

TEST_F(SmoothPersistence, ProgressBarEveryPropertyComesBack) {
  TComponent root;
  using T = TVgSmoothProgressBar;
  const std::vector<Prop<T>> props = {
      P<T>(
          "Step", [](T& b) { b.SetStep(5); }, [](T& b) { return b.Step(); }),
      P<T>(
          "Maximum", [](T& b) { b.SetMaximum(50); }, [](T& b) { return b.Maximum(); }),
      P<T>(
          "Minimum", [](T& b) { b.SetMinimum(10); }, [](T& b) { return b.Minimum(); }),
      P<T>(
          "ProgressAnimation", [](T& b) { b.SetProgressAnimation(false); }, [](T& b) { return b.ProgressAnimation(); }),
      P<T>(
          "Position", [](T& b) { b.SetPosition(30.5); }, [](T& b) { return b.Position(); }),
      P<T>(
          "GlowAnimation", [](T& b) { b.SetGlowAnimation(false); }, [](T& b) { return b.GlowAnimation(); }),
      P<T>(
          "Appearance.BackGroundFill.Color", [](T& b) { b.Appearance().BackGroundFill().SetColor(0x0A0B0C); },
          [](T& b) { return b.Appearance().BackGroundFill().Color(); }),
      P<T>(
          "Appearance.ValueFormat", [](T& b) { b.Appearance().SetValueFormat("%.1f"); },
          [](T& b) { return b.Appearance().ValueFormat(); }),
      P<T>(
          "Style", [](T& b) { b.SetStyle(pbstMarquee); }, [](T& b) { return b.Style(); }),
      P<T>(
          "MarqueeInterval", [](T& b) { b.SetMarqueeInterval(20); }, [](T& b) { return b.MarqueeInterval(); }),
      P<T>(
          "MarqueeColor", [](T& b) { b.SetMarqueeColor(0x0000FF); }, [](T& b) { return b.MarqueeColor(); }),
      P<T>(
          "MarqueeSize", [](T& b) { b.SetMarqueeSize(40); }, [](T& b) { return b.MarqueeSize(); }),
      P<T>(
          "Direction", [](T& b) { b.SetDirection(pbdVertical); }, [](T& b) { return b.Direction(); }),
  };
  RoundTrip<T>("bar", props, {"Version", "UIStyle", "VUDStyle"}, root);
}

// Hidden on purpose (not merely not yet on a shown window).
bool HiddenOnPurpose(const QWidget& w) {
  return w.isHidden() && w.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// The placement, hint, tab and drag settings every control carries, each to a value of its own, plus the
// properties given; saved and read back into a fresh control. The common events are written, as null while
// nothing is bound to them.
template <class T>
void CommonRoundTrip(const std::string& name, std::vector<Prop<T>> props, const std::vector<std::string>& events) {
  props.push_back(P<T>(
      "Align", [](T& c) { c.ControlCommon.Align = 5; }, [](T& c) { return c.ControlCommon.Align; }));
  props.push_back(P<T>(
      "Anchors", [](T& c) { c.ControlCommon.Anchors = 0b1101; }, [](T& c) { return c.ControlCommon.Anchors; }));
  props.push_back(P<T>(
      "Constraints.MinWidth", [](T& c) { c.ControlCommon.Constraints.MinWidth = 40; },
      [](T& c) { return c.ControlCommon.Constraints.MinWidth; }));
  props.push_back(P<T>(
      "Constraints.MaxHeight", [](T& c) { c.ControlCommon.Constraints.MaxHeight = 90; },
      [](T& c) { return c.ControlCommon.Constraints.MaxHeight; }));
  props.push_back(P<T>(
      "ShowHint", [](T& c) { c.ControlCommon.ShowHint = true; }, [](T& c) { return c.ControlCommon.ShowHint; }));
  props.push_back(P<T>(
      "Visible", [](T& c) { c.hide(); }, [](T& c) { return HiddenOnPurpose(c); }));
  TComponent root;
  RoundTrip<T>(name, props, events, root);

  T source;
  std::ostringstream json;
  TVgPersistence::SaveSettingsToStream(&source, json);
  for (const std::string& e : events) EXPECT_NE(json.str().find("\"" + e + "\":null"), std::string::npos) << e;
  // A control shown in a window is written as visible and stays so.
  QWidget window;
  T* shown = new T(&window);
  window.show();
  std::ostringstream visible;
  TVgPersistence::SaveSettingsToStream(shown, visible);
  EXPECT_NE(visible.str().find("\"Visible\":true"), std::string::npos);
  std::istringstream in(visible.str());
  TVgPersistence::LoadSettingsFromStream(shown, in);
  EXPECT_TRUE(shown->isVisible());
}

TEST_F(SmoothPersistence, ProgressBarCommonControlPropertiesComeBack) {
  using T = TVgSmoothProgressBar;
  CommonRoundTrip<T>(
      "bar",
      {P<T>(
           "Hint", [](T& c) { c.ControlCommon.Hint = "Loading"; }, [](T& c) { return c.ControlCommon.Hint; }),
       P<T>(
           "ParentShowHint", [](T& c) { c.ControlCommon.ParentShowHint = false; },
           [](T& c) { return c.ControlCommon.ParentShowHint; }),
       P<T>(
           "TabStop", [](T& c) { c.setFocusPolicy(Qt::NoFocus); },
           [](T& c) { return c.focusPolicy() == Qt::NoFocus; })},
      {"OnMouseUp", "OnMouseMove", "OnMouseDown", "OnMouseActivate", "OnMouseEnter", "OnMouseLeave", "OnResize",
       "OnDblClick", "OnClick", "OnDragDrop", "OnDragOver", "OnStartDrag", "OnEndDrag"});
}

TEST_F(SmoothPersistence, PanelCommonControlPropertiesComeBack) {
  using T = TVgSmoothPanel;
  CommonRoundTrip<T>(
      "panel",
      {P<T>(
           "TabStop", [](T& c) { c.setFocusPolicy(Qt::TabFocus); },
           [](T& c) { return (c.focusPolicy() & Qt::TabFocus) != 0; }),
       P<T>(
           "TabOrder", [](T& c) { c.ControlCommon.TabOrder = 3; }, [](T& c) { return c.ControlCommon.TabOrder; }),
       P<T>(
           "DragMode", [](T& c) { c.ControlCommon.DragMode = 1; }, [](T& c) { return c.ControlCommon.DragMode; }),
       P<T>(
           "DragKind", [](T& c) { c.ControlCommon.DragKind = 1; }, [](T& c) { return c.ControlCommon.DragKind; }),
       P<T>(
           "DragCursor", [](T& c) { c.ControlCommon.DragCursor = -21; },
           [](T& c) { return c.ControlCommon.DragCursor; }),
       P<T>(
           "Padding.Left", [](T& c) { c.ControlCommon.Padding.Left = 4; },
           [](T& c) { return c.ControlCommon.Padding.Left; }),
       P<T>(
           "Padding.Bottom", [](T& c) { c.ControlCommon.Padding.Bottom = 6; },
           [](T& c) { return c.ControlCommon.Padding.Bottom; }),
       // The gestures read back are the ones the panel takes: it accepts touch input for them.
       P<T>(
           "Touch.InteractiveGestures",
           [](T& c) {
             c.ControlCommon.Touch.SetInteractiveGestures(1u << TVgTouchManager::igZoom | 1u << TVgTouchManager::igPan);
           },
           [](T& c) {
             return std::to_string(c.ControlCommon.Touch.InteractiveGestures()) +
                    (c.testAttribute(Qt::WA_AcceptTouchEvents) ? " taking touch input" : "");
           })},
      {"OnCanResize", "OnContextPopup", "OnDblClick", "OnDockDrop",  "OnDockOver",    "OnDragDrop",      "OnDragOver",
       "OnEndDock",   "OnEndDrag",      "OnEnter",    "OnExit",      "OnGetSiteInfo", "OnMouseActivate", "OnResize",
       "OnStartDock", "OnStartDrag",    "OnUnDock",   "OnMouseMove", "OnMouseUp",     "OnMouseDown",     "OnClick",
       "OnKeyDown",   "OnKeyUp",        "OnKeyPress", "OnGesture",   "OnMouseEnter",  "OnMouseLeave"});
}

TEST_F(SmoothPersistence, LabelCommonControlPropertiesComeBack) {
  using T = TVgSmoothLabel;
  CommonRoundTrip<T>(
      "label",
      {P<T>(
          "DragMode", [](T& c) { c.ControlCommon.DragMode = 1; }, [](T& c) { return c.ControlCommon.DragMode; })},
      {"OnMouseMove", "OnMouseUp", "OnMouseDown", "OnResize", "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop",
       "OnDragOver", "OnEndDock", "OnEndDrag", "OnMouseActivate", "OnMouseEnter", "OnMouseLeave", "OnStartDock",
       "OnStartDrag"});
}

TEST_F(SmoothPersistence, ButtonCommonControlPropertiesComeBack) {
  using T = TVgSmoothButton;
  CommonRoundTrip<T>(
      "button",
      {P<T>(
           "Enabled", [](T& c) { c.setEnabled(false); }, [](T& c) { return c.isEnabled(); }),
       P<T>(
           "TabStop", [](T& c) { c.setFocusPolicy(Qt::NoFocus); }, [](T& c) { return c.focusPolicy() == Qt::NoFocus; }),
       P<T>(
           "TabOrder", [](T& c) { c.ControlCommon.TabOrder = 2; }, [](T& c) { return c.ControlCommon.TabOrder; }),
       P<T>(
           "BiDiMode", [](T& c) { c.ControlCommon.BiDiMode = 1; }, [](T& c) { return c.ControlCommon.BiDiMode; }),
       P<T>(
           "ParentShowHint", [](T& c) { c.ControlCommon.ParentShowHint = false; },
           [](T& c) { return c.ControlCommon.ParentShowHint; })},
      {"OnMouseDown", "OnMouseUp", "OnMouseMove", "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnContextPopup",
       "OnMouseActivate", "OnMouseEnter", "OnMouseLeave", "OnExit", "OnEnter", "OnKeyDown", "OnKeyUp", "OnKeyPress",
       "OnResize"});
}

// The hint and the size limits a description gives any smooth control hold on the screen: the hint (its short
// part, before "|") pops up over the control while ShowHint is on, and the control keeps within its limits.
template <class T>
void HintAndLimitsHold(const char* AClass) {
  SCOPED_TRACE(AClass);
  QWidget form;
  form.resize(600, 400);
  auto* c = new T(&form);
  c->setGeometry(10, 10, 200, 60);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Only the bar publishes its hint text; the others are given theirs by the program.
  c->ControlCommon.Hint = "Copying|Copies the track";
  std::istringstream in(
      std::string(R"({"$type":")") + AClass +
      R"(","ShowHint":true,"Constraints":{"$type":"TSizeConstraints","MinWidth":300,"MaxHeight":40}})");
  TVgPersistence::LoadSettingsFromStream(c, in, TVgPersistence::Settings());
  c->resize(100, 100);
  EXPECT_EQ(c->size(), QSize(300, 40));
  c->resize(500, 20);
  EXPECT_EQ(c->size(), QSize(500, 20));
  const QPoint at(5, 5);
  QHelpEvent ask(QEvent::ToolTip, at, c->mapToGlobal(at));
  QApplication::sendEvent(c, &ask);
  EXPECT_EQ(QToolTip::text(), "Copying");
  QToolTip::hideText();
  ASSERT_TRUE(test::WaitUntil([] { return QToolTip::text().isEmpty(); }));
  std::istringstream off(std::string(R"({"$type":")") + AClass + R"(","ShowHint":false})");
  TVgPersistence::LoadSettingsFromStream(c, off, TVgPersistence::Settings());
  QHelpEvent again(QEvent::ToolTip, at, c->mapToGlobal(at));
  QApplication::sendEvent(c, &again);
  EXPECT_TRUE(QToolTip::text().isEmpty());
  QToolTip::hideText();
}

TEST_F(SmoothPersistence, HintAndSizeLimitsFromTheDescriptionHold) {
  HintAndLimitsHold<TVgSmoothProgressBar>("TVgSmoothProgressBar");
  HintAndLimitsHold<TVgSmoothPanel>("TVgSmoothPanel");
  HintAndLimitsHold<TVgSmoothLabel>("TVgSmoothLabel");
  HintAndLimitsHold<TVgSmoothButton>("TVgSmoothButton");
}

// The tab order a description gives holds: Tab moves the focus through the controls in it, each control's
// place read as its description comes (a place past the last is the last, later ones push it on).
TEST_F(SmoothPersistence, TabOrderFromTheDescriptionsHolds) {
  QWidget form;
  form.resize(400, 300);
  auto* panel = new TVgSmoothPanel(&form);  // a panel the focus stops at, among the buttons
  panel->setGeometry(0, 200, 100, 50);
  TVgSmoothButton* buttons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = new TVgSmoothButton(&form);
    buttons[i]->setGeometry(10, 10 + 50 * i, 80, 30);
  }
  const auto read = [](TObject* AControl, const char* AClass, int AOrder) {
    std::istringstream in(std::string(R"({"$type":")") + AClass + R"(","TabStop":true,"TabOrder":)" +
                          std::to_string(AOrder) + "}");
    TVgPersistence::LoadSettingsFromStream(AControl, in, TVgPersistence::Settings());
  };
  read(buttons[0], "TVgSmoothButton", 2);
  read(buttons[1], "TVgSmoothButton", 9);
  read(buttons[2], "TVgSmoothButton", 0);
  read(panel, "TVgSmoothPanel", 3);
  // Read one by one: 2 (the first's place among four), 9 (last), 0 (first), 3: third, first, second, panel
  // (and round again).
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  buttons[2]->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> visited{QApplication::focusWidget()};
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(visited, (std::vector<QWidget*>{buttons[2], buttons[0], buttons[1], panel, buttons[2]}));
  EXPECT_EQ(panel->ControlCommon.GetTabOrder(*panel), 3);
}

// The names of the controls the focus visits from AStart on, AStart first, pressing Tab ASteps times.
std::vector<std::string> TabRoundFrom(QWidget* AStart, int ASteps) {
  AStart->setFocus(Qt::TabFocusReason);
  std::vector<std::string> visited;
  for (int i = 0;; ++i) {
    QWidget* focused = QApplication::focusWidget();
    visited.push_back(focused != nullptr ? focused->objectName().toStdString() : "(none)");
    if (i == ASteps || focused == nullptr) return visited;
    QTest::keyClick(focused, Qt::Key_Tab);
  }
}

// A form of three buttons (b0, b1, b2 in Tab's order) and a panel added after them.
struct TTabForm {
  QWidget Form;
  TVgSmoothButton* Buttons[3];
  TVgSmoothPanel* Panel;
  TTabForm() {
    Form.resize(400, 300);
    for (int i = 0; i < 3; ++i) {
      Buttons[i] = new TVgSmoothButton(&Form);
      Buttons[i]->setObjectName(QString("b%1").arg(i));
      Buttons[i]->setGeometry(10, 10 + 50 * i, 80, 30);
    }
    Panel = new TVgSmoothPanel(&Form);
    Panel->setObjectName("panel");
    Panel->setGeometry(200, 100, 150, 120);
  }
  void Read(TObject* AControl, const std::string& AJson) {
    std::istringstream in(AJson);
    TVgPersistence::LoadSettingsFromStream(AControl, in, TVgPersistence::Settings());
  }
  ::testing::AssertionResult Shown() {
    Form.show();
    if (!QTest::qWaitForWindowActive(&Form)) return ::testing::AssertionFailure() << "the form never got active";
    return ::testing::AssertionSuccess();
  }
};

// A panel's place in Tab's round holds whichever of its place and its TabStop the description gives first, as
// does the place of a panel read back from its own save (which writes the place first).
TEST_F(SmoothPersistence, TabOrderHoldsWhicheverComesFirstInTheDescription) {
  for (const char* json : {R"({"$type":"TVgSmoothPanel","TabStop":true,"TabOrder":1})",
                           R"({"$type":"TVgSmoothPanel","TabOrder":1,"TabStop":true})"}) {
    SCOPED_TRACE(json);
    TTabForm f;
    f.Read(f.Panel, json);
    ASSERT_TRUE(f.Shown());
    EXPECT_EQ(TabRoundFrom(f.Buttons[0], 4), (std::vector<std::string>{"b0", "panel", "b1", "b2", "b0"}));
  }
  std::string saved;
  {
    TTabForm f;
    f.Panel->setFocusPolicy(Qt::TabFocus);
    f.Panel->ControlCommon.SetTabOrder(*f.Panel, 1);
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(f.Panel, out, TVgPersistence::Settings());
    saved = out.str();
  }
  TTabForm f;
  f.Read(f.Panel, saved);
  ASSERT_TRUE(f.Shown());
  EXPECT_EQ(TabRoundFrom(f.Buttons[0], 4), (std::vector<std::string>{"b0", "panel", "b1", "b2", "b0"}));
  EXPECT_EQ(f.Panel->ControlCommon.GetTabOrder(*f.Panel), 1);
}

// A place read before the control has a parent holds once the control is put on its form.
TEST_F(SmoothPersistence, APlaceReadBeforeTheControlHasAParentHoldsOnItsForm) {
  TTabForm f;
  f.Read(f.Panel, R"({"$type":"TVgSmoothPanel","TabStop":false})");
  auto* loose = new TVgSmoothPanel;
  loose->setObjectName("loose");
  f.Read(loose, R"({"$type":"TVgSmoothPanel","TabOrder":1,"TabStop":true})");
  loose->setParent(&f.Form);
  loose->setGeometry(200, 10, 100, 50);
  ASSERT_TRUE(f.Shown());
  EXPECT_EQ(TabRoundFrom(f.Buttons[0], 4), (std::vector<std::string>{"b0", "loose", "b1", "b2", "b0"}));
  EXPECT_EQ(loose->ControlCommon.GetTabOrder(*loose), 1);
}

// A panel the focus never stops at still has its place in Tab's round: Tab visits the controls inside it
// there, and they stay with it when another control's place moves it on.
TEST_F(SmoothPersistence, APanelWithoutTabStopKeepsItsPlaceForTheControlsInIt) {
  TTabForm f;
  auto* inner0 = new TVgSmoothButton(f.Panel);
  inner0->setObjectName("c0");
  inner0->setGeometry(10, 10, 80, 30);
  auto* inner1 = new TVgSmoothButton(f.Panel);
  inner1->setObjectName("c1");
  inner1->setGeometry(10, 60, 80, 30);
  f.Read(f.Panel, R"({"$type":"TVgSmoothPanel","TabStop":false,"TabOrder":1})");
  f.Read(f.Buttons[2], R"({"$type":"TVgSmoothButton","TabOrder":0})");
  ASSERT_TRUE(f.Shown());
  EXPECT_EQ(TabRoundFrom(f.Buttons[2], 5), (std::vector<std::string>{"b2", "b0", "c0", "c1", "b1", "b2"}));
  EXPECT_EQ(f.Panel->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(f.Panel->ControlCommon.GetTabOrder(*f.Panel), 2);  // b2 went before it
}

// Each control's TabOrder as its save writes it (-1 when a save writes none).
std::vector<int> PlacesAsSaved(const std::vector<std::string>& ASaves) {
  std::vector<int> places;
  for (const std::string& json : ASaves) {
    const auto at = json.find(R"("TabOrder":)");
    places.push_back(at == std::string::npos ? -1 : std::stoi(json.substr(at + 11)));
  }
  return places;
}

std::vector<std::string> SavesOf(const std::vector<TObject*>& AControls) {
  std::vector<std::string> saves;
  for (TObject* c : AControls) {
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(c, out, TVgPersistence::Settings());
    saves.push_back(out.str());
  }
  return saves;
}

// After any run of places given, each control's TabOrder (as a save writes it) is its place in Tab's round as
// it stands, and the saves read back control by control (into a form like it, or each as its control is put on
// a form being built) give the same round.
TEST_F(SmoothPersistence, TabOrderReadsThePlaceInTheRoundAndASaveBringsTheRoundBack) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, int>> Given;  // control (0-2 the buttons b0-b2, 3 the panel), place
  };
  const std::vector<TCase> cases{
      {"none given", {}},
      {"one given, the others pushed on", {{3, 0}}},
      {"a later place pushes an earlier one on", {{3, 0}, {1, 0}}},
      {"a later place moves an earlier one back", {{3, 0}, {2, 1}}},
      {"past the last", {{0, 9}, {2, 0}}},
      {"each given the place it has", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"backwards", {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {"one given twice", {{1, 3}, {1, 0}, {0, 2}}},
  };
  const std::vector<std::string> names{"b0", "b1", "b2", "panel"};
  const auto description = [](int AControl, int APlace) {
    return std::string(AControl < 3 ? R"({"$type":"TVgSmoothButton")" : R"({"$type":"TVgSmoothPanel")") +
           R"(,"TabStop":true,"TabOrder":)" + std::to_string(APlace) + "}";
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> saves, round;
    {
      TTabForm f;
      const std::vector<TObject*> all{f.Buttons[0], f.Buttons[1], f.Buttons[2], f.Panel};
      f.Read(f.Panel, R"({"$type":"TVgSmoothPanel","TabStop":true})");
      for (auto [control, place] : c.Given) f.Read(all[control], description(control, place));
      ASSERT_TRUE(f.Shown());
      saves = SavesOf(all);
      // The controls in the order of the places their saves give.
      const std::vector<int> places = PlacesAsSaved(saves);
      round.assign(4, "(no place)");
      for (int i = 0; i < 4; ++i)
        if (places[i] >= 0 && places[i] < 4) round[places[i]] = names[i];
      round.push_back(round[0]);
      QWidget* first = f.Form.findChild<QWidget*>(QString::fromStdString(round[0]));
      if (first == nullptr) {
        ADD_FAILURE() << "no control has place 0";
        continue;
      }
      EXPECT_EQ(TabRoundFrom(first, 4), round);
    }
    {
      TTabForm g;
      const std::vector<TObject*> all{g.Buttons[0], g.Buttons[1], g.Buttons[2], g.Panel};
      for (int i = 0; i < 4; ++i) g.Read(all[i], saves[i]);
      ASSERT_TRUE(g.Shown());
      EXPECT_EQ(TabRoundFrom(g.Form.findChild<QWidget*>(QString::fromStdString(round[0])), 4), round)
          << "read back into a form like it";
    }
    {
      QWidget form;
      form.resize(400, 300);
      for (int i = 0; i < 4; ++i) {
        QWidget* w = i < 3 ? static_cast<QWidget*>(new TVgSmoothButton(&form)) : new TVgSmoothPanel(&form);
        w->setObjectName(QString::fromStdString(names[i]));
        std::istringstream in(saves[i]);
        TVgPersistence::LoadSettingsFromStream(dynamic_cast<TObject*>(w), in, TVgPersistence::Settings());
      }
      form.show();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
      EXPECT_EQ(TabRoundFrom(form.findChild<QWidget*>(QString::fromStdString(round[0])), 4), round)
          << "read back while the form is built";
    }
  }
}

// A place the program writes moves that control alone: the others keep their order among themselves, whatever
// places were written or read for them before (those may be stale by now). Tab presses go round in the order
// the TabOrder readings give.
TEST_F(SmoothPersistence, APlaceWrittenByTheProgramMovesThatControlAlone) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, int>> Read;     // control (0-2 the buttons b0-b2, 3 the panel), place
    std::vector<std::pair<int, int>> Written;  // the same, written by the program after the reads
    std::vector<std::string> Round;            // the controls in the order their places give
  };
  const std::vector<TCase> cases{
      {"each written a place once, one written again",
       {},
       {{3, 3}, {0, 0}, {1, 0}, {2, 1}, {1, 2}},
       {"b2", "b0", "b1", "panel"}},
      {"each written a place once, one moved to the front",
       {},
       {{3, 3}, {0, 2}, {1, 2}, {2, 1}, {1, 0}},
       {"b1", "b0", "b2", "panel"}},
      {"after a form read back",
       {{3, 0}, {2, 1}, {1, 2}, {0, 3}},
       {{0, 0}, {1, 2}, {0, 3}},
       {"panel", "b1", "b2", "b0"}},
      {"written one by one at the places a save gives",
       {},
       {{3, 0}, {2, 1}, {1, 2}, {0, 3}},
       {"panel", "b2", "b1", "b0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTabForm f;
    const std::vector<QWidget*> all{f.Buttons[0], f.Buttons[1], f.Buttons[2], f.Panel};
    const std::vector<TVgControlCommon*> commons{&f.Buttons[0]->ControlCommon, &f.Buttons[1]->ControlCommon,
                                                 &f.Buttons[2]->ControlCommon, &f.Panel->ControlCommon};
    f.Read(f.Panel, R"({"$type":"TVgSmoothPanel","TabStop":true})");
    for (auto [control, place] : c.Read)
      f.Read(dynamic_cast<TObject*>(all[control]),
             std::string(control < 3 ? R"({"$type":"TVgSmoothButton")" : R"({"$type":"TVgSmoothPanel")") +
                 R"(,"TabOrder":)" + std::to_string(place) + "}");
    for (auto [control, place] : c.Written) commons[control]->SetTabOrder(*all[control], place);
    ASSERT_TRUE(f.Shown());
    std::vector<std::string> round = c.Round;
    round.push_back(round.front());
    EXPECT_EQ(TabRoundFrom(f.Form.findChild<QWidget*>(QString::fromStdString(c.Round.front())), 4), round);
    for (int i = 0; i < 4; ++i) {
      const auto at = std::find(c.Round.begin(), c.Round.end(), all[i]->objectName().toStdString());
      EXPECT_EQ(commons[i]->GetTabOrder(*all[i]), at - c.Round.begin()) << all[i]->objectName().toStdString();
    }
  }
}

// Size limits the program sets on a control in code are the control's limits: a save writes them as they hold
// and leaves them holding, a later change in code is written by the next save, and a description that names
// one limit leaves the others as they are.
template <class T>
void LimitsSetInCodeSurviveASave(const char* AClass) {
  SCOPED_TRACE(AClass);
  QWidget form;
  form.resize(600, 400);
  auto* c = new T(&form);
  c->setMinimumWidth(50);
  c->setMaximumHeight(70);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto save = [&] {
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(c, out, TVgPersistence::Settings());
    return out.str();
  };
  const std::string first = save();
  EXPECT_NE(first.find(R"("MinWidth":50)"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("MaxHeight":70)"), std::string::npos) << first;
  c->resize(10, 200);
  EXPECT_EQ(c->size(), QSize(50, 70));
  c->setMinimumWidth(60);
  c->setFixedHeight(30);
  const std::string second = save();
  EXPECT_NE(second.find(R"("MinWidth":60)"), std::string::npos) << second;
  EXPECT_NE(second.find(R"("MinHeight":30)"), std::string::npos) << second;
  EXPECT_NE(second.find(R"("MaxHeight":30)"), std::string::npos) << second;
  EXPECT_EQ(c->minimumWidth(), 60);
  EXPECT_EQ(c->maximumHeight(), 30);
  std::istringstream in(std::string(R"({"$type":")") + AClass +
                        R"(","Constraints":{"$type":"TSizeConstraints","MaxWidth":400}})");
  TVgPersistence::LoadSettingsFromStream(c, in, TVgPersistence::Settings());
  EXPECT_EQ(c->minimumSize(), QSize(60, 30));
  EXPECT_EQ(c->maximumSize(), QSize(400, 30));
}

TEST_F(SmoothPersistence, SizeLimitsSetInCodeSurviveASaveAndAreWritten) {
  LimitsSetInCodeSurviveASave<TVgSmoothProgressBar>("TVgSmoothProgressBar");
  LimitsSetInCodeSurviveASave<TVgSmoothPanel>("TVgSmoothPanel");
  LimitsSetInCodeSurviveASave<TVgSmoothLabel>("TVgSmoothLabel");
  LimitsSetInCodeSurviveASave<TVgSmoothButton>("TVgSmoothButton");
}

// Once a save has bound the control's limits object, a limit written on the object in code holds for the
// control at once and is what the next save writes; a limit set on the widget reads back through the object;
// 0 lifts a limit.
template <class T>
void LimitsWrittenOnTheObjectHold(const char* AClass) {
  SCOPED_TRACE(AClass);
  QWidget form;
  form.resize(600, 400);
  auto* c = new T(&form);
  c->resize(100, 100);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto save = [&] {
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(c, out, TVgPersistence::Settings());
    return out.str();
  };
  save();
  TVgSizeConstraints& limits = c->ControlCommon.Constraints;
  limits.MinWidth = 140;
  limits.MaxHeight = 60;
  EXPECT_EQ(c->minimumWidth(), 140);
  EXPECT_EQ(c->maximumHeight(), 60);
  EXPECT_EQ(c->size(), QSize(140, 60));
  const std::string second = save();
  EXPECT_NE(second.find(R"("MinWidth":140)"), std::string::npos) << second;
  EXPECT_NE(second.find(R"("MaxHeight":60)"), std::string::npos) << second;
  EXPECT_EQ(c->minimumWidth(), 140);
  c->setMinimumHeight(20);
  EXPECT_EQ(static_cast<int>(limits.MinHeight), 20);
  limits.MaxHeight = 0;
  c->resize(140, 300);
  EXPECT_EQ(c->height(), 300);
  const std::string third = save();
  EXPECT_NE(third.find(R"("MinHeight":20)"), std::string::npos) << third;
  EXPECT_NE(third.find(R"("MaxHeight":0)"), std::string::npos) << third;
}

TEST_F(SmoothPersistence, SizeLimitsWrittenOnTheConstraintsObjectHoldAtOnce) {
  LimitsWrittenOnTheObjectHold<TVgSmoothProgressBar>("TVgSmoothProgressBar");
  LimitsWrittenOnTheObjectHold<TVgSmoothPanel>("TVgSmoothPanel");
  LimitsWrittenOnTheObjectHold<TVgSmoothLabel>("TVgSmoothLabel");
  LimitsWrittenOnTheObjectHold<TVgSmoothButton>("TVgSmoothButton");
}

// A control just made, never saved nor read: its limits are the widget's from the start, both ways.
template <class T>
void FreshLimitsHold(const char* AClass) {
  SCOPED_TRACE(AClass);
  QWidget form;
  form.resize(600, 400);
  auto* c = new T(&form);
  c->resize(200, 100);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TVgSizeConstraints& limits = c->ControlCommon.Constraints;
  limits.MaxWidth = 120;
  limits.MaxHeight = 50;
  EXPECT_EQ(c->maximumSize(), QSize(120, 50));
  EXPECT_EQ(c->size(), QSize(120, 50));
  c->setMinimumWidth(30);
  EXPECT_EQ(static_cast<int>(limits.MinWidth), 30);
}

TEST_F(SmoothPersistence, SizeLimitsOfAControlJustMadeHoldWithoutASaveOrLoad) {
  FreshLimitsHold<TVgSmoothProgressBar>("TVgSmoothProgressBar");
  FreshLimitsHold<TVgSmoothPanel>("TVgSmoothPanel");
  FreshLimitsHold<TVgSmoothLabel>("TVgSmoothLabel");
  FreshLimitsHold<TVgSmoothButton>("TVgSmoothButton");
}

// A control saved in a style comes back in that style (UIStyle is written, and applied when read); "VUDStyle"
// carries 0 for the panel and the bar and the style's number for the button, and reading it changes nothing.
TEST_F(SmoothPersistence, ControlsSavedInAStyleComeBackInIt) {
  test::TempDir dir;
  const auto file = dir.Path() / "styled.json";
  {
    TVgSmoothPanel source, target;
    source.SetUIStyle(tsOffice2010Blue);
    TVgPersistence::SaveSettingsToFile(&source, file);
    const std::string json = test::TempDir::Read(file);
    EXPECT_NE(json.find("\"UIStyle\":13"), std::string::npos) << json;
    EXPECT_NE(json.find("\"VUDStyle\":0"), std::string::npos) << json;
    TVgPersistence::LoadSettingsFromFile(&target, file);
    EXPECT_EQ(target.UIStyle(), tsOffice2010Blue);
    EXPECT_EQ(target.Fill().Color(), 0xFDF6EF);
    EXPECT_EQ(target.Fill().ColorTo(), 0xF0DAC7);
    EXPECT_EQ(target.Fill().Glow(), gmRadial);
    EXPECT_EQ(target.Caption().ColorStart(), 0x5B391E);
    EXPECT_EQ(target.Color(), 0xFDF6EF);
  }
  {
    TVgSmoothButton source, target;
    source.SetUIStyle(tsOffice2016Black);
    TVgPersistence::SaveSettingsToFile(&source, file);
    EXPECT_NE(test::TempDir::Read(file).find("\"VUDStyle\":23"), std::string::npos);
    TVgPersistence::LoadSettingsFromFile(&target, file);
    EXPECT_EQ(target.UIStyle(), tsOffice2016Black);
    EXPECT_EQ(target.Color(), 0x363636);
    EXPECT_TRUE(target.Appearance().SimpleLayout());
  }
  {
    TVgSmoothProgressBar source, target;
    source.SetUIStyle(tsOffice2019Gray);
    TVgPersistence::SaveSettingsToFile(&source, file);
    TVgPersistence::LoadSettingsFromFile(&target, file);
    EXPECT_EQ(target.UIStyle(), tsOffice2019Gray);
    EXPECT_EQ(target.Appearance().BackGroundFill().Color(), 0xB8BBBE);
  }
  // "VUDStyle" = 4 read into each: no style, no colour changed.
  TVgSmoothPanel panel;
  TVgSmoothButton button;
  TVgSmoothProgressBar bar;
  panel.Fill().SetColor(0x010203);
  button.SetColor(0x040506);
  for (TObject* o : std::initializer_list<TObject*>{&panel, &button, &bar}) {
    std::istringstream in("{\"$type\":\"X\",\"VUDStyle\":4}");
    TVgPersistence::LoadSettingsFromStream(o, in);
  }
  EXPECT_EQ(panel.UIStyle(), tsCustom);
  EXPECT_EQ(panel.Fill().Color(), 0x010203);
  EXPECT_EQ(button.UIStyle(), tsCustom);
  EXPECT_EQ(button.Color(), 0x040506);
  EXPECT_EQ(bar.UIStyle(), tsCustom);
}

// The image list and picture container a panel refers to tell it when they go.
TEST_F(SmoothPersistence, PanelForgetsTheComponentsItRefersToWhenTheyGo) {
  TVgSmoothPanel panel;
  auto images = std::make_unique<TVgImageList>(16, 16);
  auto pictures = std::make_unique<TGDIPPictureContainer>();
  panel.SetImages(images.get());
  panel.SetPictureContainer(pictures.get());
  images.reset();
  EXPECT_EQ(panel.Images(), nullptr);
  EXPECT_NE(panel.PictureContainer(), nullptr);
  pictures.reset();
  EXPECT_EQ(panel.PictureContainer(), nullptr);
  auto other = std::make_unique<TVgImageList>(8, 8);
  {
    TVgSmoothPanel gone;
    gone.SetImages(other.get());
  }
  other.reset();  // the panel that referred to it is gone first: nothing to tell
}

// An action a button could run: a component of the form and a Qt action at once.
class SmoothPersistenceTestAction : public QAction, public TComponent {
 public:
  explicit SmoothPersistenceTestAction(TComponent* AOwner) : TComponent(AOwner) {}
};

// A description names the popup menu of any smooth control and the button's action: read back, they are
// found by name among the form's components, written again under their names, and forgotten when they go.
TEST_F(SmoothPersistence, PopupMenuAndActionReferencesComeBackByName) {
  TComponent form;
  auto* menu = new TComponent(&form);
  menu->SetName("mnuTrack");
  auto* action = new SmoothPersistenceTestAction(&form);
  action->SetName("actCopy");
  action->setText("Copy");
  TVgPersistenceSettings settings = TVgPersistence::Settings();
  settings.RootObject = &form;
  auto load = [&](TObject* o, const std::string& json) {
    std::istringstream in(json);
    TVgPersistence::LoadSettingsFromStream(o, in, settings);
  };
  auto save = [&](TObject* o) {
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(o, out, settings);
    return out.str();
  };
  TVgSmoothProgressBar bar;
  TVgSmoothPanel panel;
  TVgSmoothLabel label;
  TVgSmoothButton button;
  for (TComponent* c : std::initializer_list<TComponent*>{&bar, &panel, &label, &button}) {
    SCOPED_TRACE(c->ClassName());
    EXPECT_NE(save(c).find(R"("PopupMenu":"")"), std::string::npos);
    load(c, R"({"$type":")" + std::string(c->ClassName()) + R"(","PopupMenu":"mnuTrack"})");
    EXPECT_NE(save(c).find(R"("PopupMenu":"mnuTrack")"), std::string::npos);
  }
  EXPECT_NE(save(&button).find(R"("Action":"")"), std::string::npos);
  load(&button, R"({"$type":"TVgSmoothButton","Action":"actCopy"})");
  EXPECT_EQ(button.Action(), action);
  EXPECT_EQ(button.Caption(), "Copy");
  EXPECT_NE(save(&button).find(R"("Action":"actCopy")"), std::string::npos);
  // A component that is no action is still kept as the description named it.
  load(&button, R"({"$type":"TVgSmoothButton","Action":"mnuTrack"})");
  EXPECT_EQ(button.Action(), nullptr);
  EXPECT_NE(save(&button).find(R"("Action":"mnuTrack")"), std::string::npos);
  delete menu;
  EXPECT_EQ(button.ActionComponent(), nullptr);
  EXPECT_EQ(panel.ControlCommon.PopupMenu.Get(), nullptr);
  EXPECT_NE(save(&label).find(R"("PopupMenu":"")"), std::string::npos);
}

// ---- the panel's visual-style step ----

class SmoothVisualStyle : public SmoothPersistence {
 protected:
  ~SmoothVisualStyle() override {
    // Back to the look the application started with.
    QApplication::setStyle(QStyleFactory::create(startStyle_));
    QApplication::setPalette(QPalette());
  }
  const QString startStyle_ = QApplication::style()->name();
};

QRgb Rgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A shown panel filled flat with one colour, on a form.
struct ShownPanel {
  QWidget form;
  TVgSmoothPanel* panel = new TVgSmoothPanel(&form);
  explicit ShownPanel(TColor c) {
    form.resize(160, 100);
    panel->setGeometry(0, 0, 160, 100);
    TGDIPFill& f = panel->Fill();
    f.SetColor(c);
    f.SetColorTo(c);
    f.SetColorMirror(clNone);
    f.SetColorMirrorTo(clNone);
    f.SetBorderColor(clNone);
    f.SetShadowColor(clNone);
    f.SetRounding(0);
    form.show();
  }
  QRgb Centre() { return panel->grab().toImage().pixel(80, 60); }
};

TEST_F(SmoothVisualStyle, APaletteTheApplicationSetsRecoloursTheShownPanel) {
  ShownPanel shown(0x0000FF);  // red
  ASSERT_TRUE(test::WaitUntil([&] { return shown.form.isVisible(); }));
  EXPECT_EQ(shown.Centre(), Rgb(0x0000FF));
  // The start-up style set again, and a palette change of the form alone: still the platform's own look.
  QApplication::setStyle(QStyleFactory::create(startStyle_));
  QPalette formPalette = shown.form.palette();
  formPalette.setColor(QPalette::Window, QColor(0, 255, 0));
  shown.form.setPalette(formPalette);
  EXPECT_FALSE(UsesCustomVisualStyle());
  EXPECT_EQ(shown.Centre(), Rgb(0x0000FF));

  // The application's own palette: its window colour becomes the fill, the frame its dark colour.
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
  p.setColor(QPalette::Dark, QColor(0x11, 0x22, 0x33));
  p.setColor(QPalette::Highlight, QColor(0x70, 0x80, 0x90));
  QApplication::setPalette(p);
  EXPECT_TRUE(UsesCustomVisualStyle());
  ASSERT_TRUE(test::WaitUntil([&] { return shown.Centre() == qRgb(0x20, 0x40, 0x60); }, 5000))
      << std::hex << shown.Centre();
  EXPECT_EQ(shown.panel->Fill().BorderColor(), 0x332211);
  EXPECT_EQ(shown.panel->Caption().BackgroundColor(), 0x908070);
  EXPECT_EQ(shown.panel->Fill().Rounding(), 0);
  EXPECT_EQ(shown.panel->UIStyle(), tsCustom);  // tones are no style
}

TEST_F(SmoothVisualStyle, AVisualStyleRecoloursOnlyPanelsThatLetItColourTheirClient) {
  ShownPanel coloured(0x0000FF), own(0x00FF00);
  own.panel->SetStyleElements(1u << TVgSmoothPanel::seFont | 1u << TVgSmoothPanel::seBorder);
  ASSERT_TRUE(test::WaitUntil([&] { return coloured.form.isVisible() && own.form.isVisible(); }));
  // A style other than the one the application started with (the classic style keeps the platform's name).
  QString other;
  for (const QString& key : QStyleFactory::keys())
    if (key.compare(startStyle_, Qt::CaseInsensitive) != 0 && key != "Windows") other = key;
  if (other.isEmpty()) {
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
    QApplication::setPalette(p);  // no second style here: a palette of the application's own instead
  } else {
    QApplication::setStyle(QStyleFactory::create(other));
  }
  ASSERT_TRUE(UsesCustomVisualStyle());
  const QRgb window = QApplication::palette().color(QPalette::Window).rgb();
  ASSERT_TRUE(test::WaitUntil([&] { return coloured.Centre() == window; }, 5000)) << std::hex << coloured.Centre();
  EXPECT_EQ(own.Centre(), Rgb(0x00FF00));
}

// After loading: the program's windows keep their design while the application runs its start-up look, and
// take the tones of a visual style in use when they are built.
TEST_F(SmoothVisualStyle, WindowsBuiltKeepTheirDesignUnlessAVisualStyleIsInUse) {
  {
    QWidget form;
    const TSmoothProgressWindow w = BuildSmoothProgressWindow(&form);
    EXPECT_EQ(w.Panel->Fill().Color(), 0xFAF1E9);
    EXPECT_EQ(w.Panel->Fill().Rounding(), 8);
  }
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
  QApplication::setPalette(p);
  QWidget form;
  const TSmoothMessageBox m = BuildSmoothMessageBox(&form);
  EXPECT_EQ(m.Panel->Fill().Color(), 0x604020);
  EXPECT_EQ(m.Panel->Fill().Rounding(), 0);
}

}  // namespace
}  // namespace smooth_persistence_test
}  // namespace tidewell
