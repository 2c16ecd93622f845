#include "node/group_function_commands.h"

#include "definitions/pgn_field.h"
#include "definitions/pgn_header.h"
#include "foundation/number_text.h"
#include "messages/n2k_field_coding.h"
#include "messages/n2k_pgn_kinds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tidewell {

namespace {

constexpr uint32_t kGroupFunctionPGN = 126208;

TN2kMessagePtr NewOut() { return std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity); }

// Whole milliseconds for the 4-byte interval; out of range reads as the largest value below the special ones.
uint32_t IntervalMs(double Ms) {
  if (!std::isfinite(Ms) || Ms <= 0) return 0;
  return static_cast<uint32_t>(std::min(std::llround(Ms), 0xFFFFFFFDll));
}

}  // namespace

// ---- One pair

const TN2kPGNField* GroupFunctionPairField(const TPGNHeader* Header, uint32_t Field) {
  if (!Header || Field == 0 || Field > Header->GetFixedFieldCount()) return nullptr;
  const TN2kPGNFieldInfo* e = Header->FieldEntry(Field);
  if (!e || !e->Field) return nullptr;
  // Reserved fields are never commanded, except the second field of a proprietary PGN.
  if (e->Field->IsReserved() && !(IsProprietaryPGN(Header->PGN) && Field == 2)) return nullptr;
  return e->Field.get();
}

const TN2kPGNField* TGroupFunctionPair::FieldDefinition() const {
  return GroupFunctionPairField(Header, Field);
}

bool TGroupFunctionPair::IsTextField() const {
  return dynamic_cast<const TN2kPGNStrField*>(FieldDefinition()) != nullptr;
}

bool TGroupFunctionPair::IsEnumField() const {
  return dynamic_cast<const TN2kPGNEnumField*>(FieldDefinition()) != nullptr;
}

bool TGroupFunctionPair::IsReservedField() const {
  const TN2kPGNField* f = FieldDefinition();
  return f && f->IsReserved();
}

bool TGroupFunctionPair::IsBinaryField() const {
  if (!UsesDefinition() || IsReservedField()) return false;
  const TN2kPGNField* f = FieldDefinition();
  return dynamic_cast<const TN2kPGNNAMEField*>(f) != nullptr || dynamic_cast<const TN2kPGNHexField*>(f) != nullptr;
}

namespace {

// The bits of a field written bit for bit, at most 64.
int BinaryBits(const TN2kPGNField* f) { return std::min(f->BitLength > 0 ? int{f->BitLength} : f->ByteLen * 8, 64); }

}  // namespace

bool TGroupFunctionPair::IsWideBinaryField() const {
  return IsBinaryField() && BinaryBits(FieldDefinition()) > std::numeric_limits<double>::digits;
}

bool TGroupFunctionPair::BinaryCode(uint64_t& Code) const {
  const int bits = BinaryBits(FieldDefinition());
  if (ValueText) {
    uint64_t typed = 0;
    if (!TryStrToUInt64(*ValueText, typed) || (bits < 64 && (typed >> bits) != 0)) return false;
    Code = typed;
    return true;
  }
  if (!(std::isfinite(Value) && Value >= 0 && Value == std::floor(Value) && Value < std::ldexp(1.0, bits)))
    return false;
  Code = static_cast<uint64_t>(Value);
  return true;
}

std::string TGroupFunctionPair::ValueProblem() const {
  // The field number goes out in one byte: a larger one would command another field.
  if (Field > kLargestGroupFunctionPairField)
    return "Field number takes a whole number from 0 to " + std::to_string(kLargestGroupFunctionPairField);
  if (!IsBinaryField()) return NarrowFieldProblem();
  uint64_t code = 0;
  if (BinaryCode(code)) return {};
  const TN2kPGNField* f = FieldDefinition();
  const int bits = BinaryBits(f);
  const uint64_t largest = bits >= 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << bits) - 1;
  return f->Description + " takes a whole number from 0 to " + std::to_string(largest) + " (" + std::to_string(bits) +
         " bits)";
}

