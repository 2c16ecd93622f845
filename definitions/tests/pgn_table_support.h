#pragma once

// Helpers shared by the tests of the compiled-in PGN table.

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "definitions/pgn_database.h"

namespace tidewell::test {

// Every definition the table built: the database and the definitions kept for the selectors, in PGN order.
inline std::vector<const TPGNHeader*> AllPGNDefinitions() {
  std::vector<const TPGNHeader*> all;
  for (const auto& [key, header] : PGNDatabase()) all.push_back(header.get());
  const TTPConnectionHeaders& tp = TPConnectionHeaders;
  const TGroupFunctionHeaders& gf = GroupFunctionHeaders;
  for (const TPGNHeader* h : {tp.RTS, tp.CTS, tp.EOM, tp.BAM, tp.Abort, gf.Request, gf.Command, gf.Acknowledge,
                              gf.ReadFields.Standard, gf.ReadFieldsReply.Standard, gf.WriteFields.Standard,
                              gf.WriteFieldsReply.Standard, gf.ReadFields.Proprietary, gf.ReadFieldsReply.Proprietary,
                              gf.WriteFields.Proprietary, gf.WriteFieldsReply.Proprietary, ProprietaryPGNHeader})
    all.push_back(h);
  std::sort(all.begin(), all.end(), [](const TPGNHeader* a, const TPGNHeader* b) {
    return std::tie(a->PGN, a->ProprietaryFilter, a->Description) <
           std::tie(b->PGN, b->ProprietaryFilter, b->Description);
  });
  return all;
}

inline uint16_t MfgOf(const TPGNHeader* h) {
  return h->ProprietaryFilter & 0x7FF;
}

// "127250/0 "heading"" for messages.
inline std::string DefinitionName(const TPGNHeader* h) {
  return std::to_string(h->PGN) + "/" + std::to_string(MfgOf(h)) + " \"" + h->Description + "\"";
}

// The width a field's codec reads: 0 for texts and NAMEs (their width follows the field), -1 for a codec
// this table does not use.
inline int CodecWidth(const TN2kPGNField& f) {
  if (const auto* u = dynamic_cast<const TN2kPGNUIntField*>(&f)) {
    if (u->Reader == ReadBufUInt8 || u->Reader == ReadBufEnum8) return 8;
    if (u->Reader == ReadBufUInt16 || u->Reader == ReadBufEnum16) return 16;
    if (u->Reader == ReadBufUInt24) return 24;
    if (u->Reader == ReadBufUInt32) return 32;
  }
  if (const auto* x = dynamic_cast<const TN2kPGNHexField*>(&f)) {
    if (x->Reader == ReadBufUInt16) return 16;
    if (x->Reader == ReadBufUInt32) return 32;
  }
  if (const auto* i = dynamic_cast<const TN2kPGNIntField*>(&f)) {
    if (i->Reader == ReadBufInt8) return 8;
    if (i->Reader == ReadBufInt16) return 16;
  }
  if (const auto* d = dynamic_cast<const TN2kPGNDoubleField*>(&f)) {
    if (d->Reader == ReadBufDoubleInt8 || d->Reader == ReadBufDoubleUInt8) return 8;
    if (d->Reader == ReadBufDoubleInt16 || d->Reader == ReadBufDoubleUInt16) return 16;
    if (d->Reader == ReadBufDoubleInt24 || d->Reader == ReadBufDoubleUInt24) return 24;
    if (d->Reader == ReadBufDoubleInt32 || d->Reader == ReadBufDoubleUInt32 || d->Reader == ReadBufFloat32) return 32;
    if (d->Reader == ReadBufDoubleInt64 || d->Reader == ReadBufFloat64) return 64;
  }
  if (dynamic_cast<const TN2kPGNStrField*>(&f) || dynamic_cast<const TN2kPGNNAMEField*>(&f)) return 0;
  return -1;
}

// True when the field's codec reads a signed value (whatever its signedness flag says).
inline bool HasSignedCodec(const TN2kPGNField& f) {
  if (dynamic_cast<const TN2kPGNIntField*>(&f)) return true;
  if (const auto* d = dynamic_cast<const TN2kPGNDoubleField*>(&f))
    return d->Reader == ReadBufDoubleInt8 || d->Reader == ReadBufDoubleInt16 || d->Reader == ReadBufDoubleInt24 ||
           d->Reader == ReadBufDoubleInt32 || d->Reader == ReadBufDoubleInt64 || d->Reader == ReadBufFloat32 ||
           d->Reader == ReadBufFloat64;
  return false;
}

}  // namespace tidewell::test
