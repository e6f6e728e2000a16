// The WAV and Ogg Vorbis decoders on files made here, sound and damaged.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <functional>

#include "snd_std/audio_decoder.h"
#include "snd_std/pcm_sound.h"
#include "sound_samples.h"

namespace snd_std {
namespace {

using snd_test::Bytes;

struct Decoded {
  bool ok = false;
  std::string error;
  PcmSound pcm;
};

// Opens the bytes as a file called name and decodes it all. A null decoder leaves ok false with
// the reason in error. The limit, 1 << 24 or 16777216, is far above the length of the sounds made
// here.
Decoded Decode(const Bytes& file, const char* name = "sound") {
  Decoded result;
  MemorySource source(file.data(), file.size());
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(&source, name, &result.error);
  if (decoder) result.ok = DecodeAll(decoder.get(), 1 << 24, &result.pcm, &result.error);
  return result;
}

TEST(WavDecoder, DecodesPcmOfEveryDepthAndLayout) {
  struct Case {
    int rate, channels, bits;
  } cases[] = {{1000, 1, 16}, {7418, 1, 8}, {8000, 1, 8}, {22050, 2, 8}, {44100, 1, 16}, {48000, 2, 16}, {192000, 2, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "-bit");
    // A tenth of a second by integer division: 7418 Hz gives 741 frames, and 1000 Hz, the lowest
    // rate listed, gives 100.
    std::vector<int16_t> samples = snd_test::Sine(440, c.rate, c.channels, c.rate / 10);
    Decoded d = Decode(snd_test::MakeWav(c.rate, c.channels, c.bits, samples));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(c.rate, d.pcm.sample_rate);
    EXPECT_EQ(c.channels, d.pcm.channels);
    ASSERT_EQ(samples.size(), d.pcm.samples.size());
    // 8-bit keeps the high byte only.
    const int tolerance = c.bits == 8 ? 256 : 0;
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(samples[i], d.pcm.samples[i], tolerance) << i;
  }
}

TEST(WavDecoder, SkipsUnknownChunksAndReadsTheExtensibleForm) {
  std::vector<int16_t> samples = snd_test::Sine(440, 22050, 1, 1000);
  Bytes plain = snd_test::MakeWav(22050, 1, 16, samples);
  // A LIST chunk of odd size (padded) between the header and fmt.
  Bytes file(plain.begin(), plain.begin() + 12);
  // Seven bytes need one byte of padding; a reader that skipped only the stated size would look
  // for fmt one byte early.
  snd_test::AppendChunk(&file, "LIST", Bytes(7, 'x'));
  file.insert(file.end(), plain.begin() + 12, plain.end());
  Decoded d = Decode(file);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(samples, d.pcm.samples);

  // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
  Bytes ext = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Bytes fmt(plain.begin() + 20, plain.begin() + 36);
  fmt[0] = 0xFE, fmt[1] = 0xFF;
  Bytes tail = {22, 0, 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  fmt.insert(fmt.end(), tail.begin(), tail.end());
  snd_test::AppendChunk(&ext, "fmt ", fmt);
  // In plain the samples begin at 44: 12 bytes of RIFF header, 24 of fmt chunk and 8 for the data
  // chunk's name and size.
  snd_test::AppendChunk(&ext, "data", Bytes(plain.begin() + 44, plain.end()));
  d = Decode(ext);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(samples, d.pcm.samples);
}

// Each case cuts a good file short or changes one field of it, and must be refused with exactly
// the message listed, so rewording an error in the decoder means changing it here too.
TEST(WavDecoder, RefusesDamagedAndUnsupportedFiles) {
  const Bytes good = snd_test::MakeWav(22050, 1, 16, snd_test::Sine(440, 22050, 1, 100));
  auto with = [&good](std::function<void(Bytes&)> change) {
    Bytes b = good;
    change(b);
    return b;
  };
  // Overwrites a little-endian field in place, keeping the file's length. In this header 20 holds
  // the format, 22 the channel count, 32 the block size and 34 the bits per sample.
  auto set16 = [](Bytes& b, size_t at, uint16_t v) { memcpy(b.data() + at, snd_test::Le16(v).data(), 2); };
  // The same for four-byte fields: 16 is the fmt size, 24 the sample rate and 40 the data size. A
  // rate of 4000000000 does not fit a signed 32-bit integer, so its message also shows that it was
  // not narrowed to one.
  auto set32 = [](Bytes& b, size_t at, uint32_t v) { memcpy(b.data() + at, snd_test::Le32(v).data(), 4); };
  struct Case {
    const char* what;
    Bytes file;
    const char* error;
  } cases[] = {
      {"header cut short", Bytes(good.begin(), good.begin() + 10), "not a WAV or Ogg Vorbis file"},
      {"cut inside fmt", Bytes(good.begin(), good.begin() + 30), "chunk runs past the end of the file"},
      {"no data chunk", Bytes(good.begin(), good.begin() + 36), "no data chunk"},
      {"fmt size huge", with([&](Bytes& b) { set32(b, 16, 0x7FFFFFFFu); }), "chunk runs past the end of the file"},
      {"fmt too short", with([&](Bytes& b) { set32(b, 16, 8); }), "fmt chunk too short"},
      {"float samples", with([&](Bytes& b) { set16(b, 20, 3); }), "WAV format 3 is not supported (PCM only)"},
      {"24-bit", with([&](Bytes& b) { set16(b, 34, 24); }), "WAV with 24-bit samples is not supported (8 or 16-bit PCM)"},
      {"no channels", with([&](Bytes& b) { set16(b, 22, 0); }), "WAV with 0 channels is not supported (mono or stereo)"},
      {"six channels", with([&](Bytes& b) { set16(b, 22, 6); }), "WAV with 6 channels is not supported (mono or stereo)"},
      {"rate 0", with([&](Bytes& b) { set32(b, 24, 0); }), "WAV sample rate 0 Hz is not supported"},
      {"rate 999", with([&](Bytes& b) { set32(b, 24, 999); }), "WAV sample rate 999 Hz is not supported"},
      {"rate 4e9", with([&](Bytes& b) { set32(b, 24, 4000000000u); }), "WAV sample rate 4000000000 Hz is not supported"},
      {"block size wrong", with([&](Bytes& b) { set16(b, 32, 3); }), "fmt chunk's block size does not match its samples"},
      {"no samples", with([&](Bytes& b) { set32(b, 40, 0); }), "no sound data"},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.file);
    EXPECT_FALSE(d.ok) << c.what;
    EXPECT_EQ(c.error, d.error) << c.what;
  }
}

// Streaming recorders leave the data size at its largest value, and a copy cut short keeps the
// size of the whole: either way the frames the file holds play, a partial last frame dropped.
TEST(WavDecoder, ADataChunkLongerThanTheFilePlaysWhatIsThere) {
  // Each stereo 16-bit frame takes 4 bytes, so 400 bytes of sound follow the 44-byte header.
  const std::vector<int16_t> samples = snd_test::Sine(440, 22050, 2, 100);
  const Bytes good = snd_test::MakeWav(22050, 2, 16, samples);
  Bytes unfinished = good;
  memcpy(unfinished.data() + 40, snd_test::Le32(0xFFFFFFFFu).data(), 4);
  // One byte short, 399 bytes hold 99 whole frames and 3 spare bytes; cut to 200 bytes, they hold
  // exactly 50.
  const struct Case {
    const char* what;
    Bytes file;
    size_t frames;
  } cases[] = {
      {"size 0xFFFFFFFF", unfinished, 100},
      {"cut inside the last frame", Bytes(good.begin(), good.end() - 1), 99},
      {"cut to half", Bytes(good.begin(), good.begin() + 44 + 200), 50},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.file);
    ASSERT_TRUE(d.ok) << c.what << ": " << d.error;
    ASSERT_EQ(c.frames, static_cast<size_t>(d.pcm.frames())) << c.what;
    // A shortened sound must match the beginning of the original. The frame count asserted above
    // keeps this comparison inside samples.
    EXPECT_TRUE(std::equal(d.pcm.samples.begin(), d.pcm.samples.end(), samples.begin())) << c.what;
  }
  // Nothing past the header: no frames to play.
  Decoded empty = Decode(Bytes(good.begin(), good.begin() + 44));
  // The header still announces 400 bytes, but with none present the file is refused with the same
  // message as one whose data size is 0.
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ("no sound data", empty.error);
}

// The name can decide as well as the bytes: 1, 2, 3, 4 called song.mp3 gets the MP3 message, while
// the first two cases have no extension and must be known by their bytes. An empty file is
// reported as empty despite its .wav name.
TEST(SoundFormats, RefusesMp3EmptyAndUnknownFilesWithAReason) {
  struct Case {
    Bytes file;
    const char* name;
    const char* error;
  } cases[] = {
      {{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, "song", "MP3 is not supported: convert the sound to Ogg Vorbis or WAV"},
      {{0xFF, 0xFB, 0x90, 0x64, 0, 0}, "song", "MP3 is not supported: convert the sound to Ogg Vorbis or WAV"},
      {{1, 2, 3, 4}, "song.mp3", "MP3 is not supported: convert the sound to Ogg Vorbis or WAV"},
      {{}, "song.wav", "empty file"},
      {{'h', 'e', 'l', 'l', 'o'}, "song", "not a WAV or Ogg Vorbis file"},
      {{'O', 'g', 'g', 'S', 0, 2, 0, 0}, "song", "not an Ogg Vorbis file"},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.file, c.name);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_EQ(c.error, d.error) << c.name;
  }
}

// The tests share one encoded tone, made once before the first of them runs, so a test that
// damages it must work on a copy.
class OggDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tone_ = new Bytes(snd_test::MakeOgg(44100, 2, snd_test::Sine(440, 44100, 2, 44100)));
  }
  static Bytes* tone_;  // one second of 440 Hz, stereo
};
Bytes* OggDecoderTest::tone_ = nullptr;

