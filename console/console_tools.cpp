/*
 * Carries the console's decisions as plain functions and small classes that windows call with
 * values and get values back from. Dialog fields become find rules and return from them, filter
 * rows are edited as copies and written back to a set, and search results or action states come
 * back as structs. Two things outlive a single call through function-level statics: the highlight
 * set, held weakly, and the pair of common filter sets, held strongly. The order of calls matters
 * in places: a console's filter pointers can be null until an Ensure method or LoadFilters has
 * run, and playback has no player until Play or Step.
 */
#include "console/console_tools.h"

#include "definitions/pgn_database.h"
#include "definitions/pgn_header.h"
#include "foundation/hex_text.h"
#include "messages/n2k_message_find.h"
#include "messages/n2k_pgn_kinds.h"
#include "messages/nmea0183_msg.h"
#include "node/playback.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace tidewell {

// ---- highlights ------------------------------------------------------------------------------------------

void TMessageHighlight::GetXml(TXMLNode HighlightNode) const {
  SetXMLAttrInt(bkColor, HighlightNode, "Color");
  TXMLNode match = HighlightNode.child("MsgMatch");
  // An existing child is reused, so writing twice into the same node does not leave two MsgMatch
  // elements.
  if (!match) match = HighlightNode.append_child("MsgMatch");
  if (Msg) Msg->GetXml(match);
}

void TMessageHighlight::SetHighlight(TXMLNode HighlightNode) {
  bkColor = GetXMLAttrInt(HighlightNode, "Color", 255);
  TXMLNode match = HighlightNode.child("MsgMatch");
  // Msg is set in both cases, so an entry read without a MsgMatch still writes one when it is
  // saved again.
  Msg = match ? std::make_shared<TRawMessageMatch>(match) : std::make_shared<TRawMessageMatch>("", "");
}

void TMessageHighlights::Add(const IRawMessage& AMsg, TColor abkColor) {
  // Removing first moves a recoloured kind to the end of the list. With entries A, B, C and a
  // limit of 2, adding A again gives B, C, A, and A then lies outside the entries that are looked
  // at.
  Remove(&AMsg);
  MsgHighligthList.push_back(TMessageHighlight{AMsg.GetMatch(), abkColor});
}

void TMessageHighlights::Remove(const IRawMessage* AMsg) {
  if (!AMsg) return;
  auto it = std::find_if(MsgHighligthList.begin(), MsgHighligthList.end(), [&](const TMessageHighlight& h) {
    // Entries without a match object are passed over here and in the lookups, because the
    // comparison dereferences Msg.
    return h.Msg && AMsg->IsSameTypeFromSameSender(*h.Msg);
  });
  if (it != MsgHighligthList.end()) MsgHighligthList.erase(it);
}

bool TMessageHighlights::IsHighlighted(const IRawMessage* AMsg) const {
  if (!AMsg) return false;
  // The limit is raised to at least 0 before the cast; a limit of -1 would otherwise turn into a
  // huge unsigned number and let the whole list take part.
  const size_t n = std::min<size_t>(MsgHighligthList.size(), static_cast<size_t>(std::max(0, FMaxMatch)));
  for (size_t i = 0; i < n; ++i)
    if (MsgHighligthList[i].Msg && AMsg->IsSameTypeFromSameSender(*MsgHighligthList[i].Msg)) return true;
  return false;
}

TColor TMessageHighlights::GetColor(const IRawMessage* AMsg, TColor Default) const {
  if (!AMsg) return Default;
  // This must be the same window as in IsHighlighted, or a message could count as highlighted and
  // still get Default. Within it the earliest matching entry decides the colour.
  const size_t n = std::min<size_t>(MsgHighligthList.size(), static_cast<size_t>(std::max(0, FMaxMatch)));
  for (size_t i = 0; i < n; ++i)
    if (MsgHighligthList[i].Msg && AMsg->IsSameTypeFromSameSender(*MsgHighligthList[i].Msg))
      return MsgHighligthList[i].bkColor;
  return Default;
}

void TMessageHighlights::GetXml(TXMLNode HighlightNodes) const {
  for (const TMessageHighlight& h : MsgHighligthList) h.GetXml(HighlightNodes.append_child("Highlight"));
}

