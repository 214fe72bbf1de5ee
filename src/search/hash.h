// The transposition table: 16-byte entries in buckets of four, one cache line per bucket.
#pragma once
#include <cstdint>

#include "core/pages.h"
#include "core/platform.h"
#include "core/types.h"
#include "search/limits.h"
#include "search/score.h"

#include <atomic>
#include <cstring>

// An entry as the search reads and writes it.
struct _hashRec {
  _hash key;      // full position key; 0 marks an empty entry
  uint16_t move;  // unsigned, so a capture (bit 15) reads back equal to the generated move
  int16_t value;  // search value, mate scores relative to the storing node (ValueToHash)
  int16_t eval;   // static evaluation, NoScore when in check
  int8_t depth;   // remaining depth of the storing search
  uint8_t typ;    // bits 0-1 bound, bits 2-7 age
};
static_assert(sizeof(_hashRec) == 16, "a bucket of four entries must fill one cache line");
// The two parts of `typ`: the bound (0 for an empty entry) and the search's age.
constexpr uint8_t BoundMask = 0x03, AgeMask = 0xFC;

// An entry as the table holds it. Every search thread reads and writes the table without
// locks, so an entry is two words written one after the other, and the key word holds the
// key xor the data word: a reader that meets the halves of two different writes computes a
// key that matches neither and takes the slot for a miss. Relaxed order is enough for that:
// each word is read and written whole, and nothing else is published through the table
// (every table move is checked for legality before it is played).
struct HashSlot {
  std::atomic<uint64_t> keyWord;
  std::atomic<uint64_t> dataWord;
};
static_assert(sizeof(HashSlot) == 16, "a bucket of four entries must fill one cache line");

inline _hashRec ReadSlot(const HashSlot& slot) {
  const uint64_t k = slot.keyWord.load(std::memory_order_relaxed);
  const uint64_t d = slot.dataWord.load(std::memory_order_relaxed);
  _hashRec e;
  e.key = k ^ d;
  std::memcpy(&e.move, &d, sizeof d);
  return e;
}
inline void WriteSlot(HashSlot& slot, const _hashRec& e) {
  uint64_t d;
  std::memcpy(&d, &e.move, sizeof d);
  slot.dataWord.store(d, std::memory_order_relaxed);
  slot.keyWord.store(e.key ^ d, std::memory_order_relaxed);
}

constexpr int LowerBound = 1;  // fail high: the value is at least this
constexpr int UpperBound = 2;  // fail low: the value is at most this
constexpr int ExactBound = 3;  // both bits: usable as either bound

constexpr int BucketEntries = 4;
constexpr int MinHashMegabytes = 16;
constexpr int MaxHashMegabytes = 8192;

namespace hash_detail {
// Depth less 8 per generation of distance to the current search: old, shallow entries go first.
inline int ReplaceScore(const _hashRec& e, int generation) {
  int d = generation - ((e.typ & AgeMask) >> 2);
  return e.depth - 8 * (d < 0 ? -d : d);
}
inline int16_t ClampToInt16(int v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
}  // namespace hash_detail

// One table, shared by every search thread of an engine (lock-free, see HashSlot). `age` is
// the current search's age (SearchLimits::hashAge): hits and stores are marked with it.
class TranspositionTable {
 public:
  TranspositionTable() = default;
  ~TranspositionTable() { Release(); }
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Sizes the table to `megabytes` (a power of two) and empties it. The same size is emptied
  // in place without reallocating. When that much memory cannot be had, the largest smaller
  // power of two that can is used instead and one "info string" line says so; the caller
  // then keeps Megabytes() as the hash-size setting. The line goes to `report` (none: not
  // said).
  void Init(int megabytes, Output* report);
  // Megabytes in use (0 before the first Init).
  int Megabytes() const { return megabytes_; }
  // Gives the memory back; the next Init allocates afresh.
  void Release();
  // Entries of the current search among the first 1000, in per mille.
  int HashFull(int age) const;

  // Starts loading the bucket of `key`, so a probe soon after finds it in the cache.
  void Prefetch(_hash key) const { __builtin_prefetch(slots_ + (key & mask_) * BucketEntries); }
  // Copies the entry of `key` into `found` and returns true, or returns false. A hit is
  // marked as belonging to the current search.
  bool Probe(_hash key, _hashRec& found, int age) {
    HashSlot* e = slots_ + (key & mask_) * BucketEntries;
    for (int i = 0; i < BucketEntries; ++i) {
      const uint64_t d = e[i].dataWord.load(std::memory_order_relaxed);
      if ((e[i].keyWord.load(std::memory_order_relaxed) ^ d) != key) continue;
      found.key = key;
      std::memcpy(&found.move, &d, sizeof d);
      const uint8_t typ = static_cast<uint8_t>((found.typ & BoundMask) | age);
      if (typ != found.typ) {
        found.typ = typ;
        WriteSlot(e[i], found);
      }
      return true;
    }
    return false;
  }
  void Store(_hash key, int value, int depth, int bound, Move move, int eval, int age) {
    using namespace hash_detail;
    HashSlot* e = slots_ + (key & mask_) * BucketEntries;
    const int generation = age >> 2;
    int target = -1, candidate = 0;
    _hashRec entries[BucketEntries];
    for (int i = 0; i < BucketEntries; ++i) {
      entries[i] = ReadSlot(e[i]);
      if (entries[i].key == key || entries[i].key == 0) {
        target = i;
        break;
      }
    }
    if (target < 0) {
      int best = ReplaceScore(entries[0], generation);
      for (int i = 1; i < BucketEntries; ++i) {
        const int score = ReplaceScore(entries[i], generation);
        if (score < best) {  // strictly lower: among equals the earliest slot goes
          best = score;
          candidate = i;
        }
      }
      target = candidate;
    }
    _hashRec& t = entries[target];
    // The entry holds 8 bits of depth; the search's deepest lines with extensions go beyond.
    if (depth > 127) depth = 127;
    if (depth < -128) depth = -128;
    if (move != 0 || t.key != key) t.move = static_cast<uint16_t>(move);
    // A much shallower bound for the same position keeps the deeper result (but takes its move).
    if (!(t.key == key && depth <= t.depth - 4 && bound != ExactBound)) {
      t.value = ClampToInt16(value);
      t.depth = static_cast<int8_t>(depth);
      t.typ = static_cast<uint8_t>(bound | age);
      t.key = key;
      t.eval = ClampToInt16(eval);
    }
    WriteSlot(e[target], t);
  }

  // For the tests: the slots and the bucket mask (buckets - 1).
  HashSlot* Slots() const { return slots_; }
  uint64_t Mask() const { return mask_; }

 private:
  void ClearInPlace();

  HashSlot* slots_ = nullptr;
  uint64_t mask_ = 0;  // buckets - 1
  int megabytes_ = 0;
  bool mapped_ = false;        // an anonymous mapping of its own (else the last-resort table)
  bool lastResort_ = false;    // using the program's small table of last resort
  TablePages pages_{};
};

// Mate scores are kept relative to the storing node, so a mate found through a transposition
// at another ply still counts its distance from the node that finds it.
inline int ValueToHash(int v, int ply) {
  if (v >= MateThreshold) return v + ply;
  if (v <= -MateThreshold) return v - ply;
  return v;
}
inline int ValueFromHash(int v, int ply) {
  if (v >= MateThreshold) return v - ply;
  if (v <= -MateThreshold) return v + ply;
  return v;
}


// Test hook: allocations of more than `megabytes` fail as if the system refused them
// (0 lifts the limit; a negative limit makes every allocation fail).
void SetHashAllocationLimit(int megabytes);
