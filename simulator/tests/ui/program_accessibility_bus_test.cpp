// The real program as a screen reader reads it: over the accessibility bus (AT-SPI, D-Bus), from a reader in a
// process of its own (simulator/tests/ui/atspi_reader.py), the program in its own process too. Qt's offscreen
// platform has no accessibility bridge, so the program runs on a virtual X display (Xvfb) with a private D-Bus
// session, which starts the accessibility bus and its registry when first asked. The reader listens before the
// program starts, as a screen reader already running does, so it hears what the program says as it opens its
// first window. One start of the program, one table of windows, every window and page of the program opened and
// walked with Tab as a keyboard user does: every stop has a name that is more than its value and differs from
// the other stops of its page, and a column of check marks is one of check boxes. Beyond that each window reads
// as a user sees it: the settings box's message is its description and is heard as it opens; the page selector
// and the tab lists are lists of page tabs under fixed names, the page shown the selected tab; the options'
// drop-downs (the Units page's too) are labelled by their captions, the PGN rows' edits named after their row and
// column, and Tab goes through the rows as they read; the devices table holds the devices under its headings,
// its Enabled and Info columns are check boxes, and its menu opens from the keyboard on the selected device; a
// drop-down's item chosen over the bus changes what the program sends; the console's table holds every message
// of the view, read child by child as the table reads, the reader is told of the message the selection moves to
// by a cell that tells it from the others, and the decoded message beside the grid is a document whose text is
// the message's fields, reached with Tab, read anew when the selection moves.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/nmea0183_text.h"
#include "simulator/tests/ui/program_under_test.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_peer.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/loopback_udp.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_accessibility_bus_test {

using json = nlohmann::json;
using namespace std::chrono_literals;

bool Executable(const char* path) {
  return access(path, X_OK) == 0;
}

// Waits until `ready` holds, up to `deadline`.
bool Within(std::chrono::milliseconds deadline, const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return ready();
}

std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
  return text;
}

// A field of an answer, null where it has none. Read only so: the [] of a const json on a key it lacks is
// undefined (it reads past the object, and what it finds there may even pass for a value).
const json& Field(const json& answer, const char* key) {
  static const json none;
  if (!answer.is_object()) return none;
  const auto found = answer.find(key);
  return found == answer.end() ? none : *found;
}

// The role of a table's cell as the reader answers it ("" where the table has no cell there).
std::string CellRole(const json& cell) {
  const json& role = Field(cell, "role");
  return role.is_string() ? role.get<std::string>() : std::string();
}

// A table row's first cell is on the screen (a row of no cells, or a null cell, is not).
bool RowShowing(const json& cells) {
  return cells.is_array() && !cells.empty() && Field(cells[0], "showing") == true;
}

bool Has(const json& part, const char* state) {
  const json& states = Field(part, "states");
  return std::find(states.begin(), states.end(), state) != states.end();
}

// Stops a program when it goes: one that holds a test's pseudo-terminals ends before they close, however the test
// ends.
struct TStopsOnExit {
  test::ChildPeer& Peer;
  ~TStopsOnExit() { Peer.Stop(); }
};

// A desktop of the test's own: a virtual X display and a D-Bus session whose accessibility bus is started.
class TReaderDesktop {
 public:
  // Empty when every part started; otherwise why not.
  std::string Start(const test::TempDir& dir) {
    FRuntime = dir / "runtime";
    std::filesystem::create_directories(FRuntime);
    chmod(FRuntime.c_str(), 0700);
    FHome = dir.Path().string();
    if (!FXvfb.Start(
            test::EndsWithThisProcess({"Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}),
            FHome))
      return "Xvfb does not start";
    std::string display;
    Within(20s, [&] {
      for (const std::string& line : FXvfb.ReadLines(200ms))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) display = line;
      return !display.empty() || FXvfb.Ended();
    });
    if (display.empty()) return "Xvfb gave no display";
    FDisplay = ":" + display;
    if (!FBus.Start(test::EndsWithThisProcess({"dbus-daemon", "--session", "--nofork", "--print-address=1"}), FHome,
                    BaseEnv()))
      return "dbus-daemon does not start";
    Within(20s, [&] {
      for (const std::string& line : FBus.ReadLines(200ms))
        if (line.rfind("unix:", 0) == 0) FAddress = line;
      return !FAddress.empty() || FBus.Ended();
    });
    if (FAddress.empty()) return "dbus-daemon gave no address";
    // The accessibility bus starts when first asked for: before the program, whose bridge joins it only when it
    // is there. On a loaded machine its launcher can miss the first question's time (dbus-send gives up after
    // 25 s), so the question is asked again before the desktop is given up on.
    std::string said;
    for (int asked = 0; asked < 3; ++asked) {
      test::ChildPeer ask;
      if (!ask.Start({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                      "org.a11y.Bus.GetAddress"},
                     FHome, Env()))
        return "dbus-send does not start";
      said.clear();
      Within(40s, [&] {
        for (const std::string& line : ask.ReadLines(200ms)) said += line + "\n";
        return ask.Ended();
      });
      if (ask.Ended() && ask.status == 0 && said.find("unix:") != std::string::npos) return {};
      ask.Stop();
    }
    return "the accessibility bus does not start: " + said;
  }
  // What every program of this desktop gets.
  std::vector<std::string> Env() const {
    std::vector<std::string> env = BaseEnv();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + FAddress);
    return env;
  }

 private:
  std::vector<std::string> BaseEnv() const {
    return {"DISPLAY=" + FDisplay,
            "XDG_RUNTIME_DIR=" + FRuntime.string(),
            "HOME=" + FHome,
            "NO_AT_BRIDGE=0",
            "GSETTINGS_BACKEND=memory",
            "QT_QPA_PLATFORM=xcb"};
  }
  test::ChildPeer FXvfb, FBus;
  std::filesystem::path FRuntime;
  std::string FHome, FDisplay, FAddress;
};

