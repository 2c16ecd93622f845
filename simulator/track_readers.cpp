/*
 * Reads tracks from three text formats and lists the names of the tracks a file holds, with a read
 * and a list function for each format. The line-based formats load the whole file, find their
 * sections or header, then turn lines into points, while GPX goes through an XML tree. Reading and
 * listing share the same parsing and naming helpers, so both agree on what a track is called.
 * Every track passes through Finish, which turns one without points into null, and preloading
 * drops a name on that null. Problems with single lines go to a per-thread collector, not into the
 * return value.
 */
#include "simulator/track_readers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <memory>
#include <optional>

#include "foundation/date_time.h"
#include "platform/utf8.h"
#include "xmldoc/library.h"
#include "xmldoc/strings/streams.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell {

namespace {

std::string Trim(std::string_view s) {
  // The two ends close in on the text, so a string of blanks ends with a == b and gives an empty
  // result. The casts matter: isspace is undefined for negative values, which the bytes of UTF-8
  // text can be where char is signed.
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file as lines without their line ends; nothing when it cannot be read.
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  // Binary mode hands over the line ends unchanged on every platform, which is why the loop strips
  // a trailing '\r' itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Spreadsheets save "CSV UTF-8" with a byte-order mark, and editors may put one before a Nobeltec file:
    // it is no part of the first line's text.
    if (lines.empty() && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    lines.push_back(std::move(line));
  }
  // The loop also stops at the normal end of the file, which sets other flags. Only bad() tells of
  // a failed read, and then the lines read so far are dropped. An empty file is no failure: it
  // gives an empty vector.
  if (in.bad()) return std::nullopt;
  return lines;
}

// A number with '.' as decimal point, the whole text (blanks around allowed); nothing otherwise.
std::optional<double> Number(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  double v = 0;
  const char* first = t.data();
  // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
  if (*first == '+') ++first;
  const auto r = std::from_chars(first, t.data() + t.size(), v);
  // The pointer test demands that the whole text was used: "12.5m" stops at the 'm' and is
  // refused. from_chars also reads "inf" and "nan", which isfinite turns away so that no such
  // value becomes a coordinate.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The collector the readers of this thread report to (the innermost one).
thread_local TTrackReadProblems* CurrentTrackReadProblems = nullptr;

void Report(const TTrackProgress& progress, int value) {
  if (progress) progress(value);
}

// The last step of each reader, to be called once all points are added, since the distances,
// directions and speeds are resolved over the finished track. Null means "no track here", and
// callers rely on it to try another section or to leave a name out of a list.
ITrackPtr Finish(std::shared_ptr<TTrack> track) {
  if (track->GetCount() == 0) return nullptr;
  track->ResolveDistDirSpeeds();
  return track;
}

// ----------------------------------------------------------------------------------------------------------
// Nobeltec

struct TNobeltecSection {
  std::string Id;  // the header without its brackets
  std::string Name, Type;
  bool HasName = false;
  size_t First = 0, End = 0;  // its lines after the header
};

// Splits the file in one pass. Each section starts with End at the end of the file, and the next
// header line pulls it in, so the last section needs no closing step.
std::vector<TNobeltecSection> NobeltecSections(const std::vector<std::string>& lines) {
  std::vector<TNobeltecSection> sections;
  TNobeltecSection* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() >= 2 && line[0] == '[') {
      if (current) current->End = i;
      current = nullptr;
      if (line.size() < 3) continue;  // "[]" and the like open nothing
      // The first and last characters are cut off without checking that the last one is a bracket:
      // "[Track1]" gives "Track1".
      sections.push_back({line.substr(1, line.size() - 2), {}, {}, false, i + 1, lines.size()});
      // The pointer is taken anew after each push_back, because growing the vector may move its
      // elements. Nothing may be added to the vector while an older pointer is still in use.
      current = &sections.back();
      continue;
    }
    if (!current) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Lower(Trim(std::string_view(line).substr(0, eq)));
    // The first "name" line decides, even when its value is empty, hence the separate flag. For
    // "type" the first value that is not empty decides.
    if (key == "name" && !current->HasName) {
      current->Name = Trim(std::string_view(line).substr(eq + 1));
      current->HasName = true;
    } else if (key == "type" && current->Type.empty()) {
      current->Type = Lower(Trim(std::string_view(line).substr(eq + 1)));
    }
  }
  return sections;
}

