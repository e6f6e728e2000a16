// Sounds and music through the host: the registry's counts, hibernation and name resolution, the
// operations forwarded to the recording sound plug-in, music, the null implementation, and the
// sound implementation started again.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/frame.h"
#include "core_display_test_support.h"
#include "fs/paths.h"
#include "platform/plugin_loader.h"
#include "resources/null_sound.h"
#include "resources/sounds.h"

using kalde_display_test::DisplayTest;
using kalde_display_test::Joined;

namespace {

// A running engine whose sound implementation is the recording plug-in, bound from the resource
// folder as the host binds it. Sound files are found only when they exist under res/.
class SoundTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    program_.parameters.reference_counting = 1;
    KD_AddSearchPath(KD_GetPath(KD_TARGET_PROGRAM, "%s", ""), 1);
    ASSERT_TRUE(folder_.AddBinary("snd_recording.dll", "res/snd_recording.dll"));
    _putenv(("SND_RECORDING=record " + folder_.PathOf("snd_record.txt") +
             ";sound_files existing;result Op6 5;result Op15 7;result Op19 9")
                .c_str());
    g_core.soundimp_library = library_;
    SoundImp* sound = KDI_BindSound(library_);
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->Init(&g_core, &g_render_parameters));
    g_core.soundimp = sound;
    skip_ = RecordLines().size();
  }

  void TearDown() override {
    if (g_core.soundimp) g_core.soundimp->Shutdown();
    KDI_UnloadSound();
    _putenv("SND_RECORDING=");
    g_print_reference_count_changes = false;
    for (Sound& sound : g_core.sounds) {
      free(sound.name);
      free(sound.file_name);
    }
    DisplayTest::TearDown();
  }

  std::vector<std::string> RecordLines() const {
    std::vector<std::string> lines;
    std::istringstream text(folder_.ReadFile("snd_record.txt"));
    std::string line;
    while (std::getline(text, line))
      if (!line.empty()) lines.push_back(line);
    return lines;
  }

  // The plug-in's calls since the last look (or since the set-up), one line each.
  std::string NewCalls() {
    std::vector<std::string> lines = RecordLines();
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(std::min(skip_, lines.size())),
                                   lines.end());
    skip_ = lines.size();
    return Joined(fresh);
  }

  bool Logged(const std::string& text) const { return !LogWith(text).empty(); }
  bool Popped(const std::string& text) const { return Logged("[POPUP] " + text); }

  // Moves the engine clock on without waiting.
  static void AdvanceClock(uint32_t milliseconds) { g_core.start_time -= milliseconds; }

  char library_[32] = "snd_recording.dll";
  size_t skip_ = 0;
};

