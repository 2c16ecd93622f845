/*
 * Holds the criteria that find rules share and moves them between objects, XML, JSON and display
 * text. The XML and JSON constructors apply the same defaults, and GetXml writes the attributes
 * that the XML constructor reads. Time flags are stored raw but saved and described through their
 * getters, which also demand a time above 0. Subclasses supply the type name and, through CopyTo,
 * the object that Clone returns.
 */
#include "messages/message_find.h"

#include "foundation/hex_text.h"
#include "foundation/json_values.h"
#include "foundation/xml_values.h"

namespace tidewell {

namespace {

// A stored time: ISO 8601 UTC text; text that does not read leaves 0 (no bound).
TDateTime ReadIsoTime(const std::string& text) {
  TDateTime t = 0;
  // Returns a plain 0 on failure, whatever the parser left in t.
  if (text.empty() || !TryISO8601ToDate(text, t)) return 0;
  return t;
}

std::vector<uint8_t> ReadPattern(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // A partly converted pattern would stand for the wrong bytes, so bad hex yields none.
  if (!HexToBytes(hex, bytes)) bytes.clear();
  return bytes;
}

// Date and time in the user's locale; the time is left out at exactly midnight.
std::string LocalDateTimeText(TDateTime local) {
  const TFormatSettings fs = UserFormatSettings();
  const TDateTimeFields f = DecodeDateTime(local);
  std::string s = FormatDateTime(fs.ShortDateFormat, local, fs);
  if (f.Hour != 0 || f.Minute != 0 || f.Second != 0 || f.Millisecond != 0) {
    s += ' ';
    s += FormatDateTime(fs.LongTimeFormat, local, fs);
  }
  return s;
}

}  // namespace

TRawMessageFind::TRawMessageFind(std::vector<uint8_t> AFindData) : FFindData(std::move(AFindData)) {}

TRawMessageFind::TRawMessageFind(TXMLNode Node) {
  FEnabled = GetXMLAttrBool(Node, "Enabled", true);
  // The flag is kept as read even when its time is bad: UseStartTime set with an unreadable
  // StartTime leaves FStartTime 0, and GetUseStartTime then reports false.
  FUseStartTime = GetXMLAttrBool(Node, "UseStartTime", false);
  FStartTime = ReadIsoTime(GetXMLAttr(Node, "StartTime", ""));
  FUseEndTime = GetXMLAttrBool(Node, "UseEndTime", false);
  FEndTime = ReadIsoTime(GetXMLAttr(Node, "EndTime", ""));
  FFindData = ReadPattern(GetXMLAttr(Node, "Data", ""));
}

TRawMessageFind::TRawMessageFind(const TJSONValue& Json) {
  FEnabled = GetJSONBool(&Json, "Enabled", true);
  FUseStartTime = GetJSONBool(&Json, "UseStartTime", false);
  FStartTime = ReadIsoTime(GetJSONStr(&Json, "StartTime", ""));
  FUseEndTime = GetJSONBool(&Json, "UseEndTime", false);
  FEndTime = ReadIsoTime(GetJSONStr(&Json, "EndTime", ""));
  FFindData = ReadPattern(GetJSONStr(&Json, "Data", ""));
}

void TRawMessageFind::CopyTo(std::shared_ptr<TRawMessageFind>& Target) const {
  if (!Target) return;
  Target->FFindData = FFindData;
  Target->FEnabled = FEnabled;
  Target->FStartTime = FStartTime;
  Target->FEndTime = FEndTime;
  Target->FUseStartTime = FUseStartTime;
  Target->FUseEndTime = FUseEndTime;
}

IRawMessageFindPtr TRawMessageFind::Clone() const {
  // Starts null so that an overriding CopyTo can create its own class; the base CopyTo returns at
  // once on null, so without an override the result is null.
  std::shared_ptr<TRawMessageFind> target;
  CopyTo(target);
  return target;
}

std::string TRawMessageFind::GetDescription() const {
  std::string s = GetFilterType();
  const bool useStart = GetUseStartTime();
  if (useStart) s += ", time:" + LocalDateTimeText(UtcToLocal(FStartTime)) + "-";
  if (GetUseEndTime()) {
    // The start part already ends in a dash, so both bounds give ", time:A-B" and an end alone ",
    // time: -B".
    if (!useStart) s += ", time: -";
    s += LocalDateTimeText(UtcToLocal(FEndTime));
  }
  return s;
}

void TRawMessageFind::GetXml(TXMLNode Node) const {
  if (!Node) return;
  SetXMLAttr(GetFilterType(), Node, "Type");
  SetXMLAttrBool(FEnabled, Node, "Enabled");
  // A flag without a usable time is removed, not saved, while a time above 0 is written even with
  // its flag off, so a switched-off bound survives saving. Deleting clears values left in a reused
  // element.
  if (GetUseStartTime())
    SetXMLAttr("1", Node, "UseStartTime");
  else
    DeleteXMLAttr(Node, "UseStartTime");
  if (FStartTime > 0)
    SetXMLAttr(DateToISO8601(FStartTime), Node, "StartTime");
  else
    DeleteXMLAttr(Node, "StartTime");
  if (GetUseEndTime())
    SetXMLAttr("1", Node, "UseEndTime");
  else
    DeleteXMLAttr(Node, "UseEndTime");
  if (FEndTime > 0)
    SetXMLAttr(DateToISO8601(FEndTime), Node, "EndTime");
  else
    DeleteXMLAttr(Node, "EndTime");
  if (!FFindData.empty()) SetXMLAttr(BytesToHex(FFindData), Node, "Data");
}

TRawMessageMatch::TRawMessageMatch(std::string ASource, std::string AMsgID)
    : FSource(std::move(ASource)), FMsgID(std::move(AMsgID)) {}

TRawMessageMatch::TRawMessageMatch(TXMLNode MatchNode)
    : FSource(GetXMLAttr(MatchNode, "Source", "")), FMsgID(GetXMLAttr(MatchNode, "MsgID", "")) {}

// Writes the two attributes that the node constructor reads back.
void TRawMessageMatch::GetXml(TXMLNode MatchNode) const {
  SetXMLAttr(FSource, MatchNode, "Source");
  SetXMLAttr(FMsgID, MatchNode, "MsgID");
}

}  // namespace tidewell
