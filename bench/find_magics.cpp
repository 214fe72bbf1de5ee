// Finds the slider multipliers compiled into src/board/magics.cpp and prints them as C++
// arrays. Deterministic: xorshift64* seeded with 0x9E3779B97F4A7C15, sparse candidates
// (the AND of three draws), squares a1..h8, rooks before bishops. The eight corner
// multipliers are the engine's historical values and are kept when they still verify.
// Run: build/release/find_magics > /tmp/magics.txt
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "board/attacks.h"

namespace {

uint64_t state = 0x9E3779B97F4A7C15ULL;
uint64_t NextRandom() {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

struct Corner { PieceType kind; Square s; uint64_t magic; };
constexpr Corner kCorners[] = {
    {Rook, A1, 0x80001020844002ULL},      {Rook, H1, 0x80002041000080ULL},
    {Rook, A8, 0xEBFFFFB9FF9FC526ULL},    {Rook, H8, 0x7645FFFECBFEA79EULL},
    {Bishop, A1, 0xFFEDF9FD7CFCFFFFULL},  {Bishop, H1, 0x7FFDFDFCBD79FFFFULL},
    {Bishop, A8, 0xFFFFFCFCFD79EDFFULL},  {Bishop, H8, 0x43FF9E4EF4CA2C89ULL},
};

// True when every subset of the mask lands on an entry that holds its own attack set.
bool Works(uint64_t magic, const std::vector<Bitboard>& occ, const std::vector<Bitboard>& att,
           int bits, std::vector<Bitboard>& used, std::vector<uint32_t>& stamp, uint32_t round) {
  for (size_t k = 0; k < occ.size(); ++k) {
    uint32_t index = static_cast<uint32_t>((occ[k] * magic) >> (64 - bits));
    if (stamp[index] != round) {
      stamp[index] = round;
      used[index] = att[k];
    } else if (used[index] != att[k]) {
      return false;
    }
  }
  return true;
}

uint64_t FindMagic(PieceType kind, Square s, long& tries) {
  Bitboard mask = SliderMask(kind, s);
  int bits = std::popcount(mask);
  std::vector<Bitboard> occ, att;
  Bitboard sub = 0;
  do {  // every subset of the mask (carry-rippler walk)
    occ.push_back(sub);
    att.push_back(SlidingAttacksSlow(kind, s, sub));
    sub = (sub - mask) & mask;
  } while (sub);
  std::vector<Bitboard> used(1u << bits);
  std::vector<uint32_t> stamp(1u << bits, 0);
  uint32_t round = 0;

  for (const Corner& c : kCorners)
    if (c.kind == kind && c.s == s && Works(c.magic, occ, att, bits, used, stamp, ++round))
      return c.magic;
  for (;;) {
    ++tries;
    uint64_t magic = NextRandom() & NextRandom() & NextRandom();
    // A product whose top byte is sparse rarely spreads the mask over the index bits.
    if (std::popcount((mask * magic) >> 56) < 6) continue;
    if (Works(magic, occ, att, bits, used, stamp, ++round)) return magic;
  }
}

}  // namespace

int main() {
  auto start = std::chrono::steady_clock::now();
  long tries = 0;
  // Rooks before bishops on each square, squares a1..h8, keeps the stream reproducible.
  uint64_t rook[64], bishop[64];
  for (Square s = 0; s < 64; ++s) {
    rook[s] = FindMagic(Rook, s, tries);
    bishop[s] = FindMagic(Bishop, s, tries);
  }
  for (PieceType kind : {Rook, Bishop}) {
    std::printf("const uint64_t %sMagicNumbers[64] = {\n", kind == Rook ? "Rook" : "Bishop");
    for (Square s = 0; s < 64; ++s)
      std::printf("%s0x%016llXULL,%s", s % 4 == 0 ? "    " : " ",
                  static_cast<unsigned long long>(kind == Rook ? rook[s] : bishop[s]),
                  s % 4 == 3 ? "\n" : "");
    std::printf("};\n");
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%ld random candidates tried, %.0f ms\n", tries, ms);
  return 0;
}
