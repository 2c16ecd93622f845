// The simulated devices as the options keep them (the "Devices" item, the built-in six, the uniqueness check,
// the grid's actions writing the item on every change, the lock order against the receive threads' moves) and
// the device editor's logic (what an edit sends on the bus, the code pick lists).

#include "node/options_devices.h"

#include "definitions/n2k_enum_tables.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/text_encoding.h"
#include "node/n2k_device_editor.h"
#include "node/option_set.h"
#include "node/tests/sim_test_support.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

namespace tidewell {
namespace {

using simtest::OfPGN;

// Returns what the command prints. A command that cannot be started gives an empty text too, so
// callers expecting no output cannot tell the two apart.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(OptionsDevicesXml, EmptyOrBrokenItemGivesTheSixBuiltInDevices) {
  for (const char* text : {"", "<Devices><Device", "not xml at all"}) {
    auto set = LoadSimulatorDevices(text);
    // ASSERT, because the rows below index six devices.
    ASSERT_EQ(set->DeviceCount(), 6) << text;
    // Sources count up from 100 while unique numbers count down from 2097150, so the built-in
    // devices clash neither in address nor in identity.
    struct {
      int source;
      const char* model;
      uint32_t unique;
      int cls, function;
    } rows[] = {{100, "Tidewell GPS", 2097150, 60, 145},        {101, "Tidewell Log", 2097149, 60, 135},
                {102, "Tidewell Wind meter", 2097148, 85, 130}, {103, "Tidewell outside environmental", 2097147, 85, 160},
                {104, "Tidewell engine", 2097146, 50, 160},     {105, "Tidewell fluid level", 2097145, 75, 150}};
    for (size_t i = 0; i < 6; ++i) {
      auto d = set->Device(i);
      EXPECT_EQ(d->Source(), rows[i].source);
      EXPECT_EQ(d->ModelID, rows[i].model);
      EXPECT_EQ(d->UniqueNumber(), rows[i].unique);
      EXPECT_EQ(d->ModelSerialCode, std::to_string(rows[i].unique));
      EXPECT_EQ(d->DeviceClass(), rows[i].cls);
      EXPECT_EQ(d->DeviceFunction(), rows[i].function);
      EXPECT_EQ(d->ManufacturerCode(), 2045);
      EXPECT_EQ(d->IndustryGroup(), 4);
      EXPECT_EQ(d->ProductCode, 666);
      EXPECT_EQ(d->SWCode, "1.17.1.312");
      EXPECT_EQ(d->N2kVersion, 2100);
      EXPECT_TRUE(d->RespondToRequests());
      EXPECT_TRUE(d->UseAddressClaiming());
      EXPECT_TRUE(d->SendHeartbeat());
      EXPECT_FALSE(d->SendDeviceInfo());
      EXPECT_EQ(d->DefaultPriority(), 6);
    }
  }
  EXPECT_TRUE(DefaultDevicesXml().starts_with("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"));
}

TEST(OptionsDevicesXml, AModelIdWithUmlautsRoundTripsAsUtf8) {
  test::SettingsSandbox box;
  TN2kSimulatorDevices set;
  auto d = std::make_shared<TN2kSimulatorDevice>();
  d->SetSource(7);
  d->ModelID = "V\xC3\xA4""der";
  set.AddDevice(d);
  TOptionSet options;
  options.Load();
  // Without a row list the model only keeps the devices and writes them.
  TSimulatedDevicesModel model(options, set, nullptr);
  model.Save();
  // Through the store and back: the declaration says ISO-8859-1, the text is UTF-8 and stays so.
  TOptionSet again;
  again.Load();
  const std::string text = again.Text("Devices");
  EXPECT_NE(text.find("V\xC3\xA4""der"), std::string::npos);
  auto loaded = LoadSimulatorDevices(text);
  // One device, not six: a stored text that failed to parse would have been replaced by the
  // built-in set.
  ASSERT_EQ(loaded->DeviceCount(), 1);
  EXPECT_EQ(loaded->Device(0)->ModelID, "V\xC3\xA4""der");
  EXPECT_EQ(loaded->Device(0)->Source(), 7);
}

// xmllint reads the stored documents, written to files in the encoding their declaration names.
TEST(OptionsDevicesXml, XmllintReadsTheStoredDocuments) {
  if (Shell("command -v xmllint").empty()) TW_PEER_MISSING() << "xmllint (libxml2-utils) is not installed";
  test::TempDir dir;
  auto set = LoadSimulatorDevices("");
  set->Device(1)->ModelID = "V\xC3\xA4""der";
  std::string latin1;
  // The item is held as UTF-8 although its declaration names ISO-8859-1. An outside parser trusts
  // the declaration, so the file needs the umlaut as the single byte E4 instead of C3 A4.
  ASSERT_TRUE(TryUtf8ToLatin1(SimulatorDevicesXml(*set), latin1));
  const auto devices = dir.Write("devices.xml", latin1);
  ASSERT_TRUE(TryUtf8ToLatin1(UdpListenSettingsXml({10110, true, false}), latin1));
  const auto ports = dir.Write("ports.xml", latin1);
  // XPath counts from 1 and the set from 0, so Device[2] is the device renamed through Device(1).
  struct {
    std::filesystem::path file;
    const char* xpath;
    const char* expected;
  } cases[] = {
      {devices, "count(/Devices/Device)", "6"},
      {devices, "string(/Devices/Device[1]/@Source)", "100"},
      {devices, "string(/Devices/Device[2]/ProductInformation/ModelID/@Value)", "V\xC3\xA4""der"},
      {devices, "string(/Devices/Device[6]/DeviceInformation/UniqueNumber/@Value)", "2097145"},
      {ports, "string(/Ports/UDP/Listen/@Port)", "10110"},
      {ports, "string(/Ports/UDP/Listen/@NMEA0183)", "1"},
      {ports, "string(/Ports/UDP/Listen/@NMEA2000)", "0"},
  };
  for (const auto& c : cases) {
    // With --noout a well-formed document prints nothing, and the redirection brings error
    // messages into the compared text.
    EXPECT_EQ(Shell("xmllint --noout " + c.file.string() + " 2>&1"), "") << c.file;
    EXPECT_EQ(Shell(std::string("xmllint --xpath '") + c.xpath + "' " + c.file.string() + " 2>/dev/null | tr -d '\\n'"), c.expected)
        << c.xpath;
  }
}

TEST(OptionsDevicesCheck, SourceAndIdentityClashes) {
  TN2kSimulatorDevices set;
  auto a = std::make_shared<TN2kSimulatorDevice>();
  a->SetSource(100);
  a->SetManufacturerCode(2045);
  a->SetUniqueNumber(10);
  set.AddDevice(a);
  auto b = std::make_shared<TN2kSimulatorDevice>();
  b->SetSource(101);
  b->SetManufacturerCode(2045);
  b->SetUniqueNumber(11);
  set.AddDevice(b);

  // The fourth column names the device being edited, which is left out of the comparison. In the
  // last row a may keep its own identity 2045/10, but source 101 belongs to b and is refused.
  struct {
    int source, man;
    uint32_t unique;
    const TN2kSimulatorDevice* current;
    const char* expected;
  } cases[] = {
      {100, 2045, 99, nullptr, DeviceSourceNotUnique},     // same source as a
      {102, 2045, 11, nullptr, DeviceIdNotUnique},         // same identity as b
      {100, 2045, 10, nullptr, DeviceIdNotUnique},         // both with a: the identity text wins
      {102, 2046, 11, nullptr, ""},                        // other manufacturer
      {100, 2045, 10, a.get(), ""},                        // a edited keeping its own values
      {101, 2045, 10, a.get(), DeviceSourceNotUnique},     // a moved onto b's source
  };
  // The candidate is never added to the set, so each row is checked against the same two devices.
  for (const auto& c : cases) {
    TN2kSimulatorDevice m;
    m.SetSource(static_cast<uint8_t>(c.source));
    m.SetManufacturerCode(static_cast<uint16_t>(c.man));
    m.SetUniqueNumber(c.unique);
    EXPECT_EQ(CheckDeviceUnique(set, c.current, m), c.expected) << c.source << " " << c.unique;
  }
}

// Connects options, devices, rows and model the way the window uses them, on top of the simulator
// fixture with its recording sender.
class OptionsDevicesModel : public simtest::SimFixture {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    options.Load();
    set = LoadSimulatorDevices("");
    InstallN2kSimulatorDevices(set.get());
    SetN2kPGNOptionsList(&rows);
    // Created last because it works on the options, the devices and the rows, and for the same
    // reason released first in TearDown().
    model = std::make_unique<TSimulatedDevicesModel>(options, *set, &rows);
  }
  void TearDown() override {
    model.reset();
    SimFixture::TearDown();
  }
  // The callback is empty because these tests look at how rows are linked to devices, not at the
  // messages they would send.
  TFramePGNOptions* AddRow(uint8_t source, uint32_t pgn) {
    return rows.AddN2kPGNOptions("Row " + std::to_string(pgn), source, 2, pgn, 1.0,
                                 [](TFramePGNOptions&, uint8_t, IRawMessagePtr&, PGN64, uint8_t, uint8_t) {});
  }
  std::string Stored() { return ReadSetting("", OptionsSection, "Devices", ""); }