TEST_F(SoundTest, CountsHibernationAndComingBack) {
  WriteRes("door.wav", "RIFF1234");
  Sound* door = KD_LoadSound("door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->ref_count, 1);
  EXPECT_EQ(door->cache_mode, CACHE_GPUMEM);
  EXPECT_STREQ(door->file_name, "door.wav");
  EXPECT_EQ(door->memory_size, 8) << "set by the plug-in";
  EXPECT_EQ(door->imp_value_36, 1.0f);
  EXPECT_EQ(door->imp_value_44, 1.0f);
  EXPECT_EQ(door->imp_value_52, -1);
  EXPECT_EQ(NewCalls(), "LoadSoundFile door door.wav\n");

  EXPECT_EQ(KD_LoadSound("door"), door);
  EXPECT_EQ(KD_GetSound("door"), door);
  EXPECT_EQ(KD_GetSound("door"), door);
  EXPECT_EQ(door->ref_count, 3) << "a load counts every call, a get only once";
  EXPECT_EQ(NewCalls(), "") << "found sounds are not loaded again";

  KD_ReleaseSound(door);
  KD_ReleaseSound(door);
  KD_ReleaseSound(door);
  EXPECT_EQ(door->ref_count, 0);
  EXPECT_STREQ(door->name, "door") << "a hibernating sound keeps its name and position";
  EXPECT_EQ(door->cache_mode, 0);
  EXPECT_EQ(door->imp_data, nullptr);
  EXPECT_EQ(door->memory_size, 0);
  EXPECT_TRUE(Logged("Hibernating sound 'door'..\n"));
  EXPECT_TRUE(Popped("Releasing sound 'door' too many times"));
  EXPECT_EQ(NewCalls(), "ReleaseSoundData door\n");

  KD_ReleaseSound(door);
  EXPECT_EQ(door->ref_count, 0);
  EXPECT_TRUE(Popped("Sound 'door' reference count less than zero.\n"));

  EXPECT_EQ(KD_LoadSound("door"), door);
  EXPECT_EQ(door->ref_count, 1);
  EXPECT_EQ(door->cache_mode, CACHE_GPUMEM);
  EXPECT_EQ(KD_LoadSound("door"), door);
  EXPECT_EQ(NewCalls(), "LoadSoundFile door door.wav\n") << "loaded again once";

  // Fetched by GetSound after hibernating, a sound is loaded again too.
  Sound* bell = KD_LoadSound("bell");
  KD_ReleaseSound(bell);
  NewCalls();
  EXPECT_EQ(KD_GetSound("bell"), bell);
  EXPECT_EQ(bell->ref_count, 1);
  EXPECT_EQ(bell->cache_mode, CACHE_GPUMEM);
  EXPECT_EQ(NewCalls(), "LoadSoundFile bell bell.wav\nLoadSoundFile bell bell.ogg\nLoadSoundFile bell bell.mp3\n");

  // Placeholders are registered but never loaded or counted twice.
  Sound* none = KD_LoadSound("!NONE");
  EXPECT_EQ(KD_LoadSound("!NONE"), none);
  EXPECT_EQ(none->ref_count, 1);
  EXPECT_EQ(none->cache_mode, CACHE_GPUMEM);
  EXPECT_EQ(KD_GetSoundEx("!other", CACHE_SYSMEM)->cache_mode, CACHE_SYSMEM);
  EXPECT_EQ(NewCalls(), "");
}

TEST_F(SoundTest, WithoutReferenceCountingAReleaseFreesThePosition) {
  program_.parameters.reference_counting = 0;
  WriteRes("door.wav", "RIFF");
  Sound* door = KD_LoadSound("door");
  KD_LoadSound("door");
  KD_ReleaseSound(door);
  EXPECT_EQ(door->name, nullptr);
  EXPECT_EQ(door->file_name, nullptr);
  EXPECT_EQ(NewCalls(), "LoadSoundFile door door.wav\nReleaseSoundData door\n");
  KD_ReleaseSound(door);
  EXPECT_EQ(NewCalls(), "") << "a freed sound is not released twice";

  Sound* step = KD_GetSound("step");
  EXPECT_EQ(step, door) << "the free position is used again";
  EXPECT_EQ(step->ref_count, 1);
  EXPECT_EQ(step->flags & KD_RESOURCE_COUNTED_BY_GET, KD_RESOURCE_COUNTED_BY_GET);
  EXPECT_EQ(g_core.sound_count, 1);
}

TEST_F(SoundTest, TableHoldsTwoHundredFiftySixSounds) {
  g_core.soundimp = KDI_NullSoundImp();
  std::vector<Sound*> sounds;
  for (int i = 0; i < KD_MAX_SOUNDS; ++i) {
    Sound* sound = KD_LoadSound(("s" + std::to_string(i)).c_str());
    ASSERT_NE(sound, nullptr) << i;
    sounds.push_back(sound);
  }
  EXPECT_EQ(g_core.sound_count, KD_MAX_SOUNDS);
  EXPECT_EQ(KD_LoadSound("one too many"), nullptr);
  EXPECT_EQ(KD_GetSound("one too many"), nullptr);
  EXPECT_TRUE(Popped(" ! Kalde out of free sounds.\n"));
  EXPECT_EQ(KD_LoadSound("s255"), sounds[255]) << "known names are still found";

  program_.parameters.reference_counting = 0;
  KD_ReleaseSound(sounds[7]);
  EXPECT_EQ(KD_LoadSound("one too many"), sounds[7]);
}

TEST_F(SoundTest, CountsStopAt4096AndChangesAreTracedOnRequest) {
  g_core.soundimp = KDI_NullSoundImp();
  Sound* crowd = KD_LoadSound("crowd");
  for (int i = 0; i < 4100; ++i) KD_LoadSound("crowd");
  EXPECT_EQ(crowd->ref_count, 4096);
  EXPECT_TRUE(Popped("Sound 'crowd' reference count suspiciously high: capping at 4096.\n"));

  g_print_reference_count_changes = true;
  Sound* door = KD_GetSound("door");
  KD_LoadSound("door");
  KD_ReleaseSound(door);
  g_print_reference_count_changes = false;
  KD_LoadSound("door");  // count 2 again, untraced
  for (const char* trace :
       {"'door' ref count = 1 (GetSound)", "'door' ref count++: now 2", "ReleaseSound: 'door' ref count--: now 1"})
    EXPECT_EQ(LogWith(trace).size(), 1u) << trace << "\n" << Joined(Texts());
  EXPECT_EQ(LogWith("now 2").size(), 1u) << "traced only while asked for";
}

TEST_F(SoundTest, FindOnlyNeverCreatesOrCounts) {
  EXPECT_EQ(KD_GetSoundEx("door", CACHE_FIND_ONLY), nullptr);
  EXPECT_EQ(KD_GetSoundEx(nullptr, CACHE_FIND_ONLY), nullptr);
  EXPECT_EQ(g_core.sound_count, 0);
  Sound* door = KD_LoadSound("door");
  EXPECT_EQ(KD_GetSoundEx("door", CACHE_FIND_ONLY), door);
  EXPECT_EQ(KD_GetSoundEx("Door", CACHE_FIND_ONLY), nullptr) << "names match with case";
  EXPECT_EQ(door->ref_count, 1);
  EXPECT_EQ(door->flags & KD_RESOURCE_COUNTED_BY_GET, 0);
}

TEST_F(SoundTest, NamesResolveToFiles) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    const char* calls;      // LoadSoundFile paths in order
    const char* file_name;  // null: none recorded
    bool extension_warning;
    bool not_found;
  };
  const Case cases[] = {
      {"door", {"door.wav", "door.ogg"}, "door.wav", "door.wav", false, false},
      {"theme", {"theme.ogg", "theme.mp3"}, "theme.wav theme.ogg", "theme.ogg", false, false},
      {"voice", {"voice.mp3"}, "voice.wav voice.ogg voice.mp3", "voice.mp3", false, false},
      {"gate.ogg", {"gate.ogg", "gate.ogg.wav"}, "gate.ogg", "gate.ogg", true, false},
      {"v1.2/step", {"v1.2/step.wav"}, "v1.2/step.wav", "v1.2/step.wav", false, false},
      {"lost", {}, "lost.wav lost.ogg lost.mp3", nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file : c.files) WriteRes(file, "data");
    Sound* sound = KD_LoadSound(c.name);
    ASSERT_NE(sound, nullptr);
    std::string expected;
    std::istringstream paths(c.calls);
    for (std::string path; paths >> path;) expected += "LoadSoundFile " + std::string(c.name) + " " + path + "\n";
    EXPECT_EQ(NewCalls(), expected);
    if (c.file_name) {
      EXPECT_STREQ(sound->file_name, c.file_name);
    } else {
      EXPECT_EQ(sound->file_name, nullptr);
    }
    EXPECT_EQ(sound->cache_mode, CACHE_GPUMEM) << "registered as loaded even when no file was found";
    EXPECT_EQ(KdSoundFound(sound), !c.not_found);
    std::string name = c.name;
    EXPECT_EQ(Popped("Sound name '" + name + "' has file extension. Remove it from the file name."),
              c.extension_warning);
    EXPECT_EQ(Popped("Sound resource '" + name + "' not found.\n"), c.not_found);
  }

  // A missing name is reported and gets a record of its own every time.
  Sound* first = KD_LoadSound(nullptr);
  Sound* second = KD_GetSoundEx(nullptr, CACHE_GPUMEM);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_STREQ(first->name, "");
  EXPECT_TRUE(Popped("kd->LoadSound called with null parameter (forbidden).\n"));
  EXPECT_TRUE(Popped("KD_GetSoundEx called with null parameter (forbidden).\n"));
}

