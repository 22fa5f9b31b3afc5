/* Trapeze fuzzy core: the one allocation helper.
 * Every allocation that has a message of its own goes through here, so that tests can
 * make any one of them fail. */
#pragma once
#include <cstddef>

/* Returns a zeroed block of count elements of size bytes (a valid block also for count 0),
 * or none when memory is short or the test switch refuses it. */
void* AllocateZeroed(size_t count, size_t size);

/* Releases a block from AllocateZeroed; none is allowed. */
void ReleaseMemory(void* block);

template <class T>
T* AllocateArray(size_t count) {
  return static_cast<T*>(AllocateZeroed(count, sizeof(T)));
}

/* Test switch: let `count` more allocations succeed and refuse the one after; -1 for never. */
void FailAllocationAfter(long count);

/* Number of allocations the helper has granted so far, for tests that walk every failure. */
long CountGrantedAllocations();
