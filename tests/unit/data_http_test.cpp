// The HTTP client against a scripted server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/http.h"
#include "data/http_message.h"
#include "harness/http_test_server.h"
#include "log_test_support.h"

using http_test::Connection;
using http_test::LoopbackServer;

namespace {

const char kOkHead[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n";

class HttpClient : public kalde_log_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    Start(true, false);
  }
  void TearDown() override {
    KDI_SetHttpReceiveTimeout(kKdHttpDefaultReceiveTimeoutMs);
    KDI_SetHttpConnectTimeout(kKdHttpDefaultConnectTimeoutMs);
    KDI_SetHttpLowSpeedLimit(kKdHttpDefaultLowSpeedBytes, kKdHttpDefaultLowSpeedWindowMs);
    KDI_SetHttpHeadTimeLimit(kKdHttpDefaultHeadTimeLimitMs);
    KDI_SetHttpBodyLimit(kKdHttpDefaultBodyLimit);
    program_.parameters.quit_requested = 0;
    KD_HttpBufferFree(&buffer_);
    LogTest::TearDown();
  }

  int32_t Get(const std::string& url, volatile int32_t* cancel = nullptr) {
    KD_HttpBufferFree(&buffer_);
    return KD_HttpRequest(KD_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &buffer_, cancel);
  }
  std::string Body() const { return buffer_.data ? std::string(buffer_.data, buffer_.length) : std::string(); }
  bool Logged(const std::string& part) const {
    for (const std::string& text : Texts())
      if (text.find(part) != std::string::npos) return true;
    return false;
  }

  HttpBuffer buffer_{};
};

// Bounds a call that must end on its own long before the hostile peer would let it.
class Stopwatch {
 public:
  bool Within(int seconds) const { return std::chrono::steady_clock::now() - start_ < std::chrono::seconds(seconds); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

TEST_F(HttpClient, SendsTheRequestBytesInTheirOrder) {
  LoopbackServer server([](const std::string&, Connection& c) { c.Send(std::string(kOkHead) + "\r\nok"); });
  const char data[] = "a=1&b=2";
  EXPECT_EQ(KD_HttpRequest(KD_HTTP_GET, server.Url("//dir/file.txt?x=1").c_str(), nullptr, nullptr, 0, &buffer_, nullptr), 200);
  KD_HttpBufferFree(&buffer_);
  EXPECT_EQ(KD_HttpRequest(KD_HTTP_POST, server.Url("/post").c_str(), "application/x-www-form-urlencoded", data, 7,
                           &buffer_, nullptr),
            200);
  KD_HttpBufferFree(&buffer_);
  EXPECT_EQ(KD_HttpRequest(KD_HTTP_HEAD, server.Url("/head").c_str(), nullptr, nullptr, 0, nullptr, nullptr), 200);
  EXPECT_EQ(KD_HttpRequest(KD_HTTP_GET, server.Url("").c_str(), nullptr, nullptr, 0, nullptr, nullptr), 200);

  auto head = [](const char* line, const char* length, const char* type) {
    return std::string(line) + " HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Mozilla/4.0\r\nContent-Length: " + length +
           "\r\nAccept-Language: en-us\r\nHost: 127.0.0.1\r\nContent-Type: " + type + "\r\n\r\n";
  };
  std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0], head("GET /dir/file.txt?x=1", "0", "application/octet-stream") + "\r\n");
  EXPECT_EQ(requests[1], head("POST /post", "7", "application/x-www-form-urlencoded") + "a=1&b=2\r\n");
  EXPECT_EQ(requests[2], head("HEAD /head", "0", "application/octet-stream") + "\r\n");
  EXPECT_EQ(requests[3], head("GET /", "0", "application/octet-stream") + "\r\n");
}