void TMessageHighlights::SetHighlights(TXMLNode HighlightNodes) {
  // The old set goes before any node is read, so entries that fail to read do not bring the former
  // ones back.
  Clear();
  for (TXMLNode n : HighlightNodes.children()) {
    // Element names are not checked; this only leaves out text, comments and other nodes that are
    // not elements.
    if (n.type() != pugi::node_element) continue;
    try {
      TMessageHighlight h;
      h.SetHighlight(n);
      // This overload appends without removing an entry of the same kind, so the list keeps the
      // order of the text, and with duplicates the earlier one wins in GetColor.
      Add(std::move(h));
    } catch (...) {
      // An entry that cannot be read is skipped.
    }
  }
}

std::string TMessageHighlights::SaveText() const {
  pugi::xml_document doc;
  // The literal supplies the root element that GetXml appends to; without it document_element()
  // would be a null node.
  doc.load_string(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Highlights></Highlights>");
  GetXml(doc.document_element());
  std::ostringstream out;
  // Printing starts at the element, not the document, so the XML declaration is not part of the
  // result, and format_raw adds no indentation or line breaks.
  doc.document_element().print(out, "", pugi::format_raw);
  return out.str();
}

void TMessageHighlights::LoadText(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return;
  pugi::xml_document doc;
  // The set is touched only after parsing has succeeded. A text that parses but holds no entries
  // does empty it.
  if (!doc.load_string(Text.c_str() + first)) return;
  SetHighlights(doc.document_element());
}

std::shared_ptr<TMessageHighlights> MessageHighlights() {
  // Held by the consoles; the first one asking creates it.
  static std::weak_ptr<TMessageHighlights> shared;
  // The static keeps only a weak reference, so once the last holder lets go, the next call starts
  // with an empty set and the default limit.
  std::shared_ptr<TMessageHighlights> p = shared.lock();
  if (!p) {
    p = std::make_shared<TMessageHighlights>();
    shared = p;
  }
  return p;
}

// ---- find rule dialog ------------------------------------------------------------------------------------

std::vector<uint8_t> ParseHexPattern(const std::string& Text) {
  std::string hex;
  // Blanks vanish before the digits are paired, so they need not stand between bytes: "f fd c"
  // becomes "FFDC" and gives the two bytes FF and DC.
  for (char c : Text)
    if (c != ' ' && c != '\t') hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string bytes;
  HexToStream(hex, bytes);  // odd length or a bad digit leaves it empty
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string HexPatternText(const std::vector<uint8_t>& Data) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < Data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", Data[i]);
    if (i) s += ' ';
    s += buf;
  }
  return s;
}

int32_t RuleMfgCode(int32_t PGN, int32_t MfgCode) {
  // The sign is tested before the cast, since -1 as an unsigned number would be 4294967295 and be
  // looked up as a PGN.
  return PGN >= 0 && IsProprietaryPGN(static_cast<uint32_t>(PGN)) ? MfgCode : 0;
}

bool PGNHasInstanceField(int32_t PGN, int32_t MfgCode) {
  if (PGN < 0) return false;
  const TPGNHeader* h =
      FindPGNHeader(static_cast<uint32_t>(PGN), static_cast<uint16_t>(RuleMfgCode(PGN, MfgCode) & 0xFFFF));
  return h && h->HasSourceIdentifier1();
}

IRawMessageFindPtr MakeFindRule(const TFindRuleFields& F) {
  std::shared_ptr<TRawMessageFind> rule;
  if (!F.N2kPage) {
    rule = std::make_shared<TNMEA0183MessageFind>(F.N0183Text);
  } else {
    // The value is clamped while still a double, because converting one outside 0..255 to uint8_t
    // is undefined. 300.7 gives 255 and -3 gives 0.
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0)); };
    rule = std::make_shared<TN2kMessageFind>(
        ParseHexPattern(F.Data), F.PGN, RuleMfgCode(F.PGN, F.MfgCode), F.UsePGN,
        static_cast<int32_t>(static_cast<int64_t>(std::trunc(F.Instance))), F.UseInstance, byte(F.Source),
        F.UseSource, byte(F.Destination), F.UseDestination);
  }
  rule->SetStartTime(F.StartTime);
  rule->SetUseStartTime(F.UseStartTime);
  rule->SetEndTime(F.EndTime);
  rule->SetUseEndTime(F.UseEndTime);
  return rule;
}

