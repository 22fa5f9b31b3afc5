/* Trapeze fuzzy core: the one allocation helper. */
#include "Allocation.h"

#include <atomic>
#include <cstdlib>

namespace {
/* atomic: controllers may be opened on several threads at once */
std::atomic<long> allocationsBeforeFailure{-1}; /* -1: never refuse */
std::atomic<long> grantedAllocations{0};
}

void* AllocateZeroed(size_t count, size_t size) {
  long before = allocationsBeforeFailure.load();
  /* the switch counts down only while it is set; the refusal puts it back to never */
  while (before >= 0 && !allocationsBeforeFailure.compare_exchange_weak(before, before == 0 ? -1 : before - 1)) {
  }
  if (before == 0) return nullptr;
  /* count 0 still gets a block, so that an empty table is not taken for a failure */
  void* block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
  if (block != nullptr) ++grantedAllocations;
  return block;
}

void ReleaseMemory(void* block) { std::free(block); }

void FailAllocationAfter(long count) { allocationsBeforeFailure = count; }

long CountGrantedAllocations() { return grantedAllocations; }

/* The host reaches the switch of each loaded deliverable through this one export. */
extern "C" __attribute__((visibility("default"))) void TrapezeFailAllocationAfter(long count) {
  FailAllocationAfter(count);
}

extern "C" __attribute__((visibility("default"))) long TrapezeCountGrantedAllocations() {
  return CountGrantedAllocations();
}
