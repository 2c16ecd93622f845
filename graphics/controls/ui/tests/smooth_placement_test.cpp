// Where a smooth control goes when its parent changes size: a control keeps its distance to the edges it is
// anchored to (stretching between two opposite ones, keeping its centre's share of the parent between none),
// and an aligned control fills the parent's top, bottom, left or right strip or what is left of it. Anchors
// and Align are written in the control's description, as a form designer writes them.

#include <QTest>
#include <QWidget>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell {
namespace smooth_placement_test {
namespace {

class SmoothPlacement : public ::testing::Test {
 protected:
  SmoothPlacement() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SmoothPlacement() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  // The control's description with one property's value replaced, read back into it.
  static void Write(TObject* AControl, const std::string& AProperty, const std::string& AValue) {
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(AControl, out, TVgPersistence::Settings());
    std::string json = out.str();
    const std::string key = "\"" + AProperty + "\":";
    const auto at = json.find(key);
    ASSERT_NE(at, std::string::npos) << AProperty << " is not published";
    const auto from = at + key.size();
    const auto to = json.find_first_of(",}", from);
    json.replace(from, to - from, AValue);
    std::istringstream in(json);
    TVgPersistence::LoadSettingsFromStream(AControl, in, TVgPersistence::Settings());
  }
};

struct SmoothPlacementControl {
  const char* name;
  std::function<QWidget*(QWidget*)> make;
};
const std::vector<SmoothPlacementControl>& EveryPlacedControl() {
  static const std::vector<SmoothPlacementControl> controls = {
      {"TVgSmoothPanel", [](QWidget* p) { return new TVgSmoothPanel(p); }},
      {"TVgSmoothProgressBar", [](QWidget* p) { return new TVgSmoothProgressBar(p); }},
      {"TVgSmoothLabel", [](QWidget* p) { return new TVgSmoothLabel(p); }},
      {"TVgSmoothButton", [](QWidget* p) { return new TVgSmoothButton(p); }},
  };
  return controls;
}

// A control at (50, 40) 100 x 30 on a 400 x 300 parent that grows to 600 x 380 (200 wider, 80 taller), shown and
// hidden, and back to its first size.
TEST_F(SmoothPlacement, AnchoredControlsFollowTheEdgesTheyAreAnchoredTo) {
  // Anchors are written as a set's bits: akLeft 1, akTop 2, akRight 4, akBottom 8.
  const struct {
    const char* anchors;
    QRect grown;
  } cases[] = {
      {"3", QRect(50, 40, 100, 30)},
      {"13", QRect(50, 120, 300, 30)},
      {"12", QRect(250, 120, 100, 30)},
      {"15", QRect(50, 40, 300, 110)},
      {"6", QRect(250, 40, 100, 30)},
      // No edge: the centre (100, 55) keeps its share of the parent, (150, 70).
      {"0", QRect(100, 55, 100, 30)},
  };
  for (const SmoothPlacementControl& control : EveryPlacedControl()) {
    for (const auto& c : cases) {
      for (const bool shown : {true, false}) {
        SCOPED_TRACE(std::string(control.name) + " anchors " + c.anchors + (shown ? " shown" : " hidden"));
        QWidget parent;
        parent.resize(400, 300);
        QWidget* w = control.make(&parent);
        w->setGeometry(50, 40, 100, 30);
        Write(dynamic_cast<TObject*>(w), "Anchors", c.anchors);
        if (shown) {
          parent.show();
          ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        }
        parent.resize(600, 380);
        if (!shown) {
          // Resized while hidden: the control is placed by the time the parent shows.
          parent.show();
          ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        }
        EXPECT_EQ(w->geometry(), c.grown);
        parent.resize(400, 300);
        EXPECT_EQ(w->geometry(), QRect(50, 40, 100, 30));
      }
    }
  }
}

// A control placed anew in code after its anchors were set keeps its new place as the one to follow the edges
// from.
TEST_F(SmoothPlacement, AControlPlacedInCodeFollowsTheEdgesFromItsNewPlace) {
  QWidget parent;
  parent.resize(400, 300);
  auto* bar = new TVgSmoothProgressBar(&parent);
  bar->setGeometry(50, 40, 100, 30);
  Write(bar, "Anchors", "13");
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  parent.resize(500, 300);
  EXPECT_EQ(bar->geometry(), QRect(50, 40, 200, 30));
  bar->setGeometry(20, 200, 150, 20);
  parent.resize(600, 350);
  EXPECT_EQ(bar->geometry(), QRect(20, 250, 250, 20));
}

// Aligned controls take the parent's strips in the order top, bottom, left, right, and the client control what
// is left between them; each keeps its own height (top, bottom) or width (left, right).
TEST_F(SmoothPlacement, AlignedControlsFillTheirStripsOfTheParent) {
  QWidget parent;
  parent.resize(400, 300);
  struct Placed {
    const char* align;
    int written;  // the place in TAlign: alNone, alTop, alBottom, alLeft, alRight, alClient
    QRect start;
    QRect grown;  // in a 600 x 380 parent
  };
  const std::vector<Placed> placed = {
      {"alTop", 1, QRect(5, 5, 50, 30), QRect(0, 0, 600, 30)},
      {"alBottom", 2, QRect(5, 100, 50, 20), QRect(0, 360, 600, 20)},
      {"alLeft", 3, QRect(5, 5, 40, 50), QRect(0, 30, 40, 330)},
      {"alRight", 4, QRect(5, 5, 60, 50), QRect(540, 30, 60, 330)},
      {"alClient", 5, QRect(5, 5, 10, 10), QRect(40, 30, 500, 330)},
  };
  std::vector<QWidget*> controls;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    QWidget* w = EveryPlacedControl()[i % EveryPlacedControl().size()].make(&parent);
    w->setGeometry(placed[i].start);
    Write(dynamic_cast<TObject*>(w), "Align", std::to_string(placed[i].written));
    controls.push_back(w);
  }
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  parent.resize(600, 380);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(placed[i].align);
    EXPECT_EQ(controls[i]->geometry(), placed[i].grown);
  }
  // Aligned in place at once, before the parent's size changes again.
  QWidget form;
  form.resize(300, 200);
  auto* panel = new TVgSmoothPanel(&form);
  panel->setGeometry(10, 10, 50, 50);
  Write(panel, "Align", "5");
  EXPECT_EQ(panel->geometry(), QRect(0, 0, 300, 200));
}