std::string TGroupFunctionPair::NarrowFieldProblem() const {
  // A field narrower than its bytes goes out in whole bytes, where the writers' codes for "out of range" and
  // "not available" are those of the bytes, not of the field: a value whose code the field's bits cannot hold
  // would reach the receiver as some other value of the field, so it is refused with the field's range.
  if (!UsesDefinition() || IsReservedField() || IsTextField()) return {};
  const TN2kPGNField* f = FieldDefinition();
  const int bits = f->BitLength;
  if (bits <= 0 || bits >= f->ByteLen * 8 || bits > 32) return {};
  // "Not available" is all ones in the field's bits: a field of one bit has no such code (all ones is 1).
  if (Value == N2kDoubleNA && bits > 1) return {};
  double offset = 0;
  if (const auto* shifted = dynamic_cast<const TN2kPGNDoubleOffsetField*>(f)) offset = shifted->FOffset;
  const double scale = f->GetResolution();
  if (scale == 0 || !std::isfinite(scale)) return {};
  const bool sign = f->Signed;
  const double lowest = sign ? -std::ldexp(1.0, bits - 1) : 0.0;
  const double highest = sign ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
  const double quotient = (Value - offset) / scale;
  const double code = std::nearbyint(quotient);
  // An unsigned field's writer sends anything below zero as its "out of range", even what rounds to zero.
  if (std::isfinite(code) && code >= lowest && code <= highest && (sign || quotient >= 0)) return {};
  const bool whole = scale == 1 && offset == 0;
  return f->Description + " takes " + (whole ? "a whole number" : "a value") + " from " +
         FormatGeneral(lowest * scale + offset) + " to " + FormatGeneral(highest * scale + offset) + " (" +
         std::to_string(bits) + " bits)";
}

namespace {

// The bytes AddVarStr writes for Text: a text that ISO-8859-1 cannot hold goes as UTF-16, two bytes or more a
// character, so the count is taken from the writer itself.
int VarTextBytes(const std::string& Text) {
  TN2kMessage m("N2k out", TN2kMessage::DefaultCapacity);
  m.StartMsg(0, 255, 7, kGroupFunctionPGN);
  m.AddVarStr(Text, 70);
  m.EndMsg();
  return static_cast<int>(m.Data().size());
}

// A value of 5 to 7 bytes of a number field (a user's definition may hold one), scaled and rounded, with the
// codes of the narrower writers: all ones (the largest positive number when signed) for not available, one less
// for out of range.
void AddWideScaledValue(TN2kMessage& Msg, double Value, double Scale, bool Available, bool Signed, int Bytes) {
  const int bits = Bytes * 8;
  const uint64_t na = Signed ? (uint64_t{1} << (bits - 1)) - 1 : (uint64_t{1} << bits) - 1;
  const uint64_t outOfRange = na - 1;
  uint64_t code = na;
  if (Available && Value != N2kDoubleNA) {
    const double scaled = std::nearbyint(Value / Scale);
    const double lower = Signed ? -std::ldexp(1.0, bits - 1) : 0.0;
    if (std::isnan(scaled) || scaled < lower || scaled >= static_cast<double>(outOfRange)) {
      code = outOfRange;
    } else {
      // Two's complement in the field's width.
      code = static_cast<uint64_t>(static_cast<int64_t>(scaled)) & ((uint64_t{1} << bits) - 1);
    }
  }
  for (int i = 0; i < Bytes; ++i) Msg.AddByte(static_cast<uint8_t>(code >> (8 * i)));
}

}  // namespace

bool IsGroupFunctionPairByteCount(int Bytes) {
  return (Bytes >= 0 && Bytes <= 4) || Bytes == 8;
}

int TGroupFunctionPair::GetBytes() const {
  if (!UsesDefinition()) {
    if (Header && Field == 0 && !Raw) return 0;
    // A text goes out in the count given (a fixed text fills it), a variable text whole whatever count is given
    // (none given: the pair is left out); a number only in a width it has a writer for.
    if (IsTextField()) return Bytes > 0 && FieldDefinition()->IsVariableLength() ? VarTextBytes(Text) : std::max(Bytes, 0);
    return IsGroupFunctionPairByteCount(Bytes) ? Bytes : 0;
  }
  const TN2kPGNField* f = FieldDefinition();
  if (IsTextField() && f->IsVariableLength()) return VarTextBytes(Text);
  return f->ByteLen;
}

double TGroupFunctionPair::GetMultiplier() const {
  return UsesDefinition() ? FieldDefinition()->GetResolution() : Multiplier;
}

bool TGroupFunctionPair::GetSigned() const { return UsesDefinition() ? FieldDefinition()->Signed : Signed; }

bool TGroupFunctionPair::GetCheckOK() const {
  // The multiplier in sight scales what goes out without a definition, or with "Raw" over one: refused, it holds
  // the pair back rather than let the last good one go out unseen. Out of sight (field 0 of a known PGN without
  // "Raw", a pair that writes nothing) it holds nothing back: a red edit nobody can see would grey Send unexplained.
  const bool multiplierInSight = Raw || (!FieldDefinition() && (!Header || Field != 0));
  if (multiplierInSight && !MultiplierValid) return false;
  // A value frame out of sight, whose value does not go out, holds nothing back.
  const bool valueFromFrame = !IsTextField() && !(IsBinaryField() && ValueText);
  return (ValueValid || !valueFromFrame) && ValueProblem().empty();
}

