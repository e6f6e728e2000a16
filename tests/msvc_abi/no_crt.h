/*
 * What the libraries of this folder need in place of a C runtime: they are built by clang for the
 * MSVC object convention with no runtime at all, as a game maker's smallest Windows library is,
 * and link only import libraries made here for the few system calls they make.
 *
 * Record: every library appends lines to one shared file, "msvc_record.txt" in the current folder
 * (the game folder when the host runs), each line starting with the library's tag ("game", "gfx",
 * "snd"), so the order of calls across the host and the three libraries shows in one place. Each
 * line is written through to the file at once: a host that dies leaves a complete record.
 */
#ifndef KALDE_MSVC_ABI_NO_CRT_H
#define KALDE_MSVC_ABI_NO_CRT_H

#include <stddef.h>
#include <stdint.h>

/* The system calls used here, declared by hand: no system headers are available to this build. */
extern "C" {
__declspec(dllimport) void* __stdcall CreateFileA(const char* path, uint32_t access, uint32_t share, void* security,
                                                  uint32_t disposition, uint32_t attributes, void* template_file);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, uint32_t length, uint32_t* written,
                                              void* overlapped);
__declspec(dllimport) uint32_t __stdcall GetCurrentThreadId(void);
__declspec(dllimport) uint32_t __stdcall GetCurrentProcessId(void);
}

namespace msvc_abi {

/* Copies at most size - 1 bytes of text and terminates; returns the length written. */
size_t CopyText(char* destination, size_t size, const char* text);
bool SameText(const char* a, const char* b);

/* One record line under construction: text, numbers, floats and pointers appended in turn. */
class Line {
 public:
  explicit Line(const char* tag, const char* text = nullptr);
  Line& operator<<(const char* text);
  Line& Int(int32_t value);
  Line& Hex(uint32_t value);  /* eight upper-case digits, as colours are written */
  Line& Float(float value);   /* up to four decimals, trailing zeros dropped: 0.5, -0.1, 640 */
  Line& Pointer(const void* value);
  Line& Name(const char* text); /* the text, or "null" */
  const char* Text() const { return text_; }
  size_t Length() const { return length_; }

 private:
  void Put(char c);
  char text_[1024];
  size_t length_;
};

/* Appends the line and a line end to the shared record file. */
void Write(const Line& line);

struct InPlace {};

}  // namespace msvc_abi

inline void* operator new(size_t, msvc_abi::InPlace, void* where) noexcept { return where; }

namespace msvc_abi {

/* The library's one object of class T, built on first use in static storage (a library without a
 * runtime runs no constructors of globals, and the host never deletes a plug-in's object); each call
 * is recorded as `announcement` followed by the object's address. */
template <typename T>
T* TheObject(const char* announcement) {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* object = nullptr;
  if (!object) object = new (InPlace(), storage) T();
  Line line(announcement);
  Write(line.Pointer(object));
  return object;
}

}  // namespace msvc_abi

#endif
