/*
 * Feeds a node its moves one at a time, generating and scoring a group of moves when the search
 * asks for it, so that an early cutoff saves the later work. Each picker is a switch on pickStage:
 * the stage to resume in is stored before a move is returned, and a stage with nothing left falls
 * through to the next. Successive stages share one list with pickIndex and pickCount, and each
 * generation overwrites the list from its start. A caller therefore has to pass the same list, ply
 * and move arguments until the node is finished.
 */
#include "search/worker.h"

#include "board/attacks.h"
#include "board/position.h"
#include "board/queries.h"
#include "core/bits.h"
#include "eval/common.h"
#include "search/history.h"
#include "search/worker.h"

namespace {

// Stage numbers as stored in pickStage; the caller's reset to 0 starts at TtMove.
enum Stage : int32_t {
  TtMove = 0,
  GenerateCaptureStage = 1,
  GoodCaptures = 2,
  Killer1 = 3,
  Killer2 = 4,
  CounterMove = 5,
  GenerateQuietStage = 6,
  SortedQuiets = 7,
  OtherQuiets = 8,
  BadCaptures = 9,
  GenerateEvasionStage = 10,
  Evasions = 11,
};
// The quiescence picker's stages after its captures.
enum QuiescenceStage : int32_t {
  // These numbers overlap those of Stage in the same pickStage field, so a node must stay with one
  // picker until pickStage is reset. QuiescenceDone has no case in the switch, which makes further
  // calls return 0.
  QuietCheckGeneration = 3,
  QuietChecks = 4,
  QuiescenceDone = 5,
};

// Evasion scores: winning and equal captures above every quiet, losing moves below.
constexpr int EvasionBand = 1048576;

// Swaps the best-scored remaining entry (the first among equals) to pickIndex and takes it.
// The maximum first, then its first place: two passes without a data-dependent branch in the
// first, which the compiler vectorises.
inline MoveEntry& SelectBest(MoveEntry* list, StackEntry& st) {
  // At least one entry must remain, because list[start] is read without a test; the callers check
  // pickIndex < pickCount first.
  const int start = st.pickIndex, end = st.pickCount;
  int bestScore = list[start].score;
  for (int i = start + 1; i < end; ++i) bestScore = list[i].score > bestScore ? list[i].score : bestScore;
  int best = start;
  while (list[best].score != bestScore) ++best;
  if (best != start) {
    const MoveEntry tmp = list[best];
    list[best] = list[start];
    list[start] = tmp;
  }
  return list[st.pickIndex++];
}

// The network search's quiet order weighs what the other side attacks: a piece that a lesser
// piece attacks gains by leaving for a square out of such reach, and loses by stepping onto one.
// It also counts the history of replies to the last move a second time.
struct QuietThreats {
  Bitboard byPawn, byMinor, byRook;
};

// The sets are nested: byMinor starts from the pawn attacks and byRook from byMinor, so byRook
// covers pawns, knights, bishops and rooks together. Sliders are computed with the present
// occupancy, before the move to be scored is made.
QuietThreats ThreatsOn(const Position& pos, Color us) {
  const Color them = static_cast<Color>(us ^ 1);
  const Bitboard pawns = pos.PiecesOf(them, Pawn);
  QuietThreats t{0, 0, 0};
  t.byPawn = them == White ? PawnAttacksOf<White>(pawns) : PawnAttacksOf<Black>(pawns);
  t.byMinor = t.byPawn;
  for (Bitboard b = pos.PiecesOf(them, Knight); b;) t.byMinor |= PseudoAttacks[Knight][PopLowest(b)];
  for (Bitboard b = pos.PiecesOf(them, Bishop); b;) t.byMinor |= BishopAttacks(PopLowest(b), pos.occupied);
  t.byRook = t.byMinor;
  for (Bitboard b = pos.PiecesOf(them, Rook); b;) t.byRook |= RookAttacks(PopLowest(b), pos.occupied);
  return t;
}

constexpr int kThreatQueen = 32000, kThreatRook = 20000, kThreatMinor = 14000;

// Only a change of status counts. A queen leaving a square in byRook for one outside it gets
// +32000, a rook stepping onto a square in byMinor gets -20000, and a move between two attacked or
// two unattacked squares gets 0. Pawns and kings always get 0.
inline int ThreatScore(const QuietThreats& t, PieceType type, Square from, Square to) {
  Bitboard danger;
  int weight;
  switch (type) {
    case Queen: danger = t.byRook; weight = kThreatQueen; break;
    case Rook: danger = t.byMinor; weight = kThreatRook; break;
    case Knight: case Bishop: danger = t.byPawn; weight = kThreatMinor; break;
    default: return 0;
  }
  const bool wasAttacked = (danger & SquareBB[from]) != 0, willBe = (danger & SquareBB[to]) != 0;
  return wasAttacked == willBe ? 0 : wasAttacked ? weight : -weight;
}

}  // namespace