// A section the list names and the reader reads: a track with a name to ask for. A track whose "Name=" line is
// missing or empty cannot be asked for by its name, so it is not listed either.
bool NobeltecTrackSection(const TNobeltecSection& section) {
  return section.Type == "track" && section.HasName && !section.Name.empty();
}

std::string NobeltecGuid(std::string id) {
  // Each turn removes one pair and searches again from the start, so "a+++b" becomes "a+b" and a
  // single plus stays. The loop ends because the text gets shorter each time.
  for (size_t p; (p = id.find("++")) != std::string::npos;) id.erase(p, 2);
  return Trim(id);
}

// The points of a section: the lines after its "TrackMarks = {{" line up to a line "}}".
ITrackPtr ReadNobeltecSection(const std::string& path, const std::vector<std::string>& lines,
                              const TNobeltecSection& section, const TTrackProgress& progress) {
  size_t i = section.First;
  while (i < section.End && lines[i].find("TrackMarks = {{") == std::string::npos) ++i;
  // A section without a marks line is no track, which is different from an empty marks list only
  // until Finish: both give null.
  if (i >= section.End) return nullptr;
  auto track = std::make_shared<TTrack>();
  track->SetName(section.Name);
  track->SetGUID(NobeltecGuid(section.Id));
  for (++i; i < lines.size() && lines[i] != "}}"; ++i) {
    // Progress is the position in the whole file, not in the section: line index 50 of 200 reports
    // 25. Calling only at every 50th index keeps the callback cheap.
    if ((i % 50) == 0) Report(progress, static_cast<int>(i * 100 / lines.size()));
    if (Trim(lines[i]).empty()) continue;
    auto point = std::make_unique<TTrackPoint>();
    // Fresh for each line, because the parser writes to it only when something is wrong. A text
    // here does not mean the point is lost: a bad time is reported and the point is still added.
    std::string problem;
    const bool isPoint = ParseNobeltecPoint(lines[i], *point, &problem);
    if (!problem.empty()) TTrackReadProblems::Report(path, i + 1, problem, lines[i]);
    if (isPoint) track->AddPoint(std::move(point));
  }
  return Finish(std::move(track));
}

// ----------------------------------------------------------------------------------------------------------
// CSV

struct TCsvHeader {
  char Delimiter = ',';
  size_t Cells = 0;
  int Lat = -1, Lon = -1, Speed = -1, Depth = -1;
};

// Finds the delimiter by trying it on the first line. With "Latitude;Longitude" the comma gives
// one cell that matches no column, so the semicolon is tried next. The result always has Lat and
// Lon at 0 or above, which ReadCsvLines relies on when it uses them as indexes. Fewer than three
// lines, blank ones included, are not taken as a track file.
std::optional<TCsvHeader> CsvHeader(const std::vector<std::string>& lines) {
  if (lines.size() < 3) return std::nullopt;
  for (const char delimiter : {',', ';'}) {
    const std::vector<std::string> cells = SplitCsvLine(lines[0], delimiter);
    TCsvHeader h;
    h.Delimiter = delimiter;
    h.Cells = cells.size();
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::string name = Lower(Trim(cells[c]));
      int* column = name == "latitude" ? &h.Lat : name == "longitude" ? &h.Lon : name == "speed" ? &h.Speed
                    : name == "depth"  ? &h.Depth
                                       : nullptr;
      // When a column name occurs twice, the leftmost one is kept.
      if (column && *column < 0) *column = static_cast<int>(c);
    }
    if (h.Lat >= 0 && h.Lon >= 0) return h;
  }
  return std::nullopt;
}

