// The alert handler without windows: alert identity, the status a window shows, the list with its queue of new
// alerts, the update rules (composed text, text requests, showing again, auto-close time) and the bytes of the
// Alert Response and of the alert text request.

#include "node/alert_windows.h"

#include "definitions/alert_enum_tables.h"
#include "node/tests/alert_test_support.h"
#include "node/tests/n2k_node_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using test::AlertFields;
using test::Alert;
using test::AlertText;
using test::Bytes;
using test::DataOf;
using test::FakeNode;
using test::Msg;

class FakeWindow : public IAlertWindow {
 public:
  explicit FakeWindow(TN2kMessagePtr a) : state(std::move(a)) {}
  TAlertWindowState& State() override { return state; }
  void PostUpdate() override { ++posted; }
  TAlertWindowState state;
  int posted = 0;
};

class AlertWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::InitN2kTables(); }
  FakeNode node;
  TAlertWindowList list{node};
  std::vector<std::shared_ptr<FakeWindow>> made;
  int newAlerts = 0;

  void SetUp() override { list.SetNewAlertCallback([this] { ++newAlerts; }); }
  void Serve() {
    list.CreatePendingAlertWindows([this](TN2kMessagePtr a) {
      auto w = std::make_shared<FakeWindow>(std::move(a));
      made.push_back(w);
      return w;
    });
  }
};

TEST_F(AlertWindows, IdentityIsFieldsTwoToNine) {
  const AlertFields base;
  struct {
    const char* name;
    void (*change)(AlertFields&);
    bool same;
  } cases[] = {
      {"type only", [](AlertFields& f) { f.type = 1; }, true},
      {"state and threshold", [](AlertFields& f) { f.state = 1; f.threshold = 0; }, true},
      {"category", [](AlertFields& f) { f.category = 2; }, false},
      {"system", [](AlertFields& f) { f.system = 9; }, false},
      {"sub-system", [](AlertFields& f) { f.subsystem = 9; }, false},
      {"id", [](AlertFields& f) { f.id = 0x1235; }, false},
      {"source NAME", [](AlertFields& f) { f.name ^= 0x100; }, false},
      {"instance", [](AlertFields& f) { f.instance = 0; }, false},
      {"index", [](AlertFields& f) { f.index = 0; }, false},
      {"occurrence", [](AlertFields& f) { f.occurrence = 8; }, false},
      // A not-available value is a value of its own, not a wildcard.
      {"id not available", [](AlertFields& f) { f.id = 0xFFFF; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlertFields other = base;
    c.change(other);
    EXPECT_EQ(IsSameAlert(*Alert(base), *Alert(other)), c.same);
  }
  EXPECT_TRUE(IsSameAlert(*Alert(base), *AlertText(base, "x", "y")));
}

TEST_F(AlertWindows, StatusReadsMaskedAndNotAvailableAs255) {
  AlertFields f;
  f.type = 5;
  f.threshold = 3;
  f.state = 1;
  EXPECT_EQ(ReadAlertStatus(*Alert(f)), (TAlertStatus{5, 3, 1}));
  f.type = 0xF;
  f.threshold = 0xF;
  f.state = 0xFF;
  EXPECT_EQ(ReadAlertStatus(*Alert(f)), (TAlertStatus{255, 255, 255}));
}

TEST_F(AlertWindows, SameAlertUpdatesOneWindowOtherOccurrenceOpensAnother) {
  AlertFields a;
  list.DispatchReceivedAlert(*Alert(a));
  EXPECT_EQ(newAlerts, 1);
  Serve();
  ASSERT_EQ(made.size(), 1u);

  AlertFields typeOnly = a;
  typeOnly.type = 1;
  list.DispatchReceivedAlert(*Alert(typeOnly));
  EXPECT_EQ(newAlerts, 1);
  EXPECT_EQ(made[0]->posted, 1);
  EXPECT_EQ(ReadAlertStatus(*made[0]->state.Alert()).Type, 1);

  AlertFields second = a;
  second.occurrence = 8;
  list.DispatchReceivedAlert(*Alert(second));
  EXPECT_EQ(newAlerts, 2);
  Serve();
  ASSERT_EQ(made.size(), 2u);
  // Newest first.
  auto windows = list.Windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].get(), made[1].get());

  // Two queued alerts of one identity make one window.
  AlertFields third = a;
  third.occurrence = 9;
  list.DispatchReceivedAlert(*Alert(third));
  list.DispatchReceivedAlert(*Alert(third));
  Serve();
  EXPECT_EQ(made.size(), 3u);
  EXPECT_EQ(made[2]->posted, 1);

  list.Remove(made[0].get());
  EXPECT_FALSE(list.Contains(made[0].get()));
  EXPECT_TRUE(list.HasAlertWindows());
}

