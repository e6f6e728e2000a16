// The input state table and the event path: GetKey's read mark, pointer events in program
// coordinates, queueing for the next frame and dispatch rules.
#include <cstring>

#include "platform/events.h"
#include "platform_test_support.h"

using kalde_platform_test::EventAnswer;
using kalde_platform_test::PlatformTest;

TEST_F(PlatformTest, GetKeyConsumesThePressMarkBelow1280Only) {
  KD_SetKey(65, 3);
  EXPECT_EQ(KD_GetKey(65), 3);
  EXPECT_EQ(KD_GetKey(65), 2);
  KD_SetKey(1500, 3);
  EXPECT_EQ(KD_GetKey(1500), 3);
  EXPECT_EQ(KD_GetKey(1500), 3);
  KD_SetKey(1279, 1);
  EXPECT_EQ(KD_GetKey(1279), 1);
  EXPECT_EQ(KD_GetKey(1279), 0);
  // Outside the table: nothing is read or written.
  KD_SetKey(-1, 5);
  KD_SetKey(2048, 5);
  EXPECT_EQ(KD_GetKey(-1), 0);
  EXPECT_EQ(KD_GetKey(2048), 0);
  EXPECT_EQ(KD_SetAxis(2048, 1.0f), 2048);
  EXPECT_EQ(KD_SetAxis(7, 0.25f), 7);
  EXPECT_FLOAT_EQ(KD_GetAxis(7), 0.25f);
  EXPECT_FLOAT_EQ(KD_GetAxis(-3), 0.0f);
}

TEST_F(PlatformTest, PointerEventsInProgramCoordinatesWithThePreviousPosition) {
  g_core.autoscale = 1;
  g_core.autoscale_offset_x = 10.0f;
  g_core.autoscale_offset_y = 20.0f;
  g_core.autoscale_inverse_scale_x = 0.5f;
  g_core.autoscale_inverse_scale_y = 2.0f;
  KDI_PostButtonEvent(KD_EVENT_BUTTON_DOWN, 0, 511, 31.0f, 25.0f);
  KDI_PostWheelEvent(KD_EVENT_WHEEL, 0, -120, 51.0f, 20.0f);

  ASSERT_EQ(Events().size(), 2u);
  const ProgramInputEvent& press = Events()[0].input;
  EXPECT_EQ(press.type, KD_EVENT_BUTTON_DOWN);
  EXPECT_EQ(press.x, 10);  // (31 - 10) x 0.5 truncated
  EXPECT_EQ(press.y, 10);  // (25 - 20) x 2
  EXPECT_EQ(press.code, 511);
  EXPECT_EQ(press.prev_x, 0);
  EXPECT_EQ(press.reserved, 0u);
  const ProgramInputEvent& wheel = Events()[1].input;
  EXPECT_EQ(wheel.wheel, -120);
  EXPECT_EQ(wheel.x, 20);
  EXPECT_EQ(wheel.prev_x, 10);
  EXPECT_EQ(wheel.prev_y, 10);
  EXPECT_EQ(g_core.keys[504], 20);
  EXPECT_EQ(g_core.keys[505], 0);
  EXPECT_FLOAT_EQ(g_core.axes[504], 20.0f);
  // A press of any button marks code 510 as held; a release clears it.
  EXPECT_EQ(g_core.keys[510], 2);
  KDI_PostButtonEvent(KD_EVENT_BUTTON_UP, 0, 512, 0.0f, 0.0f);
  EXPECT_EQ(g_core.keys[510], 0);
}

TEST_F(PlatformTest, QueuedEventsWaitForTheFrameAndKeepTheirOrder) {
  g_core.queue_input_events = 1;
  for (int i = 0; i < 40; ++i) KDI_PostKeyEvent(KD_EVENT_KEY_DOWN, 100 + i);
  KDI_PostCharEvent('x');  // characters never wait
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].type, KD_EVENT_CHARACTER);
  EXPECT_EQ(Events()[0].input.index, 'x');
  EXPECT_EQ(g_core.event_queue.count, 40);
  EXPECT_EQ(g_core.event_queue.capacity, 64);
  EXPECT_EQ(g_core.keys[100], 3) << "the key state changes at once";

  KDI_DeliverQueuedEvents();
  ASSERT_EQ(Events().size(), 41u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(Events()[1 + i].input.index, 100 + i);
  EXPECT_EQ(g_core.event_queue.count, 0);
  KDI_DeliverQueuedEvents();
  EXPECT_EQ(Events().size(), 41u);
  KDI_ReleaseEventQueue();
}

TEST_F(PlatformTest, DispatchRules) {
  ProgramEvent close;
  memset(&close, 0, sizeof close);
  close.type = KD_EVENT_CLOSE_REQUESTED;
  EventAnswer() = KD_EVENT_REFUSE_CLOSE;
  EXPECT_EQ(KDI_DispatchEvent(close), KD_EVENT_REFUSE_CLOSE);

  g_core.ready = 0;
  EXPECT_EQ(KDI_DispatchEvent(close), 0) << "nothing reaches the program before the engine is ready";
  g_core.ready = 1;

  // Before a maximise event every render target is to be drawn again.
  g_core.bitmap_count = 3;
  char name[] = "target";
  g_core.bitmaps[1].name = name;
  g_core.bitmaps[1].flags = KD_BITMAP_RENDER_TARGET;
  g_core.bitmaps[2].flags = KD_BITMAP_RENDER_TARGET;  // a free position
  ProgramEvent maximised;
  memset(&maximised, 0, sizeof maximised);
  maximised.type = KD_EVENT_MAXIMISED;
  KDI_DispatchEvent(maximised);
  ASSERT_EQ(Events().size(), 3u);
  EXPECT_EQ(Events()[1].type, KD_EVENT_REDRAW_TARGET);
  EXPECT_EQ(Events()[1].ptr.args[0], &g_core.bitmaps[1]);
  EXPECT_EQ(Events()[2].type, KD_EVENT_MAXIMISED);

  // Activation: byte 1 means the focus was lost; nothing once the host is quitting.
  KDI_PostActivationEvent(false);
  EXPECT_EQ(Events().back().input.index, 1);
  g_core.quit = 1;
  KDI_PostActivationEvent(true);
  EXPECT_EQ(Events().size(), 4u);
}