  test::SettingsSandbox box;
  TOptionSet options;
  TN2kPGNOptionsList rows;
  std::unique_ptr<TN2kSimulatorDevices> set;
  std::unique_ptr<TSimulatedDevicesModel> model;
};

TEST_F(OptionsDevicesModel, EveryChangeWritesDevicesAtOnce) {
  // Loading the built-in devices does not store them; the item stays empty until the first change.
  EXPECT_EQ(Stored(), "");
  auto d = std::make_shared<TN2kSimulatorDevice>();
  d->SetSource(120);
  d->ModelID = "Added";
  model->AddDevice(d);
  // Parsing the stored text again gives the six built-in devices and the new one. It is appended
  // at the end, so it is index 6 below.
  EXPECT_EQ(LoadSimulatorDevices(Stored())->DeviceCount(), 7);

  model->SetDeviceSendInfo(*d, true);
  EXPECT_TRUE(LoadSimulatorDevices(Stored())->Device(6)->SendDeviceInfo());
  model->DisableAll();
  EXPECT_FALSE(LoadSimulatorDevices(Stored())->Device(0)->Enabled());
  model->SetDeviceEnabled(*set->Device(0), true);
  EXPECT_TRUE(LoadSimulatorDevices(Stored())->Device(0)->Enabled());
  model->RemoveDevice(d);
  EXPECT_EQ(LoadSimulatorDevices(Stored())->DeviceCount(), 6);
}

