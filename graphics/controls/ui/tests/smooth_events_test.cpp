// The published events of the smooth controls, their look objects and the stylers: bound to a form's published
// methods, they are written as the methods' names, and a control read back from that JSON calls the form's
// methods when the event happens (a click, a value moving, a paint, a style applied). A method of other
// arguments is not bound. And loading never cuts a control off from its own look objects: the hooks through
// which a fill, a font or a value text reaches its control survive a load that clears the published events.

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/controls/ui/vg_stylers.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell {
namespace smooth_events_test {
namespace {

// The form whose published methods the events name; each call leaves a line in the log.
class EventForm : public TComponent {
  TW_VG_CLASS()
 public:
  std::vector<std::string> Log;
  static std::string NameOf(TObject* Sender) {
    auto* c = dynamic_cast<TComponent*>(Sender);
    return c != nullptr && !c->Name().empty() ? c->Name() : (Sender != nullptr ? Sender->ClassName() : "nil");
  }
  void Clicked(TObject* Sender) { Log.push_back("Clicked " + NameOf(Sender)); }
  void RightClicked(TObject* Sender) { Log.push_back("RightClicked " + NameOf(Sender)); }
  void Changed(TObject* Sender) { Log.push_back("Changed " + NameOf(Sender)); }
  void Moved(TObject*, double Value) { Log.push_back("Moved " + std::to_string(static_cast<int>(Value))); }
  void DrawValue(TObject* Sender, const std::string& Format, std::string& Text) {
    Log.push_back("DrawValue " + NameOf(Sender) + " " + Format);
    Text = "<" + Text + ">";
  }
  void AnchorClicked(TObject*, const std::string& Anchor) { Log.push_back("AnchorClicked " + Anchor); }
  void Drawn(TObject*, QPainter& Canvas, const QRect& Rect) {
    Log.push_back("Drawn " + std::to_string(Rect.width()) + "x" + std::to_string(Rect.height()) +
                  (Canvas.isActive() ? " on an active canvas" : ""));
  }
  void ApplyStyle(TObject*, QObject* AComponent, bool& Allow) {
    Log.push_back("Apply " + AComponent->objectName().toStdString());
    Allow = AComponent->objectName() != "Spared";
  }
  void AppliedStyle(TObject*, QObject* AComponent) {
    Log.push_back("Applied " + AComponent->objectName().toStdString());
  }
  // The common events of a control.
  static std::string ButtonName(Qt::MouseButton Button) {
    return Button == Qt::LeftButton ? "left" : Button == Qt::RightButton ? "right" : "other";
  }
  void MouseDown(TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    Log.push_back("MouseDown " + NameOf(Sender) + " " + ButtonName(Button) +
                  (Shift & Qt::ShiftModifier ? " shift" : "") + " " + std::to_string(X) + "," + std::to_string(Y));
  }
  void MouseUp(TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    Log.push_back("MouseUp " + NameOf(Sender) + " " + ButtonName(Button) + " " + std::to_string(X) + "," +
                  std::to_string(Y));
  }
  void MouseMove(TObject* Sender, Qt::KeyboardModifiers, int X, int Y) {
    Log.push_back("MouseMove " + NameOf(Sender) + " " + std::to_string(X) + "," + std::to_string(Y));
  }
  void DblClicked(TObject* Sender) { Log.push_back("DblClicked " + NameOf(Sender)); }
  void Entered(TObject* Sender) { Log.push_back("Entered " + NameOf(Sender)); }
  void Left(TObject* Sender) { Log.push_back("Left " + NameOf(Sender)); }
  void Resized(TObject* Sender) { Log.push_back("Resized " + NameOf(Sender)); }
  void KeyDown(TObject* Sender, int& Key, Qt::KeyboardModifiers) {
    Log.push_back("KeyDown " + NameOf(Sender) + " " + std::to_string(Key));
    if (Key == Qt::Key_Space) Key = 0;  // swallowed: the control never sees it
  }
  bool HandleMenu = false;  // what ContextPopup answers
  void ContextPopup(TObject* Sender, const QPoint& MousePos, bool& Handled) {
    Log.push_back("ContextPopup " + NameOf(Sender) + " " + std::to_string(MousePos.x()) + "," +
                  std::to_string(MousePos.y()));
    Handled = HandleMenu;
  }
  // Takes no more than 250 pixels of width and no height above 150.
  void CanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize) {
    Log.push_back("CanResize " + NameOf(Sender) + " " + std::to_string(NewWidth) + "x" + std::to_string(NewHeight));
    NewWidth = std::min(NewWidth, 250);
    Resize = NewHeight <= 150;
  }
  // Drags.
  TObject* DragObjectAnswer = nullptr;  // what StartDrag hands out as the drag object
  void StartDrag(TObject* Sender, TObject*& DragObject) {
    Log.push_back("StartDrag " + NameOf(Sender));
    DragObject = DragObjectAnswer;
  }
  void EndDrag(TObject* Sender, TObject* Target, int X, int Y) {
    Log.push_back("EndDrag " + NameOf(Sender) + " " + NameOf(Target) + " " + std::to_string(X) + "," +
                  std::to_string(Y));
  }
  bool AcceptAnswer = true;  // what DragOver answers
  void DragOver(TObject* Sender, TObject* Source, int X, int Y, TVgDragState State, bool& Accept) {
    Log.push_back("DragOver " + NameOf(Sender) + " " + NameOf(Source) + " " + std::to_string(X) + "," +
                  std::to_string(Y) +
                  (State == dsDragEnter  ? " enter"
                   : State == dsDragMove ? " move"
                                         : " leave") +
                  (Accept ? " asked" : " refused"));
    Accept = AcceptAnswer;
  }
  void DragDrop(TObject* Sender, TObject* Source, int X, int Y) {
    Log.push_back("DragDrop " + NameOf(Sender) + " " + NameOf(Source) + " " + std::to_string(X) + "," +
                  std::to_string(Y));
  }
  TVgMouseActivate ActivateAnswer = maDefault;  // what MouseActivate answers
  void MouseActivate(TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y, int HitTest,
                     TVgMouseActivate& Answer) {
    Log.push_back("MouseActivate " + NameOf(Sender) + " " + ButtonName(Button) + " " + std::to_string(X) + "," +
                  std::to_string(Y) + " hit " + std::to_string(HitTest));
    Answer = ActivateAnswer;
  }
};

// A popup menu of the form, found by name like any of its components.
class EventMenu : public QMenu, public TComponent {
 public:
  explicit EventMenu(TComponent* AOwner) : TComponent(AOwner) { addAction("Copy"); }
};

class SmoothEvents : public ::testing::Test {
 protected:
  SmoothEvents() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
    RegisterVgClass<EventForm>("TSmoothEventForm", "TComponent")
        .Method("Clicked", &EventForm::Clicked)
        .Method("RightClicked", &EventForm::RightClicked)
        .Method("Changed", &EventForm::Changed)
        .Method<double>("Moved", &EventForm::Moved)
        .Method<const std::string&, std::string&>("DrawValue", &EventForm::DrawValue)
        .Method<const std::string&>("AnchorClicked", &EventForm::AnchorClicked)
        .Method<QPainter&, const QRect&>("Drawn", &EventForm::Drawn)
        .Method<QObject*, bool&>("ApplyStyle", &EventForm::ApplyStyle)
        .Method<QObject*>("AppliedStyle", &EventForm::AppliedStyle)
        .Method<Qt::MouseButton, Qt::KeyboardModifiers, int, int>("MouseDown", &EventForm::MouseDown)
        .Method<Qt::MouseButton, Qt::KeyboardModifiers, int, int>("MouseUp", &EventForm::MouseUp)
        .Method<Qt::KeyboardModifiers, int, int>("MouseMove", &EventForm::MouseMove)
        .Method("DblClicked", &EventForm::DblClicked)
        .Method("Entered", &EventForm::Entered)
        .Method("Left", &EventForm::Left)
        .Method("Resized", &EventForm::Resized)
        .Method<int&, Qt::KeyboardModifiers>("KeyDown", &EventForm::KeyDown)
        .Method<const QPoint&, bool&>("ContextPopup", &EventForm::ContextPopup)
        .Method<int&, int&, bool&>("CanResize", &EventForm::CanResize)
        .Method<TObject*&>("StartDrag", &EventForm::StartDrag)
        .Method<TObject*, int, int>("EndDrag", &EventForm::EndDrag)
        .Method<TObject*, int, int, TVgDragState, bool&>("DragOver", &EventForm::DragOver)
        .Method<TObject*, int, int>("DragDrop", &EventForm::DragDrop)
        .Method<Qt::MouseButton, Qt::KeyboardModifiers, int, int, int, TVgMouseActivate&>("MouseActivate",
                                                                                          &EventForm::MouseActivate);
    settings_ = TVgPersistence::Settings();
    settings_.RootObject = &form_;
  }
  ~SmoothEvents() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }

  // The form's method of that name, bound to the form.
  TVgMethod M(const char* AName) { return TVgMethod{form_.ClassType()->FindMethod(AName), &form_, {}}; }
  std::string Save(TObject* AObject) {
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(AObject, out, settings_);
    return out.str();
  }
  void Load(TObject* AObject, const std::string& AJSON) {
    std::istringstream in(AJSON);
    TVgPersistence::LoadSettingsFromStream(AObject, in, settings_);
  }

  // The description with these events bound to the form's methods of those names (each written as null).
  static std::string Bind(std::string AJSON, const std::vector<std::pair<std::string, std::string>>& AEvents) {
    for (const auto& [event, method] : AEvents) {
      const std::string from = "\"" + event + "\":null";
      const auto at = AJSON.find(from);
      EXPECT_NE(at, std::string::npos) << event << " is not published";
      if (at != std::string::npos) AJSON.replace(at, from.size(), "\"" + event + "\":\"" + method + "\"");
    }
    return AJSON;
  }

  EventForm form_;
  TVgPersistenceSettings settings_;
};

