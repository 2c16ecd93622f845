#pragma once

// What the console's tools decide without drawing anything: highlights and their settings text, the find
// rule dialog's values and rules, the filters dialog's rows, the console's filter sets (its own or the ones
// all consoles share), "Find again", filtering that keeps the top message, the file dialogs' filters and names,
// the enable rules of the actions and the playback controls. The windows only apply these. No Qt here.

#include "foundation/date_time.h"
#include "messages/message_filters.h"
#include "messages/message_find.h"
#include "messages/message_logs.h"
#include "messages/raw_messages.h"
#include "platform/color.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

class TPlayback;

// ---- highlights ------------------------------------------------------------------------------------------

struct TMessageHighlight {
  IRawMessageMatchPtr Msg;
  TColor bkColor = 255;
  // Attribute "Color" and the "MsgMatch" child (found or added).
  void GetXml(TXMLNode HighlightNode) const;
  // "Color" (255 when missing or not a number) and "MsgMatch" (empty source and ID when missing).
  void SetHighlight(TXMLNode HighlightNode);
};

// Colours for kinds of message, one set for all consoles. Only the first MaxMatch entries take part.
class TMessageHighlights {
 public:
  int32_t Count() const { return static_cast<int32_t>(MsgHighligthList.size()); }
  void Clear() { MsgHighligthList.clear(); }
  // One kind has one colour: the entry AMsg matches is removed, then {its match, colour} appended.
  void Add(const IRawMessage& AMsg, TColor abkColor);
  void Add(TMessageHighlight Highlight) { MsgHighligthList.push_back(std::move(Highlight)); }
  // Deletes the first entry AMsg matches.
  void Remove(const IRawMessage* AMsg);
  bool IsHighlighted(const IRawMessage* AMsg) const;
  TColor GetColor(const IRawMessage* AMsg, TColor Default) const;
  void GetXml(TXMLNode HighlightNodes) const;
  void SetHighlights(TXMLNode HighlightNodes);
  // The settings text: the "Highlights" element of a document declared ISO-8859-1.
  std::string SaveText() const;
  // Reads a settings text; empty does nothing, a text that does not parse leaves the set as it was.
  void LoadText(const std::string& Text);
  int32_t MaxMatch() const { return FMaxMatch; }
  void SetMaxMatch(int32_t v) { FMaxMatch = v; }
  const std::vector<TMessageHighlight>& Items() const { return MsgHighligthList; }

 private:
  int32_t FMaxMatch = 2;
  std::vector<TMessageHighlight> MsgHighligthList;
};

// The set all consoles share: created by the first console that asks, freed with the last holder.
std::shared_ptr<TMessageHighlights> MessageHighlights();

// ---- find rule dialog ------------------------------------------------------------------------------------

// The "Data" text: blanks removed, upper case, read as hex byte pairs; odd length or a bad digit gives none.
std::vector<uint8_t> ParseHexPattern(const std::string& Text);
// Bytes as hex pairs separated by blanks ("FF DC 01").
std::string HexPatternText(const std::vector<uint8_t>& Data);

// What the dialog shows, in rule terms (times in UTC).
struct TFindRuleFields {
  bool N2kPage = true;
  std::string N0183Text;
  std::string Data;
  int32_t PGN = 0;
  bool UsePGN = false;
  int32_t MfgCode = 2045;
  double Instance = 0;
  bool UseInstance = false;
  double Source = 255;
  bool UseSource = false;
  double Destination = 255;
  bool UseDestination = false;
  TDateTime StartTime = 0;
  bool UseStartTime = false;
  TDateTime EndTime = 0;
  bool UseEndTime = false;
};
IRawMessageFindPtr MakeFindRule(const TFindRuleFields& F);
// The fields of a rule; what the rule does not carry stays as in Base. Null gives Base.
TFindRuleFields FieldsFromRule(const IRawMessageFind* Rule, TFindRuleFields Base);

