/*
 * Looks up a compiled-in data block by exact name in a fixed table and copies its bytes unchanged,
 * so any decoding of the little-endian words is left to the caller.
 */
#include "core/resource.h"

#include <cstring>

#include "core/resources/blocks.h"

namespace {

struct ResourceBlock {
  const char* name;
  const unsigned char* data;
  size_t size;
};

constinit const ResourceBlock kBlocks[] = {
    {"R11", R11Block.data(), R11Block.size()},
    {"R17", R17Block.data(), R17Block.size()},
};

}  // namespace

bool LoadResourceData(const char* name, void* dest, size_t size) {
  if (name == nullptr || dest == nullptr) return false;
  for (const ResourceBlock& b : kBlocks)
    if (std::strcmp(b.name, name) == 0) {
      // Tested before the copy, so a mismatch leaves dest untouched.
      if (b.size != size) return false;
      std::memcpy(dest, b.data, size);
      return true;
    }
  return false;
}
