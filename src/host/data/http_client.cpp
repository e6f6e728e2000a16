// The HTTP client over Windows Sockets. One socket per request, closed when it ends; the only
// state shared between requests is the one-time start of the socket library and the limits.
#include <winsock2.h>
#include <ws2tcpip.h>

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
int64_t g_body_limit = kKdHttpDefaultBodyLimit;

// How often a waiting request looks at its cancel flag.
constexpr int32_t kWaitSliceMs = 50;
constexpr size_t kChunkSize = 1023;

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
enum ReceiveStatus { kReceived, kClosed, kFailed, kTimedOut, kCancelledWhileWaiting };

// One request's connection.
class Connection {
 public:
  Connection(SOCKET socket, const char* host, volatile int32_t* cancel_flag)
      : socket_(socket), host_(host), cancel_flag_(cancel_flag) {}

  bool SendAll(const void* data, size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
      int sent = send(socket_, bytes, static_cast<int>(length > 65536 ? 65536 : length), 0);
      if (sent <= 0) return false;
      bytes += sent;
      length -= static_cast<size_t>(sent);
    }
    return true;
  }

  // Receives up to capacity bytes, waiting in short slices so that a cancel is seen quickly.
  ReceiveStatus Receive(char* buffer, size_t capacity, size_t* received) {
    int32_t timeout = static_cast<int32_t>(g_receive_timeout_ms);
    for (int32_t waited = 0;;) {
      if (Cancelled(cancel_flag_)) return kCancelledWhileWaiting;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket_, &readable);
      int32_t slice = timeout - waited < kWaitSliceMs ? timeout - waited : kWaitSliceMs;
      timeval wait = {0, static_cast<long>(slice) * 1000};
      int ready = select(0, &readable, nullptr, nullptr, &wait);
      if (ready < 0) return kFailed;
      if (ready > 0) break;
      waited += slice;
      if (waited >= timeout) {
        KD_PrintEx(KD_LOG_WARNING, "No answer from '%s' for %d ms, request failed.\n", host_, static_cast<int>(timeout));
        return kTimedOut;
      }
    }
    int got = recv(socket_, buffer, static_cast<int>(capacity), 0);
    if (got < 0) return kFailed;
    if (got == 0) return kClosed;
    *received = static_cast<size_t>(got);
    return kReceived;
  }

 private:
  SOCKET socket_;
  const char* host_;
  volatile int32_t* cancel_flag_;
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

// The result of one exchange: a final code, or a redirect to follow.
struct Exchange {
  int32_t result;
  std::string location;  // set when the answer is a redirect to follow
};

// Reads the response head. Bytes that arrived after it are the body's first bytes.
int32_t ReadHead(Connection& connection, const char* host, std::string* head, std::string* body_start) {
  char chunk[kChunkSize];
  for (;;) {
    size_t got = 0;
    ReceiveStatus status = connection.Receive(chunk, sizeof chunk, &got);
    if (status == kClosed) return 0;  // what arrived is the whole head
    if (status != kReceived) return KD_HTTP_CANCELLED;
    head->append(chunk, got);
    size_t end = KDI_FindHttpHeadEnd(head->data(), head->size());
    if (end) {
      body_start->assign(*head, end, std::string::npos);
      head->resize(end);
      return 0;
    }
    if (head->size() > static_cast<size_t>(kKdHttpHeadLimit)) {
      KD_PrintEx(KD_LOG_WARNING, "HTTP header from '%s' is larger than %d bytes, request failed.\n", host,
                 static_cast<int>(kKdHttpHeadLimit));
      return KD_HTTP_CANCELLED;
    }
  }
}

bool OverLimit(int64_t bytes, const char* host) {
  int64_t limit = g_body_limit;
  if (bytes <= limit) return false;
  KD_PrintEx(KD_LOG_WARNING, "HTTP body from '%s' is larger than %lld bytes, request failed.\n", host,
             static_cast<long long>(limit));
  return true;
}

