// Shared set-up of the platform unit tests: the engine's core record and program are saved and
// given back around each test, and a test program records the events it receives.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "platform/input_state.h"

namespace kalde_platform_test {

inline std::vector<ProgramEvent>& ReceivedEvents() {
  static std::vector<ProgramEvent> events;
  return events;
}

// What the test program answers to every event.
inline int32_t& EventAnswer() {
  static int32_t answer = 0;
  return answer;
}

inline int32_t RecordEvent(ProgramEvent event) {
  ReceivedEvents().push_back(event);
  return EventAnswer();
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_core_.reset(new EngineCore(g_core));
    saved_program_ = g_program;
    memset(&g_core, 0, sizeof g_core);
    memset(&program_, 0, sizeof program_);
    program_.parameters.width = 640;
    program_.parameters.height = 480;
    program_.OnEvent = RecordEvent;
    g_program = &program_;
    g_core.ready = 1;
    ReceivedEvents().clear();
    EventAnswer() = 0;
    KDI_ResetPointerPositions();
  }
  void TearDown() override {
    g_core = *saved_core_;
    g_program = saved_program_;
    KDI_ResetPointerPositions();
  }

  const std::vector<ProgramEvent>& Events() const { return ReceivedEvents(); }

  ProgramInterface program_;

 private:
  std::unique_ptr<EngineCore> saved_core_;
  ProgramInterface* saved_program_ = nullptr;
};

}  // namespace kalde_platform_test
