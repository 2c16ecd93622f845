// "Loading track": labels, the busy bar, percentages, hiding afterwards (also when the reader raises).

#include "simulator/ui/form_load_track_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <stdexcept>

#include "node/ui/ui_services.h"
#include "simulator/track_readers.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// A reader that runs a script against the window while it reads. It stays registered for the process (handlers
// are never taken back), so outside these tests it has no script and reads nothing: the next reader answers.
std::function<void(const TTrackProgress&)> gScript;
// SetUp points this at the fixture's window and TearDown clears it, so it never outlives the form
// it refers to.
TFormLoadTrackProgress* gForm = nullptr;

// SetUp calls this before each test of the fixture; the static flag keeps a second call from
// adding the same handler again.
void RegisterScriptedReader() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterTrackHandler({"Scripted", "Scripted", "*.scr",
                        [](const std::string&, const std::string& name, const TTrackProgress& progress) -> ITrackPtr {
                          if (!gScript) return nullptr;
                          gScript(progress);
                          auto track = std::make_shared<TTrack>();
                          // The name is the one the caller asked for, which is how the tests
                          // recognise "Morning" and "Evening" in the returned track.
                          track->SetName(name);
                          return track;
                        },
                        nullptr});
}

class LoadTrackWindow : public test::QtTestCase {
 protected:
  void SetUp() override {
    RegisterScriptedReader();
    gForm = &form;
  }
  // The scripts capture locals of the test body by reference, and those are gone by now, so the
  // script must be dropped before another read could run it.
  void TearDown() override {
    gScript = nullptr;
    gForm = nullptr;
  }
  TFormLoadTrackProgress form;
};

TEST_F(LoadTrackWindow, BusyThenPercentagesThenHidden) {
  // ReadTrackFile only asks readers for a file that exists.
  const std::string path = QApplication::applicationFilePath().toStdString();
  std::vector<int> bars;
  bool sawLabels = false, busy = false;
  gScript = [&](const TTrackProgress& progress) {
    progress(-1);
    // Sampled while the read is still going on, because Load hides the window and stops the timer
    // before it returns.
    busy = gForm->TimerProgress->isActive() && gForm->isVisible();
    sawLabels = gForm->LabelFilePath->text().toStdString() == path && gForm->LabelTrackName->text() == "Morning";
    gForm->ProgressBar1->setValue(90);
    for (int i = 0; i < 3; ++i) {
      // Called directly instead of waiting for the timer, so the number of steps is exact.
      gForm->TimerProgressTimer();
      bars.push_back(gForm->ProgressBar1->value());
    }
    progress(40);
    bars.push_back(gForm->ProgressBar1->value());
    bars.push_back(gForm->TimerProgress->isActive() ? -1 : 0);
    progress(250);
    bars.push_back(gForm->ProgressBar1->value());
  };
  ITrackPtr track = form.Load(path, "Morning");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->GetName(), "Morning");
  EXPECT_TRUE(busy) << "a negative value starts the busy timer and shows the window";
  EXPECT_TRUE(sawLabels);
  // From 90 the three ticks give 95, 0 (where 100 would come next) and 5; then 40 as reported, 0
  // for the busy timer having stopped, and 100 for the reported 250.
  EXPECT_EQ(bars, (std::vector<int>{95, 0, 5, 40, 0, 100}));
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.TimerProgress->isActive());
  EXPECT_TRUE(form.LabelFilePath->text().isEmpty()) << "hiding empties the labels";
  EXPECT_EQ(form.windowTitle(), "Loading track");
}

TEST_F(LoadTrackWindow, AnEmptyPathReadsNothingAndAFailureStillHides) {
  // The script is itself the check: being called at all fails the test.
  gScript = [](const TTrackProgress&) { FAIL() << "no reader for an empty path"; };
  EXPECT_FALSE(form.Load("", "x"));

  gScript = [](const TTrackProgress& progress) {
    // Shows the window and starts the timer before the throw; without it the checks for a hidden
    // window and a stopped timer would prove nothing.
    progress(-1);
    throw std::runtime_error("unreadable");
  };
  EXPECT_THROW(form.Load(QApplication::applicationFilePath().toStdString(), "x"), std::runtime_error);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.TimerProgress->isActive());
}

