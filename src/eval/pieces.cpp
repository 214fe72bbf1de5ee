/*
 * Scores the knights, bishops, rooks and queens of each side and, in the same pass, builds the
 * attack information held in EvalState. Each loop takes one piece at a time through PieceAttacks,
 * which merges its attacks into the side's maps, counts king-zone attackers and adds mobility,
 * then the loop adds the terms special to that piece. The pawn attack maps, king zones, blockers,
 * mobility squares and current pawn entry must be filled beforehand. The loops are reached one
 * piece type at a time for both sides through BothSides, or all four for one side through
 * PieceScore.
 */
#include "eval/pieces.h"

#include "board/position.h"
#include "core/bits.h"
#include "eval/attackinfo.h"
#include "eval/evalstate.h"
#include "eval/pawns.h"

namespace {

// Mobility by the number of counted squares.
constexpr Score kKnightMobility[9] = {S(-62, -81), S(-53, -56), S(-12, -31), S(-4, -16), S(3, 5),
                                            S(13, 11),   S(22, 17),   S(28, 20),   S(33, 25)};
constexpr Score kBishopMobility[14] = {S(-48, -59), S(-20, -23), S(16, -3), S(26, 13), S(38, 24),
                                             S(51, 42),   S(55, 54),   S(63, 57), S(63, 65), S(68, 73),
                                             S(81, 78),   S(81, 86),   S(91, 88), S(98, 97)};
constexpr Score kRookMobility[15] = {S(-60, -78), S(-20, -17), S(2, 23),   S(3, 39),   S(3, 70),
                                           S(11, 99),   S(22, 103),  S(31, 121), S(40, 134), S(40, 139),
                                           S(41, 158),  S(48, 164),  S(57, 168), S(57, 169), S(62, 172)};
constexpr Score kQueenMobility[28] = {
    S(-30, -48), S(-12, -30), S(-8, -7),  S(-9, 19),   S(20, 40),   S(23, 55),   S(23, 59),
    S(35, 75),   S(38, 78),   S(53, 96),  S(64, 96),   S(65, 100),  S(65, 121),  S(66, 127),
    S(67, 131),  S(67, 133),  S(72, 136), S(72, 141),  S(77, 147),  S(79, 150),  S(93, 151),
    S(108, 168), S(108, 168), S(108, 171), S(110, 182), S(114, 182), S(114, 192), S(116, 219)};

// Indexed by piece type and added once for a piece that reaches the enemy king zone, however many
// zone squares it hits.
constexpr int kKingAttackWeight[7] = {0, 0, 81, 52, 44, 10, 0};

// Ranks 4 to 6 for White and 3 to 5 for Black, which are the same ranks seen from each side.
constexpr Bitboard kOutpostRanks[2] = {0x0000FFFFFF000000ULL, 0x000000FFFFFF0000ULL};

template <Color c>
Bitboard Outposts(EvalState& ev) {
  // An outpost is defended by an own pawn now and lies outside the enemy pawns' attack span. Only
  // pawn data is read, so the set stays valid while a loop extends the other maps.
  return kOutpostRanks[c] & ev.attackInfo.attackMap[c][Pawn] & ~ev.currentPawns->attackSpan[Opponent(c)];
}

// Attacks, pins, attack maps, king-zone attackers and mobility, common to the four loops.
template <Color c, PieceType T>
Bitboard PieceAttacks(const Position& pos, EvalState& ev, Square s, int& mobilityCount, Score& mobility) {
  constexpr Color them = Opponent(c);
  AttackInfo& ai = ev.attackInfo;
  Bitboard b;
  // Sliders see through pieces they can work with: bishops through queens of either colour, rooks
  // through those and their own rooks. The rear of two doubled rooks thus also gets the squares
  // ahead of the front one.
  if constexpr (T == Knight)
    b = PseudoAttacks[Knight][s];
  else if constexpr (T == Bishop)
    b = BishopAttacks(s, pos.occupied & ~pos.TypeBB(Queen));
  else if constexpr (T == Rook)
    b = RookAttacks(s, pos.occupied & ~pos.TypeBB(Queen) & ~pos.PiecesOf(c, Rook));
  else
    b = BishopAttacks(s, pos.occupied) | RookAttacks(s, pos.occupied);

  // A pinned piece keeps only the squares on the line through its king. For a knight none remain,
  // so it gets the zero-square mobility score.
  if (ai.kingBlockers[c] & Bit(s)) b &= Line[pos.kingSquare[c]][s];

  // This must come before the union in slot 0 takes in b, or each square of b would count as
  // attacked twice.
  ai.doubleAttacks[c] |= b & ai.attackMap[c][0];
  ai.attackMap[c][T] |= b;
  ai.attackMap[c][0] |= b;

  // These counts only grow, so running a loop twice on the same attack information would count its
  // pieces twice.
  if (b & ai.kingZone[them]) {
    ai.kingAttackers[c]++;
    ai.kingAttackWeight[c] += kKingAttackWeight[T];
  }
  // The tables have one entry more than the piece's largest possible square count (8, 13, 14 and
  // 27), so the index stays in range.
  mobilityCount = PopCount(b & ai.mobilitySquares[c]);
  if constexpr (T == Knight) mobility += kKnightMobility[mobilityCount];
  if constexpr (T == Bishop) mobility += kBishopMobility[mobilityCount];
  if constexpr (T == Rook) mobility += kRookMobility[mobilityCount];
  if constexpr (T == Queen) mobility += kQueenMobility[mobilityCount];
  return b;
}

// A pawn of either colour on the square one rank ahead of s: tested on the pawns shifted one
// rank back, which also covers a piece on the last rank, where there is no square ahead.
template <Color c>
bool PawnInFront(EvalState& ev, Square s) {
  return (ShiftDown<c>(ev.attackInfo.allPawns) & Bit(s)) != 0;
}

template <Color c>
Score Knights(const Position& pos, EvalState& ev, Score& mobility) {
  constexpr Color them = Opponent(c);
  const Bitboard outposts = Outposts<c>(ev);
  const Bitboard targets = pos.colorBB[them] & ~pos.TypeBB(Pawn);
  Score score = 0;
  for (Bitboard pieces = pos.PiecesOf(c, Knight); pieces;) {
    const Square s = PopLowest(pieces);
    int count;
    const Bitboard b = PieceAttacks<c, Knight>(pos, ev, s, count, mobility);
    // At most one of the three outpost terms applies: a knight already on an outpost gets nothing
    // for reaching another, and one it could reach must not hold a piece of its own side.
    const Bitboard sq = Bit(s);
    // A rim outpost that attacks nothing and has at most one target on its wing is poor.
    if ((sq & outposts) && (sq & FilesABGH) && !(b & targets) &&
        !MoreThanOne(targets & ((sq & QueenSide) ? QueenSide : KingSide)))
      score += S(-7, 36);
    else if (sq & outposts)
      score += S(56, 36);
    else if (b & outposts & ~pos.colorBB[c])
      score += S(31, 22);
    if (PawnInFront<c>(ev, s)) score += S(18, 3);
    score -= Distance[s][pos.kingSquare[c]] * S(8, 9);
  }
  return score;
}

template <Color c>
Score Bishops(const Position& pos, EvalState& ev, Score& mobility) {
  constexpr Color them = Opponent(c);
  const AttackInfo& ai = ev.attackInfo;
  const Bitboard outposts = Outposts<c>(ev);
  const Bitboard ourPawns = pos.PiecesOf(c, Pawn);
  // Shifting the occupancy back one rank marks own pawns with a piece of either colour directly
  // ahead.
  const int blockedCentral = PopCount(ourPawns & FilesCtoF & ShiftDown<c>(pos.occupied));
  Score score = 0;
  for (Bitboard pieces = pos.PiecesOf(c, Bishop); pieces;) {
    const Square s = PopLowest(pieces);
    int count;
    const Bitboard b = PieceAttacks<c, Bishop>(pos, ev, s, count, mobility);
    const Bitboard sq = Bit(s);
    // Only pawns block here, so the zone bonus below goes to a bishop held off by pieces alone,
    // and only when it does not already attack the zone.
    const Bitboard throughPawns = BishopAttacks(s, ai.allPawns);
    if (!(b & ai.kingZone[them]) && (throughPawns & ai.kingZone[them])) score += S(24, 0);

    if (sq & outposts) score += S(30, 23);
    if (PawnInFront<c>(ev, s)) score += S(18, 3);
    score -= Distance[s][pos.kingSquare[c]] * S(6, 9);

    // Own pawns on the bishop's square colour weigh more with each blocked central pawn, and once
    // more if no pawn defends the bishop. With 5 such pawns, 2 blocked and no defender, k is 3 and
    // the term is 15 * S(-3, -7) = S(-45, -105).
    const int n = PopCount(ourPawns & ((sq & DarkSquares) ? DarkSquares : LightSquares));
    const int k = blockedCentral + ((ai.attackMap[c][Pawn] & sq) ? 0 : 1);
    score += n * k * S(-3, -7);

    // Uses empty-board diagonals, so enemy pawns count even with pieces in between.
    score += PopCount(pos.PiecesOf(them, Pawn) & PseudoAttacks[Bishop][s]) * S(-4, -5);

    if (MoreThanOne(throughPawns & CentreSquares)) score += S(45, 0);
  }
  return score;
}

template <Color c>
Score Rooks(const Position& pos, EvalState& ev, Score& mobility) {
  constexpr Color them = Opponent(c);
  const AttackInfo& ai = ev.attackInfo;
  Score score = 0;
  for (Bitboard pieces = pos.PiecesOf(c, Rook); pieces;) {
    const Square s = PopLowest(pieces);
    int count;
    const Bitboard b = PieceAttacks<c, Rook>(pos, ev, s, count, mobility);
    const Bitboard file = FileBB(FileOf(s));
    if (!(b & ai.kingZone[them]) && (file & ai.kingZone[them])) score += S(16, 0);

    if (file & pos.TypeBB(Queen)) score += S(6, 11);
    if (!(pos.PiecesOf(c, Pawn) & file)) {
      score += (pos.PiecesOf(them, Pawn) & file) ? S(19, 7) : S(48, 29);
    } else if (count <= 3) {
      // With files counted from 0, a king on g (6) and a rook on h (7) make both comparisons
      // false, hence equal, and the rook is penalised as shut in. A king on e (4) with a rook on a
      // (0) gives false and true, so no penalty. It is halved while the side can still castle.
      const int kf = FileOf(pos.kingSquare[c]);
      if ((kf < 4) == (FileOf(s) < kf)) score += (pos.castling & CastlingMask[c]) ? S(-55, -13) : S(-110, -26);
    }
  }
  return score;
}

template <Color c>
Score Queens(const Position& pos, EvalState& ev, Score& mobility) {
  constexpr Color them = Opponent(c);
  Score score = 0;
  for (Bitboard pieces = pos.PiecesOf(c, Queen); pieces;) {
    const Square s = PopLowest(pieces);
    int count;
    PieceAttacks<c, Queen>(pos, ev, s, count, mobility);

    // The last mask drops the queens again, leaving enemy rooks on the queen's ranks and files and
    // enemy bishops on her diagonals.
    Bitboard snipers = ((PseudoAttacks[Rook][s] & (pos.TypeBB(Queen) | pos.TypeBB(Rook))) |
                        (PseudoAttacks[Bishop][s] & (pos.TypeBB(Queen) | pos.TypeBB(Bishop)))) &
                       (pos.PiecesOf(them, Rook) | pos.PiecesOf(them, Bishop));
    // Snipers do not block one another: of two enemy rooks on one file, the rear one still counts
    // if a single other piece stands between it and the queen.
    const Bitboard occupancy = pos.occupied & ~snipers;
    while (snipers) {
      const Bitboard b = Between[s][PopLowest(snipers)] & occupancy;
      // Exactly one piece of either colour in between is a possible pin or discovered attack. The
      // penalty is given once, however many snipers qualify.
      if (b && !MoreThanOne(b)) {
        score += S(-56, -15);
        break;
      }
    }
    if (RelativeRank(c, s) > 3 && !(ev.currentPawns->attackSpan[them] & Bit(s))) score += S(-2, 14);
  }
  return score;
}

// One loop for both sides as a term of its own, mobility added to what is already counted.
using PieceLoop = Score (*)(const Position&, EvalState&, Score&);
template <PieceLoop WhiteLoop, PieceLoop BlackLoop>
TermScores BothSides(const Position& pos, EvalState& ev) {
  // Resumes from the stored totals, so mobility builds up over the four calls; the returned term
  // leaves it out.
  Score mobility[2] = {Widen(ev.attackInfo.mobility[White]), Widen(ev.attackInfo.mobility[Black])};
  const TermScores t = {{Narrow(WhiteLoop(pos, ev, mobility[White])), Narrow(BlackLoop(pos, ev, mobility[Black]))}};
  ev.attackInfo.mobility[White] = Narrow(mobility[White]);
  ev.attackInfo.mobility[Black] = Narrow(mobility[Black]);
  return t;
}

}  // namespace

