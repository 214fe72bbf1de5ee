/*
 * Scores pawn structure, king shelter and passed pawns, keeping what depends on pawns alone in a
 * table indexed by the pawn key. ProbePawns has to run first for a position: it finds or rebuilds
 * the entry and points ev.currentPawns at it, which KingShelter and the passed-pawn functions then
 * read. King shelter also depends on the king's square and castling rights, so it is filled in on
 * demand and cached in the same entry. The passers' worth depends on kings, pieces and attacks, so
 * it is computed on each call and needs ev.attackInfo filled in beforehand.
 */
#include "eval/pawns.h"

#include <algorithm>
#include <cstdint>

#include "board/position.h"
#include "core/bits.h"
#include "core/pages.h"
#include "eval/attackinfo.h"
#include "eval/evalstate.h"

namespace {

// By relative rank.
constexpr int kConnected[8] = {0, 7, 8, 12, 29, 48, 86, 0};
constexpr Score kBlockedPawn[8] = {S(0, 0),     S(0, 0), S(0, 0), S(0, 0),
                                   S(-11, -4), S(-3, 4), S(0, 0), S(0, 0)};
constexpr Score kPassedPawn[8] = {S(0, 0),    S(10, 28),   S(17, 33),   S(15, 41),
                                  S(62, 72),  S(168, 177), S(276, 260), S(0, 0)};
// Indexed by the enemy pawn's relative rank, which is at least 2 here because our blocking pawn
// stands one rank below it.
constexpr Score kBlockedStorm[7] = {S(0, 0), S(0, 0), S(-76, -78), S(10, -15), S(7, -10), S(4, -6), S(1, -2)};
// By distance of the file from the edge, then relative rank (middle game only).
constexpr int kShelterStrength[4][7] = {
    {-6, 81, 93, 58, 39, 18, 25},
    {-43, 61, 35, -49, -29, -11, -63},
    {-10, 75, 23, -2, 32, 3, -45},
    {-39, -13, -29, -52, -48, -67, -166},
};
// These are subtracted, so a negative entry is a bonus. Column 0 means no enemy pawn on the file.
constexpr int kUnblockedStorm[4][7] = {
    {85, -289, -166, 97, 50, 45, 50},
    {46, -25, 122, 45, 37, -10, 20},
    {-6, 51, 168, 34, -2, -22, -14},
    {-15, -11, 101, 4, 11, -15, -29},
};

template <Color c>
PackedScore PawnStructure(const Position& pos, PawnEntry& e) {
  constexpr Color them = Opponent(c);
  constexpr int up = PawnPush[c];
  const Bitboard ours = pos.PiecesOf(c, Pawn), theirs = pos.PiecesOf(them, Pawn);

  Bitboard passed = 0;
  Bitboard span = PawnAttacksOf<c>(ours);
  // No king stands on -1, so the shelter cached for the slot's previous pawns can't match.
  e.shelterKing[c] = -1;
  const Bitboard doubleAttackThem = PawnDoubleAttacksOf<them>(theirs);
  // Counts our pawns whose next square holds an enemy pawn or is attacked by two. Both colours add
  // to the same counter, so ProbePawns zeroes it before the two calls.
  e.blockedPawns += PopCount(ours & ShiftDown<c>(theirs | doubleAttackThem));

  Score score = 0;
  for (Bitboard b = ours; b;) {
    const Square s = PopLowest(b);
    const int r = RelativeRank(c, s);
    const Bitboard opposed = theirs & PawnMasks.forwardFile[c][s];
    const Bitboard blocked = theirs & Bit(s + up);
    const Bitboard stoppers = theirs & PawnMasks.passedSpan[c][s];
    const Bitboard lever = theirs & PawnAttacks[c][s];
    const Bitboard leverPush = theirs & PawnAttacks[c][s + up];
    const bool doubled = (ours & Bit(s - up)) != 0;
    const Bitboard neighbours = ours & PawnMasks.adjacentFiles[FileOf(s)];
    const Bitboard phalanx = neighbours & RankBB(RankOf(s));
    const Bitboard support = neighbours & RankBB(RankOf(s - up));
    // Backward: every neighbour is already further up, and an enemy pawn occupies or attacks the
    // square ahead. An isolated pawn can pass this test too, but the chain below charges it as
    // isolated first.
    const bool backward = !(neighbours & ~PawnMasks.forwardRanks[c][RankOf(s)]) && (leverPush | blocked);

    if (!backward && !blocked) span |= PawnMasks.attackSpan[c][s];

    // Passed if the only stoppers are pawns it can capture now, or pawns attacking its next square
    // that are matched in number by pawns beside it, or a single blocker that a supporting pawn
    // can step up to challenge.
    const bool isPassed =
        stoppers == lever || (stoppers == leverPush && PopCount(phalanx) >= PopCount(leverPush)) ||
        (stoppers == blocked && r >= 4 && (ShiftUp<c>(support) & ~(theirs | doubleAttackThem)));
    // Of several pawns on one file only the foremost counts as passed.
    if (isPassed && !(ours & PawnMasks.forwardFile[c][s])) passed |= Bit(s);

    const int u = opposed ? 0 : 1;
    if (support | phalanx) {
      // For example, an unopposed pawn on r = 4 with a neighbour beside it and no support gets v =
      // 29 * 3 = 87, scored S(87, 43). On r = 1 the endgame half turns negative.
      const int v = kConnected[r] * (2 + (phalanx ? 1 : 0) - (opposed ? 1 : 0)) + 21 * PopCount(support);
      score += S(v, v * (r - 2) / 4);
    } else if (!neighbours) {
      if (opposed && (ours & PawnMasks.forwardFile[them][s]) && !(theirs & PawnMasks.adjacentFiles[FileOf(s)]))
        score += S(-11, -56);
      else
        score += S(-5 - 13 * u, -15 - 27 * u);
    } else if (backward) {
      score += S(-9 - 13 * u, -24 - 27 * u);
    }
    if (!support) {
      const int dd = doubled ? 1 : 0, ll = MoreThanOne(lever) ? 1 : 0;
      score += S(-11 * dd, -56 * dd - 56 * ll);
    }
    if (blocked && r >= 4) score += kBlockedPawn[r];
  }
  e.passedPawns[c] = passed;
  e.attackSpan[c] = span;
  return Narrow(score);
}

template <Color c>
Score ShelterOf(const Position& pos, Square k) {
  constexpr Color them = Opponent(c);
  // Pawns behind the king are dropped; those on its own rank stay.
  const Bitboard b = pos.TypeBB(Pawn) & ~PawnMasks.forwardRanks[them][RankOf(k)];
  const Bitboard theirPawns = pos.PiecesOf(them, Pawn);
  const Bitboard ours = b & pos.PiecesOf(c, Pawn) & ~PawnAttacksOf<them>(theirPawns);
  const Bitboard theirs = b & theirPawns;
  // The pawn of a file nearest to our first rank.
  auto nearest = [](Bitboard set) { return c == White ? LowestBit(set) : HighestBit(set); };

  Score bonus = S(5, 5);
  // Clamping keeps three real files in view: a king on the h-file is judged on f, g and h.
  const int centre = std::clamp(FileOf(k), 1, 6);
  for (int f = centre - 1; f <= centre + 1; ++f) {
    const Bitboard o = ours & FileBB(f), t = theirs & FileBB(f);
    // No pawn stands on relative rank 0, so 0 can mean that the file has none.
    const int ourRank = o ? RelativeRank(c, nearest(o)) : 0;
    const int theirRank = t ? RelativeRank(c, nearest(t)) : 0;
    const int d = std::min(f, 7 - f);
    // King g1, pawns f2, g2, h2 and no enemy pawns: the files give 75 + 6, 61 - 46 and 81 - 85, so
    // with the starting 5 the middle game half is 97.
    bonus += S(kShelterStrength[d][ourRank], 0);
    if (ourRank && ourRank == theirRank - 1)
      bonus += kBlockedStorm[theirRank];
    else
      bonus -= S(kUnblockedStorm[d][theirRank], 0);
  }
  return bonus;
}

template <Color c>
Score PassedPawnsOf(const Position& pos, EvalState& ev) {
  constexpr Color them = Opponent(c);
  constexpr int up = PawnPush[c];
  const AttackInfo& ai = ev.attackInfo;
  const Square ourKing = pos.kingSquare[c], theirKing = pos.kingSquare[them];

  Bitboard b = ev.currentPawns->passedPawns[c];
  const Bitboard blockedPassers = b & ShiftDown<c>(pos.PiecesOf(them, Pawn));
  if (blockedPassers) {
    // A blocked passer still counts when a pawn beside it can step up next to it.
    const Bitboard free = ShiftUp<c>(ai.pawns[c]) & ~pos.colorBB[them] &
                          (~ai.doubleAttacks[them] | ai.attackMap[c][0]);
    // The file masks stop a shift from wrapping round to the opposite edge.
    const Bitboard besideFree = ((free & NotFileH) << 1) | ((free & NotFileA) >> 1);
    b &= ~blockedPassers | besideFree;
  }

  Score score = 0;
  while (b) {
    const Square s = PopLowest(b);
    const int r = RelativeRank(c, s);
    // Passers on their second and third ranks earn nothing here: the rank bonus, the file
    // term and the rest all start on the fourth rank.
    if (r <= 2) continue;
    Score bonus = kPassedPawn[r];
    // The weight grows with rank: 2, 7, 12, 17 for r = 3 to 6.
    const int w = 5 * r - 13;
    const Square blockSq = s + up;
    // With r = 5, their king 4 away from the block square and ours 2, this is (19 - 4) * 12 = 180.
    int eg = (std::min<int>(Distance[blockSq][theirKing], 5) * 19 / 4 - std::min<int>(Distance[blockSq][ourKing], 5) * 2) * w;
    // On r = 6 the block square is the last rank, and a further step would index off the board.
    if (r != 6) eg -= std::min<int>(Distance[blockSq + up][ourKing], 5) * w;
    bonus += S(0, eg);

    if (!(pos.occupied & Bit(blockSq))) {
      const Bitboard squaresToQueen = PawnMasks.forwardFile[c][s];
      Bitboard unsafe = PawnMasks.passedSpan[c][s];
      const Bitboard behind = (pos.TypeBB(Rook) | pos.TypeBB(Queen)) & PawnMasks.forwardFile[them][s];
      // An enemy rook or queen behind on the file makes the whole span unsafe; otherwise only the
      // squares they attack are.
      if (!(behind & pos.colorBB[them])) unsafe &= ai.attackMap[them][0];
      // From best to worst: nothing unsafe, the path to promotion clear, just the next square
      // clear, not even that.
      int k = !unsafe ? 35 : !(unsafe & squaresToQueen) ? 20 : !(unsafe & Bit(blockSq)) ? 9 : 0;
      if ((behind & pos.colorBB[c]) || (ai.attackMap[c][0] & Bit(blockSq))) k += 5;
      bonus += k * w * S(1, 1);
    }
    const int e = std::min(FileOf(s), 7 - FileOf(s));
    score += bonus - e * S(11, 8);
  }
  return score;
}

}  // namespace

