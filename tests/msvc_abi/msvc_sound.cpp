/*
 * snd_msvc.dll: a sound plug-in built by clang for the MSVC object convention with no C runtime.
 * It plays nothing: it records every call the host makes (tag "snd", see no_crt.h) with its
 * arguments and answers with values a test can recognise coming back through the host:
 * PlaySound hands out channels 1, 2, 3..., Op6 answers 42, Op14 true, Op15 7, Op19 -5,
 * GetPlayingMusic the music of the last PlayMusic until StopMusic. LoadSoundFile accepts every
 * path, records the sound's place in the host's sound table (raw EngineCore offsets) and sets
 * memory_size and imp_data. The first BeginFrame records what the core holds for this plug-in.
 */
#include <kalde/kalde.h>

#include "core_offsets.h"
#include "no_crt.h"

namespace {

using msvc_abi::CoreView;
using msvc_abi::kCore;
using msvc_abi::Line;
using msvc_abi::Write;

const int32_t kMemorySize = 4096;

// Keeps two cases apart in the record: a null sound reads "null", a sound whose name pointer is
// null reads "(unnamed)".
const char* NameOf(const Sound* sound) { return sound ? (sound->name ? sound->name : "(unnamed)") : "null"; }

// Op strings passed here end in a space when a value follows directly, because Line puts no
// separators in by itself.
Line Call(const char* op) { return Line("snd ", op); }

void Record(const char* op) { Write(Call(op)); }

void RecordChannel(const char* op, KdSoundChannel channel) {
  Line line = Call(op);
  Write((line << " ").Int(channel));
}

void RecordChannelValue(const char* op, KdSoundChannel channel, float value) {
  Line line = Call(op);
  (line << " ").Int(channel) << " ";
  Write(line.Float(value));
}

class MsvcSound final : public SoundImp {
 public:
  // The comma operator writes the record first and then yields the answer, which keeps these
  // one-line overrides in call order.
  bool IsSupported() override { return Record("IsSupported"), true; }
  const char* GetName() override { return Record("GetName"), "MSVC recording sound"; }

  bool Init(EngineCore* core, ProgramParameters* parameters) override {
    Line line = Call("Init core=");
    line.Pointer(core);
    AppendParameters(line, parameters);
    // Written before the core is looked at through CoreView, so the call is on record whatever
    // Valid then answers.
    Write(line);
    core_ = CoreView(core);
    // The host sees Init succeed only if the view of its core is valid; the later uses of core_
    // test Valid again.
    return core_.Valid();
  }

  void Shutdown() override {
    Record("Shutdown");
    // Only the music is forgotten. The counters run on, so after another Init channel numbers
    // continue and BeginFrame does not repeat its core line.
    music_ = nullptr;
  }

  bool LoadSoundFile(Sound* sound, const char* path) override {
    Line line = Call("LoadSoundFile ");
    line.Name(NameOf(sound)) << " ";
    line.Name(path) << " table=";
    // Without a valid core there is no table to search, so -1 is written in place of an index.
    line.Int(core_.Valid() ? core_.TableIndex(sound, kCore.sounds, kCore.sound_size, kCore.sound_count) : -1)
        << " pointer=";
    Write(line.Pointer(sound));
    // The line is already written here, so a refused load shows in the record too; the sound and
    // the data counter stay untouched.
    if (!sound || !path) return false;
    sound->memory_size = kMemorySize;
    // A running number dressed as a pointer: 1 for the first load, 2 for the next. It points at
    // nothing and must not be dereferenced. Counting up before use keeps the first one from being
    // null.
    sound->imp_data = reinterpret_cast<void*>(static_cast<uintptr_t>(++data_count_));
    return true;
  }

  // Records and nothing more; memory_size and imp_data keep their values. The temporary Line lives
  // to the end of the full expression, so the reference Name returns is still good inside Write.
  void ReleaseSoundData(Sound* sound) override { Write(Call("ReleaseSoundData ").Name(NameOf(sound))); }

  int32_t Op6(float value) override {
    Write(Call("Op6 ").Float(value));
    return 42;
  }

  KdSoundChannel KD_PlaySound(Sound* sound, float value1, float value2, float value3) override {
    Line line = Call("PlaySound ");
    line.Name(NameOf(sound)) << " ";
    line.Float(value1) << " ";
    line.Float(value2) << " ";
    Write(line.Float(value3));
    // Counts up before returning, so the first channel is 1. Every call takes a new number, with a
    // null sound as well.
    return ++channel_count_;
  }

