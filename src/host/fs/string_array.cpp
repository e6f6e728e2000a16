/*
 * Keeps an ordered list of texts that the array owns: insertion stores a copy, and removal or
 * clearing frees it. The slots stay packed from 0 to count - 1, and a failed insertion leaves the
 * contents as they were.
 */
#include "fs/string_array.h"

#include <stdlib.h>
#include <string.h>

namespace {

char** Items(const KdArray& array) { return static_cast<char**>(array.items); }

bool Reserve(KdArray& array, int32_t needed) {
  if (needed <= array.capacity) return true;
  int32_t capacity = array.capacity == 0 ? 32 : array.capacity * 2;
  if (capacity < needed) capacity = needed;
  // On failure realloc keeps the old block, so the array stays usable with its old capacity.
  void* grown = realloc(array.items, sizeof(char*) * static_cast<size_t>(capacity));
  if (!grown) return false;
  array.items = grown;
  array.capacity = capacity;
  return true;
}

}  // namespace

bool KDI_StringArrayInsert(KdArray& array, int32_t index, const char* text) {
  if (index < 0 || index > array.count) return false;
  char* copy = strdup(text ? text : "");
  if (!copy || !Reserve(array, array.count + 1)) {
    free(copy);
    return false;
  }
  char** items = Items(array);
  // An index equal to count appends and moves nothing; inserting at 1 among 3 shifts two pointers.
  memmove(items + index + 1, items + index, sizeof(char*) * static_cast<size_t>(array.count - index));
  items[index] = copy;
  ++array.count;
  return true;
}

void KDI_StringArrayRemove(KdArray& array, int32_t index) {
  if (index < 0 || index >= array.count) return;
  char** items = Items(array);
  free(items[index]);
  memmove(items + index, items + index + 1, sizeof(char*) * static_cast<size_t>(array.count - index - 1));
  --array.count;
}

int32_t KDI_StringArrayFind(const KdArray& array, const char* text) {
  if (!text) return -1;
  for (int32_t i = 0; i < array.count; ++i)
    if (strcmp(Items(array)[i], text) == 0) return i;
  return -1;
}

// The pointer is borrowed and dangles once that text is removed or the array is cleared.
const char* KDI_StringArrayAt(const KdArray& array, int32_t index) {
  if (index < 0 || index >= array.count) return nullptr;
  return Items(array)[index];
}

void KDI_StringArrayClear(KdArray& array) {
  for (int32_t i = 0; i < array.count; ++i) free(Items(array)[i]);
  free(array.items);
  // With a null block and capacity 0 the array can be filled again, because realloc of null
  // allocates.
  array.items = nullptr;
  array.count = 0;
  array.capacity = 0;
}