ITrackPtr ReadCsvLines(const std::string& path, const std::vector<std::string>& lines, const TCsvHeader& h,
                       const TTrackProgress& progress) {
  auto track = std::make_shared<TTrack>();
  track->SetName(path);
  for (size_t i = 1; i < lines.size(); ++i) {
    if ((i % 50) == 0) Report(progress, static_cast<int>(i * 100 / lines.size()));
    if (Trim(lines[i]).empty()) continue;
    const auto problem = [&](const std::string& what) { TTrackReadProblems::Report(path, i + 1, what, lines[i]); };
    const std::vector<std::string> cells = SplitCsvLine(lines[i], h.Delimiter);
    // This check is what makes the column indexes below valid, as they were found in a header of
    // exactly h.Cells cells. A line with a spare delimiter at its end is skipped too.
    if (cells.size() != h.Cells) {
      problem(std::to_string(cells.size()) + " cells where the header has " + std::to_string(h.Cells) +
              "; line skipped");
      continue;
    }
    const double lat = Number(cells[static_cast<size_t>(h.Lat)]).value_or(UnsetTrackValue);
    const double lon = Number(cells[static_cast<size_t>(h.Lon)]).value_or(UnsetTrackValue);
    if (!IsValueSet(lat) || !IsValueSet(lon)) {
      // When both values are unreadable, the message names the latitude only.
      problem(std::string("unreadable ") + (IsValueSet(lat) ? "longitude" : "latitude") + "; line skipped");
      continue;
    }
    auto point = std::make_unique<TTrackPoint>();
    point->Lat = lat;
    point->Lon = lon;
    // An empty speed or depth cell is no value; a cell that does not read is reported.
    const auto optional = [&](int column, const char* what) {
      // A column the header does not have gives the unset value without a report, as nothing on
      // the line is wrong.
      if (column < 0) return UnsetTrackValue;
      const std::string& cell = cells[static_cast<size_t>(column)];
      const auto v = Number(cell);
      if (!v && !Trim(cell).empty()) problem(std::string("unreadable ") + what + "; point kept without it");
      return v.value_or(UnsetTrackValue);
    };
    point->Speed = optional(h.Speed, "speed");
    point->Depth = optional(h.Depth, "depth");
    track->AddPoint(std::move(point));
  }
  return Finish(std::move(track));
}

// ----------------------------------------------------------------------------------------------------------
// GPX

bool IsElement(const TXdXMLNode* node, std::string_view name) {
  // Names are compared exactly, case included. Null is accepted, so callers need no check of their
  // own.
  return node && node->NodeType() == ntElement && node->NodeName() == name;
}

// The first child element of the name.
TXdXMLNode* Child(TXdXMLNode* node, std::string_view name) {
  // Null in gives null out, which lets callers chain lookups such as trkseg, trkpt, time and test
  // only the final result.
  if (!node || !node->HasChildNodes()) return nullptr;
  TXdXMLNodeList* kids = node->ChildNodes();
  for (int i = 0; i < kids->Count(); ++i)
    if (IsElement(kids->GetNodeByIndex(i), name)) return kids->GetNodeByIndex(i);
  return nullptr;
}

// The element's text; empty for one without a single text child.
std::string TextOf(const TXdXMLNode* node) {
  if (!node) return {};
  // A text that cannot be had counts as an empty one, so a malformed "name" lets GpxIdentity go on
  // to its next choice instead of ending the whole read.
  try {
    return node->Text();
  } catch (const std::exception&) {
    return {};
  }
}

struct TGpxDocument {
  // Declared before the document so that it is constructed first and destroyed last: the library
  // scope surrounds the document's whole life. Root points into Document, so nodes must not be
  // used after this struct is gone.
  TXdLibraryScope Library;
  TXdXMLDocument Document{true};
  TXdXMLNode* Root = nullptr;
};

// The document when the file is GPX; nothing when it cannot be read or its root is not "gpx".
std::unique_ptr<TGpxDocument> LoadGpx(const std::string& path) {
  auto doc = std::make_unique<TGpxDocument>();
  try {
    doc->Document.SetEncoding("UTF-8");
    TXdFileStream stream(path, TXdFileStream::fmOpenRead);
    doc->Document.LoadFromStream(stream);
  } catch (const std::exception&) {
    return nullptr;
  }
  doc->Root = doc->Document.DocumentElement();
  // The root is compared in lower case by its local name, so "GPX" passes here, although the
  // elements below it must match exactly.
  if (!doc->Root || Lower(doc->Root->LocalName()) != "gpx") return nullptr;
  return doc;
}