TEST_F(OggDecoderTest, DecodesTheToneItWasGiven) {
  Decoded d = Decode(*tone_);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(44100, d.pcm.sample_rate);
  EXPECT_EQ(2, d.pcm.channels);
  // Vorbis codes whole blocks, so getting exactly 44100 frames back needs the surplus at the end
  // trimmed.
  EXPECT_EQ(44100, d.pcm.frames());
  // Starts 11025 frames (0.25 s) in, at 2 samples per frame, and measures 22050 frames, or 220
  // whole cycles of 440 Hz, clear of both ends of the tone.
  const int16_t* middle = d.pcm.samples.data() + 2 * 11025;
  EXPECT_NEAR(0.5, snd_test::ToneLevel(middle, 2, 22050, 440, 44100, 1 / 32768.0), 0.05);
  EXPECT_LT(snd_test::ToneLevel(middle + 1, 2, 22050, 880, 44100, 1 / 32768.0), 0.01);
}

TEST_F(OggDecoderTest, RewindPlaysFromTheStartAgain) {
  MemorySource source(tone_->data(), tone_->size());
  std::string error;
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(&source, "tone", &error);
  ASSERT_TRUE(decoder) << error;
  std::vector<int16_t> first(2000), again(2000);
  ASSERT_EQ(1000, decoder->Read(first.data(), 1000));
  std::vector<int16_t> rest(2 * 44100);
  // Reads to the end of the stream, so the rewind is tried from there and not from the middle.
  while (decoder->Read(rest.data(), 44100) > 0) {
  }
  ASSERT_TRUE(decoder->Rewind());
  ASSERT_EQ(1000, decoder->Read(again.data(), 1000));
  EXPECT_EQ(first, again);
}