TEST_F(SoundTest, PlaySoundStartsASoundOnceWithin50Milliseconds) {
  WriteRes("door.wav", "RIFF");
  WriteRes("bell.wav", "RIFF");
  Sound* door = KD_LoadSound("door");
  Sound* bell = KD_LoadSound("bell");
  NewCalls();
  EXPECT_EQ(KD_PlaySound(door, 1, 0, 0.5f), 1);
  EXPECT_EQ(KD_PlaySound(bell, 1, 0, 0.5f), 2);
  AdvanceClock(30);
  EXPECT_EQ(KD_PlaySound(door, 1, 0, 0.5f), 0) << "30 ms after its start";
  AdvanceClock(30);
  EXPECT_EQ(KD_PlaySound(bell, 1, 0, 0.5f), 3) << "60 ms after its start";
  EXPECT_EQ(NewCalls(), "PlaySound door 1 0 0.5\nPlaySound bell 1 0 0.5\nPlaySound bell 1 0 0.5\n");

  Sound* none = KD_LoadSound("!NONE");
  Sound unnamed{};
  EXPECT_EQ(KD_PlaySound(nullptr, 1, 0, 0), 0);
  EXPECT_EQ(KD_PlaySound(none, 1, 0, 0), 0);
  EXPECT_EQ(KD_PlaySound(&unnamed, 1, 0, 0), 0);
  EXPECT_EQ(NewCalls(), "");
}