TEST_F(HttpClient, BodyLengthsWithAndWithoutAnnouncement) {
  struct Case {
    const char* name;
    std::string response;
    std::string body;
    int32_t expected;
  } cases[] = {
      {"announced", std::string(kOkHead) + "Content-Length: 5\r\n\r\nhello", "hello", 5},
      {"not announced", std::string(kOkHead) + "\r\nhello world", "hello world", 11},
      {"negative counts as none", std::string(kOkHead) + "Content-Length: -5\r\n\r\nabc", "abc", 3},
      {"unreadable counts as none", std::string(kOkHead) + "Content-Length: lots\r\n\r\nabc", "abc", 3},
      {"cut short keeps the announcement", std::string(kOkHead) + "Content-Length: 10\r\n\r\nabc", "abc", 10},
      {"bare line feeds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nhi", "hi", 2},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&c](const std::string&, Connection& connection) { connection.Send(c.response); });
    EXPECT_EQ(Get(server.Url("/x")), 200) << c.name;
    EXPECT_EQ(Body(), c.body) << c.name;
    EXPECT_EQ(buffer_.expected, c.expected) << c.name;
    EXPECT_EQ(buffer_.reserved, 0) << c.name;
    ASSERT_NE(buffer_.data, nullptr) << c.name;
    EXPECT_EQ(buffer_.data[buffer_.length], '\0') << c.name;
  }
}

TEST_F(HttpClient, FollowsARedirectToItsResult) {
  std::string target;
  LoopbackServer server([&target](const std::string& request, Connection& c) {
    if (request.rfind("GET /old ", 0) == 0) c.Send("HTTP/1.0 302 Moved Temporarily\r\nLocation: " + target + "\r\n\r\n");
    else c.Send(std::string(kOkHead) + "\r\nnew place");
  });
  target = server.Url("/new");
  EXPECT_EQ(Get(server.Url("/old")), 200);
  EXPECT_EQ(Body(), "new place");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].rfind("GET /new HTTP/1.0\r\n", 0), 0u);
  EXPECT_TRUE(Logged("Forwarding to '" + target + "'.."));
}

TEST_F(HttpClient, RelativeRedirectFollowsFromTheAskedUrl) {
  LoopbackServer server([](const std::string& request, Connection& c) {
    if (request.rfind("GET /dir/old", 0) == 0) c.Send("HTTP/1.0 302 Found\r\nLocation: ../up/new?x=1#top\r\n\r\n");
    else c.Send(std::string(kOkHead) + "\r\nmoved");
  });
  EXPECT_EQ(Get(server.Url("/dir/old/page?q=1")), 200);
  EXPECT_EQ(Body(), "moved");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].rfind("GET /dir/up/new?x=1 HTTP/1.0\r\n", 0), 0u);
}

TEST_F(HttpClient, RedirectLoopsAndForeignLocationsFailWithoutAHead) {
  std::string self;
  LoopbackServer loop([&self](const std::string&, Connection& c) {
    c.Send("HTTP/1.0 301 Moved Permanently\r\nLocation: " + self + "\r\n\r\n");
  });
  self = loop.Url("/loop");
  EXPECT_EQ(Get(self), KD_HTTP_CANCELLED);
  EXPECT_EQ(loop.Requests().size(), static_cast<size_t>(kKdHttpMaxRedirects + 1));
  EXPECT_TRUE(Logged("Too many redirects"));
  EXPECT_EQ(buffer_.data, nullptr);
  EXPECT_EQ(buffer_.length, 0);

  // Where a request to the new place would stop at once: its URL is not http://.
  for (const char* location : {"file:///C:/Windows/notepad.exe", "https://127.0.0.1/", "mailto:a@b", "http:/one-slash",
                               "http://127.0.0.1/a b"}) {
    LoopbackServer server([location](const std::string&, Connection& c) {
      c.Send(std::string("HTTP/1.0 302 Found\r\nLocation: ") + location + "\r\n\r\n");
    });
    EXPECT_EQ(Get(server.Url("/")), KD_HTTP_BAD_URL) << location;
    EXPECT_EQ(server.Requests().size(), 1u) << location;
    EXPECT_EQ(buffer_.data, nullptr) << location;
  }
}

