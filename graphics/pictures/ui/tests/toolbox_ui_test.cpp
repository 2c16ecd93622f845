// The toolbox routines over Qt: file dialogs and message boxes (answered by the test), the clipboard formats,
// the DPI scale, installed fonts, number characters, and SVG content of a GDI+ picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "graphics/gdiplus/gdiplus_types.h"
#include "graphics/graphics_init.h"
#include "graphics/json/oziverav.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/tests/fake_svg_import.h"
#include "graphics/pictures/ui/gdip_picture.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/peer_skip.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {

// Takes the place of the desktop's handler of files and addresses.
class ToolboxUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Kept in the order of opening, so a test can tell by index which call gave which address.
  QList<QUrl> urls;
 public slots:
  // Qt finds this slot by the name given to setUrlHandler, so renaming it means changing the
  // "Open" strings there as well.
  void Open(const QUrl& url) { urls.append(url); }
};

namespace {

// Sets up both graphics libraries for each test and takes them down again, so that no registration
// or main form carries over into the next one.
class ToolboxUi : public test::QtTestCase {
 protected:
  void SetUp() override {
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  void TearDown() override {
    // The main form goes first, while the UI library is still up; after that the libraries are
    // finalized in the reverse of their set-up order.
    SetMainForm(nullptr);
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
};

// The name goes in and comes out: its folder is where the dialog opens, and its extension
// completes a chosen name that has none. Here "old.txt" goes in, "report" is chosen and
// "report.txt" comes back.
TEST_F(ToolboxUi, SaveDialogGivesTheNameTheOldExtension) {
  test::TempDir dir;
  std::string name = (dir.Path() / "old.txt").string();
  const std::string chosen = (dir.Path() / "report").string();
  QString folderShown;
  // The answerer has to exist before SaveFile is called, because the modal dialog blocks that call
  // until something closes it.
  test::AnswerModalDialogs answer([&](QWidget* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    // A failed ASSERT leaves just this lambda, not the test, so the checks after SaveFile still
    // run.
    ASSERT_NE(fd, nullptr);
    folderShown = fd->directory().absolutePath();
    test::ChooseFile(fd, chosen);
  });
  std::string called;
  bool calledResult = false;
  EXPECT_TRUE(SaveFile(name, "Text|*.txt|All|*.*", [&](const std::string& f, bool r) {
    called = f;
    calledResult = r;
  }));
  EXPECT_EQ(answer.Answered(), 1);
  EXPECT_EQ(folderShown.toStdString(), dir.Path().string());
  EXPECT_EQ(name, chosen + ".txt");
  // The callback is given the finished name, with the extension already added.
  EXPECT_EQ(called, name);
  EXPECT_TRUE(calledResult);
}

TEST_F(ToolboxUi, OpenDialogCancelledKeepsTheName) {
  test::TempDir dir;
  dir.Write("a.dat", "x");
  std::string name = "before";
  // Starts as true, so the false seen later proves that the callback ran on cancelling too.
  bool calledResult = true;
  {
    // The inner block ends this answerer's life before the next one is made; otherwise two of them
    // would be waiting for the second dialog.
    test::AnswerModalDialogs cancel([](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
    EXPECT_FALSE(
        SelectFile(name, dir.Path().string(), "Data|*.dat", [&](const std::string&, bool r) { calledResult = r; }));
  }
  EXPECT_EQ(name, "before");
  EXPECT_FALSE(calledResult);
  test::AnswerModalDialogs pick([&](QWidget* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    test::ChooseFile(fd, (dir.Path() / "a.dat").string());
  });
  // The callback may be left out; the return value and the changed name are enough.
  EXPECT_TRUE(SelectFile(name, dir.Path().string(), "Data|*.dat"));
  EXPECT_EQ(name, (dir.Path() / "a.dat").string());
}

TEST_F(ToolboxUi, MessageBoxesReturnThePressedButton) {
  // Buttons are given as a set of bits, one per mb value, while the answer is a single mr value;
  // the Qt button in between is what the test presses.
  struct Case {
    TMsgDlgButtons buttons;
    QMessageBox::StandardButton press;
    int result;
  };
  const Case cases[] = {
      {(1u << mbYes) | (1u << mbNo), QMessageBox::No, mrNo},
      {(1u << mbYes) | (1u << mbNo), QMessageBox::Yes, mrYes},
      {(1u << mbOK) | (1u << mbCancel), QMessageBox::Cancel, mrCancel},
      {(1u << mbAbort) | (1u << mbRetry) | (1u << mbIgnore), QMessageBox::Retry, mrRetry},
      {(1u << mbYesToAll) | (1u << mbNoToAll), QMessageBox::YesToAll, mrYesToAll},
  };
  for (const Case& c : cases) {
    QString text;
    // A new answerer for each case, since the button to press comes from that case.
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ASSERT_NE(box, nullptr);
      text = box->text();
      // Clicking, rather than closing the box, makes Qt report which button ended it.
      box->button(c.press)->click();
    });
    EXPECT_EQ(Message("Proceed?", mtConfirmation, c.buttons), c.result);
    EXPECT_EQ(text, "Proceed?");
  }
  // With neither kind nor buttons given, the box has to offer OK, or button() would return null
  // here.
  test::AnswerModalDialogs ok([](QWidget* d) { qobject_cast<QMessageBox*>(d)->button(QMessageBox::Ok)->click(); });
  EXPECT_EQ(Message("Done"), mrOk);
}

TEST_F(ToolboxUi, ClipboardFormatsCarryDataUnderTheirMimeTypes) {
  const TVgClipboardFormats& f = VgClipboardFormats();
  EXPECT_NE(f.HTMLFormat, 0);
  EXPECT_EQ(f.Bitmap, 2);
  QClipboard* clip = QApplication::clipboard();
  // Each round replaces the clipboard's content, so a payload read back can't be left from the
  // format before; the name inside the payload shows that too.
  for (const char* name : {"RichEditorText", "TVgClipBoard.StreamFormat", "Rich Text Format", "HTML Format"}) {
    SCOPED_TRACE(name);
    const QString mime = QString::fromStdString(ClipboardFormatMimeType(name));
    // Not deleted here: setMimeData passes the ownership to the clipboard.
    auto* data = new QMimeData;
    data->setData(mime, QByteArray("payload of ") + name);
    clip->setMimeData(data);
    ASSERT_NE(clip->mimeData(), nullptr);
    EXPECT_EQ(clip->mimeData()->data(mime).toStdString(), std::string("payload of ") + name);
  }
}

TEST_F(ToolboxUi, DpiScaleFollowsTheMainForm) {
  EXPECT_EQ(GetDPIScale(nullptr, 96), 1.0f) << "no main form";
  EXPECT_EQ(GetDPIScale(static_cast<QWidget*>(nullptr), 96), 1.0f);
  QWidget form;
  // Declared after its parent, so it is destroyed first and takes itself off the form; in the
  // other order the form would delete an object that lives on the stack. The other tests declare
  // their widgets in this order for the same reason.
  QWidget child(&form);
  SetMainForm(&form);
  EXPECT_FALSE(FormScaled(&form));
  // A default of 48 is used because an ordinary 96 per inch screen would then give 2; the 1 seen
  // here can come just from the form not being marked as scaled.
  EXPECT_EQ(GetDPIScale(nullptr, 48), 1.0f) << "a form not set to scale with the DPI";
  EXPECT_EQ(GetDPIScale(&child, 48), 1.0f);
  SetFormScaled(&form, true);
  EXPECT_TRUE(FormScaled(&form));
  // The screen's density over the default: 96 / 48 = 2 on a 96 per inch screen.
  const float expect = static_cast<float>(form.screen()->logicalDotsPerInch() / 48.0);
  EXPECT_FLOAT_EQ(GetDPIScale(nullptr, 48), expect);
  EXPECT_FLOAT_EQ(GetDPIScale(&child, 48), expect);
  EXPECT_EQ(GetParentForm(&child), &form);
  EXPECT_TRUE(IsHighDPIScale(&child, 48));
  // With no default the monitor's pixels per inch are measured against the form's own, the ones it was laid
  // out at: a form laid out at 48 per inch shows twice as large on a 96 per inch monitor.
  const double monitor = form.screen()->logicalDotsPerInch();
  EXPECT_FLOAT_EQ(GetDPIScale(&child, 0), static_cast<float>(monitor / 96)) << "a form not rescaled yet";
  // The form's own density is kept in this dynamic property; until it is set, 96 is taken, as the
  // line above shows.
  form.setProperty("PixelsPerInch", 48);
  ASSERT_EQ(ControlPixelsPerInch(&form), 48);
  EXPECT_FLOAT_EQ(GetDPIScale(&child, 0), static_cast<float>(monitor / 48));
  // A negative default counts as none, just like 0.
  EXPECT_FLOAT_EQ(GetDPIScale(nullptr, -1), static_cast<float>(monitor / 48));
  EXPECT_FLOAT_EQ(GetDPIScale(&child, 48), expect) << "a default given wins over the form's own";
  // A component that is no control measures against its owner form; one with no form above it gets 1.
  QObject helper(&child);
  EXPECT_FLOAT_EQ(GetDPIScale(&helper, 48), expect);
  EXPECT_TRUE(IsHighDPIScale(&helper, 48));
  QObject loose;
  EXPECT_EQ(GetDPIScale(&loose, 48), 1.0f);
}

TEST_F(ToolboxUi, TheDesktopOpensFilesAndAddresses) {
  ToolboxUrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "Open");
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  // Unregisters the handlers even when an ASSERT ends the test early. Declared after the catcher,
  // so it is destroyed before it and Qt is not left with a handler that is gone.
  struct Unset {
    ~Unset() {
      QDesktopServices::unsetUrlHandler("file");
      QDesktopServices::unsetUrlHandler("https");
    }
  } unset;
  test::TempDir dir;
  // The space and the two-byte UTF-8 letter would show a path that was encoded twice or read in
  // another character set.
  const auto file = dir.Write("r\xC3\xA9port 1.txt", "x");
  QWidget control;
  EXPECT_TRUE(OpenFile(file.string(), &control));
  // Without a control the same address has to come out.
  EXPECT_TRUE(OpenFile(file.string()));
  EXPECT_TRUE(OpenURL("https://example.org/a?b=1"));
  // Has to stop the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(catcher.urls.size(), 3);
  EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(file.string())));
  EXPECT_EQ(catcher.urls[1], catcher.urls[0]);
  EXPECT_EQ(catcher.urls[2], QUrl("https://example.org/a?b=1"));
}