TEST_F(SmoothEvents, AButtonReadBackClicksIntoTheFormsMethods) {
  TVgSmoothButton source;
  source.OnClick = M("Clicked");
  source.OnRightClick = M("RightClicked");
  source.OnStatusClick = M("Clicked");
  source.Appearance().OnFontChange = M("Changed");
  const std::string json = Save(&source);
  for (const char* member : {R"("OnClick":"Clicked")", R"("OnRightClick":"RightClicked")",
                             R"("OnStatusClick":"Clicked")", R"("OnFontChange":"Changed")", R"("OnDblClick":null)"})
    EXPECT_NE(json.find(member), std::string::npos) << member << " in " << json;

  QWidget window;
  window.resize(200, 100);
  auto* button = new TVgSmoothButton(&window);
  button->setGeometry(10, 10, 120, 35);
  Load(button, json);
  button->SetName("Fresh");
  button->SetClickDelay(false);
  window.show();
  form_.Log.clear();  // loading the appearance's font told of its changes
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 17));
  QTest::mouseClick(button, Qt::RightButton, {}, QPoint(20, 17));
  // The badge, shown, answers with the status click.
  button->Status().SetCaption("3");
  button->Status().SetVisible(true);
  const QRect badge = button->IndicatorRect();
  QTest::mouseClick(button, Qt::LeftButton, {}, badge.center());
  EXPECT_EQ(form_.Log, (std::vector<std::string>{"Clicked Fresh", "RightClicked Fresh", "Clicked Fresh"}));

  // The appearance's own font change reaches both the form and the button (whose font is its parent's no more).
  form_.Log.clear();
  ASSERT_TRUE(button->ParentFont());
  button->Appearance().Font().SetHeight(-21);
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Changed TGDIPButton"});
  EXPECT_FALSE(button->ParentFont()) << "the button's own hook survives the load";
}

TEST_F(SmoothEvents, ABarReadBackReportsItsValueAndLetsTheFormWriteTheText) {
  TVgSmoothProgressBar source;
  source.OnPositionChanged = M("Moved");
  source.OnDrawValue = M("DrawValue");
  source.OnChange = M("Changed");
  source.Appearance().OnDrawValue = M("DrawValue");
  const std::string json = Save(&source);
  EXPECT_NE(json.find(R"("OnPositionChanged":"Moved")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("OnDrawValue":"DrawValue")"), std::string::npos) << json;

  TVgSmoothProgressBar bar;
  Load(&bar, json);
  bar.SetProgressAnimation(false);
  bar.SetPosition(30);
  bar.Appearance().SetValueVisible(true);
  form_.Log.clear();
  bar.resize(200, 20);
  (void)bar.grab();
  // The appearance's own event and the bar's (which the appearance relays with itself as sender) both run.
  EXPECT_EQ(form_.Log, (std::vector<std::string>{"DrawValue TGDIPProgress %.0f%%", "DrawValue TGDIPProgress %.0f%%"}));
  EXPECT_EQ(bar.Appearance().LastValue().Text, "<<30%>>");

  // With the events written as null, the bar's relay of the value text still runs: it is the bar's own hook.
  TVgSmoothProgressBar relayed;
  relayed.OnDrawValue = M("DrawValue");
  Load(&relayed.Appearance(), Save(&TVgSmoothProgressBar().Appearance()));
  relayed.Appearance().SetValueVisible(true);
  relayed.resize(200, 20);
  (void)relayed.grab();
  EXPECT_EQ(relayed.Appearance().LastValue().Text, "<0%>");

  form_.Log.clear();
  bar.SetPosition(70);
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Moved 70"});
}