// The manufacturer code a rule keeps: the code for a proprietary PGN, else 0.
int32_t RuleMfgCode(int32_t PGN, int32_t MfgCode);
// The "Instance/ID" row shows for a PGN whose definition has a source identifier field.
bool PGNHasInstanceField(int32_t PGN, int32_t MfgCode);
// The start of the PGN list row of a PGN: "%6d", proprietary "%6d, %4d".
std::string PGNRowPrefix(int32_t PGN, int32_t MfgCode);
std::string MfgRowPrefix(int32_t MfgCode);
// Index of the first row that starts with Prefix, -1 when none.
int FirstRowStartingWith(const std::vector<std::string>& Rows, const std::string& Prefix);
// A PGN list row: the number before the first ',' and, for a proprietary PGN, the code after it.
bool ParsePGNRow(const std::string& Row, int32_t& PGN, int32_t& MfgCode);
bool ParseMfgRow(const std::string& Row, int32_t& MfgCode);

// A time row read: the local date, plus the time of day when the time field holds a valid one, else the
// midnight after the date; converted to UTC with the offset in force at that instant. 0 stays 0.
TDateTime ReadTimeRow(TDateTime LocalDate, bool TimeValid, TDateTime LocalTimeOfDay);
// A time row written: the local date and time of day of a UTC time; Empty for t <= 0.
struct TTimeRowText {
  bool Empty = true;
  TDateTime LocalDate = 0;
  TDateTime LocalTimeOfDay = 0;
};
TTimeRowText WriteTimeRow(TDateTime Utc);
// The time a row takes when the dialog opens: the store's first (start row) or last (end row) message time
// when the row's time lies outside the store's range, else the row's own.
TDateTime DefaultRowTime(TDateTime Current, TDateTime DefStart, TDateTime DefEnd, bool StartRow);

// ---- filters dialog --------------------------------------------------------------------------------------

struct TFilterRow {
  IRawMessageFindPtr Filter;
  bool Checked = true;
  std::string Text;
};
// The dialog's list: copies of the rules, so that a cancelled dialog leaves the console's set as it was.
class TFilterRows {
 public:
  void Load(const TMessageFilters& Filters);
  void Add(IRawMessageFindPtr Rule);
  // The row takes the new rule and its description; the check mark stays.
  void Replace(int Index, IRawMessageFindPtr Rule);
  void Remove(int Index);
  void SetChecked(int Index, bool v) { Rows.at(Index).Checked = v; }
  // Empties Filters, then adds every row's rule in order with its enabled flag from the check mark.
  void WriteTo(TMessageFilters* Filters) const;
  const std::vector<TFilterRow>& Items() const { return Rows; }
  int Count() const { return static_cast<int>(Rows.size()); }

 private:
  std::vector<TFilterRow> Rows;
};

// ---- the console's filter sets ---------------------------------------------------------------------------

// A console's accept and dismiss sets: in common mode they are the sets all common consoles share.
class TConsoleFilterSets {
 public:
  bool UseCommonFilters() const { return FUseCommon; }
  // Changes the mode; false when unchanged. True takes the common sets, false forgets them (they stay common).
  bool SetUseCommonFilters(bool v);
  TMessageFilters* Accept() const { return FAccept.get(); }
  TMessageFilters* Dismiss() const { return FDismiss.get(); }
  TMessageFilters& EnsureDismissFilters();
  TMessageFilters& EnsureAcceptFilters();
  // Fills both sets from their settings texts and hands a set that holds rules to the store. Filtering is not
  // switched on.
  void LoadFilters(const std::string& DismissText, const std::string& AcceptText, TRawMessages& Store);
  // The settings section of both filter texts.
  static std::string SettingsSection(bool UseCommon, const std::string& ConsoleName);

 private:
  bool FUseCommon = true;
  std::shared_ptr<TMessageFilters> FAccept;
  std::shared_ptr<TMessageFilters> FDismiss;
};

// ---- find and filtering over the store -------------------------------------------------------------------

struct TFindAgainResult {
  IRawMessagePtr Msg;       // null: two misses, nothing selected
  int64_t FoundIndex = -1;  // store position of the hit
  int64_t Top = 0;          // the view starts here, so the hit stands on the sixth row
  bool Wrapped = false;     // the first try missed
};
// Searches from FoundIndex in the chosen direction; a miss searches once more from the first (forward) or last
// (backward) message.
TFindAgainResult FindAgain(const TRawMessages& Store, const IRawMessageFindPtr& Rule, int64_t FoundIndex,
                           bool FindForward);

