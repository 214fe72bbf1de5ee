#include "core/pages.h"

#include <sys/mman.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14 and later; older kernels answer EINVAL
#endif
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux 6.1 and later
#endif

namespace {

// Tables come and go on several threads (search helpers, datagen's game threads): the list and
// the records on it are changed under this lock only.
std::mutex trackedMutex;
TablePages* tracked = nullptr;

// Write faults without changing a byte: the kernel's way when it has one, else a read and a
// write back of one byte per small page (the program has one thread, so nothing races).
void MakeResident(char* p, size_t bytes) {
  if (madvise(p, bytes, MADV_POPULATE_WRITE) == 0) return;
  for (size_t i = 0; i < bytes; i += 4096) {
    volatile char* b = p + i;
    *b = *b;
  }
}

}  // namespace

void* MapTableMemory(size_t bytes) {
  const size_t span = bytes + HugePageBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  // Keep the huge-page-aligned middle of the mapping and hand back both ends.
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + HugePageBytes - 1) & ~(uintptr_t{HugePageBytes} - 1);
  const size_t head = aligned - start, tail = span - head - bytes;
  if (head) munmap(raw, head);
  if (tail) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

void UnmapTableMemory(void* memory, size_t bytes) {
  if (memory) munmap(memory, bytes);
}

void TrackTablePages(TablePages& table, void* memory, size_t bytes) {
  const std::lock_guard<std::mutex> lock(trackedMutex);
  bool linked = false;
  for (TablePages* t = tracked; t; t = t->next) linked |= t == &table;
  if (!linked) {
    table.next = tracked;
    tracked = &table;
  }
  table.base = static_cast<char*>(memory);
  table.size = bytes;
  table.resident = 0;
  table.small = false;
  table.smallFrom = table.gathered = 0;
  table.hugeAgain = false;
}

void UntrackTablePages(TablePages& table) {
  const std::lock_guard<std::mutex> lock(trackedMutex);
  for (TablePages** link = &tracked; *link; link = &(*link)->next)
    if (*link == &table) {
      *link = table.next;
      break;
    }
  table.next = nullptr;
  table.base = nullptr;
  table.size = table.resident = 0;
  table.small = false;
}

bool PrepareTableSlice() {
  const std::lock_guard<std::mutex> lock(trackedMutex);
  for (TablePages* t = tracked; t; t = t->next) {
    if (t->resident >= t->size && !t->small) continue;
#ifdef MADV_HUGEPAGE
    // Idle again after a search: what is faulted in from now on may be huge pages.
    if (t->small && !t->hugeAgain) {
      madvise(t->base + t->smallFrom, t->size - t->smallFrom, MADV_HUGEPAGE);
      t->hugeAgain = true;
    }
#endif
    if (t->resident < t->size) {
      const size_t length = t->size - t->resident < HugePageBytes ? t->size - t->resident : HugePageBytes;
      MakeResident(t->base + t->resident, length);
      t->resident += length;
      return true;
    }
    // All resident: gather the small pages a search left, one huge page's worth at a time
    // (the kernel copies them; a kernel without the call ends the gathering).
    const size_t at = t->smallFrom + t->gathered;
    if (at < t->size) {
      const size_t length = t->size - at < HugePageBytes ? t->size - at : HugePageBytes;
      // Any other failure only means no huge page is to be had for this part now.
      if (madvise(t->base + at, length, MADV_COLLAPSE) != 0 && errno == EINVAL)
        t->gathered = t->size - t->smallFrom;
      else
        t->gathered += length;
    }
    if (t->smallFrom + t->gathered >= t->size) t->small = false;
    return true;
  }
  return false;
}

bool PrepareTables(int budgetMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
  while (PrepareTableSlice())
    if (std::chrono::steady_clock::now() >= end) break;
  const std::lock_guard<std::mutex> lock(trackedMutex);
  for (TablePages* t = tracked; t; t = t->next)
    if (t->resident < t->size || t->small) return false;
  return true;
}

void SettleTablePages() {
#ifdef MADV_NOHUGEPAGE
  const std::lock_guard<std::mutex> lock(trackedMutex);
  for (TablePages* t = tracked; t; t = t->next) {
    if (t->resident >= t->size) continue;
    // `resident` is a whole number of huge pages from an aligned base.
    madvise(t->base + t->resident, t->size - t->resident, MADV_NOHUGEPAGE);
    if (!t->small) t->smallFrom = t->resident;
    t->small = true;
    t->gathered = 0;
    t->hugeAgain = false;
  }
#endif
}
