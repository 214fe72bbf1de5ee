// Precomputed attack knowledge: leapers, pawn captures, magic slider lookups, geometry.
#pragma once
#include <cstdint>
#include "core/types.h"
#if defined(__BMI2__)
#include <immintrin.h>
#endif

struct MagicEntry {
  uint64_t mask;
  uint64_t magic;
  uint8_t shift;
  uint32_t offset;
};

// Every square's block holds one entry per subset of its mask (2^popcount(mask)), so the
// multiply-shift index and the pext index address the same layout.
constexpr int SliderTableSize = 102400 + 5248;

extern uint8_t Distance[64][64];
// Rows indexed by piece type Knight..King (rows 0, 1 unused).
extern Bitboard PseudoAttacks[7][64];
extern Bitboard PawnAttacks[2][64];
extern MagicEntry RookMagics[64];
extern MagicEntry BishopMagics[64];
extern Bitboard SliderAttacks[SliderTableSize];
extern Bitboard Between[64][64];
extern Bitboard Line[64][64];
constexpr int PawnPush[2] = {8, -8};

// The fixed multipliers of the magic entries (found offline by bench/find_magics.cpp).
extern const uint64_t RookMagicNumbers[64];
extern const uint64_t BishopMagicNumbers[64];

void InitBoardTables();
// The ray walk that fills the slider table; `kind` is Bishop or Rook.
Bitboard SlidingAttacksSlow(PieceType kind, Square s, Bitboard occupied);
// Relevant occupancy squares of a slider: its empty-board rays without the edge squares
// that cannot block anything beyond them.
Bitboard SliderMask(PieceType kind, Square s);

// Block index by multiply and shift; works on every x86-64.
inline uint32_t MagicIndex(const MagicEntry& m, Bitboard occupied) {
  return static_cast<uint32_t>(((occupied & m.mask) * m.magic) >> m.shift);
}
#if defined(__BMI2__)
// Block index by parallel bit extract: the mask squares of `occupied`, packed.
inline uint32_t PextIndex(const MagicEntry& m, Bitboard occupied) {
  return static_cast<uint32_t>(_pext_u64(occupied, m.mask));
}
#endif

// Which index the live table is built for: pext wherever the build targets BMI2, where
// bench_board measures it about a third faster than multiply-shift (Zen 3). Zen 1 and 2 have
// BMI2 but run pext in microcode, tens of cycles a call, which halves the search's speed: a
// build tuned for them (-march=native there) keeps multiply-shift, as does TUVRIK_NO_PEXT.
#if defined(__BMI2__) && !defined(TUVRIK_NO_PEXT) && !defined(__znver1__) && \
    !defined(__znver2__)
#define TUVRIK_USE_PEXT 1
inline uint32_t SliderIndex(const MagicEntry& m, Bitboard occupied) { return PextIndex(m, occupied); }
#else
inline uint32_t SliderIndex(const MagicEntry& m, Bitboard occupied) { return MagicIndex(m, occupied); }
#endif

// Fills `table` (SliderTableSize entries) for one index kind: the live table uses
// SliderIndex; tests and the benchmark build the other kind into a table of their own.
enum class SliderIndexing { Magic, Pext };
void FillSliderTable(Bitboard* table, SliderIndexing indexing);
constexpr SliderIndexing LiveIndexing =
#if defined(TUVRIK_USE_PEXT)
    SliderIndexing::Pext;
#else
    SliderIndexing::Magic;
#endif

inline Bitboard RookAttacks(Square s, Bitboard occupied) {
  const MagicEntry& m = RookMagics[s];
  return SliderAttacks[m.offset + SliderIndex(m, occupied)];
}
inline Bitboard BishopAttacks(Square s, Bitboard occupied) {
  const MagicEntry& m = BishopMagics[s];
  return SliderAttacks[m.offset + SliderIndex(m, occupied)];
}
