// A bitmap named by an http:// URL: downloaded once into the cache, uploaded and drawn.
#include <memory>
#include <string>

#include "draw/draw.h"
#include "harness/http_test_server.h"
#include "resources_test_support.h"

using kalde_resources_test::BitmapTest;

TEST_F(BitmapTest, HttpBitmapIsDownloadedOnceUploadedAndDrawn) {
  StartRenderer();
  WritePicture("served.png", 6, 4, 0xFF102030);
  std::string png = folder_.ReadFile("res/served.png");
  auto server = std::make_unique<http_test::LoopbackServer>([&png](const std::string&, http_test::Connection& c) {
    c.Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(png.size()) + "\r\n\r\n" + png);
  });
  std::string url = server->Url("/art/hero.png");

  Bitmap* bitmap = KD_LoadBitmap(url.c_str(), CACHE_SYSMEM | CACHE_GPUMEM);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->load_state, KD_LOAD_READY);
  ASSERT_NE(bitmap->pixels, nullptr);
  EXPECT_EQ(bitmap->pixels[0], 0xFF102030u);
  EXPECT_NE(bitmap->hw.ready, 0);
  Take("");
  KD_SetAlpha(1);
  KD_DrawBitmap(bitmap, 10, 20);
  g_rendimp->Flush();
  EXPECT_EQ(Take("DrawQuad " + url).size(), 1u);

  // Released and loaded again: read from the cache while the server is gone.
  server->Stop();
  KD_ReleaseBitmap(bitmap);
  bitmap = KD_LoadBitmap(url.c_str(), CACHE_SYSMEM | CACHE_GPUMEM);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bitmap->pixels, nullptr);
  EXPECT_EQ(bitmap->pixels[0], 0xFF102030u);
  EXPECT_EQ(server->Requests().size(), 1u);
}
