// Output through Windows' shared-mode audio (WASAPI): the device's own mix format and rate, our
// frames converted into it. Every COM object lives on the output thread, which opens the device,
// reports back, then waits for the device's buffer events and fills what it has played.
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "snd_std/audio_output.h"

namespace snd_std {
namespace {

// Shared-mode buffer the device plays from: short enough that an effect starts within a frame
// of the game, long enough to ride out a late wake-up of the thread.
constexpr REFERENCE_TIME kBufferDuration = 600000;  // 60 ms in 100 ns units

// Compared with the SubFormat of an extensible mix format. The first field is the plain format
// tag, as in a WAV file: 3 for float, 1 for PCM.
const GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Takes the pointer by reference so that it ends up null: CloseDevice can call this for objects
// OpenDevice never reached.
template <typename T>
void ReleaseCom(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Told by Windows when the default output device changes. It lives as long as the output that
// registers it, so its reference count has nothing to do.
class DefaultDeviceWatch final : public IMMNotificationClient {
 public:
  // Windows sets this from a thread of its own while DefaultChanged reads it from another, hence
  // the atomic. Nothing sets it back to false.
  std::atomic<bool> changed{false};

  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IMMNotificationClient))) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
    // Windows calls once for each flow and role that changes; this pair is the one OpenDevice asks
    // GetDefaultAudioEndpoint for.
    if (flow == eRender && role == eConsole) changed = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }
};

