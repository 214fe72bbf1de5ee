// The position record, its accessors, FEN reading and writing. A position is a plain value:
// whoever owns one (a search worker, a tool, a test) passes it to the functions that use it.
#pragma once
#include <string>
#include "board/attacks.h"
#include "core/types.h"

struct Position {
  int32_t sideToMove;
  Bitboard pieceBB[5];  // Pawn..Queen at index type - 1, both colours; kings via kingSquare
  Bitboard colorBB[2];
  int32_t board[64];
  int32_t kingSquare[2];
  Bitboard occupied;
  int32_t epSquare;
  int32_t castling;
  int32_t rule50;
  int32_t gamePly;
  Bitboard checkers;
  int32_t captured;
  uint64_t key;
  uint64_t pawnKey;
  uint64_t materialKey;
  int32_t nonPawnMaterial[2];
  int32_t psqMg;
  int32_t psqEg;
  int32_t pliesFromNull;
  // Added to gamePly before halving gives the move number a FEN writes: 0 when the FEN read
  // gave a move number of 1 or more; otherwise the game counts as starting at move 1.
  int32_t movePlyOffset;
  // The castling set-up, fixed when the position is set (in Chess960 king and rooks start
  // elsewhere). Per right (WK, WQ, BK, BQ): the rook's square or -1, the squares that must be
  // empty (king and that rook not counted), the squares the king crosses before its
  // destination; per square, the rights a move from or to it keeps.
  int8_t castlingRookSquare[4];
  // Per right, ZobristCastlingRook of its rook's file (0 without the right or in a corner).
  uint64_t castlingRookKey[4];
  uint8_t castlingRightsKept[64];
  Bitboard castlingEmpty[4];
  Bitboard castlingKingPass[4];

  Piece PieceOn(Square s) const { return board[s]; }
  PieceType TypeOn(Square s) const { return board[s] & 7; }
  Color ColorOn(Square s) const { return board[s] > 8 ? 1 : 0; }
  Bitboard PiecesOf(Color c, PieceType t) const { return pieceBB[t - 1] & colorBB[c]; }
  Bitboard TypeBB(PieceType t) const { return pieceBB[t - 1]; }
  inline Bitboard AttackersTo(Square s, Bitboard occ) const;
  // The game's move number, as a FEN writes it: 1 at the start, one more after each Black move.
  int MoveNumber() const { return (gamePly + movePlyOffset) / 2; }
  int NonPawnMaterialOf(Color c) const;
};

constexpr int CastleWK = 1, CastleWQ = 2, CastleBK = 4, CastleBQ = 8;
inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

inline Bitboard Position::AttackersTo(Square s, Bitboard occ) const {
  return (PawnAttacks[Black][s] & PiecesOf(White, Pawn)) |
         (PawnAttacks[White][s] & PiecesOf(Black, Pawn)) |
         (PseudoAttacks[Knight][s] & TypeBB(Knight)) |
         (PseudoAttacks[King][s] & (SquareBB[kingSquare[White]] | SquareBB[kingSquare[Black]])) |
         (BishopAttacks(s, occ) & (TypeBB(Bishop) | TypeBB(Queen))) |
         (RookAttacks(s, occ) & (TypeBB(Rook) | TypeBB(Queen)));
}

// Reads a FEN into `pos`; returns "" or the reason it was rejected.
std::string SetPosition(Position& pos, const std::string& fen);
// Sets the FEN, or the start position when it is rejected; returns SetPosition's reason.
std::string SetPositionOrStart(Position& pos, const std::string& fen);
// The line that reports a rejected FEN.
std::string SetBoardErrorText(const std::string& message, const std::string& fen);
std::string PositionToFen(const Position& pos);

// Keys, material and piece-square sums computed from scratch (FEN reading, self-checks).
uint64_t ComputeKey(const Position& pos);
uint64_t ComputePawnKey(const Position& pos);
uint64_t ComputeMaterialKey(const Position& pos);

