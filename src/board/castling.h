// Castling rights and their rooks, for standard chess and Chess960 alike: the FEN field in
// its three forms, the set-up tables the move generator and make/unmake read, the rook's
// squares of a castling move, and the numbered Chess960 start positions.
#pragma once
#include <string>
#include "board/position.h"
#include "board/zobrist.h"

// Index of a right into the set-up tables, and its bit in pos.castling (1, 2, 4, 8).
constexpr int CastlingIndex(Color c, bool queenSide) { return 2 * c + (queenSide ? 1 : 0); }
// The right a castling move uses: the king goes to the g-file (king side) or the c-file.
constexpr int CastlingIndexOf(Move m) {
  return CastlingIndex(RankOf(FromOf(m)) == 7 ? Black : White, FileOf(ToOf(m)) == 2);
}

// The castling part of the key: the rights held, and for each the file of its rook.
inline uint64_t CastlingKey(const Position& pos, int rights) {
  uint64_t k = ZobristCastling[rights];
  for (int i = 0; i < 4; ++i) k ^= pos.castlingRookKey[i] & (0 - static_cast<uint64_t>((rights >> i) & 1));
  return k;
}

inline Square CastlingRookFrom(const Position& pos, Move m) { return pos.castlingRookSquare[CastlingIndexOf(m)]; }
// The rook ends next to the king, on the f- or d-file.
constexpr Square CastlingRookTo(Move m) {
  return FileOf(ToOf(m)) == 6 ? ToOf(m) - 1 : ToOf(m) + 1;
}

// No rights, no rooks: the state of a freshly reset position.
void ClearCastlingSetup(Position& pos);
// Reads the FEN castling field ("-", "KQkq", Shredder "HAha", X-FEN "KQkq" with file letters
// for inner rooks) against the pieces already on the board: "" or the reason it is refused.
std::string ReadCastlingField(Position& pos, const std::string& field);
// The field as a FEN writes it: "K"/"Q" for a side's outermost rook, the file letter otherwise.
std::string CastlingFieldText(const Position& pos);

// Whether the castling move checks the enemy king: with the rook, or by uncovering a line.
bool CastlingGivesCheck(const Position& pos, Move m);

// True when the castling move starts from the e-file with its rook in the corner, so the
// king's two-square step names it without doubt.
bool IsStandardCastling(const Position& pos, Move m);

// The Chess960 start position with this number (0..959, 518 the standard one), as a FEN.
std::string Chess960StartFen(int number);
