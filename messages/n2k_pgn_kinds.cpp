#include "messages/n2k_pgn_kinds.h"

#include <algorithm>
#include <iterator>

namespace tidewell {

namespace {

struct TPGNRange {
  uint32_t First;
  uint32_t Last;
};

constexpr TPGNRange FastPacketPGNs[] = {
    {65240, 65240},   {126208, 126208}, {126464, 126464}, {126720, 126720}, {126983, 126988}, {126996, 126996},
    {126998, 126998}, {127233, 127233}, {127237, 127237}, {127489, 127491}, {127494, 127498}, {127503, 127504},
    {127506, 127507}, {127509, 127514}, {128275, 128275}, {128520, 128520}, {128538, 128538}, {129029, 129029},
    {129038, 129041}, {129044, 129045}, {129284, 129285}, {129301, 129302}, {129538, 129538}, {129540, 129542},
    {129545, 129545}, {129547, 129547}, {129549, 129549}, {129551, 129551}, {129556, 129556}, {129792, 129816},
    {130052, 130054}, {130060, 130061}, {130064, 130074}, {130320, 130324}, {130330, 130330}, {130561, 130575},
    {130577, 130578}, {130580, 130581}, {130583, 130584}, {130586, 130586}, {130816, 131071},
};

}  // namespace

bool IsProprietaryPGN(uint32_t PGN) {
  return PGN == 61184 || (PGN >= 65280 && PGN <= 65535) || PGN == 126720 || (PGN >= 130816 && PGN <= 131071);
}

bool IsFastPacketPGN(uint32_t PGN) {
  const auto* end = std::end(FastPacketPGNs);
  const auto* it =
      std::lower_bound(std::begin(FastPacketPGNs), end, PGN, [](const TPGNRange& r, uint32_t p) { return r.Last < p; });
  return it != end && it->First <= PGN;
}

bool IsInternalPGN(uint32_t PGN) {
  return PGN == FastPacketErrorPGN;
}

}  // namespace tidewell
