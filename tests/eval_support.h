// Helpers shared by the evaluation tests: loading a FEN, colour mirroring, and running the
// evaluation's terms one by one in the driver's order.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>
#include <string>

#include "board/position.h"
#include "eval/attackinfo.h"
#include "eval/evalstate.h"
#include "eval/kingsafety.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

inline std::ostream& operator<<(std::ostream& os, PackedScore s) {
  return os << "(" << MgHalf(s) << ", " << EgHalf(s) << ")";
}

// A board and an evaluation state of a test's own, its tables allocated: what an evaluation
// reads and writes, and nothing any search thread uses.
struct EvalSetup {
  Position pos{};
  EvalState eval;
  EvalSetup() { eval.Allocate(); }
  ~EvalSetup() { eval.Release(); }
  EvalSetup(const EvalSetup&) = delete;
  EvalSetup& operator=(const EvalSetup&) = delete;
};

inline ::testing::AssertionResult Loaded(Position& pos, const std::string& fen) {
  const std::string error = SetPosition(pos, fen);
  if (error.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << error << " in " << fen;
}

// Board flipped top to bottom, piece colours, castling rights and the side to move swapped.
inline std::string MirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  // Extraction at the end of the text leaves a string as it was, so a FEN cut off after the side
  // to move keeps these defaults and still comes out with six fields.
  std::string board, side, castling = "-", ep = "-", half = "0", full = "1";
  in >> board >> side >> castling >> ep >> half >> full;
  std::string ranks[8];
  int n = 0;
  std::istringstream rows(board);
  for (std::string row; n < 8 && std::getline(rows, row, '/');) ranks[n++] = row;
  std::string out;
  // The last rank goes first but each rank keeps its file order, so a1 lands on a8 and not on h8.
  // Digits pass through the case swap unchanged.
  for (int i = n - 1; i >= 0; --i) {
    for (char ch : ranks[i])
      out += std::isupper(static_cast<unsigned char>(ch)) ? static_cast<char>(std::tolower(ch))
                                                           : static_cast<char>(std::toupper(ch));
    if (i) out += '/';
  }
  out += side == "w" ? " b " : " w ";
  if (castling == "-") {
    out += "-";
  } else {
    std::string swapped;
    // Walking this fixed string instead of the input keeps the result in KQkq order: "Kq" matches
    // q, then K, and becomes "Qk".
    for (char ch : std::string("kqKQ"))
      if (castling.find(ch) != std::string::npos)
        swapped += std::isupper(static_cast<unsigned char>(ch)) ? static_cast<char>(std::tolower(ch))
                                                                 : static_cast<char>(std::toupper(ch));
    out += swapped;
  }
  // The file stays and the rank is mirrored: for e3, '1' + '8' - '3' is '6', which gives e6.
  if (ep != "-" && ep.size() == 2) ep[1] = static_cast<char>('1' + '8' - ep[1]);
  return out + " " + ep + " " + half + " " + full;
}

// Every term of the full evaluation, computed in the driver's order (no lazy exits).
struct EvalTerms {
  PackedScore structure[2];
  TermScores knights, bishops, rooks, queens;
  PackedScore mobility[2];
  PackedScore king[2];
  TermScores passed, threats, space;
};

inline EvalTerms ComputeTerms(Position& pos, EvalState& eval) {
  EvalTerms t;
  ProbeMaterial(pos, eval);
  const PawnEntry* pe = ProbePawns(pos, eval);
  t.structure[White] = pe->structureScore[White];
  t.structure[Black] = pe->structureScore[Black];
  InitAttackInfo(pos, eval);
  t.knights = EvaluateKnights(pos, eval);
  t.bishops = EvaluateBishops(pos, eval);
  t.rooks = EvaluateRooks(pos, eval);
  t.queens = EvaluateQueens(pos, eval);
  t.mobility[White] = eval.attackInfo.mobility[White];
  t.mobility[Black] = eval.attackInfo.mobility[Black];
  t.king[White] = EvaluateKing(pos, eval, White);
  t.king[Black] = EvaluateKing(pos, eval, Black);
  t.passed = EvaluatePassedPawns(pos, eval);
  t.threats = EvaluateThreats(pos, eval);
  t.space = EvaluateSpace(pos, eval);
  return t;
}
