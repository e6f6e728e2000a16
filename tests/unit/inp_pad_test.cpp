// The gamepad plug-in's logic without a system library: the dead-zone and trigger maths, the
// button mapping, the extension call texts, and the reader driven by a scripted source.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "inp_pad/pad_calls.h"
#include "inp_pad/pad_mapping.h"
#include "inp_pad/padimp.h"

using inp_pad::PadCall;
using inp_pad::RawPad;

// The expected values follow from distance d from the centre: the length is (min(d, 32767) - zone)
// / (32767 - zone), shared between x and y along the stick's direction. For (-20000, 20000) with
// zone 8689, d is 28284, so the length is 19595 / 24078 = 0.8138, and each axis gets 0.7071 of
// that, 0.57546.
TEST(PadMapping, SticksAreRescaledPastTheirRadialDeadZone) {
  struct Case {
    int x, y, dead_zone;
    float want_x, want_y;
  };
  const Case cases[] = {
      {0, 0, 7849, 0, 0},
      {7849, 0, 7849, 0, 0},            // on the edge: still inside
      {5000, -5000, 7849, 0, 0},        // 7071 from the centre
      {7850, 0, 7849, 1 / 24918.0f, 0}, // just past it motion starts near 0
      {20000, 0, 7849, 12151 / 24918.0f, 0},
      {0, -20000, 7849, 0, -12151 / 24918.0f},
      {32767, 0, 7849, 1, 0},
      {-32768, 0, 7849, -1, 0},         // one past full tilt is full tilt
      {0, -32768, 8689, 0, -1},
      {32767, 32767, 7849, 0.70711f, 0.70711f},  // a corner is full tilt along the diagonal
      {-20000, 20000, 8689, -0.57546f, 0.57546f},
      {6000, 6000, 8689, 0, 0},         // 8485: inside the right stick's larger zone...
      {6000, 6000, 7849, 0.01806f, 0.01806f},  // ...but past the left's
  };
  for (const Case& c : cases) {
    // 9 lies outside the range of results, so an output that StickValue left unwritten would fail
    // even where 0 is expected.
    float x = 9, y = 9;
    inp_pad::StickValue(c.x, c.y, c.dead_zone, &x, &y);
    EXPECT_NEAR(x, c.want_x, 1e-4) << c.x << "," << c.y << " zone " << c.dead_zone;
    EXPECT_NEAR(y, c.want_y, 1e-4) << c.x << "," << c.y << " zone " << c.dead_zone;
  }
}

TEST(PadMapping, TriggersStartPastTheirThreshold) {
  // A reading v above 30 maps to (v - 30) / 225, so 142 gives 112 / 225 and 255 gives exactly 1;
  // 30 itself still counts as released.
  const std::pair<int, float> cases[] = {{0, 0}, {30, 0}, {31, 1 / 225.0f}, {142, 112 / 225.0f}, {255, 1}};
  for (const auto& c : cases) EXPECT_NEAR(inp_pad::TriggerValue(c.first), c.second, 1e-6) << c.first;
  RawPad raw;
  raw.left_trigger = 30;
  raw.right_trigger = 31;
  // The held flag has to switch at the same reading as the value: 30 is not held, 31 is, although
  // its value is only 1 / 225.
  inp_pad::PadValues values = inp_pad::MapPad(raw);
  EXPECT_FALSE(values.held[KD_PAD_LEFT_TRIGGER]);
  EXPECT_TRUE(values.held[KD_PAD_RIGHT_TRIGGER]);
}

