/*
 * Owns the message definitions and picks the one that fits a message. Definitions sit in a map
 * under a key of PGN and manufacturer filter, next to a list of kept definitions that have no key.
 * Lookups hand out plain pointers into that store, and a proprietary PGN without an entry falls
 * back to a generic definition. The two selectors read control or function codes from the message;
 * for group functions they may clone a form and append fields while walking the data, as the place
 * of one pair depends on the length of the one before. The global form tables must be filled
 * before the selectors can return anything specific.
 */
#include "definitions/pgn_database.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "definitions/n2k_enum_tables.h"

namespace tidewell {

const TPGNHeader* ProprietaryPGNHeader = nullptr;
std::shared_ptr<const TN2kPGNField> RequestedFieldRef;
TTPConnectionHeaders TPConnectionHeaders;
TGroupFunctionHeaders GroupFunctionHeaders;

namespace {

// Database is searched by key; Kept only holds ownership, so a definition in it is reached solely
// through the pointer KeepPGNHeader returned.
struct TPGNStore {
  TPGNDatabase Database;
  std::vector<std::unique_ptr<TPGNHeader>> Kept;
};

// The store is built on the first call, so it is ready even when code that runs before main
// registers a definition.
TPGNStore& Store() {
  static TPGNStore store;
  return store;
}

// "%*d": the number right-aligned in Width places.
std::string FormatPadded(int64_t Value, size_t Width) {
  std::string text = std::to_string(Value);
  // A number longer than Width is kept whole: 59392 in 6 places gets one leading space, 1234567
  // gets none.
  if (text.size() < Width) text.insert(0, Width - text.size(), ' ');
  return text;
}

// Wraps a definition without copying it. The deleter goes through ReleasePGNHeader, which leaves
// an object alone when StaticObject() is true, so wrapping a database definition does not hand
// over its ownership.
TPGNHeaderPtr Shared(const TPGNHeader* Header) {
  return TPGNHeaderPtr(Header);
}

// A value field or the field-number field of a pair, added on a byte boundary.
void AddPairField(TPGNHeader& Clone, std::shared_ptr<const TN2kPGNField> Field, bool Local, uint16_t Step) {
  // The new field takes the number after the present last one, so the order of these calls is the
  // order of the fields in the message.
  Clone.AddField(std::move(Field), Local, true, static_cast<uint16_t>(Clone.GetFixedFieldCount() + 1), false, true,
                 Step);
}

// Fields are numbered from 1, so the field count is also the number of the field added last.
uint32_t LastFieldValue(const TPGNHeader& Clone, const TN2kMsgData* d) {
  return Clone.GetAsUInt(d, Clone.GetFixedFieldCount());
}

std::shared_ptr<const TN2kPGNField> ProprietaryHeaderField(uint32_t n) {
  if (!ProprietaryPGNHeader) return nullptr;
  const TN2kPGNFieldInfo* entry = ProprietaryPGNHeader->FieldEntry(n);
  return entry ? entry->Field : nullptr;
}

// The target definition of a request or command. A proprietary target names its manufacturer in the first
// parameter pairs (1 manufacturer code, optionally 2 reserved, 3 industry code), which are appended here and
// taken off the pair count.
const TPGNHeader* ResolveGroupFunctionTarget(TN2kMsgData* d, TPGNHeader& Clone, uint32_t TargetPGN, int64_t& n) {
  // With fewer than two pairs there is no room for manufacturer and industry code, so the lookup
  // uses code 0; for a proprietary PGN without such an entry that yields the generic proprietary
  // definition.
  if (!IsProprietaryPGN(TargetPGN) || n < 2) return FindPGNHeader(TargetPGN, 0);
  const auto manufacturer = ProprietaryHeaderField(1);
  const auto reserved = ProprietaryHeaderField(2);
  const auto industry = ProprietaryHeaderField(3);
  // Checked before anything is appended, so this exit leaves Clone and n untouched.
  if (!RequestedFieldRef || !manufacturer || !reserved || !industry) return nullptr;
  // Appends one field and reads it at once, because the value just read decides which field comes
  // next.
  const auto add = [&](const std::shared_ptr<const TN2kPGNField>& field) {
    AddPairField(Clone, field, false, TPGNHeader::NoField);
    return LastFieldValue(Clone, d);
  };
  if (add(RequestedFieldRef) != 1) return nullptr;
  const uint32_t mfgCode = add(manufacturer);
  // The number after the manufacturer pair tells whether the reserved pair is present. With n = 5
  // and pairs 1, 2, 3 the count drops by 1 and then by 2, leaving 2; with pairs 1, 3 it leaves 3.
  // A count of 2 with all three pairs ends at -1, which AddGroupFunctionPairs treats as no pairs.
  uint32_t number = add(RequestedFieldRef);
  if (number == 2) {
    add(reserved);
    number = add(RequestedFieldRef);
    n -= 1;
  }
  // Fields added up to here stay in Clone although no target is returned; the caller then adds one
  // plain number field behind them.
  if (number != 3) return nullptr;
  add(industry);
  n -= 2;
  return FindPGNHeader(TargetPGN, static_cast<uint16_t>(mfgCode));
}

// Appends Count pairs (a field number, and with Values the target's field of that number) as this message's
// data lays them out. Without a target one plain number field is added and the result is false.
bool AddGroupFunctionPairs(TN2kMsgData* d, TPGNHeader& Clone, const TPGNHeader* Target, bool Values,
                           const std::string& PairName, int64_t Count) {
  bool result = false;
  try {
    const TN2kFieldFlags all(true, true, true);
    // Builds the one-byte number field of a pair. The field-reference kind also carries Target,
    // the definition the number refers to.
    const auto pairNumber = [&](uint8_t kind) {
      return std::make_shared<TN2kPGNUIntField>(
          static_cast<uint16_t>(Clone.GetFixedFieldCount() + 1), PairName, "", 0, 0, 8, 1, DT_Number, DT_Number, false,
          false, all, kind, kind == N2kKindFieldRef ? TN2kExtData(Target) : TN2kExtData(), ReadBufUInt8, WriteBufUInt8);
    };
    if (Target) {
      // Room in bits taken by the field before the pair, measured on this message's data. A
      // two-byte value gives 16, and a variable-length text gives its actual length.
      uint32_t step = 8u * Clone.GetFieldByteLen(d, Clone.GetFixedFieldCount());
      // A count that is negative, zero or above 2^31 yields no pairs, yet the result is still
      // true.
      const int64_t pairs = Count > 0 && Count <= (int64_t{1} << 31) ? Count : 0;
      for (int64_t i = 0; i < pairs; ++i) {
        // The cap at 0xFFFE keeps a long step from turning into 0xFFFF, which is NoField.
        AddPairField(Clone, pairNumber(N2kKindFieldRef), true, static_cast<uint16_t>(std::min<uint32_t>(step, 0xFFFE)));
        const uint32_t f = LastFieldValue(Clone, d);
        // The data has run out (or holds no field number): the count cannot be right, stop here.
        if (f == N2kUInt32NA) break;
        // Without values the numbers follow one another directly, so the next one is 8 bits on.
        if (!Values) {
          step = 8;
          continue;
        }
        // A number the target does not have gives no length for its value, so the start of the
        // next pair cannot be found and the walk ends. The number field itself stays.
        const TN2kPGNFieldInfo* value = Target->GetFieldObjectEntry(f);
        if (!value) break;
        AddPairField(Clone, value->Field, false, TPGNHeader::NoField);
        // Every position of this copy is fixed by this message's data, so nothing is left to move.
        Clone.FirstVarLenField = TPGNHeader::NoField;
        step = 8u * Clone.GetFieldByteLen(d, Clone.GetFixedFieldCount());
      }
      // Also reached after an early break, so true means that a target was there and nothing was
      // thrown, not that Count pairs were added.
      result = true;
    } else {
      Clone.AddField(pairNumber(N2kKindNumber), true, false);
    }
  } catch (const std::exception&) {
    result = false;
  }
  // Placed after the try block so that the message's count matches Clone even when an exception
  // cut the walk short.
  d->SetFieldCount(Clone.GetFixedFieldCount());
  return result;
}

TPGNHeaderPtr SelectRequestCommandHeader(TN2kMsgData* d, const TPGNHeader* Form, uint32_t TargetPGN,
                                         const std::string& PairName) {
  if (!Form) return Shared(GroupFunctionHeaders.Generic);
  // The last fixed field of Form holds the number of pairs. With 0 or not available there is
  // nothing to append and the shared form is returned without a clone.
  const uint32_t n = Form->GetAsUInt(d, Form->GetFixedFieldCount());
  if (n == 0 || n == N2kUInt32NA) return Shared(Form);
  std::unique_ptr<TPGNHeader> clone = Form->Clone();
  int64_t count = n;
  // Must run before the pairs are added: it appends the manufacturer and industry pairs of a
  // proprietary target and lowers count by them.
  const TPGNHeader* target = ResolveGroupFunctionTarget(d, *clone, TargetPGN, count);
  AddGroupFunctionPairs(d, *clone, target, true, PairName, count);
  return TPGNHeaderPtr(clone.release());
}

TPGNHeaderPtr SelectReadWriteFieldsHeader(TN2kMsgData* d, const TGroupFunctionHeaders::TReadWriteForms& Forms,
                                          uint32_t TargetPGN, bool Values, const std::string& PairName) {
  const bool proprietary = IsProprietaryPGN(TargetPGN);
  const TPGNHeader* form = proprietary ? Forms.Proprietary : Forms.Standard;
  if (!form) return Shared(GroupFunctionHeaders.Generic);
  const uint16_t last = form->GetFixedFieldCount();
  // The last two fields are the selection and parameter counts, so a form with fewer than two
  // fields cannot be read further.
  if (last < 2) return Shared(form);
  // In the proprietary form the manufacturer code is field 3, after function code and PGN.
  const uint16_t mfgCode = proprietary ? static_cast<uint16_t>(form->GetAsUInt(d, 3)) : 0;
  const uint32_t selections = form->GetAsUInt(d, last - 1u);
  const uint32_t parameters = form->GetAsUInt(d, last);
  const TPGNHeader* target = FindPGNHeader(TargetPGN, mfgCode);
  if (!target || selections == 0 || selections == N2kUInt32NA || parameters == 0 || parameters == N2kUInt32NA)
    return Shared(form);
  std::unique_ptr<TPGNHeader> clone = form->Clone();
  // The selection pairs come first and carry values for all four functions; Values applies to the
  // parameter pairs only. These start where the selection pairs end, so they are added only when
  // the first call succeeded.
  if (AddGroupFunctionPairs(d, *clone, target, true, "selection field", selections))
    AddGroupFunctionPairs(d, *clone, target, Values, PairName, parameters);
  return TPGNHeaderPtr(clone.release());
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Keys

void SplitPGNKey(PGN64 Key, uint32_t& PGN, uint16_t& MfgCode) {
  // The low 32 bits are the PGN and the next 11 the manufacturer code; the industry bits above are
  // dropped. An upper half of 39207 (0x9927) gives code 295 (0x127).
  PGN = static_cast<uint32_t>(Key);
  MfgCode = static_cast<uint16_t>((Key >> 32) & 0x7FF);
}

std::string PGNKeyToStr(PGN64 Key) {
  uint32_t pgn;
  uint16_t mfgCode;
  SplitPGNKey(Key, pgn, mfgCode);
  if (mfgCode == 0) return std::to_string(pgn);
  return std::to_string(pgn) + "/" + std::to_string(mfgCode);
}

// Returns 0 for identical keys only, so two keys that print alike but differ in industry bits
// remain distinct when sorted and searched.
int TPGN64Comparer::Compare(PGN64 Left, PGN64 Right) {
  if (Left == Right) return 0;
  uint32_t leftPGN, rightPGN;
  uint16_t leftCode, rightCode;
  SplitPGNKey(Left, leftPGN, leftCode);
  SplitPGNKey(Right, rightPGN, rightCode);
  if (leftPGN != rightPGN) return leftPGN < rightPGN ? -1 : 1;
  if (leftCode != rightCode) return leftCode < rightCode ? -1 : 1;
  // Keys that differ only in the industry bits still get a fixed order.
  return Left < Right ? -1 : 1;
}

// ---------------------------------------------------------------------------------------------------------
// Registry and lookup

const TPGNDatabase& PGNDatabase() {
  return Store().Database;
}

const TPGNHeader* RegisterPGNHeader(std::unique_ptr<TPGNHeader> Header) {
  const PGN64 key = PGNKeyOfFilter(Header->PGN, Header->ProprietaryFilter);
  TPGNDatabase& db = Store().Database;
  // Tested first because emplace would leave the old entry in place without a sign. On the throw,
  // Header still owns the new definition and destroys it.
  if (db.count(key)) throw EPGNDuplicateKey();
  // Taken before the move empties Header. The pointer stays valid when the map grows, as the map
  // moves only its owning pointers.
  const TPGNHeader* result = Header.get();
  db.emplace(key, std::move(Header));
  return result;
}

void UnregisterPGNHeader(PGN64 Key) {
  Store().Database.erase(Key);
}

const TPGNHeader* KeepPGNHeader(std::unique_ptr<TPGNHeader> Header) {
  Store().Kept.push_back(std::move(Header));
  return Store().Kept.back().get();
}

const TPGNHeader* FindRegisteredPGNHeader(PGN64 Key) {
  const TPGNDatabase& db = Store().Database;
  const auto it = db.find(Key);
  return it == db.end() ? nullptr : it->second.get();
}

const TPGNHeader* FindPGNHeaderByKey(PGN64 Key) {
  if (const TPGNHeader* header = FindRegisteredPGNHeader(Key)) return header;
  // The cast removes the manufacturer part, leaving the bare PGN for the test. The fallback is
  // itself nullptr until the generic definition is set.
  return IsProprietaryPGN(static_cast<uint32_t>(Key)) ? ProprietaryPGNHeader : nullptr;
}

const TPGNHeader* FindPGNHeader(uint32_t PGN, uint16_t MfgCode) {
  return FindPGNHeaderByKey(MakePGNKey(PGN, MfgCode));
}

uint16_t GetPGNInstanceField(uint32_t PGN, uint16_t MfgCode) {
  const TPGNHeader* header = FindRegisteredPGNHeader(MakePGNKey(PGN, MfgCode));
  return header ? header->InstanceField : TPGNHeader::NoField;
}

void ReleasePGNHeader(const TPGNHeader* Header) {
  if (Header && !Header->StaticObject()) delete Header;
}

// Counterpart of ReleasePGNHeader: the result may be released once per call, since it is either a
// static object that release ignores or a fresh clone.
const TPGNHeader* AcquirePGNHeader(const TPGNHeader* Header) {
  if (!Header || Header->StaticObject()) return Header;
  return Header->Clone().release();
}

std::string GetDeviceFunctionDescription(uint8_t DeviceClass, uint8_t DeviceFunction, const std::string& Default) {
  // The same table the device editor offers the functions from (ListDeviceFunctions): a class is named here
  // exactly when its functions can be picked there.
  const TN2kEnumDescriptions* functions = DeviceFunctionsOfClass(DeviceClass);
  return functions ? functions->Description(DeviceFunction) : Default;
}

// ---------------------------------------------------------------------------------------------------------
// PGN lists

void ListPGNDefinitions(std::vector<std::string>& Strings, std::vector<PGN64>& Keys) {
  // Strings is appended to while Keys is cleared, so line i belongs to Keys[i] only if Strings was
  // empty at the call.
  const TPGNDatabase& db = Store().Database;
  std::vector<PGN64> sorted;
  sorted.reserve(db.size());
  for (const auto& [key, header] : db) sorted.push_back(key);
  std::sort(sorted.begin(), sorted.end(), TPGN64Comparer());
  Keys.clear();
  for (const PGN64 key : sorted) {
    const TPGNHeader& header = *db.at(key);
    uint32_t pgn;
    uint16_t mfgCode;
    SplitPGNKey(key, pgn, mfgCode);
    // Only keys without an upper half and below 200000 take the short form, and HideFromList is
    // not consulted for them. Key 130816 with code 295 is listed as "130816,  295, " and its
    // description.
    if ((key >> 32) == 0 && pgn < 200000) {
      Strings.push_back(FormatPadded(pgn, 6) + ", " + header.Description);
    } else {
      // Skips before either list grows, which keeps lines and keys in step.
      if (header.HideFromList) continue;
      Strings.push_back(FormatPadded(pgn, 6) + ", " + FormatPadded(mfgCode, 4) + ", " + header.Description);
    }
    Keys.push_back(key);
  }
}

bool FindPGNKeyIndex(const std::vector<PGN64>& Keys, int& Index, PGN64 Key) {
  // Keys must be in TPGN64Comparer order. Looking for 128267 in {127250, 130306} sets Index to 1
  // and returns false; a key beyond the last one sets Index to the size.
  const auto it = std::lower_bound(Keys.begin(), Keys.end(), Key, TPGN64Comparer());
  Index = static_cast<int>(it - Keys.begin());
  return it != Keys.end() && TPGN64Comparer::Compare(*it, Key) == 0;
}

std::string_view TN2kPGNEnumDescriptions::DescriptionView(uint64_t AEnumKey) const {
  // The presence test comes first so that a missing key gets the PGN-specific wording below.
  if (HasKey(AEnumKey)) return TN2kEnumDescriptions::DescriptionView(AEnumKey);
  return IsProprietaryPGN(static_cast<uint32_t>(AEnumKey)) ? "proprietary" : "unknown";
}

TN2kPGNEnumDescriptions& PGNDescriptions() {
  static TN2kPGNEnumDescriptions descriptions;
  return descriptions;
}

// ---------------------------------------------------------------------------------------------------------
// Definitions chosen by message content

TPGNHeaderPtr SelectTPConnectionHeader(TN2kMsgData* N2kMsgData) {
  const TTPConnectionHeaders& forms = TPConnectionHeaders;
  const TN2kConstBytes bytes = N2kMsgData ? N2kMsgData->Bytes() : TN2kConstBytes();
  // Without a message, or with no byte at the data offset, there is no control byte to read.
  if (!N2kMsgData || N2kMsgData->Offset() >= bytes.size()) return Shared(forms.Generic);
  const TPGNHeader* chosen = nullptr;
  switch (bytes[N2kMsgData->Offset()]) {
    case 16:
      chosen = forms.RTS;
      break;
    case 17:
      chosen = forms.CTS;
      break;
    case 19:
      chosen = forms.EOM;
      break;
    case 32:
      chosen = forms.BAM;
      break;
    case 255:
      chosen = forms.Abort;
      break;
    default:
      break;
  }
  // A form that has not been set falls back to the generic one, just like an unknown control byte.
  return Shared(chosen ? chosen : forms.Generic);
}

TPGNHeaderPtr SelectGroupFunctionHeader(TN2kMsgData* N2kMsgData) {
  const TGroupFunctionHeaders& forms = GroupFunctionHeaders;
  if (!forms.Generic || !N2kMsgData) return Shared(forms.Generic);
  // The generic form is used to decode fields 1 and 2, function code and target PGN, before the
  // specific form is known.
  const uint32_t code = forms.Generic->GetAsUInt(N2kMsgData, 1);
  const uint32_t target = forms.Generic->GetAsUInt(N2kMsgData, 2);
  switch (code) {
    case 0:
      return SelectRequestCommandHeader(N2kMsgData, forms.Request, target, "requested field");
    case 1:
      return SelectRequestCommandHeader(N2kMsgData, forms.Command, target, "commanded field");
    case 2:
      return Shared(forms.Acknowledge ? forms.Acknowledge : forms.Generic);
    case 3:
      // A read request names its parameters by number alone, hence false; the reply and both write
      // functions carry values as well.
      return SelectReadWriteFieldsHeader(N2kMsgData, forms.ReadFields, target, false, "field to be read");
    case 4:
      return SelectReadWriteFieldsHeader(N2kMsgData, forms.ReadFieldsReply, target, true, "field read");
    case 5:
      return SelectReadWriteFieldsHeader(N2kMsgData, forms.WriteFields, target, true, "field to be write");
    case 6:
      return SelectReadWriteFieldsHeader(N2kMsgData, forms.WriteFieldsReply, target, true, "field wrote");
    default:
      return Shared(forms.Generic);
  }
}

}  // namespace tidewell
