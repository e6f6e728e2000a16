// Raw mouse input from made-up reports: the acceleration arithmetic, the pointer's codes, the
// clamping to the program's size and the button order.
#include <windows.h>

#include "platform/raw_mouse.h"
#include "platform_test_support.h"

using kalde_platform_test::PlatformTest;

TEST(RawMouseStep, AccelerationAroundSixCounts) {
  const struct {
    int32_t delta, speed;
    float pixels;
  } cases[] = {
      {3, 10, 2.865f},              // (1 - 9 x 0.005) x 3 x 10 x 0.1
      {-3, 10, -2.865f},            // the sign is kept, the factor uses the magnitude
      {6, 10, 6.0f},                // no change at six counts
      {10, 10, 10.8f},              // (1 + 16 x 0.005) x 10
      {1, 20, 1.75f},               // (1 - 25 x 0.005) x 1 x 2
      {0, 10, 0.0f},
      {40, 1, 4.0f * 6.78f},        // (1 + 34^2 x 0.005) x 40 x 0.1
  };
  for (const auto& c : cases)
    EXPECT_NEAR(KDI_RawMouseStep(c.delta, c.speed), c.pixels, 1e-4f) << c.delta << " at speed " << c.speed;
}

TEST_F(PlatformTest, RawMotionMovesItsOwnPointerWithinTheProgramSize) {
  program_.parameters.width = 100;
  program_.parameters.height = 50;
  RawMouseSample sample = {6, 3, 0};
  KDI_ApplyRawMouseSample(2, sample, 10);
  // Pointer 2 owns the codes from 540: motion 540/541, position 544/545, moved 558.
  EXPECT_EQ(g_core.keys[540], 6);
  EXPECT_EQ(g_core.keys[541], 3);
  EXPECT_EQ(g_core.keys[544], 6);
  EXPECT_EQ(g_core.keys[545], 2);  // 2.865 truncated
  EXPECT_FLOAT_EQ(g_core.axes[544], 6.0f);
  EXPECT_EQ(g_core.keys[558], 3);
  EXPECT_EQ(g_core.keys[504], 0) << "the window's own pointer is untouched";
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].input.type, KD_EVENT_POINTER_MOVED);
  EXPECT_EQ(Events()[0].input.index, 2);
  EXPECT_EQ(Events()[0].input.x, 6);
  EXPECT_EQ(Events()[0].input.y, 2);

  // Far beyond the edges: clamped to 0 .. width and 0 .. height.
  KDI_ApplyRawMouseSample(2, RawMouseSample{500, -500, 0}, 20);
  EXPECT_EQ(g_core.keys[544], 100);
  EXPECT_EQ(g_core.keys[545], 0);
  EXPECT_FLOAT_EQ(KDI_PointerPosition(2)[0], 100.0f);
}

TEST_F(PlatformTest, RawButtonsPressesBeforeReleasesAndEventsEvenBeforeReady) {
  g_core.ready = 0;  // raw mice talk to OnEvent directly
  KDI_ApplyRawMouseSample(1, RawMouseSample{0, 0, 0}, 10);
  EXPECT_TRUE(Events().empty()) << "a report without motion or buttons sends nothing";

  uint32_t flags = RI_MOUSE_BUTTON_1_UP | RI_MOUSE_BUTTON_2_DOWN | RI_MOUSE_BUTTON_5_DOWN;
  g_core.keys[530] = 3;
  KDI_ApplyRawMouseSample(1, RawMouseSample{0, 0, flags}, 10);
  ASSERT_EQ(Events().size(), 3u);
  EXPECT_EQ(Events()[0].input.type, KD_EVENT_BUTTON_DOWN);
  EXPECT_EQ(Events()[0].input.code, 511);
  EXPECT_EQ(Events()[1].input.type, KD_EVENT_BUTTON_DOWN);
  EXPECT_EQ(Events()[1].input.code, 514);
  EXPECT_EQ(Events()[2].input.type, KD_EVENT_BUTTON_UP);
  EXPECT_EQ(Events()[2].input.code, 510);
  EXPECT_EQ(Events()[2].input.index, 1);
  // Pointer 1's buttons are codes 530 to 534.
  EXPECT_EQ(g_core.keys[530], 0);
  EXPECT_EQ(g_core.keys[531], 3);
  EXPECT_EQ(g_core.keys[534], 3);
  EXPECT_EQ(g_core.keys[511], 0);
}
