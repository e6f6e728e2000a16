// Font sources held in memory for the generation tests: descriptions and strings files as
// Dataman texts, glyph pictures drawn as rows of characters, TrueType files copied from the
// Debian font packages (scripts/setup.sh installs them) into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data_test_source.h"
#include "font/font_generation.h"
#include "harness/game_folder.h"
#include "image/image_memory.h"

namespace font_test {

constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core
constexpr char kWenQuanYi[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";     // fonts-wqy-microhei

// A picture from rows of characters: '.' is transparent, '#' opaque, a digit d alpha d x 28.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
inline Picture Draw(const std::vector<std::string>& rows) {
  Picture p;
  p.height = int32_t(rows.size());
  p.width = rows.empty() ? 0 : int32_t(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row) {
      uint32_t alpha = c == '#' ? 255 : c >= '0' && c <= '9' ? uint32_t(c - '0') * 28 : 0;
      p.pixels.push_back(alpha << 24 | 0x00336699u);
    }
  return p;
}

// A Dataman text of arrays, each given as its id and the node lines inside it.
inline std::string Description(const std::vector<std::pair<std::string, std::vector<std::string>>>& arrays) {
  std::string text = "<?xml version=\"1.0\"?>\n<DATA>\n";
  for (const auto& array : arrays) {
    text += "<array id=\"" + array.first + "\">\n";
    for (const auto& node : array.second) text += "<node " + node + "/>\n";
    text += "</array>\n";
  }
  return text + "</DATA>\n";
}

class MemoryFontSources {
 public:
  MemoryFontSources() : folder_("font_sources") {
    KDI_DatamanInitRegistry(&registry_, data_.source());
    sources_ = FontSources{&registry_, &Exists, &Find, &DiskPath, &LoadPicture, this};
  }
  ~MemoryFontSources() { KDI_DatamanFreeRegistry(&registry_); }
  MemoryFontSources(const MemoryFontSources&) = delete;
  MemoryFontSources& operator=(const MemoryFontSources&) = delete;

  const FontSources* get() const { return &sources_; }
  void AddFile(const std::string& name, const std::string& text) {
    data_.AddFile(name, text);
    names_.insert(name);
  }
  void AddPicture(const std::string& name, const Picture& picture) {
    pictures_[name] = picture;
    names_.insert(name);
  }
  // Copies a TrueType file of the build machine (seen through Wine's Z: drive) to the folder, so
  // the name opens and maps to a disk path there.
  bool AddTrueType(const std::string& name, const char* system_path) {
    return AddTrueTypeBytes(name, kalde_test::ReadFileText(std::string("Z:") + system_path));
  }
  bool AddTrueTypeBytes(const std::string& name, const std::string& bytes) {
    if (bytes.empty()) return false;
    std::string file = name.substr(name.rfind('/') + 1);
    if (!folder_.WriteFile(file, bytes)) return false;
    disk_[name] = folder_.PathOf(file);
    names_.insert(name);
    return true;
  }
  int Reported(const std::string& part) const { return data_.CountReports(part); }
  std::string Reports() const {
    std::string all;
    for (const auto& report : data_.reports()) all += report;
    return all;
  }

 private:
  static MemoryFontSources* Self(void* context) { return static_cast<MemoryFontSources*>(context); }
  static bool Exists(void* context, const char* path) { return Self(context)->names_.count(path) > 0; }
  static char* Find(void* context, const char* path) { return Exists(context, path) ? strdup(path) : nullptr; }
  static char* DiskPath(void* context, const char* path) {
    auto found = Self(context)->disk_.find(path);
    return found == Self(context)->disk_.end() ? nullptr : strdup(found->second.c_str());
  }
  static bool LoadPicture(void* context, Bitmap* bitmap, const char* path) {
    auto found = Self(context)->pictures_.find(path);
    if (found == Self(context)->pictures_.end()) return false;
    const Picture& p = found->second;
    bitmap->pixels = KDI_AllocatePixels(p.width, p.height);
    memcpy(bitmap->pixels, p.pixels.data(), p.pixels.size() * 4);
    bitmap->width = p.width;
    bitmap->height = p.height;
    bitmap->flags |= KD_BITMAP_HAS_ALPHA;
    return true;
  }

  kalde_test::MemoryDataSource data_;
  kalde_test::GameFolder folder_;
  DatamanRegistry registry_{};
  FontSources sources_{};
  std::set<std::string> names_;
  std::map<std::string, Picture> pictures_;
  std::map<std::string, std::string> disk_;
};

}  // namespace font_test