TEST(PadMapping, EachButtonBitHoldsItsItemOnly) {
  const std::pair<uint16_t, int> bits[] = {
      {0x1000, KD_PAD_A},         {0x2000, KD_PAD_B},          {0x4000, KD_PAD_X},
      {0x8000, KD_PAD_Y},         {0x0100, KD_PAD_LEFT_SHOULDER}, {0x0200, KD_PAD_RIGHT_SHOULDER},
      {0x0040, KD_PAD_LEFT_THUMB}, {0x0080, KD_PAD_RIGHT_THUMB}, {0x0020, KD_PAD_BACK},
      {0x0010, KD_PAD_START},     {0x0001, KD_PAD_DPAD_UP},    {0x0002, KD_PAD_DPAD_DOWN},
      {0x0004, KD_PAD_DPAD_LEFT}, {0x0008, KD_PAD_DPAD_RIGHT}};
  for (const auto& bit : bits) {
    // A fresh RawPad for each bit keeps the previous button out of the result.
    RawPad raw;
    raw.buttons = bit.first;
    inp_pad::PadValues values = inp_pad::MapPad(raw);
    // Going through the whole item range, not just the expected item, catches a bit that sets a
    // second item as well. A button's value has to agree with its held flag: 1 when down, 0
    // otherwise.
    for (int item = 0; item < KD_PAD_ITEM_COUNT; ++item) {
      bool want = item == bit.second;
      EXPECT_EQ(values.held[item], want) << std::hex << bit.first << " item " << std::dec << item;
      EXPECT_EQ(values.value[item], want ? 1.0f : 0.0f) << std::hex << bit.first << " item " << std::dec << item;
    }
  }
  // Bits no button has (0x0400, 0x0800) change nothing.
  RawPad raw;
  raw.buttons = 0x0C00;
  inp_pad::PadValues values = inp_pad::MapPad(raw);
  for (int item = 0; item < KD_PAD_ITEM_COUNT; ++item) EXPECT_FALSE(values.held[item]) << item;
}

TEST(PadCalls, NamesCarryTheirArguments) {
  struct Case {
    const char* name;
    PadCall::Kind kind;
    int pad;
    float low, high, seconds;
  };
  // A known name with bad arguments is kMalformed, while an unknown name, or a known one in other
  // letter case, is kNone. Pads run from 0 to 3. Motor strengths are clamped to 0..1 and seconds
  // to 0..86400, so "2.5,-1,-3" is accepted as 1, 0, 0. Fields a row leaves out are zero.
  const Case cases[] = {
      {"SetRumble:0,0.500,1.000,0.250", PadCall::kSetRumble, 0, 0.5f, 1.0f, 0.25f},
      {"SetRumble:3,1,0,0", PadCall::kSetRumble, 3, 1, 0, 0},
      {"SetRumble:1,2.5,-1,-3", PadCall::kSetRumble, 1, 1, 0, 0},  // clamped
      {"SetRumble:1,.5,0.,1e3", PadCall::kMalformed},              // no exponents
      {"SetRumble:2,0.1,0.2,999999999", PadCall::kSetRumble, 2, 0.1f, 0.2f, 86400},
      {"SetRumble", PadCall::kMalformed},
      {"SetRumble:", PadCall::kMalformed},
      {"SetRumble:4,1,1,1", PadCall::kMalformed},
      {"SetRumble:-1,1,1,1", PadCall::kMalformed},
      {"SetRumble:0.5,1,1,1", PadCall::kMalformed},
      {"SetRumble:0,1,1", PadCall::kMalformed},
      {"SetRumble:0,1,1,1,", PadCall::kMalformed},
      {"SetRumble:0,1,1,1 ", PadCall::kMalformed},
      {"SetRumble:0,0,5,1,1", PadCall::kMalformed},  // a decimal comma
      {"SetRumble:0,-,1,1", PadCall::kMalformed},
      {"GetPadName:2", PadCall::kGetPadName, 2},
      {"GetPadName", PadCall::kMalformed},
      {"GetPadName:9", PadCall::kMalformed},
      {"GetPadName:1x", PadCall::kMalformed},
      {"SetRumbles:0,1,1,1", PadCall::kNone},
      {"getpadname:1", PadCall::kNone},
      {"Display", PadCall::kNone},
      {"", PadCall::kNone},
  };
  for (const Case& c : cases) {
    PadCall call = inp_pad::ParsePadCall(c.name);
    EXPECT_EQ(call.kind, c.kind) << c.name;
    // The comparison relies on the enum's order: a kind that carries arguments must be declared
    // after kMalformed, or its values go unchecked here. For kGetPadName the strengths and seconds
    // are compared too, and must be 0.
    if (call.kind != c.kind || c.kind <= PadCall::kMalformed) continue;
    EXPECT_EQ(call.pad, c.pad) << c.name;
    EXPECT_FLOAT_EQ(call.low, c.low) << c.name;
    EXPECT_FLOAT_EQ(call.high, c.high) << c.name;
    EXPECT_FLOAT_EQ(call.seconds, c.seconds) << c.name;
  }
  EXPECT_EQ(inp_pad::ParsePadCall(nullptr).kind, PadCall::kNone);
}

