// The data blocks compiled into the program, looked up by name through LoadResourceData.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t R11Size = 7672;  // 959 Zobrist keys
inline constexpr size_t R17Size = 832;   // 208 piece-square values

extern const std::array<unsigned char, R11Size> R11Block;
extern const std::array<unsigned char, R17Size> R17Block;

// Lays out words as little-endian bytes, whatever the host order, so a block reads the same
// on every machine.
template <size_t Bytes, typename Word, size_t N>
constexpr std::array<unsigned char, Bytes> WordsToLittleEndian(const Word (&words)[N]) {
  static_assert(Bytes == N * sizeof(Word));
  std::array<unsigned char, Bytes> out{};
  for (size_t i = 0; i < N; ++i)
    for (size_t b = 0; b < sizeof(Word); ++b)
      out[i * sizeof(Word) + b] = static_cast<unsigned char>(static_cast<uint64_t>(words[i]) >> (8 * b));
  return out;
}
