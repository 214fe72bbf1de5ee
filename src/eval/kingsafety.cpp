/*
 * Scores king safety, threats and space for one side at a time, each from that side's own view, so
 * penalties are negative. The templates read the attack maps of both colours in ev.attackInfo,
 * which must therefore be filled before any of them runs; space also needs ev.currentPawns. They
 * return the wide Score, and the plain functions below them pick the colour and narrow the result
 * to a PackedScore.
 */
#include "eval/kingsafety.h"

#include <cstdint>

#include "board/position.h"
#include "core/bits.h"
#include "eval/attackinfo.h"
#include "eval/evalstate.h"
#include "eval/pawns.h"

namespace {

constexpr Bitboard kFilesAtoC = 0x0707070707070707ULL, kFilesAtoD = 0x0F0F0F0F0F0F0F0FULL,
                   kFilesCtoF = 0x3C3C3C3C3C3C3C3CULL, kFilesEtoH = 0xF0F0F0F0F0F0F0F0ULL,
                   kFilesFtoH = 0xE0E0E0E0E0E0E0E0ULL;
// Indexed by the king's file: an edge file gets three files, the others four, so a king on g1
// looks at files e to h.
constexpr Bitboard kKingFlank[8] = {kFilesAtoC, kFilesAtoD, kFilesAtoD, kFilesCtoF,
                                    kFilesCtoF, kFilesEtoH, kFilesEtoH, kFilesFtoH};
// The five ranks nearest each side: 1 to 5 for White, 4 to 8 for Black.
constexpr Bitboard kCamp[2] = {0x000000FFFFFFFFFFULL, 0xFFFFFFFFFF000000ULL};
// Files c to f on ranks 2 to 4 for White and 5 to 7 for Black.
constexpr Bitboard kSpaceArea[2] = {0x000000003C3C3C00ULL, 0x003C3C3C00000000ULL};

// By the type attacked: none, pawn, knight, bishop, rook, queen, king.
constexpr Score kThreatByMinor[7] = {S(0, 0), S(5, 32), S(57, 41), S(77, 56), S(88, 119), S(79, 161), S(0, 0)};
constexpr Score kThreatByRook[7] = {S(0, 0), S(3, 46), S(37, 68), S(42, 60), S(0, 38), S(58, 41), S(0, 0)};

// Safe-check danger for one square and for two or more.
int CheckDanger(Bitboard checks, int one, int more) { return MoreThanOne(checks) ? more : one; }

// Exact, unlike the packed form the public penalty answers with.
Score DangerPenalty(int danger) {
  if (danger <= 100) return 0;
  // Squared in 64 bits: a pile of attackers could push the square past 32 bits.
  const int64_t d = danger;
  // The first half grows with the square and the second in proportion: danger 1000 gives S(-244,
  // -62), while 101 gives only S(-2, -6).
  return S(static_cast<int>(-(d * d) / 4096), -danger / 16);
}

}  // namespace

