// In-memory files and a report recorder for the data reader tests: a DataSource that never
// touches the disk or the log.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/data_source.h"

namespace kalde_test {

class MemoryDataSource {
 public:
  MemoryDataSource() {
    source_.load = &Load;
    source_.report = &Report;
    source_.context = this;
  }
  MemoryDataSource(const MemoryDataSource&) = delete;
  MemoryDataSource& operator=(const MemoryDataSource&) = delete;

  const DataSource* source() const { return &source_; }

  void AddFile(const std::string& path, const std::string& content) { files_[path] = content; }

  // Every message so far, as "popup:<level>:<text>" or "log:<level>:<text>".
  const std::vector<std::string>& reports() const { return reports_; }
  void ClearReports() { reports_.clear(); }
  // Number of reports containing the text.
  int CountReports(const std::string& part) const {
    int count = 0;
    for (const auto& report : reports_) count += report.find(part) != std::string::npos;
    return count;
  }
  // Paths asked for, in order, with "direct:" in front of disk paths.
  const std::vector<std::string>& loads() const { return loads_; }

 private:
  static char* Load(void* context, const char* path, bool direct, int32_t* size) {
    auto* self = static_cast<MemoryDataSource*>(context);
    self->loads_.push_back(std::string(direct ? "direct:" : "") + path);
    auto found = self->files_.find(path);
    if (found == self->files_.end()) return nullptr;
    const std::string& content = found->second;
    char* data = static_cast<char*>(malloc(content.size() + 1));
    memcpy(data, content.data(), content.size());
    data[content.size()] = 0;
    *size = static_cast<int32_t>(content.size());
    return data;
  }
  static void Report(void* context, int level, bool popup, const char* text) {
    auto* self = static_cast<MemoryDataSource*>(context);
    self->reports_.push_back(std::string(popup ? "popup:" : "log:") + std::to_string(level) + ":" + text);
  }

  DataSource source_{};
  std::map<std::string, std::string> files_;
  std::vector<std::string> reports_;
  std::vector<std::string> loads_;
};

}  // namespace kalde_test
