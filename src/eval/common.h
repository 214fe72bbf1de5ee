// Masks, set shifts and the result pair shared by the evaluation terms.
#pragma once
#include <cstdint>

#include "core/bits.h"
#include "core/types.h"

// Every term is computed for both colours, each from its own side's view.
struct TermScores {
  PackedScore side[2];
};

// A score pair while the evaluation sums it: the middle-game half in the low 32 bits, the
// end-game half above, both exact, so a term costs one add, or one multiply by a count.
// Wrapped to PackedScore's 16-bit halves only where stored or read, which gives what
// half-by-half 16-bit sums give, since wrapping commutes with adding.
using Score = int64_t;
constexpr Score S(int mg, int eg) { return static_cast<int64_t>(eg) * (int64_t{1} << 32) + mg; }
constexpr int MgOf(Score s) { return static_cast<int32_t>(static_cast<uint32_t>(s)); }
constexpr int EgOf(Score s) { return static_cast<int32_t>((s - MgOf(s)) >> 32); }
constexpr PackedScore Narrow(Score s) { return PackScore(MgOf(s), EgOf(s)); }
constexpr Score Widen(PackedScore p) { return S(MgHalf(p), EgHalf(p)); }
// The halves as PackedScore would read them.
constexpr int MgWrapped(Score s) { return static_cast<int16_t>(static_cast<uint16_t>(s)); }
constexpr int EgWrapped(Score s) { return static_cast<int16_t>(static_cast<uint16_t>(EgOf(s))); }

// A square's bit by shift: no table load on the evaluation's paths (s must be 0..63).
constexpr Bitboard Bit(Square s) { return Bitboard{1} << s; }

constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;
constexpr Bitboard LightSquares = 0x55AA55AA55AA55AAULL;
constexpr Bitboard QueenSide = 0x0F0F0F0F0F0F0F0FULL;
constexpr Bitboard KingSide = 0xF0F0F0F0F0F0F0F0ULL;
constexpr Bitboard FilesABGH = 0xC3C3C3C3C3C3C3C3ULL;
constexpr Bitboard FilesCtoF = 0x3C3C3C3C3C3C3C3CULL;
constexpr Bitboard CentreSquares = 0x0000001818000000ULL;
constexpr Bitboard FileHBB = FileABB << 7;
constexpr int CastlingMask[2] = {3, 12};

constexpr Color Opponent(Color c) { return c ^ 1; }

// Whole-set shifts: moving a set one rank toward the opponent (Up) or toward the own first
// rank (Down) drops what falls off the board, so no square index ever leaves 0..63.
template <Color c>
constexpr Bitboard ShiftUp(Bitboard b) {
  return c == White ? b << 8 : b >> 8;
}
template <Color c>
constexpr Bitboard ShiftDown(Bitboard b) {
  return c == White ? b >> 8 : b << 8;
}
template <Color c>
constexpr Bitboard PawnAttacksOf(Bitboard pawns) {
  return c == White ? ((pawns & NotFileA) << 7) | ((pawns & NotFileH) << 9)
                    : ((pawns & NotFileA) >> 9) | ((pawns & NotFileH) >> 7);
}
template <Color c>
constexpr Bitboard PawnDoubleAttacksOf(Bitboard pawns) {
  return c == White ? ((pawns & NotFileA) << 7) & ((pawns & NotFileH) << 9)
                    : ((pawns & NotFileA) >> 9) & ((pawns & NotFileH) >> 7);
}

// Pawn geometry by colour and square: the file ahead, the neighbouring files ahead (where
// the pawn attacks now or after advancing), both together, and the ranks ahead.
struct PawnMaskTables {
  Bitboard forwardFile[2][64];
  Bitboard attackSpan[2][64];
  Bitboard passedSpan[2][64];
  Bitboard forwardRanks[2][8];
  Bitboard adjacentFiles[8];
  constexpr PawnMaskTables() : forwardFile(), attackSpan(), passedSpan(), forwardRanks(), adjacentFiles() {
    for (int f = 0; f < 8; ++f)
      adjacentFiles[f] = (f > 0 ? FileBB(f - 1) : 0) | (f < 7 ? FileBB(f + 1) : 0);
    for (int r = 0; r < 8; ++r)
      for (int t = 0; t < 8; ++t) {
        if (t > r) forwardRanks[White][r] |= RankBB(t);
        if (t < r) forwardRanks[Black][r] |= RankBB(t);
      }
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < 64; ++s) {
        Bitboard ahead = forwardRanks[c][s >> 3];
        forwardFile[c][s] = ahead & FileBB(s & 7);
        attackSpan[c][s] = ahead & adjacentFiles[s & 7];
        passedSpan[c][s] = forwardFile[c][s] | attackSpan[c][s];
      }
  }
};
inline constexpr PawnMaskTables PawnMasks{};
