// The runtime pieces the compiler may call on its own (memset, memcpy, memmove, memcmp, the
// floating-point marker and the pure-call handler) and the record writer.
#include "no_crt.h"

extern "C" {

// The compiler marks every object that uses floating point with a reference to this symbol.
int _fltused = 0;

// Referenced by the table of an abstract class; never reached, since only complete objects exist.
int __cdecl _purecall(void) { return 0; }

// Byte loops through volatile pointers, so the optimiser cannot turn them back into calls to
// themselves.
void* memset(void* destination, int value, size_t size) {
  volatile unsigned char* out = static_cast<unsigned char*>(destination);
  while (size--) *out++ = static_cast<unsigned char>(value);
  return destination;
}

void* memcpy(void* destination, const void* source, size_t size) {
  volatile unsigned char* out = static_cast<unsigned char*>(destination);
  const volatile unsigned char* in = static_cast<const unsigned char*>(source);
  while (size--) *out++ = *in++;
  return destination;
}

void* memmove(void* destination, const void* source, size_t size) {
  volatile unsigned char* out = static_cast<unsigned char*>(destination);
  const volatile unsigned char* in = static_cast<const unsigned char*>(source);
  // The direction keeps overlapping bytes from being overwritten before they are read. Moving
  // three bytes up by one place copies index 2, then 1, then 0.
  if (out < in) {
    while (size--) *out++ = *in++;
  } else {
    while (size--) out[size] = in[size];
  }
  return destination;
}

// Compares as unsigned bytes, so 0x80 ranks above 0x7F; the first difference decides, and a size
// of 0 counts as equal.
int memcmp(const void* a, const void* b, size_t size) {
  const unsigned char* left = static_cast<const unsigned char*>(a);
  const unsigned char* right = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < size; ++i)
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  return 0;
}

}  // extern "C"

namespace msvc_abi {

namespace {

// Append access without general write access makes the system put each write at the current end of
// the file, so several modules can hold their own handles without overwriting each other.
const uint32_t kAppendData = 0x0004;
const uint32_t kShareReadWrite = 0x0003;
// Opens the file or creates it, and never empties it: lines already there stay.
const uint32_t kOpenAlways = 4;
const uint32_t kNormalFile = 0x80;
// CreateFileA reports failure with this value, not with null; null in g_record_file means not
// opened yet.
void* const kInvalidHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

void* g_record_file = nullptr;

}  // namespace

size_t CopyText(char* destination, size_t size, const char* text) {
  size_t length = 0;
  // Stops one short of size to leave room for the terminator: a size of 8 takes at most 7
  // characters. Null text gives an empty string, and a size of 0 writes nothing.
  while (text && text[length] && length + 1 < size) {
    destination[length] = text[length];
    ++length;
  }
  if (size) destination[length] = '\0';
  return length;
}

bool SameText(const char* a, const char* b) {
  // Two nulls are the same text; null and an empty string are not.
  if (!a || !b) return a == b;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

Line::Line(const char* tag, const char* text) : length_(0) {
  text_[0] = '\0';
  *this << tag << text;
}

void Line::Put(char c) {
  // Characters past 1023 are dropped silently; the text stays terminated after every step.
  if (length_ + 1 >= sizeof text_) return;
  text_[length_++] = c;
  text_[length_] = '\0';
}

Line& Line::operator<<(const char* text) {
  while (text && *text) Put(*text++);
  return *this;
}

Line& Line::Int(int32_t value) {
  // Negated as unsigned, because the magnitude of the lowest value, 2147483648, does not fit an
  // int32_t.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  if (value < 0) Put('-');
  char digits[12];
  int count = 0;
  // Digits come out last first, so 42 is stored as '2', '4' and put in reverse. Testing at the end
  // gives zero its one digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  while (count) Put(digits[--count]);
  return *this;
}

Line& Line::Hex(uint32_t value) {
  for (int shift = 28; shift >= 0; shift -= 4) Put("0123456789ABCDEF"[(value >> shift) & 15]);
  return *this;
}

Line& Line::Float(float value) {
  // Only a NaN differs from itself. It must go first, as it would pass both comparisons below and
  // reach the integer conversion.
  if (value != value) return *this << "nan";
  if (value < 0) {
    Put('-');
    value = -value;
  }
  // Keeps the scaled value near 1000000000 at most, within both integer types used below. Infinity
  // ends here too.
  if (value >= 100000.0f) return *this << "big";
  // Rounds to ten-thousandths: 0.05 becomes 500, so the whole part is 0 and the loop puts '0',
  // then '5', and stops as nothing is left.
  uint32_t scaled = static_cast<uint32_t>(value * 10000.0f + 0.5f);
  Int(static_cast<int32_t>(scaled / 10000));
  uint32_t fraction = scaled % 10000;
  if (fraction) {
    Put('.');
    for (uint32_t unit = 1000; fraction; unit /= 10) {
      Put(static_cast<char>('0' + fraction / unit));
      fraction %= unit;
    }
  }
  return *this;
}

Line& Line::Pointer(const void* value) {
  uintptr_t bits = reinterpret_cast<uintptr_t>(value);
  *this << "0x";
  // The width follows the pointer size: 8 digits in a 32-bit build, 16 in a 64-bit one, leading
  // zeros included.
  for (int shift = static_cast<int>(sizeof bits * 8) - 4; shift >= 0; shift -= 4)
    Put("0123456789ABCDEF"[(bits >> shift) & 15]);
  return *this;
}

Line& Line::Name(const char* text) { return *this << (text ? text : "null"); }

void Write(const Line& line) {
  if (!g_record_file) {
    void* file = CreateFileA("msvc_record.txt", kAppendData, kShareReadWrite, nullptr, kOpenAlways, kNormalFile, nullptr);
    // The line is lost, but the handle stays null, so the next Write tries to open the file again.
    if (file == kInvalidHandle) return;
    g_record_file = file;
  }
  char text[sizeof(Line) + 2];
  size_t length = CopyText(text, sizeof text - 1, line.Text());
  // Takes the terminator's place, as WriteFile goes by length. The buffer is larger than a Line's
  // text, so nothing is cut, and text and line end go out in one write.
  text[length++] = '\n';
  uint32_t written = 0;
  WriteFile(g_record_file, text, static_cast<uint32_t>(length), &written, nullptr);
}

}  // namespace msvc_abi
