// Move entry on any text: the first byte picks a position, the rest is up to eight words
// played one after the other. A word either plays one legal move or changes nothing, and
// taking every played move back gives the position we started from.
#include <vector>

#include "board/position.h"
#include "console/engine.h"
#include "core/text.h"
#include "harness.h"

namespace {

// Positions with every kind of move: castling both ways, en passant, promotions with and
// without capture, checks and a near-mate.
const char* const kPositions[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 4",
};
constexpr int kPositionCount = sizeof(kPositions) / sizeof(kPositions[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitEngine();
  if (size == 0) return 0;
  Engine& e = FuzzEngine();
  const Position& pos = e.Pos();
  e.SetBoard(kPositions[data[0] % kPositionCount], true);
  const std::string start = PositionToFen(pos);
  const uint64_t startKey = pos.key;

  std::string rest = FuzzText(data + 1, size - 1);
  int played = 0;
  for (int i = 0; i < 8 && !rest.empty(); ++i) {
    const std::string word = NextToken(rest, ' ');
    const std::string before = PositionToFen(pos);
    const int historyBefore = e.history.count();
    if (e.PlayMoveText(word)) {
      ++played;
      FUZZ_CHECK(e.history.count() == historyBefore + 1, word);
      FUZZ_CHECK(PositionToFen(pos) != before, word);
      FuzzCheckPosition(before + " after " + word, 1);
    } else {
      FUZZ_CHECK(e.history.count() == historyBefore, word);
      FUZZ_CHECK(PositionToFen(pos) == before, word);
    }
  }
  for (; played > 0; --played) e.TakeBack();
  FUZZ_CHECK(PositionToFen(pos) == start, start);
  FUZZ_CHECK(pos.key == startKey, start);
  return 0;
}