// Switches filtering and says where the view starts so that Top (the message at the top before) stays on top,
// or the next newer message that passes: the first view position not older than it; -1 without one.
int64_t ApplyFilteringKeepingTop(TRawMessages& Store, bool On, const IRawMessagePtr& Top);

// ---- file dialogs ----------------------------------------------------------------------------------------

extern const char* const kLoadMessagesFilter;
extern const char* const kSaveMessagesFilter;
std::string ExportMessagesFilter(bool HasExcel);
struct TFileFilterPair {
  std::string Description;
  std::string Mask;
};
// "description|mask|description|mask..." as pairs.
std::vector<TFileFilterPair> SplitFileFilter(const std::string& Filter);
// A pair in the file dialog's own syntax: "description (mask mask)"; a description that ends with its masks in
// parentheses already keeps only that one list ("Simulator logs (*.txt)").
std::string DialogFilterText(const TFileFilterPair& Pair);
// The 1-based index of the pair whose description is LastDescription, else 1.
int ExportFilterIndex(const std::vector<TFileFilterPair>& Pairs, const std::string& LastDescription);
// 1 locale CSV, 2 CSV, 3 workbook, any other the program's log.
TSaveMessagesFormat ExportFormatForIndex(int Index);
// "yyyymmdd_hhnnss" of the local time, then Suffix ("_Tidewell_log", "_Tidewell_export").
std::string DefaultLogFileName(TDateTime LocalTime, const std::string& Suffix);
// Appends the mask's extension (".txt") unless it is ".*" or the name already ends with it (case counts).
std::string FileNameWithExtension(const std::string& Name, const std::string& Mask);
// The load dialog's remembered filter index: 0..100, default 1.
int LoadFilterIndexFromText(const std::string& Text);

// ---- enable rules ----------------------------------------------------------------------------------------

struct TConsoleActionInput {
  bool HasStore = true;
  int64_t StoreCount = 0;        // messages held, unfiltered
  int64_t TotalMessages = 0;     // the console's counts
  int64_t FilteredMessages = 0;
  bool Busy = false;             // a load or save runs
  bool Playing = false;
  bool MemoryLow = false;
  bool OwnsStore = false;
  bool ListMode = false;
  bool RowClicked = false;       // a row was clicked (ClickedMessage)
  bool ClickedHighlighted = false;
  bool Following = false;
  int32_t HighlightCount = 0;
  int32_t MaxHighLights = 2;
};
struct TConsoleActionStates {
  bool Clear = false, Load = false, SaveAll = false, Export = false, SaveFiltered = false;
  bool Play = false, Step = false, Pause = false, Stop = false;
  bool FiltersEnabled = false, PlaybackVisible = false;
  bool Find = false, FindAgain = false;
  bool FollowThis = false, StopFollow = false, FollowVisible = false;
  bool HighlightThis = false, RemoveHighlight = false, ClearHighlights = false;
};
TConsoleActionStates ConsoleActionStates(const TConsoleActionInput& In);

// ---- playback --------------------------------------------------------------------------------------------

// The recorded console's playback: created on the first Play or Step, handed the store on every call.
class TConsolePlayback {
 public:
  explicit TConsolePlayback(std::chrono::milliseconds MaxWait = std::chrono::milliseconds(0));
  // Stops, detaches the store and ends the thread.
  ~TConsolePlayback();
  void Play(TRawMessages* Store, bool Repeat);
  void Step(TRawMessages* Store);
  void Pause();
  void Stop();
  void SetRepeat(bool v);
  bool Playing() const;
  TPlayback* Playback() const { return FPlayback.get(); }

 private:
  void EnsurePlayback(TRawMessages* Store);
  std::chrono::milliseconds FMaxWait;
  std::unique_ptr<TPlayback> FPlayback;
};

}  // namespace tidewell
