#pragma once

// A pynmea2 script reading a capture of NMEA 0183 text: the file its first argument names is read line by line,
// every sentence parsed with its checksum checked; `perSentence` (Python, indented four spaces) appends what a test
// needs of the sentence `m` to the list `out`, printed as JSON at the end. A sentence pynmea2 refuses is in `out`
// as {"type": "error", "line": ..., "error": ...}.

#include <string>
#include <string_view>

namespace tidewell::test {

inline std::string Pynmea2Script(std::string_view perSentence) {
  return std::string(R"(import sys, json, pynmea2
out = []
for line in open(sys.argv[1], encoding='latin-1'):
    line = line.strip()
    if not line.startswith('$'):
        continue
    try:
        m = pynmea2.parse(line, check=True)
    except pynmea2.ParseError as e:
        out.append({'type': 'error', 'line': line, 'error': str(e)})
        continue
)") + std::string(perSentence) +
         "print(json.dumps(out))\n";
}

}  // namespace tidewell::test