TEST_F(HttpClient, ContentTypeCannotAddHeaderLines) {
  LoopbackServer server([](const std::string&, Connection& c) { c.Send(std::string(kOkHead) + "\r\nok"); });
  for (const char* type : {"text/plain\r\nX-Evil: 1", "text/plain\nX-Evil: 1", "text/plain\r"}) {
    EXPECT_EQ(KD_HttpRequest(KD_HTTP_POST, server.Url("/").c_str(), type, "x", 1, nullptr, nullptr), KD_HTTP_BAD_URL)
        << type;
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(KD_HttpRequest(KD_HTTP_POST, server.Url("/").c_str(), "text/plain; charset=utf-8", "x", 1, nullptr, nullptr),
            200);
}

TEST_F(HttpClient, AnnouncedBodyEndsTheReadWhileTheServerStaysConnected) {
  KDI_SetHttpReceiveTimeout(3000);
  struct Case {
    const char* name;
    int32_t kind;
    std::string response;
    std::string body;
    int32_t expected;
  } cases[] = {
      {"whole body", KD_HTTP_GET, std::string(kOkHead) + "Content-Length: 5\r\n\r\nhello", "hello", 5},
      {"bytes past the length", KD_HTTP_GET, std::string(kOkHead) + "Content-Length: 5\r\n\r\nhello world", "hello", 5},
      {"empty body", KD_HTTP_GET, std::string(kOkHead) + "Content-Length: 0\r\n\r\n", "", 0},
      {"head has no body", KD_HTTP_HEAD, std::string(kOkHead) + "Content-Length: 5\r\n\r\n", "", 5},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&c](const std::string&, Connection& connection) {
      connection.Send(c.response);
      connection.WaitForClientClose(20000);
    });
    KD_HttpBufferFree(&buffer_);
    EXPECT_EQ(KD_HttpRequest(c.kind, server.Url("/kept").c_str(), nullptr, nullptr, 0, &buffer_, nullptr), 200) << c.name;
    EXPECT_EQ(Body(), c.body) << c.name;
    EXPECT_EQ(buffer_.expected, c.expected) << c.name;
  }
}

TEST_F(HttpClient, DrippingServersAreCutOff) {
  const std::string filler_head = "HTTP/1.0 200 OK\r\n" + std::string(40, 'X') + ": 1\r\n" + std::string(40, 'Y') +
                                  ": 2\r\n" + std::string(200, 'Z') + ": 3\r\n\r\n";
  struct Case {
    const char* name;
    int32_t low_speed_bytes;
    int32_t head_limit_ms;
    std::string sent_at_once;
    std::string dripped;
    const char* report;
  } cases[] = {
      {"body below the low speed", 1000, kKdHttpDefaultHeadTimeLimitMs, std::string(kOkHead) + "Content-Length: 300\r\n\r\n",
       std::string(300, 'b'), "moved fewer than 1000 bytes in 300 ms"},
      {"head below the low speed", 1000, kKdHttpDefaultHeadTimeLimitMs, "", filler_head,
       "moved fewer than 1000 bytes in 300 ms"},
      {"head past its time limit", 0, 500, "", filler_head, "took longer than 500 ms"},
  };
  for (const Case& c : cases) {
    KDI_SetHttpLowSpeedLimit(c.low_speed_bytes, 300);
    KDI_SetHttpHeadTimeLimit(c.head_limit_ms);
    LoopbackServer server([&c](const std::string&, Connection& connection) {
      connection.Send(c.sent_at_once);
      connection.Drip(c.dripped, 50, 20000);
    });
    Stopwatch watch;
    EXPECT_EQ(Get(server.Url("/drip")), KD_HTTP_CANCELLED) << c.name;
    EXPECT_TRUE(watch.Within(10)) << c.name;
    EXPECT_TRUE(Logged(c.report)) << c.name;
    EXPECT_EQ(buffer_.data, nullptr) << c.name;
  }

  // A steady transfer above the low speed runs through many windows.
  KDI_SetHttpLowSpeedLimit(64, 1000);
  KDI_SetHttpHeadTimeLimit(kKdHttpDefaultHeadTimeLimitMs);
  LoopbackServer steady([](const std::string&, Connection& connection) {
    connection.Send(std::string(kOkHead) + "Content-Length: 4000\r\n\r\n");
    for (int i = 0; i < 40; ++i) {
      connection.Send(std::string(100, 's'));
      Sleep(50);
    }
  });
  EXPECT_EQ(Get(steady.Url("/steady")), 200);
  EXPECT_EQ(Body(), std::string(4000, 's'));
}