// The reader: one command, one answer.
class TReader {
 public:
  // Started, and listening to the bus (empty), or why not.
  std::string Start(const std::vector<std::string>& env, const std::string& dir) {
    const std::string script = (test::SourceDir() / "simulator/tests/ui/atspi_reader.py").string();
    if (!FPeer.Start(test::EndsWithThisProcess({"/usr/bin/python3", script}), dir, env))
      return "the reader does not start";
    const json said = Answer(30s);
    return said.value("listening", false) ? std::string() : "the reader does not listen: " + said.dump();
  }
  json Ask(const json& command, std::chrono::milliseconds timeout = 30s) {
    json numbered = command;
    numbered["id"] = ++FAsked;
    // The reader waits up to 5 s after each key for the focus to move, then reads the part that took it (calls
    // of up to 10 s each for what it is and where): a busy machine may need them all. Given up on, the answer
    // would come too late for this command.
    if (command.value("cmd", "") == "keys") timeout += command.value("count", 1) * 25s;
    const std::string line = numbered.dump() + "\n";
    if (write(FPeer.c.StdinFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return {{"ok", false}, {"error", "the reader is gone"}};
    return Answer(timeout, FAsked);
  }
  // Asks until the answer is ok.
  json AskUntilOk(const json& command, std::chrono::milliseconds deadline = 30s) {
    json answer;
    Within(deadline, [&] {
      answer = Ask(command);
      return answer.value("ok", false);
    });
    return answer;
  }
  bool Did(const json& command) {
    const json answer = Ask(command);
    EXPECT_TRUE(answer.value("ok", false)) << command.dump() << ": " << answer.dump();
    return answer.value("ok", false);
  }

 private:
  // The answer to command `id` (0: the reader's first line). The late answer of a command whose wait ran out is
  // passed over: taken for the next command's, it would put every answer after it one command behind.
  json Answer(std::chrono::milliseconds timeout, int id = 0) {
    json answer;
    Within(timeout, [&] {
      for (const std::string& got : FPeer.ReadLines(200ms)) {
        json parsed = json::parse(got, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
          FNoise += got + "\n";
        else if (parsed.value("id", 0) == id && answer.is_null())
          answer = std::move(parsed);
      }
      return !answer.is_null() || FPeer.Ended();
    });
    if (answer.is_null()) return {{"ok", false}, {"error", "no answer; the reader said:\n" + FNoise}};
    answer.erase("id");
    return answer;
  }
  test::ChildPeer FPeer;
  int FAsked = 0;
  std::string FNoise;
};

// The parts of a window that take the focus and have no name.
std::vector<std::string> NamelessFocusStops(const json& parts) {
  std::vector<std::string> nameless;
  for (const json& p : parts)
    if (Has(p, "focusable") && Has(p, "enabled") && Has(p, "showing") && p["name"].get<std::string>().empty() &&
        p["relations"].count("labelled-by") == 0)
      nameless.push_back(p["role"].get<std::string>() + " at " + p["path"].dump());
  return nameless;
}

// The parts that say they have the focus.
std::vector<std::string> Focused(const json& parts) {
  std::vector<std::string> focused;
  for (const json& p : parts)
    if (Has(p, "focused"))
      focused.push_back(p["role"].get<std::string>() + " \"" + p["name"].get<std::string>() + "\"");
  return focused;
}

const json* PartNamed(const json& parts, const std::string& role, const std::string& name) {
  for (const json& p : parts)
    if (p["role"] == role && p["name"] == name) return &p;
  return nullptr;
}

// The captions that label a window's showing drop-downs.
std::vector<std::string> DropDownCaptions(const json& parts) {
  std::vector<std::string> captions;
  for (const json& p : parts)
    if (p["role"] == "combo box" && Has(p, "showing"))
      for (const json& by : p["relations"].value("labelled-by", json::array())) captions.push_back(by);
  return captions;
}

bool Contains(const std::vector<std::string>& all, const std::string& one) {
  return std::find(all.begin(), all.end(), one) != all.end();
}

// A line of PGN rows' controls as the reader finds them: the row's name (its check box), its edits' names and
// descriptions in order, the path of the column that holds it.
struct TPGNRowRead {
  std::string Name;
  std::vector<std::string> Edits, Hints;
  json Column;
};

std::vector<TPGNRowRead> PGNRows(const json& parts) {
  std::map<json, TPGNRowRead> rows;  // by the row's path: in the order of the tree
  for (const json& p : parts) {
    if (!Has(p, "showing") || p["path"].size() < 2) continue;
    const json row(p["path"].begin(), p["path"].end() - 1);
    if (p["role"] == "check box") rows[row].Name = p["name"];
    if (p["role"] == "text") {
      rows[row].Edits.push_back(p["name"]);
      rows[row].Hints.push_back(p["description"]);
    }
    rows[row].Column = json(row.begin(), row.end() - 1);
  }
  std::vector<TPGNRowRead> out;
  for (auto& [path, row] : rows)
    if (!row.Name.empty() && !row.Edits.empty()) out.push_back(row);
  return out;
}

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::vector<std::string> Labels(const json& part) {
  return part["relations"].value("labelled-by", std::vector<std::string>{});
}

// A stop whose name is only what it holds: an edit's text, a number, a drop-down's choice.
bool NamedByValueOnly(const json& stop) {
  const std::string name = stop["name"];
  if (name.empty()) return false;
  if (stop.contains("value") && stop["value"] == name) return true;
  if (stop.contains("number") && NumberText(stop["number"]) == name) return true;
  const json items = stop.value("items", json::array());
  return std::find(items.begin(), items.end(), name) != items.end();
}

// What a reader says a stop is: its name, or, where that says nothing of it, the captions that label it.
std::string SaidName(const json& stop) {
  const std::vector<std::string> labels = Labels(stop);
  std::string name = stop["name"];
  if ((name.empty() || NamedByValueOnly(stop)) && !labels.empty()) name = Listed(labels);
  return name;
}

bool IsCheckMark(const json& text) {
  return text.is_string() && (text == "\u2713" || text == "\u2714" || text == "\u2717");
}

class AccessibilityBus : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/dbus-daemon", "/usr/bin/dbus-send",
                             "/usr/libexec/at-spi-bus-launcher", "/usr/bin/python3"})
      if (!Executable(tool)) TW_PEER_MISSING() << tool << " is not installed";
    if (std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Atspi\", \"2.0\"); "
                    "from gi.repository import Atspi' >/dev/null 2>&1") != 0)
      TW_PEER_MISSING() << "Python's AT-SPI binding (gir1.2-atspi-2.0) is not installed";
    FExe = test::BinaryDir() / "simulator/tidewell";
    ASSERT_TRUE(std::filesystem::exists(FExe)) << FExe << " is not built";
    const std::string why = desktop.Start(dir);
    ASSERT_TRUE(why.empty()) << why;
  }
  // The reader on the desktop, then the program with `settings`; fails when either is not on the bus.
  void Launch(const std::string& settings) {
    const std::string listening = reader.Start(desktop.Env(), dir.Path().string());
    ASSERT_TRUE(listening.empty()) << listening;
    const std::filesystem::path file = dir.Write("settings.ini", settings);
    std::vector<std::string> env = desktop.Env();
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back("TW_GPS_ELEMENTS_SERVER=");
    ASSERT_TRUE(
        program.Start(test::EndsWithThisProcess({FExe.string(), "-options", file.string()}), dir.Path().string(), env));
    const json ready = reader.AskUntilOk({{"cmd", "ready"}, {"pid", program.c.Pid}}, 60s);
    ASSERT_TRUE(ready.value("ok", false))
        << "the program is not on the accessibility bus: " << ready.dump() << "\nit said:\n"
        << Said();
  }
  std::string Said() {
    std::string text;
    for (const std::string& line : program.ReadLines(100ms)) text += line + "\n";
    return text;
  }
  // The parts of the window (named `window`, or a name that starts so unless exact); with all, the hidden ones too.
  json Tree(const std::string& window, bool exact = false, bool all = false, bool text = false) {
    const json answer =
        reader.AskUntilOk({{"cmd", "tree"}, {"window", window}, {"exact", exact}, {"all", all}, {"text", text}});
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    return answer.value("parts", json::array());
  }
  bool Press(const std::string& window, const std::string& role, const std::string& name, bool menu = false) {
    return reader.Did(
        {{"cmd", "do"}, {"window", window}, {"role", role}, {"name", name}, {"action", "Press"}, {"hidden", menu}});
  }
  // The events heard since the last look, waiting up to `wait` for one that matches.
  json Heard(const json& match, std::chrono::milliseconds wait) {
    const json answer = reader.Ask({{"cmd", "events"}, {"match", match}, {"wait", wait.count() / 1000.0}});
    EXPECT_TRUE(answer.value("ok", false)) << "events: " << answer.dump();
    return answer.value("events", json::array());
  }
  // The window of that whole name made active, as a user switching to it makes it.
  void Activate(const std::string& window) {
    EXPECT_TRUE(reader.Did({{"cmd", "activate"}, {"window", window}, {"exact", true}})) << window;
  }
  // Waits until no showing window's name starts so.
  void Closed(const std::string& window) {
    EXPECT_TRUE(Within(10s,
                       [&] {
                         return !reader.Ask({{"cmd", "tree"}, {"window", window}}).value("ok", false);
                       }))
        << window << " stays open";
  }
  // The whole name of the showing window whose name starts so, once it shows.
  std::string WindowNamed(const std::string& start) {
    std::string whole;
    Within(30s, [&] {
      for (const json& w : reader.Ask({{"cmd", "ready"}, {"pid", program.c.Pid}}).value("windows", json::array()))
        if (w["name"].get<std::string>().rfind(start, 0) == 0 && Has(w, "showing")) whole = w["name"];
      return !whole.empty();
    });
    EXPECT_FALSE(whole.empty()) << "no window " << start << " shows";
    return whole;
  }
  // Tab pressed round the active window (from `from`, a part given the focus first, up to `until`, a part the
  // walk ends before): the stops the focus reached, each checked as a reader hears it. `page` names the page in
  // the faults.
  json Walk(const std::string& window, const std::string& page, const json& from = nullptr,
            const json& until = nullptr) {
    Activate(window);
    if (!from.is_null()) {
      EXPECT_TRUE(
          reader.Did({{"cmd", "focus"}, {"window", window}, {"exact", true}, {"role", from[0]}, {"name", from[1]}}));
    }
    const json walked = reader.Ask({{"cmd", "walk"}, {"count", 400}, {"until", until}}, 120s);
    EXPECT_TRUE(walked.value("ok", false)) << page << ": " << walked.dump();
    const json reached = walked.value("reached", json::array());
    EXPECT_FALSE(reached.empty()) << page << ": Tab reached nothing";
    EXPECT_EQ(Listed(WalkFaults(window, reached)), "") << page;
    return reached;
  }
  // What a screen reader user meets walking a page with Tab and finds wrong: a press that moved the focus
  // nowhere, a stop with no name, one named only by what it holds, two stops of one role and name, a column of
  // check marks that are not check boxes (which have a checked state) in a table reached.
  std::vector<std::string> WalkFaults(const std::string& window, const json& reached) {
    std::vector<std::string> faults;
    std::map<std::string, int> said;
    for (const json& stop : reached) {
      if (stop.is_null()) {
        faults.push_back("Tab moved the focus nowhere");
        continue;
      }
      const std::string role = stop["role"], name = SaidName(stop);
      if (name.empty())
        faults.push_back("a " + role + " with no name");
      else if (NamedByValueOnly(stop) && Labels(stop).empty())
        faults.push_back("a " + role + " named only by what it holds: \"" + name + "\"");
      else if (role != "table cell" && ++said[role + " \"" + name + "\""] == 2)
        faults.push_back("two stops read " + role + " \"" + name + "\"");
      if (role == "table") {
        const json table =
            reader.Ask({{"cmd", "table"}, {"window", window}, {"exact", true}, {"name", name}, {"rows", 20}});
        if (!table.value("ok", false)) faults.push_back("table \"" + name + "\" does not read: " + table.dump());
        for (size_t c = 0; c < table.value("headings", json::array()).size(); ++c) {
          bool marks = false, boxes = true;
          for (size_t r = 0; r < table["rows"].size(); ++r) {
            marks = marks || IsCheckMark(table["rows"][r][c]) || CellRole(table["cells"][r][c]) == "check box";
            boxes = boxes && CellRole(table["cells"][r][c]) == "check box";
          }
          if (marks && !boxes)
            faults.push_back("table \"" + name + "\": column \"" + table["headings"][c].get<std::string>() +
                             "\" holds check marks that are not check boxes");
        }
      }
    }
    return faults;
  }

  test::TempDir dir;
  TReaderDesktop desktop;
  test::ChildPeer program;
  TReader reader;
  std::filesystem::path FExe;
};

