/*
 * Where the render and sound libraries of this folder find the host's EngineCore members: raw byte
 * offsets written out by hand, not taken from the struct in engine_core.h, so that a member the
 * host's own compiler places elsewhere shows up as a wrong value read across the boundary.
 * The 32-bit offsets are the published layout every outside plug-in is built against; the 64-bit
 * ones follow the same members with pointers widened and natural alignment.
 */
#ifndef KALDE_MSVC_ABI_CORE_OFFSETS_H
#define KALDE_MSVC_ABI_CORE_OFFSETS_H

#include <stdint.h>

#include <kalde/kalde.h>

#include "no_crt.h"

namespace msvc_abi {

struct CoreOffsets {
  uint32_t kd, program, screen, console_toggle_key, display_width, display_height, endianness;
  uint32_t requested; /* ProgramParameters: width 0, height 4, windowed 8 */
  uint32_t renderer_started, soundimp_library, rendimp_library, soundimp, rendimp, current_shader;
  uint32_t bitmaps, bitmap_size, bitmap_count, sounds, sound_size, sound_count;
  uint32_t developer_folder, program_folder, blend_mode, filter_mode, color_word, main_thread;
  uint32_t keys, axes, window;
};

#if defined(_WIN64)
constexpr CoreOffsets kCore = {
    0x00, 0x08, 0x10, 0x28, 0x2C, 0x30, 0x38,
    0x70,
    0x108, 0x150, 0x160, 0x1F0, 0x1F8, 0x200,
    0x3E8, 208, 0x273E8, 0x273F0, 96, 0x2D3F0,
    0x3078D, 0x307AD, 0x307F4, 0x307F8, 0x3080C, 0x3126C,
    0x31270, 0x33270, 0x35370};
#else
constexpr CoreOffsets kCore = {
    0x00, 0x04, 0x08, 0x1C, 0x20, 0x24, 0x2C,
    0x48,
    0xD0, 0xFC, 0x104, 0x14C, 0x150, 0x154,
    0x2F0, 156, 0x1D6F0, 0x1D6F4, 84, 0x22AF4,
    0x25505, 0x25525, 0x25560, 0x25564, 0x25578, 0x25F40,
    0x25F44, 0x27F44, 0x2A044};
#endif

/* A view of the host's record through raw offsets. */
class CoreView {
 public:
  explicit CoreView(void* core = nullptr) : bytes_(static_cast<uint8_t*>(core)) {}
  bool Valid() const { return bytes_ != nullptr; }
  uint8_t* At(uint32_t offset) const { return bytes_ + offset; }

  template <typename T>
  T Read(uint32_t offset) const {
    T value;
    const uint8_t* from = bytes_ + offset;
    uint8_t* to = reinterpret_cast<uint8_t*>(&value);
    for (uint32_t i = 0; i < sizeof value; ++i) to[i] = from[i];
    return value;
  }

  template <typename T>
  void Write(uint32_t offset, T value) const {
    const uint8_t* from = reinterpret_cast<const uint8_t*>(&value);
    for (uint32_t i = 0; i < sizeof value; ++i) bytes_[offset + i] = from[i];
  }

  /* Index of a record inside one of the host's tables, or -1 when the pointer is not one of its
   * first `count` records. */
  int32_t TableIndex(const void* record, uint32_t table, uint32_t record_size, uint32_t count_offset) const {
    const uint8_t* first = bytes_ + table;
    const uint8_t* pointer = static_cast<const uint8_t*>(record);
    if (!record || pointer < first) return -1;
    uintptr_t distance = static_cast<uintptr_t>(pointer - first);
    if (distance % record_size) return -1;
    uintptr_t index = distance / record_size;
    return index < static_cast<uintptr_t>(Read<int32_t>(count_offset)) ? static_cast<int32_t>(index) : -1;
  }

 private:
  uint8_t* bytes_;
};

/* Both plug-ins record the parameters their Init receives the same way. */
inline void AppendParameters(Line& line, const ProgramParameters* parameters) {
  if (!parameters) return;
  line << " ";
  line.Int(parameters->width) << " ";
  line.Int(parameters->height) << (parameters->windowed ? " windowed" : " fullscreen");
}

}  // namespace msvc_abi

#endif
