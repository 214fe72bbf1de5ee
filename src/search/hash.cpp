#include "search/hash.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/pages.h"
#include "core/platform.h"
#include "search/limits.h"

namespace {

constexpr uint64_t kEntriesPerMegabyte = 65536;  // 16-byte entries

// Test hook: larger requests fail; negative: every request fails.
int allocationLimit = 0;

// When not even one megabyte can be mapped, a table uses this small one, so the search always
// has somewhere to store. Tables that meet that at once share it, which the table's lock-free
// entries allow.
alignas(64) HashSlot lastResortTable[kEntriesPerMegabyte];

size_t BytesOf(int megabytes) { return static_cast<size_t>(megabytes) << 20; }

// Fresh anonymous memory comes zero-filled, which is exactly an empty table. Its pages are
// made resident ahead of the searches (see core/pages.h).
HashSlot* MapTable(int megabytes) {
  if (allocationLimit != 0 && megabytes > allocationLimit) return nullptr;
  return static_cast<HashSlot*>(MapTableMemory(BytesOf(megabytes)));
}

int RoundDownToPowerOfTwo(int megabytes) {
  if (megabytes < MinHashMegabytes) return MinHashMegabytes;
  if (megabytes > MaxHashMegabytes) return MaxHashMegabytes;
  int size = MinHashMegabytes;
  while (size * 2 <= megabytes) size *= 2;
  return size;
}

}  // namespace

void SetHashAllocationLimit(int megabytes) { allocationLimit = megabytes; }

void TranspositionTable::Release() {
  if (mapped_) {
    UntrackTablePages(pages_);
    UnmapTableMemory(slots_, BytesOf(megabytes_));
  }
  slots_ = nullptr;
  mask_ = 0;
  megabytes_ = 0;
  mapped_ = lastResort_ = false;
}

// Zeroes the pages of the table that hold memory now, and leaves the others alone: a page
// never touched is still the kernel's zero page. Handing the pages back instead would be
// cheaper here but make the next games pay for fresh pages inside their searches, where a
// short clock cannot afford it.
void TranspositionTable::ClearInPlace() {
  const size_t size = BytesOf(megabytes_);
  char* const base = reinterpret_cast<char*>(slots_);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // One byte per page; a chunk at a time keeps the vector small for any table size.
  constexpr size_t kChunk = size_t(64) << 20;
  unsigned char resident[kChunk / 4096];
  if (!mapped_ || page != 4096) {
    std::memset(base, 0, size);
    return;
  }
  for (size_t offset = 0; offset < size; offset += kChunk) {
    const size_t length = std::min(kChunk, size - offset);
    if (mincore(base + offset, length, resident) != 0) {
      std::memset(base + offset, 0, length);
      continue;
    }
    const size_t pages = length / page;
    for (size_t i = 0; i < pages;) {
      if (!(resident[i] & 1)) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < pages && (resident[j] & 1)) ++j;
      std::memset(base + offset + i * page, 0, (j - i) * page);
      i = j;
    }
  }
}

void TranspositionTable::Init(int megabytes, Output* report) {
  megabytes = RoundDownToPowerOfTwo(megabytes);
  if (slots_ && megabytes_ == megabytes) {
    ClearInPlace();
    return;
  }

  // The old table goes first, so the peak never holds two.
  Release();
  int size = megabytes;
  HashSlot* table = nullptr;
  for (; size >= 1; size /= 2)
    if ((table = MapTable(size)) != nullptr) break;
  if (table) {
    slots_ = table;
    mapped_ = true;
    TrackTablePages(pages_, table, BytesOf(size));
  } else {
    size = 1;
    slots_ = lastResortTable;
    lastResort_ = true;
    std::memset(static_cast<void*>(lastResortTable), 0, sizeof lastResortTable);
  }
  megabytes_ = size;
  mask_ = static_cast<uint64_t>(size) * (kEntriesPerMegabyte / BucketEntries) - 1;
  if (size != megabytes && report)
    report->SendLine("info string Hash of " + std::to_string(megabytes) + " MB not available, using " +
             std::to_string(size) + " MB");
}

int TranspositionTable::HashFull(int age) const {
  if (!slots_) return 0;
  int count = 0;
  for (int i = 0; i < 1000; ++i) {
    const uint8_t typ = ReadSlot(slots_[i]).typ;
    if ((typ & BoundMask) != 0 && (typ & AgeMask) == age) ++count;
  }
  return count;
}