template <Color c>
Score PieceScore(const Position& pos, EvalState& ev) {
  // Starts from zero, unlike BothSides, so mobility already stored in the attack information is
  // not part of the result.
  Score mobility = 0;
  Score score = Knights<c>(pos, ev, mobility);
  score += Bishops<c>(pos, ev, mobility);
  score += Rooks<c>(pos, ev, mobility);
  score += Queens<c>(pos, ev, mobility);
  return score + mobility;
}
// The template body is visible only here, so both colours are instantiated for callers that see
// just the declaration.
template Score PieceScore<White>(const Position& pos, EvalState& ev);
template Score PieceScore<Black>(const Position& pos, EvalState& ev);

TermScores EvaluateKnights(const Position& pos, EvalState& ev) { return BothSides<Knights<White>, Knights<Black>>(pos, ev); }
TermScores EvaluateBishops(const Position& pos, EvalState& ev) { return BothSides<Bishops<White>, Bishops<Black>>(pos, ev); }
TermScores EvaluateRooks(const Position& pos, EvalState& ev) { return BothSides<Rooks<White>, Rooks<Black>>(pos, ev); }
TermScores EvaluateQueens(const Position& pos, EvalState& ev) { return BothSides<Queens<White>, Queens<Black>>(pos, ev); }