TEST_F(SoundTest, ChannelZeroNeverReachesThePlugin) {
  KdTable* kd = g_kd;
  kd->StopSound(0);
  kd->SetSoundVolume(0, 0.5f);
  kd->SetSoundPan(0, 0.5f);
  kd->SetSoundPitch(0, 0.5f);
  kd->SetSoundLooping(0, 0.5f);
  kd->SetSoundPaused(0, 0.5f);
  EXPECT_EQ(kd->IsSoundPlaying(0), 0);
  EXPECT_EQ(kd->GetSoundPosition(0), 0);
  kd->FadeSound(0, 0.5f, 2);
  EXPECT_EQ(NewCalls(), "");

  kd->StopSound(3);
  kd->SetSoundVolume(3, 0.5f);
  kd->SetSoundPan(3, 0.25f);
  kd->SetSoundPitch(3, 1);
  kd->SetSoundLooping(3, 2);
  kd->SetSoundPaused(3, 0);
  EXPECT_EQ(kd->IsSoundPlaying(3), 1);
  EXPECT_EQ(kd->GetSoundPosition(3), 7);
  kd->FadeSound(3, 0.5f, 2);
  EXPECT_EQ(NewCalls(), "Op8 3\nOp9 3 0.5\nOp10 3 0.25\nOp11 3 1\nOp12 3 2\nOp13 3 0\nOp14 3\nOp15 3\nOp16 3 0.5 2\n");

  // These always reach it, whatever their values.
  kd->FadeOutSound(0, 0.25f);
  EXPECT_EQ(kd->SetSoundMasterVolume(0), 5);
  EXPECT_EQ(kd->SetMusicMasterVolume(0), 9);
  EXPECT_EQ(NewCalls(), "Op16 0 -0.1 0.25\nOp6 0\nOp19 0\n");
}

