/*
 * Turns a clock into the search's two time limits, and scores and lines into UCI "info" text.
 * SendInfo is the centre of the output: it filters by time and repetition, runs the test suite's
 * check, and then builds the line with ScoreToCentipawns and PvToText. Its memory of the last line
 * lives in the worker, where the root search also reads it.
 */
#include "search/report.h"

#include <algorithm>
#include <cmath>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/queries.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/timer.h"
#include "search/hash.h"
#include "search/limits.h"
#include "search/score.h"
#include "search/threads.h"
#include "search/worker.h"


namespace {

// Returns 64 bits so that ClampTime sees the full value before it is narrowed.
inline int64_t RoundEven(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

// The limits are 32-bit fields; a clock of any size still gives a limit that fits.
inline int32_t ClampTime(int64_t ms) {
  return static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, NoTimeLimit));
}

}  // namespace

// A null check turns the callback off. The context is kept as a bare pointer and must outlive the
// searches that use it.
void SetSolutionCheck(SearchShared& shared, void (*check)(void*), void* context) {
  shared.solutionCheck = check;
  shared.solutionContext = context;
}


// For example, 60000 ms without increment or moves to go, at ply 0 with 10 ms overhead: h is 50, l
// is 60000 - 520 = 59480, m is about 0.0149, so timeLimit is 888. With o = 4 maxTime is 3552, well
// under the cap of 47990.
void AllocateTime(SearchLimits& limits, int moveOverhead, int64_t t, int64_t inc, int64_t mtg, int gamePly) {
  const int64_t mo = moveOverhead;
  const int64_t h = mtg == 0 ? 50 : std::min<int64_t>(mtg, 50);
  // Clocks are read into 64 bits and kept within a few years, so nothing below overflows.
  t = std::clamp<int64_t>(t, INT32_MIN, int64_t{1} << 40);
  inc = std::clamp<int64_t>(inc, INT32_MIN, int64_t{1} << 40);
  int64_t l = t + (h - 1) * inc - (h + 2) * mo;
  // l is a divisor below, so it must not be zero or negative when the overhead exceeds the clock.
  if (l < 1) l = 1;
  const double ply = gamePly;
  double m, o;
  if (mtg == 0) {
    // The second term caps l * m at a fifth of the clock; with moves to go the cap is four fifths.
    m = std::min(std::sqrt(ply + 3) / 250 + 0.008, 0.2 * t / l);
    o = std::min(7.0, ply / 12 + 4.0);
  } else {
    m = std::min((ply / 128 + 0.8) / h, 0.8 * t / l);
    o = std::min(6.3, 0.11 * h + 1.5);
  }
  const int64_t timeLimit = RoundEven(l * m);
  limits.timeLimit = ClampTime(timeLimit);
  limits.maxTime = ClampTime(RoundEven(std::min(0.8 * t - mo, o * timeLimit)));
}

// The less material is left, the larger the number shown. With 3615 of non-pawn material the
// divisor is 1.5, so 150 is shown as 113 and -150 as -77.
int ScoreToCentipawns(const Position& pos, int s) {
  const double x = s / ((pos.nonPawnMaterial[White] + pos.nonPawnMaterial[Black]) / 3615.0 + 0.5);
  return static_cast<int>(RoundEven(s > 0 ? x * 1.13 : x / 1.3));
}


// Each level checks and plays one move on a copy of the position, then recurses on the remaining
// moves, so the caller's position is unchanged. An illegal move or an empty line ends the
// recursion with an empty string.
std::string PvToText(const Position& pos, PvLine& line, bool chess960) {
  if (line.count <= 0) {
    line.count = 0;
    return "";
  }
  const Move first = line.moves[0];
  if (!IsLegalMove(pos, first)) {
    line.count = 0;
    return "";
  }
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  Position after = pos;
  UndoInfo undo;
  SaveState(after, undo);
  MakeMove(after, first, undo, GivesCheck(pos, first, ci));
  PvLine rest;
  rest.count = std::min(line.count - 1, PvCapacity - 1);
  for (int i = 0; i < rest.count; ++i) rest.moves[i] = line.moves[i + 1];
  return UciMoveText(pos, first, chess960) + " " + PvToText(after, rest, chess960);
}

void SendInfo(Worker& w, int score, PvLine& line, int bound, int multiPv, int depth) {
  if (depth < 0) depth = w.iterationDepth;
  // Mate scores are shown at once and as they stand, without a bound. The final line keeps its
  // code, so it always shows the table's fill and is never taken for a repeat.
  if ((score > MateThreshold || score < -MateThreshold) && bound != InfoFinal) bound = InfoExactNow;
  const int64_t elapsed = w.shared.clock.ElapsedMs();
  // Codes up to InfoUpperBound are held back early in the search; InfoExactNow and InfoFinal pass.
  if (bound <= InfoUpperBound && (!w.reports || (MIN_TIME_TO_SHOW_STATS >= 0 && elapsed < MIN_TIME_TO_SHOW_STATS)))
    return;
  const int firstMove = line.count > 0 ? line.moves[0] : 0;
  if (bound != InfoFinal && depth == w.lastInfoDepth && firstMove == w.lastInfoMove &&
      score == w.lastInfoScore)
    return;
  // Bound lines are not remembered, so an exact line with the same depth, move and score still
  // goes out after one.
  if (bound != InfoLowerBound && bound != InfoUpperBound) {
    w.lastInfoDepth = depth;
    w.lastInfoMove = firstMove;
    w.lastInfoScore = score;
  }
  // Comes after the fields are stored, because IterativeDeepening compares lastInfoMove for mate
  // scores even when nothing is printed.
  if (!w.reports) return;
  SearchShared& shared = w.shared;
  if (w.limits.testSuiteMode && bound != InfoLowerBound && shared.solutionCheck)
    shared.solutionCheck(shared.solutionContext);

  const uint64_t nodes = w.pool->Nodes();
  const uint64_t nps = elapsed != 0 ? nodes * 1000 / static_cast<uint64_t>(elapsed) : 9999999;
  std::string text = "info depth " + std::to_string(depth) + " seldepth " + std::to_string(w.selDepth);
  if (multiPv > 0) text += " multipv " + std::to_string(multiPv);
  text += " score ";
  // A score of MateScore - 3 prints "mate 1", and 4 - MateScore prints "mate -2".
  if (score < -MateThreshold)
    text += "mate -" + std::to_string((score + MateScore) / 2);
  else if (score > MateThreshold)
    text += "mate " + std::to_string((MateScore - score) / 2);
  else
    text += "cp " + std::to_string(ScoreToCentipawns(w.pos, score));
  if (bound == InfoLowerBound) text += " lowerbound";
  if (bound == InfoUpperBound) text += " upperbound";
  text += " time " + std::to_string(elapsed) + " nodes " + std::to_string(nodes) + " nps " +
          std::to_string(nps);
  // Left to the final line, so the table's fill is not computed for each line during the search.
  if (bound == InfoFinal) text += " hashfull " + std::to_string(w.tt->HashFull(w.limits.hashAge));
  text += " pv " + PvToText(w.pos, line, shared.options.chess960);
  shared.out->SendLine(text);
}
