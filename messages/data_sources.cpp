/*
 * Computes the readings, descriptions and writes of the data sources on demand: no value is
 * cached, so each GetValue asks the clock, a stored constant, the operand sources or the host
 * behind a pointer. Combined sources form a tree. Readings travel up it, with N2kDoubleNA on
 * either side making the whole result N2kDoubleNA, while a write travels down through WritableSide
 * to one operand and ends at a value frame or PGN row. SetValue passes a value on without an
 * answer; CheckSetValue reports whether it was taken.
 */
#include "messages/data_sources.h"

#include <cmath>
#include <cstdlib>

#include "foundation/data_type_text.h"
#include "foundation/number_text.h"
#include "messages/n2k_field_coding.h"

namespace tidewell {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Whole days between two instants, counted in whole milliseconds and truncated; the order does not matter.
double WholeDaysBetween(TDateTime a, TDateTime b) {
  const int64_t ma = DateTimeToUnixMilliseconds(a);
  const int64_t mb = DateTimeToUnixMilliseconds(b);
  // Both lie within +-2^63 ms; a difference that would not fit saturates.
  int64_t diff = 0;
  // On overflow the builtin leaves a wrapped number in diff, so it is replaced. INT64_MAX serves
  // both directions because the sign is dropped next.
  if (__builtin_sub_overflow(ma, mb, &diff)) diff = INT64_MAX;
  // Negated as unsigned, since the lowest int64_t has no positive counterpart and negating it
  // signed would be undefined; here it gives 2^63.
  const uint64_t absDiff = diff < 0 ? 0 - static_cast<uint64_t>(diff) : static_cast<uint64_t>(diff);
  // Integer division drops the part day: 36 hours are 129,600,000 ms and give 1.
  return static_cast<double>(absDiff / kMsPerDay);
}

std::string SideDescription(const IDataSourcePtr& left, const IDataSourcePtr& right, const char* op) {
  if (!left || !right) return "NA";
  return left->GetRefDescription() + op + right->GetRefDescription();
}

bool BothEnabled(const IDataSourcePtr& left, const IDataSourcePtr& right) {
  return left && right && left->GetEnabledExt() && right->GetEnabledExt();
}

// The key text of a row's PGN: the PGN, or the PGN, '/' and the manufacturer code for a proprietary key.
std::string RowKeyText(uint64_t key) {
  const uint32_t pgn = static_cast<uint32_t>(key);
  // Bits 32 to 42 hold the manufacturer code and the low 32 bits the PGN; higher bits are ignored.
  // The key (123 << 32) | 130820 gives "130820/123", and plain 130820 has code 0 and gives
  // "130820".
  const uint32_t mfgCode = static_cast<uint32_t>(key >> 32) & 0x7FF;
  if (mfgCode == 0) return std::to_string(pgn);
  return std::to_string(pgn) + "/" + std::to_string(mfgCode);
}

}  // namespace

// ---- Time and date

TTimeDataSource::TTimeDataSource(std::string ALinkID) : TDataSource(std::move(ALinkID)) {}

double TTimeDataSource::GetValue() const {
  const int64_t ms = DateTimeToUnixMilliseconds(UtcNow());
  // Floor modulo: a clock before 1970 still gives the time of its day.
  const int64_t ofDay = ((ms % kMsPerDay) + kMsPerDay) % kMsPerDay;
  // One millisecond before 1970 is -1, which the floor modulo turns into 86,399,999, so the
  // reading is 86399.999 and not -0.001.
  return static_cast<double>(ofDay) / 1000.0;
}

TDataTypes TTimeDataSource::DataType() const {
  return DT_Time;
}

TDateDataSource::TDateDataSource(std::string ALinkID, TDateTime AOffset)
    : TDataSource(std::move(ALinkID)), FOffset(AOffset) {}

double TDateDataSource::GetValue() const {
  // The count has no sign: an FOffset two days ahead of the clock reads the same as one two days
  // behind it.
  return WholeDaysBetween(UtcNow(), FOffset);
}

TDataTypes TDateDataSource::DataType() const {
  return DT_Date;
}

TN2kDateDataSource::TN2kDateDataSource(std::string ALinkID, IDataSourcePtr ADate)
    : TDataSource(std::move(ALinkID)), FDate(std::move(ADate)), FOffset(UnixEpochDateTime) {}

double TN2kDateDataSource::GetValue() const {
  // Only a missing date source falls back on the clock. One that is present but has no value must
  // not, or today's date would pass for its reading.
  if (!FDate) return WholeDaysBetween(UtcNow(), FOffset);
  const double date = FDate->GetValue();
  // A date source that has no date has no day count either (not a count from year -2,700,000).
  if (IsN2kDoubleNA(date) || !std::isfinite(date)) return N2kDoubleNA;
  return WholeDaysBetween(date, FOffset);
}

