// A fixture game reads loose and packed files, writes under user:// and lists files through the
// kd table of the real host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs_user_folder.h"
#include "harness/game_folder.h"
#include "harness/http_test_server.h"

using kalde_fs_integration::UserFolders;
using kalde_test::GameFolder;

namespace {

// Packs a folder of the game folder into an archive with the project's pak tool.
bool Pack(GameFolder& game, const std::string& folder, const std::string& archive) {
  // The tool must already have been added to the game folder. A zero exit code is not enough: a
  // run that leaves no archive behind also counts as a failure.
  auto result = game.Run("kalde_pak.exe", {"pack", folder, archive}, 30000);
  return !result.timed_out && result.exit_code == 0 && game.Exists(archive);
}

}  // namespace

TEST(FsGame, FixtureGameUsesFoldersPaksAndUserFiles) {
  GameFolder game("fs-game");
  UserFolders user("fs-game");
  user.SetUpGame(game, "files=1\nquit_after=1\n");
  ASSERT_TRUE(game.WriteFile("data/readme.txt", "loose file"));
  ASSERT_TRUE(game.WriteFile("data/gfx/c.txt", "x"));
  ASSERT_TRUE(game.AddBinary("kalde_pak.exe"));
  // Members are named relative to the packed folder, so this one becomes gfx/a.txt inside
  // data.pak, while b.txt below sits at the root of gfx.pak. The listing expected further down
  // merges the loose c.txt with Z.txt and a.txt from data.pak, capital Z first, and does not
  // contain b.txt.
  ASSERT_TRUE(game.WriteFile("packed-data/gfx/a.txt", "from data.pak"));
  ASSERT_TRUE(game.WriteFile("packed-data/gfx/Z.txt", "z"));
  ASSERT_TRUE(game.WriteFile("packed-gfx/b.txt", "from gfx.pak"));
  ASSERT_TRUE(Pack(game, "packed-data", "data.pak"));
  ASSERT_TRUE(Pack(game, "packed-gfx", "gfx.pak"));

  auto result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  std::string record = game.ReadFile("fixture_record.txt");
  // Each text is searched with a newline behind it, so a longer value cannot pass: "written=10"
  // would not match "written=100". Ten is also the length of "saved game", the text read back.
  for (const char* line : {" first=res://data/", "loose=loose file", "packed=from data.pak",
                           "prefixed=from gfx.pak", "written=10", "saved=saved game",
                           "found=1 gfx/Z.txt,gfx/a.txt,gfx/c.txt", "deleted=1 again=0",
                           "path=user://logs/kalde-0012.log"})
    EXPECT_NE(record.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << record;
  EXPECT_TRUE(kalde_test::FileExists(user.UserPath("saves")));
  // The identity holds the process id and tick count, so this run starts with no earlier logs and
  // its own is number 1.
  std::string log = user.Log(1);
  EXPECT_NE(log.find("] Opening new pak 'res://data.pak'.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] 0 files left open..\n"), std::string::npos) << log;
}

TEST(FsGame, PakToolListsArchivesAndRefusesOtherFiles) {
  GameFolder game("fs-pak-tool");
  ASSERT_TRUE(game.AddBinary("kalde_pak.exe"));
  ASSERT_TRUE(game.WriteFile("sfx/boom.ogg", "boom"));
  auto packed = game.Run("kalde_pak.exe", {"pack", "sfx", "sfx.pak"}, 30000);
  EXPECT_EQ(packed.exit_code, 0);
  // The four bytes are the text "boom".
  EXPECT_NE(packed.output.find(": 1 member, 4 bytes of data\n"), std::string::npos) << packed.output;
  auto listed = game.Run("kalde_pak.exe", {"list", "sfx.pak"}, 30000);
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_NE(listed.output.find("boom.ogg\n1 member, archive "), std::string::npos) << listed.output;
  // A file that is no archive and a folder that does not exist both give 1; a call without
  // arguments gives 2.
  EXPECT_EQ(game.Run("kalde_pak.exe", {"list", "sfx/boom.ogg"}, 30000).exit_code, 1);
  EXPECT_EQ(game.Run("kalde_pak.exe", {"pack", "missing", "x.pak"}, 30000).exit_code, 1);
  EXPECT_EQ(game.Run("kalde_pak.exe", {}, 30000).exit_code, 2);
}

TEST(FsGame, HttpFilesAreDownloadedOnceAndCachedAcrossRuns) {
  http_test::LoopbackServer server([](const std::string& request, http_test::Connection& c) {
    if (request.rfind("POST /echo ", 0) == 0) {
      // Skips the four characters of the blank line that ends the headers; the next four are the
      // body, "ping" in the record checked below.
      size_t body = request.find("\r\n\r\n") + 4;
      c.Send("HTTP/1.0 200 OK\r\n\r\nreceived " + request.substr(body, 4));
    } else {
      // Content-Length must match the body: "over the wire" is 13 characters.
      c.Send("HTTP/1.0 200 OK\r\nContent-Length: 13\r\n\r\nover the wire");
    }
  });
  GameFolder game("fs-http");
  UserFolders user("fs-http");
  user.SetUpGame(game, "http=" + server.Url("") + "\nquit_after=1\n");

  auto first = game.RunHost({"-lang", "German"}, 60000);
  ASSERT_FALSE(first.timed_out);
  std::string record = game.ReadFile("fixture_record.txt");
  for (const char* line : {"http file=over the wire", "http post=200 received ping", "language=de os=Windows"})
    EXPECT_NE(record.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << record;
  EXPECT_NE(user.Log(1).find("Doesn't exist in cache, starting download.."), std::string::npos) << user.Log(1);

  // With the server gone, the second run can get the file only from the cache, and its post has to
  // fail.
  server.Stop();
  // Emptied so that lines left by the first run cannot satisfy the checks on the second.
  ASSERT_TRUE(game.WriteFile("fixture_record.txt", ""));
  auto second = game.RunHost({}, 60000);
  ASSERT_FALSE(second.timed_out);
  record = game.ReadFile("fixture_record.txt");
  EXPECT_NE(record.find("http file=over the wire\n"), std::string::npos) << record;
  // No answer arrived, so a negative status is recorded and nothing follows the blank.
  EXPECT_NE(record.find("http post=-6 \n"), std::string::npos) << record;
  EXPECT_NE(record.find("language=none"), std::string::npos) << record;
  std::vector<std::string> requests = server.Requests();
  // One GET and one POST, both from the first run; a second download would raise the count.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET /files/readme.txt HTTP/1.0\r\n", 0), 0u);
}