// A panel's Padding is room its aligned controls keep free inside its edges: read from its description before
// the controls are aligned, changed while they are (they move at once), and given back.
TEST_F(SmoothPlacement, AlignedControlsKeepInsideTheParentsPadding) {
  const auto pad = [](TVgSmoothPanel& APanel, int ALeft, int ATop, int ARight, int ABottom) {
    std::istringstream in("{\"$type\":\"TVgSmoothPanel\",\"Padding\":{\"$type\":\"TPadding\",\"Left\":" +
                          std::to_string(ALeft) + ",\"Top\":" + std::to_string(ATop) +
                          ",\"Right\":" + std::to_string(ARight) + ",\"Bottom\":" + std::to_string(ABottom) + "}}");
    TVgPersistence::LoadSettingsFromStream(&APanel, in, TVgPersistence::Settings());
  };
  struct Placed {
    const char* align;
    int written;
    QRect start;
    QRect padded;  // in a 600 x 380 panel with padding 20, 10, 5, 15
    QRect bare;    // the same panel without padding
  };
  const std::vector<Placed> placed = {
      {"alTop", 1, QRect(5, 5, 50, 30), QRect(20, 10, 575, 30), QRect(0, 0, 600, 30)},
      {"alBottom", 2, QRect(5, 100, 50, 20), QRect(20, 345, 575, 20), QRect(0, 360, 600, 20)},
      {"alLeft", 3, QRect(5, 5, 40, 50), QRect(20, 40, 40, 305), QRect(0, 30, 40, 330)},
      {"alRight", 4, QRect(5, 5, 60, 50), QRect(535, 40, 60, 305), QRect(540, 30, 60, 330)},
      {"alClient", 5, QRect(5, 5, 10, 10), QRect(60, 40, 475, 305), QRect(40, 30, 500, 330)},
  };
  TVgSmoothPanel panel;
  panel.resize(400, 300);
  pad(panel, 20, 10, 5, 15);
  std::vector<QWidget*> controls;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    QWidget* w = EveryPlacedControl()[(i + 1) % EveryPlacedControl().size()].make(&panel);
    w->setGeometry(placed[i].start);
    Write(dynamic_cast<TObject*>(w), "Align", std::to_string(placed[i].written));
    controls.push_back(w);
  }
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  panel.resize(600, 380);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(placed[i].align);
    EXPECT_EQ(controls[i]->geometry(), placed[i].padded);
  }
  pad(panel, 0, 0, 0, 0);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(std::string(placed[i].align) + " without padding");
    EXPECT_EQ(controls[i]->geometry(), placed[i].bare);
  }
  pad(panel, 20, 10, 5, 15);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(std::string(placed[i].align) + " padded again");
    EXPECT_EQ(controls[i]->geometry(), placed[i].padded);
  }
  // Padding set in code holds as well, and a panel saved and read back keeps it.
  panel.ControlCommon.Padding.Left = 0;
  EXPECT_EQ(controls[4]->geometry(), QRect(40, 40, 495, 305));
  std::ostringstream out;
  TVgPersistence::SaveSettingsToStream(&panel, out, TVgPersistence::Settings());
  TVgSmoothPanel copy;
  std::istringstream in(out.str());
  TVgPersistence::LoadSettingsFromStream(&copy, in, TVgPersistence::Settings());
  EXPECT_EQ(copy.contentsRect(), copy.rect().adjusted(0, 10, -5, -15));
}

}  // namespace
}  // namespace smooth_placement_test
}  // namespace tidewell
