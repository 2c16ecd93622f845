/*
 * Builds PGN definitions as ordered lists of fields with bit offsets, and uses them to find and
 * read fields in the bytes of a message. AddField lays the fields out one behind the other;
 * GroupLayout tells which of them repeat. The value getters pass a field number to ResolveField,
 * which yields the definition entry and a bit position, and then hand bytes and position to the
 * field object. Positions behind a variable text or inside the group differ from message to
 * message, so they are cached in TN2kMsgData, filled under its lock and published to other threads
 * through FReady. The definition has to be complete before a message is read with it, because
 * cached counts and positions are not recomputed when it changes.
 */
#include "definitions/pgn_header.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace tidewell {

namespace {

// Shared by the whole process. Relaxed access is enough because no other data is published through
// this flag.
std::atomic<bool> GFieldIndexCheck{false};

// Moves the running position p past the entry's field in this message: a variable text by its length byte
// (which counts itself and the encoding byte), any other field by its bit length. False when a text's length
// cannot be read.
bool AdvancePast(const TN2kPGNFieldInfo& entry, TN2kConstBytes bytes, uint32_t dataBit, uint32_t& p) {
  // A length byte of 7 moves p on by 56 bits: the length byte itself, the encoding byte and 5
  // bytes of text.
  if (entry.Field->iResolution != N2kKindVarText) {
    p += entry.Field->BitLength;
    return true;
  }
  const uint32_t at = dataBit + p;
  // The offset is tested before it is narrowed to 16 bits; failing the test counts as an
  // unreadable length.
  const uint32_t length = IsCodecBitOffset(at) ? ReadBufUInt8(static_cast<uint16_t>(at), bytes, 8) : N2kUInt32NA;
  if (length == N2kUInt32NA) return false;
  p += 8 * length;
  return true;
}

// Bits one repetition needs at least: a variable text its length byte, any other field its length (at least
// one bit, so that no group is free).
uint32_t MinimumEntryBits(const TN2kPGNField& field) {
  if (field.IsVariableLength()) return 8;
  return field.BitLength > 0 ? field.BitLength : 1;
}

}  // namespace

void SetFieldIndexCheck(bool On) {
  GFieldIndexCheck.store(On, std::memory_order_relaxed);
}

bool FieldIndexCheck() {
  return GFieldIndexCheck.load(std::memory_order_relaxed);
}

// The negated comparisons also catch NaN, and the range test must precede the cast, since
// converting a double outside the target's range is undefined. A value of -0.4 is refused rather
// than rounded to 0.
uint32_t N2kValueAsUInt(double v) {
  if (!IsN2kDoubleAvailable(v) || !(v >= 0) || !(v <= 4294967295.0)) return N2kUInt32NA;
  return static_cast<uint32_t>(RoundHalfEven(v));
}

// ---------------------------------------------------------------------------------------------------------
// TN2kMsgData

TN2kMsgData::TN2kMsgData(const std::vector<uint8_t>& AData, uint32_t AOffset, uint32_t ALength)
    : FData(&AData), FOffset(AOffset), FLength(ALength) {}

// Makes a copy that owns its bytes. The delegated constructor first points FData at the other
// object's vector; it is then turned to FOwnData, so the source may go away before the copy does.
TN2kMsgData::TN2kMsgData(const TN2kMsgData& Other) : TN2kMsgData(Other, *Other.FData) {
  FOwnData = *Other.FData;
  FData = &FOwnData;
}

