// The HTTP client over Windows Sockets. One socket per request, closed when it ends; the only
// state shared between requests is the one-time start of the socket library and the limits.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mmsystem.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/engine.h"
#include "data/http.h"
#include "data/http_message.h"
#include "log/print.h"

namespace {

volatile LONG g_receive_timeout_ms = kKdHttpDefaultReceiveTimeoutMs;
volatile LONG g_connect_timeout_ms = kKdHttpDefaultConnectTimeoutMs;
volatile LONG g_low_speed_bytes = kKdHttpDefaultLowSpeedBytes;
volatile LONG g_low_speed_window_ms = kKdHttpDefaultLowSpeedWindowMs;
volatile LONG g_head_time_limit_ms = kKdHttpDefaultHeadTimeLimitMs;
int64_t g_body_limit = kKdHttpDefaultBodyLimit;

// How often a waiting request looks at its cancel flag and its clocks.
constexpr int32_t kWaitSliceMs = 50;
constexpr size_t kChunkSize = 1023;

// The limits of one request, read once at its start.
struct Limits {
  int32_t idle_ms;
  int32_t connect_ms;
  int32_t low_speed_bytes;
  int32_t low_speed_window_ms;
  int32_t head_ms;
};

Limits CurrentLimits() {
  return {static_cast<int32_t>(g_receive_timeout_ms), static_cast<int32_t>(g_connect_timeout_ms),
          static_cast<int32_t>(g_low_speed_bytes), static_cast<int32_t>(g_low_speed_window_ms),
          static_cast<int32_t>(g_head_time_limit_ms)};
}

uint32_t Now() { return timeGetTime(); }

bool StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }();
  return started;
}

// The cancel flag, or the program quitting.
bool Cancelled(volatile int32_t* cancel_flag) {
  if (cancel_flag && *cancel_flag) return true;
  ProgramInterface* program = g_program;
  return program && program->parameters.quit_requested;
}

// The outcome of waiting for bytes.
enum ReceiveStatus { kReceived, kClosed, kStopped };

// One request's connection. The socket never blocks: every wait is cut into short slices that
// look at the cancel flag, the program quitting and the request's limits.
class Connection {
 public:
  Connection(SOCKET socket, const char* host, volatile int32_t* cancel_flag, const Limits& limits)
      : socket_(socket), host_(host), cancel_flag_(cancel_flag), limits_(limits) {}