TEST_F(OptionsDevicesModel, RemoveAsksAndLeavesTheRowsUnlinked) {
  auto gps = set->Device(0);
  TFramePGNOptions* row = AddRow(100, 129025);
  // A null device, as a cancelled dialog returns it, is ignored.
  model->AddDevice(nullptr);  // nothing
  // Links the row to the device with the same source, which gives the removal something to undo.
  rows.ApplyAllEdits();
  ASSERT_EQ(row->Device(), gps.get());
  EXPECT_EQ(RemoveDeviceQuestion(*gps),
            "Are you sure to remove device \"Tidewell GPS\"?\n\nThis will remove device link to the PGNs with same "
            "source!");
  model->RemoveDevice(gps);
  // Only the link is removed. The row stays in the list without a device, and gps itself is kept
  // alive by the test's own pointer.
  EXPECT_EQ(rows.N2kPGNOptionsCount(), 1);
  EXPECT_EQ(row->Device(), nullptr);
  EXPECT_EQ(gps->PGNHandlerCount(), 0u);
  EXPECT_EQ(set->DeviceBySource(100), nullptr);
}

TEST_F(OptionsDevicesModel, AddedDeviceTakesTheRowsOfItsSource) {
  TFramePGNOptions* row = AddRow(120, 130306);
  auto d = std::make_shared<TN2kSimulatorDevice>();
  d->SetSource(120);
  model->AddDevice(d);
  // No ApplyAllEdits() is needed here: adding a device links the waiting rows of its source at
  // once.
  EXPECT_EQ(row->Device(), d.get());
}

TEST_F(OptionsDevicesModel, EnablingRestartsTheClaim) {
  auto log = set->Device(1);
  model->SetDeviceEnabled(*log, false);
  // Discards what was sent so far, so the claims found below come from the enabling alone.
  sender.Take();
  model->SetDeviceEnabled(*log, true);
  const auto claims = OfPGN(sender.Take(), N2kPGNIsoAddressClaim);
  ASSERT_FALSE(claims.empty());
  EXPECT_EQ(claims[0].Source, 101);
  model->SetDeviceEnabled(*log, true);  // no change: no claim
  EXPECT_TRUE(OfPGN(sender.Take(), N2kPGNIsoAddressClaim).empty());
}