// Takes over the window and the cached positions but reads from AData, which is referenced and
// must outlive this object. AData has to hold the same bytes as the source, or offsets behind a
// variable text would no longer fit. The lock keeps the offsets from being copied while another
// thread fills them.
TN2kMsgData::TN2kMsgData(const TN2kMsgData& Other, const std::vector<uint8_t>& AData)
    : FData(&AData), FOffset(Other.FOffset), FLength(Other.FLength) {
  std::lock_guard<std::mutex> lock(Other.FLock);
  FFieldCount.store(Other.FFieldCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FRepeatingCount.store(Other.FRepeatingCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FReady.store(Other.FReady.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FFieldDataOffsets = Other.FFieldDataOffsets;
}

// The view begins at the start of the vector, not at FOffset, so readers add BitOffset() to a
// field's position. FLength may exceed what the vector holds, hence the minimum.
TN2kConstBytes TN2kMsgData::Bytes() const {
  const size_t n = std::min<size_t>(FLength, FData->size());
  return TN2kConstBytes(FData->data(), n);
}

// A count set here wins over the one derived from the layout, and the emptied table makes the next
// fill start afresh. Once FReady is set, readers use the offsets without the lock, so no other
// thread may be reading fields of this message meanwhile.
void TN2kMsgData::SetFieldCount(uint32_t AFieldCount) {
  std::lock_guard<std::mutex> lock(FLock);
  FFieldDataOffsets.clear();
  FReady.store(false, std::memory_order_relaxed);
  FRepeatingCount.store(-1, std::memory_order_relaxed);
  FFieldCount.store(AFieldCount, std::memory_order_release);
}

// Does not fill the cache itself: the result is empty before the first fill, and fields that could
// not be placed hold PositionUnknown.
std::vector<uint16_t> TN2kMsgData::FieldDataOffsets() const {
  std::lock_guard<std::mutex> lock(FLock);
  return std::vector<uint16_t>(FFieldDataOffsets.begin(), FFieldDataOffsets.end());
}

// ---------------------------------------------------------------------------------------------------------
// Building

TPGNHeader::TPGNHeader(uint32_t APGN, std::string ADescription, std::string AFriendlyName,
                       std::string ADefFieldFriendlyName, uint8_t APriority, uint32_t ADefaultPeriod,
                       uint16_t ADataLength, uint16_t AFieldCount, uint16_t AProprietaryFilter)
    : PGN(APGN),
      Description(std::move(ADescription)),
      FriendlyName(std::move(AFriendlyName)),
      DefFieldFriendlyName(std::move(ADefFieldFriendlyName)),
      Priority(APriority),
      DefaultPeriod(ADefaultPeriod),
      DataLength(ADataLength),
      ProprietaryFilter(AProprietaryFilter),
      FFields(AFieldCount) {}

// Appends a field as number FFixedFieldCount + 1 and places it relative to the field before it, so
// the order of the calls is the order in the message.
void TPGNHeader::AddField(std::shared_ptr<const TN2kPGNField> AField, bool ALocalField, bool AUseSimpleDescription,
                          uint16_t AFieldIndex, bool ARegisterSourceId, bool AByteAlign, uint16_t AStepBits) {
  if (!AField) throw EPGNDefinitionError("Missing field object for PGN " + std::to_string(PGN));
  // NoField marks "none" in the field number members, so no field may get that number.
  if (FFixedFieldCount >= NoField - 1) throw EPGNDefinitionError("Too many fields for PGN " + std::to_string(PGN));
  const uint32_t n = FFixedFieldCount + 1u;
  const uint32_t expected = AFieldIndex == NoField ? AField->FieldIndex : AFieldIndex;
  // Thrown before any member changes, so a refused field leaves the definition as it was.
  if (FieldIndexCheck() && expected != n)
    throw EPGNDefinitionError("Invalid field index " + std::to_string(expected) + " for PGN " + std::to_string(PGN));

  FFixedFieldCount = static_cast<uint16_t>(n);
  // The constructor may have sized FFields in advance, so FFixedFieldCount, not the vector's size,
  // tells how many entries are in use.
  if (FFields.size() < n) FFields.resize(n);
  TN2kPGNFieldInfo& entry = FFields[n - 1];
  entry.LocalField = ALocalField;
  entry.UseSimpleDescription = AUseSimpleDescription;
  entry.BitOffset = 0;
  if (n > 1) {
    const TN2kPGNFieldInfo& previous = FFields[n - 2];
    uint32_t step = AStepBits;
    // NoField as step means the length of the previous field; an explicit 0 lays this field over
    // the previous one.
    if (AStepBits == NoField) step = previous.Field ? previous.Field->BitLength : 0;
    // Rounds the step, not the offset: after a 4-bit field at bit 8 the next one goes to 8 + 8 =
    // 16 instead of 12. The result is on a byte boundary when the previous field starts on one.
    if (AByteAlign) step = (step + 7) / 8 * 8;
    entry.BitOffset = previous.BitOffset + step;
  }
  if (AField->iResolution == N2kKindInstance) InstanceField = static_cast<uint16_t>(n);
  // An identity field is known by its FieldIndex in a byte; 0xFF stands for none.
  if (ARegisterSourceId && AField->SourceIdentifier && AField->FieldIndex < NoSourceIdentifier) {
    if (SourceIdentifier1 == NoSourceIdentifier)
      SourceIdentifier1 = static_cast<uint8_t>(AField->FieldIndex);
    else
      SourceIdentifier2 = static_cast<uint8_t>(AField->FieldIndex);
  }
  // Kept for the first such field alone, as it bounds the part with fixed positions. Lookups
  // compare this FieldIndex with a field's place in the list, so the two have to agree.
  if (FirstVarLenField == NoField && AField->IsVariableLength()) FirstVarLenField = AField->FieldIndex;
  entry.Numeric = AField->IsNumeric();
  // The move leaves AField empty, so whatever is read from it must come before this line.
  entry.Field = std::move(AField);
  SetFixedParsedHead(entry, n);
}

// Gives the first field of the group (P), the fields in one repetition (C) and the fields after
// the group (E), cut to what the definition holds. With 8 fields, P = 4 and C = 3, an unset E
// becomes 2; a C of 20 would be cut to 5, leaving E = 0. Without a group P is NoField, which is
// above every field number, so tests such as i >= P fail without a special case.
void TPGNHeader::GroupLayout(uint16_t& P, uint16_t& C, uint16_t& E) const {
  const uint16_t N = FFixedFieldCount;
  P = FirstRepeatingField;
  if (P == 0 || P == NoField || P > N) {
    P = NoField;
    C = 0;
    E = 0;
    return;
  }
  const uint16_t available = static_cast<uint16_t>(N - P + 1);
  C = RepeatedFieldCount;
  E = ExtraFieldCount;
  // An unset C lets everything from P to the last field repeat, whatever ExtraFieldCount says.
  if (C == NoField) {
    C = available;
    E = 0;
    return;
  }
  if (C > available) C = available;
  if (E == NoField || E > available - C) E = static_cast<uint16_t>(available - C);
}

// Replaces unset sizes by numbers taken from the fields present now. Call it after the last
// AddField, since fields added later would not join the group.
void TPGNHeader::DeriveGroupSizes() {
  uint16_t P, C, E;
  GroupLayout(P, C, E);
  RepeatedFieldCount = C;
  ExtraFieldCount = E;
}

// A PGN or filter of 0 keeps the value of this definition. The entries are copied, but the
// constant field objects behind them are shared.
std::unique_ptr<TPGNHeader> TPGNHeader::CopyAs(std::string ADescription, std::string AFriendlyName, uint32_t APGN,
                                               uint16_t AProprietaryFilter) const {
  auto copy = std::make_unique<TPGNHeader>(APGN == 0 ? PGN : APGN, std::move(ADescription), std::move(AFriendlyName),
                                           DefFieldFriendlyName, Priority, DefaultPeriod, DataLength, FFixedFieldCount,
                                           AProprietaryFilter == 0 ? ProprietaryFilter : AProprietaryFilter);
  // The constructor sizes the list without counting its entries as used, so the count is set here.
  // Members that it does not take are copied by hand; a new member needs a line here too.
  copy->FFixedFieldCount = FFixedFieldCount;
  copy->SourceIdentifier1 = SourceIdentifier1;
  copy->SourceIdentifier2 = SourceIdentifier2;
  copy->InstanceField = InstanceField;
  copy->RepeatingCountField = RepeatingCountField;
  copy->FirstRepeatingField = FirstRepeatingField;
  copy->RepeatedFieldCount = RepeatedFieldCount;
  copy->ExtraFieldCount = ExtraFieldCount;
  copy->RepeatedFieldsLen = RepeatedFieldsLen;
  copy->FirstVarLenField = FirstVarLenField;
  copy->FStaticObject = FStaticObject;
  copy->HideFromList = HideFromList;
  copy->FFields = FFields;
  return copy;
}

std::unique_ptr<TPGNHeader> TPGNHeader::CopyAsPGN(uint32_t APGN, std::string ADescription, std::string AFriendlyName,
                                                  uint16_t AProprietaryFilter) const {
  return CopyAs(std::move(ADescription), std::move(AFriendlyName), APGN, AProprietaryFilter);
}

std::unique_ptr<TPGNHeader> TPGNHeader::Clone() const {
  auto copy = CopyAs(Description, FriendlyName, PGN, ProprietaryFilter);
  // CopyAs carries this flag over, but a clone belongs to the caller.
  copy->FStaticObject = false;
  return copy;
}

// ---------------------------------------------------------------------------------------------------------
// The definition

const TN2kPGNFieldInfo* TPGNHeader::FieldEntry(uint32_t n) const {
  // Field numbers start at 1; testing for 0 first keeps n - 1 from wrapping.
  if (n == 0 || n > FFixedFieldCount) return nullptr;
  const TN2kPGNFieldInfo& entry = FFields[n - 1];
  return entry.Field ? &entry : nullptr;
}

// Works without a message, so it cannot know the number of repetitions: numbers up to the last
// defined field mean that field, and higher ones wrap into the group. With 8 fields, P = 4 and C =
// 3, number 9 gives 4 + 5 % 3 = 6.
const TN2kPGNFieldInfo* TPGNHeader::GetFieldObjectEntry(uint32_t FieldIndex) const {
  if (FieldIndex == 0) return nullptr;
  if (FieldIndex > FFixedFieldCount) {
    uint16_t P, C, E;
    GroupLayout(P, C, E);
    if (P == NoField || C == 0) return nullptr;
    FieldIndex = P + (FieldIndex - P) % C;
  }
  return FieldEntry(FieldIndex);
}

const TN2kPGNField* TPGNHeader::GetFieldObject(uint32_t FieldIndex) const {
  const TN2kPGNFieldInfo* entry = GetFieldObjectEntry(FieldIndex);
  return entry ? entry->Field.get() : nullptr;
}

std::string TPGNHeader::GetFieldDescription(uint32_t FieldIndex) const {
  // Uses the plain lookup, so a number past the defined fields is "unknown" and does not wrap into
  // the group.
  const TN2kPGNFieldInfo* entry = FieldEntry(FieldIndex);
  return entry ? entry->Field->Description : "unknown";
}

bool TPGNHeader::GetFieldRange(uint32_t FieldIndex, double& Min, double& Max) const {
  const TN2kPGNField* field = GetFieldObject(FieldIndex);
  if (field && field->IsNumeric()) return field->GetRange(Min, Max);
  Min = 0;
  Max = 0;
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Field numbering and positions

const TN2kPGNFieldInfo* TPGNHeader::MessageFieldEntry(const TN2kMsgData& d, uint32_t n) const {
  // Maps a field number of the message to the definition. With 8 fields, P = 4, C = 3, E = 2 and
  // two repetitions, the group covers numbers 4 to 9: 8 maps to 4 + 4 % 3 = 5, 10 and 11 map to
  // the closing fields 7 and 8, and 12 has no entry.
  uint16_t P, C, E;
  GroupLayout(P, C, E);
  if (P == NoField) return FieldEntry(n);
  if (n < P) return FieldEntry(n);
  // Computed in 64 bits so that a large repetition count cannot overflow. With no repetitions
  // groupEnd is P - 1 and the numbers go straight on to the closing fields.
  const uint64_t groupEnd = P - 1u + uint64_t(RepetitionsOf(d)) * C;
  if (n <= groupEnd) return C == 0 ? nullptr : FieldEntry(P + (n - P) % C);
  const uint64_t k = n - groupEnd;
  if (k > E) return nullptr;
  return FieldEntry(static_cast<uint32_t>(FFixedFieldCount - E + k));
}

int32_t TPGNHeader::RepetitionsOf(const TN2kMsgData& d) const {
  // Negative means not read yet. This also runs while FillFieldDataOffsets holds FLock, so it must
  // not lock: the mutex is not recursive.
  int32_t r = d.FRepeatingCount.load(std::memory_order_acquire);
  if (r >= 0) return r;
  r = ReadRepetitions(d);
  // Not known yet (a text before the group has no readable length): none for now, asked again next time.
  if (r < 0) return 0;
  // The same bytes give the same count, so threads that get here together store the same value.
  d.FRepeatingCount.store(r, std::memory_order_release);
  return r;
}

bool TPGNHeader::WalkedPartPosition(const TN2kMsgData& d, uint32_t n, const TN2kPGNFieldInfo& Target,
                                    uint32_t& Position) const {
  // A variable text lies before the field: walk the fields before it as this message lays them out.
  const TN2kConstBytes bytes = d.Bytes();
  uint32_t p = 0;
  bool moving = false;
  for (uint32_t i = 1; i < n; ++i) {
    const TN2kPGNFieldInfo* entry = FieldEntry(i);
    if (!entry) return false;
    // Up to the first text the definition's offsets apply, including gaps from alignment. Behind
    // it the fields are taken to follow each other directly: a text at bit 16 with length byte 6
    // puts the next field at 16 + 48 = 64.
    if (!moving) p = entry->BitOffset;
    if (entry->Field->iResolution == N2kKindVarText) moving = true;
    if (!AdvancePast(*entry, bytes, d.BitOffset(), p)) return false;
  }
  Position = moving ? p : Target.BitOffset;
  return true;
}

// The usual case (no variable text before the field) apart from the walk, so that it is small enough to be
// written in place where it is asked.
bool TPGNHeader::FixedPartPosition(const TN2kMsgData& d, uint32_t n, uint32_t& Position) const {
  const TN2kPGNFieldInfo* target = FieldEntry(n);
  if (!target) return false;
  // The first variable field itself is included, since its length moves only what follows it.
  // Without one the limit is NoField and every field takes this branch.
  if (n <= FirstVarLenField) {
    Position = target->BitOffset;
    return true;
  }
  return WalkedPartPosition(d, n, *target, Position);
}

// Returns -1 when the answer cannot be told yet, which RepetitionsOf does not store; 0 is a real
// answer and is kept in the message.
int32_t TPGNHeader::ReadRepetitions(const TN2kMsgData& d) const {
  uint16_t P, C, E;
  GroupLayout(P, C, E);
  if (P == NoField) return 0;
  uint32_t groupStart;
  if (!FixedPartPosition(d, P, groupStart)) return -1;
  const uint64_t start = uint64_t{d.BitOffset()} + groupStart;
  const uint64_t startByte = start / 8;
  const uint64_t bytesLeft = startByte > 0xFFFFFFFFu ? 0 : d.LengthAfter(static_cast<uint32_t>(startByte));
  // Takes off the bits of the first byte that lie before the group: a start at bit 20 with 3 bytes
  // left from byte 2 gives 24 - 4 = 20 bits.
  const uint64_t bitsLeft = bytesLeft * 8 > start % 8 ? bytesLeft * 8 - start % 8 : 0;

  if (RepeatingCountField >= 1 && RepeatingCountField <= FFixedFieldCount) {
    const TN2kPGNFieldInfo* countEntry = FieldEntry(RepeatingCountField);
    uint32_t countPosition;
    if (!countEntry) return 0;
    if (!FixedPartPosition(d, RepeatingCountField, countPosition)) return -1;
    // No repetition fits (the group would start at the end of the data): none, whatever the count says.
    if (bitsLeft == 0) return 0;
    const uint32_t count = countEntry->Field->GetAsUInt(d.Bytes(), d.BitOffset() + countPosition);
    if (count == N2kUInt32NA || C == 0) return 0;
    // A count read from the message is believed only as far as the data can hold the repetitions (the last
    // one may be cut short): a wrong count must not make up thousands of fields.
    uint64_t minimumBits = 0;
    for (uint32_t i = P; i < uint32_t{P} + C; ++i) {
      const TN2kPGNFieldInfo* entry = FieldEntry(i);
      // Each entry adds at least one bit, and C is not 0 here, so the division below has a
      // divisor.
      minimumBits += entry ? MinimumEntryBits(*entry->Field) : 1;
    }
    // Rounds up to admit a last repetition that is cut short: 50 bits at 16 each give 65 / 16 = 4,
    // so a count of 200 becomes 4.
    const uint64_t fitting = (bitsLeft + minimumBits - 1) / minimumBits;
    return static_cast<int32_t>(std::min<uint64_t>(count, fitting));
  }

  // Without a count field the data length decides, and only whole repetitions count: 5 bytes with
  // a sum of 16 bits give 40 / 16 = 2.
  if (bytesLeft == 0) return 0;
  uint64_t sum = 0;
  for (uint32_t i = P; i <= FFixedFieldCount; ++i) {
    const TN2kPGNFieldInfo* entry = FieldEntry(i);
    if (entry) sum += entry->Field->BitLength;
  }
  if (sum == 0) return 0;
  // The cap keeps the result from turning negative, which would read as not known.
  return static_cast<int32_t>(std::min<uint64_t>(bytesLeft * 8 / sum, 0x7FFFFFFF));
}

// Prefers the count stored in the message. Otherwise it adds the fields before the group, the
// repeated ones and the closing ones: P = 4, C = 3, E = 2 and two repetitions give 3 + 6 + 2 = 11.
// Like RepetitionsOf it is called with FLock held and must not lock.
uint16_t TPGNHeader::GetFieldCount(const TN2kMsgData* N2kMsgData) const {
  if (!N2kMsgData) return 0;
  const uint32_t known = N2kMsgData->FFieldCount.load(std::memory_order_acquire);
  if (known != TN2kMsgData::FieldCountUnknown) return static_cast<uint16_t>(std::min<uint32_t>(known, 0xFFFF));
  uint16_t P, C, E;
  GroupLayout(P, C, E);
  if (P == NoField) return FFixedFieldCount;
  const uint64_t count = P - 1u + uint64_t(RepetitionsOf(*N2kMsgData)) * C + E;
  return static_cast<uint16_t>(std::min<uint64_t>(count, 0xFFFF));
}

void TPGNHeader::FillFieldDataOffsets(const TN2kMsgData& d) const {
  // Runs under d.FLock.
  const uint32_t known = d.FFieldCount.load(std::memory_order_relaxed);
  // The sizes differ after SetFieldCount, which empties the table but leaves a count.
  if (known == TN2kMsgData::FieldCountUnknown || known != d.FFieldDataOffsets.size()) {
    const uint16_t m = GetFieldCount(&d);
    d.FFieldDataOffsets.clear();
    // From 1000 fields on the table stays empty, so fields that need a cached position are not
    // found; those ResolveField places from the definition still are.
    if (m < 1000) {
      d.FFieldDataOffsets.assign(m, TN2kMsgData::PositionUnknown);
      d.FFieldCount.store(m, std::memory_order_release);
    }
    d.FReady.store(false, std::memory_order_relaxed);
  }
  // Another thread may have finished the table while this one waited for the lock.
  if (d.FReady.load(std::memory_order_relaxed)) return;

  const TN2kConstBytes bytes = d.Bytes();
  const uint32_t dataBit = d.BitOffset();
  uint16_t P, C, E;
  GroupLayout(P, C, E);
  uint32_t p = 0;
  bool moving = false;
  for (uint32_t i = 1; i <= d.FFieldDataOffsets.size(); ++i) {
    const TN2kPGNFieldInfo* entry = MessageFieldEntry(d, i);
    // The definition's offsets fit no repetition but the first, so from the group on p just runs
    // along. A group of 8 + 16 bits starting at bit 24 has its second repetition at 48.
    if (i >= P) moving = true;
    // Leaving the loop here still marks the cache ready: the remaining fields keep PositionUnknown
    // and resolve to nothing, with no further attempt.
    if (!entry) break;
    if (!moving) p = entry->BitOffset;
    // Positions are 16-bit; a field past them lies outside any message and stays unresolved.
    if (p >= TN2kMsgData::PositionUnknown) break;
    d.FFieldDataOffsets[i - 1] = static_cast<uint16_t>(p);
    if (entry->Field->iResolution == N2kKindVarText) moving = true;
    // A text length that cannot be read leaves the cache not ready; the next access tries again.
    if (!AdvancePast(*entry, bytes, dataBit, p)) return;
  }
  // Must come last: the release pairs with the acquire in ResolveField, so a thread that sees true
  // also sees the finished offsets.
  d.FReady.store(true, std::memory_order_release);
}

// Filling the cache in advance lets later lookups go without the lock.
void TPGNHeader::ResolveAllFieldDataOffsets(const TN2kMsgData* N2kMsgData) const {
  if (!N2kMsgData || N2kMsgData->FReady.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(N2kMsgData->FLock);
  FillFieldDataOffsets(*N2kMsgData);
}

// The caller must have seen FReady set or hold FLock, as the offsets are read here without
// protection.
bool TPGNHeader::ReadCachedPosition(const TN2kMsgData& d, uint32_t n, TResolvedField& Resolved) const {
  if (n > d.FFieldDataOffsets.size()) return false;
  const uint16_t position = d.FFieldDataOffsets[n - 1];
  if (position == TN2kMsgData::PositionUnknown) return false;
  const TN2kPGNFieldInfo* entry = MessageFieldEntry(d, n);
  if (!entry) return false;
  Resolved.Entry = entry;
  Resolved.Position = position;
  return true;
}

bool TPGNHeader::ResolveField(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex, TResolvedField& Resolved) const {
  if (!N2kMsgData || FieldIndex == 0) return false;
  // Fields before the group and up to the first variable text sit where the definition puts them.
  const uint32_t lastFixed = std::min<uint32_t>(FirstVarLenField, FFixedFieldCount);
  // This path touches neither the lock nor the cache. It does not compare the position with the
  // data length either, so success does not mean that the message reaches this far.
  if (FieldIndex < FirstRepeatingField && FieldIndex <= lastFixed) {
    const TN2kPGNFieldInfo* entry = FieldEntry(FieldIndex);
    if (!entry) return false;
    Resolved.Entry = entry;
    Resolved.Position = entry->BitOffset;
    return true;
  }
  const TN2kMsgData& d = *N2kMsgData;
  if (d.FReady.load(std::memory_order_acquire)) return ReadCachedPosition(d, FieldIndex, Resolved);
  std::lock_guard<std::mutex> lock(d.FLock);
  FillFieldDataOffsets(d);
  // Still read under the lock: if a text length was unreadable the cache is not ready, and another
  // thread may refill it. Fields up to and including that text resolve even so.
  return ReadCachedPosition(d, FieldIndex, Resolved);
}

// ---------------------------------------------------------------------------------------------------------
// Values

double TPGNHeader::ResolvedValue(const TN2kMsgData& d, const TResolvedField& r) const {
  return r.Field().GetValue(d.Bytes(), d.BitOffset() + r.Position);
}

std::string TPGNHeader::ResolvedOwnText(const TN2kMsgData& d, const TResolvedField& r) const {
  return r.Field().GetAsStr(d.Bytes(), d.BitOffset() + r.Position);
}

void TPGNHeader::AppendResolvedOwnText(const TN2kMsgData& d, const TResolvedField& r, std::string& Out) const {
  r.Field().AppendAsStr(d.Bytes(), d.BitOffset() + r.Position, Out);
}

double TPGNHeader::GetValue(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) return N2kDoubleNA;
  return ResolvedValue(*N2kMsgData, r);
}

uint32_t TPGNHeader::GetAsUInt(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const {
  return N2kValueAsUInt(GetValue(N2kMsgData, FieldIndex));
}

uint32_t TPGNHeader::GetAsMaskedUInt(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) return N2kUInt32NA;
  // The mask is also applied when the value is not available, whereas an unresolved field returns
  // N2kUInt32NA unmasked.
  return MaskUIntBits(N2kValueAsUInt(ResolvedValue(*N2kMsgData, r)), r.Field().BitLength);
}

uint64_t TPGNHeader::GetAsUInt64(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) return N2kUInt64NA;
  // Asks the field directly instead of going through GetValue, since a double holds whole numbers
  // exactly only up to 2^53.
  return r.Field().GetAsUInt64(N2kMsgData->Bytes(), N2kMsgData->BitOffset() + r.Position);
}

uint8_t TPGNHeader::GetFieldByteLen(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) return 0;
  return static_cast<uint8_t>(r.Field().GetByteLength(N2kMsgData->Bytes(), N2kMsgData->BitOffset() + r.Position));
}

std::vector<uint8_t> TPGNHeader::GetFieldRawData(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) return {};
  const TN2kMsgData& d = *N2kMsgData;
  const uint32_t count = static_cast<uint8_t>(r.Field().GetByteLength(d.Bytes(), d.BitOffset() + r.Position));
  // On a byte boundary the bytes are copied as they stand and cut off at the end of the data: a
  // field of 8 bytes with 3 left gives 3.
  if (r.Position % 8 == 0) {
    const TN2kConstBytes bytes = d.Bytes();
    const uint64_t first = d.Offset() + uint64_t{r.Position} / 8;
    if (first >= bytes.size()) return {};
    const uint64_t last = std::min<uint64_t>(first + count, bytes.size());
    return std::vector<uint8_t>(bytes.begin() + first, bytes.begin() + last);
  }
  const uint32_t value = N2kValueAsUInt(ResolvedValue(d, r));
  std::vector<uint8_t> result;
  // Off a byte boundary the bytes are rebuilt from the value, lowest first, and a 32-bit value has
  // at most 4 of them: 0x1234 with a count of 2 gives 34 12.
  for (uint32_t i = 0; i < count && i < 4; ++i) result.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return result;
}

std::string TPGNHeader::GetAsValueStr(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex,
                                      const TFormatSettings& Fmt) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) return {};
  // Tested before the text branch, so that a reserved field gives no text whatever its kind.
  if (r.Field().IsReserved()) return {};
  if (!r.Field().IsNumeric()) return ResolvedOwnText(*N2kMsgData, r);
  const double v = ResolvedValue(*N2kMsgData, r);
  if (IsN2kDoubleNA(v) || IsN2kDoubleOutOfRange(v)) return {};
  return FormatGeneral(v, Fmt);
}

