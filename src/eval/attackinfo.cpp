#include "eval/attackinfo.h"

#include <algorithm>

#include "board/position.h"
#include "core/bits.h"
#include "eval/common.h"
#include "eval/pawns.h"

AttackInfo attackInfo;

namespace {

// Pieces of either colour that stand alone between the king of c and an enemy slider.
template <Color c>
Bitboard KingBlockers() {
  constexpr Color them = Opponent(c);
  const Square k = pos.kingSquare[c];
  Bitboard snipers = ((PseudoAttacks[Rook][k] & (TypeBB(Rook) | TypeBB(Queen))) |
                      (PseudoAttacks[Bishop][k] & (TypeBB(Bishop) | TypeBB(Queen)))) &
                     pos.colorBB[them];
  const Bitboard occupancy = pos.occupied ^ snipers;
  Bitboard blockers = 0;
  while (snipers) {
    const Bitboard b = Between[k][PopLowest(snipers)] & occupancy;
    if (b && !MoreThanOne(b)) blockers |= b;
  }
  return blockers;
}

template <Color c>
void InitSide(AttackInfo& ai) {
  constexpr Color them = Opponent(c);
  constexpr Bitboard firstTwoSteps = c == White ? RankBB(1) | RankBB(2) : RankBB(6) | RankBB(5);
  const Bitboard pawns = ai.pawns[c];
  const Square k = pos.kingSquare[c];
  const Bitboard doubleByPawns = PawnDoubleAttacksOf<c>(pawns);

  const Bitboard lowPawns = pawns & (firstTwoSteps | ShiftDown<c>(pos.occupied));
  ai.mobilitySquares[c] = ~(lowPawns | SquareBB[k] | PiecesOf(c, Queen) | ai.kingBlockers[c] |
                            currentPawns->pawnAttackMap[them]);

  const Bitboard kingAttacks = PseudoAttacks[King][k];
  const Bitboard pawnAttacks = currentPawns->pawnAttackMap[c];
  ai.attackMap[c][King] = kingAttacks;
  ai.attackMap[c][Pawn] = pawnAttacks;
  ai.attackMap[c][0] = kingAttacks | pawnAttacks;
  ai.doubleAttacks[c] = doubleByPawns | (kingAttacks & pawnAttacks);

  const Square centre = std::clamp(RankOf(k), 1, 6) * 8 + std::clamp(FileOf(k), 1, 6);
  ai.kingZone[c] = PseudoAttacks[King][centre] | SquareBB[centre];
  ai.kingAttackers[them] = PopCount(ai.kingZone[c] & currentPawns->pawnAttackMap[them]);
  ai.kingAttackWeight[them] = 0;
  ai.kingZone[c] &= ~doubleByPawns;
  ai.mobility[c] = PackScore(0, 0);
}

}  // namespace

void InitAttackInfo() {
  AttackInfo& ai = attackInfo;
  ai.kingBlockers[White] = KingBlockers<White>();
  ai.kingBlockers[Black] = KingBlockers<Black>();
  ai.pawns[White] = PiecesOf(White, Pawn);
  ai.pawns[Black] = PiecesOf(Black, Pawn);
  ai.allPawns = TypeBB(Pawn);
  InitSide<White>(ai);
  InitSide<Black>(ai);
}
