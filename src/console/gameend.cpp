/*
 * Decides from the position and the keys of earlier positions whether play is over, and words the
 * outcome. CurrentGameEnd looks for a missing legal move first and then tries the draws in a fixed
 * order, so one reason is reported when several apply. GameEndText relies on the kind and result
 * set there.
 */
#include "console/gameend.h"

#include <algorithm>

#include "board/movegen.h"
#include "board/position.h"
#include "board/queries.h"
#include "core/bits.h"
#include "eval/common.h"

namespace {

// a1 is dark: the light squares are those whose file and rank add up to an odd number.

}  // namespace


// Bishops on c1 and f8 are both on dark squares, so this is true; two knights, or bishop against
// knight, give false.
bool InsufficientMaterial(const Position& pos) {
  if (pos.TypeBB(Pawn) | pos.TypeBB(Rook) | pos.TypeBB(Queen)) return false;
  const Bitboard knights = pos.TypeBB(Knight), bishops = pos.TypeBB(Bishop);
  if (PopCount(knights | bishops) <= 1) return true;
  // Bishops alone, all on one colour of square, can never give mate.
  return knights == 0 && ((bishops & LightSquares) == 0 || (bishops & ~LightSquares) == 0);
}


GameEnd CurrentGameEnd(const Position& pos, const std::vector<uint64_t>& gameKeys) {
  GameEnd end;
  // Tested before the draws, so a mate delivered on the hundredth quiet half-move still counts as
  // mate.
  if (CountLegalMoves(pos) == 0) {
    if (pos.checkers) {
      end.kind = GameEndKind::Checkmate;
      end.result = pos.sideToMove == White ? "0-1" : "1-0";
    } else {
      end.kind = GameEndKind::Stalemate;
      end.result = "1/2-1/2";
    }
    return end;
  }
  end.result = "1/2-1/2";
  const uint64_t key = RepetitionKey(pos);
  // gameKeys leaves out the current position, so two earlier equal keys make this the third
  // occurrence.
  if (std::count(gameKeys.begin(), gameKeys.end(), key) >= 2)
    end.kind = GameEndKind::Repetition;
  else if (pos.rule50 >= 100)
    end.kind = GameEndKind::FiftyMoves;
  else if (InsufficientMaterial(pos))
    end.kind = GameEndKind::DeadMaterial;
  else
    end.result = "*";
  return end;
}

std::string GameEndText(const GameEnd& end) {
  switch (end.kind) {
    case GameEndKind::Checkmate:
      return end.result[0] == '1' ? "Checkmate: White wins, 1-0" : "Checkmate: Black wins, 0-1";
    case GameEndKind::Stalemate: return "Stalemate: draw, \xC2\xBD-\xC2\xBD";
    case GameEndKind::Repetition: return "Draw by threefold repetition, \xC2\xBD-\xC2\xBD";
    case GameEndKind::FiftyMoves: return "Draw by the fifty-move rule, \xC2\xBD-\xC2\xBD";
    case GameEndKind::DeadMaterial: return "Draw: neither side can mate, \xC2\xBD-\xC2\xBD";
    case GameEndKind::None: break;
  }
  return "";
}