  // 0 once connected, else the request's result.
  int32_t Connect(const sockaddr_in& address) {
    u_long non_blocking = 1;
    if (ioctlsocket(socket_, FIONBIO, &non_blocking) != 0) return ConnectFailed();
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) return ConnectFailed();
      for (uint32_t start = Now();;) {
        if (Cancelled(cancel_flag_)) return KD_HTTP_CANCELLED;
        if (Now() - start >= static_cast<uint32_t>(limits_.connect_ms)) {
          KD_PrintEx(KD_LOG_WARNING, "No connection to '%s' within %d ms.\n", host_, static_cast<int>(limits_.connect_ms));
          return ConnectFailed();
        }
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_SET(socket_, &writable);
        FD_ZERO(&failed);
        FD_SET(socket_, &failed);
        timeval wait = {0, kWaitSliceMs * 1000};
        int ready = select(0, nullptr, &writable, &failed, &wait);
        if (ready < 0 || FD_ISSET(socket_, &failed)) return ConnectFailed();
        if (ready == 0) continue;
        int error = 0;
        int size = sizeof error;
        if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0)
          return ConnectFailed();
        break;
      }
    }
    window_start_ = Now();
    return 0;
  }

  // 0 once every byte went out, else the request's result.
  int32_t SendAll(const void* data, size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
      if (Cancelled(cancel_flag_)) return KD_HTTP_CANCELLED;
      int sent = send(socket_, bytes, static_cast<int>(length > 65536 ? 65536 : length), 0);
      if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        if (!WaitUntilReady(kWriting)) return KD_HTTP_CANCELLED;
        continue;
      }
      if (sent <= 0) {
        KD_PrintEx(KD_LOG_WARNING, "Sending the request to '%s' failed.\n", host_);
        return KD_HTTP_CONNECT_FAILED;
      }
      bytes += sent;
      length -= static_cast<size_t>(sent);
      window_bytes_ += sent;
    }
    return 0;
  }

  // Receives up to capacity bytes.
  ReceiveStatus Receive(char* buffer, size_t capacity, size_t* received) {
    for (;;) {
      if (!WaitUntilReady(kReading)) return kStopped;
      int got = recv(socket_, buffer, static_cast<int>(capacity), 0);
      if (got == 0) return kClosed;
      if (got > 0) {
        window_bytes_ += got;
        *received = static_cast<size_t>(got);
        return kReceived;
      }
      if (WSAGetLastError() != WSAEWOULDBLOCK) return kStopped;
    }
  }

  // The head must end within its time limit from here on.
  void StartHeadClock() {
    head_clock_running_ = true;
    head_start_ = Now();
  }
  void StopHeadClock() { head_clock_running_ = false; }

 private:
  enum Direction { kReading, kWriting };

  int32_t ConnectFailed() {
    KD_PrintEx(KD_LOG_WARNING, "Connect to '%s' failed.\n", host_);
    return KD_HTTP_CONNECT_FAILED;
  }

  // Waits until the socket can be read or written. False (after a report when a limit broke)
  // when the request was cancelled, broke a limit or the socket failed.
  bool WaitUntilReady(Direction direction) {
    for (uint32_t idle_since = Now();;) {
      if (Cancelled(cancel_flag_)) return false;
      uint32_t now = Now();
      if (HeadTooLate(now) || TooSlow(now)) return false;
      if (now - idle_since >= static_cast<uint32_t>(limits_.idle_ms)) {
        if (direction == kReading)
          KD_PrintEx(KD_LOG_WARNING, "No answer from '%s' for %d ms, request failed.\n", host_,
                     static_cast<int>(limits_.idle_ms));
        else
          KD_PrintEx(KD_LOG_WARNING, "'%s' took no data for %d ms, request failed.\n", host_,
                     static_cast<int>(limits_.idle_ms));
        return false;
      }
      fd_set ready_set;
      FD_ZERO(&ready_set);
      FD_SET(socket_, &ready_set);
      timeval wait = {0, kWaitSliceMs * 1000};
      int ready = select(0, direction == kReading ? &ready_set : nullptr, direction == kWriting ? &ready_set : nullptr,
                         nullptr, &wait);
      if (ready < 0) return false;
      if (ready > 0) return true;
    }
  }

  bool HeadTooLate(uint32_t now) {
    if (!head_clock_running_ || now - head_start_ < static_cast<uint32_t>(limits_.head_ms)) return false;
    KD_PrintEx(KD_LOG_WARNING, "HTTP header from '%s' took longer than %d ms, request failed.\n", host_,
               static_cast<int>(limits_.head_ms));
    return true;
  }

  // Judges each window of the low-speed limit as it ends; a trickle that keeps the connection
  // alive without moving the transfer on is cut off.
  bool TooSlow(uint32_t now) {
    if (limits_.low_speed_bytes <= 0 || now - window_start_ < static_cast<uint32_t>(limits_.low_speed_window_ms))
      return false;
    if (window_bytes_ < limits_.low_speed_bytes) {
      KD_PrintEx(KD_LOG_WARNING, "Transfer with '%s' moved fewer than %d bytes in %d ms, request failed.\n", host_,
                 static_cast<int>(limits_.low_speed_bytes), static_cast<int>(limits_.low_speed_window_ms));
      return true;
    }
    window_start_ = now;
    window_bytes_ = 0;
    return false;
  }

  SOCKET socket_;
  const char* host_;
  volatile int32_t* cancel_flag_;
  Limits limits_;
  uint32_t window_start_ = Now();
  int64_t window_bytes_ = 0;
  bool head_clock_running_ = false;
  uint32_t head_start_ = 0;
};

class SocketScope {
 public:
  explicit SocketScope(SOCKET socket) : socket_(socket) {}
  ~SocketScope() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }

 private:
  SOCKET socket_;
};

