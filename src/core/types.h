// Value types every unit speaks in: squares, colours, pieces, bitboards, moves, packed scores.
#pragma once
#include <cstdint>

using Bitboard = uint64_t;
using Square = int;
using Color = int;
using PieceType = int;
using Piece = int;
using Move = int32_t;
using _hash = uint64_t;

constexpr Square NoSquare = -1;
constexpr Color White = 0, Black = 1;
constexpr PieceType NoPieceType = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6;

// Square names for readable code and tests.
enum : int {
  A1, B1, C1, D1, E1, F1, G1, H1, A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3, A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8
};

constexpr Bitboard FileABB = 0x0101010101010101ULL;
constexpr Bitboard NotFileA = 0xFEFEFEFEFEFEFEFEULL;
constexpr Bitboard NotFileH = 0x7F7F7F7F7F7F7F7FULL;
constexpr Bitboard Rank1BB = 0xFFULL;
constexpr Bitboard RankBB(int rank) { return 0xFFULL << (8 * rank); }
constexpr Bitboard FileBB(int file) { return FileABB << file; }

// Indexed -1..63: entry -1 is empty, so NoSquare maps to the empty set without a test.
struct SquareMaskTable {
  Bitboard v[65];
  constexpr SquareMaskTable() : v() {
    v[0] = 0;
    for (int s = 0; s < 64; ++s) v[s + 1] = 1ULL << s;
  }
  constexpr Bitboard operator[](int s) const { return v[s + 1]; }
};
inline constexpr SquareMaskTable SquareBB{};

inline constexpr char PieceLetters[17] = " PNBRQK  pnbrqk ";

constexpr int SeeValue[7] = {0, 124, 781, 825, 1276, 2538, 0};
constexpr int NonPawnValue[7] = {0, 0, 781, 825, 1276, 2538, 0};

constexpr int FileOf(Square s) { return s & 7; }
constexpr int RankOf(Square s) { return s >> 3; }
constexpr int RelativeRank(Color c, Square s) { return (s >> 3) ^ (c * 7); }
constexpr PieceType TypeOf(Piece p) { return p & 7; }
constexpr Color ColorOf(Piece p) { return p > 8 ? 1 : 0; }
constexpr Piece MakePiece(Color c, PieceType t) { return t + 8 * c; }
constexpr bool IsOnBoard(int n) { return n >= 0 && n <= 63; }

constexpr Piece PieceFromChar(char c) {
  switch (c) {
    case 'P': return 1; case 'N': return 2; case 'B': return 3;
    case 'R': return 4; case 'Q': return 5; case 'K': return 6;
    case 'p': return 9; case 'n': return 10; case 'b': return 11;
    case 'r': return 12; case 'q': return 13; case 'k': return 14;
    default: return 0;
  }
}

// Move word: from (0-5), to (6-11), promotion type (12-14), capture flag (15). 0 = no move.
// Castling is the king's move to its destination (g- or c-file). Where that is a two-square
// step (always in standard chess) the word is the plain king move, which no other king move
// can be; otherwise (Chess960: the king may start next to, or on, its destination) it carries
// 1 in the promotion field, a value no promotion uses.
constexpr Move CaptureFlag = 0x8000;
constexpr Move PromotionMask = 0x7000;
constexpr Move CastlingFlag = 0x1000;
constexpr Move MakeMoveWord(Square from, Square to, PieceType promo = 0, bool capture = false) {
  return from | (to << 6) | (promo << 12) | (capture ? CaptureFlag : 0);
}
constexpr Square FromOf(Move m) { return m & 63; }
constexpr Square ToOf(Move m) { return (m >> 6) & 63; }
constexpr PieceType PromotionOf(Move m) { return (m >> 12) & 7; }
constexpr bool IsCapture(Move m) { return (m & CaptureFlag) != 0; }
// Knight..Queen (2..5) all have bit 13 or 14 set; the castling value 1 has neither.
constexpr bool IsPromotion(Move m) { return (m & 0x6000) != 0; }
constexpr bool IsCastling(Move m, PieceType mover) {
  const int step = (m & 63) - ((m >> 6) & 63);
  return (m & PromotionMask) == CastlingFlag || (mover == King && (step == 2 || step == -2));
}
// Neither a capture nor a promotion (castling is a quiet move).
constexpr bool IsQuiet(Move m) { return (m & (CaptureFlag | 0x6000)) == 0; }
constexpr Move MakeCastlingMove(Square kingFrom, Square kingTo) {
  const bool twoSquares = kingFrom - kingTo == 2 || kingTo - kingFrom == 2;
  return kingFrom | (kingTo << 6) | (twoSquares ? 0 : CastlingFlag);
}

struct MoveEntry {
  int32_t move;
  int32_t score;
};
constexpr int MaxMoves = 256;
using MoveList = MoveEntry[MaxMoves];

// Middle-game half in the low 16 bits, end-game half in the high 16 bits. Sums are formed
// half by half, so no carry or borrow ever crosses from one half into the other.
struct PackedScore {
  uint32_t w = 0;
  constexpr PackedScore() = default;
  constexpr explicit PackedScore(uint32_t word) : w(word) {}
  friend constexpr PackedScore operator+(PackedScore a, PackedScore b) {
    return PackedScore(((a.w & 0xFFFF0000u) + (b.w & 0xFFFF0000u)) | ((a.w + b.w) & 0xFFFFu));
  }
  friend constexpr PackedScore operator-(PackedScore a, PackedScore b) {
    return PackedScore(((a.w & 0xFFFF0000u) - (b.w & 0xFFFF0000u)) | ((a.w - b.w) & 0xFFFFu));
  }
  constexpr PackedScore& operator+=(PackedScore o) { return *this = *this + o; }
  constexpr PackedScore& operator-=(PackedScore o) { return *this = *this - o; }
  friend constexpr bool operator==(PackedScore a, PackedScore b) { return a.w == b.w; }
};
constexpr PackedScore PackScore(int mg, int eg) {
  return PackedScore((static_cast<uint32_t>(eg) << 16) | (static_cast<uint32_t>(mg) & 0xFFFFu));
}
constexpr int MgHalf(PackedScore s) { return static_cast<int16_t>(s.w & 0xFFFFu); }
constexpr int EgHalf(PackedScore s) { return static_cast<int16_t>(s.w >> 16); }
