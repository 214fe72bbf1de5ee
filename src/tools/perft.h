// Perft and divide: leaf counts of the legal move tree, with a hash of subtree counts.
#pragma once
#include <cstdint>
#include <string>

#include "core/types.h"

struct Position;
class Output;

// One perft hash entry, 16 bytes. The count is 56 bits wide and a count that does not fit
// is never stored, so every count read back is exact; depths run to 128 and fit in 8 bits.
struct _pHash {
  _hash key;
  uint64_t depth : 8;
  uint64_t count : 56;
};
static_assert(sizeof(_pHash) == 16);

constexpr int PerftHashBits = 20;
constexpr size_t PerftHashSize = size_t(1) << PerftHashBits;
constexpr uint64_t PerftCountLimit = (uint64_t(1) << 56) - 1;

// 2^20 entries while a perft, divide or perft-suite command runs; null between commands.
extern _pHash* PerftHash;

// Creates the table filled with zeros (or clears it when it exists); releases it.
void CreatePerftHash();
void ReleasePerftHash();

// Creates the table for the lifetime of a command.
struct PerftHashScope {
  PerftHashScope() { CreatePerftHash(); }
  ~PerftHashScope() { ReleasePerftHash(); }
  PerftHashScope(const PerftHashScope&) = delete;
  PerftHashScope& operator=(const PerftHashScope&) = delete;
};

// A table of its own for one command (zeroed), so commands on two engines never share one.
struct PerftTable {
  PerftTable();
  ~PerftTable();
  PerftTable(const PerftTable&) = delete;
  PerftTable& operator=(const PerftTable&) = delete;
  _pHash* entries;
};

inline _pHash& PerftHashEntry(_pHash* table, _hash key) { return table[key & (PerftHashSize - 1)]; }
// Overwrites the entry of `key`; a count beyond 56 bits is not stored at all.
inline void PerftHashStore(_pHash* table, _hash key, int depth, uint64_t count) {
  if (count > PerftCountLimit) return;
  _pHash& e = PerftHashEntry(table, key);
  e.key = key;
  e.depth = static_cast<uint64_t>(depth);
  e.count = count;
}
// True and the count when the entry holds `key` at exactly `depth`.
inline bool PerftHashProbe(const _pHash* table, _hash key, int depth, uint64_t& count) {
  const _pHash& e = table[key & (PerftHashSize - 1)];
  if (e.key != key || e.depth != static_cast<uint64_t>(depth)) return false;
  count = e.count;
  return true;
}
// The same on the shared table above.
inline _pHash& PerftHashEntry(_hash key) { return PerftHashEntry(PerftHash, key); }
inline void PerftHashStore(_hash key, int depth, uint64_t count) { PerftHashStore(PerftHash, key, depth, count); }
inline bool PerftHashProbe(_hash key, int depth, uint64_t& count) { return PerftHashProbe(PerftHash, key, depth, count); }

// Leaf counts of `pos` (left as it was found), cached in `table`. `Perft` caches the count of
// every child it expands; `PerftLeaf` caches only the move counts at the last ply.
uint64_t Perft(Position& pos, _pHash* table, int depth);
uint64_t PerftLeaf(Position& pos, _pHash* table, int depth);

// The "perft" / "p" and "divide" / "d" commands; `args` is the rest of the command line.
// On `pos`, printed on `out`, with a table made for the command.
void PerftCommand(Position& pos, Output& out, const std::string& args);
// Divide names the moves as UCI_Chess960 (`chess960`) writes them.
void DivideCommand(Position& pos, bool chess960, Output& out, const std::string& args);