// A growing block that always ends with a 0 byte, as HttpBuffer.data does.
class Block {
 public:
  ~Block() { free(data_); }
  bool Append(const char* bytes, size_t length) {
    if (length > (SIZE_MAX >> 2) - length_) return false;  // keeps the doubling below from wrapping
    if (length_ + length + 1 > capacity_) {
      size_t capacity = capacity_ ? capacity_ : 1024;
      while (capacity < length_ + length + 1) capacity *= 2;
      char* grown = static_cast<char*>(realloc(data_, capacity));
      if (!grown) return false;
      data_ = grown;
      capacity_ = capacity;
    }
    if (length) memcpy(data_ + length_, bytes, length);
    length_ += length;
    data_[length_] = '\0';
    return true;
  }
  size_t Length() const { return length_; }
  // Hands the block to a buffer.
  void MoveTo(HttpBuffer* buffer, int64_t expected) {
    if (!data_ && !Append("", 0)) return;
    buffer->data = data_;
    buffer->length = static_cast<int32_t>(length_);
    buffer->expected = static_cast<int32_t>(expected >= 0 ? expected : static_cast<int64_t>(length_));
    data_ = nullptr;
    length_ = capacity_ = 0;
  }

 private:
  char* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

// One request as the caller made it; a redirect changes only the URL.
struct Request {
  int32_t kind;
  const char* content_type;
  const void* data;
  int32_t data_length;
  HttpBuffer* buffer;
  volatile int32_t* cancel_flag;
};

// The result of one exchange: a final code, or a redirect to follow.
struct Exchange {
  int32_t result;
  std::string location;   // set when the answer is a redirect to follow
  int64_t announced = -1;  // the body length the server announced
};

// Reads the response head. Bytes that arrived after it are the body's first bytes.
int32_t ReadHead(Connection& connection, const char* host, std::string* head, std::string* body_start) {
  char chunk[kChunkSize];
  connection.StartHeadClock();
  for (;;) {
    size_t got = 0;
    ReceiveStatus status = connection.Receive(chunk, sizeof chunk, &got);
    if (status == kClosed) break;  // what arrived is the whole head
    if (status != kReceived) return KD_HTTP_CANCELLED;
    head->append(chunk, got);
    size_t end = KDI_FindHttpHeadEnd(head->data(), head->size());
    if (end) {
      body_start->assign(*head, end, std::string::npos);
      head->resize(end);
      break;
    }
    if (head->size() > static_cast<size_t>(kKdHttpHeadLimit)) {
      KD_PrintEx(KD_LOG_WARNING, "HTTP header from '%s' is larger than %d bytes, request failed.\n", host,
                 static_cast<int>(kKdHttpHeadLimit));
      return KD_HTTP_CANCELLED;
    }
  }
  connection.StopHeadClock();
  return 0;
}

bool OverLimit(int64_t bytes, const char* host) {
  int64_t limit = g_body_limit;
  if (bytes <= limit) return false;
  KD_PrintEx(KD_LOG_WARNING, "HTTP body from '%s' is larger than %lld bytes, request failed.\n", host,
             static_cast<long long>(limit));
  return true;
}

// Reads the body until the announced length has arrived or, without one, until the server
// closes the connection, and stores it in the buffer. Bytes beyond the announced length are not
// part of the body.
int32_t ReadBody(Connection& connection, const char* host, const std::string& body_start, int64_t announced,
                 HttpBuffer* buffer, volatile int32_t* cancel_flag) {
  if (announced >= 0 && OverLimit(announced, host)) return KD_HTTP_CANCELLED;
  // How many of got new bytes belong to the body when it already has have.
  auto wanted = [announced](size_t have, size_t got) {
    if (announced < 0 || static_cast<int64_t>(have + got) <= announced) return got;
    return static_cast<size_t>(announced) - have;
  };
  Block body;
  if (!body.Append(body_start.data(), wanted(0, body_start.size()))) return KD_HTTP_CANCELLED;
  char chunk[kChunkSize];
  while (announced < 0 || static_cast<int64_t>(body.Length()) < announced) {
    if (Cancelled(cancel_flag)) return KD_HTTP_CANCELLED;
    size_t got = 0;
    ReceiveStatus status = connection.Receive(chunk, sizeof chunk, &got);
    if (status == kClosed) break;
    if (status != kReceived) return KD_HTTP_CANCELLED;
    if (OverLimit(static_cast<int64_t>(body.Length() + got), host)) return KD_HTTP_CANCELLED;
    if (!body.Append(chunk, wanted(body.Length(), got))) {
      KD_PrintEx(KD_LOG_WARNING, "Out of memory while receiving from '%s'.\n", host);
      return KD_HTTP_CANCELLED;
    }
  }
  body.MoveTo(buffer, announced);
  return KD_HTTP_OK;
}

// One request and its answer, without following redirects.
Exchange RequestOnce(const Request& request, const char* url) {
  volatile int32_t* cancel_flag = request.cancel_flag;
  KdHttpUrl parts;
  if (!KDI_ParseHttpUrl(url, &parts)) return {KD_HTTP_BAD_URL, {}};
  if (Cancelled(cancel_flag)) return {KD_HTTP_CANCELLED, {}};
  if (!StartSockets()) return {KD_HTTP_NO_SOCKET, {}};

  if (Cancelled(cancel_flag)) return {KD_HTTP_CANCELLED, {}};
  SOCKET socket_handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_handle == INVALID_SOCKET) return {KD_HTTP_NO_SOCKET, {}};
  SocketScope closer(socket_handle);

