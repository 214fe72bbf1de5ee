/*
 * Checks both spellings of a move: coordinate text for a single move word, and SAN for a whole
 * legal list. The SAN tests share one helper that sets up a FEN, generates the legal moves and
 * joins their texts with blanks. One test compares that string whole, the other searches it for
 * single words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "test_support.h"

namespace {

TEST(Notation, MoveToText) {
  struct Case { Move move; const char* text; };
  // Castling is given as the king's own step, e1g1, and a capture adds no mark to the text.
  const Case cases[] = {
      {0, "a1a1"},
      {MakeMoveWord(E2, E4), "e2e4"},
      {MakeMoveWord(E7, E8, Queen), "e7e8Q"},
      {MakeMoveWord(E7, D8, Queen, true), "e7d8Q"},
      {MakeMoveWord(A2, A1, Knight), "a2a1N"},  // upper case for Black too
      {MakeMoveWord(B2, A1, Rook, true), "b2a1R"},
      {MakeMoveWord(G2, G1, Bishop), "g2g1B"},
      {MakeMoveWord(E1, G1), "e1g1"},
      {MakeMoveWord(E8, C8), "e8c8"},
      {MakeMoveWord(H8, A1, 0, true), "h8a1"},
  };
  // Most of these moves are not legal in the start position, so the expected text depends on the
  // move word alone.
  Position pos{};
  ASSERT_EQ(SetPosition(pos, StartFen), "");
  for (const Case& c : cases) EXPECT_EQ(MoveToText(pos, c.move, false), c.text) << c.move;
}

// The SAN texts of the whole legal list, blank separated.
std::string San(const std::string& fen) {
  InitEngineTablesOnce();
  Position pos{};
  // ASSERT_EQ needs a function returning void, so a rejected FEN is reported here and the helper
  // still runs on.
  EXPECT_EQ(SetPosition(pos, fen), "") << fen;
  const uint64_t key = pos.key;
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  const std::vector<std::string> texts = MovesToSan(pos, list, n);
  EXPECT_EQ(static_cast<int>(texts.size()), n);
  EXPECT_EQ(pos.key, key);  // the position is left as it was
  std::string s;
  for (const std::string& t : texts) s += (s.empty() ? "" : " ") + t;
  return s;
}

bool Has(const std::string& texts, const std::string& san) {
  // The blanks on both sides make only whole words match, the first and last included: "O-O" is
  // not found in "O-O+".
  return (" " + texts + " ").find(" " + san + " ") != std::string::npos;
}

TEST(Notation, SanOfStartPosition) {
  // The whole string is compared, so this also fixes the order in which moves are generated.
  EXPECT_EQ(San("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
            "Na3 Nc3 Nf3 Nh3 a3 b3 c3 d3 e3 f3 g3 h3 a4 b4 c4 d4 e4 f4 g4 h4");
}

TEST(Notation, SanMarksAndDisambiguation) {
  struct Case { const char* name; const char* fen; std::vector<const char*> present, absent; };
  // In the three queens row, e4 is alone on its file (Qee1) and h1 alone on its rank (Q1e1), but
  // h4 shares its rank with one and its file with the other, so it needs the full square, Qh4e1.
  const Case cases[] = {
      {"file tells two knights apart", "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1",
       {"Nbd2", "Nfd2", "Na3", "Nc3", "Ng5"}, {"Nd2", "N1d2"}},
      {"rank tells two rooks on a file apart", "4k3/8/8/8/8/R7/8/R3K3 w - - 0 1",
       {"R1a2", "R3a2", "Rb1", "Ra4"}, {"Ra2", "Raa2"}},
      {"three queens on e1: square, file, rank", "1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1",
       {"Qh4e1", "Qee1", "Q1e1"}, {"Qe1"}},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"exd6", "e6", "Kd2"}, {"exd6e.p."}},
      // Black is in check from the rook, which the pawn takes with mate.
      {"capturing promotion that mates", "k7/8/8/8/8/8/1p4PP/R6K b - - 0 1",
       {"bxa1=Q#", "bxa1=R#", "bxa1=N", "bxa1=B", "Kb7"}, {"bxa1=Q+", "bxa1=Q", "b1=Q"}},
      {"capturing promotion with an answer", "k7/8/8/8/8/8/1p4P1/R6K b - - 0 1",
       {"bxa1=Q+", "bxa1=R+"}, {"bxa1=Q#"}},
      {"push promotions", "8/8/8/8/8/8/1p4P1/k6K b - - 0 1", {"b1=Q+", "b1=N", "b1=R+", "b1=B"},
       {}},
      {"castling with check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", {"O-O+", "Rh8+", "Kd2"}, {"O-O"}},
      {"black castles both ways", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {"O-O", "O-O-O", "Ra1+"},
       {"0-0"}},
      {"stalemating move gets no mark", "k7/8/8/8/8/8/5Q2/K7 w - - 0 1", {"Qb6"}, {"Qb6+", "Qb6#"}},
      {"kings are never disambiguated", "4k3/8/8/8/8/8/3PPP2/3QK3 w - - 0 1", {"Kf1"}, {}},
  };
  for (const Case& c : cases) {
    // Also names the row for failures raised inside San, which know only the FEN.
    SCOPED_TRACE(c.name);
    const std::string texts = San(c.fen);
    for (const char* s : c.present) EXPECT_TRUE(Has(texts, s)) << s << " not in: " << texts;
    for (const char* s : c.absent) EXPECT_FALSE(Has(texts, s)) << s << " in: " << texts;
  }
}

}  // namespace