TEST_F(SoundTest, MusicStartsSlidesAndStops) {
  Sound* theme = KD_LoadSound("theme");
  Sound* battle = KD_LoadSound("battle");
  NewCalls();

  KD_PlayMusic(theme, 0.8f, 2);
  EXPECT_EQ(g_core.music_playing, 1);
  EXPECT_EQ(KD_GetPlayingMusic(), theme);
  EXPECT_EQ(NewCalls(), "GetPlayingMusic\nPlayMusic theme 0.8 2\nGetPlayingMusic\n");

  KD_PlayMusic(theme, 0.5f, 3);
  EXPECT_EQ(NewCalls(), "GetPlayingMusic\nSlideMusicVolume 0.5 1\n") << "the playing music only slides";

  KD_PlayMusic(battle, 0, 5);
  EXPECT_EQ(NewCalls(), "GetPlayingMusic\nStopMusic 1\nPlayMusic battle 0 0\n") << "silence starts without a fade";

  EXPECT_EQ(KD_StopMusic(2), 1);
  EXPECT_EQ(KD_StopMusic(2), 0);
  EXPECT_EQ(NewCalls(), "StopMusic 2\n") << "the second stop does not reach the plug-in";

  // Volumes are clamped, not-a-number is silence; doubtful values are reported to developers.
  KD_PlayMusic(theme, 1.5f, 12);
  KD_StopMusic(8);
  KD_PlayMusic(battle, NAN, 2);
  KD_StopMusic(1);
  EXPECT_EQ(NewCalls(),
            "GetPlayingMusic\nPlayMusic theme 1 12\nStopMusic 8\nGetPlayingMusic\nPlayMusic battle 0 0\n"
            "StopMusic 1\n");
  EXPECT_TRUE(Popped("KD_PlayMusic: Volume parameter out of range 0..1 (1.5)"));
  EXPECT_TRUE(Popped("KD_PlayMusic: Fade in time is suspiciously high (12)"));
  EXPECT_TRUE(Popped("Fade out time in KD_StopMusic suspiciously high (8)"));

  // A placeholder stops the music and plays nothing.
  KD_PlayMusic(theme, 1, 0);
  KD_PlayMusic(KD_LoadSound("!NONE"), 1, 0);
  KD_PlayMusic(nullptr, 1, 0);
  EXPECT_EQ(NewCalls(), "GetPlayingMusic\nPlayMusic theme 1 0\nGetPlayingMusic\nStopMusic 1\n");
  EXPECT_EQ(g_core.music_playing, 0);

  // Slides are forwarded whether music plays or not.
  KD_SlideMusicVolume(-0.5f, 11);
  EXPECT_EQ(NewCalls(), "SlideMusicVolume 0 11\n");
  EXPECT_TRUE(Popped("KD_SlideMusicVolume: slide_time is suspiciously high (11)"));
  EXPECT_TRUE(Popped("KD_SlideMusicVolume: target_volume parameter out of range 0..1 (-0.5)"));

  g_kd->SetMusicLooping(1);
  EXPECT_TRUE(Popped("SetMusicLooping is deprecated: music is always looping."));
  EXPECT_EQ(NewCalls(), "");
}