// Must run before the move is played, since the victim is read from the target square and the
// capturer from the origin.
inline void Worker::ScoreCaptures(MoveEntry* list, int count) {
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    list[i].score = MvvLva[pos.PieceOn(ToOf(m))][pos.PieceOn(FromOf(m))];
  }
  if (eval.useNetwork)
    for (int i = 0; i < count; ++i) list[i].score += CaptureEntry(list[i].move);
}

// The targets are the squares of the other side's pieces. badCaptureCount is left alone here
// because NextMove is the one picker that parks captures.
inline void Worker::GenerateScoredCaptures(MoveEntry* list, StackEntry& st) {
  st.pickCount = GenerateCaptures(pos, 0, pos.colorBB[pos.sideToMove ^ 1], list);
  ScoreCaptures(list, st.pickCount);
  st.pickIndex = 0;
}

// The three bands keep the groups apart with a single sort key: an exchange value of -100 becomes
// -1048676, a capture that does not lose gets its MvvLva value plus 1048576, and other moves keep
// their plain history. The exchange test comes first, so a losing capture sorts with the losing
// quiet moves.
void Worker::GenerateScoredEvasions(MoveEntry* list, StackEntry& st) {
  const int count = GenerateEvasions(pos, 0, list);
  st.pickCount = count;
  st.pickIndex = 0;
  if (count < 2) return;  // a single reply needs no order
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    const Piece mover = pos.PieceOn(FromOf(m));
    const int see = SeeSign(pos, m);
    if (see < 0)
      list[i].score = see - EvasionBand;
    else if (IsCapture(m))
      list[i].score = MvvLva[pos.PieceOn(ToOf(m))][mover] + EvasionBand;
    else
      list[i].score = History[mover][ToOf(m)];
  }
}

// The TT move was already handed out and is skipped here. When it was unplayable it has been set
// to 0, and nothing is skipped.
Move Worker::NextEvasion(MoveEntry* list, StackEntry& st, Move ttMove) {
  while (st.pickIndex < st.pickCount) {
    const Move m = SelectBest(list, st).move;
    if (m != ttMove) return m;
  }
  return 0;
}

// The stage moves on before generating, so later calls go straight to NextEvasion and the list is
// built once per node.
Move Worker::FirstEvasion(MoveEntry* list, StackEntry& st, Move ttMove) {
  st.pickStage = Evasions;
  GenerateScoredEvasions(list, st);
  return NextEvasion(list, st, ttMove);
}

// A killer or counter move is tried only as the quiet move it was stored as.
inline bool Worker::PlayableQuiet(Move m) { return pos.PieceOn(ToOf(m)) == 0 && IsPseudoLegal(pos, m); }

