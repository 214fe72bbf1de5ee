// The FEN reader on any text. A FEN it accepts must give a position the whole engine can work
// on: consistent keys, generators that agree, a move-word check that lets no stray word
// through, a search that ends, and a FEN written back that reads as the same position.
#include <algorithm>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "board/queries.h"
#include "console/engine.h"
#include "harness.h"

namespace {

std::vector<Move> Sorted(const MoveEntry* list, int n) {
  std::vector<Move> moves;
  for (int i = 0; i < n; ++i) moves.push_back(list[i].move);
  std::sort(moves.begin(), moves.end());
  return moves;
}

// The staged generators of the search, filtered for legality, give the legal list exactly.
void CheckStagedGenerators(const Position& pos, const std::string& fen) {
  MoveList legal, staged;
  const int n = GenerateLegal(pos, 0, legal);
  const Color us = pos.sideToMove;
  int count;
  if (pos.checkers) {
    count = GenerateEvasions(pos, 0, staged);
  } else {
    count = GenerateCaptures(pos, 0, pos.colorBB[us ^ 1], staged);
    count += GenerateQuiets(pos, count, ~pos.occupied, staged);  // both return the moves they added
  }
  FUZZ_CHECK(count <= MaxMoves, fen);
  const Bitboard pinned = PinnedPieces(pos, us);
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (IsLegal(pos, staged[i].move, pinned)) staged[kept++] = staged[i];
  FUZZ_CHECK(Sorted(staged, kept) == Sorted(legal, n), fen);
}

// A word from a table key collision: IsPseudoLegal and IsLegal together must pass only the
// moves of the legal list.
void CheckMoveWords(const Position& pos, const std::string& fen, uint32_t seed) {
  MoveList legal;
  const int n = GenerateLegal(pos, 0, legal);
  const std::vector<Move> moves = Sorted(legal, n);
  const Bitboard pinned = PinnedPieces(pos, pos.sideToMove);
  auto check = [&](Move m) {
    if (IsPseudoLegal(pos, m) && IsLegal(pos, m, pinned))
      FUZZ_CHECK(std::binary_search(moves.begin(), moves.end(), m), fen + " word " + std::to_string(m));
  };
  for (int i = 0; i < n; ++i) {
    const Move m = legal[i].move;
    check(m ^ 0x8000);                 // the capture flag turned over
    check((m & 0x8FFF) | 0x5000);      // a queen promotion the move is not
    check((m & 0x0FFF) | CastlingFlag);  // castling the move is not (or, in Chess960, is)
    check((m & ~0x0FC0) | (((ToOf(m) + 8) & 63) << 6));
  }
  for (int i = 0; i < 128; ++i) {
    seed = seed * 1664525u + 1013904223u;
    check(static_cast<Move>(seed >> 16));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitEngine();
  Engine& e = FuzzEngine();
  Position& pos = e.Pos();
  const std::string fen = FuzzText(data, size);
  if (!e.SetBoard(fen, true)) return 0;

  FuzzCheckPosition(pos, e.MainWorker().eval, fen, 2);
  CheckStagedGenerators(pos, fen);
  uint32_t seed = 2166136261u;
  for (uint8_t b : fen) seed = (seed ^ b) * 16777619u;
  CheckMoveWords(pos, fen, seed);

  const std::string written = PositionToFen(pos);
  FUZZ_CHECK(SetPosition(pos, written).empty(), fen + " wrote " + written);
  FUZZ_CHECK(PositionToFen(pos) == written, fen + " wrote " + written);

  // A short search of every position, a longer one of one in eight (the sanitizers make
  // each thousand nodes cost milliseconds).
  e.Execute(seed % 8 == 0 ? "go nodes 2500" : "go nodes 150");
  FUZZ_CHECK(PositionToFen(pos) == written, fen + ": the search changed the position");
  return 0;
}