TEST_F(SoundTest, SoundDisabledEveryOperationIsSafe) {
  SoundImp* null_sound = KDI_NullSoundImp();
  g_core.soundimp = null_sound;
  EXPECT_STREQ(null_sound->GetName(), "SoundImp Null");
  EXPECT_TRUE(null_sound->IsSupported());

  KdTable* kd = g_kd;
  WriteRes("door.ogg", "data");
  Sound* door = kd->GetSound("door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->cache_mode, CACHE_GPUMEM);
  EXPECT_STREQ(door->file_name, "door.ogg") << "the host looks for the files itself";
  // A missing file is reported as it is with a sound plug-in.
  Sound* lost = kd->LoadSound("lost");
  EXPECT_FALSE(KdSoundFound(lost));
  EXPECT_TRUE(Popped("Sound resource 'lost' not found.\n"));
  EXPECT_EQ(kd->LoadSound("door"), door);
  EXPECT_EQ(kd->GetSoundEx("door", CACHE_FIND_ONLY), door);
  EXPECT_EQ(kd->KD_PlaySound(door, 1, 0, 1), 0);
  EXPECT_EQ(kd->SetSoundMasterVolume(1), 0);
  kd->StopSound(1);
  kd->SetSoundVolume(1, 1);
  kd->SetSoundPan(1, 1);
  kd->SetSoundPitch(1, 1);
  kd->SetSoundLooping(1, 1);
  kd->SetSoundPaused(1, 1);
  EXPECT_EQ(kd->IsSoundPlaying(1), 0);
  EXPECT_EQ(kd->GetSoundPosition(1), 0);
  kd->FadeSound(1, 1, 1);
  kd->FadeOutSound(1, 1);
  EXPECT_EQ(kd->SetMusicMasterVolume(1), 0);
  kd->PlayMusic(door, 1, 1);
  kd->PlayMusic(door, 0.5f, 1);
  EXPECT_EQ(kd->GetPlayingMusic(), nullptr);
  kd->SlideMusicVolume(0.5f, 1);
  EXPECT_EQ(kd->StopMusic(1), 0);
  EXPECT_EQ(kd->StopMusic(1), 0);
  kd->SetSoundCacheMode(door, CACHE_NOTHING);
  kd->SetSoundCacheMode(door, CACHE_GPUMEM);
  kd->ReleaseSound(door);
  kd->ReleaseSound(door);
  EXPECT_EQ(door->ref_count, 0);
  EXPECT_EQ(NewCalls(), "") << "nothing reaches the plug-in";

  // Before any implementation is installed, sounds are registered and not loaded.
  g_core.soundimp = nullptr;
  Sound* early = KD_LoadSound("early");
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->cache_mode, 0);
  EXPECT_EQ(KD_PlaySound(early, 1, 0, 1), 0);
  EXPECT_EQ(KD_StopMusic(1), 0);
}

TEST_F(SoundTest, SoundStartedAgainReloadsTheSoundsInUse) {
  WriteRes("door.wav", "RIFF");
  KD_LoadSound("door");
  KD_LoadSound("gone");
  KD_ReleaseSound(KD_LoadSound("quiet"));
  KD_LoadSound("!NONE");
  NewCalls();
  KDI_ReinitSound();
  EXPECT_EQ(NewCalls(),
            "Shutdown\nGetInterface\nInit\nLoadSoundFile door door.wav\n"
            "LoadSoundFile gone gone.wav\nLoadSoundFile gone gone.ogg\nLoadSoundFile gone gone.mp3\n");
  EXPECT_TRUE(Logged("SoundImp initialized.\n"));
  EXPECT_EQ(LogWith("Unable to reload sound").size(), 1u);
  EXPECT_TRUE(Logged("Unable to reload sound 'gone'\n"));
}

// Threads asking for the same new names at once: every reference is counted, none is lost to
// a record found half made.
TEST_F(SoundTest, ConcurrentLoadsCountEveryReference) {
  g_core.soundimp = KDI_NullSoundImp();
  constexpr int kNames = 200;
  auto load_all = [] {
    for (int i = 0; i < kNames; ++i) KD_LoadSound(("race" + std::to_string(i)).c_str());
  };
  std::thread worker(load_all);
  load_all();
  worker.join();
  EXPECT_EQ(g_core.sound_count, kNames);
  for (int i = 0; i < kNames; ++i) EXPECT_EQ(g_core.sounds[i].ref_count, 2) << g_core.sounds[i].name;
}