TEST_F(SmoothEvents, APanelReadBackTellsOfItsPaintAndItsAnchors) {
  TVgSmoothPanel source;
  source.OnDraw = M("Drawn");
  source.OnAnchorClick = M("AnchorClicked");
  source.OnEndMoveSize = M("Changed");
  source.Fill().OnChangeEvent = M("Changed");
  const std::string json = Save(&source);
  EXPECT_NE(json.find(R"("OnDraw":"Drawn")"), std::string::npos) << json;

  TVgSmoothPanel panel;
  Load(&panel, json);
  panel.resize(300, 120);
  panel.Caption().SetHTMLText("Go <a href=\"Chart\">there</a>");
  panel.show();
  form_.Log.clear();
  (void)panel.grab();
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Drawn 300x120 on an active canvas"});
  const QRect html = panel.HTMLRect();
  const int y = html.center().y();
  int ax = -1;
  for (int x = html.left(); x <= html.right() && ax < 0; ++x)
    if (panel.GetAnchorAt(x, y, false) == "Chart") ax = x;
  ASSERT_GE(ax, 0);
  form_.Log.clear();
  QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(ax + 1, y));
  panel.Fill().SetColor(0x123456);
  EXPECT_EQ(form_.Log, (std::vector<std::string>{"AnchorClicked Chart", "Changed TGDIPFill"}));

  // The fill's change still refreshes the panel it belongs to: the panel's hook is not the published event.
  const int builds = panel.CacheBuilds();
  panel.Fill().SetColorTo(0x654321);
  (void)panel.grab();
  EXPECT_GT(panel.CacheBuilds(), builds);
}

TEST_F(SmoothEvents, AFormStylerReadBackAsksTheFormBeforeEachControl) {
  QWidget window;
  auto* styled = new TVgSmoothButton(&window);
  styled->setObjectName("Styled");
  auto* spared = new TVgSmoothButton(&window);
  spared->setObjectName("Spared");
  const TColor sparedColor = spared->Color();
  auto* styler = new TVgFormStyler(&window);

  TVgFormStyler source(nullptr);
  source.SetStyle(tsOffice2019Black);
  source.OnApplyStyle = M("ApplyStyle");
  source.OnAppliedStyle = M("AppliedStyle");
  source.OnChange = M("Changed");
  const std::string json = Save(&source);
  EXPECT_NE(json.find(R"("OnApplyStyle":"ApplyStyle")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("Style":26)"), std::string::npos) << json;

  styler->BeginLoad();
  Load(styler, json);
  styler->SetName("Styler");
  EXPECT_TRUE(form_.Log.empty()) << "nothing is applied while loading";
  styler->Loaded();
  EXPECT_EQ(form_.Log, (std::vector<std::string>{"Apply Styled", "Applied Styled", "Apply Spared", "Changed Styler"}));
  EXPECT_EQ(styled->Color(), 0x444444u);
  EXPECT_EQ(spared->Color(), sparedColor);
}

// The stylers' settings come back from their JSON; the form styler finds its application styler by name among
// the form's components and registers with it.
TEST_F(SmoothEvents, StylerSettingsComeBackAndTheApplicationStylerIsFoundByName) {
  auto* app = new TVgAppStyler();
  form_.InsertComponent(app);  // the form's component, freed with it
  TVgAppStyler appSource;
  appSource.SetAppColor(0x112233);
  appSource.SetMetroColor(0x445566);
  appSource.SetMetroTextColor(0x778899);
  appSource.SetMetroStyle(msDark);
  appSource.SetEnabled(false);
  appSource.SetStyle(tsOffice2013Gray);
  app->BeginLoad();
  Load(app, Save(&appSource));
  app->Loaded();
  app->SetName("AppStyler1");
  EXPECT_EQ(app->AppColor(), 0x112233u);
  EXPECT_EQ(app->MetroColor(), 0x445566u);
  EXPECT_EQ(app->MetroTextColor(), 0x778899u);
  EXPECT_EQ(app->MetroStyle(), msDark);
  EXPECT_FALSE(app->Enabled());
  EXPECT_EQ(app->Style(), tsOffice2013Gray);

  QWidget window;
  TVgFormStyler formSource(nullptr);
  formSource.SetAppStyle(app);
  const std::string json = Save(&formSource);
  EXPECT_NE(json.find(R"("AppStyle":"AppStyler1")"), std::string::npos) << json;
  formSource.SetAppStyle(nullptr);
  auto* styler = new TVgFormStyler(&window);
  styler->BeginLoad();
  Load(styler, json);
  styler->Loaded();
  EXPECT_EQ(styler->AppStyle(), app);
  EXPECT_EQ(app->Forms(), std::vector<TVgFormStyler*>{styler});
  EXPECT_EQ(styler->Style(), tsOffice2013Gray) << "taken over from the application styler";
  delete styler;
  EXPECT_TRUE(app->Forms().empty());
}

TEST_F(SmoothEvents, AMethodOfOtherArgumentsIsNotBound) {
  // "Clicked" takes the sender only, "Moved" a value: named for each other's events, neither is bound, and
  // the events stay quiet.
  TVgSmoothProgressBar bar;
  Load(&bar, R"({"$type":"TVgSmoothProgressBar","OnPositionChanged":"Clicked","OnChange":"Moved"})");
  EXPECT_FALSE(bar.OnPositionChanged.Assigned());
  EXPECT_FALSE(bar.OnChange.Assigned());
  bar.SetProgressAnimation(false);
  bar.SetPosition(40);
  EXPECT_TRUE(form_.Log.empty());
  Load(&bar, R"({"$type":"TVgSmoothProgressBar","OnPositionChanged":"Moved"})");
  bar.SetPosition(50);
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Moved 50"});
}