namespace {

// A kd table with only what the reader calls, over plain maps; the time is set by the test.
struct FakeKd {
  // The table holds plain function pointers with no object to pass along, so the state behind them
  // has to be static. It therefore outlives a single test, and SetUp resets it.
  static uint32_t now;
  // Holds the last value written for each code. Looking up a code that was not written gives 0,
  // the same as a released key.
  static std::map<int, int> keys;
  static std::map<int, float> axes;
  static std::vector<std::string> log;
  static uint32_t GetTime() { return now; }
  static void SetKey(int32_t code, int32_t value) { keys[code] = value; }
  static int32_t SetAxis(int32_t code, float value) {
    axes[code] = value;
    return code;
  }
  static int32_t Print(const char* format, ...) {
    // Only the format is kept and its arguments are not expanded, so a test can search the log
    // just for text that stands in the format itself.
    log.push_back(format);
    return 0;
  }
  static int32_t PrintEx(int32_t, const char* format, ...) {
    log.push_back(format);
    return 0;
  }
};
uint32_t FakeKd::now = 0;
std::map<int, int> FakeKd::keys;
std::map<int, float> FakeKd::axes;
std::vector<std::string> FakeKd::log;

// Answers from a table the test fills; counts the readings of each slot.
class ScriptedSource : public inp_pad::PadSource {
 public:
  // 0 is the answer of a connected pad; a test writes it here to plug one in. Each slot needs its
  // own initialiser, because one left out would be 0 and so start connected.
  uint32_t result[KD_PAD_COUNT] = {inp_pad::kPadNotConnected, inp_pad::kPadNotConnected, inp_pad::kPadNotConnected,
                                   inp_pad::kPadNotConnected};
  RawPad state[KD_PAD_COUNT];
  int reads[KD_PAD_COUNT] = {};
  std::vector<std::string> rumbles;
  const char* Name() const override { return "scripted"; }
  // The state is copied out even when the answer is an error, so the reader has to go by the
  // result and not by what it finds in the record.
  uint32_t GetState(int pad, RawPad* out) override {
    ++reads[pad];
    *out = state[pad];
    return result[pad];
  }
  bool SetRumble(int pad, uint16_t low, uint16_t high) override {
    rumbles.push_back(std::to_string(pad) + " " + std::to_string(low) + " " + std::to_string(high));
    return true;
  }
  int Kind(int) override { return KD_PAD_KIND_WHEEL; }
};

ScriptedSource* g_source = nullptr;
// PadImp takes a plain function, so the source reaches it through the global. SetUp must fill
// g_source before it makes its first call on imp_.
inp_pad::PadSource* OpenScripted() { return g_source; }

class PadReader : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeKd::now = 5000;
    FakeKd::keys.clear();
    FakeKd::axes.clear();
    FakeKd::log.clear();
    // Entries not assigned below stay null, so a reader that starts to use another function of the
    // table needs a fake for it here.
    kd_ = {};
    kd_.GetTime = FakeKd::GetTime;
    kd_.SetKey = FakeKd::SetKey;
    kd_.SetAxis = FakeKd::SetAxis;
    kd_.Print = FakeKd::Print;
    kd_.PrintEx = FakeKd::PrintEx;
    core_ = new EngineCore();
    core_->kd = &kd_;
    core_->window_active = 1;
    g_source = new ScriptedSource();
    source_ = g_source;
    ASSERT_TRUE(imp_.IsSupported());
    ASSERT_TRUE(imp_.Init(core_));
  }
  void TearDown() override {
    // Shut down before core_ is deleted, since imp_ was handed that pointer in Init. source_ must
    // not be used after this call.
    imp_.Shutdown();  // deletes the source
    delete core_;
  }
  // The clock moves after each frame, so the first frame runs at the current time and the last at
  // (count - 1) * step_ms later.
  void Frames(int count, uint32_t step_ms) {
    for (int i = 0; i < count; ++i) {
      imp_.BeginFrame();
      FakeKd::now += step_ms;
    }
  }

  KdTable kd_;
  EngineCore* core_ = nullptr;
  ScriptedSource* source_ = nullptr;
  inp_pad::PadImp imp_{OpenScripted};
};

}  // namespace

