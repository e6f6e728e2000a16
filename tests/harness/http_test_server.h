// A scripted HTTP server on 127.0.0.1 inside the test executable: a thread accepts connections
// on a free port, reads each request whole (head, announced data and the closing CRLF), records
// it and lets the test's handler answer. Every wait is bounded, so a broken client cannot hang it.
// Hostile peers for the client's limits: a server that never reads (Reading::kNothing), answers
// that drip (Connection::Drip), and a listener that never completes a connection.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace http_test {

// One accepted connection, as the handler sees it.
class Connection {
 public:
  explicit Connection(SOCKET socket) : socket_(socket) {}
  void Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      int n = send(socket_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }
  // Sends bytes one at a time, every_ms apart, until all went, the client closed or timeout_ms
  // passed; true when all went.
  bool Drip(const std::string& bytes, int every_ms, int timeout_ms) {
    for (size_t i = 0, waited = 0; i < bytes.size(); ++i, waited += every_ms) {
      if (static_cast<int>(waited) >= timeout_ms) return false;
      if (send(socket_, bytes.data() + i, 1, 0) != 1 || WaitForClientClose(every_ms)) return false;
    }
    return true;
  }
  // Holds the connection open without reading until release is set or timeout_ms pass.
  static void Hold(const std::atomic<bool>& release, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!release && std::chrono::steady_clock::now() < end) Sleep(20);
  }
  // Holds the connection open until the client closes it or timeout_ms pass; true when it closed.
  bool WaitForClientClose(int timeout_ms) {
    char scratch[256];
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket_, &readable);
      timeval wait = {0, 20000};
      if (select(0, &readable, nullptr, nullptr, &wait) > 0 && recv(socket_, scratch, sizeof scratch, 0) <= 0) return true;
    }
    return false;
  }

 private:
  SOCKET socket_;
};

// A socket listening on a free port of 127.0.0.1.
inline SOCKET Listen(int backlog, int* port) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, backlog);
  int size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  *port = ntohs(address.sin_port);
  return listener;
}

class LoopbackServer {
 public:
  // handler(request, connection) answers one request; the connection is closed after it.
  using Handler = std::function<void(const std::string& request, Connection& connection)>;
  // kNothing hands the connection to the handler at once, with an empty request, and never reads.
  enum class Reading { kWholeRequest, kNothing };

  explicit LoopbackServer(Handler handler, Reading reading = Reading::kWholeRequest)
      : handler_(std::move(handler)), reading_(reading) {
    listener_ = Listen(8, &port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() { Stop(); }

  // Stops accepting; later connections are refused.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    listener_ = INVALID_SOCKET;
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    // Bounded: at most 64 connections and about a minute of life.
    for (int accepted = 0, idle = 0; !stop_ && accepted < 64 && idle < 3000;) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(listener_, &readable);
      timeval wait = {0, 20000};
      if (select(0, &readable, nullptr, nullptr, &wait) <= 0) {
        ++idle;
        continue;
      }
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      ++accepted;
      std::string request = reading_ == Reading::kWholeRequest ? ReadRequest(client) : std::string();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      Connection connection(client);
      handler_(request, connection);
      shutdown(client, SD_SEND);
      closesocket(client);
    }
  }

  // The head up to its blank line, then as many bytes as it announces, then the closing CRLF.
  static std::string ReadRequest(SOCKET client) {
    std::string request;
    size_t wanted = std::string::npos;
    char chunk[4096];
    for (int waited = 0; waited < 2000 && request.size() < wanted; waited += 20) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(client, &readable);
      timeval wait = {0, 20000};
      if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
      int n = recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, static_cast<size_t>(n));
      size_t head_end = request.find("\r\n\r\n");
      if (head_end != std::string::npos && wanted == std::string::npos) {
        size_t length_at = request.find("Content-Length: ");
        long announced = length_at < head_end ? atol(request.c_str() + length_at + 16) : 0;
        wanted = head_end + 4 + static_cast<size_t>(announced) + 2;
      }
    }
    return request;
  }

  Handler handler_;
  Reading reading_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// A port on 127.0.0.1 that nothing listens on (taken and given back at once).
inline int ClosedPort() {
  int port = 0;
  closesocket(Listen(1, &port));
  return port;
}

// A listener on 127.0.0.1 that never accepts, its queue filled, so a new connection is never
// completed (nor refused): the peer of a connect that has to time out.
class UnansweredListener {
 public:
  UnansweredListener() {
    listener_ = Listen(1, &port_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port_));
    // Connect until one connection stays pending: from then on the queue takes no more.
    for (int i = 0; i < 32 && !full_; ++i) {
      SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      u_long non_blocking = 1;
      ioctlsocket(filler, FIONBIO, &non_blocking);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(filler);
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_SET(filler, &writable);
      FD_ZERO(&failed);
      FD_SET(filler, &failed);
      timeval wait = {0, 300000};
      full_ = select(0, nullptr, &writable, &failed, &wait) == 0;
    }
  }
  ~UnansweredListener() {
    for (SOCKET filler : fillers_) closesocket(filler);
    closesocket(listener_);
  }
  // Whether a new connection now waits (false where the system refuses it instead).
  bool Full() const { return full_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  SOCKET listener_;
  int port_ = 0;
  bool full_ = false;
  std::vector<SOCKET> fillers_;
};

}  // namespace http_test