// F arrives as the caller's base values and is overwritten field by field, so whatever the rule
// type lacks is returned unchanged.
TFindRuleFields FieldsFromRule(const IRawMessageFind* Rule, TFindRuleFields F) {
  if (!Rule) return F;
  F.StartTime = Rule->GetStartTime();
  F.UseStartTime = Rule->GetUseStartTime();
  F.EndTime = Rule->GetEndTime();
  F.UseEndTime = Rule->GetUseEndTime();
  if (auto n0183 = dynamic_cast<const TNMEA0183MessageFind*>(Rule)) {
    F.N2kPage = false;
    F.N0183Text = n0183->FilterStr();
  } else if (auto n2k = dynamic_cast<const TN2kMessageFind*>(Rule)) {
    F.N2kPage = true;
    F.Data = HexPatternText(n2k->FindData());
    F.PGN = n2k->GetPGN();
    F.UsePGN = n2k->GetUsePGN();
    // MakeFindRule stores code 0 for a PGN that is not proprietary; copying that back would wipe
    // the code the dialog already shows.
    if (IsProprietaryPGN(static_cast<uint32_t>(std::max(0, F.PGN)))) F.MfgCode = n2k->GetMfgCode();
    // The unsigned step undoes the signed storage, so -1 shows as 4294967295 rather than as a
    // negative number.
    F.Instance = static_cast<uint32_t>(n2k->GetInstance());
    F.UseInstance = n2k->GetUseInstance();
    F.Source = n2k->GetSource();
    F.UseSource = n2k->GetUseSource();
    F.Destination = n2k->GetDestination();
    F.UseDestination = n2k->GetUseDestination();
  }
  return F;
}

std::string PGNRowPrefix(int32_t PGN, int32_t MfgCode) {
  char buf[40];
  // The padding to fixed width is what makes prefix search work: 126 becomes "   126", which
  // cannot match the row of 126208.
  if (PGN >= 0 && IsProprietaryPGN(static_cast<uint32_t>(PGN)))
    std::snprintf(buf, sizeof buf, "%6d, %4d", PGN, MfgCode);
  else
    std::snprintf(buf, sizeof buf, "%6d", PGN);
  return buf;
}

std::string MfgRowPrefix(int32_t MfgCode) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%5d", MfgCode);
  return buf;
}

int FirstRowStartingWith(const std::vector<std::string>& Rows, const std::string& Prefix) {
  // A row shorter than Prefix compares unequal and is passed over, while an empty Prefix matches
  // the first row.
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].compare(0, Prefix.size(), Prefix) == 0) return static_cast<int>(i);
  return -1;
}

namespace {
// Reads a whole decimal number with blanks around it allowed: " 12 " gives 12, while "12a" and an
// all-blank text fail. On failure v keeps its old value, which the callers rely on for their
// defaults.
bool ParseIntText(const std::string& s, int32_t& v) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  const auto e = s.find_last_not_of(' ');
  const std::string t = s.substr(b, e - b + 1);
  char* end = nullptr;
  const long x = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end) return false;
  v = static_cast<int32_t>(x);
  return true;
}
}  // namespace

bool ParsePGNRow(const std::string& Row, int32_t& PGN, int32_t& MfgCode) {
  const auto comma = Row.find(',');
  if (!ParseIntText(Row.substr(0, comma), PGN)) return false;
  // The code is optional. If it is absent or unreadable, MfgCode keeps the caller's value and the
  // row still counts as read.
  if (comma != std::string::npos && PGN >= 0 && IsProprietaryPGN(static_cast<uint32_t>(PGN))) {
    // The code is the text between the first and second comma, or up to the end of the row: for a
    // proprietary PGN, "126720,  275, Name" gives 275.
    const auto next = Row.find(',', comma + 1);
    int32_t code = 0;
    if (ParseIntText(Row.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1), code))
      MfgCode = code;
  }
  return true;
}

bool ParseMfgRow(const std::string& Row, int32_t& MfgCode) { return ParseIntText(Row.substr(0, Row.find(',')), MfgCode); }