Move Worker::NextMove(MoveEntry* list, Move& ttMove, Move& killer1, Move& killer2, Move& counterMove,
              int ply, int depth, bool skipQuiets) {
  StackEntry& st = SearchStack[ply];
  switch (st.pickStage) {
    case TtMove:
      // Chosen before the TT move is returned, so the next call knows whether to generate evasions
      // or captures without having handed out anything else.
      st.pickStage = pos.checkers ? GenerateEvasionStage : GenerateCaptureStage;
      if (ttMove != 0 && IsPseudoLegal(pos, ttMove)) return ttMove;
      ttMove = 0;
      if (st.pickStage == GenerateEvasionStage) return FirstEvasion(list, st, ttMove);
      [[fallthrough]];

    case GenerateCaptureStage:
      st.pickStage = GoodCaptures;
      GenerateScoredCaptures(list, st);
      // The caller resets pickStage alone, so a count left by an earlier node at this ply has to
      // be cleared before captures are parked.
      st.badCaptureCount = 0;
      [[fallthrough]];

    case GoodCaptures:
      while (st.pickIndex < st.pickCount) {
        const Move m = SelectBest(list, st).move;
        if (m == ttMove) continue;
        if (SeeSign(pos, m) >= 0) return m;
        // Parked at the top end of the list, which no generation reaches.
        ++st.badCaptureCount;
        // The first losing capture goes to MaxMoves - 1, the second to MaxMoves - 2. Only the move
        // is stored, as these entries are not sorted again.
        list[MaxMoves - st.badCaptureCount].move = m;
      }
      st.pickStage = Killer1;
      [[fallthrough]];

    case Killer1:
      st.pickStage = Killer2;
      // A killer that is not handed out is cleared below, so the filters of the quiet stages drop
      // just the moves that really came out earlier. One equal to the TT move may be cleared too,
      // because the ttMove test still catches it.
      if (killer1 != 0 && killer1 != ttMove && PlayableQuiet(killer1)) return killer1;
      killer1 = 0;
      [[fallthrough]];

    case Killer2:
      st.pickStage = CounterMove;
      if (killer2 != 0 && killer2 != ttMove && killer2 != killer1 && PlayableQuiet(killer2))
        return killer2;
      killer2 = 0;
      [[fallthrough]];

    case CounterMove:
      st.pickStage = GenerateQuietStage;
      if (counterMove != 0 && counterMove != ttMove && counterMove != killer1 &&
          counterMove != killer2 && PlayableQuiet(counterMove))
        return counterMove;
      counterMove = 0;
      [[fallthrough]];

    case GenerateQuietStage:
      st.pickStage = SortedQuiets;
      // Once move-count pruning has begun no quiet move would be handed out anyway.
      if (skipQuiets) {
        // The list still holds captures at this point; a count of 0 keeps both quiet stages empty,
        // even if a later call passes skipQuiets as false.
        st.pickCount = 0;
      } else {
        // Overwrites the captures at the front, all of which have been handed out or parked by
        // now.
        st.pickCount = GenerateQuiets(pos, 0, ~pos.occupied, list);
        if (!eval.useNetwork) {
          for (int i = 0; i < st.pickCount; ++i) {
            const Move m = list[i].move;
            list[i].score = StatScore(ply, pos.PieceOn(FromOf(m)), ToOf(m));
          }
        } else {
          const QuietThreats threats = ThreatsOn(pos, pos.sideToMove);
          const PieceToHistory& replies = *SearchStack[ply - 1].contHist;
          for (int i = 0; i < st.pickCount; ++i) {
            const Move m = list[i].move;
            const Square from = FromOf(m), to = ToOf(m);
            const Piece pc = pos.PieceOn(from);
            list[i].score = StatScore(ply, pc, to) + replies[pc][to] + ThreatScore(threats, TypeOf(pc), from, to);
          }
        }
      }
      st.pickIndex = 0;
      // A starting value above the limit, so that the first quiet move is picked by score at any
      // depth from 0 up.
      st.lastQuietScore = 1;
      [[fallthrough]];

    case SortedQuiets:
      // The test looks at the score of the move taken before, so the first move at or below the
      // limit still comes out sorted. At depth 3 the limit is -12000: with scores 500, -13000 and
      // -15000, the second is taken here and the third is left to OtherQuiets.
      while (st.lastQuietScore > -4000 * depth && !skipQuiets && st.pickIndex < st.pickCount) {
        const MoveEntry& e = SelectBest(list, st);
        st.lastQuietScore = e.score;
        const Move m = e.move;
        if (m != ttMove && m != killer1 && m != killer2 && m != counterMove) return m;
      }
      st.pickStage = OtherQuiets;
      [[fallthrough]];

    case OtherQuiets:
      // Goes on from the pickIndex that the sorted stage left, so no move comes twice. Selection
      // is skipped because the order among these low scores is not worth a scan per move.
      while (!skipQuiets && st.pickIndex < st.pickCount) {
        const Move m = list[st.pickIndex++].move;
        if (m != ttMove && m != killer1 && m != killer2 && m != counterMove) return m;
      }
      st.pickStage = BadCaptures;
      [[fallthrough]];

    case BadCaptures:
      // With two parked captures this reads MaxMoves - 2, then MaxMoves - 1, and then returns 0 on
      // every further call. The TT move needs no test, as it was filtered out before parking.
      if (st.badCaptureCount > 0) return list[MaxMoves - st.badCaptureCount--].move;
      return 0;

    // Reached when the TT move was handed out in check and the search came back for more.
    case GenerateEvasionStage:
      return FirstEvasion(list, st, ttMove);

    case Evasions:
      return NextEvasion(list, st, ttMove);
  }
  return 0;
}

