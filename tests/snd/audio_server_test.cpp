// A game's sound out of a real audio device. tests/snd/audio_recording.sh starts a PulseAudio
// server with a null sink, records the sink while a game plays through it (KALDE_TEST_AUDIO_SERVER
// is then set), and checks the recording with AudioRecording (KALDE_AUDIO_RECORDING names it).
// Without an audio server the game runs silently.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kalde/kalde.h"
#include "harness/game_folder.h"
#include "integration/fs_user_folder.h"
#include "sound_samples.h"

namespace {

// What the recording hears, and when (the test plays, then the checks find it in the recording).
constexpr double kToneHz = 440;
constexpr double kMusicHz = 660;

// The sound fixture game in a folder with the host, the render plug-in, snd_std and its sounds:
// from its start it plays the tone, then the music, then fades the music out and quits.
class SoundGame {
 public:
  explicit SoundGame(const char* label) : game_(label), folders_(label) {}

  // Lays the game out; `timing` adds fixture settings (when to play, stop and quit).
  void SetUp(const std::string& timing = "") {
    ASSERT_TRUE(game_.AddHost("prog_tone_music.dll"));
    ASSERT_TRUE(game_.AddBinary("snd_std.dll"));
    snd_test::Bytes tone = snd_test::MakeWav(44100, 1, 16, snd_test::Sine(kToneHz, 44100, 1, 44100));
    snd_test::Bytes music = snd_test::MakeOgg(22050, 2, snd_test::Sine(kMusicHz, 22050, 2, 11025));
    ASSERT_TRUE(game_.WriteFile("tone.wav", std::string(tone.begin(), tone.end())));
    ASSERT_TRUE(game_.WriteFile("music.ogg", std::string(music.begin(), music.end())));
    ASSERT_TRUE(game_.WriteFile("fixture.cfg", folders_.Identity() + "quit_after=0\n" + timing));
    ASSERT_TRUE(game_.WriteFile("prog.xml", "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n"
                                            "  <node id=\"APPLICATION\" name=\"Sound Game\" fps_limit=\"60\"/>\n"
                                            "  <node id=\"DEVELOPER\" logging=\"1\" console=\"1\"/>\n"
                                            "</array>\n</DATA>\n"));
  }

  // Runs the game to its end.
  void Run() {
    kalde_test::RunResult result = game_.RunHost({}, 60000);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(0, result.exit_code);
  }

  std::string Record() const { return game_.ReadFile("fixture_record.txt"); }
  std::string Log() const { return folders_.Log(1); }

 private:
  kalde_test::GameFolder game_;
  kalde_fs_integration::UserFolders folders_;  // where the log goes; removed at the end
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void ExpectLines(const std::string& text, std::initializer_list<const char*> lines) {
  for (const char* line : lines) EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
}

TEST(AudioServer, AGamePlaysAToneThenMusicThatFadesOut) {
  if (!getenv("KALDE_TEST_AUDIO_SERVER")) GTEST_SKIP() << "no audio server set up for this run";
  SoundGame game("sound-server");
  game.SetUp();
  game.Run();
  ExpectLines(game.Record(), {"sounds tone=ok music=ok", "tone channel=yes", "music playing=yes", "music stopped=1", "quit"});
  ExpectLines(game.Log(), {"snd_std: playing through Windows audio", "SoundImp initialized."});
}

// Without an audio server snd_std's Init fails, the host puts in its null implementation and the
// game runs on without sound.
TEST(GameSound, RunsSilentlyWithoutAnAudioServer) {
  if (getenv("KALDE_TEST_AUDIO_SERVER")) GTEST_SKIP() << "an audio server is set up for this run";
  SoundGame game("sound-silent");
  game.SetUp("tone_at=0\nmusic_at=0.1\nstop_at=0.2\nquit_at=0.3\n");
  game.Run();
  ExpectLines(game.Record(), {"sounds tone=ok music=ok", "tone channel=none", "music playing=none", "music stopped=0", "quit"});
  ExpectLines(game.Log(), {"snd_std: no audio output: ", "No Sound Implementation available."});
}

// Levels of 100 ms windows of the recording at one frequency (left channel). A Hann window keeps
// a window that a start, an end or a scheduling hiccup cuts from smearing into other frequencies.
std::vector<double> Windows(const std::vector<int16_t>& samples, int rate, double frequency) {
  std::vector<double> levels;
  const int window = rate / 10;
  std::vector<float> weighted(window);
  for (size_t at = 0; at + 2 * window <= samples.size(); at += 2 * window) {
    for (int i = 0; i < window; ++i)
      weighted[i] = static_cast<float>(samples[at + 2 * i] / 32768.0 * (1 - cos(2 * M_PI * i / window)));
    levels.push_back(snd_test::ToneLevel(weighted.data(), 1, window, frequency, rate, 1.0));
  }
  return levels;
}

TEST(AudioRecording, HearsTheToneAndTheMusicFadeOut) {
  const char* path = getenv("KALDE_AUDIO_RECORDING");
  if (!path) GTEST_SKIP() << "no recording to check";
  FILE* file = fopen(path, "rb");
  ASSERT_NE(nullptr, file) << path;
  std::vector<int16_t> samples;
  int16_t buffer[4096];
  size_t got;
  while ((got = fread(buffer, sizeof(int16_t), 4096, file)) > 0) samples.insert(samples.end(), buffer, buffer + got);
  fclose(file);
  const int rate = 48000;  // what the script asks the recorder for
  std::vector<double> tone = Windows(samples, rate, kToneHz), low = Windows(samples, rate, kToneHz / 2),
                      high = Windows(samples, rate, kToneHz * 2), music = Windows(samples, rate, kMusicHz);
  ASSERT_GT(tone.size(), 30u) << "recording too short";
  // The tone: its cleanest window, far above the octaves around it. On a loaded machine a late
  // refill now and then cuts a gap into the sound, which smears the windows it falls into.
  size_t best = 0;
  double ratio = 0;
  for (size_t i = 0; i < tone.size(); ++i) {
    if (tone[i] > tone[best]) best = i;
    if (tone[i] > 0.4) ratio = std::max(ratio, tone[i] / (low[i] + high[i] + 1e-9));
  }
  EXPECT_NEAR(0.5, tone[best], 0.05);
  EXPECT_GT(ratio, 300);
  // The music after it, then its fade: windows on the way down from full to silence over about a
  // second, and silence after the last of them.
  const double peak = *std::max_element(music.begin() + best, music.end());
  ASSERT_GT(peak, 0.4) << "no music heard";
  size_t last_sound = music.size() - 1;
  while (last_sound > best && music[last_sound] < 1e-4) --last_sound;
  ASSERT_LT(last_sound + 5, music.size()) << "the music never fell silent";
  size_t full = last_sound;
  while (full > best && music[full] < 0.9 * peak) --full;
  int fading = 0;
  for (size_t i = full + 1; i <= last_sound; ++i) fading += music[i] > 0.1 * peak && music[i] < 0.9 * peak;
  EXPECT_GE(fading, 5) << "the music stopped without fading";
  printf("heard: %g Hz at %.3f, %.0f times its octaves, at %.1f s; %g Hz at %.3f, fading over %d windows, "
         "silent from %.1f s\n", kToneHz, tone[best], ratio, best / 10.0, kMusicHz, peak, fading, (last_sound + 1) / 10.0);
}

}  // namespace
