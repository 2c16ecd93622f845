/*
 * Loads test documents into a headless Chromium, each in its own iframe of one generated page, and
 * returns either the JSON left in that page by a probe script or a PNG of the frames. Both routes
 * write the page into the caller's folder, which must already exist, and put the browser profile
 * there too. They then run the browser to its end and look for its output. Started becomes true
 * only when that output was found; otherwise Error tells what went wrong.
 */
#include "testsupport/chromium_probe.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/child_process.h"
#include "testsupport/build_paths.h"

namespace tidewell::test {

namespace {

// A file that cannot be opened reads as empty, which the probe runner reports as not found.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Executable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// Runs the browser to its end (at most two minutes), collecting what it prints; false with `error` set when
// it could not be started.
bool RunBrowser(const std::vector<std::string>& argv, std::string& out, std::string& errText, std::string& error) {
  TChildSpawn spawn;
  spawn.Argv = argv;
  spawn.UsePipes = true;
  TChildProcess child;
  if (int err = SpawnChild(spawn, child); err != 0) {
    error = "chromium could not be started (error " + std::to_string(err) + ")";
    return false;
  }
  // The browser gets no input. The descriptor is then marked closed, because its number could be
  // reused before CloseChildDescriptors runs.
  close(child.StdinFd);
  child.StdinFd = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool outOpen = true, errOpen = child.StderrFd >= 0;
  // Both pipes are drained in the same loop, since a browser blocked on a full error pipe would
  // never finish its output.
  while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
    // poll skips negative descriptors, so a finished stream drops out while the other goes on. The
    // one-second wait lets the deadline be checked even when nothing is printed.
    pollfd fds[2] = {{outOpen ? child.StdoutFd : -1, POLLIN, 0}, {errOpen ? child.StderrFd : -1, POLLIN, 0}};
    if (poll(fds, 2, 1000) <= 0) continue;
    char buf[65536];
    for (int k = 0; k < 2; ++k) {
      // Hang-up and error count as readable, so that the read below meets the end of the stream
      // and closes it.
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        (k == 0 ? out : errText).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        (k == 0 ? outOpen : errOpen) = false;
      }
    }
  }
  int status = 0;
  // Reached when both streams have ended or time is up. The exit status is not passed on, and a
  // timeout still returns true; callers judge the run by the output it left.
  StopChild(child.Pid, 2000, status);
  CloseChildDescriptors(child);
  return true;
}

}  // namespace

std::string FindChromium() {
  // The first executable path in this order wins; an empty string means none was found.
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/lib/chromium/chromium"})
    if (Executable(p)) return p;
  return {};
}