Move Worker::NextQuiescenceMove(MoveEntry* list, const CheckInfo& ci, Move& ttMove, int ply, int qdepth,
                        Move previousMove) {
  StackEntry& st = SearchStack[ply];
  const Square recaptureSquare = ToOf(previousMove);
  // From the sixth quiescence ply on only recaptures are tried.
  const bool recapturesOnly = qdepth <= -5;
  switch (st.pickStage) {
    case TtMove:
      st.pickStage = pos.checkers ? GenerateEvasionStage : GenerateCaptureStage;
      // When only recaptures are allowed, a TT move to another square is cleared like an
      // unplayable one. In check the restriction is lifted, since every evasion has to be
      // considered.
      if (ttMove != 0 && IsPseudoLegal(pos, ttMove) &&
          (pos.checkers || !recapturesOnly || ToOf(ttMove) == recaptureSquare))
        return ttMove;
      ttMove = 0;
      if (st.pickStage == GenerateEvasionStage) return FirstEvasion(list, st, ttMove);
      [[fallthrough]];

    case GenerateCaptureStage:
      st.pickStage = GoodCaptures;
      GenerateScoredCaptures(list, st);
      [[fallthrough]];

    case GoodCaptures:
      while (st.pickIndex < st.pickCount) {
        const Move m = SelectBest(list, st).move;
        // Unlike in NextMove, losing captures are not set aside here; they come out in their
        // MVV-LVA place.
        if (m == ttMove || (recapturesOnly && ToOf(m) != recaptureSquare)) continue;
        return m;
      }
      st.pickStage = QuietCheckGeneration;
      [[fallthrough]];

    case QuietCheckGeneration:
      if (qdepth < 0 || pos.checkers) {
        st.pickStage = QuiescenceDone;
        return 0;
      }
      st.pickStage = QuietChecks;
      // These moves get no scores, so the next stage walks the list in generated order instead of
      // calling SelectBest.
      st.pickCount = GenerateQuietChecks(pos, 0, ~pos.occupied, ci, list);
      st.pickIndex = 0;
      [[fallthrough]];

    case QuietChecks:
      while (st.pickIndex < st.pickCount) {
        const Move m = list[st.pickIndex++].move;
        if (m != ttMove) return m;
      }
      st.pickStage = QuiescenceDone;
      return 0;

    case GenerateEvasionStage:
      return FirstEvasion(list, st, ttMove);

    case Evasions:
      return NextEvasion(list, st, ttMove);
  }
  return 0;
}

// Does not look at pos.checkers: in check, too, it offers captures and no other evasions. After
// the last one the stage stays at GoodCaptures with the list used up, so further calls return 0.
Move Worker::NextProbCutMove(MoveEntry* list, Move& ttMove, int ply, int threshold) {
  StackEntry& st = SearchStack[ply];
  switch (st.pickStage) {
    case TtMove:
      st.pickStage = GenerateCaptureStage;
      if (ttMove != 0 && IsCapture(ttMove) && IsPseudoLegal(pos, ttMove) && SeeValueOf(pos, ttMove) >= threshold)
        return ttMove;
      ttMove = 0;
      [[fallthrough]];

    case GenerateCaptureStage:
      st.pickStage = GoodCaptures;
      GenerateScoredCaptures(list, st);
      [[fallthrough]];

    case GoodCaptures:
      while (st.pickIndex < st.pickCount) {
        const Move m = SelectBest(list, st).move;
        // The list is ordered by MvvLva, not by exchange value, so a capture below the threshold
        // does not end the loop; a later one may still reach it.
        if (m != ttMove && SeeValueOf(pos, m) >= threshold) return m;
      }
      return 0;
  }
  return 0;
}
