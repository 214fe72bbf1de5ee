#include "search/worker.h"

#include <cstdlib>

bool Worker::Allocate() {
  if (!eval.Allocate()) return false;
  if (!ContinuationHistory) {
    // Zeroed pages the system hands over as they are first touched.
    void* block = std::calloc(16 * 64, sizeof(PieceToHistory));
    if (!block) return false;
    ContinuationHistory = static_cast<PieceToHistory(*)[64]>(block);
    PointStackAtSharedBlock();
  }
  return true;
}

void Worker::Release() {
  eval.Release();
  std::free(ContinuationHistory);
  ContinuationHistory = nullptr;
}