uint32_t TPGNHeader::GetSourceIdentifier1Value(const TN2kMsgData* N2kMsgData) const {
  if (!HasSourceIdentifier1()) return N2kUInt32NA;
  return GetAsUInt(N2kMsgData, SourceIdentifier1);
}

void TPGNHeader::SetFieldData(const TN2kPGNField* Field, IDataSource* Data, TN2kBytes Bytes,
                              uint16_t& BitOffset) const {
  if (!Field) return;
  // Fields shown only as text take their room too (in their not-available form), or every field after them
  // would land in the wrong bytes.
  const double value = Field->IsNumeric() && Data && Data->GetEnabledExt() ? Data->GetValue() : N2kDoubleNA;
  Field->SetValue(value, Bytes, BitOffset);
  // Past 65535 bits nothing can be written any more; the position stays there instead of wrapping round.
  BitOffset = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{BitOffset} + Field->BuiltBitLength(), 0xFFFF));
}

// A number without a field object writes nothing and leaves BitOffset where it was.
void TPGNHeader::SetFieldData(uint32_t FieldIndex, IDataSource* Data, TN2kBytes Bytes, uint16_t& BitOffset) const {
  SetFieldData(GetFieldObject(FieldIndex), Data, Bytes, BitOffset);
}

}  // namespace tidewell