TEST_F(PadReader, EmptySlotsAreReadOnceASecondAndConnectedOnesEveryFrame) {
  source_->result[1] = 0;
  // Frames run at 0, 16, ... 1584 ms. Slot 0 is read at 0 and again at 1008, the first frame a
  // full second later; its next reading falls after this stretch.
  Frames(100, 16);  // 1.6 s
  EXPECT_EQ(source_->reads[1], 100);
  EXPECT_EQ(source_->reads[0], 2) << "at the start and a second later";
  source_->result[0] = 0;
  // These frames run from 1600 to 2576 ms, which takes in slot 0's third reading, due at about
  // 2016.
  Frames(62, 16);  // the next reading of slot 0 is due within a second
  EXPECT_EQ(FakeKd::keys[KD_PAD_CODE(0, KD_PAD_CONNECTED)], 3);
  EXPECT_EQ(imp_.ExtensionCall("GetPadName:0", nullptr), KD_PAD_KIND_WHEEL);
}

TEST_F(PadReader, ErrorsDisconnectAndAreLoggedOncePerChange) {
  source_->result[2] = 0;
  source_->state[2].buttons = 0x1000;
  Frames(1, 16);
  ASSERT_EQ(FakeKd::keys[KD_PAD_CODE(2, KD_PAD_A)], 3);
  // Stands for a failure other than "not connected". The A button stays set in the scripted state,
  // so its release below can only come from the error answer.
  source_->result[2] = 0xDEADBEEF;
  // 3.2 s of the same failure, yet a single log line is expected.
  Frames(200, 16);
  EXPECT_EQ(FakeKd::keys[KD_PAD_CODE(2, KD_PAD_A)], 0) << "a failing slot lets its buttons go";
  EXPECT_EQ(FakeKd::keys[KD_PAD_CODE(2, KD_PAD_CONNECTED)], 0);
  int errors = 0;
  for (const std::string& line : FakeKd::log) errors += line.find("answered error") != std::string::npos;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(imp_.ExtensionCall("SetRumble:2,1,1,1", nullptr), -1);
}

TEST_F(PadReader, RumbleStopsWhenItsTimeIsUpOrTheWindowGoesInactive) {
  source_->result[0] = 0;
  source_->state[0].left_x = 32767;
  // One frame lets the reader find the pad connected before the rumble call.
  Frames(1, 16);
  EXPECT_EQ(imp_.ExtensionCall("SetRumble:0,0.5,1,0.1", nullptr), 1);
  Frames(5, 16);  // up to 64 ms after the call
  EXPECT_EQ(source_->rumbles.size(), 1u);
  Frames(3, 16);  // up to 112 ms
  // The 0.1 s run out between the frames at 96 and 112 ms, so the stop is sent at 112. Strengths
  // scale to 16 bits with rounding: 0.5 * 65535 = 32767.5 becomes 32768.
  EXPECT_EQ(source_->rumbles, (std::vector<std::string>{"0 32768 65535", "0 0 0"}));
  EXPECT_EQ(imp_.ExtensionCall("SetRumble:0,1,1,0", nullptr), 1);
  Frames(1000, 16);
  EXPECT_EQ(source_->rumbles.size(), 3u) << "0 seconds rumbles until told otherwise";
  EXPECT_FLOAT_EQ(FakeKd::axes[KD_PAD_CODE(0, KD_PAD_LEFT_X)], 1.0f);
  // The stop and the centred stick are expected from this call itself, with no BeginFrame in
  // between.
  imp_.SetActive(false);
  EXPECT_EQ(source_->rumbles.back(), "0 0 0");
  EXPECT_FLOAT_EQ(FakeKd::axes[KD_PAD_CODE(0, KD_PAD_LEFT_X)], 0.0f);
  int reads = source_->reads[0];
  Frames(10, 16);
  EXPECT_EQ(source_->reads[0], reads) << "nothing is read in the background";
}
