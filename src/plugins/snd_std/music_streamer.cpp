#include "snd_std/music_streamer.h"

#include <chrono>

namespace snd_std {

// A ring holds a second of music; a pass every 20 ms keeps it nearly full.
constexpr auto kPumpInterval = std::chrono::milliseconds(20);

MusicStreamer::MusicStreamer(std::function<void(const MusicStream&)> report) : report_(std::move(report)) {}

MusicStreamer::~MusicStreamer() { Stop(); }

void MusicStreamer::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  thread_ = std::thread([this] { Run(); });
}

void MusicStreamer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.clear();
}

void MusicStreamer::Add(std::shared_ptr<MusicStream> stream) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.push_back(std::move(stream));
    added_ = true;
  }
  wake_.notify_all();
}

size_t MusicStreamer::StreamCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return streams_.size();
}

void MusicStreamer::Pump() {
  std::lock_guard<std::mutex> pump(pump_mutex_);
  std::vector<std::shared_ptr<MusicStream>> streams;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < streams_.size();) {
      if (streams_[i]->released()) {
        streams_.erase(streams_.begin() + i);
      } else {
        streams.push_back(streams_[i++]);
      }
    }
  }
  // Decoding runs without the lock: Add never waits for a file read.
  for (auto& stream : streams) {
    if (!stream->Fill() && report_) {
      report_(*stream);
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < streams_.size(); ++i) {
        if (streams_[i] != stream) continue;
        streams_.erase(streams_.begin() + i);
        break;
      }
    }
  }
  // The last reference to a released stream may go here, closing its file on this thread.
}

void MusicStreamer::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    Pump();
    lock.lock();
    wake_.wait_for(lock, kPumpInterval, [this] { return stopping_ || added_; });
    added_ = false;
  }
}

}  // namespace snd_std
