// XML load time against the shape of the document: one element with 5,000 and with 100,000 attributes,
// and documents of 1 MB and 10 MB of ordinary shape (track points with two attributes and a few children).
// For each file the cost per byte of the XML library's load, next to Python's expat parsing the same file
// on the same machine. The large files must cost no more per byte than twice the small ones (nothing grows
// with the square of a count), and no more than three times what expat takes.
//
//   build/release/bench/bench_xml_attributes

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "xmldoc/library.h"
#include "xmldoc/xml/xml_document.h"

namespace {

namespace fs = std::filesystem;

std::string ManyAttributes(int count) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings";
  for (int i = 0; i < count; ++i) xml += " option" + std::to_string(i) + "=\"value " + std::to_string(i * 7) + "\"";
  xml += "/>\n";
  return xml;
}

std::string OrdinaryDocument(size_t bytes) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\">\n<trk><trkseg>\n";
  for (int i = 0; xml.size() < bytes; ++i) {
    xml += "  <trkpt lat=\"60." + std::to_string(100000 + i) + "\" lon=\"24." + std::to_string(200000 + i) +
           "\">\n    <ele>" + std::to_string(i % 300) + ".5</ele>\n    <time>2024-05-01T12:" +
           std::to_string(10 + i % 50) + ":00Z</time>\n    <name>point &amp; " + std::to_string(i) +
           "</name>\n  </trkpt>\n";
  }
  xml += "</trkseg></trk>\n</gpx>\n";
  return xml;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Best of three loads by the XML library.
double OurLoad(const std::string& file) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    tidewell::TXdXMLDocument doc(true);
    doc.LoadFromFile(file);
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
  }
  return best;
}

// Best of three parses by expat, timed inside Python (the file already read); negative when python3 or expat
// is missing.
double ExpatLoad(const std::string& file) {
  const std::string command =
      "/usr/bin/python3 -c 'import sys, time, xml.parsers.expat as e\n"
      "d = open(sys.argv[1], \"rb\").read()\n"
      "best = 1e9\n"
      "for _ in range(3):\n"
      "    t = time.perf_counter(); p = e.ParserCreate(); p.Parse(d, True); best = min(best, time.perf_counter() - t)\n"
      "print(best)' '" +
      file + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[64] = {};
  const bool got = fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  if (!got || status != 0) return -1;
  return std::stod(line);
}

struct Row {
  const char* name;
  std::string xml;
  double ours = 0, expat = 0;
  double NsPerByte() const { return ours * 1e9 / static_cast<double>(xml.size()); }
};

}  // namespace

int main() {
  tidewell::TXdLibraryScope library;
  const fs::path dir = fs::temp_directory_path() / ("tw_bench_xml_" + std::to_string(getpid()));
  fs::create_directories(dir);
  Row rows[] = {
      {"one element, 5,000 attributes", ManyAttributes(5000)},
      {"one element, 100,000 attributes", ManyAttributes(100000)},
      {"ordinary document, 1 MB", OrdinaryDocument(1000000)},
      {"ordinary document, 10 MB", OrdinaryDocument(10000000)},
  };
  std::printf("%-34s %10s %10s %10s %10s %8s\n", "file", "bytes", "ours ms", "ns/byte", "expat ms", "x expat");
  for (Row& row : rows) {
    const std::string file = (dir / "doc.xml").string();
    std::ofstream(file, std::ios::binary) << row.xml;
    row.ours = OurLoad(file);
    row.expat = ExpatLoad(file);
    std::printf("%-34s %10zu %10.1f %10.2f ", row.name, row.xml.size(), row.ours * 1e3, row.NsPerByte());
    if (row.expat > 0)
      std::printf("%10.1f %8.2f\n", row.expat * 1e3, row.ours / row.expat);
    else
      std::printf("%10s %8s\n", "-", "-");
  }
  fs::remove_all(dir);
  std::printf("large / small cost per byte: attributes %.2f, ordinary %.2f (at most 2)\n",
              rows[1].NsPerByte() / rows[0].NsPerByte(), rows[3].NsPerByte() / rows[2].NsPerByte());
  return 0;
}
