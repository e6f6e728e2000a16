// http:// files: the download cache, the HTTP opener and bitmaps named by URLs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/http.h"
#include "fs/http_cache.h"
#include "fs_test_support.h"
#include "harness/http_test_server.h"
#include "image/image_loader.h"
#include "image_test_support.h"

using http_test::Connection;
using http_test::LoopbackServer;
using kalde_fs_test::ReadEngineFile;

namespace {

std::string Ok(const std::string& body) {
  return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HttpCache : public kalde_fs_test::EngineFolderTest {
 protected:
  void SetUp() override {
    EngineFolderTest::SetUp();
    g_core.program = &program_;  // the cache serves once PreInit is over
  }
  void TearDown() override {
    // g_core outlives the fixture, so the pointer to its program_ must not stay behind.
    g_core.program = nullptr;
    EngineFolderTest::TearDown();
  }
  // The cache file of a URL, relative to the test folder.
  static std::string CacheFile(const std::string& url) {
    // kKdMaxCachePath counts characters without the closing zero, hence the extra byte.
    char path[kKdMaxCachePath + 1];
    EXPECT_TRUE(KDI_HttpCachePath(url.c_str(), path, sizeof path));
    return "user/" + std::string(path + strlen("user://"));
  }
  // Names in the cache folder (temporary files included).
  std::vector<std::string> CacheFolder() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder_.PathOf("user/cache/*").c_str(), &found);
    // A cache folder that was never created counts as an empty one.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      // Leaves out the "." and ".." entries that the search reports for a folder.
      if (found.cFileName[0] != '.') names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }
};

TEST(HttpCacheName, KeepsLettersDigitsAndMarksTurnsSlashesAndDropsTheRest) {
  // In the second case ':', '?', '=' and '&' vanish while '%', '-', '~' and '.' stay, so
  // host:8080/x becomes host8080_x. In the third the dots stay but every slash turns into '_',
  // which leaves one flat file name that cannot climb out of the cache.
  struct Case {
    const char* url;
    const char* path;
  } cases[] = {
      {"http://example/a/b.png", "user://cache/http__example_a_b.png"},
      {"http://host:8080/x%20y-z~w.txt?q=1&r", "user://cache/http__host8080_x%20y-z~w.txtq1r"},
      {"http://host/../../escape", "user://cache/http__host_.._.._escape"},
  };
  for (const Case& c : cases) {
    char path[kKdMaxCachePath + 1];
    ASSERT_TRUE(KDI_HttpCachePath(c.url, path, sizeof path)) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
  }
  char path[kKdMaxCachePath + 1];
  std::string longest = "http://h/" + std::string(kKdMaxCachePath - strlen("user://cache/http__h_"), 'a');
  EXPECT_TRUE(KDI_HttpCachePath(longest.c_str(), path, sizeof path));
  EXPECT_EQ(strlen(path), kKdMaxCachePath);
  // One letter more is refused rather than cut off; shortened names could make two URLs share one
  // cache file.
  EXPECT_FALSE(KDI_HttpCachePath((longest + "a").c_str(), path, sizeof path));
}

TEST_F(HttpCache, FirstOpenDownloadsLaterOpensReadTheCache) {
  auto server = std::make_unique<LoopbackServer>([](const std::string&, Connection& c) { c.Send(Ok("cached text")); });
  std::string url = server->Url("/files/a.txt");
  EXPECT_EQ(ReadEngineFile(url.c_str()), "cached text");
  EXPECT_EQ(folder_.ReadFile(CacheFile(url)), "cached text");
  // With the server gone, the next read can only be answered from the cache.
  server->Stop();
  EXPECT_EQ(ReadEngineFile(url.c_str()), "cached text");
  EXPECT_EQ(server->Requests().size(), 1u);
  EXPECT_EQ(KDI_OpenFileCount(), 0);
  EXPECT_EQ(CacheFolder().size(), 1u);  // no temporary file left beside it
}

