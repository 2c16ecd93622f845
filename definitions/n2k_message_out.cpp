/*
 * Keeps, for one outgoing PGN, a table of slots that pair fields with data sources, and builds a
 * message from the sources' values on request. The header is fixed at construction. A change
 * prepares a separate table, sizes it through BindFields and publishes it, while a reader works on
 * the table it took. Two changes at once would start from the same table and the later one would
 * win, so changes have to come from one thread.
 */
#include "definitions/n2k_message_out.h"

#include <algorithm>

#include "definitions/n2k_message_definition.h"
#include "messages/data_sources.h"
#include "messages/n2k_field_coding.h"
#include "messages/n2k_message.h"

namespace tidewell {

namespace {

// The most a message carries through the transport protocol.
constexpr int32_t kMaxMessageBits = 1785 * 8;

// The slot count of a definition with Copies added copies of its group.
int32_t SlotCount(const TPGNHeader* header, int32_t copies) {
  if (!header) return 0;
  const int32_t fixed = header->GetFixedFieldCount();
  const int32_t first = header->FirstRepeatingField;
  // FirstRepeatingField counts from 1, and a value outside 1 to fixed means no group. With 8 fixed
  // fields and the group starting at 5, the group has 4 fields, so 2 added copies give 8 + 4 * 2 =
  // 16 slots.
  const int32_t groupSize = first >= 1 && first <= fixed ? fixed - first + 1 : 0;
  return fixed + groupSize * copies;
}

}  // namespace

const TPGNHeader* TN2kMessageOut::FindLayout(PGN64 Key) {
  // The lookup's fallback for a proprietary PGN, the generic proprietary definition, reads any manufacturer's
  // message but has PGN 0 and only the manufacturer and industry codes: built from it, a message goes out as
  // PGN 0.
  const TPGNHeader* header = FindPGNHeaderByKey(Key);
  return header && header != ProprietaryPGNHeader ? header : nullptr;
}

TN2kMessageOut::TN2kMessageOut(uint32_t PGN, uint16_t MfgCode) : FPGNHeader(FindLayout(MakePGNKey(PGN, MfgCode))) {
  // Set without the lock because no other thread can hold the object yet. FSlots is non-null from
  // here on, even without a header, and the readers rely on that.
  auto slots = std::make_shared<TSlots>();
  BindFields(*slots);
  FSlots = std::move(slots);
}

std::unique_ptr<TN2kMessageOut> TN2kMessageOut::Create2(PGN64 Key) {
  uint32_t pgn = 0;
  uint16_t mfgCode = 0;
  SplitPGNKey(Key, pgn, mfgCode);
  return std::make_unique<TN2kMessageOut>(pgn, mfgCode);
}

std::unique_ptr<TN2kMessageOut> TN2kMessageOut::CreateByJson(const TJSONValue& AJSon) {
  return std::make_unique<TN2kMessageOut>(static_cast<uint32_t>(GetJSONInt(&AJSon, "PGN", 0)),
                                          static_cast<uint16_t>(GetJSONInt(&AJSon, "MfgCode", 0)));
}

std::shared_ptr<const TN2kMessageOut::TSlots> TN2kMessageOut::Slots() const {
  std::lock_guard lock(FLock);
  return FSlots;
}

void TN2kMessageOut::Publish(std::shared_ptr<const TSlots> Slots) {
  std::lock_guard lock(FLock);
  FSlots.swap(Slots);
  // The old tables are released after the lock (Slots now holds them).
}

int32_t TN2kMessageOut::MaxRepeatingCount() const {
  if (!FPGNHeader) return 0;
  const int32_t fixed = FPGNHeader->GetFixedFieldCount();
  const int32_t first = FPGNHeader->FirstRepeatingField;
  if (first < 1 || first > fixed) return 0;
  int32_t groupBits = 0;
  for (int32_t i = first; i <= fixed; ++i) {
    const TN2kPGNField* f = FPGNHeader->GetFieldObject(static_cast<uint32_t>(i));
    // A variable text takes at least its length and encoding bytes.
    groupBits += f && f->BitLength > 0 ? f->BitLength : 16;
  }
  // The definition already holds one copy, hence the minus 1: a group of 32 bits gives 14280 / 32
  // = 446 copies, so 445 can be added. A group wider than the whole message would give -1, raised
  // to 0.
  return std::max(kMaxMessageBits / std::max(groupBits, 1) - 1, 0);
}

void TN2kMessageOut::BindFields(TSlots& Slots) const {
  if (!FPGNHeader) return;
  const auto count = static_cast<size_t>(SlotCount(FPGNHeader, Slots.RepeatingCount));
  const size_t old = Slots.DataSources.size();
  Slots.DataSources.resize(count);
  Slots.Fields.resize(count);
  // Only new slots are filled, so existing bindings survive growth. When the count shrinks, resize
  // has already cut the tail and the loop does nothing.
  for (size_t i = old; i < count; ++i) {
    Slots.Fields[i] = TN2kPGNFieldInfo{};
    Slots.DataSources[i] = nullptr;
    const TN2kPGNFieldInfo* entry = FPGNHeader->GetFieldObjectEntry(static_cast<uint32_t>(i + 1));
    if (!entry) continue;
    Slots.Fields[i].Field = entry->Field;
    // Reserved bits always go out as the field's not-available pattern.
    if (entry->Field && entry->Field->IsReserved())
      Slots.DataSources[i] = std::make_shared<TConstDataSource>(N2kDoubleNA, DT_Number);
  }
}

IDataSourcePtr TN2kMessageOut::BoundSource(const TSlots& Slots, uint32_t iField) {
  if (iField == 0 || iField > Slots.DataSources.size()) return nullptr;
  return Slots.DataSources[iField - 1];
}

int32_t TN2kMessageOut::RepeatingCount() const {
  return Slots()->RepeatingCount;
}

int32_t TN2kMessageOut::FieldCount() const {
  return static_cast<int32_t>(Slots()->DataSources.size());
}

const TN2kPGNField* TN2kMessageOut::GetField(uint8_t iField) const {
  // Without a header there are no slots, so this check also keeps a null FPGNHeader from being
  // used below.
  if (iField == 0 || iField > FieldCount()) return nullptr;
  return FPGNHeader->GetFieldObject(iField);
}

IDataSourcePtr TN2kMessageOut::GetDataSource(uint16_t iField) const {
  return BoundSource(*Slots(), iField);
}

void TN2kMessageOut::SetDataSource(uint16_t iField, IDataSourcePtr DS) {
  const std::shared_ptr<const TSlots> current = Slots();
  if (!FPGNHeader || iField == 0 || iField > current->DataSources.size()) return;
  auto next = std::make_shared<TSlots>(*current);
  if (iField == FPGNHeader->RepeatingCountField) {
    const int32_t n = DS ? DS->GetAsInteger() : 0;
    // The source counts all copies, the stored number only the added ones: 3 stores 2, while 1, 0
    // or no source stores 0. The source is read at binding, so a later change of its value does
    // not resize the tables.
    next->RepeatingCount = n >= 1 ? std::min(n - 1, MaxRepeatingCount()) : 0;
  }
  next->DataSources[iField - 1] = std::move(DS);
  BindFields(*next);
  Publish(std::move(next));
}

void TN2kMessageOut::ClearFields() {
  // Starts from an empty table, so BindFields treats each slot as new and gives reserved fields
  // their constant source again.
  auto next = std::make_shared<TSlots>();
  next->RepeatingCount = Slots()->RepeatingCount;
  BindFields(*next);
  Publish(std::move(next));
}

bool TN2kMessageOut::GetFieldValue(uint8_t iField, double& val) const {
  const IDataSourcePtr source = BoundSource(*Slots(), iField);
  if (!source) {
    val = N2kDoubleNA;
    return false;
  }
  val = source->GetValue();
  return true;
}

bool TN2kMessageOut::SetFieldValue(uint8_t iField, double val) {
  const IDataSourcePtr source = BoundSource(*Slots(), iField);
  return source && source->CheckSetValue(val);
}

bool TN2kMessageOut::IsWritableField(uint8_t iField) const {
  const IDataSourcePtr source = BoundSource(*Slots(), iField);
  return source && source->IsWritable();
}

bool TN2kMessageOut::IsWithinSetRange(uint8_t iField, double val) const {
  if (FPGNHeader && FPGNHeader->PGN == 127501) return !(val < 0 || val > 1);
  const IDataSourcePtr source = BoundSource(*Slots(), iField);
  if (!source) return true;
  double lo = 0, hi = 0;
  if (!source->GetRange(lo, hi)) FPGNHeader->GetFieldRange(iField, lo, hi);
  // Written as a negation because comparisons with NaN are false: NaN is neither below lo nor
  // above hi.
  return !(val < lo || val > hi);
}

uint8_t TN2kMessageOut::GetDefPriority() const {
  return FPGNHeader ? FPGNHeader->Priority : 7;
}

double TN2kMessageOut::GetDefPeriod() const {
  return FPGNHeader ? FPGNHeader->DefaultPeriod / 1000.0 : 1.0;
}

IRawMessagePtr TN2kMessageOut::GetMessage(int32_t Source, int32_t Destination, int32_t Priority) const {
  // Without a layout there is nothing to send (a header alone would carry no PGN the bus knows).
  if (!FPGNHeader) return nullptr;
  // One snapshot supplies both lists, so fields and sources match even if a new table is published
  // during the build.
  const std::shared_ptr<const TSlots> slots = Slots();
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  msg->StartMsg(Source, Destination, Priority, static_cast<int32_t>(FPGNHeader->PGN));
  // Has to come before EndMsg, which settles the lengths.
  SetMsgData(*msg, FPGNHeader, slots->Fields, slots->DataSources);
  msg->EndMsg();
  return msg;
}

}  // namespace tidewell
