// Memory for the big tables (transposition table, pawn table): huge pages where the system
// offers them, made resident before the searches need them.
//
// The searches probe these tables all over, so with small pages most probes would also miss
// the TLB. But the first touch of a huge page zeroes 2 MB, up to milliseconds, and a few
// hundred of those inside a search on a short clock lose the game on time. So the pages are
// made resident ahead of time, a slice at a time, while the engine waits for input; what is
// still not resident when a search starts falls back to small pages, whose first touches
// cost microseconds. Later idle time gathers those small pages back into huge ones.
#pragma once
#include <cstddef>

// A table whose pages are made resident ahead of its use.
struct TablePages {
  char* base = nullptr;
  size_t size = 0;
  size_t resident = 0;   // bytes from base made resident so far
  bool small = false;    // from smallFrom on, pages may be small ones
  size_t smallFrom = 0;  // where a search's start left the table to small pages
  size_t gathered = 0;   // bytes from smallFrom gathered back into huge pages since
  bool hugeAgain = false;  // the small part is advised to use huge pages again
  TablePages* next = nullptr;
};

constexpr size_t HugePageBytes = size_t{1} << 21;

// Zeroed memory, aligned to a huge page and advised to use huge pages; nullptr when the
// system refuses.
void* MapTableMemory(size_t bytes);
void UnmapTableMemory(void* memory, size_t bytes);

// Starts (or restarts) tracking `table` for [memory, memory + bytes). The owner keeps the
// record until it calls UntrackTablePages; a record is linked once. Any thread may call these.
void TrackTablePages(TablePages& table, void* memory, size_t bytes);
// Stops making the table resident (its memory is going away) and forgets the record.
void UntrackTablePages(TablePages& table);

// Makes the next slice of one tracked table resident, or gathers one huge page's worth of its
// small pages into a huge page, changing nothing it holds. False when there is nothing left
// to do.
bool PrepareTableSlice();
// Slices until every table is resident or `budgetMs` have passed; true when all are.
bool PrepareTables(int budgetMs);
// Called as a search starts: the part of each table not yet resident goes to small pages.
void SettleTablePages();
