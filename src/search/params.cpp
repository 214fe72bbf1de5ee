/*
 * Holds the search's tunable numbers in two sets and derives the lookup tables from them. The
 * kParams table drives everything: each row ties a name to a field through a member pointer, so
 * filling a set and setting a number by name are loops over the rows. Every change made through
 * these functions ends in BuildSearchTables, which keeps a set's tables in step with its numbers.
 * InitSearchTables has to run before either set is used.
 */
#include "search/params.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "eval/nnue.h"

namespace {

// Each number's specified value, the network set's value (tuned for the network's search by
// tune/spsa.js, whose file tune/params.txt starts from it) and the range a value is kept in.
constexpr TunableParam kParams[] = {
    {"AspirationWindow", &SearchParams::AspirationWindow, 21, 12, 8, 60},
    {"AspirationGrowth", &SearchParams::AspirationGrowth, 10, 3, 0, 40},
    {"RazorMargin", &SearchParams::RazorMargin, 380, 279, 150, 700},
    {"ReverseFutilityMargin", &SearchParams::ReverseFutilityMargin, 118, 127, 50, 200},
    {"ReverseFutilityImproving", &SearchParams::ReverseFutilityImproving, 92, 79, 40, 180},
    {"ReverseFutilityDepth", &SearchParams::ReverseFutilityDepth, 7, 5, 3, 12},
    {"FutilityMarginBase", &SearchParams::FutilityMarginBase, 170, 53, 50, 350},
    {"FutilityMarginPerDepth", &SearchParams::FutilityMarginPerDepth, 120, 127, 50, 220},
    {"NullMoveReductionBase", &SearchParams::NullMoveReductionBase, 3, 5, 1, 6},
    {"NullMoveEvalDivisor", &SearchParams::NullMoveEvalDivisor, 124, 158, 60, 250},
    {"NullMoveMarginBase", &SearchParams::NullMoveMarginBase, 185, 176, 50, 350},
    {"NullMoveMarginPerDepth", &SearchParams::NullMoveMarginPerDepth, 29, 34, 10, 60},
    {"ProbCutMargin", &SearchParams::ProbCutMargin, 130, 121, 60, 250},
    {"ProbCutImproving", &SearchParams::ProbCutImproving, 110, 149, 50, 230},
    {"LmrBase", &SearchParams::LmrBase, 570, 526, 0, 1200},
    {"LmrDivisor", &SearchParams::LmrDivisor, 1024, 933, 700, 1500},
    {"LmrHistoryDivisor", &SearchParams::LmrHistoryDivisor, 16384, 12801, 6000, 32000},
    {"MoveCountBase", &SearchParams::MoveCountBase, 5, 11, 1, 16},
    {"SeeQuietMargin", &SearchParams::SeeQuietMargin, 10, 20, 2, 40},
    {"SeeCaptureMargin", &SearchParams::SeeCaptureMargin, 206, 223, 80, 350},
    {"QuiescenceFutilityMargin", &SearchParams::QuiescenceFutilityMargin, 128, 88, 50, 250},
    {"HistoryBonusScale", &SearchParams::HistoryBonusScale, 32, 46, 12, 120},
    {"SingularDepth", &SearchParams::SingularDepth, 8, 7, 4, 12},
    {"SingularMargin", &SearchParams::SingularMargin, 48, 36, 16, 128},
    {"ProbCutDepth", &SearchParams::ProbCutDepth, 5, 6, 3, 10},
    {"IirDepth", &SearchParams::IirDepth, 4, 3, 2, 10},
    {"DeeperMargin", &SearchParams::DeeperMargin, 60, 56, 20, 160},
    {"DeeperPerDepth", &SearchParams::DeeperPerDepth, 12, 11, 0, 30},
    {"DoubleMargin", &SearchParams::DoubleMargin, 20, 20, 0, 100},
};

// Zero until InitSearchTables fills them at start-up; the specified set is read-only after.
SearchParams specifiedSet;
SearchParams networkSet;

// Rounds half to even, as the processor's default conversion does.
inline int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// `value` selects the column of kParams to copy, and the same pointer decides the history bonus's
// form. The flag has to be set before the tables are built, because StatBonus is constructed from
// it.
void SetValues(SearchParams& p, int TunableParam::*value) {
  p.linearHistoryBonus = value == &TunableParam::network;
  for (const TunableParam& t : kParams) p.*t.field = t.*value;
  BuildSearchTables(p);
}

}  // namespace