// A user binds the common mouse events of a smooth control in its description: a click raises them in the
// framework's order (down, click, up), a double click adds one double click and no second click, and the mouse
// entering, moving over and leaving the control and a new size are told too.
TEST_F(SmoothEvents, TheCommonEventsOfEverySmoothControlAreRaised) {
  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
  };
  const std::vector<Case> cases = {
      {"TVgSmoothPanel", [](QWidget* p) { return new TVgSmoothPanel(p); }},
      {"TVgSmoothProgressBar", [](QWidget* p) { return new TVgSmoothProgressBar(p); }},
      {"TVgSmoothLabel", [](QWidget* p) { return new TVgSmoothLabel(p); }},
      // The button raises its own click and double click, in the same order.
      {"TVgSmoothButton", [](QWidget* p) { return new TVgSmoothButton(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(400, 200);
    QWidget* w = c.make(&window);
    auto* o = dynamic_cast<TComponent*>(w);
    ASSERT_NE(o, nullptr);
    w->setGeometry(10, 10, 200, 100);
    std::vector<std::pair<std::string, std::string>> events = {
        {"OnMouseDown", "MouseDown"}, {"OnMouseUp", "MouseUp"},    {"OnMouseMove", "MouseMove"},
        {"OnMouseEnter", "Entered"},  {"OnMouseLeave", "Left"},    {"OnResize", "Resized"},
        {"OnClick", "Clicked"},       {"OnDblClick", "DblClicked"}};
    Load(o, Bind(Save(o), events));
    o->SetName("Bound");
    if (auto* b = dynamic_cast<TVgSmoothButton*>(w)) b->SetClickDelay(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    form_.Log.clear();

    QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    EXPECT_EQ(form_.Log, (std::vector<std::string>{"MouseDown Bound left shift 30,40", "Clicked Bound",
                                                   "MouseUp Bound left 30,40"}));
    form_.Log.clear();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(form_.Log,
              (std::vector<std::string>{"MouseDown Bound left 30,40", "Clicked Bound", "MouseUp Bound left 30,40",
                                        "DblClicked Bound", "MouseDown Bound left 30,40", "MouseUp Bound left 30,40"}));
    form_.Log.clear();
    // A right click and a release away from the control raise no click.
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(5, 6));
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(300, 6));
    EXPECT_EQ(form_.Log, (std::vector<std::string>{"MouseDown Bound right 5,6", "MouseUp Bound right 5,6",
                                                   "MouseDown Bound left 5,6", "MouseUp Bound left 300,6"}));
    form_.Log.clear();
    // Two moves: a move to where the last window's pointer already was tells nothing.
    QTest::mouseMove(w, QPoint(49, 60));
    QTest::mouseMove(w, QPoint(50, 60));
    EXPECT_NE(std::find(form_.Log.begin(), form_.Log.end(), "MouseMove Bound 50,60"), form_.Log.end())
        << ::testing::PrintToString(form_.Log);
    form_.Log.clear();
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &enter);
    QApplication::sendEvent(w, &leave);
    w->resize(180, 90);
    QApplication::processEvents();
    EXPECT_EQ(form_.Log, (std::vector<std::string>{"Entered Bound", "Left Bound", "Resized Bound"}));
  }
}

// The top strip of a movable panel is its caption bar: a click there moves the panel and raises none of the
// panel's bound mouse events; below it the panel is client area as usual.
TEST_F(SmoothEvents, APanelsCaptionBarRaisesNoMouseEvents) {
  QWidget window;
  window.resize(400, 300);
  auto* panel = new TVgSmoothPanel(&window);
  panel->setGeometry(10, 10, 200, 100);
  Load(panel, Bind(Save(panel), {{"OnMouseDown", "MouseDown"}, {"OnMouseUp", "MouseUp"}, {"OnClick", "Clicked"}}));
  panel->SetName("Bound");
  panel->SetCanMove(true);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  form_.Log.clear();
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(50, 10));
  QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(50, 10));
  EXPECT_TRUE(form_.Log.empty()) << ::testing::PrintToString(form_.Log);
  // A drag by the caption bar moves the panel, still without events.
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(50, 10));
  QTest::mouseMove(panel, QPoint(70, 25));
  QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(70, 25));
  EXPECT_EQ(panel->pos(), QPoint(30, 25));
  EXPECT_TRUE(form_.Log.empty()) << ::testing::PrintToString(form_.Log);
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(50, 60));
  EXPECT_EQ(form_.Log,
            (std::vector<std::string>{"MouseDown Bound left 50,60", "Clicked Bound", "MouseUp Bound left 50,60"}));
}

// The events of a control inside another smooth control are its own: a click on a bar on a panel, both bound,
// reaches the bar's handlers only, though the bar leaves the mouse events to its parent. Keys go to the focused
// control, and a handler that clears the key keeps it from the control.
TEST_F(SmoothEvents, AChildsEventsAreNotRaisedAgainByItsParent) {
  QWidget window;
  window.resize(400, 200);
  auto* panel = new TVgSmoothPanel(&window);
  panel->setGeometry(0, 0, 300, 150);
  auto* bar = new TVgSmoothProgressBar(panel);
  bar->setGeometry(20, 50, 150, 20);
  auto* button = new TVgSmoothButton(panel);
  button->setGeometry(20, 90, 120, 35);
  const std::vector<std::pair<std::string, std::string>> mouse = {
      {"OnMouseDown", "MouseDown"}, {"OnMouseUp", "MouseUp"}, {"OnClick", "Clicked"}};
  Load(
      panel,
      Bind(Save(panel),
           {{"OnMouseDown", "MouseDown"}, {"OnMouseUp", "MouseUp"}, {"OnClick", "Clicked"}, {"OnKeyDown", "KeyDown"}}));
  Load(bar, Bind(Save(bar), mouse));
  Load(button, Bind(Save(button), {{"OnKeyDown", "KeyDown"}}));
  panel->SetName("Panel");
  bar->SetName("Bar");
  button->SetName("Button");
  button->SetClickDelay(false);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  form_.Log.clear();
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_EQ(form_.Log, (std::vector<std::string>{"MouseDown Bar left 10,5", "Clicked Bar", "MouseUp Bar left 10,5"}));
  form_.Log.clear();
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(250, 120));
  EXPECT_EQ(form_.Log,
            (std::vector<std::string>{"MouseDown Panel left 250,120", "Clicked Panel", "MouseUp Panel left 250,120"}));

  form_.Log.clear();
  button->setFocus();
  QTest::keyClick(button, Qt::Key_A);
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(form_.Log, (std::vector<std::string>{"KeyDown Button " + std::to_string(Qt::Key_A),
                                                 "KeyDown Button " + std::to_string(Qt::Key_Space)}));
  EXPECT_EQ(clicks, 0) << "the space the handler cleared still clicked the button";
}

