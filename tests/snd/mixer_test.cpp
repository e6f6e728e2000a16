// Channel and music logic of the mixer, rendered by hand as a fake output would pull it.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>

#include "snd_std/mixer.h"
#include "snd_std/music_streamer.h"
#include "sound_samples.h"

namespace snd_std {
namespace {

constexpr int kRate = 48000;

std::shared_ptr<const PcmSound> Pcm(int rate, int channels, std::vector<int16_t> samples) {
  auto pcm = std::make_shared<PcmSound>();
  pcm->sample_rate = rate;
  pcm->channels = channels;
  pcm->samples = std::move(samples);
  return pcm;
}

// A constant level: easy to read back through gains and pans.
std::shared_ptr<const PcmSound> Constant(int frames, int16_t level = 16384, int rate = kRate) {
  return Pcm(rate, 1, std::vector<int16_t>(frames, level));
}

class MixerTest : public ::testing::Test {
 protected:
  // Renders `frames` and returns them (stereo floats).
  std::vector<float> Render(int frames) {
    std::vector<float> out(2 * frames);
    mixer.Render(out.data(), frames);
    return out;
  }
  double Level(const std::vector<float>& out, int side, double frequency = 440) {
    return snd_test::ToneLevel(out.data() + side, 2, static_cast<int>(out.size() / 2), frequency, kRate, 1.0);
  }
  Mixer mixer{kRate};
};

TEST_F(MixerTest, VolumePanAndMasterVolumeScaleEachSide) {
  struct Case {
    float volume, pan, master, left, right;
  } cases[] = {{1, 0, 1, 0.5f, 0.5f},     {0.5f, 0, 1, 0.25f, 0.25f}, {1, -1, 1, 0.5f, 0},
               {1, 0.5f, 1, 0.25f, 0.5f}, {1, 0, 0.5f, 0.25f, 0.25f}, {3, 7, 1, 0, 0.5f}};
  for (const Case& c : cases) {
    Mixer m(kRate);
    m.SetMasterVolume(Mixer::kEffects, c.master);
    ASSERT_NE(0, m.Play(Constant(kRate), nullptr, c.volume, c.pan, 1));
    std::vector<float> out(2 * 512);
    m.Render(out.data(), 256);  // the master volume's change glides over the first block
    m.Render(out.data(), 512);
    EXPECT_NEAR(c.left, out[1000], 1e-4) << c.volume << " " << c.pan;
    EXPECT_NEAR(c.right, out[1001], 1e-4) << c.volume << " " << c.pan;
  }
}

TEST_F(MixerTest, PitchAndSampleRateChangeTheFrequencyHeard) {
  // A 440 Hz tone recorded at 22050 Hz, played at pitch 2: 880 Hz at the output's rate.
  KdSoundChannel channel = mixer.Play(Pcm(22050, 1, snd_test::Sine(440, 22050, 1, 22050)), nullptr, 1, 0, 2);
  ASSERT_NE(0, channel);
  std::vector<float> out = Render(4800);
  EXPECT_NEAR(0.5, Level(out, 0, 880), 0.02);
  EXPECT_LT(Level(out, 0, 440), 0.01);
  EXPECT_NEAR(200, mixer.PositionMs(channel), 1);  // 0.1 s at twice the speed
}

// The strongest component of the left channel from 50 Hz to near the Nyquist frequency, more than
// 200 Hz away from `expected` (0: none). A Blackman-Harris window keeps a strong tone out of the
// other frequencies' readings.
double StrongestOther(const std::vector<float>& out, int rate, double expected) {
  const int count = static_cast<int>(out.size() / 2);
  std::vector<float> windowed(count);
  double window_sum = 0;
  for (int i = 0; i < count; ++i) {
    const double x = 2 * M_PI * i / (count - 1);
    const double w = 0.35875 - 0.48829 * cos(x) + 0.14128 * cos(2 * x) - 0.01168 * cos(3 * x);
    windowed[i] = static_cast<float>(out[2 * i] * w);
    window_sum += w;
  }
  double strongest = 0;
  for (double f = 50; f < rate / 2.0 - 100; f += 10) {
    if (expected > 0 && fabs(f - expected) < 200) continue;
    strongest = std::max(strongest, snd_test::ToneLevel(windowed.data(), 1, count, f, rate, 1.0) * count / window_sum);
  }
  return strongest;
}

TEST_F(MixerTest, PitchAndRateChangesFoldNothingBack) {
  // Tones at -3 dBFS through the real mixer; whatever else comes out must stay 50 dB below them.
  struct Case {
    int source_rate, output_rate, channels;
    float pitch;
    double tone, heard;  // heard: 0 when the tone is above what the output can carry
  } cases[] = {
      {44100, 44100, 1, 2, 15000, 0},     // read two frames per frame: the alias would be at 14.1 kHz
      {44100, 48000, 2, 2, 15000, 0},     // and here at 18 kHz
      {44100, 44100, 1, 2, 5000, 10000},  // what fits is kept
      {22050, 48000, 1, 1, 5000, 5000},   // a low-rate sound: its image would be at 17.05 kHz
      {48000, 44100, 2, 1.3f, 10000, 13000},
  };
  const double amplitude = 0.7;
  for (const Case& c : cases) {
    Mixer m(c.output_rate);
    const int source_frames = c.source_rate;
    KdSoundChannel channel = m.Play(
        Pcm(c.source_rate, c.channels, snd_test::Sine(c.tone, c.source_rate, c.channels, source_frames, amplitude)),
        nullptr, 1, 0, c.pitch);
    ASSERT_NE(0, channel);
    m.SetLooping(channel, true);
    std::vector<float> out(2 * 4096);
    m.Render(out.data(), 4096);  // past the start
    m.Render(out.data(), 4096);
    const double other = StrongestOther(out, c.output_rate, c.heard);
    EXPECT_LT(20 * log10(other / amplitude), -50)
        << c.tone << " Hz at pitch " << c.pitch << ", " << c.source_rate << " Hz into " << c.output_rate << " Hz";
    if (c.heard > 0) {
      EXPECT_NEAR(amplitude, snd_test::ToneLevel(out.data(), 2, 4096, c.heard, c.output_rate, 1.0), 0.05) << c.tone;
    }
  }
}

TEST_F(MixerTest, TheLimiterKeepsLoudMixesUnderFullScaleWithoutClipping) {
  // A full-scale 1 kHz tone, once and eight times over (eight times full scale summed).
  std::shared_ptr<const PcmSound> tone = Pcm(kRate, 1, snd_test::Sine(1000, kRate, 1, kRate, 1.0));
  struct Case {
    int voices;
    double low, high;  // the tone's level once the gain has settled
  } cases[] = {{1, 0.944, 1.0}, {8, 0.944, 0.995}};
  for (const Case& c : cases) {
    Mixer m(kRate);
    std::vector<KdSoundChannel> channels;
    for (int i = 0; i < c.voices; ++i) channels.push_back(m.Play(tone, nullptr, 1, 0, 1));
    for (KdSoundChannel channel : channels) m.SetLooping(channel, true);
    std::vector<float> out(2 * kRate / 2);
    m.Render(out.data(), kRate / 2);
    float peak = 0;
    for (float sample : out) peak = std::max(peak, fabsf(sample));
    EXPECT_LE(peak, 0.99f) << c.voices;
    std::vector<float> tail(out.end() - kRate / 4 * 2, out.end());
    EXPECT_GE(Level(tail, 0, 1000), c.low) << c.voices;
    EXPECT_LE(Level(tail, 0, 1000), c.high) << c.voices;
    // Clipped, the sum would be nearly a square wave, with a third harmonic of about 0.4.
    EXPECT_LT(Level(tail, 0, 3000), 1e-3) << c.voices;
    EXPECT_LT(Level(tail, 1, 5000), 1e-3) << c.voices;

    // Once they stop, the gain recovers and a quieter sound comes through bit for bit.
    for (KdSoundChannel channel : channels) m.Stop(channel);
    std::vector<int16_t> quiet = snd_test::Sine(440, kRate, 1, kRate, 0.8);
    m.SetLooping(m.Play(Pcm(kRate, 1, quiet), nullptr, 1, 0, 1), true);
    m.Render(out.data(), kRate / 2);
    m.Render(out.data(), kRate / 2);
    m.Render(out.data(), kRate / 4);
    for (int i = 0; i < kRate / 4; ++i) ASSERT_EQ(quiet[i] / 32768.0f, out[2 * i]) << c.voices << " at " << i;
  }
}

TEST_F(MixerTest, AOneShotEndsAndItsHandleGoesStale) {
  KdSoundChannel first = mixer.Play(Constant(1000), nullptr, 1, 0, 1);
  ASSERT_NE(0, first);
  Render(500);
  EXPECT_TRUE(mixer.IsPlaying(first));
  EXPECT_NEAR(10, mixer.PositionMs(first), 1);
  Render(600);
  EXPECT_FALSE(mixer.IsPlaying(first));
  // The next sound may get the same channel: the old handle must not reach it.
  KdSoundChannel second = mixer.Play(Constant(kRate), nullptr, 1, 0, 1);
  ASSERT_NE(0, second);
  EXPECT_NE(first, second);
  mixer.Stop(first);
  mixer.SetVolume(first, 0);
  EXPECT_TRUE(mixer.IsPlaying(second));
  EXPECT_NEAR(0.5f, Render(64)[100], 1e-4);
  EXPECT_EQ(0, mixer.PositionMs(first));
  for (KdSoundChannel bad : {0, -1, -64, 0x7FFFFFFF}) EXPECT_FALSE(mixer.IsPlaying(bad)) << bad;
}

TEST_F(MixerTest, LoopingPlaysOnAndPausingKeepsThePlace) {
  KdSoundChannel channel = mixer.Play(Constant(1000), nullptr, 1, 0, 1);
  mixer.SetLooping(channel, true);
  Render(5000);
  EXPECT_TRUE(mixer.IsPlaying(channel));
  EXPECT_NEAR(0.5f, Render(16)[0], 1e-4);
  mixer.SetPaused(channel, true);
  const int32_t at = mixer.PositionMs(channel);
  std::vector<float> paused = Render(2000);
  EXPECT_EQ(0.0f, paused[3000]);
  EXPECT_EQ(at, mixer.PositionMs(channel));
  EXPECT_TRUE(mixer.IsPlaying(channel));
  mixer.SetPaused(channel, false);
  mixer.SetLooping(channel, false);
  Render(1100);
  EXPECT_FALSE(mixer.IsPlaying(channel));
}

TEST_F(MixerTest, FadesSlideTheVolumeAndANegativeTargetStops) {
  // Quarter-scale sounds: together they stay below the limiter's knee.
  KdSoundChannel a = mixer.Play(Constant(10 * kRate, 8192), nullptr, 1, 0, 1);
  KdSoundChannel b = mixer.Play(Constant(10 * kRate, 8192), nullptr, 1, 0, 1);
  mixer.Fade(a, 0.5f, 0.1f);
  mixer.Fade(b, -0.1f, 0.1f);
  std::vector<float> out = Render(kRate / 20);  // halfway
  EXPECT_NEAR(0.25f * 0.75f + 0.25f * 0.5f, out.back(), 0.005);
  Render(kRate / 20 + 10);
  EXPECT_TRUE(mixer.IsPlaying(a));
  EXPECT_FALSE(mixer.IsPlaying(b));
  EXPECT_NEAR(0.125f, Render(16)[0], 1e-3);
  // Channel 0: every channel fades out.
  KdSoundChannel c = mixer.Play(Constant(10 * kRate), nullptr, 1, 0, 1);
  mixer.Fade(0, -0.1f, 0.05f);
  Render(kRate / 10);
  EXPECT_EQ(0, mixer.ActiveChannels());
  EXPECT_FALSE(mixer.IsPlaying(c));
}

TEST_F(MixerTest, AFullMixerTakesOverTheOldestOneShotButKeepsLoopingSounds) {
  std::vector<KdSoundChannel> channels;
  for (int i = 0; i < kChannelCount; ++i) channels.push_back(mixer.Play(Constant(kRate), nullptr, 0.01f, 0, 1));
  mixer.SetLooping(channels[0], true);
  KdSoundChannel extra = mixer.Play(Constant(kRate), nullptr, 1, 0, 1);
  ASSERT_NE(0, extra);
  EXPECT_TRUE(mixer.IsPlaying(channels[0]));
  EXPECT_FALSE(mixer.IsPlaying(channels[1]));
  EXPECT_EQ(kChannelCount, mixer.ActiveChannels());
  // Nothing but looping sounds: refused.
  for (int i = 0; i < kChannelCount; ++i) mixer.SetLooping(i == 1 ? extra : channels[i], true);
  EXPECT_EQ(0, mixer.Play(Constant(kRate), nullptr, 1, 0, 1));
}

// Music from a WAV in memory, pumped by hand.
class MusicTest : public MixerTest {
 protected:
  std::shared_ptr<MusicStream> Stream(const snd_test::Bytes& file, const char* name) {
    auto source = std::unique_ptr<ByteSource>(new MemorySource(file.data(), file.size()));
    std::string error;
    std::unique_ptr<AudioDecoder> decoder = OpenDecoder(source.get(), name, &error);
    EXPECT_TRUE(decoder) << error;
    auto stream = std::make_shared<MusicStream>(std::move(source), std::move(decoder), name);
    streamer.Add(stream);
    return stream;
  }
  // Renders `seconds` in 10 ms blocks, pumping between them as the thread would.
  std::vector<float> Play(double seconds) {
    std::vector<float> all;
    for (int block = 0; block < seconds * 100; ++block) {
      streamer.Pump();
      std::vector<float> out = Render(kRate / 100);
      all.insert(all.end(), out.begin(), out.end());
    }
    return all;
  }
  std::vector<std::string> failures;
  MusicStreamer streamer{[this](const MusicStream& s) { failures.push_back(s.name() + ": " + s.error()); }};
  // 0.3 s of 440 Hz at 22050 Hz: the music loops several times in every test.
  snd_test::Bytes tone = snd_test::MakeWav(22050, 2, 16, snd_test::Sine(440, 22050, 2, 6615));
  snd_test::Bytes low = snd_test::MakeWav(22050, 1, 16, snd_test::Sine(220, 22050, 1, 6615));
};

TEST_F(MusicTest, StreamsLoopingMusicThenFadesItOutToSilence) {
  int music_tag = 0;
  mixer.PlayMusic(Stream(tone, "tone.wav"), &music_tag, 0.8f, 0);
  EXPECT_EQ(&music_tag, mixer.PlayingMusic());
  std::vector<float> out = Play(1.0);  // past three ends of the file
  std::vector<float> tail(out.end() - kRate, out.end());
  EXPECT_NEAR(0.4, Level(tail, 0), 0.03);
  EXPECT_NEAR(0.4, Level(tail, 1), 0.03);
  mixer.SetMasterVolume(Mixer::kMusic, 0.5f);
  out = Play(0.2);
  EXPECT_NEAR(0.2, Level(std::vector<float>(out.end() - kRate / 10 * 2, out.end()), 0), 0.02);

  EXPECT_TRUE(mixer.StopMusic(0.5f));
  EXPECT_EQ(nullptr, mixer.PlayingMusic());
  EXPECT_FALSE(mixer.StopMusic(0.5f));
  out = Play(0.6);
  std::vector<float> end(out.end() - kRate / 20 * 2, out.end());
  for (float sample : end) ASSERT_EQ(0.0f, sample);
  streamer.Pump();
  EXPECT_EQ(0u, streamer.StreamCount());  // the stream and its file are gone
  EXPECT_TRUE(failures.empty());
}

TEST_F(MusicTest, NewMusicFadesInWhileTheOldFadesOut) {
  int first = 1, second = 2;
  mixer.PlayMusic(Stream(low, "low.wav"), &first, 1, 0);
  Play(0.3);
  mixer.PlayMusic(Stream(tone, "tone.wav"), &second, 1, 1.0f);
  EXPECT_EQ(&second, mixer.PlayingMusic());
  std::vector<float> out = Play(0.5);
  std::vector<float> middle(out.begin() + 2 * kRate * 2 / 10, out.begin() + 2 * kRate * 3 / 10);
  EXPECT_GT(Level(middle, 0, 220), 0.1);
  EXPECT_GT(Level(middle, 0, 440), 0.1);
  out = Play(0.7);
  std::vector<float> last(out.end() - kRate / 10 * 2, out.end());
  EXPECT_LT(Level(last, 0, 220), 0.001);
  EXPECT_NEAR(0.5, Level(last, 0, 440), 0.03);
  // Sliding the current music's volume.
  mixer.SlideMusicVolume(0.2f, 0.2f);
  out = Play(0.4);
  EXPECT_NEAR(0.1, Level(std::vector<float>(out.end() - kRate / 10 * 2, out.end()), 0, 440), 0.01);
}

TEST_F(MusicTest, MusicRunsOnWithoutASeamBetweenBlocks) {
  // 132 whole cycles of 440 Hz: the loop itself joins cleanly, so anything but the tone is a seam
  // where one block's frames meet the next (a frame lost or played twice).
  snd_test::Bytes files[2];  // read by the streams as long as they live
  int tag = 0;
  for (int i = 0; i < 2; ++i) {
    const int rate = i == 0 ? kRate : 44100;  // added as it is, then resampled
    files[i] = snd_test::MakeWav(rate, 2, 16, snd_test::Sine(440, rate, 2, rate * 3 / 10));
    mixer.PlayMusic(Stream(files[i], "loop.wav"), &tag, 1, 0);
    std::vector<float> out = Play(0.7);
    std::vector<float> tail(out.end() - 2 * 16384, out.end());
    EXPECT_NEAR(0.5, Level(tail, 0, 440), 0.01) << rate;
    EXPECT_LT(StrongestOther(tail, kRate, 440), 0.5 * 0.003) << rate;  // -50 dB
  }
  EXPECT_TRUE(failures.empty());
}

// A file that stops giving bytes part-way, as a read error or a vanished disk would.
class BreakingSource final : public ByteSource {
 public:
  BreakingSource(const snd_test::Bytes& file, size_t good) : memory_(file.data(), file.size()), good_(good) {}
  size_t Read(void* buffer, size_t size) override {
    if (memory_.Tell() + static_cast<int64_t>(size) > static_cast<int64_t>(good_)) return 0;
    return memory_.Read(buffer, size);
  }
  bool Seek(int64_t offset) override { return memory_.Seek(offset); }
  int64_t Tell() const override { return memory_.Tell(); }
  int64_t Size() const override { return memory_.Size(); }

 private:
  MemorySource memory_;
  size_t good_;
};

TEST_F(MusicTest, MusicWhoseFileBreaksStopsWithAReport) {
  auto source = std::unique_ptr<ByteSource>(new BreakingSource(tone, tone.size() / 2));
  std::string error;
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(source.get(), "broken.wav", &error);
  ASSERT_TRUE(decoder) << error;
  auto stream = std::make_shared<MusicStream>(std::move(source), std::move(decoder), "broken.wav");
  streamer.Add(stream);
  int tag = 0;
  mixer.PlayMusic(stream, &tag, 1, 0);
  std::vector<float> out = Play(0.5);
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ("broken.wav: file ends inside its sound data", failures[0]);
  // What was decoded before the break played; then the music is over.
  EXPECT_GT(Level(std::vector<float>(out.begin(), out.begin() + kRate / 10), 0), 0.3);
  EXPECT_EQ(nullptr, mixer.PlayingMusic());
  EXPECT_FALSE(mixer.StopMusic(0));
  EXPECT_EQ(0u, streamer.StreamCount());
}

}  // namespace
}  // namespace snd_std