// More NMEA 2000 headings than the console's grid shows at once.
constexpr int kHeadings = 40;

// PGN 127250, heading: sequence `sid`, heading sid / 10 rad, deviation and variation not available, magnetic.
std::string HeadingData(int sid) {
  const int heading = sid * 1000;
  return {static_cast<char>(sid),
          static_cast<char>(heading & 0xFF),
          static_cast<char>(heading >> 8),
          '\xFF',
          '\x7F',
          '\xFF',
          '\x7F',
          '\xFD'};
}

// PGN 60928, an address claim: a device of unique number `source`, manufacturer 2045.
std::string ClaimData(uint8_t source) {
  const uint64_t name = source | (uint64_t{2045} << 21) | (uint64_t{130} << 40) | (uint64_t{25} << 49) |
                        (uint64_t{4} << 60) | (uint64_t{1} << 63);
  std::string data;
  for (int i = 0; i < 8; ++i) data += static_cast<char>((name >> (8 * i)) & 0xFF);
  return data;
}

// A text as a reader speaks it: every run of blanks (no-break spaces too) one space.
std::string Spoken(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool nbsp = text.compare(i, 2, "\xC2\xA0") == 0;
    if (nbsp || text[i] == ' ' || text[i] == '\t') {
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
      i += nbsp ? 1 : 0;
    } else {
      if (text[i] == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
      out += text[i];
    }
  }
  return out;
}

std::string Sentence(int second) {
  std::string s = "$GPRMC,12000" + std::to_string(second) + ".00,A,6000.000,N,02500.000,E,5.0,90.0,010524,,,A";
  AppendNMEA0183Checksum(s);
  return s;
}