// Music loops by rewinding: the second pass must be the first again, sample for sample. In a file
// whose first audio packets share the last header page, the first page of audio starts at a
// granule past 0 and an open trims those packets; a rewind must trim them too.
TEST(OggDecoder, ARewoundStreamThatStartsPastGranuleZeroRepeatsTheFirstPassExactly) {
  const Bytes file = snd_test::MakeOgg(44100, 2, snd_test::Sine(440, 44100, 2, 44100), true);
  MemorySource source(file.data(), file.size());
  std::string error;
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(&source, "loop", &error);
  ASSERT_TRUE(decoder) << error;
  std::vector<int16_t> passes[2];
  std::vector<int16_t> block(2 * 4096);
  for (std::vector<int16_t>& pass : passes) {
    // got counts frames, so 2 * got samples are kept; after a short read the rest of block does
    // not belong to this read.
    for (int got; (got = decoder->Read(block.data(), 4096)) > 0;) pass.insert(pass.end(), block.begin(), block.begin() + 2 * got);
    ASSERT_TRUE(decoder->Rewind());
  }
  // Two empty passes would compare equal, so more than 40000 of the 44100 frames must really have
  // been decoded.
  ASSERT_GT(passes[0].size(), 2u * 40000);
  EXPECT_EQ(passes[0].size(), passes[1].size());
  EXPECT_TRUE(passes[0] == passes[1]);
}