  if (Cancelled(cancel_flag)) return {KD_HTTP_CANCELLED, {}};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (!KDI_IsResolvableHostName(parts.host) || getaddrinfo(parts.host, nullptr, &hints, &addresses) != 0 ||
      !addresses) {
    KD_PrintEx(KD_LOG_WARNING, "Unable to locate host '%s'\n", parts.host);
    return {KD_HTTP_HOST_NOT_FOUND, {}};
  }
  sockaddr_in address;
  memcpy(&address, addresses->ai_addr, sizeof address);
  freeaddrinfo(addresses);
  address.sin_port = htons(static_cast<u_short>(parts.port));

  if (Cancelled(cancel_flag)) return {KD_HTTP_CANCELLED, {}};
  Connection connection(socket_handle, parts.host, cancel_flag, CurrentLimits());
  if (int32_t failed = connection.Connect(address)) return {failed, {}};

  if (Cancelled(cancel_flag)) return {KD_HTTP_CANCELLED, {}};
  if (request.kind == KD_HTTP_HEAD)
    KD_PrintPopup(KD_LOG_WARNING,
                  "KD_HTTP_REQUEST_HEAD is not tested properly yet. Check that it works as specified (see "
                  "kalde-interface)!\n");
  std::string head = KDI_BuildHttpRequestHead(request.kind, parts, request.content_type, request.data_length);
  int32_t sent = connection.SendAll(head.data(), head.size());
  if (!sent) sent = connection.SendAll(request.data, static_cast<size_t>(request.data_length));
  if (!sent) sent = connection.SendAll("\r\n", 2);
  if (sent) return {sent, {}};

  if (Cancelled(cancel_flag)) return {KD_HTTP_CANCELLED, {}};
  std::string response_head, body_start;
  if (int32_t failed = ReadHead(connection, parts.host, &response_head, &body_start)) return {failed, {}};

  int32_t status = KDI_HttpStatusCode(response_head.c_str());
  if (status == 200) {
    int64_t announced = KDI_HttpContentLength(response_head.c_str());
    if (!request.buffer) return {KD_HTTP_OK, {}, announced};
    // The answer to HEAD has no body, whatever length it announces.
    if (request.kind == KD_HTTP_HEAD) {
      Block nothing;
      nothing.MoveTo(request.buffer, announced);
      return {KD_HTTP_OK, {}, announced};
    }
    return {ReadBody(connection, parts.host, body_start, announced, request.buffer, cancel_flag), {}, announced};
  }

  // Only the status line: other header lines may carry cookies or other secrets.
  KD_PrintEx(KD_LOG_WARNING, "Unexpected HTTP header received: '%s'\n", KDI_HttpStatusLine(response_head.c_str()).c_str());
  std::string location;
  if (KDI_IsHttpRedirect(status) && KDI_HttpHeaderValue(response_head.c_str(), "Location", &location) &&
      !location.empty()) {
    std::string target;
    KdHttpUrl checked;
    if (KDI_ResolveHttpLocation(url, location.c_str(), &target) && KDI_ParseHttpUrl(target.c_str(), &checked))
      return {0, target};
    // Where the redirected request would end at once: its URL is not one the client asks for.
    KD_PrintEx(KD_LOG_WARNING, "Not forwarding to '%s': only http:// locations are followed.\n", location.c_str());
    return {KD_HTTP_BAD_URL, {}};
  }
  if (request.buffer) {
    Block text;
    if (text.Append(response_head.data(), response_head.size())) text.MoveTo(request.buffer, -1);
  }
  return {KD_HTTP_FAILED_STATUS, {}};
}

}  // namespace

