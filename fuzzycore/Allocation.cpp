/* Trapeze fuzzy core: the one allocation helper. */
#include "Allocation.h"

#include <cstdlib>

namespace {
long allocationsBeforeFailure = -1; /* -1: never refuse */
long grantedAllocations = 0;
}

void* AllocateZeroed(size_t count, size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    return nullptr;
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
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
