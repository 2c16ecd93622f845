// The message-information window's road: a UTF-16 page loaded from a stream into a 526 x 344 viewer, the
// reader's place (Position, caret, selection length) read before a reload and written back after it in the
// window's order, while a row above the viewport grew by two lines.
//
// The page is the info page's shape (style element, heading, caption/value rows); its rows are blocks here,
// one section each, as table rows will be once tables lay out as tables.

#include <cstring>
#include <fstream>
#include <iterator>

#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "testsupport/build_paths.h"

namespace tidewell::htmlview::test {
namespace {

std::u16string InfoPage(bool grown) {
  std::u16string s =
      u"<!DOCTYPE HTML><html><head><style>body {font-size: 80%} .b {font-weight: bold} .r {text-align: right}"
      u" .grow {padding-bottom: 0}</style></head><body><h2>Device 35: Engine gateway</h2>";
  for (int i = 0; i < 60; ++i) {
    const std::u16string n = U16(std::to_string(i));
    s += u"<div class=\"row";
    if (i == 4) s += grown ? u"\" style=\"padding-bottom: 2.5em" : u"";
    s += u"\"><span class=\"b\">Field " + n + u"</span> value " + n + u" = " + U16(std::to_string(i * 37 % 1000)) +
         u"</div>";
  }
  s += u"</body></html>";
  return s;
}

TEST_F(ViewerTest, ReloadKeepsTheReadersPlaceAndSelection) {
  viewer->SetBorderStyle(htNone);
  viewer->SetHistoryMaxCount(0);
  viewer->SetLoadCursor(crDefault);
  LoadPage(InfoPage(false));
  ASSERT_TRUE(viewer->VScrollBar()->isVisible());
  viewer->SetVScrollBarPosition(viewer->VScrollBarRange() / 2);
  ASSERT_GT(viewer->VScrollBarPosition(), 300) << "row 4 lies above the viewport";
  const int from = PosOf(u"value 31"), to = PosOf(u"value 33");
  viewer->SetSelStart(to);
  viewer->SetSelLength(from - to);  // selected backwards: the caret at the end
  const std::u16string selected = viewer->SelText();
  ASSERT_EQ(selected.rfind(u"value 31", 0), 0u);
  const QImage before = Shot();

  // What the window reads before the reload...
  const int position = viewer->Position();
  const int caret = viewer->CaretPos();
  const int length = viewer->SelLength();
  EXPECT_LT(length, 0);
  LoadPage(InfoPage(true));
  EXPECT_EQ(viewer->VScrollBarPosition(), 0) << "a stream load under an empty reference starts at the top";
  // ...and writes back after it.
  viewer->SetPosition(position);
  viewer->SetSelStart(caret);
  viewer->SetSelLength(length);

  EXPECT_EQ(viewer->SelText(), selected);
  EXPECT_EQ(viewer->SelLength(), length);
  const QImage after = Shot();
  if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty())
    viewer->grab().save(QString::fromUtf8(keep) + "/viewer_road.png");
  ASSERT_EQ(after.size(), before.size());
  // Pixel probe: every row of the surface shows the same line as before.
  int differing = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); x += 7) differing += after.pixel(x, y) != before.pixel(x, y);
  EXPECT_EQ(differing, 0);
  // The plain pixel offset would not have done: the grown row moved everything below it.
  LoadPage(InfoPage(false));
  viewer->SetPosition(position);
  const int y1 = viewer->VScrollBarPosition();
  LoadPage(InfoPage(true));
  viewer->SetPosition(position);
  EXPECT_GT(viewer->VScrollBarPosition(), y1);
}

}  // namespace
}  // namespace tidewell::htmlview::test

namespace tidewell::htmlview::test {
namespace {

// The message-information page of a GNSS position (a table of caption and value rows with a nested field
// table), as the message layer writes it: UTF-16LE without a mark. With `grown`, the description row above
// the reader's place is two lines taller (padding: display positions, and so the selection, stay as they are).
std::u16string InfoTablePage(bool grown) {
  std::ifstream in(tidewell::test::SourceDir() / "htmlview/tests/data/info_129029.htm", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string page(bytes.size() / 2, u' ');
  std::memcpy(page.data(), bytes.data(), page.size() * 2);
  if (grown) {
    const std::u16string row = u"<td>position data</td>";
    const size_t k = page.find(row);
    if (k != std::u16string::npos) page.replace(k, row.size(), u"<td style=\"padding-bottom: 2.5em\">position data</td>");
  }
  return page;
}

class ViewerRoadTable : public ViewerTest {
 protected:
  void SetUp() override {
    viewer = std::make_unique<TDocViewer>();  // the document's own drawing
    viewer->resize(526, 344);
    viewer->SetBorderStyle(htNone);
    viewer->SetHistoryMaxCount(0);
    viewer->SetLoadCursor(crDefault);
    viewer->show();
    QApplication::processEvents();
  }
};

TEST_F(ViewerRoadTable, AReloadWithAGrownRowAboveKeepsTheLinesOnScreenAndTheSelection) {
  const std::u16string page = InfoTablePage(false);
  ASSERT_NE(page.find(u"position data"), std::u16string::npos) << "fixture missing";
  LoadPage(page);
  ASSERT_TRUE(viewer->VScrollBar()->isVisible());
  viewer->SetVScrollBarPosition(viewer->VScrollBarRange() / 2);
  const int y0 = viewer->VScrollBarPosition();
  int x = 0, y = 0;
  const int desc = viewer->Document().FindString(0, u"position data", true);
  ASSERT_TRUE(viewer->DisplayPosToXy(desc, x, y));
  ASSERT_LT(y, y0) << "the grown row lies above the viewport";
  // Select "reference station ID" of field 17 up to the value of field 20.
  const int from = viewer->Document().FindString(0, u"reference station ID", true);
  const int to = viewer->Document().FindString(from + 5, u"205", true) + 3;
  ASSERT_GT(from, 0);
  ASSERT_GT(to, from);
  viewer->SetSelStart(from);
  viewer->SetSelLength(to - from);
  const std::u16string selected = viewer->SelText();
  ASSERT_EQ(selected.rfind(u"reference station ID", 0), 0u);
  const QImage before = Shot();

  const int position = viewer->Position();
  const int caret = viewer->CaretPos();
  const int length = viewer->SelLength();
  LoadPage(InfoTablePage(true));
  viewer->SetPosition(position);
  viewer->SetSelStart(caret);
  viewer->SetSelLength(length);

  EXPECT_EQ(viewer->SelText(), selected);
  EXPECT_GT(viewer->VScrollBarPosition(), y0) << "the grown row pushed the place down";
  const QImage after = Shot();
  if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty()) {
    before.save(QString::fromUtf8(keep) + "/viewer_road_table_before.png");
    after.save(QString::fromUtf8(keep) + "/viewer_road_table_after.png");
  }
  ASSERT_EQ(after.size(), before.size());
  int differing = 0;
  for (int yy = 0; yy < after.height(); ++yy)
    for (int xx = 0; xx < after.width(); xx += 3) differing += after.pixel(xx, yy) != before.pixel(xx, yy);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace tidewell::htmlview::test
