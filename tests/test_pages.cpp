#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "core/pages.h"

namespace {

size_t ResidentBytes(void* p, size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags(bytes / page);
  if (mincore(p, bytes, flags.data()) != 0) return 0;
  size_t n = 0;
  for (unsigned char f : flags) n += (f & 1) * page;
  return n;
}

// Each record stays linked for the program's life, as the tables' own do.
TablePages first, second;

}  // namespace

TEST(TablePages, SlicesMakeTablesResidentWithoutChangingThem) {
  constexpr size_t kBytes = 6 * HugePageBytes + 4096 * 3;  // not a whole number of slices
  char* a = static_cast<char*>(MapTableMemory(kBytes));
  char* b = static_cast<char*>(MapTableMemory(kBytes));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % HugePageBytes, 0u);
  EXPECT_EQ(a[kBytes - 1], 0);
  // Written before tracking: what a table already holds must survive being made resident.
  a[12345] = 7;
  b[kBytes - 1] = 9;
  TrackTablePages(first, a, kBytes);
  TrackTablePages(second, b, kBytes);
  TrackTablePages(second, b, kBytes);  // tracked again: still one record in the list

  ASSERT_TRUE(PrepareTableSlice());
  // One slice of one table, then a search starts: the rest of both go to small pages, which
  // the search then touches here and there.
  SettleTablePages();
  EXPECT_TRUE(first.small);
  EXPECT_TRUE(second.small);
  for (size_t i = 3 * HugePageBytes + 100; i < kBytes; i += 40000) a[i] = static_cast<char>(i % 97 + 1);
  // Idle again: the rest is made resident and gathered back, and nothing is left to do.
  EXPECT_TRUE(PrepareTables(60000));
  EXPECT_FALSE(first.small);
  EXPECT_FALSE(second.small);
  EXPECT_FALSE(PrepareTableSlice());
  for (size_t i = 3 * HugePageBytes + 100; i < kBytes; i += 40000) ASSERT_EQ(a[i], static_cast<char>(i % 97 + 1));
  EXPECT_EQ(ResidentBytes(a, kBytes), kBytes);
  EXPECT_EQ(ResidentBytes(b, kBytes), kBytes);
  EXPECT_EQ(a[12345], 7);
  EXPECT_EQ(b[kBytes - 1], 9);
  EXPECT_EQ(a[kBytes - 1], 0);

  UntrackTablePages(first);
  UntrackTablePages(second);
  EXPECT_FALSE(PrepareTableSlice());
  UnmapTableMemory(a, kBytes);
  UnmapTableMemory(b, kBytes);
}

TEST(TablePages, NoBudgetStillMakesProgress) {
  constexpr size_t kBytes = 3 * HugePageBytes;
  char* a = static_cast<char*>(MapTableMemory(kBytes));
  ASSERT_NE(a, nullptr);
  TrackTablePages(first, a, kBytes);
  EXPECT_FALSE(PrepareTables(0));  // one slice of three
  EXPECT_EQ(first.resident, HugePageBytes);
  EXPECT_TRUE(PrepareTables(60000));
  UntrackTablePages(first);
  UnmapTableMemory(a, kBytes);
}