TEST_F(AlertWindows, HandlingOffOrDisabledHandler) {
  node.handler = 255;
  list.DispatchReceivedAlert(*Alert({}));
  EXPECT_EQ(list.PendingCount(), 0u);
  EXPECT_EQ(newAlerts, 0);
  // Other PGNs are not alerts.
  node.handler = 50;
  list.DispatchReceivedAlert(*Msg(127250, 35, {1, 2, 3}));
  EXPECT_EQ(list.PendingCount(), 0u);

  AlertFields b;
  b.occurrence = 2;
  list.DispatchReceivedAlert(*Alert({}));
  list.DispatchReceivedAlert(*Alert(b));
  EXPECT_EQ(list.PendingCount(), 2u);
  node.enabled = false;
  Serve();  // the pass drops the oldest and ends
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(list.PendingCount(), 1u);
  node.enabled = true;
  Serve();
  EXPECT_EQ(made.size(), 1u);
}

TEST_F(AlertWindows, UpdateComposesTextAndRequestsItOncePerChange) {
  AlertFields f;
  TAlertWindowState w(Alert(f));
  auto u = w.Update(node);
  EXPECT_TRUE(u.StatusChanged);
  EXPECT_EQ(u.Text, ComposedAlertText(*Alert(f)));
  EXPECT_NE(u.Text.find(" from "), std::string::npos);
  EXPECT_EQ(u.AutoCloseMs, 40000);
  ASSERT_EQ(node.sent.size(), 1u);
  const TN2kMessagePtr& req = node.sent[0];
  EXPECT_EQ(req->PGN(), N2kPGNGroupFunction);
  EXPECT_EQ(req->Priority(), 3);
  EXPECT_EQ(req->Source(), 50);       // the handler's address, not a fixed one
  EXPECT_EQ(req->Destination(), 35);  // the alert's sender
  EXPECT_EQ(DataOf(req), (Bytes{0x00, 0x09, 0xF0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08,
                                 2, 1, 3, 5, 4, 6, 5, 0x34, 0x12, 6, 8, 7, 6, 5, 4, 3, 2, 1,
                                 7, 3, 8, 4, 9, 7}));

  // The same status again: no request.
  EXPECT_TRUE(w.HandleAlert(*Alert(f)));
  u = w.Update(node);
  EXPECT_FALSE(u.StatusChanged);
  EXPECT_EQ(node.sent.size(), 1u);

  // Each change of type, threshold or state asks again.
  for (auto change : {+[](AlertFields& a) { a.type = 1; }, +[](AlertFields& a) { a.threshold = 1; },
                      +[](AlertFields& a) { a.state = 1; }}) {
    change(f);
    ASSERT_TRUE(w.HandleAlert(*Alert(f)));
    w.Update(node);
  }
  EXPECT_EQ(node.sent.size(), 4u);
  EXPECT_EQ(w.Update(node).AutoCloseMs, 10000);

  // While the handler's device may not send, nothing goes out.
  node.maySend = false;
  f.state = 3;
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));
  EXPECT_TRUE(w.Update(node).StateChanged);
  EXPECT_EQ(node.sent.size(), 4u);
}

TEST_F(AlertWindows, ATextRequestTheHandlerCouldNotSendGoesOutWithTheNextUpdate) {
  AlertFields f;
  TAlertWindowState w(Alert(f));
  node.maySend = false;  // the handler's device has not claimed its address yet
  EXPECT_TRUE(w.Update(node).StatusChanged);
  EXPECT_TRUE(node.sent.empty());

  node.maySend = true;
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));  // the same status again
  const auto u = w.Update(node);
  EXPECT_FALSE(u.StatusChanged);
  EXPECT_FALSE(u.StateChanged);  // nothing changed for showing the window again
  ASSERT_EQ(node.sent.size(), 1u);
  EXPECT_EQ(node.sent[0]->PGN(), N2kPGNGroupFunction);
  EXPECT_EQ(node.sent[0]->Source(), 50);
  EXPECT_EQ(node.sent[0]->Destination(), 35);
  // Once sent, the same status asks no more.
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));
  w.Update(node);
  EXPECT_EQ(node.sent.size(), 1u);

  // Alert handling off at a change: the request waits for the handler as well.
  node.handler = 255;
  f.state = 1;
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));
  w.Update(node);
  EXPECT_EQ(node.sent.size(), 1u);
  node.handler = 50;
  w.Update(node);
  EXPECT_EQ(node.sent.size(), 2u);
}

TEST_F(AlertWindows, AnEmptyAlertTextLeavesTheComposedTextToTheNextChange) {
  AlertFields f;
  TAlertWindowState w(Alert(f));
  ASSERT_TRUE(w.HandleAlertText(*AlertText(f, "", "Bilge")));  // the sender knows no text for it
  EXPECT_EQ(w.Update(node).Text, ComposedAlertText(*Alert(f)));

  ASSERT_TRUE(w.HandleAlertText(*AlertText(f, "", "Bilge")));
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));
  auto u = w.Update(node);
  EXPECT_EQ(u.Text, "");  // the same status: the label shows what the sender said
  EXPECT_EQ(u.Location, "Bilge");
  f.state = 3;
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));
  u = w.Update(node);
  EXPECT_TRUE(u.StateChanged);
  EXPECT_EQ(u.Text, ComposedAlertText(*Alert(f)));
  EXPECT_FALSE(u.Text.empty());
}

