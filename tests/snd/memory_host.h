// A pretend host for the sound plug-in: a kd table whose file operations read files held in memory
// and whose log operations collect the lines, and a zeroed EngineCore pointing at it. One lives at
// a time (the kd entries are plain functions).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kalde/kalde.h"
#include "sound_samples.h"

namespace snd_test {

class MemoryHost {
 public:
  MemoryHost();
  ~MemoryHost();
  MemoryHost(const MemoryHost&) = delete;
  MemoryHost& operator=(const MemoryHost&) = delete;

  bool Logged(const std::string& line) const;  // a line exactly so, "LEVEL text"
  std::string LogText() const;

  std::map<std::string, Bytes> files;
  std::vector<std::string> log;  // "INFO ...", "WARNING ...", "SYSTEM ...", "POPUP ..."
  bool echo = false;             // also print every line
  int open_files = 0;
  KdTable kd = {};
  EngineCore* core;
};

}  // namespace snd_test