// A receive thread moves devices (SimulatorDevicesLock, then PGNsLock) while the window adds, removes and
// applies; every window path takes the locks in the same order, so this ends.
TEST_F(OptionsDevicesModel, WindowActionsAndReceiveThreadMovesKeepOneLockOrder) {
  // Twenty rows spread over sources 100 to 105, so the device being moved has rows to take along
  // and both locks are really used.
  for (int i = 0; i < 20; ++i) AddRow(static_cast<uint8_t>(100 + i % 6), 129025 + static_cast<uint32_t>(i));
  std::atomic<bool> stop{false};
  std::thread mover([&] {
    uint8_t to = 200;
    while (!stop) {
      // Added devices go to the end, so index 2 remains the same device throughout. It alternates
      // between 200 and 201, clear of the sources 110 to 114 used by the other thread.
      auto d = set->Device(2);
      if (d) set->MoveDevice(d.get(), to);
      to = to == 200 ? 201 : 200;
    }
  });
  auto gui = std::async(std::launch::async, [&] {
    for (int i = 0; i < 100; ++i) {
      auto d = std::make_shared<TN2kSimulatorDevice>();
      d->SetSource(static_cast<uint8_t>(110 + i % 5));
      d->SetUniqueNumber(static_cast<uint32_t>(1000 + i));
      model->AddDevice(d);
      rows.ApplyAllEdits();
      model->RemoveDevice(d);
    }
  });
  // A deadlock would never end by itself, so the wait is limited and running out of time counts as
  // the failure.
  const bool finished = gui.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  stop = true;
  mover.join();
  ASSERT_TRUE(finished) << "window actions did not finish: lock-order deadlock";
  EXPECT_EQ(set->DeviceCount(), 6);
}

// ---- the device editor

class DeviceEditor : public OptionsDevicesModel {
 protected:
  // Starts with no devices because the set is created only in SetUp(), which then replaces the
  // editor. The callback plays the dialog: it applies the test's change and answers with ok.
  TN2kDeviceEditor editor{nullptr, [this](TN2kDeviceEditValues& v) {
                            ++runs;
                            if (change) change(v);
                            return ok;
                          }};
  std::function<void(TN2kDeviceEditValues&)> change;
  bool ok = true;
  int runs = 0;
  void SetUp() override {
    OptionsDevicesModel::SetUp();
    editor = TN2kDeviceEditor(set.get(), [this](TN2kDeviceEditValues& v) {
      ++runs;
      if (change) change(v);
      return ok;
    });
    // Drops messages sent during setup, so the tests count from zero.
    sender.Take();
  }
};

TEST_F(DeviceEditor, OnlyIdentityOrAddressChangesReachTheBus) {
  auto gps = set->Device(0);
  change = [](TN2kDeviceEditValues& v) { v.ModelID = "Renamed"; };
  ASSERT_TRUE(editor.EditDevice(gps.get()));
  EXPECT_EQ(gps->ModelID, "Renamed");
  // The model name is not part of an address claim, so renaming stays local. The unique number is
  // part of the identity the claim carries, so changing it has to be announced.
  EXPECT_EQ(sender.Count(), 0u);

  change = [](TN2kDeviceEditValues& v) { v.UniqueNumber = 12345; };
  ASSERT_TRUE(editor.EditDevice(gps.get()));
  auto claims = OfPGN(sender.Take(), N2kPGNIsoAddressClaim);
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].Source, 100);
  EXPECT_EQ(gps->UniqueNumber(), 12345u);

  TFramePGNOptions* row = AddRow(100, 129025);
  rows.ApplyAllEdits();
  change = [](TN2kDeviceEditValues& v) { v.Source = 130; };
  ASSERT_TRUE(editor.EditDevice(gps.get()));
  EXPECT_EQ(gps->Source(), 130);
  EXPECT_EQ(set->DeviceBySource(130), gps);
  EXPECT_EQ(row->Source(), 130);  // the row moved with its device
  claims = OfPGN(sender.Take(), N2kPGNIsoAddressClaim);
  ASSERT_FALSE(claims.empty());
  // The last claim must carry the new address, whatever was sent before it.
  EXPECT_EQ(claims.back().Source, 130);
  // The editor holds no device after the edit, so it cannot keep a pointer to one that is removed
  // later.
  EXPECT_EQ(editor.CurrentDevice(), nullptr);
}