// Starts from the pawn shelter, gathers everything that endangers the king into one count, and
// turns that count into a penalty only at the end, so that several modest dangers together cost
// more than their separate sums.
template <Color c>
Score KingScore(const Position& pos, EvalState& ev) {
  constexpr Color them = Opponent(c);
  const AttackInfo& ai = ev.attackInfo;
  const Square k = pos.kingSquare[c];
  Score score = Widen(KingShelterOf<c>(pos, ev));

  // Squares they attack that we do not cover twice, and that we cover either not at all or with
  // the king or queen.
  const Bitboard weak = ai.attackMap[them][0] & ~ai.doubleAttacks[c] &
                        (~ai.attackMap[c][0] | ai.attackMap[c][King] | ai.attackMap[c][Queen]);
  // Where a checking piece could land: not on their own piece, and either uncovered by us or weak
  // and attacked by them twice.
  const Bitboard safe = ~pos.colorBB[them] & (~ai.attackMap[c][0] | (weak & ai.doubleAttacks[them]));
  // Our own queen is taken out of the occupancy, so a check line counts even when she stands in
  // it.
  const Bitboard lineOccupancy = pos.occupied & ~pos.PiecesOf(c, Queen);
  const Bitboard rookLines = RookAttacks(k, lineOccupancy);
  const Bitboard bishopLines = BishopAttacks(k, lineOccupancy);

  int danger = 0;
  Bitboard unsafeChecks = 0;
  const Bitboard rookChecks = rookLines & ai.attackMap[them][Rook] & safe;
  // Rook checks count as unsafe only when there is no safe one; a single safe square silences the
  // rest.
  if (rookChecks)
    danger += CheckDanger(rookChecks, 1084, 1897);
  else
    unsafeChecks |= rookLines & ai.attackMap[them][Rook];

  // Squares already counted as safe rook checks are left out, as are those our queen covers. Queen
  // checks that are not safe add nothing.
  const Bitboard queenChecks = (rookLines | bishopLines) & ai.attackMap[them][Queen] & safe &
                               ~ai.attackMap[c][Queen] & ~rookChecks;
  if (queenChecks) danger += CheckDanger(queenChecks, 772, 1119);

  // Safe queen checks take precedence, so a square is not charged for both pieces.
  const Bitboard bishopChecks = bishopLines & ai.attackMap[them][Bishop] & safe & ~queenChecks;
  if (bishopChecks)
    danger += CheckDanger(bishopChecks, 645, 967);
  else
    unsafeChecks |= bishopLines & ai.attackMap[them][Bishop];

  const Bitboard knightChecks = PseudoAttacks[Knight][k] & ai.attackMap[them][Knight];
  if (knightChecks & safe)
    danger += CheckDanger(knightChecks & safe, 792, 1283);
  else
    unsafeChecks |= knightChecks;

  const Bitboard flank = kKingFlank[FileOf(k)];
  const Bitboard b1 = ai.attackMap[them][0] & flank & kCamp[c];
  const Bitboard b2 = b1 & ai.doubleAttacks[them];
  // A square attacked at least twice counts as two.
  const int flankAttack = PopCount(b1) + PopCount(b2);

  // For example, two attackers with weight 90, one weak zone square, one unsafe check, no
  // blockers, an enemy queen and no knight cover beside the king give 180 + 185 + 148 + 37 = 550,
  // a penalty of S(-73, -34). Without an enemy queen the same count is negative and costs nothing.
  danger += ai.kingAttackers[them] * ai.kingAttackWeight[them] + 185 * PopCount(ai.kingZone[c] & weak) +
            148 * PopCount(unsafeChecks) + 98 * PopCount(ai.kingBlockers[c]) -
            873 * (pos.PiecesOf(them, Queen) ? 0 : 1) -
            100 * ((ai.attackMap[c][Knight] & ai.attackMap[c][King]) ? 1 : 0) + 37;

  score += DangerPenalty(danger);
  if (!(ai.allPawns & flank)) score += S(-17, -95);
  score += flankAttack * S(-8, 0);
  return score;
}