// Written out from the database's texts for a known alert: navigational (category 0), system 15 "Sensor",
// sub-system 0 "Depth", alert 0 "Depth Alarm - Low", type 2 "alarm".
TEST_F(AlertWindows, ComposedTextAndDescriptionOfAKnownAlert) {
  InitAlertDescriptions();  // the alert texts the program loads at its start
  AlertFields f;
  f.type = 2;
  f.category = 0;
  f.system = 15;
  f.subsystem = 0;
  f.id = 0;
  f.name = 0x0102030405060708ull;
  f.instance = 3;
  f.index = 4;
  f.occurrence = 7;
  const TN2kMessagePtr alert = Alert(f);
  EXPECT_EQ(ComposedAlertText(*alert), "Depth Alarm - Low navigational alarm from Sensor/Depth");
  EXPECT_EQ(AlertDescription(*alert),
            "alarm, navigational, Sensor, Depth, Depth Alarm - Low, 0102030405060708, 3, 4, 7");
  TAlertWindowState w(alert);
  EXPECT_EQ(w.Update(node).Text, "Depth Alarm - Low navigational alarm from Sensor/Depth");
  EXPECT_EQ(w.Description(), AlertDescription(*alert));
}

TEST_F(AlertWindows, AlertTextIsKeptForTheUpdate) {
  AlertFields f;
  TAlertWindowState w(Alert(f));
  AlertFields other = f;
  other.occurrence = 1;
  EXPECT_FALSE(w.HandleAlertText(*AlertText(other, "no", "no")));
  EXPECT_FALSE(w.HandleAlertText(*Alert(f)));
  EXPECT_TRUE(w.HandleAlertText(*AlertText(f, "Bilge high", "Engine room")));
  auto u = w.Update(node);
  EXPECT_EQ(u.Text, "Bilge high");
  EXPECT_EQ(u.Location, "Engine room");

  // Through the list the text reaches the window and posts its update.
  list.DispatchReceivedAlert(*Alert(f));
  Serve();
  ASSERT_EQ(made.size(), 1u);
  list.DispatchReceivedAlertText(*AlertText(f, "Hello", "Deck"));
  EXPECT_EQ(made[0]->posted, 1);
  EXPECT_EQ(made[0]->state.Update(node).Text, "Hello");
}

TEST_F(AlertWindows, ShowingAgainAfterHiding) {
  AlertFields f;
  TAlertWindowState w(Alert(f));
  auto u = w.Update(node);
  w.HideTemporary(100.0);
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));
  u = w.Update(node);
  EXPECT_FALSE(w.ShowAgain(u, false, 120.0));
  EXPECT_TRUE(w.ShowAgain(u, false, 130.5));
  EXPECT_FALSE(w.ShowAgain(u, true, 130.5));  // already visible
  // A state change shows it at once.
  f.state = 1;
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));
  u = w.Update(node);
  EXPECT_TRUE(w.ShowAgain(u, false, 101.0));
  // Hidden permanently: only the selection brings it back.
  w.HidePermanently();
  f.state = 2;
  ASSERT_TRUE(w.HandleAlert(*Alert(f)));
  u = w.Update(node);
  EXPECT_FALSE(w.ShowAgain(u, false, 1000.0));
  w.Shown();
  EXPECT_TRUE(w.ShowAgain(u, false, 1000.0));
}

TEST_F(AlertWindows, AlertResponseBytes) {
  AlertFields f;
  TAlertWindowState w(Alert(f));
  ASSERT_TRUE(w.Respond(node, TAlertCommand::Acknowledge));
  node.haveDevice = false;
  ASSERT_TRUE(w.Respond(node, TAlertCommand::TemporarySilence));
  ASSERT_EQ(node.sent.size(), 2u);
  const Bytes head = {0x12, 5, 6, 0x34, 0x12, 8, 7, 6, 5, 4, 3, 2, 1, 3, 4, 7};
  Bytes ack = head;
  ack.insert(ack.end(), {0xA7, 0xA6, 0xA5, 0xA4, 0xA3, 0xA2, 0xA1, 0xA0, 0xFC});
  Bytes silence = head;
  silence.insert(silence.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD});
  for (const auto& m : node.sent) {
    EXPECT_EQ(m->PGN(), N2kPGNAlertResponse);
    EXPECT_EQ(m->Priority(), 2);
    EXPECT_EQ(m->Destination(), 255);
    EXPECT_EQ(m->Source(), 50);
  }
  EXPECT_EQ(DataOf(node.sent[0]), ack);
  EXPECT_EQ(DataOf(node.sent[1]), silence);

  TAlertWindowState empty;
  EXPECT_FALSE(empty.Respond(node, TAlertCommand::Acknowledge));
}

}  // namespace
}  // namespace tidewell