// The four smooth controls, made on a parent.
struct SmoothEventsControl {
  const char* name;
  std::function<QWidget*(QWidget*)> make;
};
const std::vector<SmoothEventsControl>& EveryControl() {
  static const std::vector<SmoothEventsControl> controls = {
      {"TVgSmoothPanel", [](QWidget* p) { return new TVgSmoothPanel(p); }},
      {"TVgSmoothProgressBar", [](QWidget* p) { return new TVgSmoothProgressBar(p); }},
      {"TVgSmoothLabel", [](QWidget* p) { return new TVgSmoothLabel(p); }},
      {"TVgSmoothButton", [](QWidget* p) { return new TVgSmoothButton(p); }},
  };
  return controls;
}

// A control whose description names a popup menu opens it on a right click, where the mouse is, and on the
// menu key; an OnContextPopup handler that handles the request keeps it closed.
TEST_F(SmoothEvents, TheControlsPopupMenuOpensOnAMenuRequest) {
  auto* menu = new EventMenu(&form_);
  menu->SetName("mnuControl");
  for (const SmoothEventsControl& c : EveryControl()) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(400, 200);
    QWidget* w = c.make(&window);
    auto* o = dynamic_cast<TComponent*>(w);
    ASSERT_NE(o, nullptr);
    w->setGeometry(10, 10, 200, 100);
    std::string json = Save(o);
    const auto at = json.find(R"("PopupMenu":"")");
    ASSERT_NE(at, std::string::npos);
    json.replace(at, 14, R"("PopupMenu":"mnuControl")");
    Load(o, json);
    o->SetName("Bound");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Through the window, as the window system hands over a right press (it asks for the menu then).
    const QPoint inWindow = w->mapTo(&window, QPoint(30, 40));
    QTest::mousePress(window.windowHandle(), Qt::RightButton, {}, inWindow);
    ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->pos(), w->mapToGlobal(QPoint(30, 40)));
    menu->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }));
    QTest::mouseRelease(window.windowHandle(), Qt::RightButton, {}, inWindow);

    // The menu key: the window system asks the focused control for its menu at a point of its own.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 6), w->mapToGlobal(QPoint(5, 6)));
    QApplication::sendEvent(w, &key);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), w->mapToGlobal(QPoint(5, 6)));
    menu->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }));

    if (Save(o).find(R"("OnContextPopup":null)") == std::string::npos) continue;  // the bar has none
    Load(o, Bind(Save(o), {{"OnContextPopup", "ContextPopup"}}));
    form_.Log.clear();
    form_.HandleMenu = true;
    QContextMenuEvent handled(QContextMenuEvent::Mouse, QPoint(7, 8), w->mapToGlobal(QPoint(7, 8)));
    QApplication::sendEvent(w, &handled);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(form_.Log, std::vector<std::string>{"ContextPopup Bound 7,8"});
    form_.HandleMenu = false;
    QContextMenuEvent unhandled(QContextMenuEvent::Mouse, QPoint(7, 8), w->mapToGlobal(QPoint(7, 8)));
    QApplication::sendEvent(w, &unhandled);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }));
  }
}

// A right click on a control with a popup menu opens the menu and is a right click all the same: its release,
// which the open menu takes, still reaches the control (OnMouseUp, and the button's OnRightClick), and the menu
// stays open.
TEST_F(SmoothEvents, ARightClickThatOpensThePopupMenuStillReachesTheControl) {
  auto* menu = new EventMenu(&form_);
  menu->SetName("mnuRight");
  for (const SmoothEventsControl& c : EveryControl()) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(400, 200);
    QWidget* w = c.make(&window);
    auto* o = dynamic_cast<TComponent*>(w);
    ASSERT_NE(o, nullptr);
    w->setGeometry(10, 10, 200, 100);
    std::string json = Save(o);
    const auto at = json.find(R"("PopupMenu":"")");
    ASSERT_NE(at, std::string::npos);
    json.replace(at, 14, R"("PopupMenu":"mnuRight")");
    const bool button = dynamic_cast<TVgSmoothButton*>(w) != nullptr;
    std::vector<std::pair<std::string, std::string>> events = {{"OnMouseDown", "MouseDown"}, {"OnMouseUp", "MouseUp"}};
    if (button) events.emplace_back("OnRightClick", "RightClicked");
    Load(o, Bind(json, events));
    o->SetName("Bound");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    form_.Log.clear();
    const QPoint inWindow = w->mapTo(&window, QPoint(30, 40));
    QTest::mouseMove(window.windowHandle(), inWindow);
    QTest::mousePress(window.windowHandle(), Qt::RightButton, {}, inWindow);
    ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }));
    QTest::mouseRelease(window.windowHandle(), Qt::RightButton, {}, inWindow);
    QApplication::processEvents();
    std::vector<std::string> expected = {"MouseDown Bound right 30,40"};
    if (button) expected.push_back("RightClicked Bound");
    expected.push_back("MouseUp Bound right 30,40");
    EXPECT_EQ(form_.Log, expected);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }));
    // Closed with the button up, the next right click is told once again.
    form_.Log.clear();
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(5, 6));
    menu->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }));
    EXPECT_EQ(std::count(form_.Log.begin(), form_.Log.end(), "MouseUp Bound right 5,6"), 1)
        << ::testing::PrintToString(form_.Log);
  }
}

// A button going down on a control raises OnMouseActivate before anything else of the press; a handler that
// answers that the press is eaten keeps it, and its release, from the control: no mouse events, no click.
TEST_F(SmoothEvents, OnMouseActivateComesFirstAndMayEatThePress) {
  for (const SmoothEventsControl& c : EveryControl()) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(400, 200);
    QWidget* w = c.make(&window);
    auto* o = dynamic_cast<TComponent*>(w);
    ASSERT_NE(o, nullptr);
    w->setGeometry(10, 10, 200, 100);
    Load(o, Bind(Save(o), {{"OnMouseActivate", "MouseActivate"},
                           {"OnMouseDown", "MouseDown"},
                           {"OnMouseUp", "MouseUp"},
                           {"OnClick", "Clicked"}}));
    o->SetName("Bound");
    if (auto* b = dynamic_cast<TVgSmoothButton*>(w)) b->SetClickDelay(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    form_.ActivateAnswer = maDefault;
    form_.Log.clear();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(form_.Log, (std::vector<std::string>{"MouseActivate Bound left 30,40 hit 1", "MouseDown Bound left 30,40",
                                                   "Clicked Bound", "MouseUp Bound left 30,40"}));
    for (TVgMouseActivate eat : {maActivateAndEat, maNoActivateAndEat}) {
      form_.ActivateAnswer = eat;
      form_.Log.clear();
      QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(31, 41));
      QTest::mouseClick(w, Qt::RightButton, {}, QPoint(32, 42));
      EXPECT_EQ(form_.Log, (std::vector<std::string>{"MouseActivate Bound left 31,41 hit 1",
                                                     "MouseActivate Bound right 32,42 hit 1"}));
    }
    // The next press that is not eaten is the control's again.
    form_.ActivateAnswer = maNoActivate;
    form_.Log.clear();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(form_.Log, (std::vector<std::string>{"MouseActivate Bound left 30,40 hit 1", "MouseDown Bound left 30,40",
                                                   "Clicked Bound", "MouseUp Bound left 30,40"}));
  }
}