TEST_F(LoadTrackWindow, TheOptionsWindowLoadsThroughIt) {
  InstallTrackLoadWindow();
  bool shown = false;
  gScript = [&](const TTrackProgress& progress) {
    progress(10);
    // This load uses a window other than the fixture's, so it is looked up by title among the
    // top-level widgets, with gForm left out.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == "Loading track" && w->isVisible() && w != gForm) shown = true;
  };
  ITrackPtr track = LoadTrackWithProgress(QApplication::applicationFilePath().toStdString(), "Evening");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->GetName(), "Evening");
  EXPECT_TRUE(shown);
}

// A Nobeltec file with a mistyped minute, an impossible date and a point line without its time: the track
// reads with every other point, and the user is told which file and which lines, and what was wrong with each.
TEST_F(LoadTrackWindow, LinesTheReaderCouldNotTakeAreNamedByFileAndLine) {
  // No script is set here, so the scripted reader returns null and the file goes on to these
  // readers.
  RegisterTrackReaders();
  std::vector<std::string> messages;
  InstallMessageBox([&](const std::string& text) { messages.push_back(text); });
  // Restores the message box on every way out, a failed ASSERT included. Declared after messages,
  // it is destroyed first, so the installed lambda never holds a dangling reference.
  struct TBoxBack {
    ~TBoxBack() { InstallMessageBox({}); }
  } boxBack;
  test::TempDir dir;
  const std::string bad = dir.Write("harbour.txt",
                                    "[++G-1++]\r\n"
                                    "Name=Harbour run\r\n"
                                    "Type=Track\r\n"
                                    "TrackMarks = {{\r\n"
                                    "59 20.5 N 24 45.0 E 2024-01-31 12:00:00Z\r\n"
                                    "59 2O.6 N 24 45.1 E 2024-01-31 12:01:00Z\r\n"
                                    "59 20.7 N 24 45.2 E 2024-02-30 12:02:00Z\r\n"
                                    "59 20.8 N 24 45.3 E 2024-01-31 12:03:00Z\r\n"
                                    "59 20.9 N 24 45.4 E\r\n"
                                    "}}\r\n")
                              .string();
  ITrackPtr track = form.Load(bad, "Harbour run");
  ASSERT_TRUE(track);
  ASSERT_EQ(track->GetCount(), 3);
  EXPECT_NEAR(track->GetPoint(1).Lat, 59 + 20.7 / 60, 1e-9) << "the point of the impossible date is kept";
  EXPECT_EQ(track->GetPoint(1).GetTime(), 0) << "without a time";
  EXPECT_TRUE(messages.empty()) << "the box waits for the event loop";
  ASSERT_TRUE(test::WaitUntil([&] { return !messages.empty(); }, 5000)) << "no box came";
  // Leaves time for a second box, so the count below shows that all three faults came in one.
  QTest::qWait(50);
  ASSERT_EQ(messages.size(), 1u);
  const std::string& m = messages[0];
  for (const std::string& part :
       {bad + ", line 6: unreadable position; line skipped: 59 2O.6 N 24 45.1 E 2024-01-31 12:01:00Z",
        bad + ", line 7: impossible date or time; point kept without a time: 59 20.7 N 24 45.2 E 2024-02-30",
        bad + ", line 9: no time; line skipped: 59 20.9 N 24 45.4 E"})
    EXPECT_NE(m.find(part), std::string::npos) << part << "\nin: " << m;
  EXPECT_EQ(m.find("line 5"), std::string::npos) << m;
  EXPECT_EQ(m.find("line 8"), std::string::npos) << m;

  // A file without faults loads without a word.
  messages.clear();
  // Bare line feeds and the blank line before the closing braces must not be reported either.
  const std::string good = dir.Write("good.txt",
                                     "[++G-2++]\nName=Clean\nType=Track\nTrackMarks = {{\n"
                                     "59 20.5 N 24 45.0 E 2024-01-31 12:00:00Z\n\n}}\n")
                               .string();
  ASSERT_TRUE(form.Load(good, "Clean"));
  // A box would come only through the event loop, so checking at once would pass even if a fault
  // had been reported.
  QTest::qWait(50);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace tidewell