int32_t KDI_HttpRequestWithAnnouncement(int32_t kind, const char* url, const char* content_type, const void* data,
                                        int32_t data_length, HttpBuffer* buffer, volatile int32_t* cancel_flag,
                                        int64_t* announced) {
  if (announced) *announced = -1;
  // A block the buffer held is the caller's to free first.
  if (buffer) {
    buffer->data = nullptr;
    buffer->reserved = 0;
    buffer->length = 0;
    buffer->expected = 0;
  }
  if (kind != KD_HTTP_POST && kind != KD_HTTP_GET && kind != KD_HTTP_HEAD) {
    KD_PrintEx(KD_LOG_WARNING, "HttpRequest: unknown request kind %d.\n", static_cast<int>(kind));
    return KD_HTTP_BAD_URL;
  }
  if (!content_type) content_type = "application/octet-stream";
  if (!KDI_IsSafeHttpHeaderValue(content_type)) {
    KD_PrintEx(KD_LOG_WARNING, "HttpRequest: the content type holds a line break or control character, refused.\n");
    return KD_HTTP_BAD_URL;
  }
  if (!data || data_length < 0) data_length = 0;

  Request request{kind, content_type, data, data_length, buffer, cancel_flag};
  std::string current = url ? url : "";
  for (int32_t redirects = 0;; ++redirects) {
    Exchange exchange = RequestOnce(request, current.c_str());
    if (exchange.location.empty()) {
      if (announced) *announced = exchange.announced;
      return exchange.result;
    }
    if (redirects == kKdHttpMaxRedirects) {
      // A failure of its own: no answer head is left in the buffer to read.
      KD_PrintEx(KD_LOG_WARNING, "Too many redirects for '%s', giving up after %d.\n", url,
                 static_cast<int>(kKdHttpMaxRedirects));
      return KD_HTTP_CANCELLED;
    }
    KD_PrintEx(KD_LOG_WARNING, "Forwarding to '%s'..\n", exchange.location.c_str());
    current = exchange.location;
  }
}

int32_t KD_HttpRequest(int32_t kind, const char* url, const char* content_type, const void* data, int32_t data_length,
                       HttpBuffer* buffer, volatile int32_t* cancel_flag) {
  return KDI_HttpRequestWithAnnouncement(kind, url, content_type, data, data_length, buffer, cancel_flag, nullptr);
}

HttpBuffer* KD_HttpBufferInit(HttpBuffer* buffer, int32_t size) {
  if (!buffer) return buffer;
  buffer->data = size > 0 ? static_cast<char*>(malloc(static_cast<size_t>(size))) : nullptr;
  int32_t kept = buffer->data ? size : 0;
  buffer->reserved = 0;
  buffer->length = kept;
  buffer->expected = kept;
  return buffer;
}

void KD_HttpBufferFree(HttpBuffer* buffer) {
  if (!buffer) return;
  free(buffer->data);
  memset(buffer, 0, sizeof *buffer);
}

void KDI_SetHttpReceiveTimeout(int32_t milliseconds) { g_receive_timeout_ms = milliseconds > 0 ? milliseconds : 1; }

void KDI_SetHttpConnectTimeout(int32_t milliseconds) { g_connect_timeout_ms = milliseconds > 0 ? milliseconds : 1; }

void KDI_SetHttpLowSpeedLimit(int32_t bytes, int32_t window_milliseconds) {
  g_low_speed_bytes = bytes > 0 ? bytes : 0;
  g_low_speed_window_ms = window_milliseconds > 0 ? window_milliseconds : 1;
}

void KDI_SetHttpHeadTimeLimit(int32_t milliseconds) { g_head_time_limit_ms = milliseconds > 0 ? milliseconds : 1; }

void KDI_SetHttpBodyLimit(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes > INT32_MAX - 1) bytes = INT32_MAX - 1;
  g_body_limit = bytes;
}
