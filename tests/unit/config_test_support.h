// A configuration run for tests: a core record, program and files of the test's own, with the
// renderer binding, popups, the process exit and the search paths recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "data/dataman.h"
#include "data/platform_ids.h"
#include "data_test_source.h"

namespace config_test {

// What the hooks saw; one fixture at a time.
struct ConfigRecorder {
  std::vector<std::string> events;  // "renderer:<library>", "error:<text>", "exit:<code>", "mount:<path>:<flag>"
  const char* language = nullptr;
  EngineCore* core = nullptr;
};
inline ConfigRecorder* g_recorder = nullptr;

inline bool RecordLoadRenderer() {
  g_recorder->events.push_back(std::string("renderer:") + g_recorder->core->rendimp_library);
  return true;
}
inline const char* RecordGetLanguage() { return g_recorder->language; }
inline void RecordErrorPopup(const char* text) { g_recorder->events.push_back(std::string("error:") + text); }
inline void RecordExit(int code) { g_recorder->events.push_back("exit:" + std::to_string(code)); }
inline int32_t RecordAddSearchPath(const char* path, kd_bool high) {
  g_recorder->events.push_back(std::string("mount:") + path + ":" + std::to_string(high));
  return 1;
}

// One configuration run: a fresh core record, program, files and recorder.
class ConfigHarness {
 public:
  ConfigHarness() {
    core = static_cast<EngineCore*>(calloc(1, sizeof(EngineCore)));
    core->console_toggle_key = -89;
    program = ProgramInterface{};
    program.interface_version = KD_INTERFACE_VERSION;
    snprintf(program.id, sizeof program.id, "own_id");
    snprintf(program.title, sizeof program.title, "Own Title");
    program.parameters.frame_interval = 8;
    program.parameters.width = 1024;
    program.parameters.height = 768;
    recorder.core = core;
    g_recorder = &recorder;
    KDI_DatamanInitRegistry(&registry, memory.source());
    context = ConfigContext{core,       &program,           KD_PLATFORM_WINDOWS, KD_SCREEN_LARGE,
                             &registry,  &RecordLoadRenderer, &RecordGetLanguage,  &RecordErrorPopup,
                             &RecordExit, &RecordAddSearchPath};
    KDI_SetConfigContext(&context);
  }
  ~ConfigHarness() {
    // Manifests point into this registry: a run without a program forgets them first.
    context.program = nullptr;
    KDI_ReadConfiguration();
    KDI_SetConfigContext(nullptr);
    KDI_DatamanFreeRegistry(&registry);
    g_recorder = nullptr;
    // The texts the configuration stored stay with the record; the test process ends soon.
    free(core);
  }
  ConfigHarness(const ConfigHarness&) = delete;
  ConfigHarness& operator=(const ConfigHarness&) = delete;

  // A prog.xml with the given APPLICATION and DEVELOPER attributes and variant nodes.
  void WriteProg(const std::string& application, const std::string& developer, const std::string& variants) {
    std::string text = "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n";
    text += "<node id=\"APPLICATION\" " + application + "/>\n";
    if (!developer.empty()) text += "<node id=\"DEVELOPER\" " + developer + "/>\n";
    text += "</array>\n";
    if (!variants.empty()) text += "<array id=\"VARIANTS\">\n" + variants + "</array>\n";
    memory.AddFile("res://prog.xml", text + "</DATA>\n");
  }
  void WriteDeveloper(const std::string& developer) {
    memory.AddFile("res://developer.xml",
                    "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"DEVELOPER\" " + developer +
                        "/>\n</array>\n</DATA>\n");
  }
  int CountPopups() const {
    int popups = 0;
    for (const auto& report : memory.reports()) popups += report.rfind("popup:", 0) == 0;
    return popups;
  }

  EngineCore* core = nullptr;
  ProgramInterface program{};
  kalde_test::MemoryDataSource memory;
  DatamanRegistry registry{};
  ConfigRecorder recorder;
  ConfigContext context{};
};

}  // namespace config_test