TEST_F(AccessibilityBus, EveryWindowReadsAsItShows) {
  test::PtyPair nmea0183, nmea2000;
  ASSERT_TRUE(nmea0183.Ok()) << nmea0183.Error();
  ASSERT_TRUE(nmea2000.Ok()) << nmea2000.Error();
  const TStopsOnExit stopsFirst{program};
  const uint16_t port = test::FreeUdpPort();
  // A damaged line: the settings box opens at start. Run, pressed over the bus, opens the NMEA 0183 port and the
  // UDP listener; the message console and the device list open at start, and the console records what arrives.
  Launch(
      "[FormOptions-Params]\r\nDualEngineSimulation=0\r\nRecordReceivedNMEA0183=1\r\nRecordReceivedNMEA2000=1\r\n"
      "OpenMessageConsoleAtStart=1\r\nOpenDeviceListAtStart=1\r\nNMEA0183Port=" +
      nmea0183.SlavePath() + "\r\nNMEA2000Port=" + nmea2000.SlavePath() + "\r\nSendHDG=maybe\r\n" +
      "NetworkPorts=<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Ports><UDP><Listen Port=\"" +
      std::to_string(port) + "\" NMEA0183=\"1\" NMEA2000=\"1\"/></UDP></Ports>\r\n");
  if (HasFatalFailure()) return;
  // What the program sends on the gateway's line is read as it comes, so that the program never waits for room.
  std::jthread drain([&](std::stop_token stop) {
    while (!stop.stop_requested()) nmea2000.ReadMasterUntil([](const std::string&) { return false; }, 100ms);
  });
  std::jthread drain0183;  // the same for the NMEA 0183 line, once the test has read what it wants of it
  std::string statusAtRun;
  const auto portStatus = [&](const std::string& window) {
    std::string status;
    for (const json& p : Tree(window, true))
      if (p["role"] == "label" && p["path"].size() <= 4) status += p["name"].get<std::string>() + " | ";
    return status;
  };
  const std::string main = WindowNamed("Tidewell (");
  // The main window: from a page's tab, Tab goes through the page and then to "Run".
  const json run = {{"role", "check box"}, {"name", "Run"}};

  // The windows, as the table of what each must read as.
  const struct Window {
    const char* name;
    // Opens it (or finds it open) through the bus; its name on the bus.
    std::function<std::string()> open;
    // What else it must read as, given its parts.
    std::function<void(const json& parts)> check;
    bool exact = false;
  } windows[] = {
      {"the settings box", [&] { return std::string("Tidewell"); },
       [&](const json& parts) {
         const json& box = parts[0];
         EXPECT_EQ(box["role"], "alert") << box.dump();
         const json* memo = nullptr;
         for (const json& p : parts)
           if (p.contains("text") && p["role"] != "push button") memo = &p;
         ASSERT_TRUE(memo) << parts.dump();
         EXPECT_EQ((*memo)["name"], "Message");
         std::string message = (*memo)["text"].get<std::string>();
         EXPECT_NE(message.find("holds what cannot be used as written"), std::string::npos) << message;
         // The message as it reads (without the blank lines that move a short one down) is the box's description.
         message.erase(0, message.find_first_not_of("\n "));
         message.erase(message.find_last_not_of("\n ") + 1);
         EXPECT_EQ(box["description"], message);
         // Heard as it opened: the box, with its message, became the active window.
         const json heard = Heard({{"type", "window:activate"}, {"role", "alert"}}, 10s);
         EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const json& e) {
           return e["type"] == "window:activate" && e["role"] == "alert" && e["description"] == message;
         })) << heard.dump();
         Walk("Tidewell", "the settings box");
         EXPECT_TRUE(reader.Did({{"cmd", "do"},
                                 {"window", "Tidewell"},
                                 {"exact", true},
                                 {"role", "push button"},
                                 {"name", "OK"},
                                 {"action", "Press"}}));
       },
       true},
      {"the main window", [&] { return main; },
       [&](const json& shown) {
         // The page selector: a list of page tabs named by their captions, the page shown selected.
         std::vector<std::string> tabs;
         for (const json& p : shown)
           if (p["role"] == "page tab" && p["path"].size() == 5) tabs.push_back(p["name"]);
         EXPECT_EQ(tabs, (std::vector<std::string>{"GPS", "Environmental", "Boat", "Batteries", "Engines", "Tanks",
                                                   "Binary", "DC and Charge", "AC", "Windlass", "Thruster"}));
         // Every page: no nameless focus stop on it, at most one part says it has the focus, and walked with Tab
         // from its tab, which is the selected one (the whole window from the first page's tab round).
         for (const std::string& page : tabs) {
           SCOPED_TRACE(page);
           Press(main, "page tab", page);
           const json parts = Tree(main, true);
           EXPECT_EQ(Listed(NamelessFocusStops(parts)), "");
           const json* tab = PartNamed(parts, "page tab", page);
           ASSERT_TRUE(tab);
           EXPECT_TRUE(Has(*tab, "selected")) << tab->dump();
           const std::vector<std::string> focused = Focused(parts);
           EXPECT_LE(focused.size(), 1u) << Listed(focused);
           const json reached = page == tabs.front() ? Walk(main, page) : Walk(main, page, {"page tab", page}, run);
           if (page == tabs.front()) {
             // Tab comes to the selector on the tab of the page shown, and to no other tab.
             std::vector<std::string> met;
             for (const json& stop : reached)
               if (!stop.is_null() && stop["role"] == "page tab") met.push_back(stop["name"]);
             EXPECT_EQ(met, std::vector<std::string>{page});
           }
         }
         // The engines' tabs: a list named as it is, each engine's page walked.
         Press(main, "page tab", "Engines");
         EXPECT_TRUE(PartNamed(Tree(main, true), "page tab list", "Engines"));
         for (const char* engine : {"Stbd", "Generator 2"}) {
           SCOPED_TRACE(engine);
           Press(main, "page tab", engine);
           Walk(main, std::string("Engines/") + engine, {"page tab", "Engines"}, run);
         }
         // Of every part of the window, hidden pages too, at most one says it has the focus.
         const std::vector<std::string> focused = Focused(Tree(main, true, true));
         EXPECT_LE(focused.size(), 1u) << Listed(focused);
       },
       true},
      {"the options",
       [&] {
         // The command answers the bus at once; the window, modal, opens after it.
         Press(main, "menu item", "Options ...", true);
         return WindowNamed("Options");
       },
       [&](const json&) {
         // Every page: no nameless focus stop, and walked with Tab; the page list keeps its name on every page,
         // the page shown its selected tab.
         for (const char* page : {"General", "NMEA0183", "NMEA2000", "Track", "Limits", "Units"}) {
           SCOPED_TRACE(page);
           Press("Options", "page tab", page);
           const json parts = Tree("Options");
           EXPECT_EQ(Listed(NamelessFocusStops(parts)), "");
           EXPECT_TRUE(PartNamed(parts, "page tab list", "Options pages")) << page;
           const json* tab = PartNamed(parts, "page tab", page);
           ASSERT_TRUE(tab);
           EXPECT_TRUE(Has(*tab, "selected"));
           const json reached = Walk("Options", page);
           // Tab comes to the page list on its selected tab.
           for (const json& stop : reached)
             if (!stop.is_null() && stop["role"] == "page tab list") ADD_FAILURE() << "Tab stops on the page list";
         }
         // Units: each unit's drop-down labelled by its quantity (two of them show "m").
         json parts = Tree("Options");
         std::vector<std::string> captions = DropDownCaptions(parts);
         for (const char* caption : {"Depth", "Distance"})
           EXPECT_TRUE(Contains(captions, caption)) << caption << " labels no drop-down: " << Listed(captions);
         EXPECT_GE(captions.size(), 16u) << Listed(captions);
         // NMEA 0183: the port and its baud rate labelled by their captions. The line ending chosen over the bus,
         // by the item's own action, is what the port sends once Run is on.
         Press("Options", "page tab", "NMEA0183");
         parts = Tree("Options");
         captions = DropDownCaptions(parts);
         for (const char* caption : {"Port", "Baud rate", "Message termination"})
           EXPECT_TRUE(Contains(captions, caption)) << caption << " labels no drop-down: " << Listed(captions);
         EXPECT_TRUE(reader.Did({{"cmd", "choose"},
                                 {"window", "Options"},
                                 {"name", "Message termination"},
                                 {"item", "LF"},
                                 {"how", "toggle"}}));
         // NMEA 2000: the same for its port; each PGN row's edits named after the row and the column, the hint
         // their description.
         Press("Options", "page tab", "NMEA2000");
         parts = Tree("Options");
         captions = DropDownCaptions(parts);
         for (const char* caption : {"Port", "Baud rate", "Protocol start byte"})
           EXPECT_TRUE(Contains(captions, caption)) << caption << " labels no drop-down: " << Listed(captions);
         const std::vector<TPGNRowRead> rows = PGNRows(parts);
         ASSERT_GE(rows.size(), 10u);
         const std::vector<std::string> columns = {"Source", "Priority", "Period (s)", "Optional"};
         const std::vector<std::string> hints = {"Source number on NMEA2000 bus", "Message priority",
                                                 "Delay (in s) between each send."};
         for (const TPGNRowRead& row : rows) {
           SCOPED_TRACE(row.Name);
           ASSERT_GE(row.Edits.size(), 3u);
           for (size_t i = 0; i < row.Edits.size(); ++i) {
             EXPECT_EQ(row.Edits[i], row.Name + ", " + columns[i]);
             if (i < hints.size())
               EXPECT_EQ(row.Hints[i], hints[i]);
             else
               EXPECT_NE(row.Hints[i], "");
           }
         }
         // The PGN groups: a list under its own name whatever group shows, the group shown its selected tab.
         std::vector<std::string> groups;
         for (const json& p : parts)
           if (p["role"] == "page tab" && p["path"].size() > 6) groups.push_back(p["name"]);
         ASSERT_GE(groups.size(), 2u);
         for (const std::string& group : {groups[1], groups[0]}) {
           Press("Options", "page tab", group);
           const json now = Tree("Options");
           EXPECT_TRUE(PartNamed(now, "page tab list", "PGN groups")) << group;
           const json* tab = PartNamed(now, "page tab", group);
           ASSERT_TRUE(tab);
           EXPECT_TRUE(Has(*tab, "selected")) << group;
         }
         // Ctrl+Tab from a row's edit inside the PGN groups: the next Options page, its tab heard by name (not the
         // next group, not the page list's name).
         ASSERT_TRUE(reader.Did(
             {{"cmd", "focus"}, {"window", "Options"}, {"role", "text"}, {"name", rows.front().Edits.front()}}));
         {
           Heard(json::object(), 0ms);
           const json next = reader.Ask({{"cmd", "keys"}, {"keysym", 0xff09}, {"ctrl", true}});  // Ctrl+Tab
           const json focus = next.value("focus", json::array({nullptr}));
           ASSERT_FALSE(focus.empty() || focus[0].is_null()) << "Ctrl+Tab in the PGN groups is silent: " << next.dump();
           // The strip may be told first; the tab the focus ends on is the page's.
           const json told = Heard({{"type", "focus:"}, {"role", "page tab"}}, 5s);
           std::vector<std::string> tabs;
           for (const json& e : told)
             if (e["type"].get<std::string>().rfind("focus:", 0) == 0 && e["role"] == "page tab")
               tabs.push_back(e["name"]);
           EXPECT_FALSE(tabs.empty()) << "Ctrl+Tab in the PGN groups does not say the page: " << told.dump();
           for (const std::string& tab : tabs) EXPECT_EQ(tab, "Track") << told.dump();
         }
         Press("Options", "page tab", "NMEA2000");
         // The menu key on a row's check box and on its edits opens the row's menu on its first command, heard
         // as the focus goes to it; Escape closes it.
         for (const std::string& from : {rows.front().Name, rows.front().Edits.front()}) {
           SCOPED_TRACE("the menu key on " + from);
           if (!reader.Did({{"cmd", "focus"},
                            {"window", "Options"},
                            {"role", from == rows.front().Name ? "check box" : "text"},
                            {"name", from}}))
             continue;
           const json opened = reader.Ask({{"cmd", "keys"}, {"keysym", 0xff67}});
           const json focus = opened.value("focus", json::array({nullptr}));
           EXPECT_FALSE(focus.empty() || focus[0].is_null()) << "the row's menu is silent: " << opened.dump();
           if (!focus.empty() && !focus[0].is_null()) {
             EXPECT_EQ(focus[0]["role"], "menu item");
             std::vector<std::string> items;
             for (const json& item : reader.Ask({{"cmd", "menu_items"}}).value("items", json::array()))
               items.push_back(item["name"]);
             EXPECT_TRUE(Contains(items, "Edit PGN") && Contains(items, "Remove PGN")) << Listed(items);
           }
           // Closed, heard or not: the window has the keys again.
           reader.Ask({{"cmd", "keys"}, {"keysym", 0xff1b}});  // Escape
         }
         // The devices' caption as the page shows it; the table tells a keyboard user how its menu opens.
         EXPECT_TRUE(PartNamed(parts, "label", "Devices (right click for more options)"));
         const json* devicesTable = PartNamed(parts, "table", "Devices");
         ASSERT_TRUE(devicesTable);
         const std::string devicesHint = (*devicesTable)["description"];
         EXPECT_NE(devicesHint.find("Menu key"), std::string::npos) << devicesHint;
         EXPECT_NE(devicesHint.find("Shift+F10"), std::string::npos) << devicesHint;
         // The devices: a table of the six devices under its headings, named "Devices"; "Enabled" and "Info"
         // are check boxes, checked as the device is, ticked over the bus as the menu's command ticks them.
         json devices = reader.Ask({{"cmd", "table"}, {"window", "Options"}, {"name", "Devices"}});
         ASSERT_TRUE(devices.value("ok", false)) << devices.dump();
         EXPECT_EQ(devices["headings"], json({"Enabled", "Info", "Source", "Man. ID", "Uniq. ID", "Model ID"}));
         ASSERT_EQ(devices["rows"].size(), 6u) << devices["rows"].dump();
         for (size_t r = 0; r < 6; ++r) {
           EXPECT_EQ(devices["rows"][r][2], std::to_string(100 + r));
           for (int c : {0, 1}) {
             EXPECT_EQ(devices["cells"][r][c]["role"], "check box") << devices["cells"][r].dump();
             EXPECT_EQ(devices["rows"][r][c], devices["headings"][c]);
           }
           EXPECT_EQ(devices["cells"][r][0]["checked"], true) << "device " << r << " is enabled";
         }
         ASSERT_TRUE(devices["cells"][2][1]["checked"].is_boolean() && devices["cell_parts"][2][1].is_string())
             << devices.dump();
         const bool info = devices["cells"][2][1]["checked"];
         const std::string cell = devices["cell_parts"][2][1];
         EXPECT_TRUE(reader.Did({{"cmd", "act"}, {"part", cell}, {"action", "Toggle"}}));
         EXPECT_TRUE(Within(10s, [&] {
           devices = reader.Ask({{"cmd", "table"}, {"window", "Options"}, {"name", "Devices"}});
           return devices["cells"][2][1]["checked"] == !info;
         })) << devices["cells"].dump();
         // The menu from the keyboard (the menu key, Shift+F10) on the selected device: its checked "Info" says
         // so, and the selection stays where it was.
         for (const bool shiftF10 : {false, true}) {
           SCOPED_TRACE(shiftF10 ? "Shift+F10" : "the menu key");
           ASSERT_TRUE(reader.Did({{"cmd", "select_row"}, {"window", "Options"}, {"name", "Devices"}, {"row", 2}}));
           ASSERT_TRUE(reader.Did({{"cmd", "focus"}, {"window", "Options"}, {"role", "table"}, {"name", "Devices"}}));
           const json opened =
               reader.Ask({{"cmd", "keys"}, {"keysym", shiftF10 ? 0xffc7 : 0xff67}, {"shift", shiftF10}});
           const json& focus = Field(opened, "focus");
           ASSERT_TRUE(opened.value("ok", false) && focus.is_array() && focus.size() == 1u) << opened.dump();
           ASSERT_FALSE(focus[0].is_null()) << "no menu opened: " << opened.dump();
           EXPECT_EQ(Field(focus[0], "role"), "menu item") << opened.dump();
           const json menu = reader.Ask({{"cmd", "menu_items"}});
           bool checked = false, found = false;
           for (const json& item : menu.value("items", json::array()))
             if (item["name"] == "Send device information") {
               found = true;
               checked = Has(item, "checked");
             }
           EXPECT_TRUE(found) << menu.dump();
           EXPECT_EQ(checked, !info) << "the menu is not on the selected device";
           reader.Ask({{"cmd", "keys"}, {"keysym", 0xff1b}});  // Escape
           devices = reader.Ask({{"cmd", "table"}, {"window", "Options"}, {"name", "Devices"}});
           EXPECT_EQ(devices["selected"], json({2}));
         }
         // Put back: the device sends as before.
         EXPECT_TRUE(reader.Did({{"cmd", "act"}, {"part", cell}, {"action", "Toggle"}}));
         // Tab from the last rows of the left column: along each row, then down to the next, then to the top
         // of the right column, as the rows read. Each part the focus reaches, read with its place on the screen.
         Press("Options", "page tab", groups[0]);
         const json left = rows.front().Column;
         size_t last = 0;
         while (last + 1 < rows.size() && rows[last + 1].Column == left) ++last;
         ASSERT_GE(last, 1u);
         ASSERT_LT(last + 1, rows.size()) << "one column only";
         ASSERT_TRUE(reader.Did(
             {{"cmd", "focus"}, {"window", "Options"}, {"role", "text"}, {"name", rows[last - 1].Edits.front()}}));
         std::vector<std::string> expected;
         for (size_t r = last - 1; r <= last + 1; ++r) {
           for (const std::string& edit : rows[r].Edits) {
             expected.push_back(edit);
             if (edit == rows[r].Edits[1]) expected.push_back(rows[r].Name);  // the check box after the priority
           }
         }
         expected.erase(expected.begin());                                  // where the focus starts
         expected.resize(expected.size() - (rows[last + 1].Edits.size()));  // up to the first of the right column
         const json tabbed = reader.Ask({{"cmd", "keys"}, {"keysym", 0xff09}, {"count", expected.size()}});  // Tab
         const json& moved = Field(tabbed, "focus");
         ASSERT_TRUE(tabbed.value("ok", false) && moved.is_array()) << tabbed.dump();
         std::vector<std::string> reached;
         for (const json& m : moved)
           reached.push_back(m.is_null()                    ? "(no focus)"
                             : Field(m, "name").is_string() ? m["name"].get<std::string>()
                                                            : m.dump());
         EXPECT_EQ(reached, expected);
         // On the screen: left to right along a row, a row below the last, then up to the right column.
         for (size_t i = 1; i < moved.size(); ++i) {
           if (moved[i].is_null() || moved[i - 1].is_null()) continue;
           const json &a = moved[i - 1]["extents"], &b = moved[i]["extents"];
           if (!a.is_array() || a.size() != 4 || !b.is_array() || b.size() != 4) {
             ADD_FAILURE() << "no place on the screen read for " << reached[i - 1] << " or " << reached[i] << ": "
                           << tabbed.dump();
             continue;
           }
           const int ay = a[1].get<int>() + a[3].get<int>() / 2, by = b[1].get<int>() + b[3].get<int>() / 2;
           const bool along = std::abs(ay - by) <= 4 && b[0] > a[0];
           const bool down = by > ay + 4 && b[0] < a[0];
           const bool nextColumn = by < ay - 4 && b[0] > a[0];
           EXPECT_TRUE(along || down || (nextColumn && i + 1 == moved.size()))
               << reached[i - 1] << " at " << a.dump() << ", then " << reached[i] << " at " << b.dump();
         }
         EXPECT_TRUE(Press("Options", "push button", "OK"));
         Closed("Options");
         // OK has the gateway's line probed for a simulator box: Run is pressed once the probe let it go.
         EXPECT_TRUE(Within(10s, [&] {
           const int fd = open(nmea2000.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
           if (fd >= 0) close(fd);
           return fd >= 0;
         })) << "the probe holds the gateway's line";
         // Run on: the sentences on the wire end as chosen, with a line feed alone.
         const json on = reader.Ask({{"cmd", "do"},
                                     {"window", main},
                                     {"exact", true},
                                     {"role", "check box"},
                                     {"name", "Run"},
                                     {"action", "Toggle"}});
         ASSERT_TRUE(on.value("ok", false)) << on.dump();
         const std::string wire = nmea0183.ReadMasterUntil(
             [](const std::string& got) { return std::count(got.begin(), got.end(), '\n') >= 3; }, 20s);
         ASSERT_GE(std::count(wire.begin(), wire.end(), '\n'), 3) << wire;
         EXPECT_EQ(wire.find('\r'), std::string::npos) << wire;
         drain0183 = std::jthread([&](std::stop_token stop) {
           while (!stop.stop_requested()) nmea0183.ReadMasterUntil([](const std::string&) { return false; }, 100ms);
         });
         statusAtRun = portStatus(main);
       },
       true},
      {"the message console",
       [&] {
         // Three sentences, then (once they are in) more NMEA 2000 headings than the grid shows, and two devices'
         // address claims.
         test::LoopbackUdp udp;
         for (int i = 0; i < 3; ++i) udp.Send(port, Sentence(i) + "\r\n");
         Within(30s, [&] {
           const json t = reader.Ask({{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}});
           return t.value("row_count", 0) >= 3;
         });
         for (int i = 0; i < kHeadings; ++i)
           udp.Send(port, test::FrameGatewayBody(
                              test::GatewayBody93(2, 127250, 255, 10, static_cast<uint32_t>(i), HeadingData(i))));
         return WindowNamed("Message console");
       },
       [&](const json&) {
         const std::string console = WindowNamed("Message console");
         json table;
         // Until every message is a row and the grid, laid out and shown, has rows on screen (a window the
         // display maps late shows none yet).
         Within(30s, [&] {
           table = reader.Ask({{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}});
           if (!table.value("ok", false) || table["rows"].size() < static_cast<size_t>(3 + kHeadings)) return false;
           for (const json& row : table["cells"])
             if (RowShowing(row)) return true;
           return false;
         });
         ASSERT_GE(table["rows"].size(), static_cast<size_t>(3 + kHeadings))
             << (table.value("ok", false) ? table["rows"].dump() : table.dump());
         EXPECT_EQ(table["headings"],
                   json({"Interface", "Time", "Source", "Dest.", "Pri.", "Message", "Description", "Data"}));
         const json headings = table["headings"];
         const size_t cols = headings.size();
         // Every message is a row, on screen or not: the grid shows fewer rows than there are messages.
         int onScreen = 0;
         for (const json& row : table["cells"]) onScreen += RowShowing(row) ? 1 : 0;
         EXPECT_GT(onScreen, 0);
         EXPECT_LT(onScreen, static_cast<int>(table["row_count"])) << "the table holds only the rows on screen";
         // Each sentence is a row, its cells the texts the grid shows.
         for (int i = 0; i < 3; ++i) {
           bool found = false;
           for (const json& row : table["rows"])
             found = found || (!row.empty() && row.back() == Sentence(i).substr(7));  // after "$GPRMC,"
           EXPECT_TRUE(found) << "no row holds " << Sentence(i) << ":\n" << table["rows"].dump();
         }
         // Read child by child, as a reader walks the tree: the headings first, then the rows in order, each cell
         // the part the table names for its row and column, to the last cell of the last row.
         const json children = reader.Ask({{"cmd", "children"},
                                           {"window", "Message console"},
                                           {"name", "Messages"},
                                           {"first", 3 * cols},
                                           {"last", 2}});
         ASSERT_TRUE(children.value("ok", false)) << children.dump();
         const size_t rowCount = table["row_count"];
         EXPECT_EQ(children["count"], (rowCount + 1) * cols);
         for (const json& child : children["children"]) {
           const size_t i = child["index"];
           if (i < cols) {
             EXPECT_EQ(child["role"], "table column header") << i;
             EXPECT_EQ(child["name"], headings[i]) << i;
           } else {
             const size_t r = i / cols - 1, c = i % cols;
             ASSERT_LT(r, table["cell_parts"].size());
             EXPECT_EQ(child["part"], table["cell_parts"][r][c])
                 << "child " << i << " is not row " << r << ", column " << c;
           }
         }
         // Selected through the bus, then moved with "Next message" of the toolbar and with the Down key: the row
         // with the focus follows, and the reader is told of each row the focus moves to, on its time, described
         // by the message's kind and description.
         const int time = 1;
         Activate(console);
         Heard(json::object(), 0ms);
         const int first = 2;  // the last sentence, then the headings
         ASSERT_TRUE(
             reader.Did({{"cmd", "select_row"}, {"window", "Message console"}, {"name", "Messages"}, {"row", first}}));
         ASSERT_TRUE(
             reader.Did({{"cmd", "focus"}, {"window", "Message console"}, {"role", "table"}, {"name", "Messages"}}));
         std::vector<std::string> said;
         const auto focusedRow = [&](int row) {
           json t;
           const bool moved = Within(10s, [&] {
             t = reader.Ask({{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}, {"rows", row + 1}});
             return t["focused"] == json({row, time}) && t["selected"] == json({row});
           });
           EXPECT_TRUE(moved) << "row " << row << " does not have the focus: " << t.dump();
           // Told: the focus went to that row's time (the same part of the bus as the table's).
           const json cell = t["cell_parts"][row][time];
           const json told = Heard({{"type", "focus:"}, {"part", cell}}, 5s);
           const auto heard = std::find_if(told.begin(), told.end(), [&](const json& e) {
             return e["type"] == "focus:" && Field(e, "part") == cell && e["role"] == "table cell";
           });
           ASSERT_NE(heard, told.end()) << "the reader is not told of row " << row << " (" << cell
                                        << "): " << told.dump();
           EXPECT_EQ((*heard)["name"], t["rows"][row][time]);
           said.push_back((*heard)["name"].get<std::string>() + ", " + (*heard)["description"].get<std::string>());
           const json kind = t["rows"][row][5];
           ASSERT_TRUE(kind.is_string()) << "row " << row << " has no message cell: " << t.dump();
           EXPECT_NE((*heard)["description"].get<std::string>().find(
                         kind.get<std::string>().substr(kind.get<std::string>().find_first_not_of(' '))),
                     std::string::npos)
               << (*heard).dump();
         };
         focusedRow(first);
         EXPECT_TRUE(Press(console, "push button", "Next message"));
         focusedRow(first + 1);
         ASSERT_TRUE(
             reader.Did({{"cmd", "focus"}, {"window", "Message console"}, {"role", "table"}, {"name", "Messages"}}));
         EXPECT_TRUE(reader.Ask({{"cmd", "keys"}, {"keysym", 0xff54}}).value("ok", false));  // Down
         focusedRow(first + 2);
         // A move from a sentence to a heading says so.
         ASSERT_EQ(said.size(), 3u) << "the reader was not told of every move";
         EXPECT_NE(said[0], said[1]);
         // The decoded message beside the grid: Tab reaches it, a document named after its page, whose text is
         // the selected message's fields.
         const json reached = Walk(console, "the console");
         const auto page = std::find_if(reached.begin(), reached.end(), [](const json& stop) {
           return !stop.is_null() && stop["role"] == "document frame";
         });
         ASSERT_NE(page, reached.end()) << "Tab does not reach the decoded message";
         EXPECT_EQ((*page)["name"], "Message info");
         const auto pageText = [&] {
           for (const json& p : Tree(console, true, false, true))
             if (p["role"] == "document frame") return p.value("text", std::string());
           return std::string();
         };
         // The selected heading is the second (SID 1): its fields, a line each.
         std::string text;
         Within(10s, [&] {
           text = Spoken(pageText());
           return text.find("1: SID = 1\n") != std::string::npos;
         });
         for (const char* line : {"NMEA2000 message\n", "\nPGN: 127250 (0x1F112)\n", "\nFields:\n", "\n1: SID = 1\n",
                                  "\n2: magnetic heading = 5.730 \xC2\xB0\n", "\n3: deviation = NA\n"})
           EXPECT_NE(text.find(line), std::string::npos) << line << " is not in:\n" << text;
         // The grid moves on: the document reads the next message (SID 2), and the focus stays on the grid's row.
         Activate(console);
         ASSERT_TRUE(
             reader.Did({{"cmd", "focus"}, {"window", "Message console"}, {"role", "table"}, {"name", "Messages"}}));
         EXPECT_TRUE(reader.Ask({{"cmd", "keys"}, {"keysym", 0xff54}}).value("ok", false));  // Down
         EXPECT_TRUE(Within(10s, [&] {
           text = Spoken(pageText());
           return text.find("\n1: SID = 2\n") != std::string::npos;
         })) << text;
         focusedRow(first + 3);
         // The view moves on as more messages arrive (auto scroll), leaving the selection behind, off the screen:
         // a Down still tells the reader of the message the selection moves to.
         EXPECT_TRUE(reader.Did({{"cmd", "do"},
                                 {"window", "Message console"},
                                 {"role", "check box"},
                                 {"name", "Auto scroll"},
                                 {"action", "Toggle"}}));
         test::LoopbackUdp more;
         for (int i = kHeadings; i < 2 * kHeadings; ++i)
           more.Send(port, test::FrameGatewayBody(
                               test::GatewayBody93(2, 127250, 255, 10, static_cast<uint32_t>(i), HeadingData(i))));
         json t;
         EXPECT_TRUE(
             Within(20s,
                    [&] {
                      t = reader.Ask(
                          {{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}, {"rows", first + 5}});
                      return t.value("row_count", 0) >= 3 + 2 * kHeadings &&
                             Field(t["cells"][first + 4][0], "showing") == false;
                    }))
             << "the view did not move on: " << t.value("row_count", 0);
         Activate(console);
         ASSERT_TRUE(
             reader.Did({{"cmd", "focus"}, {"window", "Message console"}, {"role", "table"}, {"name", "Messages"}}));
         Heard(json::object(), 0ms);
         EXPECT_TRUE(reader.Ask({{"cmd", "keys"}, {"keysym", 0xff54}}).value("ok", false));  // Down
         focusedRow(first + 4);
         // Four devices claim their addresses together (within a millisecond on most runs): the rows tell them
         // apart as the reader hears them, each move through them heard (focusedRow waits for it).
         const int firstClaim = 3 + 2 * kHeadings;
         for (uint8_t source = 100; source < 104; ++source)
           more.Send(port, test::FrameGatewayBody(test::GatewayBody93(6, 60928, 255, source, 0, ClaimData(source))));
         EXPECT_TRUE(Within(
             20s,
             [&] {
               t = reader.Ask({{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}, {"rows", 1}});
               return t.value("row_count", 0) >= firstClaim + 4;
             }))
             << "the claims are not all in: " << t.value("row_count", 0);
         Activate(console);
         ASSERT_TRUE(reader.Did(
             {{"cmd", "select_row"}, {"window", "Message console"}, {"name", "Messages"}, {"row", firstClaim}}));
         ASSERT_TRUE(
             reader.Did({{"cmd", "focus"}, {"window", "Message console"}, {"role", "table"}, {"name", "Messages"}}));
         said.clear();
         focusedRow(firstClaim);
         for (int row = firstClaim + 1; row < firstClaim + 4; ++row) {
           EXPECT_TRUE(reader.Ask({{"cmd", "keys"}, {"keysym", 0xff54}}).value("ok", false));  // Down
           focusedRow(row);
         }
         EXPECT_EQ(said.size(), 4u) << "the reader was not told of every move";
         for (size_t a = 0; a < said.size(); ++a)
           for (size_t b = a + 1; b < said.size(); ++b)
             EXPECT_NE(said[a], said[b]) << "two address claims are heard alike";
         // Ctrl+Home: the first message, heard.
         const json home = reader.Ask({{"cmd", "keys"}, {"keysym", 0xff50}, {"ctrl", true}});
         EXPECT_FALSE(home.value("focus", json::array({nullptr}))[0].is_null()) << "Ctrl+Home is silent";
         focusedRow(0);
         // Home (without Ctrl), from further down: the first message again, heard.
         for (int row = 1; row <= 2; ++row) {
           EXPECT_TRUE(reader.Ask({{"cmd", "keys"}, {"keysym", 0xff54}}).value("ok", false));  // Down
           focusedRow(row);
         }
         const json plainHome = reader.Ask({{"cmd", "keys"}, {"keysym", 0xff50}});
         EXPECT_FALSE(plainHome.value("focus", json::array({nullptr}))[0].is_null()) << "Home is silent";
         focusedRow(0);
       },
       true},
      {"the device list", [&] { return WindowNamed("Device list"); },
       [&](const json&) {
         const std::string list = WindowNamed("Device list");
         // Two devices claim their addresses on the gateway's line and send their heading (again, until the
         // list, which hears nothing in its first seconds, takes them); the window shows a device once a message
         // other than its claim arrives.
         json devices;
         Within(30s, [&] {
           for (uint8_t source : {10, 11}) {
             nmea2000.WriteMaster(
                 test::FrameGatewayBody(test::GatewayBody93(6, 60928, 255, source, 0, ClaimData(source))));
             nmea2000.WriteMaster(
                 test::FrameGatewayBody(test::GatewayBody93(2, 127250, 255, source, 0, std::string(8, '\xFF'))));
           }
           devices = reader.Ask({{"cmd", "table"}, {"window", list}, {"exact", true}, {"name", "Devices"}});
           return devices["rows"].size() >= 2;
         });
         ASSERT_GE(devices["rows"].size(), 2u)
             << "the main window says " << portStatus(main) << "\nafter Run it said " << statusAtRun;
         EXPECT_EQ(devices["headings"],
                   json({"Last message time", "Source", "Uniq. nro", "Model ID", "Mfg. code", "Manufacturer"}));
         Walk(list, "the device list");
       },
       true},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    const std::string name = w.open();
    const json parts = Tree(name, w.exact, false, true);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(Listed(NamelessFocusStops(parts)), "");
    w.check(parts);
    if (HasFatalFailure()) return;
  }

  // The other windows and their pages, each walked with Tab.
  for (const char* command :
       {"NMEA 2000 Commands...", "Message list...", "Recorded message console...", "At anchor simulation"})
    Press(main, "menu item", command, true);
  const std::string commands = WindowNamed("NMEA 2000 commands");
  for (const char* page : {"Request", "Group function", "Address", "Any Message"}) {
    SCOPED_TRACE(page);
    Press(commands, "page tab", page);
    EXPECT_TRUE(PartNamed(Tree(commands, true), "page tab list", "Commands"));
    Walk(commands, std::string("commands/") + page);
  }
  Walk(WindowNamed("Message list"), "the message list");
  Walk(WindowNamed("Recorded message console"), "the recorded message console");
  Walk(WindowNamed("At anchor simulation"), "the at-anchor window");
  // The console's find and filters windows, opened from its toolbar and from its menu by the keys.
  const std::string console = WindowNamed("Message console");
  EXPECT_TRUE(Press(console, "push button", "Find"));
  Walk(WindowNamed("Find message"), "find");
  EXPECT_TRUE(Press("Find message", "push button", "Cancel"));
  Closed("Find message");
  Activate(console);
  ASSERT_TRUE(reader.Did({{"cmd", "focus"}, {"window", "Message console"}, {"role", "table"}, {"name", "Messages"}}));
  for (const char* item : {"Filters enabled", "Dismiss"}) {
    // The menu key on the grid (once the menu of the command before has gone and the grid has the keys again).
    ASSERT_TRUE(
        Within(10s,
               [&] {
                 reader.Ask({{"cmd", "focus"}, {"window", "Message console"}, {"role", "table"}, {"name", "Messages"}});
                 return !reader.Ask({{"cmd", "keys"}, {"keysym", 0xff67}})["focus"][0].is_null();
               }))
        << "no menu for " << item;
    EXPECT_TRUE(reader.Did({{"cmd", "menu"}, {"item", item}}));
  }
  Walk(WindowNamed("Dismiss filters"), "filters");
  EXPECT_TRUE(Press("Dismiss filters", "push button", "Cancel"));
  Closed("Dismiss filters");
  // F1 in the main window, with no help to show: the box that says why is heard with its message as it opens.
  Activate(main);
  Heard(json::object(), 0ms);
  // F1. The box heard below is what shows the key was pressed: the reader's own answer can come back without
  // "ok" on a busy machine when the focus it reports has moved on before it is measured.
  reader.Ask({{"cmd", "keys"}, {"keysym", 0xffbe}});
  {
    const json heard = Heard({{"type", "window:activate"}, {"role", "alert"}}, 10s);
    const auto box = std::find_if(heard.begin(), heard.end(), [](const json& e) {
      return e["type"] == "window:activate" && e["role"] == "alert" && e["name"] == "Help";
    });
    ASSERT_NE(box, heard.end()) << "the help box is not heard: " << heard.dump();
    const std::string description = (*box).value("description", std::string());
    EXPECT_TRUE(description.rfind("No help can be shown", 0) == 0 || description.rfind("The help file", 0) == 0)
        << "the help box is heard without its message: " << (*box).dump();
    std::string label;
    for (const json& p : Tree("Help", true, false, true))
      if (p["role"] == "label" && p["name"].get<std::string>().size() > label.size()) label = p["name"];
    EXPECT_EQ(description, label) << "the description is not the message the box shows";
    EXPECT_TRUE(Press("Help", "push button", "OK"));
    Closed("Help");
  }
  Press(main, "menu item", "About", true);
  Walk(WindowNamed("About"), "the about box");
  EXPECT_TRUE(Press("About", "push button", "OK"));
  Closed("About");
}

