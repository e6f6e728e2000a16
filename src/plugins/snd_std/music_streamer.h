// The plug-in's streaming thread: keeps the ring of every playing music stream topped up, so that
// file reads and decoding never happen on the output thread or the game's threads.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "snd_std/music_stream.h"

namespace snd_std {

class MusicStreamer {
 public:
  // `report` gets a stream that failed (called on the streaming thread).
  explicit MusicStreamer(std::function<void(const MusicStream&)> report);
  ~MusicStreamer();  // stops the thread

  // Starts the thread; without it, Pump does the work (tests).
  void Start();
  void Stop();
  // Hands a stream over: from now on only the streamer fills it.
  void Add(std::shared_ptr<MusicStream> stream);
  // One pass: fills every stream, drops those the mixer has let go of.
  void Pump();
  size_t StreamCount();

 private:
  void Run();

  std::function<void(const MusicStream&)> report_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<MusicStream>> streams_;
  std::mutex pump_mutex_;  // one Pump at a time
  bool stopping_ = false;
  bool added_ = false;  // a stream arrived: fill it without waiting for the next pass
  std::thread thread_;
};

}  // namespace snd_std