// A control dragged automatically: a left press and a move past the drag distance start a drag (OnStartDrag),
// whose end raises OnEndDrag (here, with no window system to drop on, on no target); the release that ends it
// is no click. A shorter move, or a control dragged by hand, stays a click.
TEST_F(SmoothEvents, AnAutomaticDragStartsPastTheDragDistanceAndEnds) {
  const int far = QApplication::startDragDistance() + 2;
  for (const SmoothEventsControl& c : EveryControl()) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(400, 200);
    QWidget* w = c.make(&window);
    auto* o = dynamic_cast<TComponent*>(w);
    ASSERT_NE(o, nullptr);
    w->setGeometry(10, 10, 200, 100);
    // The button publishes neither drag event: it is dragged all the same.
    const bool told = Save(o).find(R"("OnStartDrag":null)") != std::string::npos;
    std::vector<std::pair<std::string, std::string>> events{{"OnClick", "Clicked"}};
    if (told) events.insert(events.end(), {{"OnStartDrag", "StartDrag"}, {"OnEndDrag", "EndDrag"}});
    Load(o, Bind(Save(o), events));
    o->SetName("Bound");
    if (auto* b = dynamic_cast<TVgSmoothButton*>(w)) b->SetClickDelay(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    auto pressMoveRelease = [&](int ADistance) {
      form_.Log.clear();
      const QPoint from = w->mapTo(&window, QPoint(30, 40)), to = from + QPoint(ADistance, 0);
      QTest::mouseMove(handle, from);
      QTest::mousePress(handle, Qt::LeftButton, {}, from);
      QTest::mouseMove(handle, to);
      QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
      return form_.Log;
    };
    // By hand (the default): no drag however far the mouse goes.
    EXPECT_EQ(pressMoveRelease(far), std::vector<std::string>{"Clicked Bound"});
    // The bar does not publish DragMode: set in code.
    if (auto* b = dynamic_cast<TVgSmoothButton*>(w)) b->ControlCommon.DragMode = dmAutomatic;
    if (auto* l = dynamic_cast<TVgSmoothLabel*>(w)) l->ControlCommon.DragMode = dmAutomatic;
    if (auto* p = dynamic_cast<TVgSmoothPanel*>(w)) p->ControlCommon.DragMode = dmAutomatic;
    if (auto* b = dynamic_cast<TVgSmoothProgressBar*>(w)) b->ControlCommon.DragMode = dmAutomatic;
    EXPECT_EQ(pressMoveRelease(far - 3), std::vector<std::string>{"Clicked Bound"});
    EXPECT_EQ(pressMoveRelease(far), told ? (std::vector<std::string>{"StartDrag Bound", "EndDrag Bound nil 0,0"})
                                          : std::vector<std::string>{});
    // The next press and release are a click again.
    EXPECT_EQ(pressMoveRelease(0), std::vector<std::string>{"Clicked Bound"});
  }
}

// A resizable panel set to drag itself still resizes by its grip: the grip's press is the resize's, no drag
// starts from it, and its release ends the resize (the mouse let go, later moves leave the size alone). A press
// elsewhere on the panel drags it as before.
TEST_F(SmoothEvents, AnAutomaticDragLeavesTheGripsResizeAlone) {
  for (const bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "dmAutomatic" : "dmManual");
    QWidget form;
    form.resize(400, 300);
    auto* panel = new TVgSmoothPanel(&form);
    panel->setGeometry(0, 0, 200, 100);
    panel->SetResizable(true);
    panel->Fill().SetRounding(0);
    panel->Fill().SetShadowOffset(0);
    Load(panel, Bind(Save(panel), {{"OnStartDrag", "StartDrag"}, {"OnEndDrag", "EndDrag"}}));
    panel->SetName("Bound");
    if (automatic) panel->ControlCommon.DragMode = dmAutomatic;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form_.Log.clear();
    QWindow* window = form.windowHandle();
    const QPoint grip(190, 90), to = grip + QPoint(QApplication::startDragDistance() + 10, 10);
    QTest::mouseMove(window, grip);
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    const QSize resized(200 + to.x() - grip.x(), 110);
    EXPECT_EQ(panel->size(), resized);
    EXPECT_NE(QWidget::mouseGrabber(), panel);
    QTest::mouseMove(window, QPoint(300, 250));  // no button held
    EXPECT_EQ(panel->size(), resized);
    EXPECT_EQ(form_.Log, std::vector<std::string>{});
    if (!automatic) continue;
    const QPoint from(40, 40);
    QTest::mouseMove(window, from);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(QApplication::startDragDistance() + 2, 0));
    EXPECT_EQ(form_.Log, (std::vector<std::string>{"StartDrag Bound", "EndDrag Bound nil 0,0"}));
    EXPECT_EQ(panel->size(), resized);
  }
}

// A repeating button dragged away: the drag takes the release, and the button's press ends with it all the
// same: the repeat stops, the button is up again, and no click comes then or later.
TEST_F(SmoothEvents, ADraggedRepeatingButtonStopsRepeatingAndDoesNotClick) {
  QWidget window;
  window.resize(400, 200);
  auto* button = new TVgSmoothButton(&window);
  button->setGeometry(10, 10, 200, 100);
  button->SetClickDelay(false);
  button->SetAllowTimer(true);
  int clicks = 0;
  button->OnClick.Handler = [&](TObject*) { ++clicks; };
  button->ControlCommon.DragMode = dmAutomatic;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWindow* handle = window.windowHandle();
  const QPoint from = button->mapTo(&window, QPoint(30, 40));
  const QPoint to = from + QPoint(QApplication::startDragDistance() + 5, 0);
  QTest::mouseMove(handle, from);
  QTest::mousePress(handle, Qt::LeftButton, {}, from);
  ASSERT_NE(button->RepeatTimer(), nullptr);
  EXPECT_TRUE(button->RepeatTimer()->isActive());
  QTest::mouseMove(handle, to);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
  EXPECT_FALSE(button->RepeatTimer()->isActive());
  EXPECT_FALSE(button->Down());
  QTest::qWait(2 * button->RepeatTimer()->interval());  // a repeat still running would have clicked by now
  EXPECT_EQ(clicks, 0);
  // The next press and release click once.
  QTest::mousePress(handle, Qt::LeftButton, {}, from);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, from);
  EXPECT_EQ(clicks, 1);
}