// Music in a position that a freed record left: the old music stops with its record, so the new
// one is not taken for "already playing" and starts.
TEST_F(SoundTest, ReleasingOrHibernatingTheMusicStopsIt) {
  for (int counting : {0, 1}) {
    SCOPED_TRACE(counting ? "hibernated" : "freed");
    program_.parameters.reference_counting = counting;
    Sound* theme = KD_LoadSound("theme");
    KD_PlayMusic(theme, 1, 0);
    NewCalls();
    KD_ReleaseSound(theme);
    EXPECT_EQ(NewCalls(), "StopMusic 0\nReleaseSoundData theme\n");
    EXPECT_EQ(g_core.music_playing, 0);
    EXPECT_EQ(KD_GetPlayingMusic(), nullptr);
    EXPECT_EQ(KD_StopMusic(1), 0) << "already stopped";

    Sound* battle = KD_LoadSound(counting ? "theme" : "battle");
    EXPECT_EQ(battle, theme) << "the same position";
    NewCalls();
    KD_PlayMusic(battle, 1, 0);
    EXPECT_EQ(NewCalls(), std::string("GetPlayingMusic\nPlayMusic ") + battle->name + " 1 0\n");
    EXPECT_EQ(KD_GetPlayingMusic(), battle);
    KD_StopMusic(0);
    program_.parameters.reference_counting = 0;
    KD_ReleaseSound(battle);
  }
  // A sound that is not the music leaves the music alone.
  program_.parameters.reference_counting = 1;
  Sound* theme = KD_LoadSound("theme");
  KD_PlayMusic(theme, 1, 0);
  KD_ReleaseSound(KD_LoadSound("door"));
  EXPECT_EQ(KD_GetPlayingMusic(), theme);
  EXPECT_EQ(g_core.music_playing, 1);
}

// Holds every load at a gate until the test opens it, so that one thread can be kept inside a load
// while another gets or releases the same sound. Counts the data it holds.
class GatedSound final : public NullSoundImp {
 public:
  bool LoadSoundFile(Sound* sound, const char*) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++loading_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --loading_;
    if (!sound->imp_data) ++held;
    sound->imp_data = this;
    return true;
  }
  void ReleaseSoundData(Sound* sound) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sound->imp_data) --held;
    sound->imp_data = nullptr;
  }
  void SetOpen(bool open) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = open;
    changed_.notify_all();
  }
  void WaitUntilLoading() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return loading_ > 0; });
  }
  int held = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int loading_ = 0;
};

// Runs `call` on a thread while another is held inside a load, then lets the load finish. A call
// that does not wait for the load has long finished before the gate opens.
void WhileLoading(GatedSound* gated, std::function<void()> loading, std::function<void()> call) {
  gated->SetOpen(false);
  std::thread loader(loading);
  gated->WaitUntilLoading();
  std::future<void> done = std::async(std::launch::async, call);
  done.wait_for(std::chrono::milliseconds(200));
  gated->SetOpen(true);
  done.get();
  loader.join();
}

// A get or a release on one thread and a load of the same sound on another settle in either order:
// a get never hands out a sound still being loaded, and a release to 0 during a load that brought
// the sound back still leaves it hibernated, its data given back.
TEST_F(SoundTest, GetsAndReleasesDuringALoadOnAnotherThreadSettleCorrectly) {
  static GatedSound gated;  // outlives the test, whatever stops it
  gated.held = 0;
  g_core.soundimp = &gated;
  int8_t seen_mode = -1;
  void* seen_data = nullptr;
  WhileLoading(
      &gated, [] { KD_LoadSound("bell"); },
      [&] {
        Sound* bell = KD_GetSound("bell");
        seen_mode = bell->cache_mode;
        seen_data = bell->imp_data;
      });
  EXPECT_EQ(seen_mode, CACHE_GPUMEM);
  EXPECT_NE(seen_data, nullptr);

  Sound* bell = KD_GetSoundEx("bell", CACHE_FIND_ONLY);
  ASSERT_NE(bell, nullptr);
  KD_ReleaseSound(bell);
  KD_ReleaseSound(bell);
  ASSERT_EQ(gated.held, 0);
  // The reference the loading thread takes is let go by another thread before its load is done.
  WhileLoading(&gated, [] { KD_LoadSound("bell"); }, [bell] { KD_ReleaseSound(bell); });
  EXPECT_EQ(bell->ref_count, 0);
  EXPECT_EQ(bell->cache_mode, 0);
  EXPECT_EQ(bell->imp_data, nullptr);
  EXPECT_EQ(gated.held, 0);
  g_core.soundimp = nullptr;
}

}  // namespace