// A drop-down that follows the bus (read-only) tells a screen reader the item it shows, as one the user sets does:
// under it, its list of items, the one it shows selected. The window's hidden pages are read too, as a reader's
// review of the window reads them.
TEST_F(AccessibilityBus, AReadOnlyListTellsAScreenReaderItsItem) {
  const TStopsOnExit stops{program};
  Launch("[FormOptions-Params]\r\nDualEngineSimulation=0\r\n");
  if (HasFatalFailure()) return;
  const json parts = Tree(WindowNamed("Tidewell ("), true, true);
  const struct {
    const char* name;
    bool readOnly;
    const char* item;  // the item shown at start
  } lists[] = {
      {"Thruster direction", true, "off"},
      {"Yaw setting", false, "Automatic with current and wind"},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    const auto combo = std::find_if(parts.begin(), parts.end(), [&](const json& p) {
      return p["role"] == "combo box" && (p["name"] == l.name || Contains(Labels(p), l.name));
    });
    ASSERT_NE(combo, parts.end()) << "no drop-down " << l.name;
    EXPECT_EQ(Has(*combo, "read-only"), l.readOnly) << (*combo).dump();
    const json& at = (*combo)["path"];
    const auto under = [&](const json& p, size_t depth) {
      return p["path"].size() == at.size() + depth && std::equal(at.begin(), at.end(), p["path"].begin());
    };
    std::vector<std::string> items, selected;
    for (const json& list : parts)
      if (under(list, 1) && list["role"] == "list")
        for (const json& item : parts)
          if (item["path"].size() == list["path"].size() + 1 &&
              std::equal(list["path"].begin(), list["path"].end(), item["path"].begin())) {
            items.push_back(item["name"]);
            if (Has(item, "selected")) selected.push_back(item["name"]);
          }
    EXPECT_GT(items.size(), 1u) << "a screen reader finds no items under the drop-down: " << (*combo).dump();
    EXPECT_EQ(Listed(selected), l.item) << "the items: " << Listed(items);
  }
}

