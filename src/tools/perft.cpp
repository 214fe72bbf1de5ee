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
#include "tools/format.h"

_pHash* PerftHash = nullptr;

_pHash* AllocatePerftTable() {
  constexpr size_t bytes = PerftHashSize * sizeof(_pHash);
  // Aligned to 2 MiB so the kernel can back the table with huge pages: the lookups are
  // random over 16 MiB, and with small pages most of them would miss the TLB as well.
  void* p = std::aligned_alloc(size_t(1) << 21, bytes);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
  return static_cast<_pHash*>(p);
}

void ClearPerftTable(_pHash* table) {
  std::memset(static_cast<void*>(table), 0, PerftHashSize * sizeof(_pHash));
}

void CreatePerftHash() {
  if (!PerftHash) PerftHash = AllocatePerftTable();
  ClearPerftTable(PerftHash);
}

void ReleasePerftHash() {
  std::free(PerftHash);
  PerftHash = nullptr;
}

PerftTable::PerftTable() : entries(AllocatePerftTable()) { ClearPerftTable(entries); }
PerftTable::~PerftTable() { std::free(entries); }

namespace {

uint64_t PerftNode(Position& pos, _pHash* table, int depth) {
  // The last ply is counted, not made (nor even written).
  if (depth < 2) return static_cast<uint64_t>(CountLegalMoves(pos));
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  // The children's keys come first: their entries are fetched all at once, so the memory
  // latencies overlap, and a child found in the table is never made at all.
  _hash keys[MaxMoves];
  for (int i = 0; i < n; ++i) {
    keys[i] = KeyAfter(pos, list[i].move);
    __builtin_prefetch(&PerftHashEntry(table, keys[i]));
  }

  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  uint64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    uint64_t c;
    if (!PerftHashProbe(table, keys[i], depth, c)) {
      const Move m = list[i].move;
      MakeMove(pos, m, undo, GivesCheck(pos, m, ci));
      c = PerftNode(pos, table, depth - 1);
      UnmakeMove(pos, m, undo);
      PerftHashStore(table, keys[i], depth, c);
    }
    sum += c;
  }
  return sum;
}

uint64_t LeafNode(Position& pos, _pHash* table, int depth) {
  // Only move counts of the last ply are stored (matched at depth 1 exactly: Perft's entries,
  // depth 2 and up, count other trees), so only the nodes right above it look children up.
  if (depth == 1) {
    const uint64_t n = static_cast<uint64_t>(CountLegalMoves(pos));
    PerftHashStore(table, pos.key, 1, n);
    return n;
  }

  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  _hash keys[MaxMoves];
  if (depth == 2)
    for (int i = 0; i < n; ++i) {
      keys[i] = KeyAfter(pos, list[i].move);
      __builtin_prefetch(&PerftHashEntry(table, keys[i]));
    }

  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  uint64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    if (depth == 2) {
      const _pHash& e = PerftHashEntry(table, keys[i]);
      if (e.key == keys[i] && e.depth == 1) {
        sum += e.count;
        continue;
      }
    }
    const Move m = list[i].move;
    MakeMove(pos, m, undo, GivesCheck(pos, m, ci));
    sum += LeafNode(pos, table, depth - 1);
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

uint64_t Perft(Position& pos, _pHash* table, int depth) { return PerftNode(pos, table, depth); }

uint64_t PerftLeaf(Position& pos, _pHash* table, int depth) {
  if (depth < 1) return 1;  // callers never ask; the empty tree has the root as its leaf
  return LeafNode(pos, table, depth);
}

void PerftCommand(Position& pos, Output& out, const std::string& args) {
  const int64_t depth = DepthArgument(args);
  if (depth < 1 || depth > 128) {
    out.SendLine("Usage: perft <1..128>");
    return;
  }
  PerftTable table;  // for this command alone
  out.SendLine(kDashes);
  out.SendLine("PERFT " + PositionToFen(pos));
  out.SendLine(kDashes);
  out.SendLine("Depth           Nodes      Time     NPS");
  out.SendLine(kDashes);
  Stopwatch clock;
  for (int i = 1; i <= depth; ++i) {
    clock.Start();
    const uint64_t n = PerftNode(pos, table.entries, i);
    const int64_t t = clock.ElapsedMs();
    out.SendLine(CountLine(i, n, t));
  }
  out.SendLine(kDashes);
}

void DivideCommand(Position& pos, bool chess960, Output& out, const std::string& args) {
  const int64_t depth = DepthArgument(args);
  if (depth < 1 || depth > 128) {
    out.SendLine("Usage: divide <1..128>");
    return;
  }
  PerftTable table;
  out.SendLine(kDashes);
  out.SendLine("DIVIDE " + PositionToFen(pos));
  out.SendLine(kDashes);
  out.SendLine("#      Move     Nodes");
  out.SendLine(kDashes);

  Stopwatch clock;
  clock.Start();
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
      const uint64_t c = LeafNode(pos, table.entries, static_cast<int>(depth) - 1);
      UnmakeMove(pos, m, undo);
      total += c;
      out.ConsoleLine(MoveToText(pos, m, chess960) + " " + std::to_string(i + 1) + " " + std::to_string(c));
    }
  }
  const int64_t t = clock.ElapsedMs();
  out.SendLine(CountLine(static_cast<int>(depth), total, t));
  out.SendLine(kDashes);
}