bool TGroupFunctionPair::IsWritten() const {
  if (Field > kLargestGroupFunctionPairField) return false;
  const int bytes = GetBytes();
  if (IsTextField()) return bytes > 0;
  if (!ValueProblem().empty()) return false;
  return bytes >= 1 && bytes <= 8;
}

void TGroupFunctionPair::AddPairData(TN2kMessage& Msg) const {
  if (Field > kLargestGroupFunctionPairField) return;
  const int bytes = GetBytes();
  // A text field sends the typed text, "Raw" or not: a number in its place would be no text at all. With "Raw"
  // and no bytes chosen the pair is not counted, so it adds nothing.
  if (IsTextField()) {
    if (bytes == 0) return;
    Msg.AddByte(static_cast<uint8_t>(Field));
    if (FieldDefinition()->IsVariableLength()) Msg.AddVarStr(Text, 70);
    else Msg.AddStr(Text, bytes);
    return;
  }
  // An address or a NAME is a bit pattern, not a scaled number: every value of the field's width goes out as it
  // is (all ones too, which a receiver reads as "no address"), never as another pattern, as the number writers'
  // codes for "out of range" would make of it. A value the field cannot hold is refused (GetCheckOK), and so is
  // one a field narrower than its bytes cannot hold.
  if (!IsWritten()) return;
  if (IsBinaryField()) {
    uint64_t code = 0;
    if (!BinaryCode(code)) return;
    Msg.AddByte(static_cast<uint8_t>(Field));
    for (int i = 0; i < bytes; ++i) Msg.AddByte(static_cast<uint8_t>(code >> (8 * i)));
    return;
  }
  const bool available = !(UsesDefinition() && IsReservedField());
  double plain = available ? Value : N2kDoubleNA;
  // A field narrower than its bytes says "not available" with its own bits (all ones, but the sign of a signed
  // field): the writers' codes for its bytes, cut to the field's bits, would read as a value (-1, or the field's
  // "out of range").
  if (UsesDefinition() && available && plain == N2kDoubleNA) {
    const TN2kPGNField* f = FieldDefinition();
    if (f->BitLength > 1 && f->BitLength < f->ByteLen * 8 && f->BitLength <= 32) {
      const uint64_t na = (uint64_t{1} << (f->BitLength - (f->Signed ? 1 : 0))) - 1;
      Msg.AddByte(static_cast<uint8_t>(Field));
      for (int i = 0; i < bytes; ++i) Msg.AddByte(static_cast<uint8_t>(na >> (8 * i)));
      return;
    }
  }
  if (UsesDefinition()) {
    const auto* number = dynamic_cast<const TN2kPGNDoubleField*>(FieldDefinition());
    // A float field holds the value itself in IEEE bytes, not a scaled whole number.
    if (number && (number->Writer == WriteBufFloat32 || number->Writer == WriteBufFloat64)) {
      const int width = number->Writer == WriteBufFloat32 ? 4 : 8;
      uint8_t raw[8] = {};
      number->Writer(plain, 1, 0, TN2kBytes(raw, static_cast<size_t>(width)));
      Msg.AddByte(static_cast<uint8_t>(Field));
      for (int i = 0; i < width; ++i) Msg.AddByte(raw[i]);
      return;
    }
    // The receiver adds the field's offset to the scaled code, so the code is taken from the value less it.
    if (const auto* shifted = dynamic_cast<const TN2kPGNDoubleOffsetField*>(number); shifted && plain != N2kDoubleNA)
      plain -= shifted->FOffset;
  }
  double scale = GetMultiplier();
  double value = plain;
  // The value over a zero multiplier is no number the field can hold: it goes out as out of range, never as
  // the value unscaled, which the user did not ask for.
  if (available && (scale == 0 || !std::isfinite(scale))) {
    value = plain < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    scale = 1;
  }
  const bool sign = GetSigned();
  switch (bytes) {
    case 1:
      Msg.AddByte(static_cast<uint8_t>(Field));
      sign ? Msg.Add1ByteDouble(value, scale, available) : Msg.Add1ByteUDouble(value, scale, available);
      break;
    case 2:
      Msg.AddByte(static_cast<uint8_t>(Field));
      sign ? Msg.Add2ByteDouble(value, scale, available) : Msg.Add2ByteUDouble(value, scale, available);
      break;
    case 3:
      Msg.AddByte(static_cast<uint8_t>(Field));
      sign ? Msg.Add3ByteDouble(value, scale, available) : Msg.Add3ByteUDouble(value, scale, available);
      break;
    case 4:
      Msg.AddByte(static_cast<uint8_t>(Field));
      sign ? Msg.Add4ByteDouble(value, scale, available) : Msg.Add4ByteUDouble(value, scale, available);
      break;
    case 8:
      Msg.AddByte(static_cast<uint8_t>(Field));
      Msg.Add8ByteDouble(value, scale, available);
      break;
    case 5:
    case 6:
    case 7:
      // Widths a field definition may hold though "Bytes" offers none of them.
      Msg.AddByte(static_cast<uint8_t>(Field));
      AddWideScaledValue(Msg, value, scale, available, sign, bytes);
      break;
    default:
      break;
  }
}