template <Color c>
PackedScore KingShelterOf(const Position& pos, EvalState& ev) {
  PawnEntry& e = *ev.currentPawns;
  const Square k = pos.kingSquare[c];
  const int castles = pos.castling & CastlingMask[c];
  // The entry already fixes the pawns, so king square and castling rights complete the cache key.
  if (e.shelterKing[c] == k && e.shelterCastling[c] == castles) return e.shelterValue[c];
  e.shelterKing[c] = static_cast<int8_t>(k);
  e.shelterCastling[c] = static_cast<uint8_t>(castles);

  // Compared as the packed halves would read; shelter values never come near the wrap.
  Score shelter = ShelterOf<c>(pos, k);
  // A king that may still castle is credited with the best shelter it could reach, by middle game
  // value.
  if (castles & (c == White ? CastleWK : CastleBK)) {
    const Score s = ShelterOf<c>(pos, c == White ? G1 : G8);
    if (MgWrapped(s) > MgWrapped(shelter)) shelter = s;
  }
  if (castles & (c == White ? CastleWQ : CastleBQ)) {
    const Score s = ShelterOf<c>(pos, c == White ? C1 : C8);
    if (MgWrapped(s) > MgWrapped(shelter)) shelter = s;
  }

  const Bitboard pawns = pos.PiecesOf(c, Pawn);
  // Starting at 6 caps the distance, so a side without pawns pays the full 96 in the endgame half.
  int distance = 6;
  if (PseudoAttacks[King][k] & pawns)
    distance = 1;
  else
    for (Bitboard b = pawns; b;) distance = std::min<int>(distance, Distance[k][PopLowest(b)]);

  e.shelterValue[c] = Narrow(shelter + S(0, -16 * distance));
  return e.shelterValue[c];
}
// The template bodies live here, so both colours are instantiated for callers in other source
// files.
template PackedScore KingShelterOf<White>(const Position& pos, EvalState& ev);
template PackedScore KingShelterOf<Black>(const Position& pos, EvalState& ev);