TDataTypes TN2kDateDataSource::DataType() const {
  return DT_Date;
}

// ---- Constants

TConstDataSource::TConstDataSource(double AValue, TDataTypes ADataType) : FValue(AValue), FDataType(ADataType) {}

double TConstDataSource::GetValue() const {
  return FValue;
}

TDataTypes TConstDataSource::DataType() const {
  return FDataType;
}

std::string TConstDataSource::GetRefDescription() const {
  if (IsN2kDoubleNA(FValue)) return "Constant: NA";
  std::string unit;
  // This call also fills unit, so it has to finish before the text is put together. If unit stays
  // empty, the description ends in a blank.
  const std::string value = DataTypeValueToViewStr(DataType(), FValue, -2, unit, -1);
  return "Constant: " + value + " " + unit;
}

TConstEnumDataSource::TConstEnumDataSource(double AValue, const TN2kEnumDescriptions* AEnums)
    : TConstDataSource(AValue, DT_Number), FEnums(AEnums) {}

// The value goes through a signed integer first because converting a negative double straight to
// unsigned is undefined. A value of -1 thus looks up the key 0xFFFFFFFFFFFFFFFF.
std::string TConstEnumDataSource::GetRefDescription() const {
  if (!FEnums) return TConstDataSource::GetRefDescription();
  // Negative keys are held sign-extended, as the enumeration tables hold them.
  return "Constant: " + FEnums->Description(static_cast<uint64_t>(RoundToInt64(FValue)));
}

// ---- Two sources

TBinaryFunctionDataSource::TBinaryFunctionDataSource(IDataSourcePtr ALeft, IDataSourcePtr ARight, uint8_t AWritableDS)
    : FLeft(std::move(ALeft)), FRight(std::move(ARight)), FWritableDS(AWritableDS) {}

// The result is also nullptr when the chosen side is missing, so callers need a single test. The
// pointer is borrowed: FLeft and FRight keep the sides alive as long as this source.
IDataSource* TBinaryFunctionDataSource::WritableSide() const {
  if (FWritableDS == 0) return FLeft.get();
  if (FWritableDS == 1) return FRight.get();
  return nullptr;
}

// Does not use WritableSide, because a combination that takes no writes still has a kind. With
// FWritableDS 2 the left side's kind is given, whereas GetRange then falls back to TDataSource.
TDataTypes TBinaryFunctionDataSource::DataType() const {
  const IDataSource* side = FWritableDS == 1 ? FRight.get() : FLeft.get();
  return side ? side->DataType() : DT_Number;
}

bool TBinaryFunctionDataSource::IsWritable() const {
  const IDataSource* side = WritableSide();
  return side && side->IsWritable();
}

void TBinaryFunctionDataSource::SetValue(double val) {
  if (IDataSource* side = WritableSide()) side->SetValue(val);
}

// The value is not converted back through the operation. With 10 on the left, 3 on the right and
// the left writable, a subtraction reads 7; if the left side takes a 5, it then reads 2.
bool TBinaryFunctionDataSource::CheckSetValue(double val) {
  IDataSource* side = WritableSide();
  return side && side->CheckSetValue(val);
}

bool TBinaryFunctionDataSource::GetRange(double& Min, double& Max) const {
  // This is the range of what may be written, not of the combined result: a left side of 0 to 10
  // is reported as such even when 3 is subtracted from it.
  if (const IDataSource* side = WritableSide()) return side->GetRange(Min, Max);
  return TDataSource::GetRange(Min, Max);
}

bool TBinaryFunctionDataSource::GetEnabledExt() const {
  return BothEnabled(FLeft, FRight);
}

double TSubtractDataSource::GetValue() const {
  if (!FLeft || !FRight) return N2kDoubleNA;
  const double l = FLeft->GetValue();
  const double r = FRight->GetValue();
  // The marker has to be caught before the arithmetic, which would turn it into an
  // ordinary-looking number. Each side is read once, so the value tested is the value used.
  if (IsN2kDoubleNA(l) || IsN2kDoubleNA(r)) return N2kDoubleNA;
  return l - r;
}

std::string TSubtractDataSource::GetRefDescription() const {
  return SideDescription(FLeft, FRight, " - ");
}

TMultiplicationDataSource::TMultiplicationDataSource(IDataSourcePtr ALeft, IDataSourcePtr ARight)
    : FLeft(std::move(ALeft)), FRight(std::move(ARight)) {}