bool ParseGroupFunctionMultiplier(const std::string& Text, double& Value) {
  std::string t = Text;
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  if (!TryStrToFloat(t, v) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

size_t GroupFunctionPairBytes(const TGroupFunctionPair& Pair) {
  return Pair.IsWritten() ? 1 + static_cast<size_t>(Pair.GetBytes()) : 0;
}

size_t GroupFunctionPairsThatFit(const std::vector<TGroupFunctionPair>& Pairs, size_t HeaderBytes) {
  size_t used = HeaderBytes, n = 0;
  for (const TGroupFunctionPair& p : Pairs) {
    used += GroupFunctionPairBytes(p);
    if (used > kGroupFunctionMaxBytes) break;
    ++n;
  }
  return n;
}

void AddGroupFunctionPairs(TN2kMessage& Msg, const std::vector<TGroupFunctionPair>& Pairs) {
  // Only the pairs AddPairData writes are counted: a count with a pair the message does not hold makes the rest
  // unreadable to the receiver. So are only the pairs one message has room for, whole: a text cut short, or a
  // pair counted but left out, would be read as something the sender never meant.
  const size_t fit = GroupFunctionPairsThatFit(Pairs, Msg.Data().size() + 1);
  const auto count = std::count_if(Pairs.begin(), Pairs.begin() + static_cast<std::ptrdiff_t>(fit),
                                   [](const TGroupFunctionPair& p) { return p.IsWritten(); });
  Msg.AddByte(static_cast<uint8_t>(count));
  for (size_t i = 0; i < fit; ++i) Pairs[i].AddPairData(Msg);
}

// ---- The messages

TN2kMessagePtr BuildGroupFunctionRequest(const TGroupFunctionRequest& R, const std::vector<TGroupFunctionPair>& Pairs) {
  auto m = NewOut();
  m->StartMsg(R.Source, R.Destination, 3, kGroupFunctionPGN, R.SendAsTP);
  m->AddByte(0);  // request
  m->Add3ByteUInt(R.PGN);
  switch (R.Interval) {
    case TGFChoice::UseValue: m->Add4ByteUInt(IntervalMs(R.IntervalMs)); break;
    case TGFChoice::RestoreDefault: m->Add4ByteUInt(0xFFFFFFFE); break;
    case TGFChoice::NoChange: m->Add4ByteUInt(0xFFFFFFFF, false); break;
  }
  if (R.Offset == TGFChoice::UseValue) m->Add2ByteUDouble(R.OffsetMs / 1000.0, 0.01);
  else m->Add2ByteUInt(0xFFFF, false);
  AddGroupFunctionPairs(*m, Pairs);
  m->EndMsg();
  return m;
}

TN2kMessagePtr BuildGroupFunctionCommand(const TGroupFunctionCommand& C, const std::vector<TGroupFunctionPair>& Pairs) {
  auto m = NewOut();
  m->StartMsg(C.Source, C.Destination, 3, kGroupFunctionPGN, C.SendAsTP);
  m->AddByte(1);  // command
  m->Add3ByteUInt(C.PGN);
  switch (C.Priority) {
    case TGFChoice::UseValue: m->AddByte(static_cast<uint8_t>((C.PriorityValue & 0x0F) | 0xF0)); break;
    case TGFChoice::RestoreDefault: m->AddByte(0xF9); break;
    case TGFChoice::NoChange: m->AddByte(0xF8); break;
  }
  AddGroupFunctionPairs(*m, Pairs);
  m->EndMsg();
  return m;
}

TN2kMessagePtr BuildCommandedAddress(uint8_t Source, const TN2kNameFields& Name, uint8_t NewAddress, bool SendAsTP) {
  auto m = NewOut();
  m->StartMsg(Source, 255, 6, N2kPGNCommandedAddress, SendAsTP);
  m->Add8ByteUInt(BuildNAME(Name));
  m->AddByte(NewAddress);
  m->EndMsg();
  return m;
}

TN2kMessagePtr BuildIsoRequest(uint8_t Source, uint8_t Destination, uint32_t PGN) {
  auto m = NewOut();
  m->StartMsg(Source, Destination, 6, 59904);
  m->Add3ByteUInt(PGN);
  m->EndMsg();
  return m;
}

PGN64 PGNSelectorKey(uint32_t PGN, uint16_t MfgCode) {
  return IsProprietaryPGN(PGN) ? MakePGNKey(PGN, MfgCode) : static_cast<PGN64>(PGN);
}

}  // namespace tidewell
