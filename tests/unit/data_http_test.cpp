// The HTTP client against a scripted server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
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

TEST_F(HttpClient, RedirectLoopsAndForeignLocationsEndNegative) {
  std::string self;
  LoopbackServer loop([&self](const std::string&, Connection& c) {
    c.Send("HTTP/1.0 301 Moved Permanently\r\nLocation: " + self + "\r\n\r\n");
  });
  self = loop.Url("/loop");
  EXPECT_EQ(Get(self), KD_HTTP_FAILED_STATUS);
  EXPECT_EQ(loop.Requests().size(), static_cast<size_t>(kKdHttpMaxRedirects + 1));
  EXPECT_TRUE(Logged("Too many redirects"));

  for (const char* location : {"file:///C:/Windows/notepad.exe", "https://127.0.0.1/", "/relative"}) {
    LoopbackServer server([location](const std::string&, Connection& c) {
      c.Send(std::string("HTTP/1.0 302 Found\r\nLocation: ") + location + "\r\n\r\n");
    });
    EXPECT_EQ(Get(server.Url("/")), KD_HTTP_FAILED_STATUS) << location;
    EXPECT_EQ(server.Requests().size(), 1u) << location;
    EXPECT_NE(Body().find("302 Found"), std::string::npos) << location;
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

}  // namespace