// Reads the body until the server closes the connection and stores it in the buffer.
int32_t ReadBody(Connection& connection, const char* host, const std::string& body_start, int64_t announced,
                 HttpBuffer* buffer, volatile int32_t* cancel_flag) {
  if (announced >= 0 && OverLimit(announced, host)) return KD_HTTP_CANCELLED;
  Block body;
  if (!body.Append(body_start.data(), body_start.size())) return KD_HTTP_CANCELLED;
  char chunk[kChunkSize];
  for (;;) {
    if (Cancelled(cancel_flag)) return KD_HTTP_CANCELLED;
    size_t got = 0;
    ReceiveStatus status = connection.Receive(chunk, sizeof chunk, &got);
    if (status == kClosed) break;
    if (status != kReceived) return KD_HTTP_CANCELLED;
    if (OverLimit(static_cast<int64_t>(body.Length() + got), host)) return KD_HTTP_CANCELLED;
    if (!body.Append(chunk, got)) {
      KD_PrintEx(KD_LOG_WARNING, "Out of memory while receiving from '%s'.\n", host);
      return KD_HTTP_CANCELLED;
    }
  }
  if (OverLimit(static_cast<int64_t>(body.Length()), host)) return KD_HTTP_CANCELLED;
  body.MoveTo(buffer, announced);
  return KD_HTTP_OK;
}

// One request and its answer, without following redirects.
Exchange RequestOnce(int32_t kind, const char* url, const char* content_type, const void* data, int32_t data_length,
                     HttpBuffer* buffer, volatile int32_t* cancel_flag) {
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
  if (connect(socket_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    KD_PrintEx(KD_LOG_WARNING, "Connect to '%s' failed.\n", parts.host);
    return {KD_HTTP_CONNECT_FAILED, {}};
  }

  if (Cancelled(cancel_flag)) return {KD_HTTP_CANCELLED, {}};
  if (kind == KD_HTTP_HEAD)
    KD_PrintPopup(KD_LOG_WARNING,
                  "KD_HTTP_REQUEST_HEAD is not tested properly yet. Check that it works as specified (see "
                  "kalde-interface)!\n");
  Connection connection(socket_handle, parts.host, cancel_flag);
  std::string head = KDI_BuildHttpRequestHead(kind, parts, content_type, data_length);
  if (!connection.SendAll(head.data(), head.size()) || !connection.SendAll(data, static_cast<size_t>(data_length)) ||
      !connection.SendAll("\r\n", 2)) {
    KD_PrintEx(KD_LOG_WARNING, "Sending the request to '%s' failed.\n", parts.host);
    return {KD_HTTP_CONNECT_FAILED, {}};
  }

  if (Cancelled(cancel_flag)) return {KD_HTTP_CANCELLED, {}};
  std::string response_head, body_start;
  if (int32_t failed = ReadHead(connection, parts.host, &response_head, &body_start)) return {failed, {}};

  int32_t status = KDI_HttpStatusCode(response_head.c_str());
  if (status == 200) {
    int64_t announced = KDI_HttpContentLength(response_head.c_str());
    if (!buffer) return {KD_HTTP_OK, {}};
    return {ReadBody(connection, parts.host, body_start, announced, buffer, cancel_flag), {}};
  }

  // Only the status line: other header lines may carry cookies or other secrets.
  KD_PrintEx(KD_LOG_WARNING, "Unexpected HTTP header received: '%s'\n", KDI_HttpStatusLine(response_head.c_str()).c_str());
  std::string location;
  if (KDI_IsHttpRedirect(status) && KDI_HttpHeaderValue(response_head.c_str(), "Location", &location)) {
    KdHttpUrl target;
    if (KDI_ParseHttpUrl(location.c_str(), &target)) return {0, location};
    KD_PrintEx(KD_LOG_WARNING, "Not forwarding to '%s': only http:// locations are followed.\n", location.c_str());
  }
  if (buffer) {
    Block text;
    if (text.Append(response_head.data(), response_head.size())) text.MoveTo(buffer, -1);
  }
  return {KD_HTTP_FAILED_STATUS, {}};
}

}  // namespace

int32_t KD_HttpRequest(int32_t kind, const char* url, const char* content_type, const void* data, int32_t data_length,
                       HttpBuffer* buffer, volatile int32_t* cancel_flag) {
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
  if (!data || data_length < 0) data_length = 0;

  std::string current = url ? url : "";
  for (int32_t redirects = 0;; ++redirects) {
    Exchange exchange = RequestOnce(kind, current.c_str(), content_type, data, data_length, buffer, cancel_flag);
    if (exchange.location.empty()) return exchange.result;
    if (redirects == kKdHttpMaxRedirects) {
      KD_PrintEx(KD_LOG_WARNING, "Too many redirects for '%s', giving up after %d.\n", url,
                 static_cast<int>(kKdHttpMaxRedirects));
      return KD_HTTP_FAILED_STATUS;
    }
    KD_PrintEx(KD_LOG_WARNING, "Forwarding to '%s'..\n", exchange.location.c_str());
    current = exchange.location;
  }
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

void KDI_SetHttpBodyLimit(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes > INT32_MAX - 1) bytes = INT32_MAX - 1;
  g_body_limit = bytes;
}