template <Color c>
Score PassedPawnScore(const Position& pos, EvalState& ev) {
  return PassedPawnsOf<c>(pos, ev);
}
template Score PassedPawnScore<White>(const Position& pos, EvalState& ev);
template Score PassedPawnScore<Black>(const Position& pos, EvalState& ev);

PawnEntry* ProbePawns(const Position& pos, EvalState& ev) {
  // The mask is a valid index only while PawnTableSize is a power of two. A different structure in
  // the slot is overwritten.
  PawnEntry* e = &ev.pawnTable[pos.pawnKey & (PawnTableSize - 1)];
  ev.currentPawns = e;
  // Key 0 is the key of every pawnless position and also what a never-written entry holds,
  // whose shelter cache (king a1, no rights) would look valid; so a key-0 entry is always
  // rebuilt, which costs little without pawns.
  if (e->key == pos.pawnKey && pos.pawnKey != 0) return e;
  e->key = pos.pawnKey;
  e->blockedPawns = 0;
  e->structureScore[White] = PawnStructure<White>(pos, *e);
  e->structureScore[Black] = PawnStructure<Black>(pos, *e);
  return e;
}

PackedScore EvaluatePawns(const Position& pos, EvalState& ev, Color c) {
  return c == White ? PawnStructure<White>(pos, *ev.currentPawns) : PawnStructure<Black>(pos, *ev.currentPawns);
}

PackedScore KingShelter(const Position& pos, EvalState& ev, Color c) {
  return c == White ? KingShelterOf<White>(pos, ev) : KingShelterOf<Black>(pos, ev);
}

// Judges any king square directly, without the cache, castling options or pawn distance that
// KingShelterOf adds.
PackedScore Shelter(const Position& pos, Color c, Square k) {
  return Narrow(c == White ? ShelterOf<White>(pos, k) : ShelterOf<Black>(pos, k));
}

TermScores EvaluatePassedPawns(const Position& pos, EvalState& ev) {
  return {{Narrow(PassedPawnsOf<White>(pos, ev)), Narrow(PassedPawnsOf<Black>(pos, ev))}};
}
