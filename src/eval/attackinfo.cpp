/*
 * Prepares the attack data that later evaluation terms start from, using the position's bitboards
 * and ready-made line and king tables. Blockers and pawn sets of both sides are stored first,
 * because each side's setup reads the opponent's pawns as well as its own. That setup enters king
 * and pawn attacks only.
 */
#include "eval/attackinfo.h"

#include "board/position.h"
#include "core/bits.h"
#include "eval/common.h"
#include "eval/evalstate.h"

namespace {

// Widens sideways first, so the vertical shifts carry the diagonals too; the file masks stop a
// wrap to the opposite edge.
constexpr Bitboard KingStepsOf(Bitboard b) {
  const Bitboard sides = b | ((b & NotFileH) << 1) | ((b & NotFileA) >> 1);
  return (sides | (sides << 8) | (sides >> 8)) & ~b;
}

// The king's square and its neighbours, with the centre moved off the edge files and ranks,
// so the zone is always nine squares.
struct KingZoneTable {
  Bitboard zone[64];
  constexpr KingZoneTable() : zone() {
    for (int s = 0; s < 64; ++s) {
      // A king on h1 has rank 0 and file 7, clamped to 1 and 6: the centre is g2 and the zone f1
      // to h3.
      const int r = RankOf(s) < 1 ? 1 : RankOf(s) > 6 ? 6 : RankOf(s);
      const int f = FileOf(s) < 1 ? 1 : FileOf(s) > 6 ? 6 : FileOf(s);
      const Bitboard centre = Bitboard{1} << (8 * r + f);
      zone[s] = centre | KingStepsOf(centre);
    }
  }
};
constexpr KingZoneTable kKingZones{};

// Pieces of either colour that stand alone between the king of c and an enemy slider.
template <Color c>
Bitboard KingBlockers(const Position& pos) {
  constexpr Color them = Opponent(c);
  const Square k = pos.kingSquare[c];
  Bitboard snipers = ((PseudoAttacks[Rook][k] & (pos.TypeBB(Rook) | pos.TypeBB(Queen))) |
                      (PseudoAttacks[Bishop][k] & (pos.TypeBB(Bishop) | pos.TypeBB(Queen)))) &
                     pos.colorBB[them];
  // Snipers are left out of the occupancy, so a slider with another behind it on the same line is
  // not taken for a blocker.
  const Bitboard occupancy = pos.occupied ^ snipers;
  Bitboard blockers = 0;
  while (snipers) {
    const Bitboard b = Between[k][PopLowest(snipers)] & occupancy;
    if (b && !MoreThanOne(b)) blockers |= b;
  }
  return blockers;
}

template <Color c>
void InitSide(const Position& pos, AttackInfo& ai) {
  constexpr Color them = Opponent(c);
  constexpr Bitboard firstTwoSteps = c == White ? RankBB(1) | RankBB(2) : RankBB(6) | RankBB(5);
  const Bitboard pawns = ai.pawns[c];
  const Square k = pos.kingSquare[c];
  const Bitboard doubleByPawns = PawnDoubleAttacksOf<c>(pawns);
  const Bitboard theirPawnAttacks = PawnAttacksOf<them>(ai.pawns[them]);

  // Pawns on their side's second or third rank, or with the square ahead occupied: a White pawn on
  // e4 counts when e5 is filled.
  const Bitboard lowPawns = pawns & (firstTwoSteps | ShiftDown<c>(pos.occupied));
  ai.mobilitySquares[c] =
      ~(lowPawns | Bit(k) | pos.PiecesOf(c, Queen) | ai.kingBlockers[c] | theirPawnAttacks);

  const Bitboard kingAttacks = PseudoAttacks[King][k];
  const Bitboard pawnAttacks = PawnAttacksOf<c>(pawns);
  ai.attackMap[c][King] = kingAttacks;
  ai.attackMap[c][Pawn] = pawnAttacks;
  ai.attackMap[c][Knight] = ai.attackMap[c][Bishop] = ai.attackMap[c][Rook] = ai.attackMap[c][Queen] = 0;
  ai.attackMap[c][0] = kingAttacks | pawnAttacks;
  ai.doubleAttacks[c] = doubleByPawns | (kingAttacks & pawnAttacks);

  const Bitboard zone = kKingZones.zone[k];
  // Counts attacked zone squares, not pawns, under the attacker's index, and uses the whole zone
  // before the squares doubly covered by own pawns are removed.
  ai.kingAttackers[them] = PopCount(zone & theirPawnAttacks);
  ai.kingAttackWeight[them] = 0;
  ai.kingZone[c] = zone & ~doubleByPawns;
  ai.mobility[c] = PackedScore();
}

}  // namespace

void InitAttackInfo(const Position& pos, EvalState& ev) {
  AttackInfo& ai = ev.attackInfo;
  ai.kingBlockers[White] = KingBlockers<White>(pos);
  ai.kingBlockers[Black] = KingBlockers<Black>(pos);
  ai.pawns[White] = pos.PiecesOf(White, Pawn);
  ai.pawns[Black] = pos.PiecesOf(Black, Pawn);
  ai.allPawns = pos.TypeBB(Pawn);
  InitSide<White>(pos, ai);
  InitSide<Black>(pos, ai);
}
