// Decode throughput of PNG and JPEG through the ImageLoader (file system, format choice, decoder)
// against reading the same files with fopen and calling libpng and libjpeg-turbo directly, and the
// heap each decode holds at its peak against the direct decode's. Prints the figures; the loader
// should reach 0.95 of the direct speed or better and need no more memory (ratio 1.0) for 32-bit
// pixels, whatever the channels of the file.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "data/mutexes.h"
#include "heap_meter.h"
#include "data/threads.h"
#include "fs/paths.h"
#include "image/image_loader.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  fseek(file, 0, SEEK_END);
  bytes.resize(size_t(ftell(file)));
  fseek(file, 0, SEEK_SET);
  if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  fclose(file);
  return bytes;
}

// --- the direct decoders: what a program would write against the libraries -------------------

struct MemoryReader {
  const uint8_t* data;
  size_t size, position;
};

void ReadPng(png_structp png, png_bytep out, png_size_t length) {
  MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->position) png_error(png, "short");
  memcpy(out, reader->data + reader->position, length);
  reader->position += length;
}

bool DirectPngBytes(const uint8_t* data, size_t size) {
  MemoryReader reader = {data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadPng);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // 32-bit pixels from a file without alpha too
  png_read_update_info(png, info);
  uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  pixels.resize(size_t(width) * height * 4);
  rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + size_t(y) * width * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool DirectJpegBytes(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  std::vector<uint8_t> pixels(size_t(cinfo.output_width) * cinfo.output_height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool DirectPng(const std::string& path) {
  std::vector<uint8_t> file = ReadFileBytes(path);
  return DirectPngBytes(file.data(), file.size());
}

bool DirectJpeg(const std::string& path) {
  std::vector<uint8_t> file = ReadFileBytes(path);
  return DirectJpegBytes(file.data(), file.size());
}

bool ThroughLoader(const std::string& engine_name) {
  Bitmap bitmap = {};
  ImageLoader* loader = KDI_GetImageLoader();
  bool ok = loader->LoadImage(&bitmap, engine_name.c_str());
  loader->FreeImage(&bitmap);
  return ok;
}

// CPU time of the calling thread, in seconds: other work on a shared machine stretches wall time
// but not this. The clock moves in steps of up to 10 ms, so a round of decodes should take about
// a second of it.
double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Best wall and CPU seconds per decode of one way of decoding over the rounds it ran.
struct Best {
  double wall = 1e9, cpu = 1e9;
};

// One round of `count` decodes; false when a decode failed.
template <typename Decode>
bool Round(Decode decode, int count, Best* best) {
  const double cpu_start = ThreadCpuSeconds();
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i)
    if (!decode()) return false;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count() / count;
  const double cpu = (ThreadCpuSeconds() - cpu_start) / count;
  best->wall = std::min(best->wall, wall);
  if (cpu > 0) best->cpu = std::min(best->cpu, cpu);
  return true;
}

// A 1024 x 1024 picture with smooth colour and some detail, as game art has.
std::vector<uint32_t> MakePicture(int size) {
  std::vector<uint32_t> pixels(size_t(size) * size);
  uint32_t noise = 12345;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      noise = noise * 1103515245u + 12345u;
      uint32_t r = uint32_t(x * 255 / size), g = uint32_t(y * 255 / size);
      uint32_t b = uint32_t((x ^ y) & 0xFF) / 2 + (noise >> 28);
      uint32_t a = (x / 64 + y / 64) % 3 ? 255u : uint32_t((x + y) & 0xFF);
      pixels[size_t(y) * size + x] = a << 24 | r << 16 | g << 8 | b;
    }
  return pixels;
}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// The picture as a PNG of three channels, as art without transparency is usually saved; the
// engine's writer always stores four.
std::vector<uint8_t> RgbPng(const std::vector<uint32_t>& picture, int size) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> row(size_t(size) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &file, AppendPng, FlushNothing);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint32_t p = picture[size_t(y) * size + x];
      row[size_t(x) * 3] = uint8_t(p >> 16), row[size_t(x) * 3 + 1] = uint8_t(p >> 8), row[size_t(x) * 3 + 2] = uint8_t(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// Bytes of heap the decode holds at its highest, its result included.
template <typename Decode>
size_t PeakHeap(Decode decode) {
  heap_meter::ResetPeak();
  decode();
  return heap_meter::Peak();
}

}  // namespace

int main() {
  KDI_InitThreads();
  KDI_CreateEngineMutexes();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "kalde_image_bench";
  CreateDirectoryA(folder.c_str(), nullptr);
  KDI_SetRoot(KD_ROOT_PROGRAM, folder.c_str());
  KDI_SetImagePixelOrder(1);

  const int size = 1024;
  std::vector<uint32_t> picture = MakePicture(size);
  ByteBuffer png = {}, jpg = {}, rgb_png = {};
  std::vector<uint8_t> rgb = RgbPng(picture, size);
  KDI_ByteBufferAppend(&rgb_png, rgb.data(), rgb.size());
  if (!KDI_EncodePng(picture.data(), size, size, 1, &png) ||
      !KDI_EncodeJpeg(picture.data(), size, size, 1, 90, &jpg) || rgb.empty()) {
    printf("could not make the test pictures\n");
    return 1;
  }
  const struct {
    const char* name;
    ByteBuffer* bytes;
    bool (*direct)(const std::string&);
    int count;
  } cases[] = {{"bench.png", &png, DirectPng, 40}, {"bench_rgb.png", &rgb_png, DirectPng, 40},
               {"bench.jpg", &jpg, DirectJpeg, 120}};
  // Whole loads (file read and decode), and the decoders alone on bytes already in memory; the four
  // take turns round by round, so that a busy moment of the machine falls on all of them.
  const int rounds = 3;
  const double megapixels = double(size) * size / 1e6;
  printf("megapixels per second, best of %d rounds, of the decoding thread's CPU time and of wall time\n", rounds);
  printf("%-14s %9s  %-37s  %-37s\n", "", "", "whole load: direct, loader, ratio", "from memory: library, ours, ratio");
  for (const auto& c : cases) {
    std::string disk = folder + "\\" + c.name;
    FILE* file = fopen(disk.c_str(), "wb");
    fwrite(c.bytes->data, 1, c.bytes->size, file);
    fclose(file);
    std::string engine = std::string("res://") + c.name;
    std::vector<uint8_t> held = ReadFileBytes(disk);
    const bool is_png = c.direct == DirectPng;
    Best direct, loader, lib_memory, ours_memory;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
      ok = Round([&] { return c.direct(disk); }, c.count, &direct) &&
           Round([&] { return ThroughLoader(engine); }, c.count, &loader) &&
           Round([&] { return is_png ? DirectPngBytes(held.data(), held.size())
                                     : DirectJpegBytes(held.data(), held.size()); },
                 c.count, &lib_memory) &&
           Round(
               [&] {
                 Bitmap bitmap = {};
                 bool decoded = KDI_DecodeImageMemory(&bitmap, c.name, held.data(), held.size(), 1, false);
                 KDI_FreePixels(bitmap.pixels);
                 return decoded;
               },
               c.count, &ours_memory);
    }
    if (!ok) {
      printf("%s: decoding failed\n", c.name);
      continue;
    }
    auto figures = [&](const char* what, double Best::*field) {
      printf("%-14s %9zu  %8.1f %8.1f %7.3f %10s  %8.1f %8.1f %7.3f   (%s)\n", c.name, c.bytes->size,
             megapixels / (direct.*field), megapixels / (loader.*field), (direct.*field) / (loader.*field), "",
             megapixels / (lib_memory.*field), megapixels / (ours_memory.*field),
             (lib_memory.*field) / (ours_memory.*field), what);
    };
    figures("CPU", &Best::cpu);
    figures("wall", &Best::wall);
    DeleteFileA(disk.c_str());
  }

  printf("\nheap held at the peak of one decode from memory, in bytes (the 32-bit result is %zu)\n",
         size_t(size) * size * 4);
  printf("%-14s %12s %12s %7s\n", "", "library", "ours", "ratio");
  for (const auto& c : cases) {
    const bool is_png = c.direct == DirectPng;
    size_t library = PeakHeap([&] {
      return is_png ? DirectPngBytes(c.bytes->data, c.bytes->size) : DirectJpegBytes(c.bytes->data, c.bytes->size);
    });
    size_t ours = PeakHeap([&] {
      Bitmap bitmap = {};
      bool decoded = KDI_DecodeImageMemory(&bitmap, c.name, c.bytes->data, c.bytes->size, 1, false);
      KDI_FreePixels(bitmap.pixels);
      return decoded;
    });
    printf("%-14s %12zu %12zu %7.3f\n", c.name, library, ours, double(ours) / double(library));
  }
  RemoveDirectoryA(folder.c_str());
  KDI_ByteBufferFree(&png);
  KDI_ByteBufferFree(&jpg);
  KDI_ByteBufferFree(&rgb_png);
  return 0;
}