// A drop-down that follows the program (the thruster's direction while its power is off) is not a screen reader's
// to change: an item chosen over the bus, by the list's selection or by the item's own action, leaves the list
// showing its item, no other item is heard selected, and what the program sends keeps the direction it had.
TEST_F(AccessibilityBus, AScreenReaderCannotChangeAReadOnlyList) {
  test::PtyPair nmea2000;
  ASSERT_TRUE(nmea2000.Ok()) << nmea2000.Error();
  const TStopsOnExit stops{program};
  Launch("[FormOptions-Params]\r\nDualEngineSimulation=0\r\nNMEA2000Port=" + nmea2000.SlavePath() +
         " - Actisense NGT-1\r\n[N2kPGNOptions]\r\nFrame_Thruster1controlstatus.CBPGNEnabled=1\r\n");
  if (HasFatalFailure()) return;
  // What the program sends on the gateway's line, read as it comes.
  std::mutex sentLock;
  std::string sent;
  std::jthread drain([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      const std::string got = nmea2000.ReadMasterUntil([](const std::string&) { return false; }, 100ms);
      const std::lock_guard lock(sentLock);
      sent += got;
    }
  });
  // The direction of every thruster control status (PGN 128006) sent so far.
  const auto directions = [&] {
    std::vector<int> found;
    const std::lock_guard lock(sentLock);
    for (const std::string& b : test::ParseGatewayFrames(sent).Bodies)
      if (b.size() > 15 && static_cast<uint8_t>(b[0]) == 0x93 &&
          (static_cast<uint8_t>(b[3]) | static_cast<uint8_t>(b[4]) << 8 | static_cast<uint8_t>(b[5]) << 16) ==
              128006)
        found.push_back(static_cast<uint8_t>(b[15]) & 0x0F);
    return found;
  };
  const std::string main = WindowNamed("Tidewell (");
  ASSERT_TRUE(reader.Did(
      {{"cmd", "do"}, {"window", main}, {"exact", true}, {"role", "check box"}, {"name", "Run"}, {"action", "Toggle"}}));
  ASSERT_TRUE(Within(20s, [&] { return !directions().empty(); })) << "no thruster control status is sent";
  ASSERT_TRUE(Press(main, "page tab", "Thruster"));
  // The items under the drop-down that read as selected, and the drop-down itself.
  const auto shown = [&](json* combo) {
    const json parts = Tree(main, true, true);
    const auto found = std::find_if(parts.begin(), parts.end(), [&](const json& p) {
      return p["role"] == "combo box" && (p["name"] == "Thruster direction" || Contains(Labels(p), "Thruster direction"));
    });
    std::vector<std::string> selected;
    if (found == parts.end()) return selected;
    *combo = *found;
    const json& at = (*found)["path"];
    for (const json& item : parts)
      if (item["path"].size() == at.size() + 2 && std::equal(at.begin(), at.end(), item["path"].begin()) &&
          Has(item, "selected"))
        selected.push_back(item["name"]);
    return selected;
  };
  json combo;
  ASSERT_EQ(Listed(shown(&combo)), "off");
  ASSERT_TRUE(Has(combo, "read-only")) << combo.dump();
  for (const char* how : {"select", "toggle"}) {
    SCOPED_TRACE(how);
    Heard(json::object(), 0ms);
    const size_t before = directions().size();
    // Refused or taken and undone: either way the list is as it was.
    const json answer = reader.Ask(
        {{"cmd", "choose"}, {"window", main}, {"exact", true}, {"name", "Thruster direction"}, {"item", "thruster to port"},
         {"how", how}});
    // A direction taken would go out at once and again every half second.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(Listed(shown(&combo)), "off") << "after " << answer.dump();
    for (const json& e : Heard(json::object(), 0ms))
      EXPECT_FALSE(e["type"] == "object:selection-changed" && e["name"] != "off" &&
                   (e["role"] == "combo box" || e["role"] == "list" || e["role"] == "list item"))
          << "heard " << e.dump();
    const std::vector<int> all = directions();
    for (size_t i = before; i < all.size(); ++i) EXPECT_EQ(all[i], 0) << "a direction is sent";
  }
}

}  // namespace program_accessibility_bus_test
}  // namespace tidewell