double TMultiplicationDataSource::GetValue() const {
  if (!FLeft || !FRight) return N2kDoubleNA;
  const double l = FLeft->GetValue();
  const double r = FRight->GetValue();
  // A side without a value wins over a zero: N2kDoubleNA times 0 is N2kDoubleNA, not 0.
  if (IsN2kDoubleNA(l) || IsN2kDoubleNA(r)) return N2kDoubleNA;
  return l * r;
}

bool TMultiplicationDataSource::GetEnabledExt() const {
  return BothEnabled(FLeft, FRight);
}

std::string TMultiplicationDataSource::GetRefDescription() const {
  return SideDescription(FLeft, FRight, " * ");
}

// ---- Value frame

// Each operation reads the frame pointer once: the frame may detach the source between two calls.

TSimulatorValueDataSource::TSimulatorValueDataSource(IValueFrame* ASimulatorValue)
    : TDataSource(ASimulatorValue ? ASimulatorValue->GetItem() : std::string()), FSimulatorValue(ASimulatorValue) {}

double TSimulatorValueDataSource::GetValue() const {
  const IValueFrame* frame = SimulatorValue();
  return frame ? frame->GetValue() : N2kDoubleNA;
}

TDataTypes TSimulatorValueDataSource::DataType() const {
  const IValueFrame* frame = SimulatorValue();
  return frame ? frame->GetDataType() : DT_Number;
}

bool TSimulatorValueDataSource::IsWritable() const {
  const IValueFrame* frame = SimulatorValue();
  return frame && frame->GetWritable();
}

void TSimulatorValueDataSource::SetValue(double val) {
  if (IValueFrame* frame = SimulatorValue()) frame->SetValue(val);
}

// False covers both a detached frame and a refusal by the frame; the caller cannot tell them
// apart.
bool TSimulatorValueDataSource::CheckSetValue(double val) {
  IValueFrame* frame = SimulatorValue();
  return frame && frame->CheckSetValue(val);
}

bool TSimulatorValueDataSource::CheckSetStrValue(const std::string& val) {
  IValueFrame* frame = SimulatorValue();
  return frame && frame->CheckSetStrValue(val);
}

bool TSimulatorValueDataSource::GetRange(double& Min, double& Max) const {
  const IValueFrame* frame = SimulatorValue();
  if (!frame) return TDataSource::GetRange(Min, Max);
  return frame->GetRange(Min, Max);
}

// Once its frame is detached the source counts as disabled, and through BothEnabled so does a
// combination directly over it.
bool TSimulatorValueDataSource::GetEnabledExt() const {
  const IValueFrame* frame = SimulatorValue();
  return frame && frame->GetEnabledExt();
}

std::string TSimulatorValueDataSource::GetLinkID() const {
  const IValueFrame* frame = SimulatorValue();
  return frame ? frame->GetItem() : FLinkID;
}

// ---- PGN row option

TFramePGNOptionsOptionalValueDataSource::TFramePGNOptionsOptionalValueDataSource(IPGNRowOptions* AFramePGNOptions)
    : FFramePGNOptions(AFramePGNOptions) {}

double TFramePGNOptionsOptionalValueDataSource::GetValue() const {
  return FFramePGNOptions ? FFramePGNOptions->GetOptionalValue() : N2kDoubleNA;
}

// True even without a row. Whether a particular value is taken is decided in CheckSetValue, so its
// result has to be looked at.
bool TFramePGNOptionsOptionalValueDataSource::IsWritable() const {
  return true;
}

// Stores without asking AcceptsOptionalValue; a value that may lie outside the row's range belongs
// in CheckSetValue.
void TFramePGNOptionsOptionalValueDataSource::SetValue(double val) {
  if (FFramePGNOptions) FFramePGNOptions->SetOptionalValue(val);
}

bool TFramePGNOptionsOptionalValueDataSource::CheckSetValue(double val) {
  // A value the row's edit cannot hold is refused here, where it comes in (a group-function command is answered
  // "out of range"), never stored to block the options window or the next start.
  if (!FFramePGNOptions || !FFramePGNOptions->AcceptsOptionalValue(val)) return false;
  FFramePGNOptions->SetOptionalValue(val);
  return true;
}

bool TFramePGNOptionsOptionalValueDataSource::GetRange(double& Min, double& Max) const {
  // A row that reports no range is treated like a missing row: the answer and the limits then come
  // from TDataSource.
  if (FFramePGNOptions && FFramePGNOptions->GetOptionalRange(Min, Max)) return true;
  return TDataSource::GetRange(Min, Max);
}

std::string TFramePGNOptionsOptionalValueDataSource::GetRefDescription() const {
  if (!FFramePGNOptions) return {};
  return "Source: \"PGN " + RowKeyText(FFramePGNOptions->GetPGN()) + ", " + FFramePGNOptions->GetDescription() +
         "\" option value";
}

}  // namespace tidewell