// The text that names a "trk" or "rte"; empty when it has none.
std::string GpxIdentity(TXdXMLNode* candidate) {
  // Used for listing and for reading alike. A change to the order of choices or to the text, which
  // is not trimmed, changes the names under which tracks are asked for.
  std::string id = TextOf(Child(candidate, "name"));
  if (!id.empty()) return id;
  if (IsElement(candidate, "trk")) id = TextOf(Child(Child(Child(candidate, "trkseg"), "trkpt"), "time"));
  else id = TextOf(Child(Child(candidate, "rtept"), "time"));
  if (!id.empty()) return id;
  return TextOf(Child(Child(candidate, "extensions"), "guid"));
}

ITrackPtr ReadGpxCandidate(TXdXMLNode* candidate, const std::string& name, const TTrackProgress& progress) {
  // A route holds its points directly, while a track holds them one level down in a segment.
  TXdXMLNode* points = IsElement(candidate, "trk") ? Child(candidate, "trkseg") : candidate;
  auto track = std::make_shared<TTrack>();
  track->SetName(name);
  track->SetGUID(TextOf(Child(Child(candidate, "extensions"), "guid")));
  if (points && points->HasChildNodes()) {
    TXdXMLNodeList* kids = points->ChildNodes();
    for (int i = 0; i < kids->Count(); ++i) {
      // Called with -1 instead of a percentage, at child 49, 99 and so on, so a progress callback
      // must accept that value.
      if ((i % 50) == 49) Report(progress, -1);
      TXdXMLNode* pt = kids->GetNodeByIndex(i);
      if (!IsElement(pt, "trkpt") && !IsElement(pt, "rtept")) continue;
      // A point without a readable position is left out: taking it as 0,0 would send the vessel there.
      const auto lat = Number(pt->GetAttribute("lat"));
      const auto lon = Number(pt->GetAttribute("lon"));
      if (!lat || !lon) continue;
      auto point = std::make_unique<TTrackPoint>();
      point->Lat = *lat;
      point->Lon = *lon;
      TDateTime time = 0;
      // A missing or unreadable time leaves the point in the track without one. Unlike the
      // line-based readers, this one reports nothing to the problem collector.
      if (TryISO8601ToDate(Trim(TextOf(Child(pt, "time"))), time)) point->SetTime(time);
      track->AddPoint(std::move(point));
    }
  }
  return Finish(std::move(track));
}

template <typename Visit>
void ForEachGpxCandidate(TGpxDocument& doc, Visit&& visit) {
  if (!doc.Root->HasChildNodes()) return;
  TXdXMLNodeList* kids = doc.Root->ChildNodes();
  for (int i = 0; i < kids->Count(); ++i) {
    TXdXMLNode* node = kids->GetNodeByIndex(i);
    if (IsElement(node, "trk") || IsElement(node, "rte")) visit(node);
  }
}

}  // namespace