TEST_F(OggDecoderTest, TruncatedOrCorruptedFilesFailOrPlayWhatIsThereButNeverCrash) {
  // Cut inside the headers: refused.
  for (size_t size : {size_t(4), size_t(30), size_t(200), size_t(3000)}) {
    Decoded d = Decode(Bytes(tone_->begin(), tone_->begin() + size));
    EXPECT_FALSE(d.ok) << size;
    EXPECT_FALSE(d.error.empty()) << size;
  }
  // Cut inside the audio: refused with a reason, or what is there plays.
  for (size_t size = tone_->size() / 3; size < tone_->size(); size += tone_->size() / 5) {
    // Starting at a third and stepping by a fifth gives four cuts, at about 33, 53, 73 and 93
    // percent of the file.
    Decoded cut = Decode(Bytes(tone_->begin(), tone_->begin() + size));
    if (cut.ok) {
      EXPECT_LT(cut.pcm.frames(), 44100) << size;
    } else {
      EXPECT_FALSE(cut.error.empty()) << size;
    }
  }
  // Bytes overwritten all through the file: any outcome but a crash or an over-long result.
  uint32_t seed = 1;
  for (int round = 0; round < 40; ++round) {
    // A fresh copy keeps damage from piling up over the rounds, while seed runs on from one round
    // to the next.
    Bytes damaged = *tone_;
    for (int i = 0; i < 20; ++i) {
      // The seed is fixed and unsigned arithmetic wraps at 32 bits, so each run does the same
      // damage. The first step gives 1103527590: the value 65, its top 8 bits, goes to position
      // 4310654 modulo the file size.
      seed = seed * 1103515245 + 12345;
      damaged[(seed >> 8) % damaged.size()] = static_cast<uint8_t>(seed >> 24);
    }
    Decoded d = Decode(damaged);
    if (d.ok) {
      // Damage may change the length, but never to more than twice the original 44100 frames. A
      // refusal is accepted as it is.
      EXPECT_LE(d.pcm.frames(), 2 * 44100) << round;
    }
  }
}

TEST(PcmSound, RefusesSoundsLongerThanTheLimit) {
  Bytes file = snd_test::MakeWav(8000, 1, 16, snd_test::Sine(440, 8000, 1, 10000));
  MemorySource source(file.data(), file.size());
  std::string error;
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(&source, "long", &error);
  ASSERT_TRUE(decoder);
  PcmSound pcm;
  // 10000 mono frames against a limit of 9999: one too many is enough to fail. The decoder opens
  // normally, as the limit is given only here.
  EXPECT_FALSE(DecodeAll(decoder.get(), 9999, &pcm, &error));
  EXPECT_EQ("too long to hold in memory", error);
}

}  // namespace
}  // namespace snd_std
