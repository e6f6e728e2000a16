// One frame: its order, the time steps, stereo passes, the transform-stack check, queued events
// and the display change applied after the present.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/frame.h"
#include "core_display_test_support.h"
#include "platform/events.h"
#include "platform/input_state.h"

using kalde_display_test::DisplayTest;
using kalde_display_test::Joined;
using kalde_display_test::Journal;
using kalde_display_test::Note;
using kalde_display_test::Script;

namespace {

// The first two rows of the matrix, as the fake renderer notes them. Drawing 640x480 on a back
// buffer of the same size needs neither scale nor shift.
const char* const kIdentityTransform = "SetTransform 1 0 0 0 / 0 1 0 0";

// The record is zeroed first so that no field holds stack leftovers. The journal notes only the
// low byte of the index, so the tests use codes below 256 to see them whole.
ProgramEvent KeyEvent(int32_t code) {
  ProgramEvent event;
  memset(&event, 0, sizeof event);
  event.type = KD_EVENT_KEY_DOWN;
  event.input.index = code;
  return event;
}

class FrameTest : public DisplayTest {};

// The whole journal is compared, so an extra call fails as well as a misplaced one. Queued events
// come before the input and sound frames begin; the sound frame ends before the present, and the
// input frame ends last.
TEST_F(FrameTest, OneFrameInOrder) {
  g_core.queue_input_events = 1;
  KDI_QueueEvent(KeyEvent(65));
  KDI_QueueEvent(KeyEvent(66));
  KDI_Frame(16);
  EXPECT_EQ(Joined(Journal()),
            "event 8 65\nevent 8 66\n"
            "input BeginFrame\nsound BeginFrame\n"
            "update 0.016\n"
            "BeginFrame 0\n" +
                std::string(kIdentityTransform) + "\n"  // the screen transform: 640x480 on 640x480
                "draw 0.016 eye 0\n" +
                kIdentityTransform + "\n"  // popped
                "sound EndFrame\nEndFrame\ninput EndFrame\n");
  EXPECT_EQ(g_core.event_queue.count, 0);
  // The stack is empty at -1, so the frame has popped the screen transform it pushed.
  EXPECT_EQ(g_core.transform_top, -1);
}

TEST_F(FrameTest, TimeSteps) {
  struct Case {
    int32_t elapsed;
    const char* update;  // "" when OnUpdate is not called
    const char* draw;
  };
  // Milliseconds become seconds. Up to 200 they pass unchanged, from 201 on a step counts as 30
  // ms, and a negative one as 1 ms. A step of 0 skips the update but still draws.
  const Case cases[] = {
      {16, "update 0.016", "draw 0.016 eye 0"}, {200, "update 0.200", "draw 0.200 eye 0"},
      {201, "update 0.030", "draw 0.030 eye 0"}, {250, "update 0.030", "draw 0.030 eye 0"},
      {-5, "update 0.001", "draw 0.001 eye 0"},  {0, "", "draw 0.000 eye 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    Journal().clear();
    KDI_Frame(c.elapsed);
    std::string all = Joined(Journal());
    if (c.update[0]) {
      EXPECT_NE(all.find(std::string(c.update) + "\n"), std::string::npos) << all;
    } else {
      EXPECT_EQ(all.find("update"), std::string::npos) << all;
    }
    EXPECT_NE(all.find(std::string(c.draw) + "\n"), std::string::npos) << all;
  }
  // The search is by substring over all six frames, so a count of one also shows that no other row
  // logged this line.
  EXPECT_EQ(LogWith("********************* Found negative time delta in KDI_Frame: -5\n").size(), 1u);

  // Only developers are told about a clock that went backwards.
  g_core.developer_mode = 0;
  // A different value keeps the line logged for -5 from matching.
  KDI_Frame(-7);
  EXPECT_TRUE(LogWith("Found negative time delta in KDI_Frame: -7").empty());
}

// The program draws once for each eye, 1 and then 2, but time moves on once and both passes share
// one present.
TEST_F(FrameTest, StereoDrawsTwoPassesAndPresentsOnce) {
  g_core.stereo = 1;
  KDI_Frame(16);
  std::string all = Joined(Journal());
  size_t first = all.find("BeginFrame 1\n");
  size_t first_draw = all.find("draw 0.016 eye 1\n");
  size_t second = all.find("BeginFrame 2\n");
  size_t second_draw = all.find("draw 0.016 eye 2\n");
  // The leading line break leaves out "sound EndFrame" and "input EndFrame", which end in the same
  // word.
  size_t present = all.find("\nEndFrame\n");
  EXPECT_LT(first, first_draw) << all;
  EXPECT_LT(first_draw, second) << all;
  EXPECT_LT(second, second_draw) << all;
  EXPECT_LT(second_draw, present) << all;
  EXPECT_EQ(all.find("\nEndFrame\n", present + 1), std::string::npos) << all;
  // The first and the last match are the same place, so the second pass brought no second update.
  EXPECT_EQ(all.find("update"), all.rfind("update")) << all;
}

TEST_F(FrameTest, NothingBeforeReadyAndNoProgramCallsWithoutRenderer) {
  // Until the engine is ready a frame does nothing at all. Ready but without a renderer, it still
  // delivers queued events and then stops before input, sound, update and draw.
  g_core.ready = 0;
  KDI_Frame(16);
  EXPECT_TRUE(Journal().empty());

  g_core.ready = 1;
  g_core.renderer_ready = 0;
  g_core.queue_input_events = 1;
  KDI_QueueEvent(KeyEvent(67));
  KDI_Frame(16);
  EXPECT_EQ(Joined(Journal()), "event 8 67\n");
}

TEST_F(FrameTest, TransformLeftPushedIsReportedAtFrameEnd) {
  // The script holds plain function pointers, so the lambda can capture nothing and the matrix is
  // static. Its shift of 10 and 20 sits at the ends of the first two rows, which the journal
  // shows.
  Script().on_draw = [](float) {
    static const float shift[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 0, 0, 0, 0, 1};
    g_kd->PushTransform(shift);
  };
  KDI_Frame(16);
  const char* warning =
      "Transform stack is not empty at frame end: there are 1 more kd->PushTransform calls than kd->PopTransform calls.";
  EXPECT_EQ(LogWith(warning).size(), 1u) << Joined(Texts());
  // The stack goes from -1 to 0 with the screen transform, to 1 with the program's push, and back
  // to 0 with the frame's own pop. One entry is left, the "1 more" of the warning.
  EXPECT_EQ(g_core.transform_top, 0);
  // The frame's pop took the program's matrix off; the screen transform is what stays.
  std::string all = Joined(Journal());
  EXPECT_NE(all.find("SetTransform 1 0 0 10 / 0 1 0 20\n" + std::string(kIdentityTransform) + "\nsound EndFrame"),
            std::string::npos)
      << all;

  // This frame adds no push of its own; the entry left by the first frame is what keeps the stack
  // from being empty.
  Script().on_draw = nullptr;
  KDI_Frame(16);
  // Every frame reports it, but the log takes it at most once a second and the popup shows once.
  EXPECT_EQ(LogWith(warning).size(), 1u);
  EXPECT_EQ(Popups().size(), 1u);
}

TEST_F(FrameTest, EventsAreDeliveredWithoutHoldingTheResourceQueue) {
  // A program that loads from OnEvent while a loading worker needs the resource queue: the worker
  // must get the queue while the event is handled.
  static std::atomic<int> worker_got_queue;
  // Static because the handler cannot capture, and therefore set back here in case the test is run
  // more than once in a process.
  worker_got_queue = 0;
  Script().on_event = [](const ProgramEvent&) {
    std::thread worker([] {
      KDI_LockEngineMutex(KD_MUTEX_RESOURCE_QUEUE);
      worker_got_queue = 1;
      KDI_UnlockEngineMutex(KD_MUTEX_RESOURCE_QUEUE);
    });
    // Waits at most 200 times 10 ms, about two seconds. The note is written before the join, so it
    // tells whether the worker got through while the handler was still running.
    for (int i = 0; i < 200 && !worker_got_queue; ++i) Sleep(10);
    Note("worker %s", worker_got_queue ? "got the queue" : "blocked");
    worker.join();
  };
  g_core.queue_input_events = 1;
  KDI_QueueEvent(KeyEvent(68));
  KDI_Frame(16);
  // Entry 0 is the event itself, noted before the script is called; entry 1 is the handler's note.
  EXPECT_EQ(Journal().at(1), "worker got the queue") << Joined(Journal());
}

TEST_F(FrameTest, DisplayChangeRequestedInUpdateIsAppliedAfterThePresent) {
  program_.parameters.width = 640;
  g_render_parameters.width = 640;
  g_render_parameters.height = 480;
  g_render_parameters.windowed = 1;
  // Two held inputs and one code outside the cleared ranges: the change must reset the first two
  // and leave the third at 5.
  KD_SetKey(65, KD_KEY_STATE_DOWN);
  KD_SetKey(KD_CODE_MOUSE_BUTTON_LEFT, KD_KEY_STATE_DOWN);
  KD_SetKey(600, 5);
  Script().on_update = [](float) {
    g_core.requested.width = 800;
    g_core.requested.height = 600;
    g_core.requested.windowed = 1;
    g_core.reinit_requested = 1;  // as RequestDisplayChange leaves it
  };
  KDI_Frame(16);
  std::string all = Joined(Journal());
  // Event 11 is delivered on both sides of the mode change, so the first and the last match must
  // enclose it, and all of it must follow the present.
  size_t present = all.find("\nEndFrame\n");
  size_t before = all.find("event 11 1\n");
  size_t change = all.find("ChangeDisplayMode 800 600 1\n");
  size_t after = all.rfind("event 11 1\n");
  EXPECT_LT(present, before) << all;
  EXPECT_LT(before, change) << all;
  EXPECT_LT(change, after) << all;
  EXPECT_EQ(g_core.reinit_requested, 0);
  EXPECT_EQ(g_render_parameters.width, 800);
  EXPECT_EQ(program_.parameters.width, 800);
  EXPECT_EQ(program_.parameters.height, 600);
  EXPECT_EQ(KD_GetKey(65), 0);
  EXPECT_EQ(KD_GetKey(KD_CODE_MOUSE_BUTTON_LEFT), 0);
  EXPECT_EQ(KD_GetKey(600), 5);  // outside the cleared ranges
  EXPECT_EQ(LogWith("Applying ReInit: 640x480 (w) -> 800x600 (w)\n").size(), 1u) << Joined(Texts());

  // The same parameters again change nothing.
  Script().on_update = [](float) { g_core.reinit_requested = 1; };
  // The journal still holds the mode change of the first frame. The requested record also still
  // says 800x600, which now equals the current size, so the request must come to nothing.
  Journal().clear();
  KDI_Frame(16);
  EXPECT_EQ(Joined(Journal()).find("ChangeDisplayMode"), std::string::npos);
}

TEST_F(FrameTest, AutoscaledProgramKeepsItsReferenceSizeAcrossADisplayChange) {
  // The helper copies the program's size into the render parameters, so the real buffer size of
  // 1280x720 has to be set after this call.
  UseAutoscale(1024, 768, 1024, 768, 1280, 720);
  g_render_parameters.width = 1280;
  g_render_parameters.height = 720;
  g_core.requested = g_render_parameters;
  g_core.requested.width = 1920;
  g_core.requested.height = 1080;
  g_core.reinit_requested = 1;
  KDI_Frame(16);
  // Without autoscaling the program's size follows the display. Here it stays at 1024x768 and the
  // scale takes up the difference: 1920 / 1024 is 1.875 across and 1080 / 768 is 1.40625 down.
  EXPECT_EQ(program_.parameters.width, 1024);
  EXPECT_EQ(program_.parameters.height, 768);
  EXPECT_EQ(g_render_parameters.width, 1920);
  // Scaled to the new back buffer at once.
  EXPECT_FLOAT_EQ(g_core.autoscale_scale_x, 1920.0f / 1024.0f);
  EXPECT_FLOAT_EQ(g_core.autoscale_scale_y, 1080.0f / 768.0f);
}

TEST_F(FrameTest, ExternalWindowIsNeverReinitialised) {
  g_core.external_window = 1;
  g_core.requested.width = 800;
  g_core.reinit_requested = 1;
  KDI_Frame(16);
  EXPECT_EQ(Joined(Journal()).find("ChangeDisplayMode"), std::string::npos);
  // The request is dropped but its flag is still cleared, so it does not wait for a later frame.
  EXPECT_EQ(g_core.reinit_requested, 0);
}

TEST_F(FrameTest, SoundTurnedBackOnIsStartedAgainOnce) {
  // The program ran without sound and asks for it: without a usable sound library the null
  // implementation takes over, and every sound the program holds is loaded again; a hibernating
  // one waits until it is asked for.
  char library[] = "no_such_sound_library.dll";
  char held[] = "sounds/door";
  char hibernating[] = "sounds/quiet";
  g_core.soundimp_library = library;
  // The first sound gets no cache mode and so counts as hibernating; the second has one and must
  // be loaded again. The names are local arrays that stay valid for both frames below.
  g_core.sounds[0].name = hibernating;
  g_core.sounds[1].name = held;
  g_core.sounds[1].cache_mode = CACHE_GPUMEM;
  g_core.sound_count = 2;
  // Without a sound plug-in the host itself looks for the files.
  WriteRes("sounds/door.wav", "data");
  // The path has to be in place before the frame, because the file is looked for while the sound
  // is loaded again.
  KD_AddSearchPath(KD_GetPath(KD_TARGET_PROGRAM, "%s", ""), 1);
  g_core.music_playing = 1;
  program_.parameters.no_sound = 1;
  g_render_parameters.no_sound = 1;
  // The request is a copy of the current parameters with only the sound flag changed, so a display
  // change could not be explained by another difference.
  g_core.requested = g_render_parameters;
  g_core.requested.no_sound = 0;
  g_core.reinit_requested = 1;
  KDI_Frame(16);
  std::string all = Joined(Journal());
  EXPECT_NE(all.find("sound Shutdown"), std::string::npos) << all;
  EXPECT_EQ(program_.parameters.no_sound, 0);
  EXPECT_EQ(g_render_parameters.no_sound, 0);
  EXPECT_NE(g_core.soundimp, &sound_);
  EXPECT_NE(g_core.soundimp, nullptr);
  EXPECT_EQ(LogWith("No Sound Implementation available.\n").size(), 1u) << Joined(Texts());
  ASSERT_NE(g_core.sounds[1].file_name, nullptr);
  EXPECT_STREQ(g_core.sounds[1].file_name, "sounds/door.wav");
  // TearDown overwrites the whole core record, which would lose this pointer, so the name is freed
  // here. It is cleared as well because the second frame still runs on the same record.
  free(g_core.sounds[1].file_name);
  g_core.sounds[1].file_name = nullptr;
  EXPECT_EQ(g_core.sounds[0].file_name, nullptr);
  EXPECT_EQ(g_core.music_playing, 0) << "the music ended with the implementation that played it";
  EXPECT_EQ(all.find("ChangeDisplayMode"), std::string::npos) << "the display itself did not change";

  // Sound is already on in both records, so this request finds no difference and must not start it
  // a second time.
  g_core.reinit_requested = 1;
  KDI_Frame(16);
  EXPECT_EQ(LogWith("No Sound Implementation available.\n").size(), 1u) << "started again only when asked";
}

}  // namespace