TEST_F(HttpClient, PostToAServerThatNeverReadsEnds) {
  const std::string data(64 * 1024 * 1024, 'p');
  struct Case {
    const char* name;
    bool cancel;
    const char* report;
  } cases[] = {
      {"cancelled while sending", true, nullptr},
      {"no data taken", false, "took no data for 500 ms"},
  };
  for (const Case& c : cases) {
    KDI_SetHttpReceiveTimeout(c.cancel ? 30000 : 500);
    volatile int32_t cancel = 0;
    std::atomic<bool> release{false};
    LoopbackServer server(
        [&](const std::string&, Connection&) {
          if (c.cancel) {
            Sleep(300);
            cancel = 1;
          }
          Connection::Hold(release, 20000);
        },
        LoopbackServer::Reading::kNothing);
    Stopwatch watch;
    EXPECT_EQ(KD_HttpRequest(KD_HTTP_POST, server.Url("/upload").c_str(), nullptr, data.data(),
                             static_cast<int32_t>(data.size()), &buffer_, &cancel),
              KD_HTTP_CANCELLED)
        << c.name;
    EXPECT_TRUE(watch.Within(10)) << c.name;
    if (c.report) {
      EXPECT_TRUE(Logged(c.report)) << c.name;
    }
    release = true;
  }
}

TEST_F(HttpClient, ConnectionThatIsNeverMadeEnds) {
  http_test::UnansweredListener listener;
  ASSERT_TRUE(listener.Full());

  KDI_SetHttpConnectTimeout(500);
  Stopwatch watch;
  EXPECT_EQ(Get(listener.Url("/")), KD_HTTP_CONNECT_FAILED);
  EXPECT_TRUE(watch.Within(10));
  EXPECT_TRUE(Logged("No connection to '127.0.0.1' within 500 ms."));
  EXPECT_TRUE(Logged("Connect to '127.0.0.1' failed."));

  KDI_SetHttpConnectTimeout(30000);
  for (bool quit : {false, true}) {
    volatile int32_t cancel = 0;
    std::thread stopper([&] {
      Sleep(300);
      if (quit) program_.parameters.quit_requested = 1;
      else cancel = 1;
    });
    Stopwatch stopped;
    EXPECT_EQ(Get(listener.Url("/"), &cancel), KD_HTTP_CANCELLED) << quit;
    EXPECT_TRUE(stopped.Within(10)) << quit;
    stopper.join();
    program_.parameters.quit_requested = 0;
  }
}

TEST_F(HttpClient, FailureStatusReturnsTheHeadAndReportsOnlyTheStatusLine) {
  const std::string head = "HTTP/1.0 404 Not Found\r\nSet-Cookie: session=secret\r\nContent-Length: 9\r\n\r\n";
  LoopbackServer server([&head](const std::string&, Connection& c) { c.Send(head + "not found"); });
  EXPECT_EQ(Get(server.Url("/missing")), KD_HTTP_FAILED_STATUS);
  EXPECT_EQ(Body(), head);
  EXPECT_EQ(buffer_.expected, static_cast<int32_t>(head.size()));
  EXPECT_TRUE(Logged("Unexpected HTTP header received: 'HTTP/1.0 404 Not Found'"));
  EXPECT_FALSE(Logged("secret"));
}