std::string HexResult(HRESULT result) {
  char text[32];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Hands control between the caller and one output thread through state_: kIdle, kOpening, then
// kOpen or kFailed, and from kOpen to kRunning (Start) or kClosing (Close). The COM objects belong
// to the output thread; the caller sees the rate and description it wrote because Report(kOpen)
// passes through mutex_ before Open returns.
class WindowsOutput final : public AudioOutput {
 public:
  ~WindowsOutput() override {
    Close();
    // Only after Close has joined the thread, which waits on this handle and gave it to the
    // device.
    if (event_) CloseHandle(event_);
  }

  bool Open(std::string* error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    state_ = kOpening;
    // thread_ must not be joinable here: assigning over a running std::thread ends the program, so
    // an opened output is closed before it is opened again.
    thread_ = std::thread([this] { Run(); });
    changed_.wait(lock, [this] { return state_ != kOpening; });
    if (state_ == kOpen) return true;
    *error = error_;
    lock.unlock();
    // Returns only once the thread has run CloseDevice, so a failed Open leaves neither device nor
    // thread behind.
    thread_.join();
    return false;
  }

  int sample_rate() const override { return rate_; }

  bool Start(RenderFunction render, std::string* error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != kOpen) {
      *error = "device not open";
      return false;
    }
    // Stored before the state changes, under the same mutex: a thread that sees kRunning also sees
    // the whole function.
    render_ = std::move(render);
    state_ = kRunning;
    changed_.notify_all();
    return true;
  }

  // Must not be called from the render function, which runs on the very thread that is joined
  // here. Before Open, after a failed Open or a second time it changes no state and finds nothing
  // to join.
  void Close() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (state_ == kOpen || state_ == kRunning) state_ = kClosing;
    }
    // The thread may be in either of two waits: on changed_ while it waits for Start, or on event_
    // inside Play. Both are woken.
    changed_.notify_all();
    if (event_) SetEvent(event_);
    if (thread_.joinable()) thread_.join();
  }

  std::string Describe() const override { return description_; }
  bool Lost() const override { return lost_.load(); }
  bool DefaultChanged() const override { return watch_.changed.load(); }

 private:
  enum State { kIdle, kOpening, kOpen, kFailed, kRunning, kClosing };

  void Report(State state, const std::string& error = std::string()) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    error_ = error;
    changed_.notify_all();
  }

  void Run() {
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    std::string error;
    if (OpenDevice(&error)) {
      Report(kOpen);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Holds the opened device until Start or Close. If Close came first the state is kClosing
        // and Play is skipped.
        changed_.wait(lock, [this] { return state_ != kOpen; });
      }
      if (Running()) Play();
    } else {
      Report(kFailed, error);
    }
    // Runs after success and failure alike, and before CoUninitialize, since the COM objects must
    // be released while COM is still up on this thread.
    CloseDevice();
    if (com) CoUninitialize();
  }

  bool Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == kRunning;
  }

  // Returns at the first failure and leaves what it has obtained in the members, for CloseDevice
  // to release.
  bool OpenDevice(std::string* error) {
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  reinterpret_cast<void**>(&enumerator_));
    if (FAILED(hr)) return Fail(error, "no audio system", hr);
    // Without the watch a changed default is only noticed when the old device stops.
    watching_ = SUCCEEDED(enumerator_->RegisterEndpointNotificationCallback(&watch_));
    hr = enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, &device_);
    if (FAILED(hr)) return Fail(error, "no audio output device", hr);
    hr = device_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client_));
    if (FAILED(hr)) return Fail(error, "audio device cannot be used", hr);
    hr = client_->GetMixFormat(&format_);
    if (FAILED(hr) || !format_) return Fail(error, "audio device has no mix format", hr);
    channels_ = format_->nChannels;
    rate_ = static_cast<int>(format_->nSamplesPerSec);
    const GUID* subtype = nullptr;
    // 22 is the number of bytes WAVEFORMATEXTENSIBLE adds to WAVEFORMATEX (40 - 18); with fewer,
    // SubFormat would lie outside the block.
    if (format_->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format_->cbSize >= 22)
      subtype = &reinterpret_cast<WAVEFORMATEXTENSIBLE*>(format_)->SubFormat;
    if ((format_->wFormatTag == WAVE_FORMAT_IEEE_FLOAT || (subtype && IsEqualGUID(*subtype, kSubtypeFloat))) &&
        format_->wBitsPerSample == 32) {
      float_samples_ = true;
    } else if ((format_->wFormatTag == WAVE_FORMAT_PCM || (subtype && IsEqualGUID(*subtype, kSubtypePcm))) &&
               format_->wBitsPerSample == 16) {
      float_samples_ = false;
    } else {
      return Fail(error, "audio device's mix format is neither 32-bit float nor 16-bit PCM", S_OK);
    }
    if (channels_ < 1 || rate_ < 8000) return Fail(error, "audio device's mix format is unusable", S_OK);
    hr = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, kBufferDuration, 0, format_,
                             nullptr);
    if (FAILED(hr)) return Fail(error, "audio device refused the stream", hr);
    // Auto-reset: each wait that succeeds clears the signal, so the loop in Play sleeps until the
    // next one.
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event_ || FAILED(client_->SetEventHandle(event_))) return Fail(error, "audio device gives no buffer events", S_OK);
    // The device may grant more than kBufferDuration asked for, so Refill works from the real
    // size.
    hr = client_->GetBufferSize(&buffer_frames_);
    if (FAILED(hr)) return Fail(error, "audio device has no buffer", hr);
    hr = client_->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render_client_));
    if (FAILED(hr)) return Fail(error, "audio device cannot be written", hr);
    char text[128];
    snprintf(text, sizeof text, "%d Hz, %d channel%s, %s, %u-frame buffer", rate_, channels_, channels_ == 1 ? "" : "s",
             float_samples_ ? "float" : "16-bit", static_cast<unsigned>(buffer_frames_));
    description_ = text;
    return true;
  }

  bool Fail(std::string* error, const char* what, HRESULT hr) {
    *error = what;
    if (FAILED(hr)) *error += " (" + HexResult(hr) + ")";
    return false;
  }

  // Writes `frames` frames of `mix` (stereo floats) into the device buffer's layout.
  void Convert(const float* mix, BYTE* data, UINT32 frames) {
    for (UINT32 i = 0; i < frames; ++i) {
      float left = mix[2 * i], right = mix[2 * i + 1];
      // Clamped before the mono average, so 1.5 and -0.5 give (1 - 0.5) * 0.5 = 0.25. It also
      // keeps the 16-bit product between -32767 and 32767, within int16_t.
      left = left > 1 ? 1 : left < -1 ? -1 : left;
      right = right > 1 ? 1 : right < -1 ? -1 : right;
      for (int c = 0; c < channels_; ++c) {
        // Mono devices get both sides; further channels (centre, surround) stay silent.
        const float value = channels_ == 1 ? (left + right) * 0.5f : c == 0 ? left : c == 1 ? right : 0.0f;
        if (float_samples_) {
          reinterpret_cast<float*>(data)[i * channels_ + c] = value;
        } else {
          reinterpret_cast<int16_t*>(data)[i * channels_ + c] = static_cast<int16_t>(value * 32767.0f);
        }
      }
    }
  }

  // Fills what the device has played; false when the device has gone.
  bool Refill() {
    UINT32 padding = 0;
    if (FAILED(client_->GetCurrentPadding(&padding))) return false;
    // Padding is what is queued but not yet played. With a 2880-frame buffer and 1920 still
    // queued, 960 are written; before the device starts, padding is 0 and the whole buffer is
    // filled.
    const UINT32 frames = buffer_frames_ - padding;
    if (frames == 0) return true;
    BYTE* data = nullptr;
    if (FAILED(render_client_->GetBuffer(frames, &data))) return false;
    // The first call asks for the full buffer, so later ones reuse that memory and do not allocate
    // on this thread. Old samples stay in mix_, so render_ has to overwrite them.
    mix_.resize(frames * 2);
    render_(mix_.data(), static_cast<int>(frames));
    Convert(mix_.data(), data, frames);
    return SUCCEEDED(render_client_->ReleaseBuffer(frames, 0));
  }

  void Play() {
    // A late refill is heard as a gap: this thread outranks the game's own.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    // Filled before Start so that the device begins with mixed sound instead of an empty buffer.
    if (!Refill() || FAILED(client_->Start())) {
      lost_ = true;
      return;
    }
    while (Running()) {
      // The timeout keeps the loop alive when a device stops signalling: after 100 ms Refill runs
      // anyway, and its failure is what marks the device lost.
      WaitForSingleObject(event_, 100);
      // Close sets the same event, so the state is read again before another block is rendered.
      if (!Running()) break;
      if (!Refill()) {
        lost_ = true;  // the game goes on silently
        break;
      }
    }
    client_->Stop();
  }

  void CloseDevice() {
    ReleaseCom(render_client_);
    ReleaseCom(client_);
    ReleaseCom(device_);
    // Windows holds a plain pointer to watch_, whose reference count does nothing, so it is
    // unregistered before the enumerator goes. watching_ is true only when enumerator_ was
    // obtained.
    if (watching_) enumerator_->UnregisterEndpointNotificationCallback(&watch_);
    watching_ = false;
    ReleaseCom(enumerator_);
    // GetMixFormat hands its block to the caller to free. event_ is left alone here because Close
    // may still signal it from another thread.
    if (format_) CoTaskMemFree(format_);
    format_ = nullptr;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = kIdle;
  std::string error_;
  std::thread thread_;
  RenderFunction render_;
  std::string description_;
  HANDLE event_ = nullptr;
  IMMDeviceEnumerator* enumerator_ = nullptr;
  IMMDevice* device_ = nullptr;
  IAudioClient* client_ = nullptr;
  IAudioRenderClient* render_client_ = nullptr;
  WAVEFORMATEX* format_ = nullptr;
  UINT32 buffer_frames_ = 0;
  int channels_ = 0;
  int rate_ = 0;
  bool float_samples_ = true;
  std::vector<float> mix_;
  // Atomic because Lost reads it without mutex_ while Play sets it. It stays true, even after
  // Close.
  std::atomic<bool> lost_{false};
  DefaultDeviceWatch watch_;
  bool watching_ = false;
};

}  // namespace

// Starts no thread and touches no device until Open is called.
std::unique_ptr<AudioOutput> CreateWindowsOutput() { return std::unique_ptr<AudioOutput>(new WindowsOutput); }

}  // namespace snd_std