std::string HtmlAttributeEscape(const std::string& s) {
  std::string r;
  // Each character is escaped once, so markup survives the single decoding of the attribute:
  // "&lt;" is written as "&amp;lt;" and reads back as "&lt;".
  for (char c : s) {
    switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '"':
        r += "&quot;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

ChromiumProbeResult RunComputedStyleProbe(const std::vector<std::pair<std::string, std::string>>& frames,
                                          const std::string& dir) {
  return RunChromiumProbe(frames, dir, "testsupport/htmlview/computed_style_probe.js");
}

ChromiumProbeResult RunChromiumProbe(const std::vector<std::pair<std::string, std::string>>& frames,
                                     const std::string& dir, const std::string& probeScript) {
  // Zero sizes leave out the width and height attributes, so the frames get the browser's default
  // size.
  return RunChromiumProbe(frames, dir, probeScript, 0, 0);
}

ChromiumProbeResult RunChromiumProbe(const std::vector<std::pair<std::string, std::string>>& frames,
                                     const std::string& dir, const std::string& probeScript, int frameWidth,
                                     int frameHeight) {
  ChromiumProbeResult result;
  const std::string browser = FindChromium();
  if (browser.empty()) {
    result.Error = "chromium is not installed";
    return result;
  }
  const std::filesystem::path probePath = SourceDir() / probeScript;
  const std::string probe = ReadFile(probePath.string());
  if (probe.empty()) {
    result.Error = "the probe script " + probePath.string() + " was not found";
    return result;
  }
  std::string page = "<!DOCTYPE HTML><html><head><meta charset=\"utf-8\"></head><body>\n";
  // The width alone decides; a height given with a width of 0 is ignored.
  const std::string size = frameWidth > 0 ? " width=\"" + std::to_string(frameWidth) + "\" height=\"" +
                                                 std::to_string(frameHeight) + "\""
                                           : "";
  for (const auto& [name, html] : frames)
    page += "<iframe name=\"" + HtmlAttributeEscape(name) + "\"" + size + " srcdoc=\"" + HtmlAttributeEscape(html) +
            "\"></iframe>\n";
  // The probe comes after the iframes, so their elements exist when it runs. It is inserted as it
  // stands and must not contain a closing script tag, which would end the block early.
  page += "<script>\n" + probe + "\n</script></body></html>\n";
  const std::string pagePath = dir + "/probe.html";
  {
    // The inner block closes the stream, so the page is fully written before the browser opens it.
    std::ofstream out(pagePath, std::ios::binary);
    out << page;
  }
  std::string out, errText;
  if (!RunBrowser({browser, "--headless", "--no-sandbox", "--disable-gpu", "--virtual-time-budget=5000",
                   "--user-data-dir=" + dir + "/profile", "--dump-dom", "file://" + pagePath},
                  out, errText, result.Error))
    return result;
  // Must match the dumped page character for character, so the id has to be the last attribute of
  // the result's script element.
  const std::string open = "id=\"tw-result\">";
  const size_t a = out.rfind(open);  // the result is appended last (the probe's own text names the id too)
  const size_t b = a == std::string::npos ? a : out.find("</script>", a);
  if (a == std::string::npos || b == std::string::npos) {
    result.Error = "chromium printed no result; its errors: " + errText.substr(0, 2000);
    return result;
  }
  result.Started = true;
  // The marker is 15 characters long: found at 100 with the closing tag at 140, the JSON starts at
  // 115 and has 25 characters.
  result.Json = out.substr(a + open.size(), b - a - open.size());
  return result;
}

ChromiumScreenshot RunChromiumScreenshot(const std::vector<std::pair<std::string, std::string>>& frames,
                                         const std::string& dir, int frameWidth, int frameHeight) {
  ChromiumScreenshot result;
  const std::string browser = FindChromium();
  if (browser.empty()) {
    result.Error = "chromium is not installed";
    return result;
  }
  // At least 1 even without frames, because std::clamp needs an upper bound no lower than its
  // lower one.
  const int count = std::max<int>(1, static_cast<int>(frames.size()));
  // Fits as many columns as 1600 pixels allow: frames 500 wide give 3, and 7 frames then need 3
  // rows. A frame wider than 1600 still gets one column.
  result.Columns = std::clamp(1600 / std::max(1, frameWidth), 1, count);
  const int rows = (count + result.Columns - 1) / result.Columns;
  std::string page =
      "<!DOCTYPE HTML><html><head><meta charset=\"utf-8\"><style>html,body{margin:0;background:#fff}"
      "iframe{position:absolute;border:0;width:" + std::to_string(frameWidth) + "px;height:" +
      std::to_string(frameHeight) + "px}</style></head><body>\n";
  for (size_t i = 0; i < frames.size(); ++i) {
    // Frames fill row by row: with 3 columns, index 4 lands in column 1 of row 1. Callers can cut
    // the image up by the same rule from Columns.
    const int column = static_cast<int>(i) % result.Columns, row = static_cast<int>(i) / result.Columns;
    page += "<iframe name=\"" + HtmlAttributeEscape(frames[i].first) + "\" style=\"left:" +
            std::to_string(column * frameWidth) + "px;top:" + std::to_string(row * frameHeight) + "px\" srcdoc=\"" +
            HtmlAttributeEscape(frames[i].second) + "\"></iframe>\n";
  }
  page += "</body></html>\n";
  const std::string pagePath = dir + "/screenshot.html";
  {
    std::ofstream out(pagePath, std::ios::binary);
    out << page;
  }
  result.PngPath = dir + "/screenshot.png";
  // Removes a picture left by an earlier run, since the check after the browser ends only asks
  // whether the file is readable.
  std::remove(result.PngPath.c_str());
  std::string out, errText;
  // A scale factor of 1 makes one CSS pixel one image pixel, so the frame offsets above hold in
  // the PNG.
  if (!RunBrowser({browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                   "--force-device-scale-factor=1", "--virtual-time-budget=5000",
                   "--user-data-dir=" + dir + "/profile",
                   // The headless viewport is shorter than the window it is given (by some 90 pixels), which
                   // cut the last row of frames off the shot; the spare height only adds white below them.
                   "--window-size=" + std::to_string(result.Columns * frameWidth) + "," +
                       std::to_string(rows * frameHeight + 200),
                   "--screenshot=" + result.PngPath, "file://" + pagePath},
                  out, errText, result.Error))
    return result;
  if (access(result.PngPath.c_str(), R_OK) != 0) {
    result.Error = "chromium wrote no screenshot; its errors: " + errText.substr(0, 2000);
    return result;
  }
  result.Started = true;
  return result;
}

}  // namespace tidewell::test