// Splits the line at blanks and tabs and checks in steps: six fields for a position, four readable
// numbers, then eight fields for date and time. Point is changed only after these checks, so a
// false result leaves it as it was. Fields after the eighth are ignored.
bool ParseNobeltecPoint(const std::string& Line, TTrackPoint& Point, std::string* Problem) {
  const auto problem = [&](const char* what) {
    if (Problem) *Problem = what;
  };
  std::vector<std::string_view> f;
  std::string_view rest = Line;
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // The last field has no blank after it, so the search gives npos, and min turns that into the
    // length of the rest.
    const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    f.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (f.size() < 6) {
    problem("not a point (a position and a time); line skipped");
    return false;
  }
  const auto latDeg = Number(f[0]), latMin = Number(f[1]), lonDeg = Number(f[3]), lonMin = Number(f[4]);
  if (!latDeg || !latMin || !lonDeg || !lonMin) {
    problem("unreadable position; line skipped");
    return false;
  }
  if (f.size() < 8) {
    problem("no time; line skipped");
    return false;
  }
  // Degrees and decimal minutes become decimal degrees: "59 20.5" gives 59 + 20.5 / 60 = 59.3417,
  // and "24 45.0" gives 24.75.
  const double lat = *latDeg + *latMin / 60.0, lon = *lonDeg + *lonMin / 60.0;
  Point.Lat = f[2] == "N" ? lat : -lat;
  Point.Lon = f[5] == "E" ? lon : -lon;
  // "2024-01-31 12:00:00Z"
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Copied into strings because sscanf needs a terminating zero, which a view into the line lacks.
  // The "Z" after the seconds is left unread by the last %d.
  const std::string date(f[6]), time(f[7]);
  TDateTime t = 0;
  if (std::sscanf(date.c_str(), "%d-%d-%d", &y, &mo, &d) == 3 &&
      std::sscanf(time.c_str(), "%d:%d:%d", &h, &mi, &s) == 3 && TryEncodeDateTime({y, mo, d, h, mi, s, 0}, t))
    Point.SetTime(t);
  else
    problem("impossible date or time; point kept without a time");
  return true;
}

// Collectors form a stack through FOuter: the new one becomes the thread's current one and
// remembers its predecessor. They must therefore be destroyed on the same thread in reverse order,
// as local variables are.
TTrackReadProblems::TTrackReadProblems() : FOuter(CurrentTrackReadProblems) {
  CurrentTrackReadProblems = this;
}

TTrackReadProblems::~TTrackReadProblems() {
  CurrentTrackReadProblems = FOuter;
}

void TTrackReadProblems::Report(const std::string& Path, size_t LineNumber, const std::string& What,
                                const std::string& Line) {
  TTrackReadProblems* sink = CurrentTrackReadProblems;
  if (!sink) return;
  // The line as it stands, cut short when long (a binary file is no CSV but may have a header that looks like one).
  // The cut falls before a character, never inside one: half a UTF-8 character shows as a replacement mark.
  std::string shown = Line;
  if (Line.size() > 80) {
    // Cutting near byte 77 leaves room for the three dots within 80 bytes.
    shown = Line.substr(0, Utf8CharStart(Line, 77)) + "...";
  }
  std::string text = Path + ", line " + std::to_string(LineNumber) + ": " + What + ": " + shown;
  // Preloading a list and then reading a track passes the same lines twice, and this search keeps
  // the second pass from repeating them.
  if (std::find(sink->FLines.begin(), sink->FLines.end(), text) == sink->FLines.end())
    sink->FLines.push_back(std::move(text));
}

std::vector<std::string> SplitCsvLine(const std::string& Line, char Delimiter, char Quote) {
  // Starting with one cell means that the count is one more than the delimiters outside quotes: an
  // empty line gives one empty cell, and "a,," gives three.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    if (quoted) {
      // A doubled quote must be tested before a closing one. The line "a""b",c gives the cells a"b
      // and c. A quote may also open in the middle of a cell, and one that is never closed takes
      // in all delimiters up to the end of the line.
      if (c == Quote && i + 1 < Line.size() && Line[i + 1] == Quote) {
        cells.back().push_back(Quote);
        ++i;
      } else if (c == Quote) {
        quoted = false;
      } else {
        cells.back().push_back(c);
      }
    } else if (c == Quote) {
      quoted = true;
    } else if (c == Delimiter) {
      cells.emplace_back();
    } else {
      cells.back().push_back(c);
    }
  }
  return cells;
}

ITrackPtr ReadNobeltecTrack(const std::string& Path, const std::string& Name, const TTrackProgress& Progress) {
  if (Name.empty()) return nullptr;
  const auto lines = ReadLines(Path);
  if (!lines) return nullptr;
  // The track section whose own "Name=" is the name, wherever that line stands in it.
  for (const TNobeltecSection& section : NobeltecSections(*lines)) {
    if (!NobeltecTrackSection(section) || section.Name != Name) continue;
    // Several sections may share a name. One without points gives null and the search goes on, so
    // the first that has points is returned.
    if (ITrackPtr track = ReadNobeltecSection(Path, *lines, section, Progress)) return track;
  }
  return nullptr;
}

