/*
 * Turns text typed as message blocks into NMEA 2000 messages and edits the "frame:" key of a typed
 * line. Text goes through SplitAnyMessageLines, then ParseAnyMessageBlock finds the header above
 * the caret, gathers its data lines and has ParseAnyMessage read each message; BuildAnyMessage
 * makes the result ready to send. Key look-ups expect lines from AnyMessageCleanLine, since the
 * keys are matched in lower case. Each key taken is cut out of the header, so whatever remains
 * there is read as data bytes. The functions share no state.
 */
#include "node/n2k_any_message.h"

#include "foundation/number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tidewell {
namespace {

bool IsCut(char c) { return c == ';' || c == ',' || c == ':' || c == ' ' || c == '\t'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// One leading sign is allowed, but a sign alone or an empty string is not a number. ReadId thus
// leaves "-5" decimal and then refuses it as negative.
bool AllDecimal(std::string_view s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// An "id:" / "canid:" value: "0x" as "$", a value that is not a decimal integer read as hexadecimal.
std::optional<int64_t> ReadId(std::string v) {
  if (v.rfind("0x", 0) == 0) v.replace(0, 2, 1, '$');
  // "1234" stays decimal while "12ab" becomes "$12ab". Only a lower-case "0x" is recognised above,
  // which cleaned lines guarantee.
  if (!AllDecimal(v) && (v.empty() || v[0] != '$')) v.insert(v.begin(), '$');
  int64_t n = 0;
  if (!TryStrToInt64(v, n) || n < 0) return std::nullopt;
  return n;
}

uint8_t ReadHexByte(std::string_view piece) {
  if (!piece.empty() && piece[0] == '$') piece.remove_prefix(1);
  else if (piece.size() >= 2 && piece[0] == '0' && piece[1] == 'x') piece.remove_prefix(2);
  if (piece.empty()) return 0;
  std::string hex(1, '$');
  hex.append(piece);
  int64_t n = 0;
  if (!TryStrToInt64(hex, n)) return 0;
  // Only the low eight bits are kept, so "1ff" gives 0xFF.
  return static_cast<uint8_t>(n & 0xFF);
}

}  // namespace

TAnyMessageId SplitAnyMessageId(uint32_t Id) {
  TAnyMessageId r;
  r.Priority = static_cast<uint8_t>((Id >> 26) & 7);
  r.Source = static_cast<uint8_t>(Id & 0xFF);
  // This byte decides whether bits 8-15 belong to the PGN or hold a destination. 0x09F80164 has
  // 0xF8 here: priority 2, PGN 0x1F801 (129025), source 100, destination 255.
  const uint32_t pf = (Id >> 16) & 0xFF;
  if (pf >= 240) {
    r.Destination = 255;
    r.PGN = (Id >> 8) & 0x3FFFF;
  } else {
    r.Destination = static_cast<uint8_t>((Id >> 8) & 0xFF);
    // The low byte of the PGN stays 0 because those bits hold the address: 0x18EA1664 gives PGN
    // 0xEA00 (59904), destination 22, priority 6.
    r.PGN = ((Id >> 16) & 0x3FF) << 8;
  }
  return r;
}

std::string AnyMessageCleanLine(std::string_view Line) {
  // The comment goes before trimming, so a line holding only a comment comes out empty and ends a
  // block like a blank one.
  if (size_t c = Line.find("//"); c != std::string_view::npos) Line = Line.substr(0, c);
  std::string s = Trim(Line);
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool IsAnyMessageHeaderLine(std::string_view CleanLine) {
  return CleanLine.find("pgn:") != std::string_view::npos || CleanLine.find("id:") != std::string_view::npos;
}

std::optional<std::string> TakeAnyMessageKey(std::string& CleanLine, std::string_view Key) {
  size_t pos = 0;
  while ((pos = CleanLine.find(Key, pos)) != std::string::npos) {
    // A match inside a longer word is passed over: "id:" in "canid:" follows an 'n', so the search
    // goes on one character later.
    if (pos == 0 || IsCut(CleanLine[pos - 1])) break;
    ++pos;
  }
  if (pos == std::string::npos) return std::nullopt;
  size_t i = pos + Key.size();
  while (i < CleanLine.size() && IsBlank(CleanLine[i])) ++i;
  const size_t vb = i;
  while (i < CleanLine.size() && !IsCut(CleanLine[i])) ++i;
  std::string value = CleanLine.substr(vb, i - vb);
  // The separator after the value goes with it, so that what stays of the line is only data.
  while (i < CleanLine.size() && IsBlank(CleanLine[i])) ++i;
  if (i < CleanLine.size() && (CleanLine[i] == ',' || CleanLine[i] == ';')) ++i;
  while (i < CleanLine.size() && IsBlank(CleanLine[i])) ++i;
  // From "pgn:129025, 01 02" the value is "129025" and "01 02" stays. When the key is not found
  // the line is left as it was.
  CleanLine.erase(pos, i - pos);
  return value;
}

void AppendAnyMessageData(std::string_view CleanLine, std::vector<uint8_t>& Data) {
  std::string rest = Trim(CleanLine);
  std::string_view r = rest;
  // A cut at the end of a line adds no byte, since nothing is left after it: "12," is one byte. A
  // cut at the start does: ",12" gives 0 and 0x12.
  while (!r.empty()) {
    size_t i = 0;
    while (i < r.size() && !IsCut(r[i])) ++i;
    Data.push_back(ReadHexByte(r.substr(0, i)));
    if (i >= r.size()) break;
    // Blanks next to a ';', ',' or ':' belong to that one cut: "01 , 02" is two bytes, "12,,13" three.
    size_t j = i;
    while (j < r.size() && IsBlank(r[j])) ++j;
    if (j < r.size() && IsCut(r[j])) ++j;
    while (j < r.size() && IsBlank(r[j])) ++j;
    r.remove_prefix(j);
  }
}

std::optional<TAnyMessage> ParseAnyMessage(std::string_view Header, const std::vector<std::string>& DataLines,
                                           const TAnyMessageDefaults& Defaults) {
  std::string line(Header);
  TAnyMessage m;
  bool made = false;
  if (auto f = TakeAnyMessageKey(line, "frame:")) m.SingleFrame = (*f == "1");
  // -1 marks a missing or unreadable PGN and lets "id:" and then "canid:" be tried; PGN 0 is
  // accepted.
  int64_t pgn = -1;
  if (auto p = TakeAnyMessageKey(line, "pgn:")) pgn = StrToInt64Def(*p, -1);
  if (pgn >= 0) {
    // Removes the key even when its value is unreadable, in which case the default is used as for
    // a missing key.
    auto intKey = [&line](std::string_view key, int def) {
      auto v = TakeAnyMessageKey(line, key);
      return v ? StrToIntDef(*v, def) : def;
    };
    m.Source = intKey("source:", Defaults.Source);
    m.Destination = intKey("dest:", Defaults.Destination);
    m.Priority = intKey("pri:", Defaults.Priority);
    m.PGN = static_cast<uint32_t>(pgn);
    made = true;
  } else if (auto id = TakeAnyMessageKey(line, "id:")) {
    if (auto n = ReadId(*id)) {
      // Only 29 bits count, so 0x98EA1664 is read as 0x18EA1664.
      const TAnyMessageId s = SplitAnyMessageId(static_cast<uint32_t>(*n & 0x1FFFFFFF));
      m.Priority = s.Priority;
      m.Destination = s.Destination;
      m.Source = s.Source;
      m.PGN = s.PGN;
      made = true;
    }
  }
  if (!made) {
    if (auto c = TakeAnyMessageKey(line, "canid:")) {
      if (auto n = ReadId(*c)) {
        m.RawCAN = true;
        m.CANId = static_cast<uint32_t>(*n & 0x1FFFFFFF);
        made = true;
      }
    }
  }
  if (!made) return std::nullopt;
  // This must follow the taking of the keys, or their text would be read as bytes. Data on the
  // header line comes before that of the lines below.
  AppendAnyMessageData(line, m.Data);
  for (const std::string& d : DataLines) AppendAnyMessageData(d, m.Data);
  return m;
}

std::vector<std::string> SplitAnyMessageLines(std::string_view Text) {
  std::vector<std::string> lines;
  size_t b = 0;
  // The test includes the end of the text, so empty text gives one empty line and text ending in
  // '\n' gives a last empty one.
  while (b <= Text.size()) {
    size_t e = Text.find('\n', b);
    if (e == std::string_view::npos) e = Text.size();
    std::string_view l = Text.substr(b, e - b);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.emplace_back(l);
    b = e + 1;
  }
  return lines;
}

int FindAnyMessageHeaderLine(const std::vector<std::string>& Lines, int CaretLine) {
  if (CaretLine < 0 || CaretLine >= static_cast<int>(Lines.size())) return -1;
  for (int i = CaretLine; i >= 0; --i) {
    const std::string c = AnyMessageCleanLine(Lines[i]);
    if (c.empty()) return -1;
    if (IsAnyMessageHeaderLine(c)) return i;
  }
  return -1;
}

std::optional<std::pair<int, int>> AnyMessageBlockLines(const std::vector<std::string>& Lines, int CaretLine) {
  const int h = FindAnyMessageHeaderLine(Lines, CaretLine);
  if (h < 0) return std::nullopt;
  int last = h;
  while (last + 1 < static_cast<int>(Lines.size()) && !AnyMessageCleanLine(Lines[last + 1]).empty()) ++last;
  return std::make_pair(h, last);
}

// Reading starts at the nearest header at or above the caret, so earlier messages of the same
// block are left out.
std::vector<TAnyMessage> ParseAnyMessageBlock(const std::vector<std::string>& Lines, int CaretLine,
                                              const TAnyMessageDefaults& Defaults) {
  std::vector<TAnyMessage> out;
  int i = FindAnyMessageHeaderLine(Lines, CaretLine);
  if (i < 0) return out;
  const int n = static_cast<int>(Lines.size());
  // Each round starts on a header and ends with j on the next header, an empty line or the end; j
  // is at least i + 1, so the loop always advances.
  while (i < n) {
    const std::string header = AnyMessageCleanLine(Lines[i]);
    if (header.empty() || !IsAnyMessageHeaderLine(header)) break;
    std::vector<std::string> data;
    int j = i + 1;
    for (; j < n; ++j) {
      std::string c = AnyMessageCleanLine(Lines[j]);
      if (c.empty() || IsAnyMessageHeaderLine(c)) break;
      data.push_back(std::move(c));
    }
    auto m = ParseAnyMessage(header, data, Defaults);
    // IsAnyMessageHeaderLine accepts a key anywhere, so a line such as "xid:5" gets here without
    // giving a message. Those already read are still returned.
    if (!m) break;
    out.push_back(std::move(*m));
    i = j;
  }
  return out;
}

TN2kMessagePtr BuildAnyMessage(const TAnyMessage& Msg, bool SendAsTP) {
  auto m = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  // A raw identifier is used as it stands; SingleFrame and SendAsTP have no effect on it.
  if (Msg.RawCAN) {
    m->StartMsg(static_cast<int32_t>(Msg.CANId));
  } else {
    TN2kMsgOptionsSet opts;
    if (Msg.SingleFrame) opts = opts | TN2kMsgOptions::tN2kmo_ForceSingleFrame;
    if (SendAsTP) opts = opts | TN2kMsgOptions::tN2kmo_useTP;
    m->StartMsg(Msg.Source, Msg.Destination, Msg.Priority, static_cast<int32_t>(Msg.PGN), opts);
  }
  for (uint8_t b : Msg.Data) m->AddByte(b);
  m->EndMsg();
  return m;
}

bool AnyMessageLineSingleFrame(std::string_view Line) {
  std::string clean = AnyMessageCleanLine(Line);
  const auto v = TakeAnyMessageKey(clean, "frame:");
  return v && *v == "1";
}

std::string SetAnyMessageLineSingleFrame(std::string_view Line, bool Single) {
  const char value = Single ? '1' : '0';
  // Only the text before a comment holds keys; the search ignores case.
  const size_t end = std::min(Line.find("//"), Line.size());
  // Lower-casing keeps the length, so positions found in this copy also fit the original line.
  std::string lower(Line.substr(0, end));
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  size_t pos = 0;
  while ((pos = lower.find("frame:", pos)) != std::string::npos) {
    if (pos == 0 || IsCut(lower[pos - 1])) break;
    ++pos;
  }
  std::string out(Line);
  // "  pgn:1" becomes "  frame:1, pgn:1" when Single is set.
  if (pos == std::string::npos) {
    size_t at = 0;
    while (at < out.size() && IsBlank(out[at])) ++at;
    out.insert(at, std::string("frame:") + value + ", ");
    return out;
  }
  // 6 is the length of "frame:". An empty value makes a range of no characters, so the digit is
  // simply inserted.
  size_t i = pos + 6;
  while (i < end && IsBlank(out[i])) ++i;
  size_t e = i;
  while (e < end && !IsCut(out[e])) ++e;
  out.replace(i, e - i, 1, value);
  return out;
}

int AnyMessageTimerInterval(double PeriodMs) {
  // Written as a negation so that NaN also gives 0, as zero and negative periods do.
  if (!(PeriodMs > 0)) return 0;
  const double whole = std::floor(PeriodMs);
  // 0.5 gives 50 and 1999.9 gives 1999. The upper limit is the largest int, applied before the
  // conversion, which could not hold more.
  return whole < 50 ? 50 : static_cast<int>(std::min(whole, 2147483647.0));
}

}  // namespace tidewell
