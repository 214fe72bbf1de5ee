/*
 * Checks that positions are read from and written to FEN correctly, and that making and unmaking
 * moves keeps the position record exact. Tables of FENs fix the error messages, the clock rules
 * and the board expected after a move. Two helpers do the deep checks: one compares two records
 * field by field, the other recomputes keys, material, square scores and checkers from the board
 * and compares them with the values kept up to date move by move. Make and unmake follow one
 * protocol throughout: save the state, make the move, then unmake it with the same undo record,
 * newest move first.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/psqt.h"
#include "board/zobrist.h"
#include "core/bits.h"
#include "test_support.h"

namespace {

// An empty message means that the FEN is accepted, as SetPosition returns its error text.
struct FenCase {
  const char* fen;
  const char* message;
};

// Castling rights are required, while the en-passant square and clocks may be missing. An
// unreadable square such as z9 is ignored, but a readable one that no double step explains is
// refused. Promoted pieces are counted against the missing pawns: seven queens mean six
// promotions, so with two pawns the total is 8 and passes, and with three it is 9 and fails.
const FenCase kFenCases[] = {
    {"8/8/8/8/8/8/8/K6k w", "Illegal castling rights"},
    {"8/8/8/8/8/8/8/K6k w -", ""},
    {"8/8/8/8/8/8/8/K6k/ w -", ""},
    {"8/8/8/8/8/8/8/Kk6 w -", "Kings are too close"},
    {"8/8/8/8/8/8/8/K5kk w -", "Too many Kings"},
    {"8/8/8/8/8/8/8/K6k w KQ", "Illegal King or Rook positions according to castling rights"},
    {"8/8/8/8/8/8/8/K6k w KK", "Illegal castling rights"},
    {"8/8/8/8/8/8/8/K6k w Kx", "Illegal castling rights"},
    {"8/8/8/8/8/8/8/K6k W -", "Illegal side to move"},
    {"8/8/8/8/8/8/8/K6k", "Illegal side to move"},
    {"8/8/8/8/8/8/8/K6 w -", "Illegal board definition"},
    {"8/8/8/8/8/8/8/K7k w -", "Illegal board definition"},
    {"8/8/8/8/8/8/8/8/K6k w -", "Illegal board definition"},
    {"", "Illegal board definition"},
    {"8/8/8/8/8/8/8/K6x w -", "Illegal character \"x\" in board definition"},
    {"8/8/8/8/8/8/8/K9 w -", "Illegal board definition"},
    {"8/8/8/8/8/8/8/K5k0 w -", "Illegal character \"0\" in board definition"},
    {"8/8/8/8/8/8/8/K7 w -", "Illegal number of Kings"},
    {"k7/8/8/8/8/8/PPPPPPPP/K6P w -", "Too many pawns"},
    {"k7/8/8/8/8/NNNNNNNN/NNNNNNNN/K7 w -", "Too many white pieces"},
    {"K7/8/8/8/8/nnnnnnnn/nnnnnnnn/k7 w -", "Too many black pieces"},
    {"k7/8/8/8/8/8/8/K6P w -", "Pawns on first or eighth rank"},
    {"k6p/8/8/8/8/8/8/K7 w -", "Pawns on first or eighth rank"},
    {"k7/8/8/8/8/8/8/K6r b -", "Side not to move is in check"},
    {"k7/8/8/8/8/8/8/K6r w -", ""},
    {"k7/1Q6/8/8/8/8/8/K7 w -", "Side not to move is in check"},
    // White pawn on e4, Black to move.
    {"k7/8/8/8/4P3/8/8/K7 b - e3", ""},
    {"k7/8/8/8/4P3/8/8/K7 b - e6", "Illegal en passant square"},
    {"k7/8/8/8/4P3/8/8/K7 b - z9", ""},
    // En-passant squares no double step can leave behind.
    {"k7/8/8/8/8/8/8/K7 w - e1", "Illegal en passant square"},
    {"k7/8/4p3/4p3/8/8/8/K7 w - e6", "Illegal en passant square"},
    {"k7/8/8/8/4P3/8/8/K7 w - e3", "Illegal en passant square"},
    // Material that no game can reach.
    {"k7/8/8/8/8/8/8/KQQQQQQQ b -", ""},
    {"k7/8/8/8/8/P7/8/KQQQQQQQ b -", ""},
    {"k7/8/8/8/8/PPP5/8/KQQQQQQQ b -", "Too many promoted white pieces"},
    {"qqqqqqqk/8/8/8/8/pp6/8/K7 w -", ""},
    {"qqqqqqqk/8/8/8/8/ppp5/8/K7 w -", "Too many promoted black pieces"},
    {"kn6/nn6/8/8/8/8/8/K7 w -", ""},
    {"QQQQQQQQ/QQk5/8/8/8/8/8/K7 b -", "Too many promoted white pieces"},
};

TEST(Fen, AcceptsOrRejectsWithMessage) {
  Position pos{};
  // One record serves the whole table, so each FEN is read over whatever the previous one left,
  // refused ones included.
  for (const auto& c : kFenCases) EXPECT_EQ(SetPosition(pos, c.fen), c.message) << c.fen;
}

TEST(Fen, ReadsClocks) {
  Position pos{};
  struct ClockCase {
    const char* fen;
    // gamePly is twice the move number, plus one with Black to move: move 40 gives 80 or 81.
    // Missing clocks or dashes give 0 and 1, while letters are read as 1 each, hence rule50 1 and
    // ply 2.
    int rule50, gamePly;
  };
  const ClockCase cases[] = {
      {"8/8/8/8/8/8/8/K6k w -", 0, 1},
      {"8/8/8/8/8/8/8/K6k w - - 12 40", 12, 80},
      {"8/8/8/8/8/8/8/K6k b - - 12 40", 12, 81},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 2},
      {"8/8/8/8/8/8/8/K6k w - - x y", 1, 2},
      {"8/8/8/8/8/8/8/K6k w - - - -", 0, 1},
      {"8/8/8/8/8/8/8/K6k w - - 5 0", 5, 0},
      // Out-of-range clocks are kept in range instead of overflowing later arithmetic.
      {"8/8/8/8/8/8/8/K6k w - - 99999999999999999999 99999999999999999999", 100, 200000},
      {"8/8/8/8/8/8/8/K6k w - - -5 -7", 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SetPosition(pos, c.fen), "") << c.fen;
    EXPECT_EQ(pos.rule50, c.rule50) << c.fen;
    EXPECT_EQ(pos.gamePly, c.gamePly) << c.fen;
    // The count since the last null move starts at the clock from the FEN, after that has been
    // brought into range.
    EXPECT_EQ(pos.pliesFromNull, pos.rule50) << c.fen;
  }
}

TEST(Fen, WritesBack) {
  Position pos{};
  // The first column is what is read, the second what must be written. Missing clocks come out as
  // "0 1".
  const char* cases[][2] = {
      {StartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 3 7",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 3 7"},
      {"k7/8/8/8/4P3/8/8/K7 b - e3", "k7/8/8/8/4P3/8/8/K7 b - e3 0 1"},
      {"8/8/8/8/8/8/8/K6k w Kq", ""},  // rejected, not written
  };
  for (auto& c : cases) {
    // An empty second column marks a FEN with nothing to write back, so it is passed over before
    // it is read.
    if (*c[1] == 0) continue;
    ASSERT_EQ(SetPosition(pos, c[0]), "");
    EXPECT_EQ(PositionToFen(pos), c[1]);
  }
}

TEST(Fen, SetBoardFallsBackToStartPosition) {
  InitEngineTablesOnce();
  TestEngine engine;
  const Position& pos = engine.Pos();
  ASSERT_TRUE(engine.SetBoard("k7/8/8/8/8/8/8/K7 w -", true));
  const uint64_t keyBefore = pos.key;
  // Blank text and a bad FEN both return false but act differently: blank text keeps the current
  // position, a bad FEN replaces it with the start position.
  EXPECT_FALSE(engine.SetBoard("   ", true));
  EXPECT_FALSE(engine.SetBoard("", true));
  EXPECT_EQ(pos.key, keyBefore);  // a blank argument changes nothing

  // Drops what earlier calls printed, so the exact comparison below sees only the message for the
  // bad FEN.
  engine.TakeOutput();
  EXPECT_FALSE(engine.SetBoard("8/8/8/8/8/8/8/Kk6 w -", true));
  EXPECT_EQ(engine.TakeOutput(), "info setboard error Kings are too close in FEN 8/8/8/8/8/8/8/Kk6 w -\n");
  EXPECT_EQ(PositionToFen(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(Fen, StartPositionInvariants) {
  Position pos{};
  ASSERT_EQ(SetPosition(pos, StartFen), "");
  // Both sides mirror each other at the start, so their square scores cancel out.
  EXPECT_EQ(pos.psqMg, 0);
  EXPECT_EQ(pos.psqEg, 0);
  // Two knights, two bishops, two rooks and a queen, 8302 in all; pawns are left out.
  EXPECT_EQ(pos.nonPawnMaterial[White], 2 * 781 + 2 * 825 + 2 * 1276 + 2538);
  EXPECT_EQ(pos.nonPawnMaterial[Black], pos.nonPawnMaterial[White]);
  EXPECT_EQ(pos.checkers, 0u);
  // All four castling rights are set, one bit each.
  EXPECT_EQ(pos.castling, 15);
  EXPECT_EQ(pos.kingSquare[White], E1);
  EXPECT_EQ(pos.kingSquare[Black], E8);
  EXPECT_EQ(pos.occupied, 0xFFFF00000000FFFFULL);
  ASSERT_EQ(SetPosition(pos, "4k3/8/8/8/8/8/8/4KN1r w - -"), "");
  // The knight on f1 stands between the rook on h1 and the king, so nothing gives check. In the
  // next FEN the rank from a1 to e1 is open and the rook is reported.
  EXPECT_EQ(pos.checkers, 0u);
  ASSERT_EQ(SetPosition(pos, "4k3/8/8/8/8/8/8/r3K3 w - -"), "");
  EXPECT_EQ(pos.checkers, SquareBB[A1]);
}

// Full record comparison, field by field, so a failure names the field.
void ExpectSamePosition(const Position& a, const Position& b, const std::string& where) {
  EXPECT_EQ(a.sideToMove, b.sideToMove) << where;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.pieceBB[i], b.pieceBB[i]) << where << " pieceBB " << i;
  EXPECT_EQ(a.colorBB[0], b.colorBB[0]) << where;
  EXPECT_EQ(a.colorBB[1], b.colorBB[1]) << where;
  for (int s = 0; s < 64; ++s) EXPECT_EQ(a.board[s], b.board[s]) << where << " square " << s;
  EXPECT_EQ(a.kingSquare[0], b.kingSquare[0]) << where;
  EXPECT_EQ(a.kingSquare[1], b.kingSquare[1]) << where;
  EXPECT_EQ(a.occupied, b.occupied) << where;
  EXPECT_EQ(a.epSquare, b.epSquare) << where;
  EXPECT_EQ(a.castling, b.castling) << where;
  EXPECT_EQ(a.rule50, b.rule50) << where;
  EXPECT_EQ(a.gamePly, b.gamePly) << where;
  EXPECT_EQ(a.checkers, b.checkers) << where;
  // The last captured piece belongs to the state before the move, so unmaking must bring it back
  // along with the board.
  EXPECT_EQ(a.captured, b.captured) << where;
  EXPECT_EQ(a.key, b.key) << where;
  EXPECT_EQ(a.pawnKey, b.pawnKey) << where;
  EXPECT_EQ(a.materialKey, b.materialKey) << where;
  EXPECT_EQ(a.nonPawnMaterial[0], b.nonPawnMaterial[0]) << where;
  EXPECT_EQ(a.nonPawnMaterial[1], b.nonPawnMaterial[1]) << where;
  EXPECT_EQ(a.psqMg, b.psqMg) << where;
  EXPECT_EQ(a.psqEg, b.psqEg) << where;
  EXPECT_EQ(a.pliesFromNull, b.pliesFromNull) << where;
}

// Incremental state equals the state computed from scratch.
void ExpectConsistent(const Position& pos, const std::string& where) {
  // A key that drifts from its recomputed value would make equal positions look different, and the
  // error would carry on through later moves.
  EXPECT_EQ(pos.key, ComputeKey(pos)) << where;
  EXPECT_EQ(pos.pawnKey, ComputePawnKey(pos)) << where;
  EXPECT_EQ(pos.materialKey, ComputeMaterialKey(pos)) << where;
  EXPECT_EQ(pos.nonPawnMaterial[White], pos.NonPawnMaterialOf(White)) << where;
  EXPECT_EQ(pos.nonPawnMaterial[Black], pos.NonPawnMaterialOf(Black)) << where;
  int mg = 0, eg = 0;
  for (Square s = 0; s < 64; ++s) {
    // One table entry packs the middlegame and endgame scores, which are summed separately over
    // all 64 squares.
    mg += MgHalf(PieceSquareTable[pos.board[s]][s]);
    eg += EgHalf(PieceSquareTable[pos.board[s]][s]);
  }
  EXPECT_EQ(pos.psqMg, mg) << where;
  EXPECT_EQ(pos.psqEg, eg) << where;
  EXPECT_EQ(pos.occupied, pos.colorBB[White] | pos.colorBB[Black]) << where;
  const Color us = pos.sideToMove;
  // AttackersTo reports both colours, so the result is masked to the opponent of the side to move.
  EXPECT_EQ(pos.checkers, pos.AttackersTo(pos.kingSquare[us], pos.occupied) & pos.colorBB[us ^ 1]) << where;
}

// Moves are given as from, to, promotion, capture; each is made with an exact check set.
struct MakeCase {
  const char* fen;
  Move move;
  const char* after;  // FEN after the move
};

bool GivesCheckFromScratch(Position& pos, Move m) {
  // Play the move on a copy to find out; the real test is elsewhere.
  Position saved = pos;
  UndoInfo u;
  SaveState(pos, u);
  // Passing true makes MakeMove work out the checkers whether or not there are any, so the set
  // read next can be relied on for either answer.
  MakeMove(pos, m, u, true);
  bool check = pos.checkers != 0;
  // The whole record is copied back instead of calling UnmakeMove, so the answer does not depend
  // on the function under test.
  pos = saved;
  return check;
}

// Castling names the king's own start and end squares, which may be equal in Chess960. An
// en-passant capture carries the capture flag although its target square is empty. Quiet piece
// moves raise the clock from 5 to 6, while captures and pawn moves reset it. Rook a1 taking a8
// removes one right from each side, leaving "Kk". Rights given as file letters are written as K,
// Q, k or q in these cases: "Dhb" becomes "kq" once White has castled.
const MakeCase kMakeCases[] = {
    {StartFen, MakeMoveWord(E2, E4), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", MakeCastlingMove(E1, G1), "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 6 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", MakeCastlingMove(E1, C1), "r3k2r/8/8/8/8/8/8/2KR3R b kq - 6 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1", MakeCastlingMove(E8, G8), "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 6 2"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1", MakeCastlingMove(E8, C8), "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 6 2"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", MakeMoveWord(H1, H2), "r3k2r/8/8/8/8/8/7R/R3K3 b Qkq - 6 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", MakeMoveWord(A1, A8, 0, true), "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", MakeMoveWord(E1, E2), "r3k2r/8/8/8/8/8/4K3/R6R b kq - 6 1"},
    {"k7/8/8/3pP3/8/8/8/K7 w - d6 0 1", MakeMoveWord(E5, D6, 0, true), "k7/8/3P4/8/8/8/8/K7 b - - 0 1"},
    {"k7/8/8/8/3Pp3/8/8/K7 b - d3 0 1", MakeMoveWord(E4, D3, 0, true), "k7/8/8/8/8/3p4/8/K7 w - - 0 2"},
    {"1r5k/P7/8/8/8/8/8/K7 w - - 3 1", MakeMoveWord(A7, B8, Knight, true), "1N5k/8/8/8/8/8/8/K7 b - - 0 1"},
    {"1r5k/P7/8/8/8/8/8/K7 w - - 3 1", MakeMoveWord(A7, A8, Queen), "Qr5k/8/8/8/8/8/8/K7 b - - 0 1"},
    {"k7/8/8/8/8/8/p7/1R5K b - - 3 1", MakeMoveWord(A2, B1, Rook, true), "k7/8/8/8/8/8/8/1r5K w - - 0 2"},
    {"k7/8/8/8/8/8/8/K6R w - - 3 1", MakeMoveWord(H1, H8), "k6R/8/8/8/8/8/8/K7 b - - 4 1"},
    // Chess960 castling: king and rook swap, the king stays, the rook jumps the king's start,
    // the rook stays, and the other side's rights survive.
    {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", MakeCastlingMove(F1, G1), "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
    {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", MakeCastlingMove(C1, C1), "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
    {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", MakeCastlingMove(B1, C1), "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
    {"1r4kr/8/8/8/8/8/3P4/3RK3 w Dhb - 0 1", MakeCastlingMove(E1, C1), "1r4kr/8/8/8/8/8/3P4/2KR4 b kq - 1 1"},
    {"1r4kr/8/8/8/8/8/3P4/3RK3 b Dhb - 0 1", MakeCastlingMove(G8, G8), "1r3rk1/8/8/8/8/8/3P4/3RK3 w Q - 1 2"},
    {"1r4kr/8/8/8/8/8/3P4/3RK3 b Dhb - 0 1", MakeCastlingMove(G8, C8), "2kr3r/8/8/8/8/8/3P4/3RK3 w Q - 1 2"},
    {"1r4kr/8/8/8/8/8/3P4/3RK3 b Dhb - 0 1", MakeMoveWord(H8, H1), "1r4k1/8/8/8/8/8/3P4/3RK2r w Qq - 1 2"},
};

TEST(MakeUnmake, PlaysAndRestores) {
  Position pos{};
  for (const auto& c : kMakeCases) {
    ASSERT_EQ(SetPosition(pos, c.fen), "") << c.fen;
    const Position before = pos;
    // Found before the state is saved; the helper hands pos back unchanged. MakeMove then gets the
    // true answer, as the checkers test in ExpectConsistent needs.
    const bool check = GivesCheckFromScratch(pos, c.move);
    UndoInfo u;
    // Must come before MakeMove, since UnmakeMove takes from this record what the move alone
    // cannot tell.
    SaveState(pos, u);
    MakeMove(pos, c.move, u, check);
    EXPECT_EQ(PositionToFen(pos), c.after) << c.fen;
    ExpectConsistent(pos, c.fen);
    EXPECT_EQ(pos.gamePly, before.gamePly + 1);
    UnmakeMove(pos, c.move, u);
    ExpectSamePosition(pos, before, c.fen);
  }
}

TEST(MakeUnmake, EnPassantKeyAndCastlingKey) {
  Position pos{};
  ASSERT_EQ(SetPosition(pos, StartFen), "");
  UndoInfo u1, u2;
  SaveState(pos, u1);
  MakeMove(pos, MakeMoveWord(E2, E4), u1, false);
  // The square is set after the double step although no black pawn could take there, and the key
  // has to agree with it.
  EXPECT_EQ(pos.epSquare, E3);
  EXPECT_EQ(pos.key, ComputeKey(pos));
  SaveState(pos, u2);
  MakeMove(pos, MakeMoveWord(G8, F6), u2, false);
  EXPECT_EQ(pos.epSquare, NoSquare);
  EXPECT_EQ(pos.key, ComputeKey(pos));
  // The start position is ply 2 (move 1, White to move), and two half-moves were made.
  EXPECT_EQ(pos.gamePly, 4);
  // Moves are undone newest first, each with the record saved for it; the other order would put
  // pieces back on the wrong board.
  UnmakeMove(pos, MakeMoveWord(G8, F6), u2);
  UnmakeMove(pos, MakeMoveWord(E2, E4), u1);

  // The castling key changes only when the rights change.
  ASSERT_EQ(SetPosition(pos, "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"), "");
  SaveState(pos, u1);
  const uint64_t before = pos.key;
  MakeMove(pos, MakeMoveWord(H1, H2), u1, false);
  // Only three things change: the side to move and the rook's old and new square. With no rights
  // in the FEN, a rook leaving h1 must add no castling term.
  EXPECT_EQ(pos.key, before ^ ZobristSide ^ PieceKey(White, Rook, H1) ^ PieceKey(White, Rook, H2));
}

TEST(MakeUnmake, NullMoveRestoresKey) {
  Position pos{};
  // The second FEN has an en-passant square, which passing the turn must clear from both the
  // record and the key.
  for (const char* fen : {StartFen, "k7/8/8/8/4P3/8/8/K7 b - e3 0 1"}) {
    ASSERT_EQ(SetPosition(pos, fen), "");
    const Position before = pos;
    UndoInfo u;
    // MakeNullMove takes no undo record, so what UnmakeNullMove restores has to be saved here
    // beforehand.
    SaveState(pos, u);
    MakeNullMove(pos);
    EXPECT_EQ(pos.epSquare, NoSquare);
    EXPECT_EQ(pos.key, ComputeKey(pos));
    EXPECT_EQ(pos.pliesFromNull, 0);
    UnmakeNullMove(pos, u);
    ExpectSamePosition(pos, before, fen);
  }
}

// Random games: every make keeps the incremental state equal to a fresh computation, and
// unmaking the whole game restores the record bit for bit.
TEST(MakeUnmake, RandomGamesRestoreEverything) {
  Position pos{};
  const char* starts[] = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
  };
  // The fixed seed repeats the same games on every run. Choosing with a plain remainder keeps this
  // so across standard libraries, whose distributions may differ.
  std::mt19937 rng(12345);
  for (const char* fen : starts) {
    for (int game = 0; game < 20; ++game) {
      ASSERT_EQ(SetPosition(pos, fen), "");
      const Position start = pos;
      // Keeps a full copy of the position before each half-move, so unmaking is checked step by
      // step and not only at the start of the game.
      Position stack[200];
      UndoInfo undo[200];
      Move played[200];
      int ply = 0;
      for (; ply < 200; ++ply) {
        MoveEntry list[MaxMoves];
        int n = GenerateLegal(pos, 0, list);
        // Mate or stalemate ends the game early. No draw rule is applied, so otherwise it runs to
        // 200 half-moves; ply is then the number of moves made.
        if (n == 0) break;
        const Move m = list[rng() % n].move;
        stack[ply] = pos;
        SaveState(pos, undo[ply]);
        // The check test plays the move on pos and restores it while the arguments are evaluated,
        // so MakeMove still starts from the saved position.
        MakeMove(pos, m, undo[ply], GivesCheckFromScratch(pos, m));
        played[ply] = m;
        ExpectConsistent(pos, fen);
        // EXPECT does not stop a test, so this ends it at the first bad move, before the error
        // repeats through the rest of the game.
        if (::testing::Test::HasFailure()) return;
      }
      // Tests ply and then lowers it, so the body sees the index of the last move made: after 3
      // moves it undoes 2, 1 and 0.
      while (ply-- > 0) {
        UnmakeMove(pos, played[ply], undo[ply]);
        ExpectSamePosition(pos, stack[ply], fen);
        if (::testing::Test::HasFailure()) return;
      }
      ExpectSamePosition(pos, start, fen);
    }
  }
}

}  // namespace