TEST_F(ToolboxUi, OwnerFormIsTheNearestWindowAbove) {
  QWidget form;
  QWidget panel(&form);
  QWidget button(&panel);
  QObject helper(&panel);
  // The Window flag makes this a window of its own although it has a parent, so the search upwards
  // has two windows to choose between.
  QWidget popup(&panel, Qt::Window);
  QWidget inPopup(&popup);
  EXPECT_EQ(GetOwnerForm(&button), &form);
  EXPECT_EQ(GetOwnerForm(&helper), &form) << "any owned object, not only controls";
  EXPECT_EQ(GetOwnerForm(&inPopup), &popup) << "the nearest window, not the outermost";
  EXPECT_EQ(GetOwnerForm(&popup), &form) << "the component itself is not counted";
  EXPECT_EQ(GetOwnerForm(&form), nullptr);
  EXPECT_EQ(GetOwnerForm(nullptr), nullptr);
}

TEST_F(ToolboxUi, ScaleForDpiRescalesAControlAndItsChildren) {
  QWidget form;
  form.setGeometry(50, 60, 200, 100);
  QWidget panel(&form);
  panel.setGeometry(10, 20, 30, 40);
  // The size is set in pixels because pixelSize() gives -1 for a font set in points.
  QFont pixels = panel.font();
  pixels.setPixelSize(12);
  panel.setFont(pixels);
  QWidget inner(&panel);
  inner.setGeometry(3, 5, 7, 9);
  QWidget popup(&form, Qt::Window);
  popup.setGeometry(0, 0, 80, 80);

  // A null control is ignored and the form stays at the 96 it starts with.
  ScaleForDPI(nullptr, 192);
  EXPECT_EQ(ControlPixelsPerInch(&form), 96);
  // From 96 to 192 everything doubles: positions, sizes and the pixel font, except the position of
  // the window itself.
  ScaleForDPI(&form, 192);
  EXPECT_EQ(form.size(), QSize(400, 200));
  EXPECT_EQ(form.pos(), QPoint(50, 60)) << "a window keeps its place";
  EXPECT_EQ(panel.geometry(), QRect(20, 40, 60, 80));
  EXPECT_EQ(panel.font().pixelSize(), 24);
  // 3.5 → 4, 7, 10.5 → 11, 13.5 → 14 (MulDiv rounds halves away from zero).
  ScaleForDPI(&form, 144);
  // At 192 inner stood at 6, 10 with size 14 by 18. Times 144 / 192 that is 4.5, 7.5, 10.5 and
  // 13.5, and each half goes up. The step starts from the current geometry, not from the one first
  // laid out.
  EXPECT_EQ(inner.geometry(), QRect(5, 8, 11, 14));
  EXPECT_EQ(ControlPixelsPerInch(&inner), 144);
  EXPECT_EQ(popup.size(), QSize(80, 80)) << "another window is not a control inside the form";
  ScaleForDPI(&form, 144);
  EXPECT_EQ(form.size(), QSize(300, 150)) << "already at that DPI: nothing";
  // A density of 0 is ignored rather than shrinking everything to nothing.
  ScaleForDPI(&form, 0);
  EXPECT_EQ(form.size(), QSize(300, 150));
}