// Watches a control for the drag it makes and, as the drag object comes, runs the window system's part of a
// drag that holds the mouse until the drop: events go on being handled for a while (timers tick, the button
// repeats if it still can), then the button is let go where the drag ends. What the control was like then is
// kept.
class SmoothEventsBlockingDrag : public QObject {
 public:
  SmoothEventsBlockingDrag(TVgSmoothButton* AButton, QWindow* AWindow, QPoint ADrop, int* AClicks)
      : FButton(AButton), FWindow(AWindow), FDrop(ADrop), FClicks(AClicks) {
    AButton->installEventFilter(this);
  }
  bool Armed = false;  // the next move starts the drag
  bool Ran = false;
  bool DownAsItRan = false, RepeatingAsItRan = false;
  int ClicksWhileItRan = 0;

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    // The drag object is the one object the button takes as a child as the mouse passes the drag distance (it
    // is told while the drag is still being made, so only as some object that is no widget).
    if (!Armed || Ran || AWatched != FButton || AEvent->type() != QEvent::ChildAdded) return false;
    if (static_cast<QChildEvent*>(AEvent)->child()->isWidgetType()) return false;
    Ran = true;
    const int before = *FClicks;
    // Many repeat intervals and the first pause: a repeat left running would click several times.
    QTest::qWait(3 * FButton->InitPause() + 3 * FButton->RepeatInterval());
    ClicksWhileItRan = *FClicks - before;
    DownAsItRan = FButton->Down();
    RepeatingAsItRan = FButton->RepeatTimer() != nullptr && FButton->RepeatTimer()->isActive();
    // The drop: a window system that runs the drag itself takes this release inside it.
    QWindow* window = FWindow;
    const QPoint drop = FDrop;
    QTimer::singleShot(20, window, [window, drop] { QTest::mouseRelease(window, Qt::LeftButton, {}, drop); });
    return false;
  }

 private:
  TVgSmoothButton* FButton;
  QWindow* FWindow;
  QPoint FDrop;
  int* FClicks;
};

// While a repeating button is dragged away, the drag holds the mouse until the drop and events go on: the
// button's press is over before that, so it is up, its repeat stopped and it clicks no more during the drag,
// at its drop or after.
TEST_F(SmoothEvents, ARepeatingButtonIsUpAndSilentWhileItsDragRuns) {
  QWidget window;
  window.resize(400, 200);
  auto* button = new TVgSmoothButton(&window);
  button->setGeometry(10, 10, 200, 100);
  button->SetClickDelay(false);
  button->SetAllowTimer(true);
  button->SetInitPause(40);
  button->SetRepeatInterval(20);
  int clicks = 0;
  button->OnClick.Handler = [&](TObject*) { ++clicks; };
  button->ControlCommon.DragMode = dmAutomatic;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWindow* handle = window.windowHandle();
  const QPoint from = button->mapTo(&window, QPoint(30, 40));
  const QPoint to = from + QPoint(QApplication::startDragDistance() + 5, 0);
  SmoothEventsBlockingDrag drag(button, handle, to, &clicks);
  QTest::mouseMove(handle, from);
  QTest::mousePress(handle, Qt::LeftButton, {}, from);
  ASSERT_TRUE(button->RepeatTimer()->isActive());
  drag.Armed = true;
  QTest::mouseMove(handle, to);
  drag.Armed = false;
  ASSERT_TRUE(drag.Ran) << "no drag started";
  EXPECT_FALSE(drag.DownAsItRan);
  EXPECT_FALSE(drag.RepeatingAsItRan);
  EXPECT_EQ(drag.ClicksWhileItRan, 0);
  ASSERT_TRUE(test::WaitUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
  QTest::qWait(3 * button->RepeatInterval());
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->Down());
  // The next press and release click once.
  QTest::mousePress(handle, Qt::LeftButton, {}, from);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, from);
  EXPECT_EQ(clicks, 1);
}

// A control with an OnDragOver handler takes drops: the handler is asked as a drag enters and moves over it
// (Accept starting true) and told when it leaves; a drop it accepted raises OnDragDrop where it fell, one it
// refused is turned down and raises nothing. A control without the handler takes none.
TEST_F(SmoothEvents, ADragOverHandlerDecidesWhichDropsTheControlTakes) {
  for (const SmoothEventsControl& c : EveryControl()) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(400, 200);
    QWidget* w = c.make(&window);
    auto* o = dynamic_cast<TComponent*>(w);
    ASSERT_NE(o, nullptr);
    w->setGeometry(10, 10, 200, 100);
    EXPECT_FALSE(w->acceptDrops());
    Load(o, Bind(Save(o), {{"OnDragOver", "DragOver"}, {"OnDragDrop", "DragDrop"}}));
    o->SetName("Target");
    EXPECT_TRUE(w->acceptDrops());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMimeData data;
    data.setText("cargo");
    auto send = [&](QEvent::Type AType, QPoint AAt) {
      if (AType == QEvent::DragLeave) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(w, &leave);
        return true;
      }
      if (AType == QEvent::Drop) {
        QDropEvent drop(AAt, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w, &drop);
        return drop.isAccepted();
      }
      std::unique_ptr<QDragMoveEvent> e;
      if (AType == QEvent::DragEnter) {
        e = std::make_unique<QDragEnterEvent>(AAt, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      } else {
        e = std::make_unique<QDragMoveEvent>(AAt, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      }
      e->setAccepted(false);
      QApplication::sendEvent(w, e.get());
      return e->isAccepted();
    };
    form_.Log.clear();
    form_.AcceptAnswer = true;
    EXPECT_TRUE(send(QEvent::DragEnter, QPoint(20, 30)));
    EXPECT_TRUE(send(QEvent::DragMove, QPoint(25, 35)));
    EXPECT_TRUE(send(QEvent::Drop, QPoint(26, 36)));
    EXPECT_EQ(form_.Log,
              (std::vector<std::string>{"DragOver Target nil 20,30 enter asked", "DragOver Target nil 25,35 move asked",
                                        "DragDrop Target nil 26,36"}));
    // Refused while moving: no drop; leaving is told at the last point.
    form_.Log.clear();
    EXPECT_TRUE(send(QEvent::DragEnter, QPoint(40, 50)));
    form_.AcceptAnswer = false;
    EXPECT_FALSE(send(QEvent::DragMove, QPoint(41, 51)));
    EXPECT_FALSE(send(QEvent::Drop, QPoint(41, 51)));
    send(QEvent::DragEnter, QPoint(60, 70));
    send(QEvent::DragLeave, QPoint());
    EXPECT_EQ(form_.Log, (std::vector<std::string>{
                             "DragOver Target nil 40,50 enter asked", "DragOver Target nil 41,51 move asked",
                             "DragOver Target nil 60,70 enter asked", "DragOver Target nil 60,70 leave refused"}));
    form_.AcceptAnswer = true;
    // Unbound: the control takes drops no more.
    std::string bound = Save(o);
    const std::string named = R"("OnDragOver":"DragOver")";
    ASSERT_NE(bound.find(named), std::string::npos);
    Load(o, bound.replace(bound.find(named), named.size(), R"("OnDragOver":null)"));
    EXPECT_FALSE(w->acceptDrops());
  }
}

