#include "search/strength.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "search/limits.h"


namespace {

// At the lowest rating a search of about a hundred nodes: the next move or two and the
// captures after them. Every 90 Elo above it doubles the nodes. Both fitted to games against
// an opponent of known strength (see the README's table).
constexpr double kLowestNodes = 120;
constexpr double kEloPerDoubling = 90;

}  // namespace

int64_t StrengthNodes(int elo) {
  elo = std::clamp(elo, MinStrengthElo, MaxStrengthElo);
  return static_cast<int64_t>(std::llround(kLowestNodes * std::exp2((elo - MinStrengthElo) / kEloPerDoubling)));
}

void ApplyStrengthLimit(SearchShared& shared) {
  SearchLimits& limits = shared.limits;
  const SearchOptions& options = shared.options;
  if (!options.limitStrength || shared.request.pondering || SearchHasNoLimit(limits)) return;
  // A quarter more or less from move to move, so the same position is not always misjudged
  // the same way.
  const int64_t base = StrengthNodes(options.strengthElo);
  const int64_t nodes = std::max<int64_t>(
      1, base * 3 / 4 + static_cast<int64_t>(shared.strengthRandom() % static_cast<uint64_t>(base / 2 + 1)));
  // Not a multiple of the poll interval's mask, which would make the interval 0.
  limits.nodeLimit = std::min(limits.nodeLimit, (nodes & 16383) == 0 ? nodes + 1 : nodes);
}