TEST_F(ToolboxUi, ScaleForCurrentDpiReturnsTheFormToItsScreen) {
  QWidget form;
  form.resize(200, 100);
  QWidget panel(&form);
  panel.setGeometry(10, 20, 30, 40);
  // Moved to 192 first, so that going back to the screen's density is a real change on a 96 per
  // inch screen too.
  ScaleForDPI(&form, 192);
  ASSERT_EQ(panel.geometry(), QRect(20, 40, 60, 80));
  ScaleForCurrentDPI(&form);
  const int screen = int(std::nearbyint(form.screen()->logicalDotsPerInchY()));
  // Uses the library's own rounding, so the expectation holds on any screen: at 96 per inch, 20
  // becomes 10.
  auto at = [screen](int v) { return ROziVerav::MulDivInt(v, screen, 192); };
  EXPECT_EQ(ControlPixelsPerInch(&panel), screen);
  EXPECT_EQ(panel.geometry(), QRect(at(20), at(40), at(60), at(80)));
  const QSize unscaled(at(400), at(200));
  // Not set to scale with the DPI: the size stays; set: it grows by the screen's scale.
  EXPECT_EQ(form.size(), unscaled);
  SetFormScaled(&form, true);
  // The form already has the screen's density by now, so the second call changes the size by this
  // factor alone. On a 144 per inch screen 300 by 150 becomes 450 by 225; at 96 the factor is 1.
  const double scale = GetDPIScale(&form, 96);
  ScaleForCurrentDPI(&form);
  EXPECT_EQ(form.size(), QSize(int(std::nearbyint(unscaled.width() * scale)),
                               int(std::nearbyint(unscaled.height() * scale))));
}