// Dragging a resizable panel's grip asks OnCanResize before each new size: the handler may trim the size or
// refuse it, and the panel takes what it answers.
TEST_F(SmoothEvents, APanelsGripAsksOnCanResizeBeforeEachNewSize) {
  QWidget form;
  form.resize(400, 300);
  auto* panel = new TVgSmoothPanel(&form);
  panel->setGeometry(0, 0, 200, 100);
  panel->SetResizable(true);
  panel->Fill().SetRounding(0);
  panel->Fill().SetShadowOffset(0);
  Load(panel, Bind(Save(panel), {{"OnCanResize", "CanResize"}}));
  panel->SetName("Bound");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form_.Log.clear();
  QWindow* window = form.windowHandle();
  QTest::mouseMove(window, QPoint(190, 90));
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(190, 90));
  QTest::mouseMove(window, QPoint(210, 100));
  EXPECT_EQ(panel->size(), QSize(220, 110));
  QTest::mouseMove(window, QPoint(260, 110));
  EXPECT_EQ(panel->size(), QSize(250, 120));  // trimmed
  QTest::mouseMove(window, QPoint(250, 160));
  EXPECT_EQ(panel->size(), QSize(250, 120));  // refused
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(250, 160));
  EXPECT_EQ(form_.Log, (std::vector<std::string>{"CanResize Bound 220x110", "CanResize Bound 270x120",
                                                 "CanResize Bound 240x170"}));
}

// A press on a movable panel's caption bar raises OnMouseActivate, told that the point is on a caption (hit
// test 2, the client area being 1); an answer that eats the press keeps the panel where it is.
TEST_F(SmoothEvents, APanelsCaptionBarRaisesOnMouseActivateWithTheCaptionHitTest) {
  QWidget window;
  window.resize(400, 300);
  auto* panel = new TVgSmoothPanel(&window);
  panel->setGeometry(10, 10, 200, 100);
  Load(panel, Bind(Save(panel), {{"OnMouseActivate", "MouseActivate"}, {"OnMouseDown", "MouseDown"}}));
  panel->SetName("Bound");
  panel->SetCanMove(true);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const TVgMouseActivate answer : {maDefault, maActivateAndEat}) {
    SCOPED_TRACE(answer == maDefault ? "default" : "eaten");
    form_.ActivateAnswer = answer;
    form_.Log.clear();
    const QPoint before = panel->pos();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(panel, QPoint(70, 15));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(70, 15));
    EXPECT_EQ(form_.Log, std::vector<std::string>{"MouseActivate Bound left 50,10 hit 2"});
    EXPECT_EQ(panel->pos(), answer == maDefault ? before + QPoint(20, 5) : before);
  }
  form_.ActivateAnswer = maDefault;
}

// Every new size a shown panel gets asks OnCanResize first, whoever sets it (code, its anchors, its grip): the
// handler may trim the size or refuse it, and the panel takes what it answers, once.
TEST_F(SmoothEvents, EveryNewSizeOfAPanelAsksOnCanResize) {
  QWidget form;
  form.resize(400, 300);
  auto* panel = new TVgSmoothPanel(&form);
  panel->setGeometry(0, 0, 200, 100);
  Load(panel, Bind(Save(panel), {{"OnCanResize", "CanResize"}, {"OnResize", "Resized"}}));
  panel->SetName("Bound");
  panel->ControlCommon.SetAnchors(*panel, 15);  // all four edges: it grows with the form
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form_.Log.clear();
  panel->resize(220, 120);
  panel->resize(300, 120);  // trimmed to 250
  EXPECT_EQ(panel->size(), QSize(250, 120));
  panel->resize(240, 200);  // refused
  EXPECT_EQ(panel->size(), QSize(250, 120));
  form.resize(390, 300);
  EXPECT_EQ(panel->size(), QSize(240, 120));
  EXPECT_EQ(form_.Log, (std::vector<std::string>{"CanResize Bound 220x120", "Resized Bound", "CanResize Bound 300x120",
                                                 "Resized Bound", "CanResize Bound 240x200", "CanResize Bound 240x120",
                                                 "Resized Bound"}));
}

// A resizable panel's grip resizes it with whichever mouse button is pressed on it.
TEST_F(SmoothEvents, APanelsGripResizesWithAnyButton) {
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button);
    QWidget form;
    form.resize(400, 300);
    auto* panel = new TVgSmoothPanel(&form);
    panel->setGeometry(0, 0, 200, 100);
    panel->SetResizable(true);
    panel->Fill().SetRounding(0);
    panel->Fill().SetShadowOffset(0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWindow* window = form.windowHandle();
    QTest::mouseMove(window, QPoint(190, 90));
    QTest::mousePress(window, button, {}, QPoint(190, 90));
    QTest::mouseMove(window, QPoint(230, 110));
    QTest::mouseRelease(window, button, {}, QPoint(230, 110));
    EXPECT_EQ(panel->size(), QSize(240, 120));
    QTest::mouseMove(window, QPoint(300, 200));  // let go: the size stays
    EXPECT_EQ(panel->size(), QSize(240, 120));
  }
}

}  // namespace
}  // namespace smooth_events_test
}  // namespace tidewell