TEST_F(HttpCache, EmptyCachedFileIsDownloadedAgain) {
  LoopbackServer server([](const std::string&, Connection& c) { c.Send(Ok("fresh")); });
  std::string url = server.Url("/empty.txt");
  // The folder is made by hand because fopen creates the file but not its folder.
  CreateDirectoryA(folder_.PathOf("user/cache").c_str(), nullptr);
  FILE* empty = fopen(folder_.PathOf(CacheFile(url)).c_str(), "wb");
  ASSERT_NE(empty, nullptr);
  fclose(empty);
  EXPECT_EQ(ReadEngineFile(url.c_str()), "fresh");
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpCache, RefusalsTouchNeitherNetworkNorCache) {
  struct Response {
    const char* name;
    std::string bytes;
  } failures[] = {
      {"error status", "HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"},
      {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly part"},
      {"closed without a length", "HTTP/1.0 200 OK\r\n\r\nperhaps all"},
  };
  for (const Response& failure : failures) {
    // A new server for each answer starts the request count at zero.
    LoopbackServer server([&failure](const std::string&, Connection& c) { c.Send(failure.bytes); });
    EXPECT_EQ(KD_OpenFile(server.Url("/f.png").c_str(), "r"), nullptr) << failure.name;
    EXPECT_EQ(server.Requests().size(), 1u) << failure.name;
    // A partial or error body kept here would be served as the real file on the next open.
    EXPECT_TRUE(CacheFolder().empty()) << failure.name;
  }

  // This server would answer every request well, so a null handle below must come from a refusal
  // made before connecting. The empty request list at the end confirms it.
  LoopbackServer server([](const std::string&, Connection& c) { c.Send(Ok("x")); });
  EXPECT_EQ(KD_OpenFile(server.Url("/w.txt").c_str(), "w"), nullptr);
  std::string too_long = server.Url("/") + std::string(260, 'a');
  EXPECT_EQ(KD_OpenFile(too_long.c_str(), "r"), nullptr);
  // Puts the engine back to the state before PreInit is over, when nothing is downloaded.
  g_core.program = nullptr;
  EXPECT_EQ(KD_OpenFile(server.Url("/early.txt").c_str(), "r"), nullptr);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(KDI_OpenFileCount(), 0);
}

TEST_F(HttpCache, BitmapDownloadsOnceAndErrorsStoreNothing) {
  // The pixel order is a setting shared by the process; the last line of the test returns it to 0.
  KDI_SetImagePixelOrder(1);
  image_test::OwnedBitmap picture(3, 2);
  // Three different colour values in the last column and row would reveal swapped channels or a
  // flipped image.
  picture.At(2, 1) = image_test::Argb(255, 10, 20, 30);
  ByteBuffer png{};
  ASSERT_TRUE(KDI_EncodeImageMemory(picture.get(), KD_IMAGE_PNG, 0, 1, &png));
  // The encoder's buffer is the caller's to free, so the bytes are copied out first.
  std::string png_bytes(reinterpret_cast<const char*>(png.data), png.size);
  free(png.data);

  auto server = std::make_unique<LoopbackServer>([&png_bytes](const std::string& request, Connection& c) {
    if (request.rfind("GET /missing", 0) == 0) c.Send("HTTP/1.0 404 Not Found\r\n\r\n");
    else c.Send(Ok(png_bytes));
  });
  std::string url = server->Url("/art/pic.png");
  for (int pass = 0; pass < 2; ++pass) {
    image_test::OwnedBitmap loaded;
    // Starting from LOADING proves that the call itself moves the state to READY, both for the
    // download and for the cached pass.
    loaded->load_state = KD_LOAD_LOADING;
    EXPECT_TRUE(KDI_LoadBitmapOverHttp(loaded.get(), url.c_str())) << pass;
    EXPECT_EQ(loaded->load_state, KD_LOAD_READY);
    ASSERT_EQ(loaded->width, 3);
    EXPECT_EQ(loaded.At(2, 1), image_test::Argb(255, 10, 20, 30));
  }
  EXPECT_EQ(server->Requests().size(), 1u);

  // The first name gets a 404. The second would be sent a good picture, yet the total of 2
  // requests, pic.png and missing.png, shows that it never reaches the server.
  for (const std::string& failing : {server->Url("/missing.png"), server->Url("/a*b.png")}) {
    image_test::OwnedBitmap loaded;
    EXPECT_FALSE(KDI_LoadBitmapOverHttp(loaded.get(), failing.c_str())) << failing;
    // A failed load ends in READY too, so the return value, not the state, tells success.
    EXPECT_EQ(loaded->load_state, KD_LOAD_READY) << failing;
  }
  EXPECT_EQ(CacheFolder().size(), 1u);
  EXPECT_EQ(server->Requests().size(), 2u);
  KDI_SetImagePixelOrder(0);
}

}  // namespace
