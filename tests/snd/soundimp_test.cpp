// The plug-in object as the host drives it: files through a kd table of files held in memory,
// frames pulled from a fake output; and the shipped DLLs' export.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "kalde/kalde.h"
#include "kalde/sound_std.h"
#include "snd_std/soundimp_std.h"
#include "memory_host.h"

namespace snd_std {
namespace {

constexpr int kRate = 48000;

// The output the tests drive: a fixed rate, or no device at all.
struct FakeOutput final : AudioOutput {
  static bool device_present;
  static RenderFunction render;
  bool Open(std::string* error) override {
    ++opens;
    if (!device_present) *error = "no audio output device (0x80070490)";
    return device_present;
  }
  int sample_rate() const override { return rate; }
  bool Start(RenderFunction r, std::string*) override {
    render = std::move(r);
    return true;
  }
  void Close() override { render = nullptr; }
  std::string Describe() const override { return "fake"; }
  bool Lost() const override { return device_lost; }
  bool DefaultChanged() const override { return default_changed; }
  static bool device_lost;
  static bool default_changed;
  static int opens;
  static int rate;
};
bool FakeOutput::device_present = true;
bool FakeOutput::device_lost = false;
bool FakeOutput::default_changed = false;
int FakeOutput::opens = 0;
int FakeOutput::rate = kRate;
RenderFunction FakeOutput::render;
std::unique_ptr<AudioOutput> MakeFakeOutput() { return std::unique_ptr<AudioOutput>(new FakeOutput); }

class SoundImpTest : public ::testing::Test {
 protected:
  SoundImpTest() {
    FakeOutput::device_present = true;
    FakeOutput::device_lost = false;
    FakeOutput::default_changed = false;
    FakeOutput::rate = kRate;
    now_ms = 5000;
    imp.set_clock([] { return now_ms; });
    host.files["beep.wav"] = snd_test::MakeWav(kRate, 1, 16, std::vector<int16_t>(kRate / 2, 16384));
    host.files["tone.ogg"] = snd_test::MakeOgg(22050, 1, snd_test::Sine(440, 22050, 1, 22050 / 2));
    host.files["broken.wav"] = snd_test::Bytes(host.files["beep.wav"].begin(), host.files["beep.wav"].begin() + 30);
    host.files["song.mp3"] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0};
    core = host.core;
  }
  ~SoundImpTest() override {
    imp.Shutdown();
    for (Sound& sound : sounds) imp.ReleaseSoundData(&sound);
    EXPECT_EQ(0, host.open_files);
  }
  Sound* NewSound(const char* name) {
    Sound& sound = sounds[used++];
    sound.name = const_cast<char*>(name);
    return &sound;
  }
  Sound* Loaded(const char* name, const char* path) {
    Sound* sound = NewSound(name);
    EXPECT_TRUE(imp.LoadSoundFile(sound, path)) << path;
    return sound;
  }
  std::vector<float> Pull(int frames) {
    std::vector<float> out(2 * frames);
    FakeOutput::render(out.data(), frames);
    return out;
  }
  bool Logged(const std::string& line) const { return host.Logged(line); }
  std::string Log() const { return host.LogText(); }