TEST_F(DeviceEditor, EnablingADisabledDeviceClaimsOnce) {
  auto log = set->Device(1);
  // Disabled directly on the device, past the model, so that the editor alone is responsible for
  // the claim.
  log->SetEnabled(false);
  sender.Take();
  change = [](TN2kDeviceEditValues& v) { v.Enabled = true; };
  ASSERT_TRUE(editor.EditDevice(log.get()));
  // Exactly one: switching the device on and finishing the edit must not each send their own.
  EXPECT_EQ(OfPGN(sender.Take(), N2kPGNIsoAddressClaim).size(), 1u);
}

TEST_F(DeviceEditor, CancelAndNoDeviceChangeNothing) {
  EXPECT_FALSE(editor.EditDevice(nullptr));
  // Without a device the dialog is not opened at all, whereas a cancelled dialog runs and its
  // values are thrown away.
  EXPECT_EQ(runs, 0);
  ok = false;
  change = [](TN2kDeviceEditValues& v) { v.ModelID = "Lost"; };
  EXPECT_FALSE(editor.EditDevice(set->Device(0).get()));
  EXPECT_EQ(set->Device(0)->ModelID, "Tidewell GPS");
  EXPECT_EQ(editor.AddDevice(), nullptr);
}

TEST_F(DeviceEditor, AddGivesANewDeviceAtTheInitialSourceAndTheCheckAsksToForce) {
  // Address 100 already belongs to the GPS. AddDevice() accepts it all the same, because
  // uniqueness is judged by the close check below and not by the editor.
  change = [](TN2kDeviceEditValues& v) { v.Source = 100; };
  auto d = editor.AddDevice();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Source(), 100);
  EXPECT_EQ(d->ModelID, "Tidewell");
  EXPECT_EQ(d->UniqueNumber(), 2097150u);
  EXPECT_EQ(d->DeviceClass(), 25);
  EXPECT_FALSE(d->Enabled());

  // The dialog's close check: the window's uniqueness check answered with the force question.
  TFormNMEA2000DeviceCheckDeviceOK check = [this](const TN2kSimulatorDevice* cur, const TN2kSimulatorDevice& m) {
    return CheckDeviceUnique(*set, cur, m);
  };
  TN2kDeviceEditValues v;
  v.Source = 100;
  v.UniqueNumber = 5;
  // The check's message is extended to a question, so a clash can be overridden by the user. An
  // empty text means the dialog may close without asking.
  EXPECT_EQ(CheckBeforeClose(check, nullptr, v), "Source address has to be unique!\nForce setting?");
  v.Source = 150;
  EXPECT_EQ(CheckBeforeClose(check, nullptr, v), "");
  // The GPS edited with its own values reports nothing.
  TN2kDeviceEditValues own = ShowDevice(*set->Device(0));
  EXPECT_EQ(CheckBeforeClose(check, set->Device(0).get(), own), "");
}

TEST(DeviceEditorLists, ClassRowsAndFunctionLists) {
  // The lists are built from these description tables, so they have to be filled first.
  FillEnumDescriptions();
  std::vector<std::string> classes;
  ListDeviceClasses(classes);
  // The result is a row index, or -1 when no row has the code, so it must be checked before it is
  // used.
  const int32_t i = SelectItemByCode(classes, 60);
  ASSERT_GE(i, 0);
  EXPECT_TRUE(classes[static_cast<size_t>(i)].starts_with("   60, ")) << classes[static_cast<size_t>(i)];
  EXPECT_EQ(CodeOfListRow(classes[static_cast<size_t>(i)]), 60);
  EXPECT_EQ(SelectItemByCode(classes, 61), -1);
  // "   60" must not match a row of 600 or of 6.
  EXPECT_EQ(SelectItemByCode({"    6, six", "  600, many", "   60, sixty"}, 60), 2);

  std::vector<std::string> functions;
  ListDeviceFunctions(60, functions);
  EXPECT_GE(SelectItemByCode(functions, 145), 0);
  // The vector still holds the functions of class 60. A class without functions must clear it, or
  // the dialog would offer choices of the previous class.
  ListDeviceFunctions(0, functions);
  EXPECT_TRUE(functions.empty());
}

}  // namespace
}  // namespace tidewell
