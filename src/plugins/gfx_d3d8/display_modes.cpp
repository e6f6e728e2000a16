/*
 * Decides which display modes count and builds the comma-separated text of their sizes. Add
 * formats a size, checks the room, has Contains compare it with the whole entries and only then
 * appends it. The text stays zero-terminated throughout, and length_ counts it without the zero.
 */
#include "gfx_d3d8/display_modes.h"

#include <stdio.h>
#include <string.h>

namespace gfx_d3d8 {

namespace {
// Direct3D format numbers of R8G8B8, A8R8G8B8 and X8R8G8B8.
constexpr uint32_t kFormatR8G8B8 = 20, kFormatA8R8G8B8 = 21, kFormatX8R8G8B8 = 22;
}  // namespace

bool ModeFormatCounts(uint32_t format) {
  return format == kFormatX8R8G8B8 || format == kFormatA8R8G8B8 || format == kFormatR8G8B8;
}

void ModeList::Clear() {
  text_[0] = '\0';
  length_ = 0;
}

bool ModeList::Contains(const char* entry) const {
  // Whole entries only: "600x800" must not count as listed because "1600x800" is.
  const size_t entry_length = strlen(entry);
  for (const char* start = text_; *start;) {
    const char* end = strchr(start, ',');
    const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    if (length == entry_length && memcmp(start, entry, length) == 0) return true;
    if (!end) break;
    start = end + 1;
  }
  return false;
}

bool ModeList::Add(int32_t width, int32_t height) {
  char entry[32];
  const int entry_length = snprintf(entry, sizeof entry, "%dx%d", width, height);
  // The 2 stands for a comma and the final zero: "1024x768" has 8 characters and needs 10 free
  // bytes.
  if (length_ + entry_length + 2 > kCapacity) return false;
  if (Contains(entry)) return true;
  if (length_ > 0) text_[length_++] = ',';
  memcpy(text_ + length_, entry, entry_length + 1);
  length_ += entry_length;
  return true;
}

}  // namespace gfx_d3d8