TDateTime ReadTimeRow(TDateTime LocalDate, bool TimeValid, TDateTime LocalTimeOfDay) {
  // The whole part of a TDateTime is the day and the fraction is the time. Date 45000.8 with time
  // 0.25 gives 45000.25; without a valid time it gives 45001, the end of that day.
  const TDateTime day = std::floor(LocalDate);
  const TDateTime local = TimeValid ? day + (LocalTimeOfDay - std::floor(LocalTimeOfDay)) : day + 1;
  return local > 0 ? LocalToUtc(local) : 0;
}

TTimeRowText WriteTimeRow(TDateTime Utc) {
  TTimeRowText r;
  if (Utc <= 0) return r;
  const TDateTime local = UtcToLocal(Utc);
  r.Empty = false;
  r.LocalDate = std::floor(local);
  // Taking the floor off leaves a fraction from 0 up to but not including 1, the form ReadTimeRow
  // adds back to the date.
  r.LocalTimeOfDay = local - r.LocalDate;
  return r;
}

TDateTime DefaultRowTime(TDateTime Current, TDateTime DefStart, TDateTime DefEnd, bool StartRow) {
  const TDateTime def = StartRow ? DefStart : DefEnd;
  // With a store range of 100 to 200, a row time of 0 becomes 100 in the start row and 200 in the
  // end row, while 150 stays. A default of 0 or less means there is no usable time, and Current is
  // kept.
  if (def > 0 && (Current < DefStart || Current > DefEnd)) return def;
  return Current;
}

// ---- filters dialog --------------------------------------------------------------------------------------

void TFilterRows::Load(const TMessageFilters& Filters) {
  Rows.clear();
  Filters.Enum([this](const IRawMessageFind& f) {
    IRawMessageFindPtr copy = f.Clone();
    // A rule that cannot be cloned gets no row. Together with the null checks in Add and Replace
    // this keeps every row's Filter non-null, which WriteTo depends on.
    if (copy) Rows.push_back(TFilterRow{copy, f.GetEnabled(), f.GetDescription()});
  });
}

void TFilterRows::Add(IRawMessageFindPtr Rule) {
  if (!Rule) return;
  // The description is fetched before Rule is moved into the row; afterwards the pointer would be
  // null.
  std::string text = Rule->GetDescription();
  Rows.push_back(TFilterRow{std::move(Rule), true, std::move(text)});
}

void TFilterRows::Replace(int Index, IRawMessageFindPtr Rule) {
  if (!Rule || Index < 0 || Index >= Count()) return;
  Rows[Index].Text = Rule->GetDescription();
  Rows[Index].Filter = std::move(Rule);
}

void TFilterRows::Remove(int Index) {
  if (Index >= 0 && Index < Count()) Rows.erase(Rows.begin() + Index);
}

void TFilterRows::WriteTo(TMessageFilters* Filters) const {
  if (!Filters) return;
  Filters->Clear();
  for (const TFilterRow& r : Rows) {
    // The set gets its own clone, so later edits to its rules do not reach the rows. If cloning
    // gives nothing, the row's rule itself goes in and is then shared.
    IRawMessageFindPtr rule = r.Filter->Clone();
    if (!rule) rule = r.Filter;
    rule->SetEnabled(r.Checked);
    Filters->Add(rule);
  }
}

// ---- the console's filter sets ---------------------------------------------------------------------------

namespace {
// These strong references keep the common sets alive when no console uses them. Both are null
// until an Ensure method in common mode creates them.
struct TCommonFilterSets {
  std::shared_ptr<TMessageFilters> Accept, Dismiss;
};
TCommonFilterSets& CommonFilters() {
  static TCommonFilterSets sets;
  return sets;
}
}  // namespace

bool TConsoleFilterSets::SetUseCommonFilters(bool v) {
  // A new object is already in common mode with null pointers, so passing true at that point
  // changes nothing; the Ensure methods fetch the common sets later.
  if (v == FUseCommon) return false;
  FUseCommon = v;
  if (v) {
    // The common set may not exist yet, in which case null is copied here and the matching Ensure
    // method fills it in.
    FAccept = CommonFilters().Accept;
    FDismiss = CommonFilters().Dismiss;
  } else {
    FAccept.reset();
    FDismiss.reset();
  }
  return true;
}

