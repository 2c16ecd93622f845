#pragma once

// Headless Chromium as an independent judge of CSS: a batch of test pages, each shown in a frame of one page,
// is loaded once; the committed probe (testsupport/htmlview/computed_style_probe.js) writes the computed
// style of every element with an id as JSON, which comes back through --dump-dom.

#include <string>
#include <utility>
#include <vector>

namespace tidewell::test {

struct ChromiumProbeResult {
  bool Started = false;  // the browser ran and printed a result
  std::string Error;     // why not
  std::string Json;      // {"frame": {"id": {"property": "value", ...}, ...}, ...}
};

// The browser's program, or empty when none is installed.
std::string FindChromium();

// Writes one page framing every (name, html) pair into dir, runs the browser on it once and returns the
// probe's JSON. Frames are srcdoc frames, so a page without a DOCTYPE is in quirks mode.
ChromiumProbeResult RunComputedStyleProbe(const std::vector<std::pair<std::string, std::string>>& frames,
                                          const std::string& dir);

// The same with another committed probe script (a path under the source tree, e.g.
// "testsupport/htmlview/line_box_probe.js") that writes its JSON the same way.
ChromiumProbeResult RunChromiumProbe(const std::vector<std::pair<std::string, std::string>>& frames,
                                     const std::string& dir, const std::string& probeScript);

// The same with frames of a given size (an iframe is 300 x 150 unless told otherwise).
ChromiumProbeResult RunChromiumProbe(const std::vector<std::pair<std::string, std::string>>& frames,
                                     const std::string& dir, const std::string& probeScript, int frameWidth,
                                     int frameHeight);

// A picture of frames as the browser paints them: every (name, html) pair is a frame of frameWidth x
// frameHeight, `Columns` to a row, frame i at ((i % Columns) * frameWidth, (i / Columns) * frameHeight) of the
// screenshot (PNG) at `PngPath`.
struct ChromiumScreenshot {
  bool Started = false;
  std::string Error;
  std::string PngPath;
  int Columns = 1;
};
ChromiumScreenshot RunChromiumScreenshot(const std::vector<std::pair<std::string, std::string>>& frames,
                                         const std::string& dir, int frameWidth, int frameHeight);

// Text for an HTML attribute value in double quotes.
std::string HtmlAttributeEscape(const std::string& s);

}  // namespace tidewell::test
