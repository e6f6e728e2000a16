// The device side: something that pulls stereo float frames from a render function on its own
// thread and plays them. The plug-in uses Windows audio; tests use a fake that they drive.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace snd_std {

// Fills `frames` stereo frames (2 floats each) at the output's rate.
using RenderFunction = std::function<void(float* out, int frames)>;

class AudioOutput {
 public:
  virtual ~AudioOutput() {}
  // Finds the default device and prepares it; false with `error` set when there is none.
  virtual bool Open(std::string* error) = 0;
  // The device's rate, known once Open succeeded.
  virtual int sample_rate() const = 0;
  // Starts playing what `render` makes; it is called on the output's thread until Close.
  virtual bool Start(RenderFunction render, std::string* error) = 0;
  // Stops and releases the device; `render` is not called any more once this returns.
  virtual void Close() = 0;
  // What the log says about the device.
  virtual std::string Describe() const = 0;
  // The device stopped taking frames (unplugged, disabled, its server gone): nothing plays any more.
  virtual bool Lost() const { return false; }
  // The system's default output is another device now (headphones plugged in, a new choice in the
  // settings): this output plays on, but not where the player listens.
  virtual bool DefaultChanged() const { return false; }
};

// The default render device through Windows' shared-mode audio (WASAPI).
std::unique_ptr<AudioOutput> CreateWindowsOutput();

}  // namespace snd_std