  static uint32_t now_ms;
  snd_test::MemoryHost host;
  EngineCore* core;
  Sound sounds[8] = {};
  int used = 0;
  SoundImpStd imp{false, MakeFakeOutput};
};

uint32_t SoundImpTest::now_ms = 0;

TEST_F(SoundImpTest, WithoutADeviceInitFailsAndEveryOperationStaysHarmless) {
  FakeOutput::device_present = false;
  EXPECT_FALSE(imp.Init(core, nullptr));
  EXPECT_TRUE(Logged("WARNING snd_std: no audio output: no audio output device (0x80070490).\n")) << Log();
  Sound* beep = Loaded("beep", "beep.wav");
  EXPECT_EQ(0, imp.KD_PlaySound(beep, 1, 0, 1));
  imp.Op8(5);
  imp.Op16(0, -0.1f, 1);
  EXPECT_FALSE(imp.Op14(5));
  EXPECT_EQ(0, imp.Op15(5));
  EXPECT_EQ(0, imp.Op6(0.5f));
  imp.PlayMusic(beep, 1, 0);
  EXPECT_EQ(nullptr, imp.GetPlayingMusic());
  EXPECT_FALSE(imp.StopMusic(1));
  imp.BeginFrame();
  imp.EndFrame();
  // A later Init with a device works.
  FakeOutput::device_present = true;
  EXPECT_TRUE(imp.Init(core, nullptr));
  EXPECT_TRUE(Logged("SYSTEM snd_std: playing through Windows audio (fake).\n")) << Log();
}

// The device goes away (unplugged) and comes back, then the default device changes: each time the
// plug-in moves to the default device, keeping the channel and the music where they were, with one
// line for the loss and one for the recovery, trying at most once a second meanwhile.
TEST_F(SoundImpTest, ALostOrChangedDeviceIsReplacedByTheDefaultOneKeepingWhatPlays) {
  imp.set_stream_thread(false);
  ASSERT_TRUE(imp.Init(core, nullptr));
  Sound* beep = Loaded("beep", "beep.wav");
  Sound* music = Loaded("tone", "tone.ogg");
  KdSoundChannel channel = imp.KD_PlaySound(beep, 1, 0, 1);
  imp.Op12(channel, 1);  // loop
  imp.PlayMusic(music, 1, 0);
  imp.streamer()->Pump();
  Pull(kRate / 10);
  const int32_t position = imp.Op15(channel);

  FakeOutput::device_lost = true;
  FakeOutput::device_present = false;
  host.log.clear();
  const int opens = FakeOutput::opens;
  imp.EndFrame();  // the loss is seen and a first try made at once
  EXPECT_EQ(opens + 1, FakeOutput::opens);
  now_ms += 999;
  imp.EndFrame();
  EXPECT_EQ(opens + 1, FakeOutput::opens) << "not again within a second";
  now_ms += 1;
  imp.EndFrame();
  EXPECT_EQ(opens + 2, FakeOutput::opens);
  ASSERT_EQ(1u, host.log.size()) << Log();
  EXPECT_TRUE(Logged("WARNING snd_std: the audio device stopped; sound comes back when a device is available.\n"))
      << Log();

  // Back, at another rate.
  FakeOutput::device_lost = false;
  FakeOutput::device_present = true;
  FakeOutput::rate = 44100;
  now_ms += 1000;
  imp.EndFrame();
  EXPECT_EQ(opens + 3, FakeOutput::opens);
  EXPECT_TRUE(Logged("SYSTEM snd_std: playing through Windows audio again (fake).\n")) << Log();
  EXPECT_EQ(2u, host.log.size()) << Log();
  ASSERT_TRUE(FakeOutput::render);
  EXPECT_TRUE(imp.Op14(channel));
  EXPECT_EQ(position, imp.Op15(channel)) << "nothing played while there was no device";
  EXPECT_EQ(music, imp.GetPlayingMusic());
  EXPECT_EQ(44100, imp.mixer()->output_rate());
  std::vector<float> out = Pull(4410);
  EXPECT_NEAR(position + 100, imp.Op15(channel), 1);
  EXPECT_GT(snd_test::ToneLevel(out.data(), 2, 4410, 440, 44100, 1.0), 0.3) << "the music sounds again";

  // The default device changes: the move is made at once.
  host.log.clear();
  FakeOutput::default_changed = true;
  imp.EndFrame();
  FakeOutput::default_changed = false;
  imp.EndFrame();
  EXPECT_EQ(opens + 4, FakeOutput::opens);
  EXPECT_EQ(2u, host.log.size()) << Log();
  EXPECT_TRUE(Logged("INFO snd_std: the default audio device changed; moving to it.\n")) << Log();
  EXPECT_TRUE(imp.Op14(channel));
  EXPECT_EQ(music, imp.GetPlayingMusic());
}

TEST_F(SoundImpTest, LoadingSetsTheDataAndRefusesBadFilesWithAWarning) {
  ASSERT_TRUE(imp.Init(core, nullptr));
  Sound* beep = Loaded("beep", "beep.wav");
  ASSERT_NE(nullptr, beep->imp_data);
  EXPECT_GE(beep->memory_size, kRate / 2 * 2);
  Sound* tone = Loaded("tone", "tone.ogg");
  EXPECT_GE(tone->memory_size, 22050 / 2 * 2);

  struct Case {
    const char* path;
    const char* warning;
  } cases[] = {
      {"missing.wav", nullptr},  // the host tries the next ending and reports itself
      {"broken.wav", "WARNING snd_std: cannot load sound 'broken.wav': chunk runs past the end of the file.\n"},
      {"song.mp3", "WARNING snd_std: cannot load sound 'song.mp3': MP3 is not supported: convert the sound to Ogg "
                   "Vorbis or WAV.\n"},
  };
  for (const Case& c : cases) {
    host.log.clear();
    Sound* sound = NewSound(c.path);
    EXPECT_FALSE(imp.LoadSoundFile(sound, c.path));
    EXPECT_EQ(nullptr, sound->imp_data);
    EXPECT_EQ(0, sound->memory_size);
    if (c.warning) {
      EXPECT_TRUE(Logged(c.warning)) << Log();
    } else {
      EXPECT_TRUE(host.log.empty()) << Log();
    }
    EXPECT_EQ(0, imp.KD_PlaySound(sound, 1, 0, 1));
  }
  // Loading again replaces the data; releasing clears it, and data not ours is left alone.
  EXPECT_TRUE(imp.LoadSoundFile(beep, "beep.wav"));
  imp.ReleaseSoundData(beep);
  EXPECT_EQ(nullptr, beep->imp_data);
  EXPECT_EQ(0, beep->memory_size);
  int foreign = 0;
  beep->imp_data = &foreign;
  imp.ReleaseSoundData(beep);
  EXPECT_EQ(&foreign, beep->imp_data);
  EXPECT_EQ(0, imp.KD_PlaySound(beep, 1, 0, 1));
  beep->imp_data = nullptr;
}

TEST_F(SoundImpTest, ForwardedOperationsReachTheChannel) {
  ASSERT_TRUE(imp.Init(core, nullptr));
  Sound* beep = Loaded("beep", "beep.wav");
  KdSoundChannel channel = imp.KD_PlaySound(beep, 0.5f, -1, 1);
  ASSERT_NE(0, channel);
  std::vector<float> out = Pull(100);
  EXPECT_NEAR(0.25f, out[0], 1e-4);
  EXPECT_EQ(0.0f, out[1]);
  // A sound released while it plays goes on to its end.
  imp.ReleaseSoundData(beep);
  imp.Op10(channel, 0);     // pan
  imp.Op9(channel, 1);      // volume
  Pull(kRate / 100);
  out = Pull(100);
  EXPECT_NEAR(0.5f, out[1], 1e-4);
  EXPECT_TRUE(imp.Op14(channel));
  EXPECT_NEAR(14, imp.Op15(channel), 1);  // 680 frames pulled
  imp.Op13(channel, 1);  // pause
  Pull(kRate);
  EXPECT_TRUE(imp.Op14(channel));
  imp.Op13(channel, 0);
  imp.Op12(channel, 1);  // loop
  Pull(kRate);
  EXPECT_TRUE(imp.Op14(channel));
  imp.Op16(channel, KD_SOUND_OP16_DEFAULT_VALUE, 0.1f);  // what kd 68 sends: fade out and stop
  Pull(kRate / 5);
  EXPECT_FALSE(imp.Op14(channel));
  // Master volumes report in percent; a negative value only asks.
  EXPECT_EQ(100, imp.Op6(KD_SND_QUERY));
  EXPECT_EQ(30, imp.Op6(0.3f));
  EXPECT_EQ(30, imp.Op6(-1));
  EXPECT_EQ(100, imp.Op19(2));
  EXPECT_EQ(0, imp.Op19(0));
}

TEST_F(SoundImpTest, MusicStreamsFromItsOwnFileUntilStopped) {
  imp.set_stream_thread(false);
  ASSERT_TRUE(imp.Init(core, nullptr));
  Sound* music = Loaded("tone", "tone.ogg");
  imp.PlayMusic(music, 1, 0);
  EXPECT_EQ(music, imp.GetPlayingMusic());
  EXPECT_EQ(1, host.open_files);  // the stream has its own handle; loading closed its own
  std::vector<float> out;
  for (int i = 0; i < 100; ++i) {  // a second, the half-second file looping
    imp.streamer()->Pump();
    std::vector<float> block = Pull(kRate / 100);
    out.insert(out.end(), block.begin(), block.end());
  }
  EXPECT_NEAR(0.5, snd_test::ToneLevel(out.data() + kRate, 2, kRate / 2, 440, kRate, 1.0), 0.05);
  EXPECT_TRUE(imp.StopMusic(0.1f));
  EXPECT_EQ(nullptr, imp.GetPlayingMusic());
  EXPECT_FALSE(imp.StopMusic(0.1f));
  Pull(kRate / 5);
  imp.streamer()->Pump();
  EXPECT_EQ(0, host.open_files);
  // Music whose sound is released stops at once: its record may hold another sound next.
  imp.PlayMusic(music, 1, 0);
  imp.ReleaseSoundData(music);
  EXPECT_EQ(nullptr, imp.GetPlayingMusic());
  EXPECT_FALSE(imp.StopMusic(0));
  Pull(kRate / 50);
  imp.streamer()->Pump();
  EXPECT_EQ(0, host.open_files);
  // Music that was never loaded is refused with a warning.
  imp.PlayMusic(NewSound("nothing"), 1, 0);
  EXPECT_TRUE(Logged("WARNING snd_std: music 'nothing' is not loaded (file missing or damaged).\n")) << Log();
  EXPECT_EQ(nullptr, imp.GetPlayingMusic());
}

TEST_F(SoundImpTest, TheDeveloperBuildLogsCallsAndWarnsAboutDoubtfulValues) {
  SoundImpStd dev(true, MakeFakeOutput);
  ASSERT_TRUE(dev.Init(core, nullptr));
  EXPECT_STREQ("snd_dev", dev.GetName());
  Sound* beep = NewSound("beep");
  ASSERT_TRUE(dev.LoadSoundFile(beep, "beep.wav"));
  KdSoundChannel channel = dev.KD_PlaySound(beep, 1.5f, 0, 1);
  EXPECT_NE(0, channel);
  EXPECT_TRUE(Logged("POPUP PlaySound: volume 1.5 is outside 0..1; using the nearest.\n")) << Log();
  EXPECT_TRUE(Logged("INFO snd_dev PlaySound('beep', 1.5, 0, 1) = " + std::to_string(channel) + "\n")) << Log();
  dev.Op16(channel, 0.5f, 100);
  EXPECT_TRUE(Logged("POPUP Fade: time 100 is outside 0..60; using the nearest.\n")) << Log();
  Sound* nothing = NewSound("nothing");
  EXPECT_EQ(0, dev.KD_PlaySound(nothing, 1, 0, 1));
  EXPECT_TRUE(Logged("POPUP PlaySound: sound 'nothing' is not loaded (file missing or damaged).\n")) << Log();
  dev.ReleaseSoundData(beep);
  dev.Shutdown();

  // The standard build says nothing about the same calls.
  host.log.clear();
  ASSERT_TRUE(imp.Init(core, nullptr));
  Sound* again = Loaded("beep", "beep.wav");
  imp.KD_PlaySound(again, 1.5f, 0, 1);
  for (const std::string& line : host.log) EXPECT_EQ(0u, line.find("SYSTEM")) << line;
}

TEST(SoundPluginLibraries, ExportTheInterfaceAndFailInitCleanlyWithoutADevice) {
  for (const char* name : {"snd_std.dll", "snd_dev.dll"}) {
    HMODULE library = LoadLibraryA(name);
    ASSERT_NE(nullptr, library) << name;
    auto get = reinterpret_cast<KdSoundImpGetInterfaceFn>(
        reinterpret_cast<void*>(GetProcAddress(library, KD_SOUNDIMP_EXPORT_NAME)));
    ASSERT_NE(nullptr, get) << name;
    SoundImp* imp = get();
    ASSERT_NE(nullptr, imp);
    EXPECT_EQ(imp, get());
    EXPECT_STREQ(std::string(name).substr(0, 7).c_str(), imp->GetName());
    EXPECT_TRUE(imp->IsSupported());
    // The tests run without an audio server unless one is set up for them.
    if (!getenv("KALDE_TEST_AUDIO_SERVER")) {
      snd_test::MemoryHost host;
      EXPECT_FALSE(imp->Init(host.core, nullptr)) << name;
      // One warning; snd_dev also traces the call.
      const std::string warning = "WARNING " + std::string(name).substr(0, 7) + ": no audio output: ";
      int warnings = 0;
      for (const std::string& line : host.log) warnings += line.compare(0, warning.size(), warning) == 0;
      EXPECT_EQ(1, warnings) << host.LogText();
      EXPECT_EQ(name[4] == 'd' ? 2u : 1u, host.log.size()) << host.LogText();
      imp->Shutdown();
    }
    FreeLibrary(library);
  }
}

}  // namespace
}  // namespace snd_std