TEST_F(HttpClient, SuccessComesFromTheStatusLineOnly) {
  LoopbackServer server([](const std::string&, Connection& c) {
    c.Send("HTTP/1.0 500 Internal Server Error\r\nSet-Cookie: id= 200 \r\nDate: x 200 y\r\n\r\n");
  });
  EXPECT_EQ(Get(server.Url("/")), KD_HTTP_FAILED_STATUS);
  EXPECT_EQ(KD_HttpRequest(KD_HTTP_GET, server.Url("/").c_str(), nullptr, nullptr, 0, nullptr, nullptr),
            KD_HTTP_FAILED_STATUS);
}

TEST_F(HttpClient, OversizedAnswersFailCleanly) {
  KDI_SetHttpBodyLimit(1000);
  struct Case {
    const char* name;
    std::string response;
  } cases[] = {
      {"announced beyond the limit", std::string(kOkHead) + "Content-Length: 5000\r\n\r\nabc"},
      {"received beyond the limit", std::string(kOkHead) + "\r\n" + std::string(3000, 'x')},
      {"endless head", "HTTP/1.0 200 OK\r\nX-Filler: " + std::string(kKdHttpHeadLimit + 4096, 'y')},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&c](const std::string&, Connection& connection) { connection.Send(c.response); });
    EXPECT_EQ(Get(server.Url("/big")), KD_HTTP_CANCELLED) << c.name;
    EXPECT_EQ(buffer_.data, nullptr) << c.name;
    EXPECT_EQ(buffer_.length, 0) << c.name;
  }
}

TEST_F(HttpClient, StalledServerTimesOutAndCancelEndsTheBody) {
  KDI_SetHttpReceiveTimeout(500);
  LoopbackServer stalled([](const std::string&, Connection& c) {
    c.Send(std::string(kOkHead) + "Content-Length: 100\r\n\r\npart");
    c.WaitForClientClose(10000);
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get(stalled.Url("/stall")), KD_HTTP_CANCELLED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(buffer_.data, nullptr);

  KDI_SetHttpReceiveTimeout(10000);
  volatile int32_t cancel = 0;
  LoopbackServer cancelled([&cancel](const std::string&, Connection& c) {
    c.Send(std::string(kOkHead) + "Content-Length: 100\r\n\r\npart");
    Sleep(200);
    cancel = 1;
    c.WaitForClientClose(10000);
  });
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get(cancelled.Url("/slow"), &cancel), KD_HTTP_CANCELLED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(buffer_.data, nullptr);
  EXPECT_EQ(buffer_.length, 0);
}

TEST_F(HttpClient, CancelAndQuitStopBeforeConnecting) {
  LoopbackServer server([](const std::string&, Connection& c) { c.Send(std::string(kOkHead) + "\r\nok"); });
  volatile int32_t cancel = 1;
  EXPECT_EQ(Get(server.Url("/"), &cancel), KD_HTTP_CANCELLED);
  program_.parameters.quit_requested = 1;
  EXPECT_EQ(Get(server.Url("/")), KD_HTTP_CANCELLED);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpClient, UnreachableHostsAndRefusedUrls) {
  EXPECT_EQ(Get("http://127.0.0.1:" + std::to_string(http_test::ClosedPort()) + "/"), KD_HTTP_CONNECT_FAILED);
  EXPECT_TRUE(Logged("Connect to '127.0.0.1' failed."));
  // A name that cannot exist is refused without asking any name server.
  EXPECT_EQ(Get("http://no..such..host/"), KD_HTTP_HOST_NOT_FOUND);
  EXPECT_TRUE(Logged("Unable to locate host 'no..such..host'"));

  for (const char* url : {"ftp://127.0.0.1/", "HTTP:/127.0.0.1/", "http://127.0.0.1/a b", "http://127.0.0.1/x\r\nX-Evil: 1",
                          "http://127.0.0.1/\t", "http://127.0.0.1:0/", "http://127.0.0.1:99999/", "http://127.0.0.1:8o/"}) {
    buffer_.data = nullptr;
    EXPECT_EQ(Get(url), KD_HTTP_BAD_URL) << url;
  }
  EXPECT_EQ(KD_HttpRequest(KD_HTTP_GET, nullptr, nullptr, nullptr, 0, nullptr, nullptr), KD_HTTP_BAD_URL);
}

TEST_F(HttpClient, BufferInitAndFree) {
  HttpBuffer buffer{nullptr, 7, 1, 1};
  EXPECT_EQ(KD_HttpBufferInit(&buffer, 16), &buffer);
  EXPECT_NE(buffer.data, nullptr);
  EXPECT_EQ(buffer.length, 16);
  EXPECT_EQ(buffer.expected, 16);
  EXPECT_EQ(buffer.reserved, 0);
  KD_HttpBufferFree(&buffer);
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.length, 0);
  KD_HttpBufferInit(&buffer, -3);
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.length, 0);
  KD_HttpBufferFree(nullptr);
}