  void Op8(KdSoundChannel channel) override { RecordChannel("Op8", channel); }
  void Op9(KdSoundChannel channel, float value) override { RecordChannelValue("Op9", channel, value); }
  void Op10(KdSoundChannel channel, float value) override { RecordChannelValue("Op10", channel, value); }
  void Op11(KdSoundChannel channel, float value) override { RecordChannelValue("Op11", channel, value); }
  void Op12(KdSoundChannel channel, float value) override { RecordChannelValue("Op12", channel, value); }
  void Op13(KdSoundChannel channel, float value) override { RecordChannelValue("Op13", channel, value); }
  bool Op14(KdSoundChannel channel) override { return RecordChannel("Op14", channel), true; }
  int32_t Op15(KdSoundChannel channel) override { return RecordChannel("Op15", channel), 7; }

  void Op16(KdSoundChannel channel, float value1, float value2) override {
    Line line = Call("Op16 ");
    line.Int(channel) << " ";
    line.Float(value1) << " ";
    Write(line.Float(value2));
  }

  void PlayMusic(Sound* music, float volume, float fade_in_seconds) override {
    Line line = Call("PlayMusic ");
    line.Name(NameOf(music)) << " ";
    line.Float(volume) << " ";
    Write(line.Float(fade_in_seconds));
    // A borrowed pointer, handed back as it is by GetPlayingMusic.
    music_ = music;
  }

  bool StopMusic(float fade_out_seconds) override {
    Write(Call("StopMusic ").Float(fade_out_seconds));
    // Cleared at once, whatever fade time was given, so GetPlayingMusic answers null straight
    // after this call. The result is true even if no music was set.
    music_ = nullptr;
    return true;
  }

  int32_t Op19(float value) override {
    Write(Call("Op19 ").Float(value));
    return -5;
  }

  Sound* GetPlayingMusic() override { return Record("GetPlayingMusic"), music_; }

  void SlideMusicVolume(float target_volume, float seconds) override {
    Line line = Call("SlideMusicVolume ");
    line.Float(target_volume) << " ";
    Write(line.Float(seconds));
  }

  void Op22(float value) override { Write(Call("Op22 ").Float(value)); }

  void BeginFrame() override {
    Record("BeginFrame");
    // The counter stands first so that it moves on every call: the first sees 0 and goes on, the
    // second sees 1 and returns. A first frame without a valid core uses up the only chance to
    // write this line.
    if (frames_++ || !core_.Valid()) return;
    Line line("snd core-in-frame self=");
    line.Pointer(this) << " soundimp=";
    // Read from the core at the kCore offset and written beside this object's own address, so the
    // two can be compared within one line.
    line.Pointer(core_.Read<void*>(kCore.soundimp)) << " soundimp_library=";
    Write(line.Name(core_.Read<const char*>(kCore.soundimp_library)));
  }

  void EndFrame() override { Record("EndFrame"); }

  int32_t Op25(float value1, float value2) override {
    Line line = Call("Op25 ");
    line.Float(value1) << " ";
    Write(line.Float(value2));
    return 0;
  }

  void Op26(float value) override { Write(Call("Op26 ").Float(value)); }
  bool Op27(float value) override { return Write(Call("Op27 ").Float(value)), true; }

  int32_t Op28(float value1, float value2, float value3, float value4, float value5) override {
    // No space after the name here, since the loop puts one before each value: 1, 0.5, 0, 0, 2
    // gives "snd Op28 1 0.5 0 0 2".
    Line line = Call("Op28");
    const float values[] = {value1, value2, value3, value4, value5};
    for (float value : values) (line << " ").Float(value);
    Write(line);
    return 0;
  }

 private:
  // Default-constructed until Init replaces it, hence the Valid tests before reads.
  CoreView core_;
  Sound* music_ = nullptr;
  KdSoundChannel channel_count_ = 0;
  int32_t data_count_ = 0;
  // Only zero or not zero matters; see BeginFrame.
  int32_t frames_ = 0;
};

}  // namespace

extern "C" __declspec(dllexport) SoundImp* KALDE_SoundImp_GetInterface(void) {
  // Repeated calls return the same object, so its counters and music carry over from one caller to
  // the next.
  return msvc_abi::TheObject<MsvcSound>("snd GetInterface self=");
}