TMessageFilters& TConsoleFilterSets::EnsureDismissFilters() {
  // Another console may have created the common set since this one last looked. Without this
  // second look a new set would replace it, and the consoles would no longer share one.
  if (FUseCommon && !FDismiss) FDismiss = CommonFilters().Dismiss;
  if (!FDismiss) {
    FDismiss = std::make_shared<TMessageFilters>();
    if (FUseCommon) CommonFilters().Dismiss = FDismiss;
  }
  return *FDismiss;
}

TMessageFilters& TConsoleFilterSets::EnsureAcceptFilters() {
  if (FUseCommon && !FAccept) FAccept = CommonFilters().Accept;
  if (!FAccept) {
    FAccept = std::make_shared<TMessageFilters>();
    // Publishing the new set is what lets the next common console find it; a private set is not
    // published.
    if (FUseCommon) CommonFilters().Accept = FAccept;
  }
  return *FAccept;
}

void TConsoleFilterSets::LoadFilters(const std::string& DismissText, const std::string& AcceptText,
                                     TRawMessages& Store) {
  TMessageFilters& dismiss = EnsureDismissFilters();
  dismiss.SetFilters(DismissText);
  // The store receives the text, not this set object. When the text yields no rules the store is
  // not called and keeps the dismiss filters it had.
  if (dismiss.Count() > 0) Store.SetDismissFilters(DismissText);
  TMessageFilters& accept = EnsureAcceptFilters();
  accept.SetFilters(AcceptText);
  if (accept.Count() > 0) Store.SetAcceptFilters(AcceptText);
}

std::string TConsoleFilterSets::SettingsSection(bool UseCommon, const std::string& ConsoleName) {
  return UseCommon ? "FormMessageConsole-Params" : ConsoleName + "-Params";
}

// ---- find and filtering ----------------------------------------------------------------------------------

TFindAgainResult FindAgain(const TRawMessages& Store, const IRawMessageFindPtr& Rule, int64_t FoundIndex,
                           bool FindForward) {
  TFindAgainResult r;
  if (!Rule) return r;
  // A copy is searched with, because FoundIndex is needed unchanged below to tell whether the
  // first try already began at an end.
  int64_t index = FoundIndex;
  for (int tries = 0; tries < 2; ++tries) {
    IRawMessagePtr m = Store.Find(Rule, index, FindForward);
    if (m) {
      r.Msg = m;
      r.FoundIndex = index;
      // A hit at 20 gives 15. Near the start the result is negative, 2 giving -3, so the caller
      // must be ready for a Top below 0.
      r.Top = index - 5;
      return r;
    }
    // Round once: the second try starts at the first (forward) or last (backward) message, unless the first
    // try already started there and so saw the whole view.
    if (FoundIndex < 0) break;
    index = -1;
    r.Wrapped = true;
  }
  // Wrapped stays true here if the second search ran and missed as well, so a hit is told by Msg
  // and not by Wrapped.
  r.FoundIndex = -1;
  return r;
}

int64_t ApplyFilteringKeepingTop(TRawMessages& Store, bool On, const IRawMessagePtr& Top) {
  // Filtering has to be switched first, because the position and the limits read below must belong
  // to the new view.
  Store.SetFiltering(On);
  if (!Top) return -1;
  const int64_t first = Store.FindFirstIndex(Top->GetUTCTimeStamp());
  int64_t mn = 0, mx = 0, unfiltered = 0;
  Store.GetViewMinMax(mn, mx, unfiltered);
  // The upper limit is exclusive: with a view of 0 to 10, position 9 is returned and 10 gives -1.
  return first >= mn && first < mx ? first : -1;
}

// ---- file dialogs ----------------------------------------------------------------------------------------

const char* const kLoadMessagesFilter =
    "Supported formats (*.txt,*.xml,*.ebl)|*.txt;*.xml;*.ebl|Simulator logs (*.txt)|*.txt|OpenSkipper logs "
    "(*.xml)|*.xml|Actisense logs (*.ebl)|*.ebl|All files|*.*";
const char* const kSaveMessagesFilter = "Simulator logs (*.txt)|*.txt";