TEST_F(ToolboxUi, FontsAndNumberCharacters) {
  TStringList fonts;
  GetFonts(fonts);
  ASSERT_GT(fonts.Count(), 0);
  // Strictly less, ignoring case: the list is sorted and no two names differ in case alone.
  for (int i = 1; i < fonts.Count(); ++i)
    EXPECT_LT(QString::fromStdString(fonts[i - 1]).compare(QString::fromStdString(fonts[i]), Qt::CaseInsensitive), 0);
  // Numbers are more than ASCII digits: an Arabic-Indic three, a Roman eight, the fraction one
  // half, and a double-struck zero that needs two UTF-16 units.
  for (char32_t c : {U'7', U'\u0663', U'\u2167', U'\u00BD', U'\U0001D7D8'}) EXPECT_TRUE(IsNumberChar(c)) << int(c);
  for (char32_t c : {U'a', U' ', U'-', U'\u00C4'}) EXPECT_FALSE(IsNumberChar(c)) << int(c);
}

// The family names fontconfig's own tool lists (a face with several names gives each); false when the tool
// does not run.
bool FontFamiliesOfFcList(std::set<std::string>& AFamilies) {
  FILE* p = popen("fc-list : family 2>/dev/null", "r");
  if (p == nullptr) return false;
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // The shell starts even when the tool is missing, so popen succeeds and the failure shows in the
  // exit status here.
  if (pclose(p) != 0) return false;
  // Names are separated by "," and end with the line; a backslash escapes the character after it.
  std::string name;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\\' && i + 1 < out.size()) {
      // Takes the escaped character as it is, so "A\,B" stays one name, "A,B", instead of being
      // split at the comma.
      name += out[++i];
    } else if (c == ',' || c == '\n') {
      if (!name.empty()) AFamilies.insert(name);
      name.clear();
    } else {
      name += c;
    }
  }
  // Picks up a last name that no line end follows.
  if (!name.empty()) AFamilies.insert(name);
  return !AFamilies.empty();
}

