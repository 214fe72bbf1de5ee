#include "tools/perft.h"

#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "board/castling.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "board/zobrist.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/timer.h"
#include "search/main_worker.h"
#include "tools/format.h"

_pHash* PerftHash = nullptr;

void CreatePerftHash() {
  constexpr size_t bytes = PerftHashSize * sizeof(_pHash);
  if (!PerftHash) {
    // Aligned to 2 MiB so the kernel can back the table with huge pages: the lookups are
    // random over 16 MiB, and with small pages most of them would miss the TLB as well.
    void* p = std::aligned_alloc(size_t(1) << 21, bytes);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    PerftHash = static_cast<_pHash*>(p);
  }
  std::memset(static_cast<void*>(PerftHash), 0, bytes);
}

void ReleasePerftHash() {
  std::free(PerftHash);
  PerftHash = nullptr;
}

namespace {

uint64_t PerftNode(int depth) {
  // The last ply is counted, not made (nor even written).
  if (depth < 2) return static_cast<uint64_t>(CountLegalMoves(pos));
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  // The children's keys come first: their entries are fetched all at once, so the memory
  // latencies overlap, and a child found in the table is never made at all.
  _hash keys[MaxMoves];
  for (int i = 0; i < n; ++i) {
    keys[i] = KeyAfter(pos, list[i].move);
    __builtin_prefetch(&PerftHashEntry(keys[i]));
  }

  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  uint64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    uint64_t c;
    if (!PerftHashProbe(keys[i], depth, c)) {
      const Move m = list[i].move;
      MakeMove(pos, m, undo, GivesCheck(pos, m, ci));
      c = PerftNode(depth - 1);
      UnmakeMove(pos, m, undo);
      PerftHashStore(keys[i], depth, c);
    }
    sum += c;
  }
  return sum;
}

uint64_t LeafNode(int depth) {
  // Only move counts of the last ply are stored (matched at depth 1 exactly: Perft's entries,
  // depth 2 and up, count other trees), so only the nodes right above it look children up.
  if (depth == 1) {
    const uint64_t n = static_cast<uint64_t>(CountLegalMoves(pos));
    PerftHashStore(pos.key, 1, n);
    return n;
  }

  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  _hash keys[MaxMoves];
  if (depth == 2)
    for (int i = 0; i < n; ++i) {
      keys[i] = KeyAfter(pos, list[i].move);
      __builtin_prefetch(&PerftHashEntry(keys[i]));
    }

  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  uint64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    if (depth == 2) {
      const _pHash& e = PerftHashEntry(keys[i]);
      if (e.key == keys[i] && e.depth == 1) {
        sum += e.count;
        continue;
      }
    }
    const Move m = list[i].move;
    MakeMove(pos, m, undo, GivesCheck(pos, m, ci));
    sum += LeafNode(depth - 1);
    UnmakeMove(pos, m, undo);
  }
  return sum;
}

const std::string kDashes(82, '-');

// depth (5), nodes (16), time (10) and speed (8), each right-aligned.
std::string CountLine(int depth, uint64_t nodes, int64_t ms) {
  return FormatCount(depth, 5) + FormatCount(static_cast<int64_t>(nodes), 16) +
         PadText(FormatTime(ms), -10) + PadText(FormatSpeed(ms, nodes), -8);
}

// The depth word of a command: 0 when missing or not a number.
int64_t DepthArgument(const std::string& args) {
  std::string rest = args;
  return ParseInt64(NextToken(rest, ' '), 0);
}

}  // namespace

uint64_t Perft(int depth) {
  if (!PerftHash) {
    PerftHashScope scope;
    return PerftNode(depth);
  }
  return PerftNode(depth);
}

uint64_t PerftLeaf(int depth) {
  if (depth < 1) return 1;  // callers never ask; the empty tree has the root as its leaf
  if (!PerftHash) {
    PerftHashScope scope;
    return LeafNode(depth);
  }
  return LeafNode(depth);
}

void PerftCommand(const std::string& args) {
  const int64_t depth = DepthArgument(args);
  if (depth < 1 || depth > 128) {
    SendLine("Usage: perft <1..128>");
    return;
  }
  PerftHashScope scope;
  SendLine(kDashes);
  SendLine("PERFT " + PositionToFen(pos));
  SendLine(kDashes);
  SendLine("Depth           Nodes      Time     NPS");
  SendLine(kDashes);
  for (int i = 1; i <= depth; ++i) {
    StartTimer();
    const uint64_t n = PerftNode(i);
    const int64_t t = ElapsedMs();
    SendLine(CountLine(i, n, t));
  }
  SendLine(kDashes);
}

void DivideCommand(const std::string& args) {
  const int64_t depth = DepthArgument(args);
  if (depth < 1 || depth > 128) {
    SendLine("Usage: divide <1..128>");
    return;
  }
  PerftHashScope scope;
  SendLine(kDashes);
  SendLine("DIVIDE " + PositionToFen(pos));
  SendLine(kDashes);
  SendLine("#      Move     Nodes");
  SendLine(kDashes);

  StartTimer();
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  uint64_t total = static_cast<uint64_t>(n);
  if (depth > 1) {
    total = 0;
    CheckInfo ci;
    ComputeCheckInfo(pos, ci);
    UndoInfo undo;
    SaveState(pos, undo);
    for (int i = 0; i < n; ++i) {
      const Move m = list[i].move;
      MakeMove(pos, m, undo, GivesCheck(pos, m, ci));
      const uint64_t c = LeafNode(static_cast<int>(depth) - 1);
      UnmakeMove(pos, m, undo);
      total += c;
      ConsoleLine(MoveToText(pos, m) + " " + std::to_string(i + 1) + " " + std::to_string(c));
    }
  }
  const int64_t t = ElapsedMs();
  SendLine(CountLine(static_cast<int>(depth), total, t));
  SendLine(kDashes);
}
