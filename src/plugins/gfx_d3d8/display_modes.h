// Display modes offered to the host and the program: which adapter modes count, and the
// de-duplicated "WxH" list answered to the "Display" extension call.
#pragma once

#include <stdint.h>

namespace gfx_d3d8 {

// The 32- and 24-bit formats a game can run in; refresh rates are not looked at.
bool ModeFormatCounts(uint32_t format);

// Collects "WxH" texts separated by "," in a fixed 1024-byte buffer, each size once.
class ModeList {
 public:
  static constexpr int kCapacity = 1024;
  void Clear();
  // Adds a size unless it is listed already. False when the list is full (the size is not added).
  bool Add(int32_t width, int32_t height);
  const char* Text() const { return text_; }

 private:
  bool Contains(const char* entry) const;
  char text_[kCapacity] = {};
  int length_ = 0;
};

}  // namespace gfx_d3d8