bool ListNobeltecTracks(const std::string& Path, std::vector<std::string>& TrackList, bool PreloadTracks,
                        const TTrackProgress& Progress) {
  TrackList.clear();
  const auto lines = ReadLines(Path);
  if (!lines) return false;
  for (const TNobeltecSection& section : NobeltecSections(*lines)) {
    if (!NobeltecTrackSection(section)) continue;
    if (PreloadTracks && !ReadNobeltecSection(Path, *lines, section, Progress)) continue;
    TrackList.push_back(section.Name);
  }
  return !TrackList.empty();
}

ITrackPtr ReadCsvTrack(const std::string& Path, const std::string& Name, const TTrackProgress& Progress) {
  if (Name != Path) return nullptr;
  const auto lines = ReadLines(Path);
  if (!lines) return nullptr;
  const auto header = CsvHeader(*lines);
  if (!header) return nullptr;
  return ReadCsvLines(Path, *lines, *header, Progress);
}

bool ListCsvTracks(const std::string& Path, std::vector<std::string>& TrackList, bool PreloadTracks,
                   const TTrackProgress& Progress) {
  TrackList.clear();
  const auto lines = ReadLines(Path);
  if (!lines) return false;
  const auto header = CsvHeader(*lines);
  if (!header) return false;
  // Without preloading, the header alone decides, so a file whose data lines are all unreadable is
  // still listed.
  if (PreloadTracks && !ReadCsvLines(Path, *lines, *header, Progress)) return false;
  TrackList.push_back(Path);
  return true;
}

ITrackPtr ReadGpxTrack(const std::string& Path, const std::string& Name, const TTrackProgress& Progress) {
  // A track or route without any identifying text is not listed, so no name asks for it.
  if (Name.empty()) return nullptr;
  auto doc = LoadGpx(Path);
  if (!doc) return nullptr;
  ITrackPtr result;
  ForEachGpxCandidate(*doc, [&](TXdXMLNode* candidate) {
    if (GpxIdentity(candidate) != Name) return;
    // The visit does not stop at a match, so among candidates of the same name the last one that
    // has points is returned.
    if (ITrackPtr track = ReadGpxCandidate(candidate, Name, Progress)) result = track;
  });
  return result;
}

bool ListGpxTracks(const std::string& Path, std::vector<std::string>& TrackList, bool PreloadTracks,
                   const TTrackProgress& Progress) {
  TrackList.clear();
  auto doc = LoadGpx(Path);
  if (!doc) return false;
  ForEachGpxCandidate(*doc, [&](TXdXMLNode* candidate) {
    const std::string id = GpxIdentity(candidate);
    if (id.empty()) return;
    if (PreloadTracks && !ReadGpxCandidate(candidate, id, Progress)) return;
    TrackList.push_back(id);
  });
  // A GPX file that loads counts as listed even when it names no track, whereas the Nobeltec list
  // function returns false for an empty list.
  return true;
}

void RegisterTrackReaders() {
  // Once for the process: a program started again in it (as tests do) finds them there, and the file dialog
  // offers each reader once.
  for (int i = 0; i < TrackHandlers().Count(); ++i)
    if (TrackHandlers().Handler(i).ID == "Nobeltec") return;
  // The check above looks for this ID to tell that all three readers are present, so the two
  // strings must stay the same.
  RegisterTrackHandler({"Nobeltec", "Nobeltec", "*.txt", ReadNobeltecTrack,
                        [](const std::string& p, std::vector<std::string>& l, bool r, const TTrackProgress& g) {
                          return ListNobeltecTracks(p, l, r, g);
                        }});
  RegisterTrackHandler({"CSV", "CSV Format", "*.CSV", ReadCsvTrack, ListCsvTracks});
  RegisterTrackHandler({"GPX", "GPS Exchange Format", "*.GPX", ReadGpxTrack, ListGpxTracks});
}

}  // namespace tidewell