// Rewards attacks by side c on enemy pieces, sorted first by how well the enemy protects them. The
// terms add up, so one piece can earn several of them.
template <Color c>
Score ThreatScore(const Position& pos, EvalState& ev) {
  constexpr Color them = Opponent(c);
  const AttackInfo& ai = ev.attackInfo;
  const Bitboard nonPawnEnemies = pos.colorBB[them] & ~pos.TypeBB(Pawn);
  // Guarded by a pawn, or guarded twice where we do not attack twice.
  const Bitboard stronglyProtected = ai.attackMap[them][Pawn] | (ai.doubleAttacks[them] & ~ai.doubleAttacks[c]);
  const Bitboard defended = nonPawnEnemies & stronglyProtected;
  const Bitboard weak = pos.colorBB[them] & ~stronglyProtected & ai.attackMap[c][0];
  Score score = 0;

  if (defended | weak) {
    // Minor pieces also threaten well-defended pieces other than pawns; the rook and king terms
    // below count weak targets only.
    for (Bitboard b = (defended | weak) & (ai.attackMap[c][Knight] | ai.attackMap[c][Bishop]); b;)
      score += kThreatByMinor[pos.TypeOn(PopLowest(b))];
    for (Bitboard b = weak & ai.attackMap[c][Rook]; b;) score += kThreatByRook[pos.TypeOn(PopLowest(b))];
    if (weak & ai.attackMap[c][King]) score += S(24, 89);
    // Hanging means not defended at all, or a piece other than a pawn that we attack twice.
    const int hanging = PopCount(weak & (~ai.attackMap[them][0] | (nonPawnEnemies & ai.doubleAttacks[c])));
    score += hanging * S(69, 36);
    score += PopCount(weak & ai.attackMap[them][Queen]) * S(14, 0);
  }

  score += PopCount(ai.attackMap[them][0] & ~stronglyProtected & ai.attackMap[c][0]) * S(7, 7);

  // Pawns standing on squares the opponent does not attack, or that we also attack.
  const Bitboard safe = ~ai.attackMap[them][0] | ai.attackMap[c][0];
  // The pawn attacks are merged into one set of squares, so a piece hit by two pawns counts once.
  const int safePawnThreats = PopCount(PawnAttacksOf<c>(pos.PiecesOf(c, Pawn) & safe) & nonPawnEnemies);
  score += safePawnThreats * S(173, 94);
  return score;
}

template <Color c>
Score SpaceScore(const Position& pos, EvalState& ev) {
  constexpr Color them = Opponent(c);
  const Bitboard pawns = pos.PiecesOf(c, Pawn);
  const Bitboard safe = kSpaceArea[c] & ~pawns & ~ev.attackInfo.attackMap[them][Pawn];
  // Fills the pawns' squares and the three behind them: a White pawn on e4 marks e4 and e3 after
  // the first shift, then e2 and e1 after the double one.
  Bitboard behind = pawns;
  behind |= ShiftDown<c>(behind);
  behind |= ShiftDown<c>(ShiftDown<c>(behind));
  // A safe square behind a pawn counts a second time when the enemy does not attack it.
  const int bonus = PopCount(safe) + PopCount(behind & safe & ~ev.attackInfo.attackMap[them][0]);
  const int blocked = ev.currentPawns->blockedPawns < 9 ? ev.currentPawns->blockedPawns : 9;
  const int weight = PopCount(pos.colorBB[c]) - 3 + blocked;
  // With bonus 12, sixteen men and nothing blocked, the weight is 13 and the score 12 * 169 / 16 =
  // 126.
  return S(bonus * weight * weight / 16, 0);
}

// The header only declares the templates, so callers in other files link against these
// instantiations.
template Score KingScore<White>(const Position& pos, EvalState& ev);
template Score KingScore<Black>(const Position& pos, EvalState& ev);
template Score ThreatScore<White>(const Position& pos, EvalState& ev);
template Score ThreatScore<Black>(const Position& pos, EvalState& ev);
template Score SpaceScore<White>(const Position& pos, EvalState& ev);
template Score SpaceScore<Black>(const Position& pos, EvalState& ev);

bool SpaceCounts(const Position& pos) { return pos.nonPawnMaterial[White] + pos.nonPawnMaterial[Black] >= 11000; }

PackedScore KingDangerPenalty(int danger) { return Narrow(DangerPenalty(danger)); }

PackedScore EvaluateKing(const Position& pos, EvalState& ev, Color c) {
  return Narrow(c == White ? KingScore<White>(pos, ev) : KingScore<Black>(pos, ev));
}

TermScores EvaluateThreats(const Position& pos, EvalState& ev) {
  return {{Narrow(ThreatScore<White>(pos, ev)), Narrow(ThreatScore<Black>(pos, ev))}};
}

TermScores EvaluateSpace(const Position& pos, EvalState& ev) {
  if (!SpaceCounts(pos)) return {};
  return {{Narrow(SpaceScore<White>(pos, ev)), Narrow(SpaceScore<Black>(pos, ev))}};
}