std::span<const TunableParam> TunableParams() { return kParams; }

const SearchParams& SpecifiedParams() { return specifiedSet; }
SearchParams& ProgramNetworkParams() { return networkSet; }

// The value is clamped while still 64 bits wide, so a huge number cannot wrap when narrowed to
// int: 5000 for RazorMargin becomes 700. An unknown name leaves the set untouched.
bool SetNetworkParam(SearchParams& set, std::string_view name, int64_t value) {
  const std::string lower = ToLower(std::string(name));
  for (const TunableParam& t : kParams) {
    if (ToLower(t.name) != lower) continue;
    set.*t.field = static_cast<int>(std::clamp<int64_t>(value, t.min, t.max));
    BuildSearchTables(set);
    return true;
  }
  return false;
}

// Also turns linearHistoryBonus back on, since the network column is the one copied.
void ResetNetworkParams(SearchParams& set) { SetValues(set, &TunableParam::network); }

// Recomputes every table from scratch, so it can be called after any change, but it rewrites data
// that a running search reads.
void BuildSearchTables(SearchParams& p) {
  SearchTables& t = p.tables;
  for (int d = 0; d <= 16; ++d) {
    t.ReverseFutilityMargin[0][d] = p.ReverseFutilityMargin * d;
    t.ReverseFutilityMargin[1][d] = p.ReverseFutilityImproving * d;
    t.FutilityMargin[d] = p.FutilityMarginBase + p.FutilityMarginPerDepth * d;
    // Half the count of the improving row below, with ties going to the even number. With
    // MoveCountBase 5, depth 3 gives 14 / 2 = 7, and depth 2 gives 9 / 2 = 4.5, stored as 4.
    t.FutilityMoveCount[0][d] = RoundEven((d * d + p.MoveCountBase) / 2.0);
    t.FutilityMoveCount[1][d] = d * d + p.MoveCountBase;
  }
  int T[64] = {0};
  // Starts at 1 because the logarithm of 0 is not finite; T[0] stays 0. T[1] is 0 as well, and
  // T[63] is 91.
  for (int i = 1; i < 64; ++i) T[i] = static_cast<int>(22.0 * std::log(i + std::log(i) / 4.0));
  for (int imp = 0; imp < 2; ++imp)
    for (int d = 0; d <= 128; ++d)
      for (int m = 0; m <= 256; ++m) {
        if (d == 0 || m == 0) {
          t.Reductions[imp][d][m] = 1;
          continue;
        }
        // T ends at 63, so greater depths and move numbers share its last entry.
        const int product = T[d < 63 ? d : 63] * T[m < 63 ? m : 63];
        // With LmrBase 570 and LmrDivisor 1024, depth 10 and move 10 give 51 * 51 = 2601 and (2601
        // + 570) / 1024 = 3.1, so 3. When not improving, 2601 is above 1018 and the entry becomes
        // 4. Within the ranges of kParams the result stays far below the int8_t limit.
        int r = RoundEven((product + p.LmrBase) / static_cast<double>(p.LmrDivisor));
        if (imp == 0 && product > 1018) r += 1;
        t.Reductions[imp][d][m] = static_cast<int8_t>(r < 1 ? 1 : r);
      }
  t.StatBonus = StatBonusTable(p.HistoryBonusScale, p.linearHistoryBonus);
}

void InitSearchTables() {
  SetValues(specifiedSet, &TunableParam::specified);
  SetValues(networkSet, &TunableParam::network);
}
