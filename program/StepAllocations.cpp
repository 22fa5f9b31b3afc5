/* trapeze host: counting the heap allocations of mdlOutputs. The executable defines malloc,
 * calloc and realloc, so that the deliverables it loads allocate through them; each hands
 * the request to the C library's allocator and counts it while a block's outputs run and no
 * platform call is under way (what mexCallMATLAB and the mx array calls allocate on a block's
 * behalf is the platform's). Not in a sanitizer build, whose runtime owns these names. */
#include "StepAllocations.h"

#include <cstddef>
#include <cstdio>

#include "standin.h"

namespace {
bool counting = false; /* a block's mdlOutputs is running */
long counted = 0;      /* allocations since counting started */
}

#if defined(__SANITIZE_ADDRESS__)
#define TRAPEZE_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRAPEZE_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifndef TRAPEZE_SANITIZED_ALLOCATOR
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

static void countAllocation() {
  if (counting && PlatformCallDepth == 0) ++counted;
}

void* malloc(size_t size) {
  countAllocation();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  countAllocation();
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  countAllocation();
  return __libc_realloc(block, size);
}
}

bool CanCountStepAllocations() { return true; }
#else
bool CanCountStepAllocations() { return false; }
#endif

static void beginCounting() {
  counted = 0;
  counting = true;
}

static long endCounting() {
  counting = false;
  return counted;
}

StepWatch StepAllocationWatch() { return StepWatch{beginCounting, endCounting, {}}; }

void ReportStepAllocations(const StepWatch& watch) {
  for (const auto& [name, count] : watch.counts)
    std::fprintf(stderr, "trapeze: allocations in mdlOutputs of %s: %ld\n", name.c_str(), count);
}