TEST_F(ToolboxUi, FontListNamesEachInstalledFamilyOnceAndSortsTheWholeList) {
  std::set<std::string> installed;
  if (!FontFamiliesOfFcList(installed)) TW_PEER_MISSING() << "fc-list (fontconfig) did not run";
  TStringList fonts;
  GetFonts(fonts);
  ASSERT_GT(fonts.Count(), 0);
  std::set<std::string> seen;
  for (int i = 0; i < fonts.Count(); ++i) {
    SCOPED_TRACE(fonts[i]);
    EXPECT_EQ(installed.count(fonts[i]), 1u);
    // Lower-cased before the insert, so the same family in another case counts as a repeat.
    EXPECT_TRUE(seen.insert(QString::fromStdString(fonts[i]).toLower().toStdString()).second);
  }
  // Names the list held before are sorted in with the families.
  TStringList given{"zzzz-no-such-family", "AAAA-no-such-family"};
  GetFonts(given);
  ASSERT_EQ(given.Count(), fonts.Count() + 2);
  std::vector<std::string> names;
  for (int i = 0; i < given.Count(); ++i) names.push_back(given[i]);
  EXPECT_EQ(std::count(names.begin(), names.end(), "AAAA-no-such-family"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "zzzz-no-such-family"), 1);
  for (int i = 1; i < given.Count(); ++i)
    EXPECT_LE(QString::fromStdString(given[i - 1]).compare(QString::fromStdString(given[i]), Qt::CaseInsensitive), 0)
        << given[i - 1] << " before " << given[i];
}

TEST_F(ToolboxUi, GdipPictureHandsSvgToItsImporter) {
  // Stays in place for the whole test, since the second picture at the end loads SVG too.
  test::UseFakeSVGImport fake;
  TVgGDIPPicture pic;
  std::istringstream in("<svg viewBox=\"0 0 12 6\"><rect/></svg>");
  pic.LoadFromStream(in);
  ASSERT_TRUE(pic.HasSVG());
  EXPECT_FALSE(pic.Empty());
  EXPECT_EQ(pic.Width(), 12);
  QImage out(40, 40, QImage::Format_ARGB32_Premultiplied);
  PaintWithGraphics(out, [&](static_gdiplus::TGPGraphics& g) {
    // This rectangle holds position and size while the importer gets edges: 2 + 20 = 22 and 3 + 10
    // = 13. The integer one on the next line holds edges already and passes unchanged.
    pic.GDIPDraw(&g, gdiplus::TGPRectF{2, 3, 20, 10});
    pic.GDIPDraw(&g, TRect{1, 1, 5, 5});
  });
  // The cast is valid because the fake importer is in use while the picture loads.
  auto* imp = static_cast<test::FakeSVGImport*>(pic.SVG());
  ASSERT_EQ(imp->Drawn.size(), 2u);
  EXPECT_EQ(imp->Drawn[0], (TRectF{2, 3, 22, 13}));
  EXPECT_EQ(imp->Drawn[1], (TRectF{1, 1, 5, 5}));
  EXPECT_TRUE(imp->LastNative);
  // Saved and streamed as the SVG's own bytes (with the count in "Data").
  std::ostringstream saved, data;
  pic.SaveToStream(saved);
  pic.WriteData(data);
  EXPECT_EQ(saved.str(), "<svg viewBox=\"0 0 12 6\"><rect/></svg>");
  // The first four bytes are the count; what follows has to equal the plain saved form.
  EXPECT_EQ(data.str().substr(4), saved.str());
  TVgGDIPPicture back;
  std::istringstream din(data.str());
  back.ReadData(din);
  EXPECT_TRUE(back.HasSVG());
}

}  // namespace
}  // namespace tidewell

#include "toolbox_ui_test.moc"
