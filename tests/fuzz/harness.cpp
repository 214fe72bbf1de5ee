/*
 * Drives the program's own engine for the fuzz targets and checks its positions from scratch. The
 * engine is set up once per process and put back to a known state on request, with a stub input
 * source so that searches end early. The position check calls itself after each legal move, down
 * to the given depth, and compares the position with a copy once the move is taken back. A failed
 * check aborts the process.
 */
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "console/engine.h"
#include "console/mainloop.h"
#include "console/settings.h"
#include "core/platform.h"
#include "core/settings.h"
#include "eval/evaluate.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/worker.h"

namespace {

constexpr int kFuzzHashMegabytes = 16;

// A "stop" is always waiting: every search ends at its first input check, however long the
// command asked it to think.
size_t StopWaiting() { return 5; }
std::string StopRead(size_t) { return "stop"; }
bool NeverEnded() { return false; }

// If /dev/null cannot be opened, the descriptor stays as it was.
void Redirect(int fd, int flags) {
  int nul = open("/dev/null", flags);
  if (nul < 0) return;
  dup2(nul, fd);
  close(nul);
}

bool started = false;

}  // namespace

void FuzzInitEngine() {
  if (started) return;
  started = true;
  // Nothing may wait for a typed answer: standard input reads as ended at once. The engine's
  // output would only slow the fuzzer down; TUVRIK_FUZZ_OUTPUT=1 keeps it for a replay.
  Redirect(0, O_RDONLY);
  const char* keep = std::getenv("TUVRIK_FUZZ_OUTPUT");
  if (!keep || std::strcmp(keep, "1") != 0) Redirect(1, O_WRONLY);
  InitUnits();
  InitPlatform();
  Engine& e = FuzzEngine();
  e.shared.input.source = {StopWaiting, StopRead, NeverEnded};
  ResetSettings();
  // Set after ResetSettings, so that the reset cannot put another size in its place.
  HASH_SIZE = kFuzzHashMegabytes;
  e.NewGame();
}

void FuzzResetEngine() {
  FuzzInitEngine();
  ResetSettings();
  HASH_SIZE = kFuzzHashMegabytes;
  Engine& e = FuzzEngine();
  // An earlier input may have resized the table, say to 32 megabytes; it is resized only when its
  // size differs, which spares the work on other runs.
  if (e.table.Megabytes() != kFuzzHashMegabytes) HASH_SIZE = e.ResizeTable(kFuzzHashMegabytes);
  e.SetBoard(StartFen, true);  // the game's moves and keys go too
}

Engine& FuzzEngine() { return ProgramEngine(); }

void FuzzFail(const char* what, const std::string& detail) {
  // Goes to stderr because standard output is normally redirected to /dev/null.
  std::fprintf(stderr, "\n*** invariant failed: %s\n*** %s\n", what, detail.c_str());
  std::abort();
}

namespace {

// Field by field: the record has padding, which no copy is bound to keep.
bool SameRecord(const Position& a, const Position& b) {
  // The parameters are references, so an array keeps its type and sizeof covers all its elements.
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return a.sideToMove == b.sideToMove && same(a.pieceBB, b.pieceBB) &&
         same(a.colorBB, b.colorBB) && same(a.board, b.board) &&
         same(a.kingSquare, b.kingSquare) && a.occupied == b.occupied &&
         a.epSquare == b.epSquare && a.castling == b.castling && a.rule50 == b.rule50 &&
         a.gamePly == b.gamePly && a.checkers == b.checkers && a.captured == b.captured &&
         a.key == b.key && a.pawnKey == b.pawnKey && a.materialKey == b.materialKey &&
         same(a.nonPawnMaterial, b.nonPawnMaterial) && a.psqMg == b.psqMg &&
         a.psqEg == b.psqEg && a.pliesFromNull == b.pliesFromNull;
}

}  // namespace

void FuzzCheckPosition(const std::string& context, int depth) {
  Engine& e = FuzzEngine();
  FuzzCheckPosition(e.Pos(), e.MainWorker().eval, context, depth);
}

// Depth 0 checks this position alone. From the start position, with 20 moves and 20 replies to
// each, depth 1 checks 1 + 20 = 21 positions and depth 2 checks 1 + 20 + 400 = 421.
void FuzzCheckPosition(Position& pos, EvalState& eval, const std::string& context, int depth) {
  FUZZ_CHECK(pos.key == ComputeKey(pos), context);
  FUZZ_CHECK(pos.pawnKey == ComputePawnKey(pos), context);
  FUZZ_CHECK(pos.materialKey == ComputeMaterialKey(pos), context);
  FUZZ_CHECK(pos.occupied == (pos.colorBB[White] | pos.colorBB[Black]), context);
  FUZZ_CHECK(pos.nonPawnMaterial[White] == pos.NonPawnMaterialOf(White), context);
  FUZZ_CHECK(pos.nonPawnMaterial[Black] == pos.NonPawnMaterialOf(Black), context);
  const Color us = pos.sideToMove;
  FUZZ_CHECK(pos.checkers == (pos.AttackersTo(pos.kingSquare[us], pos.occupied) & pos.colorBB[us ^ 1]),
             context + " checkers");
  // The score is dropped; the call is there to run the evaluation on this position.
  Evaluate(pos, eval);
  if (depth < 1) return;

  const Position before = pos;
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  FUZZ_CHECK(n >= 0 && n <= MaxMoves, context);
  FUZZ_CHECK(n == CountLegalMoves(pos), context);
  CheckInfo ci;
  // Computed once for the whole loop, which holds because every move is unmade before the next one
  // is tried.
  ComputeCheckInfo(pos, ci);
  for (int i = 0; i < n; ++i) {
    const Move m = list[i].move;
    // The text is made before the move is played, while `pos` is still the position the move
    // belongs to.
    const std::string what = context + " move " + MoveToText(pos, m, false);
    FUZZ_CHECK(IsPseudoLegal(pos, m), what);
    UndoInfo undo;
    SaveState(pos, undo);
    MakeMove(pos, m, undo, GivesCheck(pos, m, ci));
    FuzzCheckPosition(pos, eval, what, depth - 1);
    UnmakeMove(pos, m, undo);
    FUZZ_CHECK(SameRecord(pos, before), what);
  }
}
