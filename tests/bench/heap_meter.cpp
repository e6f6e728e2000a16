#include "heap_meter.h"

#include <malloc.h>

#include <cstdlib>

namespace {

// Signed: a block that a system library allocated (strdup inside the C runtime) and the program
// frees takes bytes off that were never counted; peaks are taken relative to a base, so that
// stays harmless.
long long g_in_use = 0;
long long g_peak = 0;
long long g_base = 0;

void Count(void* block, bool added) {
  if (!block) return;
  long long size = (long long)_msize(block);
  if (added) {
    g_in_use += size;
    if (g_in_use > g_peak) g_peak = g_in_use;
  } else {
    g_in_use -= size;
  }
}

}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size) {
  void* block = __real_malloc(size);
  Count(block, true);
  return block;
}

void* __wrap_calloc(size_t count, size_t size) {
  void* block = __real_calloc(count, size);
  Count(block, true);
  return block;
}

void* __wrap_realloc(void* block, size_t size) {
  long long old_size = block ? (long long)_msize(block) : 0;
  void* moved = __real_realloc(block, size);
  // A failed growth keeps the old block; a size of 0 frees it.
  if (moved || size == 0) {
    g_in_use -= old_size;
    Count(moved, true);
  }
  return moved;
}

void __wrap_free(void* block) {
  Count(block, false);
  __real_free(block);
}
}

namespace heap_meter {

void ResetPeak() { g_peak = g_base = g_in_use; }
size_t Peak() { return size_t(g_peak - g_base); }

}  // namespace heap_meter