std::string ExportMessagesFilter(bool HasExcel) {
  std::string f = "CSV files (locale formatting)|*.csv|CSV files|*.csv";
  // Excel comes last so that leaving it out does not shift the others. The order here must agree
  // with the numbers in ExportFormatForIndex.
  if (HasExcel) f += "|Excel files|*.xlsx";
  return f;
}

std::vector<TFileFilterPair> SplitFileFilter(const std::string& Filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t bar = Filter.find('|', start);
    parts.push_back(Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<TFileFilterPair> pairs;
  // Parts are taken two at a time and a last one without a partner is dropped, so "a|b|c" gives
  // only the pair a, b. An empty filter gives no pairs.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.push_back({parts[i], parts[i + 1]});
  return pairs;
}

namespace {

// The patterns of a mask list or of a description's parentheses ("*.txt;*.xml", "*.txt,*.xml", "*.txt *.xml").
std::vector<std::string> FilterPatterns(std::string_view Text) {
  std::vector<std::string> patterns;
  std::string pattern;
  for (const char c : Text) {
    if (c == ';' || c == ',' || c == ' ') {
      // Separators in a row yield no empty patterns, so "*.txt; *.xml" and "*.txt *.xml" compare
      // equal.
      if (!pattern.empty()) patterns.push_back(std::move(pattern));
      // A moved-from string has no guaranteed content, so it is cleared before the next pattern is
      // collected.
      pattern.clear();
    } else {
      pattern += c;
    }
  }
  if (!pattern.empty()) patterns.push_back(std::move(pattern));
  return patterns;
}

}  // namespace

std::string DialogFilterText(const TFileFilterPair& Pair) {
  // The dialog reads a type's patterns from the parentheses at its end, separated by blanks.
  std::string masks = Pair.Mask;
  std::replace(masks.begin(), masks.end(), ';', ' ');
  // A description that ends with its own patterns in parentheses ("Simulator logs (*.txt)") names them once.
  const std::string& d = Pair.Description;
  const size_t open = d.rfind('(');
  // The patterns are compared as lists, so different separators do not matter, but their order
  // does. In "Logs (*.txt)" the parenthesis is at 5 and the size is 12, so 12 - 5 - 2 = 5
  // characters, "*.txt", are compared.
  if (open != std::string::npos && d.back() == ')' &&
      FilterPatterns(std::string_view(d).substr(open + 1, d.size() - open - 2)) == FilterPatterns(Pair.Mask)) {
    // Finds the end of the words before the parenthesis, so any number of blanks there becomes
    // exactly one. A description that is only a pattern list leaves just the parentheses.
    const size_t end = d.find_last_not_of(' ', open == 0 ? 0 : open - 1);
    return (open == 0 || end == std::string::npos ? std::string() : d.substr(0, end + 1) + " ") + "(" + masks + ")";
  }
  return d + " (" + masks + ")";
}

int ExportFilterIndex(const std::vector<TFileFilterPair>& Pairs, const std::string& LastDescription) {
  // An empty LastDescription is never matched, even by a pair with an empty description, and falls
  // through to the first pair.
  for (size_t i = 0; i < Pairs.size(); ++i)
    if (!LastDescription.empty() && Pairs[i].Description == LastDescription) return static_cast<int>(i) + 1;
  return 1;
}

TSaveMessagesFormat ExportFormatForIndex(int Index) {
  // The numbers are the 1-based positions of the pairs from ExportMessagesFilter; a change there
  // must be made here too.
  switch (Index) {
    case 1: return tmsf_CSVLocale;
    case 2: return tmsf_CSV;
    case 3: return tmsf_Excel;
    default: return tmsf_Simulator;
  }
}

std::string DefaultLogFileName(TDateTime LocalTime, const std::string& Suffix) {
  // In this format "nn" stands for the minutes, since "mm" is the month.
  return FormatDateTime("yyyymmdd_hhnnss", LocalTime) + Suffix;
}

std::string FileNameWithExtension(const std::string& Name, const std::string& Mask) {
  if (Mask.size() < 2) return Name;
  // Only the leading "*" is cut off, so Mask has to be a single pattern such as "*.csv" and not a
  // list. With "*.txt", the name "Log.TXT" becomes "Log.TXT.txt".
  const std::string ext = Mask.substr(1);
  if (ext == ".*") return Name;
  if (Name.size() >= ext.size() && Name.compare(Name.size() - ext.size(), ext.size(), ext) == 0) return Name;
  return Name + ext;
}

int LoadFilterIndexFromText(const std::string& Text) {
  int32_t v = 1;
  if (!ParseIntText(Text, v)) return 1;
  // A number out of range falls back to 1 instead of the nearest limit: 101 gives 1, not 100. 0 is
  // kept.
  return v < 0 || v > 100 ? 1 : v;
}

// ---- enable rules ----------------------------------------------------------------------------------------

TConsoleActionStates ConsoleActionStates(const TConsoleActionInput& In) {
  TConsoleActionStates s;
  const bool idle = !In.Busy && !In.Playing;
  s.Clear = idle;
  s.Load = !In.MemoryLow && idle;
  s.SaveAll = In.HasStore && In.StoreCount > 0 && idle;
  s.Export = s.SaveAll;
  // Saving the filtered view does not ask for idle, so it stays available during playback. It
  // needs the counts to differ, since otherwise filtering leaves nothing out.
  s.SaveFiltered = In.TotalMessages != In.FilteredMessages && !In.Busy;
  s.Play = In.HasStore && In.FilteredMessages > 0 && !In.Playing;
  s.Step = s.Play;
  s.Pause = In.Playing;
  s.Stop = In.Playing;
  s.FiltersEnabled = !In.Playing;
  // Playback controls need an owned store and following needs one that is not owned, so the two
  // groups never show together.
  s.PlaybackVisible = In.OwnsStore && !In.ListMode;
  s.Find = In.HasStore && In.FilteredMessages > 0;
  s.FindAgain = s.Find;
  s.FollowVisible = !In.ListMode && !In.OwnsStore;
  // Following decides between this and StopFollow, so at most one of them is enabled.
  s.FollowThis = s.FollowVisible && In.RowClicked && !In.Following;
  s.StopFollow = s.FollowVisible && In.Following;
  // At the limit this is off even for a kind that already has a colour: with 2 of 2 entries no
  // further highlight is offered until one is removed.
  s.HighlightThis = In.RowClicked && In.HighlightCount < In.MaxHighLights;
  s.RemoveHighlight = In.RowClicked && In.ClickedHighlighted;
  s.ClearHighlights = In.HighlightCount > 0;
  return s;
}

// ---- playback --------------------------------------------------------------------------------------------

TConsolePlayback::TConsolePlayback(std::chrono::milliseconds MaxWait) : FMaxWait(MaxWait) {}

TConsolePlayback::~TConsolePlayback() {
  // The player is stopped before the store is detached, and the member itself is destroyed only
  // after this body. The store is not owned here, so the player must not hold on to it.
  if (FPlayback) {
    FPlayback->Stop();
    FPlayback->SetMessages(nullptr);
  }
}

void TConsolePlayback::EnsurePlayback(TRawMessages* Store) {
  if (!FPlayback) FPlayback = std::make_unique<TPlayback>(FMaxWait);
  // The store is set on each Play and Step, not just at creation, so the player follows the
  // console to another store.
  FPlayback->SetMessages(Store);
}

void TConsolePlayback::Play(TRawMessages* Store, bool Repeat) {
  EnsurePlayback(Store);
  // The repeat flag is set before the start so that playback begins with the caller's choice,
  // whatever an earlier run left behind.
  FPlayback->SetRepeatPlay(Repeat);
  FPlayback->Play();
}

void TConsolePlayback::Step(TRawMessages* Store) {
  EnsurePlayback(Store);
  FPlayback->PlayOne();
}

void TConsolePlayback::Pause() {
  if (FPlayback) FPlayback->Pause();
}

void TConsolePlayback::Stop() {
  if (FPlayback) FPlayback->Stop();
}

void TConsolePlayback::SetRepeat(bool v) {
  // Before the first Play or Step there is no player and the value is not remembered; Play brings
  // its own Repeat value anyway.
  if (FPlayback) FPlayback->SetRepeatPlay(v);
}

bool TConsolePlayback::Playing() const { return FPlayback && FPlayback->Playing(); }

}  // namespace tidewell