TEST(HttpMessage, UrlParts) {
  struct Case {
    const char* url;
    bool valid;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"http://example.com/a/b.png", true, "example.com", 80, "a/b.png"},
      {"http://example.com:8080", true, "example.com", 8080, ""},
      {"http://example.com:8080///x?y=1", true, "example.com", 8080, "x?y=1"},
      {"http://example.com:/x", false, "", 0, ""},
      {"http://example.com:65536/x", false, "", 0, ""},
      {"https://example.com/", false, "", 0, ""},
      {"http://exa mple.com/", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    KdHttpUrl url{};
    ASSERT_EQ(KDI_ParseHttpUrl(c.url, &url), c.valid) << c.url;
    if (!c.valid) continue;
    EXPECT_STREQ(url.host, c.host) << c.url;
    EXPECT_EQ(url.port, c.port) << c.url;
    EXPECT_STREQ(url.path, c.path) << c.url;
  }
  KdHttpUrl url{};
  EXPECT_FALSE(KDI_ParseHttpUrl(("http://" + std::string(300, 'a') + "/").c_str(), &url));
}

TEST(HttpMessage, RedirectLocations) {
  struct Case {
    const char* base;
    const char* location;
    const char* target;  // nullptr: not followed
  } cases[] = {
      {"http://h:81/a/b?q=1", "c", "http://h:81/a/c"},
      {"http://h/a/b", "/x/y", "http://h/x/y"},
      {"http://h/a/b/c", "../../d/./e", "http://h/d/e"},
      {"http://h/a/b/c", "../../../../d", "http://h/d"},
      {"http://h/a/b", "..", "http://h/"},
      {"http://h/a/b?q=1", "?page=2", "http://h/a/b?page=2"},
      {"http://h//a/b", "c#part", "http://h/a/c"},
      {"http://h", "x", "http://h/x"},
      {"http://h:81", "//other:82/p", "http://other:82/p"},
      {"http://h/a", "HTTP://Other/p", "http://Other/p"},
      {"http://h/a", "https://h/a", nullptr},
      {"http://h/a", "javascript:alert(1)", nullptr},
  };
  for (const Case& c : cases) {
    std::string target;
    ASSERT_EQ(KDI_ResolveHttpLocation(c.base, c.location, &target), c.target != nullptr) << c.location;
    if (c.target) {
      EXPECT_EQ(target, c.target) << c.base << " + " << c.location;
    }
  }
}

}  // namespace
