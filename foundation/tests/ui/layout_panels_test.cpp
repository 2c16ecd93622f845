/*
 * Builds caption rows and percentage columns from real Qt widgets and compares their pixel
 * geometry with sums worked out by hand. The row tests put line edits into a TColumnLabelPanel,
 * change settings or editors, and read back positions, callbacks and visibility. The column tests
 * share a fixture's panel: children and percentages come first, then SetBounds, then the widths
 * are read.
 */
#include "foundation/ui/layout_panels.h"

#include "testsupport/qt/qt_app.h"

#include <QFontInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <vector>

namespace tidewell {
namespace {

class LayoutPanels : public ::testing::Test {
 protected:
  // A QWidget cannot be built before the application object exists. Columns inherits this hook and
  // holds a panel as a member, so it must run before the fixture is constructed.
  static void SetUpTestSuite() { test::QtTestApp(); }
};

TEST_F(LayoutPanels, ARowPlacesItsEditorAfterTheCaptionColumn) {
  TColumnLabelPanel row;
  row.resize(400, 30);
  EXPECT_EQ(row.LabelText(), " ");
  EXPECT_EQ(row.LabelLeft(), 5);
  EXPECT_EQ(row.LabelTop(), 5);
  EXPECT_EQ(row.LabelCutter(), 4);
  EXPECT_EQ(row.Align(), alTop);

  // Without an editor the values are only kept.
  row.SetColumnWidth(120);
  row.SetLabelCutter(6);
  EXPECT_EQ(row.Editor(), nullptr);
  auto* edit = new QLineEdit(&row);
  edit->setGeometry(100, 2, 200, 24);
  ASSERT_EQ(row.Editor(), edit);

  struct Step {
    std::function<void()> act;
    int left;
  };
  // The steps build on each other, so their order matters: left is column width + label left +
  // cutter. The first gives 131, using the cutter of 6 set before the editor existed, and moves
  // the editor although 120 is already the column width.
  for (const auto& s : std::vector<Step>{
           {[&] { row.SetColumnWidth(120); }, 120 + 5 + 6},
           {[&] { row.SetLabelLeft(10); }, 120 + 10 + 6},
           {[&] { row.SetLabelCutter(4); }, 120 + 10 + 4},
           {[&] { row.SetColumnWidth(50); }, 50 + 10 + 4},
       }) {
    s.act();
    EXPECT_EQ(edit->x(), s.left);
    // The width absorbs each move: 169 at left 131, 236 at left 64.
    EXPECT_EQ(edit->x() + edit->width(), 300);  // the right edge stays
  }
  row.SetLabelTop(8);
  EXPECT_EQ(row.PanelLabel->y(), 8);
}

TEST_F(LayoutPanels, CaptionChangesAreReportedOnce) {
  TColumnLabelPanel row;
  row.resize(300, 30);
  std::vector<std::string> calls;
  row.SetAdjusterLabelChanged([&](QObject* sender) {
    EXPECT_EQ(sender, row.PanelLabel);
    calls.push_back("adjuster");
  });
  row.OnLabelChanged = [&](QObject* sender) {
    EXPECT_EQ(sender, row.PanelLabel);
    calls.push_back("row");
  };
  row.SetLabelText("Baud rate");
  EXPECT_EQ(calls, (std::vector<std::string>{"adjuster", "row"}));
  EXPECT_EQ(row.LabelText(), "Baud rate");
  EXPECT_EQ(row.LabelWidth(), 300);
  EXPECT_EQ(row.PanelLabel->height(), QFontInfo(row.PanelLabel->font()).pixelSize() + 4);
  row.SetLabelText("Baud rate");
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(LayoutPanels, EnabledExtShowsOrHidesAllButTheCaption) {
  TColumnLabelPanel row;
  auto* edit = new QLineEdit(&row);
  auto* extra = new QLineEdit(&row);
  // A child of a hidden parent is never visible, so without this the two false checks would pass
  // whatever SetEnabledExt did.
  row.show();
  row.SetEnabledExt(false);
  EXPECT_FALSE(edit->isVisible());
  EXPECT_FALSE(extra->isVisible());
  EXPECT_TRUE(row.PanelLabel->isVisible());
  row.SetEnabledExt(true);
  EXPECT_TRUE(edit->isVisible());
}

TEST_F(LayoutPanels, ARowIsAsTallAsItsContent) {
  TLayoutPanel form;
  form.resize(400, 300);
  auto* row = new TColumnLabelPanel(&form);
  auto* edit = new QLineEdit(row);
  edit->setGeometry(100, 2, 200, 40);
  auto* row2 = new TColumnLabelPanel(&form);
  form.show();
  EXPECT_EQ(row->height(), 2 + 40 + 2);
  // Rows stack from the top of the form, inside its bevel.
  EXPECT_EQ(row->y(), 1);
  EXPECT_EQ(row2->y(), row->y() + row->height());
  EXPECT_EQ(row->width(), 398);
  // A taller editor later makes the row taller and moves the next row down.
  edit->resize(200, 60);
  // No event loop runs after the resize, so row and form must both adjust within that call.
  EXPECT_EQ(row->height(), 2 + 60 + 2);
  EXPECT_EQ(row2->y(), row->y() + row->height());
}

// Columns of a 768-pixel panel with border 5 and bevel 1 (inner width 756).
class Columns : public LayoutPanels {
 protected:
  Columns() {
    panel.SetBorderWidth(5);
    panel.SetBevelWidth(1);
  }
  TColumnPanel* AddColumn(int percentage) {
    auto* c = new TColumnPanel(&panel);
    c->SetWidthPercentage(percentage);
    return c;
  }
  TMultiColumnPanel panel;
};

TEST_F(Columns, PercentagesAndAClientColumn) {
  TColumnPanel* a = AddColumn(33);
  TColumnPanel* b = AddColumn(33);
  auto* rest = new TLayoutPanel(&panel);
  rest->SetAlign(alClient);
  panel.SetBounds(0, 0, 768, 200);
  // 756 * 33 / 100 is 249.48, cut to 249; the client panel takes the remaining 258.
  EXPECT_EQ(a->width(), 249);
  EXPECT_EQ(b->width(), 249);
  EXPECT_EQ(a->x(), 6);
  EXPECT_EQ(b->x(), 6 + 249);
  EXPECT_EQ(rest->x(), 6 + 498);
  EXPECT_EQ(rest->width(), 756 - 498);
  EXPECT_EQ(a->height(), 200 - 12);
}

TEST_F(Columns, PlainColumnsShareWithRoomForAClientColumn) {
  TColumnPanel* a = AddColumn(0);
  TColumnPanel* b = AddColumn(0);
  panel.SetBounds(0, 0, 768, 200);
  // Two plain columns get 756 / 3 each, since one share stays free even with no client panel
  // present. Once a 50% column takes 378, the same split gives 126.
  EXPECT_EQ(a->width(), 252);
  EXPECT_EQ(b->width(), 252);
  TColumnPanel* c = AddColumn(50);
  panel.SetBounds(0, 0, 768, 200);
  EXPECT_EQ(c->width(), 378);
  EXPECT_EQ(a->width(), (756 - 378) / 3);
}

TEST_F(Columns, PercentagesOverAHundredChangeNothing) {
  TColumnPanel* a = AddColumn(60);
  TColumnPanel* b = AddColumn(41);
  // 60 + 41 is 101, so the layout must leave these widths alone; they match neither percentage,
  // which makes a change visible.
  a->resize(100, a->height());
  b->resize(120, b->height());
  panel.SetBounds(0, 0, 768, 200);
  EXPECT_EQ(a->width(), 100);
  EXPECT_EQ(b->width(), 120);
  EXPECT_EQ(AddColumn(150)->WidthPercentage(), 100);
  EXPECT_EQ(AddColumn(-5)->WidthPercentage(), 0);
}

TEST_F(Columns, AdjustHeightFollowsTheTallestColumn) {
  TColumnPanel* a = AddColumn(50);
  TColumnPanel* b = AddColumn(50);
  for (int i = 0; i < 3; ++i) (new QLineEdit(new TColumnLabelPanel(a)))->setGeometry(100, 2, 100, 26);
  (new QLineEdit(new TColumnLabelPanel(b)))->setGeometry(100, 2, 100, 26);
  panel.SetAdjustHeight(true);
  // The requested height of 20 gives way to the column with three rows: 1 + 90 + 1 + 12 = 104. The
  // larger minimum height of 500 then wins over that.
  panel.SetBounds(0, 0, 768, 20);
  int rows = 3 * 30;  // each row: 2 + 26 + 2
  EXPECT_EQ(panel.height(), 1 + rows + 1 + 2 * 6) << "column content plus the column's and the panel's edges";
  panel.setMinimumHeight(500);
  panel.SetBounds(0, 0, 768, 20);
  EXPECT_EQ(panel.height(), 500);
}

}  // namespace
}  // namespace tidewell
